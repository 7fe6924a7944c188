// The move generator: the rapid split of every G00MODE, the start and end
// codes, reference returns, canned cycles and pending lists handed out one
// move per call, and the tool change a block asks for.
#include <gtest/gtest.h>

#include <cmath>

#include "nc/coordinate_transforms.h"
#include "nc/move_generator.h"
#include "nc/prescan.h"
#include "settings/controller_settings.h"
#include "settings/machine_settings.h"
#include "tests/nc/move_test_support.h"
#include "workpiece/workpiece_grid.h"

namespace {

using move_test::Ends;
using move_test::FirstGap;
using move_test::gCollected;
using move_test::MoveTest;

using Strings = std::vector<std::string>;

// The k-th point comes from one of two places. With an active profile nothing is stored and
// RapidSplitPoint computes the point on request; otherwise it is read from the list. Both hold
// absolute positions, not steps. An empty result means that no split was set up, so the tables
// below write an unsplit rapid as {}.
Strings SplitPoints(int mode, const SlotTriple& start, const SlotTriple& end) {
    SplitRapidMove(mode, start, end, gRapidSplitList);
    Strings out;
    // RapidSplitPoint numbers its points from 1 to count, and point count is the end of the rapid.
    // The stored list starts at 0, hence the k - 1 when it is read.
    for (int k = 1; k <= gRapidSplitList.count; ++k) {
        SlotTriple p{};
        if (gRapidSplitProfile.active)
            RapidSplitPoint(gRapidSplitList.count, k, p);
        else
            p = gRapidSplitList.points[size_t(k - 1)];
        out.push_back(move_test::Point(Vec3{p[0], p[1], p[2]}));
    }
    return out;
}

// --- Rapid split ----------------------------------------------------------------

TEST_F(MoveTest, RapidSplitByMode) {
    struct Case {
        const char* what;
        int mode;
        SlotTriple start, end;
        Strings points;
    };
    // ASYNC1 moves all axes by the same amount until the shortest leg is done, then goes on with
    // the rest: for 10, 4, 2 the steps are 2, then 2 more on X and Y, then 6 on X alone. Equal
    // legs would all arrive in the first step, so nothing is split. UNKNOWN does the tool-axis leg
    // first, then Y before X, returns to the corner it left and goes X before Y, so both dog legs
    // are covered; with one plane axis both legs would be the same and only one is listed.
    const Case cases[] = {
        {"LINE never splits", kG00Line, {0, 0, 0}, {10, 4, 2}, {}},
        {"one axis never splits", kG00Async1, {0, 0, 0}, {10, 0, 0}, {}},
        {"one axis, UNKNOWN", kG00Unknown, {0, 0, 0}, {0, 0, -5}, {}},
        {"one axis, ASYNC2", kG00Async2, {0, 0, 0}, {0, 7, 0}, {}},
        {"ASYNC1 10, 4, 0", kG00Async1, {0, 0, 0}, {10, 4, 0}, {"4,4,0", "10,4,0"}},
        {"ASYNC1 three axes", kG00Async1, {0, 0, 0}, {10, 4, 2}, {"2,2,2", "4,4,2", "10,4,2"}},
        {"ASYNC1 backwards", kG00Async1, {10, 4, 2}, {0, 0, 0}, {"8,2,0", "6,0,0", "0,0,0"}},
        {"ASYNC1 equal distances", kG00Async1, {0, 0, 0}, {5, -5, 5}, {}},
        {"UNKNOWN with a tool-axis leg",
         kG00Unknown,
         {0, 0, 0},
         {10, 5, -3},
         {"0,0,-3", "0,5,-3", "10,5,-3", "0,0,-3", "10,0,-3", "10,5,-3"}},
        {"UNKNOWN in the plane",
         kG00Unknown,
         {0, 0, 0},
         {10, 5, 0},
         {"0,5,0", "10,5,0", "0,0,0", "10,0,0", "10,5,0"}},
        {"UNKNOWN with one plane axis", kG00Unknown, {0, 0, 0}, {10, 0, -3}, {"0,0,-3", "10,0,-3"}},
        {"ASYNC2 equal distances, equal X and Y", kG00Async2, {0, 0, 0}, {3, 3, 0}, {}},
        {"ASYNC2 equal X and Y with all three equal", kG00Async2, {0, 0, 0}, {3, 3, 1}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitPoints(c.mode, c.start, c.end), c.points) << c.what;
    }
}

TEST_F(MoveTest, Async2StepsTheSlowestAxisAboutOnePitch) {
    // X 2.5 and Y 1 at the default rates: triangles, X the slowest; three
    // steps, the first at a third of X's time (2/9 of its distance), Y
    // arrived by the second, the third exactly on the end.
    ASSERT_EQ(SplitPoints(kG00Async2, {0, 0, 0}, {2.5, 1, 0}).size(), 3u);
    SlotTriple p{};
    RapidSplitPoint(3, 1, p);
    EXPECT_NEAR(p[0], 2.5 * 2.0 / 9.0, 1e-12);
    // Two thirds through a triangle the axis is braking, with a third of the time left. It is then
    // short of the end by 2 * (1/3)^2 = 2/9 of the distance, which puts it at 7/9.
    RapidSplitPoint(3, 2, p);
    EXPECT_NEAR(p[0], 2.5 * 7.0 / 9.0, 1e-12);
    EXPECT_EQ(p[1], 1.0);
    RapidSplitPoint(3, 3, p);
    EXPECT_EQ(p, (SlotTriple{2.5, 1, 0}));

    // X on a trapezoid (10 mm/s, 1000 mm/s^2, 4 mm): 0.41 s in four steps.
    // Accelerations are given in G (9800 mm/s^2 each).
    gMachineSettings.rapidRate[0] = 600.0f;
    gMachineSettings.rapidAcceleration[0] = float(1000.0 / 9800.0);
    gMachineSettings.rapidAcceleration[1] = float(100.0 / 9800.0);
    // X: 0.01 s up to speed (0.05 mm), cruise to 0.4 s; Y (1 mm, 100 mm/s^2)
    // a triangle of 0.2 s.
    ASSERT_EQ(SplitPoints(kG00Async2, {0, 0, 0}, {-4, 1, 0}).size(), 4u);
    // A step lasts 0.41 / 4 = 0.1025 s. After the first, X has done 0.05 mm speeding up and 10 *
    // 0.0925 mm at full rate, 0.975 in all; each middle step adds 10 * 0.1025 = 1.025. The signs
    // are negative because X runs to -4.
    const double xs[] = {-0.975, -2.0, -3.025, -4.0};
    for (int k = 1; k <= 4; ++k) {
        RapidSplitPoint(4, k, p);
        EXPECT_NEAR(p[0], xs[k - 1], 1e-8) << k; // the G value is a float
    }
    RapidSplitPoint(4, 1, p);
    // At 0.1025 s Y is just past the peak of its triangle at 0.1 s, so its position is counted
    // back from the end: 0.0975 s are left, and 100 * 0.0975^2 / 2 = 0.475 mm. By the second step,
    // at 0.205 s, its 0.2 s are over and it must stand exactly on 1.
    EXPECT_NEAR(p[1], 1.0 - 100.0 * (0.2 - 0.1025) * (0.2 - 0.1025) / 2.0, 1e-7);
    RapidSplitPoint(4, 2, p);
    EXPECT_EQ(p[1], 1.0);
}

// Values that give no usable time or step count must leave the rapid whole. The case that is not a
// number matters because every ordered comparison with it is false, so a test for "zero or less"
// alone would let it through.
TEST_F(MoveTest, Async2NeverDividesByAZeroRateOrPitch) {
    struct Case {
        const char* what;
        float rate, acceleration;
        double pitch;
    };
    const Case cases[] = {
        {"zero rapid rate", 0.0f, 0.1f, 1.0},     {"zero acceleration", 10000.0f, 0.0f, 1.0},
        {"negative rate", -5.0f, 0.1f, 1.0},      {"rate not a number", std::nanf(""), 0.1f, 1.0},
        {"zero move pitch", 10000.0f, 0.1f, 0.0},
    };
    for (const Case& c : cases) {
        // Each case spoils the Y axis, which moves 1 mm here, or the pitch. The reset keeps the
        // bad value of one case from making the next one pass for the wrong reason.
        ResetRunRecords();
        gMachineSettings.rapidRate[1] = c.rate;
        gMachineSettings.rapidAcceleration[1] = c.acceleration;
        gIniSettings.movePitch = c.pitch;
        EXPECT_EQ(SplitPoints(kG00Async2, {0, 0, 0}, {2.5, 1, 0}), Strings{}) << c.what;
        // An empty list alone is not enough. A profile left active would make a later reader
        // compute points from it instead of using the stored list.
        EXPECT_EQ(gRapidSplitProfile.active, 0) << c.what;
    }
    // An axis that does not move may have any rate.
    ResetRunRecords();
    // The reset also takes back the pitch that the fixture had set, so it is set again; three
    // steps for 2.5 mm depend on a pitch of 1.
    gIniSettings.movePitch = 1.0;
    gMachineSettings.rapidRate[2] = 0.0f;
    EXPECT_EQ(SplitPoints(kG00Async2, {0, 0, 0}, {2.5, 1, 0}).size(), 3u);
}

TEST_F(MoveTest, UnknownRapidStopsAtTheFirstObstacle) {
    ASSERT_EQ(DefineRunStock(Vec3{0, 0, -10}, Vec3{20, 20, 0}, 1.0), 1);
    // Heights are stored row by row along Y, so with a pitch of 1 and the corner at 0, 0 the index
    // is y * nx + x.
    gWorkpieceGrid.heights[3 * gWorkpieceGrid.nx + 5] = 5.0f; // the point X 5, Y 3
    // The rapid first drops to the end height of 2 above the start point, then heads for the end.
    // The raised point, 5 high, stands above 2 and becomes a stop on the way, although X 5, Y 3
    // lies on neither dog leg nor on the straight line to 10, 10.
    EXPECT_EQ(SplitPoints(kG00Unknown, {0, 0, 10}, {10, 10, 2}),
              Strings({"0,0,2", "5,3,2", "10,10,2"}));
    // Below the obstacle's height nothing is found above the end: dog legs.
    EXPECT_EQ(SplitPoints(kG00Unknown, {0, 0, 10}, {10, 10, 6}).size(), 6u);
}

TEST_F(MoveTest, NoSplitInStraightPathDisplaysUnderRotationOrInThePreScan) {
    gControllerSettings.g00Path = 1;
    gRunState.runMode = 4;
    EXPECT_EQ(SplitPoints(kG00Async1, {0, 0, 0}, {10, 4, 0}), Strings{});
    // Another run mode takes over here, so that this second refusal is put down to the rotation
    // state and not to the display mode of the first.
    gRunState.runMode = 3;
    gNcModalState.rotationState = 2;
    EXPECT_EQ(SplitPoints(kG00Async1, {0, 0, 0}, {10, 4, 0}), Strings{});

    gNcModalState.rotationState = 0;
    gControllerSettings.g00Mode = kG00Async1;
    Run("G0 X10. Y4.");
    EXPECT_EQ(Ends(gCollected), Strings({"0:4,4,0", "0:10,4,0"}));
    EXPECT_EQ(gCurrentMove.start, (SlotTriple{0, 0, 0})); // every point keeps the rapid's start
    EXPECT_EQ(FirstGap(gCollected), -1);
    // The same program runs again with only the pre-scan flag changed. The single move to 10, 4
    // then shows that the flag alone holds back the split.
    gPreScanRunning = 1;
    Run("G0 X10. Y4.");
    gPreScanRunning = 0;
    EXPECT_EQ(Ends(gCollected), Strings({"0:10,4,0"}));
}

// --- Start and end codes --------------------------------------------------------------

class CodeTest : public MoveTest {
  protected:
    // The base SetUp resets the records, so the end-of-record character has to be set after it.
    void SetUp() override {
        MoveTest::SetUp();
        gControllerSettings.endOfRecord = '%';
    }
};

TEST_F(CodeTest, TheProgramRunsBetweenTheStartAndEndCodes) {
    struct Case {
        const char* what;
        char eor;
        const char* blocks;
        Strings moves;
        int alarm;
    };
    // Blocks before the first code line are skipped and those after the second are not reached,
    // which leaves X2 of the first case. One leading blank is still accepted, two are not. If no
    // start code turns up, the run ends with alarm 103 and no moves, yet Run still returns 1.
    const Case cases[] = {
        {"between two EOR lines", '%', "G0 X1.|%|G0 X2.|%|G0 X3.", {"0:2,0,0"}, 0},
        {"a blank before the EOR", '%', "G0 X1.| %|G0 X2.", {"0:2,0,0"}, 0},
        {"two blanks are no start code", '%', "G0 X1.|  %|G0 X2.", {}, 103},
        {"without a start code nothing runs", '%', "G0 X1.|G0 X2.", {}, 103},
        {"a blank EOR: no codes at all", ' ', "G0 X1.|%|G0 X2.", {"0:1,0,0", "0:2,0,0"}, 0},
    };
    for (const Case& c : cases) {
        ResetRunRecords();
        gIniSettings.movePitch = 1.0;
        gControllerSettings.endOfRecord = c.eor;
        RunDriverResult result;
        ASSERT_EQ(Run(c.blocks, &result), 1) << c.what;
        EXPECT_EQ(Ends(gCollected), c.moves) << c.what;
        EXPECT_EQ(result.alarm, c.alarm) << c.what;
        // The end state is 2 in every case, whether an end code stopped the program or the file
        // simply ran out.
        EXPECT_EQ(gNcModalState.endState, 2) << c.what;
    }
}

TEST_F(CodeTest, TheEndCodeInASubprogramIsOnlyConsumed) {
    // The code line stands between X5 and X6 of the called file. If it ended the program there, X6
    // and the return to X7 would be missing; only the code line back in the main program stops the
    // run, before X8.
    ASSERT_EQ(WriteProgramFile(folder_.folder() + "O5", "G0 X5.\n%\nG0 X6.\nM99\n"), 1);
    ASSERT_EQ(Run("%|M198 P5|G0 X7.|%|G0 X8."), 1);
    EXPECT_EQ(Ends(gCollected), Strings({"0:5,0,0", "0:6,0,0", "0:7,0,0"}));
}

// The program is stepped by hand here because the consumed flag describes just the latest NextMove
// call and could not be read after a whole run. One call handles one line in this program, whether
// or not it gives a move.
TEST_F(CodeTest, CodeLinesAreMarkedConsumed) {
    const std::string path = folder_.folder() + "p.nc";
    ASSERT_EQ(WriteProgramFile(path, "G0 X1.\n%\nG0 X2.\n%\n"), 1);
    gNcProgramPath = path;
    ResetNcState();
    gNcReaderState.ncFile = std::fopen(path.c_str(), "rb");
    ASSERT_NE(gNcReaderState.ncFile, nullptr);
    NextMove(); // skipped before the start code
    EXPECT_EQ(gNcModalState.startCodeState, 0);
    EXPECT_EQ(gLineConsumed, 0);
    NextMove();
    EXPECT_EQ(gNcModalState.startCodeState, 1);
    EXPECT_EQ(gLineConsumed, 1);
    NextMove();
    EXPECT_EQ(gLineConsumed, 0);
    EXPECT_EQ(gCurrentMove.end[0], 2.0);
    EXPECT_EQ(gCurrentMove.produced, 1);
    // Incremental mode is switched on just before the end code is read, to show that reaching the
    // end puts the modal state back to absolute.
    gNcModalState.incremental = 1;
    NextMove();
    EXPECT_EQ(gLineConsumed, 1);
    EXPECT_EQ(gNcModalState.endState, 2);
    EXPECT_EQ(gNcModalState.incremental, 0);
}

// End state 1 means that the end has been seen but not yet acted on. The next call must turn it
// into 2 and clear produced, or the caller would take the old move for a new one.
TEST_F(MoveTest, AnEndSeenWithStepsPendingEndsAtTheNextCall) {
    gNcModalState.endState = 1;
    gCurrentMove.produced = 1;
    NextMove();
    EXPECT_EQ(gNcModalState.endState, 2);
    EXPECT_EQ(gCurrentMove.produced, 0);
}

// --- Reference returns ----------------------------------------------------------------

void ReferencePoints() {
    ReferencePoint* points = gControllerSettings.referencePoints.data();
    points[0] = ReferencePoint{1, {0.0f, 0.0f, 50.0f}};
    points[1] = ReferencePoint{1, {1.0f, 2.0f, 60.0f}};
    points[2] = ReferencePoint{1, {3.0f, 4.0f, 70.0f}};
}
void LengthOffset50() {
    gControllerSettings.offsetMemory.hGeometry[1] = 50.0f;
}

TEST_F(MoveTest, ReferenceReturnsGoByTheIntermediatePoint) {
    struct Case {
        const char* what;
        void (*setUp)();
        const char* blocks;
        Strings moves;
    };
    // Only the axes named in the block return: after G28 X20. Z20. the Y value stays at 10. In G91
    // with Z0 the intermediate point is where the tool already stands, so that leg gives no move,
    // while the second leg is given even with no distance to go. With H1 holding 50, Z10. ends at
    // 60 and Z70. at 120, and the return still goes to 0, the start of the tool tip.
    const Case cases[] = {
        {"no reference point: back to the start",
         nullptr,
         "G0 X10. Y10. Z10.|G28 Z20.|G0 X0",
         {"0:10,10,10", "0:10,10,20", "0:10,10,0", "0:0,10,0"}},
        {"G28 to REF-PT1",
         ReferencePoints,
         "G0 X10. Y10. Z10.|G28 X20. Z20.",
         {"0:10,10,10", "0:20,10,20", "0:0,10,50"}},
        {"G28 in G91 from where the tool is",
         ReferencePoints,
         "G0 X10. Y10. Z10.|G91 G28 Z0",
         {"0:10,10,10", "0:10,10,50"}},
        {"G30 goes to REF-PT2", ReferencePoints, "G30 Z20.", {"0:0,0,20", "0:0,0,60"}},
        {"G30 P3 goes to REF-PT3", ReferencePoints, "G30 P3 Z20.", {"0:0,0,20", "0:0,0,70"}},
        {"the second leg moves even when it stands still",
         ReferencePoints,
         "G0 Z50.|G28 Z50.",
         {"0:0,0,50", "0:0,0,50"}},
        {"the start point is the tool tip under a length offset",
         LengthOffset50,
         "G43 H1 G0 Z10.|G28 Z70.",
         {"0:0,0,60", "0:0,0,120", "0:0,0,0"}},
        {"G29 returns from the reference point",
         nullptr,
         "G0 X10.|G28 X20.|G29 X5.",
         {"0:10,0,0", "0:20,0,0", "0:0,0,0", "0:5,0,0"}},
    };
    for (const Case& c : cases) {
        ResetRunRecords();
        gIniSettings.movePitch = 1.0;
        // The set-up has to follow the reset, which would wipe the reference points or the length
        // offset it writes.
        if (c.setUp != nullptr) c.setUp();
        ASSERT_EQ(Run(c.blocks), 1) << c.what;
        EXPECT_EQ(Ends(gCollected), c.moves) << c.what;
        EXPECT_EQ(FirstGap(gCollected), -1) << c.what;
        // Phase 1 must not outlast the run, as a return would then still be under way.
        EXPECT_EQ(gReferenceReturn.phase == 1, false) << c.what;
    }
}

// --- Canned cycles and pending lists ------------------------------------------------------

TEST_F(MoveTest, CannedCycleStepsComeOneMovePerCall) {
    const char* program = "G0 Z10.|G81 X10. Y4. Z-2. R2. F100|X20.|G80|G0 X0";
    ASSERT_EQ(Run(program), 1);
    // Each hole gives four moves: over the hole at Z10, rapid to the R level at 2, feed to -2,
    // rapid back to 10. The X20. block repeats them with the cycle's other values kept, and after
    // G80 the plain rapid keeps Y4 and Z10.
    EXPECT_EQ(Ends(gCollected),
              Strings({"0:0,0,10", "0:10,4,10", "0:10,4,2", "1:10,4,-2", "0:10,4,10", "0:20,4,10",
                       "0:20,4,2", "1:20,4,-2", "0:20,4,10", "0:0,4,10"}));
    EXPECT_EQ(FirstGap(gCollected), -1);
    // The first positioning of a cycle is a rapid like any other.
    gControllerSettings.g00Mode = kG00Async1;
    ASSERT_EQ(Run(program), 1);
    ASSERT_GE(gCollected.size(), 3u);
    // Move 0 is the rapid to Z10. The way to the first hole, 10 by 4, is now split as ASYNC1 does
    // it, at 4, 4, before the cycle goes on.
    EXPECT_EQ(Ends(gCollected)[1], "0:4,4,10");
    EXPECT_EQ(Ends(gCollected)[2], "0:10,4,10");
    EXPECT_EQ(FirstGap(gCollected), -1);
}

// Queued moves carry absolute tool-axis levels and leave the plane position to the current move.
// The first is made under the old offset, and the new one takes over before the second.
TEST_F(MoveTest, ToolAxisMovesFollowAPendingLocalShift) {
    gToolAxisQueue.moves[0] = ToolAxisMove{5.0, kMoveLine};
    gToolAxisQueue.moves[1] = ToolAxisMove{-1.0, kMoveRapid};
    gToolAxisQueue.count = 2;
    gLocalShift.set = 1;
    gLocalShift.offsetBefore = Vec3{1, 0, 0};
    gLocalShift.offsetAfter = Vec3{4, 0, 0};
    gCurrentMove.end = {10, 0, 0};
    NextMove();
    EXPECT_EQ(gCurrentMove.motion, kMoveLine);
    EXPECT_EQ(gCurrentMove.end, (SlotTriple{10, 0, 5}));
    EXPECT_DOUBLE_EQ(gTotalWorkOffset.x, 1.0);
    NextMove();
    EXPECT_EQ(gCurrentMove.motion, kMoveRapid);
    // The tool must not jump in the plane when the offset changes from 1 to 4. X is recalculated
    // so that 10 + 1 and 7 + 4 are the same place in the workpiece.
    EXPECT_EQ(gCurrentMove.end, (SlotTriple{7, 0, -1})); // moved into the new system
    EXPECT_DOUBLE_EQ(gTotalWorkOffset.x, 4.0);
    EXPECT_EQ(gToolAxisQueue.count, 0);
}

TEST_F(MoveTest, ArcGeometryOfAnEntry) {
    struct Case {
        int direction;
        SlotTriple start, end;
        double sweep;
    };
    const double pi = 3.141592653589793;
    // The arcs have radius 10 about the origin. The same two end points give a quarter turn one
    // way and three quarters the other, and equal start and end mean a full circle, not an arc of
    // no length.
    const Case cases[] = {
        {kMoveArcCcw, {10, 0, 0}, {0, 10, 0}, pi / 2},
        {kMoveArcCw, {10, 0, 0}, {0, 10, 0}, 3 * pi / 2},
        {kMoveArcCw, {10, 0, 0}, {10, 0, 0}, 2 * pi},
        {kMoveArcCcw, {0, 10, 0}, {10, 0, 2}, 3 * pi / 2},
    };
    for (const Case& c : cases) {
        gCurrentMove.start = c.start;
        gCurrentMove.end = c.end;
        gCurrentMove.centre = {0, 0, 0};
        ComputeArcGeometry(c.direction);
        EXPECT_NEAR(gCurrentMove.sweep, c.sweep, 1e-12);
        // The length is that of the arc in the plane, sweep times radius. The last case rises by 2
        // and is still 3 * pi / 2 * 10 long; the rise is kept apart in helixHeight.
        EXPECT_NEAR(gCurrentMove.arcLength, c.sweep * 10.0, 1e-9);
        EXPECT_DOUBLE_EQ(gCurrentMove.helixHeight, c.end[2] - c.start[2]);
    }
}

TEST_F(MoveTest, NextMovingBlockReadsOnUntilABlockMoves) {
    const std::string path = folder_.folder() + "p.nc";
    ASSERT_EQ(WriteProgramFile(path, "G0 X0\nG4 P1\nG1 X5. F1\nG1 X6.\n"), 1);
    gNcProgramPath = path;
    ResetNcState();
    gNcReaderState.ncFile = std::fopen(path.c_str(), "rb");
    ASSERT_NE(gNcReaderState.ncFile, nullptr);
    // One call has to pass over the rapid that stays at X0 and over the dwell, and stop at the
    // first block with distance to cover, the third line. X6. is left for a later call.
    NextMovingBlock();
    EXPECT_EQ(gCurrentMove.end[0], 5.0);
    EXPECT_EQ(gNcReaderState.mainLine, 3);
}

// --- Tool changes ------------------------------------------------------------------------

TEST_F(MoveTest, ToolChangesByTheMachinesChangeType) {
    struct Step {
        const char* block;
        int load, selected, panel, modal;
    };
    struct Case {
        const char* what;
        int type;
        std::vector<Step> steps;
    };
    // A load request lasts for one block: after M06 T7 has loaded 5, the next block asks for
    // nothing. WAIT and WAIT2 keep the selected tool in the modal state until a change uses it up,
    // and the panel shows it as soon as it is selected. The undefined tool 9 leaves the panel at
    // 1.
    const Case cases[] = {
        {"DIRECT loads at the T word", kToolChangeDirect, {{"T5", 5, 0, 5, 0}}},
        {"DIRECT ignores an undefined tool", kToolChangeDirect, {{"T9", 0, 0, 1, 0}}},
        {"WAIT selects, M06 loads",
         kToolChangeWait,
         {{"T5", 0, 5, 5, 5}, {"G0 X1.", 0, 0, 5, 5}, {"M06", 5, 0, 5, 0}}},
        {"WAIT2 loads the tool selected before",
         kToolChangeWait2,
         {{"T5", 0, 5, 5, 5}, {"M06 T7", 5, 7, 7, 7}, {"G0 X1.", 0, 0, 7, 7}}},
    };
    for (const Case& c : cases) {
        ResetRunRecords();
        DefineRunTool(5, kToolFlat, 6.0f);
        DefineRunTool(7, kToolFlat, 8.0f);
        gMachineSettings.toolChangeType = c.type;
        gPanelToolNumber = 1;
        // The modal state is cleared once per case and not between steps, since M06 depends on the
        // tool that an earlier block selected.
        ResetNcState();
        for (const Step& s : c.steps) {
            nc_test::RunBlock(s.block);
            const ToolChangeRequest r = ResolveToolChange();
            SCOPED_TRACE(std::string(c.what) + ": " + s.block);
            EXPECT_EQ(r.loadTool, s.load);
            EXPECT_EQ(r.selectedTool, s.selected);
            EXPECT_EQ(gPanelToolNumber, s.panel);
            EXPECT_EQ(gNcModalState.modalTool, s.modal);
        }
    }
}

TEST_F(MoveTest, TheCutterReadsTheCurrentMove) {
    gCurrentMove.motion = kMoveArcCw;
    gCurrentMove.planeCode = -18;
    gCurrentMove.feed = 250.0;
    gCurrentMove.insertedMove = 1;
    // Level, line and block get different values, so that a mix-up among them in the copy would
    // show.
    gNcReaderState.level = 2;
    gNcReaderState.mainLine = 40;
    gNcReaderState.executedBlock = 7;
    gRadiusOffsetAlarm = 1;
    CutMoveFacts facts;
    ReadCutMoveFacts(&facts);
    EXPECT_EQ(facts.motion, kMoveArcCw);
    EXPECT_EQ(facts.planeCode, -18);
    EXPECT_EQ(facts.feed, 250.0);
    EXPECT_EQ(facts.insertedMove, 1);
    EXPECT_EQ(facts.subprogramLevel, 2);
    EXPECT_EQ(facts.mainLine, 40);
    EXPECT_EQ(facts.executedBlock, 7);
    EXPECT_EQ(facts.radiusOffsetAlarm, 1);
    // The level was set by hand with no subprogram behind it, so it goes back to the main program
    // before the records are torn down.
    gNcReaderState.level = 0;
}

} // namespace
