// Whole runs of small programs on a flat stock, checked against what the
// program machines by construction: a slot's depth and width, a pocket's
// floor, a drilled hole pattern; the step count of moves; the refusals of
// the driver; and the same grid bit for bit whatever the worker count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "nc/alarms.h"
#include "nc/move_generator.h"
#include "nc/nc_error_texts.h"
#include "platform/system_info.h"
#include "settings/controller_settings.h"
#include "settings/machine_settings.h"
#include "settings/tool_table.h"
#include "tests/nc/move_test_support.h"
#include "workpiece/workpiece_grid.h"

namespace {

using move_test::ProgramText;

// Machines small programs on a 40 x 20 x 10 stock and compares grid heights, NC lines and run
// counts with values worked out by hand. A test hands its blocks to the fixture's Run, which
// writes them to a file, sends it through RunNcProgram and keeps the outcome in result_; Height
// and Line then read the global workpiece grid. Settings, tools, tool position and grid are
// globals too, so they are reset and then set before a run. Tests that compare several runs copy
// the grid after each one, because the next reset discards it.
constexpr float kTop = 10.0f;

// Gives every test the same start: a fresh stock with its top at kTop, three flat tools and tool 1
// active. A test that needs other values overwrites the globals after SetUp and before Run.
class RunDriverTest : public testing::Test {
  protected:
    // The reset has to come first, since it would wipe the pitch, the stock and the tools set
    // below it. The ASSERTs end the test here when the stock or the tool cannot be set up.
    void SetUp() override {
        ResetRunRecords();
        gIniSettings.movePitch = 0.5;
        // With the corner at 0, 0, 0 and a grid pitch of 0.5, coordinates that are multiples of
        // 0.5 fall exactly on grid points.
        ASSERT_EQ(DefineRunStock(Vec3{0, 0, 0}, Vec3{40, 20, kTop}, 0.5), 1);
        // The radii are 3, 5 and 2; the heights expected beside a cut's edge follow from them.
        DefineRunTool(1, kToolFlat, 6.0f);
        DefineRunTool(2, kToolFlat, 10.0f);
        DefineRunTool(3, kToolFlat, 4.0f);
        ASSERT_EQ(UseRunTool(1), 1);
        // 40 above the stock's top, so the first rapid of a program starts clear of the material.
        gToolPosition = Vec3{0, 0, 50};
    }
    // The records outlive the test object, so a stop mode or work offset set by one test would
    // otherwise reach the next one in the process.
    void TearDown() override { ResetRunRecords(); }

    // Blocks are separated by | and become the lines of the file, counted from 1. The write is
    // checked with EXPECT because a fatal ASSERT can stand only in a function that returns void.
    // Each call rewrites the same program.nc, so a test may run several programs in turn.
    int Run(const std::string& blocks, RunDriverOptions options = {}) {
        const std::string path = folder_.folder() + "program.nc";
        EXPECT_EQ(WriteProgramFile(path, ProgramText(blocks)), 1);
        return RunNcProgram(path, options, result_);
    }

    // Height and NC line of the grid point at workpiece X, Y.
    static int Index(double x, double y) {
        const WorkpieceGrid& g = gWorkpieceGrid;
        // Rounded, not truncated, so a quotient of 39.9999 still finds point 40. At the 0.5 pitch
        // X20 Y10 gives i = 40 and j = 20, hence index 20 * nx + 40: the grid is stored row by row
        // along X.
        const int i = int(std::lround((x - g.origin.x) / g.pitch));
        const int j = int(std::lround((y - g.origin.y) / g.pitch));
        // Without this check an X past the end would silently read a point of the next row.
        EXPECT_TRUE(i >= 0 && i < g.nx && j >= 0 && j < g.ny) << x << "," << y;
        return j * g.nx + i;
    }
    static float Height(double x, double y) { return gWorkpieceGrid.heights[Index(x, y)]; }
    static int32_t Line(double x, double y) { return gWorkpieceGrid.lineNumbers[Index(x, y)]; }

    nc_test::TempFolder folder_;
    // Outcome of the latest run; a test that compares runs has to copy it before the next one.
    RunDriverResult result_;
};

// The slot runs from X-5 to X45, past both sides of the stock, so it has its full width over the
// whole length and no rounded end has to be left out.
TEST_F(RunDriverTest, ASlotHasTheToolsWidthAndTheProgrammedDepth) {
    ASSERT_EQ(Run("G0 X-5. Y10. Z15.|G1 Z7. F100|X45.|G0 Z15."), 1);
    EXPECT_EQ(result_.alarm, 0);
    for (double x = 0.0; x <= 40.0; x += 2.5) {
        for (double y = 0.0; y <= 20.0; y += 0.5) {
            // The radius is 3, so Y7.5 to Y12.5 is floor while Y6.5 and Y13.5 are stock. Y7 and
            // Y13 lie exactly on the edge, where off is 3.0, and are not tested, as rounding may
            // decide them either way.
            const double off = std::fabs(y - 10.0);
            if (off < 3.0) {
                EXPECT_EQ(Height(x, y), 7.0f) << x << "," << y;
                // Block 3 is X45., the move that crosses the stock. The plunge of block 2 happens
                // at X-5, where a radius of 3 reaches no further than X-2.
                EXPECT_EQ(Line(x, y), 3) << x << "," << y;
            } else if (off > 3.0) {
                EXPECT_EQ(Height(x, y), kTop) << x << "," << y;
            }
        }
    }
}

TEST_F(RunDriverTest, AWorkOffsetMovesTheSlot) {
    // G55 takes entries[2], so the programmed Y10 becomes workpiece Y14 and the slot covers Y11 to
    // Y17. Y11.5 must be cut, and Y10, the centre without the offset, must not.
    gControllerSettings.workOffsetTable.entries[2] = Vec3{0, 4, 0};
    ASSERT_EQ(Run("G55|G0 X-5. Y10. Z15.|G1 Z7. F100|X45.|G0 Z15."), 1);
    EXPECT_EQ(Height(20, 14), 7.0f);
    EXPECT_EQ(Height(20, 11.5), 7.0f);
    EXPECT_EQ(Height(20, 10), kTop);
}

TEST_F(RunDriverTest, ACircularPocketHasAFlatFloor) {
    // G3 without an end point is a full circle; I-3. puts its centre at X20 Y10. A tool of radius
    // 3 on a circle of radius 3 reaches from the centre out to 6, so no island is left in the
    // middle.
    ASSERT_EQ(Run("G0 X20. Y10. Z15.|G1 Z6. F100|X23.|G3 I-3.|G1 X20.|G0 Z15."), 1);
    for (double x = 10.0; x <= 30.0; x += 0.5) {
        for (double y = 0.0; y <= 20.0; y += 0.5) {
            const double r = std::hypot(x - 20.0, y - 10.0);
            // The wall stands at r = 6. The ring from 5.5 to 6.5 is left out, because the circle
            // is cut in straight steps on a 0.5 grid and its edge is not exact there.
            if (r <= 5.5) {
                EXPECT_EQ(Height(x, y), 6.0f) << x << "," << y;
            }
            if (r >= 6.5) {
                EXPECT_EQ(Height(x, y), kTop) << x << "," << y;
            }
        }
    }
}

TEST_F(RunDriverTest, ACannedCycleDrillsTheHolePattern) {
    ASSERT_EQ(UseRunTool(3), 1); // 4 mm
    // The cycle stays in force until G80, so X20. and X30. Y15. are further holes with the same Z5
    // and R12. R12 is 2 above the stock, so travel at that height leaves no mark.
    ASSERT_EQ(Run("G0 X0 Y0 Z20.|G81 X10. Y5. Z5. R12. F100|X20.|X30. Y15.|G80|G0 Z20."), 1);
    const double holes[][2] = {{10, 5}, {20, 5}, {30, 15}};
    // With a radius of 2, a point 1.5 from the centre is floor and one 2.5 away is stock, so the
    // hole's width is checked along with its depth.
    for (const auto& h : holes) {
        EXPECT_EQ(Height(h[0], h[1]), 5.0f) << h[0] << "," << h[1];
        EXPECT_EQ(Height(h[0] + 1.5, h[1]), 5.0f) << h[0] << "," << h[1];
        EXPECT_EQ(Height(h[0], h[1] - 1.5), 5.0f) << h[0] << "," << h[1];
        EXPECT_EQ(Height(h[0] + 2.5, h[1]), kTop) << h[0] << "," << h[1];
    }
    EXPECT_EQ(Height(15, 5), kTop);  // between the holes
    EXPECT_EQ(Height(30, 5), kTop);  // under the rapid to the last hole
    EXPECT_EQ(Height(10, 15), kTop); // nowhere near a hole
}

TEST_F(RunDriverTest, ANurbsCurveIsCutAlongItsSpans) {
    // A curve of order 2 is the straight line between its two points.
    ASSERT_EQ(Run("G0 X5. Y10. Z15.|G1 Z7. F100|G6.2 P2 K0 X5. Y10. Z7. R1.|K0 X35. Y10. Z7. R1.|"
                  "K1.|K1.|G0 Z15."),
              1);
    // The four knots 0, 0, 1, 1 match two points plus order 2; the last two stand in blocks
    // without a point. An alarm here would mean that the interpreter did not accept that list.
    EXPECT_EQ(result_.alarm, 0);
    EXPECT_EQ(Height(20, 10), 7.0f);
    EXPECT_EQ(Height(20, 12.5), 7.0f);
    EXPECT_EQ(Height(20, 14), kTop);
    EXPECT_EQ(Height(37.5, 10), 7.0f); // the tool's radius past the end
    EXPECT_EQ(Height(39, 10), kTop);
}

TEST_F(RunDriverTest, AToolChangeCutsWithTheNewTool) {
    ASSERT_EQ(Run("G0 X-6. Y5. Z15.|G1 Z8. F100|X46.|G0 Z15.|T2 M06|G0 X-6. Y15.|G1 Z8.|X46.|"
                  "G0 Z15."),
              1);
    // These two show that the change took place; the heights below show that the cutter took over
    // the new radius. The slots cover Y2 to Y8 and Y10 to Y20, which leaves a rib of 2 between
    // them.
    EXPECT_EQ(result_.toolChanges, 1);
    EXPECT_EQ(ActiveToolNumber(), 2);
    EXPECT_EQ(Height(20, 7.5), 8.0f);  // within 3 of the first slot
    EXPECT_EQ(Height(20, 8.5), kTop);  // beyond it
    EXPECT_EQ(Height(20, 10.5), 8.0f); // within 5 of the second slot
    EXPECT_EQ(Height(20, 9.5), kTop);
}

TEST_F(RunDriverTest, MovesAreSteppedByTheMovePitch) {
    struct Case {
        const char* what;
        Vec3 start;
        const char* block;
        // CutAtPosition calls expected: the length of the path divided by the pitch of 1, rounded
        // up, or 0 where the move is not cut.
        int64_t positions;
    };
    // The circle is 2 * pi * 3 = 18.85 long and takes 19 steps. The helix also falls by 15, from
    // Z5 to Z-10; the root of 18.85 squared plus 15 squared is 24.09, so it takes 25. A surplus of
    // 0.0001 costs a fourth step, while a whole move of 0.0004 is dropped.
    const Case cases[] = {
        {"exactly three pitches", {5, 10, 5}, "G1 X8. F100", 3},
        {"a little more than three", {5, 10, 5}, "G1 X8.0001 F100", 4},
        {"shorter than the tolerance", {5, 10, 5}, "G1 X5.0004 F100", 0},
        {"straight down", {5, 10, 5}, "G1 Z2. F100", 3},
        {"straight up is never cut", {5, 10, 5}, "G1 Z8. F100", 0},
        {"above the stock", {5, 10, 11}, "G1 X8. F100", 0},
        {"a full circle of radius 3", {8, 10, 5}, "G3 I-3. F100", 19},
        {"a helix counts its height", {8, 10, 5}, "G3 I-3. Z-10. F100", 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before has moved the tool and cut the stock, so everything is set up anew, this
        // time with a move pitch of 1.
        ResetRunRecords();
        gIniSettings.movePitch = 1.0;
        ASSERT_EQ(DefineRunStock(Vec3{0, 0, 0}, Vec3{40, 20, kTop}, 0.5), 1);
        DefineRunTool(1, kToolFlat, 6.0f);
        ASSERT_EQ(UseRunTool(1), 1);
        gToolPosition = c.start;
        ASSERT_EQ(Run(c.block), 1);
        EXPECT_EQ(result_.positions, c.positions);
    }
}

TEST_F(RunDriverTest, ARunIsRefusedWithoutAUsableMovePitch) {
    // NaN has its own case because a plain comparison with 0 is false for it. Infinity is above 0
    // and is refused all the same.
    const double pitches[] = {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity()};
    for (double pitch : pitches) {
        gIniSettings.movePitch = pitch;
        EXPECT_EQ(Run("G0 X5. Y5. Z5.|G1 X30. F100"), kRunRefusedPitch) << pitch;
        EXPECT_EQ(result_.positions, 0);
    }
    // One look after the loop is enough: the stock is not renewed between the rounds, so a cut by
    // any of the four runs would still show at this point of the programmed path.
    EXPECT_EQ(Height(20, 5), kTop);
}

// A move that needs more steps than a move may take ends the run with an
// alarm that names the move pitch; it is never passed over uncut.
TEST_F(RunDriverTest, AMoveBeyondTheStepCapEndsTheRunWithAnAlarm) {
    // The first move, from Z15 to Z5, is 10 long, and 10 / 1e-9 gives the 1e+10 steps named in the
    // alarm text.
    gIniSettings.movePitch = 1e-9;
    gToolPosition = Vec3{5, 10, 15};
    // The result is 1 and not kRunRefusedPitch: a tiny pitch is still above 0, so the run starts
    // and is then ended by the alarm.
    ASSERT_EQ(Run("G0 Z5.|G1 X30. F100|G0 Z15."), 1);
    EXPECT_EQ(result_.alarm, kNcAlarmBase + kNcErrorWordRange);
    // rfind with position 0 can match at the start alone, so this compares a prefix and leaves the
    // rest of the text free.
    EXPECT_EQ(gNcErrorDetail.word.rfind("PITCH(MOVE) 1e-09 needs 1e+10 steps", 0), 0u)
        << gNcErrorDetail.word;
    EXPECT_EQ(result_.positions, 0);
    EXPECT_EQ(Height(20, 10), kTop);
}

TEST_F(RunDriverTest, RefusalsAndAlarms) {
    RunDriverOptions options;
    // The stock is defined at this point, so the missing file is the reason for the refusal.
    EXPECT_EQ(RunNcProgram(folder_.folder() + "missing.nc", options, result_), kRunNoProgram);
    gControllerSettings.rTolerance = 0.001f;
    // I3. puts the centre at X8 Y10. The start is 3 away from it and the end, X10, is 2 away; that
    // difference of 1 is far beyond the tolerance of 0.001.
    ASSERT_EQ(Run("G0 X5. Y10. Z5.|G2 X10. Y10. I3. F100|G1 X30."), 1);
    EXPECT_EQ(result_.alarm, kNcAlarmBase + kNcErrorArcRadius);
    EXPECT_EQ(Height(20, 10), kTop); // the run ended at the arc
    // The grid is dropped last because the arc run above needs one. What follows is a readable
    // program with cutting on and no stock.
    ResetWorkpieceGrid();
    EXPECT_EQ(Run("G1 X5."), kRunNoWorkpiece);
}

TEST_F(RunDriverTest, StopTestsAreCountedAndTheRunGoesOn) {
    // With this mode the M00 asks for a pause. The slot comes after the M00, so its depth shows
    // that the run went on.
    gRunState.stopMode = 1;
    ASSERT_EQ(Run("G0 X-5. Y10. Z15.|M00|G1 Z7. F100|X45."), 1);
    EXPECT_EQ(result_.stops, 1);
    EXPECT_EQ(Height(20, 10), 7.0f);
}

// The same program, run with each worker count from a fresh stock.
struct GridImage {
    std::vector<float> heights;
    std::vector<uint8_t> attributes;
    std::vector<int32_t> lines;
};

// Copies the cells, because the grid is one global whose contents are replaced when the next run's
// stock is defined.
GridImage ImageOfGrid() {
    const WorkpieceGrid& g = gWorkpieceGrid;
    GridImage image;
    image.heights.assign(g.heights, g.heights + g.cellCount);
    image.attributes.assign(g.attributes, g.attributes + g.cellCount);
    image.lines.assign(g.lineNumbers, g.lineNumbers + g.cellCount);
    return image;
}

TEST_F(RunDriverTest, TheGridIsTheSameWhateverTheWorkerCount) {
    // Mixes a slot that runs off both sides, a full circle, a sloped line, an R arc, a tool change
    // and a drilling cycle, so a ball and a flat tool both take part.
    const char* program =
        "G0 X-5. Y10. Z15.|G1 Z7. F100|X45.|G0 Z15.|G0 X20. Y10.|G1 Z6.|X23.|G3 I-3.|"
        "G1 X3. Y2. Z4.5|G2 X13. Y12. R10.|G0 Z15.|T3 M06|G81 X8. Y16. Z2. R12.|X34.|G80|"
        "G0 Z15.";
    std::vector<GridImage> images;
    // The closing 0 repeats the first run, which shows that the runs with workers in between leave
    // nothing behind.
    for (int workers : {0, 1, 3, 8, 0}) {
        SCOPED_TRACE(workers);
        ResetRunRecords();
        gIniSettings.movePitch = 0.25;
        ASSERT_EQ(DefineRunStock(Vec3{0, 0, 0}, Vec3{40, 20, kTop}, 0.2), 1);
        DefineRunTool(1, kToolBall, 6.0f);
        DefineRunTool(3, kToolFlat, 4.0f);
        ASSERT_EQ(UseRunTool(1), 1);
        gToolPosition = Vec3{0, 0, 50};
        RunDriverOptions options;
        options.workers = workers;
        // No footprint has fewer than 0 cells, so none is kept for the calling thread because of
        // its size.
        options.bandThreshold = 0;
        ASSERT_EQ(Run(program, options), 1);
        EXPECT_EQ(result_.alarm, 0);
        images.push_back(ImageOfGrid());
    }
    const GridImage& first = images.front();
    // The holes at Z2 are the only cuts below 3, as the slots go no deeper than 4.5. This proves
    // that the program was machined up to its drilling cycle before equal grids count for
    // anything.
    EXPECT_LT(*std::min_element(first.heights.begin(), first.heights.end()), 3.0f);
    for (size_t k = 1; k < images.size(); ++k) {
        const GridImage& other = images[k];
        ASSERT_EQ(other.heights.size(), first.heights.size());
        // Compares the bits; == on floats would take 0.0 and -0.0 as equal.
        EXPECT_EQ(std::memcmp(other.heights.data(), first.heights.data(),
                              first.heights.size() * sizeof(float)),
                  0)
            << k;
        EXPECT_EQ(other.attributes, first.attributes) << k;
        EXPECT_EQ(other.lines, first.lines) << k;
    }
}

// A program whose lines end in CR alone machines as its LF twin: the same
// heights, and every cell carries the same NC line.
TEST_F(RunDriverTest, ACrOnlyProgramMachinesAsItsLfTwin) {
    const std::string lf = ProgramText("G0 X5. Y10. Z15.|G1 Z7. F100|X35.|G2 X25. Y10. R5.|"
                                       "G0 Z15.|T3 M06|G0 X20. Y4.|G1 Z8.|Y16.|G0 Z15.");
    std::string cr = lf;
    // Only the line ends change, so the ten blocks keep their numbers in both texts.
    std::replace(cr.begin(), cr.end(), '\n', '\r');
    std::vector<std::vector<float>> heights;
    std::vector<std::vector<int32_t>> lines;
    for (const std::string& text : {lf, cr}) {
        ResetRunRecords();
        gIniSettings.movePitch = 0.5;
        ASSERT_EQ(DefineRunStock(Vec3{0, 0, 0}, Vec3{40, 20, kTop}, 0.5), 1);
        DefineRunTool(1, kToolFlat, 6.0f);
        DefineRunTool(3, kToolFlat, 4.0f);
        ASSERT_EQ(UseRunTool(1), 1);
        gToolPosition = Vec3{0, 0, 50};
        const std::string path = folder_.folder() + "program.nc";
        // Written directly and not through Run, which would pass the finished text through
        // ProgramText once more.
        ASSERT_EQ(WriteProgramFile(path, text), 1);
        ASSERT_EQ(RunNcProgram(path, RunDriverOptions{}, result_), 1);
        EXPECT_EQ(result_.alarm, 0);
        const WorkpieceGrid& g = gWorkpieceGrid;
        heights.emplace_back(g.heights, g.heights + g.cellCount);
        lines.emplace_back(g.lineNumbers, g.lineNumbers + g.cellCount);
    }
    // The last slot of the second tool, from the program's last lines.
    EXPECT_FLOAT_EQ(Height(20.0, 14.0), 8.0f);
    // The grid still holds the CR run, the last of the loop. Block 9 is Y16. with the 4 mm tool.
    // Y14 is 4 away from the first slot's centre, beyond that tool's radius of 3, so no earlier
    // block can have cut here.
    EXPECT_EQ(Line(20.0, 14.0), 9);
    EXPECT_TRUE(heights[1] == heights[0]);
    EXPECT_TRUE(lines[1] == lines[0]);
}

// Every program of this file (and one with them all) on one thread, three
// workers and every worker the processors allow, each cutting positions one
// at a time and in batches: the same heights, attributes and lines bit for
// bit, the same counts and the same end.
TEST_F(RunDriverTest, EveryProgramCutsTheSameOnAnyWorkersAndBatches) {
    const char* const programs[] = {
        "G0 X-5. Y10. Z15.|G1 Z7. F100|X45.|G0 Z15.",
        "G55|G0 X-5. Y10. Z15.|G1 Z7. F100|X45.|G0 Z15.",
        "G0 X20. Y10. Z15.|G1 Z6. F100|X23.|G3 I-3.|G1 X20.|G0 Z15.",
        "T3 M06|G0 X0 Y0 Z20.|G81 X10. Y5. Z5. R12. F100|X20.|X30. Y15.|G80|G0 Z20.",
        "G0 X5. Y10. Z15.|G1 Z7. F100|G6.2 P2 K0 X5. Y10. Z7. R1.|K0 X35. Y10. Z7. R1.|K1.|K1.|"
        "G0 Z15.",
        "G0 X-6. Y5. Z15.|G1 Z8. F100|X46.|G0 Z15.|T2 M06|G0 X-6. Y15.|G1 Z8.|X46.|G0 Z15.",
        // The radius mill cuts on its own between batched positions.
        "G0 X-6. Y5. Z15.|G1 Z8. F100|X46.|G0 Z15.|T4 M06|G0 X-6. Y15.|G1 Z8.|X46.|G0 Z15.|"
        "T1 M06|G0 X20. Y2.|G1 Z7.|Y18.|G0 Z15.",
        "G0 X-5. Y10. Z15.|G1 Z7. F100|X45.|G0 Z15.|G0 X20. Y10.|G1 Z6.|X23.|G3 I-3.|"
        "G1 X3. Y2. Z4.5|G2 X13. Y12. R10.|G0 Z15.|T3 M06|G81 X8. Y16. Z2. R12.|X34.|G80|"
        "G0 Z15.",
    };
    // Leaves two processors free, but asks for at least one worker on a small machine.
    const int all = std::max(1, CountUsableProcessors() - 2);
    // No checks; and checks that leave rapids on their own and paint or
    // measure without ending the run.
    const int checkModes[][3] = {{0, 0, 0}, {1, 2, 1}}; // rapid, holder, flute length
    // Two sets of checks, eight programs and nine pairs of worker count and batch size make 144
    // runs.
    for (const auto& checks : checkModes) {
        for (const char* program : programs) {
            SCOPED_TRACE(program + std::string(checks[0] ? ", with checks" : ""));
            struct Outcome {
                GridImage image;
                RunDriverResult result;
            };
            std::vector<Outcome> outcomes;
            // Summed over the nine runs of a program. Those with a batch size of 1 add nothing, so
            // the test asks for a total above 0 and not for a count in each run.
            int64_t together = 0;
            for (int workers : {0, 3, all}) {
                for (int batch : {1, 5, 256}) {
                    SCOPED_TRACE(std::to_string(workers) + " workers, batches of " +
                                 std::to_string(batch));
                    ResetRunRecords();
                    gIniSettings.movePitch = 0.25;
                    // Set for every program, though G55 in the second one is what uses it.
                    gControllerSettings.workOffsetTable.entries[2] = Vec3{0, 4, 0};
                    ASSERT_EQ(DefineRunStock(Vec3{0, 0, 0}, Vec3{40, 20, kTop}, 0.2), 1);
                    // The tool numbers stand for other shapes here than in SetUp, so the programs
                    // also cover ball, bull-nose and radius-mill cutters.
                    DefineRunTool(1, kToolBall, 6.0f);
                    DefineRunTool(2, kToolBullNose, 10.0f, 2.0f);
                    DefineRunTool(3, kToolFlat, 4.0f);
                    DefineRunTool(4, kToolRadiusMill, 12.0f, 2.0f);
                    ASSERT_EQ(UseRunTool(1), 1);
                    gToolPosition = Vec3{0, 0, 50};
                    // The check modes belong to the run state, which the reset above puts back, so
                    // they are set after it.
                    gRunState.rapidCheckMode = checks[0];
                    gRunState.holderCheckMode = checks[1];
                    gRunState.fluteLengthCheckMode = checks[2];
                    RunDriverOptions options;
                    options.workers = workers;
                    options.bandThreshold = 0;
                    options.positionsPerBatch = batch;
                    Outcome out;
                    ASSERT_EQ(Run(program, options), 1);
                    out.result = result_;
                    out.image = ImageOfGrid();
                    together += result_.positionsCutTogether;
                    if (batch == 1) {
                        EXPECT_EQ(result_.positionsCutTogether, 0);
                    }
                    outcomes.push_back(std::move(out));
                }
            }
            EXPECT_GT(together, 0); // the batches were cut
            // The reference is the run with no workers and a batch size of 1: one thread, one
            // position at a time.
            const Outcome& first = outcomes.front();
            for (size_t k = 1; k < outcomes.size(); ++k) {
                SCOPED_TRACE(k);
                const Outcome& other = outcomes[k];
                ASSERT_EQ(other.image.heights.size(), first.image.heights.size());
                EXPECT_EQ(std::memcmp(other.image.heights.data(), first.image.heights.data(),
                                      first.image.heights.size() * sizeof(float)),
                          0);
                EXPECT_EQ(other.image.attributes, first.image.attributes);
                EXPECT_EQ(other.image.lines, first.image.lines);
                // positionsCutTogether is left out of the comparison, since it depends on the
                // batch size by design.
                EXPECT_EQ(other.result.alarm, first.result.alarm);
                EXPECT_EQ(other.result.moves, first.result.moves);
                EXPECT_EQ(other.result.positions, first.result.positions);
                EXPECT_EQ(other.result.toolChanges, first.result.toolChanges);
                EXPECT_EQ(other.result.interferences, first.result.interferences);
            }
        }
    }
}

// A wavy raster over many batches: taking a batch's results while the next
// batch is cut leaves the grid, the counts and the end of the run cut one
// position at a time; where a position could end the run (a flute-length
// hit that aborts it in the middle) or the required dimensions are measured,
// the results are taken before the next batch is cut.
TEST_F(RunDriverTest, TakingResultsWhileTheNextBatchIsCutChangesNothing) {
    // The plunge is at X-4, where a radius of 3 ends at X-1, so it does not touch the stock.
    std::string program = "G0 X-4. Y2. Z15.|G1 Z8. F500";
    for (int row = 0; row < 9; ++row) {
        const double y = 2.0 + 2.0 * row;
        program += "|Y" + std::to_string(y);
        for (int k = 0; k <= 24; ++k) {
            // Even rows go from X-4 to X44 and odd rows come back, so the tool never has to lift
            // between rows. The step to the next Y happens beside the stock.
            const double x = row % 2 == 0 ? -4.0 + 2.0 * k : 44.0 - 2.0 * k;
            // Deeper in the middle rows: below a 3 mm flute from row 4 on.
            const double z = (row >= 4 ? 6.0 : 8.0) + 0.8 * std::sin(x / 5.0 + y / 7.0);
            // Rows 0 to 3 stay between Z7.2 and Z8.8, at most 2.8 below the top. Rows 4 to 8 lie
            // between Z5.2 and Z6.8, at least 3.2 below it, which is more than the 3 mm flute.
            program += "|X" + std::to_string(x) + " Z" + std::to_string(z);
        }
    }
    program += "|G0 Z15.";
    struct Case {
        const char* what;
        int fluteMode;      // fluteLengthCheckMode
        bool overlaps;      // the results are taken during the next cut
        int alarm;          // of the run's end
    };
    const Case cases[] = {
        {"no checks", 0, true, 0},
        {"the flute length measured", 1, false, 0},
        {"a flute-length hit ends the run", 2, false, kAlarmFluteLength},
    };
    const int all = std::max(1, CountUsableProcessors() - 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        struct Outcome {
            GridImage image;
            RunDriverResult result;
        };
        // Uses EXPECT where the tests use ASSERT, because the lambda returns a value and a fatal
        // assertion needs a void function.
        auto runWith = [&](int workers, int batch, int takeDuringCut) {
            ResetRunRecords();
            gIniSettings.movePitch = 0.25;
            EXPECT_EQ(DefineRunStock(Vec3{0, 0, 0}, Vec3{40, 20, kTop}, 0.2), 1);
            DefineRunTool(1, kToolBall, 6.0f, 0.0f, 3.0f);
            EXPECT_EQ(UseRunTool(1), 1);
            gToolPosition = Vec3{0, 0, 50};
            gRunState.fluteLengthCheckMode = c.fluteMode;
            RunDriverOptions options;
            options.workers = workers;
            options.bandThreshold = 0;
            options.positionsPerBatch = batch;
            options.takeDuringCut = takeDuringCut;
            Outcome out;
            EXPECT_EQ(Run(program, options), 1);
            out.result = result_;
            out.image = ImageOfGrid();
            return out;
        };
        // The reference for this case: one thread and single positions, so there is no next batch
        // to overlap with.
        const Outcome single = runWith(0, 1, 1);
        EXPECT_EQ(single.result.alarm, c.alarm);
        // A flute length that is measured ends nothing; just the case with an alarm is aborted.
        EXPECT_EQ(single.result.aborted, c.alarm != 0 ? 1 : 0);
        for (int workers : {0, 3, all}) {
            for (int batch : {5, 256}) {
                for (int take : {1, 0}) {
                    SCOPED_TRACE(std::to_string(workers) + " workers, batches of " +
                                 std::to_string(batch) + (take ? ", taken during the cut" : ""));
                    const Outcome out = runWith(workers, batch, take);
                    EXPECT_GT(out.result.positionsCutTogether, 0);
                    // Asking for the overlap is not enough: with a flute-length check on, the
                    // count has to stay 0 even when takeDuringCut is 1.
                    if (take && c.overlaps) {
                        EXPECT_GT(out.result.positionsTakenDuringCut, 0);
                    } else {
                        EXPECT_EQ(out.result.positionsTakenDuringCut, 0);
                    }
                    EXPECT_EQ(std::memcmp(out.image.heights.data(), single.image.heights.data(),
                                          single.image.heights.size() * sizeof(float)),
                              0);
                    EXPECT_TRUE(out.image.attributes == single.image.attributes);
                    EXPECT_TRUE(out.image.lines == single.image.lines);
                    EXPECT_EQ(out.result.alarm, single.result.alarm);
                    EXPECT_EQ(out.result.aborted, single.result.aborted);
                    EXPECT_EQ(out.result.moves, single.result.moves);
                    // When the run is aborted in the middle, positions of the same batch beyond
                    // the hit must not be counted, or this would differ from the single run.
                    EXPECT_EQ(out.result.positions, single.result.positions);
                    EXPECT_EQ(out.result.interferences, single.result.interferences);
                }
            }
        }
    }
}

} // namespace
