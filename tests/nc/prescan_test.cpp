// The pre-scan over small NC programs whose results are worked out by hand:
// extents (all moves and cutting moves, work offset and tool shift applied,
// arc boxes), lengths and times of rapids, straight moves and arcs, tool
// changes by machine type and their stages, dwells, the kept G49, the used
// codes, the start code, the code-map request, interpreter errors and the
// path of cutter radius compensation.
#include "nc_test_support.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "nc/coordinate_transforms.h"
#include "nc/machining_time.h"
#include "nc/nurbs_moves.h"
#include "nc/prescan.h"
#include "tests/nc/run_driver.h"

namespace {

// Times of the default machine (RAPID 10000 mm/min, RAPID ACCELERATION 0.1 G,
// ACCELERATION 0.3 G), from rest to rest at 10 mm/s:
// rapid of 100 mm: ramps of 0.15986 s over 14.121 mm each, cruise 71.76 mm.
constexpr double kRapid100 = 0.750272;
// rapid of 50 mm: the same ramps, cruise 21.76 mm.
constexpr double kRapid50 = 0.450272;
// rapid of 20 mm: a triangle peaking at sqrt(100 + 980 * 20) = 140.36 mm/s.
constexpr double kRapid20 = 0.266034;
// rapid of 10 mm: a triangle peaking at sqrt(100 + 9800) = 99.50 mm/s.
constexpr double kRapid10 = 0.182650;
// feed of 50 mm at 6000 mm/min: ramps of 0.030612 s over 1.6837 mm each.
constexpr double kFeed50At6000 = 0.527551;
// feed of 60 mm at 3000 mm/min: ramps of 0.013605 s over 0.40816 mm each.
constexpr double kFeed60At3000 = 1.210884;

constexpr double kTimeTolerance = 2e-6;

class PreScanTest : public testing::Test {
  protected:
    void SetUp() override {
        ResetRunRecords();
        ResetPreScan();
        gPreScanMode = 1; // the code-map request, as the main window sets it
        for (int t = 1; t <= 3; ++t)
            DefineRunTool(t, kToolFlat, 10.0f);
        SetActiveToolNumber(1);
        ActivateTool(1, 0, 0.0);
        gPanelToolNumber = 1;
    }
    void TearDown() override {
        ResetPreScan();
        ResetRunRecords();
    }
    // Each pass starts with the tool at the program origin, as the main window
    // puts it back to its start point after a pre-scan.
    int Scan(const std::string& text) {
        gToolPosition = Vec3{};
        gNcProgramPath = folder_.folder() + "prog.nc";
        EXPECT_EQ(WriteProgramFile(gNcProgramPath, text), 1);
        return RunNcPreScan(0);
    }
    nc_test::TempFolder folder_;
};

void ExpectTriple(const SlotTriple& actual, const SlotTriple& expected, const char* what) {
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(actual[k], expected[k], 1e-9) << what << " axis " << k;
}

void ExpectNoExtents(const NcStatistics& s) {
    ExpectTriple(s.allMax, {kNoMaximum, kNoMaximum, kNoMaximum}, "allMax");
    ExpectTriple(s.allMin, {kNoMinimum, kNoMinimum, kNoMinimum}, "allMin");
    ExpectTriple(s.cutMax, {kNoMaximum, kNoMaximum, kNoMaximum}, "cutMax");
    ExpectTriple(s.cutMin, {kNoMinimum, kNoMinimum, kNoMinimum}, "cutMin");
}

TEST_F(PreScanTest, StraightMovesAndRapidsWithOffsetAndToolShift) {
    gControllerSettings.workOffsetTable.entries[1] = Vec3{10.0, 20.0, 0.0}; // WK1
    gToolTable.shift[1] = 5.0f;
    ActivateTool(1, 0, 0.0);
    gIniSettings.progressBar = 1;
    ASSERT_EQ(Scan("G90 G00 X100.\n"
                   "G01 Y50. F6000.\n"
                   "X40. F3000.\n"
                   "G00 Z20.\n"),
              kPreScanDone);
    const NcStatistics& s = gNcStatistics;
    EXPECT_EQ(gNcErrorCode, 0);
    EXPECT_NEAR(s.g00Length, 120.0, 1e-9);
    EXPECT_NEAR(s.rapidLength, 120.0, 1e-9);
    EXPECT_NEAR(s.nonG00Length, 110.0, 1e-9);
    EXPECT_NEAR(s.feedLength, 110.0, 1e-9);
    // The Y move stops at the 90-degree corner (SMOOTH ANGLE 2); the X move
    // ends at rest before the rapid.
    EXPECT_NEAR(s.g00Time, kRapid100 + kRapid20, kTimeTolerance);
    EXPECT_NEAR(s.rapidTime, kRapid100 + kRapid20, kTimeTolerance);
    EXPECT_NEAR(s.nonG00Time, kFeed50At6000 + kFeed60At3000, kTimeTolerance);
    EXPECT_NEAR(s.feedTime, kFeed50At6000 + kFeed60At3000, kTimeTolerance);
    EXPECT_EQ(s.stageCount, 1);
    EXPECT_EQ(s.stageTool[0], 1);
    EXPECT_NEAR(s.stageLength[0], 230.0, 1e-9);
    EXPECT_NEAR(s.stageFeedLength[0], 110.0, 1e-9);
    EXPECT_NEAR(s.stageTime[0], s.g00Time + s.nonG00Time, 1e-12);
    // End points plus WK1 (10, 20, 0), Z less the shift of 5.
    ExpectTriple(s.allMax, {110.0, 70.0, 15.0}, "allMax");
    ExpectTriple(s.allMin, {50.0, 20.0, -5.0}, "allMin");
    ExpectTriple(s.cutMax, {110.0, 70.0, -5.0}, "cutMax");
    ExpectTriple(s.cutMin, {50.0, 70.0, -5.0}, "cutMin");
    EXPECT_DOUBLE_EQ(s.maxFeed, 6000.0);
    EXPECT_DOUBLE_EQ(s.maxFeedBelowRapid, 6000.0);
    EXPECT_DOUBLE_EQ(s.minFeed, 3000.0);
    EXPECT_EQ(s.lineCount, 4);
    // The tool stands at the last transformed end; the file is closed.
    EXPECT_DOUBLE_EQ(gToolPosition.x, 40.0);
    EXPECT_DOUBLE_EQ(gToolPosition.y, 50.0);
    EXPECT_DOUBLE_EQ(gToolPosition.z, 20.0);
    EXPECT_EQ(gNcReaderState.ncFile, nullptr);
    EXPECT_EQ(gPreScanRunning, 0);
}

struct RapidCase {
    const char* what;
    const char* program;
    float rapidX, accelerationX;
    double length, seconds;
};

TEST_F(PreScanTest, RapidsTakeTheirDominantAxisTime) {
    const std::vector<RapidCase> cases = {
        {"100 mm along X", "G00 X100.\n", 10000.0f, 0.1f, 100.0, kRapid100},
        // Y carries 40 mm at its own rapid rate: cruise 11.76 mm.
        {"Y dominant", "G00 X30. Y40.\n", 10000.0f, 0.1f, 50.0, 0.390272},
        // X and Y tie: X is timed, the move does not become free.
        {"X and Y tie", "G00 X50. Y50.\n", 10000.0f, 0.1f, 70.710678, kRapid50},
        // A zero rapid rate is the rest speed of 10 mm/s throughout.
        {"zero rapid rate", "G00 X100.\n", 0.0f, 0.1f, 100.0, 10.0},
        // A zero acceleration gives no ramps: 100 mm at 166.67 mm/s.
        {"zero rapid acceleration", "G00 X100.\n", 10000.0f, 0.0f, 100.0, 0.6},
    };
    for (const RapidCase& c : cases) {
        SCOPED_TRACE(c.what);
        gMachineSettings.rapidRate[0] = c.rapidX;
        gMachineSettings.rapidAcceleration[0] = c.accelerationX;
        ASSERT_EQ(Scan(c.program), kPreScanDone);
        EXPECT_NEAR(gNcStatistics.g00Length, c.length, 1e-6);
        EXPECT_NEAR(gNcStatistics.g00Time, c.seconds, kTimeTolerance);
        EXPECT_EQ(gNcStatistics.nonG00Time, 0.0);
        // Rapids are not cutting moves.
        EXPECT_DOUBLE_EQ(gNcStatistics.cutMax[0], kNoMaximum);
    }
}

struct ArcCase {
    const char* what;
    const char* program; // after a rapid to X10
    double length;
    SlotTriple cutMin, cutMax;
};

TEST_F(PreScanTest, ArcsCountTheirPathAndBoundingBox) {
    const double pi = 3.14159265358979323846;
    const std::vector<ArcCase> cases = {
        // Centre (0, 0), radius 10: the whole circle's box, not its end point.
        {"full circle",
         "G02 I-10. F6000.\n",
         2.0 * pi * 10.0,
         {-10.0, -10.0, 0.0},
         {10.0, 10.0, 0.0}},
        // Clockwise from angle 0 to 180 degrees through -Y, down 5 mm.
        {"half helix",
         "G02 X-10. Z-5. I-10. F6000.\n",
         std::sqrt(100.0 * pi * pi + 25.0),
         {-10.0, -10.0, -5.0},
         {10.0, 0.0, 0.0}},
    };
    for (const ArcCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Scan(std::string("G00 X10.\n") + c.program), kPreScanDone);
        const NcStatistics& s = gNcStatistics;
        EXPECT_EQ(gNcErrorCode, 0);
        EXPECT_NEAR(s.nonG00Length, c.length, 1e-6);
        // From rest to rest at 100 mm/s: ramps of 0.030612 s over 1.6837 mm.
        EXPECT_NEAR(s.nonG00Time, (c.length - 2.0 * 1.683673) / 100.0 + 2.0 * 0.0306122,
                    kTimeTolerance);
        EXPECT_NEAR(s.g00Time, kRapid10, kTimeTolerance);
        ExpectTriple(s.cutMin, c.cutMin, "cutMin");
        ExpectTriple(s.cutMax, c.cutMax, "cutMax");
    }
}

struct ToolChangeCase {
    const char* what;
    int type;
    const char* program;
    int stageCount;
    int rapids; // rapids of 100 mm
    std::vector<int> stageTools;
    std::vector<int> usedTools; // T words of the program
};

TEST_F(PreScanTest, ToolChangesByMachineTypeMakeStages) {
    gMachineSettings.toolChangeTime = 5.0f;
    const std::vector<ToolChangeCase> cases = {
        {"DIRECT changes at T",
         kToolChangeDirect,
         "G00 X100.\nT2 M06\nG00 X0\n",
         2,
         2,
         {1, 2},
         {2}},
        {"WAIT selects at T, changes at M06",
         kToolChangeWait,
         "T2\nG00 X100.\nM06\nG00 X0\n",
         2,
         2,
         {1, 2},
         {2}},
        {"WAIT2 M06 T3 loads the tool selected before",
         kToolChangeWait2,
         "T2\nG00 X100.\nM06 T3\nG00 X0\n",
         2,
         2,
         {1, 2},
         {2, 3}},
        {"a change before any time keeps stage 1",
         kToolChangeDirect,
         "T2 M06\nG00 X100.\n",
         1,
         1,
         {2},
         {2}},
    };
    for (const ToolChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        gMachineSettings.toolChangeType = c.type;
        ASSERT_EQ(Scan(c.program), kPreScanDone);
        const NcStatistics& s = gNcStatistics;
        EXPECT_EQ(s.stageCount, c.stageCount);
        for (size_t i = 0; i < c.stageTools.size(); ++i) {
            EXPECT_EQ(s.stageTool[i], c.stageTools[i]) << "stage " << i + 1;
            EXPECT_NEAR(s.stageTime[i], kRapid100, kTimeTolerance) << "stage " << i + 1;
            EXPECT_NEAR(s.stageLength[i], 100.0, 1e-9) << "stage " << i + 1;
        }
        // One change: its time is G00 and rapid time, but no stage's time.
        EXPECT_NEAR(s.g00Time, c.rapids * kRapid100 + 5.0, kTimeTolerance);
        EXPECT_NEAR(s.rapidTime, c.rapids * kRapid100 + 5.0, kTimeTolerance);
        for (int t = 1; t <= 3; ++t) {
            const bool used =
                std::find(c.usedTools.begin(), c.usedTools.end(), t) != c.usedTools.end();
            EXPECT_EQ(gToolTable.toolUsed[size_t(t)], used ? 1 : 0) << "T" << t;
        }
        // The tools of before the pre-scan are back.
        EXPECT_EQ(ActiveToolNumber(), 1);
        EXPECT_EQ(gPanelToolNumber, 1);
    }
}

TEST_F(PreScanTest, ToolShiftOfTheChangedToolEntersTheExtents) {
    gToolTable.shift[2] = 7.0f;
    ASSERT_EQ(Scan("G01 Z0 F1000.\nT2 M06\nG01 X10. F1000.\n"), kPreScanDone);
    // The second move is made with tool 2: Z 0 less its shift of 7.
    EXPECT_DOUBLE_EQ(gNcStatistics.cutMin[2], -7.0);
    EXPECT_DOUBLE_EQ(gNcStatistics.cutMax[0], 10.0);
    EXPECT_DOUBLE_EQ(gActiveTool.lengthShift, 0.0f); // tool 1 is active again
}

TEST_F(PreScanTest, DwellsAreCountedOnceByTheirBlockMotion) {
    ASSERT_EQ(Scan("G01 X50. F6000.\n"
                   "G04 X2.\n"
                   "G00 X0\n"
                   "G04 X1.\n"),
              kPreScanDone);
    const NcStatistics& s = gNcStatistics;
    // The G01 dwell is feed time; the G00 dwell, the last block, rapid time.
    EXPECT_NEAR(s.nonG00Time, kFeed50At6000 + 2.0, kTimeTolerance);
    EXPECT_NEAR(s.feedTime, kFeed50At6000 + 2.0, kTimeTolerance);
    EXPECT_NEAR(s.g00Time, kRapid50 + 1.0, kTimeTolerance);
    EXPECT_NEAR(s.rapidTime, kRapid50 + 1.0, kTimeTolerance);
    EXPECT_NEAR(s.stageTime[0], kFeed50At6000 + kRapid50 + 3.0, kTimeTolerance);
}

TEST_F(PreScanTest, KeptG49BlockStandsAtTheOldToolLength) {
    gControllerSettings.g49Mode = 1; // KEEP
    gControllerSettings.offsetMemory.hGeometry[1] = 50.0f;
    ASSERT_EQ(Scan("G43 H1 G00 Z10.\n"
                   "G49\n"
                   "G00 X100.\n"),
              kPreScanDone);
    const NcStatistics& s = gNcStatistics;
    // Z 10 + 50, then the G49 block is not counted, then 100 mm along X at
    // the height the tool keeps.
    EXPECT_NEAR(s.g00Length, 160.0, 1e-9);
    ExpectTriple(s.allMax, {100.0, 0.0, 60.0}, "allMax");
    ExpectTriple(s.allMin, {0.0, 0.0, 60.0}, "allMin");
    EXPECT_EQ(s.hUsage[1], 1);
}

TEST_F(PreScanTest, UsedCodesAreMarked) {
    ASSERT_EQ(Scan("G90 G54 G00 X0 Y0 S1200 M03\n"
                   "G43 H7 Z10.\n"
                   "G01 X10. D5 F500.\n"
                   "T3\n"
                   "M08\n"
                   "G00 Z50. S800\n"
                   "M05\n"
                   "M30\n"),
              kPreScanDone);
    const NcStatistics& s = gNcStatistics;
    auto marked = [](const auto& map) {
        std::vector<int> numbers;
        for (size_t i = 0; i < map.size(); ++i)
            if (map[i]) numbers.push_back(int(i));
        return numbers;
    };
    EXPECT_EQ(marked(s.gUsage), (std::vector<int>{0, 1, 43, 54, 90}));
    EXPECT_EQ(marked(s.mUsage), (std::vector<int>{3, 5, 8, 30}));
    EXPECT_EQ(marked(s.dUsage), (std::vector<int>{5}));
    EXPECT_EQ(marked(s.hUsage), (std::vector<int>{7}));
    EXPECT_EQ(marked(gToolTable.toolUsed), (std::vector<int>{3}));
    EXPECT_DOUBLE_EQ(s.maxSpindleSpeed, 1200.0);
    // Outside a pre-scan the interpreter marks nothing.
    nc_test::RunBlock("G17 M09");
    EXPECT_EQ(s.gUsage[17], 0);
    EXPECT_EQ(s.mUsage[9], 0);
}

TEST_F(PreScanTest, WithoutTheCodeMapRequestOnlyExtentsAreTaken) {
    gPreScanMode = 0;
    ASSERT_EQ(Scan("G00 X100. S500 M03\nT2 M06\nG01 Y20. D4 H4 F100.\n"), kPreScanDone);
    const NcStatistics& s = gNcStatistics;
    EXPECT_EQ(s.g00Length, 0.0);
    EXPECT_EQ(s.nonG00Time, 0.0);
    EXPECT_EQ(s.g00Time, 0.0);
    EXPECT_EQ(s.gUsage[0], 0);
    EXPECT_EQ(s.mUsage[3], 0);
    EXPECT_EQ(s.dUsage[4], 0);
    EXPECT_EQ(gToolTable.toolUsed[2], 0);
    EXPECT_DOUBLE_EQ(s.maxSpindleSpeed, kNoMaximum);
    EXPECT_DOUBLE_EQ(s.maxFeed, kNoMaximum);
    ExpectTriple(s.allMax, {100.0, 20.0, 0.0}, "allMax");
    ExpectTriple(s.cutMin, {100.0, 20.0, 0.0}, "cutMin");
}

TEST_F(PreScanTest, FeedsAtRapidFeedrateAreNotCuttingMoves) {
    gIniSettings.rapidFeedrate = 6000.0;
    ASSERT_EQ(Scan("G01 X50. F6000.\nY20. F3000.\n"), kPreScanDone);
    const NcStatistics& s = gNcStatistics;
    EXPECT_NEAR(s.rapidLength, 50.0, 1e-9);
    EXPECT_NEAR(s.feedLength, 20.0, 1e-9);
    EXPECT_NEAR(s.nonG00Length, 70.0, 1e-9);
    EXPECT_EQ(s.g00Length, 0.0);
    ExpectTriple(s.allMin, {50.0, 0.0, 0.0}, "allMin");
    ExpectTriple(s.cutMin, {50.0, 20.0, 0.0}, "cutMin");
    ExpectTriple(s.cutMax, {50.0, 20.0, 0.0}, "cutMax");
    EXPECT_DOUBLE_EQ(s.maxFeed, 6000.0);
    EXPECT_DOUBLE_EQ(s.maxFeedBelowRapid, 3000.0);
    EXPECT_DOUBLE_EQ(s.minFeed, 3000.0);
}

TEST_F(PreScanTest, TheOffsetPathIsScannedWithAndWithoutPreRead) {
    // G41 with D1 = 2 inside the square 0..20: the path runs at 2 from its
    // edges, from the start-up to the cancel.
    const double expected = std::hypot(10.0, 12.0) + 18.0 + 16.0 + 18.0 + std::hypot(10.0, 28.0);
    for (int preRead = 0; preRead <= 1; ++preRead) {
        SCOPED_TRACE(preRead);
        ResetPreScan();
        gControllerSettings.preRead = preRead;
        gControllerSettings.offsetMemory.dGeometry[1] = 2.0f;
        ASSERT_EQ(Scan("G90 G00 X-10. Y-10.\nG41 D1 G01 X0 Y0 F100.\nX20.\nY20.\nX0\n"
                       "G40 X-10. Y-10.\n"),
                  kPreScanDone);
        const NcStatistics& s = gNcStatistics;
        EXPECT_EQ(gNcErrorCode, 0);
        EXPECT_NEAR(s.feedLength, expected, 1e-6);
        ExpectTriple(s.cutMax, {18.0, 18.0, 0.0}, "cutMax");
        ExpectTriple(s.cutMin, {-10.0, -10.0, 0.0}, "cutMin");
    }
}

struct StartCodeCase {
    const char* what;
    const char* program;
    int errorCode;
    double g00Length;
    int lineCount;
};

TEST_F(PreScanTest, StartCodeMustCome) {
    gControllerSettings.endOfRecord = '%';
    const std::vector<StartCodeCase> cases = {
        {"start and end code", "%\nG00 X10. D3\n%\nG00 X99.\n", 0, 10.0, 3},
        {"no start code", "G00 X10. D3 T2\nG01 Y5. H2 F100.\n", kNcErrorStartCode, 0.0, 2},
    };
    for (const StartCodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Scan(c.program), kPreScanDone);
        EXPECT_EQ(gNcErrorCode, c.errorCode);
        EXPECT_NEAR(gNcStatistics.g00Length, c.g00Length, 1e-9);
        EXPECT_EQ(gNcStatistics.lineCount, c.lineCount);
        EXPECT_EQ(gNcStatistics.dUsage[3], c.errorCode == 0 ? 1 : 0);
    }
    // Without the start code nothing at all is counted.
    const NcStatistics& s = gNcStatistics;
    ExpectNoExtents(s);
    EXPECT_EQ(s.nonG00Length, 0.0);
    EXPECT_EQ(s.g00Time + s.nonG00Time, 0.0);
    EXPECT_EQ(s.hUsage[2], 0);
    EXPECT_EQ(gToolTable.toolUsed[2], 0);
}

TEST_F(PreScanTest, InterpreterErrorEndsThePassKeepingWhatWasCounted) {
    // The arc's end lies 110 mm from its centre, its start 10 mm: error 1.
    gControllerSettings.rTolerance = 0.01f;
    ASSERT_EQ(Scan("G00 X100.\nG02 X0 Y0 I10. J0 F100.\nG00 X200.\n"), kPreScanDone);
    const NcStatistics& s = gNcStatistics;
    EXPECT_EQ(gNcErrorCode, kNcErrorArcRadius);
    EXPECT_NEAR(s.g00Length, 100.0, 1e-9);
    EXPECT_NEAR(s.g00Time, kRapid100, kTimeTolerance);
    EXPECT_EQ(s.nonG00Length, 0.0);
    EXPECT_DOUBLE_EQ(s.allMax[0], 100.0);
    EXPECT_EQ(s.lineCount, 2);
    // The end steps ran.
    EXPECT_EQ(gNcReaderState.ncFile, nullptr);
    EXPECT_EQ(gPreScanRunning, 0);
    EXPECT_EQ(ActiveToolNumber(), 1);
}

TEST_F(PreScanTest, MissingProgramLeavesEmptyStatistics) {
    gNcProgramPath = folder_.folder() + "missing.nc";
    EXPECT_EQ(RunNcPreScan(0), kPreScanNoFile);
    ExpectNoExtents(gNcStatistics);
    EXPECT_EQ(gNcStatistics.g00Length, 0.0);
    EXPECT_EQ(gNcErrorCode, 0);
    EXPECT_EQ(gPreScanRunning, 0);
}

TEST_F(PreScanTest, NurbsCurveCountsItsLengthAndControlPointsOnce) {
    // Order 2: the straight control polygon (0,0,0) - (30,40,0), 50 mm long,
    // followed by a block that only switches the coolant off.
    ASSERT_EQ(Scan("G6.2 P2 K0. X0 Y0 Z0 R1. F6000.\n"
                   "K0. X30. Y40. R1.\n"
                   "K1.\n"
                   "K1.\n"
                   "M09\n"),
              kPreScanDone);
    const NcStatistics& s = gNcStatistics;
    EXPECT_EQ(gNcErrorCode, 0);
    EXPECT_NEAR(s.nonG00Length, 50.0, 1e-6);
    // Along the path with the X acceleration, from rest to rest.
    EXPECT_NEAR(s.nonG00Time, (50.0 - 2.0 * 1.683673) / 100.0 + 2.0 * 0.0306122, kTimeTolerance);
    ExpectTriple(s.cutMin, {0.0, 0.0, 0.0}, "cutMin");
    ExpectTriple(s.cutMax, {30.0, 40.0, 0.0}, "cutMax");
    EXPECT_EQ(gNurbsBuffers.allocated, 0);
}

} // namespace
