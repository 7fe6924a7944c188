// The Qt 6 back end under Qt's offscreen platform: menu 109 in English from a
// message file, a menu command reaching the window procedure, timers firing
// under a message box, a key reaching the key state while a run polls, and
// a paint showing the surface's pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/key_state.h"
#include "platform/message_box.h"
#include "platform/qt/qt_backend.h"
#include "platform/ui.h"
#include "platform/ui_backend.h"
#include "resources/resource_ids.h"
#include "resources/resource_tables.h"
#include "shell/menu_texts.h"
#include "tests/qt/qt_test_support.h"
#include "workpiece/shell_services.h"

namespace {

using namespace qttest;

// Log of the messages TestProc receives, each appended before it is handled. Tests pump the loop
// and then search it for a command or a size. SetUp empties it, and the resize test empties it
// again after the first paint so that only messages sent after that point can satisfy its search.
std::vector<QueuedMessage> gSeen;
int gTimerTicks = 0;
// Zero makes the third tick answer a message box instead. SetUp puts zero back, so one test's
// pop-up choice does not carry over to the next.
int gPopupCommand = 0; // what the timer chooses in an open pop-up menu
uint32_t gPaintColour = 0xFF2080C0u;

intptr_t TestProc(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam) {
    gSeen.push_back(QueuedMessage{window, message, wparam, lparam});
    switch (message) {
    case Message::create:
        // The texts are swapped while the window is being created, before OpenWindow shows it. A
        // message file opened later therefore does not retitle an existing window through this
        // path; a new window has to be made.
        ApplyEnglishTexts(GetWindowMenuRecord(window));
        return 0;
    // Only the tick that brings the count to exactly 3 answers, so later ticks do nothing more.
    // The tests that expect gTimerTicks to be 3 depend on the blocking call returning promptly
    // after that answer.
    case Message::timer:
        // The third tick answers the box that is open meanwhile.
        if (++gTimerTicks == 3) {
            if (gPopupCommand != 0)
                AnswerQtPopupMenu(gPopupCommand);
            else
                AnswerQtMessageBox();
        }
        return 0;
    case Message::paint: {
        PaintRecord paint;
        BeginPaintRecord(window, &paint);
        MemoryBitmap* surface = GetWindowSurface(window);
        // The background goes first because it covers the whole surface; painted second, it would
        // hide the red rectangle. The paint test reads both colours back.
        FillBitmapRect(*surface, UiRect{0, 0, surface->width, surface->height}, gPaintColour);
        FillBitmapRect(*surface, UiRect{10, 20, 30, 40}, 0xFFFF0000u);
        EndPaintRecord(window, paint);
        return 0;
    }
    default:
        return DefaultWindowProc(window, message, wparam, lparam);
    }
}

class QtBackendTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { StartOffscreenQtBackend(); }
    // Runs before and after each test, so windows, key bits, menu texts and run state do not leak
    // from one test into the next.
    static void ResetModel() {
        ResetUi();
        ResetKeyState();
        ResetMenuTexts();
        gRunState = RunState{};
    }
    void SetUp() override {
        ResetModel();
        gSeen.clear();
        gTimerTicks = 0;
        gPopupCommand = 0;
        // The loader and the window class are registered anew for each test, after the reset and
        // before OpenWindow names the class. If the registration fails, the assertion in SetUp
        // keeps the test body from running.
        SetMenuResourceLoader(LoadMenuResource);
        WindowClass c;
        c.name = "QtTest";
        c.proc = TestProc;
        c.menuResource = kMainMenuResource;
        ASSERT_EQ(RegisterWindowClass(c), 1);
    }
    void TearDown() override { ResetModel(); }
    WindowHandle OpenWindow() {
        WindowHandle w = CreateWindowOfClass("QtTest", "VELMOR", 0, kStyleOverlappedWindow, 10, 10,
                                             640, 480, kNoWindow);
        ShowWindowRecord(w, kShowNormal);
        return w;
    }
};

TEST_F(QtBackendTest, MenuBarMirrorsMenu109AndTurnsEnglishWithAMessageFile) {
    WindowHandle w = OpenWindow();
    std::vector<std::string> titles = QtMenuBarTitles(w);
    // A fatal check, because entries 0 and 7 are read next and a shorter list would be indexed
    // past its end.
    ASSERT_GE(titles.size(), 8u);
    EXPECT_EQ(titles[0], "NCデータ(&N)");
    EXPECT_EQ(titles[7], "ヘルプ(&H)");
    DestroyWindowRecord(w);

    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("velmor_qt_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before OpenMessageFile reads it.
    std::ofstream(folder / "velmor.mes") << "# English\n[&File]\n &Select\n Select with &Work\n";
    const std::filesystem::path saved = std::filesystem::current_path();
    // OpenMessageFile takes no path, so the folder holding velmor.mes is made the current
    // directory just for the call. The old directory is back before the folder is deleted.
    std::filesystem::current_path(folder);
    ASSERT_EQ(OpenMessageFile(), 1);
    std::filesystem::current_path(saved);
    w = OpenWindow();
    titles = QtMenuBarTitles(w);
    std::filesystem::remove_all(folder);
    // Eight titles come first, so the first drop-down's two items sit at indexes 8 and 9, and ten
    // entries are needed before they can be read.
    ASSERT_GE(titles.size(), 10u);
    EXPECT_EQ(titles[0], "&File");
    // The first drop-down's items follow the eight titles.
    EXPECT_EQ(titles[8], "&Select");
    EXPECT_EQ(titles[9], "Select with &Work");
}

TEST_F(QtBackendTest, AMenuCommandIsPostedToTheWindowProcedure) {
    WindowHandle w = OpenWindow();
    EXPECT_EQ(TriggerQtMenuCommand(w, kCmdVerifyReport), 0); // greyed: not triggered
    ASSERT_EQ(TriggerQtMenuCommand(w, kCmdSelectNc), 1);
    // Judges the first command logged for this window: a different command arriving first gives
    // false instead of being skipped.
    auto commanded = [&] {
        for (const QueuedMessage& m : gSeen)
            if (m.message == Message::command && m.window == w)
                return m.wparam == uintptr_t(kCmdSelectNc);
        return false;
    };
    // The trigger's result of 1 does not show that the procedure ran. The command is posted, so
    // the loop has to turn before it appears in gSeen.
    EXPECT_TRUE(PumpUntil(commanded));
    // A check made in the model shows in the mirrored menu.
    CheckMenuItemRecord(GetWindowMenuRecord(w), kCmdSound, kMenuItemChecked);
    DrawMenuBarRecord(w);
    EXPECT_EQ(TriggerQtMenuCommand(w, kCmdSound), 1);
}

TEST_F(QtBackendTest, TimersFireInsideAMessageBoxsOwnLoop) {
    WindowHandle w = OpenWindow();
    // Armed before the box opens, because ShowMessageBox blocks until something answers it, and
    // here that is TestProc on its third tick.
    SetTimerRecord(w, 7, kMinimumTimerPeriod);
    const int64_t start = NowMilliseconds();
    const int answer = ShowMessageBox(w, "Waiting", "VELMOR", kMessageBoxOk);
    EXPECT_EQ(answer, kMessageBoxAnswerOk);
    EXPECT_EQ(gTimerTicks, 3); // the third tick closed the box
    EXPECT_LT(NowMilliseconds() - start, 5000);
    EXPECT_TRUE(gMessageBoxLog.shown.empty()); // a real box, not the headless record
}

TEST_F(QtBackendTest, AKeyPressedDuringARunReachesTheKeyStateWhenTheRunPolls) {
    WindowHandle w = OpenWindow();
    ASSERT_EQ(SendQtKey(w, kKeyEscape), 1);
    // Nothing is taken until the run polls.
    EXPECT_EQ(GetKeyStateBits(kKeyEscape), 0);
    // The run: blocks of work, each followed by a poll for Esc.
    int blocks = 0, seen = 0;
    const int64_t end = NowMilliseconds() + 3000;
    // Ends at the first poll that shows the press, or after three seconds, so a lost key fails the
    // expectation below instead of hanging the test.
    while (!seen && NowMilliseconds() < end) {
        ++blocks;
        SleepMilliseconds(2);
        PollInput();
        seen = GetKeyStateBits(kKeyEscape) & kKeyStatePressedSince;
    }
    EXPECT_TRUE(seen);
    EXPECT_EQ(IsKeyDown(kKeyEscape), 0); // released again, the press kept by its bit
    // The key messages wait in the queue for the loop.
    bool keyDown = false;
    QueuedMessage m;
    while (PeekAndRemoveMessage(&m)) {
        // The flag is combined with its old value, so messages that follow the match, such as the
        // release, cannot clear it.
        keyDown = keyDown || (m.message == Message::keyDown && m.wparam == uintptr_t(kKeyEscape));
        DispatchMessageRecord(m);
    }
    EXPECT_TRUE(keyDown);
}

// The signs, "@" and the keypad reach the window with the codes the key
// tables use: main "+" 0xBB, "-" 0xBD, "@" 0xC0; keypad "+" 107, "-" 109,
// digits from 96.
TEST_F(QtBackendTest, SignsAtAndTheKeypadArriveWithTheirOwnCodes) {
    WindowHandle w = OpenWindow();
    // Each key is sent and found before the next one is sent. 96 + 7 is 103, the keypad's 7, which
    // must not arrive as the code of the main row's 7.
    for (int key : {0xBB, 0xBD, 0xC0, 107, 109, 96 + 7}) {
        SCOPED_TRACE(key);
        ASSERT_EQ(SendQtKey(w, key), 1);
        bool keyDown = false;
        // The key may not be there at the first poll. Up to 1000 tries with a 2 ms pause allow at
        // least about two seconds before the key counts as lost.
        for (int tries = 0; !keyDown && tries < 1000; ++tries) {
            PollInput();
            QueuedMessage m;
            while (PeekAndRemoveMessage(&m)) {
                keyDown = keyDown || (m.message == Message::keyDown && m.wparam == uintptr_t(key));
                DispatchMessageRecord(m);
            }
            if (!keyDown) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(keyDown);
    }
}

TEST_F(QtBackendTest, APaintShowsTheSurfacePixelsAsTheyAre) {
    WindowHandle w = OpenWindow();
    auto painted = [&] { return GetPresentCount(w) > 0; };
    // Until something has been presented there are no painted pixels to compare, so the test stops
    // here if the first paint does not come.
    ASSERT_TRUE(PumpUntil(painted));
    UiRect client;
    GetClientRectRecord(w, &client);
    MemoryBitmap shown;
    ASSERT_EQ(RenderQtClient(w, &shown), 1);
    ASSERT_EQ(shown.width, client.right);
    ASSERT_EQ(shown.height, client.bottom);
    // Pixels are stored row by row, so (15, 25) is at 25 * width + 15. The alpha byte is forced to
    // opaque, which leaves only red, green and blue to be compared.
    auto at = [&](int x, int y) { return shown.pixels[size_t(y * shown.width + x)] | 0xFF000000u; };
    EXPECT_EQ(at(0, 0), gPaintColour);
    EXPECT_EQ(at(15, 25), 0xFFFF0000u);
    // Right and bottom edges are exclusive: the red rectangle 10, 20, 30, 40 ends at pixel (29,
    // 39), so (30, 40) still has the background colour.
    EXPECT_EQ(at(30, 40), gPaintColour);
    EXPECT_EQ(at(shown.width - 1, shown.height - 1), gPaintColour);
}

TEST_F(QtBackendTest, AUserResizeReachesTheWindowAsItsClientSize) {
    WindowHandle w = OpenWindow();
    ASSERT_TRUE(PumpUntil([&] { return GetPresentCount(w) > 0; }));
    gSeen.clear();
    ReportClientSize(w, 500, 300); // what the frame reports when the user drags it
    // The low word of the size message's lparam carries the client width, here 500.
    auto sized = [&] {
        for (const QueuedMessage& m : gSeen)
            if (m.message == Message::size && LowWord(uintptr_t(m.lparam)) == 500) return true;
        return false;
    };
    EXPECT_TRUE(PumpUntil(sized));
    MemoryBitmap shown;
    // The size message alone does not prove that the widget has followed, so the client is
    // rendered again and again until its width is 500. Only then is the height compared.
    ASSERT_TRUE(PumpUntil([&] { return RenderQtClient(w, &shown) && shown.width == 500; }));
    EXPECT_EQ(shown.height, 300);
}

TEST_F(QtBackendTest, APopUpMenuIsAnsweredInsideTheModelsLoopAndItsCommandPosted) {
    WindowHandle w = OpenWindow();
    const MenuHandle popup = CreatePopupMenuRecord();
    MenuItem item;
    item.commandId = 250;
    item.text = "Grinder";
    AppendMenuItem(popup, item);
    item.commandId = 251;
    item.text = "Paper";
    AppendMenuItem(popup, item);
    // Both the choice and the timer must be in place before TrackPopupMenuRecord, which blocks
    // until the menu is answered. The third tick then picks 251, "Paper".
    gPopupCommand = 251;
    SetTimerRecord(w, 8, kMinimumTimerPeriod);
    EXPECT_EQ(TrackPopupMenuRecord(popup, 50, 60, w), 251);
    EXPECT_EQ(gTimerTicks, 3);
    bool posted = false;
    QueuedMessage m;
    // The choice comes back twice: as the call's return value and as a command message still
    // waiting in the queue. Draining the queue by hand finds the second one.
    while (PeekAndRemoveMessage(&m)) {
        posted = posted || (m.message == Message::command && m.wparam == 251u);
        DispatchMessageRecord(m);
    }
    EXPECT_TRUE(posted);
}

TEST_F(QtBackendTest, DroppedFilesArriveWithTheirPathsAndTheClipboardKeepsText) {
    WindowHandle w = OpenWindow();
    // The first path contains a space and must arrive whole, as one file of two.
    ASSERT_EQ(DropQtFiles(w, {"/tmp/a b.nc", "/tmp/c.ttl"}, 30, 40), 1);
    uintptr_t drop = 0;
    QueuedMessage m;
    while (PeekAndRemoveMessage(&m)) {
        // The message's wparam is the handle of the drop. Zero stands for no drop seen, which the
        // assertion after the loop catches before the handle is used.
        if (m.message == Message::dropFiles) drop = m.wparam;
        DispatchMessageRecord(m);
    }
    ASSERT_NE(drop, 0u);
    ASSERT_EQ(GetDroppedFileCount(drop), 2);
    EXPECT_EQ(GetDroppedFile(drop, 0), "/tmp/a b.nc");
    int x = 0, y = 0;
    GetDropPoint(drop, &x, &y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    // Comes last because the count, the path and the point above are all read through this handle.
    FinishDrop(drop);

    SetClipboardTextRecord("N10 G01 X5.");
    EXPECT_EQ(GetClipboardTextRecord(), "N10 G01 X5.");
}

} // namespace
