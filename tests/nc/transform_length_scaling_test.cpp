// Tool-length offsets and scaling: programs in, the moves in workpiece
// coordinates out.
#include <gtest/gtest.h>

#include "nc/coordinate_transforms.h"
#include "settings/controller_settings.h"
#include "settings/machine_settings.h"
#include "tests/nc/move_test_support.h"

namespace {

using move_test::Ends;
using move_test::gCollected;
using move_test::MoveTest;
using move_test::ProgramCase;

using Strings = std::vector<std::string>;

// H1: geometry 50, wear -0.5.
void OffsetMemory() {
    // H1 picks index 1 here. The sum is 50 + (-0.5) = 49.5, and both floats are exact in binary,
    // so the expected ends carry no rounding.
    gControllerSettings.offsetMemory.hGeometry[1] = 50.0f;
    gControllerSettings.offsetMemory.hWear[1] = -0.5f;
}
// With g49Mode at 1, a G49 block that moves Z still gets the offset, and the cancel shows from the
// next block on.
void KeepG49() {
    OffsetMemory();
    gControllerSettings.g49Mode = 1;
}
void Osp() {
    OffsetMemory();
    gControllerSettings.dialect = kDialectOsp;
    gControllerSettings.ospProduct = 1;
}
void Heidenhain() {
    gControllerSettings.dialect = kDialectHeidenhain;
    gControllerSettings.heidenhainProduct = 1;
}
// With this split the last two digits of T0101 select offset 1, while T0100 selects 0 and so drops
// the length offset.
void TwoDigitOffsets() {
    OffsetMemory();
    gMachineSettings.tWordSplit = 4;
    gMachineSettings.tWordSplitSecond = 2;
}
void YNotScaled() {
    gControllerSettings.scaleEffect[1] = 0;
}

// Adds nothing to MoveTest; gtest names the suite after the fixture class, so these tests can be
// filtered on their own.
class LengthScalingTest : public MoveTest {};

TEST_F(LengthScalingTest, LengthOffsetsOnTheToolAxis) {
    // Each row holds a name, a setup function or nullptr, the blocks split by "|", and the
    // expected moves as motion code:X,Y,Z. A block without a move adds no entry, as the lone G49
    // shows. G43 gives 10 + 49.5 = 59.5, G44 gives 10 - 49.5 = -39.5, and the kept G49 gives 20 +
    // 49.5 = 69.5.
    RunCases({
        {"G43 adds geometry and wear", OffsetMemory, "G43 H1 G0 Z10.", {"0:0,0,59.5"}},
        {"G44 subtracts them", OffsetMemory, "G44 H1 G0 Z10.", {"0:0,0,-39.5"}},
        {"an H word before G43", OffsetMemory, "H1 G43 G0 Z10.", {"0:0,0,59.5"}},
        {"G49 cancels with its own block",
         OffsetMemory,
         "G43 H1 G0 Z10.|G49 Z20.",
         {"0:0,0,59.5", "0:0,0,20"}},
        {"G49MODE KEEP: the G49 block still moves with the offset",
         KeepG49,
         "G43 H1 G0 Z10.|G49 Z20.|G0 Z30.",
         {"0:0,0,59.5", "0:0,0,69.5", "0:0,0,30"}},
        {"KEEP with a G49 that names no axis",
         KeepG49,
         "G43 H1 G0 Z10.|G49|G0 Z30.",
         {"0:0,0,59.5", "0:0,0,30"}},
        {"OSP: G56 on, G53 off with machine coordinates",
         Osp,
         "G56 H1 G0 Z10.|G53 Z100.",
         {"0:0,0,59.5", "0:0,0,100"}},
        {"the length digits of a T word",
         TwoDigitOffsets,
         "T0101 G0 Z10.|T0100 G0 Z20.",
         {"0:0,0,59.5", "0:0,0,20"}},
    });
}

TEST_F(LengthScalingTest, ScalingActsOnTheMoveWords) {
    // P2000 means factor 2 except under OSP, where P2. does. About centre 10, X20 becomes 10 + (20
    // - 10) * 2 = 30. In the G92 row X10 ends at 20, G92 X0 calls that place zero, and X5 doubled
    // adds 10, giving 30 in workpiece coordinates.
    RunCases({
        {"uniform factor P without a point",
         nullptr,
         "G51 X0 Y0 P2000|G1 X10. Y5. F100",
         {"1:20,10,0"}},
        {"per-axis factors", nullptr, "G51 X0 Y0 I2000 J3000|G1 X1. Y1. F1", {"1:2,3,0"}},
        {"about the centre of the block", nullptr, "G51 X10. Y0 P2000|G1 X20. F1", {"1:30,0,0"}},
        {"G50 ends it", nullptr, "G51 X0 Y0 P2000|G50|G1 X10. F1", {"1:10,0,0"}},
        {"SCALE EFFECT off for Y", YNotScaled, "G51 X0 Y0 P2000|G1 X10. Y5. F1", {"1:20,5,0"}},
        {"OSP reads P as written", Osp, "G51 X0 Y0 P2.|G1 X10. F1", {"1:20,0,0"}},
        {"HEIDENHAIN ignores P", Heidenhain, "G51 X0 Y0 P2.|G1 X10. F1", {"1:10,0,0"}},
        {"G92 words are not scaled",
         nullptr,
         "G51 X0 Y0 P2000|G0 X10.|G92 X0|G0 X5.",
         {"0:20,0,0", "0:30,0,0"}},
    });
}

TEST_F(MoveTest, ScalingTakesCentreWordsButNotRadii) {
    // I5 becomes 10: a half circle about (10, 0) to the scaled end.
    ASSERT_EQ(Run("G51 X0 Y0 P2000|G2 X10. Y0 I5. F1"), 1);
    // Must be an ASSERT, since element 0 is read below and an empty list would be indexed out of
    // range.
    ASSERT_EQ(gCollected.size(), 1u);
    EXPECT_EQ(Ends(gCollected), Strings({"2:20,0,0"}));
    EXPECT_NEAR(gCollected[0].centre[0], 10.0, 1e-9);
    EXPECT_NEAR(gCurrentMove.startRadius, 10.0, 1e-9);
    // R20 stays 20 on the scaled chord of 20: the centre lies sqrt(300) off it.
    ASSERT_EQ(Run("G51 X0 Y0 P2000|G2 X10. R20. F1"), 1);
    // One move again: the list must hold the second run's arc alone.
    ASSERT_EQ(gCollected.size(), 1u);
    EXPECT_NEAR(gCollected[0].centre[0], 10.0, 1e-9);
    // Half the chord is 10, so the offset is sqrt(20*20 - 10*10). fabs leaves open on which side
    // the centre lies.
    EXPECT_NEAR(std::fabs(gCollected[0].centre[1]), std::sqrt(300.0), 1e-9);
}

TEST_F(MoveTest, MapAndScalePointOrdersAndScalesTheFirstTwo) {
    gNcModalState.scalingOn = 1;
    gNcModalState.uniformScaling = 1;
    gNcModalState.scaleFactor = 2.0;
    // A centre other than zero makes the shift visible: about 0 the first result would be 10, not
    // 9.
    gNcModalState.scaleCentre = {1.0, 1.0, 1.0};
    SlotTriple result{};
    MapAndScalePoint({1, 2, 0}, {3.0, 5.0, 7.0}, result);
    EXPECT_EQ(result, (SlotTriple{9.0, 13.0, 3.0})); // 1 + (5-1)*2, 1 + (7-1)*2, X as is
    // Scaling stays on in the modal state, so the G92 word alone suppresses it; the reordering
    // still applies.
    gNcModalState.gWord = 92;
    MapAndScalePoint({1, 2, 0}, {3.0, 5.0, 7.0}, result);
    EXPECT_EQ(result, (SlotTriple{5.0, 7.0, 3.0}));
}

} // namespace
