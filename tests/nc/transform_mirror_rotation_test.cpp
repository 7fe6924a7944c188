// Mirror and coordinate rotation, the transform of single points and the
// rounding of tiny coordinates: programs in, the moves in workpiece
// coordinates out.
#include <gtest/gtest.h>

#include "nc/coordinate_transforms.h"
#include "nc/nurbs_moves.h"
#include "settings/controller_settings.h"
#include "tests/nc/move_test_support.h"

namespace {

using move_test::Ends;
using move_test::gCollected;
using move_test::MoveTest;
using move_test::ProgramCase;

using Strings = std::vector<std::string>;

// Setup hook named by a case. It supplies the angle for a G68 block without R, so X10 still turns
// to Y 10.
void DefaultAngle90() {
    gControllerSettings.rotationAngleDefault = 90.0;
}
void Async1() {
    gControllerSettings.g00Mode = 1;
}
// G43 H1 reads entry 1, so a programmed Z0 stands at Z 50.
void LengthOffset() {
    gControllerSettings.offsetMemory.hGeometry[1] = 50.0f;
}

class MirrorRotationTest : public MoveTest {};

// Expected moves read as G code, then X, Y, Z. A mirror about c sends x to 2c - x: X4 about X10
// gives 16. The second modal arc must stay at 3; exchanging the already exchanged code again would
// give 2.
TEST_F(MirrorRotationTest, MirrorReflectsMovesAndTurnsArcsOnce) {
    RunCases({
        {"a mirror point on X", nullptr, "G51.1 X10.|G1 X4. Y0 F1", {"1:16,0,0"}},
        {"one mirrored axis in the plane exchanges G02 and G03",
         nullptr,
         "G51.1 X0|G2 X10. Y0 I5. F1",
         {"3:-10,0,0"}},
        {"modal arcs keep the exchanged direction",
         nullptr,
         "G51.1 X0|G2 X10. I5. F1|X20. I5.",
         {"3:-10,0,0", "3:-20,0,0"}},
        {"two mirrored axes keep the direction",
         nullptr,
         "G51.1 X0 Y0|G2 X10. I5. F1",
         {"2:-10,0,0"}},
        {"G50.1 ends one axis only",
         nullptr,
         "G51.1 X10. Y10.|G50.1 X0|G1 X4. Y4. F1",
         {"1:4,16,0"}},
        {"after G50.1 a modal arc runs as programmed",
         nullptr,
         "G51.1 X0|G2 X10. I5. F1|G50.1 X0|X20. I5.",
         {"3:-10,0,0", "2:20,0,0"},
         false},
        {"a mirror out of the plane keeps the direction",
         nullptr,
         "G51.1 Z0|G2 X10. I5. F1",
         {"2:10,0,0"}},
    });
}

// I-5 from X-1 puts the programmed centre at X -6, which mirrors to 6. The start mirrors to X 1,
// so with radius 5 its direction is (1 - 6) / 5 = -1.
TEST_F(MoveTest, AMirroredArcHasItsCentreMirrored) {
    ASSERT_EQ(Run("G51.1 X0|G1 X-1. F1|G3 X-11. I-5."), 1);
    ASSERT_EQ(gCollected.size(), 2u);
    EXPECT_EQ(Ends(gCollected), Strings({"1:1,0,0", "2:11,0,0"}));
    EXPECT_NEAR(gCollected[1].centre[0], 6.0, 1e-9);
    EXPECT_NEAR(gCollected[1].startUnit[0], -1.0, 1e-12); // from the centre towards X 1
}

// Sets the globals by hand instead of running a program. The flags are in X, Y, Z order, and the
// axis normal to the plane must not count: in G18 a mirrored Y leaves the result even.
TEST_F(MoveTest, PlaneMirrorIsOddWhenOneInPlaneAxisIsMirrored) {
    struct Case {
        int plane;
        std::array<int, 3> mirrored;
        int odd;
    };
    const Case cases[] = {
        {17, {1, 0, 0}, 1}, {17, {1, 1, 0}, 0},  {17, {0, 0, 1}, 0},
        {18, {0, 0, 1}, 1}, {18, {1, 0, 1}, 0},  {18, {0, 1, 0}, 0},
        {19, {0, 1, 0}, 1}, {-19, {0, 0, 1}, 1}, {19, {1, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        gCurrentMove.planeCode = c.plane;
        gNcModalState.mirrorAxis = c.mirrored;
        EXPECT_EQ(IsPlaneMirrorOdd(), c.odd) << c.plane;
    }
}

// About (10, 0) the point X20 lies 10 to the right, turns to 10 above and ends at (10, 10). R90000
// without a point counts thousandths of a degree. After G69 the program continues from the rotated
// point (0, 10), so X10 alone keeps Y 10. With a length offset of 50, Z5 must give 55.
TEST_F(MirrorRotationTest, RotationTurnsMovesAboutItsCentre) {
    RunCases({
        {"90 degrees about the origin", nullptr, "G68 X0 Y0 R90.|G1 X10. F1", {"1:0,10,0"}},
        {"about the centre words", nullptr, "G68 X10. Y0 R90.|G1 X20. F1", {"1:10,10,0"}},
        {"R without a point in UNIT(DEG)", nullptr, "G68 X0 Y0 R90000|G1 X10. F1", {"1:0,10,0"}},
        {"no R: ROTATION ANGLE", DefaultAngle90, "G68 X0 Y0|G1 X10. F1", {"1:0,10,0"}},
        {"an angle of 0 rotates nothing", nullptr, "G68 X0 Y0 R0|G1 X10. F1", {"1:10,0,0"}},
        {"G69 hands the rotated position to the program",
         nullptr,
         "G68 X0 Y0 R90.|G1 X10. F1|G69|G1 X10. F1",
         {"1:0,10,0", "1:10,10,0"}},
        {"incremental words go on from there",
         nullptr,
         "G68 X0 Y0 R90.|G1 X10. F1|G69|G91 G1 X1. F1",
         {"1:0,10,0", "1:1,10,0"}},
        {"G69 keeps the length offset out of the program position",
         LengthOffset,
         "G43 H1 G0 Z0|G68 X0 Y0 R90.|G1 X10. F1|G69|G1 Z5.",
         {"0:0,0,50", "1:0,10,50", "1:0,10,55"}},
        {"a new plane rotation replaces the old one",
         nullptr,
         "G68 X0 Y0 R90.|G68 X0 Y0 R180.|G1 X10. F1",
         {"1:-10,0,0"}},
        {"a rotation about X", nullptr, "G68 X0 Y0 Z0 I1. R90.|G1 Y10. F1", {"1:0,0,10"}},
        {"G69 without a rotation does nothing",
         nullptr,
         "G51.1 X0|G1 X5. F1|G69|G1 X6.",
         {"1:-5,0,0", "1:-6,0,0"}},
        {"a rotated rapid is not split", Async1, "G68 X0 Y0 R90.|G0 X10. Y4.", {"0:-4,10,0"}},
    });
}

// The arc starts at the origin with its centre at (5, 0), which turns to (0, 5). The start then
// lies below the centre, so startUnit is (0, -1, 0), and (0, 0, 1) x (0, -1, 0) gives the tangent
// (1, 0, 0).
TEST_F(MoveTest, ARotatedArcTurnsItsCentreAndDirections) {
    ASSERT_EQ(Run("G68 X0 Y0 R90.|G2 X10. Y0 I5. F1"), 1);
    ASSERT_EQ(gCollected.size(), 1u);
    EXPECT_EQ(Ends(gCollected), Strings({"2:0,10,0"}));
    EXPECT_NEAR(gCollected[0].centre[0], 0.0, 1e-9);
    EXPECT_NEAR(gCollected[0].centre[1], 5.0, 1e-9);
    const CurrentMove& m = gCurrentMove;
    EXPECT_NEAR(gCollected[0].startUnit[1], -1.0, 1e-12); // from the centre towards the start
    EXPECT_NEAR(m.normal[2], 1.0, 1e-12);
    EXPECT_NEAR(m.tangent[0], 1.0, 1e-12); // normal x startUnit
}

// The program makes no move; it leaves the rotation and mirror in force for the direct calls
// below. The order matters: (10, 0) rotates to (0, 10) and mirrors to 2 * 3 - 10 = -4, while
// mirroring first would end at (-6, 10).
TEST_F(MoveTest, TransformPointRotatesThenMirrors) {
    ASSERT_EQ(Run("G68 X0 Y0 R90.|G51.1 Y3."), 1);
    SlotTriple p{10.0, 0.0, 2.0};
    TransformPoint(p);
    EXPECT_NEAR(p[0], 0.0, 1e-9);
    EXPECT_NEAR(p[1], -4.0, 1e-9); // rotated to Y 10, mirrored about Y 3
    EXPECT_DOUBLE_EQ(p[2], 2.0);
    ASSERT_EQ(AllocNurbsBuffers(), 1);
    gNurbsBuffers.pointCount = 2;
    // The other coordinates are left as allocated and must be zero: point 0 is expected to go from
    // Y 0 to Y 6.
    gNurbsBuffers.x[1] = 10.0;
    TransformNurbsPoints();
    EXPECT_NEAR(gNurbsBuffers.x[1], 0.0, 1e-9);
    EXPECT_NEAR(gNurbsBuffers.y[1], -4.0, 1e-9);
    EXPECT_NEAR(gNurbsBuffers.y[0], 6.0, 1e-9); // the origin only mirrored
    FreeNurbsBuffers();
}

// Magnitudes of 1e-7 and 9e-7 must both become zero, whatever the sign. The comparisons are exact
// because a tolerance would also accept the unrounded values.
TEST_F(MoveTest, TinyCoordinatesReachTheRunAsZero) {
    ASSERT_EQ(Run("G1 X0.0000001 Y5. F1|X-0.0000009 Y6."), 1);
    ASSERT_EQ(gCollected.size(), 2u);
    EXPECT_EQ(gCollected[0].end.x, 0.0);
    EXPECT_EQ(gCollected[1].end.x, 0.0);
    EXPECT_EQ(gCurrentMove.end[0], 0.0);
}

} // namespace
