// Equation solvers against equations built from known roots: every expected
// root is found, every returned root satisfies the equation, and slots past
// the returned count are left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "geometry/equation_solvers.h"

namespace {

// Solves polynomial equations of degree one to four and checks the answers in two ways: by
// distance from roots known beforehand, and by putting each returned root back into the equation.
// A RootCase is expanded into coefficients, Solve picks the solver from how many there are, and
// CheckCase pairs found roots with expected ones. Other tests pass literal coefficients to pin
// root order, zero or tiny leading terms, nearly multiple roots and non-finite input. Where unused
// slots matter, the root array is first filled with this marker, so a write past the returned
// count shows up.
const Complex kUnwritten{12345.0, -6789.0};

// The degree is the number of real roots plus twice the number of pairs, and must be 2, 3 or 4 for
// Solve to accept it. The lead must not be 0, or the solver would see a lower degree than
// CheckCase demands. The tables initialise by position, so the field order matters.
struct RootCase {
    std::string name;
    double lead;                       // leading coefficient
    std::vector<double> realRoots;     // with multiplicity
    std::vector<Complex> complexPairs; // one member of each pair (im > 0)
    // Absolute, not relative. It has to grow with multiplicity: a relative rounding error near
    // 1e-16 in a coefficient moves an m-fold root by about its m-th root, roughly 1e-8 for a
    // double root and 1e-4 for a quadruple one.
    double tolerance;                  // on the distance of a found root
};

// Coefficients, highest power first, of lead * prod(x - root).
std::vector<double> CoefficientsFromRoots(const RootCase& rc) {
    // Begins as the constant polynomial and gains one degree per real root, two per pair. Lead 2
    // with roots 0 and 7 goes {2}, {2, 0}, {2, -14, 0}.
    std::vector<double> c{rc.lead};
    auto multiply = [&c](const std::vector<double>& factor) {
        std::vector<double> product(c.size() + factor.size() - 1, 0.0);
        for (size_t i = 0; i < c.size(); ++i)
            for (size_t j = 0; j < factor.size(); ++j)
                product[i + j] += c[i] * factor[j];
        // Replaced only once both loops are done, because they still read the old c.
        c = product;
    };
    for (double r : rc.realRoots)
        multiply({1.0, -r});
    // A root and its conjugate multiply to x^2 - 2 re x + |z|^2, which keeps the coefficients
    // real: 1 + 2i gives {1, -2, 5}.
    for (Complex z : rc.complexPairs)
        multiply({1.0, -2.0 * z.re, z.re * z.re + z.im * z.im});
    return c;
}

// Yields exactly as many entries as the degree, with a repeated root listed as often as it occurs,
// so CheckCase can demand one found root for each.
std::vector<Complex> ExpectedRoots(const RootCase& rc) {
    std::vector<Complex> roots;
    for (double r : rc.realRoots)
        roots.push_back(Complex{r, 0.0});
    for (Complex z : rc.complexPairs) {
        roots.push_back(z);
        roots.push_back(Complex{z.re, -z.im});
    }
    return roots;
}

double Distance(Complex a, Complex b) {
    return std::hypot(a.re - b.re, a.im - b.im);
}

// |P(x)| and the sum of |c_i| |x|^i, the scale of its rounding error.
void Residual(const std::vector<double>& c, Complex x, double* residual, double* scale) {
    // Horner's scheme in complex arithmetic, with s running the same recurrence on absolute
    // values. For {1, -3, 2} at x = 2, re goes 1, -1, 0 while s goes 1, 5, 12.
    double re = 0.0;
    double im = 0.0;
    double s = 0.0;
    const double magnitude = std::hypot(x.re, x.im);
    for (double ci : c) {
        // Kept apart because the next line still needs the old re.
        const double nextRe = re * x.re - im * x.im + ci;
        im = re * x.im + im * x.re;
        re = nextRe;
        s = s * magnitude + std::fabs(ci);
    }
    *residual = std::hypot(re, im);
    *scale = s;
}

// Selects by the number of coefficients, not by the true degree: {0, 2, -4} still goes to
// SolveQuadratic, which is how the fallback to a lower degree gets exercised.
int Solve(const std::vector<double>& c, Complex* roots) {
    switch (c.size()) {
    case 3:
        return SolveQuadratic(c[0], c[1], c[2], roots);
    case 4:
        return SolveCubic(c[0], c[1], c[2], c[3], roots);
    case 5:
        return SolveQuartic(c[0], c[1], c[2], c[3], c[4], roots);
    default:
        // Records the failure without leaving the function, so a count of 0 is returned and
        // callers have no roots to read.
        ADD_FAILURE() << "no solver of degree " << c.size() - 1;
        return 0;
    }
}

// Every returned root is finite and satisfies the equation to rounding.
void ExpectRootsSatisfy(const std::vector<double>& c, const Complex* roots, int count,
                        const std::string& name) {
    for (int i = 0; i < count; ++i) {
        // Tested ahead of the residual, since an infinite root would make Horner's first step 0 *
        // inf, a NaN that hides the cause. The assertion leaves only this helper; the caller
        // carries on.
        ASSERT_TRUE(std::isfinite(roots[i].re) && std::isfinite(roots[i].im))
            << name << " root " << i;
        double residual = 0.0;
        double scale = 0.0;
        Residual(c, roots[i], &residual, &scale);
        // Relative to the scale, so the same bound serves coefficients near 1e300 and 1e-300. It
        // is lenient near a multiple root, where an offset of 1e-7 from a double root leaves only
        // about 1e-14, which is why CheckCase measures distances as well.
        EXPECT_LE(residual, 1e-12 * scale)
            << name << " root " << i << " = " << roots[i].re << " + " << roots[i].im << "i";
    }
}

void CheckCase(const RootCase& rc) {
    const std::vector<double> c = CoefficientsFromRoots(rc);
    const std::vector<Complex> expected = ExpectedRoots(rc);
    const int degree = static_cast<int>(c.size()) - 1;
    // One slot more than a quartic can fill, so roots[count] exists even when count is 4.
    Complex roots[5];
    std::fill(roots, roots + 5, kUnwritten);
    const int count = Solve(c, roots);
    // Must stop here on a mismatch: the code below relies on having one found root for each
    // expected one.
    ASSERT_EQ(count, degree) << rc.name;
    EXPECT_EQ(roots[count].re, kUnwritten.re) << rc.name << ": slot past the count written";
    ExpectRootsSatisfy(c, roots, count, rc.name);

    // Match each expected root with a distinct found one.
    std::vector<bool> used(count, false);
    // Greedy matching: each expected root takes the nearest one still unused. Without the used
    // marks, a single found root at 3 could satisfy both entries of the double root {3, 3}.
    for (Complex want : expected) {
        int best = -1;
        for (int i = 0; i < count; ++i)
            if (!used[i] && (best < 0 || Distance(roots[i], want) < Distance(roots[best], want)))
                best = i;
        ASSERT_GE(best, 0) << rc.name;
        used[best] = true;
        EXPECT_LE(Distance(roots[best], want), rc.tolerance)
            << rc.name << ": wanted " << want.re << " + " << want.im << "i, nearest "
            << roots[best].re << " + " << roots[best].im << "i";
        // A real root comes out exactly real, a complex one not.
        if (want.im == 0.0 && rc.complexPairs.empty()) {
            // Compared exactly, so a double root whose discriminant rounds below zero must not
            // come back as a pair with tiny imaginary parts. Cases that also contain a pair are
            // exempt.
            EXPECT_EQ(roots[best].im, 0.0) << rc.name << ": real root with an imaginary part";
        }
        if (want.im != 0.0) {
            EXPECT_NE(roots[best].im, 0.0) << rc.name;
        }
    }
}

TEST(SolveQuadratic, FindsKnownRoots) {
    // The tolerance of 1e-17 for the wide spread rules out getting the root 1e-5 by subtracting
    // two numbers near 1e5, which are spaced about 1.5e-11 apart. With the huge and tiny leads,
    // b^2 taken directly would overflow or underflow to 0.
    const std::vector<RootCase> cases = {
        {"distinct", 1.0, {1.0, 2.0}, {}, 1e-12},
        {"distinct negative lead", -3.0, {-4.0, 0.5}, {}, 1e-12},
        {"root at zero", 2.0, {0.0, 7.0}, {}, 1e-12},
        {"symmetric", 1.0, {-1.5, 1.5}, {}, 1e-12},
        {"double", 1.0, {3.0, 3.0}, {}, 1e-12},
        {"double from rounded coefficients", 1.0, {1.1, 1.1}, {}, 1e-7},
        {"double at small scale", 1.0, {0.001, 0.001}, {}, 1e-9},
        // b^2 - 4ac of these coefficients rounds to about -3e-17.
        {"double, discriminant rounds below zero", 0.3, {0.6165, 0.6165}, {}, 1e-7},
        {"double at large scale", 1.0, {1e5, 1e5}, {}, 1e-3},
        {"wide spread", 1.0, {1e5, 1e-5}, {}, 1e-17},
        {"complex pair", 1.0, {}, {{1.0, 2.0}}, 1e-12},
        {"pure imaginary pair", 4.0, {}, {{0.0, 3.0}}, 1e-12},
        {"huge coefficients", 1e300, {1.0, 2.0}, {}, 1e-12},
        {"tiny coefficients", 1e-300, {-1.0, 2.0}, {}, 1e-12},
    };
    // A fatal assertion inside CheckCase returns from that call only, so the remaining cases still
    // run.
    for (const RootCase& rc : cases)
        CheckCase(rc);
}

TEST(SolveCubic, FindsKnownRoots) {
    // Triple roots get 1e-5 or 1e-4, as the cube root of 1e-16 is already about 5e-6. With lead
    // 1e250 even the square of a coefficient exceeds the range of double.
    const std::vector<RootCase> cases = {
        {"distinct", 1.0, {1.0, 2.0, 3.0}, {}, 1e-12},
        {"distinct negative lead", -2.0, {-5.0, 0.25, 9.0}, {}, 1e-11},
        {"close distinct", 1.0, {1.0, 1.001, 3.0}, {}, 1e-9},
        {"double", 1.0, {1.0, 1.0, 2.0}, {}, 1e-7},
        {"double from rounded coefficients", 1.0, {0.1, 0.1, 0.3}, {}, 1e-7},
        {"double at large scale", 1.0, {100.0, 100.0, 101.0}, {}, 1e-5},
        // The discriminant of these coefficients rounds to about +2e-12.
        {"double, discriminant rounds above zero",
         1.0,
         {-2.982037724341609, -2.982037724341609, 8.2271609582235357},
         {},
         1e-6},
        {"double, discriminant rounds above zero, scaled",
         1.0,
         {-8.2109361271069101, -8.2109361271069101, 1.1235779824475998},
         {},
         1e-6},
        {"triple", 1.0, {2.0, 2.0, 2.0}, {}, 1e-5},
        {"triple from rounded coefficients", 1.0, {0.7, 0.7, 0.7}, {}, 1e-4},
        {"root at zero", 1.0, {0.0, -1.0, 4.0}, {}, 1e-12},
        {"one real and a pair", 1.0, {1.0}, {{1.0, 1.0}}, 1e-12},
        {"pair near the real axis", 1.0, {-2.0}, {{3.0, 0.01}}, 1e-9},
        {"huge coefficients", 1e250, {1.0, -2.0, 3.0}, {}, 1e-12},
    };
    for (const RootCase& rc : cases)
        CheckCase(rc);
}

TEST(SolveQuartic, FindsKnownRoots) {
    // The biquadratic case is x^4 - 5x^2 + 4, with no odd powers. The two pairs on one real part
    // reduce to that form too: x = y + 1 turns them into (y^2 + 1)(y^2 + 4).
    const std::vector<RootCase> cases = {
        {"distinct", 1.0, {1.0, 2.0, 3.0, 4.0}, {}, 1e-10},
        {"distinct negative lead", -0.5, {-3.0, -1.0, 0.5, 6.0}, {}, 1e-10},
        {"biquadratic", 1.0, {-2.0, -1.0, 1.0, 2.0}, {}, 1e-12},
        {"root at zero", 1.0, {0.0, 1.0, 2.0, 5.0}, {}, 1e-11},
        {"double", 1.0, {1.0, 1.0, 2.0, 3.0}, {}, 1e-7},
        {"two doubles", 1.0, {1.0, 1.0, 2.0, 2.0}, {}, 1e-7},
        {"double from rounded coefficients", 1.0, {0.3, 0.3, 0.7, 1.9}, {}, 1e-7},
        {"triple", 1.0, {2.0, 2.0, 2.0, 5.0}, {}, 1e-4},
        {"quadruple", 1.0, {1.0, 1.0, 1.0, 1.0}, {}, 1e-3},
        {"two doubles from rounded coefficients", 1.0, {-3.27, -3.27, 4.75, 4.75}, {}, 1e-6},
        {"quadruple from rounded coefficients", 1.0, {-3.1, -3.1, -3.1, -3.1}, {}, 2e-3},
        {"triple from rounded coefficients", 1.0, {0.4, 0.4, 0.4, 2.9}, {}, 1e-4},
        {"two real and a pair", 1.0, {-1.0, 4.0}, {{0.5, 2.0}}, 1e-10},
        {"two pairs", 1.0, {}, {{1.0, 1.0}, {-2.0, 3.0}}, 1e-10},
        {"two pairs on one real part", 1.0, {}, {{1.0, 1.0}, {1.0, 2.0}}, 1e-10},
        {"double pair", 1.0, {}, {{1.0, 2.0}, {1.0, 2.0}}, 1e-6},
        {"small and large roots", 1.0, {0.01, 0.02, 300.0, 400.0}, {}, 1e-8},
        {"two close pairs at large scale", 1.0, {-1278.81, -1278.87, -197.188, -197.09}, {}, 1e-6},
        {"close pair beside a complex pair", 1.0, {-1278.81, -1278.87}, {{-197.1, 0.05}}, 1e-6},
        {"huge coefficients", 1e200, {1.0, 2.0, 3.0, 4.0}, {}, 1e-10},
    };
    for (const RootCase& rc : cases)
        CheckCase(rc);
}

// Outcomes fixed by their order: real roots larger first, pairs with the
// positive imaginary part first, exact values where the formulas are exact.
TEST(Solvers, GiveRootsInTheirOrder) {
    // Reused by each call below, so the count is asserted before any slot is read; otherwise
    // values of an earlier equation could be compared.
    Complex r[4];
    ASSERT_EQ(SolveQuadratic(1.0, -3.0, 2.0, r), 2);
    EXPECT_EQ(r[0].re, 2.0);
    EXPECT_EQ(r[1].re, 1.0);
    ASSERT_EQ(SolveQuadratic(1.0, -2.0, 5.0, r), 2);
    EXPECT_EQ(r[0].re, 1.0);
    EXPECT_EQ(r[0].im, 2.0);
    EXPECT_EQ(r[1].im, -2.0);

    // (x + 2)(x - 1)^2: the simple root comes first although it is smaller than the double one.
    ASSERT_EQ(SolveCubic(1.0, 0.0, -3.0, 2.0, r), 3);
    EXPECT_DOUBLE_EQ(r[0].re, -2.0);
    EXPECT_DOUBLE_EQ(r[1].re, 1.0);
    EXPECT_DOUBLE_EQ(r[2].re, 1.0);
    // The mirror image, (x - 2)(x + 1)^2, where the simple root is the larger one.
    ASSERT_EQ(SolveCubic(1.0, 0.0, -3.0, -2.0, r), 3);
    EXPECT_DOUBLE_EQ(r[0].re, 2.0);
    EXPECT_DOUBLE_EQ(r[1].re, -1.0);
    EXPECT_DOUBLE_EQ(r[2].re, -1.0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(r[i].im, 0.0);

    // The root 0 comes first when the constant term is 0.
    ASSERT_EQ(SolveCubic(2.0, -6.0, 4.0, 0.0, r), 3);
    // 2x(x - 1)(x - 2): after the 0, the other two follow with the larger first.
    EXPECT_EQ(r[0].re, 0.0);
    EXPECT_EQ(r[0].im, 0.0);
    EXPECT_DOUBLE_EQ(r[1].re, 2.0);
    EXPECT_DOUBLE_EQ(r[2].re, 1.0);

    // One real root and a pair: the real one first.
    ASSERT_EQ(SolveCubic(1.0, -3.0, 4.0, -2.0, r), 3);
    // (x - 1)(x^2 - 2x + 2), whose pair is 1 + i and 1 - i.
    EXPECT_EQ(r[0].im, 0.0);
    EXPECT_NEAR(r[0].re, 1.0, 1e-12);
    EXPECT_GT(r[1].im, 0.0);
    EXPECT_LT(r[2].im, 0.0);
}

// A zero leading coefficient solves the equation of the next lower degree into
// the first slots; the rest stay as they were.
TEST(Solvers, FallBackToTheLowerDegree) {
    struct Case {
        std::string name;
        std::vector<double> c;
        int count;
        // May be shorter than count. The quartic as cubic has roots 1, 2 and 3 but lists none, so
        // only its count and residuals are checked, not the order.
        std::vector<double> realRoots; // in order
    };
    // An equation that holds for every x (all zero) and one that never holds (5 = 0) both give 0;
    // the count does not tell them apart.
    const std::vector<Case> cases = {
        {"quadratic as linear", {0.0, 2.0, -4.0}, 1, {2.0}},
        {"quadratic without roots", {0.0, 0.0, 5.0}, 0, {}},
        {"quadratic all zero", {0.0, 0.0, 0.0}, 0, {}},
        {"cubic as quadratic", {0.0, 1.0, -3.0, 2.0}, 2, {2.0, 1.0}},
        {"cubic as linear", {0.0, 0.0, 4.0, 2.0}, 1, {-0.5}},
        {"quartic as cubic", {0.0, 1.0, -6.0, 11.0, -6.0}, 3, {}},
        {"quartic as quadratic", {0.0, 0.0, 1.0, 0.0, -9.0}, 2, {3.0, -3.0}},
        {"quartic constant", {0.0, 0.0, 0.0, 0.0, 1.0}, 0, {}},
    };
    for (const Case& tc : cases) {
        Complex roots[5];
        std::fill(roots, roots + 5, kUnwritten);
        const int count = Solve(tc.c, roots);
        ASSERT_EQ(count, tc.count) << tc.name;
        // Starts at the returned count, not the nominal degree, so slots for roots lost to the
        // zero lead are covered too.
        for (int i = count; i < 5; ++i)
            EXPECT_EQ(roots[i].re, kUnwritten.re) << tc.name << " slot " << i;
        for (size_t i = 0; i < tc.realRoots.size(); ++i) {
            EXPECT_NEAR(roots[i].re, tc.realRoots[i], 1e-12) << tc.name;
            EXPECT_EQ(roots[i].im, 0.0) << tc.name;
        }
        ExpectRootsSatisfy(tc.c, roots, count, tc.name);
    }
}

TEST(SolveLinear, WritesOnlyARealRoot) {
    double x = 99.0;
    EXPECT_EQ(SolveLinear(2.0, -4.0, &x), 1);
    EXPECT_EQ(x, 2.0);
    // Reset because the successful call wrote 2.0; the calls after this one must all leave the
    // marker alone.
    x = 99.0;
    EXPECT_EQ(SolveLinear(0.0, 3.0, &x), 0);
    EXPECT_EQ(x, 99.0);
    EXPECT_EQ(SolveLinear(1e-320, 1e300, &x), 0); // the quotient overflows
    EXPECT_EQ(x, 99.0);
    EXPECT_EQ(SolveLinear(std::nan(""), 1.0, &x), 0);
    EXPECT_EQ(x, 99.0);
}

// A leading coefficient tiny against the others: the moderate roots are
// still found (moved by the small leading term as far as it moves them), with
// finite values; a large root too when it is in range.
TEST(Solvers, TinyLeadingCoefficientKeepsRootsFinite) {
    struct Case {
        std::string name;
        std::vector<double> c;
        int count;
        // Sought in any slot. The large root is counted but not listed: it lies near -1e20 in the
        // first case, while in the second it would be about -1e330, beyond double, so the count
        // drops to 1.
        std::vector<double> moderateRoots;
        // Must exceed the shift caused by the leading term. For the quartic with 1e-9 at root 3
        // that is 1e-9 * 81 divided by the cubic's slope there, 2, or about 4e-8.
        double tolerance;
    };
    const std::vector<Case> cases = {
        {"quadratic, large root in range", {1e-20, 1.0, 1.0}, 2, {-1.0}, 1e-12},
        {"quadratic, large root out of range", {1e-320, 1e10, 1e10}, 1, {-1.0}, 1e-12},
        {"cubic, large root in range", {1e-300, 1.0, -3.0, 2.0}, 3, {1.0, 2.0}, 1e-12},
        {"cubic, moderately small lead", {1e-12, 1.0, -3.0, 2.0}, 3, {1.0, 2.0}, 1e-10},
        {"quartic, large root in range",
         {1e-200, 1.0, -6.0, 11.0, -6.0},
         4,
         {1.0, 2.0, 3.0},
         1e-12},
        // 1e-9 x^4 moves the root 3 by about -4e-8.
        {"quartic, moderately small lead", {1e-9, 1.0, -6.0, 11.0, -6.0}, 4, {1.0, 2.0, 3.0}, 1e-7},
    };
    for (const Case& tc : cases) {
        Complex roots[5];
        std::fill(roots, roots + 5, kUnwritten);
        const int count = Solve(tc.c, roots);
        ASSERT_EQ(count, tc.count) << tc.name;
        EXPECT_EQ(roots[count].re, kUnwritten.re) << tc.name;
        ExpectRootsSatisfy(tc.c, roots, count, tc.name);
        for (double want : tc.moderateRoots) {
            bool found = false;
            for (int i = 0; i < count; ++i)
                found =
                    found || (roots[i].im == 0.0 && std::fabs(roots[i].re - want) < tc.tolerance);
            EXPECT_TRUE(found) << tc.name << ": root " << want;
        }
    }
}

// Coefficients a few units in the last place off a multiple root put the
// discriminants on either side of 0: the count stays full and every root is
// finite and satisfies the equation.
TEST(Solvers, NearZeroDiscriminantsGiveFiniteRoots) {
    // The tolerance is 0 because nothing here reads it: nudged coefficients no longer have exactly
    // these roots, so only count and residual are checked.
    const std::vector<RootCase> multiples = {
        {"quadratic double", 1.0, {0.7, 0.7}, {}, 0.0},
        {"cubic double", 1.0, {0.3, 0.3, -1.2}, {}, 0.0},
        {"cubic triple", 1.0, {-0.9, -0.9, -0.9}, {}, 0.0},
        {"quartic double", 1.0, {0.2, 0.2, 1.0, 3.0}, {}, 0.0},
        {"quartic two doubles", 1.0, {-0.6, -0.6, 2.5, 2.5}, {}, 0.0},
        {"quartic triple", 1.0, {1.3, 1.3, 1.3, -2.0}, {}, 0.0},
        {"quartic quadruple", 1.0, {0.4, 0.4, 0.4, 0.4}, {}, 0.0},
    };
    for (const RootCase& rc : multiples) {
        const std::vector<double> base = CoefficientsFromRoots(rc);
        // Skips the lead, which stays exactly 1. The tables give 24 other coefficients with nine
        // offsets each, 216 equations in all.
        for (size_t term = 1; term < base.size(); ++term) {
            for (int ulps = -4; ulps <= 4; ++ulps) {
                std::vector<double> c = base;
                // Each step moves to the adjacent double, upwards for positive ulps and downwards
                // for negative; 0 leaves the base equation.
                for (int u = 0; u < std::abs(ulps); ++u)
                    c[term] = std::nextafter(c[term], ulps > 0 ? 1e300 : -1e300);
                Complex roots[5];
                const int count = Solve(c, roots);
                const std::string name =
                    rc.name + " term " + std::to_string(term) + " ulps " + std::to_string(ulps);
                ASSERT_EQ(count, static_cast<int>(c.size()) - 1) << name;
                // Uses the nudged c, not base, since that is the equation actually solved.
                ExpectRootsSatisfy(c, roots, count, name);
            }
        }
    }
}

// Puts the bad value in a different position for each degree, the leading one included, where a
// NaN must not be taken for a zero lead.
TEST(Solvers, NonFiniteCoefficientsGiveNoRoots) {
    const double inf = std::numeric_limits<double>::infinity();
    Complex roots[4];
    EXPECT_EQ(SolveQuadratic(1.0, inf, 1.0, roots), 0);
    EXPECT_EQ(SolveCubic(std::nan(""), 1.0, 1.0, 1.0, roots), 0);
    EXPECT_EQ(SolveQuartic(1.0, 0.0, -inf, 0.0, 1.0, roots), 0);
}

} // namespace
