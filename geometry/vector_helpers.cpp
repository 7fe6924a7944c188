// Three-component vector arithmetic. Pure functions, callable from any thread.
#include "geometry/vector_helpers.h"

#include <cassert>
#include <cmath>

// Does the basic arithmetic on three-component vectors, handing results back through an out
// reference or as the return value. PointDistance chains the subtraction and the length, while
// ComputeCirclePoint works on bare arrays of three.
void Vec3Add(const Vec3& a, const Vec3& b, Vec3& out) {
    out.x = a.x + b.x;
    out.y = a.y + b.y;
    out.z = a.z + b.z;
}

void Vec3Sub(const Vec3& a, const Vec3& b, Vec3& out) {
    out.x = a.x - b.x;
    out.y = a.y - b.y;
    out.z = a.z - b.z;
}

void Vec3Cross(const Vec3& a, const Vec3& b, Vec3& out) {
    const Vec3 product{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    out = product;
}

double Vec3Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

double Vec3Length(const Vec3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

double PointDistance(const Vec3& a, const Vec3& b) {
    Vec3 d;
    Vec3Sub(a, b, d);
    return Vec3Length(d);
}

// With asserts compiled out, an index other than 0 or 1 falls through to z.
double& Vec3Component(Vec3& v, int axis) {
    assert(axis >= 0 && axis <= 2);
    if (axis == 0) return v.x;
    if (axis == 1) return v.y;
    return v.z;
}

double Vec3Component(const Vec3& v, int axis) {
    assert(axis >= 0 && axis <= 2);
    if (axis == 0) return v.x;
    if (axis == 1) return v.y;
    return v.z;
}

void ComputeCirclePoint(const double* centre, const double* u, const double* v, const double* axis,
                        double radius, double cosT, double sinT, double height, double* point) {
    double d[3];
    for (int k = 0; k < 3; ++k)
        d[k] = u[k] * cosT + v[k] * sinT;
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Written as a negation so that a NaN length also leaves point untouched.
    if (!(length > 0.0)) return;
    // Dividing by the actual length puts the point at the radius even when u and v are not unit
    // vectors: |d| = 2 with radius 10 gives f = 5.
    const double f = radius / length;
    for (int k = 0; k < 3; ++k)
        point[k] = centre[k] + axis[k] * height + d[k] * f;
}
