// The turn-over of a reversed or pressed load (mirroring by direction, the
// press of the heights, the attribute groups kept), the single-cell dip
// filter, and the edits of the whole grid: quarter turns and mirrors, the
// crop and Z cut, moves, thinning and the removed volume.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "workpiece/grid_transforms.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

// Drives the grid operations through the one global grid: a test defines a block, writes marked
// cells through H and A or a pattern into each cell, runs an operation and reads the same global
// back. Settings such as gReverseSettings, gXyzCutSettings and gMoveSettings are global inputs
// too, so they must be set before the call that uses them. Tests that loop over cases build the
// grid anew for each one, because the operation before has changed its heights, size or box.
class GridTransformsTest : public ::testing::Test {
  protected:
    // The grid and the settings are globals that outlive the fixture object, so a test must not
    // start from what an earlier one left. After these resets there is no grid until the test
    // defines one.
    void SetUp() override {
        ResetShellServices();
        ResetWorkpieceGrid();
        ResetReverseSettings();
        ResetGridTransforms();
    }
    void TearDown() override {
        ResetWorkpieceGrid();
        ResetReverseSettings();
        ResetGridTransforms();
    }
    // A block of nx by ny points at pitch 1 from the origin, floor 0, top topZ.
    static void Block(int nx, int ny, double topZ) {
        // The arguments count points, not intervals: nx points at pitch 1 end at nx - 1, so 4 by 3
        // points span (0, 0) to (3, 2). A failed ASSERT here returns from this helper alone; the
        // calling test runs on.
        ASSERT_EQ(DefineStockGrid(Vec3{0, 0, 0}, Vec3{nx - 1.0, ny - 1.0, topZ}, 1.0), 1);
    }
    // The cells lie row by row, and nx is read at each call, so after a turn or a crop the same
    // call addresses the new layout. There is no range check, and a grid must be defined. Take a
    // fresh reference after an operation that may replace the array.
    static float& H(int col, int row) {
        return gWorkpieceGrid.heights[row * gWorkpieceGrid.nx + col];
    }
    static uint8_t& A(int col, int row) {
        return gWorkpieceGrid.attributes[row * gWorkpieceGrid.nx + col];
    }
};

TEST_F(GridTransformsTest, TurnOverPressesThePocketUpAndMirrorsByDirection) {
    struct Case {
        int direction;
        int col, row; // where the pocket at (0, 0) lands on a 4 x 3 grid
    };
    // On 4 columns and 3 rows, direction 1 mirrors the columns (0 to 3), 2 mirrors the rows (0 to
    // 2) and 3 mirrors both. Direction 0 is expected to land the pocket where 3 does.
    const Case cases[] = {{1, 3, 0}, {2, 0, 2}, {3, 3, 2}, {0, 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        Block(4, 3, 50.0);
        // The expected heights follow old top + 10 - height: the surface at 50 goes to 50 + 10 -
        // 50 = 10, and the pocket at 30 to 50 + 10 - 30 = 30. The pocket thus ends up as a bump 20
        // above its surroundings.
        H(0, 0) = 30.0f; // a pocket 20 deep
        TurnOverWorkpiece(c.direction);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col)
                EXPECT_FLOAT_EQ(H(col, row), (col == c.col && row == c.row) ? 30.0f : 10.0f);
        // The stock top does not come down with the surface.
        EXPECT_DOUBLE_EQ(gWorkpieceGrid.topZ, 50.0);
    }
}

TEST_F(GridTransformsTest, TurnOverRaisesTheTopAboveANewHighestPoint) {
    Block(3, 2, 20.0);
    // Column 1 is the middle of three, so direction 1 leaves the cell in its place and only its
    // height changes: 20 + 10 - 0 = 30. That is above the old top of 20, so topZ has to rise with
    // it.
    H(1, 1) = 0.0f; // a cell down at the floor lands 10 above the old top
    TurnOverWorkpiece(1);
    EXPECT_FLOAT_EQ(H(1, 1), 30.0f);
    EXPECT_DOUBLE_EQ(gWorkpieceGrid.topZ, 30.0);
}

TEST_F(GridTransformsTest, TurnOverKeepsTheAttributeGroupsAskedForAndClearsLineNumbers) {
    struct Case {
        int keepPaint, keepPen, keepDirection;
        uint8_t expected;
    };
    // Starting from 0xFF shows which bits each switch protects: 0x01 for paint, 0x0E for the pen
    // colour and 0xF0 for the direction. The three masks do not overlap and together give 0xFF.
    const Case cases[] = {
        {0, 0, 0, 0x00}, {1, 0, 0, 0x01}, {0, 1, 0, 0x0E}, {0, 0, 1, 0xF0}, {1, 1, 1, 0xFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.expected));
        Block(2, 2, 5.0);
        for (int k = 0; k < gWorkpieceGrid.cellCount; ++k) {
            gWorkpieceGrid.attributes[k] = 0xFF;
            // Line numbers have no switch to keep them: they must be 0 afterwards even in the case
            // that keeps all the attribute groups.
            gWorkpieceGrid.lineNumbers[k] = 7;
        }
        gReverseSettings.keepPaint = c.keepPaint;
        gReverseSettings.keepPenColour = c.keepPen;
        gReverseSettings.keepDirection = c.keepDirection;
        TurnOverWorkpiece(3);
        for (int k = 0; k < gWorkpieceGrid.cellCount; ++k) {
            EXPECT_EQ(gWorkpieceGrid.attributes[k], c.expected);
            EXPECT_EQ(gWorkpieceGrid.lineNumbers[k], 0);
        }
    }
}

TEST_F(GridTransformsTest, TurnOverCarriesAttributesWithTheirCells) {
    Block(3, 2, 5.0);
    gReverseSettings.keepPaint = 1;
    A(0, 0) = 0x01;
    TurnOverWorkpiece(1);
    // Column 0 goes to 3 - 1 - 0 = 2. Checking that (0, 0) is now clear as well shows that the
    // attribute moved and was not copied.
    EXPECT_EQ(A(2, 0), 0x01);
    EXPECT_EQ(A(0, 0), 0x00);
}

// SetUp leaves the grid without arrays, so the turn-over must return before it touches a cell.
TEST_F(GridTransformsTest, TurnOverWithoutAGridDoesNothing) {
    TurnOverWorkpiece(1);
    EXPECT_EQ(gWorkpieceGrid.heights, nullptr);
}

TEST_F(GridTransformsTest, FillSingleCellDipsFillsOnlyLoneFloorCellsBetweenRaisedOnes) {
    // Rows of 7 points: a lone dip, a dip two cells wide, a dip beside a
    // neighbour too low to count.
    Block(7, 3, 5.0);
    // In row 0 the 0 at column 1 lies between 5 and 3 and becomes their mean, 4, while the pair at
    // columns 3 and 4 stays. In row 1 the 0.05 is too low to serve as a raised neighbour for
    // column 2, yet it is not filled as a dip either: it stays even in the Y direction, where it
    // lies between 4 and 5.
    const std::vector<float> rows[3] = {
        {5, 0, 3, 0, 0, 5, 5}, {5, 0.05f, 0, 5, 5, 0, 5}, {5, 5, 5, 5, 5, 5, 5}};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 7; ++col)
            H(col, row) = rows[row][col];
    FillSingleCellDips();
    // The heights after the X direction alone. Row 2 is all 5 and needs no entry; it serves as the
    // upper neighbour of row 1 along Y.
    const std::vector<float> afterX[2] = {{5, 4, 3, 0, 0, 5, 5}, {5, 0.05f, 0, 5, 5, 5, 5}};
    // Along Y, column 2 of row 1 lies between 3 and 5 and is filled with 4.
    for (int col = 0; col < 7; ++col) {
        SCOPED_TRACE(col);
        EXPECT_FLOAT_EQ(H(col, 0), afterX[0][col]);
        EXPECT_FLOAT_EQ(H(col, 1), col == 2 ? 4.0f : afterX[1][col]);
    }
}

TEST_F(GridTransformsTest, FillSingleCellDipsCountsAFilledCellForTheNext) {
    Block(5, 2, 5.0);
    // The 5 at column 2 is a neighbour of both dips, so each is filled with (5 + 5) / 2 = 5. With
    // two rows no cell has a neighbour on both sides along Y, so the filling has to come from the
    // X direction.
    const float row[5] = {5, 0, 5, 0, 5};
    for (int col = 0; col < 5; ++col) {
        H(col, 0) = row[col];
        H(col, 1) = 5.0f;
    }
    FillSingleCellDips();
    for (int col = 0; col < 5; ++col)
        EXPECT_FLOAT_EQ(H(col, 0), 5.0f);
}

// A grid of nx by ny points at the pitch from the origin (x, y, floor) with
// every height and attribute its own, and line numbers set.
void PatternedGrid(int nx, int ny, double pitch, double x, double y, double floorZ) {
    // ASSERT needs a function that returns void, and its failure leaves only this helper, not the
    // test that called it.
    ASSERT_EQ(DefineStockGrid(Vec3{x, y, floorZ},
                              Vec3{x + (nx - 1) * pitch, y + (ny - 1) * pitch, floorZ + 50.0},
                              pitch),
              1);
    WorkpieceGrid& g = gWorkpieceGrid;
    for (int k = 0; k < g.cellCount; ++k) {
        g.heights[k] = float(floorZ + 1.0 + k * 0.37);
        // The byte wraps at 256, but 13 is odd, so the values stay distinct for up to 256 cells.
        // The largest grid built here, 12 by 12, has 144.
        g.attributes[k] = uint8_t(k * 13 + 1);
        // The line number array can be absent, hence the test. Starting at k + 1 keeps 0 free to
        // mean a cleared number.
        if (g.lineNumbers) g.lineNumbers[k] = k + 1;
    }
    g.surfaceState = 2;
}

struct GridPicture {
    int nx, ny;
    double originX, originY, maxX, maxY;
    std::vector<float> heights;
    std::vector<uint8_t> attributes;
};

// Copies the arrays into vectors, since the operation under test changes or replaces the grid's
// own. A grid must be defined, and line numbers are not included.
GridPicture Picture() {
    const WorkpieceGrid& g = gWorkpieceGrid;
    return GridPicture{g.nx,
                       g.ny,
                       g.origin.x,
                       g.origin.y,
                       g.gridMax[0],
                       g.gridMax[1],
                       std::vector<float>(g.heights, g.heights + g.cellCount),
                       std::vector<uint8_t>(g.attributes, g.attributes + g.cellCount)};
}

TEST_F(GridTransformsTest, TurnsAndMirrorsComeBackToTheGridBitForBit) {
    // Each sequence adds up to no movement: four quarter turns, a turn and its opposite, or a half
    // turn or mirror done twice. In 1, 4, 1, 4 a quarter turn followed by a mirror is itself a
    // mirror about a diagonal, so doing the pair twice undoes it.
    const std::vector<std::vector<int>> sequences = {
        {1, 1, 1, 1}, {3, 3, 3, 3}, {1, 3}, {3, 1}, {2, 2}, {4, 4}, {5, 5}, {1, 4, 1, 4}};
    for (int keepUndo : {1, 0}) {
        for (const std::vector<int>& kinds : sequences) {
            SCOPED_TRACE(::testing::Message() << "keepUndo " << keepUndo << " first " << kinds[0]
                                              << " of " << kinds.size());
            ResetWorkpieceGrid();
            // Set after the reset and before the grid is defined, so that the definition already
            // works with the wanted undo mode.
            gWorkpieceGrid.keepUndo = keepUndo;
            PatternedGrid(5, 3, 0.5, 1.0, 2.0, -4.0);
            const GridPicture before = Picture();
            for (int kind : kinds) {
                SaveUndoState();
                ASSERT_EQ(RotateMirrorGrid(kind), 1);
            }
            const GridPicture after = Picture();
            EXPECT_EQ(after.nx, before.nx);
            EXPECT_EQ(after.ny, before.ny);
            // Exact comparison is meant: the coordinates are multiples of 0.5 and turns only swap
            // and negate them, so no rounding can excuse a difference.
            EXPECT_EQ(after.originX, before.originX);
            EXPECT_EQ(after.originY, before.originY);
            EXPECT_EQ(after.maxX, before.maxX);
            EXPECT_EQ(after.maxY, before.maxY);
            EXPECT_EQ(std::memcmp(after.heights.data(), before.heights.data(),
                                  before.heights.size() * sizeof(float)),
                      0);
            EXPECT_EQ(after.attributes, before.attributes);
            // The second condition skips the check when the grid has no line number array. Where
            // there is one, the turns must have cleared the numbers that PatternedGrid set.
            for (int k = 0; k < gWorkpieceGrid.cellCount && gWorkpieceGrid.lineNumbers; ++k)
                ASSERT_EQ(gWorkpieceGrid.lineNumbers[k], 0);
        }
    }
}

TEST_F(GridTransformsTest, EachKindPlacesTheCellsAndTheBoxAsTheTableSays) {
    // A 5 x 3 grid at pitch 1 from (10, 20): the far corner is (14, 22).
    struct Case {
        int kind;
        int nx, ny;
        double originX, originY;
        int col, row; // where the old cell at column 1, row 0 lands
    };
    // The turns are about the coordinate origin, not the block's centre. Kind 1 takes (x, y) to
    // (-y, x), so the box starts at (-22, 10) and the cell at (11, 20) goes to (-20, 11), which is
    // column 2, row 1. Kind 2 gives (-x, -y), 3 gives (y, -x), 4 gives (-x, y) and 5 gives (x,
    // -y).
    const Case cases[] = {{1, 3, 5, -22, 10, 2, 1},
                          {2, 5, 3, -14, -22, 3, 2},
                          {3, 3, 5, 20, -14, 0, 3},
                          {4, 5, 3, -14, 20, 3, 0},
                          {5, 5, 3, 10, -22, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ResetWorkpieceGrid();
        PatternedGrid(5, 3, 1.0, 10.0, 20.0, 0.0);
        const float moved = H(1, 0);
        SaveUndoState();
        ASSERT_EQ(RotateMirrorGrid(c.kind), 1);
        const WorkpieceGrid& g = gWorkpieceGrid;
        EXPECT_EQ(g.nx, c.nx);
        EXPECT_EQ(g.ny, c.ny);
        EXPECT_EQ(g.lastCol, c.nx - 1);
        EXPECT_EQ(g.lastRow, c.ny - 1);
        EXPECT_DOUBLE_EQ(g.origin.x, c.originX);
        EXPECT_DOUBLE_EQ(g.origin.y, c.originY);
        EXPECT_DOUBLE_EQ(g.boxMin.x, c.originX);
        EXPECT_DOUBLE_EQ(g.gridMax[0], c.originX + c.nx - 1);
        EXPECT_DOUBLE_EQ(g.boxMax.y, c.originY + c.ny - 1);
        EXPECT_EQ(H(c.col, c.row), moved);
        // The undo key brings the grid back.
        SwapUndoState();
        // The reference g is bound to the global itself, so it shows the state swapped in, with
        // its old width.
        EXPECT_EQ(g.nx, 5);
        EXPECT_EQ(H(1, 0), moved);
    }
}

TEST_F(GridTransformsTest, AQuarterTurnWithoutMemoryForItsRowsChangesNothing) {
    PatternedGrid(3, 7, 1.0, 0.0, 0.0, 0.0); // the turn needs rows of 7 points
    const GridPicture before = Picture();
    SaveUndoState();
    // With the countdown at 0 the next grid allocation fails. The turn must then report 0 with the
    // grid intact, down to the line numbers that a completed turn would clear.
    gGridAllocFailCountdown = 0;
    EXPECT_EQ(RotateMirrorGrid(kRotatePlus90), 0);
    const GridPicture after = Picture();
    EXPECT_EQ(after.nx, 3);
    EXPECT_EQ(after.originX, before.originX);
    EXPECT_EQ(after.heights, before.heights);
    EXPECT_EQ(after.attributes, before.attributes);
    EXPECT_EQ(gWorkpieceGrid.lineNumbers[4], 5);
    // The kinds run from 1 to 5; 6 is refused with 0.
    EXPECT_EQ(RotateMirrorGrid(6), 0);
}

TEST_F(GridTransformsTest, TheCropKeepsTheRectangleClampedToTheGrid) {
    struct Case {
        const char* name;
        double x1, y1, x2, y2;
        int result, nx, ny;
        double originX, originY, maxX, maxY;
        int firstCol, firstRow; // old cell now at (0, 0)
    };
    // An 11 x 11 grid at pitch 1 from (0, 0).
    const Case cases[] = {
        {"inside", 2, 3, 6, 8, 1, 5, 6, 2, 3, 6, 8, 2, 3},
        {"over two sides", -5, 3, 6, 50, 1, 7, 8, 0, 3, 6, 10, 0, 3},
        {"beside the grid", 20, 0, 30, 10, 0, 11, 11, 0, 0, 10, 10, 0, 0},
        {"one column", 4, 0, 4.5, 10, 0, 11, 11, 0, 0, 10, 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorkpieceGrid();
        PatternedGrid(11, 11, 1.0, 0.0, 0.0, 0.0);
        // The crop also takes its Z range from these settings. The pattern's heights run from 1 to
        // about 45.4, so 0 to 1000 leaves them as they are.
        gXyzCutSettings.upperZ = 1000.0f;
        gXyzCutSettings.lowerZ = 0.0f;
        // Both corners are read before the crop, while the old columns and rows still apply. In
        // the refused cases they are simply the corners of the whole grid.
        const float corner = H(c.firstCol, c.firstRow);
        const float farCorner = H(c.firstCol + c.nx - 1, c.firstRow + c.ny - 1);
        SaveUndoState();
        EXPECT_EQ(CropWorkpiece(c.x1, c.y1, c.x2, c.y2), c.result);
        const WorkpieceGrid& g = gWorkpieceGrid;
        EXPECT_EQ(g.nx, c.nx);
        EXPECT_EQ(g.ny, c.ny);
        EXPECT_EQ(g.cellCount, c.nx * c.ny);
        EXPECT_DOUBLE_EQ(g.origin.x, c.originX);
        EXPECT_DOUBLE_EQ(g.origin.y, c.originY);
        EXPECT_DOUBLE_EQ(g.boxMin.y, c.originY);
        EXPECT_DOUBLE_EQ(g.gridMax[0], c.maxX);
        EXPECT_DOUBLE_EQ(g.gridMax[1], c.maxY);
        EXPECT_EQ(H(0, 0), corner);
        EXPECT_EQ(H(c.nx - 1, c.ny - 1), farCorner);
        if (c.result == 1) {
            // The pattern rises with the cell index, so the far corner is the highest cell kept,
            // and the top must come down to it.
            EXPECT_DOUBLE_EQ(g.topZ, double(farCorner));
        }
    }
}

TEST_F(GridTransformsTest, TheZCutFollowsItsRange) {
    struct Case {
        const char* name;
        float upper, lower;
        int toFloor, floorToLower;
        float top, floorCell, low; // after: a cell at 20, one on the floor (0), one at 5
    };
    const Case cases[] = {
        {"down to the level", 10, 0, 0, 0, 10, 0, 5},
        {"above to the floor", 10, 0, 1, 0, 0, 0, 5},
        {"level at a cell", 5, 0, 1, 0, 0, 0, 0},
        {"floor cells follow", 30, -2, 0, 1, 20, -2, 5},
        {"raised to the minimum", 30, 6, 0, 0, 20, 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorkpieceGrid();
        // Five by two points; the first three cells of row 0 are the probes, at 20, 0 and 5.
        ASSERT_EQ(DefineStockGrid(Vec3{0, 0, 0}, Vec3{2, 0.5, 20}, 0.5), 1);
        H(1, 0) = 0.0f;
        H(2, 0) = 5.0f;
        A(0, 0) = 0x0F;
        gXyzCutSettings.upperZ = c.upper;
        gXyzCutSettings.lowerZ = c.lower;
        gXyzCutSettings.cutAboveToFloor = c.toFloor;
        gXyzCutSettings.floorCellsToLower = c.floorToLower;
        ClampHeightsToRange();
        EXPECT_FLOAT_EQ(H(0, 0), c.top);
        EXPECT_FLOAT_EQ(H(1, 0), c.floorCell);
        EXPECT_FLOAT_EQ(H(2, 0), c.low);
        // A cell that is cut loses its attributes. The 20 stays 20 only where the upper level is
        // 30, and there the 0x0F must survive.
        EXPECT_EQ(A(0, 0), c.top == 20.0f ? 0x0F : 0);
        // The top and the floor take the range itself, not the heights found: with an upper level
        // of 30 the top is 30 although no cell is above 20.
        EXPECT_DOUBLE_EQ(gWorkpieceGrid.topZ, c.upper);
        EXPECT_DOUBLE_EQ(gWorkpieceGrid.origin.z, c.lower);
    }
}

TEST_F(GridTransformsTest, AMoveShiftsTheBoxAndTheHeights) {
    struct Case {
        int mode;
        Vec3 amount;
        double originX, originY, floorZ, dz;
    };
    // A block from (0, 0, -30) to (4, 2, 0).
    const Case cases[] = {{kMoveRelative, Vec3{1, 2, 3}, 1, 2, -27, 3},
                          {kMoveAbsolute, Vec3{-5, 7, 0}, -5, 7, 0, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ResetWorkpieceGrid();
        ASSERT_EQ(DefineStockGrid(Vec3{0, 0, -30}, Vec3{4, 2, 0}, 1.0), 1);
        H(1, 1) = -10.0f;
        A(1, 1) = 0x05;
        SaveUndoState();
        gMoveSettings.mode = c.mode;
        (c.mode == kMoveRelative ? gMoveSettings.delta : gMoveSettings.newOrigin) = c.amount;
        ASSERT_EQ(MoveWorkpiece(), 1);
        const WorkpieceGrid& g = gWorkpieceGrid;
        EXPECT_DOUBLE_EQ(g.origin.x, c.originX);
        EXPECT_DOUBLE_EQ(g.origin.y, c.originY);
        EXPECT_DOUBLE_EQ(g.origin.z, c.floorZ);
        EXPECT_DOUBLE_EQ(g.boxMin.z, c.floorZ);
        EXPECT_DOUBLE_EQ(g.gridMax[0], c.originX + 4);
        EXPECT_DOUBLE_EQ(g.boxMax.y, c.originY + 2);
        // The old top was 0, so the new one equals the Z shift. An absolute move puts the floor at
        // the given Z: from -30 to 0 is a shift of 30, which takes the cell at -10 to 20.
        EXPECT_DOUBLE_EQ(g.topZ, c.dz);
        EXPECT_DOUBLE_EQ(g.boxMax.z, c.dz);
        EXPECT_FLOAT_EQ(H(1, 1), float(-10.0 + c.dz));
        EXPECT_FLOAT_EQ(H(0, 0), float(c.dz));
        EXPECT_EQ(A(1, 1), 0x05);
        EXPECT_EQ(g.nx, 5);
    }
}

TEST_F(GridTransformsTest, ThinningKeepsEveryKthLineAndTheEdgeWhenAsked) {
    struct Case {
        int points, k, addEdge;
        std::vector<int> lines;
    };
    const Case cases[] = {{11, 5, 1, {0, 5, 10}},
                          {12, 5, 1, {0, 5, 10, 11}},
                          {12, 5, 0, {0, 5, 10}},
                          {4, 1, 0, {0, 1, 2, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.points << " by " << c.k << " add " << c.addEdge);
        ResetWorkpieceGrid();
        PatternedGrid(c.points, c.points, 0.5, 0.0, 0.0, 0.0);
        const GridPicture before = Picture();
        ASSERT_EQ(CoarsenGrid(c.k, c.addEdge, c.addEdge), 1);
        const WorkpieceGrid& g = gWorkpieceGrid;
        const int n = int(c.lines.size());
        ASSERT_EQ(g.nx, n);
        ASSERT_EQ(g.ny, n);
        EXPECT_DOUBLE_EQ(g.pitch, 0.5 * c.k);
        // The added edge line counts as a full step of the new pitch: 12 points thinned by 5 give
        // 4 lines ending at 3 * 2.5 = 7.5, where the old grid ended at 5.5.
        EXPECT_DOUBLE_EQ(g.gridMax[0], (n - 1) * 0.5 * c.k);
        for (int r = 0; r < n; ++r)
            for (int col = 0; col < n; ++col) {
                const size_t old = size_t(c.lines[r]) * c.points + c.lines[col];
                EXPECT_EQ(H(col, r), before.heights[old]);
                EXPECT_EQ(A(col, r), before.attributes[old]);
                // Unlike the turns, thinning carries each line number along with its cell.
                EXPECT_EQ(g.lineNumbers[r * n + col], int(old) + 1);
            }
    }
    EXPECT_EQ(CoarsenGrid(0, 0, 0), 0);
}

TEST_F(GridTransformsTest, TheRemovedVolumeOfAKnownCutEqualsItsGeometry) {
    // The surface is bilinear between grid points, so a slot 2 deep whose
    // bottom runs the whole grid along X and spans bottomWidth along Y, with
    // walls that slope over one pitch, removes 2 * length * (bottomWidth + pitch).
    struct Case {
        const char* name;
        double pitch;
        int nx, ny;
        int firstRow, lastRow, firstCol, lastCol; // the cells lowered
        double depth, expected;
    };
    // Removed material counts as negative. The slot is 10 long with a bottom 2 wide (rows 6 to 10
    // at 0.5), giving -50. Lowering one inner point by 1 takes a quarter of a unit from each of
    // the four squares around it, so -1; a corner point touches one square, so -0.25.
    const Case cases[] = {
        {"slot", 0.5, 21, 17, 6, 10, 0, 20, 2.0, -2.0 * 10.0 * (2.0 + 0.5)},
        {"interior cell", 1.0, 5, 5, 2, 2, 2, 2, 1.0, -1.0},
        {"corner cell", 1.0, 5, 5, 0, 0, 0, 0, 1.0, -0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorkpieceGrid();
        ASSERT_EQ(DefineStockGrid(Vec3{0, 0, -10},
                                  Vec3{(c.nx - 1) * c.pitch, (c.ny - 1) * c.pitch, 0}, c.pitch),
                  1);
        for (int row = c.firstRow; row <= c.lastRow; ++row)
            for (int col = c.firstCol; col <= c.lastCol; ++col)
                H(col, row) = float(-c.depth);
        ComputeRemovedVolume();
        EXPECT_NEAR(gRemovedVolume, c.expected, 1e-9);
    }
    // Without an undo copy there is no figure.
    ResetWorkpieceGrid();
    gWorkpieceGrid.keepUndo = 0;
    ASSERT_EQ(DefineStockGrid(Vec3{0, 0, -10}, Vec3{4, 4, 0}, 1.0), 1);
    H(2, 2) = -5.0f;
    ComputeRemovedVolume();
    EXPECT_EQ(gRemovedVolume, 0.0);
}

} // namespace
