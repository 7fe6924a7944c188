// Arc boxes against boxes sampled from the arc itself, and the quadrant of a
// direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/arc_bounds.h"
#include "geometry/vector_helpers.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;
constexpr int kClockwise = 2;
constexpr int kCounterClockwise = 3;
constexpr double kUnset = 777.0;

struct Box2 {
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    void Add(double x, double y) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
};

// An arc in a plane: centre, radius, start angle and signed travel.
struct PlaneArc {
    double cx, cy, r, startAngle, sweep;
    int direction;
    double AngleAt(double share) const {
        return startAngle + (direction == kClockwise ? -1.0 : 1.0) * share * sweep;
    }
    double X(double angle, double radius) const { return cx + radius * std::cos(angle); }
    double Y(double angle, double radius) const { return cy + radius * std::sin(angle); }
};

constexpr int kSamples = 20000;

// Box of the arc sampled densely, start and end included.
Box2 SampledArcBox(const PlaneArc& arc) {
    Box2 box;
    for (int n = 0; n <= kSamples; ++n) {
        const double a = arc.AngleAt(static_cast<double>(n) / kSamples);
        box.Add(arc.X(a, arc.r), arc.Y(a, arc.r));
    }
    return box;
}

// Box of what a tool of radius t sweeps along the arc: the band between r - t
// and r + t over the arc's angles, and the half of the end disc ahead of the
// motion (the start disc was left by the move before).
Box2 SampledToolBox(const PlaneArc& arc, double t) {
    Box2 box;
    for (int n = 0; n <= kSamples; ++n) {
        const double a = arc.AngleAt(static_cast<double>(n) / kSamples);
        box.Add(arc.X(a, arc.r - t), arc.Y(a, arc.r - t));
        box.Add(arc.X(a, arc.r + t), arc.Y(a, arc.r + t));
    }
    const double endAngle = arc.AngleAt(1.0);
    const double sign = arc.direction == kClockwise ? -1.0 : 1.0;
    const double aheadX = -sign * std::sin(endAngle);
    const double aheadY = sign * std::cos(endAngle);
    const double ex = arc.X(endAngle, arc.r);
    const double ey = arc.Y(endAngle, arc.r);
    for (int n = 0; n < kSamples; ++n) {
        const double a = 2.0 * kPi * n / kSamples;
        const double dx = t * std::cos(a);
        const double dy = t * std::sin(a);
        if (dx * aheadX + dy * aheadY >= -1e-12) box.Add(ex + dx, ey + dy);
    }
    return box;
}

std::string Describe(const PlaneArc& arc) {
    return "start " + std::to_string(arc.startAngle / kDeg) + " sweep " +
           std::to_string(arc.sweep / kDeg) + (arc.direction == kClockwise ? " cw" : " ccw");
}

// Arcs that cross each axis direction, both ways, and arcs that cross none.
std::vector<PlaneArc> CrossingArcs() {
    std::vector<PlaneArc> arcs;
    for (double axis : {0.0, 90.0, 180.0, 270.0}) {
        for (int direction : {kClockwise, kCounterClockwise}) {
            const double lead = direction == kClockwise ? 15.0 : -15.0;
            arcs.push_back({2.0, -3.0, 10.0, (axis + lead + 360.0) * kDeg, 30.0 * kDeg, direction});
            // Across two axis directions at once.
            arcs.push_back(
                {2.0, -3.0, 10.0, (axis + lead + 360.0) * kDeg, 120.0 * kDeg, direction});
        }
    }
    for (int direction : {kClockwise, kCounterClockwise}) {
        arcs.push_back({2.0, -3.0, 10.0, 20.0 * kDeg, 50.0 * kDeg, direction});
        arcs.push_back({2.0, -3.0, 10.0, 200.0 * kDeg, 40.0 * kDeg, direction});
        arcs.push_back({2.0, -3.0, 10.0, 300.0 * kDeg, 300.0 * kDeg, direction});
    }
    // Counter-clockwise from 3pi/2 through a half turn passes angle 0.
    arcs.push_back({0.0, 0.0, 4.0, 270.0 * kDeg, 180.0 * kDeg, kCounterClockwise});
    return arcs;
}

Vec3 PointOf(const PlaneArc& arc, double share, double z) {
    const double a = arc.AngleAt(share);
    return Vec3{arc.X(a, arc.r), arc.Y(a, arc.r), z};
}

TEST(ArcBounds, MatchesTheSampledArcInTheXYPlane) {
    for (const PlaneArc& arc : CrossingArcs()) {
        const Vec3 start = PointOf(arc, 0.0, 1.0);
        const Vec3 end = PointOf(arc, 1.0, -4.0);
        Vec3 min{kUnset, kUnset, kUnset};
        Vec3 max{kUnset, kUnset, kUnset};
        ArcBounds(0, 1, 2, arc.direction, start, end, Vec3{arc.cx, arc.cy, 0.0}, arc.r, arc.sweep,
                  min, max);
        const Box2 want = SampledArcBox(arc);
        EXPECT_NEAR(min.x, want.minX, 1e-6) << Describe(arc);
        EXPECT_NEAR(max.x, want.maxX, 1e-6) << Describe(arc);
        EXPECT_NEAR(min.y, want.minY, 1e-6) << Describe(arc);
        EXPECT_NEAR(max.y, want.maxY, 1e-6) << Describe(arc);
        EXPECT_EQ(min.z, -4.0) << Describe(arc);
        EXPECT_EQ(max.z, 1.0) << Describe(arc);
    }
}

// A ZX arc: angles run from Z toward X, Y is the third axis.
TEST(ArcBounds, UsesTheGivenAxisIndexes) {
    const PlaneArc arc{5.0, 0.0, 5.0, 170.0 * kDeg, 40.0 * kDeg, kCounterClockwise};
    // Plane axis i = Z carries the arc's first coordinate, j = X its second.
    const Vec3 start{PointOf(arc, 0.0, 0.0).y, 2.0, PointOf(arc, 0.0, 0.0).x};
    const Vec3 end{PointOf(arc, 1.0, 0.0).y, 3.0, PointOf(arc, 1.0, 0.0).x};
    Vec3 min;
    Vec3 max;
    ArcBounds(2, 0, 1, arc.direction, start, end, Vec3{arc.cy, 0.0, arc.cx}, arc.r, arc.sweep, min,
              max);
    const Box2 want = SampledArcBox(arc);
    EXPECT_NEAR(min.z, want.minX, 1e-6);
    EXPECT_NEAR(max.z, want.maxX, 1e-6);
    EXPECT_NEAR(min.x, want.minY, 1e-6);
    EXPECT_NEAR(max.x, want.maxY, 1e-6);
    EXPECT_EQ(min.y, 2.0);
    EXPECT_EQ(max.y, 3.0);
}

TEST(ArcBounds, FullCirclesAndTheirLimit) {
    struct Case {
        double sweep;
        bool full;
    };
    const std::vector<Case> cases = {{2.0 * kPi, true},
                                     {2.0 * kPi - 0.005, true},
                                     {2.0 * kPi + 0.005, true},
                                     {2.0 * kPi - 0.02, false}};
    const Vec3 centre{1.0, 1.0, 0.0};
    // Start just above +X, so a nearly full clockwise circle misses a sliver
    // that holds no axis direction and still reaches all four.
    const double startAngle = 30.0 * kDeg;
    const Vec3 start{1.0 + 2.0 * std::cos(startAngle), 1.0 + 2.0 * std::sin(startAngle), 0.0};
    for (const Case& c : cases) {
        for (int direction : {kClockwise, kCounterClockwise}) {
            const double endAngle = startAngle + (direction == kClockwise ? -c.sweep : c.sweep);
            const Vec3 end{1.0 + 2.0 * std::cos(endAngle), 1.0 + 2.0 * std::sin(endAngle), 0.0};
            Vec3 min;
            Vec3 max;
            ArcBounds(0, 1, 2, direction, start, end, centre, 2.0, c.sweep, min, max);
            EXPECT_EQ(min.x, -1.0);
            EXPECT_EQ(max.x, 3.0);
            EXPECT_EQ(min.y, -1.0);
            EXPECT_EQ(max.y, 3.0);
            // The full-circle box is the exact centre +- r; otherwise the box
            // comes from the passed directions.
            const PlaneArc arc{1.0, 1.0, 2.0, startAngle, c.sweep, direction};
            if (!c.full) {
                EXPECT_NEAR(min.y, SampledArcBox(arc).minY, 1e-6);
            }
        }
    }
}

TEST(ArcBounds, ToleranceAtAxisDirections) {
    // Counter-clockwise from 60 degrees to just short of 90: within the
    // tolerance the +Y direction counts as passed, beyond it not.
    const double r = 1000.0;
    for (const double shortBy : {0.5e-5, 2e-5}) {
        const double sweep = 30.0 * kDeg - shortBy;
        const Vec3 start{r * std::cos(60.0 * kDeg), r * std::sin(60.0 * kDeg), 0.0};
        const Vec3 end{r * std::cos(60.0 * kDeg + sweep), r * std::sin(60.0 * kDeg + sweep), 0.0};
        Vec3 min;
        Vec3 max;
        ArcBounds(0, 1, 2, kCounterClockwise, start, end, Vec3{}, r, sweep, min, max);
        if (shortBy < kArcBoundsTolerance) {
            EXPECT_EQ(max.y, r) << shortBy;
        } else {
            EXPECT_EQ(max.y, end.y) << shortBy;
        }
    }
}

TEST(ArcBounds, StartOnTheCentreGivesTheBoxOfStartAndEnd) {
    const Vec3 centre{1.0, 2.0, 3.0};
    const Vec3 start{1.0005, 2.0, 3.0};
    const Vec3 end{4.0, -1.0, 5.0};
    Vec3 min;
    Vec3 max;
    ArcBounds(0, 1, 2, kCounterClockwise, start, end, centre, 5.0, kPi, min, max);
    EXPECT_EQ(min.x, 1.0005);
    EXPECT_EQ(max.x, 4.0);
    EXPECT_EQ(min.y, -1.0);
    EXPECT_EQ(max.y, 2.0);
    EXPECT_EQ(min.z, 3.0);
    EXPECT_EQ(max.z, 5.0);
}

TEST(ArcToolBounds, MatchesTheSampledSweptArea) {
    const double t = 1.5;
    for (const PlaneArc& arc : CrossingArcs()) {
        const Vec3 start = PointOf(arc, 0.0, 0.0);
        const Vec3 end = PointOf(arc, 1.0, 0.0);
        Vec3 min{kUnset, kUnset, kUnset};
        Vec3 max{kUnset, kUnset, kUnset};
        EXPECT_EQ(ArcToolBounds(arc.direction, start, end, Vec3{arc.cx, arc.cy, 0.0}, arc.r,
                                arc.sweep, t, min, max),
                  1);
        const Box2 want = SampledToolBox(arc, t);
        EXPECT_NEAR(min.x, want.minX, 1e-6) << Describe(arc);
        EXPECT_NEAR(max.x, want.maxX, 1e-6) << Describe(arc);
        EXPECT_NEAR(min.y, want.minY, 1e-6) << Describe(arc);
        EXPECT_NEAR(max.y, want.maxY, 1e-6) << Describe(arc);
        EXPECT_EQ(min.z, kUnset) << "only X and Y are written";
        EXPECT_EQ(max.z, kUnset);
    }
}

// Arcs that end just short of an axis direction: within the tolerance the
// direction counts as passed (the +X direction also as 2pi), beyond it not.
TEST(ArcToolBounds, ToleranceAtAxisDirections) {
    struct Case {
        double startDegrees;
        int direction;
        double shortBy;
        bool widens;
    };
    const std::vector<Case> cases = {
        {300.0, kCounterClockwise, 0.5e-5, true}, {300.0, kCounterClockwise, 2e-5, false},
        {60.0, kClockwise, 0.5e-5, true},         {60.0, kClockwise, 2e-5, false},
        {120.0, kCounterClockwise, 0.5e-5, true}, {120.0, kCounterClockwise, 2e-5, false},
    };
    const double r = 1000.0;
    const double t = 2.0;
    for (const Case& c : cases) {
        const PlaneArc arc{0.0,        0.0, r, c.startDegrees * kDeg, 60.0 * kDeg - c.shortBy,
                           c.direction};
        Vec3 min;
        Vec3 max;
        ArcToolBounds(c.direction, PointOf(arc, 0.0, 0.0), PointOf(arc, 1.0, 0.0), Vec3{}, r,
                      arc.sweep, t, min, max);
        // The direction the arc heads for: +X from 300 ccw and 60 cw, -X from 120 ccw.
        const double reached = c.startDegrees == 120.0 ? -min.x : max.x;
        if (c.widens) {
            EXPECT_EQ(reached, r + t) << Describe(arc);
        } else {
            EXPECT_LT(reached, r + t) << Describe(arc);
        }
    }
}

TEST(ArcToolBounds, FullCircleBothWays) {
    for (int direction : {kClockwise, kCounterClockwise}) {
        Vec3 min;
        Vec3 max;
        const Vec3 start{13.0, 5.0, 0.0};
        ArcToolBounds(direction, start, start, Vec3{10.0, 5.0, 0.0}, 3.0, 2.0 * kPi - 0.005, 0.5,
                      min, max);
        EXPECT_EQ(min.x, 6.5);
        EXPECT_EQ(max.x, 13.5);
        EXPECT_EQ(min.y, 1.5);
        EXPECT_EQ(max.y, 8.5);
    }
}

// Without a start angle the box is still set: it takes the tool about the
// centre out to r + t and about start and end.
TEST(ArcToolBounds, StartOnTheCentreStillSetsTheBox) {
    const Vec3 centre{0.0, 0.0, 0.0};
    const Vec3 start{0.0004, 0.0, 0.0};
    const Vec3 end{0.0, 9.0, 0.0};
    Vec3 min{kUnset, kUnset, kUnset};
    Vec3 max{kUnset, kUnset, kUnset};
    EXPECT_EQ(ArcToolBounds(kCounterClockwise, start, end, centre, 2.0, kPi / 2.0, 1.0, min, max),
              0);
    EXPECT_EQ(min.x, -3.0);
    EXPECT_EQ(max.x, 3.0);
    EXPECT_EQ(min.y, -3.0);
    EXPECT_EQ(max.y, 10.0);
}

TEST(DirectionQuadrant, QuadrantOfTheDirectionFromQToP) {
    struct Case {
        double dx, dy;
        int want;
    };
    const std::vector<Case> cases = {
        {1.0, 0.0, 1},    {0.0, 1.0, 2},    {-1.0, 0.0, 3},   {0.0, -1.0, 4},      {1.0, 1.0, 1},
        {-1.0, 1.0, 2},   {-1.0, -1.0, 3},  {1.0, -1.0, 4},   {1.0, -1e-9, 4},     {-1.0, 1e-6, 2},
        {-1.0, -1e-9, 3}, {1e-9, 1.0, 1},   {0.0009, 0.0, 0}, {0.0005, 0.0005, 0}, {0.0, 0.0, 0},
        {0.0, -0.001, 4}, {0.0011, 0.0, 1},
    };
    const Vec3 q{5.0, -7.0, 3.0};
    for (const Case& c : cases) {
        const Vec3 p{q.x + c.dx, q.y + c.dy, -100.0};
        EXPECT_EQ(DirectionQuadrant(p, q), c.want) << c.dx << ", " << c.dy;
    }
}

TEST(ArcStartAngle, ClampsTheCosine) {
    // u / L can round past 1 for a vector along an axis; the angle stays a
    // number.
    double angle = -1.0;
    ASSERT_EQ(ArcStartAngle(1e-3 * (1.0 + 1e-16), 0.0, &angle), 1);
    EXPECT_EQ(angle, 0.0);
    ASSERT_EQ(ArcStartAngle(-3.0, -0.0, &angle), 1);
    EXPECT_DOUBLE_EQ(angle, kPi);
    ASSERT_EQ(ArcStartAngle(0.0, -2.0, &angle), 1);
    EXPECT_DOUBLE_EQ(angle, 1.5 * kPi);
    angle = 42.0;
    EXPECT_EQ(ArcStartAngle(0.0, 0.0009, &angle), 0);
    EXPECT_EQ(angle, 42.0);
}

} // namespace
