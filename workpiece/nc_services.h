// What the workpiece model uses of the NC interpreter's records. Declared
// here, below the core; defined in nc/.
#pragma once

#include "geometry/vec3.h"

// Offset from program coordinates to workpiece coordinates.
extern Vec3 gTotalWorkOffset;
