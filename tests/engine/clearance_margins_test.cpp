// Clearance margins and the pitch-widened radii by run, "TOOL CLEARANCE",
// length kind and "LENGTH TYPE"; and ClearanceDiameter.
#include <cmath>

#include "tool_test_support.h"

namespace {

using namespace tooltest;

// Activates a flat tool of radius 5 on a grid of pitch 0.5, changes the run flags or settings, and
// compares the radii and margins left in the shared globals with closed-form values. Activation
// already fills these globals, so a test that calls ComputeClearanceMargins itself places its
// marker values after ActivateTool, while the pitch-widened radii are read straight after
// activation. The grid's pitch and cell area therefore have to be set first. ClearanceDiameter is
// checked by its return value alone.
class ClearanceMarginsTest : public ActiveToolTest {};

// Grid pitch 0.5: a radius x widened for the clearance is
// sqrt((x + 0.5)^2 + 0.0625), and for the required dimensions
// sqrt((x + 0.5)^2 + cellArea / 4) = sqrt((x + 0.5)^2 + 0.0625) as well.
double Widened(double x) {
    return std::sqrt((x + 0.5) * (x + 0.5) + 0.0625);
}

// The first row turns on the optimising run and TOOL CLEARANCE YES together and still expects no
// margin, so the fast run wins over both. With kind 2 the widened holder radius keeps its starting
// 0 even where the holder margin becomes 0.25.
TEST_F(ClearanceMarginsTest, MarginsByRunAndSetting) {
    struct MarginCase {
        const char* name;
        int fastRun, optimizing, clearanceMode;
        double clearance;
        int kind;
        double cutterMargin, holderMargin; // holder margin starts at 0.7
        double widenedHolder;              // starts at 0 (not set below kind 11)
    };
    // Widened(5) is sqrt(30.3125), about 5.5057, so the cutter margin is about 0.5057. The holder
    // radius 8 is half of the 16 given to SetLength, and its margin is about 0.5037.
    const double cutter = Widened(5.0) - 5.0;
    const double holder = Widened(8.0) - 8.0;
    const MarginCase cases[] = {
        {"fast run", 1, 1, 1, 0.0, 12, 0.0, 0.0, 8.0},
        {"optimising run", 0, 1, 0, 0.0, 2, cutter, 0.7, 0.0},
        {"optimising run, LENGTH2A", 0, 1, 0, 0.0, 12, cutter, holder, 8.0 + holder},
        {"TOOL CLEARANCE YES, LENGTH3A", 0, 0, 1, 0.0, 13, cutter, holder, 8.0 + holder},
        {"TOOL CLEARANCE a number", 0, 0, 2, 0.25, 12, 0.25, 0.25, 8.25},
        {"TOOL CLEARANCE a number, LENGTH2", 0, 0, 2, 0.25, 2, 0.25, 0.25, 0.0},
        {"TOOL CLEARANCE NO", 0, 0, 0, 0.0, 12, 0.0, 0.0, 8.0},
    };
    gWorkpieceGrid.pitch = 0.5;
    gWorkpieceGrid.cellArea = 0.25;
    for (const MarginCase& c : cases) {
        SCOPED_TRACE(c.name);
        NewTool(1, kToolFlat, 10.0f);
        SetLength(1, c.kind, {50, 25, 5, 30, 60, 16});
        ASSERT_EQ(ActivateTool(1, 0, 0.5), 1);
        // The 0.7 differs from the other holder margins in the table, so a row that expects it
        // shows that the call did not write the field.
        gClearanceMargins.holderMargin = 0.7;
        gToolEnvelope.widenedHolderRadius = 0.0;
        gRunState.fastRun = c.fastRun;
        gRunState.optimizing = c.optimizing;
        gIniSettings.toolClearanceMode = c.clearanceMode;
        gIniSettings.toolClearance = c.clearance;
        ComputeClearanceMargins();
        EXPECT_NEAR(gClearanceMargins.cutterMargin, c.cutterMargin, 1e-12);
        EXPECT_NEAR(gClearanceMargins.holderMargin, c.holderMargin, 1e-12);
        EXPECT_NEAR(gToolEnvelope.widenedCutterRadius, 5.0 + c.cutterMargin, 1e-12);
        EXPECT_NEAR(gToolEnvelope.widenedHolderRadius, c.widenedHolder, 1e-12);
    }
}

TEST_F(ClearanceMarginsTest, PitchWidenedRadiiByLengthKind) {
    struct PitchCase {
        const char* name;
        int kind, lengthType;
        double cutter, split, holder;
    };
    // About 7.8868, between the cutter's 5 and the holder's 8, so a mix-up of the three radii
    // shows.
    const double split = 5.0 + 5.0 * std::tan(30.0 * kDegree); // LENGTH3 with value 3 = 5
    const PitchCase cases[] = {
        {"LENGTH", 1, 1, Widened(5.0), Widened(5.0), Widened(5.0)},
        {"LENGTH2", 2, 1, Widened(5.0), Widened(5.0), Widened(8.0)},
        {"LENGTH2A", 12, 2, Widened(5.0), Widened(5.0), Widened(8.0)},
        {"LENGTH3", 3, 1, Widened(5.0), Widened(split), Widened(8.0)},
        {"LENGTH3A", 13, 1, Widened(5.0), Widened(split), Widened(8.0)},
        {"LENGTH TYPE3 does not widen", 3, 3, 5.0, split, 8.0},
        {"LENGTH TYPE4 does not widen", 2, 4, 5.0, 5.0, 8.0},
    };
    gWorkpieceGrid.pitch = 0.5;
    gWorkpieceGrid.cellArea = 0.25;
    for (const PitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Must be in place before ActivateTool, since the radii are read with no further call.
        gIniSettings.lengthType = c.lengthType;
        NewTool(1, kToolFlat, 10.0f);
        SetLength(1, c.kind, {50, 25, 5, 30, 60, 16});
        SetArbor(1, 0, {40}, {30});
        ASSERT_EQ(ActivateTool(1, 0, 0.5), 1);
        const ToolEnvelope& e = gToolEnvelope;
        EXPECT_NEAR(e.pitchCutterRadius, c.cutter, 1e-12);
        EXPECT_NEAR(e.pitchSplitRadius, c.split, 1e-12);
        EXPECT_NEAR(e.pitchHolderRadius, c.holder, 1e-12);
        EXPECT_NEAR(e.pitchCutterMargin, c.cutter - 5.0, 1e-12);
        // Without a LENGTH3 split the split radius equals the cutter's, so its margin is measured
        // from 5.
        const double splitBase = c.kind == 3 || c.kind == 13 ? split : 5.0;
        EXPECT_NEAR(e.pitchSplitMargin, c.split - splitBase, 1e-12);
        EXPECT_NEAR(e.pitchHolderMargin, c.holder - (c.kind == 1 ? 5.0 : 8.0), 1e-12);
        // Squaring magnifies the error: 1e-12 in a radius of 8.5 becomes about 1.7e-11, hence the
        // wider tolerance.
        EXPECT_NEAR(e.pitchHolderSq, c.holder * c.holder, 1e-9);
        // The arbor's innermost step begins at the widened holder.
        EXPECT_NEAR(e.arborStepRadius[0], c.holder, 1e-12);
        EXPECT_NEAR(e.arborStepSq[0], c.holder * c.holder, 1e-9);
    }
}

TEST_F(ClearanceMarginsTest, UsesTheGridPitchWhateverTheActivationWasGiven) {
    gWorkpieceGrid.pitch = 0.5;
    gWorkpieceGrid.cellArea = 0.25;
    gIniSettings.toolClearanceMode = 1;
    NewTool(1, kToolFlat, 10.0f);
    SetLength(1, 1, {50});
    // The activation gets 0.0 where the other tests pass 0.5. The expected 5.5057 needs the grid's
    // own pitch; a pitch of 0 would give barely more than 5.
    ASSERT_EQ(ActivateTool(1, 1, 0.0), 1);
    EXPECT_NEAR(gClearanceMargins.cutterMargin, Widened(5.0) - 5.0, 1e-12);
    EXPECT_NEAR(gToolEnvelope.pitchCutterRadius, Widened(5.0), 1e-12);
}

TEST_F(ClearanceMarginsTest, NoLengthRecordLeavesThePitchRadii) {
    gWorkpieceGrid.pitch = 0.5;
    gWorkpieceGrid.cellArea = 0.25;
    NewTool(1, kToolFlat, 10.0f);
    ASSERT_EQ(ActivateTool(1, 0, 0.5), 1);
    // Neither the bare radius 5 nor the widened 5.5057, so any recalculation without a length
    // record would show.
    gToolEnvelope.pitchCutterRadius = 3.0;
    ComputeClearanceMargins();
    EXPECT_DOUBLE_EQ(gToolEnvelope.pitchCutterRadius, 3.0);
}

// A number counts on both sides: 16 + 2 * 0.75 = 17.5. YES widens the radius instead, giving about
// 17.007. The comparison is exact, so the expected value is worked out in double and rounded to
// float once.
TEST_F(ClearanceMarginsTest, ClearanceDiameterByArborClearance) {
    struct DiameterCase {
        const char* name;
        int mode;
        double value;
        float expected;
    };
    const DiameterCase cases[] = {
        {"NO", 0, 0.0, 16.0f},
        {"a number", 2, 0.75, 17.5f},
        {"YES", 1, 0.0, float(2.0 * std::sqrt(8.5 * 8.5 + 0.0625))},
    };
    gWorkpieceGrid.pitch = 0.5;
    for (const DiameterCase& c : cases) {
        SCOPED_TRACE(c.name);
        gIniSettings.arborClearanceMode = c.mode;
        gIniSettings.arborClearance = c.value;
        EXPECT_EQ(ClearanceDiameter(16.0f), c.expected);
    }
}

} // namespace
