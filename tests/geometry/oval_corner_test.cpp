// The oval tool's corner tangent against a numeric search on the geometry
// itself: the point of the tip ellipse whose inward normal, followed for rc,
// reaches the corner circle's centre radius.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/oval_corner.h"

namespace {

// Radial offset of the centre of a circle of radius rc touching the lower
// half of the ellipse x^2/a^2 + (y - b)^2/b^2 = 1 from inside at radius x.
double CentreRadiusTouchingAt(double a, double b, double rc, double x) {
    const double s = -b * std::sqrt(std::max(0.0, 1.0 - x * x / (a * a))); // y - b
    const double gx = x / (a * a);
    const double gy = s / (b * b);
    return x - rc * gx / std::hypot(gx, gy);
}

// Bisection for the radius where that centre radius equals d/2 - rc.
double TangentByBisection(double a, double b, double rc, double d) {
    const double c = d / 2.0 - rc;
    double low = c;
    double high = std::min(d / 2.0, a);
    for (int i = 0; i < 200; ++i) {
        const double mid = (low + high) / 2.0;
        if (CentreRadiusTouchingAt(a, b, rc, mid) < c)
            low = mid;
        else
            high = mid;
    }
    return (low + high) / 2.0;
}

TEST(FindOvalCornerTangent, MatchesTheNumericTangent) {
    struct Case {
        std::string name;
        double a, b, rc, d;
    };
    const std::vector<Case> cases = {
        {"wide flat oval", 6.0, 3.0, 1.0, 10.0},
        {"much wider than the tool", 20.0, 2.0, 1.0, 10.0},
        {"large corner", 8.0, 2.0, 2.0, 10.0},
        {"tall oval", 7.0, 9.0, 1.5, 10.0},
        {"circular tip", 5.5, 5.5, 1.0, 10.0},
        {"nearly circular tip", 5.5 * (1.0 + 1e-9), 5.5, 1.0, 10.0},
        {"nearly circular tip, other side", 5.5, 5.5 * (1.0 + 1e-9), 1.0, 10.0},
        {"small tool", 0.6, 0.2, 0.1, 1.0},
    };
    for (const Case& c : cases) {
        const double got = FindOvalCornerTangent(c.a, c.b, c.rc, c.d);
        const double want = TangentByBisection(c.a, c.b, c.rc, c.d);
        EXPECT_NEAR(got, want, 1e-9 * c.d) << c.name;
        EXPECT_GT(got, c.d / 2.0 - c.rc) << c.name;
        EXPECT_LT(got, c.d / 2.0) << c.name;
    }
}

// With a = b the tangent lies on the line through both centres: x = c a / (a - rc).
TEST(FindOvalCornerTangent, CircularTipHasTheClosedForm) {
    for (const double a : {5.2, 6.0, 9.0}) {
        const double rc = 1.25;
        const double c = 5.0 - rc;
        EXPECT_NEAR(FindOvalCornerTangent(a, a, rc, 10.0), c * a / (a - rc), 1e-12) << a;
    }
}

TEST(FindOvalCornerTangent, NoTangentInRangeGivesZero) {
    struct Case {
        std::string name;
        double a, b, rc, d;
    };
    const std::vector<Case> cases = {
        // Circular tip narrower than the tool: both roots c a/(a -+ rc) miss.
        {"tip narrower than the tool", 4.0, 4.0, 1.0, 10.0},
        // The ellipse ends at x = 0.75, short of the corner centre radius 4;
        // the quartic's roots in that range are complex.
        {"ellipse short of the corner", 0.75, 0.5, 1.0, 10.0},
        {"zero semi-axis", 0.0, 3.0, 1.0, 10.0},
        {"negative semi-axis", 6.0, -3.0, 1.0, 10.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindOvalCornerTangent(c.a, c.b, c.rc, c.d), 0.0) << c.name;
}

} // namespace
