// The optimised NC program and the cut-data log, driven step by step with
// hand-set measures the way the run controller drives them: the feed of each
// step, the blocks written, the lift of escape moves, the logs in both forms,
// the output names and an output that cannot be opened.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/active_tool.h"
#include "engine/cutter.h"
#include "nc/nc_records.h"
#include "nc/optimized_output.h"
#include "platform/message_box.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "settings/machine_settings.h"
#include "settings/tool_table.h"
#include "tests/nc/run_driver.h"
#include "workpiece/display_services.h"
#include "workpiece/nc_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

namespace fs = std::filesystem;

// Drives the optimised program writer and the cut-data log through global state, with no cutting
// simulation in most tests. A test makes its settings, opens the outputs at a start position, and
// calls Step, which copies a StepFacts into the globals and hands it to OnCutSegment. Moves may be
// held back for merging, so the files are closed before they are read. The two log forms are
// decoded into the same LoggedRecord type and compared; the last test runs a written program
// through the interpreter again. Since the state is global, it is reset before and after each
// test.
void ResetAll() {
    ResetOptimizedOutput();
    ResetSettings();
    ResetControllerSettings();
    ResetMachineSettings();
    ResetToolTable();
    ResetActiveTool();
    ResetCutter();
    ResetShellServices();
    ResetNcRecords();
    ResetWorkpieceGrid();
    ResetDisplayServices();
    gTotalWorkOffset = Vec3{};
    gNcProgramPath.clear();
}

// Reads bytes unchanged, which the binary log needs. A file that cannot be opened gives an empty
// string, so a missing output shows up as a failed comparison.
std::string ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The OPT-F table of one cut class: feeds[0] for the heaviest cut, then
// (threshold, feed) pairs with falling thresholds.
void SetFeedTable(int kind, std::vector<float> feeds, std::vector<float> thresholds) {
    ToolLimitRecord& limits = gActiveTool.limits;
    limits.tableUsed[kind] = 1;
    // There is one feed more than there are thresholds; the last feed is for measures that exceed
    // none of them. With feeds 100, 200, 400, 800 and thresholds 10, 5, 1, a measure of 7 gives
    // 200 and one of 0.5 gives 800.
    limits.pairCount[kind] = int(thresholds.size());
    for (size_t i = 0; i < feeds.size(); ++i)
        limits.feeds[kind][i] = feeds[i];
    for (size_t i = 0; i < thresholds.size(); ++i)
        limits.thresholds[kind][i] = thresholds[i];
}

// One step as the run hands it over: the move, where the tool is, what the
// cutter found there.
struct StepFacts {
    int line = 1;
    int motion = kMoveLine;
    Vec3 at;
    int cutting = 1;
    // Number of the segment within its move; the text log prints it in brackets behind the block
    // number.
    int step = 1;
    double measure = 0.0;
    // Index of the cut class and of its feed table: 0 all cuts, 1 vertical, 2 up-cut, 3 down-cut.
    // Steps without a cut use -1.
    int kind = 0;
    double feed = 300.0;
    int plane = 17;
    SlotTriple centre{};
};

// OnCutSegment comes last because it takes the step's facts from these globals; only the cutting
// flag and the segment number are passed.
void Step(const StepFacts& s) {
    gNcReaderState.mainLine = s.line;
    gNcReaderState.executedBlock = s.line;
    gCurrentMove.motion = s.motion;
    gCurrentMove.feed = s.feed;
    gCurrentMove.planeCode = s.plane;
    gCurrentMove.transformedCentre = s.centre;
    gToolPosition = s.at;
    gStepMeasure.removalPerLength = s.measure;
    // Twice the removal measure, so a test can tell from the logged number which of the two
    // measures was written.
    gStepMeasure.momentPerLength = s.measure * 2.0;
    gCutDirectionSummary = s.kind;
    OnCutSegment(s.cutting, s.step);
}

// Gives each test its own folder, fresh global state and a tool whose feed table is easy to trace.
// The tool's feed range of 100 to 800 and the machine maximum of 5000 are kept apart, so an
// expected feed shows which rule produced it.
class OptimizedOutputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = fs::current_path();
        char pattern[] = "/tmp/velmor_optnc_XXXXXX";
        // mkdtemp writes the final name over the X characters, so pattern has to be a writable
        // array.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        fs::current_path(folder_);
        ResetAll();
        // The tool table is allocated after ResetAll, which resets that table too.
        ASSERT_EQ(AllocToolTable(20), 1);
        gRunState.englishMode = 1;
        gRunState.noDisplay = 1;
        // Outputs without a target folder of their own go to the folder of this program, which is
        // the temporary one.
        gNcProgramPath = (folder_ / "PART1.NC").string();
        gControllerSettings.decimalPoint = 1; // YES: words as decimals
        gIniSettings.optNc = 1;
        gIniSettings.cutData = 0;
        // A tool whose OPT-F table runs from 100 (heaviest) to 800 (lightest).
        SetFeedTable(0, {100, 200, 400, 800}, {10, 5, 1});
        gActiveTool.minFeed = 100.0f;
        gActiveTool.maxFeed = 800.0f;
        gActiveTool.toolNumber = 1;
        for (float& f : gMachineSettings.maximumFeed)
            f = 5000.0f;
    }

    void TearDown() override {
        ResetAll();
        // The working directory is put back before the folder is removed, so the process does not
        // stand in a deleted folder. The error code keeps a failed removal from throwing.
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Opens the outputs with the tool at start.
    void Open(const Vec3& start) {
        // The position must be set before opening: the binary log begins with it, and the first
        // arc's centre offset is counted from it.
        gToolPosition = start;
        ASSERT_EQ(OpenOptimizedOutputs(), 1);
    }

    std::string Program() {
        // Closing writes the move still held back and the end-of-record line, if one is set. A
        // test that wants more steps after this has to call Open again.
        CloseOptimizedOutputs();
        return ReadWholeFile(folder_ / "OPTNC.NC");
    }

    // A flat stock, top Z 0, and a flat end mill of diameter 6 as tool 1.
    void MakeStockAndTool() {
        ASSERT_EQ(DefineStockGrid(Vec3{-10.0, -10.0, -20.0}, Vec3{50.0, 10.0, 0.0}, 0.5), 1);
        ToolRecord& tool = gToolTable.tools[1];
        tool.defined = 1;
        tool.type = kToolFlat;
        tool.diameter = 6.0f;
        tool.fluteLength = 20.0f;
        // The feed table made in SetUp is saved across the tool activation and put back
        // afterwards, together with the feed range and tool number, so the expected feeds stay
        // those of the fixture.
        const ToolLimitRecord limits = gActiveTool.limits;
        ASSERT_EQ(ActivateTool(1, 1, 0.0), 1);
        // This call takes the grid's pitch, so the stock has to be defined first.
        ASSERT_EQ(ActivateTool(1, 0, gWorkpieceGrid.pitch), 1);
        ComputeClearanceMargins();
        gActiveTool.limits = limits;
        gActiveTool.minFeed = 100.0f;
        gActiveTool.maxFeed = 800.0f;
        gActiveTool.toolNumber = 1;
        gIniSettings.movePitch = 0.5;
    }

    fs::path previous_;
    fs::path folder_;
};

// --- Feeds -------------------------------------------------------------------

TEST_F(OptimizedOutputTest, StepFeedsFollowTheSettingsAndTheFeedTable) {
    struct Case {
        const char* what;
        // As the cases show, optCut is 0 for NO, 1 for OPTIMIZE and 2 for ESCAPE; optAircut is 0
        // for NO, 1 for ESCAPE, 2 for the tool's maximum and 3 for the machine's maximum.
        int optCut, optAircut;
        int motion, cutting;
        double measure;
        int kind;
        int afterEscape; // an air escape step comes first
        int expected;
    };
    // A threshold has to be exceeded, not just reached: 20 exceeds 10 and gives 100, while exactly
    // 10 exceeds only 5 and gives 200. 3 exceeds only 1 and gives 400, and 0.5 exceeds none and
    // gives 800.
    const Case cases[] = {
        {"air move under ESCAPE keeps its feed", 1, 1, kMoveLine, 0, 0.0, -1, 0, 300},
        {"full-width slot: the lowest feed", 1, 1, kMoveLine, 1, 20.0, 0, 0, 100},
        {"light finishing pass: the highest feed", 1, 1, kMoveLine, 1, 0.5, 0, 0, 800},
        {"between thresholds", 1, 1, kMoveLine, 1, 7.0, 0, 0, 200},
        {"just above the last threshold", 1, 1, kMoveLine, 1, 3.0, 0, 0, 400},
        {"a threshold itself is not exceeded", 1, 1, kMoveLine, 1, 10.0, 0, 0, 200},
        {"no cut kind uses the all-cuts table", 1, 1, kMoveLine, 1, 20.0, -1, 0, 100},
        {"cut right after an escape: the tool's minimum", 1, 1, kMoveLine, 1, 0.5, 0, 1, 100},
        {"air move, MAXOPTF: the tool's maximum", 1, 2, kMoveLine, 0, 0.0, -1, 0, 800},
        {"air move, machine maximum", 1, 3, kMoveLine, 0, 0.0, -1, 0, 5000},
        {"air move, NO: programmed", 1, 0, kMoveLine, 0, 0.0, -1, 0, 300},
        {"air rapid keeps its feed", 1, 0, kMoveRapid, 0, 0.0, -1, 0, 300},
        {"OPT-CUT NO: programmed", 0, 1, kMoveLine, 1, 20.0, 0, 0, 300},
        {"OPT-CUT NO, cutting rapid: the tool's minimum", 0, 1, kMoveRapid, 1, 0.5, 0, 0, 100},
        {"OPT-CUT OPTIMIZE, cutting rapid: the table", 1, 1, kMoveRapid, 1, 0.5, 0, 0, 800},
        {"OPT-CUT ESCAPE: programmed", 2, 1, kMoveLine, 1, 20.0, 0, 0, 300},
        {"OPT-CUT ESCAPE, cutting air-cut maximum does not apply", 2, 3, kMoveLine, 1, 0.5, 0, 0,
         300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gIniSettings.optCut = c.optCut;
        gIniSettings.optAircut = c.optAircut;
        // Clears what the case before left in the writer; otherwise its air step could turn this
        // case into a cut right after an escape.
        ResetOptimizedWriter();
        if (c.afterEscape) Step({.line = 1, .at = {1, 0, 0}, .cutting = 0, .kind = -1});
        // No output is open here. The feed is still worked out and left in outputFeed, so it can
        // be checked without a file.
        Step({.line = 2,
              .motion = c.motion,
              .at = {2, 0, 0},
              .cutting = c.cutting,
              .measure = c.measure,
              .kind = c.kind});
        EXPECT_EQ(gOptimizedNcWriter.outputFeed, c.expected);
        if (c.cutting && c.optCut == 1) {
            EXPECT_GE(gOptimizedNcWriter.outputFeed, int(gActiveTool.minFeed));
            EXPECT_LE(gOptimizedNcWriter.outputFeed, int(gActiveTool.maxFeed));
        }
    }
}

// Where the rule's row gives no feed, the programmed feed is written, and
// without one the machine maximum (5000 here): never F0.
TEST_F(OptimizedOutputTest, ARowWithoutAFeedTakesTheProgrammedFeedOrTheMachineMaximum) {
    struct Case {
        const char* what;
        int optCut, optAircut;
        int motion, cutting;
        int table;     // the tool's OPT-F table is used
        float minFeed; // the tool's minimum feed
        double programmed;
        int expected;
    };
    const Case cases[] = {
        {"cutting rapid before any F, no table", 1, 1, kMoveRapid, 1, 0, 100.0f, 0.0, 5000},
        {"cutting rapid, OPT-CUT NO, no minimum feed", 0, 1, kMoveRapid, 1, 1, 0.0f, 600.0, 600},
        {"the same before any F", 0, 1, kMoveRapid, 1, 1, 0.0f, 0.0, 5000},
        {"air rapid written plain before any F", 1, 0, kMoveRapid, 0, 1, 100.0f, 0.0, 5000},
        {"cutting line without a table or an F", 1, 1, kMoveLine, 1, 0, 100.0f, 0.0, 5000},
        {"a table feed of 0", 1, 1, kMoveLine, 1, 2, 100.0f, 300.0, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gIniSettings.optCut = c.optCut;
        gIniSettings.optAircut = c.optAircut;
        gActiveTool.minFeed = c.minFeed;
        gActiveTool.limits.tableUsed[0] = c.table ? 1 : 0;
        // A table of one feed and no thresholds gives 0 for any measure, and this 0 must be
        // replaced by the programmed 300.
        if (c.table == 2) SetFeedTable(0, {0}, {});
        ResetOptimizedWriter();
        Step({.line = 2,
              .motion = c.motion,
              .at = {2, 0, 0},
              .cutting = c.cutting,
              .measure = 0.5,
              .kind = 0,
              .feed = c.programmed});
        EXPECT_EQ(gOptimizedNcWriter.outputFeed, c.expected);
    }
    // The program of a run that starts with a cutting rapid before any F.
    gIniSettings.optCut = 1;
    gIniSettings.optAircut = 1;
    // With the table off, the first step has neither a table feed nor an F and takes 5000, while
    // the second takes its programmed 800. The first block writes all three axes, the second only
    // what changed.
    gActiveTool.limits.tableUsed[0] = 0;
    Open({0, 0, 10});
    Step({.line = 1, .motion = kMoveRapid, .at = {5, 0, 0}, .feed = 0.0});
    Step({.line = 2, .at = {9, 0, 0}, .feed = 800.0});
    EXPECT_EQ(Program(), "G01X5.0Y0.0Z0.0F5000\nX9.0F800\n");
}

TEST_F(OptimizedOutputTest, CutKindsUseTheirOwnTableOrTheAllCutsTable) {
    SetFeedTable(2, {50, 150}, {4});     // up-cut
    // A class whose own table is marked as not used keeps the programmed 300. It does not fall
    // back to the all-cuts table, which would give 100 for a measure of 20.
    gActiveTool.limits.tableUsed[3] = 2; // down-cut: a table that is not used
    gActiveTool.limits.tableUsed[1] = 1; // vertical: a table without thresholds
    // Without thresholds the single feed holds for any measure, so both 20 and 0.1 give 75.
    gActiveTool.limits.pairCount[1] = 0;
    gActiveTool.limits.feeds[1][0] = 75;
    struct Case {
        int kind;
        double measure;
        int expected;
    };
    const Case cases[] = {
        {2, 5.0, 50}, {2, 1.0, 150}, {3, 20.0, 300}, {1, 20.0, 75}, {1, 0.1, 75}, {0, 20.0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        gCutDirectionSummary = c.kind;
        gStepMeasure.removalPerLength = c.measure;
        gCurrentMove.feed = 300.0;
        EXPECT_EQ(LookupOptimizedFeed(), c.expected);
    }
}

TEST_F(OptimizedOutputTest, MergeToleranceIsTheEscapeWidthOrThreePitches) {
    // The grid comes first because ResetOptimizedWriter derives the tolerance from its pitch: with
    // escape width 0 it is 3 * 0.5 = 1.5.
    ASSERT_EQ(DefineStockGrid(Vec3{0, 0, -5}, Vec3{10, 10, 0}, 0.5), 1);
    gIniSettings.escapeWidth = 0.0f;
    ResetOptimizedWriter();
    EXPECT_DOUBLE_EQ(gOptimizedNcWriter.mergeTolerance, 1.5);
    gIniSettings.escapeWidth = 2.0f;
    ResetOptimizedWriter();
    EXPECT_DOUBLE_EQ(gOptimizedNcWriter.mergeTolerance, 2.0);
}

// --- Number words ---------------------------------------------------------------

TEST_F(OptimizedOutputTest, CoordinateWordsKeepEveryDigitInTheControllersForm) {
    struct Case {
        // The value is a whole number of increments of 1 / unit, so 1250 with unit 1000 is 1.25.
        int unit, decimalPoint;
        int64_t value;
        const char* expected;
    };
    // Settings 1 and 3 write a decimal, 0 and 2 the bare increments. Trailing zeros are dropped,
    // but one digit stays behind the point: with unit 10000, 12340 becomes 1.234 and 20000 becomes
    // 2.0.
    const Case cases[] = {
        {1000, 1, 1500, "X1.5"},
        {1000, 1, 1250, "X1.25"},
        {1000, 1, 1, "X0.001"},
        {1000, 1, -100, "X-0.1"},
        {1000, 1, 0, "X0.0"},
        {1000, 1, 12000, "X12.0"},
        {1000, 3, 1250, "X1.25"},
        {1000, 0, 1500, "X1500"},
        {1000, 2, -7, "X-7"},
        {100, 1, 155, "X1.55"},
        {100, 1, 150, "X1.5"},
        {100, 1, 100, "X1.0"},
        {10000, 1, 12345, "X1.2345"},
        {10000, 1, 12340, "X1.234"},
        {10000, 1, 15000, "X1.5"},
        {10000, 1, 20000, "X2.0"},
        {100000, 1, 123456, "X1.23456"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        gControllerSettings.unit = c.unit;
        gControllerSettings.decimalPoint = c.decimalPoint;
        FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        // The word goes to a scratch file placed in the writer, so no output needs to be opened.
        gOptimizedNcWriter.ncFile = file;
        WriteCoordinateWord("X", c.value);
        // The writer gives the file back before the test closes it, so it never holds a closed
        // stream. lineOpen is cleared as well, since a lone word leaves its line unfinished.
        gOptimizedNcWriter.ncFile = nullptr;
        gOptimizedNcWriter.lineOpen = 0;
        // A stream that was written must be repositioned before it is read; this also goes back to
        // the start of the word.
        std::rewind(file);
        char text[64] = {};
        ASSERT_NE(std::fgets(text, sizeof text, file), nullptr);
        std::fclose(file);
        EXPECT_STREQ(text, c.expected);
    }
}

// --- Blocks -------------------------------------------------------------------

TEST_F(OptimizedOutputTest, SegmentsOfOneMoveMergeAndEveryMoveStartsABlock) {
    gIniSettings.optAircut = 0; // air moves are plain: the rapid is written as G01
    Open({0, 0, 10});
    Step({.line = 1, .motion = kMoveRapid, .at = {0, 0, 6}, .cutting = 0, .step = 1, .feed = 1000});
    Step({.line = 1, .motion = kMoveRapid, .at = {0, 0, 2}, .cutting = 0, .step = 2, .feed = 1000});
    Step({.line = 2, .at = {5, 0, 2}, .step = 1, .measure = 20.0});
    Step({.line = 2, .at = {10, 0, 2}, .step = 2, .measure = 20.0});
    Step({.line = 3, .at = {15, 0, 2}, .step = 1, .measure = 20.0});
    Step({.line = 3, .at = {20, 0, 2}, .step = 2, .measure = 0.5});
    EXPECT_EQ(Program(), "G01X0.0Y0.0Z2.0F1000\n"
                         "X10.0F100\n"
                         "X15.0\n"
                         "X20.0F800\n");
}

TEST_F(OptimizedOutputTest, AfterAToolBlockTheNextMoveWritesItsCodeAndFeedAgain) {
    gControllerSettings.endOfRecord = '%';
    Open({0, 0, 10});
    Step({.line = 1, .at = {5, 0, 2}, .measure = 20.0});
    // The move still held back has to be written before the tool words, or the tool change would
    // come ahead of the cut it follows.
    FlushOptimizedBlock();
    // Words without a value are left out: the spindle speed 0 here, and the tool 0 and M code -1
    // in the next call.
    WriteOptimizedBlockWords(5, 6, 0);
    WriteOptimizedBlockWords(0, -1, 1200);
    Step({.line = 3, .at = {10, 0, 2}, .measure = 20.0});
    EXPECT_EQ(Program(), "%\n"
                         "G01X5.0Y0.0Z2.0F100\n"
                         "T05M06\n"
                         "S1200\n"
                         "G01X10.0F100\n"
                         "%\n");
}

TEST_F(OptimizedOutputTest, ArcsCarryTheirCentreAndTheirPlane) {
    Open({10, 0, -2});
    Step({.line = 1,
          .motion = kMoveArcCw,
          .at = {0, -10, -2},
          .measure = 20.0,
          .centre = {0, 0, -2}});
    Step({.line = 2,
          .motion = kMoveArcCcw,
          .at = {0, -10, -12},
          .measure = 20.0,
          .plane = 18,
          .centre = {0, -10, -7}});
    // Back in the XY plane with the same motion and feed: the plane word is
    // still needed.
    Step({.line = 3,
          .motion = kMoveArcCcw,
          .at = {10, 0, -12},
          .measure = 20.0,
          .centre = {0, 0, -12}});
    // Centre words are offsets from the arc's start: 0 - 10 gives I-10.0, then -7 - (-2) gives
    // K-5.0, then 0 - (-10) gives J10.0. Zero offsets are left out. G17 is written only when the
    // plane comes back from G18, not in the first block.
    EXPECT_EQ(Program(), "G02X0.0Y-10.0Z-2.0I-10.0F100\n"
                         "G18G03Z-12.0K-5.0\n"
                         "G17X10.0Y0.0J10.0\n");
}

TEST_F(OptimizedOutputTest, LatheDoublesXWordsAndDoesNotRepeatAnUnchangedX) {
    gIniSettings.machineType = 2;
    Open({0, 0, 0});
    Step({.line = 1, .at = {5, 0, 0}, .measure = 20.0});
    Step({.line = 2, .at = {5, 3, 0}, .measure = 20.0});
    // X5 is written as the diameter 10.0. The second step has the same X, so only Y appears; the
    // check for an unchanged X has to compare values on the same scale, both doubled or both not.
    EXPECT_EQ(Program(), "G01X10.0Y0.0Z0.0F100\n"
                         "Y3.0\n");
}

TEST_F(OptimizedOutputTest, AG92BlockKeepsThePendingMoveAndSetsTheCoordinates) {
    Open({0, 0, 0});
    Step({.line = 1, .at = {5, 0, 0}, .measure = 20.0});
    gCurrentMove.start = {0, 0, 0}; // G92 X0 Y0 Z0 where the tool stands
    WriteOptimizedG92();
    Step({.line = 3, .at = {1, 0, 0}, .measure = 20.0});
    // The held move goes out before the G92 line. The next step is compared with the G92 zeros, so
    // only X1.0 is written; unlike after a tool block, G01 and F stay in force.
    EXPECT_EQ(Program(), "G01X5.0Y0.0Z0.0F100\n"
                         "G92X0.0Y0.0Z0.0\n"
                         "X1.0\n");
}

// --- Escape moves -------------------------------------------------------------

TEST_F(OptimizedOutputTest, ShortEscapesOnTheSameLineAreAbsorbedLongOnesAreLifted) {
    MakeStockAndTool();
    struct Case {
        double airX;
        const char* expected;
    };
    // The air stretch starts at X1. One of length 1 disappears into a single cut to X4.0. One of
    // length 4 becomes a rapid lift to 3 above the stock top, a traverse, and a rapid back down to
    // Z-2.0 before the cut goes on with G01.
    const Case cases[] = {
        {2.0, "G01X1.0Y0.0Z-2.0F100\n"
              "X4.0\n"},
        {5.0, "G01X1.0Y0.0Z-2.0F100\n"
              "G00Z3.0\n"
              "X5.0\n"
              "Z-2.0\n"
              "G01X7.0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.airX);
        Open({0, 0, 10});
        Step({.line = 5, .at = {1, 0, -2}, .step = 1, .measure = 20.0});
        Step({.line = 5, .at = {c.airX, 0, -2}, .cutting = 0, .step = 2, .kind = -1});
        Step({.line = 5, .at = {c.airX + 2.0, 0, -2}, .step = 3, .measure = 20.0});
        EXPECT_EQ(Program(), c.expected);
    }
}

TEST_F(OptimizedOutputTest, TheLiftClearsTheStockWhateverTheWorkOffsetAndToolShift) {
    MakeStockAndTool();
    struct Case {
        double offsetZ, shift;
        const char* lift; // ESCAPE-HEIGHT 3 above the stock top (workpiece Z 0)
    };
    const Case cases[] = {
        {0.0, 0.0, "G00Z3.0"},
        {-10.0, 0.0, "G00Z13.0"},
        {7.5, 0.0, "G00Z-4.5"},
        {0.0, 2.0, "G00Z5.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lift);
        // The tip's workpiece Z is the programmed Z plus the work offset minus the tool shift. A
        // lift to workpiece Z 3 is therefore written as 3 - offsetZ + shift: 3 + 10 = 13, 3 - 7.5
        // = -4.5 and 3 + 2 = 5.
        gTotalWorkOffset = Vec3{0.0, 0.0, c.offsetZ};
        gActiveTool.lengthShift = float(c.shift);
        // The tip cuts at workpiece Z -2.
        const double z = -2.0 - c.offsetZ + c.shift;
        Open({0, 0, z + 20.0});
        Step({.line = 1, .at = {1, 0, z}, .measure = 20.0});
        Step({.line = 2, .at = {6, 0, z}, .cutting = 0, .kind = -1});
        Step({.line = 3, .at = {8, 0, z}, .measure = 20.0});
        const std::string program = Program();
        std::istringstream lines(program);
        // G00 is modal, so only the first block of the escape, the lift, begins with it. Exactly
        // one such line means exactly one lift.
        std::vector<std::string> found;
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("G00", 0) == 0) found.push_back(line);
        ASSERT_EQ(found.size(), 1u) << program;
        EXPECT_EQ(found[0], c.lift) << program;
        // The tip at the lift stands ESCAPE-HEIGHT above the stock top.
        const double liftZ = std::stod(found[0].substr(4));
        // Checks the same rule by number against the grid's own top, for example 13 + (-10) - 0 =
        // 3.
        EXPECT_DOUBLE_EQ(liftZ + c.offsetZ - c.shift, gWorkpieceGrid.topZ + 3.0);
    }
}

// --- Cut-data log -------------------------------------------------------------

// One record of either log, in the fields both forms carry.
struct LoggedRecord {
    int tool = 0;
    int block = 0;
    int motion = 0;
    double x = 0, y = 0, z = 0;
    int kind = -1;
    int feed = 0;
    double measure = 0;
    int outputFeed = 0;
};

// Compares with ==, which holds only because the logged steps use values that are exact in float
// and in the text form's printed digits.
bool operator==(const LoggedRecord& a, const LoggedRecord& b) {
    if (a.tool != b.tool || a.block != b.block || a.motion != b.motion || a.x != b.x ||
        a.y != b.y || a.z != b.z || a.kind != b.kind)
        return false;
    // A record of no cut kind carries no feed or measure in the text form.
    if (a.kind < 0) return true;
    return a.feed == b.feed && a.measure == b.measure && a.outputFeed == b.outputFeed;
}

// Lets the test framework print readable records when two logs differ.
std::ostream& operator<<(std::ostream& out, const LoggedRecord& r) {
    return out << "T" << r.tool << " N" << r.block << " G" << r.motion << " (" << r.x << "," << r.y
               << "," << r.z << ") kind " << r.kind << " F" << r.feed << " m" << r.measure
               << " out " << r.outputFeed;
}

std::vector<LoggedRecord> ParseTextLog(const std::string& text) {
    std::vector<LoggedRecord> records;
    std::istringstream lines(text);
    // A T line applies to the records after it. Records before the first T line belong to tool 1,
    // the fixture's tool.
    int tool = 1;
    for (std::string line; std::getline(lines, line);) {
        if (line[0] == 'T') {
            tool = std::stoi(line.substr(1));
            continue;
        }
        if (line[0] != 'N') continue; // EOR and G92 lines
        LoggedRecord r;
        r.tool = tool;
        int step = 0, used = 0;
        const char* p = line.c_str();
        // Tries the G form first, then the NURBS form, which has no G number and so one conversion
        // less. %n does not count as a conversion; it stores in used where the rest of the line
        // starts.
        if (std::sscanf(p, "N%d(%d)G%dX%lfY%lfZ%lf%n", &r.block, &step, &r.motion, &r.x, &r.y, &r.z,
                        &used) == 6) {
        } else if (std::sscanf(p, "N%d(%d)NURBSX%lfY%lfZ%lf%n", &r.block, &step, &r.x, &r.y, &r.z,
                               &used) == 5) {
            r.motion = kMoveNurbs;
        } else {
            ADD_FAILURE() << line;
            continue;
        }
        char letter = 0;
        // The rest is either a feed with its cut data, such as F300(A20.000000F100), or (N) for a
        // step without a cut.
        if (std::sscanf(p + used, "F%d(%c%lfF%d)", &r.feed, &letter, &r.measure, &r.outputFeed) ==
            4) {
            // The letter's position in AVUD is the kind number, so U gives 2, the up-cut class.
            r.kind = int(std::string("AVUD").find(letter));
        } else {
            EXPECT_STREQ(p + used, "(N)");
        }
        records.push_back(r);
    }
    return records;
}

// Decodes the binary log: the start position, then the masked records.
std::vector<LoggedRecord> DecodeBinaryLog(const std::string& bytes, float start[3],
                                          std::vector<std::array<uint8_t, 2>>* masks) {
    std::vector<LoggedRecord> records;
    size_t at = 0;
    auto take = [&](void* out, size_t size) {
        EXPECT_LE(at + size, bytes.size());
        if (at + size > bytes.size()) return;
        // Little-endian, as the host here.
        std::memcpy(out, bytes.data() + at, size);
        at += size;
    };
    take(start, 12);
    // Records hold only what changed, so r lives across the loop and a field whose mask bit is
    // clear keeps its last value. It starts from the header position and the start motion, the
    // same state the first record is written against.
    CutDataRecord r;
    r.x = start[0];
    r.y = start[1];
    r.z = start[2];
    r.motion = kCutDataStartMotion;
    r.tool = 1;
    while (at < bytes.size()) {
        uint8_t mask[2] = {};
        take(mask, 2);
        if (masks) masks->push_back({mask[0], mask[1]});
        // The fields follow in this fixed order and with these sizes. Reading one out of turn
        // would shift everything behind it, as the log has no separators.
        if (mask[0] & kCutDataMaskTool) take(&r.tool, 2);
        if (mask[0] & kCutDataMaskBlock) take(&r.block, 4);
        if (mask[0] & kCutDataMaskMotion) take(&r.motion, 1);
        if (mask[0] & kCutDataMaskX) take(&r.x, 4);
        if (mask[0] & kCutDataMaskY) take(&r.y, 4);
        if (mask[0] & kCutDataMaskZ) take(&r.z, 4);
        if (mask[0] & kCutDataMaskFeed) take(&r.feed, 4);
        if (mask[0] & kCutDataMaskKind) take(&r.kind, 1);
        if (mask[1] & kCutDataMaskMeasure) take(&r.measure, 4);
        if (mask[1] & kCutDataMaskOutputFeed) take(&r.outputFeed, 4);
        LoggedRecord out;
        out.tool = r.tool;
        out.block = r.block;
        out.motion = r.motion;
        out.x = r.x;
        out.y = r.y;
        out.z = r.z;
        // The binary form has its own value for no cut; it becomes -1, as in the text records.
        out.kind = r.kind == kCutDataNoKind ? -1 : r.kind;
        out.feed = r.feed;
        out.measure = r.measure;
        out.outputFeed = r.outputFeed;
        records.push_back(out);
    }
    return records;
}

// A short run: cuts of every kind, an air step, a repeated step, a NURBS
// step, a G92 block and a tool change. Values are exact in float.
void RunLoggedSteps() {
    // Makes eight records. The G92 block and the tool line add none, which the callers' counts
    // rely on.
    Step({.line = 1, .motion = kMoveRapid, .at = {0, 0, 5}, .cutting = 0, .kind = -1, .feed = 0});
    Step({.line = 2, .at = {1.5, 0, -1}, .step = 1, .measure = 12.5, .kind = 0});
    Step({.line = 2, .at = {3, 0, -1}, .step = 2, .measure = 0.75, .kind = 2});
    Step({.line = 2, .at = {3, 0, -1}, .step = 3, .measure = 0.75, .kind = 2}); // nothing new
    Step({.line = 3, .at = {3, 2.25, -1}, .measure = 6.25, .kind = 3});
    Step({.line = 4, .at = {3, 2.25, -3}, .measure = 20, .kind = 1});
    gCurrentMove.start = {0, 0, 0};
    WriteOptimizedG92();
    Step({.line = 6, .motion = kMoveNurbs, .at = {0.5, 0.25, 0}, .measure = 2, .kind = 0});
    // The tool line and the active tool number are changed together, so the last step belongs to
    // tool 7 in both logs.
    WriteCutDataToolLine(7);
    gActiveTool.toolNumber = 7;
    Step({.line = 8, .at = {0.5, 0.25, 0}, .measure = 2, .kind = 0});
}

TEST_F(OptimizedOutputTest, TheBinaryLogDecodesToTheRecordsOfTheTextLog) {
    gIniSettings.optNc = 0;
    gControllerSettings.endOfRecord = '%';

    gIniSettings.cutData = 1;
    Open({0, 0, 10});
    RunLoggedSteps();
    CloseOptimizedOutputs();
    const std::string text = ReadWholeFile(folder_ / "CUTDATA.TXT");
    EXPECT_EQ(text.rfind("%\n", 0), 0u);
    EXPECT_NE(text.find("\nG92X0.000000Y0.000000Z0.000000\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "%\n");
    const std::vector<LoggedRecord> fromText = ParseTextLog(text);

    // The first run left tool 7 active. The second has to start with tool 1 again, or the two logs
    // would differ from their first record on.
    gActiveTool.toolNumber = 1;
    gIniSettings.cutData = 3;
    Open({0, 0, 10});
    RunLoggedSteps();
    CloseOptimizedOutputs();
    const std::string bytes = ReadWholeFile(folder_ / "CUTDATA.BIN");
    float start[3] = {};
    std::vector<std::array<uint8_t, 2>> masks;
    const std::vector<LoggedRecord> fromBinary = DecodeBinaryLog(bytes, start, &masks);

    EXPECT_EQ(start[0], 0.0f);
    EXPECT_EQ(start[1], 0.0f);
    EXPECT_EQ(start[2], 10.0f);
    // Fixes the count, so the comparison below can't pass on two empty lists.
    ASSERT_EQ(fromText.size(), 8u);
    EXPECT_EQ(fromBinary, fromText);
    // The first record carries its motion; the repeated step nothing at all.
    ASSERT_EQ(masks.size(), 8u);
    EXPECT_TRUE(masks[0][0] & kCutDataMaskMotion);
    // A step that changes nothing is still logged, as two zero mask bytes, so both forms keep the
    // same number of records.
    EXPECT_EQ(masks[3][0], 0);
    EXPECT_EQ(masks[3][1], 0);
}

TEST_F(OptimizedOutputTest, AG92BeforeTheFirstRecordMovesTheBinaryStart) {
    gIniSettings.optNc = 0;
    gIniSettings.cutData = 3;
    Open({0, 0, 10});
    // The tool was opened at (0, 0, 10). A G92 before any record replaces that start in the
    // header, so the step at (1, 2, 3) needs no coordinate bits.
    gCurrentMove.start = {1, 2, 3};
    WriteOptimizedG92();
    Step({.line = 2, .at = {1, 2, 3}, .measure = 1.5, .kind = 0});
    CloseOptimizedOutputs();
    float start[3] = {};
    std::vector<std::array<uint8_t, 2>> masks;
    const auto records = DecodeBinaryLog(ReadWholeFile(folder_ / "CUTDATA.BIN"), start, &masks);
    EXPECT_EQ(start[0], 1.0f);
    EXPECT_EQ(start[1], 2.0f);
    EXPECT_EQ(start[2], 3.0f);
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_EQ(masks[0][0] & (kCutDataMaskX | kCutDataMaskY | kCutDataMaskZ), 0);
}

TEST_F(OptimizedOutputTest, TheBinaryLogCarriesTheMomentUnderTorque) {
    gIniSettings.optNc = 0;
    gIniSettings.cutData = 3;
    // Under this setting the logged measure is the moment, which Step sets to 2 * 1.5 = 3.0.
    gIniSettings.vValue = 1;
    Open({0, 0, 10});
    Step({.line = 2, .at = {1, 0, -1}, .measure = 1.5, .kind = 0});
    CloseOptimizedOutputs();
    float start[3] = {};
    const auto records = DecodeBinaryLog(ReadWholeFile(folder_ / "CUTDATA.BIN"), start, nullptr);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].measure, 3.0); // the moment measure of Step
}

// --- Names and failures -------------------------------------------------------

TEST_F(OptimizedOutputTest, OutputNamesAreBoundedAndStayInTheirFolder) {
    const std::string longTitle(200, 'a');
    const std::string kanji = "\xE5\x8A\xA0"; // one three-byte character
    std::string wide;
    for (int i = 0; i < 30; ++i)
        wide += kanji;
    struct Case {
        std::string ncPath;
        std::string suffix;
        std::string expected;
    };
    const Case cases[] = {
        {"/data/nc/PART.A.NC", "ONC", "PART.ONC"},
        {"/data/nc/PART", "ONC", "PART.ONC"},
        {"C:\\NC\\PART.NC", "ONC", "PART.ONC"},
        {"/data/nc/" + longTitle + ".NC", "ONC", std::string(64, 'a') + ".ONC"},
        // 21 whole characters fit in 64 bytes.
        {"/data/nc/" + wide + ".NC", "ONC", wide.substr(0, 63) + ".ONC"},
        {"/data/nc/PART.NC", "/../../etc/x", "PART._.._.._etc_x"},
        {"/data/nc/PART.NC", "..\\up", "PART..._up"},
        {"/data/nc/.NC", "", "OPTNC.NC"},
        {"/data/nc/.NC", ".", "OPTNC.NC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ncPath + " " + c.suffix);
        gNcProgramPath = c.ncPath;
        gIniSettings.optNcSuffix = c.suffix;
        const std::string name = OptimizedNcFileName(1);
        EXPECT_EQ(name, c.expected);
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_EQ(name.find('\\'), std::string::npos);
        EXPECT_LE(name.size(), kAutoNameTitleLimit + 1 + kAutoNameSuffixLimit);
        // Joined to a folder and with its .. parts resolved, the name must still lie directly in
        // that folder.
        EXPECT_EQ(fs::path("/out").append(name).lexically_normal().parent_path(), "/out");
    }
    gNcProgramPath = "/data/nc/PART.A.NC";
    EXPECT_EQ(OptimizedNcFileName(0), "OPTNC.NC");
    // The second argument is the cutData setting: 1 and 2 name a text log, 3 and 4 a binary one.
    EXPECT_EQ(CutDataFileName(0, 1), "CUTDATA.TXT");
    EXPECT_EQ(CutDataFileName(0, 2), "CUTDATA.TXT");
    EXPECT_EQ(CutDataFileName(0, 3), "CUTDATA.BIN");
    EXPECT_EQ(CutDataFileName(0, 4), "CUTDATA.BIN");
    EXPECT_EQ(CutDataFileName(1, 2), "PART.TXT");
    EXPECT_EQ(CutDataFileName(1, 4), "PART.BIN");
}

TEST_F(OptimizedOutputTest, OutputsGoToTheirFoldersElseTheProgramsFolder) {
    gIniSettings.optNcNameMode = 1;
    gIniSettings.cutData = 1;
    gIniSettings.targetCutDataDir = (folder_ / "logs").string(); // made when missing
    Open({0, 0, 10});
    CloseOptimizedOutputs();
    // The writer keeps both paths after closing, so they can still be checked here. The program
    // has no target folder and lands beside PART1.NC.
    EXPECT_EQ(fs::path(gOptimizedNcWriter.ncPath), folder_ / "PART1.ONC");
    EXPECT_EQ(fs::path(gOptimizedNcWriter.cutDataPath), folder_ / "logs" / "CUTDATA.TXT");
    EXPECT_TRUE(fs::exists(folder_ / "PART1.ONC"));
    EXPECT_TRUE(fs::exists(folder_ / "logs" / "CUTDATA.TXT"));
}

TEST_F(OptimizedOutputTest, AnOutputThatCannotBeOpenedIsReportedAndTheRunGoesOn) {
    // A folder cannot be made below a plain file, so opening fails whatever rights the test runs
    // with.
    std::ofstream(folder_ / "plain-file") << "x";
    gIniSettings.targetOptNcDir = (folder_ / "plain-file" / "sub").string();
    gIniSettings.cutData = 1;
    gToolPosition = Vec3{0, 0, 10};
    // The result is 0 because one output failed, yet the cut-data log has been opened and is
    // filled below.
    EXPECT_EQ(OpenOptimizedOutputs(), 0);
    EXPECT_EQ(gOptimizedNcWriter.ncFile, nullptr);
    EXPECT_EQ(gOptimizedNcWriter.ncOpenFailed, 1);
    ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
    EXPECT_EQ(gMessageBoxLog.shown[0].text, "Write protect");
    EXPECT_EQ(gMessageBoxLog.shown[0].caption, gOptimizedNcWriter.ncPath);

    // The steps, a tool block, a G92 and the close work on without it.
    Step({.line = 1, .at = {1, 0, 0}, .measure = 20.0});
    FlushOptimizedBlock();
    WriteOptimizedBlockWords(2, 6, 0);
    gCurrentMove.start = {0, 0, 0};
    WriteOptimizedG92();
    Step({.line = 2, .at = {2, 0, 0}, .cutting = 0, .kind = -1});
    CloseOptimizedOutputs();
    const std::string log = ReadWholeFile(folder_ / "CUTDATA.TXT");
    // The output feed F100 is still worked out and logged without a program file. The tool block
    // leaves no line here, while the G92 does.
    EXPECT_EQ(log, "N1(0001)G01X1.000000Y0.000000Z0.000000F300(A20.000000F100)\n"
                   "G92X0.000000Y0.000000Z0.000000\n"
                   "N2(0001)G01X2.000000Y0.000000Z0.000000(N)\n");
}

// --- Round trip through the interpreter ------------------------------------

std::vector<Vec3> gMoveEnds;

// Every move of the first run is handed over as one cutting segment.
void WriteSegmentOfMove(void*) {
    // The position is recorded before the segment is handed over. Passing each move as a cut keeps
    // it from being treated as an escape, which could absorb it or add lift blocks and change the
    // number of moves.
    gMoveEnds.push_back(gToolPosition);
    gStepMeasure.removalPerLength = 0.0;
    gCutDirectionSummary = 0;
    OnCutSegment(1, 1);
}

void CollectMoveEnd(void*) {
    gMoveEnds.push_back(gToolPosition);
}

class OptimizedRoundTripTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = fs::current_path();
        char pattern[] = "/tmp/velmor_optrt_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        fs::current_path(folder_);
        ResetOptimizedOutput();
        ResetRunRecords();
    }
    void TearDown() override {
        ResetOptimizedOutput();
        ResetRunRecords();
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // Follows the program from (0, 0, 50) without cutting; the ends of its
    // moves. With write set every move also goes into the optimised program.
    std::vector<Vec3> Follow(const fs::path& path, int decimalPoint, bool write) {
        // The reset comes before the settings, so each run starts from the same state with only
        // the values made here.
        ResetRunRecords();
        gControllerSettings.decimalPoint = decimalPoint;
        gIniSettings.movePitch = 1.0;
        gIniSettings.optNc = 1;
        gToolPosition = Vec3{0.0, 0.0, 50.0};
        gMoveEnds.clear();
        if (write) {
            gNcProgramPath = path.string();
            EXPECT_EQ(OpenOptimizedOutputs(), 1);
        }
        RunDriverOptions options;
        options.cut = 0;
        options.onMove = write ? WriteSegmentOfMove : CollectMoveEnd;
        RunDriverResult result;
        EXPECT_EQ(RunNcProgram(path.string(), options, result), 1);
        EXPECT_EQ(result.alarm, 0);
        // Closing writes the last held move, so the next run can read the whole program from disk.
        if (write) CloseOptimizedOutputs();
        // Returns a copy, so the clear at the start of the next run leaves the first run's end
        // points alone.
        return gMoveEnds;
    }
    fs::path previous_;
    fs::path folder_;
};

TEST_F(OptimizedRoundTripTest, TheOptimisedProgramReachesTheSameEndPoints) {
    // The coordinates without a point are all zero, so the program means the same under each of
    // the three decimal settings.
    const std::string program = "G90 G17\n"
                                "G00 X0 Y0 Z5.\n"
                                "G01 Z-1. F300\n"
                                "X10.5\n"
                                "G03 X20.5 Y10. I0 J10.\n"
                                "G01 Y30.25\n"
                                "G02 X10.5 Y40.25 I-10. J0\n"
                                "G01 X-3.125 Y12.5 Z-2.5\n"
                                "G00 Z5.\n"
                                "M30\n";
    ASSERT_EQ(WriteProgramFile((folder_ / "PART1.NC").string(), program), 1);
    for (int decimalPoint : {0, 1, 3}) {
        SCOPED_TRACE(decimalPoint);
        // The first run writes the optimised program from its moves.
        const std::vector<Vec3> original = Follow(folder_ / "PART1.NC", decimalPoint, true);
        // The eight motion blocks each give one end point, the two arcs included.
        ASSERT_EQ(original.size(), 8u);

        // The second run follows the optimised program.
        const std::vector<Vec3> again = Follow(folder_ / "OPTNC.NC", decimalPoint, false);
        ASSERT_EQ(again.size(), original.size()) << ReadWholeFile(folder_ / "OPTNC.NC");
        // Written coordinates are whole increments, so an end point may come back up to one
        // increment off; with a unit of 1000 that is 0.001.
        const double increment = 1.0 / gControllerSettings.unit;
        for (size_t k = 0; k < original.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(again[k].x, original[k].x, increment);
            EXPECT_NEAR(again[k].y, original[k].y, increment);
            EXPECT_NEAR(again[k].z, original[k].z, increment);
        }
    }
}

} // namespace
