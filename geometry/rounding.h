// Rounding of doubles to integer counts (NC increments and the like).
#pragma once

#include <cstdint>

// Rounds half away from zero: 2.5 gives 3, -2.5 gives -3, 2.4999 gives 2.
// Values beyond the int32 range saturate at its ends; NaN gives 0.
int32_t RoundHalfAway(double x);
