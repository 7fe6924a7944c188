// Whole-grid transforms run by the workpiece loads: the turn-over of a
// reversed or pressed load, with its settings, and the filter that fills
// single-cell dips left between the facets of a rasterised model.
#pragma once

#include <cstdint>

// The reverse/press load: its flag and the turn-over's direction and keeps.
struct ReverseSettings {
    int32_t flag = 0;          // 1: the next load is turned over
    int32_t direction = 1;     // 1 columns reversed (X), 2 rows (Y), other values both
    int32_t keepPaint = 0;     // keep attribute bit 0
    int32_t keepPenColour = 0; // keep bits 1-3
    int32_t keepDirection = 0; // keep bits 4-7
};

extern ReverseSettings gReverseSettings;

// Turns the workpiece over: cell (row, col) moves to the mirrored place of
// the direction and its height h becomes (highest + floor + 10) - h, so the
// old top lands 10 above the floor. Attributes keep the groups that
// gReverseSettings keeps; line numbers become 0; topZ rises to the highest
// new height. Nothing changes when the scratch copy cannot be made.
void TurnOverWorkpiece(int direction);

// A floor cell between two cells more than 0.1 above the floor takes their
// mean: along X over every row, then along Y over every column; a filled
// cell counts for the next test.
void FillSingleCellDips();

void ResetReverseSettings();
