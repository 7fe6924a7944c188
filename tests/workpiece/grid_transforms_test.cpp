// The turn-over of a reversed or pressed load (mirroring by direction, the
// press of the heights, the attribute groups kept) and the single-cell dip
// filter.
#include <gtest/gtest.h>

#include <vector>

#include "workpiece/grid_transforms.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

class GridTransformsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetShellServices();
        ResetWorkpieceGrid();
        ResetReverseSettings();
    }
    void TearDown() override {
        ResetWorkpieceGrid();
        ResetReverseSettings();
    }
    // A block of nx by ny points at pitch 1 from the origin, floor 0, top topZ.
    static void Block(int nx, int ny, double topZ) {
        ASSERT_EQ(DefineStockGrid(Vec3{0, 0, 0}, Vec3{nx - 1.0, ny - 1.0, topZ}, 1.0), 1);
    }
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
    const Case cases[] = {{1, 3, 0}, {2, 0, 2}, {3, 3, 2}, {0, 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        Block(4, 3, 50.0);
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
    const Case cases[] = {
        {0, 0, 0, 0x00}, {1, 0, 0, 0x01}, {0, 1, 0, 0x0E}, {0, 0, 1, 0xF0}, {1, 1, 1, 0xFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.expected));
        Block(2, 2, 5.0);
        for (int k = 0; k < gWorkpieceGrid.cellCount; ++k) {
            gWorkpieceGrid.attributes[k] = 0xFF;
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
    EXPECT_EQ(A(2, 0), 0x01);
    EXPECT_EQ(A(0, 0), 0x00);
}

TEST_F(GridTransformsTest, TurnOverWithoutAGridDoesNothing) {
    TurnOverWorkpiece(1);
    EXPECT_EQ(gWorkpieceGrid.heights, nullptr);
}

TEST_F(GridTransformsTest, FillSingleCellDipsFillsOnlyLoneFloorCellsBetweenRaisedOnes) {
    // Rows of 7 points: a lone dip, a dip two cells wide, a dip beside a
    // neighbour too low to count.
    Block(7, 3, 5.0);
    const std::vector<float> rows[3] = {
        {5, 0, 3, 0, 0, 5, 5}, {5, 0.05f, 0, 5, 5, 0, 5}, {5, 5, 5, 5, 5, 5, 5}};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 7; ++col)
            H(col, row) = rows[row][col];
    FillSingleCellDips();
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
    const float row[5] = {5, 0, 5, 0, 5};
    for (int col = 0; col < 5; ++col) {
        H(col, 0) = row[col];
        H(col, 1) = 5.0f;
    }
    FillSingleCellDips();
    for (int col = 0; col < 5; ++col)
        EXPECT_FLOAT_EQ(H(col, 0), 5.0f);
}

} // namespace
