// Vector, rounding and complex helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "geometry/complex.h"
#include "geometry/rounding.h"
#include "geometry/vector_helpers.h"

namespace {

// Checks small vector, rounding and complex helpers against values worked out by hand. The vector
// operations write into their last argument, while scalar and complex results are returned.
// Comparisons are mostly exact, as the inputs are chosen so that the results are representable;
// the complex square roots alone get a tolerance. The tests share no state and can run in any
// order.
TEST(VectorHelpers, Arithmetic) {
    const Vec3 a{1.0, -2.0, 3.0};
    const Vec3 b{4.0, 5.0, -6.0};
    Vec3 out;
    Vec3Add(a, b, out);
    EXPECT_EQ(out.x, 5.0);
    EXPECT_EQ(out.y, 3.0);
    EXPECT_EQ(out.z, -3.0);
    Vec3Sub(a, b, out);
    EXPECT_EQ(out.x, -3.0);
    EXPECT_EQ(out.y, -7.0);
    EXPECT_EQ(out.z, 9.0);
    EXPECT_EQ(Vec3Dot(a, b), 4.0 - 10.0 - 18.0);
    // 9 + 16 + 144 = 169, so the root is exact; the two points in the next check differ by the
    // same 3, 4, 12.
    EXPECT_EQ(Vec3Length(Vec3{3.0, 4.0, 12.0}), 13.0);
    EXPECT_EQ(PointDistance(Vec3{1.0, 1.0, 1.0}, Vec3{4.0, 5.0, 13.0}), 13.0);
}

TEST(VectorHelpers, CrossFollowsTheRightHandRule) {
    struct Case {
        Vec3 a, b, want;
    };
    // Axes in cyclic order give the third axis, swapped ones its negative, and parallel vectors
    // zero.
    const std::vector<Case> cases = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}}, {{2, 4, 6}, {1, 2, 3}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Vec3 out;
        Vec3Cross(c.a, c.b, out);
        EXPECT_EQ(out.x, c.want.x);
        EXPECT_EQ(out.y, c.want.y);
        EXPECT_EQ(out.z, c.want.z);
        // The output may be one of the inputs.
        Vec3 a = c.a;
        // Writing x straight into the output would spoil the y component, which still needs the
        // old a.x.
        Vec3Cross(a, c.b, a);
        EXPECT_EQ(a.x, c.want.x);
        EXPECT_EQ(a.y, c.want.y);
        EXPECT_EQ(a.z, c.want.z);
    }
}

TEST(VectorHelpers, ComponentByAxisIndex) {
    Vec3 v{7.0, 8.0, 9.0};
    EXPECT_EQ(Vec3Component(v, 0), 7.0);
    EXPECT_EQ(Vec3Component(v, 1), 8.0);
    EXPECT_EQ(Vec3Component(v, 2), 9.0);
    // Works only if the helper returns a reference into v, not a copy.
    Vec3Component(v, 1) = -1.0;
    EXPECT_EQ(v.y, -1.0);
}

TEST(RoundHalfAway, RoundsHalvesAwayFromZero) {
    const int32_t top = std::numeric_limits<int32_t>::max();
    const int32_t bottom = std::numeric_limits<int32_t>::min();
    struct Case {
        double x;
        int32_t want;
    };
    // The first value near the top rounds to the maximum by itself; 1e12 and infinity have to be
    // clamped. Converting an out-of-range double or a NaN to int32_t is undefined in C++, so these
    // need handling before the cast.
    const std::vector<Case> cases = {
        {0.0, 0},
        {2.5, 3},
        {-2.5, -3},
        {2.4999, 2},
        {-2.4999, -2},
        {-0.5, -1},
        {0.5, 1},
        {0.49, 0},
        {-0.49, 0},
        {0.49999999999999994, 0}, // x + 0.5 rounds to 1.0 in doubles
        {1234567.5, 1234568},
        {2147483646.6, top},
        {1e12, top},
        {-1e12, bottom},
        {std::numeric_limits<double>::infinity(), top},
        {std::nan(""), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundHalfAway(c.x), c.want) << c.x;
}

TEST(ComplexHelpers, SquareRootsAndMagnitude) {
    struct Case {
        Complex z, root;
    };
    // Each root squares back to its z: (1 + 2i)^2 = 1 - 4 + 4i = -3 + 4i.
    const std::vector<Case> cases = {
        {{-4.0, 0.0}, {0.0, -2.0}}, // a negative real number: negative imaginary part
        {{4.0, 0.0}, {2.0, 0.0}},   {{3.0, 4.0}, {2.0, 1.0}},  {{3.0, -4.0}, {2.0, -1.0}},
        {{0.0, 2.0}, {1.0, 1.0}},   {{-3.0, 4.0}, {1.0, 2.0}}, {{0.0, 0.0}, {0.0, 0.0}},
    };
    for (const Case& c : cases) {
        const Complex root = ComplexSqrt(c.z);
        EXPECT_NEAR(root.re, c.root.re, 1e-15) << c.z.re << " " << c.z.im;
        EXPECT_NEAR(root.im, c.root.im, 1e-15) << c.z.re << " " << c.z.im;
        // Of the two square roots, the one with non-negative real part is expected.
        EXPECT_GE(root.re, 0.0);
        const Complex other = ComplexSqrtNegated(c.z);
        // The result is negated, not the argument: for 4 this gives -2, not a root of -4.
        EXPECT_EQ(other.re, -root.re);
        EXPECT_EQ(other.im, -root.im);
    }
    EXPECT_EQ(ComplexAbs(Complex{-3.0, 4.0}), 5.0);
    const Complex sum = ComplexAdd(Complex{1.0, 2.0}, Complex{3.0, -5.0});
    const Complex difference = ComplexSub(Complex{1.0, 2.0}, Complex{3.0, -5.0});
    EXPECT_EQ(sum.re, 4.0);
    EXPECT_EQ(sum.im, -3.0);
    EXPECT_EQ(difference.re, -2.0);
    EXPECT_EQ(difference.im, 7.0);
}

} // namespace
