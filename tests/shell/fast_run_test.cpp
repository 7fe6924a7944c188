// The fast run through the message model: which moves are swept whole and
// which are stepped, and in how many steps; the pause and the resume by the
// fast engine alone; fastRun and the clearance margins at every end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "nc/alarms.h"
#include "shell/command_dispatch.h"
#include "tests/shell/run_test_support.h"

namespace {

using namespace run_test;

constexpr const char* kM00Program = "G0 X-5. Y10. Z15.|G1 Z7. F100|X20.|M00|X45.|G0 Z15.";

class FastRunTest : public RunControllerFixture {};

TEST_F(FastRunTest, MovesAreSweptWholeOrSteppedByTheRoundedCount) {
    struct Case {
        const char* what;
        int ball; // 1: a ball end mill, else the flat end mill
        Vec3 start;
        const char* blocks;
        int64_t sweeps, positions;
    };
    const Case cases[] = {
        {"a level line of any length", 0, {5, 10, 7}, "G1 X35. F100", 1, 0},
        {"a sloped line of a flat end mill", 0, {5, 10, 8}, "G1 X13. Z2. F100", 0, 10},
        {"a sloped line of 10.02", 0, {5, 10, 5}, "G1 X15.02 Z4.999 F100", 0, 11},
        {"a sloped line of 10.005", 0, {5, 10, 5}, "G1 X15.005 Z4.999 F100", 0, 10},
        {"a sloped line of a ball", 1, {5, 10, 8}, "G1 X13. Z2. F100", 1, 0},
        {"a plunge, at its end", 0, {5, 10, 12}, "G1 Z5. F100", 0, 1},
        {"a plunge of a ball", 1, {5, 10, 12}, "G1 Z5. F100", 0, 1},
        {"up inside the material", 0, {5, 10, 5}, "G1 Z8. F100", 0, 0},
        {"an XY arc at one height", 0, {15, 10, 7}, "G2 X25. Y10. R5. F100", 1, 0},
        {"a helix", 0, {15, 10, 7}, "G3 X25. Y10. Z5. R5. F100", 0, 16},
        {"a ZX arc of a ball", 1, {15, 10, 7}, "G18 G3 X25. Z7. I5. K0. F100", 1, 0},
        {"a ZX arc of a flat end mill", 0, {15, 10, 7}, "G18 G3 X25. Z7. I5. K0. F100", 0, 16},
        // Past X 25 the arc turns back along X: the sweep leaves it to steps.
        {"a ZX arc that turns back", 1, {15, 10, 7}, "G18 G3 X24. Z4. I5. K0. F100", 0, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartClean();
        gIniSettings.movePitch = 1.0;
        if (c.ball) {
            DefineMill(3, kToolBall, 6.0f);
            ASSERT_EQ(LoadTool(3), 1);
        }
        gToolPosition = c.start;
        const std::vector<uint8_t> fresh = GridImage();
        EXPECT_EQ(Run(c.blocks, kCmdFastMachineAndShow), 0);
        EXPECT_EQ(gRunState.runMode, 0);
        EXPECT_EQ(gRunState.fastRun, 0);
        EXPECT_EQ(gRunCounters.sweeps, c.sweeps);
        EXPECT_EQ(gRunCounters.positions, c.positions);
        if (c.sweeps + c.positions > 0) {
            EXPECT_NE(GridImage(), fresh);
        } else {
            EXPECT_EQ(GridImage(), fresh);
        }
    }
}

TEST_F(FastRunTest, AFastRunCutsWhatTheNormalRunCuts) {
    // A 3-D ball raster and an arc at a fine move pitch: the heights agree
    // within 1 micrometre plus half a step of the normal run.
    // (No path lies a whole ball radius from a grid row: the ball touches
    // such a row at one point, which the positions of the normal run miss.)
    const char* program = "G0 X2. Y4.1 Z15.|G1 Z6. F500|X38. Z8.|Y7.1|X2. Z6.5|Y10.1|X20. Z7.|"
                          "G3 X30. Y10.1 R5.|G18 G2 X38. Z7. I4. K0.|G0 Z15.";
    std::vector<float> heights[2];
    const int commands[2] = {kCmdMachineAndShow, kCmdFastMachineAndShow};
    for (int k = 0; k < 2; ++k) {
        StartClean();
        gIniSettings.movePitch = 0.01;
        DefineMill(3, kToolBall, 6.0f);
        ASSERT_EQ(LoadTool(3), 1);
        EXPECT_EQ(Run(program, commands[k]), 0);
        const WorkpieceGrid& g = gWorkpieceGrid;
        heights[k].assign(g.heights, g.heights + g.cellCount);
    }
    EXPECT_GT(gRunCounters.sweeps, 0);
    const double tolerance = 0.001 + 0.01 / 2.0;
    int apart = 0, cut = 0;
    for (size_t c = 0; c < heights[0].size(); ++c) {
        if (heights[0][c] < kStockTop) ++cut;
        if (std::fabs(double(heights[0][c]) - double(heights[1][c])) > tolerance && ++apart < 15)
            ADD_FAILURE() << "cell " << c % size_t(gWorkpieceGrid.nx) << ","
                          << c / size_t(gWorkpieceGrid.nx) << " normal " << heights[0][c]
                          << " fast " << heights[1][c];
    }
    EXPECT_GT(cut, 1000);
    EXPECT_EQ(apart, 0);
}

// The grid a fast run leaves, as one 64-bit FNV-1a hash.
uint64_t GridHash() {
    uint64_t hash = 1469598103934665603ull;
    for (uint8_t byte : GridImage())
        hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

// A wavy 3-D raster of ball lines: `rows` rows of lines `step` long along
// X (across: along Y), row after row both ways, `pitch` apart.
std::string WavyRaster(int rows, double step, double pitch, bool across) {
    std::string blocks = "G0 X1. Y1. Z15.|G1 Z7. F500";
    char block[64];
    const int lines = int(18.0 / step + 0.5);
    for (int row = 0; row < rows; ++row) {
        const double b = 1.0 + row * pitch;
        for (int k = 0; k <= lines; ++k) {
            const double a = row % 2 == 0 ? 1.0 + k * step : 19.0 - k * step;
            const double z = 7.0 + 1.5 * std::sin(a / 2.3) * std::cos(b / 3.1);
            std::snprintf(block, sizeof block, "|X%.3f Y%.3f Z%.4f", across ? b : a, across ? a : b,
                          z);
            blocks += block;
        }
    }
    return blocks + "|G0 Z15.";
}

TEST_F(FastRunTest, TheGridOfEveryKindOfSweepIsKeptBitForBit) {
    // The fast run's grids as they were when its speed work began: a change
    // that should only make the sweeps faster must leave every hash as it is.
    struct Case {
        const char* what;
        int type;    // tool type, 6 mm, bull nose corner 1
        int command; // machine and show, or skip machining
        int lineNumbers;
        std::string blocks;
        uint64_t hash;
    };
    const std::string shapes =
        "G0 X3.1 Y2.3 Z15.|G1 Z6.5 F500|X17.3|Y17.9|X2.7|Y4.4|X15.1 Y16.2|X4.9 Y6.3|"
        "G2 X14.9 Y6.3 R5.|G3 X5.1 Y12.1 R6.|G3 X8.3 Y15.2 I1.9 J2.2|"
        "G1 X11.37 Y3.93|X11.37 Y14.11|G0 Z15.";
    const std::string vertical =
        "G0 X2.1 Y4.3 Z15.|G1 Z6. F500|G18 G3 X12.1 Z6. I5. K0.|G2 X18.2 Z6.5 I3.05 K0.25|"
        "G19 G3 Y14.3 Z6. J5. K0.|G2 Y18.7 Z7. J2.2 K0.5|G17 G0 Z15.";
    const std::string sloped =
        "G0 X1.3 Y2.1 Z15.|G1 Z6. F500|X18.2 Y15.7 Z8.|X2.4 Y17.1 Z5.5|X3.7 Y3.3 Z7.2|"
        "X17.1 Y3.3 Z6.1|X10.2 Y11.1 Z4.|X10.2 Y19.3 Z7.|G0 Z15.";
    const Case cases[] = {
        {"a ball raster along X at the grid pitch", kToolBall, kCmdFastMachineAndShow, 1,
         WavyRaster(40, 0.1, 0.45, false), 7179511496232019946ull},
        {"a ball raster along Y of longer lines", kToolBall, kCmdFastMachineAndShow, 0,
         WavyRaster(30, 0.73, 0.6, true), 3543724263011691356ull},
        {"a ball raster, run mode 2", kToolBall, kCmdFastSkipMachining, 1,
         WavyRaster(12, 0.1, 1.5, false), 2910927695976807607ull},
        {"sloped lines of a ball", kToolBall, kCmdFastMachineAndShow, 1, sloped,
         14020958685388057930ull},
        {"level lines and arcs of a ball", kToolBall, kCmdFastMachineAndShow, 1, shapes,
         11541812630541333116ull},
        {"level lines and arcs of a flat end mill", kToolFlat, kCmdFastMachineAndShow, 1, shapes,
         2694277100233071947ull},
        {"level lines and arcs of a bull nose", kToolBullNose, kCmdFastMachineAndShow, 0, shapes,
         2331097832192613861ull},
        {"vertical arcs of a ball", kToolBall, kCmdFastMachineAndShow, 1, vertical,
         4135023972123210330ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartClean();
        gWorkpieceGrid.keepLineNumbers = c.lineNumbers;
        ASSERT_EQ(DefineStockGrid(Vec3{0, 0, 0}, Vec3{20, 20, kStockTop}, 0.1), 1);
        gIniSettings.movePitch = 0.1;
        DefineMill(3, c.type, 6.0f);
        if (c.type == kToolBullNose) {
            gToolTable.tools[3].cornerRadius = 1.0f;
            DeriveToolShape(&gToolTable.tools[3]);
        }
        ASSERT_EQ(LoadTool(3), 1);
        gToolPosition = Vec3{0, 0, 50};
        EXPECT_EQ(Run(c.blocks, c.command), 0);
        EXPECT_GT(gRunCounters.sweeps, 0);
        EXPECT_EQ(GridHash(), c.hash) << std::hex << GridHash();
    }
}

TEST_F(FastRunTest, TheFastRunMeasuresNothing) {
    // Load limits that every position exceeds: kind 1 ends the normal run
    // with the overload alarm, kind 11 writes the limit report. The fast run
    // does neither, and cuts the whole slot.
    struct Case {
        int kind;
        int normalAlarm;
    };
    const Case cases[] = {{1, kAlarmOverload}, {11, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        for (int fast = 0; fast < 2; ++fast) {
            StartClean();
            gIniSettings.movePitch = 1.0;
            ToolLimitKind& limit = gToolTable.limitKinds[1];
            limit.kind = c.kind;
            for (float& l : limit.limits)
                l = 1e-6f;
            gToolPosition = Vec3{5, 10, 7};
            Run("G1 X30. F100", fast ? kCmdFastMachineAndShow : kCmdMachineAndShow);
            EXPECT_EQ(gRunState.alarmCode, fast ? 0 : c.normalAlarm) << fast;
            EXPECT_EQ(fs::exists(folder_ / "limitp.txt"), !fast && c.kind == 11) << fast;
            if (fast) {
                EXPECT_LT(HeightAt(30.0, 10.0), kStockTop);
            }
            fs::remove(folder_ / "limitp.txt");
        }
    }
}

TEST_F(FastRunTest, APausedRunResumesOnlyWithItsOwnEngine) {
    struct Case {
        int start, other;
    };
    const Case cases[] = {{kCmdFastMachineAndShow, kCmdMachineAndShow},
                          {kCmdFastSkipMachining, kCmdSkipMachining},
                          {kCmdMachineAndShow, kCmdFastMachineAndShow}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        StartClean();
        gRunState.stopMode = 1;
        Run(kM00Program, c.start);
        ASSERT_EQ(gRunState.runPaused, 1);
        const int fast = IsFastRunCommand(c.start);
        EXPECT_EQ(gRunState.fastRun, fast);
        EXPECT_EQ(ResumeCommandOfRun(), c.start);
        // The other engine is refused and the run stays paused.
        EXPECT_EQ(Command(c.other), kCommandFailed);
        EXPECT_EQ(gRunState.runPaused, 1);
        EXPECT_EQ(gRunState.fastRun, fast);
        Go();
        EXPECT_EQ(gRunState.runPaused, 0);
        EXPECT_EQ(gRunState.runMode, 0);
        EXPECT_EQ(gRunState.fastRun, 0);
        EXPECT_LT(HeightAt(40.0, 10.0), kStockTop); // the slot reached its end
    }
}

TEST_F(FastRunTest, EveryEndClearsTheFastRunAndGivesBackTheClearanceMargins) {
    gIniSettings.toolClearanceMode = 2;
    gIniSettings.toolClearance = 0.3;
    ComputeClearanceMargins();
    ASSERT_GT(gClearanceMargins.cutterMargin, 0.0);
    // The end of the program.
    EXPECT_EQ(Run("G0 X5. Y10. Z15.|G1 Z7. F100|X35.|G0 Z15.", kCmdFastMachineAndShow), 0);
    EXPECT_EQ(gRunState.fastRun, 0);
    EXPECT_DOUBLE_EQ(gClearanceMargins.cutterMargin, 0.3);
    // The Esc end of a paused run.
    gRunState.stopMode = 1;
    Run(kM00Program, kCmdFastSkipMachining);
    ASSERT_EQ(gRunState.runPaused, 1);
    EXPECT_DOUBLE_EQ(gClearanceMargins.cutterMargin, 0.0);
    EXPECT_EQ(EndPausedRun(window_, 0), 1);
    EXPECT_EQ(gRunState.fastRun, 0);
    EXPECT_DOUBLE_EQ(gClearanceMargins.cutterMargin, 0.3);
    // A run refused at its start.
    gRunState.stopMode = 0;
    gIniSettings.movePitch = 0.0;
    EXPECT_EQ(Run(kM00Program, kCmdFastMachineAndShow), kCommandFailed);
    EXPECT_EQ(gRunState.fastRun, 0);
    EXPECT_DOUBLE_EQ(gClearanceMargins.cutterMargin, 0.3);
}

} // namespace
