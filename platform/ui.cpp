// Headless back end of the message model: the window and class tables, the
// posted queue, the timers, focus, menus and memory bitmaps live in memory.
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

struct WindowRecord {
    WindowHandle handle = kNoWindow;
    std::string className;
    std::string title;
    WindowProc proc = nullptr;
    uint32_t style = 0, exStyle = 0, classStyles = 0;
    WindowHandle owner = kNoWindow;
    UiRect rect;     // outer rectangle, screen pixels
    UiRect restored; // outer rectangle when restored
    int state = kShowNormal;
    int visible = 0;
    int shownOnce = 0; // the first showing reports the whole geometry
    MenuHandle menu = kNoMenu;
    int invalid = 1; // a new window needs its first paint
    UiRect updateArea;
    int erase = 1;
};

struct TimerRecord {
    WindowHandle window = kNoWindow;
    uintptr_t id = 0;
    int period = 0;
    int64_t due = 0;
};

struct MenuRecord {
    int popup = 0;
    std::vector<MenuItem> items;
};

struct UiModel {
    std::map<WindowHandle, WindowRecord> windows; // ordered by handle: creation order
    std::vector<WindowClass> classes;
    std::deque<QueuedMessage> queue;
    std::vector<std::string> registeredNames;
    std::vector<TimerRecord> timers;
    std::map<MenuHandle, MenuRecord> menus;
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
};

UiModel gUiModel;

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
    const bool caption = (w.style & kStyleCaption) == kStyleCaption;
    const bool frame = caption || (w.style & kStyleThickFrame) != 0;
    *side = frame ? kFrameSide : 0;
    *top = *side + (caption ? kCaptionHeight : 0) + (w.menu != kNoMenu ? kMenuBarHeight : 0);
}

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

void InvalidateWhole(WindowRecord& w, int erase) {
    int cw = 0, ch = 0;
    ClientSizeOf(w, &cw, &ch);
    w.invalid = 1;
    w.updateArea = UiRect{0, 0, cw, ch};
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
    const bool first = visible && !w->shownOnce;

    w->rect = rect;
    w->state = state;
    w->visible = visible;
    if (visible) w->shownOnce = 1;
    int newWidth = 0, newHeight = 0;
    ClientSizeOf(*w, &newWidth, &newHeight);

    const bool sized = first || Width(rect) != Width(oldRect) || Height(rect) != Height(oldRect) ||
                       state != oldState;
    const bool moved = first || rect.left != oldRect.left || rect.top != oldRect.top;
    const bool shown = visible != oldVisible;
    if (!sized && !moved && !shown) return;

    // A size change repaints all of a window whose class asks for it; a
    // window that appears is painted whole.
    const bool redraw = (w->classStyles & (kClassVerticalRedraw | kClassHorizontalRedraw)) != 0;
    if ((shown && visible) || (redraw && (newWidth != oldWidth || newHeight != oldHeight)))
        InvalidateWhole(*w, 1);

    WindowPosition position;
    position.window = window;
    position.x = rect.left;
    position.y = rect.top;
    position.width = Width(rect);
    position.height = Height(rect);
    position.flags = (sized ? 0 : kPosNoSize) | (moved ? 0 : kPosNoMove) |
                     (shown ? (visible ? kPosShowWindow : kPosHideWindow) : 0);
    SendMessageTo(window, Message::windowPosChanged, 0, reinterpret_cast<intptr_t>(&position));
}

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
    default:
        return false;
    }
}

void DropMenuTree(MenuHandle menu) {
    MenuRecord* record = FindMenuPtr(menu);
    if (!record) return;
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
    for (const auto& [handle, w] : gUiModel.windows)
        if (w.visible && w.invalid) return handle;
    return kNoWindow;
}

// The index of the due timer that fell due first; -1 when none is due.
int DueTimer(int64_t now) {
    int best = -1;
    for (size_t i = 0; i < gUiModel.timers.size(); ++i) {
        const TimerRecord& t = gUiModel.timers[i];
        if (t.due <= now && (best < 0 || t.due < gUiModel.timers[size_t(best)].due)) best = int(i);
    }
    return best;
}

// Takes a posted, paint or due timer message; 1 when one was taken.
int TakeMessage(QueuedMessage* out, bool withQuit, int* quit) {
    UiModel& ui = gUiModel;
    if (!ui.queue.empty()) {
        if (out) *out = ui.queue.front();
        ui.queue.pop_front();
        return 1;
    }
    if (withQuit && ui.quitPending) {
        ui.quitPending = 0;
        if (out) *out = QueuedMessage{kNoWindow, Message::quit, uintptr_t(ui.quitCode), 0};
        *quit = 1;
        return 1;
    }
    const WindowHandle paint = WindowToPaint();
    if (paint != kNoWindow) {
        if (out) *out = QueuedMessage{paint, Message::paint, 0, 0};
        return 1;
    }
    const int64_t now = NowMilliseconds();
    const int due = DueTimer(now);
    if (due >= 0) {
        TimerRecord& t = ui.timers[size_t(due)];
        if (out) *out = QueuedMessage{t.window, Message::timer, t.id, 0};
        t.due = now + t.period;
        return 1;
    }
    return 0;
}

} // namespace

Message UserMessage(uint32_t n) {
    return static_cast<Message>(static_cast<uint32_t>(Message::user) + n);
}

Message RegisterMessageName(const std::string& name) {
    if (name.empty()) return static_cast<Message>(0);
    std::vector<std::string>& names = gUiModel.registeredNames;
    auto found = std::find(names.begin(), names.end(), name);
    size_t index = static_cast<size_t>(found - names.begin());
    if (found == names.end()) names.push_back(name);
    return static_cast<Message>(static_cast<uint32_t>(Message::registered) + index);
}

int RegisterWindowClass(const WindowClass& windowClass) {
    if (windowClass.name.empty() || windowClass.proc == nullptr) return 0;
    if (FindWindowClass(windowClass.name)) return 0;
    gUiModel.classes.push_back(windowClass);
    return 1;
}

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
    record.owner = FindWindowRecordPtr(owner) ? owner : kNoWindow;
    const int left = x == kUseDefaultPlace ? kDefaultWindowX : x;
    const int top = x == kUseDefaultPlace ? kDefaultWindowY : y;
    const int w = width == kUseDefaultPlace ? kDefaultWindowWidth : std::max(0, width);
    const int h = width == kUseDefaultPlace ? kDefaultWindowHeight : std::max(0, height);
    record.rect = UiRect{left, top, left + w, top + h};
    record.restored = record.rect;
    if (menuResource != 0)
        record.menu = gUiModel.menuLoader ? gUiModel.menuLoader(menuResource) : NewMenu(0);
    InvalidateWhole(record, 1);
    const WindowHandle handle = record.handle;
    gUiModel.windows[handle] = record;
    if (SendMessageTo(handle, Message::create, 0, 0) == -1) {
        // A refused create leaves no window behind.
        WindowRecord* w2 = FindWindowRecordPtr(handle);
        if (w2) {
            DropMenuTree(w2->menu);
            gUiModel.windows.erase(handle);
        }
        return kNoWindow;
    }
    return handle;
}

} // namespace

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
    for (const auto& [handle, w] : gUiModel.windows)
        if (w.owner == window) owned.push_back(handle);
    for (WindowHandle handle : owned)
        DestroyWindowRecord(handle);
    SendMessageTo(window, Message::destroy, 0, 0);
    WindowRecord* w = FindWindowRecordPtr(window);
    if (!w) return 1; // destroyed while handling its own destroy message
    DropMenuTree(w->menu);
    gUiModel.windows.erase(window);
    std::erase_if(gUiModel.queue, [&](const QueuedMessage& m) { return m.window == window; });
    std::erase_if(gUiModel.timers, [&](const TimerRecord& t) { return t.window == window; });
    if (gUiModel.focus == window) gUiModel.focus = kNoWindow;
    if (gUiModel.foreground == window) gUiModel.foreground = kNoWindow;
    return 1;
}

int IsWindowRecord(WindowHandle window) {
    return FindWindowRecordPtr(window) ? 1 : 0;
}

int SetWindowTitle(WindowHandle window, const std::string& title) {
    WindowRecord* record = FindWindowRecordPtr(window);
    if (!record) return 0;
    record->title = title;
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
    default:
        state = kShowNormal;
        rect = w->restored;
        break;
    }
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
    UiRect target = w->state == kShowNormal ? w->rect : w->restored;
    if (!(flags & kPosNoMove)) {
        const int dx = x - target.left, dy = y - target.top;
        target = UiRect{target.left + dx, target.top + dy, target.right + dx, target.bottom + dy};
    }
    if (!(flags & kPosNoSize)) {
        target.right = target.left + std::max(0, width);
        target.bottom = target.top + std::max(0, height);
    }
    int visible = w->visible;
    if (flags & kPosShowWindow) visible = 1;
    if (flags & kPosHideWindow) visible = 0;
    UiRect rect = w->rect;
    if (w->state == kShowNormal) {
        rect = target;
        w->restored = target;
    } else {
        w->restored = target; // a minimised or maximised window keeps its place
    }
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
    if (restored) *restored = w->state == kShowNormal ? w->rect : w->restored;
    return 1;
}

UiRect GetDesktopRect() {
    return UiRect{0, 0, gUiModel.desktopWidth, gUiModel.desktopHeight};
}

void SetDesktopSize(int width, int height) {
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
    if (rect->right <= rect->left || rect->bottom <= rect->top) return 1;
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
    if (!w || !w->visible || !w->invalid) return 0;
    SendMessageTo(window, Message::paint, 0, 0);
    return 1;
}

int BeginPaintRecord(WindowHandle window, PaintRecord* out) {
    WindowRecord* w = FindWindowRecordPtr(window);
    if (!w) return 0;
    if (out) *out = PaintRecord{window, w->updateArea, w->erase};
    return ValidateWindowRecord(window);
}

void EndPaintRecord(WindowHandle window, const PaintRecord& paint) {
    (void)window;
    (void)paint;
}

int PostMessageTo(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam) {
    if (window != kNoWindow && !FindWindowRecordPtr(window)) return 0;
    gUiModel.queue.push_back(QueuedMessage{window, message, wparam, lparam});
    return 1;
}

intptr_t SendMessageTo(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam) {
    WindowRecord* record = FindWindowRecordPtr(window);
    if (!record || !record->proc) return 0;
    // Copy the procedure: the call may create or destroy windows.
    WindowProc proc = record->proc;
    return proc(window, message, wparam, lparam);
}

void PostQuitMessageRecord(int exitCode) {
    gUiModel.quitPending = 1;
    gUiModel.quitCode = exitCode;
}

int PeekAndRemoveMessage(QueuedMessage* out) {
    int quit = 0;
    return TakeMessage(out, false, &quit);
}

int GetMessageRecord(QueuedMessage* out) {
    for (;;) {
        int quit = 0;
        if (TakeMessage(out, true, &quit)) return quit ? 0 : 1;
        if (gUiModel.timers.empty()) return -1;
        // Only timers remain: wait for the first of them.
        int64_t next = gUiModel.timers.front().due;
        for (const TimerRecord& t : gUiModel.timers)
            next = std::min(next, t.due);
        const int64_t wait = next - NowMilliseconds();
        if (wait > 0) SleepMilliseconds(int(std::min<int64_t>(wait, INT_MAX)));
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
    case Message::windowPosChanged: {
        const WindowPosition* position = reinterpret_cast<const WindowPosition*>(lparam);
        WindowRecord* w = FindWindowRecordPtr(window);
        if (!w || !position) return 0;
        int cw = 0, ch = 0;
        ClientSizeOf(*w, &cw, &ch);
        int side = 0, top = 0;
        FrameOf(*w, &side, &top);
        const uintptr_t kind = w->state == kShowMinimized   ? kSizeMinimized
                               : w->state == kShowMaximized ? kSizeMaximized
                                                            : kSizeRestored;
        const int clientX = w->rect.left + side, clientY = w->rect.top + top;
        const uint32_t flags = position->flags;
        if (!(flags & kPosNoSize)) SendMessageTo(window, Message::size, kind, PackWords(cw, ch));
        if (!(flags & kPosNoMove))
            SendMessageTo(window, Message::move, 0, PackWords(clientX, clientY));
        return 0;
    }
    case Message::paint:
        ValidateWindowRecord(window);
        return 0;
    case Message::close:
        DestroyWindowRecord(window);
        return 0;
    default:
        return 0;
    }
}

uintptr_t SetTimerRecord(WindowHandle window, uintptr_t id, int periodMs) {
    if (!FindWindowRecordPtr(window) || id == 0) return 0;
    const int period = std::max(periodMs, kMinimumTimerPeriod);
    const int64_t due = NowMilliseconds() + period;
    for (TimerRecord& t : gUiModel.timers) {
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
    if (window == kNoWindow || FindWindowRecordPtr(window)) gUiModel.focus = window;
    return previous;
}

WindowHandle GetFocusRecord() {
    return gUiModel.focus;
}

int SetForegroundWindowRecord(WindowHandle window) {
    if (window != kNoWindow && !FindWindowRecordPtr(window)) return 0;
    gUiModel.foreground = window;
    return 1;
}

WindowHandle GetForegroundWindowRecord() {
    return gUiModel.foreground;
}

void SetCursorScreenPosition(int x, int y) {
    gUiModel.cursorX = x;
    gUiModel.cursorY = y;
}

int GetCursorClientPosition(WindowHandle window, int* x, int* y) {
    WindowRecord* w = FindWindowRecordPtr(window);
    if (!w) return 0;
    int side = 0, top = 0;
    FrameOf(*w, &side, &top);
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
    return 1;
}

int GetMenuItemCountRecord(MenuHandle menu) {
    MenuRecord* record = FindMenuPtr(menu);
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
    w->menu = FindMenuPtr(menu) ? menu : kNoMenu;
    return 1;
}

void SetMenuResourceLoader(MenuResourceLoader loader) {
    gUiModel.menuLoader = loader;
}

int CreateMemoryBitmap(MemoryBitmap& bitmap, int width, int height) {
    FreeMemoryBitmap(bitmap);
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxBitmapPixels) return 0;
    try {
        bitmap.pixels.assign(size_t(width) * size_t(height), 0u);
    } catch (const std::bad_alloc&) {
        FreeMemoryBitmap(bitmap);
        return 0;
    }
    bitmap.width = width;
    bitmap.height = height;
    return 1;
}

void FreeMemoryBitmap(MemoryBitmap& bitmap) {
    bitmap.width = 0;
    bitmap.height = 0;
    std::vector<uint32_t>().swap(bitmap.pixels);
}

void FillBitmapRect(MemoryBitmap& bitmap, const UiRect& rect, uint32_t colour) {
    const int left = std::max(0, rect.left), top = std::max(0, rect.top);
    const int right = std::min(bitmap.width, rect.right);
    const int bottom = std::min(bitmap.height, rect.bottom);
    for (int y = top; y < bottom; ++y)
        std::fill_n(bitmap.pixels.begin() + std::ptrdiff_t(y) * bitmap.width + left,
                    std::max(0, right - left), colour);
}

void ResetUi() {
    gUiModel = UiModel{};
}
