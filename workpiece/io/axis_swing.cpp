// Rotations of the axis-swing loads.
#include "workpiece/io/axis_swing.h"

// Turns points in place by the shared swing record; the stored cosine and sine are used, not the
// angle, so a new angle has no effect until they are set too.
AxisSwing gAxisSwing;

void RotatePointAboutAxis(double point[3]) {
    const double c = gAxisSwing.cosAngle;
    const double s = gAxisSwing.sinAngle;
    // Copied first, because each case overwrites a coordinate that its second formula still needs.
    const double x = point[0], y = point[1], z = point[2];
    switch (gAxisSwing.axis) {
    case 0: // about X
        point[1] = c * y - s * z;
        point[2] = s * y + c * z;
        break;
    case 1: // about Y
        point[0] = c * x + s * z;
        point[2] = -s * x + c * z;
        break;
    default: // about Z
        point[0] = c * x - s * y;
        point[1] = s * x + c * y;
        break;
    }
}

void RotateAboutImportCentre(double point[3]) {
    const Vec3& centre = gAxisSwing.centre;
    point[0] -= centre.x;
    point[1] -= centre.y;
    point[2] -= centre.z;
    RotatePointAboutAxis(point);
    point[0] += centre.x;
    point[1] += centre.y;
    point[2] += centre.z;
}

void ResetAxisSwing() {
    gAxisSwing = AxisSwing{};
}
