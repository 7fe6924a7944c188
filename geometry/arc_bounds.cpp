// Arc bounding boxes. An arc's angle range is formed from its start angle and
// sweep; an axis direction widens the box when it lies in that range (within
// the operation's tolerance).
#include "geometry/arc_bounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/vector_helpers.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// A sweep this close to 2pi is a full circle.
constexpr double kFullCircleTolerance = 0.01;
constexpr int kClockwise = 2;

bool IsFullCircle(double sweep) {
    return std::fabs(kTwoPi - sweep) < kFullCircleTolerance;
}

// Angle range [low, high] of an arc starting at angle theta (in [0, 2pi)).
void ArcAngleRange(int direction, double theta, double sweep, double* low, double* high) {
    if (direction == kClockwise) {
        *low = theta - sweep;
        *high = theta;
    } else if (theta + sweep < kTwoPi) {
        *low = theta;
        *high = theta + sweep;
    } else {
        *low = theta - kTwoPi;
        *high = theta + sweep - kTwoPi;
    }
}

bool AnglePassed(double phi, double low, double high, double tolerance) {
    return phi - tolerance <= high && low <= phi + tolerance;
}

// Which of the four axis directions an angle range passes.
struct PassedDirections {
    bool plusFirst = false;   // angle 0
    bool plusSecond = false;  // pi/2
    bool minusFirst = false;  // pi
    bool minusSecond = false; // 3pi/2
};

PassedDirections FindPassedDirections(double low, double high, double tolerance,
                                      bool zeroAlsoAtTwoPi) {
    PassedDirections passed;
    passed.plusFirst = AnglePassed(0.0, low, high, tolerance) ||
                       (zeroAlsoAtTwoPi && AnglePassed(kTwoPi, low, high, tolerance));
    passed.plusSecond = AnglePassed(kPi / 2.0, low, high, tolerance) ||
                        AnglePassed(-3.0 * kPi / 2.0, low, high, tolerance);
    passed.minusFirst =
        AnglePassed(kPi, low, high, tolerance) || AnglePassed(-kPi, low, high, tolerance);
    passed.minusSecond = AnglePassed(3.0 * kPi / 2.0, low, high, tolerance) ||
                         AnglePassed(-kPi / 2.0, low, high, tolerance);
    return passed;
}

void WidenMin(double& bound, double value) {
    bound = std::min(bound, value);
}
void WidenMax(double& bound, double value) {
    bound = std::max(bound, value);
}

} // namespace

int ArcStartAngle(double u, double v, double* angle) {
    const double length = std::sqrt(u * u + v * v);
    if (!(length >= kMinDirectionLength)) return 0;
    const double c = std::clamp(u / length, -1.0, 1.0);
    const double a = std::acos(c);
    *angle = v >= 0.0 ? a : kTwoPi - a;
    return 1;
}

void ArcBounds(int i, int j, int k, int direction, const Vec3& start, const Vec3& end,
               const Vec3& centre, double radius, double sweep, Vec3& min, Vec3& max) {
    // The third axis spans start and end.
    Vec3Component(min, k) = std::min(Vec3Component(start, k), Vec3Component(end, k));
    Vec3Component(max, k) = std::max(Vec3Component(start, k), Vec3Component(end, k));

    const double ci = Vec3Component(centre, i);
    const double cj = Vec3Component(centre, j);
    double& minI = Vec3Component(min, i);
    double& minJ = Vec3Component(min, j);
    double& maxI = Vec3Component(max, i);
    double& maxJ = Vec3Component(max, j);

    // A full circle spans the radius both ways.
    if (IsFullCircle(sweep)) {
        minI = ci - radius;
        maxI = ci + radius;
        minJ = cj - radius;
        maxJ = cj + radius;
        return;
    }

    // The plane axes span start and end.
    const double si = Vec3Component(start, i);
    const double sj = Vec3Component(start, j);
    const double ei = Vec3Component(end, i);
    const double ej = Vec3Component(end, j);
    minI = std::min(si, ei);
    maxI = std::max(si, ei);
    minJ = std::min(sj, ej);
    maxJ = std::max(sj, ej);

    // Without a start angle the box of start and end stands.
    double theta = 0.0;
    if (!ArcStartAngle(si - ci, sj - cj, &theta)) return;

    // Every axis direction passed reaches the circle.
    double low = 0.0;
    double high = 0.0;
    ArcAngleRange(direction, theta, sweep, &low, &high);
    const PassedDirections passed = FindPassedDirections(low, high, kArcBoundsTolerance, false);
    if (passed.plusFirst) WidenMax(maxI, ci + radius);
    if (passed.plusSecond) WidenMax(maxJ, cj + radius);
    if (passed.minusFirst) WidenMin(minI, ci - radius);
    if (passed.minusSecond) WidenMin(minJ, cj - radius);
}

int ArcToolBounds(int direction, const Vec3& start, const Vec3& end, const Vec3& centre,
                  double arcRadius, double sweep, double toolRadius, Vec3& min, Vec3& max) {
    const double t = toolRadius;
    const double outer = arcRadius + toolRadius;

    // A full circle spans the outer radius both ways.
    if (IsFullCircle(sweep)) {
        min.x = centre.x - outer;
        min.y = centre.y - outer;
        max.x = centre.x + outer;
        max.y = centre.y + outer;
        return 1;
    }

    // A start on the centre has no angle; the box then takes every
    // place the tool could reach from centre, start and end.
    const double ux = start.x - centre.x;
    const double uy = start.y - centre.y;
    const double length = std::sqrt(ux * ux + uy * uy);
    if (!(length >= kMinDirectionLength)) {
        min.x = std::min({centre.x - outer, start.x - t, end.x - t});
        min.y = std::min({centre.y - outer, start.y - t, end.y - t});
        max.x = std::max({centre.x + outer, start.x + t, end.x + t});
        max.y = std::max({centre.y + outer, start.y + t, end.y + t});
        return 0;
    }

    // The tool across the radius at the start.
    const double unitX = ux / length;
    const double unitY = uy / length;
    min.x = std::min(start.x - t * unitX, start.x + t * unitX);
    max.x = std::max(start.x - t * unitX, start.x + t * unitX);
    min.y = std::min(start.y - t * unitY, start.y + t * unitY);
    max.y = std::max(start.y - t * unitY, start.y + t * unitY);

    // The half of the end disc that lies ahead of the motion.
    const bool clockwise = direction == kClockwise;
    switch (DirectionQuadrant(end, centre)) {
    case 1:
        if (clockwise) {
            WidenMax(max.x, end.x + t);
            WidenMin(min.y, end.y - t);
        } else {
            WidenMin(min.x, end.x - t);
            WidenMax(max.y, end.y + t);
        }
        break;
    case 2:
        if (clockwise) {
            WidenMax(max.x, end.x + t);
            WidenMax(max.y, end.y + t);
        } else {
            WidenMin(min.x, end.x - t);
            WidenMin(min.y, end.y - t);
        }
        break;
    case 3:
        if (clockwise) {
            WidenMin(min.x, end.x - t);
            WidenMax(max.y, end.y + t);
        } else {
            WidenMax(max.x, end.x + t);
            WidenMin(min.y, end.y - t);
        }
        break;
    case 4:
        if (clockwise) {
            WidenMin(min.x, end.x - t);
            WidenMin(min.y, end.y - t);
        } else {
            WidenMax(max.x, end.x + t);
            WidenMax(max.y, end.y + t);
        }
        break;
    default:
        break;
    }

    // Every axis direction passed reaches the outer radius.
    double theta = 0.0;
    ArcStartAngle(unitX, unitY, &theta);
    double low = 0.0;
    double high = 0.0;
    ArcAngleRange(direction, theta, sweep, &low, &high);
    const PassedDirections passed = FindPassedDirections(low, high, kArcToolBoundsTolerance, true);
    if (passed.plusFirst) max.x = centre.x + outer;
    if (passed.plusSecond) max.y = centre.y + outer;
    if (passed.minusFirst) min.x = centre.x - outer;
    if (passed.minusSecond) min.y = centre.y - outer;
    return 1;
}

int DirectionQuadrant(const Vec3& p, const Vec3& q) {
    double theta = 0.0;
    if (!ArcStartAngle(p.x - q.x, p.y - q.y, &theta)) return 0;
    if (theta < kPi / 2.0) return 1;
    if (theta < kPi) return 2;
    if (theta >= 3.0 * kPi / 2.0) return 4;
    return 3;
}
