// Where the corner circle of an oval-tipped tool meets the tip's ellipse.
#pragma once

// Radial distance of the point where a corner circle of radius rc, whose
// centre lies at radius d/2 - rc from the tool axis, touches from inside the
// ellipse of the tip (semi-axis a across the axis, b along it). Among the
// real roots of the tangency equation, in the solver's order, the first that
// lies strictly between d/2 - rc and d/2; 0.0 when there is none or when a
// or b is not positive.
double FindOvalCornerTangent(double a, double b, double rc, double d);
