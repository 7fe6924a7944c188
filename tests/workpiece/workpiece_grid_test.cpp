// The workpiece grid: growth rule of the arrays, allocation failures, sizes
// from outside input, the undo copy, the set-up after a definition or load,
// the memory count and the attribute byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "workpiece/display_services.h"
#include "workpiece/nc_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

// Every ordered comparison with NaN is false, so a check such as pitch <= 0 lets it through; the
// cases that use it need a check that catches it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kManyAllocations = 1000;

// Shared memory names are visible to the whole machine. The process number keeps test runs side by
// side apart, the counter keeps the grids of one run apart.
std::string UniqueShareName() {
    static int counter = 0;
    return "velmor_grid_test_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

// Opens without O_CREAT, so asking does not create the name. The slash is added here because
// callers pass the name as the grid holds it.
bool SharedNameExists(const std::string& name) {
    int fd = shm_open(("/" + name).c_str(), O_RDONLY, 0);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// A stock box from (0, 0, floorZ) to (w, d, topZ).
int DefineBox(double w, double d, double pitch, double floorZ = -10.0, double topZ = 0.0) {
    return DefineStockGrid(Vec3{0.0, 0.0, floorZ}, Vec3{w, d, topZ}, pitch);
}

// Runs a definition and returns how many arrays or blocks it allocated.
int CountAllocations(double w, double d, double pitch, int* result) {
    // The countdown drops by one for each allocation, so what is missing from the start value is
    // the number made: 1000 down to 989 means 11. It is put back to -1, off, or a later definition
    // would go on counting down.
    gGridAllocFailCountdown = kManyAllocations;
    *result = DefineBox(w, d, pitch);
    int used = kManyAllocations - gGridAllocFailCountdown;
    gGridAllocFailCountdown = -1;
    return used;
}

// Every grid and display array is gone and the grid is undefined.
void ExpectAllFreed() {
    const WorkpieceGrid& g = gWorkpieceGrid;
    EXPECT_EQ(g.heightsA, nullptr);
    EXPECT_EQ(g.heightsB, nullptr);
    EXPECT_EQ(g.heights, nullptr);
    EXPECT_EQ(g.attributesA, nullptr);
    EXPECT_EQ(g.attributesB, nullptr);
    EXPECT_EQ(g.attributes, nullptr);
    EXPECT_EQ(g.lineNumbers, nullptr);
    EXPECT_EQ(g.gridCoords, nullptr);
    EXPECT_EQ(g.FileRowBuffer, nullptr);
    EXPECT_EQ(g.sharedHeights.fd, -1);
    EXPECT_EQ(g.sharedAttributes.fd, -1);
    EXPECT_EQ(g.sharedLineNumbers.fd, -1);
    // The display arrays live in globals of their own but are sized with the grid, so a failed
    // allocation has to release them with it.
    EXPECT_EQ(gGridScreenPoints.points, nullptr);
    EXPECT_EQ(gGridScreenPoints.sideX, nullptr);
    EXPECT_EQ(gGridScreenPoints.sideY, nullptr);
    EXPECT_EQ(gViewPolygonPoints.points, nullptr);
    EXPECT_EQ(g.surfaceState, 0);
    EXPECT_EQ(g.arraysAllocated, 0);
    EXPECT_EQ(CountGridMemoryBytes(), 0u);
}

class WorkpieceGridTest : public ::testing::Test {
  protected:
    // Tool position and work offset are not part of the grid, but the undo copy stores them, so
    // they start from zero as well.
    void SetUp() override {
        ResetWorkpieceGrid();
        gToolPosition = Vec3{};
        gTotalWorkOffset = Vec3{};
    }
    void TearDown() override { ResetWorkpieceGrid(); }
};

TEST_F(WorkpieceGridTest, DefinitionSetsTheGridFromTheBox) {
    struct Case {
        double w, d, pitch;
        int nx, ny;
    };
    // The count is trunc(size / pitch + 1.5), the nearest whole number of steps plus one: 10.4
    // gives trunc(11.9) = 11 and 10.6 gives trunc(12.1) = 12.
    const Case cases[] = {
        {100.0, 100.0, 1.0, 101, 101},
        {100.0, 50.0, 0.5, 201, 101},
        {0.3, 10.0, 1.0, 2, 11}, // trunc(1.8) raised to the minimum of 2
        {10.4, 10.6, 1.0, 11, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.d << " @ " << c.pitch);
        ASSERT_EQ(
            DefineStockGrid(Vec3{5.0, -3.0, -20.0}, Vec3{5.0 + c.w, -3.0 + c.d, 7.5}, c.pitch), 1);
        const WorkpieceGrid& g = gWorkpieceGrid;
        EXPECT_EQ(g.nx, c.nx);
        EXPECT_EQ(g.ny, c.ny);
        EXPECT_EQ(g.lastCol, c.nx - 1);
        EXPECT_EQ(g.lastRow, c.ny - 1);
        EXPECT_EQ(g.cellCount, c.nx * c.ny);
        EXPECT_DOUBLE_EQ(g.cellArea, c.pitch * c.pitch);
        EXPECT_DOUBLE_EQ(g.origin.x, 5.0);
        EXPECT_DOUBLE_EQ(g.origin.y, -3.0);
        EXPECT_DOUBLE_EQ(g.origin.z, -20.0);
        // The far corner follows the points, not the size asked for: 10.4 wide at pitch 1 ends at
        // 5 + 10 = 15, and boxMax is moved there in X and Y. Z keeps the value given.
        EXPECT_DOUBLE_EQ(g.gridMax[0], 5.0 + (c.nx - 1) * c.pitch);
        EXPECT_DOUBLE_EQ(g.gridMax[1], -3.0 + (c.ny - 1) * c.pitch);
        EXPECT_DOUBLE_EQ(g.boxMax.x, g.gridMax[0]);
        EXPECT_DOUBLE_EQ(g.boxMax.y, g.gridMax[1]);
        EXPECT_DOUBLE_EQ(g.boxMax.z, 7.5);
        EXPECT_DOUBLE_EQ(g.topZ, 7.5);
        EXPECT_EQ(g.arraysAllocated, 1);
        EXPECT_EQ(g.surfaceState, 1);
        EXPECT_EQ(g.markLevel, 0);
        // One list of offsets from the origin serves both axes, so it has to reach the end of the
        // longer one.
        const int m = std::max(c.nx, c.ny);
        EXPECT_DOUBLE_EQ(g.gridCoords[m - 1], (m - 1) * c.pitch);
        for (int k = 0; k < g.cellCount; ++k) {
            ASSERT_EQ(g.heights[k], 7.5f) << k;
            ASSERT_EQ(g.attributesA[k], 0) << k;
            ASSERT_EQ(g.attributesB[k], 0) << k;
            ASSERT_EQ(g.lineNumbers[k], 0) << k;
        }
        // Valid cell numbers end at cellCount - 1, so this value points to no cell.
        EXPECT_EQ(gWatchPoint.index, g.cellCount + 1);
        EXPECT_EQ(gWatchPoint.matchHeight, 0);
    }
}

TEST_F(WorkpieceGridTest, ArraysGrowOnlyPastTheCapacityOfTheLastSize) {
    // Boxes at pitch 1 give nx = w + 1, ny = d + 1.
    struct Step {
        double w, d;
        int allocations; // arrays made by this definition
        int64_t screenCapacity, polygonCapacity;
    };
    // The capacity compared is that of the last size, not what the buffers could hold. The 100 x
    // 100 step reuses everything but lowers it to 101 x 101, so 150 x 150 allocates again although
    // there was room for 201 * 201 cells. 400 x 10 has only 4411 cells and keeps the cell arrays.
    // The polygon list starts at 303 entries and grows to the longer side plus 3: 401 + 3 = 404.
    const Step steps[] = {
        {200, 200, 11, 201 * 201, 303}, // fresh: every array
        {100, 100, 0, 201 * 201, 303},  // smaller: all reused
        {150, 150, 10, 151 * 151, 303}, // above the last size: all but the polygon list
        {400, 10, 4, 151 * 151, 404},   // longer than 300: polygon list, coords, row arrays
        {10, 299, 1, 151 * 151, 404},   // only the Y side outline
        {250, 250, 8, 251 * 251, 404},  // cell arrays and row arrays
    };
    const WorkpieceGrid& g = gWorkpieceGrid;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.w << " x " << s.d);
        const float* oldHeights = g.heightsA;
        const ScreenPoint32* oldPolygon = gViewPolygonPoints.points;
        int result = 0;
        EXPECT_EQ(CountAllocations(s.w, s.d, 1.0, &result), s.allocations);
        ASSERT_EQ(result, 1);
        if (s.allocations == 0) {
            EXPECT_EQ(g.heightsA, oldHeights);
        }
        if (s.polygonCapacity == 303 && oldPolygon) {
            EXPECT_EQ(gViewPolygonPoints.points, oldPolygon);
        }
        EXPECT_EQ(gGridScreenPoints.capacity, s.screenCapacity);
        EXPECT_EQ(gViewPolygonPoints.capacity, s.polygonCapacity);
        EXPECT_EQ(g.capacityNx, int(s.w) + 1);
        EXPECT_EQ(g.capacityNy, int(s.d) + 1);
        // The reused or new arrays hold the whole new grid.
        for (int k = 0; k < g.cellCount; ++k)
            ASSERT_EQ(g.heights[k], 0.0f) << k;
        EXPECT_DOUBLE_EQ(g.gridCoords[std::max(g.nx, g.ny) - 1], std::max(g.nx, g.ny) - 1);
    }
}

TEST_F(WorkpieceGridTest, FailureAtEachAllocationLeavesEverythingFreed) {
    struct Options {
        const char* label;
        int shareMode, keepUndo, keepLineNumbers;
        int arrays; // allocations of a fresh definition
    };
    // The undo copy is two arrays, heights and attributes, and the line numbers are one, so
    // switching them off takes 11 down to 8. Shared memory replaces arrays one for one and leaves
    // the count as it is.
    const Options options[] = {
        {"heap", 0, 1, 1, 11},
        {"heap, no undo, no lines", 0, 0, 0, 8},
        {"shared", 1, 1, 1, 11},
        {"shared, no lines", 1, 1, 0, 10},
    };
    for (const Options& o : options) {
        // Fresh, and growing a smaller grid that exists.
        for (int growing = 0; growing < 2; ++growing) {
            int failures = 0;
            // Fails the first allocation, then the second and so on until a definition succeeds,
            // so every allocation is the failing one once, without a list of them here.
            for (int k = 0; k < kManyAllocations; ++k) {
                SCOPED_TRACE(testing::Message()
                             << o.label << ", growing " << growing << ", failing allocation " << k);
                ResetWorkpieceGrid();
                WorkpieceGrid& g = gWorkpieceGrid;
                g.shareMode = o.shareMode;
                g.keepUndo = o.keepUndo;
                g.keepLineNumbers = o.keepLineNumbers;
                g.shareName = UniqueShareName();
                // The small grid is made before the countdown starts, so its own arrays do not use
                // it up. The new side of 321 points is above 300 and makes the polygon list grow
                // too.
                if (growing) {
                    ASSERT_EQ(DefineBox(20, 10, 1.0), 1);
                }
                gGridAllocFailCountdown = k;
                int result = DefineBox(320, 40, 1.0);
                if (result == 1) break; // k is past the last allocation
                ++failures;
                EXPECT_EQ(result, 0);
                ExpectAllFreed();
                // A shared name left behind would outlive the process, so a failure has to remove
                // those already made.
                for (const char* suffix : {"_TOP", "_TOPC", "_TOPN"})
                    EXPECT_FALSE(SharedNameExists(g.shareName + suffix)) << suffix;
            }
            // A growth reallocates everything here, so both runs fail each array once.
            EXPECT_EQ(failures, o.arrays) << o.label << ", growing " << growing;
        }
    }
}

TEST_F(WorkpieceGridTest, SizesFromOutsideInputAreRefused) {
    struct Case {
        const char* label;
        Vec3 boxMin, boxMax;
        double pitch;
        int result;
    };
    // Bad numbers get codes of their own, while sizes too large give 0. Among those, 1e5 at 0.001
    // has about 1e8 points a side, which fits an int32, but their product does not; 46341 squared
    // is 2,147,488,281, just above 2,147,483,647. In the overflowing extent both corners are
    // finite, only their difference is infinite.
    const Case cases[] = {
        {"pitch 0", {0, 0, 0}, {10, 10, 5}, 0.0, kDefineBadPitch},
        {"negative pitch", {0, 0, 0}, {10, 10, 5}, -1.0, kDefineBadPitch},
        {"pitch NaN", {0, 0, 0}, {10, 10, 5}, kNaN, kDefineBadPitch},
        {"pitch infinite", {0, 0, 0}, {10, 10, 5}, kInf, kDefineBadPitch},
        {"X reversed", {10, 0, 0}, {0, 10, 5}, 1.0, kDefineBadBox},
        {"Y empty", {0, 10, 0}, {10, 10, 5}, 1.0, kDefineBadBox},
        {"Z reversed", {0, 0, 5}, {10, 10, 0}, 1.0, kDefineBadBox},
        {"NaN corner", {kNaN, 0, 0}, {10, 10, 5}, 1.0, kDefineBadBox},
        {"infinite corner", {0, 0, 0}, {10, kInf, 5}, 1.0, kDefineBadBox},
        {"points beyond int32", {0, 0, 0}, {1000, 10, 5}, 1e-9, 0},
        {"extent overflows", {-1e308, 0, 0}, {1e308, 10, 5}, 1.0, 0},
        {"tiny pitch", {0, 0, 0}, {10, 10, 5}, 1e-300, 0},
        {"cells beyond int32", {0, 0, 0}, {1e5, 1e5, 5}, 0.001, 0},
        {"one above int32 cells", {0, 0, 0}, {46340, 46340, 5}, 1.0, 0}, // 46341 squared
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ResetWorkpieceGrid();
        ASSERT_EQ(DefineBox(20, 10, 1.0), 1);
        float* heights = gWorkpieceGrid.heights;
        EXPECT_EQ(DefineStockGrid(c.boxMin, c.boxMax, c.pitch), c.result);
        // A bad or oversized definition changes nothing.
        EXPECT_EQ(gWorkpieceGrid.nx, 21);
        EXPECT_EQ(gWorkpieceGrid.heights, heights);
        EXPECT_EQ(gWorkpieceGrid.surfaceState, 1);
    }
}

TEST_F(WorkpieceGridTest, AllocationRefusesInconsistentSizes) {
    struct Case {
        const char* label;
        int32_t nx, ny, cellCount;
    };
    // Two of these agree with a careless product: -5 * -5 is 25 and matches its count, and 65536 *
    // 65536 wraps to 0 in 32 bits, the very count given. The sides need a check of their own and
    // the product a wider type.
    const Case cases[] = {
        {"nx 1", 1, 10, 10},
        {"ny 0", 10, 0, 0},
        {"negative", -5, -5, 25},
        {"count not nx * ny", 10, 10, 1000},
        {"product beyond int32", 65536, 65536, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ResetWorkpieceGrid();
        ASSERT_EQ(DefineBox(20, 10, 1.0), 1);
        WorkpieceGrid& g = gWorkpieceGrid;
        g.nx = c.nx;
        g.ny = c.ny;
        g.cellCount = c.cellCount;
        g.pitch = 1.0;
        // Unlike a refused definition, this failure frees the old arrays as well: the fields
        // already hold the new sizes and no longer describe them.
        EXPECT_EQ(AllocGridArrays(1), 0);
        ExpectAllFreed();
    }
}

TEST_F(WorkpieceGridTest, WithoutUndoCopiesSaveAndSwapDoNothing) {
    WorkpieceGrid& g = gWorkpieceGrid;
    g.keepUndo = 0;
    g.keepLineNumbers = 0;
    ASSERT_EQ(DefineBox(20, 10, 1.0), 1);
    EXPECT_EQ(g.heightsB, nullptr);
    EXPECT_EQ(g.attributesB, nullptr);
    EXPECT_EQ(g.lineNumbers, nullptr);

    g.heights[3] = -4.0f;
    gToolPosition = Vec3{1, 2, 3};
    // There is no second copy to save into, so the snapshot stays invalid, and the swap below must
    // leave heights, pointers and tool position alone.
    SaveUndoState();
    EXPECT_EQ(gUndoSnapshot.valid, 0);
    g.heights[3] = -6.0f;
    SwapUndoState();
    EXPECT_EQ(g.heights, g.heightsA);
    EXPECT_EQ(g.heights[3], -6.0f);
    EXPECT_DOUBLE_EQ(gToolPosition.x, 1.0);
    ClearLineNumbers(); // no array: nothing to do
    ClampHeightsToFloor();

    // The count holds no B copies and no line numbers: 9 bytes per cell fewer.
    const uint64_t without = CountGridMemoryBytes();
    // The count goes by the switches, not by the pointers, so setting them here is enough. The 9
    // bytes are 4 for a saved height, 1 for a saved attribute and 4 for a line number. For these
    // 231 cells the total rises from 5043 to 7122.
    g.keepUndo = 1;
    g.keepLineNumbers = 1;
    EXPECT_EQ(CountGridMemoryBytes() - without, 9u * uint64_t(g.cellCount));
    // 21 x 11: 8 ny + 9 cells + 8 m + 12 nx + 8 * 300 + 56.
    EXPECT_EQ(without, 8u * 11 + 9u * 231 + 8u * 21 + 12u * 21 + 8u * 300 + 56);
}

TEST_F(WorkpieceGridTest, SwapTwiceRestoresBothStatesExceptLineNumbers) {
    WorkpieceGrid& g = gWorkpieceGrid;
    ASSERT_EQ(DefineBox(20, 10, 1.0), 1);
    const int cells = g.cellCount;

    struct State {
        Vec3 tool, offset;
        double topZ;
        int markLevel, surfaceState;
        std::vector<float> heights;
        std::vector<uint8_t> attributes;
    };
    auto apply = [&](const State& s) {
        gToolPosition = s.tool;
        gTotalWorkOffset = s.offset;
        g.topZ = s.topZ;
        g.markLevel = s.markLevel;
        g.surfaceState = s.surfaceState;
        std::copy(s.heights.begin(), s.heights.end(), g.heights);
        std::copy(s.attributes.begin(), s.attributes.end(), g.attributes);
        // Line numbers get k + 1, nowhere zero, because they have no saved copy: a swap can only
        // clear them, and expectState looks for zeros.
        for (int k = 0; k < cells; ++k)
            g.lineNumbers[k] = k + 1;
    };
    auto expectVec = [](const Vec3& a, const Vec3& b) {
        EXPECT_DOUBLE_EQ(a.x, b.x);
        EXPECT_DOUBLE_EQ(a.y, b.y);
        EXPECT_DOUBLE_EQ(a.z, b.z);
    };
    auto expectState = [&](const State& s) {
        expectVec(gToolPosition, s.tool);
        expectVec(gTotalWorkOffset, s.offset);
        EXPECT_DOUBLE_EQ(g.topZ, s.topZ);
        EXPECT_EQ(g.markLevel, s.markLevel);
        EXPECT_EQ(g.surfaceState, s.surfaceState);
        EXPECT_EQ(std::memcmp(g.heights, s.heights.data(), cells * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(g.attributes, s.attributes.data(), size_t(cells)), 0);
        for (int k = 0; k < cells; ++k)
            ASSERT_EQ(g.lineNumbers[k], 0) << k;
    };
    State first{{1, 2, 3}, {10, 20, 30}, 0.0, 0, 2, {}, {}};
    State second{{-1, -2, -3}, {7, 8, 9}, -0.5, 2, 2, {}, {}};
    // With 231 cells the attribute values k and 255 - k do not repeat within a state and differ at
    // every cell, so a swap that missed a cell or mixed up two would show.
    for (int k = 0; k < cells; ++k) {
        first.heights.push_back(-0.01f * k);
        first.attributes.push_back(uint8_t(k));
        second.heights.push_back(-5.0f + 0.02f * k);
        second.attributes.push_back(uint8_t(255 - k));
    }

    apply(first);
    // Saving copies the first state into the B arrays and leaves A current. The swap exchanges
    // which arrays are current, as the pointer checks show, so a second swap brings the later
    // state back: one call serves as undo and redo.
    SaveUndoState();
    apply(second);
    SwapUndoState();
    EXPECT_EQ(g.heights, g.heightsB);
    EXPECT_EQ(g.attributes, g.attributesB);
    expectState(first);
    SwapUndoState();
    EXPECT_EQ(g.heights, g.heightsA);
    EXPECT_EQ(g.attributes, g.attributesA);
    expectState(second);

    // Both letters are cleared, whichever is current.
    SwapUndoState();
    ClearAttributes();
    for (int k = 0; k < cells; ++k) {
        ASSERT_EQ(g.attributesA[k], 0) << k;
        ASSERT_EQ(g.attributesB[k], 0) << k;
    }
}

// A load of another size within the capacity, without a save of its own.
void LoadSmallerGrid() {
    // Stands in for a file load: the sizes go in first, because AllocGridArrays checks and uses
    // them. 66 cells fit the earlier 41 x 31 grid, so the buffers stay and with them the saved
    // copy.
    WorkpieceGrid& g = gWorkpieceGrid;
    g.pitch = 0.5;
    g.cellArea = 0.25;
    g.origin = Vec3{5.0, 4.0, -2.0};
    g.nx = 11;
    g.ny = 6;
    g.lastCol = 10;
    g.lastRow = 5;
    g.cellCount = 66;
    g.gridMax[0] = 10.0;
    g.gridMax[1] = 6.5;
    g.topZ = 3.0;
    ASSERT_EQ(AllocGridArrays(1), 1);
    g.arraysAllocated = 1;
    for (int k = 0; k < g.cellCount; ++k)
        g.heights[k] = 1.0f;
    // State 2 has to be set before the finish, which fills the grid flat when it finds 0.
    g.surfaceState = 2;
    FinishWorkpieceSetup();
}

TEST_F(WorkpieceGridTest, UndoAcrossADefinitionOfAnotherSizeSwapsTheGrid) {
    WorkpieceGrid& g = gWorkpieceGrid;
    ASSERT_EQ(DefineBox(40, 30, 1.0, -10.0, 0.0), 1);
    LoadSmallerGrid();
    // The centre is stored relative to the origin. When the origin goes from (5, 4) back to (0,
    // 0), it has to grow by 5 and 4 to keep pointing at the same place.
    const double centreX = gViewState.centre[0], centreY = gViewState.centre[1];

    // The definition saved its own state, so this undo goes back to the full 41 x 31 stock, sizes
    // and all.
    SwapUndoState();
    EXPECT_EQ(g.nx, 41);
    EXPECT_EQ(g.ny, 31);
    EXPECT_EQ(g.cellCount, 41 * 31);
    EXPECT_EQ(g.lastCol, 40);
    EXPECT_EQ(g.lastRow, 30);
    EXPECT_DOUBLE_EQ(g.pitch, 1.0);
    EXPECT_DOUBLE_EQ(g.origin.x, 0.0);
    EXPECT_DOUBLE_EQ(g.origin.z, -10.0);
    EXPECT_DOUBLE_EQ(g.gridMax[0], 40.0);
    EXPECT_DOUBLE_EQ(g.topZ, 0.0);
    EXPECT_DOUBLE_EQ(g.cellArea, 0.25); // not recomputed by the swap
    EXPECT_EQ(g.surfaceState, 1);
    for (int k = 0; k < g.cellCount; ++k)
        ASSERT_EQ(g.heights[k], 0.0f) << k;
    // The view centre (relative to the origin) follows the origin.
    EXPECT_DOUBLE_EQ(gViewState.centre[0] - centreX, 5.0);
    EXPECT_DOUBLE_EQ(gViewState.centre[1] - centreY, 4.0);

    SwapUndoState();
    EXPECT_EQ(g.nx, 11);
    EXPECT_EQ(g.ny, 6);
    EXPECT_DOUBLE_EQ(g.pitch, 0.5);
    EXPECT_DOUBLE_EQ(g.origin.y, 4.0);
    EXPECT_DOUBLE_EQ(gViewState.centre[0], centreX);
    for (int k = 0; k < g.cellCount; ++k)
        ASSERT_EQ(g.heights[k], 1.0f) << k;
}

TEST_F(WorkpieceGridTest, UndoAfterTheArraysGrewDoesNothing) {
    // The saved copy went with the old buffers: swapping to it would expose
    // new memory under the old, smaller sizes.
    WorkpieceGrid& g = gWorkpieceGrid;
    ASSERT_EQ(DefineBox(10, 5, 1.0), 1);
    EXPECT_EQ(gUndoSnapshot.valid, 1);
    // 31 x 21 points exceed the capacity of 11 x 6, so the call replaces the buffers and the
    // snapshot has to become invalid with them.
    g.nx = 31;
    g.ny = 21;
    g.lastCol = 30;
    g.lastRow = 20;
    g.cellCount = 31 * 21;
    ASSERT_EQ(AllocGridArrays(1), 1);
    g.surfaceState = 0;
    FinishWorkpieceSetup();
    SwapUndoState();
    EXPECT_EQ(g.nx, 31);
    EXPECT_EQ(g.heights, g.heightsA);
    SaveUndoState();
    SwapUndoState();
    EXPECT_EQ(g.heights, g.heightsB);
}

TEST_F(WorkpieceGridTest, FinishFillsOnlyANewGrid) {
    struct Case {
        const char* label;
        int surfaceState, shareMode;
        bool flat;
        int stateAfter;
    };
    const Case cases[] = {
        {"new", 0, 0, true, 1},
        {"new, shared", 0, 1, true, 2},
        {"loaded", 2, 0, false, 2},
        {"flat block", 1, 0, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ResetWorkpieceGrid();
        WorkpieceGrid& g = gWorkpieceGrid;
        g.shareMode = c.shareMode;
        g.shareName = UniqueShareName();
        ASSERT_EQ(DefineBox(20, 10, 1.0, -10.0, 0.0), 1);
        // A pattern from 0 to -6 written over the flat stock. State 0 then makes the finish fill
        // the grid, and with the other states the pattern has to stay.
        for (int k = 0; k < g.cellCount; ++k)
            g.heights[k] = -float(k % 7);
        g.surfaceState = c.surfaceState;
        gWatchPoint.index = 5;
        gWatchPoint.matchHeight = 1;
        FinishWorkpieceSetup();
        EXPECT_EQ(g.surfaceState, c.stateAfter);
        for (int k = 0; k < g.cellCount; ++k)
            ASSERT_EQ(g.heights[k], c.flat ? 0.0f : -float(k % 7)) << k;
        EXPECT_EQ(gWatchPoint.index, g.cellCount + 1);
        EXPECT_EQ(gWatchPoint.matchHeight, 0);
    }
}

TEST_F(WorkpieceGridTest, ClampRaisesHeightsBelowTheFloorOnly) {
    WorkpieceGrid& g = gWorkpieceGrid;
    ASSERT_EQ(DefineBox(4, 1, 1.0, -10.0, 0.0), 1);
    // -10 equals the floor and stays, -10.001 is raised, and 3.0 above the top is left, as the
    // clamp only looks downwards.
    const float before[] = {-12.0f, -10.0f, -9.5f,  0.0f,  -10.001f,
                            -1e30f, 3.0f,   -11.0f, -2.0f, -10.5f};
    ASSERT_EQ(g.cellCount, 10);
    std::copy(std::begin(before), std::end(before), g.heights);
    ClampHeightsToFloor();
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(g.heights[k], std::max(before[k], -10.0f)) << k;
}

TEST_F(WorkpieceGridTest, GridBeyondTheAvailableMemoryIsRefusedBeforeAnythingChanges) {
    // A 21 x 11 grid exists; its bytes count as free for the next one.
    ASSERT_EQ(DefineBox(20, 10, 1.0), 1);
    float* heights = gWorkpieceGrid.heights;
    const uint64_t held = CountGridMemoryBytes();
    // 41 x 21 points at 0.5: what the arrays of that grid take.
    ASSERT_EQ(DefineBox(20, 10, 0.5), 1);
    const uint64_t larger = CountGridMemoryBytes();
    ASSERT_EQ(DefineBox(20, 10, 1.0), 1);
    heights = gWorkpieceGrid.heights;

    struct Case {
        const char* label;
        int64_t available;
        double pitch;
        int result;
    };
    // The held grid takes 7122 bytes and the 41 x 21 one 18942, and held memory counts as
    // available, so the larger grid needs 11820 more: 11819 is refused and 11820 accepted. The
    // same size passes with nothing available.
    const Case cases[] = {
        {"nothing available, the same size", 0, 1.0, 1},
        {"one byte short", int64_t(larger - held) - 1, 0.5, 0},
        {"just enough", int64_t(larger - held), 0.5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Lifted first, or the set-up definition would itself be limited by the case before.
        gGridAvailableMemoryOverride = -1;
        ASSERT_EQ(DefineBox(20, 10, 1.0), 1);
        heights = gWorkpieceGrid.heights;
        gGridAvailableMemoryOverride = c.available;
        gGridAllocFailCountdown = kManyAllocations;
        EXPECT_EQ(DefineBox(20, 10, c.pitch), c.result);
        const int allocations = kManyAllocations - gGridAllocFailCountdown;
        gGridAllocFailCountdown = -1;
        if (c.result == 0) {
            // Refused without one allocation; the old grid stays whole.
            EXPECT_EQ(allocations, 0);
            EXPECT_EQ(gWorkpieceGrid.nx, 21);
            EXPECT_EQ(gWorkpieceGrid.heights, heights);
            EXPECT_EQ(gWorkpieceGrid.surfaceState, 1);
            EXPECT_DOUBLE_EQ(gWorkpieceGrid.pitch, 1.0);
        }
    }
    // The allocation itself checks too (the caller has set the new sizes then).
    gGridAvailableMemoryOverride = 0;
    WorkpieceGrid& g = gWorkpieceGrid;
    g.nx = 401;
    g.ny = 201;
    g.cellCount = 401 * 201;
    EXPECT_EQ(AllocGridArrays(1), 0);
    ExpectAllFreed();
}

TEST_F(WorkpieceGridTest, MemoryCountAboveFourGibibytesDoesNotWrap) {
    // Only the fields are read: no arrays exist for this size.
    WorkpieceGrid& g = gWorkpieceGrid;
    // 46340 squared is 2,147,395,600, the largest square an int32 holds. At 18 bytes per cell the
    // arrays come to about 38.7 GB, which a 32-bit count would wrap.
    g.nx = 46340;
    g.ny = 46340;
    g.cellCount = 46340 * 46340;
    g.surfaceState = 1;
    const uint64_t cells = 46340ull * 46340ull;
    const uint64_t base =
        8 * 46340ull + 9 * cells + 8 * 46340ull + 12 * 46340ull + 8 * 46340ull + 56;
    EXPECT_EQ(CountGridMemoryBytes(), base + 5 * cells + 4 * cells);
    EXPECT_GT(CountGridMemoryBytes(), 4ull << 30);
    g.keepUndo = 0;
    EXPECT_EQ(CountGridMemoryBytes(), base + 4 * cells);
    g.surfaceState = 0;
    EXPECT_EQ(CountGridMemoryBytes(), 0u);
    // The fields describe arrays that were never made, so they are cleared before TearDown sees
    // them.
    g = WorkpieceGrid{};
}

TEST_F(WorkpieceGridTest, ReferenceHeightsKeepTheirSizeAndCount) {
    WorkpieceGrid& g = gWorkpieceGrid;
    ASSERT_EQ(DefineBox(20, 10, 1.0), 1);
    const uint64_t without = CountGridMemoryBytes();
    ASSERT_EQ(AllocReferenceHeights(), 1);
    float* first = g.referenceHeights;
    EXPECT_EQ(g.referenceCapacity, g.cellCount);
    EXPECT_EQ(CountGridMemoryBytes() - without, 4u * uint64_t(g.cellCount));
    ASSERT_EQ(AllocReferenceHeights(), 1);
    EXPECT_EQ(g.referenceHeights, first);

    ASSERT_EQ(DefineBox(30, 10, 1.0), 1);
    // A countdown of 0 fails the very next allocation. The old buffer is too small for 31 x 11
    // cells and is given up even so, leaving a null pointer and capacity 0. The call after it
    // succeeds without any change to the countdown, as it fires once.
    gGridAllocFailCountdown = 0;
    EXPECT_EQ(AllocReferenceHeights(), 0);
    EXPECT_EQ(g.referenceHeights, nullptr);
    EXPECT_EQ(g.referenceCapacity, 0);
    ASSERT_EQ(AllocReferenceHeights(), 1);
    EXPECT_EQ(g.referenceCapacity, 31 * 11);
    FreeReferenceHeights();
    EXPECT_EQ(g.referenceHeights, nullptr);
    // Freeing the grid leaves the reference heights to their own release.
    ASSERT_EQ(AllocReferenceHeights(), 1);
    FreeGridArrays();
    EXPECT_NE(g.referenceHeights, nullptr);
}

TEST_F(WorkpieceGridTest, SharedGridIsSeenThroughItsNamesAndNeverOversized) {
    WorkpieceGrid& g = gWorkpieceGrid;
    g.shareMode = 1;
    g.shareName = UniqueShareName();
    ASSERT_EQ(DefineBox(10, 10, 1.0, -5.0, 2.0), 1) << g.shareError;
    EXPECT_EQ(g.surfaceState, 2);
    EXPECT_EQ(g.heightsA, g.sharedHeights.data);
    EXPECT_EQ(g.attributesA, g.sharedAttributes.data);
    EXPECT_EQ(g.lineNumbers, g.sharedLineNumbers.data);
    EXPECT_EQ(g.sharedHeights.name, "/" + g.shareName + "_TOP");
    EXPECT_EQ(g.sharedAttributes.name, "/" + g.shareName + "_TOPC");
    EXPECT_EQ(g.sharedLineNumbers.name, "/" + g.shareName + "_TOPN");

    // Another instance's view of the heights.
    SharedBlock other;
    std::string error;
    ASSERT_EQ(OpenSharedBlock(g.shareName + "_TOP", 121 * sizeof(float), other, &error), 1)
        << error;
    float* seen = static_cast<float*>(other.data);
    EXPECT_EQ(seen[120], 2.0f);
    // Both mappings show the same memory, so a write through one is read through the other.
    seen[5] = -1.5f;
    EXPECT_EQ(g.heights[5], -1.5f);

    // A larger grid must not use the other instance's smaller block.
    EXPECT_EQ(DefineBox(20, 20, 1.0), 0);
    EXPECT_NE(g.shareError.find("_TOP"), std::string::npos) << g.shareError;
    ExpectAllFreed();
    EXPECT_EQ(seen[5], -1.5f);
    // After the last holder closes, the name has to be gone, or the next grid of that name would
    // meet a block of the old size.
    CloseSharedBlock(other);
    EXPECT_FALSE(SharedNameExists(g.shareName + "_TOP"));
}

TEST_F(WorkpieceGridTest, UnsafeShareNameFailsTheAllocationWithItsReason) {
    WorkpieceGrid& g = gWorkpieceGrid;
    g.shareMode = 1;
    g.shareName = "../velmor_escape";
    EXPECT_EQ(DefineBox(10, 10, 1.0), 0);
    EXPECT_NE(g.shareError.find("refused"), std::string::npos) << g.shareError;
    ExpectAllFreed();
}

TEST(CellAttribute, ColourIndexRoundTripsThroughItsBits) {
    for (int c = 0; c < 16; ++c) {
        SCOPED_TRACE(c);
        // Bits 1 to 3 hold the low part of the index and bit 6 the rest: index 9 is 1001 in binary
        // and becomes 0x42.
        const uint8_t bits = EncodeColourIndex(c);
        EXPECT_EQ(bits & ~kAttrColourBits, 0);
        EXPECT_EQ(DecodeColourIndex(bits), c);
        EXPECT_EQ(DecodeColourIndex(uint8_t(bits | kAttrPaintMark | kAttrDirectionBits | 0x80)), c);
        EXPECT_EQ((bits & 0x40) != 0, c >= 8); // bit 6 is bit 3 of the index
    }
}

TEST(CellAttribute, WritersReplaceOnlyTheirBits) {
    struct Case {
        const char* label;
        uint8_t before;
        int pen, direction, colour; // colour < 0: a cut with pen and direction
        uint8_t after;
    };
    // Pen 3 and direction 1 over 0xFF give 0x80 kept, 0x10 for the direction and 0x06 for the pen,
    // together 0x96. Colour 9 over 0xB1 keeps all four of its set bits and adds 0x42, giving 0xF3.
    const Case cases[] = {
        {"cut keeps bit 7", 0xFF, 3, 1, -1, 0x96},
        {"cut clears the paint mark", 0x01, 1, 0, -1, 0x02},
        {"vertical cut", 0x00, 7, 3, -1, 0x3E},
        {"pen 8 is the paint mark alone", 0x4E, 8, 2, -1, 0x21},
        {"mark keeps 0, 4, 5, 7", 0xB1, 0, 0, 9, 0xF3},
        {"mark clears old colour", 0x4F, 0, 0, 2, 0x05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const uint8_t after = c.colour < 0 ? CutAttribute(c.before, kPenCodes[c.pen], c.direction)
                                           : ColourMarkAttribute(c.before, c.colour);
        EXPECT_EQ(after, c.after);
    }
}

} // namespace
