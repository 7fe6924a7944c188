// The headless message model: window records, posting, sending, dispatch.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui.h"

namespace {

// Creates, posts, sends and destroys against window records whose procedure logs into gReceived,
// then checks who was called, when, and with what answer. RecordingProc answers a command with
// wparam plus one, so a return value proves that the call reached it. Creating a window already
// sends a message, so tests that count messages clear the log after their windows exist. The
// fixture resets the model before and after a test.
struct Received {
    WindowHandle window;
    Message message;
    uintptr_t wparam;
    intptr_t lparam;
};

std::vector<Received> gReceived;

// The 0 given for a create message lets the window exist; RefusingProc shows what -1 does.
intptr_t RecordingProc(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam) {
    gReceived.push_back(Received{window, message, wparam, lparam});
    return message == Message::command ? intptr_t(wparam) + 1 : 0;
}

intptr_t RefusingProc(WindowHandle, Message message, uintptr_t, intptr_t) {
    return message == Message::create ? -1 : 0;
}

class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetUi();
        gReceived.clear();
    }
    void TearDown() override { ResetUi(); }
};

TEST_F(UiTest, WindowRecordKeepsClassAndTitleAndGetsCreate) {
    WindowHandle w = CreateWindowRecord("VELMOR", "first", RecordingProc);
    ASSERT_NE(w, kNoWindow);
    ASSERT_EQ(gReceived.size(), 1u);
    EXPECT_EQ(gReceived[0].message, Message::create);
    EXPECT_EQ(GetWindowClassName(w), "VELMOR");
    EXPECT_EQ(GetWindowTitle(w), "first");
    EXPECT_EQ(SetWindowTitle(w, "second"), 1);
    EXPECT_EQ(GetWindowTitle(w), "second");
    // A handle that was not given out: the setter answers 0 and the getter an empty text.
    EXPECT_EQ(SetWindowTitle(w + 100, "x"), 0);
    EXPECT_EQ(GetWindowTitle(w + 100), "");
}

TEST_F(UiTest, RefusedCreateLeavesNoWindow) {
    EXPECT_EQ(CreateWindowRecord("X", "", RefusingProc), kNoWindow);
    // A window without a procedure has nobody to refuse its creation, so it is made.
    WindowHandle w = CreateWindowRecord("Y", "", nullptr);
    EXPECT_NE(w, kNoWindow);
    EXPECT_EQ(IsWindowRecord(w), 1);
}

TEST_F(UiTest, PostedMessagesComeOutInOrderAndDispatchToTheirWindow) {
    WindowHandle a = CreateWindowRecord("A", "", RecordingProc);
    WindowHandle b = CreateWindowRecord("B", "", RecordingProc);
    gReceived.clear();
    EXPECT_EQ(PostMessageTo(a, Message::command, 32774, 0), 1);
    EXPECT_EQ(PostMessageTo(b, Message::timer, 5, 0), 1);
    EXPECT_EQ(PostMessageTo(kNoWindow, UserMessage(3), 1, 2), 1);
    EXPECT_TRUE(gReceived.empty()); // posting calls nobody

    QueuedMessage m;
    ASSERT_EQ(PeekAndRemoveMessage(&m), 1);
    EXPECT_EQ(m.window, a);
    // Dispatch hands back the procedure's own answer, 32774 + 1.
    EXPECT_EQ(DispatchMessageRecord(m), 32775);
    ASSERT_EQ(PeekAndRemoveMessage(&m), 1);
    EXPECT_EQ(m.window, b);
    EXPECT_EQ(m.message, Message::timer);
    DispatchMessageRecord(m);
    ASSERT_EQ(PeekAndRemoveMessage(&m), 1);
    EXPECT_EQ(m.message, UserMessage(3));
    EXPECT_EQ(DispatchMessageRecord(m), 0); // a thread message has no procedure
    EXPECT_EQ(PeekAndRemoveMessage(&m), 0);

    // Three messages were taken but two logged, since the one without a window reached no
    // procedure.
    ASSERT_EQ(gReceived.size(), 2u);
    EXPECT_EQ(gReceived[0].wparam, 32774u);
    EXPECT_EQ(gReceived[1].window, b);
}

TEST_F(UiTest, SendCallsAtOnce) {
    WindowHandle w = CreateWindowRecord("A", "", RecordingProc);
    gReceived.clear();
    // The answer 41 + 1 is there when the call returns, with no message taken in between.
    EXPECT_EQ(SendMessageTo(w, Message::command, 41, 7), 42);
    ASSERT_EQ(gReceived.size(), 1u);
    EXPECT_EQ(gReceived[0].lparam, 7);
    EXPECT_EQ(SendMessageTo(w + 1, Message::command, 41, 7), 0);
    // Neither send left anything in the queue, not even the one to a missing window.
    EXPECT_EQ(QueuedMessageCount(), 0u);
}

TEST_F(UiTest, DestroyDropsTheWindowAndItsPostedMessages) {
    WindowHandle a = CreateWindowRecord("A", "", RecordingProc);
    WindowHandle b = CreateWindowRecord("B", "", RecordingProc);
    // One message waits for each window, so the test can tell dropping a's messages from emptying
    // the whole queue.
    PostMessageTo(a, Message::paint, 0, 0);
    PostMessageTo(b, Message::paint, 0, 0);
    gReceived.clear();
    EXPECT_EQ(DestroyWindowRecord(a), 1);
    // The destroy message is the sole entry: the waiting paint is dropped, not delivered on the
    // way out.
    ASSERT_EQ(gReceived.size(), 1u);
    EXPECT_EQ(gReceived[0].message, Message::destroy);
    EXPECT_EQ(IsWindowRecord(a), 0);
    EXPECT_EQ(DestroyWindowRecord(a), 0);
    // Posting to a destroyed window is refused, so nothing for it can enter the queue again.
    EXPECT_EQ(PostMessageTo(a, Message::paint, 0, 0), 0);
    QueuedMessage m;
    ASSERT_EQ(PeekAndRemoveMessage(&m), 1);
    EXPECT_EQ(m.window, b);
    EXPECT_EQ(PeekAndRemoveMessage(&m), 0);
    // A new window never takes the destroyed one's handle.
    EXPECT_NE(CreateWindowRecord("C", "", nullptr), a);
}

TEST_F(UiTest, RegisteredNamesGiveStableDistinctMessages) {
    Message roll = RegisterMessageName("MSWHEEL_ROLLMSG");
    Message support = RegisterMessageName("MSH_WHEELSUPPORT_MSG");
    EXPECT_NE(roll, support);
    // Asking again for a known name gives the same message, so separate callers can agree on it by
    // name.
    EXPECT_EQ(RegisterMessageName("MSWHEEL_ROLLMSG"), roll);
    EXPECT_GE(static_cast<uint32_t>(roll), static_cast<uint32_t>(Message::registered));
    // An empty name gets 0 as its answer.
    EXPECT_EQ(static_cast<uint32_t>(RegisterMessageName("")), 0u);
    EXPECT_NE(UserMessage(1), UserMessage(2));
}

} // namespace
