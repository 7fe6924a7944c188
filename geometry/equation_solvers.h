// Closed-form solvers for polynomial equations of degree one to four. The
// coefficients are given highest power first. Each solver writes its roots one
// after the other into the caller's array and returns how many it wrote; slots
// past that count are left as the caller had them and are never to be read.
// A root whose imaginary part is exactly 0.0 is a real root.
//
// A solver whose leading coefficient is 0 solves the equation of the next
// lower degree. One whose leading coefficient is so small against the others
// that the normalised equation overflows does the same, adding the one large
// root that the two leading terms give when it is finite. An equation whose
// coefficients are all 0, or one that is not finite, has no roots written.
#pragma once

#include "geometry/complex.h"

// a x + b = 0: writes x = -b/a and returns 1; returns 0 (x not written) when
// a is 0 or the quotient is not finite.
int SolveLinear(double a, double b, double* x);

// a x^2 + b x + c = 0 into roots[0..1]. Real roots come larger first; a
// complex pair comes with the positive imaginary part first. A discriminant
// within its own rounding error of 0 counts as 0 (a double real root).
int SolveQuadratic(double a, double b, double c, Complex roots[2]);

// a x^3 + b x^2 + c x + d = 0 into roots[0..2] (Cardano, with the
// trigonometric form for three real roots). The first root is always real;
// with d = 0 it is the root 0.
int SolveCubic(double a, double b, double c, double d, Complex roots[3]);

// a x^4 + b x^3 + c x^2 + d x + e = 0 into roots[0..3] (Ferrari).
int SolveQuartic(double a, double b, double c, double d, double e, Complex roots[4]);
