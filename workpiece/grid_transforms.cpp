// The whole-grid transforms: thinning, the XYZ cut and crop, quarter turns
// and mirrors, moves, the turn-over of a reversed or pressed load, the
// single-cell dip filter and the removed volume. The edits that read the
// saved state take the undo copy, or a copy of the current arrays when the
// undo copy does not hold it.
#include "workpiece/grid_transforms.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "workpiece/display_services.h"
#include "workpiece/workpiece_grid.h"

ReverseSettings gReverseSettings;
XyzCutSettings gXyzCutSettings;
MoveSettings gMoveSettings;
int32_t gRotateMirrorKind = kRotatePlus90;
double gRemovedVolume = 0.0;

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

// Start of the highest-height search of a crop.
constexpr double kCropLowest = -9999999.0;
// A crop corner this close below a grid line (in pitches) still takes it.
constexpr double kCropLineSnap = 0.1;

bool GridReady() {
    const WorkpieceGrid& g = gWorkpieceGrid;
    return g.heights && g.attributes && g.cellCount > 0 && g.nx >= 2 && g.ny >= 2 &&
           int64_t(g.nx) * g.ny == g.cellCount;
}

// The saved heights and attributes when the undo copy holds the current
// grid's size, else nullptr.
const float* SavedHeights() {
    const WorkpieceGrid& g = gWorkpieceGrid;
    const UndoSnapshot& s = gUndoSnapshot;
    if (!g.keepUndo || !s.valid || s.nx != g.nx || s.ny != g.ny) return nullptr;
    return g.heights == g.heightsA ? g.heightsB : g.heightsA;
}

const uint8_t* SavedAttributes() {
    const WorkpieceGrid& g = gWorkpieceGrid;
    const UndoSnapshot& s = gUndoSnapshot;
    if (!g.keepUndo || !s.valid || s.nx != g.nx || s.ny != g.ny) return nullptr;
    return g.attributes == g.attributesA ? g.attributesB : g.attributesA;
}

void ClearCell(int64_t k) {
    WorkpieceGrid& g = gWorkpieceGrid;
    g.attributes[k] = 0;
    if (g.keepLineNumbers && g.lineNumbers) g.lineNumbers[k] = 0;
}

// -0.0 from a negated zero reads as 0.
double Unsigned0(double v) {
    return v + 0.0;
}

// The Z cut of every cell by gXyzCutSettings, with F the floor before it.
void CutToZRange() {
    WorkpieceGrid& g = gWorkpieceGrid;
    const XyzCutSettings& c = gXyzCutSettings;
    const float upper = c.upperZ, lower = c.lowerZ;
    const float floorZ = float(g.origin.z);
    bool anyKept = false;
    for (int64_t k = 0; k < g.cellCount; ++k) {
        const float h = g.heights[k];
        float v = h;
        if (c.cutAboveToFloor ? h >= upper : h > upper)
            v = c.cutAboveToFloor ? floorZ : upper;
        else if (c.floorCellsToLower && h == floorZ)
            v = lower;
        else if (h < lower)
            v = lower;
        if (v != h) {
            g.heights[k] = v;
            ClearCell(k);
        } else {
            anyKept = true;
        }
    }
    if (!anyKept) g.markLevel = 0;
    g.topZ = double(upper);
    g.origin.z = double(lower);
    g.surfaceState = 2;
}

// The row arrays' first and last index of a crop along one axis, clamped.
void CropSpan(double from, double to, double origin, double pitch, int32_t last, int32_t* first,
              int32_t* end) {
    const double a = std::trunc((from - origin) / pitch + kCropLineSnap);
    const double b = std::trunc((to - origin) / pitch + kCropLineSnap);
    *first = int32_t(std::clamp(a, 0.0, double(last)));
    *end = int32_t(std::clamp(b, 0.0, double(last)));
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

int CoarsenGrid(int k, int addXEdge, int addYEdge) {
    WorkpieceGrid& g = gWorkpieceGrid;
    if (k < 1 || !GridReady()) return 0;

    // 1-2. The pitch and the new counts, with an edge row or column kept.
    const int32_t oldNx = g.nx;
    int32_t ny = g.lastRow / k + 1;
    if (addYEdge && k * (g.lastRow / k) < g.lastRow) ++ny;
    int32_t nx = g.lastCol / k + 1;
    if (addXEdge && k * (g.lastCol / k) < g.lastCol) ++nx;

    // 3. Compacted in place: a new index never exceeds its old one.
    for (int32_t r = 0; r < ny; ++r) {
        const int32_t oldRow = std::min(r * k, g.lastRow);
        for (int32_t c = 0; c < nx; ++c) {
            const int32_t oldCol = std::min(c * k, g.lastCol);
            const int64_t from = int64_t(oldRow) * oldNx + oldCol;
            const int64_t to = int64_t(r) * nx + c;
            assert(to <= from);
            g.heights[to] = g.heights[from];
            g.attributes[to] = g.attributes[from];
            if (g.keepLineNumbers && g.lineNumbers) g.lineNumbers[to] = g.lineNumbers[from];
        }
    }

    // 4. The new sizes.
    g.pitch *= k;
    g.cellArea = g.pitch * g.pitch;
    g.nx = nx;
    g.ny = ny;
    g.lastCol = nx - 1;
    g.lastRow = ny - 1;
    g.cellCount = nx * ny;
    g.gridMax[0] = g.origin.x + double(g.lastCol) * g.pitch;
    g.gridMax[1] = g.origin.y + double(g.lastRow) * g.pitch;
    FillGridCoords();
    return 1;
}

void ClampHeightsToRange() {
    if (!GridReady()) return;
    CutToZRange();
}

int CropWorkpiece(double xmin, double ymin, double xmax, double ymax) {
    WorkpieceGrid& g = gWorkpieceGrid;
    if (!GridReady() || !(g.pitch > 0.0)) return 0;

    // 2. The rectangle, clamped to the grid, in rows and columns.
    xmin = std::clamp(xmin, g.origin.x, g.gridMax[0]);
    xmax = std::clamp(xmax, g.origin.x, g.gridMax[0]);
    ymin = std::clamp(ymin, g.origin.y, g.gridMax[1]);
    ymax = std::clamp(ymax, g.origin.y, g.gridMax[1]);
    int32_t col0 = 0, col1 = 0, row0 = 0, row1 = 0;
    CropSpan(xmin, xmax, g.origin.x, g.pitch, g.lastCol, &col0, &col1);
    CropSpan(ymin, ymax, g.origin.y, g.pitch, g.lastRow, &row0, &row1);
    const int32_t nx = col1 - col0 + 1, ny = row1 - row0 + 1;
    if (nx < 2 || ny < 2) return 0;

    // 3. The view keeps looking at the same place.
    if (col0 > 0) ShiftViewCentre(-(xmin - g.origin.x), 0.0);
    if (row0 > 0) ShiftViewCentre(0.0, -(ymin - g.origin.y));

    // 1, 4. The rows of the rectangle from the undo copy (or the current
    // arrays, compacted in place) with the new row length.
    const float* heights = SavedHeights();
    const uint8_t* attributes = SavedAttributes();
    if (!heights || !attributes) {
        heights = g.heights;
        attributes = g.attributes;
    }
    for (int32_t r = 0; r < ny; ++r) {
        const int64_t from = int64_t(row0 + r) * g.nx + col0;
        const int64_t to = int64_t(r) * nx;
        std::memmove(g.heights + to, heights + from, size_t(nx) * sizeof(float));
        std::memmove(g.attributes + to, attributes + from, size_t(nx));
        if (g.keepLineNumbers && g.lineNumbers)
            std::memmove(g.lineNumbers + to, g.lineNumbers + from, size_t(nx) * sizeof(int32_t));
    }

    // 5. The new placement and sizes.
    g.origin.x = g.boxMin.x = xmin;
    g.origin.y = g.boxMin.y = ymin;
    g.gridMax[0] = xmax;
    g.gridMax[1] = ymax;
    g.nx = nx;
    g.ny = ny;
    g.cellCount = nx * ny;
    g.lastCol = nx - 1;
    g.lastRow = ny - 1;
    g.surfaceState = 2;

    // 6. The top, and the Z range when anything lies outside it.
    double top = kCropLowest;
    for (int64_t k = 0; k < g.cellCount; ++k)
        top = std::max(top, double(g.heights[k]));
    g.topZ = top;
    const XyzCutSettings& c = gXyzCutSettings;
    const bool withinTop =
        top <= double(c.upperZ) && !(c.cutAboveToFloor && top == double(c.upperZ));
    if (withinTop && g.origin.z == double(c.lowerZ)) return 1;
    CutToZRange();
    return 1;
}

int RotateMirrorGrid(int kind) {
    WorkpieceGrid& g = gWorkpieceGrid;
    if (kind < kRotatePlus90 || kind > kMirrorY || !GridReady()) return 0;
    const bool quarter = kind == kRotatePlus90 || kind == kRotateMinus90;
    const int32_t nx = quarter ? g.ny : g.nx;
    const int32_t ny = quarter ? g.nx : g.ny;

    // The source: the undo copy, or a copy of the current arrays.
    const float* heights = SavedHeights();
    const uint8_t* attributes = SavedAttributes();
    std::vector<float> heightCopy;
    std::vector<uint8_t> attributeCopy;
    if (!heights || !attributes) {
        try {
            heightCopy.assign(g.heights, g.heights + g.cellCount);
            attributeCopy.assign(g.attributes, g.attributes + g.cellCount);
        } catch (const std::bad_alloc&) {
            return 0;
        }
        heights = heightCopy.data();
        attributes = attributeCopy.data();
    }
    // A quarter turn needs the row arrays of the other axis.
    if (quarter && !GrowLineArrays(nx, ny)) return 0;

    // Every old cell (row i, column j) into its new place.
    const int32_t oldNx = g.nx, lastCol = g.lastCol, lastRow = g.lastRow;
    for (int32_t i = 0; i < g.ny; ++i) {
        for (int32_t j = 0; j < oldNx; ++j) {
            int32_t row = i, col = j;
            switch (kind) {
            case kRotatePlus90:
                row = j;
                col = lastRow - i;
                break;
            case kRotate180:
                row = lastRow - i;
                col = lastCol - j;
                break;
            case kRotateMinus90:
                row = lastCol - j;
                col = i;
                break;
            case kMirrorX:
                col = lastCol - j;
                break;
            default: // kMirrorY
                row = lastRow - i;
                break;
            }
            const int64_t from = int64_t(i) * oldNx + j;
            const int64_t to = int64_t(row) * nx + col;
            g.heights[to] = heights[from];
            g.attributes[to] = attributes[from];
        }
    }

    // The new box minimum is the origin; the sizes follow the turn.
    const double oldOriginX = g.origin.x, oldOriginY = g.origin.y;
    const double oldMaxX = g.gridMax[0], oldMaxY = g.gridMax[1];
    double x = oldOriginX, y = oldOriginY;
    switch (kind) {
    case kRotatePlus90:
        x = -oldMaxY;
        y = oldOriginX;
        break;
    case kRotate180:
        x = -oldMaxX;
        y = -oldMaxY;
        break;
    case kRotateMinus90:
        x = oldOriginY;
        y = -oldMaxX;
        break;
    case kMirrorX:
        x = -oldMaxX;
        break;
    default:
        y = -oldMaxY;
        break;
    }
    g.origin.x = g.boxMin.x = Unsigned0(x);
    g.origin.y = g.boxMin.y = Unsigned0(y);
    g.nx = nx;
    g.ny = ny;
    g.lastCol = nx - 1;
    g.lastRow = ny - 1;
    g.gridMax[0] = g.boxMax.x = g.origin.x + double(g.lastCol) * g.pitch;
    g.gridMax[1] = g.boxMax.y = g.origin.y + double(g.lastRow) * g.pitch;
    ClearLineNumbers();
    return 1;
}

int MoveWorkpiece() {
    WorkpieceGrid& g = gWorkpieceGrid;
    if (!GridReady()) return 0;
    const MoveSettings& m = gMoveSettings;
    const float* source = SavedHeights();
    if (!source) source = g.heights;

    // 1-2. The origin, the box and the shift in Z.
    double dz = 0.0;
    if (m.mode == kMoveRelative) {
        g.boxMin = Vec3{g.origin.x + m.delta.x, g.origin.y + m.delta.y, g.origin.z + m.delta.z};
        dz = m.delta.z;
    } else {
        dz = m.newOrigin.z - g.origin.z;
        g.boxMin = m.newOrigin;
    }
    g.origin = g.boxMin;
    g.topZ += dz;
    g.boxMax.z = g.topZ;
    for (int64_t k = 0; k < g.cellCount; ++k)
        g.heights[k] = float(double(source[k]) + dz);

    // 3. The far corner; attributes and line numbers stay.
    g.gridMax[0] = g.boxMax.x = g.origin.x + double(g.lastCol) * g.pitch;
    g.gridMax[1] = g.boxMax.y = g.origin.y + double(g.lastRow) * g.pitch;
    return 1;
}

void ComputeRemovedVolume() {
    const WorkpieceGrid& g = gWorkpieceGrid;
    gRemovedVolume = 0.0;
    const float* saved = GridReady() ? SavedHeights() : nullptr;
    if (!saved) return;
    double sum = 0.0;
    for (int32_t row = 0; row < g.ny; ++row) {
        const double wr = (row == 0 || row == g.lastRow) ? 0.5 : 1.0;
        for (int32_t col = 0; col < g.nx; ++col) {
            const double wc = (col == 0 || col == g.lastCol) ? 0.5 : 1.0;
            const int64_t k = int64_t(row) * g.nx + col;
            sum += (double(g.heights[k]) - double(saved[k])) * wr * wc;
        }
    }
    gRemovedVolume = sum * g.cellArea;
}

void ResetReverseSettings() {
    gReverseSettings = ReverseSettings{};
}

void ResetGridTransforms() {
    gXyzCutSettings = XyzCutSettings{};
    gMoveSettings = MoveSettings{};
    gRotateMirrorKind = kRotatePlus90;
    gRemovedVolume = 0.0;
}
