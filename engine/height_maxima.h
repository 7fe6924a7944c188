// Maxima of the workpiece heights over blocks of a row and over square tiles
// of the grid, so that the height queries of a run find the highest material
// over a rectangle or a stretch of a row without visiting every cell. A run
// binds the grid (every tile is measured afresh when first asked for); the
// cutter marks the tiles that a position lowered, and a marked tile is
// measured again when a query next looks at it. The answers are exactly the
// largest heights, as a scan of the cells gives them.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int kMaximaTile = 16; // cells along a side of a tile; also a row block

struct HeightMaxima {
    const float* heights = nullptr; // the grid tracked; null: none
    int nx = 0, ny = 0;
    int tilesX = 0, tilesY = 0;
    std::vector<float> blockMax; // ny * tilesX: row j over the columns of block b
    std::vector<float> tileMax;  // tilesY * tilesX
    std::vector<uint8_t> stale;  // tilesY * tilesX: 1 when cut since it was measured
    int64_t tilesMeasured = 0;   // tiles measured again (tests)
};

extern HeightMaxima gHeightMaxima;

// Tracks the grid of a run, every tile to be measured; without memory for
// the maxima nothing is tracked.
void TrackHeightMaxima(const float* heights, int nx, int ny);
// 1 when the maxima track this grid.
int HeightMaximaTrack(const float* heights, int nx, int ny);
// Marks the tiles of the cell rectangle as cut (columns and rows inclusive,
// inside the grid).
void MarkHeightMaximaCut(int firstCol, int lastCol, int firstRow, int lastRow);
// The largest height of the cells in the rectangle (inclusive, inside the
// grid, not empty) of the tracked grid. NaN heights are passed over, or with
// nanHigh make the answer +infinity.
float MaxHeightInRect(int col0, int col1, int row0, int row1, int nanHigh);
// The largest height of row's cells col0..col1 (inclusive, inside the grid),
// NaN heights as in MaxHeightInRect.
float MaxHeightInRowSpan(int row, int col0, int col1, int nanHigh);
// The largest height of block b of row (its kMaximaTile columns, fewer in
// the last block); +infinity when it holds a NaN height.
float MaxHeightOfRowBlock(int row, int block);

// Nothing tracked (tests and the cutter's reset).
void ResetHeightMaxima();
