// The axis swing of a load: the workpiece file or STL model is turned about
// the X or Y axis (Z for STL only) through a centre while it is read.
#pragma once

#include <cstdint>

#include "geometry/vec3.h"

struct AxisSwing {
    int32_t flag = 0;                      // 1: the next load swings
    int32_t axis = 0;                      // 0 X, 1 Y, 2 Z
    Vec3 centre;                           // the point the axis runs through
    double angle = 0.0;                    // degrees
    double cosAngle = 1.0, sinAngle = 0.0; // of angle, set with it
};

extern AxisSwing gAxisSwing;

// Turns the point by the swing angle about the swing axis through the origin.
void RotatePointAboutAxis(double point[3]);
// The same about the swing axis through the swing centre.
void RotateAboutImportCentre(double point[3]);

void ResetAxisSwing();
