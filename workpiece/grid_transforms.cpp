// The turn-over of a reversed or pressed load and the single-cell dip filter.
#include "workpiece/grid_transforms.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <new>
#include <vector>

#include "workpiece/workpiece_grid.h"

ReverseSettings gReverseSettings;

namespace {

// The turned surface's lowest point lies this far above the floor.
constexpr double kTurnOverLift = 10.0;
// Start of the highest-height search.
constexpr double kNoHeight = -999999.0;
// The dip filter: a neighbour counts when it lies this far above the floor,
// a cell is at the floor within kFloorTolerance.
constexpr double kDipNeighbourRise = 0.1;
constexpr double kFloorTolerance = 0.0001;

constexpr uint8_t kKeepPaintBits = 0x01;
constexpr uint8_t kKeepPenBits = 0x0E;
constexpr uint8_t kKeepDirectionBits = 0xF0;

uint8_t KeptAttributeBits() {
    const ReverseSettings& r = gReverseSettings;
    return uint8_t((r.keepPaint ? kKeepPaintBits : 0) | (r.keepPenColour ? kKeepPenBits : 0) |
                   (r.keepDirection ? kKeepDirectionBits : 0));
}

// Fills h(k) from its neighbours h(k - step) and h(k + step), count cells
// along one line starting at first.
void FillDipsAlong(float* h, int64_t first, int64_t step, int32_t count, double floorZ) {
    for (int32_t i = 0; i + 2 < count; ++i) {
        float* a = h + first + int64_t(i) * step;
        float* b = a + step;
        float* c = b + step;
        if (*a > floorZ + kDipNeighbourRise && std::fabs(*b - floorZ) < kFloorTolerance &&
            *c > floorZ + kDipNeighbourRise)
            *b = float((double(*a) + double(*c)) * 0.5);
    }
}

} // namespace

void TurnOverWorkpiece(int direction) {
    WorkpieceGrid& g = gWorkpieceGrid;
    if (!g.heights || !g.attributes || g.cellCount <= 0) return;
    assert(int64_t(g.nx) * g.ny == g.cellCount);
    const int64_t cells = g.cellCount;

    // 1. The highest height.
    double highest = kNoHeight;
    for (int64_t k = 0; k < cells; ++k)
        highest = std::max(highest, double(g.heights[k]));
    const float turnedBase = float(kTurnOverLift + g.origin.z + highest);

    // 2. Every cell into its mirrored place of a scratch copy.
    std::vector<float> heights;
    std::vector<uint8_t> attributes;
    try {
        heights.resize(size_t(cells));
        attributes.resize(size_t(cells));
    } catch (const std::bad_alloc&) {
        return;
    }
    const bool flipCols = direction != 2;
    const bool flipRows = direction != 1;
    const uint8_t kept = KeptAttributeBits();
    double topZ = g.topZ;
    for (int32_t row = 0; row < g.ny; ++row) {
        const int32_t toRow = flipRows ? g.lastRow - row : row;
        for (int32_t col = 0; col < g.nx; ++col) {
            const int32_t toCol = flipCols ? g.lastCol - col : col;
            const int64_t from = int64_t(row) * g.nx + col;
            const int64_t to = int64_t(toRow) * g.nx + toCol;
            const float h = turnedBase - g.heights[from];
            heights[size_t(to)] = h;
            attributes[size_t(to)] = uint8_t(g.attributes[from] & kept);
            topZ = std::max(topZ, double(h));
        }
    }

    // 3. The copy becomes the grid.
    std::copy(heights.begin(), heights.end(), g.heights);
    std::copy(attributes.begin(), attributes.end(), g.attributes);
    ClearLineNumbers();
    g.topZ = topZ;
}

void FillSingleCellDips() {
    WorkpieceGrid& g = gWorkpieceGrid;
    if (!g.heights || g.cellCount <= 0) return;
    const double floorZ = g.origin.z;
    for (int32_t row = 0; row < g.ny; ++row)
        FillDipsAlong(g.heights, int64_t(row) * g.nx, 1, g.nx, floorZ);
    for (int32_t col = 0; col < g.nx; ++col)
        FillDipsAlong(g.heights, col, g.nx, g.ny, floorZ);
}

void ResetReverseSettings() {
    gReverseSettings = ReverseSettings{};
}
