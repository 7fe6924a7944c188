// Polynomial equations of degree one to four in closed form. Each solver first
// scales its coefficients by a power of two (exact, roots unchanged) so that
// squares and cubes of them stay in range, then applies the formula of its
// degree. Cubic and quartic roots are then refined: complex pairs that
// rounding split off real roots are turned back into them, and Newton steps on
// the scaled equation are kept while they lower the residual.
#include "geometry/equation_solvers.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kHalfSqrt3 = 0.8660254037844386;
constexpr double kPi = std::numbers::pi;
// Newton steps at most per root; near a double root each step only halves the
// error.
constexpr int kPolishSteps = 40;
// Only a complex pair whose imaginary part is at most this share of the
// largest root's magnitude is examined as a pair of real roots split by
// rounding (see SnapNearRealPairs).
constexpr double kNearRealShare = 1e-3;
// Largest residual, relative to its rounding scale, of roots taken as found.
constexpr double kAcceptableResidual = 1e-10;

Complex Mul(Complex a, Complex b) {
    return Complex{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

Complex Div(Complex a, Complex b) {
    const double d = b.re * b.re + b.im * b.im;
    return Complex{(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
}

Complex Scale(double s, Complex z) {
    return Complex{s * z.re, s * z.im};
}

bool IsFinite(Complex z) {
    return std::isfinite(z.re) && std::isfinite(z.im);
}

bool AllFinite(const Complex* roots, int count) {
    return std::all_of(roots, roots + count, IsFinite);
}

// Multiplies c[0..degree] by one power of two so that the largest magnitude
// lies in [0.5, 1). False when every coefficient is 0 or one is not finite.
bool ScaleCoefficients(double* c, int degree) {
    double largest = 0.0;
    for (int i = 0; i <= degree; ++i) {
        if (!std::isfinite(c[i])) return false;
        largest = std::max(largest, std::fabs(c[i]));
    }
    if (largest == 0.0) return false;
    int exponent = 0;
    std::frexp(largest, &exponent);
    for (int i = 0; i <= degree; ++i)
        c[i] = std::ldexp(c[i], -exponent);
    return true;
}

// Value of c[0] x^degree + ... + c[degree] at x (Horner), and its derivative.
Complex EvaluatePolynomial(const double* c, int degree, Complex x, Complex* derivative) {
    Complex value{c[0], 0.0};
    Complex slope{0.0, 0.0};
    for (int i = 1; i <= degree; ++i) {
        slope = ComplexAdd(Mul(slope, x), value);
        value = ComplexAdd(Mul(value, x), Complex{c[i], 0.0});
    }
    if (derivative) *derivative = slope;
    return value;
}

// Sum of |c[i]| r^(degree - i): the scale of the rounding error of a value at
// a point of magnitude r.
double EvaluationScale(const double* c, int degree, double r) {
    double sum = std::fabs(c[0]);
    for (int i = 1; i <= degree; ++i)
        sum = sum * r + std::fabs(c[i]);
    return sum;
}

double ResidualAt(const double* c, int degree, Complex x) {
    return ComplexAbs(EvaluatePolynomial(c, degree, x, nullptr));
}

// Newton steps from x while they lower |P(x)|; a real root stays real.
void PolishRoot(const double* c, int degree, Complex& x) {
    Complex slope;
    Complex value = EvaluatePolynomial(c, degree, x, &slope);
    double residual = ComplexAbs(value);
    for (int step = 0; step < kPolishSteps; ++step) {
        if (!(residual > 0.0) || (slope.re == 0.0 && slope.im == 0.0)) return;
        Complex next = ComplexSub(x, Div(value, slope));
        if (x.im == 0.0) next.im = 0.0;
        if (!IsFinite(next)) return;
        Complex nextSlope;
        const Complex nextValue = EvaluatePolynomial(c, degree, next, &nextSlope);
        const double nextResidual = ComplexAbs(nextValue);
        if (!(nextResidual < residual)) return;
        x = next;
        value = nextValue;
        slope = nextSlope;
        residual = nextResidual;
    }
}

// Turns complex pairs that rounding split off real roots back into them: a
// pair re +- yi with small y stands for two close real roots, found by Newton
// steps from re - y and re + y that stay within 2y of re, or for a double
// real root at re. Either replaces the pair only when its values satisfy the
// equation no worse than the pair (or than rounding allows).
void SnapNearRealPairs(const double* c, int degree, Complex* roots, int count) {
    double largest = 0.0;
    for (int i = 0; i < count; ++i)
        largest = std::max(largest, ComplexAbs(roots[i]));
    for (int i = 0; i < count; ++i) {
        if (!(roots[i].im > 0.0) || roots[i].im > kNearRealShare * largest) continue;
        int partner = -1;
        double partnerGap = 0.0;
        for (int j = 0; j < count; ++j) {
            if (!(roots[j].im < 0.0)) continue;
            const double gap =
                std::fabs(roots[i].re - roots[j].re) + std::fabs(roots[i].im + roots[j].im);
            if (partner < 0 || gap < partnerGap) {
                partner = j;
                partnerGap = gap;
            }
        }
        if (partner < 0) continue;
        const double re = (roots[i].re + roots[partner].re) / 2.0;
        const double y = roots[i].im;
        // Horner's rounding bound: 2 degree eps times the value scale.
        const double bound = 2.0 * degree * kEpsilon * EvaluationScale(c, degree, std::fabs(re));
        const double accepted = std::max(
            {ResidualAt(c, degree, roots[i]), ResidualAt(c, degree, roots[partner]), bound});
        const int first = std::min(i, partner);
        const int second = std::max(i, partner);

        Complex high{re + y, 0.0};
        Complex low{re - y, 0.0};
        PolishRoot(c, degree, high);
        PolishRoot(c, degree, low);
        if (std::fabs(high.re - re) <= 2.0 * y && std::fabs(low.re - re) <= 2.0 * y &&
            ResidualAt(c, degree, high) <= accepted && ResidualAt(c, degree, low) <= accepted) {
            roots[first] = high.re >= low.re ? high : low;
            roots[second] = high.re >= low.re ? low : high;
            continue;
        }
        const Complex real{re, 0.0};
        if (ResidualAt(c, degree, real) <= accepted) {
            roots[first] = real;
            roots[second] = real;
        }
    }
}

// Snaps split double roots, refines, and snaps again: Newton steps bring a
// pair that the closed form split widely close enough to be recognised.
void PolishRoots(const double* c, int degree, Complex* roots, int count) {
    for (int pass = 0; pass < 2; ++pass) {
        SnapNearRealPairs(c, degree, roots, count);
        for (int i = 0; i < count; ++i)
            PolishRoot(c, degree, roots[i]);
    }
}

int SolveDegree(const double* c, int degree, Complex* roots);

// The equation c[0] x^degree + ... with c[0] negligible against the rest:
// the roots of the equation without its leading term, plus the large root
// near -c[1]/c[0] when it is finite. The large root is refined as the small
// root 1/x of the reversed equation, which keeps every value in range.
int SolveWithoutLeadingTerm(const double* c, int degree, Complex* roots) {
    int count = SolveDegree(c + 1, degree - 1, roots);
    if (c[1] == 0.0) return count;
    const double w = -c[0] / c[1];
    if (w == 0.0 || !std::isfinite(w)) return count;
    double reversed[5];
    for (int i = 0; i <= degree; ++i)
        reversed[i] = c[degree - i];
    Complex small{w, 0.0};
    PolishRoot(reversed, degree, small);
    const double x = 1.0 / small.re;
    if (std::isfinite(x)) roots[count++] = Complex{x, 0.0};
    return count;
}

// Roots of a x^2 + b x + c with a != 0; writes two.
void QuadraticRoots(double a, double b, double c, Complex* roots) {
    double discriminant = b * b - 4.0 * a * c;
    // Below the rounding error of its own terms the discriminant is 0.
    if (std::fabs(discriminant) <= 4.0 * kEpsilon * (b * b + 4.0 * std::fabs(a * c)))
        discriminant = 0.0;
    if (discriminant < 0.0) {
        const double re = -b / (2.0 * a);
        const double im = std::sqrt(-discriminant) / (2.0 * std::fabs(a));
        roots[0] = Complex{re, im};
        roots[1] = Complex{re, -im};
        return;
    }
    if (discriminant == 0.0) {
        const double x = -b / (2.0 * a);
        roots[0] = Complex{x, 0.0};
        roots[1] = Complex{x, 0.0};
        return;
    }
    // q carries the sign of -b, so neither root comes from a cancellation.
    const double q = -0.5 * (b + std::copysign(std::sqrt(discriminant), b));
    const double x1 = q / a;
    const double x2 = c / q;
    roots[0] = Complex{std::max(x1, x2), 0.0};
    roots[1] = Complex{std::min(x1, x2), 0.0};
}

// Roots of k[0] x^3 + ... + k[3] with k[0] != 0; writes three and returns 3.
int CubicRoots(const double* k, Complex* roots) {
    const double p1 = k[1] / k[0];
    const double p2 = k[2] / k[0];
    const double p3 = k[3] / k[0];

    // The root 0 first, then the quadratic that remains.
    if (p3 == 0.0) {
        roots[0] = Complex{0.0, 0.0};
        QuadraticRoots(1.0, p1, p2, roots + 1);
        return 3;
    }

    const double q = (3.0 * p2 - p1 * p1) / 9.0;
    const double r = (9.0 * p1 * p2 - 27.0 * p3 - 2.0 * p1 * p1 * p1) / 54.0;
    const double d = q * q * q + r * r;
    const double shift = -p1 / 3.0;

    // First-order rounding bound of d from the terms of q and r: below it the
    // cubic has a double (or triple) root.
    const double qTerms = (3.0 * std::fabs(p2) + p1 * p1) / 9.0;
    const double rTerms =
        (9.0 * std::fabs(p1 * p2) + 27.0 * std::fabs(p3) + 2.0 * std::fabs(p1 * p1 * p1)) / 54.0;
    const double tolerance =
        8.0 * kEpsilon *
        (std::fabs(q * q * q) + r * r + 3.0 * q * q * qTerms + 2.0 * std::fabs(r) * rTerms);

    if (std::fabs(d) <= tolerance) {
        const double s = std::cbrt(r);
        roots[0] = Complex{2.0 * s + shift, 0.0};
        roots[1] = Complex{-s + shift, 0.0};
        roots[2] = Complex{-s + shift, 0.0};
        return 3;
    }
    if (d > 0.0) {
        // s = cbrt(r + sqrt(d)), t = cbrt(r - sqrt(d)); the one of larger
        // magnitude is taken directly and the other from s t = -q.
        const double root = std::sqrt(d);
        double s = 0.0;
        double t = 0.0;
        if (r >= 0.0) {
            s = std::cbrt(r + root);
            t = -q / s;
        } else {
            t = std::cbrt(r - root);
            s = -q / t;
        }
        roots[0] = Complex{s + t + shift, 0.0};
        roots[1] = Complex{-(s + t) / 2.0 + shift, (s - t) * kHalfSqrt3};
        roots[2] = Complex{-(s + t) / 2.0 + shift, -(s - t) * kHalfSqrt3};
        return 3;
    }
    // Three real roots; d < 0 makes q negative.
    const double phi = std::acos(std::clamp(r / std::sqrt(-q * q * q), -1.0, 1.0));
    const double w = 2.0 * std::sqrt(-q);
    roots[0] = Complex{w * std::cos(phi / 3.0) + shift, 0.0};
    roots[1] = Complex{-w * std::cos(phi / 3.0 + kPi / 3.0) + shift, 0.0};
    roots[2] = Complex{-w * std::cos(phi / 3.0 - kPi / 3.0) + shift, 0.0};
    return 3;
}

// Largest of |x^4 + a1 x^3 + ... + a4| over the four roots of a set.
double SetResidual(const double* monic, const Complex* set) {
    double largest = 0.0;
    for (int i = 0; i < 4; ++i)
        largest = std::max(largest, ResidualAt(monic, 4, set[i]));
    return largest;
}

// Roots of k[0] x^4 + ... + k[4] with k[0] != 0; writes four and returns 4,
// or 0 when the resolvent gave no real root.
int QuarticRoots(const double* k, Complex* roots) {
    const double a1 = k[1] / k[0];
    const double a2 = k[2] / k[0];
    const double a3 = k[3] / k[0];
    const double a4 = k[4] / k[0];
    const double monic[5] = {1.0, a1, a2, a3, a4};

    // Depressed quartic y^4 + p y^2 + q y + r with x = y - a1/4.
    const double p = a2 - 3.0 * a1 * a1 / 8.0;
    const double q = a3 - a1 * a2 / 2.0 + a1 * a1 * a1 / 8.0;
    const double r = a4 - a1 * a3 / 4.0 + a1 * a1 * a2 / 16.0 - 3.0 * a1 * a1 * a1 * a1 / 256.0;

    // The largest real root of the resolvent keeps 2z - p at 0 or above.
    Complex resolvent[3];
    const int resolventCount =
        SolveCubic(1.0, -p / 2.0, -r, (4.0 * p * r - q * q) / 8.0, resolvent);
    bool found = false;
    double z = 0.0;
    for (int i = 0; i < resolventCount; ++i) {
        if (resolvent[i].im != 0.0) continue;
        if (!found || resolvent[i].re > z) z = resolvent[i].re;
        found = true;
    }
    if (!found) return 0;

    double u = 2.0 * z - p;
    double v = z * z - r;
    if (u < 0.0 && u >= -8.0 * kEpsilon * (2.0 * std::fabs(z) + std::fabs(p))) u = 0.0;
    if (v < 0.0 && v >= -8.0 * kEpsilon * (z * z + std::fabs(r))) v = 0.0;
    const Complex su = ComplexSqrt(Complex{u, 0.0});
    const Complex suNegated = ComplexSqrtNegated(Complex{u, 0.0});
    const Complex sv = ComplexSqrt(Complex{v, 0.0});
    const Complex w1 =
        ComplexSqrt(ComplexSub(Complex{u, 0.0}, Scale(4.0, ComplexAdd(Complex{z, 0.0}, sv))));
    const Complex w2 =
        ComplexSqrt(ComplexSub(Complex{u, 0.0}, Scale(4.0, ComplexSub(Complex{z, 0.0}, sv))));
    const Complex shift{-a1 / 4.0, 0.0};

    // Two sign pairings of the square roots; the one whose roots satisfy the
    // equation better is kept, the first on a tie.
    auto formSet = [&](Complex s, Complex* set) {
        const Complex minusS{-s.re, -s.im};
        set[0] = ComplexAdd(Scale(0.5, ComplexAdd(s, w1)), shift);
        set[1] = ComplexAdd(Scale(0.5, ComplexSub(s, w1)), shift);
        set[2] = ComplexAdd(Scale(0.5, ComplexAdd(minusS, w2)), shift);
        set[3] = ComplexAdd(Scale(0.5, ComplexSub(minusS, w2)), shift);
    };
    Complex first[4];
    Complex second[4];
    formSet(su, first);
    formSet(suNegated, second);
    const double firstResidual = SetResidual(monic, first);
    const double secondResidual = SetResidual(monic, second);
    const Complex* chosen = secondResidual < firstResidual ? second : first;
    std::copy(chosen, chosen + 4, roots);
    return 4;
}

int SolveDegree(const double* c, int degree, Complex* roots) {
    switch (degree) {
    case 1: {
        double x = 0.0;
        if (!SolveLinear(c[0], c[1], &x)) return 0;
        roots[0] = Complex{x, 0.0};
        return 1;
    }
    case 2:
        return SolveQuadratic(c[0], c[1], c[2], roots);
    case 3:
        return SolveCubic(c[0], c[1], c[2], c[3], roots);
    default:
        assert(degree == 4);
        return SolveQuartic(c[0], c[1], c[2], c[3], c[4], roots);
    }
}

// Largest |P(x)| over the roots, each relative to the rounding scale of P at
// that root.
double WorstRelativeResidual(const double* c, int degree, const Complex* roots, int count) {
    double worst = 0.0;
    for (int i = 0; i < count; ++i) {
        const double scale = EvaluationScale(c, degree, ComplexAbs(roots[i]));
        const double residual = ResidualAt(c, degree, roots[i]);
        if (!std::isfinite(residual) || !std::isfinite(scale)) return HUGE_VAL;
        if (scale > 0.0) worst = std::max(worst, residual / scale);
    }
    return worst;
}

// The closed form of the degree on k (k[0] != 0), its roots refined. When the
// form's own roots do not satisfy the equation to rounding (a leading
// coefficient small against the others loses the small roots to
// cancellation), the same form is applied to the reversed equation, whose
// roots are the reciprocals, and the better set is kept. The sets are judged
// before refinement: Newton steps from poor roots can all settle on the same
// root and hide the ones lost. When neither gives finite roots, the leading
// term is dropped.
int SolveByFormula(const double* k, int degree, int (*formula)(const double*, Complex*),
                   Complex* roots) {
    assert(degree == 3 || degree == 4);
    Complex direct[4];
    double directWorst = HUGE_VAL;
    const bool directFound = formula(k, direct) == degree && AllFinite(direct, degree);
    if (directFound) directWorst = WorstRelativeResidual(k, degree, direct, degree);
    if (directWorst > kAcceptableResidual && k[degree] != 0.0) {
        double reversed[5];
        for (int i = 0; i <= degree; ++i)
            reversed[i] = k[degree - i];
        Complex w[4];
        // The relative residual of P at 1/w equals that of the reversed
        // equation at w.
        if (formula(reversed, w) == degree && AllFinite(w, degree) &&
            WorstRelativeResidual(reversed, degree, w, degree) < directWorst) {
            PolishRoots(reversed, degree, w, degree);
            Complex x[4];
            for (int i = 0; i < degree; ++i) {
                const double m = w[i].re * w[i].re + w[i].im * w[i].im;
                x[i] = w[i].im == 0.0 ? Complex{1.0 / w[i].re, 0.0}
                                      : Complex{w[i].re / m, -w[i].im / m};
            }
            if (AllFinite(x, degree)) {
                std::copy(x, x + degree, roots);
                return degree;
            }
        }
    }
    if (directFound) {
        PolishRoots(k, degree, direct, degree);
        std::copy(direct, direct + degree, roots);
        return degree;
    }
    return SolveWithoutLeadingTerm(k, degree, roots);
}

} // namespace

int SolveLinear(double a, double b, double* x) {
    if (a == 0.0) return 0;
    const double root = -b / a;
    if (!std::isfinite(root)) return 0;
    *x = root;
    return 1;
}

int SolveQuadratic(double a, double b, double c, Complex roots[2]) {
    double k[3] = {a, b, c};
    if (!ScaleCoefficients(k, 2)) return 0;
    if (k[0] == 0.0) return SolveDegree(k + 1, 1, roots);
    Complex found[2];
    QuadraticRoots(k[0], k[1], k[2], found);
    if (!AllFinite(found, 2)) return SolveWithoutLeadingTerm(k, 2, roots);
    std::copy(found, found + 2, roots);
    return 2;
}

int SolveCubic(double a, double b, double c, double d, Complex roots[3]) {
    double k[4] = {a, b, c, d};
    if (!ScaleCoefficients(k, 3)) return 0;
    if (k[0] == 0.0) return SolveDegree(k + 1, 2, roots);
    return SolveByFormula(k, 3, CubicRoots, roots);
}

int SolveQuartic(double a, double b, double c, double d, double e, Complex roots[4]) {
    double k[5] = {a, b, c, d, e};
    if (!ScaleCoefficients(k, 4)) return 0;
    if (k[0] == 0.0) return SolveDegree(k + 1, 3, roots);
    return SolveByFormula(k, 4, QuarticRoots, roots);
}
