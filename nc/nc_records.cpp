// The interpreter's process-wide records.
#include "workpiece/nc_services.h"

Vec3 gTotalWorkOffset;
