// The workpiece offset: the ball and disc offsets against a brute-force
// reference, the same grid on any number of workers, Esc keeping the
// finished rows, the painted-cell offsets, the shifts, and an amount of 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/worker_pool.h"
#include "platform/key_state.h"
#include "settings/ini_settings.h"
#include "workpiece/grid_offset.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

class GridOffsetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetShellServices();
        ResetWorkpieceGrid();
        ResetGridOffset();
        ResetWorkerPool();
        gIniSettings = IniSettings{};
        gRunState.noDisplay = 1;
    }
    void TearDown() override {
        ResetWorkerPool();
        gIniSettings = IniSettings{};
        ResetGridOffset();
        ResetWorkpieceGrid();
        ResetShellServices();
    }
    // A block of nx by ny points at the pitch from (0, 0) with its top at
    // topZ; the floor at 0, or 10 below a top that is not above 0.
    static void Block(int nx, int ny, double pitch, double topZ) {
        const double floorZ = topZ > 0.0 ? 0.0 : topZ - 10.0;
        ASSERT_EQ(DefineStockGrid(Vec3{0, 0, floorZ},
                                  Vec3{(nx - 1) * pitch, (ny - 1) * pitch, topZ}, pitch),
                  1);
        ASSERT_EQ(gWorkpieceGrid.nx, nx);
        ASSERT_EQ(gWorkpieceGrid.ny, ny);
    }
    static float& H(int col, int row) {
        return gWorkpieceGrid.heights[row * gWorkpieceGrid.nx + col];
    }
    static uint8_t& A(int col, int row) {
        return gWorkpieceGrid.attributes[row * gWorkpieceGrid.nx + col];
    }
    static std::vector<float> Heights() {
        const WorkpieceGrid& g = gWorkpieceGrid;
        return std::vector<float>(g.heights, g.heights + g.cellCount);
    }
    // The offset pool with this many slices (0: none, the calling thread).
    static void UsePool(int slices) {
        ResetWorkerPool();
        gIniSettings.offsetBands = slices;
        gIniSettings.offsetWorkers = slices;
        ASSERT_EQ(AllocWorkerTables(), 1);
    }
};

// The surface grown (or shrunk) by a ball of radius |a| rolled over the
// heights: every cell the best of each cell within the radius raised by the
// ball's height over it, in double.
std::vector<double> BruteForceNormalOffset(const std::vector<float>& h, int nx, int ny,
                                           double pitch, double a) {
    std::vector<double> out(h.size());
    const double r2 = a * a;
    for (int i = 0; i < ny; ++i)
        for (int j = 0; j < nx; ++j) {
            double best = a > 0 ? -1e30 : 1e30;
            for (int k = 0; k < ny; ++k)
                for (int l = 0; l < nx; ++l) {
                    const double d2 = ((k - i) * (k - i) + (l - j) * (l - j)) * pitch * pitch;
                    if (d2 > r2) continue;
                    const double lift = std::sqrt(r2 - d2);
                    const double v = double(h[size_t(k * nx + l)]) + (a > 0 ? lift : -lift);
                    best = a > 0 ? std::max(best, v) : std::min(best, v);
                }
            out[size_t(i * nx + j)] = best;
        }
    return out;
}

TEST_F(GridOffsetTest, TheNormalOffsetMatchesABallRolledOverTheSurface) {
    struct Case {
        const char* name;
        double amount;
        bool groove; // else a step
    };
    // Amounts that put no cell exactly on the ball's rim.
    const Case cases[] = {{"step grown", 0.45, false},
                          {"step shrunk", -0.45, false},
                          {"groove grown", 0.35, true},
                          {"groove shrunk", -0.35, true}};
    const int nx = 41, ny = 21;
    const double pitch = 0.1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Block(nx, ny, pitch, 1.0);
        for (int row = 0; row < ny; ++row)
            for (int col = 0; col < nx; ++col) {
                const double x = col * pitch;
                if (c.groove) {
                    // A ball-end mill of radius 1 cut 1 deep along Y at X 2.
                    const double dx = x - 2.0;
                    H(col, row) =
                        std::fabs(dx) < 1.0 ? float(1.0 - std::sqrt(1.0 - dx * dx)) : 1.0f;
                } else {
                    H(col, row) = x < 2.05 ? 0.0f : 1.0f;
                }
            }
        const std::vector<float> source = Heights();
        const std::vector<double> expected =
            BruteForceNormalOffset(source, nx, ny, pitch, c.amount);
        gOffsetSettings.kind = kOffsetNormal;
        ASSERT_EQ(OffsetGridInPlace(gWorkpieceGrid.heights, float(c.amount)), 1);
        for (int k = 0; k < nx * ny; ++k)
            ASSERT_NEAR(gWorkpieceGrid.heights[k], expected[size_t(k)], 2e-6) << "cell " << k;
    }
}

TEST_F(GridOffsetTest, SmallFixturesGrowAsTheBallAndTheDiscSay) {
    // An amount below the pitch only adds itself.
    Block(5, 5, 1.0, 3.0);
    gOffsetSettings.kind = kOffsetNormal;
    ASSERT_EQ(OffsetGridInPlace(gWorkpieceGrid.heights, 0.5f), 1);
    for (float h : Heights())
        EXPECT_FLOAT_EQ(h, 3.5f);

    // A spike of 10 over cells at 0, offset by 1 at pitch 1: 11 on the
    // spike, the ball's rim (10) on its direct neighbours, 1 on the diagonals.
    Block(5, 5, 1.0, 0.0);
    H(2, 2) = 10.0f;
    ASSERT_EQ(OffsetGridInPlace(gWorkpieceGrid.heights, 1.0f), 1);
    EXPECT_FLOAT_EQ(H(2, 2), 11.0f);
    EXPECT_FLOAT_EQ(H(1, 2), 10.0f);
    EXPECT_FLOAT_EQ(H(2, 3), 10.0f);
    EXPECT_FLOAT_EQ(H(1, 1), 1.0f);
    EXPECT_FLOAT_EQ(H(0, 0), 1.0f);

    // The disc of 2 at pitch 1 widens a one-cell plateau by two cells within the disc.
    Block(7, 7, 1.0, 0.0);
    H(3, 3) = 4.0f;
    gOffsetSettings.kind = kOffsetHorizontal;
    ASSERT_EQ(OffsetGridInPlace(gWorkpieceGrid.heights, 2.0f), 1);
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 7; ++col) {
            const int d2 = (col - 3) * (col - 3) + (row - 3) * (row - 3);
            EXPECT_FLOAT_EQ(H(col, row), d2 <= 4 ? 4.0f : 0.0f) << col << "," << row;
        }

    // A cell without height keeps its value.
    Block(5, 5, 1.0, 2.0);
    H(1, 1) = kNoModelHeight;
    gOffsetSettings.kind = kOffsetNormal;
    ASSERT_EQ(OffsetGridInPlace(gWorkpieceGrid.heights, 1.5f), 1);
    EXPECT_EQ(H(1, 1), kNoModelHeight);
    EXPECT_FLOAT_EQ(H(4, 4), 3.5f);
}

TEST_F(GridOffsetTest, AnyNumberOfWorkersGivesTheSameGridBitForBit) {
    const int nx = 90, ny = 67;
    Block(nx, ny, 0.1, 5.0);
    uint32_t seed = 12345;
    for (int k = 0; k < nx * ny; ++k) {
        seed = seed * 1664525u + 1013904223u;
        gWorkpieceGrid.heights[k] = float(seed >> 8) / float(1 << 24) * 3.0f;
    }
    const std::vector<float> source = Heights();
    const int all = int(std::max(1u, std::thread::hardware_concurrency()));
    for (int kind : {kOffsetNormal, kOffsetHorizontal}) {
        for (float amount : {0.75f, -0.55f}) {
            SCOPED_TRACE(kind * 10 + (amount > 0 ? 1 : 2));
            gOffsetSettings.kind = kind;
            std::vector<float> first;
            for (int slices : {0, 1, 3, all}) {
                UsePool(slices);
                std::copy(source.begin(), source.end(), gWorkpieceGrid.heights);
                ASSERT_EQ(OffsetGridInPlace(gWorkpieceGrid.heights, amount), 1);
                const std::vector<float> result = Heights();
                if (first.empty()) {
                    first = result;
                    EXPECT_NE(std::memcmp(first.data(), source.data(), source.size() * 4), 0);
                } else {
                    EXPECT_EQ(std::memcmp(result.data(), first.data(), first.size() * 4), 0)
                        << slices << " slices";
                }
            }
        }
    }
}

TEST_F(GridOffsetTest, EscStopsTheWorkersAndKeepsTheFinishedRows) {
    // A ball of 30 cells' radius: a slice takes far longer than the first
    // look at the workers.
    const int nx = 300, ny = 300, slices = 4;
    Block(nx, ny, 0.1, 1.0);
    for (int row = 0; row < ny; ++row)
        for (int col = 0; col < nx; ++col)
            H(col, row) = float((col * 7 + row * 3) % 11) * 0.1f;
    UsePool(slices);
    gOffsetSettings.kind = kOffsetNormal;
    const std::vector<float> source = Heights();
    ASSERT_EQ(OffsetGridInPlace(gWorkpieceGrid.heights, 3.0f), 1);
    const std::vector<float> offset = Heights();

    // Esc held with drawing on: the first look at the workers stops them.
    std::vector<float> destination = source;
    gRunState.noDisplay = 0;
    SetKeyDown(kKeyEscape, 1);
    ASSERT_EQ(OffsetGrid(destination.data(), source.data(), 3.0f), 1);
    EXPECT_EQ(gOffsetPoolState.stopped, 1);
    int unchangedRows = 0;
    for (int k = 0; k < slices; ++k) {
        bool finished = true; // the rows done form the front of each slice
        for (int row = ny * k / slices; row < ny * (k + 1) / slices; ++row) {
            const size_t at = size_t(row) * nx;
            const bool done = std::memcmp(&destination[at], &offset[at], nx * 4) == 0;
            const bool left = std::memcmp(&destination[at], &source[at], nx * 4) == 0;
            ASSERT_TRUE(done || left) << "row " << row << " half done";
            if (done) {
                EXPECT_TRUE(finished) << "row " << row << " after a row left";
            }
            finished = finished && done;
            unchangedRows += left;
        }
    }
    EXPECT_GT(unchangedRows, 0);

    // On the calling thread Esc passes over the rest of every row.
    UsePool(0);
    destination = source;
    ASSERT_EQ(OffsetGrid(destination.data(), source.data(), 3.0f), 1);
    EXPECT_EQ(std::memcmp(destination.data(), source.data(), source.size() * 4), 0);
}

TEST_F(GridOffsetTest, TheWorkpieceOffsetClearsMarksAndMovesTheExtents) {
    struct Case {
        float amount;
        double topZ, floorZ;
    };
    const Case cases[] = {{2.0f, 12.0, 0.0}, {-2.0f, 8.0, -1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        Block(6, 6, 1.0, 10.0);
        H(0, 0) = 1.0f; // a deep cell: a shrink takes the floor below it
        A(2, 2) = 0x0F;
        gWorkpieceGrid.lineNumbers[7] = 12;
        gWorkpieceGrid.markLevel = 2;
        SaveUndoState();
        ASSERT_EQ(OffsetWorkpiece(c.amount), 1);
        EXPECT_DOUBLE_EQ(gWorkpieceGrid.topZ, c.topZ);
        EXPECT_DOUBLE_EQ(gWorkpieceGrid.origin.z, c.floorZ);
        EXPECT_FLOAT_EQ(H(5, 5), float(c.topZ));
        EXPECT_EQ(A(2, 2), 0);
        EXPECT_EQ(gWorkpieceGrid.lineNumbers[7], 0);
        EXPECT_EQ(gWorkpieceGrid.markLevel, 0);
        // The undo copy still holds the state before the offset.
        SwapUndoState();
        EXPECT_FLOAT_EQ(H(5, 5), 10.0f);
        EXPECT_EQ(A(2, 2), 0x0F);
    }
}

TEST_F(GridOffsetTest, PaintedCellsSpreadOntoPaintedCellsOrOntoAll) {
    struct Case {
        bool around;
        float painted, beside, diagonal, far;
    };
    // A painted cell at (3, 3) and one at (4, 3), offset by 2 at pitch 1.
    const float beside = float(2.0 * std::sqrt(1.0 - 1.0 / 4.0));
    const float rim = float(2.0 * std::sqrt(1.0 - 2.0 / 4.0));
    const Case cases[] = {{false, 2.0f, 0.0f, 0.0f, 0.0f}, {true, 2.0f, beside, rim, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.around);
        Block(9, 9, 1.0, 0.0);
        A(3, 3) = kAttrPaintMark;
        A(4, 3) = kAttrPaintMark | 0x04;
        SaveUndoState();
        gOffsetSettings = OffsetSettings{2.0f, kOffsetNormal, 1, c.around ? 1 : 0};
        ASSERT_EQ(c.around ? OffsetAroundFlaggedCells() : OffsetWithinFlaggedCells(), 1);
        EXPECT_FLOAT_EQ(H(3, 3), c.painted);
        EXPECT_FLOAT_EQ(H(4, 3), c.painted);
        EXPECT_FLOAT_EQ(H(3, 2), c.beside);
        EXPECT_FLOAT_EQ(H(2, 2), c.diagonal);
        EXPECT_FLOAT_EQ(H(8, 8), c.far);
        EXPECT_EQ(A(3, 3), 0);
        EXPECT_EQ(A(4, 3), 0);
        EXPECT_DOUBLE_EQ(gWorkpieceGrid.topZ, 2.0);
    }
}

TEST_F(GridOffsetTest, TheShiftsMoveEveryCellOrThePaintedOnes) {
    Block(4, 4, 1.0, 10.0);
    A(1, 1) = kAttrPaintMark;
    SaveUndoState();
    gOffsetSettings.amount = -3.0f;
    ASSERT_EQ(ShiftFlaggedHeights(), 1);
    EXPECT_FLOAT_EQ(H(1, 1), 7.0f);
    EXPECT_FLOAT_EQ(H(2, 2), 10.0f);
    EXPECT_EQ(A(1, 1), 0);
    EXPECT_DOUBLE_EQ(gWorkpieceGrid.topZ, 10.0);

    SaveUndoState();
    gOffsetSettings.amount = -12.0f;
    ASSERT_EQ(ShiftAllHeights(), 1);
    EXPECT_FLOAT_EQ(H(1, 1), -5.0f);
    EXPECT_FLOAT_EQ(H(0, 0), -2.0f);
    EXPECT_DOUBLE_EQ(gWorkpieceGrid.topZ, -2.0);
    EXPECT_DOUBLE_EQ(gWorkpieceGrid.origin.z, -5.0);
}

TEST_F(GridOffsetTest, AnAmountOfZeroLeavesTheGridAsItIs) {
    Block(5, 5, 1.0, 4.0);
    H(2, 2) = 1.0f;
    A(2, 2) = kAttrPaintMark;
    gWorkpieceGrid.markLevel = 2;
    SaveUndoState();
    const std::vector<float> before = Heights();
    gOffsetSettings.amount = 0.0f;
    for (int kind : {kOffsetNormal, kOffsetHorizontal}) {
        gOffsetSettings.kind = kind;
        EXPECT_EQ(OffsetWorkpiece(0.0f), 0);
        EXPECT_EQ(OffsetGridInPlace(gWorkpieceGrid.heights, 0.0f), 0);
        EXPECT_EQ(OffsetWithinFlaggedCells(), 0);
        EXPECT_EQ(OffsetAroundFlaggedCells(), 0);
    }
    EXPECT_EQ(ShiftAllHeights(), 0);
    EXPECT_EQ(ShiftFlaggedHeights(), 0);
    EXPECT_EQ(Heights(), before);
    EXPECT_EQ(A(2, 2), kAttrPaintMark);
    EXPECT_EQ(gWorkpieceGrid.markLevel, 2);
}

} // namespace
