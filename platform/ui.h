// The message model the shell is written against: window classes and windows
// with a title, a procedure, a place on the desktop and a show state; a
// posted-message queue with paint and timer messages made when they are due;
// direct sends and dispatch; focus and the foreground window; menus as an
// in-memory tree; per-window surfaces; cursors, capture, drops and the
// clipboard; and the memory bitmap of a back buffer. The model is kept in
// memory and is deterministic; without a back end (platform/ui_backend.h)
// it is the headless one that tests drive directly. Window thread only.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

using WindowHandle = uintptr_t;
constexpr WindowHandle kNoWindow = 0;

// Window messages. User messages are `user` + n (UserMessage), registered
// messages get numbers from `registered` upwards (RegisterMessageName).
enum class Message : uint32_t {
    create = 1,
    destroy,
    close,
    size,
    move,
    paint,
    timer,
    command,
    keyDown,
    keyUp,
    character,
    mouseMove,
    leftButtonDown,
    leftButtonUp,
    leftButtonDoubleClick,
    rightButtonDown,
    rightButtonUp,
    middleButtonDown,
    middleButtonUp,
    wheel,
    dropFiles,
    activate,
    windowPosChanged, // lparam: the WindowPosition of the change
    menuSelect,
    systemKeyDown, // keys pressed with Alt held
    systemKeyUp,
    systemCharacter, // characters typed with Alt held
    quit,            // wparam: the exit code (GetMessageRecord answers 0 for it)
    user = 0x0400,
    registered = 0xC000,
};

Message UserMessage(uint32_t n);
// The same name always gives the same message; 0 (no message) for an empty name.
Message RegisterMessageName(const std::string& name);

using WindowProc = intptr_t (*)(WindowHandle window, Message message, uintptr_t wparam,
                                intptr_t lparam);

struct QueuedMessage {
    WindowHandle window = kNoWindow; // kNoWindow: a message for the thread itself
    Message message = Message::user;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
};

// Rectangles in pixels; right and bottom lie just outside.
struct UiRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// A memory bitmap: the pixel buffer of a back buffer, 32 bits a pixel, rows
// from the top. The drawing itself belongs to the canvas.
struct MemoryBitmap {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// Two 16-bit halves of a message parameter, as the size and move messages
// carry them (low: width or x, high: height or y).
inline intptr_t PackWords(int low, int high) {
    return intptr_t(uint32_t(uint16_t(low)) | (uint32_t(uint16_t(high)) << 16));
}
inline int LowWord(uintptr_t value) {
    return int(value & 0xFFFF);
}
inline int HighWord(uintptr_t value) {
    return int((value >> 16) & 0xFFFF);
}

// Window, class and extended styles: only the bits the model reads.
constexpr uint32_t kStyleThickFrame = 0x00040000;
constexpr uint32_t kStyleCaption = 0x00C00000;
constexpr uint32_t kStyleOverlappedWindow = 0x00CF0000; // caption, menu, frame, boxes
constexpr uint32_t kExStyleAcceptFiles = 0x00000010;
constexpr uint32_t kClassVerticalRedraw = 0x0001;   // repaint all on a height change
constexpr uint32_t kClassHorizontalRedraw = 0x0002; // repaint all on a width change

// Position and size that ask for the back end's choice.
constexpr int kUseDefaultPlace = INT_MIN;

// Show commands (the numbers are the INI's "SHOW" values).
constexpr int kShowHide = 0;
constexpr int kShowNormal = 1;
constexpr int kShowMinimized = 2;
constexpr int kShowMaximized = 3;
constexpr int kShowNoActivate = 4;
constexpr int kShowShow = 5;
constexpr int kShowMinimize = 6;
constexpr int kShowMinNoActive = 7;
constexpr int kShowNa = 8;
constexpr int kShowRestore = 9;
constexpr int kShowDefault = 10;

// wparam of the size message.
constexpr uintptr_t kSizeRestored = 0;
constexpr uintptr_t kSizeMinimized = 1;
constexpr uintptr_t kSizeMaximized = 2;

// Low word of the activate message's wparam.
constexpr int kActivateInactive = 0;
constexpr int kActivateActive = 1;
constexpr int kActivateClick = 2;

// Flags of SetWindowPosition and of the WindowPosition a change reports.
constexpr uint32_t kPosNoSize = 0x0001;
constexpr uint32_t kPosNoMove = 0x0002;
constexpr uint32_t kPosNoZOrder = 0x0004;
constexpr uint32_t kPosNoActivate = 0x0010;
constexpr uint32_t kPosShowWindow = 0x0040;
constexpr uint32_t kPosHideWindow = 0x0080;

// What a windowPosChanged message reports: the new outer rectangle and which
// parts did not change (kPosNoSize, kPosNoMove).
struct WindowPosition {
    WindowHandle window = kNoWindow;
    int32_t x = 0, y = 0, width = 0, height = 0;
    uint32_t flags = 0;
};

// Frame of a window with a caption: the side borders, the caption bar and the
// menu bar, in pixels.
constexpr int kFrameSide = 4;
constexpr int kCaptionHeight = 19;
constexpr int kMenuBarHeight = 19;

// The shortest timer period; shorter periods are raised to it.
constexpr int kMinimumTimerPeriod = 10;

// Window classes.
struct WindowClass {
    std::string name;
    WindowProc proc = nullptr;
    uint32_t styles = 0;
    int iconResource = 0;      // large icon
    int smallIconResource = 0; // small icon
    int cursorResource = 0;    // 0: the arrow
    int menuResource = 0;      // 0: windows of the class have no menu
};

// 1 registered; 0 when the name is empty, the procedure missing or the name taken.
int RegisterWindowClass(const WindowClass& windowClass);
// The registered class of that name, or nullptr.
const WindowClass* FindWindowClass(const std::string& name);

// Creates a window record and sends it `create`; returns its handle, or
// kNoWindow when the procedure answers the create message with -1. The
// window is hidden until shown and needs its first paint.
WindowHandle CreateWindowRecord(const std::string& className, const std::string& title,
                                WindowProc proc);
// The same for a registered class: its procedure and its menu (made by the
// menu loader from the class's menu resource). Coordinates are screen pixels
// of the outer rectangle; kUseDefaultPlace picks the back end's default.
// kNoWindow for an unknown class or a refused create.
WindowHandle CreateWindowOfClass(const std::string& className, const std::string& title,
                                 uint32_t exStyle, uint32_t style, int x, int y, int width,
                                 int height, WindowHandle owner);
// Sends `destroy`, then drops the record with its owned windows, menu, timers
// and the messages posted to it. 1 done, 0 no such window.
int DestroyWindowRecord(WindowHandle window);
int IsWindowRecord(WindowHandle window);
int SetWindowTitle(WindowHandle window, const std::string& title);
std::string GetWindowTitle(WindowHandle window); // empty for no window
std::string GetWindowClassName(WindowHandle window);
WindowHandle GetWindowOwner(WindowHandle window);
uint32_t GetWindowStyle(WindowHandle window);
uint32_t GetWindowExStyle(WindowHandle window);
// The first window with exactly this class and title; kNoWindow when none.
WindowHandle FindWindowRecord(const std::string& className, const std::string& title);
// Windows without an owner, oldest first.
std::vector<WindowHandle> ListTopLevelWindows();

// Shows, hides, minimises, maximises or restores. A window's first showing
// and every change of its size or state send windowPosChanged, which the
// default procedure turns into size and move messages; showing with
// activation sends activate and makes the window the foreground window.
// Returns 1 when the window was visible before, 0 when not.
int ShowWindowRecord(WindowHandle window, int showCommand);
int IsWindowVisibleRecord(WindowHandle window);
int IsWindowMinimized(WindowHandle window);
int IsWindowMaximized(WindowHandle window);
// Moves and sizes the outer rectangle (screen pixels) of a window that is
// not minimised or maximised, or only records its restored place when it is;
// shows or hides it by the flags. 1, or 0 for no window.
int SetWindowPosition(WindowHandle window, WindowHandle insertAfter, int x, int y, int width,
                      int height, uint32_t flags);
// The outer rectangle in screen pixels; the client rectangle from (0, 0).
int GetWindowRectRecord(WindowHandle window, UiRect* out);
int GetClientRectRecord(WindowHandle window, UiRect* out);
// The show state (kShowNormal, kShowMinimized or kShowMaximized) and the
// outer rectangle the window has when restored.
int GetWindowPlacementRecord(WindowHandle window, int* showState, UiRect* restored);

// The desktop: the rectangle of the screen (0, 0, width, height). Tests may
// change its size.
UiRect GetDesktopRect();
void SetDesktopSize(int width, int height);

// Paint requests. A visible window with a non-empty update area gets a paint
// message from GetMessageRecord and PeekAndRemoveMessage until something
// validates it: the paint record, ValidateWindowRecord or the default
// procedure. rect nullptr means the whole client area.
int InvalidateWindowRect(WindowHandle window, const UiRect* rect, int erase);
int ValidateWindowRecord(WindowHandle window);
int IsWindowInvalid(WindowHandle window);
// Sends the paint message at once when the window is visible (minimised
// counts) and has something to paint; 1 sent, 0 not.
int UpdateWindowRecord(WindowHandle window);

struct PaintRecord {
    WindowHandle window = kNoWindow;
    UiRect area;   // the area to paint, in client pixels
    int erase = 0; // the background was asked to be erased
};
// Takes the update area into the record and validates the window.
int BeginPaintRecord(WindowHandle window, PaintRecord* out);
// Ends the paint and presents its area of the window's surface.
void EndPaintRecord(WindowHandle window, const PaintRecord& paint);

// Queues a message; 0 when the window does not exist (kNoWindow is allowed).
int PostMessageTo(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam);
// Calls the window's procedure at once (re-entrant); 0 when there is no window.
intptr_t SendMessageTo(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam);
// Asks the message loop to end with the exit code.
void PostQuitMessageRecord(int exitCode);
// Takes the next message without waiting: the oldest posted one, else a
// paint message for a window that needs one, else one due timer message.
// The quit request is left for GetMessageRecord. 1 taken, 0 nothing.
int PeekAndRemoveMessage(QueuedMessage* out);
// Takes the next message, waiting for the next timer when only timers are
// armed: posted messages first, then the quit request, then paint, then
// timers. 1 a message, 0 the quit request (out->message is quit and
// out->wparam the exit code), -1 when nothing can ever arrive: no message,
// no quit, no paint and no timer (the headless back end has no user).
int GetMessageRecord(QueuedMessage* out);
// Makes no character messages: the back end posts those itself. Returns 0.
int TranslateMessageRecord(const QueuedMessage& message);
// Hands a taken message to its window's procedure; 0 for thread messages
// and windows that no longer exist.
intptr_t DispatchMessageRecord(const QueuedMessage& message);
// Posted messages waiting (paint and timer messages are made when taken).
size_t QueuedMessageCount();

// What a procedure hands on for messages it does not handle: windowPosChanged
// sends the size and move messages the change calls for, paint validates,
// close destroys the window; everything else answers 0.
intptr_t DefaultWindowProc(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam);

// Timers by window and id on the monotonic clock of platform/clock.h. Setting
// an armed timer again re-arms it with the new period from now. A due timer
// yields one timer message however many periods have passed; taking it arms
// the next period from then. Returns the id, or 0 for no window or id 0.
uintptr_t SetTimerRecord(WindowHandle window, uintptr_t id, int periodMs);
// 1 killed, 0 no such timer.
int KillTimerRecord(WindowHandle window, uintptr_t id);
int IsTimerArmed(WindowHandle window, uintptr_t id);

// Keyboard focus and the foreground window; tests set them.
WindowHandle SetFocusRecord(WindowHandle window); // returns the previous focus
WindowHandle GetFocusRecord();
int SetForegroundWindowRecord(WindowHandle window);
WindowHandle GetForegroundWindowRecord();

// The mouse cursor in screen pixels, and in a window's client pixels.
void SetCursorScreenPosition(int x, int y);
int GetCursorClientPosition(WindowHandle window, int* x, int* y);
// Whether the system reports a mouse wheel; tests set it (the start value is 1).
int IsMouseWheelPresent();
void SetMouseWheelPresent(int present);

// Menus: a tree of items in memory.
using MenuHandle = uintptr_t;
constexpr MenuHandle kNoMenu = 0;
constexpr uint32_t kMenuItemGrayed = 0x0001;
constexpr uint32_t kMenuItemDisabled = 0x0002;
constexpr uint32_t kMenuItemBitmap = 0x0004;
constexpr uint32_t kMenuItemChecked = 0x0008;
constexpr uint32_t kMenuItemPopup = 0x0010;
constexpr uint32_t kMenuItemBarBreak = 0x0020; // starts a new column with a dividing bar
constexpr uint32_t kMenuItemRadio = 0x0200;    // the check shows as a radio mark
constexpr uint32_t kMenuItemSeparator = 0x0800;

struct MenuItem {
    uint32_t flags = 0;
    int commandId = 0;
    std::string text;
    int bitmapResource = 0;     // with kMenuItemBitmap
    MenuHandle popup = kNoMenu; // with kMenuItemPopup
};

MenuHandle CreateMenuRecord();      // a menu bar
MenuHandle CreatePopupMenuRecord(); // a drop-down or pop-up menu
int IsMenuRecord(MenuHandle menu);
// Appends the item; 1, or 0 for no menu.
int AppendMenuItem(MenuHandle menu, const MenuItem& item);
// -1 for no menu.
int GetMenuItemCountRecord(MenuHandle menu);
// 1 with the item at the position, 0 when there is none.
int GetMenuItemAt(MenuHandle menu, int position, MenuItem* out);
// Destroys the menu and its drop-downs; 1, or 0 for no menu.
int DestroyMenuRecord(MenuHandle menu);
MenuHandle GetWindowMenuRecord(WindowHandle window);
// Makes the menu the window's menu bar; 1, or 0 for no window.
int SetWindowMenuRecord(WindowHandle window, MenuHandle menu);
// Makes the menu of a class's menu resource; without a loader (the start)
// the window gets an empty menu bar.
using MenuResourceLoader = MenuHandle (*)(int resourceId);
void SetMenuResourceLoader(MenuResourceLoader loader);

// How the menu operations below find their item: by command id, searched in
// the menu and all its drop-downs, or by position in the menu itself.
constexpr uint32_t kMenuByCommand = 0x0000;
constexpr uint32_t kMenuByPosition = 0x0400;

// The menu that holds the item and the item's position there; 1 found, 0 not.
int FindMenuItem(MenuHandle menu, int item, uint32_t by, MenuHandle* holder, int* position);
// Sets or clears the check (flags: kMenuItemChecked or 0, with the finder);
// the previous check (kMenuItemChecked or 0), -1 when there is no such item.
int CheckMenuItemRecord(MenuHandle menu, int item, uint32_t flags);
// Checks `check` with a radio mark and clears the marks of first..last, which
// lie in one menu (ids or positions by the finder); 1, or 0 when an end is missing.
int CheckMenuRadioItemRecord(MenuHandle menu, int first, int last, int check, uint32_t by);
// Enables (0) or greys (kMenuItemGrayed, kMenuItemDisabled or both, with the
// finder); the previous grey and disabled bits, -1 when there is no such item.
int EnableMenuItemRecord(MenuHandle menu, int item, uint32_t flags);
// Replaces the item's flags, id and text; a drop-down item keeps its
// drop-down unless the replacement names one. 1, or 0 for no such item.
int ModifyMenuItemRecord(MenuHandle menu, int item, uint32_t by, const MenuItem& replacement);
// Inserts before the item (by command: in the menu that holds it); by
// position, a position past the end appends. 1, or 0 for no menu or item.
int InsertMenuItemRecord(MenuHandle menu, int item, uint32_t by, const MenuItem& inserted);
// The drop-down at the position, or kNoMenu.
MenuHandle GetSubMenuRecord(MenuHandle menu, int position);
// The window's menu bar is to be shown again as the model has it.
int DrawMenuBarRecord(WindowHandle window);
// Shows the pop-up menu at screen pixels and returns the chosen command, 0
// for none; the command is also posted to the owner. The headless back end
// answers from a script, else 0.
int TrackPopupMenuRecord(MenuHandle menu, int x, int y, WindowHandle owner);
void ScriptPopupMenuAnswer(int command);

// Per-window surfaces: the client area's pixels (the canvas's 32-bit format)
// as the last paint left them, at the client size, kept when the size
// changes. A paint draws into the surface and presents the area it drew;
// the back end shows the surface. nullptr for no window.
MemoryBitmap* GetWindowSurface(WindowHandle window);
// Hands the area (nullptr: all) to the back end; 1, or 0 for no window.
int PresentWindowSurface(WindowHandle window, const UiRect* area);
// How often the window was presented; tests read it.
int GetPresentCount(WindowHandle window);

// Lets the back end take the user's input into the model without waiting
// (keys, buttons, posted messages): a long run calls it so that Esc and Tab
// reach it. The headless back end has nothing to take.
void PollInput();

// The screen back end: whether one can show windows now (a display that
// answers), and starting it; without one the model stays headless. Starting
// never waits for a display. 1 started or running, 0 not.
int IsScreenAvailable();
int StartScreenBackend();

// Mouse cursor shapes.
constexpr int kCursorShapeArrow = 0;
constexpr int kCursorShapeWait = 1;
constexpr int kCursorShapeCross = 2;
constexpr int kCursorShapePointingHand = 3;
constexpr int kCursorShapeSizeAll = 4;
constexpr int kCursorShapeBusy = 5; // arrow with an hourglass
// Returns the previous shape.
int SetCursorShapeRecord(int shape);
int GetCursorShapeRecord();
// Mouse capture: the window gets the mouse messages wherever the pointer is.
WindowHandle SetCaptureRecord(WindowHandle window); // returns the previous capture
int ReleaseCaptureRecord();
WindowHandle GetCaptureRecord();
// Moves the pointer to screen pixels.
int WarpPointerTo(int x, int y);

// Dropped files: the dropFiles message's wparam names a payload with the list
// of paths and the drop point (client pixels); the receiver finishes it.
uintptr_t PostDroppedFiles(WindowHandle window, const std::vector<std::string>& paths, int x,
                           int y);
// -1 for no payload.
int GetDroppedFileCount(uintptr_t drop);
std::string GetDroppedFile(uintptr_t drop, int index);
int GetDropPoint(uintptr_t drop, int* x, int* y);
void FinishDrop(uintptr_t drop);

// The clipboard: text, or an image in the memory-bitmap format.
int SetClipboardTextRecord(const std::string& text);
std::string GetClipboardTextRecord();
int SetClipboardImageRecord(const MemoryBitmap& image);
// 1 with a copy of the image, 0 when the clipboard holds none.
int GetClipboardImageRecord(MemoryBitmap* out);

// Makes the buffer at once or not at all: 1, or 0 (the bitmap left empty)
// when a size is not above 0 or memory runs out.
int CreateMemoryBitmap(MemoryBitmap& bitmap, int width, int height);
void FreeMemoryBitmap(MemoryBitmap& bitmap);
// Fills the rectangle, clipped to the bitmap, with the colour.
void FillBitmapRect(MemoryBitmap& bitmap, const UiRect& rect, uint32_t colour);

void ResetUi();
