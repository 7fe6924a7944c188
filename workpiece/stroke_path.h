// The points the picking and the hand tools have applied, in program
// coordinates, with a pen-down flag each; written out as NC by the hand tools.
#pragma once

#include <cstdint>

inline constexpr int kStrokePathCapacity = 10000;

struct StrokePath {
    float points[kStrokePathCapacity][3] = {};
    uint8_t penDown[kStrokePathCapacity] = {};
    int32_t count = 0;
    int32_t lastCell[2] = {-1, -1}; // column and row of the last applied cell
};

extern StrokePath gStrokePath;

// Back to empty: no point, no last cell.
void ResetStrokePath();
