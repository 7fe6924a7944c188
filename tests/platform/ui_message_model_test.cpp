// The message model's order of messages, its timers on the fake clock,
// re-entrant sends, the quit request, show and size sequencing, painting,
// null handles, menus and memory bitmaps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/ui.h"

namespace {

// One call of a recording window procedure, with its arguments as they were passed.
struct Seen {
    WindowHandle window;
    Message message;
    uintptr_t wparam;
    intptr_t lparam;
};

// Calls in the order in which the procedures were entered, so a nested send comes after the
// message that caused it. The fixture clears it before each test, and tests clear it again to look
// at one step alone.
std::vector<Seen> gSeen;

// Records everything and hands it to the default procedure, which validates
// paints and turns position changes into size and move messages.
intptr_t Recorder(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam) {
    gSeen.push_back(Seen{window, message, wparam, lparam});
    return DefaultWindowProc(window, message, wparam, lparam);
}

// Reduces the record to the kinds of message, so that a whole sequence can be compared at once.
std::vector<Message> SeenMessages() {
    std::vector<Message> m;
    for (const Seen& s : gSeen)
        m.push_back(s.message);
    return m;
}

class MessageModelTest : public ::testing::Test {
  protected:
    // ResetUi comes first because a class name can be registered only once, and each test
    // registers "Test" anew. The fake clock makes timers fall due only when a test advances it or
    // a waiting get sleeps on it.
    void SetUp() override {
        ResetUi();
        UseFakeClock(1000);
        gSeen.clear();
        WindowClass c;
        c.name = "Test";
        c.proc = Recorder;
        c.styles = kClassHorizontalRedraw | kClassVerticalRedraw;
        ASSERT_EQ(RegisterWindowClass(c), 1);
    }
    void TearDown() override {
        ResetUi();
        UseRealClock();
    }
    // Returns a visible window that has already had its first paint, with the record cleared, so
    // that a test sees only the messages it causes itself.
    WindowHandle MakeShown(int x = 10, int y = 20, int w = 400, int h = 300) {
        WindowHandle window =
            CreateWindowOfClass("Test", "t", 0, kStyleOverlappedWindow, x, y, w, h, kNoWindow);
        ShowWindowRecord(window, kShowNormal);
        UpdateWindowRecord(window);
        gSeen.clear();
        return window;
    }
};

TEST_F(MessageModelTest, PostedComeBeforePaintAndPaintBeforeTimers) {
    WindowHandle w = MakeShown();
    SetTimerRecord(w, 7, 10);
    AdvanceFakeClock(50);
    // The paint is requested and the timer is overdue before either command is posted, so the
    // expected order cannot come from the order of arrival.
    InvalidateWindowRect(w, nullptr, 0);
    PostMessageTo(w, Message::command, 1, 0);
    PostMessageTo(w, Message::command, 2, 0);

    std::vector<std::pair<Message, uintptr_t>> order;
    QueuedMessage m;
    // Exactly four messages are pending. A fifth get would sleep on the fake clock until the timer
    // is due again and return a second timer message.
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(GetMessageRecord(&m), 1);
        order.push_back({m.message, m.wparam});
        DispatchMessageRecord(m); // the paint validates through the default procedure
    }
    const std::vector<std::pair<Message, uintptr_t>> expected = {
        {Message::command, 1}, {Message::command, 2}, {Message::paint, 0}, {Message::timer, 7}};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(PeekAndRemoveMessage(&m), 0); // the timer is not due again yet
}

TEST_F(MessageModelTest, QuitComesAfterPostedMessagesAndBeforePaintAndTimers) {
    WindowHandle w = MakeShown();
    SetTimerRecord(w, 1, 10);
    AdvanceFakeClock(20);
    InvalidateWindowRect(w, nullptr, 0);
    PostMessageTo(w, Message::command, 9, 0);
    PostQuitMessageRecord(3);
    QueuedMessage m;
    // The pump's peek never takes the quit request.
    ASSERT_EQ(PeekAndRemoveMessage(&m), 1);
    EXPECT_EQ(m.message, Message::command);
    // A return of 0 marks the quit request, and the exit code 3 arrives in wparam.
    ASSERT_EQ(GetMessageRecord(&m), 0);
    EXPECT_EQ(m.message, Message::quit);
    EXPECT_EQ(m.wparam, 3u);
    // The quit request is handed out once, after which the paint that was still pending comes
    // through.
    ASSERT_EQ(GetMessageRecord(&m), 1);
    EXPECT_EQ(m.message, Message::paint);
}

TEST_F(MessageModelTest, ADueTimerGivesOneMessageHoweverLateAndReArmsFromThen) {
    WindowHandle w = MakeShown();
    ASSERT_EQ(SetTimerRecord(w, 4, 100), 4u);
    QueuedMessage m;
    AdvanceFakeClock(99);
    EXPECT_EQ(PeekAndRemoveMessage(&m), 0);
    AdvanceFakeClock(451); // five and a half periods late
    ASSERT_EQ(PeekAndRemoveMessage(&m), 1);
    EXPECT_EQ(m.message, Message::timer);
    EXPECT_EQ(m.wparam, 4u);
    EXPECT_EQ(m.window, w);
    EXPECT_EQ(PeekAndRemoveMessage(&m), 0); // coalesced: one message only
    // The timer fired at 99 + 451 = 550 ms after it was set, so the next is due at 650: nothing at
    // 649, one message at 650. Counting on from the old due times would have given 600.
    AdvanceFakeClock(99);
    EXPECT_EQ(PeekAndRemoveMessage(&m), 0);
    AdvanceFakeClock(1);
    EXPECT_EQ(PeekAndRemoveMessage(&m), 1);
}

TEST_F(MessageModelTest, SettingATimerAgainReArmsItWithTheNewPeriod) {
    WindowHandle w = MakeShown();
    SetTimerRecord(w, 6, 50);
    AdvanceFakeClock(40);
    SetTimerRecord(w, 6, 50); // pushed back: due 50 ms from now
    QueuedMessage m;
    // 80 ms have now passed since the first setting, which was due at 50, so silence here shows
    // that the old due time is gone. The second setting is due at 40 + 50 = 90.
    AdvanceFakeClock(40);
    EXPECT_EQ(PeekAndRemoveMessage(&m), 0);
    AdvanceFakeClock(10);
    ASSERT_EQ(PeekAndRemoveMessage(&m), 1);
    SetTimerRecord(w, 6, 500);
    AdvanceFakeClock(499);
    EXPECT_EQ(PeekAndRemoveMessage(&m), 0);
    AdvanceFakeClock(1);
    EXPECT_EQ(PeekAndRemoveMessage(&m), 1);
    // Killing stops it; a period below the minimum is raised to it.
    EXPECT_EQ(KillTimerRecord(w, 6), 1);
    EXPECT_EQ(KillTimerRecord(w, 6), 0);
    SetTimerRecord(w, 1, 1);
    AdvanceFakeClock(kMinimumTimerPeriod - 1);
    EXPECT_EQ(PeekAndRemoveMessage(&m), 0);
    AdvanceFakeClock(1);
    EXPECT_EQ(PeekAndRemoveMessage(&m), 1);
}

TEST_F(MessageModelTest, TimersFireInTheOrderTheyFellDue) {
    WindowHandle w = MakeShown();
    SetTimerRecord(w, 1, 300);
    SetTimerRecord(w, 2, 100);
    SetTimerRecord(w, 3, 200);
    // The due times were 300, 100 and 200, and all have passed. The loop below ends because each
    // timer is armed again from the current time and the clock stands still while it runs.
    AdvanceFakeClock(1000);
    std::vector<uintptr_t> ids;
    QueuedMessage m;
    while (PeekAndRemoveMessage(&m))
        ids.push_back(m.wparam);
    EXPECT_EQ(ids, (std::vector<uintptr_t>{2, 3, 1}));
}

TEST_F(MessageModelTest, GetWaitsForTheNextTimerAndAnswersMinusOneWhenNothingCanCome) {
    WindowHandle w = MakeShown();
    QueuedMessage m;
    // With nothing queued, nothing to paint and no timer, no message could ever arrive, so the get
    // returns -1 instead of waiting forever.
    EXPECT_EQ(GetMessageRecord(&m), -1);
    SetTimerRecord(w, 7, 100);
    // The timer is not due yet, so the get itself sleeps on the fake clock for the 100 ms that
    // remain, and the sleep is counted.
    ASSERT_EQ(GetMessageRecord(&m), 1);
    EXPECT_EQ(m.message, Message::timer);
    EXPECT_EQ(FakeClockSleptMilliseconds(), 100);
    KillTimerRecord(w, 7);
    EXPECT_EQ(GetMessageRecord(&m), -1);
}

TEST_F(MessageModelTest, DestroyTakesTheTimersPaintsAndOwnedWindowsAlong) {
    WindowHandle owner = MakeShown();
    WindowHandle owned = CreateWindowOfClass("Test", "owned", 0, 0, 0, 0, 50, 50, owner);
    ShowWindowRecord(owned, kShowNa);
    SetTimerRecord(owner, 1, 10);
    SetTimerRecord(owned, 2, 10);
    InvalidateWindowRect(owner, nullptr, 1);
    gSeen.clear();
    EXPECT_EQ(DestroyWindowRecord(owner), 1);
    ASSERT_EQ(gSeen.size(), 2u);
    EXPECT_EQ(gSeen[0].window, owned); // owned windows go first
    EXPECT_EQ(gSeen[1].window, owner);
    // Both 10 ms timers would be due by now and the owner was invalid, so an empty peek shows that
    // neither timers nor paint outlived the windows.
    AdvanceFakeClock(100);
    QueuedMessage m;
    EXPECT_EQ(PeekAndRemoveMessage(&m), 0);
    EXPECT_EQ(IsWindowRecord(owned), 0);
}

// A procedure that answers a command by sending itself the next one.
intptr_t Nesting(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam) {
    // Other messages, such as the one sent on creation, are not recorded, so the record holds only
    // the nested commands.
    if (message != Message::command) return DefaultWindowProc(window, message, wparam, lparam);
    gSeen.push_back(Seen{window, message, wparam, lparam});
    if (wparam == 0) return 100;
    // The addition happens after the inner send returns, so each level depends on the result of
    // the one below: wparam 0 gives 100, 1 gives 101, 2 gives 103 and 3 gives 106.
    return SendMessageTo(window, Message::command, wparam - 1, lparam) + intptr_t(wparam);
}

TEST_F(MessageModelTest, SendIsADirectReEntrantCallThatReturnsTheResult) {
    WindowHandle w = CreateWindowRecord("N", "", Nesting);
    EXPECT_EQ(SendMessageTo(w, Message::command, 3, 0), 100 + 1 + 2 + 3);
    ASSERT_EQ(gSeen.size(), 4u);
    EXPECT_EQ(gSeen[0].wparam, 3u);
    EXPECT_EQ(gSeen[3].wparam, 0u);
    // The sends called the procedure directly and left nothing in the queue.
    EXPECT_EQ(QueuedMessageCount(), 0u);
}

// Destroys itself while handling a message.
intptr_t SelfDestroying(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam) {
    gSeen.push_back(Seen{window, message, wparam, lparam});
    // Destroying the window calls this procedure again with the destroy message before the close
    // call has returned, so destroy is recorded right after close.
    if (message == Message::close) DestroyWindowRecord(window);
    return 0;
}

TEST_F(MessageModelTest, AWindowMayDestroyItselfInsideItsOwnMessage) {
    WindowHandle w = CreateWindowRecord("S", "", SelfDestroying);
    PostMessageTo(w, Message::close, 0, 0);
    // Posted while the window still exists, and therefore queued; the command must not appear in
    // the record after the window destroys itself in the close.
    PostMessageTo(w, Message::command, 1, 0);
    QueuedMessage m;
    ASSERT_EQ(GetMessageRecord(&m), 1);
    DispatchMessageRecord(m);
    EXPECT_EQ(IsWindowRecord(w), 0);
    EXPECT_EQ(GetMessageRecord(&m), -1); // its other posted message went with it
    EXPECT_EQ(SeenMessages(),
              (std::vector<Message>{Message::create, Message::close, Message::destroy}));
}

TEST_F(MessageModelTest, CreateIsSentDuringCreationAndTheFirstShowSizesAndMoves) {
    WindowHandle w =
        CreateWindowOfClass("Test", "t", 0, kStyleOverlappedWindow, 10, 20, 400, 300, kNoWindow);
    ASSERT_NE(w, kNoWindow);
    EXPECT_EQ(SeenMessages(), std::vector<Message>{Message::create});
    EXPECT_EQ(IsWindowVisibleRecord(w), 0);
    gSeen.clear();

    // The result is the earlier visibility, not success: 0 here because the window was hidden, and
    // 1 for the repeated show further down.
    EXPECT_EQ(ShowWindowRecord(w, kShowNormal), 0);
    // Size and move follow windowPosChanged because the default procedure derives them from it.
    // The indexes 2 and 3 used below rely on this order.
    EXPECT_EQ(SeenMessages(), (std::vector<Message>{Message::activate, Message::windowPosChanged,
                                                    Message::size, Message::move}));
    EXPECT_EQ(GetForegroundWindowRecord(), w);
    const Seen& size = gSeen[2];
    EXPECT_EQ(size.wparam, kSizeRestored);
    // The client area is the outer rectangle less the frame, caption and menu.
    const int clientW = 400 - 2 * kFrameSide;
    const int clientH = 300 - kFrameSide - (kFrameSide + kCaptionHeight);
    EXPECT_EQ(LowWord(uintptr_t(size.lparam)), clientW);
    EXPECT_EQ(HighWord(uintptr_t(size.lparam)), clientH);
    // The move message carries the position of the client area, so the frame is added to the outer
    // left edge of 10.
    EXPECT_EQ(LowWord(uintptr_t(gSeen[3].lparam)), 10 + kFrameSide);

    gSeen.clear();
    // The paint is delivered within the call, without the queue. The result tells whether there
    // was anything to paint.
    EXPECT_EQ(UpdateWindowRecord(w), 1);
    EXPECT_EQ(SeenMessages(), std::vector<Message>{Message::paint});
    EXPECT_EQ(UpdateWindowRecord(w), 0); // painted and validated
    gSeen.clear();
    EXPECT_EQ(ShowWindowRecord(w, kShowNormal), 1); // no change, no messages
    EXPECT_EQ(SeenMessages(), std::vector<Message>{Message::activate});
}

TEST_F(MessageModelTest, AMinimisedWindowIsSizedToNothingAndStillGetsItsFirstPaint) {
    WindowHandle w =
        CreateWindowOfClass("Test", "t", 0, kStyleOverlappedWindow, 10, 20, 400, 300, kNoWindow);
    gSeen.clear();
    ShowWindowRecord(w, kShowMinNoActive);
    // Compared with a normal show, there is no activate message, so the size message is at index 1
    // here.
    ASSERT_EQ(SeenMessages(),
              (std::vector<Message>{Message::windowPosChanged, Message::size, Message::move}));
    EXPECT_EQ(gSeen[1].wparam, kSizeMinimized);
    EXPECT_EQ(gSeen[1].lparam, 0);
    EXPECT_EQ(GetForegroundWindowRecord(), kNoWindow); // not brought to the front
    EXPECT_EQ(IsWindowMinimized(w), 1);
    gSeen.clear();
    // The client area is empty, but the window still counts as invalid and is painted once.
    EXPECT_EQ(UpdateWindowRecord(w), 1);
    EXPECT_EQ(SeenMessages(), std::vector<Message>{Message::paint});

    // Restored: its old place and size come back.
    gSeen.clear();
    ShowWindowRecord(w, kShowRestore);
    UiRect r;
    GetWindowRectRecord(w, &r);
    EXPECT_EQ(r.left, 10);
    // The old left edge 10 plus the old width 400.
    EXPECT_EQ(r.right, 410);
    ASSERT_GE(gSeen.size(), 3u);
    // Restoring activates the window again, so size is back at index 2, after two other messages.
    EXPECT_EQ(gSeen[2].message, Message::size);
    EXPECT_EQ(gSeen[2].wparam, kSizeRestored);
    int state = 0;
    GetWindowPlacementRecord(w, &state, &r);
    EXPECT_EQ(state, kShowNormal);
}

TEST_F(MessageModelTest, MovingAndSizingReportOnlyWhatChangedAndARedrawClassRepaints) {
    WindowHandle w = MakeShown();
    // With kPosNoSize the two zeros are ignored as a size, and only the change from 10, 20 to 50,
    // 60 is reported.
    SetWindowPosition(w, kNoWindow, 50, 60, 0, 0, kPosNoSize);
    EXPECT_EQ(SeenMessages(), (std::vector<Message>{Message::windowPosChanged, Message::move}));
    EXPECT_EQ(IsWindowInvalid(w), 0);
    gSeen.clear();
    // Only the width changes, from 400 to 500. With kPosNoMove the zeros do not move the window to
    // the corner.
    SetWindowPosition(w, kNoWindow, 0, 0, 500, 300, kPosNoMove);
    EXPECT_EQ(SeenMessages(), (std::vector<Message>{Message::windowPosChanged, Message::size}));
    EXPECT_EQ(IsWindowInvalid(w), 1); // the class asks for a whole repaint
    gSeen.clear();
    // The window is still invalid from the resize above, so the empty peek below is due to its
    // being hidden.
    SetWindowPosition(w, kNoWindow, 0, 0, 0, 0, kPosNoMove | kPosNoSize | kPosHideWindow);
    EXPECT_EQ(IsWindowVisibleRecord(w), 0);
    QueuedMessage m;
    EXPECT_EQ(PeekAndRemoveMessage(&m), 0); // a hidden window is not painted
}

TEST_F(MessageModelTest, AnInvalidWindowIsPaintedUntilValidated) {
    WindowHandle w = MakeShown();
    const UiRect a{10, 10, 20, 20}, b{30, 5, 40, 15};
    InvalidateWindowRect(w, &a, 0);
    InvalidateWindowRect(w, &b, 1);
    // Both rectangles merge into the smallest one that holds them: left 10 and bottom 20 come from
    // the first, top 5 and right 40 from the second. One request to erase is enough, although the
    // first rectangle did not ask for it.
    PaintRecord paint;
    ASSERT_EQ(BeginPaintRecord(w, &paint), 1);
    EXPECT_EQ(paint.area.left, 10);
    EXPECT_EQ(paint.area.top, 5);
    EXPECT_EQ(paint.area.right, 40);
    EXPECT_EQ(paint.area.bottom, 20);
    EXPECT_EQ(paint.erase, 1);
    EndPaintRecord(w, paint);
    QueuedMessage m;
    EXPECT_EQ(PeekAndRemoveMessage(&m), 0);
    InvalidateWindowRect(w, nullptr, 0);
    // A paint message is made from the invalid state and not taken from a queue, so removing it
    // changes nothing. Painting or validating the window is what stops it.
    ASSERT_EQ(PeekAndRemoveMessage(&m), 1);
    ASSERT_EQ(PeekAndRemoveMessage(&m), 1); // not validated yet: asked again
    ValidateWindowRecord(w);
    EXPECT_EQ(PeekAndRemoveMessage(&m), 0);
}

TEST_F(MessageModelTest, NullAndStaleHandlesAreHarmless) {
    // A destroyed window leaves a handle that once was valid. Each call in the loop must treat it
    // just like the null handle and report failure or nothing.
    WindowHandle gone = CreateWindowRecord("G", "", nullptr);
    DestroyWindowRecord(gone);
    for (WindowHandle w : {kNoWindow, gone}) {
        SCOPED_TRACE(w);
        UiRect r;
        EXPECT_EQ(SetTimerRecord(w, 1, 10), 0u);
        EXPECT_EQ(KillTimerRecord(w, 1), 0);
        EXPECT_EQ(ShowWindowRecord(w, kShowNormal), 0);
        EXPECT_EQ(SetWindowPosition(w, kNoWindow, 0, 0, 1, 1, 0), 0);
        EXPECT_EQ(InvalidateWindowRect(w, nullptr, 1), 0);
        EXPECT_EQ(UpdateWindowRecord(w), 0);
        EXPECT_EQ(GetClientRectRecord(w, &r), 0);
        EXPECT_EQ(GetWindowRectRecord(w, &r), 0);
        EXPECT_EQ(SendMessageTo(w, Message::command, 1, 0), 0);
        EXPECT_EQ(DestroyWindowRecord(w), 0);
        EXPECT_EQ(GetWindowMenuRecord(w), kNoMenu);
        EXPECT_EQ(IsWindowMinimized(w), 0);
        EXPECT_EQ(GetCursorClientPosition(w, nullptr, nullptr), 0);
        EXPECT_EQ(BeginPaintRecord(w, nullptr), 0);
    }
    EXPECT_EQ(PostMessageTo(gone, Message::command, 1, 0), 0);
    // Unlike a stale handle, the null handle is accepted here: the message is queued and can be
    // fetched, but its dispatch gives 0 because no window receives it.
    EXPECT_EQ(PostMessageTo(kNoWindow, Message::command, 1, 0), 1); // a thread message
    QueuedMessage m;
    ASSERT_EQ(GetMessageRecord(&m), 1);
    EXPECT_EQ(DispatchMessageRecord(m), 0);
    EXPECT_EQ(SetFocusRecord(gone), kNoWindow);
    EXPECT_EQ(GetFocusRecord(), kNoWindow);
    EXPECT_EQ(SetForegroundWindowRecord(gone), 0);
    EXPECT_EQ(CreateWindowOfClass("no such class", "", 0, 0, 0, 0, 1, 1, kNoWindow), kNoWindow);
}

TEST_F(MessageModelTest, AClassWithAMenuGivesEachWindowItsMenuBar) {
    WindowClass c;
    c.name = "WithMenu";
    c.proc = Recorder;
    c.menuResource = 109;
    ASSERT_EQ(RegisterWindowClass(c), 1);
    EXPECT_EQ(RegisterWindowClass(c), 0); // the name is taken
    WindowHandle w =
        CreateWindowOfClass("WithMenu", "", 0, kStyleOverlappedWindow, 0, 0, 200, 200, kNoWindow);
    const MenuHandle bar = GetWindowMenuRecord(w);
    ASSERT_NE(bar, kNoMenu);
    EXPECT_EQ(GetMenuItemCountRecord(bar), 0);
    UiRect client;
    GetClientRectRecord(w, &client);
    // The menu bar takes its height even while it has no items, in addition to the two frames and
    // the caption.
    EXPECT_EQ(client.bottom, 200 - 2 * kFrameSide - kCaptionHeight - kMenuBarHeight);

    const MenuHandle popup = CreatePopupMenuRecord();
    MenuItem item;
    item.flags = kMenuItemPopup;
    item.popup = popup;
    // The item ties the popup to the bar, and the bar belongs to the window. That is why
    // destroying the window below removes both menus, although the popup was created on its own.
    AppendMenuItem(bar, item);
    MenuItem command;
    command.commandId = 32771;
    command.text = "x";
    AppendMenuItem(popup, command);
    MenuItem out;
    ASSERT_EQ(GetMenuItemAt(popup, 0, &out), 1);
    EXPECT_EQ(out.commandId, 32771);
    // The popup has a single item at index 0, so index 1 is just past the end.
    EXPECT_EQ(GetMenuItemAt(popup, 1, &out), 0);
    DestroyWindowRecord(w);
    EXPECT_EQ(IsMenuRecord(bar), 0);
    EXPECT_EQ(IsMenuRecord(popup), 0);
}

TEST_F(MessageModelTest, MemoryBitmapsAreMadeWholeOrNotAtAllAndFillsAreClipped) {
    MemoryBitmap bitmap;
    EXPECT_EQ(CreateMemoryBitmap(bitmap, 0, 10), 0);
    // 2^20 by 2^20 is 2^40 pixels, more than can be made. The refusal leaves the bitmap empty and
    // not partly set up.
    EXPECT_EQ(CreateMemoryBitmap(bitmap, 1 << 20, 1 << 20), 0);
    EXPECT_TRUE(bitmap.pixels.empty());
    ASSERT_EQ(CreateMemoryBitmap(bitmap, 4, 3), 1);
    // The right and bottom edges are exclusive. Clipped to 4 by 3, the rectangle covers columns 2
    // and 3 of rows 0 and 1, which are the indexes 2, 3, 6 and 7 in the row-by-row pixels. The
    // others keep the 0 they were created with.
    FillBitmapRect(bitmap, UiRect{2, -5, 99, 2}, 0xABCDEFu);
    const std::vector<uint32_t> expected = {0,        0,        0xABCDEF, 0xABCDEF, 0, 0,
                                            0xABCDEF, 0xABCDEF, 0,        0,        0, 0};
    EXPECT_EQ(bitmap.pixels, expected);
    FreeMemoryBitmap(bitmap);
    EXPECT_EQ(bitmap.width, 0);
}

} // namespace
