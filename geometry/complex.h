// Complex numbers as the equation solvers use them: two doubles, the real
// part first. Passed and returned by value.
#pragma once

struct Complex {
    double re = 0.0;
    double im = 0.0;
};

Complex ComplexAdd(Complex z1, Complex z2);
Complex ComplexSub(Complex z1, Complex z2);
// sqrt(re^2 + im^2), formed directly without scaling.
double ComplexAbs(Complex z);
// The square root whose real part is not negative; a number on the real axis
// (im = 0) takes the root with the imaginary part not above 0, so the root of
// -4 is -2i.
Complex ComplexSqrt(Complex z);
// The other square root: ComplexSqrt(z) with both parts negated.
Complex ComplexSqrtNegated(Complex z);
