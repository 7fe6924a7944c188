// The message model: the window and class tables, the posted queue, the
// timers, focus, menus, surfaces and memory bitmaps live in memory. An
// installed back end (platform/ui_backend.h) is told what changes and feeds
// its input back as posted messages; without one the model is headless.
// Paint and timer messages are not queued: GetMessageRecord and
// PeekAndRemoveMessage make them when a window needs painting or a timer is
// due, so each window has at most one paint and each timer at most one
// timer message waiting.
#include "platform/ui.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <map>
#include <new>

#include "platform/clock.h"
#include "platform/ui_backend.h"

namespace {

constexpr int kDefaultWindowX = 0;
constexpr int kDefaultWindowY = 0;
constexpr int kDefaultWindowWidth = 1024;
constexpr int kDefaultWindowHeight = 768;
constexpr int kDefaultDesktopWidth = 1920;
constexpr int kDefaultDesktopHeight = 1080;
// Where a minimised window sits and how large it is, as the system puts it.
constexpr int kMinimizedPlace = -32000;
constexpr int kMinimizedWidth = 160;
constexpr int kMinimizedHeight = 28;
// The largest memory bitmap accepted, in pixels.
constexpr int64_t kMaxBitmapPixels = int64_t(1) << 28;

// The state of one window. The client size is not stored: ClientSizeOf derives it from rect,
// style, menu and state, so changing one of those can change the client area as well.
struct WindowRecord {
    WindowHandle handle = kNoWindow;
    std::string className;
    std::string title;
    WindowProc proc = nullptr;
    uint32_t style = 0, exStyle = 0, classStyles = 0;
    WindowHandle owner = kNoWindow;
    UiRect rect;     // outer rectangle, screen pixels
    // While the window is minimised or maximised this keeps the place it goes back to;
    // SetWindowPosition then changes this rectangle and leaves rect alone.
    UiRect restored; // outer rectangle when restored
    int state = kShowNormal;
    int visible = 0;
    int shownOnce = 0; // the first showing reports the whole geometry
    MenuHandle menu = kNoMenu;
    int invalid = 1; // a new window needs its first paint
    UiRect updateArea;
    int erase = 1;
    MemoryBitmap surface; // the client pixels, at the client size
    int presents = 0;
    // -1 means that no size is waiting. Reports are only noted here, and ApplyReportedSizes turns
    // them into geometry when the next message is taken.
    int pendingWidth = -1, pendingHeight = -1;       // a client size the back end reported
    int movePending = 0, pendingX = 0, pendingY = 0; // a place it reported
};

// The files and the point of one drop. It stays in UiModel::drops under its number until
// FinishDrop, because the dropFiles message carries just that number.
struct DropPayload {
    std::vector<std::string> paths;
    int x = 0, y = 0;
};

// A timer is known by window and id together; SetTimerRecord keeps that pair unique. The due time
// is on the NowMilliseconds clock.
struct TimerRecord {
    WindowHandle window = kNoWindow;
    uintptr_t id = 0;
    int period = 0;
    int64_t due = 0;
};

// Items name their drop-downs by handle, so a menu tree is a set of separate entries in
// UiModel::menus, and DropMenuTree has to follow the handles to remove it.
struct MenuRecord {
    int popup = 0;
    std::vector<MenuItem> items;
};

// The whole state of the module in one object, so that ResetUi can replace it in one assignment.
// Windows and menus sit in std::map, where a pointer to one record stays valid while others are
// added or erased.
struct UiModel {
    std::map<WindowHandle, WindowRecord> windows; // ordered by handle: creation order
    std::vector<WindowClass> classes;
    std::deque<QueuedMessage> queue;
    std::vector<std::string> registeredNames;
    std::vector<TimerRecord> timers;
    std::map<MenuHandle, MenuRecord> menus;
    // A handle kept after its window has gone therefore finds no record instead of a newer window.
    // ResetUi starts the numbers over at 1.
    WindowHandle nextHandle = 1; // handles are never reused within a run
    MenuHandle nextMenu = 1;
    int quitPending = 0;
    int quitCode = 0;
    WindowHandle focus = kNoWindow;
    WindowHandle foreground = kNoWindow;
    int cursorX = 0, cursorY = 0;
    int wheelPresent = 1;
    int desktopWidth = kDefaultDesktopWidth;
    int desktopHeight = kDefaultDesktopHeight;
    MenuResourceLoader menuLoader = nullptr;
    // Grows with each change to a menu's items or a window's menu, so a reader of GetMenuRevision
    // can compare two values instead of comparing menus.
    uint64_t menuRevision = 0;
    // Answers that TrackPopupMenuRecord gives, first in first out, when no back end can show a
    // popup menu.
    std::deque<int> popupScript;
    int cursorShape = kCursorShapeArrow;
    WindowHandle capture = kNoWindow;
    std::map<uintptr_t, DropPayload> drops;
    uintptr_t nextDrop = 1;
    // The clipboard holds a text or an image, not both: setting one empties the other.
    std::string clipboardText;
    MemoryBitmap clipboardImage;
    const UiBackend* backend = nullptr;
};

UiModel gUiModel;

const UiBackend* Backend() {
    return gUiModel.backend;
}

// The pointer is good until this window is erased. A sent message can do that, so look the window
// up again after a send instead of keeping the pointer.
WindowRecord* FindWindowRecordPtr(WindowHandle window) {
    if (window == kNoWindow) return nullptr;
    auto found = gUiModel.windows.find(window);
    return found == gUiModel.windows.end() ? nullptr : &found->second;
}

MenuRecord* FindMenuPtr(MenuHandle menu) {
    if (menu == kNoMenu) return nullptr;
    auto found = gUiModel.menus.find(menu);
    return found == gUiModel.menus.end() ? nullptr : &found->second;
}

int Width(const UiRect& r) {
    return r.right - r.left;
}
int Height(const UiRect& r) {
    return r.bottom - r.top;
}

// Frame thicknesses of a window: left and right, top (with caption and menu)
// and bottom.
void FrameOf(const WindowRecord& w, int* side, int* top) {
    // The whole caption mask must be set; a style that carries just a part of it counts as having
    // no caption.
    const bool caption = (w.style & kStyleCaption) == kStyleCaption;
    const bool frame = caption || (w.style & kStyleThickFrame) != 0;
    *side = frame ? kFrameSide : 0;
    *top = *side + (caption ? kCaptionHeight : 0) + (w.menu != kNoMenu ? kMenuBarHeight : 0);
}

// The top thickness already includes the upper frame edge, so the height loses the side thickness
// once more, for the bottom. With side 4 and top 30, an outer 200 x 100 leaves a client area of
// 192 x 66. A window smaller than its frame gives 0, not a negative size.
void ClientSizeOf(const WindowRecord& w, int* width, int* height) {
    if (w.state == kShowMinimized) {
        *width = 0;
        *height = 0;
        return;
    }
    int side = 0, top = 0;
    FrameOf(w, &side, &top);
    *width = std::max(0, Width(w.rect) - 2 * side);
    *height = std::max(0, Height(w.rect) - top - side);
}

UiRect MinimizedRect() {
    return UiRect{kMinimizedPlace, kMinimizedPlace, kMinimizedPlace + kMinimizedWidth,
                  kMinimizedPlace + kMinimizedHeight};
}

// The area comes from the record as it stands, so a new rectangle, state or menu must be stored
// before this call.
void InvalidateWhole(WindowRecord& w, int erase) {
    int cw = 0, ch = 0;
    ClientSizeOf(w, &cw, &ch);
    w.invalid = 1;
    w.updateArea = UiRect{0, 0, cw, ch};
    // An erase asked for earlier stays asked for, even when a later call does not want one.
    w.erase = w.erase || erase;
}

// Applies a new outer rectangle, state and visibility and reports the change
// with windowPosChanged. The record is found again after every send: the
// procedures may create and destroy windows.
void ChangeGeometry(WindowHandle window, const UiRect& rect, int state, int visible) {
    WindowRecord* w = FindWindowRecordPtr(window);
    if (!w) return;
    const UiRect oldRect = w->rect;
    const int oldState = w->state;
    const int oldVisible = w->visible;
    int oldWidth = 0, oldHeight = 0;
    ClientSizeOf(*w, &oldWidth, &oldHeight);
    // True once in a window's life. It forces a full size and move report even when the rectangle
    // is the one the window was created with, so the procedure learns its starting geometry.
    const bool first = visible && !w->shownOnce;

    // The record is updated before the back end and the procedure hear of it, so whoever asks for
    // the rectangle from inside a callback gets the new one.
    w->rect = rect;
    w->state = state;
    w->visible = visible;
    if (visible) w->shownOnce = 1;
    int newWidth = 0, newHeight = 0;
    ClientSizeOf(*w, &newWidth, &newHeight);
    // The back end works in client sizes, so a change of the outer rectangle matters to it here
    // only when the client area changes. A pure move is not passed on to it.
    if (const UiBackend* b = Backend()) {
        if (newWidth != oldWidth || newHeight != oldHeight || first)
            b->windowResized(window, newWidth, newHeight);
        if (visible != oldVisible || state != oldState || first)
            b->windowShown(window, visible, state);
    }

    const bool sized = first || Width(rect) != Width(oldRect) || Height(rect) != Height(oldRect) ||
                       state != oldState;
    const bool moved = first || rect.left != oldRect.left || rect.top != oldRect.top;
    const bool shown = visible != oldVisible;
    // Without a change there is no message, for example when a visible window is shown again in
    // its present state.
    if (!sized && !moved && !shown) return;

    // A size change repaints all of a window whose class asks for it; a
    // window that appears is painted whole.
    const bool redraw = (w->classStyles & (kClassVerticalRedraw | kClassHorizontalRedraw)) != 0;
    if ((shown && visible) || (redraw && (newWidth != oldWidth || newHeight != oldHeight)))
        InvalidateWhole(*w, 1);

    // The structure lives on this stack frame, so the receiver may use the pointer only while it
    // handles the message.
    WindowPosition position;
    position.window = window;
    position.x = rect.left;
    position.y = rect.top;
    position.width = Width(rect);
    position.height = Height(rect);
    // The flags say what did not change. A pure move carries kPosNoSize, and DefaultWindowProc
    // then sends a move message but no size message.
    position.flags = (sized ? 0 : kPosNoSize) | (moved ? 0 : kPosNoMove) |
                     (shown ? (visible ? kPosShowWindow : kPosHideWindow) : 0);
    SendMessageTo(window, Message::windowPosChanged, 0, reinterpret_cast<intptr_t>(&position));
}

// Both fields are set before the send, so the procedure already finds its window in focus when it
// handles activate. The window that had the focus before gets no message.
void Activate(WindowHandle window) {
    gUiModel.foreground = window;
    gUiModel.focus = window;
    SendMessageTo(window, Message::activate, uintptr_t(kActivateActive), 0);
}

bool ShowActivates(int command) {
    switch (command) {
    case kShowNormal:
    case kShowMinimized:
    case kShowMaximized:
    case kShowShow:
    case kShowRestore:
    case kShowDefault:
        return true;
    // Commands such as kShowMinimize, kShowMinNoActive and kShowNa end here: they show the window
    // but leave focus and foreground where they were.
    default:
        return false;
    }
}

void DropMenuTree(MenuHandle menu) {
    MenuRecord* record = FindMenuPtr(menu);
    if (!record) return;
    // The drop-down handles are copied out first, because erasing the menu destroys its items.
    // Erasing before the recursion also ends it when a drop-down is reached twice: the second
    // visit finds no record.
    std::vector<MenuHandle> popups;
    for (const MenuItem& item : record->items)
        if ((item.flags & kMenuItemPopup) && item.popup != kNoMenu) popups.push_back(item.popup);
    gUiModel.menus.erase(menu);
    for (MenuHandle popup : popups)
        DropMenuTree(popup);
}

MenuHandle NewMenu(int popup) {
    const MenuHandle handle = gUiModel.nextMenu++;
    gUiModel.menus[handle] = MenuRecord{popup, {}};
    return handle;
}

// The window that needs painting first (the oldest), or kNoWindow.
WindowHandle WindowToPaint() {
    // A hidden window is passed over but keeps its invalid mark, so it is painted once it is
    // shown.
    for (const auto& [handle, w] : gUiModel.windows)
        if (w.visible && w.invalid) return handle;
    return kNoWindow;
}

// The index of the due timer that fell due first; -1 when none is due.
int DueTimer(int64_t now) {
    int best = -1;
    for (size_t i = 0; i < gUiModel.timers.size(); ++i) {
        const TimerRecord& t = gUiModel.timers[i];
        // The strict comparison lets the timer set first win a tie. At now = 100 with due times
        // 90, 80 and 120, index 1 is chosen: 80 is the earliest and 120 is not due yet.
        if (t.due <= now && (best < 0 || t.due < gUiModel.timers[size_t(best)].due)) best = int(i);
    }
    return best;
}

// Client sizes the back end reported become the windows' sizes: the outer
// rectangle keeps its top-left and the frame.
void ApplyReportedSizes() {
    // Handles are collected before anything is applied, because ChangeGeometry sends messages and
    // their handlers may add or remove windows while a loop over the map would still be running.
    std::vector<WindowHandle> pending;
    for (const auto& [handle, w] : gUiModel.windows)
        if (w.pendingWidth >= 0 || w.movePending) pending.push_back(handle);
    for (WindowHandle handle : pending) {
        WindowRecord* w = FindWindowRecordPtr(handle);
        // The window may have gone during an earlier send. For a minimised window the report stays
        // in the record and is looked at again on later calls.
        if (!w || w->state == kShowMinimized) continue;
        int side = 0, top = 0, cw = 0, ch = 0;
        FrameOf(*w, &side, &top);
        ClientSizeOf(*w, &cw, &ch);
        // A report of a new place alone keeps the present client size, and one of a new size alone
        // keeps the present top-left.
        if (w->pendingWidth >= 0) {
            cw = w->pendingWidth;
            ch = w->pendingHeight;
        }
        const int x = w->movePending ? w->pendingX : w->rect.left;
        const int y = w->movePending ? w->pendingY : w->rect.top;
        // Cleared before the send: a handler that takes messages itself comes back into this
        // function and must not apply the same report twice.
        w->pendingWidth = w->pendingHeight = -1;
        w->movePending = 0;
        // The reverse of ClientSizeOf. With side 4 and top 30, a client of 800 x 600 placed at 10,
        // 20 gives right 10 + 800 + 8 = 818 and bottom 20 + 600 + 34 = 654.
        const UiRect rect{x, y, x + cw + 2 * side, y + ch + top + side};
        if (w->state == kShowNormal) w->restored = rect;
        ChangeGeometry(handle, rect, w->state, w->visible);
    }
}

// Takes a posted, paint or due timer message; 1 when one was taken.
int TakeMessage(QueuedMessage* out, bool withQuit, int* quit) {
    UiModel& ui = gUiModel;
    // Reported sizes go first, so the message taken next is handled by a window that already knows
    // its new size.
    ApplyReportedSizes();
    // The order is posted messages, then quit, then paint, then timers. A later kind is looked at
    // only when the ones before it have nothing, so a steady stream of posts holds back painting
    // and timers. A null out still takes the message.
    if (!ui.queue.empty()) {
        if (out) *out = ui.queue.front();
        ui.queue.pop_front();
        return 1;
    }
    // Quit waits for the queue to empty, so messages posted before or after the quit request are
    // still delivered. A caller that passes withQuit as false leaves it pending.
    if (withQuit && ui.quitPending) {
        ui.quitPending = 0;
        if (out) *out = QueuedMessage{kNoWindow, Message::quit, uintptr_t(ui.quitCode), 0};
        *quit = 1;
        return 1;
    }
    const WindowHandle paint = WindowToPaint();
    // Taking the paint message does not make the window valid. BeginPaintRecord or
    // ValidateWindowRecord has to do that; a procedure that calls neither gets paint again on the
    // next call, ahead of the timers.
    if (paint != kNoWindow) {
        if (out) *out = QueuedMessage{paint, Message::paint, 0, 0};
        return 1;
    }
    const int64_t now = NowMilliseconds();
    const int due = DueTimer(now);
    if (due >= 0) {
        TimerRecord& t = ui.timers[size_t(due)];
        if (out) *out = QueuedMessage{t.window, Message::timer, t.id, 0};
        // The next time counts from now, not from the old due time, so a late timer skips ticks
        // instead of firing in a burst. With period 100, due at 1000 and taken at 1350, it is next
        // due at 1450.
        t.due = now + t.period;
        return 1;
    }
    return 0;
}

// Milliseconds until the first timer falls due (0 when one is due), -1
// without timers.
int TimeToNextTimer() {
    if (gUiModel.timers.empty()) return -1;
    int64_t next = gUiModel.timers.front().due;
    for (const TimerRecord& t : gUiModel.timers)
        next = std::min(next, t.due);
    // A due time already past gives 0 rather than a negative number, which keeps -1 free to mean
    // that there are no timers.
    return int(std::clamp<int64_t>(next - NowMilliseconds(), 0, INT_MAX));
}

} // namespace

Message UserMessage(uint32_t n) {
    return static_cast<Message>(static_cast<uint32_t>(Message::user) + n);
}

Message RegisterMessageName(const std::string& name) {
    // Number 0 stands for failure here; no name is stored.
    if (name.empty()) return static_cast<Message>(0);
    std::vector<std::string>& names = gUiModel.registeredNames;
    auto found = std::find(names.begin(), names.end(), name);
    // Taken before push_back, which may invalidate the iterator. For a new name the index equals
    // the old count, which is where the name then lands: the third name becomes registered + 2,
    // and asking for it again gives the same number.
    size_t index = static_cast<size_t>(found - names.begin());
    if (found == names.end()) names.push_back(name);
    return static_cast<Message>(static_cast<uint32_t>(Message::registered) + index);
}

int RegisterWindowClass(const WindowClass& windowClass) {
    if (windowClass.name.empty() || windowClass.proc == nullptr) return 0;
    // The first registration of a name stays; a second one fails and does not replace it.
    if (FindWindowClass(windowClass.name)) return 0;
    gUiModel.classes.push_back(windowClass);
    return 1;
}

// The pointer leads into a vector and is good until another class is registered. Callers that send
// messages meanwhile need a copy.
const WindowClass* FindWindowClass(const std::string& name) {
    for (const WindowClass& c : gUiModel.classes)
        if (c.name == name) return &c;
    return nullptr;
}

namespace {

WindowHandle CreateWindowWith(const std::string& className, const std::string& title,
                              WindowProc proc, uint32_t classStyles, int menuResource,
                              uint32_t exStyle, uint32_t style, int x, int y, int width, int height,
                              WindowHandle owner) {
    WindowRecord record;
    record.handle = gUiModel.nextHandle++;
    record.className = className;
    record.title = title;
    record.proc = proc;
    record.style = style;
    record.exStyle = exStyle;
    record.classStyles = classStyles;
    // An unknown owner is dropped, and the window becomes a top-level one.
    record.owner = FindWindowRecordPtr(owner) ? owner : kNoWindow;
    // x alone decides for both coordinates: with kUseDefaultPlace in x the value of y is ignored.
    // In the same way width decides for the height.
    const int left = x == kUseDefaultPlace ? kDefaultWindowX : x;
    const int top = x == kUseDefaultPlace ? kDefaultWindowY : y;
    const int w = width == kUseDefaultPlace ? kDefaultWindowWidth : std::max(0, width);
    const int h = width == kUseDefaultPlace ? kDefaultWindowHeight : std::max(0, height);
    record.rect = UiRect{left, top, left + w, top + h};
    record.restored = record.rect;
    // The menu is set before InvalidateWhole, since a menu bar lowers the client height. With a
    // resource number but no loader the window gets an empty menu bar.
    if (menuResource != 0)
        record.menu = gUiModel.menuLoader ? gUiModel.menuLoader(menuResource) : NewMenu(0);
    InvalidateWhole(record, 1);
    const WindowHandle handle = record.handle;
    // The record must be in the table before create is sent: SendMessageTo finds the procedure
    // through it, and the handler may already ask for its own window's size or title.
    gUiModel.windows[handle] = record;
    if (Backend()) Backend()->windowCreated(handle);
    if (SendMessageTo(handle, Message::create, 0, 0) == -1) {
        // A refused create leaves no window behind.
        WindowRecord* w2 = FindWindowRecordPtr(handle);
        // The procedure may have destroyed the window itself before it returned -1; then nothing
        // is left to undo.
        if (w2) {
            if (Backend()) Backend()->windowDestroyed(handle);
            DropMenuTree(w2->menu);
            gUiModel.windows.erase(handle);
        }
        return kNoWindow;
    }
    return handle;
}

} // namespace

// No style and no menu means no frame, so the client area is the full default 1024 x 768 at 0, 0.
// The zeros for y and height are ignored, because x and width ask for the defaults.
WindowHandle CreateWindowRecord(const std::string& className, const std::string& title,
                                WindowProc proc) {
    return CreateWindowWith(className, title, proc, 0, 0, 0, 0, kUseDefaultPlace, 0,
                            kUseDefaultPlace, 0, kNoWindow);
}

WindowHandle CreateWindowOfClass(const std::string& className, const std::string& title,
                                 uint32_t exStyle, uint32_t style, int x, int y, int width,
                                 int height, WindowHandle owner) {
    const WindowClass* c = FindWindowClass(className);
    if (!c) return kNoWindow;
    const WindowClass copy = *c; // the class table may grow during the create message
    return CreateWindowWith(copy.name, title, copy.proc, copy.styles, copy.menuResource, exStyle,
                            style, x, y, width, height, owner);
}

int DestroyWindowRecord(WindowHandle window) {
    if (!FindWindowRecordPtr(window)) return 0;
    // Owned windows go first.
    std::vector<WindowHandle> owned;
    // The list is built first because each destruction erases from the map that this loop walks.
    // The recursion also takes windows owned by the owned ones.
    for (const auto& [handle, w] : gUiModel.windows)
        if (w.owner == window) owned.push_back(handle);
    for (WindowHandle handle : owned)
        DestroyWindowRecord(handle);
    // Sent while the record still exists, so the handler can read its title, rectangle and menu
    // for the last time.
    SendMessageTo(window, Message::destroy, 0, 0);
    WindowRecord* w = FindWindowRecordPtr(window);
    if (!w) return 1; // destroyed while handling its own destroy message
    if (Backend()) Backend()->windowDestroyed(window);
    DropMenuTree(w->menu);
    gUiModel.windows.erase(window);
    // Waiting messages and timers go with the window, so the loop does not hand out messages for a
    // handle that has ended.
    std::erase_if(gUiModel.queue, [&](const QueuedMessage& m) { return m.window == window; });
    std::erase_if(gUiModel.timers, [&](const TimerRecord& t) { return t.window == window; });
    // Focus, foreground and capture become empty; no other window is chosen in place of this one.
    if (gUiModel.focus == window) gUiModel.focus = kNoWindow;
    if (gUiModel.foreground == window) gUiModel.foreground = kNoWindow;
    if (gUiModel.capture == window) gUiModel.capture = kNoWindow;
    return 1;
}

int IsWindowRecord(WindowHandle window) {
    return FindWindowRecordPtr(window) ? 1 : 0;
}

int SetWindowTitle(WindowHandle window, const std::string& title) {
    WindowRecord* record = FindWindowRecordPtr(window);
    if (!record) return 0;
    // An unchanged title counts as success, but the back end is not told.
    if (record->title == title) return 1;
    record->title = title;
    if (Backend()) Backend()->titleChanged(window, title);
    return 1;
}

std::string GetWindowTitle(WindowHandle window) {
    WindowRecord* record = FindWindowRecordPtr(window);
    return record ? record->title : std::string();
}

std::string GetWindowClassName(WindowHandle window) {
    WindowRecord* record = FindWindowRecordPtr(window);
    return record ? record->className : std::string();
}

WindowHandle GetWindowOwner(WindowHandle window) {
    WindowRecord* record = FindWindowRecordPtr(window);
    return record ? record->owner : kNoWindow;
}

uint32_t GetWindowStyle(WindowHandle window) {
    WindowRecord* record = FindWindowRecordPtr(window);
    return record ? record->style : 0;
}

uint32_t GetWindowExStyle(WindowHandle window) {
    WindowRecord* record = FindWindowRecordPtr(window);
    return record ? record->exStyle : 0;
}

WindowHandle FindWindowRecord(const std::string& className, const std::string& title) {
    // Both names must match exactly. Of several matches the oldest window wins, as the map is
    // walked in handle order.
    for (const auto& [handle, w] : gUiModel.windows)
        if (w.className == className && w.title == title) return handle;
    return kNoWindow;
}

std::vector<WindowHandle> ListTopLevelWindows() {
    std::vector<WindowHandle> list;
    for (const auto& [handle, w] : gUiModel.windows)
        if (w.owner == kNoWindow) list.push_back(handle);
    return list;
}

int ShowWindowRecord(WindowHandle window, int showCommand) {
    WindowRecord* w = FindWindowRecordPtr(window);
    if (!w) return 0;
    // The result is the earlier visibility, so 0 means a window that was hidden as well as an
    // unknown one.
    const int wasVisible = w->visible;
    UiRect rect = w->rect;
    int state = w->state;
    int visible = 1;
    switch (showCommand) {
    case kShowHide:
        visible = 0;
        break;
    case kShowMinimized:
    case kShowMinimize:
    case kShowMinNoActive:
        // The place is saved only when leaving the normal state. Going from maximised to minimised
        // must not store the desktop rectangle, or a later restore would come back at full size.
        if (state == kShowNormal) w->restored = w->rect;
        state = kShowMinimized;
        rect = MinimizedRect();
        break;
    case kShowMaximized:
        if (state == kShowNormal) w->restored = w->rect;
        state = kShowMaximized;
        rect = GetDesktopRect();
        break;
    case kShowShow:
    case kShowNa:
        break; // shown in its present state
    // Normal, restore and default showing end here, as does a command not listed: the window
    // returns to its saved rectangle.
    default:
        state = kShowNormal;
        rect = w->restored;
        break;
    }
    // rect, state and visible are worked out before this send, whose handler may change or destroy
    // the window. ChangeGeometry then looks the record up again and does nothing if it has gone.
    if (visible && ShowActivates(showCommand)) Activate(window);
    ChangeGeometry(window, rect, state, visible);
    return wasVisible;
}

int IsWindowVisibleRecord(WindowHandle window) {
    WindowRecord* w = FindWindowRecordPtr(window);
    return w && w->visible ? 1 : 0;
}

int IsWindowMinimized(WindowHandle window) {
    WindowRecord* w = FindWindowRecordPtr(window);
    return w && w->state == kShowMinimized ? 1 : 0;
}

int IsWindowMaximized(WindowHandle window) {
    WindowRecord* w = FindWindowRecordPtr(window);
    return w && w->state == kShowMaximized ? 1 : 0;
}

int SetWindowPosition(WindowHandle window, WindowHandle insertAfter, int x, int y, int width,
                      int height, uint32_t flags) {
    (void)insertAfter; // the stacking order is not kept; nothing here activates a window
    WindowRecord* w = FindWindowRecordPtr(window);
    if (!w) return 0;
    // The move and size apply to the normal place, whatever the present state, so the changes show
    // once the window is restored.
    UiRect target = w->state == kShowNormal ? w->rect : w->restored;
    if (!(flags & kPosNoMove)) {
        // Shifting the four edges by the same amount keeps the size. A window from 10, 10 to 110,
        // 60 moved to 30, 40 gets dx 20 and dy 30 and ends at 130, 90.
        const int dx = x - target.left, dy = y - target.top;
        target = UiRect{target.left + dx, target.top + dy, target.right + dx, target.bottom + dy};
    }
    // Done after the move, because right and bottom are measured from the new left and top. A
    // negative size becomes 0.
    if (!(flags & kPosNoSize)) {
        target.right = target.left + std::max(0, width);
        target.bottom = target.top + std::max(0, height);
    }
    int visible = w->visible;
    if (flags & kPosShowWindow) visible = 1;
    // When both flags are set, hiding wins.
    if (flags & kPosHideWindow) visible = 0;
    UiRect rect = w->rect;
    if (w->state == kShowNormal) {
        rect = target;
        w->restored = target;
    } else {
        w->restored = target; // a minimised or maximised window keeps its place
    }
    // In a minimised or maximised window rect and state are unchanged here, so after its first
    // showing a report follows only when the visibility changes.
    ChangeGeometry(window, rect, w->state, visible);
    return 1;
}

int GetWindowRectRecord(WindowHandle window, UiRect* out) {
    WindowRecord* w = FindWindowRecordPtr(window);
    if (!w || !out) return 0;
    *out = w->rect;
    return 1;
}

int GetClientRectRecord(WindowHandle window, UiRect* out) {
    WindowRecord* w = FindWindowRecordPtr(window);
    if (!w || !out) return 0;
    int cw = 0, ch = 0;
    ClientSizeOf(*w, &cw, &ch);
    *out = UiRect{0, 0, cw, ch};
    return 1;
}

int GetWindowPlacementRecord(WindowHandle window, int* showState, UiRect* restored) {
    WindowRecord* w = FindWindowRecordPtr(window);
    if (!w) return 0;
    if (showState) *showState = w->state;
    // A caller that saves the placement thus gets the normal rectangle in each state, not the
    // desktop or the minimised one.
    if (restored) *restored = w->state == kShowNormal ? w->rect : w->restored;
    return 1;
}

UiRect GetDesktopRect() {
    return UiRect{0, 0, gUiModel.desktopWidth, gUiModel.desktopHeight};
}

void SetDesktopSize(int width, int height) {
    // At least 1 x 1. A window that is already maximised keeps its rectangle until it is shown
    // maximised again.
    gUiModel.desktopWidth = std::max(1, width);
    gUiModel.desktopHeight = std::max(1, height);
}

int InvalidateWindowRect(WindowHandle window, const UiRect* rect, int erase) {
    WindowRecord* w = FindWindowRecordPtr(window);
    if (!w) return 0;
    if (!rect) {
        InvalidateWhole(*w, erase);
        return 1;
    }
    // An empty rectangle adds nothing and still counts as success; the window does not become
    // invalid through it.
    if (rect->right <= rect->left || rect->bottom <= rect->top) return 1;
    // One rectangle stands for the whole update area, so it grows to enclose both. 0, 0 to 10, 10
    // joined with 20, 20 to 30, 30 gives 0, 0 to 30, 30, including the parts in between.
    if (w->invalid) {
        w->updateArea.left = std::min(w->updateArea.left, rect->left);
        w->updateArea.top = std::min(w->updateArea.top, rect->top);
        w->updateArea.right = std::max(w->updateArea.right, rect->right);
        w->updateArea.bottom = std::max(w->updateArea.bottom, rect->bottom);
    } else {
        w->updateArea = *rect;
    }
    w->invalid = 1;
    w->erase = w->erase || erase;
    return 1;
}

int ValidateWindowRecord(WindowHandle window) {
    WindowRecord* w = FindWindowRecordPtr(window);
    if (!w) return 0;
    w->invalid = 0;
    w->erase = 0;
    w->updateArea = UiRect{};
    return 1;
}

int IsWindowInvalid(WindowHandle window) {
    WindowRecord* w = FindWindowRecordPtr(window);
    return w && w->invalid ? 1 : 0;
}

int UpdateWindowRecord(WindowHandle window) {
    WindowRecord* w = FindWindowRecordPtr(window);
    // 0 also when there is nothing to paint: a hidden window is left invalid, and a valid one gets
    // no message.
    if (!w || !w->visible || !w->invalid) return 0;
    // Sent directly, so the painting is done ahead of messages still waiting in the queue.
    SendMessageTo(window, Message::paint, 0, 0);
    return 1;
}

int BeginPaintRecord(WindowHandle window, PaintRecord* out) {
    WindowRecord* w = FindWindowRecordPtr(window);
    if (!w) return 0;
    // The area is copied before validation clears it. Validating at the start of painting means
    // that an invalidation made while painting is kept and leads to another paint.
    if (out) *out = PaintRecord{window, w->updateArea, w->erase};
    return ValidateWindowRecord(window);
}

void EndPaintRecord(WindowHandle window, const PaintRecord& paint) {
    // Shows just the part that was to be painted. With an empty area nothing is presented, and the
    // present count stays the same.
    if (paint.area.right > paint.area.left && paint.area.bottom > paint.area.top)
        PresentWindowSurface(window, &paint.area);
}

int PostMessageTo(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam) {
    // kNoWindow is accepted: such a message goes through the queue for the loop itself, and
    // dispatching it reaches no procedure.
    if (window != kNoWindow && !FindWindowRecordPtr(window)) return 0;
    // Mouse moves are coalesced: a move after a move still waiting replaces it.
    std::deque<QueuedMessage>& queue = gUiModel.queue;
    // Only the last message in the queue is compared, which keeps the order around clicks: move,
    // button, move stays three messages, while move, move becomes one with the newer position.
    if (message == Message::mouseMove && !queue.empty() &&
        queue.back().message == Message::mouseMove && queue.back().window == window) {
        queue.back().wparam = wparam;
        queue.back().lparam = lparam;
        return 1;
    }
    queue.push_back(QueuedMessage{window, message, wparam, lparam});
    return 1;
}

intptr_t SendMessageTo(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam) {
    WindowRecord* record = FindWindowRecordPtr(window);
    // A missing window or procedure answers 0, the same as a message that was handled with 0. For
    // create this means that a window without a procedure is not refused.
    if (!record || !record->proc) return 0;
    // Copy the procedure: the call may create or destroy windows.
    WindowProc proc = record->proc;
    return proc(window, message, wparam, lparam);
}

void PostQuitMessageRecord(int exitCode) {
    // A flag rather than a queued message, so that TakeMessage can hold it back until the queue is
    // empty. A second request before then replaces the exit code.
    gUiModel.quitPending = 1;
    gUiModel.quitCode = exitCode;
}

int PeekAndRemoveMessage(QueuedMessage* out) {
    int quit = 0;
    // A pending quit is not taken here and stays for GetMessageRecord, so a nested loop does not
    // swallow the end of the program.
    return TakeMessage(out, false, &quit);
}

// Returns 1 with a message, 0 for quit, and -1 when no message could come any more, which happens
// only without a back end.
int GetMessageRecord(QueuedMessage* out) {
    // The user's input keeps its turn even while messages keep coming.
    if (Backend()) Backend()->pollInput();
    for (;;) {
        int quit = 0;
        if (TakeMessage(out, true, &quit)) return quit ? 0 : 1;
        const int wait = TimeToNextTimer();
        if (Backend()) {
            // The user may still act: wait for input or the next timer.
            Backend()->waitForInput(wait);
            // The wait may end without a message, for instance when a timer has come close, so the
            // loop looks again instead of returning.
            continue;
        }
        // Headless and without timers nothing could end the wait, so the caller gets -1 instead of
        // a loop that never returns.
        if (wait < 0) return -1;
        // Only timers remain: wait for the first of them.
        if (wait > 0) SleepMilliseconds(wait);
    }
}

int TranslateMessageRecord(const QueuedMessage& message) {
    (void)message;
    return 0;
}

intptr_t DispatchMessageRecord(const QueuedMessage& message) {
    return SendMessageTo(message.window, message.message, message.wparam, message.lparam);
}

size_t QueuedMessageCount() {
    return gUiModel.queue.size();
}

intptr_t DefaultWindowProc(WindowHandle window, Message message, uintptr_t wparam,
                           intptr_t lparam) {
    (void)wparam;
    switch (message) {
    // Splits the one geometry report into size and move messages. A procedure that handles
    // windowPosChanged itself and does not pass it on here gets neither of them.
    case Message::windowPosChanged: {
        const WindowPosition* position = reinterpret_cast<const WindowPosition*>(lparam);
        WindowRecord* w = FindWindowRecordPtr(window);
        if (!w || !position) return 0;
        int cw = 0, ch = 0;
        ClientSizeOf(*w, &cw, &ch);
        int side = 0, top = 0;
        FrameOf(*w, &side, &top);
        // What the sends need is read before the first of them, because the size handler may
        // destroy the window and w would then point at nothing.
        const uintptr_t kind = w->state == kShowMinimized   ? kSizeMinimized
                               : w->state == kShowMaximized ? kSizeMaximized
                                                            : kSizeRestored;
        const int clientX = w->rect.left + side, clientY = w->rect.top + top;
        const uint32_t flags = position->flags;
        if (!(flags & kPosNoSize)) SendMessageTo(window, Message::size, kind, PackWords(cw, ch));
        // The move message carries the corner of the client area, inside frame, caption and menu,
        // not the corner of the outer rectangle.
        if (!(flags & kPosNoMove))
            SendMessageTo(window, Message::move, 0, PackWords(clientX, clientY));
        return 0;
    }
    case Message::paint:
        // A procedure that does not paint still has its window marked valid here; otherwise
        // TakeMessage would hand out the same paint again and again.
        ValidateWindowRecord(window);
        return 0;
    // Closing destroys the window unless the procedure handles close itself and does not pass it
    // on.
    case Message::close:
        DestroyWindowRecord(window);
        return 0;
    default:
        return 0;
    }
}

uintptr_t SetTimerRecord(WindowHandle window, uintptr_t id, int periodMs) {
    // Id 0 is refused because 0 is the failure result.
    if (!FindWindowRecordPtr(window) || id == 0) return 0;
    const int period = std::max(periodMs, kMinimumTimerPeriod);
    const int64_t due = NowMilliseconds() + period;
    for (TimerRecord& t : gUiModel.timers) {
        // Setting an armed timer again changes its period and restarts the count, instead of
        // adding a second timer with the same id.
        if (t.window == window && t.id == id) {
            t.period = period;
            t.due = due;
            return id;
        }
    }
    gUiModel.timers.push_back(TimerRecord{window, id, period, due});
    return id;
}

int KillTimerRecord(WindowHandle window, uintptr_t id) {
    const size_t before = gUiModel.timers.size();
    std::erase_if(gUiModel.timers,
                  [&](const TimerRecord& t) { return t.window == window && t.id == id; });
    return gUiModel.timers.size() != before ? 1 : 0;
}

int IsTimerArmed(WindowHandle window, uintptr_t id) {
    for (const TimerRecord& t : gUiModel.timers)
        if (t.window == window && t.id == id) return 1;
    return 0;
}

WindowHandle SetFocusRecord(WindowHandle window) {
    const WindowHandle previous = gUiModel.focus;
    // An unknown window leaves the focus as it was, while kNoWindow clears it. The previous focus
    // is returned in both cases, and no message is sent.
    if (window == kNoWindow || FindWindowRecordPtr(window)) gUiModel.focus = window;
    return previous;
}

WindowHandle GetFocusRecord() {
    return gUiModel.focus;
}

int SetForegroundWindowRecord(WindowHandle window) {
    if (window != kNoWindow && !FindWindowRecordPtr(window)) return 0;
    // Unlike Activate, this leaves the focus alone and sends no activate message.
    gUiModel.foreground = window;
    return 1;
}

WindowHandle GetForegroundWindowRecord() {
    return gUiModel.foreground;
}

void SetCursorScreenPosition(int x, int y) {
    // Only notes the position in the model; WarpPointerTo also moves the back end's pointer.
    gUiModel.cursorX = x;
    gUiModel.cursorY = y;
}

int GetCursorClientPosition(WindowHandle window, int* x, int* y) {
    WindowRecord* w = FindWindowRecordPtr(window);
    if (!w) return 0;
    int side = 0, top = 0;
    FrameOf(*w, &side, &top);
    // Measured from the client corner. With the cursor at 150, 120, a window at 100, 50, side 4
    // and top 30, the result is 46, 40. Outside the client area the values are negative or beyond
    // its size.
    if (x) *x = gUiModel.cursorX - (w->rect.left + side);
    if (y) *y = gUiModel.cursorY - (w->rect.top + top);
    return 1;
}

int IsMouseWheelPresent() {
    return gUiModel.wheelPresent;
}

void SetMouseWheelPresent(int present) {
    gUiModel.wheelPresent = present ? 1 : 0;
}

MenuHandle CreateMenuRecord() {
    return NewMenu(0);
}

MenuHandle CreatePopupMenuRecord() {
    return NewMenu(1);
}

int IsMenuRecord(MenuHandle menu) {
    return FindMenuPtr(menu) ? 1 : 0;
}

int AppendMenuItem(MenuHandle menu, const MenuItem& item) {
    MenuRecord* record = FindMenuPtr(menu);
    if (!record) return 0;
    record->items.push_back(item);
    ++gUiModel.menuRevision;
    return 1;
}

int GetMenuItemCountRecord(MenuHandle menu) {
    MenuRecord* record = FindMenuPtr(menu);
    // -1 for an unknown menu keeps it apart from an existing menu with no items, which gives 0.
    return record ? int(record->items.size()) : -1;
}

int GetMenuItemAt(MenuHandle menu, int position, MenuItem* out) {
    MenuRecord* record = FindMenuPtr(menu);
    if (!record || position < 0 || size_t(position) >= record->items.size()) return 0;
    if (out) *out = record->items[size_t(position)];
    return 1;
}

int DestroyMenuRecord(MenuHandle menu) {
    if (!FindMenuPtr(menu)) return 0;
    DropMenuTree(menu);
    ++gUiModel.menuRevision;
    // Windows that showed this menu lose it, so FrameOf no longer counts a menu bar for them.
    for (auto& [handle, w] : gUiModel.windows)
        if (w.menu == menu) w.menu = kNoMenu;
    return 1;
}

MenuHandle GetWindowMenuRecord(WindowHandle window) {
    WindowRecord* w = FindWindowRecordPtr(window);
    return w ? w->menu : kNoMenu;
}

int SetWindowMenuRecord(WindowHandle window, MenuHandle menu) {
    WindowRecord* w = FindWindowRecordPtr(window);
    if (!w) return 0;
    // An unknown handle takes the menu away. The menu that was there before is not destroyed and
    // must be freed by its holder or be used again.
    w->menu = FindMenuPtr(menu) ? menu : kNoMenu;
    ++gUiModel.menuRevision;
    return 1;
}

void SetMenuResourceLoader(MenuResourceLoader loader) {
    // To be set before windows of a class with a menu resource are created, since the loader is
    // consulted only at creation.
    gUiModel.menuLoader = loader;
}

int CreateMemoryBitmap(MemoryBitmap& bitmap, int width, int height) {
    // The old pixels go first, so each failure below leaves an empty bitmap of size 0 x 0.
    FreeMemoryBitmap(bitmap);
    // The product is formed in 64 bits: 100000 x 100000 would overflow an int. 16384 x 16384 is
    // exactly the limit of 2^28 pixels and is still accepted.
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxBitmapPixels) return 0;
    try {
        bitmap.pixels.assign(size_t(width) * size_t(height), 0u);
    } catch (const std::bad_alloc&) {
        FreeMemoryBitmap(bitmap);
        return 0;
    }
    // The size is set after the allocation succeeded, so width times height matches the number of
    // pixels.
    bitmap.width = width;
    bitmap.height = height;
    return 1;
}

void FreeMemoryBitmap(MemoryBitmap& bitmap) {
    bitmap.width = 0;
    bitmap.height = 0;
    // Swapping with an empty vector gives the memory back; clear would keep it allocated.
    std::vector<uint32_t>().swap(bitmap.pixels);
}

void FillBitmapRect(MemoryBitmap& bitmap, const UiRect& rect, uint32_t colour) {
    // The rectangle is cut to the bitmap first. In a bitmap 10 wide, a rectangle from 8 to 14
    // fills columns 8 and 9.
    const int left = std::max(0, rect.left), top = std::max(0, rect.top);
    const int right = std::min(bitmap.width, rect.right);
    const int bottom = std::min(bitmap.height, rect.bottom);
    for (int y = top; y < bottom; ++y)
        std::fill_n(bitmap.pixels.begin() + std::ptrdiff_t(y) * bitmap.width + left,
                    std::max(0, right - left), colour);
}

namespace {

// Depth-first search of the menu and its drop-downs for the command id.
bool FindByCommand(MenuHandle menu, int command, MenuHandle* holder, int* position, int depth) {
    MenuRecord* record = FindMenuPtr(menu);
    // The depth limit also ends the search when a drop-down leads back to a menu above it.
    if (!record || depth > 16) return false; // drop-downs do not nest deeper
    // A menu's own items are searched before its drop-downs, so with a repeated command id the
    // item nearer the top wins. Drop-down entries and separators do not count as commands.
    for (size_t i = 0; i < record->items.size(); ++i) {
        const MenuItem& item = record->items[i];
        if (!(item.flags & (kMenuItemPopup | kMenuItemSeparator)) && item.commandId == command) {
            *holder = menu;
            *position = int(i);
            return true;
        }
    }
    for (size_t i = 0; i < record->items.size(); ++i) {
        const MenuItem item = record->items[i];
        if ((item.flags & kMenuItemPopup) &&
            FindByCommand(item.popup, command, holder, position, depth + 1))
            return true;
    }
    return false;
}

// The pointer leads into the holder's item vector and is good until items are inserted or that
// menu is destroyed.
MenuItem* FindItemPtr(MenuHandle menu, int item, uint32_t by) {
    MenuHandle holder = kNoMenu;
    int position = 0;
    if (!FindMenuItem(menu, item, by, &holder, &position)) return nullptr;
    return &FindMenuPtr(holder)->items[size_t(position)];
}

} // namespace

int FindMenuItem(MenuHandle menu, int item, uint32_t by, MenuHandle* holder, int* position) {
    MenuHandle h = kNoMenu;
    int p = 0;
    if (by & kMenuByPosition) {
        MenuRecord* record = FindMenuPtr(menu);
        if (!record || item < 0 || size_t(item) >= record->items.size()) return 0;
        h = menu;
        p = item;
    } else if (!FindByCommand(menu, item, &h, &p, 0)) {
        return 0;
    }
    if (holder) *holder = h;
    if (position) *position = p;
    return 1;
}

int CheckMenuItemRecord(MenuHandle menu, int item, uint32_t flags) {
    MenuItem* found = FindItemPtr(menu, item, flags & kMenuByPosition);
    if (!found) return -1;
    // The result is kMenuItemChecked or 0 as it was before, and -1 when the item is not found.
    const int previous = int(found->flags & kMenuItemChecked);
    found->flags = (found->flags & ~kMenuItemChecked) | (flags & kMenuItemChecked);
    ++gUiModel.menuRevision;
    return previous;
}

int CheckMenuRadioItemRecord(MenuHandle menu, int first, int last, int check, uint32_t by) {
    MenuHandle holderFirst = kNoMenu, holderLast = kNoMenu;
    int from = 0, to = 0;
    // Both ends must lie in the same menu, because the range is walked by position. Otherwise
    // nothing changes.
    if (!FindMenuItem(menu, first, by, &holderFirst, &from) ||
        !FindMenuItem(menu, last, by, &holderLast, &to) || holderFirst != holderLast)
        return 0;
    std::vector<MenuItem>& items = FindMenuPtr(holderFirst)->items;
    if (from > to) std::swap(from, to);
    for (int i = from; i <= to; ++i) {
        MenuItem& it = items[size_t(i)];
        // check is read the same way as first and last: as a position or as a command id. With
        // positions 0 to 3 and check 2, item 2 gets the mark and the other three lose theirs; a
        // check outside the range leaves none marked.
        const bool chosen = (by & kMenuByPosition) ? i == check : it.commandId == check;
        it.flags &= ~(kMenuItemChecked | kMenuItemRadio);
        if (chosen) it.flags |= kMenuItemChecked | kMenuItemRadio;
    }
    ++gUiModel.menuRevision;
    return 1;
}

int EnableMenuItemRecord(MenuHandle menu, int item, uint32_t flags) {
    MenuItem* found = FindItemPtr(menu, item, flags & kMenuByPosition);
    if (!found) return -1;
    constexpr uint32_t kGrey = kMenuItemGrayed | kMenuItemDisabled;
    const int previous = int(found->flags & kGrey);
    // Both bits are replaced together, so flags without either of them enable the item again. Its
    // other flags, such as the check mark, stay.
    found->flags = (found->flags & ~kGrey) | (flags & kGrey);
    ++gUiModel.menuRevision;
    return previous;
}

int ModifyMenuItemRecord(MenuHandle menu, int item, uint32_t by, const MenuItem& replacement) {
    MenuItem* found = FindItemPtr(menu, item, by);
    if (!found) return 0;
    MenuItem next = replacement;
    // A replacement that does not mention a drop-down keeps the old one, so changing just the text
    // of such an entry does not cut off its submenu.
    if (!(next.flags & kMenuItemPopup) && (found->flags & kMenuItemPopup)) {
        next.flags |= kMenuItemPopup;
        next.popup = found->popup;
    }
    *found = next;
    ++gUiModel.menuRevision;
    return 1;
}

int InsertMenuItemRecord(MenuHandle menu, int item, uint32_t by, const MenuItem& inserted) {
    MenuHandle holder = kNoMenu;
    int position = 0;
    if (by & kMenuByPosition) {
        MenuRecord* record = FindMenuPtr(menu);
        if (!record) return 0;
        holder = menu;
        // A negative position, or one past the end, appends. With 5 items, -1 and 9 both give 5,
        // while 2 puts the new item before the third.
        position = item < 0 ? int(record->items.size()) : std::min(item, int(record->items.size()));
    } else if (!FindMenuItem(menu, item, by, &holder, &position)) {
        return 0;
    }
    std::vector<MenuItem>& items = FindMenuPtr(holder)->items;
    // By command the new item goes before the one found, in the drop-down that holds it.
    items.insert(items.begin() + position, inserted);
    ++gUiModel.menuRevision;
    return 1;
}

MenuHandle GetSubMenuRecord(MenuHandle menu, int position) {
    MenuItem item;
    // An unknown menu, a position out of range and an ordinary item all give kNoMenu.
    if (!GetMenuItemAt(menu, position, &item) || !(item.flags & kMenuItemPopup)) return kNoMenu;
    return item.popup;
}

int DrawMenuBarRecord(WindowHandle window) {
    if (!FindWindowRecordPtr(window)) return 0;
    // Nothing is drawn here; the higher revision is what tells a reader that the menu bar is out
    // of date.
    ++gUiModel.menuRevision;
    return 1;
}

int TrackPopupMenuRecord(MenuHandle menu, int x, int y, WindowHandle owner) {
    if (!FindMenuPtr(menu)) return 0;
    int command = 0;
    // popupMenu is optional in a back end; without it the scripted answers are used. With no
    // script left the command stays 0, as if nothing had been chosen.
    if (Backend() && Backend()->popupMenu) {
        command = Backend()->popupMenu(menu, x, y, owner);
    } else if (!gUiModel.popupScript.empty()) {
        command = gUiModel.popupScript.front();
        gUiModel.popupScript.pop_front();
    }
    // The choice is both posted to the owner and returned, so a caller that acts on the result
    // must expect the command message too.
    if (command != 0) PostMessageTo(owner, Message::command, uintptr_t(command), 0);
    return command;
}

void ScriptPopupMenuAnswer(int command) {
    // One answer serves one call of TrackPopupMenuRecord. An answer of 0 stands for a menu closed
    // without a choice.
    gUiModel.popupScript.push_back(command);
}

// The surface follows the client size only when it is asked for. The returned pointer holds while
// the window lives, but a resize replaces the pixels, so pointers into them must be fetched again.
MemoryBitmap* GetWindowSurface(WindowHandle window) {
    WindowRecord* w = FindWindowRecordPtr(window);
    if (!w) return nullptr;
    int cw = 0, ch = 0;
    ClientSizeOf(*w, &cw, &ch);
    MemoryBitmap& s = w->surface;
    if (s.width != cw || s.height != ch) {
        // The new size keeps the pixels that both sizes share.
        MemoryBitmap next;
        // A minimised window has no client area, so asking for its surface then drops the pixels.
        // If the memory is not available the surface is empty too, and the next call tries again.
        if (cw > 0 && ch > 0 && CreateMemoryBitmap(next, cw, ch)) {
            const int rows = std::min(ch, s.height), cols = std::min(cw, s.width);
            // Copied row by row because the row length differs. From 100 x 80 to 120 x 60, 60 rows
            // of 100 pixels are kept and the 20 new columns are 0.
            for (int y = 0; y < rows; ++y)
                std::copy_n(s.pixels.begin() + std::ptrdiff_t(y) * s.width, std::max(0, cols),
                            next.pixels.begin() + std::ptrdiff_t(y) * cw);
        }
        s = std::move(next);
    }
    return &s;
}

int PresentWindowSurface(WindowHandle window, const UiRect* area) {
    WindowRecord* w = FindWindowRecordPtr(window);
    if (!w) return 0;
    // Counted without a back end as well, and even when the area turns out empty below.
    ++w->presents;
    if (Backend()) {
        const MemoryBitmap& s = *GetWindowSurface(window);
        // No area means the whole surface. A given one is cut to the surface, so the back end
        // receives coordinates within it, and nothing when the cut leaves nothing.
        UiRect r = area ? *area : UiRect{0, 0, s.width, s.height};
        r.left = std::max(0, r.left);
        r.top = std::max(0, r.top);
        r.right = std::min(s.width, r.right);
        r.bottom = std::min(s.height, r.bottom);
        if (r.left < r.right && r.top < r.bottom) Backend()->present(window, r);
    }
    return 1;
}

int GetPresentCount(WindowHandle window) {
    WindowRecord* w = FindWindowRecordPtr(window);
    return w ? w->presents : 0;
}

void PollInput() {
    if (Backend()) Backend()->pollInput();
}

int SetCursorShapeRecord(int shape) {
    const int previous = gUiModel.cursorShape;
    gUiModel.cursorShape = shape;
    // The back end hears only of a real change, so setting the same shape on each mouse move costs
    // it nothing.
    if (Backend() && shape != previous) Backend()->cursorShape(shape);
    return previous;
}

int GetCursorShapeRecord() {
    return gUiModel.cursorShape;
}

WindowHandle SetCaptureRecord(WindowHandle window) {
    const WindowHandle previous = gUiModel.capture;
    // An unknown window, or kNoWindow, leaves the present capture in place; ReleaseCaptureRecord
    // is the way to end it.
    if (FindWindowRecordPtr(window)) gUiModel.capture = window;
    return previous;
}

int ReleaseCaptureRecord() {
    gUiModel.capture = kNoWindow;
    return 1;
}

WindowHandle GetCaptureRecord() {
    return gUiModel.capture;
}

int WarpPointerTo(int x, int y) {
    SetCursorScreenPosition(x, y);
    if (Backend()) Backend()->warpPointer(x, y);
    return 1;
}

uintptr_t PostDroppedFiles(WindowHandle window, const std::vector<std::string>& paths, int x,
                           int y) {
    if (!FindWindowRecordPtr(window)) return 0;
    // Numbers start at 1, which leaves 0 to mean that the window does not exist.
    const uintptr_t drop = gUiModel.nextDrop++;
    gUiModel.drops[drop] = DropPayload{paths, x, y};
    // The number travels in wparam. The receiver reads the paths through it and then calls
    // FinishDrop, without which the payload stays in memory until ResetUi.
    PostMessageTo(window, Message::dropFiles, drop, 0);
    return drop;
}

int GetDroppedFileCount(uintptr_t drop) {
    auto found = gUiModel.drops.find(drop);
    // -1 for an unknown or finished drop, which keeps it apart from a drop with no paths.
    return found == gUiModel.drops.end() ? -1 : int(found->second.paths.size());
}

std::string GetDroppedFile(uintptr_t drop, int index) {
    auto found = gUiModel.drops.find(drop);
    if (found == gUiModel.drops.end() || index < 0 || size_t(index) >= found->second.paths.size())
        return std::string();
    return found->second.paths[size_t(index)];
}

int GetDropPoint(uintptr_t drop, int* x, int* y) {
    auto found = gUiModel.drops.find(drop);
    if (found == gUiModel.drops.end()) return 0;
    if (x) *x = found->second.x;
    if (y) *y = found->second.y;
    return 1;
}

void FinishDrop(uintptr_t drop) {
    gUiModel.drops.erase(drop);
}

int SetClipboardTextRecord(const std::string& text) {
    gUiModel.clipboardText = text;
    FreeMemoryBitmap(gUiModel.clipboardImage);
    if (Backend()) Backend()->clipboardText(text);
    return 1;
}

std::string GetClipboardTextRecord() {
    std::string text;
    // The back end is asked first, since another program may have put text on the system
    // clipboard. The model's own text serves when the back end has none to give or is not
    // installed.
    if (Backend() && Backend()->readClipboardText(&text)) return text;
    return gUiModel.clipboardText;
}

int SetClipboardImageRecord(const MemoryBitmap& image) {
    // An empty image is refused and leaves the clipboard as it was.
    if (image.width <= 0 || image.height <= 0) return 0;
    gUiModel.clipboardImage = image;
    gUiModel.clipboardText.clear();
    if (Backend()) Backend()->clipboardImage(image);
    return 1;
}

int GetClipboardImageRecord(MemoryBitmap* out) {
    // Width 0 marks that there is no image. Only the image kept in the model is given; the back
    // end is not asked.
    if (gUiModel.clipboardImage.width <= 0) return 0;
    if (out) *out = gUiModel.clipboardImage;
    return 1;
}

void SetUiBackend(const UiBackend* backend) {
    // The pointer itself is kept, so the back end object must live until another one or nullptr is
    // set.
    gUiModel.backend = backend;
    if (!backend) return;
    // Windows made before the back end came are replayed in creation order, each as created,
    // sized, titled and then shown, so that it reaches the same state as if it had been there from
    // the start.
    for (const auto& [handle, w] : gUiModel.windows) {
        backend->windowCreated(handle);
        int cw = 0, ch = 0;
        ClientSizeOf(w, &cw, &ch);
        backend->windowResized(handle, cw, ch);
        backend->titleChanged(handle, w.title);
        backend->windowShown(handle, w.visible, w.state);
    }
}

const UiBackend* GetUiBackend() {
    return gUiModel.backend;
}

void ReportClientSize(WindowHandle window, int width, int height) {
    WindowRecord* w = FindWindowRecordPtr(window);
    if (!w) return;
    int cw = 0, ch = 0;
    ClientSizeOf(*w, &cw, &ch);
    // A report that matches the present client size also cancels an older one still waiting. A
    // back end that echoes a size the program has just set therefore causes no further size
    // message.
    if (cw == width && ch == height) {
        w->pendingWidth = w->pendingHeight = -1;
        return;
    }
    // Just noted, not applied: no procedure runs from inside the back end's call. When several
    // reports come before the next message is taken, the last one counts.
    w->pendingWidth = std::max(0, width);
    w->pendingHeight = std::max(0, height);
}

void ReportWindowMoved(WindowHandle window, int x, int y) {
    WindowRecord* w = FindWindowRecordPtr(window);
    if (!w || w->state != kShowNormal) return;
    // Moving back to the recorded place clears the pending move. Places reported for a minimised
    // or maximised window are ignored, as they would overwrite the geometry of that state.
    w->movePending = w->rect.left != x || w->rect.top != y;
    w->pendingX = x;
    w->pendingY = y;
}

uint64_t GetMenuRevision() {
    return gUiModel.menuRevision;
}

// One round of a modal loop; the caller repeats it until its own condition is met. Quit is not
// taken here, so it remains for the main loop.
void PumpModalLoop(int timeoutMs) {
    QueuedMessage message;
    bool any = false;
    while (PeekAndRemoveMessage(&message)) {
        DispatchMessageRecord(message);
        any = true;
    }
    // After handling messages it returns without waiting, so the caller can check at once whether
    // one of them ended its loop.
    if (any) return;
    int wait = TimeToNextTimer();
    // The shorter of timer and timeout counts: timer 500 with timeout 100 waits 100, and no timer
    // with timeout 100 waits 100 as well. A negative timeout sets no limit, so timer 500 then
    // waits 500.
    if (wait < 0 || (timeoutMs >= 0 && wait > timeoutMs)) wait = timeoutMs;
    if (Backend())
        Backend()->waitForInput(wait);
    else if (wait > 0)
        SleepMilliseconds(wait);
}

void ResetUi() {
    // A back end stays installed; it forgets the windows that go.
    const UiBackend* backend = gUiModel.backend;
    if (backend)
        for (const auto& [handle, w] : gUiModel.windows)
            backend->windowDestroyed(handle);
    // Classes, message names, timers, menus, drops and the menu loader go as well, and handles
    // start again at 1. The windows' procedures get no destroy message.
    gUiModel = UiModel{};
    gUiModel.backend = backend;
}
