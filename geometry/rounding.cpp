// Rounding half away from zero into int32.
#include "geometry/rounding.h"

#include <cmath>
#include <limits>

int32_t RoundHalfAway(double x) {
    if (std::isnan(x)) return 0;
    // std::round is exact where truncating x + 0.5 is not (0.49999999999999994
    // plus 0.5 rounds up to 1.0 before the truncation).
    const double r = std::round(x);
    if (r >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (r <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}
