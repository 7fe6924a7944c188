// The tool envelope against profiles written from each tool's dimensions:
// every tool type, holders and arbors; the envelope never falls outward, is
// continuous where its zones meet without a wall, and stays finite for
// degenerate tools.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "tool_test_support.h"

namespace {

using namespace tooltest;

// Checks the tool envelope by comparing its height at many radii with profiles worked out
// separately from each tool's dimensions. Each case writes tool 1 into the shared tool table,
// ActivateTool turns that record into gToolEnvelope, and the case's profile, outer radius and zone
// borders are then compared with it. Outer radii and most borders are read from gToolEnvelope
// itself, so a case has to be defined, then activated, and only then asked for them. The fillet
// and oval helpers compute tangent points by geometry or search, so the expected values do not
// lean on the engine's own formulas. Later tests cover zone limits, arbor stacking and degenerate
// tools.
struct ProfileCase {
    const char* name;
    std::function<void()> define;             // fills tool 1 of the table
    std::function<double(double)> profile;    // height above the tip at radius r
    std::function<double()> outerRadius;      // the profile holds from 0 to here
    std::function<double()> smoothBorders[2]; // zone borders without a wall (or none)
};

// This getter and the four below read the global envelope when they are called, so they describe
// the tool activated last. Called before ActivateTool, they would still give the limits of the
// previous case.
double CutterRadius() {
    return gToolEnvelope.neckRadius;
}
double HolderRadius() {
    return gToolEnvelope.holderRadius;
}
double ArborRadius() {
    return gToolEnvelope.arborOuterRadius;
}
double TipBorder() {
    return gToolEnvelope.tipLimitRadius;
}
double CornerBorder() {
    return gToolEnvelope.cornerLimitRadius;
}

// A corner arc of radius rc tangent to the tip line (through (tipStart, 0) at
// angle a from the face) and to the neck line (through (vertexR, vertexH) at
// angle n from the axis), found by intersecting the two lines offset inward.
struct Fillet {
    // The two touch values are radii only, because the profile that uses them picks its branch by
    // r.
    double cx, cy, tipTouch, neckTouch;
};

// Solves two linear equations for the centre C, each saying that C lies rc inward of one line. The
// determinant equals cos(a + n), so a and n must not add up to 90 degrees, where the lines are
// parallel.
Fillet FilletBetween(double tipStart, double a, double vertexR, double vertexH, double n,
                     double rc) {
    // Inward normals: above the tip line, toward the axis from the neck line.
    const double n1x = -std::sin(a), n1y = std::cos(a);
    // The neck line runs along (sin n, cos n). This vector is perpendicular to it and points to
    // smaller radii.
    const double n2x = -std::cos(n), n2y = std::sin(n);
    // (C - P1).n1 = rc and (C - P2).n2 = rc.
    const double b1 = rc + tipStart * n1x;
    const double b2 = rc + vertexR * n2x + vertexH * n2y;
    const double det = n1x * n2y - n1y * n2x;
    Fillet f;
    // Cramer's rule for the two equations. For the tapered tool further down the centre comes out
    // near (4.059, 1.814).
    f.cx = (b1 * n2y - n1y * b2) / det;
    f.cy = (n1x * b2 - b1 * n2x) / det;
    // A touch point lies rc back from the centre against the line's normal. For the tapered tool
    // that gives radii of about 4.401 on the tip line and 5.056 on the neck line.
    f.tipTouch = f.cx - rc * n1x;
    f.neckTouch = f.cx - rc * n2x;
    return f;
}

// The corner circle of an oval tool: centre (radius - q, H) at distance q
// from the tip ellipse, found by bisection on H; touch is the radius of the
// nearest ellipse point.
struct OvalCorner {
    double height, touch;
};

// Lower half of an ellipse standing on the tip, with half-width a and half-height b. The height is
// 0 on the axis and b at r = a; beyond a the max keeps the root real, so the result stays at b. a
// must not be zero.
double EllipseHeight(double a, double b, double r) {
    return b * (1.0 - std::sqrt(std::max(0.0, 1.0 - r * r / (a * a))));
}

// Finds the distance by repeated sampling: each pass tries 401 radii and narrows the range to one
// step on either side of the best, which makes it 200 times smaller. The first pass has to land in
// the right valley, since later passes never look outside its neighbourhood. The radius found is
// returned through at.
double NearestOnEllipse(double a, double b, double cx, double cy, double* at) {
    double lo = 0.0, hi = a;
    for (int pass = 0; pass < 6; ++pass) {
        const int steps = 400;
        double best = 1e300, bestR = lo;
        for (int i = 0; i <= steps; ++i) {
            const double r = lo + (hi - lo) * i / steps;
            const double d = std::hypot(r - cx, EllipseHeight(a, b, r) - cy);
            if (d < best) best = d, bestR = r;
        }
        // The bracket is clamped to 0..a, so a minimum at either end is kept and r never leaves
        // the ellipse.
        const double span = (hi - lo) / steps;
        lo = std::max(0.0, bestR - span);
        hi = std::min(a, bestR + span);
        *at = bestR;
    }
    return std::hypot(*at - cx, EllipseHeight(a, b, *at) - cy);
}

// Raises the circle's centre at fixed radius until its distance to the ellipse is q. For radius 5,
// a = 8, b = 3 and q = 1 the centre sits at radius 4, height about 1.427, and touches the ellipse
// at radius about 4.227.
OvalCorner OvalCornerOf(double radius, double a, double b, double q) {
    const double cx = radius - q;
    // The lower bound lies on the ellipse itself, at distance 0. The upper bound is at least 4q
    // above every ellipse point, since none is higher than b. The wanted height is therefore
    // between them.
    double lo = EllipseHeight(a, b, cx), hi = lo + 4.0 * q + b;
    double touch = 0.0;
    // At every step lo is too close to the ellipse and hi is at least q away. Eighty halvings use
    // up the precision of a double.
    for (int i = 0; i < 80; ++i) {
        const double mid = (lo + hi) / 2.0;
        if (NearestOnEllipse(a, b, cx, mid, &touch) < q)
            lo = mid;
        else
            hi = mid;
    }
    // The last probe may have been at a height that became hi, so touch is computed again for the
    // height that is returned.
    NearestOnEllipse(a, b, cx, lo, &touch);
    return {lo, touch};
}

// Constants in one source file are initialised in the order they are written. kTaperFillet uses
// kTan20 and kNeck5, so both have to stay above it.
const double kTan20 = std::tan(20.0 * kDegree);
const double kNeck5 = 5.0 * kDegree;
const Fillet kTaperFillet = FilletBetween(2.0, 20.0 * kDegree, 5.0, 3.0 * kTan20, kNeck5, 1.0);
const OvalCorner kOvalCorner = OvalCornerOf(5.0, 8.0, 3.0, 1.0);
const double kTaperBallNeck = 10.0 * kDegree;
// Radius at which the first holder cone ends in the LENGTH3 cases: 30 degrees from the axis over a
// height of 4 widens radius 5 to about 7.309.
const double kSplit = 5.0 + 4.0 * std::tan(30.0 * kDegree);

// A flat end mill of diameter 10 carrying the given holder.
void FlatWithLength(int kind, std::vector<float> values) {
    // The flute length of 20 ends below the 25 at which the holder cones start. NewTool replaces
    // only the tool record, so the length record has to be written separately.
    NewTool(1, kToolFlat, 10.0f, 20.0f);
    SetLength(1, kind, values);
}

// Order matters here. Some tests pick cases by index (0 to 6 and 11), so a new case belongs after
// those. A define function replaces only the records it writes, and length and arbor records stay
// in the table for the following cases; plain tools therefore come first, then holders, then
// arbors.
const ProfileCase kProfiles[] = {
    {"flat end mill",
     [] { NewTool(1, kToolFlat, 10.0f); },
     [](double) { return 0.0; },
     CutterRadius,
     {}},
    {"ball end mill",
     [] {
         ToolRecord& t = NewTool(1, kToolBall, 10.0f);
         t.cornerRadius = t.cornerRadius2 = 5.0f;
     },
     [](double r) { return 5.0 - std::sqrt(25.0 - r * r); },
     CutterRadius,
     {}},
    {"bull nose",
     [] {
         // The corner circle has its centre at radius 5 - 2 = 3 and height 2, so the flat ends at
         // 3 and the height at radius 5 is 2.
         ToolRecord& t = NewTool(1, kToolBullNose, 10.0f);
         t.cornerRadius = t.cornerRadius2 = 2.0f;
         t.cornerOffset = 3.0f;
     },
     [](double r) { return r <= 3.0 ? 0.0 : 2.0 - std::sqrt(4.0 - (r - 3.0) * (r - 3.0)); },
     CutterRadius,
     {TipBorder}},
    {"cutter whose corner is almost its radius: a ball",
     [] {
         ToolRecord& t = NewTool(1, kToolGeneral, 10.0f);
         t.cornerRadius = t.cornerRadius2 = 4.9995f;
     },
     [](double r) {
         // Taken from the same float literal as the record, so the expected radius is the rounded
         // value the engine gets. The sliver between rc and 5 is expected to stay at height rc.
         const double rc = 4.9995f;
         return r < rc ? rc - std::sqrt(rc * rc - r * r) : rc;
     },
     CutterRadius,
     {}},
    {"concave corner",
     [] {
         // The negative radius marks a hollow corner. The expected arc is centred at radius 5,
         // height 0, and leaves the flat at radius 3 straight upward: at radius 4 the height is
         // already sqrt(3), about 1.73, and at 5 it is 2.
         ToolRecord& t = NewTool(1, kToolGeneral, 10.0f);
         t.cornerRadius = -2.0f;
         t.cornerRadius2 = 2.0f;
     },
     [](double r) { return r <= 3.0 ? 0.0 : std::sqrt(4.0 - (5.0 - r) * (5.0 - r)); },
     CutterRadius,
     {TipBorder}},
    {"vertical mill",
     [] {
         // The tip width does not show in the profile; it appears only in chipLimitSq, tested
         // further down.
         ToolRecord& t = NewTool(1, kToolVertical, 10.0f);
         t.tipWidth = 2.0f;
     },
     [](double) { return 0.0; },
     CutterRadius,
     {}},
    {"radius mill: its corner torus",
     [] {
         ToolRecord& t = NewTool(1, kToolRadiusMill, 20.0f, 3.0f);
         t.cornerRadius = 3.0f;
         t.cornerRadius2 = 1.0f;
         t.cornerOffset = float(ToolProfileOffset(20.0, 3.0, 1.0));
     },
     [](double r) { return r <= 7.0 ? 0.0 : 3.0 - std::sqrt(9.0 - (r - 7.0) * (r - 7.0)); },
     CutterRadius,
     {TipBorder}},
    {"scribing tool",
     [] { NewTool(1, kToolScribing, 1.0f, 0.2f); },
     [](double) { return 0.0; },
     CutterRadius,
     {}},
    {"tapered tip with a flat, corner and neck",
     [] {
         ToolRecord& t = NewTool(1, kToolGeneral, 10.0f, 30.0f);
         t.cornerRadius = 1.0f;
         t.taperAngle = 20.0f;
         t.tipDiameter = 4.0f;
         t.neckTaperAngle = 5.0f;
         t.shankDiameter = 12.0f;
     },
     [](double r) {
         // Four pieces: flat to 2, tip cone to about 4.401, unit corner arc to about 5.056, then
         // the neck line out to the shank radius 6. The neck line is measured from (5, 3 tan 20),
         // the point where it would meet the tip cone without the corner.
         const Fillet& f = kTaperFillet;
         if (r <= 2.0) return 0.0;
         if (r <= f.tipTouch) return (r - 2.0) * kTan20;
         if (r <= f.neckTouch) return f.cy - std::sqrt(1.0 - (r - f.cx) * (r - f.cx));
         return 3.0 * kTan20 + (r - 5.0) / std::tan(kNeck5);
     },
     [] { return 6.0; },
     {TipBorder, CornerBorder}},
    {"taper ball",
     [] {
         ToolRecord& t = NewTool(1, kToolTaperBall, 0.0f, 30.0f);
         t.cornerRadius = 3.0f;
         t.neckTaperAngle = 10.0f;
         t.shankDiameter = 8.0f;
         const double n = kTaperBallNeck;
         // The diameter is that of the neck cone extended down to tip height, not the width of the
         // ball. The cone touches the ball at radius 3 cos n, height 3 - 3 sin n; following it
         // down to height 0 gives a diameter of about 5.035 for 10 degrees.
         t.diameter = float(6.0 * (std::cos(n) + std::sin(n) * std::tan(n) - std::tan(n)));
     },
     [](double r) {
         const double n = kTaperBallNeck;
         const double touchR = 3.0 * std::cos(n), touchH = 3.0 - 3.0 * std::sin(n);
         if (r <= touchR) return 3.0 - std::sqrt(9.0 - r * r);
         return touchH + (r - touchR) / std::tan(n);
     },
     [] { return 4.0; },
     {CornerBorder}},
    {"drill with a 118 degree point: a cone rising at 31 degrees",
     [] {
         ToolRecord& t = NewTool(1, kToolGeneral, 6.0f, 30.0f);
         // Above 90 the taper angle is a full point angle: half of 118 is 59 from the axis, which
         // leaves 31 from the face. The 20 degrees of the tapered tip above is instead the rise
         // from the face itself.
         t.taperAngle = 118.0f;
         t.cornerOffset = 3.0f;
     },
     [](double r) { return r * std::tan(31.0 * kDegree); },
     CutterRadius,
     {}},
    {"oval as wide as the tool",
     [] {
         ToolRecord& t = NewTool(1, kToolOval, 10.0f);
         t.cornerRadius2 = 2.0f;
         t.cornerOffset = 5.0f;
     },
     [](double r) { return EllipseHeight(5.0, 2.0, r); },
     CutterRadius,
     {}},
    {"oval narrower than the tool",
     [] {
         ToolRecord& t = NewTool(1, kToolOval, 10.0f);
         t.cornerRadius2 = 2.0f;
         t.cornerOffset = 4.0f;
     },
     [](double r) { return r < 4.0 ? EllipseHeight(4.0, 2.0, r) : 2.0; },
     CutterRadius,
     {}},
    {"oval narrower than the tool with a corner radius: no corner",
     [] {
         // The oval already ends at radius 4, inside the cutter, so there is no edge at radius 5
         // for the corner to round. The expected profile is the same as without a corner radius.
         ToolRecord& t = NewTool(1, kToolOval, 10.0f);
         t.cornerRadius2 = 2.0f;
         t.cornerOffset = 4.0f;
         t.cornerRadius = 1.0f;
     },
     [](double r) { return r < 4.0 ? EllipseHeight(4.0, 2.0, r) : 2.0; },
     CutterRadius,
     {}},
    {"oval wider than the tool with a corner",
     [] {
         ToolRecord& t = NewTool(1, kToolOval, 10.0f);
         t.cornerRadius2 = 3.0f;
         t.cornerOffset = 8.0f;
         t.cornerRadius = 1.0f;
     },
     [](double r) {
         const OvalCorner& c = kOvalCorner;
         if (r <= c.touch) return EllipseHeight(8.0, 3.0, r);
         return c.height - std::sqrt(std::max(0.0, 1.0 - (r - 4.0) * (r - 4.0)));
     },
     CutterRadius,
     {TipBorder}},
    {"LENGTH2 holder cone",
     [] {
         // The holder starts at height 25 on the cutter radius 5 and rises 5 while widening to
         // radius 8, half of 16. That is 5/3 per unit of radius, reaching 30 at the rim.
         FlatWithLength(2, {50, 25, 5, 0, 0, 16});
     },
     [](double r) { return r <= 5.0 ? 0.0 : 25.0 + (r - 5.0) * 5.0 / 3.0; },
     HolderRadius,
     {}},
    {"LENGTH3 two holder cones",
     [] {
         FlatWithLength(3, {60, 25, 4, 30, 60, 20});
     },
     [](double r) {
         if (r <= 5.0) return 0.0;
         if (r <= kSplit) return 25.0 + (r - 5.0) / std::tan(30.0 * kDegree);
         return 29.0 + (r - kSplit) / std::tan(60.0 * kDegree);
     },
     HolderRadius,
     {[] { return gToolEnvelope.holderSplitRadius; }}},
    {"LENGTH3 with a vertical first cone",
     [] {
         // With angle 0 the first cone is a cylinder of radius 5 and height 4. It adds no radius,
         // so just outside 5 the height is already 25 + 4 = 29.
         FlatWithLength(3, {60, 25, 4, 0, 60, 20});
     },
     [](double r) { return r <= 5.0 ? 0.0 : 29.0 + (r - 5.0) / std::tan(60.0 * kDegree); },
     HolderRadius,
     {}},
    {"plug-in LENGTH3A: two holder cones",
     [] {
         FlatWithLength(13, {60, 25, 4, 30, 60, 20});
     },
     [](double r) {
         if (r <= 5.0) return 0.0;
         if (r <= kSplit) return 25.0 + (r - 5.0) / std::tan(30.0 * kDegree);
         return 29.0 + (r - kSplit) / std::tan(60.0 * kDegree);
     },
     HolderRadius,
     {[] { return gToolEnvelope.holderSplitRadius; }}},
    {"ARBOR flat steps",
     [] {
         FlatWithLength(1, {50});
         // Steps are given as diameters and lengths. Radius 20 starts at the tool length 50, and
         // radius 25 starts one step length higher, at 80.
         SetArbor(1, 0, {40, 50}, {30, 20});
     },
     [](double r) { return r <= 5.0    ? 0.0
                           : r <= 20.0 ? 50.0
                                       : 80.0; },
     ArborRadius,
     {}},
    {"ARBOR step narrower than the one below it is hidden",
     [] {
         FlatWithLength(1, {50});
         // The second step, radius 15, lies wholly above the first, radius 20, and is never met
         // from below. Its length still counts, so the third step starts at 50 + 30 + 20 = 100.
         SetArbor(1, 0, {40, 30, 50}, {30, 20, 10});
     },
     [](double r) { return r <= 5.0    ? 0.0
                           : r <= 20.0 ? 50.0
                                       : 100.0; },
     ArborRadius,
     {}},
    {"ARBOR2 cones between steps",
     [] {
         FlatWithLength(1, {50});
         // Each length is the height of a cone from the previous radius to the next, starting at
         // the cutter: radius 12.5 is halfway from 5 to 20, giving 65.
         SetArbor(1, 1, {40, 50}, {30, 20});
     },
     [](double r) {
         if (r <= 5.0) return 0.0;
         if (r <= 20.0) return 50.0 + 30.0 * (r - 5.0) / 15.0;
         return 80.0 + 20.0 * (r - 20.0) / 5.0;
     },
     ArborRadius,
     {[] { return 20.0; }}},
    {"ARBOR3 tapered and flat steps",
     [] {
         FlatWithLength(1, {50});
         // Three diameters bound two steps. The first tapers from radius 20 to 30 over a height of
         // 10. The second is not tapered, so it stays at radius 30 for its length of 20, and
         // radius 40 is met only at 50 + 10 + 20 = 80.
         SetArbor(1, 2, {40, 60, 80}, {10, 20}, {1, 0});
     },
     [](double r) {
         if (r <= 5.0) return 0.0;
         if (r <= 20.0) return 50.0;
         if (r <= 30.0) return 50.0 + (r - 20.0);
         return 80.0;
     },
     ArborRadius,
     {}},
};

// The fixture clears the tables once for each test, not for each case in a loop, so within a test
// the cases share one tool table and one envelope.
class ToolEnvelopeTest : public ActiveToolTest {};

TEST_F(ToolEnvelopeTest, FollowsTheProfileOfEveryToolType) {
    for (const ProfileCase& c : kProfiles) {
        SCOPED_TRACE(c.name);
        c.define();
        ASSERT_EQ(ActivateTool(1, 1, 0.0), 1);
        const double outer = c.outerRadius();
        ASSERT_GT(outer, 0.0);
        const int steps = 2000;
        // Both ends are sampled, and some samples fall exactly on a wall. With outer radius 8,
        // step 1250 is exactly 5, where the profile expects the lower value 0 and not 25: a wall's
        // radius belongs to the zone inside it.
        for (int i = 0; i <= steps; ++i) {
            const double r = outer * i / steps;
            ASSERT_NEAR(Height(r), c.profile(r), 2e-4) << "r = " << r;
        }
    }
}

TEST_F(ToolEnvelopeTest, NeverFallsAsTheRadiusGrows) {
    for (const ProfileCase& c : kProfiles) {
        SCOPED_TRACE(c.name);
        c.define();
        ASSERT_EQ(ActivateTool(1, 1, 0.0), 1);
        const double outer = c.outerRadius();
        double previous = Height(0.0);
        EXPECT_GE(previous, 0.0); // nothing reaches below the tip
        const int steps = 20000;
        for (int i = 1; i <= steps; ++i) {
            const double r = outer * i / steps;
            const double h = Height(r);
            ASSERT_TRUE(std::isfinite(h)) << "r = " << r;
            // The small allowance is for rounding between neighbouring samples; walls pass because
            // only a drop counts as a failure.
            ASSERT_GE(h, previous - 1e-5) << "r = " << r;
            previous = h;
        }
    }
}

TEST_F(ToolEnvelopeTest, IsContinuousWhereZonesMeetWithoutAWall) {
    for (const ProfileCase& c : kProfiles) {
        for (const auto& border : c.smoothBorders) {
            // Cases list up to two borders. Unused entries are empty functions, and calling one
            // would throw.
            if (!border) continue;
            SCOPED_TRACE(c.name);
            c.define();
            ASSERT_EQ(ActivateTool(1, 1, 0.0), 1);
            const double b = border();
            ASSERT_GT(b, 0.0);
            ASSERT_LT(b, c.outerRadius());
            // The step has to be this tiny because the hollow corner starts vertically: 1e-10 past
            // radius 3 its height is already about sqrt(4e-10) = 2e-5. A step of 1e-6 would rise
            // about 2e-3 and fail on a correct profile.
            EXPECT_NEAR(Height(b - 1e-10), Height(b + 1e-10), 1e-4) << "border " << b;
        }
    }
}

TEST_F(ToolEnvelopeTest, SquaredFormAgreesWithTheRadiusForm) {
    for (const ProfileCase& c : kProfiles) {
        SCOPED_TRACE(c.name);
        c.define();
        ASSERT_EQ(ActivateTool(1, 1, 0.0), 1);
        // The caller passes the corner centre as an absolute height, so it has to move together
        // with the tip. The comparison below is exact: both forms must give the same value, not
        // merely a close one.
        const double cornerZ = 10.0 + gToolEnvelope.cornerCentreHeight;
        for (double r = 0.0; r <= c.outerRadius(); r += 0.37)
            EXPECT_EQ(ToolEnvelopeHeightSq(10.0, cornerZ, r * r),
                      ToolEnvelopeHeight(10.0, cornerZ, r, r * r));
    }
}

TEST_F(ToolEnvelopeTest, HeightsAreAbsoluteAboveTheTip) {
    kProfiles[1].define(); // ball
    ASSERT_EQ(ActivateTool(1, 1, 0.0), 1);
    const double cornerZ = -7.5 + gToolEnvelope.cornerCentreHeight;
    // The ball of radius 5 is 5 - sqrt(25 - 9) = 1 above the tip at radius 3, so the expected
    // height is -6.5.
    EXPECT_FLOAT_EQ(ToolEnvelopeHeight(-7.5, cornerZ, 3.0, 9.0), float(-7.5 + 1.0));
    EXPECT_FLOAT_EQ(ToolEnvelopeHeight(-7.5, cornerZ, 0.0, 0.0), -7.5f);
}

// Zones of a few tools by their limits and the fields the cutters read.
TEST_F(ToolEnvelopeTest, ZoneLimitsOfTypicalTools) {
    struct LimitCase {
        const char* name;
        int profile; // index into kProfiles
        double tipLimit, cornerLimit, neckRadius, cornerCentreRadius, cornerCentreHeight;
    };
    // A zone that is not needed has no width: the flat's tip zone reaches the full radius, while
    // the ball's ends at 0 and leaves everything to the corner. The hollow corner has the same
    // limits and centre as the bull nose, so these fields alone do not tell the two apart.
    const LimitCase cases[] = {
        {"flat: the tip covers the radius", 0, 5, 5, 5, 5, 0},
        {"ball: a sphere on the axis", 1, 0, 5, 5, 0, 5},
        {"bull nose", 2, 3, 5, 5, 3, 2},
        {"ball-like cutter", 3, 0, 5, 5, 0, 4.9995f},
        {"concave corner", 4, 3, 5, 5, 3, 2},
        {"oval as wide as the tool", 11, 5, 5, 5, 5, 2},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        kProfiles[c.profile].define();
        ASSERT_EQ(ActivateTool(1, 1, 0.0), 1);
        const ToolEnvelope& e = gToolEnvelope;
        EXPECT_NEAR(e.tipLimitRadius, c.tipLimit, 1e-9);
        EXPECT_NEAR(e.cornerLimitRadius, c.cornerLimit, 1e-9);
        EXPECT_NEAR(e.neckRadius, c.neckRadius, 1e-9);
        EXPECT_NEAR(e.cornerCentreRadius, c.cornerCentreRadius, 1e-9);
        EXPECT_NEAR(e.cornerCentreHeight, c.cornerCentreHeight, 1e-6);
        EXPECT_GE(e.holderRadius, e.neckRadius);
    }
}

TEST_F(ToolEnvelopeTest, SpecialLimitsOfVerticalAndRadiusMills) {
    kProfiles[5].define(); // vertical mill, d 10, tip width 2
    ASSERT_EQ(ActivateTool(1, 1, 0.0), 1);
    // The square of the cutter radius less the tip width: (5 - 2) squared.
    EXPECT_DOUBLE_EQ(gToolEnvelope.chipLimitSq, 9.0);
    EXPECT_DOUBLE_EQ(gToolEnvelope.radiusMillLimitSq, 0.0);
    kProfiles[6].define(); // radius mill
    ASSERT_EQ(ActivateTool(1, 1, 0.0), 1);
    // Rounded to float first, as the record stores it; the square of the unrounded offset could
    // differ in the exact comparison below.
    const double a = float(ToolProfileOffset(20.0, 3.0, 1.0));
    EXPECT_DOUBLE_EQ(gToolEnvelope.radiusMillLimitSq, a * a);
    // The vertical mill left 9 here, so this also checks that activating another tool clears the
    // limit.
    EXPECT_DOUBLE_EQ(gToolEnvelope.chipLimitSq, 0.0);
}

TEST_F(ToolEnvelopeTest, ArborStepsNeverShrinkAndStackFromTheHolderBottom) {
    FlatWithLength(2, {50, 25, 5, 0, 0, 16});
    SetArbor(1, 0, {40, 12, 30, 60}, {30, 20, 10, 5});
    ASSERT_EQ(ActivateTool(1, 1, 0.0), 1);
    const ToolEnvelope& e = gToolEnvelope;
    // Entry 0 is the holder radius, half of 16. The steps of radius 6 and 15 are narrower than the
    // 20 below them and take over its value, so the radii form a running maximum.
    const double radii[] = {8, 20, 20, 20, 30};
    // Heights start at the tool length 50 and add the step lengths 30, 20, 10 and 5. Entry 0 is
    // only a placeholder, and the last entry is the top of the stack, compared separately below.
    const double heights[] = {0, 50, 80, 100, 110, 115};
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_DOUBLE_EQ(e.arborStepRadius[k], radii[k]);
        EXPECT_GE(e.arborStepRadius[k], e.arborStepRadius[k - 1]);
        EXPECT_DOUBLE_EQ(e.arborStepHeight[k], heights[k]);
    }
    EXPECT_DOUBLE_EQ(e.arborOuterRadius, 30.0);
    EXPECT_DOUBLE_EQ(e.arborTopHeight, 115.0);
}

// Degenerate tools: every field and every height stays finite.
TEST_F(ToolEnvelopeTest, DegenerateToolsGiveAFiniteEnvelope) {
    struct DegenerateCase {
        const char* name;
        std::function<void()> define;
    };
    const DegenerateCase cases[] = {
        {"neck taper 0 with a shank",
         [] {
             ToolRecord& t = NewTool(1, kToolGeneral, 10.0f);
             t.cornerRadius = 1.0f;
             t.taperAngle = 10.0f;
             t.shankDiameter = 12.0f;
         }},
        {"LENGTH3 with a vertical second cone",
         [] {
             FlatWithLength(3, {60, 25, 4, 30, 0, 20});
         }},
        {"LENGTH3 with both cones vertical",
         [] {
             FlatWithLength(3, {60, 25, 4, 0, 0, 20});
         }},
        {"LENGTH3A with a vertical second cone",
         [] {
             FlatWithLength(13, {60, 25, 4, 30, 0, 20});
         }},
        {"LENGTH2 holder as wide as the cutter",
         [] {
             // The cone rises 5 over no width at all, so a plain rise over run would divide by
             // zero.
             FlatWithLength(2, {50, 25, 5, 0, 0, 10});
         }},
        {"LENGTH2 holder a hair wider than the cutter",
         [] {
             // The radius grows by only about 0.00005 over a rise of 5, a slope near 100000 that
             // still has to be finite.
             FlatWithLength(2, {50, 25, 5, 0, 0, 10.0001f});
         }},
        {"ARBOR2 step of no width",
         [] {
             FlatWithLength(1, {50});
             SetArbor(1, 1, {10, 10, 40}, {30, 20, 10});
         }},
        {"ARBOR3 tapered step of no width",
         [] {
             FlatWithLength(1, {50});
             SetArbor(1, 2, {40, 40, 60}, {10, 20}, {1, 1});
         }},
        {"ARBOR3 starting narrower than the holder",
         [] {
             // The arbor's first radius, 2, is less than the holder's 8, and its first tapered
             // step does not widen either.
             FlatWithLength(2, {50, 25, 5, 0, 0, 16});
             SetArbor(1, 2, {4, 4, 60}, {10, 20}, {1, 1});
         }},
        {"oval of no size",
         [] {
             // Both half-axes of the ellipse are left at zero, so dividing a radius by the
             // half-width has no finite result.
             ToolRecord& t = NewTool(1, kToolOval, 10.0f);
             t.cornerRadius = 1.0f;
         }},
        {"very flat oval much wider than the tool",
         [] {
             ToolRecord& t = NewTool(1, kToolOval, 10.0f);
             t.cornerRadius2 = 0.5f;
             t.cornerOffset = 40.0f;
             t.cornerRadius = 0.5f;
         }},
        {"tip taper of 90 degrees",
         [] {
             ToolRecord& t = NewTool(1, kToolGeneral, 10.0f);
             t.taperAngle = 90.0f;
         }},
        {"point angle of 200 degrees",
         [] {
             ToolRecord& t = NewTool(1, kToolGeneral, 10.0f);
             t.taperAngle = 200.0f;
         }},
        {"neck taper of 90 degrees",
         [] {
             ToolRecord& t = NewTool(1, kToolGeneral, 10.0f);
             t.cornerRadius = 1.0f;
             t.neckTaperAngle = 90.0f;
         }},
        {"tool of no diameter", [] { NewTool(1, kToolBall, 0.0f); }},
    };
    for (const DegenerateCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.define();
        ASSERT_EQ(ActivateTool(1, 1, 0.0), 1);
        const ToolEnvelope& e = gToolEnvelope;
        const double fields[] = {e.cornerCentreHeight, e.cornerCentreRadius, e.tipLimitRadius,
                                 e.cornerLimitRadius,  e.neckRadius,         e.neckOffset,
                                 e.neckSlope,          e.holderRadius,       e.holderSlope,
                                 e.holderSplitRadius,  e.holderTaperTop,     e.ovalTangentHeight,
                                 e.arborOuterRadius,   e.arborTopHeight};
        for (double f : fields)
            EXPECT_TRUE(std::isfinite(f));
        EXPECT_TRUE(std::isfinite(gActiveTool.tool.fluteLength));
        // Sampling goes half as far again as the widest part, so radii beyond the tool are covered
        // too. The floor of 5 keeps a real range when the tool has no diameter.
        const double outer = 1.5 * std::max({e.arborOuterRadius, e.holderRadius, 5.0});
        for (int i = 0; i <= 3000; ++i) {
            const double r = outer * i / 3000;
            ASSERT_TRUE(std::isfinite(Height(r))) << "r = " << r;
        }
    }
}

TEST_F(ToolEnvelopeTest, VerticalSecondHolderConeEndsTheHolderAtTheSplit) {
    FlatWithLength(3, {60, 25, 4, 30, 0, 20});
    ASSERT_EQ(ActivateTool(1, 1, 0.0), 1);
    // A vertical second cone can never widen to the radius 10 given by the record, so the holder
    // ends where the first cone does, at about 7.309.
    EXPECT_NEAR(gToolEnvelope.holderRadius, kSplit, 1e-9);
    // The taper top is measured from the bottom of the holder at 25, so 4 here matches the
    // absolute height 29 checked next.
    EXPECT_NEAR(gToolEnvelope.holderTaperTop, 4.0, 1e-9);
    EXPECT_NEAR(Height(kSplit), 29.0, 1e-4);
}

} // namespace
