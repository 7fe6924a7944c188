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
