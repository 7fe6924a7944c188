// Row-block and tile maxima of the workpiece heights, measured lazily: a
// tile is measured when a query needs it and was cut since, so a position
// costs the cutter a few flag stores and a query pays only for the tiles it
// reads.
#include "engine/height_maxima.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

HeightMaxima gHeightMaxima;

namespace {

constexpr float kBelowAll = -std::numeric_limits<float>::infinity();
// The maximum of a block or tile that holds a NaN height.
constexpr float kHoldsNaN = std::numeric_limits<float>::infinity();

// The larger of m and h as the height queries take it: a NaN height is
// passed over.
inline float Larger(float m, float h) {
    return m < h ? h : m;
}

// Measures tile (tx, ty) again: the block maxima of its rows and its own.
void MeasureTile(int tx, int ty) {
    HeightMaxima& m = gHeightMaxima;
    const int col0 = tx * kMaximaTile, col1 = std::min(m.nx, col0 + kMaximaTile);
    const int row0 = ty * kMaximaTile, row1 = std::min(m.ny, row0 + kMaximaTile);
    float tile = kBelowAll;
    for (int j = row0; j < row1; ++j) {
        const float* row = m.heights + size_t(j) * size_t(m.nx);
        float block = kBelowAll;
        bool nan = false;
        for (int i = col0; i < col1; ++i) {
            block = Larger(block, row[i]);
            nan |= std::isnan(row[i]);
        }
        if (nan) block = kHoldsNaN;
        m.blockMax[size_t(j) * size_t(m.tilesX) + size_t(tx)] = block;
        tile = Larger(tile, block);
    }
    const size_t t = size_t(ty) * size_t(m.tilesX) + size_t(tx);
    m.tileMax[t] = tile;
    m.stale[t] = 0;
    ++m.tilesMeasured;
}

inline void Freshen(int tx, int ty) {
    HeightMaxima& m = gHeightMaxima;
    if (m.stale[size_t(ty) * size_t(m.tilesX) + size_t(tx)]) MeasureTile(tx, ty);
}

float ScanCells(int row, int col0, int col1, int nanHigh) {
    const HeightMaxima& m = gHeightMaxima;
    const float* h = m.heights + size_t(row) * size_t(m.nx);
    float best = kBelowAll;
    for (int i = col0; i <= col1; ++i) {
        if (nanHigh && std::isnan(h[i])) return kHoldsNaN;
        best = Larger(best, h[i]);
    }
    return best;
}

// A block's maximum; a block marked for a NaN is scanned unless NaN counts
// as high.
float BlockValue(int row, int block, int nanHigh) {
    const float v = MaxHeightOfRowBlock(row, block);
    if (v != kHoldsNaN || nanHigh) return v;
    const int col0 = block * kMaximaTile;
    return ScanCells(row, col0, std::min(gHeightMaxima.nx, col0 + kMaximaTile) - 1, 0);
}

} // namespace

void TrackHeightMaxima(const float* heights, int nx, int ny) {
    ResetHeightMaxima();
    if (heights == nullptr || nx <= 0 || ny <= 0) return;
    HeightMaxima& m = gHeightMaxima;
    const int tilesX = (nx + kMaximaTile - 1) / kMaximaTile;
    const int tilesY = (ny + kMaximaTile - 1) / kMaximaTile;
    try {
        m.blockMax.assign(size_t(ny) * size_t(tilesX), kBelowAll);
        m.tileMax.assign(size_t(tilesY) * size_t(tilesX), kBelowAll);
        m.stale.assign(size_t(tilesY) * size_t(tilesX), 1);
    } catch (...) {
        ResetHeightMaxima();
        return;
    }
    m.heights = heights;
    m.nx = nx;
    m.ny = ny;
    m.tilesX = tilesX;
    m.tilesY = tilesY;
}

int HeightMaximaTrack(const float* heights, int nx, int ny) {
    const HeightMaxima& m = gHeightMaxima;
    return m.heights != nullptr && m.heights == heights && m.nx == nx && m.ny == ny;
}

void MarkHeightMaximaCut(int firstCol, int lastCol, int firstRow, int lastRow) {
    HeightMaxima& m = gHeightMaxima;
    if (m.heights == nullptr) return;
    assert(firstCol >= 0 && lastCol < m.nx && firstRow >= 0 && lastRow < m.ny);
    const int tx0 = firstCol / kMaximaTile, tx1 = lastCol / kMaximaTile;
    for (int ty = firstRow / kMaximaTile; ty <= lastRow / kMaximaTile; ++ty) {
        uint8_t* row = m.stale.data() + size_t(ty) * size_t(m.tilesX);
        std::fill(row + tx0, row + tx1 + 1, uint8_t(1));
    }
}

float MaxHeightOfRowBlock(int row, int block) {
    const HeightMaxima& m = gHeightMaxima;
    assert(row >= 0 && row < m.ny && block >= 0 && block < m.tilesX);
    Freshen(block, row / kMaximaTile);
    return m.blockMax[size_t(row) * size_t(m.tilesX) + size_t(block)];
}

float MaxHeightInRowSpan(int row, int col0, int col1, int nanHigh) {
    const int b0 = col0 / kMaximaTile, b1 = col1 / kMaximaTile;
    if (b1 - b0 < 2) return ScanCells(row, col0, col1, nanHigh);
    // The ends cell by cell, the whole blocks between by their maxima.
    float best = Larger(ScanCells(row, col0, (b0 + 1) * kMaximaTile - 1, nanHigh),
                        ScanCells(row, b1 * kMaximaTile, col1, nanHigh));
    for (int b = b0 + 1; b < b1; ++b)
        best = Larger(best, BlockValue(row, b, nanHigh));
    return best;
}

float MaxHeightInRect(int col0, int col1, int row0, int row1, int nanHigh) {
    const HeightMaxima& m = gHeightMaxima;
    assert(col0 >= 0 && col1 < m.nx && row0 >= 0 && row1 < m.ny && col0 <= col1 && row0 <= row1);
    // Whole tiles by their maxima; the rows of tiles the rectangle cuts
    // across, row by row.
    const int tx0 = (col0 + kMaximaTile - 1) / kMaximaTile; // first whole tile column
    // The last whole tile column; the grid's last tile may be narrower.
    const int tx1 = col1 == m.nx - 1 ? m.tilesX - 1 : (col1 + 1) / kMaximaTile - 1;
    float best = kBelowAll;
    int j = row0;
    while (j <= row1) {
        const int ty = j / kMaximaTile;
        const int tileEnd = std::min(m.ny - 1, (ty + 1) * kMaximaTile - 1);
        const bool wholeRows = j == ty * kMaximaTile && tileEnd <= row1;
        if (!wholeRows || tx0 > tx1) {
            const int end = std::min(row1, tileEnd);
            for (; j <= end; ++j)
                best = Larger(best, MaxHeightInRowSpan(j, col0, col1, nanHigh));
            continue;
        }
        for (int tx = tx0; tx <= tx1; ++tx) {
            Freshen(tx, ty);
            const float v = m.tileMax[size_t(ty) * size_t(m.tilesX) + size_t(tx)];
            if (v != kHoldsNaN || nanHigh) {
                best = Larger(best, v);
                continue;
            }
            for (int r = j; r <= tileEnd; ++r)
                best = Larger(best, BlockValue(r, tx, 0));
        }
        for (; j <= tileEnd; ++j) {
            if (col0 < tx0 * kMaximaTile)
                best = Larger(best, ScanCells(j, col0, tx0 * kMaximaTile - 1, nanHigh));
            if (col1 > std::min(m.nx, (tx1 + 1) * kMaximaTile) - 1)
                best = Larger(best, ScanCells(j, (tx1 + 1) * kMaximaTile, col1, nanHigh));
        }
    }
    return best;
}

void ResetHeightMaxima() {
    HeightMaxima& m = gHeightMaxima;
    m.heights = nullptr;
    m.nx = m.ny = m.tilesX = m.tilesY = 0;
    std::vector<float>().swap(m.blockMax);
    std::vector<float>().swap(m.tileMax);
    std::vector<uint8_t>().swap(m.stale);
    m.tilesMeasured = 0;
}
