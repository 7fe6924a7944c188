// Three-component vector arithmetic on Vec3 values: sums, differences, cross
// and dot products, lengths, and component access by axis index
// (0 = X, 1 = Y, 2 = Z).
#pragma once

#include "geometry/vec3.h"

// out = a + b, component by component.
void Vec3Add(const Vec3& a, const Vec3& b, Vec3& out);
// out = a - b, component by component.
void Vec3Sub(const Vec3& a, const Vec3& b, Vec3& out);
// out = a x b. out may be a or b: the product is formed before it is stored.
void Vec3Cross(const Vec3& a, const Vec3& b, Vec3& out);
double Vec3Dot(const Vec3& a, const Vec3& b);
double Vec3Length(const Vec3& v);
// Length of a - b.
double PointDistance(const Vec3& a, const Vec3& b);

// Component of v on axis 0 (X), 1 (Y) or 2 (Z).
double& Vec3Component(Vec3& v, int axis);
double Vec3Component(const Vec3& v, int axis);

// A point of a helix: d = u cos t + v sin t; when |d| > 0, point = centre +
// axis * height + d * (radius / |d|); otherwise point is left as it is. The
// arrays hold three values; point may not alias the others.
void ComputeCirclePoint(const double* centre, const double* u, const double* v, const double* axis,
                        double radius, double cosT, double sinT, double height, double* point);
