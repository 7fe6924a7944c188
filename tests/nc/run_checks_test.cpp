// Whole runs with the interference checks on: what ends a run, the alarm it
// shows in either language, and the lines of the interference report and of
// the required-dimension file. Each test runs in its own current folder.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/interference_records.h"
#include "nc/alarms.h"
#include "nc/run_reports.h"
#include "platform/message_box.h"
#include "settings/ini_settings.h"
#include "settings/tool_table.h"
#include "tests/nc/move_test_support.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

namespace fs = std::filesystem;
using move_test::ProgramText;

// Sets up a small stock, arms the chosen checks through the mode fields of gRunState, runs a short
// program with RunNcProgram and compares counters, grid, message boxes and written files with
// fixed values. The order matters: records are reset first, then come pitch and stock, then the
// modes and the tool, and last the run. This state is global, so tests that loop over cases call
// TearDown and SetUp themselves to give each pass fresh records and an empty folder. A run ended
// by an alarm still returns 1; how it ended is read from result_.
constexpr float kTop = 10.0f;

// A file that does not exist reads as an empty string, not as an error. The batch test relies on
// this for reports that a case does not write.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class RunChecksTest : public testing::Test {
  protected:
    void SetUp() override {
        previous_ = fs::current_path();
        char pattern[] = "/tmp/velmor_run_checks_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        fs::current_path(folder_);
        ResetRunRecords();
        // Set after the reset, and needed: RunNcProgram refuses a pitch that is not above 0. It
        // also limits a plunge to 0.5 of new depth per position.
        gIniSettings.movePitch = 0.5;
        gIniSettings.targetLengthDir = folder_.string();
        // The stock has to exist before UseRunTool, which activates the tool with the pitch of
        // this grid.
        ASSERT_EQ(DefineRunStock(Vec3{0, 0, 0}, Vec3{40, 20, kTop}, 0.5), 1);
        gToolPosition = Vec3{0, 0, 50};
    }
    void TearDown() override {
        ResetRunRecords();
        // The test leaves the folder before deleting it. The error_code overload keeps a failed
        // delete from throwing out of the teardown.
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Tool 1: a flat end mill of diameter 10 with fluteLength, on a holder
    // cone that starts 4 above the tip at radius 5.
    static void HolderTool(float fluteLength) {
        // DefineRunTool fills only the tool record, so the length record is written separately,
        // and both must be in place before UseRunTool activates the tool. A later change to either
        // needs another UseRunTool.
        DefineRunTool(1, kToolFlat, 10.0f, 0.0f, fluteLength);
        ToolLengthRecord& length = gToolTable.lengths[1];
        length = ToolLengthRecord{};
        length.kind = 2;
        const float values[6] = {50, 4, 2, 0, 0, 30};
        for (int i = 0; i < 6; ++i)
            length.values[i] = values[i];
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_EQ(UseRunTool(1), 1);
    }

    // The full path is kept in path_ because the alarm box and the flute report are expected to
    // show it. EXPECT is used here since ASSERT cannot return from a function with a result.
    int Run(const std::string& blocks) {
        path_ = (folder_ / "program.nc").string();
        EXPECT_EQ(WriteProgramFile(path_, ProgramText(blocks)), 1);
        return RunNcProgram(path_, RunDriverOptions{}, result_);
    }

    fs::path previous_;
    fs::path folder_;
    std::string path_;
    RunDriverResult result_;
};

// A plunge 5 deep: the holder cone, 4 above the tip, enters the stock.
constexpr const char* kPlunge = "G0 X20. Y10. Z15.|G1 Z5. F100|G0 Z15.";

TEST_F(RunChecksTest, AbortingChecksEndTheRunWithTheirAlarmInEitherLanguage) {
    struct Case {
        const char* name;
        // A plain function pointer: the lambdas capture nothing and can call HolderTool because it
        // is static.
        void (*setUp)();
        const char* blocks;
        int alarm;
        const char* english;
        const char* japanese;
    };
    const Case kCases[] = {
        {"holder into the stock",
         [] {
             // With the tip at Z5 the cone starts at Z9, 1 below the top at Z10. It stays clear as
             // long as the tip is at Z6 or higher.
             gRunState.holderCheckMode = 3;
             HolderTool(40.0f);
         },
         kPlunge, kAlarmTaper, "Tool side (*tapa*) interfered.", "工具側テーパ部が干渉しました"},
        {"flute too short",
         [] {
             // The side cut X25. at Z6 is 4 deep against a flute of 3. Clearing the length record
             // takes the holder away, and the second UseRunTool makes the active tool follow the
             // table again.
             gRunState.fluteLengthCheckMode = 2;
             HolderTool(3.0f);
             gToolTable.lengths[1] = ToolLengthRecord{};
             UseRunTool(1);
         },
         "G0 X20. Y10. Z15.|G1 Z6. F100|X25.|G0 Z15.", kAlarmFluteLength,
         "Cut in an invalid part of tool length.", "有効刃長を越えて切削しました"},
        {"rapid into material",
         [] {
             gRunState.rapidCheckMode = 1;
             HolderTool(40.0f);
         },
         "G0 X20. Y10. Z15.|G0 Z8.|G0 Z15.", kAlarmRapid,
         "The tool was dameged. (G00 interference)", "工具が破損しました(G00干渉)"},
        {"feed at the rapid feedrate",
         [] {
             // F6000 lies above the rapid feedrate of 5000 set below, so this G1 into the stock is
             // treated as a rapid and gets its own alarm code.
             gRunState.rapidCheckMode = 1;
             gIniSettings.rapidFeedrate = 5000.0;
             HolderTool(40.0f);
         },
         "G0 X20. Y10. Z15.|G1 Z8. F6000|G0 Z15.", kAlarmTooFast,
         "RAPID Interference(Too fast Feedrate).", "早送り干渉(送り速度が速すぎます)"},
    };
    for (const Case& c : kCases) {
        for (int english = 0; english <= 1; ++english) {
            SCOPED_TRACE(std::string(c.name) + (english ? " english" : " japanese"));
            // The framework has already run SetUp once and will run TearDown at the end, so this
            // order keeps the pairs balanced and previous_ correct. The message box log must start
            // empty for the count of one below.
            TearDown();
            SetUp();
            gRunState.englishMode = english;
            c.setUp();
            ASSERT_EQ(Run(c.blocks), 1);
            EXPECT_EQ(result_.alarm, c.alarm);
            EXPECT_EQ(result_.aborted, 1);
            EXPECT_EQ(result_.pauses, 0);
            // The run ended at the plunge, and the tool is back at the run start.
            EXPECT_LT(gCurrentMove.transformedEnd[2], 15.0);
            EXPECT_EQ(gToolPosition.z, 50.0);
            ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
            EXPECT_EQ(gMessageBoxLog.shown[0].caption, english ? c.english : c.japanese);
            EXPECT_EQ(gMessageBoxLog.shown[0].text, path_);
            // An aborting check writes no interference entry.
            EXPECT_FALSE(fs::exists(folder_ / "interference.txt"));
            EXPECT_EQ(gRunState.runMode, 0);
            EXPECT_EQ(gRunState.abortRun, 0);
        }
    }
}

// The driver resumes each pause, so the program reaches its last block and the tool stays at Z15
// instead of going back to the start. No message box appears in this mode.
TEST_F(RunChecksTest, PausingHolderCheckWritesAnEntryPerMoveAndTheRunGoesOn) {
    gRunState.holderCheckMode = 4;
    HolderTool(40.0f);
    ASSERT_EQ(Run("G0 X20. Y10. Z15.|G1 Z5. F100|X22.|G0 Z15."), 1);
    EXPECT_EQ(result_.alarm, 0);
    EXPECT_EQ(result_.aborted, 0);
    // One for the plunge and one for X22., although that move covers several positions at a pitch
    // of 0.5. The retract adds none.
    EXPECT_EQ(result_.pauses, 2);
    EXPECT_EQ(gToolPosition.z, 15.0);
    EXPECT_TRUE(gMessageBoxLog.shown.empty());
    EXPECT_EQ(ReadFile(folder_ / "interference.txt"),
              "<<< INTERFERENCE INFORMATION >>>\n--------------\n"
              "TAPER\n2:G1 Z5. F100\n"
              "\nTAPER\n3:X22.\n");
    EXPECT_EQ(gInterferenceStopFlags.state, kStopNone);
}

// The expected lengths are the deepest cut plus 1: tool 1 cuts from Z10 to Z5, giving 6.000, and
// tool 2 from Z10 to Z8, giving 3.000.
TEST_F(RunChecksTest, MeasuringFluteCheckWritesTheRequiredFlutePerTool) {
    struct Case {
        int english;
        const char* file;
        const char* line1;
        const char* line2;
    };
    const Case kCases[] = {
        {1, "height.txt", "T01:Flat End mill:Height=   6.000", "T02:Flat End mill:Height=   3.000"},
        {0, "有効刃長.txt", "T01:フラットエンドミル:刃長=   6.000以上",
         "T02:フラットエンドミル:刃長=   3.000以上"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        TearDown();
        SetUp();
        gRunState.englishMode = c.english;
        gRunState.fluteLengthCheckMode = 1;
        // Both flutes are 2 long, shorter than the lengths reported, yet no alarm is expected:
        // mode 1 measures and does not end the run.
        DefineRunTool(1, kToolFlat, 10.0f, 0.0f, 2.0f);
        DefineRunTool(2, kToolFlat, 6.0f, 0.0f, 2.0f);
        ASSERT_EQ(UseRunTool(1), 1);
        // Side cuts 5 and 2 deep; the plunges cut no more than a step's depth.
        ASSERT_EQ(Run("G0 X20. Y10. Z15.|G1 Z5. F100|X25.|G0 Z15.|T2 M06|G0 X5. Y5.|G1 Z8.|X10.|"
                      "G0 Z15."),
                  1);
        EXPECT_EQ(result_.alarm, 0);
        // Only T2 M06 counts; tool 1 was made active before the run.
        EXPECT_EQ(result_.toolChanges, 1);
        EXPECT_TRUE(gMessageBoxLog.shown.empty());
        EXPECT_EQ(ReadFile(folder_ / c.file), path_ + "\n" + c.line1 + "\n" + c.line2 + "\n");
    }
}

TEST_F(RunChecksTest, AnInterferenceThatEndsTheRunIsWarnedInTheToolLine) {
    gRunState.englishMode = 1;
    gRunState.holderCheckMode = 3;
    gRunState.fluteLengthCheckMode = 1;
    HolderTool(40.0f);
    ASSERT_EQ(Run(kPlunge), 1);
    EXPECT_EQ(result_.alarm, kAlarmTaper);
    // The run ends within the plunge, before any side cut, so the deepest cut is one step of 0.5,
    // and 1 is added to it.
    EXPECT_EQ(ReadFile(folder_ / "height.txt"),
              path_ + "\nT01:Flat End mill:Height=   1.500 *Warning*STOP(Interference etc)\n");
}

TEST_F(RunChecksTest, ACleanRunShowsNoAlarmAndWritesNoReport) {
    gRunState.englishMode = 1;
    gRunState.rapidCheckMode = 1;
    gRunState.holderCheckMode = 3;
    gRunState.fluteLengthCheckMode = 2;
    HolderTool(5.0f);
    // With radius 5 the tool reaches X-1 at the start and X41 at the end, so both vertical moves
    // pass beside the stock. The cut is 2 deep, under the 4 of the cone and the flute of 5.
    ASSERT_EQ(Run("G0 X-6. Y10. Z15.|G1 Z8. F100|X46.|G0 Z15."), 1);
    EXPECT_EQ(result_.alarm, 0);
    EXPECT_EQ(result_.aborted, 0);
    EXPECT_EQ(result_.interferences, 0);
    EXPECT_EQ(result_.pauses, 0);
    EXPECT_GT(result_.positions, 0);
    EXPECT_TRUE(gMessageBoxLog.shown.empty());
    EXPECT_FALSE(fs::exists(folder_ / "interference.txt"));
    EXPECT_FALSE(fs::exists(folder_ / "height.txt"));
    // Row 20, column 40 at a pitch of 0.5 lies near X20 Y10, in the middle of the slot cut at Z8.
    EXPECT_EQ(gWorkpieceGrid.heights[size_t(20 * gWorkpieceGrid.nx + 40)], 8.0f);
}

// Checks that hit, end or pause the run, measured or not, give the same
// run on one thread and on workers, one position at a time or in batches:
// the same grid, alarm, entries, message boxes and reports. A hit in a batch
// ends the run where it ended one position at a time.
TEST_F(RunChecksTest, ChecksEndAndPauseTheRunTheSameInBatches) {
    struct Case {
        const char* name;
        int holderMode, fluteMode;
        float fluteLength;
        const char* blocks;
    };
    // The first case runs 3 deep at Z7 without a hit and can only hit once Z5. has taken the tip
    // below Z6. The third cuts 2 deep at first and passes its flute of 3 only after Z6., at 4
    // deep.
    const Case kCases[] = {
        {"holder into the stock in the middle of a move", 3, 0, 40.0f,
         "G0 X5. Y10. Z15.|G1 Z7. F100|X35.|Z5.|X15.|G0 Z15."},
        {"holder into the stock, pausing", 4, 0, 40.0f,
         "G0 X20. Y10. Z15.|G1 Z5. F100|X22.|G0 Z15.|G0 X5. Y5.|G1 Z7.|X35.|G0 Z15."},
        {"flute too short in the middle of a move", 0, 2, 3.0f,
         "G0 X5. Y10. Z15.|G1 Z8. F100|X30.|Y4.|Z6.|X10.|G0 Z15."},
        {"required flute measured, nothing hits", 3, 1, 40.0f,
         "G0 X5. Y10. Z15.|G1 Z7. F100|X35.|Y5.|X5.|G0 Z15."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Holds copies, since the next pass resets the grid and the other global records.
        struct Outcome {
            std::vector<float> heights;
            std::vector<uint8_t> attributes;
            std::vector<int32_t> lines;
            RunDriverResult result;
            Vec3 tool;
            std::vector<std::string> boxes;
            std::string entries, flute;
        };
        std::vector<Outcome> outcomes;
        int64_t together = 0;
        // The first pair, no workers and one position at a time, is the reference for the other
        // four.
        const int runs[][2] = {{0, 1}, {0, 256}, {3, 1}, {3, 5}, {3, 256}}; // workers, batch
        for (const auto& run : runs) {
            SCOPED_TRACE(std::to_string(run[0]) + " workers, batches of " + std::to_string(run[1]));
            TearDown();
            SetUp();
            gRunState.holderCheckMode = c.holderMode;
            gRunState.fluteLengthCheckMode = c.fluteMode;
            HolderTool(c.fluteLength);
            if (c.fluteMode == 2) {
                gToolTable.lengths[1] = ToolLengthRecord{};
                ASSERT_EQ(UseRunTool(1), 1);
            }
            path_ = (folder_ / "program.nc").string();
            ASSERT_EQ(WriteProgramFile(path_, ProgramText(c.blocks)), 1);
            RunDriverOptions options;
            options.workers = run[0];
            // Zero lets even small cuts be shared among the workers; this stock is too small to
            // rely on a larger threshold.
            options.bandThreshold = 0;
            options.positionsPerBatch = run[1];
            ASSERT_EQ(RunNcProgram(path_, options, result_), 1);
            Outcome out;
            const WorkpieceGrid& g = gWorkpieceGrid;
            out.heights.assign(g.heights, g.heights + g.cellCount);
            out.attributes.assign(g.attributes, g.attributes + g.cellCount);
            out.lines.assign(g.lineNumbers, g.lineNumbers + g.cellCount);
            out.result = result_;
            out.tool = gToolPosition;
            // Only captions are kept, because the text holds the program path, which differs with
            // each temporary folder.
            for (const auto& box : gMessageBoxLog.shown)
                out.boxes.push_back(box.caption);
            out.entries = ReadFile(folder_ / "interference.txt");
            // The required lengths after the first line, the program's path.
            const std::string flute = ReadFile(folder_ / "有効刃長.txt");
            // Without a file, find gives npos and adding 1 wraps to 0, so the result is an empty
            // string and substr stays in range.
            out.flute = flute.substr(std::min(flute.size(), flute.find('\n') + 1));
            together += result_.positionsCutTogether;
            outcomes.push_back(std::move(out));
        }
        // Guards against a test that compares nothing: at least one pass must really have cut
        // positions in batches.
        EXPECT_GT(together, 0);
        const Outcome& first = outcomes.front();
        // The reference must show an effect as well. In the measuring case nothing hits, so only
        // the flute report can satisfy this.
        EXPECT_TRUE(first.result.aborted || first.result.pauses || !first.flute.empty());
        for (size_t k = 1; k < outcomes.size(); ++k) {
            SCOPED_TRACE(k);
            const Outcome& o = outcomes[k];
            EXPECT_TRUE(o.heights == first.heights);
            EXPECT_TRUE(o.attributes == first.attributes);
            EXPECT_TRUE(o.lines == first.lines);
            EXPECT_EQ(o.result.alarm, first.result.alarm);
            EXPECT_EQ(o.result.aborted, first.result.aborted);
            EXPECT_EQ(o.result.pauses, first.result.pauses);
            // Equal counts show that a batch containing a hit does not count the positions after
            // it.
            EXPECT_EQ(o.result.positions, first.result.positions);
            EXPECT_EQ(o.result.interferences, first.result.interferences);
            EXPECT_EQ(o.tool.x, first.tool.x);
            EXPECT_EQ(o.tool.y, first.tool.y);
            EXPECT_EQ(o.tool.z, first.tool.z);
            EXPECT_EQ(o.boxes, first.boxes);
            EXPECT_EQ(o.entries, first.entries);
            EXPECT_EQ(o.flute, first.flute);
        }
    }
}

} // namespace
