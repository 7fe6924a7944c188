// The run controller driven through the message model: the pause and its
// timer 5, the resume by GO or another run command, the Esc end, unattended
// runs, stop requests of optimising runs, step counts, tool changes, the
// path displays, the end steps, sounds, the required-dimension file, the
// limit report and the refusals of a run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "nc/alarms.h"
#include "nc/optimized_output.h"
#include "platform/dialogs.h"
#include "shell/command_dispatch.h"
#include "tests/shell/run_test_support.h"

namespace {

using namespace run_test;

// M00 in the middle of a slot at Z7 along Y10.
constexpr const char* kM00Program = "G0 X-5. Y10. Z15.|G1 Z7. F100|X20.|M00|X45.|G0 Z15.";
// The same slot in four blocks, for single-block runs.
constexpr const char* kSlotProgram = "G0 X5. Y10. Z15.|G1 Z7. F100|X35.|G0 Z15.";

// Reads in binary, so line ends are compared as written. A file that cannot be opened gives an
// empty string, which lets callers treat a missing file like an empty one.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The line feed at the end of the last line adds no empty entry, and empty text gives no lines at
// all.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Paths handed to the shell's "open with the associated program".
std::vector<std::string> gOpened;
// Installed as gReportServices.openWithShell, so a test can check which files would be opened
// without starting a program.
void RecordOpen(uintptr_t, const char* path) {
    gOpened.push_back(path);
}

// The run mode, tools and stop flags at every move of a run.
struct MoveLog {
    // The three lists grow together, so the same index in each belongs to the same move.
    std::vector<int> modes;
    std::vector<int> activeTools;
    std::vector<int> panelTools;
};
MoveLog gMoveLog;
// Installed as gRunHooks.onMove. It copies the state as the run has it at that move, which is gone
// by the time the command returns.
void LogMove(void*) {
    gMoveLog.modes.push_back(gRunState.runMode);
    gMoveLog.activeTools.push_back(gActiveTool.toolNumber);
    gMoveLog.panelTools.push_back(gPanelToolNumber);
}

class RunControllerTest : public RunControllerFixture {
  protected:
    // The logs are globals and outlive a single test, so they are emptied here after the fixture's
    // own setup.
    void SetUp() override {
        RunControllerFixture::SetUp();
        gOpened.clear();
        gMoveLog = MoveLog{};
    }

    // The grid that the blocks leave when run by the command with no stop
    // mode, from a fresh stock; the stock is fresh again afterwards.
    std::vector<uint8_t> ReferenceGrid(const std::string& blocks, int command) {
        // StartClean also clears the stop mode, the batch level and similar run settings. Callers
        // therefore set theirs after this call; set before it, they would be lost.
        StartClean();
        Run(blocks, command);
        EXPECT_EQ(gRunState.runMode, 0);
        std::vector<uint8_t> image = GridImage();
        StartClean();
        return image;
    }

    // What every ended run must leave, whether it finished, was aborted or was refused: mode 0, no
    // pause or abort pending, timer 5 gone both from the state and from the window, and the NC
    // file closed.
    void ExpectIdle() {
        EXPECT_EQ(gRunState.runMode, 0);
        EXPECT_EQ(gRunState.runPaused, 0);
        EXPECT_EQ(gRunState.abortRun, 0);
        EXPECT_EQ(gRunState.runTimerId, 0);
        EXPECT_FALSE(IsTimerArmed(window_, kRunTimer));
        EXPECT_EQ(gNcReaderState.ncFile, nullptr);
    }
};

// --- Pause and resume ----------------------------------------------------------

TEST_F(RunControllerTest, M00PausesTheRunTimerFiveBlinksAndGoFinishesIt) {
    // The same program without a stop is the measure: a run paused and resumed must leave exactly
    // this grid.
    const std::vector<uint8_t> reference = ReferenceGrid(kM00Program, kCmdRealMachining);
    gRunState.stopMode = 1;
    EXPECT_EQ(Run(kM00Program, kCmdRealMachining), 0);

    // Paused before M00: the handler has returned, the slot is half cut.
    EXPECT_EQ(gRunState.runPaused, 1);
    EXPECT_EQ(gRunState.runMode, 1);
    EXPECT_EQ(gRunState.blinkPhase, 0);
    EXPECT_NE(gRunState.runTimerId, 0);
    EXPECT_TRUE(IsTimerArmed(window_, kRunTimer));
    // The tool has gone from X-5 to X20, so X10 is cut down to Z7 while X30, beyond the M00, is
    // still at the stock's top.
    EXPECT_EQ(HeightAt(10, 10), 7.0f);
    EXPECT_EQ(HeightAt(30, 10), kStockTop);

    // Two ticks of timer 5 blink the panes and do not resume.
    for (int phase : {1, 0}) {
        // Moving the clock on by 500 ms makes one timer message due. It is taken and dispatched by
        // hand, so the test sees the effect of a single tick: the phase goes from 0 to 1 and back
        // to 0.
        AdvanceFakeClock(500);
        QueuedMessage message;
        ASSERT_EQ(PeekAndRemoveMessage(&message), 1);
        ASSERT_EQ(message.message, Message::timer);
        ASSERT_EQ(message.wparam, kRunTimer);
        DispatchMessageRecord(message);
        EXPECT_EQ(gRunState.blinkPhase, phase);
        EXPECT_EQ(gRunState.runPaused, 1);
        EXPECT_EQ(QueuedMessageCount(), 0u);
    }
    EXPECT_EQ(HeightAt(30, 10), kStockTop);

    // GO posts the resume command of mode 1 and stops the timer.
    ASSERT_EQ(ResumePausedRun(window_), 1);
    EXPECT_FALSE(IsTimerArmed(window_, kRunTimer));
    EXPECT_EQ(gRunState.runTimerId, 0);
    QueuedMessage resume;
    ASSERT_EQ(PeekAndRemoveMessage(&resume), 1);
    EXPECT_EQ(resume.message, Message::command);
    // The commands of modes 1 to 5 follow each other directly, so the command of a mode is
    // kCmdVerifyReport plus the mode number, here 1.
    EXPECT_EQ(resume.wparam, uintptr_t(kCmdVerifyReport + 1));
    EXPECT_EQ(resume.lparam, 0);
    DispatchMessageRecord(resume);

    ExpectIdle();
    EXPECT_EQ(GridImage(), reference);
}

// Any of the four flags makes the handler leave without blinking. The message is sent directly, so
// the outcome does not depend on the clock.
TEST_F(RunControllerTest, TimerFiveWaitsForDragsAndForItself) {
    struct Case {
        const char* what;
        int wheelZoom, viewDrag, lightDrag, inTimer;
        int blinks;
    };
    const Case cases[] = {
        {"an ordinary tick", 0, 0, 0, 0, 1},       {"during a wheel zoom", 1, 0, 0, 0, 0},
        {"during a view drag", 0, 1, 0, 0, 0},     {"during a light drag", 0, 0, 1, 0, 0},
        {"inside its own handler", 0, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartClean();
        gRunState.stopMode = 1;
        Run(kM00Program, kCmdRealMachining);
        ASSERT_EQ(gRunState.runPaused, 1);
        gTimerInputState.wheelZoomActive = c.wheelZoom;
        gTimerInputState.viewDragActive = c.viewDrag;
        gTimerInputState.lightDragActive = c.lightDrag;
        gRunState.inRunTimer = c.inTimer;
        SendMessageTo(window_, Message::timer, kRunTimer, 0);
        EXPECT_EQ(gRunState.blinkPhase, c.blinks);
        // A handler entered a second time must leave the flag as it found it, since it belongs to
        // the call still going on; an ordinary tick lowers the flag again.
        EXPECT_EQ(gRunState.inRunTimer, c.inTimer);
        EXPECT_EQ(gRunState.runPaused, 1);
        EXPECT_EQ(QueuedMessageCount(), 0u);
        // The flags are lowered before the run is ended, so that nothing of this case reaches the
        // next one.
        gTimerInputState = TimerInputState{};
        gRunState.inRunTimer = 0;
        EXPECT_EQ(EndPausedRun(window_, 0), 1);
    }
}

TEST_F(RunControllerTest, TimerFiveReleasesAWaitWhenTheWaitFileIsGone) {
    const std::vector<uint8_t> reference = ReferenceGrid(kM00Program, kCmdRealMachining);
    const fs::path waitFile = folder_ / "wait0.txt";
    gControllerSettings.waitFiles = {waitFile.string()};
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before the run starts.
    std::ofstream(waitFile) << "wait\n";
    gRunState.stopMode = 1;
    Run(kM00Program, kCmdRealMachining);
    ASSERT_EQ(gRunState.runPaused, 1);
    // The wait is put onto an ordinary pause by hand; waitIndex 0 points at the one entry of
    // waitFiles.
    gRunState.waitActive = 1;
    gRunState.waitIndex = 0;

    // While the file is there the ticks only blink; GO is refused.
    SendMessageTo(window_, Message::timer, kRunTimer, 0);
    EXPECT_EQ(gRunState.waitActive, 1);
    EXPECT_EQ(gRunState.blinkPhase, 1);
    EXPECT_EQ(QueuedMessageCount(), 0u);
    // A refused GO returns 0 and leaves the timer armed. The timer has to go on, because its ticks
    // are what notices that the file has gone.
    EXPECT_EQ(ResumePausedRun(window_), 0);
    EXPECT_TRUE(IsTimerArmed(window_, kRunTimer));

    // Its deletion releases the run at the next tick.
    fs::remove(waitFile);
    // This tick finds the file missing, ends the wait, stops the timer and posts the resume
    // command of mode 1, as GO would have done.
    SendMessageTo(window_, Message::timer, kRunTimer, 0);
    EXPECT_EQ(gRunState.waitActive, 0);
    EXPECT_FALSE(IsTimerArmed(window_, kRunTimer));
    EXPECT_EQ(gRunState.runTimerId, 0);
    QueuedMessage resume;
    ASSERT_EQ(PeekAndRemoveMessage(&resume), 1);
    EXPECT_EQ(resume.message, Message::command);
    EXPECT_EQ(resume.wparam, uintptr_t(kCmdRealMachining));
    DispatchMessageRecord(resume);
    ExpectIdle();
    EXPECT_EQ(GridImage(), reference);
}

// A run command given during a pause continues the waiting run and does not start a new one. Moves
// before the pause carry mode 1, later ones the mode of the chosen command, and the grid matches
// an uninterrupted run.
TEST_F(RunControllerTest, APausedRunContinuesInTheModeOfTheChosenCommand) {
    struct Case {
        int command;
        int mode;
    };
    const Case cases[] = {{kCmdSkipMachining, 2}, {kCmdMachineAndShow, 3}, {kCmdOptimisingRun, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::vector<uint8_t> reference = ReferenceGrid(kM00Program, kCmdRealMachining);
        // Cleared after the reference run, so that the indices count the moves of the paused run
        // alone.
        gMoveLog = MoveLog{};
        gRunHooks.onMove = LogMove;
        gRunState.stopMode = 1;
        Run(kM00Program, kCmdRealMachining);
        ASSERT_EQ(gRunState.runPaused, 1);
        const size_t before = gMoveLog.modes.size();
        EXPECT_EQ(Command(c.command), 0);
        ExpectIdle();
        // Makes sure that moves were logged after the resume; without any, the loop below would
        // pass without having checked the new mode.
        ASSERT_GT(gMoveLog.modes.size(), before);
        for (size_t k = 0; k < gMoveLog.modes.size(); ++k)
            EXPECT_EQ(gMoveLog.modes[k], k < before ? 1 : c.mode) << k;
        EXPECT_EQ(GridImage(), reference);
        EXPECT_EQ(gRunState.optimizing, 0);
    }
}

// Stop mode 3 stops ahead of each block. With one move per block, the four pauses see 0, 1, 2 and
// 3 moves done, and the fourth GO makes the last move and ends the run.
TEST_F(RunControllerTest, SingleBlockPausesBeforeEveryBlock) {
    const std::vector<uint8_t> reference = ReferenceGrid(kSlotProgram, kCmdMachineAndShow);
    gRunState.stopMode = 3;
    Run(kSlotProgram, kCmdMachineAndShow);
    std::vector<int64_t> movesAtPauses;
    // The limit of 10 turns a run that pauses without end into a failed comparison instead of an
    // endless loop.
    while (gRunState.runPaused && movesAtPauses.size() < 10) {
        movesAtPauses.push_back(gRunCounters.moves);
        Go();
    }
    EXPECT_EQ(movesAtPauses, (std::vector<int64_t>{0, 1, 2, 3}));
    ExpectIdle();
    // The program has no end code: its last move is not made twice.
    EXPECT_EQ(gRunCounters.moves, 4);
    EXPECT_EQ(GridImage(), reference);
}

TEST_F(RunControllerTest, APausingInterferencePausesBeforeTheNextBlockAndGoClearsIt) {
    // A 10 mm end mill on a holder cone that starts 4 above the tip: the
    // plunge 5 deep puts the cone into the stock.
    DefineEndMill(3, 10.0f);
    ToolLengthRecord& length = gToolTable.lengths[3];
    length.kind = 2;
    const float values[6] = {50, 4, 2, 0, 0, 30};
    for (int i = 0; i < 6; ++i)
        length.values[i] = values[i];
    ASSERT_EQ(LoadTool(3), 1);
    gRunState.holderCheckMode = 4;
    // With the tip at Z5 the cone starts at Z9, which is 1 below the stock top at Z10, so the
    // holder touches material at the bottom of the plunge.
    EXPECT_EQ(Run("G0 X20. Y10. Z15.|G1 Z5. F100|G0 Z15.|X30.", kCmdMachineAndShow), 0);

    // The plunge is cut to its end and its entry written; the run waits
    // before the way up.
    ASSERT_EQ(gRunState.runPaused, 1);
    EXPECT_EQ(gRunCounters.interferenceEntries, 1);
    EXPECT_EQ(gToolPosition.z, 5.0);
    EXPECT_EQ(HeightAt(20, 10), 5.0f);
    // The rapid and the plunge are done. An interference does not break off the move in which it
    // is found; the pause comes ahead of the next block.
    EXPECT_EQ(gRunCounters.moves, 2);

    // GO clears the reasons: the rest of the program runs without a stop.
    Go();
    ExpectIdle();
    // The stop is counted once. If GO left the reason standing, the next block would pause again
    // and this would be 2. The alarm code stays 0, as an interference is no alarm.
    EXPECT_EQ(gRunCounters.stops, 1);
    EXPECT_EQ(gRunCounters.moves, 4);
    EXPECT_EQ(gRunState.alarmCode, 0);
    EXPECT_EQ(ReadText(folder_ / "interference.txt"),
              "<<< INTERFERENCE INFORMATION >>>\n--------------\nTAPER\n2:G1 Z5. F100\n");
}

// Sets the state directly, without a run. The normal engine uses 32773 plus the mode, so mode 3
// gives 32776; with fastRun set, modes 2 and 3 have commands of their own, 32881 and 32882.
TEST_F(RunControllerTest, TheResumeCommandFollowsTheModeAndTheEngine) {
    struct Case {
        int mode;
        int fastRun;
        int command;
    };
    const Case cases[] = {{1, 0, 32774}, {2, 0, 32775}, {3, 0, 32776}, {4, 0, 32777},
                          {5, 0, 32778}, {2, 1, 32881}, {3, 1, 32882}};
    for (const Case& c : cases) {
        gRunState.runMode = c.mode;
        gRunState.fastRun = c.fastRun;
        EXPECT_EQ(ResumeCommandOfRun(), c.command) << c.mode << "," << c.fastRun;
    }
}

// The key and the pane differ in two ways: the key is ignored during a wait where the pane ends
// it, and exit code -1 is set for the key with exitOnAbort but not for the pane.
TEST_F(RunControllerTest, EscEndOfAPausedRun) {
    struct Case {
        const char* what;
        int byEscKey;
        int waiting;
        int exitOnAbort;
        int ends;
        int exitCode;
    };
    const Case cases[] = {
        {"the Esc key while waiting does nothing", 1, 1, 1, 0, 0},
        {"the ESC pane ends the run and the wait", 0, 1, 1, 1, 0},
        {"the ESC pane", 0, 0, 1, 1, 0},
        {"the Esc key with exit on abort", 1, 0, 1, 1, -1},
        {"the Esc key", 1, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartClean();
        gRunState.exitOnAbort = c.exitOnAbort;
        gRunState.stopMode = 1;
        Run(kM00Program, kCmdRealMachining);
        ASSERT_EQ(gRunState.runPaused, 1);
        gRunState.waitActive = c.waiting;
        // Ending a paused run cuts nothing more, so the grid is compared with this copy after the
        // call in every case.
        const std::vector<uint8_t> paused = GridImage();

        EXPECT_EQ(EndPausedRun(window_, c.byEscKey), c.ends);
        if (c.ends) {
            ExpectIdle();
            EXPECT_EQ(gRunState.waitActive, 0);
        } else {
            EXPECT_EQ(gRunState.runPaused, 1);
            EXPECT_EQ(gRunState.runMode, 1);
            EXPECT_EQ(gRunState.waitActive, 1);
            EXPECT_TRUE(IsTimerArmed(window_, kRunTimer));
        }
        EXPECT_EQ(gRunState.exitCode, c.exitCode);
        EXPECT_EQ(GridImage(), paused);
        if (c.ends) {
            // The next run starts afresh and runs to its end.
            gRunState.stopMode = 0;
            // Runs the same program once more without a stop. X30 lies beyond the M00, so a height
            // of 7 there shows that the new run got past the place where the old one was ended.
            EXPECT_EQ(Command(kCmdMachineAndShow), 0);
            ExpectIdle();
            EXPECT_EQ(HeightAt(30, 10), 7.0f);
        }
    }
}

// --- Unattended runs -------------------------------------------------------------

TEST_F(RunControllerTest, UnattendedRunsPassTheirStops) {
    struct Case {
        const char* what;
        int stopMode;
        int batchLevel;
    };
    const Case cases[] = {
        {"M00, batch level 1", 1, 1},
        {"single block, batch level 3", 3, 3},
        {"M00, batch level 5 logs the stop", 1, 5},
        {"single block, batch level 7", 3, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> reference = ReferenceGrid(kM00Program, kCmdMachineAndShow);
        std::error_code ignored;
        // Every case has to find its own log, so one left by the case before is removed. The error
        // code keeps a missing file from throwing.
        fs::remove(folder_ / "velmor.log", ignored);
        gRunState.englishMode = 1;
        gRunState.stopMode = c.stopMode;
        gRunState.batchLevel = c.batchLevel;
        EXPECT_EQ(Run(kM00Program, kCmdMachineAndShow), 0);
        ExpectIdle();
        // The batch level lasts for one run and is back at -1 afterwards.
        EXPECT_EQ(gRunState.batchLevel, -1);
        EXPECT_GE(gRunCounters.passedStops, 1);
        EXPECT_EQ(GridImage(), reference);
        if (c.batchLevel >= 5) {
            ASSERT_NE(gRunLog.file, nullptr);
            // The log is still open after the run. Closing it first brings its buffered text to
            // disk before it is read.
            CloseRunLog();
            const std::string log = ReadText(folder_ / "velmor.log");
            EXPECT_NE(log.find("Stop at line 4 passed"), std::string::npos) << log;
        } else {
            EXPECT_EQ(gRunLog.file, nullptr);
        }
    }
}

// --- Stop requests of optimising runs ------------------------------------------

struct StopRequestHook {
    int atMove = 0;     // 1-based move that raises the request
    int watchPoint = 0; // 1: the watch point is cut, 0: stopAtNextBlock
    int moves = 0;
};

void RaiseStopRequest(void* context) {
    StopRequestHook& hook = *static_cast<StopRequestHook*>(context);
    // The count goes up before the comparison, so the request is raised exactly once, at the given
    // move.
    if (++hook.moves != hook.atMove) return;
    if (hook.watchPoint)
        gWatchPointCut = 1;
    else
        gRunState.stopAtNextBlock = 1;
}

// An optimising run does not pause, so it has to discard such a request itself. The last move is
// the hard case: no further block follows that could use the request up, and it would stop the
// next run at its start.
TEST_F(RunControllerTest, AStopRequestOfAnOptimisingRunDoesNotPauseTheNextRun) {
    struct Case {
        const char* what;
        int atMove;
        int watchPoint;
    };
    const Case cases[] = {
        {"stop request at the first move", 1, 0},
        {"stop request at the last move", 4, 0},
        {"watch point cut at the first move", 1, 1},
        {"watch point cut at the last move", 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartClean();
        // The optimised program is written into the test's own folder.
        gIniSettings.targetOptNcDir = folder_.string();
        StopRequestHook hook{c.atMove, c.watchPoint, 0};
        gRunHooks.onMove = RaiseStopRequest;
        gRunHooks.context = &hook;
        EXPECT_EQ(Run(kSlotProgram, kCmdOptimisingRun), 0);
        ExpectIdle();
        EXPECT_EQ(hook.moves, 4);
        // The hook holds a pointer to a local of this loop turn and would also raise a request in
        // the second run, so it is removed before that run starts.
        gRunHooks = RunHooks{};

        EXPECT_EQ(Command(kCmdMachineAndShow), 0);
        ExpectIdle();
        // No stop and four moves mean that the second run went through in one go.
        EXPECT_EQ(gRunCounters.stops, 0);
        EXPECT_EQ(gRunCounters.moves, 4);
    }
}

// --- Steps ---------------------------------------------------------------------------

TEST_F(RunControllerTest, MovesAreSteppedByTheMovePitch) {
    // Used as the end X of a case whose end is not compared. It switches off the check of Y and Z
    // too, and no case really ends at X-1.
    constexpr double kNoCheck = -1.0;
    struct Case {
        const char* what;
        Vec3 start;
        const char* block;
        int ignoreG00;
        int64_t positions;
        int64_t moves;
        Vec3 end; // x kNoCheck: not checked
    };
    const Case cases[] = {
        {"exactly three pitches", {5, 10, 5}, "G1 X8. F100", 0, 3, 1, {8, 10, 5}},
        {"a little more than three", {5, 10, 5}, "G1 X8.0001 F100", 0, 4, 1, {8.0001, 10, 5}},
        {"shorter than the tolerance", {5, 10, 5}, "G1 X5.0004 F100", 0, 0, 1, {5.0004, 10, 5}},
        {"above the stock top", {5, 10, 11}, "G1 X8. F100", 0, 0, 1, {8, 10, 11}},
        {"down, above the stock top", {5, 10, 15}, "G1 Z11. F100", 0, 0, 1, {5, 10, 11}},
        {"up inside the material", {5, 10, 5}, "G1 Z8. F100", 0, 0, 1, {5, 10, 8}},
        {"a rapid inside the material", {5, 10, 5}, "G0 X8.", 0, 3, 1, {8, 10, 5}},
        {"a rapid with IGNORE G00", {5, 10, 5}, "G0 X8.", 1, 0, 1, {8, 10, 5}},
        {"G92", {5, 10, 5}, "G92 X0. Y0. Z0.", 0, 0, 0, {kNoCheck, 0, 0}},
        {"G68", {5, 10, 5}, "G68 X0. Y0. R45.", 0, 0, 0, {5, 10, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartClean();
        gIniSettings.movePitch = 1.0;
        gIniSettings.ignoreG00 = c.ignoreG00;
        // The tool is placed in the stock directly, without cutting its way there, so each case
        // starts with an untouched grid.
        gToolPosition = c.start;
        const std::vector<uint8_t> fresh = GridImage();
        EXPECT_EQ(Run(c.block, kCmdMachineAndShow), 0);
        ExpectIdle();
        EXPECT_EQ(gRunCounters.positions, c.positions);
        EXPECT_EQ(gRunCounters.moves, c.moves);
        // No position has to mean no change at all, not even at the place where the tool stands.
        if (c.positions == 0) {
            EXPECT_EQ(GridImage(), fresh);
        }
        if (c.end.x != kNoCheck) {
            EXPECT_NEAR(gToolPosition.x, c.end.x, 1e-9);
            EXPECT_NEAR(gToolPosition.y, c.end.y, 1e-9);
            EXPECT_NEAR(gToolPosition.z, c.end.z, 1e-9);
        }
    }
}

// --- Tool changes ----------------------------------------------------------------

TEST_F(RunControllerTest, ToolChangesByTheMachinesChangeType) {
    struct Case {
        const char* what;
        int type;
        const char* blocks;
        std::vector<int> active; // the active tool at each move
        std::vector<int> panel;  // PanelToolNumber at each move
        int changes;
    };
    const Case cases[] = {
        {"DIRECT loads at the T word",
         kToolChangeDirect,
         "T5|G1 X1. F100|T7|G1 X2.",
         {5, 7},
         {5, 7},
         2},
        {"WAIT selects at T and loads at M06",
         kToolChangeWait,
         "T5|G1 X1. F100|M06|G1 X2.",
         {1, 5},
         {5, 5},
         1},
        {"WAIT2 loads the selected tool and selects the new one",
         kToolChangeWait2,
         "T5|G1 X1. F100|M06 T7|G1 X2.",
         {1, 5},
         {5, 7},
         1},
        {"an undefined tool is ignored", kToolChangeDirect, "T9|G1 X1. F100", {1}, {1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartClean();
        gMachineSettings.toolChangeType = c.type;
        gMoveLog = MoveLog{};
        gRunHooks.onMove = LogMove;
        EXPECT_EQ(Run(c.blocks, kCmdMachineAndShow), 0);
        ExpectIdle();
        EXPECT_EQ(gMoveLog.activeTools, c.active);
        EXPECT_EQ(gMoveLog.panelTools, c.panel);
        // Counts loads, not T words: the DIRECT case has two, the two waiting types have one each,
        // and an undefined tool has none.
        EXPECT_EQ(gRunCounters.toolChanges, c.changes);
    }
}

// --- Path displays -----------------------------------------------------------------

TEST_F(RunControllerTest, PathDisplaysCutNothingAndKeepTheUndoCopy) {
    for (int command : {kCmdToolTipPath, kCmdControlPointPath}) {
        SCOPED_TRACE(command);
        StartClean();
        // A first slot makes the grid and its undo copy differ.
        Run("G0 X5. Y5. Z15.|G1 Z7. F100|X35.|G0 Z15.", kCmdMachineAndShow);
        const std::vector<uint8_t> grid = GridImage();
        const std::vector<float> undo = UndoHeights();
        // Ensures that grid and undo copy really differ. If they were equal, a path display that
        // copied one over the other would go unnoticed in the checks below.
        ASSERT_NE(std::vector<float>(gWorkpieceGrid.heights,
                                     gWorkpieceGrid.heights + gWorkpieceGrid.cellCount),
                  undo);
        const Vec3 start = gToolPosition;

        EXPECT_EQ(Run(kSlotProgram, command), 0);
        ExpectIdle();
        // All four moves are followed for the drawing while no position is cut.
        EXPECT_EQ(gRunCounters.moves, 4);
        EXPECT_EQ(gRunCounters.positions, 0);
        EXPECT_EQ(GridImage(), grid);
        EXPECT_EQ(UndoHeights(), undo);
        // The tool goes back to where the run started.
        EXPECT_EQ(gToolPosition.x, start.x);
        EXPECT_EQ(gToolPosition.y, start.y);
        EXPECT_EQ(gToolPosition.z, start.z);
    }
}

// --- End steps ----------------------------------------------------------------------

TEST_F(RunControllerTest, AProgramWithoutItsStartCodeEndsWithAlarm103) {
    struct Case {
        int english;
        int batchLevel; // 5: the run log is open for the run and takes the alarm
    };
    const Case cases[] = {{0, -1}, {1, -1}, {1, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.english) + "," + std::to_string(c.batchLevel));
        StartClean();
        std::error_code ignored;
        fs::remove(folder_ / "velmor.log", ignored);
        gRunState.englishMode = c.english;
        gRunState.batchLevel = c.batchLevel;
        gControllerSettings.endOfRecord = '%';
        EXPECT_EQ(Run(kSlotProgram, kCmdMachineAndShow), 0);
        ExpectIdle();
        EXPECT_EQ(gRunState.alarmCode, kNcAlarmBase + kNcErrorStartCode);
        EXPECT_EQ(gRunCounters.moves, 0);
        std::string text;
        ASSERT_EQ(FormatAlarmText(kNcAlarmBase + kNcErrorStartCode, c.english, 0, text), 1);
        // A user gets a box with the alarm as its caption and the program's path as its text. With
        // the log open for the run no box may appear, as nobody would be there to close it.
        if (c.batchLevel < 5) {
            ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
            EXPECT_EQ(gMessageBoxLog.shown[0].caption, text);
            EXPECT_EQ(gMessageBoxLog.shown[0].text, path_);
        } else {
            EXPECT_TRUE(gMessageBoxLog.shown.empty());
            std::string logged;
            // The form with the third argument 1 is the one the run log contains.
            ASSERT_EQ(FormatAlarmText(kNcAlarmBase + kNcErrorStartCode, c.english, 1, logged), 1);
            CloseRunLog();
            const std::string log = ReadText(folder_ / "velmor.log");
            EXPECT_NE(log.find(logged), std::string::npos) << log;
        }
    }
}

struct StopHook {
    // Counted from 1. With 0 the hook never fires, since the count is raised before it is
    // compared.
    int atMove = 0;
    int moves = 0;
};

// Asks for a stop before the next block at the given move.
void RequestStopAt(void* context) {
    StopHook& hook = *static_cast<StopHook*>(context);
    if (++hook.moves == hook.atMove) gRunState.stopAtNextBlock = 1;
}

struct EscapeHook {
    WindowHandle window = kNoWindow;
    int atMove = 0;
    int moves = 0;
};

// Brings the window to the front first, because the key counts only then. The key stays down after
// the hook, so a test has to release it before the next run.
void PressEscape(void* context) {
    EscapeHook& hook = *static_cast<EscapeHook*>(context);
    if (++hook.moves != hook.atMove) return;
    SetForegroundWindowRecord(hook.window);
    SetKeyDown(kKeyEscape, 1);
}

// The third move goes from X5 to X35 in steps of 0.5, and the hook acts before its first step.
// Modes 1 and 3 notice the key at X5.5 and leave X20 uncut; mode 2 looks at the end of the move,
// so the slot is finished.
TEST_F(RunControllerTest, TheEscKeyAbortsWhereTheToolIs) {
    struct Case {
        int command;
        double abortX; // where the Esc key is seen along the slot from X5 to X35
        float heightAtX20;
    };
    const Case cases[] = {
        {kCmdRealMachining, 5.5, kStockTop}, // after the first step
        {kCmdSkipMachining, 35.0, 7.0f},     // mode 2 polls at the move's last step only
        {kCmdMachineAndShow, 5.5, kStockTop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        StartClean();
        gRunState.exitOnAbort = 1;
        EscapeHook hook{window_, 3, 0};
        gRunHooks.onMove = PressEscape;
        gRunHooks.context = &hook;
        EXPECT_EQ(Run(kSlotProgram, c.command), 0);
        ExpectIdle();
        EXPECT_EQ(hook.moves, 3);
        EXPECT_NEAR(gRunState.abortPosition.x, c.abortX, 1e-9);
        EXPECT_NEAR(gRunState.abortPosition.y, 10.0, 1e-9);
        EXPECT_NEAR(gRunState.abortPosition.z, 7.0, 1e-9);
        // After an abort the tool is back at its place before the run, 0, 0, 50; where it really
        // stopped is kept in abortPosition.
        EXPECT_EQ(gToolPosition.x, 0.0);
        EXPECT_EQ(gToolPosition.y, 0.0);
        EXPECT_EQ(gToolPosition.z, 50.0);
        EXPECT_EQ(gRunState.exitCode, -1);
        EXPECT_EQ(HeightAt(20, 10), c.heightAtX20);
        EXPECT_EQ(gMessageBoxLog.shown.size(), 0u);
        // A key still down would abort the next case at once.
        SetKeyDown(kKeyEscape, 0);
    }
}

// Positions cut together: an Esc abort among waiting positions leaves the
// grid, the abort position and the counts of the run cut one position at a
// time, and so does a pause before a block that is resumed.
TEST_F(RunControllerTest, BatchesEndAndPauseWhereSinglePositionsDo) {
    constexpr const char* kProgram =
        "G0 X5. Y10. Z15.|G1 Z7. F100|X35.|Y14.|X5.|G0 Z15.|G0 X20. Y5.|G1 Z6.|X30.|G0 Z15.";
    struct Outcome {
        std::vector<uint8_t> grid;
        Vec3 abortPosition;
        int64_t positions = 0, together = 0;
        int stops = 0;
        int64_t takenDuringCut = 0;
    };
    // Runs the program once with the given batch size and at most one disturbance, resumes any
    // pause, and returns what must not depend on the batch size, along with the counts that show
    // whether batching took place.
    auto runWith = [&](int batch, int takeDuringCut, int escapeAtMove, int stopAtMove) {
        StartClean();
        gRunHooks.positionsPerBatch = batch;
        gRunHooks.takeDuringCut = takeDuringCut;
        EscapeHook escape{window_, escapeAtMove, 0};
        StopHook stop{stopAtMove, 0};
        if (escapeAtMove > 0) {
            gRunHooks.onMove = PressEscape;
            gRunHooks.context = &escape;
        } else if (stopAtMove > 0) {
            gRunHooks.onMove = RequestStopAt;
            gRunHooks.context = &stop;
        }
        Run(kProgram, kCmdMachineAndShow);
        SetKeyDown(kKeyEscape, 0);
        int resumes = 0;
        // At most four resumes, so a run that keeps pausing fails in ExpectIdle instead of looping
        // for ever.
        while (gRunState.runPaused && resumes++ < 4) {
            gRunHooks.onMove = nullptr;
            Go();
        }
        ExpectIdle();
        // The values are matched to the fields of Outcome by position; a field added or moved
        // there has to be followed here.
        Outcome out{GridImage(), gRunState.abortPosition, gRunCounters.positions,
                    gRunCounters.positionsCutTogether, gRunCounters.stops,
                    gRunCounters.positionsTakenDuringCut};
        // The hooks point at locals of this lambda and have to be gone before it returns.
        gRunHooks = RunHooks{};
        return out;
    };
    struct Case {
        const char* what;
        int escapeAtMove, stopAtMove;
    };
    const Case cases[] = {
        {"Esc in the fourth move", 4, 0},
        {"Esc in the eighth move", 8, 0},
        {"a pause before the sixth block, resumed", 0, 5},
        {"no stop", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The run cutting one position at a time is the measure for all batched ones, and the zero
        // below confirms that it cut nothing together.
        const Outcome single = runWith(1, 1, c.escapeAtMove, c.stopAtMove);
        EXPECT_EQ(single.together, 0);
        if (c.stopAtMove > 0) {
            EXPECT_EQ(single.stops, 1);
        }
        // Batches of 5 are taken while the next batch is cut, or before it.
        const int runs[][2] = {{256, 1}, {5, 1}, {5, 0}};
        for (const auto& run : runs) {
            SCOPED_TRACE("batches of " + std::to_string(run[0]) +
                         (run[1] ? ", taken during the next cut" : ""));
            const Outcome batched = runWith(run[0], run[1], c.escapeAtMove, c.stopAtMove);
            // Shows that batching really happened; otherwise the comparisons below would set one
            // single-position run against another.
            EXPECT_GT(batched.together, 0);
            if (run[0] == 5) {
                // Checked for batches of 5 alone: positions are taken during a cut exactly when
                // the hook allows it.
                EXPECT_EQ(batched.takenDuringCut > 0, run[1] == 1);
            }
            EXPECT_TRUE(batched.grid == single.grid);
            EXPECT_EQ(batched.positions, single.positions);
            EXPECT_EQ(batched.stops, single.stops);
            EXPECT_EQ(batched.abortPosition.x, single.abortPosition.x);
            EXPECT_EQ(batched.abortPosition.y, single.abortPosition.y);
            EXPECT_EQ(batched.abortPosition.z, single.abortPosition.z);
        }
    }
}

// The key is down for the whole run, but no window is in front, so the slot is cut to its end and
// the tool stays at the program's last position.
TEST_F(RunControllerTest, TheEscKeyCountsOnlyWithTheWindowInFront) {
    SetKeyDown(kKeyEscape, 1);
    SetForegroundWindowRecord(kNoWindow);
    EXPECT_EQ(Run(kSlotProgram, kCmdMachineAndShow), 0);
    ExpectIdle();
    EXPECT_EQ(HeightAt(20, 10), 7.0f);
    EXPECT_EQ(gToolPosition.z, 15.0);
}

// Esc tapped between two looks of the run: down and up again before it polls.
void TapEscape(void* context) {
    // When the run next looks, the key is up again. The run can notice the press only if it was
    // remembered, not from the key's present state.
    EscapeHook& hook = *static_cast<EscapeHook*>(context);
    if (++hook.moves != hook.atMove) return;
    SetForegroundWindowRecord(hook.window);
    SetKeyDown(kKeyEscape, 1);
    SetKeyDown(kKeyEscape, 0);
}

// A remembered press is discarded when a run starts, so an old one cannot stop a new run. Tapped
// during the third move, it stops the run at X5.5, the same place as a key held down.
TEST_F(RunControllerTest, AnEscTappedBeforeTheRunIsForgottenAndOneTappedDuringItStopsIt) {
    SetForegroundWindowRecord(window_);
    SetKeyDown(kKeyEscape, 1);
    SetKeyDown(kKeyEscape, 0);
    EXPECT_EQ(Run(kSlotProgram, kCmdMachineAndShow), 0);
    ExpectIdle();
    EXPECT_EQ(gToolPosition.x, 35.0); // ran to its end
    EXPECT_EQ(gRunState.exitCode, 0);

    StartClean();
    gRunState.exitOnAbort = 1;
    EscapeHook hook{window_, 3, 0};
    gRunHooks.onMove = TapEscape;
    gRunHooks.context = &hook;
    EXPECT_EQ(Run(kSlotProgram, kCmdRealMachining), 0);
    ExpectIdle();
    EXPECT_EQ(gRunState.exitCode, -1);
    EXPECT_NEAR(gRunState.abortPosition.x, 5.5, 1e-9);
}

// The opposite of an abort: after a clean end the tool stays at the program's last position and
// does not go back to its start.
TEST_F(RunControllerTest, ACleanRunLeavesTheToolAtItsLastPosition) {
    EXPECT_EQ(Run(kSlotProgram, kCmdMachineAndShow), 0);
    ExpectIdle();
    EXPECT_EQ(gRunState.alarmCode, 0);
    EXPECT_EQ(gToolPosition.x, 35.0);
    EXPECT_EQ(gToolPosition.y, 10.0);
    EXPECT_EQ(gToolPosition.z, 15.0);
    EXPECT_EQ(gMessageBoxLog.shown.size(), 0u);
}

// --- Sounds -----------------------------------------------------------------------------

TEST_F(RunControllerTest, SoundsFollowWhatTheToolDoes) {
    // A rapid and a feed in the air, a plunge into the stock, a cut, a tool
    // change and the way out.
    constexpr const char* kBlocks = "G0 X5. Y10. Z15.|G1 X6. F100|Z7.|X8.|T2 M06|G0 Z15.";
    // A sound call comes with a change of state, not with every block: X8 goes on cutting after Z7
    // and adds no entry. The rapid and the feed in the air are different states, hence two equal
    // entries at the beginning.
    const std::vector<std::pair<std::string, int>> attended = {
        {"aircut1", kSoundLooping},  // the rapid leaves the start's cutting state
        {"aircut1", kSoundLooping},  // the feed in the air
        {"cutting1", kSoundLooping}, // the first material
        {"", kSoundToEnd},           // the tool change
        {"toolchg", kSoundToEnd},    {"aircut1", kSoundLooping}, {"", kSoundToEnd}, // the clean end
        {"toolchg", kSoundToEnd},
    };
    struct Case {
        int command;
        std::vector<std::pair<std::string, int>> sounds;
    };
    // The same blocks call for the same sounds in modes 1 and 2, while mode 3 stays silent
    // although sound is switched on.
    const Case cases[] = {
        {kCmdRealMachining, attended}, {kCmdSkipMachining, attended}, {kCmdMachineAndShow, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        StartClean();
        gIniSettings.sound = 1;
        EXPECT_EQ(Run(kBlocks, c.command), 0);
        ExpectIdle();
        std::vector<std::pair<std::string, int>> sounds;
        for (const SoundCall& call : SoundCalls())
            sounds.emplace_back(call.name, call.how);
        EXPECT_EQ(sounds, c.sounds);
        // The state has to be reset at the end, or the next run would compare its first move with
        // the last one of this run.
        EXPECT_EQ(gRunState.cutSoundState, 0);
    }
}

// --- Required dimensions ---------------------------------------------------------------

TEST_F(RunControllerTest, TheRequiredDimensionFileOpensOnlyForAnAttendedRun) {
    struct Case {
        const char* what;
        int batchLevel;
        int noOpenOutputs;
        int endFromPause; // 1: paused at M00 and ended by the ESC pane
        int opened;
    };
    const Case cases[] = {
        {"an interactive run", -1, 0, 0, 1},
        {"a run ended from its pause", -1, 0, 1, 1},
        {"the run log open for the run", 5, 0, 0, 0},
        {"the command line forbids opening", -1, 1, 0, 0},
        {"ended from its pause, opening forbidden", -1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartClean();
        gOpened.clear();
        gReportServices.openWithShell = RecordOpen;
        gRunState.holderCheckMode = 1;
        gRunState.englishMode = 1;
        gRunState.batchLevel = c.batchLevel;
        gCommandLineRequest.noOpenOutputs = c.noOpenOutputs;
        if (c.endFromPause) gRunState.stopMode = 1;
        Run(kM00Program, kCmdMachineAndShow);
        if (c.endFromPause) {
            ASSERT_EQ(gRunState.runPaused, 1);
            EXPECT_EQ(EndPausedRun(window_, 0), 1);
        }
        ExpectIdle();
        // The handle is gone by the end of the run, so the text read below is complete.
        EXPECT_EQ(gRequiredDimensionFile.file, nullptr);
        const fs::path file = folder_ / "length.txt";
        EXPECT_EQ(gRequiredDimensionFile.path, file.string());
        const std::vector<std::string> lines = Lines(ReadText(file));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], path_);
        if (c.opened) {
            EXPECT_EQ(gOpened, std::vector<std::string>{file.string()});
        } else {
            EXPECT_TRUE(gOpened.empty());
        }
        // The case with batch level 5 leaves the run log open, so it is closed before the next
        // turn.
        CloseRunLog();
    }
}

// --- Limit report ------------------------------------------------------------------------

TEST_F(RunControllerTest, LimitKind11WritesALinePerExceedingPosition) {
    struct Case {
        const char* what;
        float limit;
        std::vector<std::string> prefixes; // of the lines, before the measure
    };
    const Case cases[] = {
        {"every step above the limit",
         1e-6f,
         {"1:X6.000000Y10.000000Z7.000000:", "1:X7.000000Y10.000000Z7.000000:",
          "1:X8.000000Y10.000000Z7.000000:"}},
        {"no step above the limit", 1e9f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartClean();
        gOpened.clear();
        gReportServices.openWithShell = RecordOpen;
        gIniSettings.movePitch = 1.0;
        ToolLimitKind& limit = gToolTable.limitKinds[1];
        limit.kind = 11;
        for (float& l : limit.limits)
            l = c.limit;
        gToolPosition = Vec3{5, 10, 7};
        EXPECT_EQ(Run("G1 X8. F100", kCmdMachineAndShow), 0);
        ExpectIdle();
        EXPECT_EQ(gRunCounters.positions, 3);
        const std::vector<std::string> lines = Lines(ReadText(folder_ / "limitp.txt"));
        // Has to stop the test on a mismatch, because the loop below uses the same index for the
        // expected prefixes.
        ASSERT_EQ(lines.size(), c.prefixes.size());
        for (size_t k = 0; k < lines.size(); ++k) {
            const std::string& line = lines[k];
            EXPECT_EQ(line.rfind(c.prefixes[k], 0), 0u) << line;
            const std::string tail = line.substr(line.size() - 3);
            EXPECT_TRUE(tail == "(V)" || tail == "(U)" || tail == "(D)" || tail == "(A)") << line;
            // Conversion starts right behind the prefix and ends at the bracket, so it yields the
            // measure alone.
            const double measure = std::atof(line.c_str() + c.prefixes[k].size());
            EXPECT_GT(measure, c.limit) << line;
        }
        if (c.prefixes.empty()) {
            EXPECT_TRUE(gOpened.empty());
        } else {
            // The report is handed over by its bare name, unlike the required-dimension file,
            // which goes with its full path. With no line written, nothing is opened.
            EXPECT_EQ(gOpened, std::vector<std::string>{"limitp.txt"});
        }
    }
}

// With limits this small the first cut position already exceeds them. The run goes on to X7 and
// X8, but the place kept is X6 and not the last position.
TEST_F(RunControllerTest, AnOverloadKeepsItsToolAndPlace) {
    StartClean();
    gIniSettings.movePitch = 1.0;
    ToolLimitKind& limit = gToolTable.limitKinds[1];
    limit.kind = 1;
    for (float& l : limit.limits)
        l = 1e-6f;
    gToolPosition = Vec3{5, 10, 7};
    Run("G1 X8. F100", kCmdMachineAndShow);
    EXPECT_EQ(gInterferenceExtremes.interferenceTool, gActiveTool.toolNumber);
    const double* at = gInterferenceDistances.interferencePosition;
    EXPECT_EQ(at[0], 6.0);
    EXPECT_EQ(at[1], 10.0);
    EXPECT_EQ(at[2], 7.0);
}

// --- Refusals --------------------------------------------------------------------------------

TEST_F(RunControllerTest, ARunIsRefusedWithoutAMovePitchOrAProgram) {
    struct Case {
        const char* what;
        double pitch;
        int programExists;
        int english;
        const char* text;
    };
    const Case cases[] = {
        {"a move pitch of 0", 0.0, 1, 1, "PITCH(MOVE) must be above 0."},
        {"a negative move pitch", -0.5, 1, 1, "PITCH(MOVE) must be above 0."},
        {"a missing program", 0.5, 0, 1, "The NC data does not exist."},
        {"a missing program in Japanese", 0.5, 0, 0, "NCデータが存在しません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartClean();
        gRunState.englishMode = c.english;
        gIniSettings.movePitch = c.pitch;
        WriteProgram(kSlotProgram);
        if (!c.programExists) {
            // The path stays set while its file is gone, so the refusal is about the missing file
            // and not about an empty path.
            fs::remove(path_);
            gNcProgramPath = path_;
        }
        const std::vector<uint8_t> grid = GridImage();
        const std::vector<float> undo = UndoHeights();
        EXPECT_EQ(Command(kCmdRealMachining), kCommandFailed);
        ExpectIdle();
        ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
        EXPECT_EQ(gMessageBoxLog.shown[0].text, c.text);
        EXPECT_EQ(gRunCounters.positions, 0);
        EXPECT_EQ(gRunCounters.moves, 0);
        EXPECT_EQ(GridImage(), grid);
        EXPECT_EQ(UndoHeights(), undo);
        EXPECT_EQ(gToolPosition.z, 50.0);
        EXPECT_FALSE(IsTimerArmed(window_, kRunTimer));
    }
}

// This refusal comes after the run has begun, and the command returns kNotActive instead of
// kCommandFailed. Even so nothing may have been cut, and the box shows the same text that is kept
// in gCommandFailure.
TEST_F(RunControllerTest, RunsThatCannotGoOnAreRefusedWithoutCuttingAndSaySo) {
    struct Case {
        const char* what;
        const char* program;
        void (*set)();
        const char* said;
    };
    const Case cases[] = {
        // A grid without undo copies whose start surface is lost before the
        // scribing tool's first move.
        {"a scribing tool without its start surface", kSlotProgram,
         [] {
             // A scribing tool needs the surface as it was at the start. Without undo copies there
             // is no second source for it, so dropping the special cutters' data at the first move
             // leaves the run without that surface.
             gActiveTool.tool.type = kToolScribing;
             gWorkpieceGrid.keepUndo = 0;
             gRunHooks.onMove = [](void*) { ResetSpecialCutters(); };
         },
         "needs the surface of the run's start, which could not be kept (line 1)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartClean();
        gRunState.englishMode = 1;
        WriteProgram(c.program);
        // Applied after StartClean and the program, so that neither can undo it, and before the
        // grid is copied for the comparison.
        c.set();
        const std::vector<uint8_t> grid = GridImage();
        EXPECT_EQ(Command(kCmdMachineAndShow), kNotActive);
        EXPECT_NE(gCommandFailure.english.find(c.said), std::string::npos)
            << gCommandFailure.english;
        ExpectIdle();
        // A user running it is told at once.
        ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
        EXPECT_EQ(gMessageBoxLog.shown[0].text, gCommandFailure.english);
        EXPECT_EQ(gRunCounters.positions, 0);
        EXPECT_EQ(GridImage(), grid);
        gReaderPluginIndex = -1;
    }
}

} // namespace

namespace {

// With drawing on, dialog 227 decides: Cancel leaves the stock alone and OK runs. With drawing off
// nobody can answer, so the run starts without asking. The command returns 0 in all three cases,
// so the effects have to be checked.
TEST_F(RunControllerTest, TheOptimisingRunAsksItsDialogOnlyWithDrawingOn) {
    struct Case {
        const char* what;
        int noDisplay;
        int answer;
        int asked;
        int runs;
    };
    const Case cases[] = {
        {"drawing on, Cancel", 0, 0, 1, 0},
        {"drawing on, OK", 0, 1, 1, 1},
        {"drawing off", 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartClean();
        gRunState.noDisplay = c.noDisplay;
        ResetDialogs();
        // In the case with drawing off the scripted answer is Cancel and must stay unused; a
        // dialog shown by mistake would stop the run and fail the checks.
        ScriptDialog(
            {227, {{DialogActionKind::click, c.answer ? kDialogOk : kDialogCancel, "", 0}}});
        // Emptied first, so that a path found afterwards can only come from this run's output.
        gOptimizedNcWriter.ncPath.clear();
        WriteProgram(kSlotProgram);
        const std::vector<uint8_t> grid = GridImage();
        EXPECT_EQ(Command(kCmdOptimisingRun), 0);
        ExpectIdle();
        EXPECT_EQ(ShownDialogs().size(), size_t(c.asked));
        // Positions, grid and output path are three separate signs of a run, and all have to agree
        // with the expected value.
        EXPECT_EQ(gRunCounters.positions > 0, c.runs == 1);
        EXPECT_EQ(GridImage() != grid, c.runs == 1);
        EXPECT_EQ(!gOptimizedNcWriter.ncPath.empty(), c.runs == 1);
    }
}

} // namespace
