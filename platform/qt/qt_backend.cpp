// The Qt 6 Widgets back end. Each top-level window of the model gets a
// QMainWindow whose central widget paints the window's surface straight from
// its pixel buffer (the canvas's 0xAARRGGBB pixels are Qt's RGB32). Qt's
// events never call a window procedure: they become posted messages, key
// state and reported sizes, which the model hands out when it is asked for
// messages. Waiting for messages runs Qt's event loop until something
// arrives or the next timer is due; message boxes and pop-up menus run the
// model's own modal loop, so that its timers keep firing under them.
#include "platform/qt/qt_backend.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/clock.h"
#include "platform/key_state.h"
#include "platform/message_box.h"
#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_input.h"
#include "platform/qt/qt_printer.h"
#include "platform/ui_backend.h"

namespace {

// Mouse-message key flags of wparam.
constexpr uintptr_t kMouseLeft = 0x0001, kMouseRight = 0x0002, kMouseShift = 0x0004,
                    kMouseControl = 0x0008, kMouseMiddle = 0x0010;
constexpr int kWheelStep = 120;      // one notch of the wheel
constexpr int kConnectWaitMs = 2000; // the longest wait for a display to answer
constexpr int kPollGapMs = 10;       // a run's polls take Qt's events at most this often

// The model's codes of the keypad digits and signs and of the signs and "@"
// of the main keys.
constexpr int kKeyNumpad0 = 0x60, kKeyNumpadPlus = 0x6B, kKeyNumpadMinus = 0x6D;
constexpr int kKeyOemPlus = 0xBB, kKeyOemMinus = 0xBD, kKeyOemAt = 0xC0;

// Qt's key to the model's virtual key (keypad: the key is on the numeric
// keypad); 0 for keys the model has no code for.
int VirtualKeyOf(int key, bool keypad = false) {
    // Qt uses the same key code for a digit on either part of the keyboard, so the keypad case
    // must be tested before the plain digits: Key_5 gives 0x65 from the keypad and '5' (0x35) from
    // the main keys.
    if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9) return kKeyNumpad0 + (key - Qt::Key_0);
    if (key == Qt::Key_Plus) return keypad ? kKeyNumpadPlus : kKeyOemPlus;
    if (key == Qt::Key_Minus) return keypad ? kKeyNumpadMinus : kKeyOemMinus;
    if (key == Qt::Key_Equal) return kKeyOemPlus; // the key that carries "+"
    if (key == Qt::Key_At) return kKeyOemAt;
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return kKeyF1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Escape:
        return kKeyEscape;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own; the model sees Tab, with Shift known from its own
    // key state.
    case Qt::Key_Backtab:
        return kKeyTab;
    case Qt::Key_Backspace:
        return kKeyBack;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return kKeyReturn;
    case Qt::Key_Shift:
        return kKeyShift;
    case Qt::Key_Control:
        return kKeyControl;
    case Qt::Key_Alt:
        return kKeyAlt;
    case Qt::Key_Pause:
        return kKeyPause;
    case Qt::Key_Space:
        return kKeySpace;
    case Qt::Key_PageUp:
        return kKeyPageUp;
    case Qt::Key_PageDown:
        return kKeyPageDown;
    case Qt::Key_End:
        return kKeyEnd;
    case Qt::Key_Home:
        return kKeyHome;
    case Qt::Key_Left:
        return kKeyLeft;
    case Qt::Key_Up:
        return kKeyUp;
    case Qt::Key_Right:
        return kKeyRight;
    case Qt::Key_Down:
        return kKeyDown;
    case Qt::Key_Insert:
        return kKeyInsert;
    case Qt::Key_Delete:
        return kKeyDelete;
    default:
        return 0;
    }
}

// Qt's key for a model key (the reverse, for synthetic presses).
int QtKeyOf(int virtualKey) {
    // The named keys are found by running the forward mapping over this list, so the pairs stand
    // in one place. A key added to the switch above must be added here too before it can be sent.
    // Backtab and Enter are left out because Tab and Return already stand for their codes.
    for (int key :
         {int(Qt::Key_Escape), int(Qt::Key_Tab), int(Qt::Key_Backspace), int(Qt::Key_Return),
          int(Qt::Key_Shift), int(Qt::Key_Control), int(Qt::Key_Alt), int(Qt::Key_Pause),
          int(Qt::Key_Space), int(Qt::Key_PageUp), int(Qt::Key_PageDown), int(Qt::Key_End),
          int(Qt::Key_Home), int(Qt::Key_Left), int(Qt::Key_Up), int(Qt::Key_Right),
          int(Qt::Key_Down), int(Qt::Key_Insert), int(Qt::Key_Delete)})
        if (VirtualKeyOf(key) == virtualKey) return key;
    if (virtualKey >= '0' && virtualKey <= '9') return Qt::Key_0 + (virtualKey - '0');
    if (virtualKey >= 'A' && virtualKey <= 'Z') return Qt::Key_A + (virtualKey - 'A');
    if (virtualKey >= kKeyF1 && virtualKey <= kKeyF12) return Qt::Key_F1 + (virtualKey - kKeyF1);
    if (virtualKey >= kKeyNumpad0 && virtualKey <= kKeyNumpad0 + 9)
        return Qt::Key_0 + (virtualKey - kKeyNumpad0);
    // Both plus keys end in the same Qt key here, as do both minus keys and both rows of digits.
    // The difference is carried by the keypad modifier, which SendQtKey adds with the help of
    // IsKeypadKey.
    if (virtualKey == kKeyNumpadPlus || virtualKey == kKeyOemPlus) return Qt::Key_Plus;
    if (virtualKey == kKeyNumpadMinus || virtualKey == kKeyOemMinus) return Qt::Key_Minus;
    if (virtualKey == kKeyOemAt) return Qt::Key_At;
    return 0;
}

// 1 for the model's codes of keys on the numeric keypad.
bool IsKeypadKey(int virtualKey) {
    return (virtualKey >= kKeyNumpad0 && virtualKey <= kKeyNumpad0 + 9) ||
           virtualKey == kKeyNumpadPlus || virtualKey == kKeyNumpadMinus;
}

// Combines the held buttons and modifiers into one set of bits; the left button with Control gives
// 0x0001 | 0x0008 = 0x0009.
uintptr_t MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    uintptr_t flags = 0;
    if (buttons & Qt::LeftButton) flags |= kMouseLeft;
    if (buttons & Qt::RightButton) flags |= kMouseRight;
    if (buttons & Qt::MiddleButton) flags |= kMouseMiddle;
    if (modifiers & Qt::ShiftModifier) flags |= kMouseShift;
    if (modifiers & Qt::ControlModifier) flags |= kMouseControl;
    return flags;
}

} // namespace

// Any button that is neither left nor right is reported as the middle one.
Message QtButtonMessage(Qt::MouseButton button, bool down) {
    if (button == Qt::LeftButton) return down ? Message::leftButtonDown : Message::leftButtonUp;
    if (button == Qt::RightButton) return down ? Message::rightButtonDown : Message::rightButtonUp;
    return down ? Message::middleButtonDown : Message::middleButtonUp;
}

// The cursor position and the button state are brought up to date before the message is posted, so
// code that handles the message and asks for either finds values at least as new as the message.
// The message itself carries the position within the widget, with fractions cut off.
void PostQtMouseMessage(WindowHandle window, Message message, QMouseEvent* event) {
    const QPointF at = event->position();
    const QPointF global = event->globalPosition();
    SetCursorScreenPosition(int(global.x()), int(global.y()));
    // The buttons held, as the asynchronous key state reports them.
    const Qt::MouseButtons held = event->buttons();
    // Qt's held buttons already include a button being pressed and no longer include one being
    // released, so the same three lines serve presses, releases and moves.
    SetKeyDown(kKeyLeftButton, (held & Qt::LeftButton) ? 1 : 0);
    SetKeyDown(kKeyRightButton, (held & Qt::RightButton) ? 1 : 0);
    SetKeyDown(kKeyMiddleButton, (held & Qt::MiddleButton) ? 1 : 0);
    PostMessageTo(window, message, MouseFlags(event->buttons(), event->modifiers()),
                  PackWords(int(at.x()), int(at.y())));
}

void PaintQtSurface(QPainter& painter, WindowHandle window, const QRect& area,
                    const QColor& empty) {
    // A window may have no surface yet, or an empty one; the area is then filled with the given
    // colour, so that the widget still covers what it was asked to paint.
    MemoryBitmap* surface = GetWindowSurface(window);
    if (!surface || surface->width <= 0 || surface->height <= 0) {
        painter.fillRect(area, empty);
        return;
    }
    // The image borrows the surface's pixels without copying them, so it must not outlive this
    // call. Rows follow each other without padding, which makes the stride four bytes times the
    // width.
    const QImage image(reinterpret_cast<const uchar*>(surface->pixels.data()), surface->width,
                       surface->height, qsizetype(surface->width) * 4, QImage::Format_RGB32);
    // Source and target are the same rectangle, so pixels are drawn one to one and just the part
    // asked for is touched.
    painter.drawImage(area, image, area);
}

// Returns false, and posts nothing, for a wheel event without vertical movement, such as a purely
// sideways scroll.
bool PostQtWheelMessage(WindowHandle window, QWheelEvent* event) {
    // A notch is 120.
    const int delta = event->angleDelta().y();
    if (delta == 0) return false;
    const QPointF global = event->globalPosition();
    const uintptr_t flags = MouseFlags(event->buttons(), event->modifiers());
    // The first parameter packs the key flags with the turn of the wheel. The second holds the
    // position on the screen, whereas the button and move messages hold the position within the
    // widget.
    PostMessageTo(window, Message::wheel, uintptr_t(PackWords(int(flags), delta)),
                  PackWords(int(global.x()), int(global.y())));
    return true;
}

namespace {

// The client area: the window's surface, painted as it is.
class ClientWidget : public QWidget {
  public:
    explicit ClientWidget(WindowHandle window) : window_(window) {
        // Tells Qt not to clear the background first, which spares flicker; paintEvent therefore
        // has to fill the area itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Without tracking, Qt would report moves only while a button is held.
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setAcceptDrops(true);
    }
    WindowHandle window() const { return window_; }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        PaintQtSurface(painter, window_, event->rect(), Qt::black);
    }
    // Reports the size the widget really got, whether the user, the window manager or OnResized
    // brought it about.
    void resizeEvent(QResizeEvent*) override { ReportClientSize(window_, width(), height()); }
    void keyPressEvent(QKeyEvent* event) override { Key(event, true); }
    void keyReleaseEvent(QKeyEvent* event) override { Key(event, false); }
    void mouseMoveEvent(QMouseEvent* event) override {
        PostQtMouseMessage(window_, Message::mouseMove, event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        PostQtMouseMessage(window_, QtButtonMessage(event->button(), true), event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        PostQtMouseMessage(window_, QtButtonMessage(event->button(), false), event);
    }
    // Qt sends a double click in place of the second press. For the left button it becomes a
    // message of its own; for the others it is turned back into a press, or their second press
    // would be lost.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            PostQtMouseMessage(window_, Message::leftButtonDoubleClick, event);
        else
            mousePressEvent(event);
    }
    void wheelEvent(QWheelEvent* event) override {
        if (PostQtWheelMessage(window_, event)) event->accept();
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        // A drag that is not accepted on entry gets no drop event later.
        if (event->mimeData()->hasUrls()) event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        std::vector<std::string> paths;
        // Links that do not name local files are left out, and a drop made up of nothing else
        // posts nothing.
        for (const QUrl& url : event->mimeData()->urls())
            if (url.isLocalFile()) paths.push_back(FromQt(url.toLocalFile()));
        if (paths.empty()) return;
        const QPointF at = event->position();
        PostDroppedFiles(window_, paths, int(at.x()), int(at.y()));
        event->acceptProposedAction();
    }
    void focusInEvent(QFocusEvent*) override { SetFocusRecord(window_); }
    bool focusNextPrevChild(bool) override { return false; } // Tab is a key of the view

  private:
    // Handles presses and releases alike: first the key state, then the key message, then the
    // typed character if there is one. A key without a model code can still deliver its character.
    void Key(QKeyEvent* event, bool down) {
        const int vk =
            VirtualKeyOf(event->key(), (event->modifiers() & Qt::KeypadModifier) != 0);
        const bool alt = (event->modifiers() & Qt::AltModifier) != 0;
        if (vk != 0) {
            // While a key is held, Qt may send repeated releases and presses. The repeated
            // releases must not touch the key state, or a polling loop would see a held key
            // flicker up. Their messages are still posted.
            if (!event->isAutoRepeat() || down) SetKeyDown(vk, down ? 1 : 0);
            // With Alt held, other keys are sent as system keys; Alt itself stays an ordinary key.
            const Message m = alt && vk != kKeyAlt
                                  ? (down ? Message::systemKeyDown : Message::systemKeyUp)
                                  : (down ? Message::keyDown : Message::keyUp);
            PostMessageTo(window_, m, uintptr_t(vk), 0);
        }
        // Typed characters follow their key (the back end makes them).
        const QString text = event->text();
        // Takes text of exactly one UTF-16 unit and leaves out control characters: Ctrl+A yields
        // 0x01 and Return 0x0D, so these arrive as key messages alone. A character that needs two
        // units is not posted.
        if (down && text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() != 0x7F)
            PostMessageTo(window_, alt ? Message::systemCharacter : Message::character,
                          uintptr_t(text[0].unicode()), 0);
        event->accept();
    }
    WindowHandle window_;
};

// A top-level window: the frame with its menu bar around the client widget.
class FrameWindow : public QMainWindow {
  public:
    explicit FrameWindow(WindowHandle window) : window_(window), client_(new ClientWidget(window)) {
        // The frame owns the client widget from here on and deletes it with itself.
        setCentralWidget(client_);
        // Closing must not delete the frame; its life ends in OnDestroyed or StopQtBackend.
        setAttribute(Qt::WA_DeleteOnClose, false);
    }
    ClientWidget* client() const { return client_; }
    // The menu revision and menu last put into the bar. The highest 64-bit value stands for "none
    // yet", so that the first SyncMenus fills the bar.
    uint64_t shownMenuRevision = ~uint64_t(0);
    MenuHandle shownMenu = kNoMenu;

  protected:
    void closeEvent(QCloseEvent* event) override {
        // The window procedure decides; the model destroys the window.
        PostMessageTo(window_, Message::close, 0, 0);
        // Refusing the event keeps the frame on the screen until the model says otherwise.
        event->ignore();
    }
    void moveEvent(QMoveEvent*) override { ReportWindowMoved(window_, x(), y()); }
    void changeEvent(QEvent* event) override {
        // Qt sends this change both when the window becomes active and when it stops being so;
        // only the first is passed on.
        if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
            SetForegroundWindowRecord(window_);
            PostMessageTo(window_, Message::activate, uintptr_t(kActivateActive), 0);
        }
        QMainWindow::changeEvent(event);
    }

  private:
    WindowHandle window_;
    ClientWidget* client_;
};

struct QtState {
    // Made once and kept to the end of the process: destroyed among the
    // static objects at exit it would outlive Qt's own.
    QApplication* app = nullptr;
    // The guarded pointer turns null when its frame is deleted elsewhere, which is why the loops
    // over this map test each entry before using it.
    std::map<WindowHandle, QPointer<FrameWindow>> windows;
    int64_t lastPoll = 0;
    int inWait = 0;
};

QtState& State() {
    static QtState state;
    return state;
}

// Null for a window that has no frame, which includes dialogs; several callers take that as the
// sign to try the dialog functions instead.
FrameWindow* FrameOf(WindowHandle window) {
    auto found = State().windows.find(window);
    return found == State().windows.end() ? nullptr : found->second.data();
}

// Fills the Qt menu from the model's menu, recursively.
void FillMenu(QWidget* target, MenuHandle menu, WindowHandle window, int depth) {
    const int count = GetMenuItemCountRecord(menu);
    // The depth limit ends the recursion after eight levels, so a menu that contains itself cannot
    // run on for ever.
    for (int i = 0; i < count && depth < 8; ++i) {
        MenuItem item;
        GetMenuItemAt(menu, i, &item);
        if (item.flags & kMenuItemSeparator) {
            // A separator directly in the menu bar is dropped, as the target is then no QMenu.
            if (auto* m = qobject_cast<QMenu*>(target)) m->addSeparator();
            continue;
        }
        const bool grey = (item.flags & (kMenuItemGrayed | kMenuItemDisabled)) != 0;
        if (item.flags & kMenuItemPopup) {
            QMenu* sub = new QMenu(ToQt(item.text), target);
            sub->setEnabled(!grey);
            // Opening a drop-down of the bar is the menu selection the window hears of.
            if (depth == 0 && window != kNoWindow)
                QObject::connect(sub, &QMenu::aboutToShow, [window, i] {
                    PostMessageTo(window, Message::menuSelect, uintptr_t(i), 0);
                });
            // Deeper levels get a depth above 0, so their opening is not reported as a selection;
            // the window still goes along because their items have to post commands.
            FillMenu(sub, item.popup, window, depth + 1);
            if (auto* bar = qobject_cast<QMenuBar*>(target))
                bar->addMenu(sub);
            else if (auto* m = qobject_cast<QMenu*>(target))
                m->addMenu(sub);
            continue;
        }
        QAction* action = new QAction(ToQt(item.text), target);
        action->setEnabled(!grey);
        if (item.flags & kMenuItemChecked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        // The command number travels with the action, where OnPopupMenu and FindAction read it
        // back.
        action->setData(item.commandId);
        const int command = item.commandId;
        // A pop-up menu's choice is answered, not posted, from here.
        if (window != kNoWindow)
            QObject::connect(action, &QAction::triggered, [window, command] {
                PostMessageTo(window, Message::command, uintptr_t(command), 0);
            });
        target->addAction(action);
    }
}

// Brings each window's menu bar up to the model's menu.
void SyncMenus() {
    // One revision serves all menus, so a change to any of them rebuilds the bar of each window. A
    // frame is skipped when both the revision and its menu are the ones last shown, which keeps
    // the frequent calls from waiting and polling cheap.
    const uint64_t revision = GetMenuRevision();
    for (auto& [handle, frame] : State().windows) {
        if (!frame) continue;
        const MenuHandle menu = GetWindowMenuRecord(handle);
        if (frame->shownMenuRevision == revision && frame->shownMenu == menu) continue;
        frame->shownMenuRevision = revision;
        frame->shownMenu = menu;
        // QMainWindow makes an empty bar on the first request, so this is not null.
        QMenuBar* bar = frame->menuBar();
        bar->clear();
        bar->setVisible(menu != kNoMenu);
        if (menu != kNoMenu) FillMenu(bar, menu, handle, 0);
    }
}

void OnCreated(WindowHandle window) {
    // Only windows without an owner get a frame of their own here; dialogs
    // get their widgets from the dialog back end.
    if (GetWindowOwner(window) != kNoWindow || GetWindowClassName(window) == kDialogClassName)
        return;
    auto* frame = new FrameWindow(window);
    // The frame has no Qt parent and stays hidden until OnShown; this map is what keeps track of
    // it for deletion.
    State().windows[window] = frame;
}

void OnDestroyed(WindowHandle window) {
    auto found = State().windows.find(window);
    if (found == State().windows.end()) return;
    FrameWindow* frame = found->second.data();
    // The entry goes first, so that anything set off by hiding the frame no longer finds it under
    // this window.
    State().windows.erase(found);
    if (frame) {
        frame->hide();
        // Deleted later, from the event loop, because this call may have been reached from one of
        // the frame's own event handlers.
        frame->deleteLater();
    }
}

void OnShown(WindowHandle window, int visible, int state) {
    FrameWindow* frame = FrameOf(window);
    if (!frame) {
        QtDialogShown(window, visible);
        return;
    }
    // Done before showing, so that the bar and its height are already there when the frame is laid
    // out.
    SyncMenus();
    if (!visible) {
        frame->hide();
    } else if (state == kShowMinimized) {
        frame->showMinimized();
    } else if (state == kShowMaximized) {
        frame->showMaximized();
    } else {
        frame->showNormal();
    }
}

// The model speaks of the size of the client area while Qt sizes the whole frame content, so the
// height of a visible menu bar is added: a client of 640 by 480 under a bar 22 high needs a frame
// of 640 by 502. Sizes of zero or less are ignored.
void OnResized(WindowHandle window, int width, int height) {
    FrameWindow* frame = FrameOf(window);
    if (!frame || width <= 0 || height <= 0) return;
    // May show or hide the bar, so it has to come before the bar's height is measured.
    SyncMenus();
    ClientWidget* client = frame->client();
    // Nothing to do when the size is already right, for instance when it is one that resizeEvent
    // itself reported.
    if (client->width() == width && client->height() == height) return;
    const int bar = frame->menuBar()->isVisible() ? frame->menuBar()->sizeHint().height() : 0;
    frame->resize(width, height + bar);
}

void OnMoved(WindowHandle window, int x, int y) {
    FrameWindow* frame = FrameOf(window);
    // Skips a move to the place where the frame already is, as with a position that came from
    // moveEvent.
    if (frame && (frame->x() != x || frame->y() != y)) frame->move(x, y);
}

void OnTitle(WindowHandle window, const std::string& title) {
    if (FrameWindow* frame = FrameOf(window))
        frame->setWindowTitle(ToQt(title));
    else
        QtDialogTitle(window, title);
}

void OnPresent(WindowHandle window, const UiRect& area) {
    FrameWindow* frame = FrameOf(window);
    if (!frame) QtDialogPresent(window, area);
    // A hidden frame needs no painting now; Qt asks paintEvent for the content once it is shown.
    // The right and bottom of the area are exclusive, so left 10 and right 110 make a width of
    // 100.
    if (!frame || !frame->isVisible()) return;
    // At once: a run that paints between its blocks may not reach the event
    // loop for a while.
    frame->client()->repaint(
        QRect(area.left, area.top, area.right - area.left, area.bottom - area.top));
}

// A timeout of 0 takes what is queued and returns at once, a positive one waits at most that many
// milliseconds, and a negative one waits until an event arrives, however long that takes.
void OnWait(int timeoutMs) {
    SyncMenus();
    if (timeoutMs == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    // Qt's loop until an event arrives; the timer wakes it for the model's
    // next timer.
    QTimer wake;
    wake.setSingleShot(true);
    // The timer's own event ends the wait below. It lives on the stack, so a wait that ends early
    // takes the timer with it.
    if (timeoutMs > 0) wake.start(timeoutMs);
    ++State().inWait;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    --State().inWait;
}

// Limits how often a busy run pays for Qt's event handling. With polls at 100, 104 and 111 ms and
// a gap of 10, the first and third take events and the second returns at once.
void OnPoll() {
    const int64_t now = NowMilliseconds();
    if (now - State().lastPoll < kPollGapMs) return;
    // Set before events are taken, so a poll made from inside one of their handlers normally falls
    // within the gap and returns.
    State().lastPoll = now;
    SyncMenus();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// A hidden frame is not used as a parent; the box or menu then stands on its own.
QWidget* OwnerWidget(WindowHandle owner) {
    FrameWindow* frame = FrameOf(owner);
    return frame && frame->isVisible() ? frame : nullptr;
}

// Shows the box without Qt's blocking exec and runs the model's loop until it is answered. The
// call returns only then, and other messages may have been handled in the meantime, so callers
// must expect model state to have changed.
int OnMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                 unsigned flags) {
    QMessageBox box(OwnerWidget(owner));
    box.setText(ToQt(text));
    box.setWindowTitle(ToQt(caption));
    switch (flags & kMessageBoxIconMask) {
    case kMessageBoxIconError:
        box.setIcon(QMessageBox::Critical);
        break;
    case kMessageBoxIconQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    case kMessageBoxIconWarning:
        box.setIcon(QMessageBox::Warning);
        break;
    case kMessageBoxIconInformation:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    const bool yesNo = (flags & kMessageBoxButtonMask) == kMessageBoxYesNo;
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    if (yesNo) {
        yes = box.addButton(QMessageBox::Yes);
        no = box.addButton(QMessageBox::No);
        // Makes No the choice of a plain Enter, in line with the answer given when there is no
        // screen.
        box.setDefaultButton(no);
    } else {
        box.addButton(QMessageBox::Ok);
    }
    if (flags & kMessageBoxTopmost) box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setWindowModality(Qt::ApplicationModal);
    bool done = false;
    // Captures a local by reference, which holds because the box and the flag both live until this
    // function returns. The loop also watches visibility, so a box hidden by other means ends it
    // too.
    QObject::connect(&box, &QMessageBox::finished, [&done](int) { done = true; });
    box.show();
    // The model's modal loop: its timers and posted messages go on.
    while (!done && box.isVisible())
        PumpModalLoop(50);
    if (!yesNo) return kMessageBoxAnswerOk;
    // Everything but a click on Yes counts as No, including closing the box with Escape.
    return box.clickedButton() == yes ? kMessageBoxAnswerYes : kMessageBoxAnswerNo;
}

// Returns the chosen command, or 0 when the menu was dismissed without a choice.
int OnPopupMenu(MenuHandle menu, int x, int y, WindowHandle owner) {
    QMenu popup(OwnerWidget(owner));
    int chosen = 0;
    // The command is posted by the model; here only the choice is noted.
    FillMenu(&popup, menu, kNoWindow, 0);
    // Connected to the menu as a whole, because its signal also covers items in the submenus.
    QObject::connect(&popup, &QMenu::triggered,
                     [&chosen](QAction* action) { chosen = action->data().toInt(); });
    // Returns at once, unlike exec, and leaves the waiting to the loop below.
    popup.popup(QPoint(x, y));
    while (popup.isVisible())
        PumpModalLoop(50);
    return chosen;
}

Qt::CursorShape QtCursorOf(int shape) {
    switch (shape) {
    case kCursorShapeWait:
        return Qt::WaitCursor;
    case kCursorShapeCross:
        return Qt::CrossCursor;
    case kCursorShapePointingHand:
        return Qt::PointingHandCursor;
    case kCursorShapeSizeAll:
        return Qt::SizeAllCursor;
    case kCursorShapeBusy:
        return Qt::BusyCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// The shape is set on each frame's client widget, not just on one under the pointer; a shape
// without a Qt counterpart in the switch becomes the arrow.
void OnCursor(int shape) {
    for (auto& [handle, frame] : State().windows)
        if (frame) frame->client()->setCursor(QtCursorOf(shape));
}

void OnWarp(int x, int y) {
    QCursor::setPos(x, y);
}

void OnClipboardText(const std::string& text) {
    QGuiApplication::clipboard()->setText(ToQt(text));
}

void OnClipboardImage(const MemoryBitmap& image) {
    const QImage view(reinterpret_cast<const uchar*>(image.pixels.data()), image.width,
                      image.height, qsizetype(image.width) * 4, QImage::Format_RGB32);
    // The view borrows the caller's pixels, while the clipboard may be read long after the bitmap
    // is gone, so it is given a copy of its own.
    QGuiApplication::clipboard()->setImage(view.copy());
}

// An empty clipboard and one without text both return 0 and leave the output string as it was.
int OnReadClipboardText(std::string* text) {
    const QString value = QGuiApplication::clipboard()->text();
    if (value.isEmpty()) return 0;
    *text = FromQt(value);
    return 1;
}

// The address of this table also tells whether this back end is the installed one; StartQtBackend
// and StopQtBackend compare against it.
const UiBackend kQtBackend = {.windowCreated = OnCreated,
                              .windowDestroyed = OnDestroyed,
                              .windowShown = OnShown,
                              .windowResized = OnResized,
                              .windowMoved = OnMoved,
                              .titleChanged = OnTitle,
                              .present = OnPresent,
                              .waitForInput = OnWait,
                              .pollInput = OnPoll,
                              .messageBox = OnMessageBox,
                              .popupMenu = OnPopupMenu,
                              .cursorShape = OnCursor,
                              .warpPointer = OnWarp,
                              .clipboardText = OnClipboardText,
                              .clipboardImage = OnClipboardImage,
                              .readClipboardText = OnReadClipboardText};

// Connects to the socket with a bounded wait; true when it answers.
bool SocketAnswers(int family, const sockaddr* address, socklen_t length) {
    // Non-blocking, so that connect returns at once and the wait can be limited below; a plain
    // connect to a host that does not reply could hang for much longer.
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = ::connect(fd, address, length) == 0;
    if (!ok && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        // The socket becomes writable when the attempt is over, whether it worked or not, so the
        // pending error has to be read as well: 0 means connected. A timeout makes poll return 0
        // and counts as no answer.
        ok = ::poll(&p, 1, kConnectWaitMs) == 1 &&
             ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    ::close(fd);
    return ok;
}

// An abstract socket name has no file; it is marked by a zero byte in front, which the cleared
// address already holds at position 0, so the path is copied one place further on.
bool UnixSocketAnswers(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    // Refuses a path that would not leave room for the closing zero byte.
    if (path.size() + offset >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    // The exact length matters for abstract names, where each byte counts as part of the name and
    // trailing zeros would make it a different one.
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size());
    return SocketAnswers(AF_UNIX, reinterpret_cast<sockaddr*>(&address), length);
}

// An X display of the form [host]:n[.screen]: its socket answers.
bool XDisplayAnswers(const std::string& display) {
    // The last colon is the one before the display number, as the host part may contain colons
    // itself.
    const size_t colon = display.rfind(':');
    if (colon == std::string::npos) return false;
    const std::string host = display.substr(0, colon);
    // Reading stops at the dot, so "localhost:10.0" gives display 10 and the screen number is left
    // aside.
    const int number = std::atoi(display.c_str() + colon + 1);
    if (host.empty() || host == "unix") {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        // A server may listen on the socket file, on the abstract name or on both, so either
        // answer will do.
        return UnixSocketAnswers(path, false) || UnixSocketAnswers(path, true);
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // X servers listen for network connections on port 6000 plus the display number, so display 10
    // is tried on port 6010.
    const std::string port = std::to_string(6000 + number);
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return false;
    bool ok = false;
    // A host may have several addresses; they are tried in turn until one answers, and each
    // attempt may use up the full wait.
    for (addrinfo* a = found; a && !ok; a = a->ai_next)
        ok = SocketAnswers(a->ai_family, a->ai_addr, a->ai_addrlen);
    ::freeaddrinfo(found);
    return ok;
}

// An unset variable and an empty one look the same to the callers.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

// Finds out beforehand whether Qt can open a screen, because creating a QApplication without a
// usable platform ends the whole process instead of reporting an error.
int QtScreenAvailable() {
    const std::string platform = Environment("QT_QPA_PLATFORM");
    // These platforms draw into memory and need no display server.
    if (platform == "offscreen" || platform == "minimal") return 1;
    if (platform.rfind("wayland", 0) == 0) {
        const std::string runtime = Environment("XDG_RUNTIME_DIR");
        std::string socket = Environment("WAYLAND_DISPLAY");
        if (socket.empty()) socket = "wayland-0";
        // A name without a leading slash is relative to the runtime directory, so "wayland-0"
        // under "/run/user/1000" becomes "/run/user/1000/wayland-0".
        if (socket[0] != '/') socket = runtime + "/" + socket;
        return UnixSocketAnswers(socket, false) ? 1 : 0;
    }
    if (!platform.empty() && platform.rfind("xcb", 0) != 0) return 1; // another platform asked for
    const std::string display = Environment("DISPLAY");
    return !display.empty() && XDisplayAnswers(display) ? 1 : 0;
}

// Returns 1 when the back end is installed, also if it already was, and 0 when there is no screen
// to use; in that case nothing has been changed and the caller can go on headless.
int StartQtBackend() {
    QtState& s = State();
    if (GetUiBackend() == &kQtBackend) return 1;
    // A QApplication that the process already has is used as it is, without probing for a screen.
    if (!QApplication::instance()) {
        if (!QtScreenAvailable()) return 0;
        // The X platform when Qt is left to choose: it is the one probed above.
        if (Environment("QT_QPA_PLATFORM").empty()) setenv("QT_QPA_PLATFORM", "xcb", 1);
        // Static, because QApplication keeps referring to the argument count and array for as long
        // as it lives.
        static int argc = 1;
        static char name[] = "velmor";
        static char* argv[] = {name, nullptr};
        s.app = new QApplication(argc, argv);
        // The model decides when the program ends, so closing or hiding the last frame must not
        // make Qt quit.
        QApplication::setQuitOnLastWindowClosed(false);
    }
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->geometry();
        SetDesktopSize(desktop.width(), desktop.height());
    }
    SetUiBackend(&kQtBackend);
    StartQtDialogs();
    StartQtPrinter();
    return 1;
}

// Does nothing when another back end, or none, is installed. The QApplication is kept, so a later
// StartQtBackend can use it again.
void StopQtBackend() {
    if (GetUiBackend() != &kQtBackend) return;
    StopQtPrinter();
    StopQtDialogs();
    // Taken out before the frames are deleted, so that the model no longer calls into windows that
    // are going away.
    SetUiBackend(nullptr);
    for (auto& [handle, frame] : State().windows)
        if (frame) delete frame.data();
    State().windows.clear();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Draws the client widget into an image through its own paintEvent, so the result shows what Qt
// would paint, not merely a copy of the surface. Returns 0 for a window without a frame or a null
// output.
int RenderQtClient(WindowHandle window, MemoryBitmap* out) {
    FrameWindow* frame = FrameOf(window);
    if (!frame || !out) return 0;
    ClientWidget* client = frame->client();
    QImage image(client->size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    client->render(&image);
    return BitmapOfQtImage(image, out);
}

namespace {

// Where the user's mouse input for the window arrives: its client widget, or
// the widget of a painted dialog.
QWidget* InputWidget(WindowHandle window) {
    if (FrameWindow* frame = FrameOf(window)) return frame->client();
    return QtPaintedDialogWidget(window);
}

} // namespace

// Queues a press and a release for a window with a frame; dialogs and keys without a Qt
// counterpart give 0. The events carry no text, so they lead to key messages but to no character
// message.
int SendQtKey(WindowHandle window, int virtualKey) {
    FrameWindow* frame = FrameOf(window);
    const int key = QtKeyOf(virtualKey);
    if (!frame || key == 0) return 0;
    // Queued like the window system's events: they arrive when Qt's events
    // are next taken.
    const Qt::KeyboardModifiers modifiers =
        IsKeypadKey(virtualKey) ? Qt::KeypadModifier : Qt::NoModifier;
    // Qt takes ownership of posted events, so they must come from new. The keypad modifier lets
    // the handler get the same code back: 0x65 goes out as Key_5 with the modifier and returns as
    // 0x65.
    QCoreApplication::postEvent(frame->client(), new QKeyEvent(QEvent::KeyPress, key, modifiers));
    QCoreApplication::postEvent(frame->client(), new QKeyEvent(QEvent::KeyRelease, key, modifiers));
    return 1;
}

int SendQtWheel(WindowHandle window, int x, int y, int delta) {
    QWidget* client = InputWidget(window);
    if (!client) return 0;
    const QPointF at(x, y);
    // The wheel handler reads the global position, so it has to be worked out from the widget's.
    const QPointF global = client->mapToGlobal(at);
    QCoreApplication::postEvent(client, new QWheelEvent(at, global, QPoint(), QPoint(0, delta),
                                                        Qt::NoButton, Qt::NoModifier,
                                                        Qt::NoScrollPhase, false));
    return 1;
}

int SendQtLeftMouse(WindowHandle window, Message message, int x, int y) {
    QWidget* client = InputWidget(window);
    if (!client) return 0;
    const QPointF at(x, y);
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    // A move is sent as a drag with the left button down; only the release clears the held
    // buttons, in keeping with what Qt reports for real input.
    Qt::MouseButtons held = Qt::LeftButton;
    if (message == Message::leftButtonDown) {
        type = QEvent::MouseButtonPress;
        button = Qt::LeftButton;
    } else if (message == Message::leftButtonUp) {
        type = QEvent::MouseButtonRelease;
        button = Qt::LeftButton;
        held = Qt::NoButton;
    } else if (message != Message::mouseMove) {
        return 0;
    }
    QCoreApplication::postEvent(
        client, new QMouseEvent(type, at, client->mapToGlobal(at), button, held, Qt::NoModifier));
    return 1;
}

// Lists the titles in the bar, followed by the items of the first drop-down without its
// separators: a bar of File and View whose File menu holds Open and Exit gives File, View, Open,
// Exit.
std::vector<std::string> QtMenuBarTitles(WindowHandle window) {
    std::vector<std::string> titles;
    FrameWindow* frame = FrameOf(window);
    if (!frame) return titles;
    // The bar is otherwise refreshed at moments such as waiting or polling, so a menu changed just
    // now might not be in it yet.
    SyncMenus();
    const QList<QAction*> bar = frame->menuBar()->actions();
    for (QAction* a : bar)
        titles.push_back(FromQt(a->text()));
    if (!bar.isEmpty() && bar.front()->menu())
        for (QAction* a : bar.front()->menu()->actions())
            if (!a->isSeparator()) titles.push_back(FromQt(a->text()));
    return titles;
}

namespace {

// Searches depth first and returns the first match. An entry that opens a submenu is searched, not
// matched, and separators are passed over because their missing data would read as command 0.
QAction* FindAction(const QList<QAction*>& actions, int command) {
    for (QAction* a : actions) {
        if (a->menu()) {
            if (QAction* inner = FindAction(a->menu()->actions(), command)) return inner;
        } else if (!a->isSeparator() && a->data().toInt() == command) {
            return a;
        }
    }
    return nullptr;
}

} // namespace

int TriggerQtMenuCommand(WindowHandle window, int command) {
    FrameWindow* frame = FrameOf(window);
    if (!frame) return 0;
    SyncMenus();
    QAction* action = FindAction(frame->menuBar()->actions(), command);
    if (!action || !action->isEnabled()) return 0;
    // Triggering runs the handler connected in FillMenu, which posts the command; the window
    // procedure sees it when messages are next handed out, not before this returns.
    action->trigger();
    return 1;
}

// OnMessageBox holds its caller until the box is answered, so this has to be called from something
// that runs inside that loop, such as a timer. Clicks the first button Qt lists for the first
// visible box.
int AnswerQtMessageBox() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible() || box->buttons().isEmpty()) continue;
        box->buttons().front()->click();
        return 1;
    }
    return 0;
}

int AnswerQtPopupMenu(int command) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* menu = qobject_cast<QMenu*>(w);
        if (!menu || !menu->isVisible()) continue;
        if (QAction* action = FindAction(menu->actions(), command)) {
            action->trigger();
            // Triggering an action from code does not close the menu, and the loop in OnPopupMenu
            // runs until it is hidden. The choice has been noted by then.
            menu->close();
            return 1;
        }
    }
    return 0;
}

// Plays a whole drag through the widget's own handlers. The result 1 means that the events were
// delivered, not that a file was accepted.
int DropQtFiles(WindowHandle window, const std::vector<std::string>& paths, int x, int y) {
    FrameWindow* frame = FrameOf(window);
    if (!frame) return 0;
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& p : paths)
        urls.push_back(QUrl::fromLocalFile(ToQt(p)));
    data.setUrls(urls);
    // The drop goes to the target its drag entered.
    QDragEnterEvent enter(QPoint(x, y), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    // Sent, not posted: both events are handled before the call returns, which is why they and the
    // data may live on the stack.
    QCoreApplication::sendEvent(frame->client(), &enter);
    QDropEvent drop(QPointF(x, y), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame->client(), &drop);
    return 1;
}
