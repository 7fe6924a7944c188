// The workpiece offset: the whole surface, or only its painted part, grown or
// shrunk along the surface normal (a ball rolled over it), horizontally (a
// flat disc) or straight up or down. The whole-grid offset runs on the offset
// pool's row slices while the calling thread shows progress, pumps messages
// and watches Esc.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

// Offset kinds.
inline constexpr int32_t kOffsetNormal = 1;     // a ball rolled over the surface
inline constexpr int32_t kOffsetUniformZ = 2;   // every height shifted by the amount
inline constexpr int32_t kOffsetHorizontal = 3; // a flat disc

// Heights at or below this carry no value (a reference model's empty cells).
inline constexpr float kNoModelHeight = -100000.0f;

struct OffsetSettings {
    float amount = 5.0f; // "OFFSET VALUE"; positive grows, negative shrinks
    int32_t kind = kOffsetNormal;
    int32_t flaggedOnly = 0; // only painted cells take part
    int32_t spreadToAll = 0; // with flaggedOnly: painted cells spread onto every cell
};

extern OffsetSettings gOffsetSettings;

// One whole-grid offset: built by OffsetGrid, released at its end. The ball
// rows hold each row distance's heights mirrored over the column distance, so
// that a window row reads them in the order of the grid row.
struct OffsetJob {
    float amount = 0.0f;
    int32_t kind = kOffsetNormal;
    int32_t radiusCells = 0;                 // n = trunc(|amount| / pitch)
    int32_t tableRows = 0;                   // row distances held: min(n, lastRow) + 1
    int32_t tableCols = 0;                   // column distances held: min(n, lastCol) + 1
    std::vector<int32_t> halfWidths;         // [row distance]: the disc's half-width in cells
    std::vector<int32_t> negativeHalfWidths; // the same, negated
    std::vector<float> ballRows; // [t * (2 * tableCols - 1) + tableCols - 1 + dc], dc signed
    float* destination = nullptr;
    const float* source = nullptr;
    int32_t nx = 0, ny = 0;
};

extern OffsetJob gOffsetJob;

// What the window thread and the offset workers share while an offset works.
struct OffsetPoolState {
    std::atomic<int32_t> stopRequest{0}; // Esc: the workers stop before their next row
    int32_t busy = 0;                    // an OffsetGrid call is running
    int32_t showProgress = 0;            // "PROGRESS BAR": the poll updates the display
    int32_t stopped = 0;                 // the last offset was stopped by Esc
};

extern OffsetPoolState gOffsetPoolState;

// Offsets source into destination (never the same array) over the current
// grid's nx, ny and pitch with the kind of gOffsetSettings. Rows that a stop
// request leaves keep the destination's previous values. 1 done (or
// stopped), 0 nothing written (amount 0 or not finite, tables out of memory,
// another offset running).
int OffsetGrid(float* destination, const float* source, float amount);
// The body of one slice: rows firstRow to endRow - 1 of gOffsetJob. threaded
// is 1 on a worker thread (progress added per row, stop request read before
// each row), 0 on the calling thread (progress stepped per cell, Esc watched).
void OffsetWorker(int32_t firstRow, int32_t endRow, int32_t threaded);
// The workpiece from its undo copy (or a temporary copy of its heights) into
// its current heights; topZ, the floor of a shrink, attributes, line numbers
// and markLevel follow. 1 done, 0 nothing changed.
int OffsetWorkpiece(float amount);
// Any height array in place through a temporary copy. 1 done, 0 unchanged.
int OffsetGridInPlace(float* heights, float amount);
// The offset spread from the painted cells of the undo copy onto the painted
// cells (Within) or onto every cell within the radius (Around), with the
// amount and kind of gOffsetSettings. 1 done, 0 nothing changed.
int OffsetWithinFlaggedCells();
int OffsetAroundFlaggedCells();
// Every cell, or every painted cell, := its undo height + the amount of
// gOffsetSettings. 1 done, 0 nothing changed.
int ShiftAllHeights();
int ShiftFlaggedHeights();

void ResetGridOffset();
