// Complex-number operations of the equation solvers.
#include "geometry/complex.h"

#include <algorithm>
#include <cmath>

Complex ComplexAdd(Complex z1, Complex z2) {
    return Complex{z1.re + z2.re, z1.im + z2.im};
}

Complex ComplexSub(Complex z1, Complex z2) {
    return Complex{z1.re - z2.re, z1.im - z2.im};
}

double ComplexAbs(Complex z) {
    return std::sqrt(z.re * z.re + z.im * z.im);
}

Complex ComplexSqrt(Complex z) {
    const double m = ComplexAbs(z);
    // Rounding may leave m a hair below |re|; the halves are kept at 0 or
    // above so the roots stay numbers.
    const double re = std::sqrt(std::max(0.0, (z.re + m) / 2.0));
    const double imMagnitude = std::sqrt(std::max(0.0, (m - z.re) / 2.0));
    return Complex{re, z.im > 0.0 ? imMagnitude : -imMagnitude};
}

Complex ComplexSqrtNegated(Complex z) {
    const Complex root = ComplexSqrt(z);
    return Complex{-root.re, -root.im};
}
