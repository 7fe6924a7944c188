// Canned drilling cycles into their rapid and feed points: every cycle code
// with G98 and G99, pecking and its limits, repeat counts, approach
// clearances, the HEIDENHAIN levels and retracts, and a cycle block run
// through the interpreter.
#include "nc/canned_cycles.h"

#include <string>
#include <vector>

#include "nc_test_support.h"

namespace {

using nc_test::NcTest;
using nc_test::RunBlocks;

// A list as text: per point "R" (rapid) or "F" (feed) and its tool-axis
// value, e.g. "R50 R5 F-20 R5".
std::string ToolAxisSteps(const CycleStepList& list) {
    // The text holds index 2 of each end point, so it describes drilling along Z; the other two
    // axes are not in it and need their own checks.
    std::string text;
    for (int i = 0; i < list.count; ++i) {
        const CycleStep& step = list.steps[size_t(i)];
        char value[32];
        // %g drops trailing zeros, so 5.0 prints as "5" and -7.5 as "-7.5", which is how the
        // expected strings must be written.
        std::snprintf(value, sizeof value, "%g", step.end[2]);
        if (!text.empty()) text += ' ';
        // A motion that is neither rapid nor line gives "?", which matches none of the expected
        // strings and so fails the comparison.
        text += (step.motion == kMoveRapid ? "R" : (step.motion == kMoveLine ? "F" : "?"));
        text += value;
    }
    return text;
}

// Hole data in the XY plane: from (0, 0, 50) to the hole at (10, 20).
struct Hole {
    int code = 81;
    int returnMode = 0; // 0 G99, 1 G98, 2 second level
    // With incremental 0, bottom and r are absolute levels. With incremental 1, r counts from the
    // initial level and bottom from the R level: r -45 gives 50 - 45 = 5, and bottom -25 gives 5 -
    // 25 = -20.
    double bottom = -20.0, r = 5.0, peck = 8.0;
    int repeatCount = 1;
    int incremental = 0;
    double initialLevel = 50.0, secondLevel = 30.0;
    SlotTriple start{0.0, 0.0, 50.0};
    SlotTriple hole{10.0, 20.0, 50.0};
};

// The hole is taken by reference because the expansion moves start and hole along when it repeats
// incrementally. The steps land in the shared gCycleStepList, which the next call fills anew, so
// check them before expanding again.
int Expand(Hole& h, int& error) {
    // The 0 and 1 after the levels are the indices of the two plane axes, which leaves index 2 as
    // the tool axis.
    return ExpandDrillCycle(h.code, h.start, h.hole, h.bottom, h.r, h.peck, 1.5, h.repeatCount,
                            h.incremental, h.returnMode, h.initialLevel, h.secondLevel, 0, 1,
                            gCycleStepList, error);
}

class CannedCycleTest : public NcTest {};

// Cycles that leave the hole in rapid just change the target of the last step between G99 and G98.
// Those that feed out reach R in feed first, so G98 adds a rapid from 5 to 50. Pecks count from
// the depth reached, not from the retracted point: 5 - 8 = -3, then -11 and -19, and the last feed
// covers the remaining 1 to -20. G73 backs off by 1 after a peck, while G83 goes out to R and
// returns in rapid to 1 above the depth reached.
TEST_F(CannedCycleTest, EachCycleWithG98AndG99) {
    struct CycleCase {
        int code;
        const char* g99; // return to the R level
        const char* g98; // return to the initial level
    };
    // R level 5, bottom -20, Q 8, G73 and G83 retracts 1.
    const CycleCase cases[] = {
        {81, "R50 R5 F-20 R5", "R50 R5 F-20 R50"},
        {82, "R50 R5 F-20 R5", "R50 R5 F-20 R50"},
        {76, "R50 R5 F-20 R5", "R50 R5 F-20 R50"},
        {86, "R50 R5 F-20 R5", "R50 R5 F-20 R50"},
        {74, "R50 R5 F-20 F5", "R50 R5 F-20 F5 R50"},
        {84, "R50 R5 F-20 F5", "R50 R5 F-20 F5 R50"},
        {85, "R50 R5 F-20 F5", "R50 R5 F-20 F5 R50"},
        {87, "R50 R5 F-20 F5", "R50 R5 F-20 F5 R50"},
        {88, "R50 R5 F-20 F5", "R50 R5 F-20 F5 R50"},
        {89, "R50 R5 F-20 F5", "R50 R5 F-20 F5 R50"},
        {73, "R50 R5 F-3 R-2 F-11 R-10 F-19 R-18 F-20 R5",
         "R50 R5 F-3 R-2 F-11 R-10 F-19 R-18 F-20 R50"},
        {83, "R50 R5 F-3 R5 R-2 F-11 R5 R-10 F-19 R5 R-18 F-20 R5",
         "R50 R5 F-3 R5 R-2 F-11 R5 R-10 F-19 R5 R-18 F-20 R50"},
    };
    for (const CycleCase& c : cases) {
        for (int returnMode : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "G" << c.code << (returnMode ? " G98" : " G99"));
            Hole h;
            h.code = c.code;
            h.returnMode = returnMode;
            // Starting from -1 shows that a successful call really writes 0 here.
            int error = -1;
            ASSERT_EQ(Expand(h, error), 1);
            EXPECT_EQ(error, 0);
            EXPECT_EQ(gCycleStepList.next, 0);
            EXPECT_EQ(ToolAxisSteps(gCycleStepList), returnMode ? c.g98 : c.g99);
            // The hole position has to be reached in the first rapid and held through the cycle; a
            // sideways move at depth would show here.
            for (int i = 0; i < gCycleStepList.count; ++i) {
                EXPECT_EQ(gCycleStepList.steps[size_t(i)].end[0], 10.0) << i;
                EXPECT_EQ(gCycleStepList.steps[size_t(i)].end[1], 20.0) << i;
            }
        }
    }
}

TEST_F(CannedCycleTest, LevelsPeckingAndRetracts) {
    struct LevelCase {
        const char* name;
        Hole hole;
        // Mode 1 expands the single pecks; modes 2 and 3 replace them with one feed to the bottom.
        int runMode;
        int dialect;
        const char* expected;
    };
    // Returns a default hole with one change applied, so a table row states just what differs from
    // the defaults.
    auto with = [](auto change) {
        Hole h;
        change(h);
        return h;
    };
    // In the HEIDENHAIN rows drilling starts from the initial level 50, and the bottom is 50 - 2 -
    // 20 = 28 for clearance 2 and depth -20. Plunges of 10 reach 40 and 30, each re-approached 0.6
    // higher, and the last one is cut to 28. A plunge of 35 retracts 0.02 x 35 = 0.7, from 15 to
    // 15.7. For 400 the 2 % would be 8, so the limit of 7 applies: -350 to -343.
    const LevelCase cases[] = {
        {"G83 with Q larger than the depth", with([](Hole& h) { h.code = 83, h.peck = 40; }), 1,
         kDialectFanuc, "R50 R5 F-20 R5"},
        {"G81 with K0: positioning only", with([](Hole& h) { h.repeatCount = 0; }), 1,
         kDialectFanuc, "R50"},
        {"G84 returning to R: no further rapid", with([](Hole& h) { h.code = 84; }), 1,
         kDialectFanuc, "R50 R5 F-20 F5"},
        {"G73 in skip machining: one feed to the bottom", with([](Hole& h) { h.code = 73; }), 2,
         kDialectFanuc, "R50 R5 F-20 R5"},
        {"G73 in machine and show result", with([](Hole& h) { h.code = 73; }), 3, kDialectFanuc,
         "R50 R5 F-20 R5"},
        {"G83 in skip machining", with([](Hole& h) { h.code = 83; }), 2, kDialectFanuc,
         "R50 R5 F-20 R5"},
        {"G73 peck ending exactly on the bottom", with([](Hole& h) { h.code = 73, h.peck = 12.5; }),
         1, kDialectFanuc, "R50 R5 F-7.5 R-6.5 F-20 R5"},
        {"second return level", with([](Hole& h) { h.returnMode = 2; }), 1, kDialectOsp,
         "R50 R5 F-20 R30"},
        {"start over the hole: no positioning", with([](Hole& h) {
             // Start and hole coincide in all three axes, so a positioning step would have no
             // length and is left out.
             h.start = SlotTriple{10, 20, 50};
         }),
         1, kDialectFanuc, "R5 F-20 R5"},
        {"start at the R level: no rapid to it", with([](Hole& h) {
             // The initial level goes down together with the start, so positioning already ends at
             // R and a second step to 5 would not move.
             h.start = SlotTriple{0, 0, 5}, h.initialLevel = 5;
         }),
         1, kDialectFanuc, "R5 F-20 R5"},
        {"incremental levels: R from the initial level, bottom from R",
         with([](Hole& h) { h.incremental = 1, h.r = -45, h.bottom = -25; }), 1, kDialectFanuc,
         "R50 R5 F-20 R5"},
        {"HEIDENHAIN: R at the initial level, bottom depth less clearance",
         with([](Hole& h) { h.r = 2, h.bottom = -20, h.returnMode = 1; }), 1, kDialectHeidenhain,
         "R50 F28 R50"},
        {"HEIDENHAIN G83 with a short plunge: re-approach 0.6",
         with([](Hole& h) { h.code = 83, h.r = 2, h.bottom = -20, h.peck = 10; }), 1,
         kDialectHeidenhain, "R50 F40 R50 R40.6 F30 R50 R30.6 F28 R50"},
        {"HEIDENHAIN G73 with a long plunge: retract 2 %",
         with([](Hole& h) { h.code = 73, h.r = 0, h.bottom = -80, h.peck = 35; }), 1,
         kDialectHeidenhain, "R50 F15 R15.7 F-20 R-19.3 F-30 R50"},
        {"HEIDENHAIN retract at most 7",
         with([](Hole& h) { h.code = 73, h.r = 0, h.bottom = -500, h.peck = 400; }), 1,
         kDialectHeidenhain, "R50 F-350 R-343 F-450 R50"},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Run mode and dialect reach the expansion through globals, not arguments. Both are set
        // for each row, or the values of the row before would carry over.
        gRunState.runMode = c.runMode;
        gControllerSettings.dialect = c.dialect;
        // The table is const, while the expansion may change the hole it is given, so it works on
        // a copy.
        Hole h = c.hole;
        int error = -1;
        ASSERT_EQ(Expand(h, error), 1);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(ToolAxisSteps(gCycleStepList), c.expected);
    }
}

TEST_F(CannedCycleTest, ApproachClearanceAndRetractSettings) {
    // The table is indexed from the first cycle code. A clearance of 2 adds a rapid from R 5 down
    // to 3, and the feed starts there.
    gControllerSettings.cycleClearance[81 - kFirstCycleCode] = 2.0;
    // The retracts are measured up from the depth reached: after the first peck at -3, G73 goes to
    // -2.5 and G83 comes back to -1.
    gControllerSettings.g73Retract = 0.5f;
    gControllerSettings.g83Retract = 2.0f;
    struct SettingCase {
        int code;
        const char* expected;
    };
    const SettingCase cases[] = {
        {81, "R50 R5 R3 F-20 R5"}, // only G81 has a clearance
        {73, "R50 R5 F-3 R-2.5 F-11 R-10.5 F-19 R-18.5 F-20 R5"},
        {83, "R50 R5 F-3 R5 R-1 F-11 R5 R-9 F-19 R5 R-17 F-20 R5"},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.code);
        Hole h;
        h.code = c.code;
        int error = -1;
        ASSERT_EQ(Expand(h, error), 1);
        EXPECT_EQ(ToolAxisSteps(gCycleStepList), c.expected);
    }
}

TEST_F(CannedCycleTest, IncrementalRepeatMovesAlongTheHoles) {
    Hole h;
    h.incremental = 1;
    h.repeatCount = 3;
    h.r = -45;      // R level 5
    h.bottom = -25; // bottom -20
    int error = -1;
    ASSERT_EQ(Expand(h, error), 1);
    // Three holes each shifted by the programmed increment (10, 20), back to
    // the initial level after each.
    const std::vector<CycleStep> expected = {
        {kMoveRapid, {10, 20, 50}}, {kMoveRapid, {10, 20, 5}},  {kMoveLine, {10, 20, -20}},
        {kMoveRapid, {10, 20, 50}}, {kMoveRapid, {20, 40, 50}}, {kMoveRapid, {20, 40, 5}},
        {kMoveLine, {20, 40, -20}}, {kMoveRapid, {20, 40, 50}}, {kMoveRapid, {30, 60, 50}},
        {kMoveRapid, {30, 60, 5}},  {kMoveLine, {30, 60, -20}}, {kMoveRapid, {30, 60, 50}},
    };
    // The count must match before the loop, which indexes the list by the expected size.
    ASSERT_EQ(gCycleStepList.count, int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(gCycleStepList.steps[i].motion, expected[i].motion);
        EXPECT_EQ(gCycleStepList.steps[i].end, expected[i].end);
    }
    // After the call the start is the last hole but one and the hole is the last one, so the
    // caller's data has moved two increments on.
    EXPECT_EQ(h.start, (SlotTriple{20, 40, 50}));
    EXPECT_EQ(h.hole, (SlotTriple{30, 60, 50}));

    // Without the incremental flag the count only moves the return level.
    Hole absolute;
    // The return mode is still 0, which with a count of 1 ends at R 5. With 3 the hole is drilled
    // once and the last rapid goes to 50.
    absolute.repeatCount = 3;
    ASSERT_EQ(Expand(absolute, error), 1);
    EXPECT_EQ(ToolAxisSteps(gCycleStepList), "R50 R5 F-20 R50");
}

// With Q 0 the pecking alternates at the R level until the point limit; the
// last feed then goes to the bottom and the retract still fits.
TEST_F(CannedCycleTest, PeckingStopsAtThePointLimit) {
    struct LimitCase {
        int code;
        int count;
    };
    // The counts fit the peck patterns, with two points before the pecks and two after: 2 + 2 x
    // 497 + 2 = 998 for G73 and 2 + 3 x 332 + 2 = 1000 for G83.
    const LimitCase cases[] = {{73, 998}, {83, 1000}};
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.code);
        Hole h;
        h.code = c.code;
        // A zero peck never gets deeper, so reaching the bottom cannot end the loop; the point
        // limit has to.
        h.peck = 0.0;
        int error = -1;
        ASSERT_EQ(Expand(h, error), 1);
        ASSERT_EQ(gCycleStepList.count, c.count);
        const CycleStep& feed = gCycleStepList.steps[size_t(c.count - 2)];
        const CycleStep& retract = gCycleStepList.steps[size_t(c.count - 1)];
        EXPECT_EQ(feed.motion, kMoveLine);
        EXPECT_EQ(feed.end[2], -20.0);
        EXPECT_EQ(retract.motion, kMoveRapid);
        EXPECT_EQ(retract.end[2], 5.0);
        EXPECT_EQ(gCycleStepList.steps[2].end[2], 5.0); // the first feed stays at R
    }
}

TEST_F(CannedCycleTest, RepeatCountBeyondTheListIsRefused) {
    struct RepeatCase {
        int count;
        int result;
        int points;
    };
    // Four points per hole: 250 holes fill the list exactly.
    const RepeatCase cases[] = {{250, 1, 1000}, {251, 0, 0}, {9999, 0, 0}};
    for (const RepeatCase& c : cases) {
        SCOPED_TRACE(c.count);
        // A refused row leaves its code in this global, so it is cleared before each case.
        gNcErrorCode = 0;
        Hole h;
        // Only incremental repeats drill a new hole each time and so multiply the points: 251 x 4
        // = 1004 no longer fits in 1000.
        h.incremental = 1;
        h.repeatCount = c.count;
        h.r = -45;
        h.bottom = -25;
        int error = -1;
        EXPECT_EQ(Expand(h, error), c.result);
        // A refused count leaves the list empty rather than filled up to its limit, so no partial
        // row of holes can be run.
        EXPECT_EQ(gCycleStepList.count, c.points);
        EXPECT_EQ(error, c.result ? 0 : kNcErrorWordRange);
        EXPECT_EQ(gNcErrorCode, c.result ? 0 : kNcErrorWordRange);
    }
}

TEST_F(CannedCycleTest, TheToolAxisIsThePlaneNormal) {
    Hole h;
    h.start = SlotTriple{50, 0, 0}; // G18-like: X is the tool axis
    h.hole = SlotTriple{50, 10, 20};
    int error = -1;
    // Called directly because the helper fixes the plane to axes 0 and 1. Plane axes 2 and 1 leave
    // index 0 as the tool axis: X runs 50, 5, -20, 5 while Y 10 and Z 20 stay. The end points are
    // compared whole, since the step text shows index 2.
    ASSERT_EQ(ExpandDrillCycle(81, h.start, h.hole, -20, 5, 0, 0, 1, 0, 0, 50, 0, 2, 1,
                               gCycleStepList, error),
              1);
    ASSERT_EQ(gCycleStepList.count, 4);
    EXPECT_EQ(gCycleStepList.steps[0].end, (SlotTriple{50, 10, 20}));
    EXPECT_EQ(gCycleStepList.steps[1].end, (SlotTriple{5, 10, 20}));
    EXPECT_EQ(gCycleStepList.steps[2].end, (SlotTriple{-20, 10, 20}));
    EXPECT_EQ(gCycleStepList.steps[3].end, (SlotTriple{5, 10, 20}));
}

// Cycle blocks through the interpreter: the modal cycle values reach the
// expansion.
TEST_F(CannedCycleTest, CycleBlocksOfTheInterpreter) {
    struct BlockCase {
        int dialect;
        const char* blocks;
        const char* expected;
    };
    const BlockCase cases[] = {
        {kDialectFanuc, "G90 G0 X0 Y0 Z50.|G99 G81 X10. Y20. Z-20. R5. F100.", "R50 R5 F-20 R5"},
        {kDialectFanuc, "G90 G0 X0 Y0 Z50.|G98 G81 X10. Y20. Z-20. R5. F100.", "R50 R5 F-20 R50"},
        {kDialectFanuc, "G90 G0 X0 Y0 Z50.|G99 G83 X10. Y20. Z-20. R5. Q12. F100.",
         "R50 R5 F-7 R5 R-6 F-19 R5 R-18 F-20 R5"},
        {kDialectFanuc, "G90 G0 X0 Y0 Z50.|G98 G85 X10. Y20. Z-20. R5. F100.",
         "R50 R5 F-20 F5 R50"},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.blocks);
        // Modal codes such as G98 and G99 carry over from block to block, so each case starts from
        // a reset and then chooses its dialect before the blocks run.
        nc_test::ResetEverything();
        gControllerSettings.dialect = c.dialect;
        RunBlocks(c.blocks);
        // Running the blocks just marks the cycle as pending. The expansion is a separate call
        // without arguments that works from the modal state and the current move, so it has to
        // come after them.
        ASSERT_EQ(gNcModalState.cyclePending, 1);
        ASSERT_EQ(ExpandBlockDrillCycle(), 1);
        // With Q12 the pecks go 5 - 12 = -7 and -19, each re-entered 1 higher at -6 and -18, and
        // the last feed stops at -20.
        EXPECT_EQ(ToolAxisSteps(gCycleStepList), c.expected);
        EXPECT_EQ(gCurrentMove.end, (SlotTriple{10, 20, 50})); // the move is left as it was
    }
}

} // namespace
