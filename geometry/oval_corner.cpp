// Tangency of an oval tool's corner circle with its tip ellipse. The tip is
// the ellipse x^2/a^2 + (y - b)^2/b^2 = 1; the corner circle touches it where
// the circle's centre lies on the ellipse's normal, rc inside it. Squaring
// that condition gives a quartic in x (a quadratic when a = b).
#include "geometry/oval_corner.h"

#include "geometry/equation_solvers.h"

double FindOvalCornerTangent(double a, double b, double rc, double d) {
    if (!(a > 0.0) || !(b > 0.0)) return 0.0;
    const double c = d / 2.0 - rc;
    Complex roots[4];
    int count = 0;
    if (a == b) {
        const double ratio = (b / a) * (rc / a);
        count = SolveQuadratic(ratio * ratio - 1.0, 2.0 * c, -c * c, roots);
    } else {
        const double k = 1.0 / (a * a - b * b);
        const double a4 = a * a * a * a;
        count = SolveQuartic(1.0, -2.0 * c, c * c + b * b * rc * rc * k - a4 * k, 2.0 * a4 * c * k,
                             -a4 * c * c * k, roots);
    }
    // A complex root is no point of contact: only real roots count.
    for (int i = 0; i < count; ++i) {
        if (roots[i].im != 0.0) continue;
        if (roots[i].re > c && roots[i].re < d / 2.0) return roots[i].re;
    }
    return 0.0;
}
