// The batch driver: the commands a recording main window receives for a
// command line, in order, and how the batch ends (the run log, the exit code).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "shell/command_dispatch.h"
#include "shell_test_support.h"

namespace {

using shell_test::InFolder;

// What the recording window answers and what it saw.
struct Script {
    // The case tables below fill this struct by position, so the field order matters: {0, 0, 5,
    // true} means runAlarm 5 and runAborts true. A field put in the middle would shift the meaning
    // of the later values.
    intptr_t loadAnswer = 0;  // 1: the command line's workpiece file does not open
    int selectError = 0;      // NcErrorCode after the NC selection
    int runAlarm = 0;         // alarmCode after a run
    bool runAborts = false;   // the run calls NoteRunAborted
    bool runOpensLog = false; // the run opens the run log for itself
    intptr_t runAnswer = 0;   // kNotActive or kCommandFailed: the run did not work
    intptr_t operationAnswer = 0;
    intptr_t saveAnswer = 0;
};

// The ids that BatchWindow answers with operationAnswer. An operation whose id is not listed here
// gets 0 from the window, so a scripted operation failure would have no effect on it.
bool IsOperationCommand(int id) {
    return id == 32788 || id == 32789 || id == 32790 || id == 32820 || id == 32826 || id == 32827 ||
           id == 32893 || id == 32895;
}

// The answer of a command of the script, with a reason when it did not work.
intptr_t Answer(intptr_t answer, const char* what) {
    // Zero returns before NoteCommandFailure, so a command that works leaves no reason behind.
    if (answer == 0) return 0;
    return NoteCommandFailure(answer, std::string(what) + " did not work.", what);
}

// BatchWindow is a plain function without access to the fixture, so its script and its record are
// globals. Prepare puts both back to their start state.
Script gScript;
std::string gSeen;

// The ids that get the scripted run behaviour: log, alarm, abort and answer. Both ranges include
// their ends, so 32774 to 32776 and 32941 to 32943 count as runs.
bool IsRunCommand(int id) {
    return (id >= 32774 && id <= 32776) || id == 32831 || id == 32881 || id == 32882 ||
           (id >= 32941 && id <= 32943);
}

// Stands in for the main window: it records each command, destroy and paint message in gSeen and
// answers from gScript. Other messages get 0 and leave no trace. Commands outside the cases below,
// such as the report 32773, are recorded and answered with 0.
intptr_t BatchWindow(WindowHandle, Message message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case Message::command: {
        const int id = int(wparam);
        // An entry is the id, the lparam in brackets and a space: 32786 with lparam 2 becomes
        // "32786(2) ". The expected strings of the tests depend on this form.
        gSeen += std::to_string(id) + "(" + std::to_string(lparam) + ") ";
        // A positive answer goes back as it is, without a noted reason, and the log then has the
        // batch's own text, "The Work data cannot". A negative one goes through Answer, and the
        // log has "The load did not work."
        if (id == 32784)
            return gScript.loadAnswer < 0 ? Answer(gScript.loadAnswer, "The load")
                                          : gScript.loadAnswer;
        // The selection reports its error through this global while the command itself still
        // answers 0. A selectError of 0 also clears the code of an earlier selection.
        if (id == 32771) gNcErrorCode = gScript.selectError;
        if (IsRunCommand(id)) {
            // Writes the stamp and the program path without a line end and leaves the log open, so
            // the batch has to finish the line and close the file.
            if (gScript.runOpensLog) {
                OpenRunLog();
                WriteLogStamp(gNcProgramPath.c_str());
                gRunLog.openForRun = 1;
            }
            // Set on every run, so a script without an alarm also clears one left from before.
            gRunState.alarmCode = gScript.runAlarm;
            if (gScript.runAborts) NoteRunAborted();
            return Answer(gScript.runAnswer, "The run");
        }
        if (IsOperationCommand(id)) return Answer(gScript.operationAnswer, "The operation");
        if (id == 32786) return Answer(gScript.saveAnswer, "The save");
        return 0;
    }
    case Message::destroy:
        gSeen += "destroy ";
        return 0;
    case Message::paint:
        gSeen += "paint ";
        return 0;
    default:
        return 0;
    }
}

class BatchDriverTest : public ::testing::Test {
  protected:
    // The program file is written once per test. The loops that call ResetAll and Prepare for each
    // case rely on it staying in the fixture's folder.
    void SetUp() override {
        shell_test::ResetAll();
        shell_test::WriteFile(folder.File("prog.nc"), "G0X0\n");
        Prepare();
    }
    void TearDown() override { shell_test::ResetAll(); }
    // Call it after ResetAll, because it fills in global state, and before setting gScript,
    // because it puts the script back to its defaults.
    void Prepare() {
        gScript = Script{};
        gSeen.clear();
        // The expected log and message texts are the English ones.
        gRunState.englishMode = 1;
        // Sends the run log to the test folder, where Log reads velmor.log.
        gIniSettings.targetLogDir = folder.path;
        gMainWindowHandles.mainWindow = CreateWindowRecord("VELMOR", "", BatchWindow);
    }
    // Parses the line and runs the batch step; returns what the window saw.
    std::string Run(const std::string& line) {
        ParseCommandLine(InFolder(line, folder.path).c_str());
        // Parsing only marks the batch as pending; the commands go out in the step below. One call
        // of that step sends the whole sequence, up to destroy where the batch ends the program.
        EXPECT_EQ(gCommandLineRequest.batchStartPending, 1);
        RunNextBatchStep();
        std::string seen = gSeen;
        // Drops the space after the last entry so that the tables need none. The check is needed
        // because pop_back on an empty string is undefined.
        if (!seen.empty()) seen.pop_back();
        return seen;
    }
    std::string Log() const { return shell_test::ReadFile(folder.File("velmor.log")); }
    shell_test::TempFolder folder;
};

TEST_F(BatchDriverTest, CommandLinesSendTheirCommandsInOrder) {
    // The lparam of the save 32786 follows the output name: out.zoz gives 1, out.stl gives 2 and
    // "out.stl,b" gives 3. Option order counts too: "-X4s" before the program sends 32941, but
    // after it 32776, as plain -X4 does. Of two operations only the first is sent: "-XR2 -XPP"
    // gives 32826(2) and no 32789.
    const struct {
        const char* line;
        const char* commands;
    } cases[] = {
        {"-X4 $D/prog.nc", "32771(0) 32776(0)"},
        {"-X4 -O out.stl $D/prog.nc", "32771(0) 32776(0) 32786(2)"},
        {"-X6f $D/prog.nc -O out.zoz", "32771(0) 32882(0) 32786(1) destroy"},
        {"$D/prog.nc -X4s", "32771(0) 32776(0)"},
        {"-X4s $D/prog.nc", "32771(0) 32941(0)"},
        {"-X4ns3 $D/prog.nc", "32771(0) 32943(0)"},
        {"-X4f $D/prog.nc", "32771(0) 32882(0)"},
        {"-X3 $D/prog.nc", "32771(0) 32775(0)"},
        {"-X3f $D/prog.nc", "32771(0) 32881(0)"},
        {"-X2 $D/prog.nc", "32771(0) 32774(0)"},
        {"-X5 $D/prog.nc", "32771(0) 32776(0) destroy"},
        {"-X7 $D/prog.nc", "32771(0) 32831(0) destroy"},
        {"-D work.zoz $D/prog.nc", "32784(0) 32771(0)"},
        // Reports before and after the run, opened or not.
        {"-V5 $D/prog.nc", "32771(0) 32773(1) destroy"},
        {"-V $D/prog.nc", "32771(0) 32773(0)"},
        {"-X4 -V5 $D/prog.nc", "32771(0) 32773(0) 32776(0)"},
        {"-X4n -V $D/prog.nc", "32771(0) 32773(1) 32776(0)"},
        {"-VA -X3 $D/prog.nc", "32771(0) 32775(0) 32773(0)"},
        {"-X5 -VA $D/prog.nc", "32771(0) 32776(0) 32773(1) destroy"},
        // Workpiece operations: load, paint the view, the one operation, save, end.
        {"-D work.zoz -XOH2 0.5 -O out.zoz", "32784(0) paint 32788(22) 32786(1) destroy"},
        {"-D w.zoz -XPP -O o.zoz", "32784(0) paint 32789(0) 32786(1) destroy"},
        {"-D w.zoz -XPC -O o.zoz", "32784(0) paint 32790(0) 32786(1) destroy"},
        {"-D w.zoz -XP3C -O o.stl", "32784(0) paint 32820(3) 32786(2) destroy"},
        {"-D w.zoz -XMS(1,2,3) -O o.zoz", "32784(0) paint 32827(1) 32786(1) destroy"},
        {"-D w.zoz -XR2 -O o.zoz", "32784(0) paint 32826(2) 32786(1) destroy"},
        {"-D w.zoz -XAL m.zoz -O o.zoz", "32784(0) paint 32895(-1) 32786(1) destroy"},
        {"-D w.zoz -XD0.1HP -O o.zoz", "32784(0) paint 32893(0) 32786(1) destroy"},
        {"-D w.zoz -XR2 -XPP -O o.zoz", "32784(0) paint 32826(2) 32786(1) destroy"},
        // Conversions: load, save, end.
        {"-D work.stl -O work.zoz", "32784(0) 32786(1) destroy"},
        {"-O out.stl,b $D/prog.nc", "32771(0) 32786(3) destroy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        shell_test::ResetAll();
        Prepare();
        EXPECT_EQ(Run(c.line), c.commands);
        EXPECT_EQ(gRunState.exitCode, 0);
    }
}

TEST_F(BatchDriverTest, BatchWorkThatCannotBeDoneEndsWithALogLineAndExitCodeMinusOne) {
    // In the script, {1} makes the load fail and {0, 2} gives the NC selection error 2. The
    // commands show where the batch stops: a failed load ends it before 32771, a failed selection
    // before the run or report. With no program named, as in "-X5", the logged text starts at " -
    // ".
    const struct {
        const char* line;
        Script script;
        const char* commands;
        const char* logged; // "" when the batch ends well
    } cases[] = {
        {"-X6 missing.nc", {}, "destroy", "missing.nc - The NC data does not exist."},
        {"-X5", {}, "destroy", " - The NC data does not exist."},
        {"-V6", {}, "destroy", " - The NC data does not exist."},
        {"-XOH2 0.5 -O out.zoz", {}, "destroy", "needs a workpiece (-D) and an output file (-O)"},
        {"-D w.zoz -XR9 -O o.zoz", {}, "destroy", "needs a workpiece"},
        {"-X6 -P $D/prog.nc", {}, "destroy", "prog.nc - The command line has an option"},
        {"-X6 -D gone.zoz $D/prog.nc", {1}, "32784(0) destroy", "gone.zoz - The Work data cannot"},
        {"-D gone.zoz -XR1 -O o.zoz", {1}, "32784(0) destroy", "gone.zoz - The Work data cannot"},
        {"-D gone.stl -O o.zoz", {1}, "32784(0) destroy", "gone.stl - The Work data cannot"},
        {"-X6 $D/prog.nc", {0, 2}, "32771(0) destroy", "prog.nc - The NC data has an error"},
        {"-X7 $D/prog.nc", {0, 1}, "32771(0) destroy", "The NC data has an error"},
        {"-V5 $D/prog.nc", {0, 2}, "32771(0) destroy", "The NC data has an error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        shell_test::ResetAll();
        // Without this, text logged by an earlier case could satisfy the search below.
        std::filesystem::remove(folder.File("velmor.log"));
        Prepare();
        gScript = c.script;
        EXPECT_EQ(Run(c.line), c.commands);
        EXPECT_EQ(gRunState.exitCode, -1);
        const std::string log = Log();
        // An assertion that stops the test, since back() on an empty string is undefined.
        ASSERT_FALSE(log.empty());
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(log.back(), '\n');
        EXPECT_EQ(gRunLog.file, nullptr);
    }
}

TEST_F(BatchDriverTest, ARunOperationOrSaveThatDidNotWorkEndsTheBatch) {
    const intptr_t no = kNotActive, failed = kCommandFailed;
    // The value after the two false entries is runAnswer, then come operationAnswer and
    // saveAnswer: {0, 0, 0, false, false, 0, no} fails the operation. A failed run or operation
    // keeps the save from being sent, so 32786 shows only where the save itself fails.
    const struct {
        const char* line;
        Script script;
        const char* commands;
        const char* logged;
    } cases[] = {
        {"-X6f $D/prog.nc -O out.zoz",
         {0, 0, 0, false, false, no},
         "32771(0) 32882(0) destroy",
         "prog.nc - The run did not work. The batch work ends.\n"},
        {"-X3f $D/prog.nc",
         {0, 0, 0, false, false, no},
         "32771(0) 32881(0) destroy",
         "prog.nc - The run did not work."},
        {"-D w.zoz -XR1 -O o.zoz",
         {0, 0, 0, false, false, 0, no},
         "32784(0) paint 32826(1) destroy",
         "w.zoz - The operation did not work."},
        {"-D w.zoz -XOH2 0.5 -O o.zoz",
         {0, 0, 0, false, false, 0, 0, failed},
         "32784(0) paint 32788(22) 32786(1) destroy",
         "w.zoz - The save did not work."},
        {"-X6 $D/prog.nc -O o.stl",
         {0, 0, 0, false, false, 0, 0, no},
         "32771(0) 32776(0) 32786(2) destroy",
         "prog.nc - The save did not work."},
        {"-D w.zoz -O /missing/x.zoz",
         {0, 0, 0, false, false, 0, 0, failed},
         "32784(0) 32786(1) destroy",
         "w.zoz - The save did not work."},
        {"-D w.stl -O w.zoz", {no}, "32784(0) destroy", "w.stl - The load did not work."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        shell_test::ResetAll();
        std::filesystem::remove(folder.File("velmor.log"));
        Prepare();
        gProgramArguments.noScreen = 1; // levels 2 to 4 without a user end too
        gScript = c.script;
        EXPECT_EQ(Run(c.line), c.commands);
        EXPECT_EQ(gRunState.exitCode, -1);
        const std::string log = Log();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(log.back(), '\n');
    }
}

// The window leaves the run's log line open, then the save fails. The reason has to join that same
// line instead of starting a second one.
TEST_F(BatchDriverTest, AFailureAfterALoggedRunEndsTheRunsOwnLineOnce) {
    gScript.runOpensLog = true;
    gScript.saveAnswer = kCommandFailed;
    EXPECT_EQ(Run("-X7 $D/prog.nc -O /missing/x.zoz"), "32771(0) 32831(0) 32786(1) destroy");
    EXPECT_EQ(gRunState.exitCode, -1);
    const std::string log = Log();
    // The stamp, the program, the reason after a separator, one line end.
    const std::string tail =
        folder.File("prog.nc") + " - The save did not work. The batch work ends.\n";
    // With a shorter log the subtraction below would wrap around and substr would throw.
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    EXPECT_EQ(gRunLog.file, nullptr);
}

// The same kind of failure as above but without noScreen: the reason goes to a message box, the
// save is not sent, no destroy follows and the exit code stays 0.
TEST_F(BatchDriverTest, WithAUserAtTheWindowAFailedRunIsShownAndTheWindowStaysOpen) {
    gScript.runAnswer = kNotActive;
    EXPECT_EQ(Run("-X4f -O o.zoz $D/prog.nc"), "32771(0) 32882(0)");
    EXPECT_EQ(gRunState.exitCode, 0);
    ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
    EXPECT_NE(gMessageBoxLog.shown[0].text.find("The run did not work."), std::string::npos);
}

TEST_F(BatchDriverTest, FailuresBelowTheUnattendedLevelsLeaveTheProgramOpen) {
    // At level 4 the batch goes on past a failed load or selection: with {1} the selection and the
    // run are still sent, and with {0, 2} the run is. An alarm with an abort does not close the
    // window either.
    const struct {
        const char* line;
        Script script;
        const char* commands;
    } cases[] = {
        {"-X4 -D gone.zoz $D/prog.nc", {1}, "32784(0) 32771(0) 32776(0)"},
        {"-X4 $D/prog.nc", {0, 2}, "32771(0) 32776(0)"},
        {"-X4 $D/prog.nc", {0, 0, 5, true}, "32771(0) 32776(0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        shell_test::ResetAll();
        Prepare();
        gScript = c.script;
        EXPECT_EQ(Run(c.line), c.commands);
        EXPECT_EQ(gRunState.exitCode, 0);
        EXPECT_EQ(gRunState.batchLevel, -1); // a later run is not a batch run
    }
}

TEST_F(BatchDriverTest, EveryAbortedRunOfTheUnattendedLevelsEndsWithMinusOne) {
    const struct {
        const char* line;
        Script script;
        int exitCode;
    } cases[] = {
        {"-X5 $D/prog.nc", {}, 0},
        {"-X5 $D/prog.nc", {0, 0, 1}, -1},        // an alarm
        {"-X6 $D/prog.nc", {0, 0, 104}, -1},      // an interpreter alarm
        {"-X6f $D/prog.nc", {0, 0, 0, true}, -1}, // an abort (Esc, sync)
        {"-X7 $D/prog.nc", {0, 0, 0, true}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        shell_test::ResetAll();
        Prepare();
        gScript = c.script;
        // The commands are not compared here; only the exit code tells these cases apart.
        Run(c.line);
        EXPECT_EQ(gRunState.exitCode, c.exitCode);
    }
}

TEST_F(BatchDriverTest, TheUnattendedLevelsEndTheRunsLogLineAndCloseTheLog) {
    gScript.runOpensLog = true;
    EXPECT_EQ(Run("-X6 $D/prog.nc"), "32771(0) 32776(0) destroy");
    EXPECT_EQ(gRunLog.file, nullptr);
    // Closing the file is not enough: the mark that the window set when it opened the log must be
    // cleared as well.
    EXPECT_EQ(gRunLog.openForRun, 0);
    const std::string log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.find(folder.File("prog.nc")), std::string::npos);
    EXPECT_EQ(log.back(), '\n');
}

// Calls the report step directly, without a command line. Four calls leave three entries: level 4
// sends lparam 0, level 2 sends nothing because the error code is 3, and levels 3 and 5 send 1
// with noOpenOutputs set. gSeen is compared unstripped, hence the space at the end.
TEST_F(BatchDriverTest, SendReportCommandSendsOnlyWithoutAnInterpreterError) {
    gCommandLineRequest.reportRequest = 1;
    gCommandLineRequest.reportAfter = 1;
    SendReportCommand(4);
    gNcErrorCode = 3;
    gCommandLineRequest.reportRequest = 1;
    SendReportCommand(2);
    gNcErrorCode = 0;
    gCommandLineRequest.noOpenOutputs = 1;
    SendReportCommand(3);
    SendReportCommand(5);
    EXPECT_EQ(gSeen, "32773(0) 32773(1) 32773(1) ");
    EXPECT_EQ(gCommandLineRequest.reportRequest, 0);
    EXPECT_EQ(gCommandLineRequest.reportAfter, 0);
}

} // namespace
