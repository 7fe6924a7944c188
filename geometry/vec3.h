// Vec3: three doubles, the point and vector type of the whole system.
#pragma once

struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};
