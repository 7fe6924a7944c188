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

constexpr float kTop = 10.0f;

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
        gIniSettings.movePitch = 0.5;
        gIniSettings.targetLengthDir = folder_.string();
        ASSERT_EQ(DefineRunStock(Vec3{0, 0, 0}, Vec3{40, 20, kTop}, 0.5), 1);
        gToolPosition = Vec3{0, 0, 50};
    }
    void TearDown() override {
        ResetRunRecords();
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Tool 1: a flat end mill of diameter 10 with fluteLength, on a holder
    // cone that starts 4 above the tip at radius 5.
    static void HolderTool(float fluteLength) {
        DefineRunTool(1, kToolFlat, 10.0f, 0.0f, fluteLength);
        ToolLengthRecord& length = gToolTable.lengths[1];
        length = ToolLengthRecord{};
        length.kind = 2;
        const float values[6] = {50, 4, 2, 0, 0, 30};
        for (int i = 0; i < 6; ++i)
            length.values[i] = values[i];
        ASSERT_EQ(UseRunTool(1), 1);
    }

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
        void (*setUp)();
        const char* blocks;
        int alarm;
        const char* english;
        const char* japanese;
    };
    const Case kCases[] = {
        {"holder into the stock",
         [] {
             gRunState.holderCheckMode = 3;
             HolderTool(40.0f);
         },
         kPlunge, kAlarmTaper, "Tool side (*tapa*) interfered.", "工具側テーパ部が干渉しました"},
        {"flute too short",
         [] {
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

TEST_F(RunChecksTest, PausingHolderCheckWritesAnEntryPerMoveAndTheRunGoesOn) {
    gRunState.holderCheckMode = 4;
    HolderTool(40.0f);
    ASSERT_EQ(Run("G0 X20. Y10. Z15.|G1 Z5. F100|X22.|G0 Z15."), 1);
    EXPECT_EQ(result_.alarm, 0);
    EXPECT_EQ(result_.aborted, 0);
    EXPECT_EQ(result_.pauses, 2);
    EXPECT_EQ(gToolPosition.z, 15.0);
    EXPECT_TRUE(gMessageBoxLog.shown.empty());
    EXPECT_EQ(ReadFile(folder_ / "interference.txt"),
              "<<< INTERFERENCE INFORMATION >>>\n--------------\n"
              "TAPER\n2:G1 Z5. F100\n"
              "\nTAPER\n3:X22.\n");
    EXPECT_EQ(gInterferenceStopFlags.state, kStopNone);
}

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
        DefineRunTool(1, kToolFlat, 10.0f, 0.0f, 2.0f);
        DefineRunTool(2, kToolFlat, 6.0f, 0.0f, 2.0f);
        ASSERT_EQ(UseRunTool(1), 1);
        // Side cuts 5 and 2 deep; the plunges cut no more than a step's depth.
        ASSERT_EQ(Run("G0 X20. Y10. Z15.|G1 Z5. F100|X25.|G0 Z15.|T2 M06|G0 X5. Y5.|G1 Z8.|X10.|"
                      "G0 Z15."),
                  1);
        EXPECT_EQ(result_.alarm, 0);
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
    EXPECT_EQ(ReadFile(folder_ / "height.txt"),
              path_ + "\nT01:Flat End mill:Height=   1.500 *Warning*STOP(Interference etc)\n");
}

TEST_F(RunChecksTest, ACleanRunShowsNoAlarmAndWritesNoReport) {
    gRunState.englishMode = 1;
    gRunState.rapidCheckMode = 1;
    gRunState.holderCheckMode = 3;
    gRunState.fluteLengthCheckMode = 2;
    HolderTool(5.0f);
    ASSERT_EQ(Run("G0 X-6. Y10. Z15.|G1 Z8. F100|X46.|G0 Z15."), 1);
    EXPECT_EQ(result_.alarm, 0);
    EXPECT_EQ(result_.aborted, 0);
    EXPECT_EQ(result_.interferences, 0);
    EXPECT_EQ(result_.pauses, 0);
    EXPECT_GT(result_.positions, 0);
    EXPECT_TRUE(gMessageBoxLog.shown.empty());
    EXPECT_FALSE(fs::exists(folder_ / "interference.txt"));
    EXPECT_FALSE(fs::exists(folder_ / "height.txt"));
    EXPECT_EQ(gWorkpieceGrid.heights[size_t(20 * gWorkpieceGrid.nx + 40)], 8.0f);
}

} // namespace
