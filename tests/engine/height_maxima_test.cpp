// The height maxima of a run's grid: over random grids, the highest
// material along random moves and the contact heights are the same with the
// maxima as by visiting every cell, also after cuts that leave tiles to be
// measured again and over NaN heights; and a query reads few cells.
#include <array>
#include <cmath>
#include <limits>
#include <random>

#include "cutter_test_support.h"
#include "engine/height_maxima.h"
#include "engine/height_queries.h"

namespace {

using namespace cuttertest;

constexpr double kTop = 10.0;

// Heights between 2 and 10 on a wavy surface with noise.
void RoughGrid(std::mt19937& random) {
    std::uniform_real_distribution<float> noise(-0.8f, 0.8f);
    const WorkpieceGrid& g = gWorkpieceGrid;
    for (int j = 0; j < g.ny; ++j)
        for (int i = 0; i < g.nx; ++i)
            HeightAt(i, j) = std::clamp(float(6.0 + 3.0 * std::sin(i * 0.09) * std::cos(j * 0.07)) +
                                            noise(random),
                                        2.0f, float(kTop));
}

// The answers with the maxima (in a run) and without (outside one).
std::array<float, 2> BothAnswers(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    gRunState.runMode = 3;
    const float withMaxima = MaxHeightAlongMove(a, b);
    gRunState.runMode = 0;
    return {withMaxima, MaxHeightAlongMove(a, b)};
}

class HeightMaximaTest : public CutterTest {};

TEST_F(HeightMaximaTest, AnswersEqualVisitingEveryCell) {
    std::mt19937 random(20261219);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("grid " + std::to_string(round));
        std::uniform_int_distribution<int> size(20, 140);
        const int nx = size(random), ny = size(random);
        const double pitch = 0.25;
        MakeGrid(nx, ny, pitch, 0.0, kTop, 3.0, -2.0);
        RoughGrid(random);
        if (round == 5) HeightAt(nx / 2, ny / 3) = std::numeric_limits<float>::quiet_NaN();
        BallTool(1, round % 2 ? 6.0f : 10.0f);
        UseTool(1);
        gIniSettings.movePitch = 0.4;
        const WorkpieceGrid& g = gWorkpieceGrid;
        const WorkpieceGrid& grid = g;
        BindCutGrid(grid.heights, grid.attributes, grid.lineNumbers, grid.nx, grid.ny, grid.lastCol,
                    grid.lastRow, grid.cellArea);
        std::uniform_real_distribution<double> x(g.origin.x - 8.0, g.origin.x + nx * pitch + 8.0);
        std::uniform_real_distribution<double> y(g.origin.y - 8.0, g.origin.y + ny * pitch + 8.0);
        std::uniform_real_distribution<double> z(-2.0, 14.0);
        for (int pass = 0; pass < 3; ++pass) {
            for (int k = 0; k < 60; ++k) {
                std::array<double, 3> a{x(random), y(random), z(random)};
                std::array<double, 3> b{x(random), y(random), z(random)};
                if (k % 3 == 0) b[0] = a[0]; // along Y
                if (k % 3 == 1) b[1] = a[1]; // along X
                const std::array<float, 2> answers = BothAnswers(a, b);
                ASSERT_EQ(std::isnan(answers[0]), std::isnan(answers[1]));
                if (!std::isnan(answers[1])) {
                    ASSERT_EQ(answers[0], answers[1]) << "move " << k << " of pass " << pass;
                }
            }
            // Cuts between the passes leave tiles to be measured again.
            for (int k = 0; k < 25; ++k) {
                const Vec3 at{x(random), y(random),
                              3.0 + 5.0 * std::uniform_real_distribution<double>(0, 1)(random)};
                CutStep(at, at, 1, 3);
            }
        }
    }
}

TEST_F(HeightMaximaTest, ARectangleReadsTilesNotCells) {
    MakeGrid(401, 401, 0.25, 0.0, kTop);
    std::mt19937 random(7);
    RoughGrid(random);
    const WorkpieceGrid& g = gWorkpieceGrid;
    BindCutGrid(g.heights, g.attributes, g.lineNumbers, g.nx, g.ny, g.lastCol, g.lastRow,
                g.cellArea);
    HeightAt(200, 300) = 11.0f;
    // The first query measures every tile once; a second one measures none.
    EXPECT_EQ(MaxHeightInRect(0, 400, 0, 400, 0), 11.0f);
    const int64_t tiles = gHeightMaxima.tilesMeasured;
    EXPECT_EQ(tiles, int64_t(gHeightMaxima.tilesX) * gHeightMaxima.tilesY);
    EXPECT_EQ(MaxHeightInRect(3, 397, 5, 390, 0), 11.0f);
    EXPECT_EQ(gHeightMaxima.tilesMeasured, tiles);
    // A cut marks its tiles only: they alone are measured again.
    HeightAt(200, 300) = 1.0f;
    MarkHeightMaximaCut(199, 201, 299, 301);
    EXPECT_LT(MaxHeightInRect(0, 400, 0, 400, 0), 11.0f);
    EXPECT_EQ(gHeightMaxima.tilesMeasured, tiles + 1);
    // A NaN height is passed over, or counts as the highest.
    HeightAt(17, 33) = std::numeric_limits<float>::quiet_NaN();
    MarkHeightMaximaCut(17, 17, 33, 33);
    EXPECT_LE(MaxHeightInRect(0, 400, 0, 400, 0), float(kTop));
    EXPECT_TRUE(std::isinf(MaxHeightInRect(0, 400, 0, 400, 1)));
    // A row through the NaN: the cells beside it count.
    HeightAt(3, 33) = 10.5f;
    MarkHeightMaximaCut(3, 3, 33, 33);
    EXPECT_EQ(MaxHeightInRowSpan(33, 0, 400, 0), 10.5f);
    EXPECT_TRUE(std::isinf(MaxHeightInRowSpan(33, 0, 400, 1)));
}

} // namespace
