// The NC program selection and the verify report command on small NC
// programs and an INI file in a temporary folder: where the program is found,
// what a cancelled dialog still does, when the most suitable workpiece is
// defined and its box, and how NC errors and missing programs are reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/active_tool.h"
#include "nc/alarms.h"
#include "nc/block_interpreter.h"
#include "nc/coordinate_transforms.h"
#include "nc/move_generator.h"
#include "nc/nc_reader.h"
#include "nc/nurbs_moves.h"
#include "nc/prescan.h"
#include "nc/verify_report.h"
#include "platform/dialogs.h"
#include "platform/sound.h"
#include "resources/resource_ids.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/nc_selection.h"
#include "shell_test_support.h"

namespace {

using shell_test::ReadFile;
using shell_test::WriteFile;

// Runs OnSelectNcProgram and OnVerifyReport on small files and checks the globals, boxes, log and
// report they leave behind. The fixture resets the shared state, writes a tool file and an INI
// file, reads both, and then creates the main window. SelectFromCommandLine fills in the request
// and calls the selection, whose pre-scan measures the moves that size the workpiece grid. A fixed
// clock makes log lines comparable as whole strings, and the window procedure counts destroy
// messages to show when the program ends.
int FixedTime(std::tm& out) {
    out = std::tm{};
    out.tm_year = 2026 - 1900;
    out.tm_mon = 0;
    out.tm_mday = 2;
    out.tm_hour = 3;
    out.tm_min = 4;
    out.tm_sec = 5;
    return 1;
}

// The stamp of FixedTime before a path (the separator is the full-width colon).
std::string Stamp(const std::string& path) {
    return "2026/01/02 03:04:05\xEF\xBC\x9A" + path;
}

// Kept outside the fixture because the window procedure is a plain function without access to it.
// Rounds that check for an exact count set it to 0 first.
int gDestroyCount = 0;

intptr_t RecordingWindow(WindowHandle, Message message, uintptr_t, intptr_t) {
    if (message == Message::destroy) ++gDestroyCount;
    return 0;
}

// Cuts from (0,0) to (40,20) at Z-2; rapids above.
constexpr char kPocket[] = "G90 G00 X0 Y0 Z5.\n"
                           "G01 Z-2. F100\n"
                           "X40. Y20.\n"
                           "G00 Z5.\n";
// Rapids only: from (10,5,20) to (30,25,8).
constexpr char kAirOnly[] = "G90 G00 X10. Y5. Z20.\n"
                            "X30. Y25. Z8.\n";
// Two decimal points in one word: interpreter error 5 on line 2.
constexpr char kBadWord[] = "G90 G00 X0 Y0 Z5.\n"
                            "G01 X1.2.3 F100\n";
// Its alarm 105, in a box's caption and in the run log.
const std::string kBadWordAlarm = "9th - Double decimal points!";

// The folder is a member, so it exists before SetUp writes into it and outlives the reset in
// TearDown.
class NcSelectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEverything();
        gDestroyCount = 0;
        SetLogTimeSource(FixedTime);
        // Written before ReadIni, which loads this file through TOOL_TABLE. Its tool 1 has
        // diameter 10, the value the cancel test looks for.
        WriteFile(folder.File("t.ttl"), "MAGAZINE1 FLAT 10,30\nLENGTH 60\n");
        ReadIni("");
        window = CreateWindowRecord("VELMOR", "", RecordingWindow);
        gMainWindowHandles.mainWindow = window;
    }
    void TearDown() override { ResetEverything(); }

    // The reader, interpreter, transforms and move generator keep their state in globals that
    // outlast a test, so the same reset runs before and after each one.
    static void ResetEverything() {
        shell_test::ResetAll();
        ResetNcRecords();
        ResetNcReader();
        ResetBlockInterpreter();
        ResetNcHandoverState();
        ResetCoordinateTransforms();
        ResetMoveGenerator();
        ResetNurbsMoves();
        ResetPreScan();
        ResetActiveTool();
        ResetFileDialogs();
        ResetNcSelection();
        gReaderPluginIndex = -1;
        gPluginToolActive = 0;
        gTotalWorkOffset = Vec3{};
    }

    // The settings from an INI file in the folder with the lines added to
    // [Define] (before the defaults: the first key wins); the tool file's
    // tool 1 is the active tool; the character check is on.
    void ReadIni(const std::string& defineLines) {
        const std::string& d = folder.path;
        WriteFile(folder.File("velmor.ini"),
                  "[Table]\nTOOL_TABLE=" + d + "/t.ttl\n" + "[NCdata]\nTarget_NCdir=" + d + "\n" +
                      "[OUTPUTdata]\nTarget_LOGdir=" + d + "\nTarget_VERIFYdir=" + d + "\n" +
                      "[Define]\n" + defineLines + "PITCH(WORK)=1.0\nPROGRESS BAR=NO\n");
        // Some tests call ReadIni again after SetUp. Resetting first keeps settings of the earlier
        // INI from showing through where the new one has no key.
        ResetSettings();
        gSettingFilePaths.iniName = folder.File("velmor.ini");
        ReadSettings();
        // The order matters: the INI names the tool file, the file fills the table, and only then
        // can tool 1 be made active.
        ReadToolFile();
        SetActiveToolNumber(1);
        ActivateTool(1, 1, 0.0);
        ActivateTool(1, 0, 1.0);
        // Set after ReadSettings, so these values hold whatever the INI gives. The list has the
        // letters and signs of the test programs; their digits pass without being listed.
        gControllerSettings.codeCheck = 1;
        gControllerSettings.checkCharList = "GXYZF .-";
        // Together with a save request this suppresses the question about the workpiece; on its
        // own it does not.
        gRunState.noDisplay = 1;
        gRunState.englishMode = 1;
    }

    // The program named on the command line, as the batch driver sends it.
    intptr_t SelectFromCommandLine(const std::string& name, const char* text, int command,
                                   int batchLevel) {
        // Null text means that the test has written the file itself or wants it to be missing.
        if (text != nullptr) WriteFile(folder.File(name), text);
        gNcProgramPath = folder.File(name);
        // Without this flag, and with no dropped file pending, the selection opens the file dialog
        // instead of taking gNcProgramPath.
        gCommandLineRequest.ncGiven = 1;
        // Given on each call because a selection can end the batch and leave the level at -1.
        gRunState.batchLevel = batchLevel;
        return OnSelectNcProgram(window, command);
    }

    // An existing flat workpiece of 51 x 51 points at pitch 1.
    void DefineExistingWorkpiece() {
        // 50 mm at pitch 1 gives 51 points per axis, since both ends count.
        ASSERT_EQ(DefineStockGrid(Vec3{0.0, 0.0, 0.0}, Vec3{50.0, 50.0, 10.0}, 1.0), 1);
        // A mark on one point, by which a later check can tell whether the line numbers were kept
        // or cleared.
        gWorkpieceGrid.lineNumbers[7] = 12;
    }

    // The pocket program would give 41 x 21 points, so a replaced workpiece fails on the first
    // sizes. The last height, at index 2600, shows that the surface is still there to its far end.
    // The mark in lineNumbers is not checked here.
    void ExpectExistingWorkpiece() const {
        const WorkpieceGrid& g = gWorkpieceGrid;
        EXPECT_EQ(g.surfaceState, 1);
        EXPECT_EQ(g.nx, 51);
        EXPECT_EQ(g.ny, 51);
        EXPECT_EQ(g.cellCount, 51 * 51);
        EXPECT_DOUBLE_EQ(g.pitch, 1.0);
        EXPECT_DOUBLE_EQ(g.origin.x, 0.0);
        EXPECT_DOUBLE_EQ(g.origin.z, 0.0);
        EXPECT_DOUBLE_EQ(g.topZ, 10.0);
        EXPECT_DOUBLE_EQ(g.boxMax.x, 50.0);
        EXPECT_FLOAT_EQ(g.heights[51 * 51 - 1], 10.0f);
    }

    // Comparing the whole list checks the number and the order of the boxes as well as their
    // captions.
    std::vector<std::string> Captions() const {
        std::vector<std::string> captions;
        for (const MessageBoxShown& box : gMessageBoxLog.shown)
            captions.push_back(box.caption);
        return captions;
    }

    // Reads as empty when nothing was logged, which the tests use to show that a message went to a
    // box.
    std::string Log() const { return ReadFile(folder.File("velmor.log")); }

    shell_test::TempFolder folder;
    WindowHandle window = kNoWindow;
};

TEST_F(NcSelectionTest, CommandLineNameWithoutEndingIsFoundWithNcEnding) {
    WriteFile(folder.File("PART1.NC"), kPocket);
    gCommandLineRequest.workpieceGiven = 1; // no workpiece from the program
    // No file has the bare name PART1, so the selection has to try the ending. Afterwards
    // gNcProgramPath holds the name that was found, not the one given.
    EXPECT_EQ(SelectFromCommandLine("PART1", nullptr, kCmdSelectNc, -1), 0);
    EXPECT_EQ(gNcProgramPath, folder.File("PART1.NC"));
    EXPECT_EQ(gNcSelectionState, 1);
    EXPECT_EQ(gNcErrorCode, 0);
    EXPECT_EQ(gReaderPluginIndex, -1);
    EXPECT_TRUE(gMessageBoxLog.shown.empty());
    EXPECT_EQ(gWorkpieceGrid.surfaceState, 0);
}

TEST_F(NcSelectionTest, MissingCommandLineProgramIsLoggedOrShownAndEndsTheBatch) {
    // Levels 5 and 6 log a missing program, and so does report request 5 at level -1. Level 4 and
    // report request 1 still show a box.
    const struct {
        int batchLevel;
        int reportRequest;
        bool logged; // log line and the program ends; else a message box
    } cases[] = {{5, 0, true},  {6, 0, true},   {-1, 5, true},
                 {4, 0, false}, {-1, 1, false}, {-1, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "level " << c.batchLevel << " report " << c.reportRequest);
        // The log and the box list are compared exactly, so traces of the round before have to go.
        std::filesystem::remove(folder.File("velmor.log"));
        ClearMessageBoxes();
        gDestroyCount = 0;
        gNcSelectionState = 0;
        gNcErrorCode = 0;
        gCommandLineRequest.reportRequest = c.reportRequest;
        EXPECT_EQ(SelectFromCommandLine("GONE", nullptr, kCmdSelectNc, c.batchLevel), 1);
        const std::string path = folder.File("GONE");
        EXPECT_EQ(gNcErrorCode, 101);
        // The level falls to -1 in the box cases too, so a batch does not go on without its
        // program.
        EXPECT_EQ(gRunState.batchLevel, -1);
        // A failed selection is not counted; the state stays at 0 and the call returns 1.
        EXPECT_EQ(gNcSelectionState, 0);
        EXPECT_EQ(gWorkpieceGrid.surfaceState, 0);
        if (c.logged) {
            EXPECT_EQ(Log(), Stamp(path) + " - The NC data does not exist.\n");
            EXPECT_EQ(gDestroyCount, 1);
            EXPECT_TRUE(gMessageBoxLog.shown.empty());
        } else {
            EXPECT_EQ(Log(), "");
            EXPECT_EQ(gDestroyCount, 0);
            ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
            // The box has the reason as caption and the path as text, while the log line puts the
            // path first.
            EXPECT_EQ(gMessageBoxLog.shown[0].caption, "The NC data does not exist.");
            EXPECT_EQ(gMessageBoxLog.shown[0].text, path);
        }
    }
}

TEST_F(NcSelectionTest, MissingProgramTextFollowsTheLanguage) {
    gRunState.englishMode = 0;
    EXPECT_EQ(SelectFromCommandLine("GONE", nullptr, kCmdSelectNc, 5), 1);
    EXPECT_EQ(Log(), Stamp(folder.File("GONE")) + " - NCデータが存在しません\n");
}

TEST_F(NcSelectionTest, CancelledDialogResetsButSelectsNothing) {
    WriteFile(folder.File("old.nc"), kPocket);
    // The path of an earlier selection. The request flag is not set and no dialog answer is
    // scripted, so the dialog opens and is cancelled, and this path has to survive.
    gNcProgramPath = folder.File("old.nc");
    gNcReaderState.paneLine = 9;
    // A plug-in's tool in slot 0 gives way to the tool file.
    gPluginToolActive = 1;
    gToolTable.lengths[0].kind = 3;
    gToolTable.arbors[0].defined = 1;
    // 99 differs from the 10 in the tool file, so the check below can tell whether the table was
    // loaded again.
    gToolTable.tools[1].diameter = 99.0f;
    // 32772 without a workpiece would define one; the cancel ends before that.
    EXPECT_EQ(OnSelectNcProgram(window, kCmdSelectNcAndWork), 0);
    EXPECT_EQ(gNcReaderState.paneLine, 0);
    EXPECT_EQ(gPluginToolActive, 0);
    EXPECT_EQ(gToolTable.lengths[0].kind, 0);
    EXPECT_EQ(gToolTable.arbors[0].defined, 0);
    EXPECT_FLOAT_EQ(gToolTable.tools[1].diameter, 10.0f); // the tool file read again
    EXPECT_EQ(gNcProgramPath, folder.File("old.nc"));
    EXPECT_EQ(gNcSelectionState, 0);
    EXPECT_EQ(gWorkpieceGrid.surfaceState, 0);
    EXPECT_TRUE(gMessageBoxLog.shown.empty());
}

TEST_F(NcSelectionTest, TheDialogsChoiceIsSelectedAndItsFolderKept) {
    std::filesystem::create_directories(folder.File("sub"));
    WriteFile(folder.File("sub/P2.NC"), kPocket);
    gCommandLineRequest.workpieceGiven = 1; // no workpiece from the program
    // Queued before the command, which opens the dialog and takes this answer within the same
    // call.
    ScriptFileDialog({1, folder.File("sub/P2.NC"), 0});
    EXPECT_EQ(OnSelectNcProgram(window, kCmdSelectNc), 0);
    EXPECT_EQ(gNcProgramPath, folder.File("sub/P2.NC"));
    // The folder of the chosen file replaces the one from the INI. The request checked below was
    // recorded before that, so it still names the INI's folder.
    EXPECT_EQ(gSettingFilePaths.ncFolder, folder.File("sub"));
    EXPECT_EQ(gNcSelectionState, 1);
    // The dialog started in the INI's folder with its pattern, in English.
    ASSERT_EQ(ShownFileDialogs().size(), 1u);
    const FileDialogRequest& shown = ShownFileDialogs()[0];
    EXPECT_EQ(shown.folder, folder.path);
    EXPECT_EQ(shown.title, "NC DATA FILE");
    EXPECT_EQ(shown.flags & kFileMustExist, kFileMustExist);
    EXPECT_TRUE(gMessageBoxLog.shown.empty());
}

TEST_F(NcSelectionTest, BatchLevelOneDefinesTheWorkpieceAndEndsTheLevel) {
    // Sound is switched on before the selection because the finished workpiece is expected to play
    // one.
    gIniSettings.sound = 1;
    ClearSoundCalls();
    EXPECT_EQ(SelectFromCommandLine("p.nc", kPocket, kCmdSelectNc, 1), 0);
    // Level 1 is over once the workpiece is defined. Unlike the missing program, this leaves the
    // error code alone and counts the selection.
    EXPECT_EQ(gRunState.batchLevel, -1);
    EXPECT_EQ(gNcSelectionState, 1);
    const WorkpieceGrid& g = gWorkpieceGrid;
    EXPECT_EQ(g.surfaceState, 1);
    EXPECT_EQ(g.arraysAllocated, 1);
    // The cuts span 40 x 20 mm, which at pitch 1 gives 41 x 21 points.
    EXPECT_EQ(g.nx, 41);
    EXPECT_EQ(g.ny, 21);
    EXPECT_TRUE(gMessageBoxLog.shown.empty());
    EXPECT_EQ(gPreScanMode, 0);
    ASSERT_EQ(SoundCalls().size(), 1u);
    EXPECT_EQ(SoundCalls()[0].name, "workset");
    EXPECT_EQ(SoundCalls()[0].how, kSoundAsync);
}

// The box of the cutting moves, or of all moves for a program without any,
// with the INI margins and the floor 10 below.
TEST_F(NcSelectionTest, MostSuitableWorkpieceBox) {
    // A margin in X or Y widens both sides: 2 in X turns 0 to 40 into -2 to 42, which is 44 mm and
    // 45 points; 1.5 in Y gives 23 mm and 24 points. A margin in Z raises only the top, from -2 to
    // -1.5, and the floor stays at -12.
    const struct {
        const char* program;
        const char* defineLines;
        Vec3 boxMin, boxMax; // boxMax X and Y are the grid's far end
        int nx, ny;
    } cases[] = {
        // Cutting box (0,0,-2)-(40,20,-2).
        {kPocket, "", {0, 0, -12}, {40, 20, -2}, 41, 21},
        {kPocket, "WORK MARGIN(X)=2.0\n", {-2, 0, -12}, {42, 20, -2}, 45, 21},
        {kPocket,
         "WORK MARGIN(Y)=1.5\nWORK MARGIN(Z)=0.5\n",
         {0, -1.5, -12},
         {40, 21.5, -1.5},
         41,
         24},
        // All moves (10,5,8)-(30,25,20): top 5 below Z8, 10 high, floor 10 lower.
        {kAirOnly, "", {10, 5, -17}, {30, 25, 3}, 21, 21},
        {kAirOnly, "WORK MARGIN(X)=2.0\n", {8, 5, -17}, {32, 25, 3}, 25, 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + c.defineLines);
        // Each case starts without a workpiece and with its own margins, so both the grid and the
        // INI are renewed.
        ResetWorkpieceGrid();
        ReadIni(c.defineLines);
        // At level 2 the workpiece is defined without a question, so no answer is scripted.
        EXPECT_EQ(SelectFromCommandLine("p.nc", c.program, kCmdSelectNc, 2), 0);
        const WorkpieceGrid& g = gWorkpieceGrid;
        ASSERT_EQ(g.surfaceState, 1);
        EXPECT_EQ(g.nx, c.nx);
        EXPECT_EQ(g.ny, c.ny);
        EXPECT_EQ(g.cellCount, c.nx * c.ny);
        EXPECT_DOUBLE_EQ(g.pitch, 1.0);
        EXPECT_DOUBLE_EQ(g.cellArea, 1.0);
        EXPECT_DOUBLE_EQ(g.boxMin.x, c.boxMin.x);
        EXPECT_DOUBLE_EQ(g.boxMin.y, c.boxMin.y);
        EXPECT_DOUBLE_EQ(g.boxMin.z, c.boxMin.z);
        EXPECT_DOUBLE_EQ(g.origin.x, c.boxMin.x);
        EXPECT_DOUBLE_EQ(g.origin.y, c.boxMin.y);
        EXPECT_DOUBLE_EQ(g.origin.z, c.boxMin.z);
        EXPECT_DOUBLE_EQ(g.boxMax.x, c.boxMax.x);
        EXPECT_DOUBLE_EQ(g.boxMax.y, c.boxMax.y);
        EXPECT_DOUBLE_EQ(g.boxMax.z, c.boxMax.z);
        // The box sides are whole multiples of the pitch in these cases, so the grid ends exactly
        // on the box.
        EXPECT_DOUBLE_EQ(g.gridMax[0], c.boxMax.x);
        EXPECT_DOUBLE_EQ(g.topZ, c.boxMax.z);
        // The heights are floats, hence the cast. The new surface is flat, so its last point lies
        // at the top of the box.
        EXPECT_FLOAT_EQ(g.heights[g.cellCount - 1], float(c.boxMax.z));
        // The tool stands at the program's start again.
        EXPECT_DOUBLE_EQ(gToolPosition.x, gNcModalState.startPoint.x);
        EXPECT_DOUBLE_EQ(gRunState.abortPosition.z, gNcModalState.startPoint.z);
    }
}

TEST_F(NcSelectionTest, AutomaticPitchFitsTheBoxUnderTheCellLimit) {
    // The number after AUTO limits the points of the grid. The pitch chosen is the finest of those
    // listed below that stays within 100.
    ReadIni("PITCH(WORK)=AUTO,100\n");
    EXPECT_EQ(SelectFromCommandLine("p.nc", kPocket, kCmdSelectNc, 2), 0);
    const WorkpieceGrid& g = gWorkpieceGrid;
    // 40 x 20 mm: 5 mm gives 9 x 5 = 45 points, 4 mm 11 x 6 = 66, 3 mm 14 x 8 = 112.
    EXPECT_DOUBLE_EQ(g.pitch, 4.0);
    EXPECT_EQ(g.nx, 11);
    EXPECT_EQ(g.ny, 6);
    // 40 and 20 are both multiples of 4, so the last points fall on the edges of the box.
    EXPECT_DOUBLE_EQ(g.gridMax[0], 40.0);
    EXPECT_DOUBLE_EQ(g.gridMax[1], 20.0);
}

// The questions of an interactive selection and what each answer does.
TEST_F(NcSelectionTest, InteractiveQuestions) {
    // The command and the presence of a workpiece decide the question. A plain selection asks only
    // when there is none, and answering No brings a second box that asks for one to be loaded. The
    // combined command asks only when there is one to replace, and otherwise defines it at once.
    const struct {
        int command;
        bool haveWorkpiece;
        int answer; // 0: no box expected to ask
        bool defined;
        std::vector<std::string> captions;
    } cases[] = {
        {kCmdSelectNc, false, kMessageBoxAnswerYes, true, {"Is the most suitable work set?"}},
        {kCmdSelectNc,
         false,
         kMessageBoxAnswerNo,
         false,
         {"Is the most suitable work set?", "Please Load Work."}},
        {kCmdSelectNc, true, 0, false, {}},
        {kCmdSelectNcAndWork, true, kMessageBoxAnswerYes, true, {"Do you update the work?"}},
        {kCmdSelectNcAndWork, true, kMessageBoxAnswerNo, false, {"Do you update the work?"}},
        {kCmdSelectNcAndWork, false, 0, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.command << " work " << c.haveWorkpiece << " answer " << c.answer);
        ResetWorkpieceGrid();
        ClearMessageBoxes();
        // Back to 0 so that each case counts as a first selection; a later one would also clear
        // line numbers.
        gNcSelectionState = 0;
        if (c.haveWorkpiece) DefineExistingWorkpiece();
        // Just a name to watch; the checks at the end see whether it was kept.
        gWorkpiecePath = "work.zoz";
        // Scripted only where a question is expected, so no unused answer waits for the next case.
        if (c.answer) ScriptMessageBoxAnswer(c.answer);
        EXPECT_EQ(SelectFromCommandLine("p.nc", kPocket, c.command, -1), 0);
        // Equal lists also show that no further box followed the expected ones.
        EXPECT_EQ(Captions(), c.captions);
        for (const MessageBoxShown& box : gMessageBoxLog.shown)
            EXPECT_EQ(box.text, folder.File("p.nc"));
        if (c.defined) {
            // 41 is the width of the pocket's grid; the existing workpiece has 51.
            EXPECT_EQ(gWorkpieceGrid.nx, 41);
        } else if (c.haveWorkpiece) {
            ExpectExistingWorkpiece();
        } else {
            EXPECT_EQ(gWorkpieceGrid.surfaceState, 0);
        }
        // 32772 with a workpiece forgets its file whatever the answer.
        const bool forgotten = c.command == kCmdSelectNcAndWork && c.haveWorkpiece;
        EXPECT_EQ(gWorkpiecePath, forgotten ? "" : "work.zoz");
    }
}

TEST_F(NcSelectionTest, DrawingOffWithSaveRequestDefinesWithoutAsking) {
    // noDisplay is already 1 from ReadIni. Without this save request the same call asks, as the
    // first row of InteractiveQuestions shows.
    gCommandLineRequest.outputKind = 1;
    EXPECT_EQ(SelectFromCommandLine("p.nc", kPocket, kCmdSelectNc, -1), 0);
    EXPECT_TRUE(gMessageBoxLog.shown.empty());
    EXPECT_EQ(gWorkpieceGrid.nx, 41);
}

TEST_F(NcSelectionTest, GivenWorkpieceOrReportRequestIsNotReplaced) {
    // The combined command would ask or redefine here. A workpiece given on the command line, or a
    // report request, stops both, whether the level is interactive or a batch level.
    const struct {
        int workpieceGiven;
        int reportRequest;
        int batchLevel;
    } cases[] = {{1, 0, 2}, {1, 0, -1}, {0, 5, -1}, {0, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.workpieceGiven << c.reportRequest << c.batchLevel);
        ResetWorkpieceGrid();
        // Built anew for each case, so damage done in one round cannot hide or cause a failure in
        // the next.
        DefineExistingWorkpiece();
        gCommandLineRequest.workpieceGiven = c.workpieceGiven;
        gCommandLineRequest.reportRequest = c.reportRequest;
        EXPECT_EQ(SelectFromCommandLine("p.nc", kPocket, kCmdSelectNcAndWork, c.batchLevel), 0);
        EXPECT_TRUE(gMessageBoxLog.shown.empty());
        ExpectExistingWorkpiece();
    }
}

TEST_F(NcSelectionTest, LaterSelectionClearsTheLineNumbersOfTheWorkpiece) {
    DefineExistingWorkpiece();
    EXPECT_EQ(SelectFromCommandLine("p.nc", kPocket, kCmdSelectNc, -1), 0);
    EXPECT_EQ(gNcSelectionState, 1);
    EXPECT_EQ(gWorkpieceGrid.lineNumbers[7], 12); // the first selection keeps them
    // Set again so that the second call also takes the current path and opens no dialog.
    gCommandLineRequest.ncGiven = 1;
    EXPECT_EQ(OnSelectNcProgram(window, kCmdSelectNc), 0);
    // The state counts selections, and a value above 1 marks a later one. The clearing of the line
    // numbers goes with it.
    EXPECT_EQ(gNcSelectionState, 2);
    EXPECT_EQ(gWorkpieceGrid.lineNumbers[7], 0);
}

// A pre-scan error makes no workpiece and leaves the one there untouched; in
// a batch the alarm is one run-log entry, else a message box.
TEST_F(NcSelectionTest, PreScanErrorDefinesNothing) {
    // Levels 2 and 4 write to the log, while level 1 shows a box just as level -1 does. Cases with
    // and without a workpiece are mixed in to cover both outcomes.
    const struct {
        int batchLevel;
        bool haveWorkpiece;
        bool logged;
    } cases[] = {{2, false, true}, {4, true, true}, {-1, false, false}, {1, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.batchLevel);
        ResetWorkpieceGrid();
        ClearMessageBoxes();
        std::filesystem::remove(folder.File("velmor.log"));
        if (c.haveWorkpiece) DefineExistingWorkpiece();
        // The call returns 0 although the program is faulty, because it was found and selected;
        // the failure shows only in gNcErrorCode. A missing program gives 1 instead.
        EXPECT_EQ(SelectFromCommandLine("bad.nc", kBadWord, kCmdSelectNcAndWork, c.batchLevel), 0);
        EXPECT_EQ(gNcErrorCode, 5);
        // The pre-scan has to end its mode on the error path too, not just after a complete pass.
        EXPECT_EQ(gPreScanMode, 0);
        if (c.haveWorkpiece)
            ExpectExistingWorkpiece();
        else
            EXPECT_EQ(gWorkpieceGrid.surfaceState, 0);
        const std::string path = folder.File("bad.nc");
        if (c.logged) {
            // The log adds the line of the faulty block, here 2, after the path. The box shows the
            // path alone.
            EXPECT_EQ(Log(), Stamp(path) + "(2) - " + kBadWordAlarm + "\n");
            EXPECT_TRUE(gMessageBoxLog.shown.empty());
        } else {
            EXPECT_EQ(Log(), "");
            ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
            EXPECT_EQ(gMessageBoxLog.shown[0].caption, kBadWordAlarm);
            EXPECT_EQ(gMessageBoxLog.shown[0].text, path);
        }
    }
}

// A dropped program is taken without a check; one that does not open makes
// no workpiece of the statistics' start values.
TEST_F(NcSelectionTest, DroppedProgramThatDoesNotOpenDefinesNothing) {
    DefineExistingWorkpiece();
    // This file is never written, so the first attempt to open it comes in the pre-scan.
    gNcProgramPath = folder.File("gone.nc");
    gDroppedFilePending = 1;
    // Even with Yes to the update, the existing workpiece must stay, since there are no moves to
    // size a new one.
    ScriptMessageBoxAnswer(kMessageBoxAnswerYes);
    EXPECT_EQ(OnSelectNcProgram(window, kCmdSelectNcAndWork), 0);
    EXPECT_EQ(gDroppedFilePending, 0);
    // A dropped program counts as selected before it is opened. The same missing file from the
    // command line would leave the state at 0.
    EXPECT_EQ(gNcSelectionState, 1);
    EXPECT_EQ(gNcErrorCode, 101);
    ExpectExistingWorkpiece();
    // The order shows the sequence: the question comes first, and the open error follows once the
    // pre-scan starts.
    EXPECT_EQ(Captions(),
              (std::vector<std::string>{"Do you update the work?", "The NC data does not exist."}));
}

TEST_F(NcSelectionTest, RunsFromMemoryLoadTheNewProgram) {
    // In this mode the reader works on a copy of the program in memory, so a stale copy would run
    // the wrong program.
    gControllerSettings.runTypeMemory = 1;
    gCommandLineRequest.workpieceGiven = 1;
    WriteFile(folder.File("a.nc"), "G00 X1.\n");
    WriteFile(folder.File("b.nc"), "G00 X2.\n");
    // Both files carry the same time: the new name alone must load it.
    std::filesystem::last_write_time(folder.File("b.nc"),
                                     std::filesystem::last_write_time(folder.File("a.nc")));
    ASSERT_EQ(SelectFromCommandLine("a.nc", nullptr, kCmdSelectNc, -1), 0);
    ASSERT_EQ(SelectFromCommandLine("b.nc", nullptr, kCmdSelectNc, -1), 0);
    const std::vector<char>& copy = gNcReaderState.memoryCopy;
    // "G00 " takes positions 0 to 3, so X2. is found at 4. A copy of a.nc would hold X1. and the
    // search would fail.
    EXPECT_EQ(std::string(copy.data(), copy.size()).find("X2."), 4u);
}

TEST_F(NcSelectionTest, ReportWritesTheVerifyReport) {
    WriteFile(folder.File("p.nc"), kPocket);
    gNcProgramPath = folder.File("p.nc");
    // A position away from the program's start, so the checks below can tell that the report moved
    // the tool there.
    gToolPosition = Vec3{7.0, 8.0, 9.0};
    EXPECT_EQ(OnVerifyReport(window, 1), 0);
    EXPECT_EQ(gNcErrorCode, 0);
    EXPECT_EQ(gPreScanMode, 0);
    EXPECT_DOUBLE_EQ(gToolPosition.x, gNcModalState.startPoint.x);
    EXPECT_DOUBLE_EQ(gToolPosition.z, gNcModalState.startPoint.z);
    // The work offset is compared with the one recorded at the start of the run, so offsets
    // changed during the scan do not remain.
    EXPECT_DOUBLE_EQ(gTotalWorkOffset.x, gNcModalState.offsetAtRunStart.x);
    EXPECT_FALSE(ReadFile(VerifyReportFileName()).empty());
    EXPECT_TRUE(gMessageBoxLog.shown.empty());
}

TEST_F(NcSelectionTest, ReportErrorIsLoggedOrShownAndWritesNoReport) {
    // Levels 4 and 5 log here, whereas a missing program at level 4 gets a box. Report requests 5
    // and 6 also log, at levels -1 and 0, but request 5 at level 3 shows a box.
    const struct {
        int batchLevel;
        int reportRequest;
        bool logged;
    } cases[] = {{4, 0, true},  {5, 0, true},   {-1, 5, true}, {0, 6, true},
                 {3, 5, false}, {-1, 1, false}, {-1, 0, false}};
    WriteFile(folder.File("bad.nc"), kBadWord);
    gNcProgramPath = folder.File("bad.nc");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "level " << c.batchLevel << " report " << c.reportRequest);
        std::filesystem::remove(folder.File("velmor.log"));
        ClearMessageBoxes();
        // Level and request are set before each call, so no case depends on what the previous
        // report left in them.
        gRunState.batchLevel = c.batchLevel;
        gCommandLineRequest.reportRequest = c.reportRequest;
        EXPECT_EQ(OnVerifyReport(window, 1), 0);
        EXPECT_EQ(gNcErrorCode, 5);
        // The report file is not removed between rounds, so this also fails if an earlier round
        // wrote one.
        EXPECT_FALSE(std::filesystem::exists(VerifyReportFileName()));
        if (c.logged) {
            EXPECT_EQ(Log(), Stamp(gNcProgramPath) + "(2) - " + kBadWordAlarm + "\n");
            EXPECT_TRUE(gMessageBoxLog.shown.empty());
        } else {
            EXPECT_EQ(Log(), "");
            EXPECT_EQ(gMessageBoxLog.shown.size(), 1u);
        }
    }
}

} // namespace
