// Bounding boxes of arcs, bare or swept by a tool radius, and the quadrant of
// a direction. Angles are radians from the plane's first axis toward its
// second; a direction of 2 is clockwise, any other value counter-clockwise.
#pragma once

#include "geometry/vec3.h"

// Tolerances (radians) by which an axis direction just outside an arc's angle
// range still counts as passed.
constexpr double kArcBoundsTolerance = 1e-05;
constexpr double kArcToolBoundsTolerance = 1e-05;

// Vectors shorter than this have no direction.
constexpr double kMinDirectionLength = 0.001;

// Angle in [0, 2pi] of the vector (u, v) into *angle (2pi only when rounding
// puts a direction just below +X there); returns 1, or 0 (angle
// not written) when the vector is shorter than kMinDirectionLength.
int ArcStartAngle(double u, double v, double* angle);

// Axis-aligned box of an arc in the plane of axes i and j (angles from i
// toward j), k being the third axis. Start, end and centre are full points;
// radius and sweep (radians, positive) describe the arc. Every component of
// min and max is written.
void ArcBounds(int i, int j, int k, int direction, const Vec3& start, const Vec3& end,
               const Vec3& centre, double radius, double sweep, Vec3& min, Vec3& max);

// Box in X and Y of the area that a tool of radius toolRadius sweeps along an
// arc of radius arcRadius (start, end and centre read in X and Y only; only
// the x and y of min and max are written). The tool disc at the start counts
// only along the radius: the move before the arc left it there. Returns 1;
// returns 0 when the start lies within kMinDirectionLength of the centre, the
// arc then having no start angle: the box is still set, to the discs of radius
// arcRadius + toolRadius about the centre and toolRadius about start and end.
int ArcToolBounds(int direction, const Vec3& start, const Vec3& end, const Vec3& centre,
                  double arcRadius, double sweep, double toolRadius, Vec3& min, Vec3& max);

// Quadrant 1 to 4 of the direction from q to p (X and Y only): [0, pi/2) is 1,
// [pi/2, pi) is 2, [pi, 3pi/2) is 3, [3pi/2, 2pi) is 4; 0 when the points lie
// closer than kMinDirectionLength.
int DirectionQuadrant(const Vec3& p, const Vec3& q);
