// The workpiece grid's arrays and its whole-grid services: the growth rule of
// the per-cell and per-line arrays (heap memory, or shared blocks for the A
// copies and line numbers in share mode), the memory count, the undo copy, the
// clears and the set-up after a definition or load.
#include "workpiece/workpiece_grid.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "platform/system_info.h"
#include "workpiece/display_services.h"
#include "workpiece/nc_services.h"
#include "workpiece/shell_services.h"

WorkpieceGrid gWorkpieceGrid;
UndoSnapshot gUndoSnapshot;
int gGridAllocFailCountdown = -1;
int64_t gGridAvailableMemoryOverride = -1;

namespace {

constexpr int32_t kMinGridPoints = 2;
// The display's polygon list holds at least this many points (plus kPolygonSpare).
constexpr int64_t kPolygonMinimum = 300;
constexpr int64_t kPolygonSpare = 3;
constexpr int64_t kSidePointSpare = 2; // side outlines hold nx + 2 and ny + 2 points

// Suffixes of the shared blocks after the share name.
constexpr const char* kShareHeightsSuffix = "_TOP";
constexpr const char* kShareAttributesSuffix = "_TOPC";
constexpr const char* kShareLineNumbersSuffix = "_TOPN";

// One tick of the test countdown; false when this allocation is to fail.
bool AllocationAllowed() {
    if (gGridAllocFailCountdown < 0) return true;
    if (gGridAllocFailCountdown == 0) {
        gGridAllocFailCountdown = -1;
        return false;
    }
    --gGridAllocFailCountdown;
    return true;
}

// Every heap array of the grid comes from here: nullptr when memory is short.
template <typename T> T* NewArray(int64_t count) {
    assert(count > 0);
    if (!AllocationAllowed()) return nullptr;
    return new (std::nothrow) T[size_t(count)];
}

template <typename T> void DeleteArray(T*& array) {
    delete[] array;
    array = nullptr;
}

// Maps one shared A array; nullptr on failure with the reason in shareError.
template <typename T> T* MapSharedArray(const char* suffix, int64_t count, SharedBlock& block) {
    WorkpieceGrid& g = gWorkpieceGrid;
    const std::string name = g.shareName + suffix;
    if (!AllocationAllowed()) {
        g.shareError = "Shared memory \"" + name + "\": mapping refused (test)";
        return nullptr;
    }
    std::string error;
    if (OpenSharedBlock(name, size_t(count) * sizeof(T), block, &error) != 1) {
        g.shareError = error;
        return nullptr;
    }
    return static_cast<T*>(block.data);
}

// Bytes of the grid arrays for these sizes (the memory count's rule).
uint64_t GridArrayBytes(int64_t nx, int64_t ny, int64_t cells, bool undo, bool lines) {
    uint64_t ux = uint64_t(std::max<int64_t>(nx, 0));
    uint64_t uy = uint64_t(std::max<int64_t>(ny, 0));
    uint64_t uc = uint64_t(std::max<int64_t>(cells, 0));
    uint64_t m = std::max(ux, uy);
    uint64_t bytes = 8 * uy + 9 * uc + 8 * m + 12 * ux +
                     8 * std::max<uint64_t>(uint64_t(kPolygonMinimum), m) + 56;
    if (undo) bytes += 5 * uc;
    if (lines) bytes += 4 * uc;
    return bytes;
}

// The one check before any allocation: nx and ny from outside input must be
// at least 2, give the recorded cell count within int32, and a byte total
// that fits size_t.
bool GridSizeFits(const WorkpieceGrid& g) {
    if (g.nx < kMinGridPoints || g.ny < kMinGridPoints) return false;
    int64_t cells = int64_t(g.nx) * int64_t(g.ny);
    if (cells > std::numeric_limits<int32_t>::max() || cells != g.cellCount) return false;
    uint64_t bytes = GridArrayBytes(g.nx, g.ny, cells, true, true);
    if constexpr (sizeof(size_t) < sizeof(uint64_t)) {
        if (bytes > std::numeric_limits<size_t>::max()) return false;
    }
    (void)bytes;
    return GridFitsInMemory(g.nx, g.ny) != 0;
}

// Releases an A array or the line numbers: a shared block when it is mapped,
// else heap memory.
template <typename T> void ReleaseMaybeShared(T*& array, SharedBlock& block) {
    if (block.data) {
        CloseSharedBlock(block);
        array = nullptr;
    } else {
        DeleteArray(array);
    }
}

// Whether the cell count outgrows the recorded capacity (counted in 64 bits).
bool CellsOutgrowCapacity(const WorkpieceGrid& g) {
    return uint64_t(uint32_t(g.capacityNx)) * uint64_t(uint32_t(g.capacityNy)) <
           uint64_t(uint32_t(g.nx)) * uint64_t(uint32_t(g.ny));
}

// The per-cell arrays; the optional ones are released when they exist, whatever
// the data-level flags say now.
void ReleaseCellArrays() {
    WorkpieceGrid& g = gWorkpieceGrid;
    ReleaseMaybeShared(g.lineNumbers, g.sharedLineNumbers);
    DeleteArray(g.attributesB);
    DeleteArray(g.heightsB);
    ReleaseMaybeShared(g.attributesA, g.sharedAttributes);
    ReleaseMaybeShared(g.heightsA, g.sharedHeights);
    g.heights = nullptr;
    g.attributes = nullptr;
    DeleteArray(gGridScreenPoints.points);
    gGridScreenPoints.capacity = 0;
}

void ReleaseRowArrays() {
    DeleteArray(gWorkpieceGrid.FileRowBuffer);
    DeleteArray(gGridScreenPoints.sideX);
}

void ReleasePolygonPoints() {
    DeleteArray(gViewPolygonPoints.points);
    gViewPolygonPoints.capacity = 0;
}

void ReleaseAllGridArrays() {
    ReleaseCellArrays();
    ReleaseRowArrays();
    DeleteArray(gGridScreenPoints.sideY);
    DeleteArray(gWorkpieceGrid.gridCoords);
    ReleasePolygonPoints();
}

// Steps 2-6 of AllocGridArrays; false as soon as one array cannot be had.
bool AllocateNeededArrays(bool fresh) {
    WorkpieceGrid& g = gWorkpieceGrid;
    const int64_t m = std::max(g.nx, g.ny);
    const int64_t capM = std::max(g.capacityNx, g.capacityNy);
    const int64_t cells = g.cellCount;
    const bool cellsGrow = CellsOutgrowCapacity(g);

    // 2. The display's polygon list, only past its minimum size.
    if (fresh || (capM < m && m > kPolygonMinimum)) {
        int64_t count = std::max(kPolygonMinimum, m) + kPolygonSpare;
        gViewPolygonPoints.points = NewArray<ScreenPoint32>(count);
        if (!gViewPolygonPoints.points) return false;
        gViewPolygonPoints.capacity = count;
    }
    // 3. Grid line offsets.
    if (fresh || capM < m) {
        g.gridCoords = NewArray<double>(m);
        if (!g.gridCoords) return false;
    }
    // 4. The per-cell arrays.
    if (fresh || cellsGrow) {
        gGridScreenPoints.points = NewArray<int16_t>(2 * cells);
        if (!gGridScreenPoints.points) return false;
        gGridScreenPoints.capacity = cells;
        g.heightsA = g.shareMode
                         ? MapSharedArray<float>(kShareHeightsSuffix, cells, g.sharedHeights)
                         : NewArray<float>(cells);
        if (!g.heightsA) return false;
        g.attributesA =
            g.shareMode ? MapSharedArray<uint8_t>(kShareAttributesSuffix, cells, g.sharedAttributes)
                        : NewArray<uint8_t>(cells);
        if (!g.attributesA) return false;
        g.heights = g.heightsA;
        g.attributes = g.attributesA;
        if (g.keepUndo) {
            g.heightsB = NewArray<float>(cells);
            if (!g.heightsB) return false;
            g.attributesB = NewArray<uint8_t>(cells);
            if (!g.attributesB) return false;
        }
        if (g.keepLineNumbers) {
            g.lineNumbers = g.shareMode ? MapSharedArray<int32_t>(kShareLineNumbersSuffix, cells,
                                                                  g.sharedLineNumbers)
                                        : NewArray<int32_t>(cells);
            if (!g.lineNumbers) return false;
        }
    }
    // 5. Row scratch and the X side outline.
    if (fresh || g.capacityNx < g.nx) {
        g.FileRowBuffer = NewArray<int32_t>(g.nx);
        if (!g.FileRowBuffer) return false;
        gGridScreenPoints.sideX = NewArray<ScreenPoint32>(int64_t(g.nx) + kSidePointSpare);
        if (!gGridScreenPoints.sideX) return false;
    }
    // 6. The Y side outline.
    if (fresh || g.capacityNy < g.ny) {
        gGridScreenPoints.sideY = NewArray<ScreenPoint32>(int64_t(g.ny) + kSidePointSpare);
        if (!gGridScreenPoints.sideY) return false;
    }
    return true;
}

// The buffers of the letter that is not current; nullptr when they do not exist.
float* OtherHeights() {
    WorkpieceGrid& g = gWorkpieceGrid;
    return g.heights == g.heightsA ? g.heightsB : g.heightsA;
}

uint8_t* OtherAttributes() {
    WorkpieceGrid& g = gWorkpieceGrid;
    return g.attributes == g.attributesA ? g.attributesB : g.attributesA;
}

} // namespace

int GridFitsInMemory(int64_t nx, int64_t ny) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    uint64_t available = 0;
    if (gGridAvailableMemoryOverride >= 0) {
        available = uint64_t(gGridAvailableMemoryOverride);
    } else if (!QueryAvailableMemory(available)) {
        return 1;
    }
    // What the grid holds now is released before the new arrays are taken.
    uint64_t held = 0;
    if (g.arraysAllocated)
        held = GridArrayBytes(g.capacityNx, g.capacityNy, int64_t(g.capacityNx) * g.capacityNy,
                              g.heightsB != nullptr, g.lineNumbers != nullptr);
    const uint64_t needed =
        GridArrayBytes(nx, ny, nx * ny, g.keepUndo != 0, g.keepLineNumbers != 0);
    return needed <= available + held ? 1 : 0;
}

int AllocGridArrays(int fillCoords) {
    WorkpieceGrid& g = gWorkpieceGrid;
    g.shareError.clear();
    if (!GridSizeFits(g)) {
        FreeGridArrays();
        return 0;
    }
    const bool fresh = g.arraysAllocated == 0;
    const bool anyGrowth = g.capacityNx < g.nx || g.capacityNy < g.ny || CellsOutgrowCapacity(g);

    // 1. Release what is too small (everything left over when fresh).
    if (fresh) {
        ReleaseAllGridArrays();
    } else {
        FreeUndersizedGridArrays();
    }
    // Reallocated buffers no longer hold the saved undo state, nor does their
    // size fit it any more.
    if (fresh || anyGrowth) gUndoSnapshot.valid = 0;

    if (!AllocateNeededArrays(fresh)) {
        FreeGridArrays();
        return 0;
    }

    // 7. The capacity follows the last size, also when nothing was reallocated.
    g.capacityNx = g.nx;
    g.capacityNy = g.ny;

    // 8. Grid line offsets.
    if (fillCoords) FillGridCoords();
    return 1;
}

void FillGridCoords() {
    WorkpieceGrid& g = gWorkpieceGrid;
    if (!g.gridCoords) return;
    const int64_t m = std::max(g.nx, g.ny);
    for (int64_t k = 0; k < m; ++k)
        g.gridCoords[k] = double(k) * g.pitch;
}

int GrowLineArrays(int32_t nx, int32_t ny) {
    WorkpieceGrid& g = gWorkpieceGrid;
    if (nx < kMinGridPoints || ny < kMinGridPoints || int64_t(nx) * ny != g.cellCount) return 0;
    const bool growX = g.capacityNx < nx;
    const bool growY = g.capacityNy < ny;
    int32_t* rowBuffer = growX ? NewArray<int32_t>(nx) : nullptr;
    ScreenPoint32* sideX = growX ? NewArray<ScreenPoint32>(int64_t(nx) + kSidePointSpare) : nullptr;
    ScreenPoint32* sideY = growY ? NewArray<ScreenPoint32>(int64_t(ny) + kSidePointSpare) : nullptr;
    if ((growX && (!rowBuffer || !sideX)) || (growY && !sideY)) {
        DeleteArray(rowBuffer);
        DeleteArray(sideX);
        DeleteArray(sideY);
        return 0;
    }
    if (growX) {
        ReleaseRowArrays();
        g.FileRowBuffer = rowBuffer;
        gGridScreenPoints.sideX = sideX;
    }
    if (growY) {
        DeleteArray(gGridScreenPoints.sideY);
        gGridScreenPoints.sideY = sideY;
    }
    g.capacityNx = nx;
    g.capacityNy = ny;
    return 1;
}

void FreeUndersizedGridArrays() {
    WorkpieceGrid& g = gWorkpieceGrid;
    const int64_t m = std::max(g.nx, g.ny);
    const int64_t capM = std::max(g.capacityNx, g.capacityNy);
    if (g.capacityNy < g.ny) DeleteArray(gGridScreenPoints.sideY);
    if (g.capacityNx < g.nx) ReleaseRowArrays();
    if (CellsOutgrowCapacity(g)) ReleaseCellArrays();
    if (capM < m) {
        DeleteArray(g.gridCoords);
        if (m > kPolygonMinimum) ReleasePolygonPoints();
    }
}

void FreeGridArrays() {
    WorkpieceGrid& g = gWorkpieceGrid;
    ReleaseAllGridArrays();
    g.surfaceState = 0;
    g.arraysAllocated = 0;
    g.capacityNx = 0;
    g.capacityNy = 0;
    gUndoSnapshot.valid = 0;
}

uint64_t CountGridMemoryBytes() {
    const WorkpieceGrid& g = gWorkpieceGrid;
    if (g.surfaceState == 0) return 0;
    uint64_t bytes =
        GridArrayBytes(g.nx, g.ny, g.cellCount, g.keepUndo != 0, g.keepLineNumbers != 0);
    if (g.referenceHeights) bytes += 4 * uint64_t(std::max(g.cellCount, 0));
    return bytes;
}

int AllocReferenceHeights() {
    WorkpieceGrid& g = gWorkpieceGrid;
    if (g.referenceHeights && g.referenceCapacity == g.cellCount) return 1;
    FreeReferenceHeights();
    if (g.cellCount <= 0) return 0;
    g.referenceHeights = NewArray<float>(g.cellCount);
    if (!g.referenceHeights) return 0;
    g.referenceCapacity = g.cellCount;
    return 1;
}

void FreeReferenceHeights() {
    WorkpieceGrid& g = gWorkpieceGrid;
    DeleteArray(g.referenceHeights);
    g.referenceCapacity = 0;
}

void SaveUndoState() {
    WorkpieceGrid& g = gWorkpieceGrid;
    if (!g.keepUndo || g.cellCount <= 0 || !g.heights || !g.attributes) return;
    float* otherHeights = OtherHeights();
    uint8_t* otherAttributes = OtherAttributes();
    if (!otherHeights || !otherAttributes) return;
    assert(g.cellCount <= gGridScreenPoints.capacity);

    UndoSnapshot& s = gUndoSnapshot;
    s.toolPosition = gToolPosition;
    s.totalWorkOffset = gTotalWorkOffset;
    s.origin = g.origin;
    s.gridMax[0] = g.gridMax[0];
    s.gridMax[1] = g.gridMax[1];
    s.topZ = g.topZ;
    s.pitch = g.pitch;
    s.nx = g.nx;
    s.ny = g.ny;
    s.markLevel = g.markLevel;
    s.surfaceState = g.surfaceState;
    std::memcpy(otherAttributes, g.attributes, size_t(g.cellCount));
    std::memcpy(otherHeights, g.heights, size_t(g.cellCount) * sizeof(float));
    s.valid = 1;
}

void SwapUndoState() {
    WorkpieceGrid& g = gWorkpieceGrid;
    UndoSnapshot& s = gUndoSnapshot;
    if (!g.keepUndo || !s.valid) return;
    float* otherHeights = OtherHeights();
    uint8_t* otherAttributes = OtherAttributes();
    if (!g.heights || !g.attributes || !otherHeights || !otherAttributes) return;

    // 1. Exchange the saved values.
    const bool sizeChanged = g.nx != s.nx || g.ny != s.ny;
    const Vec3 oldOrigin = g.origin;
    std::swap(gToolPosition, s.toolPosition);
    std::swap(gTotalWorkOffset, s.totalWorkOffset);
    std::swap(g.pitch, s.pitch);
    std::swap(g.origin, s.origin);
    std::swap(g.gridMax[0], s.gridMax[0]);
    std::swap(g.gridMax[1], s.gridMax[1]);
    std::swap(g.topZ, s.topZ);
    std::swap(g.markLevel, s.markLevel);
    std::swap(g.surfaceState, s.surfaceState);
    std::swap(g.nx, s.nx);
    std::swap(g.ny, s.ny);

    // 2. Derived sizes; the floor is the new origin's Z.
    g.cellCount = g.nx * g.ny;
    g.lastCol = g.nx - 1;
    g.lastRow = g.ny - 1;
    assert(g.cellCount <= gGridScreenPoints.capacity);

    // 3. Refit the display to another size, keeping the view on the same place.
    if (sizeChanged) {
        UpdateDisplayStep(1);
        ShiftViewCentre(oldOrigin.x - g.origin.x, oldOrigin.y - g.origin.y);
    }

    // 4. The other letter becomes current.
    g.heights = otherHeights;
    g.attributes = otherAttributes;

    // 5. Line numbers do not survive an undo.
    if (g.keepLineNumbers && g.lineNumbers)
        std::fill(g.lineNumbers, g.lineNumbers + g.cellCount, 0);
}

void ClearLineNumbers() {
    WorkpieceGrid& g = gWorkpieceGrid;
    if (g.keepLineNumbers && g.lineNumbers && g.cellCount > 0)
        std::fill(g.lineNumbers, g.lineNumbers + g.cellCount, 0);
}

void ClearAttributes() {
    WorkpieceGrid& g = gWorkpieceGrid;
    if (g.cellCount <= 0) return;
    if (g.attributesA) std::memset(g.attributesA, 0, size_t(g.cellCount));
    if (g.keepUndo && g.attributesB) std::memset(g.attributesB, 0, size_t(g.cellCount));
}

void FinishWorkpieceSetup() {
    WorkpieceGrid& g = gWorkpieceGrid;
    const double floorZ = g.origin.z;

    // 1. A new definition becomes a flat block; a loaded grid keeps its heights.
    if (g.surfaceState == 0 && g.heights && g.cellCount > 0) {
        std::fill(g.heights, g.heights + g.cellCount, float(g.topZ));
        g.surfaceState = g.shareMode ? 2 : 1;
    }
    // 2. No watched cell.
    gWatchPoint.index = g.cellCount + 1;
    gWatchPoint.matchHeight = 0;
    // 3-5. The view and the discoloration band follow the new stock.
    CenterViewOnStock();
    SetEyeDistanceForStock(g.topZ, floorZ);
    ResetDiscolorationBand(floorZ, g.topZ);
}

void ClampHeightsToFloor() {
    WorkpieceGrid& g = gWorkpieceGrid;
    if (!g.heights || g.cellCount <= 0) return;
    const float floorZ = float(g.origin.z);
    for (int64_t k = 0; k < g.cellCount; ++k)
        g.heights[k] = std::max(g.heights[k], floorZ);
}

void ResetWorkpieceGrid() {
    FreeGridArrays();
    FreeReferenceHeights();
    gWorkpieceGrid = WorkpieceGrid{};
    gUndoSnapshot = UndoSnapshot{};
    gGridAllocFailCountdown = -1;
    gGridAvailableMemoryOverride = -1;
}

int DefineStockGrid(const Vec3& boxMin, const Vec3& boxMax, double pitch) {
    if (!std::isfinite(pitch) || pitch <= 0.0) return kDefineBadPitch;
    const double mins[3] = {boxMin.x, boxMin.y, boxMin.z};
    const double maxs[3] = {boxMax.x, boxMax.y, boxMax.z};
    for (int axis = 0; axis < 3; ++axis) {
        if (!std::isfinite(mins[axis]) || !std::isfinite(maxs[axis]) || !(maxs[axis] > mins[axis]))
            return kDefineBadBox;
    }
    // Points per axis, checked in double before the conversion: a grid that
    // cannot be counted in int32 is refused like one that finds no memory.
    const double pointsX = (boxMax.x - boxMin.x) / pitch + 1.5;
    const double pointsY = (boxMax.y - boxMin.y) / pitch + 1.5;
    const double maxPoints = double(std::numeric_limits<int32_t>::max());
    if (!(pointsX < maxPoints) || !(pointsY < maxPoints)) return 0;
    // Nor may the cells, nor the memory the grid needs: refused before anything changes.
    const int32_t newNx = std::max(kMinGridPoints, int32_t(pointsX));
    const int32_t newNy = std::max(kMinGridPoints, int32_t(pointsY));
    if (int64_t(newNx) * newNy > std::numeric_limits<int32_t>::max()) return 0;
    if (!GridFitsInMemory(newNx, newNy)) return 0;

    WorkpieceGrid& g = gWorkpieceGrid;
    g.pitch = pitch;
    g.cellArea = pitch * pitch;
    g.origin = boxMin;
    g.nx = newNx;
    g.ny = newNy;
    g.lastCol = g.nx - 1;
    g.lastRow = g.ny - 1;
    g.cellCount = newNx * newNy;
    g.gridMax[0] = g.origin.x + double(g.lastCol) * pitch;
    g.gridMax[1] = g.origin.y + double(g.lastRow) * pitch;
    g.topZ = boxMax.z;
    g.boxMin = boxMin;
    g.boxMax = Vec3{g.gridMax[0], g.gridMax[1], g.topZ};

    if (!AllocGridArrays(1)) return 0;
    StartFlatWorkpiece();
    return 1;
}

void StartFlatWorkpiece() {
    WorkpieceGrid& g = gWorkpieceGrid;
    g.arraysAllocated = 1;
    g.markLevel = 0;
    g.surfaceState = 0;
    FinishWorkpieceSetup();
    ClearLineNumbers();
    ClearAttributes();
    SaveUndoState();
}
