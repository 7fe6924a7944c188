// The main window: creation, sizing and the batch start, activation and the
// watcher, close and destruction under a run, the command gate, the timers
// and the window title.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "display/view_frame.h"
#include "engine/interference_records.h"
#include "nc/nc_handover.h"
#include "resources/resource_ids.h"
#include "shell_test_support.h"

namespace {

std::vector<std::string> gCalls;
std::vector<int> gCommands;

int CountProjectGrid() {
    gCalls.push_back("projectGrid");
    return 1;
}
int CountWatcher(WindowHandle) {
    gCalls.push_back("watcher");
    return 1;
}
int CountSave(uintptr_t) {
    gCalls.push_back("saveSettings");
    return 1;
}
int CountFreePlugins() {
    gCalls.push_back("freePlugins");
    return 1;
}
int CountPositionPanes(int) {
    gCalls.push_back("positionPanes");
    return 1;
}
int CountRaisedPanes() {
    gCalls.push_back("raisedPanes");
    return 1;
}
// The paint validates only, so that the flags it would clear stay visible.
int ValidateOnly(WindowHandle window) {
    PaintRecord paint;
    BeginPaintRecord(window, &paint);
    EndPaintRecord(window, paint);
    return 1;
}
// Besides logging, this clears both run flags, as the close test needs: the close that asked for
// the run to end goes on only when the run is really over.
int EndRun(WindowHandle) {
    gCalls.push_back("endPausedRun");
    gRunState.runPaused = 0;
    gRunState.runMode = 0;
    return 1;
}
// Keeps the low word of wparam, the command number. A command the window refuses never gets here,
// so an empty gCommands is the sign of a refusal.
intptr_t RecordCommand(WindowHandle, Message, uintptr_t wparam, intptr_t) {
    gCommands.push_back(LowWord(wparam));
    return 0;
}
// The paint validates and leaves the redraw flags for the test to read.
int ValidatePaint(WindowHandle window) {
    ValidateWindowRecord(window);
    return 1;
}

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        shell_test::ResetAll();
        // The clock stands still unless a test advances it, so time limits can be met to the
        // millisecond. Starting at 100000 keeps earlier times positive: the wheel test goes back
        // 501 ms, to 99499.
        UseFakeClock(100000);
        gCalls.clear();
        gCommands.clear();
        MainWindowServices& s = gMainWindowServices;
        s.projectGrid = CountProjectGrid;
        s.paintView = ValidateOnly;
        s.checkSettingFilesChanged = CountWatcher;
        s.saveSettings = CountSave;
        s.freePlugins = CountFreePlugins;
        s.drawPositionPanes = CountPositionPanes;
        s.drawJogPanesRaised = CountRaisedPanes;
        s.commandHandler = RecordCommand;
        s.paintView = ValidatePaint;
        // The pane layout the view rectangle starts from.
        gStatusPaneRects.panes[2] = PaneRect{0, 0, 140, 0};
        // The 140 and 15 here come back in the creation test as the left and top edges of the view
        // rectangle; a change of these panes moves the expected values there.
        gStatusPaneRects.panes[0] = PaneRect{140, 0, 220, 15};
        // Three rows of two panes, 15 pixels high, with tops at 37, 52 and 67. Row 0 of the left
        // column covers x 5 to 20 and y 37 to 52, which holds the client point (10, 40) used by
        // the jog test.
        for (int i = 0; i < 3; ++i) {
            const int top = 37 + 15 * i;
            gStatusPaneRects.panes[16 + i] = PaneRect{5, top, 20, top + 15};
            gStatusPaneRects.panes[20 + i] = PaneRect{20, top, 35, top + 15};
        }
        gOsDescription.osCode = kOsCodeModern;
        gMainWindowHandles.className = "VELMOR";
    }
    void TearDown() override {
        shell_test::ResetAll();
        // The clock is shared by the whole test program, so a fake one left in place would stand
        // still for the tests that follow.
        UseRealClock();
    }
    // Anything that must act during creation, such as a batch request, a desktop size or another
    // service, has to be set before this call, because creation already sends messages to the
    // window procedure.
    WindowHandle Create(int noDisplay, int x = 100, int y = 50, int w = 800, int h = 600) {
        gRunState.noDisplay = noDisplay;
        gIniSettings.saveDisplay = 1;
        gIniSettings.windowX = x;
        gIniSettings.windowY = y;
        gIniSettings.windowWide = w;
        gIniSettings.windowHeight = h;
        gIniSettings.windowShow = kShowNormal;
        RegisterMainClass(1);
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a function that
        // returns a handle does not allow.
        EXPECT_EQ(CreateMainWindow(1, kShowNormal), 1);
        gCalls.clear();
        return gMainWindowHandles.mainWindow;
    }
    // Dispatches what is waiting now, without waiting for timers.
    void Pump() {
        QueuedMessage m;
        // A handler may post further messages while the queue is being emptied, so the guard ends
        // the loop after 1000. It is tested before the peek, so no message is removed and then
        // left undispatched.
        for (int guard = 0; guard < 1000 && PeekAndRemoveMessage(&m); ++guard)
            DispatchMessageRecord(m);
    }
    static int Count(const char* call) {
        return int(std::count(gCalls.begin(), gCalls.end(), call));
    }
};

TEST_F(MainWindowTest, CreationLaysOutTheViewAndMakesTheBackBufferAtTheDesktopSize) {
    // Set before Create and larger than the 800 x 600 window, so that a back buffer made at the
    // window size would fail the checks below.
    SetDesktopSize(1280, 1024);
    // With red in the low byte this is red 0x56, green 0x34 and blue 0x12; in pixel order, under
    // an opaque top byte, it becomes 0xFF563412.
    gColourTable.colours[kColourBackground] = 0x123456;
    const WindowHandle w = Create(0);
    const MainWindowSurface& s = gMainWindowSurface;
    EXPECT_EQ(gMainWindowHandles.mainMenu, GetWindowMenuRecord(w));
    EXPECT_NE(gMainWindowHandles.mainMenu, kNoMenu);
    EXPECT_EQ(gSettingFileWatch.busy, 1);
    EXPECT_EQ(gRunState.pumpDuringWork, 1);
    EXPECT_EQ(gNcOutputFileName, "velmor");
    EXPECT_EQ(s.backBuffer.width, 1280);
    EXPECT_EQ(s.backBuffer.height, 1024);
    // Inside the view: the colour (red in the low byte) as a pixel, 0xFFRRGGBB.
    EXPECT_EQ(s.backBuffer.pixels[size_t(20) * 1280 + 150], 0xFF563412u);
    EXPECT_EQ(s.backBuffer.pixels[150], 0u); // the top pane row
    // The client area is asked for instead of written as numbers, since the frame, caption and
    // menu bar take their part of the 800 x 600 window.
    UiRect client;
    GetClientRectRecord(w, &client);
    EXPECT_EQ(s.viewRect.left, 140);
    EXPECT_EQ(s.viewRect.top, 15);
    EXPECT_EQ(s.viewRect.right, client.right);
    EXPECT_EQ(gViewFrame.viewWidth, client.right - 140);
    EXPECT_EQ(gViewFrame.viewHeight, client.bottom - 15);
    // The centre is the middle of the view in client coordinates, not half its width: a client
    // area 780 wide would give (140 + 780) / 2 = 460.
    EXPECT_EQ(gViewState.screenCentreX, (140 + client.right) / 2);
    EXPECT_EQ(gFrameMetrics.sideFrame, kFrameSide);

    // The hand-tool pop-up: eleven bitmap items with separators between; the
    // sixth starts the second column.
    const MenuHandle hand = gMainWindowHandles.handToolMenu;
    // Eleven items and ten separators make 21 entries, so items have even indices and separators
    // odd ones. Index 10 is therefore the sixth item and index 20 the last. The ASSERT stops the
    // test before entries that do not exist are read.
    ASSERT_EQ(GetMenuItemCountRecord(hand), 21);
    MenuItem item;
    GetMenuItemAt(hand, 0, &item);
    EXPECT_EQ(item.commandId, 257);
    EXPECT_EQ(item.bitmapResource, 228);
    GetMenuItemAt(hand, 1, &item);
    EXPECT_EQ(item.flags, kMenuItemSeparator);
    GetMenuItemAt(hand, 10, &item);
    EXPECT_EQ(item.commandId, 261);
    EXPECT_NE(item.flags & kMenuItemBarBreak, 0u);
    GetMenuItemAt(hand, 20, &item);
    EXPECT_EQ(item.commandId, 253);
}

// A failed allocation clears the view of the back buffer to the background;
// the panes stay, and nothing is drawn with drawing off.
TEST_F(MainWindowTest, ClearViewFillsOnlyTheViewOfTheBackBufferWithTheBackground) {
    SetDesktopSize(1280, 1024);
    gColourTable.colours[kColourBackground] = 0x123456;
    Create(0);
    MainWindowSurface& s = gMainWindowSurface;
    // Row 20, column 150 lies inside the view, which starts at column 140 and row 15; index 150
    // alone is row 0, above it. Both references point into the buffer's own pixels, so they show
    // what ClearView writes, as long as the buffer is not made anew.
    uint32_t& inView = s.backBuffer.pixels[size_t(20) * 1280 + 150];
    uint32_t& inPanes = s.backBuffer.pixels[150];
    inView = 7u;
    inPanes = 7u;
    // The case without drawing comes first, while the marker 7 is still in the view; after a real
    // clear there would be nothing left to show that the call wrote nothing.
    gRunState.noDisplay = 1;
    EXPECT_EQ(ClearView(), 1);
    EXPECT_EQ(inView, 7u);
    gRunState.noDisplay = 0;
    EXPECT_EQ(ClearView(), 1);
    EXPECT_EQ(inView, 0xFF563412u);
    EXPECT_EQ(inPanes, 7u);
}

// A menu opened or a run started stops the spin: the arrow cursor back, the
// spin timer killed, no drag cursor shown.
TEST_F(MainWindowTest, RestoringTheCursorStopsTheSpinTimerAndTheDragCursor) {
    const WindowHandle w = Create(0);
    // Taken from the default services and called directly, so that the real function is tested.
    // The timer it has to kill is the one named by its second argument, the same 2 that is armed
    // below.
    const auto restore = DefaultMainWindowServices().restoreCursorAndKillTimer;
    SetTimerRecord(w, 2, 10);
    gDragCursorShown = 1;
    gCurrentCursor = kCursorMoving;
    EXPECT_EQ(restore(w, 2), 1);
    EXPECT_EQ(IsTimerArmed(w, 2), 0);
    EXPECT_EQ(gDragCursorShown, 0);
    EXPECT_EQ(gCurrentCursor, kCursorArrow);
}

TEST_F(MainWindowTest, WithDrawingOffTheWindowIsMinimisedAndMakesNoPopUp) {
    const WindowHandle w = Create(1);
    EXPECT_EQ(IsWindowMinimized(w), 1);
    EXPECT_EQ(gMainWindowHandles.handToolMenu, kNoMenu);
    // With drawing on, the creation test finds this flag at 1 and the pop-up filled. The busy flag
    // of the file watch is 1 in both cases.
    EXPECT_EQ(gRunState.pumpDuringWork, 0);
    EXPECT_EQ(gSettingFileWatch.busy, 1);
    EXPECT_EQ(GetForegroundWindowRecord(), kNoWindow);
    EXPECT_EQ(IsWindowInvalid(w), 0); // the first paint came and validated it
}

TEST_F(MainWindowTest, TheBatchStartsOnceAtTheFirstPaintOrWithDrawingOffTheFirstResize) {
    for (int noDisplay : {0, 1}) {
        SCOPED_TRACE(noDisplay);
        shell_test::ResetAll();
        SetUp();
        // The request has to stand before the window exists: when Create returns, the pending flag
        // is already used up and the batch timer armed.
        gCommandLineRequest.workpieceGiven = 1;
        gCommandLineRequest.batchStartPending = 1;
        const WindowHandle w = Create(noDisplay);
        EXPECT_EQ(gCommandLineRequest.batchStartPending, 0);
        EXPECT_EQ(IsTimerArmed(w, kBatchTimer), 1);
        // The period: 10 ms with drawing on, 100 ms with drawing off.
        AdvanceFakeClock(noDisplay ? 99 : 9);
        QueuedMessage m;
        // One millisecond before the period ends the queue must be empty, which also shows that
        // creation left no message behind. The next millisecond makes the timer due, and Pump
        // delivers it.
        EXPECT_EQ(PeekAndRemoveMessage(&m), 0);
        AdvanceFakeClock(1);
        Pump();
        EXPECT_EQ(gCommands, std::vector<int>{kCmdLoadWork}); // sent once, then no more
        EXPECT_EQ(IsTimerArmed(w, kBatchTimer), 0);
        gCommands.clear();
    }
}

TEST_F(MainWindowTest, AResizeReRendersOnceWhenTheResizingStops) {
    const WindowHandle w = Create(0);
    // Without a surface nothing waits for timer 6.
    SetWindowPosition(w, kNoWindow, 0, 0, 700, 500, kPosNoMove);
    EXPECT_EQ(gMainWindowTimers.resizePending, 0);
    EXPECT_EQ(IsTimerArmed(w, kResizeTimer), 0);

    gWorkpieceGrid.surfaceState = 1;
    // Three resizes 100 ms apart, as when a border is dragged. The grid has not been projected by
    // the end of the loop; the 400 ms below make 500 ms since the last resize, and then a single
    // projection serves all three.
    for (int width : {710, 720, 730}) {
        SetWindowPosition(w, kNoWindow, 0, 0, width, 500, kPosNoMove);
        AdvanceFakeClock(100);
        Pump();
    }
    EXPECT_EQ(Count("projectGrid"), 0);
    EXPECT_EQ(gMainWindowTimers.resizePending, 1);
    AdvanceFakeClock(400);
    Pump();
    EXPECT_EQ(Count("projectGrid"), 1);
    EXPECT_EQ(gMainWindowTimers.resizePending, 0);
    EXPECT_EQ(gViewRedrawFlags.fullRender, 1);
    EXPECT_EQ(IsTimerArmed(w, kResizeTimer), 0);

    // Minimised and restored at the same size: only the status panel.
    gViewRedrawFlags = ViewRedrawFlags{};
    ShowWindowRecord(w, kShowMinimized);
    // Minimising keeps the view width so that the restore can tell whether the size has changed.
    // Here it has not, so no resize is left pending, and the kept width goes back to 0.
    EXPECT_EQ(gFrameMetrics.previousViewWidth, gViewFrame.viewWidth);
    ShowWindowRecord(w, kShowRestore);
    EXPECT_EQ(gViewRedrawFlags.statusForced, 1);
    EXPECT_EQ(gMainWindowTimers.resizePending, 0);
    EXPECT_EQ(gFrameMetrics.previousViewWidth, 0);
}

TEST_F(MainWindowTest, ActivationByTheUserRunsTheWatcherUnlessARunOrADropIsPending) {
    const WindowHandle w = Create(0);
    // The first three rows differ only in the kind of activation: both active kinds run the
    // watcher, losing the activation does not. The last two repeat the click with a dropped file
    // pending and with a run in mode 3, and each of these alone holds the watcher back.
    const struct {
        int how;
        int dropped;
        int runMode;
        int watched;
    } cases[] = {
        {kActivateActive, 0, 0, 1}, {kActivateClick, 0, 0, 1}, {kActivateInactive, 0, 0, 0},
        {kActivateClick, 1, 0, 0},  {kActivateClick, 0, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        gCalls.clear();
        gDroppedFilePending = c.dropped;
        gRunState.runMode = c.runMode;
        EXPECT_EQ(SendMessageTo(w, Message::activate, uintptr_t(c.how), 0), 0);
        EXPECT_EQ(Count("watcher"), c.watched);
    }
}

// The window's own watcher: a tool file saved while a run is paused is read
// at the first activation after the run has ended, once.
TEST_F(MainWindowTest, TheRegisteredWatcherReadsAChangedToolFileOnceTheRunHasEnded) {
    // Puts the real watcher in place of the counting one from SetUp, so this test goes through to
    // the tool file and the tool table.
    gMainWindowServices.checkSettingFilesChanged =
        DefaultMainWindowServices().checkSettingFilesChanged;
    shell_test::TempFolder folder;
    const std::filesystem::path previous = std::filesystem::current_path();
    // The working directory belongs to the whole process, so the previous one is kept and put back
    // at the end.
    std::filesystem::current_path(folder.path);
    gSettingFilePaths.startDirectory = folder.path + "/";
    gSettingFilePaths.toolFile = folder.File("tools.ttl");
    shell_test::WriteFile(gSettingFilePaths.toolFile, "MAGAZINE1 FLAT 10,30\n");
    ASSERT_EQ(AllocToolTable(kDefaultMaxMagazine), 1);
    ReadToolFile();
    ASSERT_EQ(gSettingFileWatch.toolStatus, 1);
    gRunState.englishMode = 1;
    const WindowHandle w = Create(1);
    // Empties the message log, so that the single message expected at the end can only come from
    // the activations below.
    ClearMessageBoxes();

    shell_test::WriteFile(gSettingFilePaths.toolFile, "MAGAZINE1 FLAT 16,30\n");
    // The two writes may come so close together that their file times are equal. Setting the times
    // far ahead makes the change visible whatever the resolution of the file system.
    const timespec later[2] = {{2000000000, 0}, {2000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, gSettingFilePaths.toolFile.c_str(), later, 0), 0);
    gRunState.runMode = 1;
    gRunState.runPaused = 1;
    SendMessageTo(w, Message::activate, uintptr_t(kActivateClick), 0);
    EXPECT_TRUE(gMessageBoxLog.shown.empty());
    EXPECT_EQ(gToolTable.tools[1].diameter, 10.0f);

    gRunState.runMode = 0;
    gRunState.runPaused = 0;
    SendMessageTo(w, Message::activate, uintptr_t(kActivateClick), 0);
    // The second activation finds the file as it was just read, so the message count below stays
    // at 1.
    SendMessageTo(w, Message::activate, uintptr_t(kActivateActive), 0);
    EXPECT_EQ(gToolTable.tools[1].diameter, 16.0f);
    ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
    EXPECT_EQ(gMessageBoxLog.shown[0].text, "Because the TTL-file has been update, it reads.");
    std::filesystem::current_path(previous);
}

TEST_F(MainWindowTest, CloseNeverFreesAnythingUnderARun) {
    WindowHandle w = Create(0);
    // A working run: asked to stop, and the close comes back later.
    gRunState.runMode = 1;
    // Under a working run the close only sets abortRun and posts itself again; the window must
    // still exist, because the run is using its data.
    SendMessageTo(w, Message::close, 0, 0);
    EXPECT_EQ(IsWindowRecord(w), 1);
    EXPECT_EQ(gRunState.abortRun, 1);
    QueuedMessage m;
    // The repeated close is taken out of the queue but not dispatched, so the next stage starts
    // with the window open and sends its own close.
    ASSERT_EQ(PeekAndRemoveMessage(&m), 1);
    EXPECT_EQ(m.message, Message::close);
    // A paused run that nothing can end keeps the window.
    gRunState.runPaused = 1;
    // A service that cannot end the pause. The close has to give up before the first clean-up
    // step, which the zero count of freePlugins shows.
    gMainWindowServices.endPausedRun = [](WindowHandle) { return kNotActive; };
    SendMessageTo(w, Message::close, 0, 0);
    EXPECT_EQ(IsWindowRecord(w), 1);
    EXPECT_EQ(Count("freePlugins"), 0);
    // Once the paused run is ended, the close goes on.
    gMainWindowServices.endPausedRun = EndRun;
    SendMessageTo(w, Message::close, 0, 0);
    EXPECT_EQ(IsWindowRecord(w), 0);
    // The whole sequence is compared because the order matters: the run ends before the settings
    // are saved, and the plugins are freed last.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"endPausedRun", "saveSettings", "freePlugins"}));
    // As in the Windows message loop, a result of 0 means that the quit message was taken; its
    // wparam is the exit code.
    ASSERT_EQ(GetMessageRecord(&m), 0); // quit with 0
    EXPECT_EQ(m.wparam, 0u);
}

TEST_F(MainWindowTest, DestructionWritesTheIniOnlyWithDrawingOnAndFreesThePluginsOnce) {
    for (int noDisplay : {0, 1}) {
        SCOPED_TRACE(noDisplay);
        shell_test::ResetAll();
        SetUp();
        const WindowHandle w = Create(noDisplay);
        gCalls.clear();
        // The destroy message is sent by hand and the window is then really destroyed. Whichever
        // way the clean-up is reached, the settings are saved at most once and the plugins freed
        // exactly once.
        SendMessageTo(w, Message::destroy, 0, 0); // the batch driver's end
        DestroyWindowRecord(w);
        EXPECT_EQ(Count("saveSettings"), noDisplay ? 0 : 1);
        EXPECT_EQ(Count("freePlugins"), 1);
    }
}

TEST_F(MainWindowTest, CommandsThatWouldChangeARunAreRefusedWhileItWorksOrPauses) {
    const WindowHandle w = Create(0);
    // Loading passes only when idle; a pause refuses it just as work does. Mode and information
    // commands pass during work. Skipping passes in a pause but not during work, and in run mode 2
    // even the exit command is refused.
    const struct {
        int runMode, runPaused, command, passes;
    } cases[] = {
        {0, 0, kCmdLoadWork, 1},           {1, 0, kCmdLoadWork, 0},
        {1, 1, kCmdLoadWork, 0},           {1, 1, kCmdSelectNc, 0},
        {1, 0, kCmdStopModeFirst + 3, 1},  {1, 0, 32846, 1}, // a stop mode, a check mode
        {1, 0, kCmdMeshMode, 1},           {1, 0, kCmdVersionInfo, 1},
        {1, 1, kCmdSkipMachining, 1},      {1, 0, kCmdSkipMachining, 0}, // resumes only a pause
        {1, 1, kCmdFastMachineAndShow, 1}, {2, 0, kCmdExit, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        gCommands.clear();
        gRunState.runMode = c.runMode;
        gRunState.runPaused = c.runPaused;
        SendMessageTo(w, Message::command, uintptr_t(c.command), 0);
        EXPECT_EQ(gCommands.size(), size_t(c.passes));
    }
    // Dropped files wait for the run too.
    gMainWindowServices.dropHandler = [](WindowHandle, Message, uintptr_t, intptr_t) -> intptr_t {
        gCalls.push_back("drop");
        return 0;
    };
    gRunState.runMode = 1;
    gRunState.runPaused = 0;
    SendMessageTo(w, Message::dropFiles, 0, 0);
    EXPECT_EQ(Count("drop"), 0);
    gRunState.runMode = 0;
    SendMessageTo(w, Message::dropFiles, 0, 0);
    EXPECT_EQ(Count("drop"), 1);
}

TEST_F(MainWindowTest, TheViewSpinWrapsTheAzimuthAndSwingsTheElevation) {
    const WindowHandle w = Create(0);
    ViewState& v = gViewState;
    // Elevation: 80 with 8 steps (20 degrees) gives 90, then back down to 0 and up.
    v.dragKind = 2;
    v.dragSteps = 8;
    v.elevationInput = 80.0f;
    std::vector<float> seen;
    // Seven ticks are enough to meet both ends: 80 + 20 stops at 90, four ticks of 20 lead down to
    // 10, the next stops at 0 and the last rises to 20.
    for (int i = 0; i < 7; ++i) {
        SendMessageTo(w, Message::timer, kViewSpinTimer, 0);
        seen.push_back(v.elevationInput);
    }
    EXPECT_EQ(seen, (std::vector<float>{90, 70, 50, 30, 10, 0, 20}));
    EXPECT_EQ(gViewRedrawFlags.fullRender, 1);
    EXPECT_EQ(gViewRedrawFlags.viewOnly, 1);
    EXPECT_EQ(Count("projectGrid"), 7);
    // Azimuth: 350 with +4 steps gives 0; 5 with -4 steps gives 355.
    const struct {
        double azimuth;
        int steps;
        float expected;
    } cases[] = {{350.0, 4, 0.0f}, {5.0, -4, 355.0f}, {100.0, 2, 105.0f}};
    // A step is 2.5 degrees. 350 + 10 reaches 360 and wraps to 0, 5 - 10 = -5 wraps to 355, and
    // 100 + 5 needs no wrap. The start value goes in through azimuth, the result is read from
    // azimuthInput.
    for (const auto& c : cases) {
        v.dragKind = 1;
        v.dragSteps = c.steps;
        v.azimuth = c.azimuth;
        SendMessageTo(w, Message::timer, kViewSpinTimer, 0);
        EXPECT_EQ(v.azimuthInput, c.expected);
    }
}

TEST_F(MainWindowTest, TheLightTiltStopsAndTurnsAtPlusAndMinusNinety) {
    const WindowHandle w = Create(0);
    ViewState& v = gViewState;
    v.dragKind = 2;
    v.dragSteps = 16; // 40 degrees a tick
    v.lightTilt = 60.0;
    std::vector<double> seen;
    for (int i = 0; i < 6; ++i) {
        SendMessageTo(w, Message::timer, kLightSpinTimer, 0);
        seen.push_back(v.lightTilt);
    }
    // 60 + 40 stops at 90, then the tilt falls by 40 a tick to -70, and -110 stops at -90.
    EXPECT_EQ(seen, (std::vector<double>{90, 50, 10, -30, -70, -90}));
    // After a turn at each end the step count must have its starting sign and size again, so that
    // a further tick would rise to -50.
    EXPECT_EQ(v.dragSteps, 16);
}

TEST_F(MainWindowTest, TheWheelZoomEndsAfterItsQuietTime) {
    const WindowHandle w = Create(0);
    // The zoom ends after more than 200 ms of quiet, or more than 500 ms with the boundary box on;
    // the limit itself, 200 or 500, does not end it yet. With a view drag active the zoom ends
    // too, but nothing is projected.
    const struct {
        int box, drag;
        int64_t quiet; // ms since the last wheel step
        int ended, rendered;
    } cases[] = {
        {0, 0, 200, 0, 0}, {0, 0, 201, 1, 1}, {1, 0, 500, 0, 0},
        {1, 0, 501, 1, 1}, {1, 1, 501, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quiet);
        gCalls.clear();
        gIniSettings.boundaryBox = c.box;
        gTimerInputState.viewDragActive = c.drag;
        gTimerInputState.wheelZoomActive = 1;
        gTimerInputState.lastWheelTime = NowMilliseconds() - c.quiet;
        // Armed anew for each row, because a row that ends the zoom has killed the timer.
        gMainWindowTimers.wheelTimerId = SetTimerRecord(w, kWheelTimer, 100);
        SendMessageTo(w, Message::timer, kWheelTimer, 0);
        EXPECT_EQ(IsTimerArmed(w, kWheelTimer), c.ended ? 0 : 1);
        EXPECT_EQ(gTimerInputState.wheelZoomActive, c.ended ? 0 : 1);
        EXPECT_EQ(Count("projectGrid"), c.rendered);
    }
}

TEST_F(MainWindowTest, HoldingAJogPaneMovesOnWholeIncrementsFasterAndFaster) {
    const WindowHandle w = Create(0, 0, 0, 800, 600);
    gControllerSettings.unit = 1000;
    UiRect outer;
    // The cursor is set in screen coordinates, so the client point is reached from the window's
    // outer corner by adding the frame, the caption and the menu bar.
    GetWindowRectRecord(w, &outer);
    // The cursor on the X "+" pane (client 10, 40).
    SetCursorScreenPosition(outer.left + kFrameSide + 10,
                            outer.top + kFrameSide + kCaptionHeight + kMenuBarHeight + 40);
    gTimerInputState.pressedJogPane = 2;
    gTimerInputState.jogStep = 1.0;
    std::vector<double> steps;
    double before = gToolPosition.x;
    for (int i = 0; i < 5; ++i) {
        SendMessageTo(w, Message::timer, kJogTimer, 0);
        // Rounding to six decimals removes the binary remainder of the subtraction; without it the
        // exact comparison with values such as 0.001 could fail.
        steps.push_back(std::round((gToolPosition.x - before) * 1e6) / 1e6);
        before = gToolPosition.x;
    }
    EXPECT_EQ(steps, (std::vector<double>{0.001, 0.002, 0.002, 0.003, 0.003}));
    EXPECT_EQ(Count("positionPanes"), 5);
    EXPECT_EQ(IsTimerArmed(w, kJogTimer), 1);
    // Off the pane: the jog stops and the panes are drawn raised.
    SetCursorScreenPosition(outer.left + 400, outer.top + 400);
    SendMessageTo(w, Message::timer, kJogTimer, 0);
    EXPECT_EQ(gTimerInputState.pressedJogPane, -1);
    EXPECT_EQ(Count("raisedPanes"), 1);
    // The five moves add up to 1 + 2 + 2 + 3 + 3 = 11 increments of 0.001, so the tick off the
    // pane moved nothing.
    EXPECT_EQ(std::round(gToolPosition.x * 1e6) / 1e6, 0.011);
}

TEST_F(MainWindowTest, AnOldWheelDriversRollBecomesAWheelMessage) {
    const WindowHandle w = Create(0);
    gWheelSupport.wheelMode = 1;
    // The roll message has no fixed number. Registering its name gives the number for this
    // session, and the window has to compare with that value.
    gWheelSupport.rollMessage = RegisterMessageName("MSWHEEL_ROLLMSG");
    SetKeyDown(kKeyControl, 1);
    EXPECT_EQ(SendMessageTo(w, gWheelSupport.rollMessage, 120, 77), 0);
    QueuedMessage m;
    ASSERT_EQ(PeekAndRemoveMessage(&m), 1);
    EXPECT_EQ(m.message, Message::wheel);
    // The roll carries only the distance; the wheel message wants it in the high word and the key
    // flags in the low word. With Control down the flag is 8, so 120 becomes (120 << 16) | 8 =
    // 7864328.
    EXPECT_EQ(m.wparam, (uintptr_t(120) << 16) | 8u);
    EXPECT_EQ(m.lparam, 77);
    EXPECT_EQ(GetFocusRecord(), w);
}

TEST_F(MainWindowTest, OpeningAMenuStopsTheSpin) {
    const WindowHandle w = Create(0);
    gMainWindowTimers.spinTimerId = SetTimerRecord(w, kViewSpinTimer, 10);
    SendMessageTo(w, Message::menuSelect, 0, 0);
    EXPECT_EQ(IsTimerArmed(w, kViewSpinTimer), 0);
}

TEST_F(MainWindowTest, TheTitleTellsTheFilesTheSurfaceThePauseAndTheCheckModes) {
    const WindowHandle w = Create(0);
    struct Case {
        int english;
        const char* nc;
        const char* work;
        // The title shows step minus one: 3 gives "Skip:2", 2 gives ":1", and 1 adds nothing. With
        // surface 0 the colour name is left out as well.
        int surface, step, colourMode;
        // A pause is named only while blink is 1. With waiting set, the M code takes the place of
        // the file names in that phase, and in the other phase the machine name stands alone.
        // Waiting with sync mode 1 leaves the title untouched.
        int paused, blink, waiting, sync, interference;
        // One letter each for rapid, holder, flute length and chip, in that order. The same number
        // can mean different letters: 1 is Y for rapid but O for the rest, 2 is S for rapid, C for
        // holder and Y for the last two. {1, 1, 2, 0} therefore reads YOYN.
        int modes[4];
        const char* title;
    };
    // clang-format off
    const Case cases[] = {
        {1, "/nc/part.nc", "/w/work.zoz", 2, 3, 0, 0, 0, 0, 0, 0, {1, 1, 2, 0},
         "MC-1 - part.nc/work.zoz(tools,ctl,mach) Pen Color/Skip:2Check-YOYN"},
        {1, "", "", 0, 1, 0, 0, 0, 0, 0, 0, {0, 0, 0, 0},
         "MC-1 - Not Selected(tools,ctl,mach)Check-NNNN"},
        {0, "", "", 0, 1, 0, 0, 0, 0, 0, 0, {2, 4, 3, 3},
         "MC-1 - NCデータ未選択(tools,ctl,mach) 干渉チェック-SSSS"},
        {1, "/nc/part.nc", "", 1, 1, 1, 1, 1, 0, 0, 0, {0, 2, 1, 1},
         "MC-1 - part.nc(tools,ctl,mach) Cut Color --- STOP! (G or ESC)Check-NCOO"},
        {1, "/nc/part.nc", "", 1, 1, 0, 1, 1, 0, 0, 1, {0, 0, 0, 0},
         "MC-1 - part.nc(tools,ctl,mach) Pen Color --- INTERFERENCE! (G or ESC)Check-NNNN"},
        {1, "/nc/part.nc", "", 1, 1, 0, 1, 1, 0, 0, 2, {0, 0, 0, 0},
         "MC-1 - part.nc(tools,ctl,mach) Pen Color --- OFFSET ALARM! (G or ESC)Check-NNNN"},
        {0, "/nc/part.nc", "", 1, 2, 1, 1, 0, 0, 0, 0, {0, 0, 0, 0},
         "MC-1 - part.nc(tools,ctl,mach) 方向色/粗さ:1 干渉チェック-NNNN"},
        {1, "/nc/part.nc", "", 1, 1, 0, 1, 1, 1, 0, 0, {1, 3, 2, 2}, "MC-1 - M100Check-YYYY"},
        {1, "/nc/part.nc", "", 1, 1, 0, 1, 0, 1, 0, 0, {1, 3, 2, 2}, "MC-1Check-YYYY"},
        {1, "/nc/part.nc", "", 1, 1, 0, 1, 1, 1, 1, 0, {1, 3, 2, 2}, "unchanged"},
    };
    // clang-format on
    gMachineSettings.name = "MC-1";
    // The tool, controller and machine files appear without folder and extension, as
    // "tools,ctl,mach", while the NC program and the workpiece keep their extensions.
    gSettingFilePaths.toolFile = "/s/tools.ttl";
    gSettingFilePaths.controllerFile = "/s/ctl.ctl";
    gSettingFilePaths.machineFile = "/s/mach.mtl";
    gControllerSettings.waitCodes = {100};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // A known title before each row makes it visible when ComposeWindowTitle leaves the window
        // alone, as the last row expects.
        SetWindowTitle(w, "unchanged");
        RunState& run = gRunState;
        run.englishMode = c.english;
        gNcProgramPath = c.nc;
        gWorkpiecePath = c.work;
        gWorkpieceGrid.surfaceState = c.surface;
        gDisplayMesh.step = c.step;
        gColourMode = c.colourMode;
        run.runPaused = c.paused;
        run.runMode = c.paused ? 1 : 0;
        run.blinkPhase = c.blink;
        run.waitActive = c.waiting;
        run.waitIndex = 0;
        run.syncMode = uint8_t(c.sync);
        // 1: an interference waits; 2: the radius-offset alarm too, which is named first.
        gInterferenceStopFlags.state = c.interference ? kStopPending : kStopNone;
        gRadiusOffsetAlarm = c.interference == 2 ? 1 : 0;
        run.rapidCheckMode = c.modes[0];
        run.holderCheckMode = c.modes[1];
        run.fluteLengthCheckMode = c.modes[2];
        run.chipCheckMode = c.modes[3];
        ComposeWindowTitle(w);
        EXPECT_EQ(GetWindowTitle(w), c.title);
    }
}

TEST_F(MainWindowTest, FrameCorrectionsUnderComposition) {
    // Codes 75 and 175 give the same pair for sides 8 and 1, so the side does not show there. For
    // 65 and 160 the palette value fits 3 - side and the tool value is three times that: side 8
    // gives -5 and -15, side 6 gives -3 and -9.
    const struct {
        int code, side, palette, tool;
    } cases[] = {
        {75, 8, 2, 7},    {175, 1, 2, 7}, {60, 4, 0, 0}, {65, 8, -5, -15},
        {160, 6, -3, -9}, {50, 4, 0, 0},  {30, 2, 2, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // 99 is expected in no row, so a value that GetFrameMetrics failed to write would be
        // noticed, even where the right answer is 0.
        int palette = 99, tool = 99;
        GetFrameMetrics(c.code, c.side, &palette, &tool);
        EXPECT_EQ(palette, c.palette);
        EXPECT_EQ(tool, c.tool);
    }
}

} // namespace
