// The cutter against profiles written here from each tool's dimensions: flat,
// ball and bull-nose end mills plunged and moved along straight lines at
// constant height leave every cell at the profile of its distance from the
// path; the removed volume is the weighted height difference; a path moved
// by whole cells moves the result.
#include <algorithm>
#include <cmath>
#include <functional>

#include "cutter_test_support.h"

namespace {

using namespace cuttertest;

// Predicts each cell's height from the tool's profile and the cell's distance from the path, then
// compares that with what the cutter left in the grid. The removal tests turn the same height
// differences into volume and moment and compare them with the cutter's own sums. The last test
// needs no profile: it cuts one path twice and compares the grids cell by cell. Each run makes its
// grid, defines tool 1 and calls UseTool before the first CutStep, as the cutter works on shared
// globals.
constexpr double kTop = 10.0;
constexpr double kTipZ = 7.2;
constexpr float kDiameter = 6.0f;
constexpr double kRadius = 3.0;

// profile gives the height of the cutting surface above the tip at distance r from the axis. It is
// meant for r up to the tool radius only; beyond that the square roots of the ball and bull nose
// have no real value.
struct ToolCase {
    const char* name;
    std::function<void()> define; // tool 1
    std::function<double(double)> profile;
};

const ToolCase kTools[] = {
    {"flat", [] { FlatTool(1, kDiameter); }, [](double) { return 0.0; }},
    {"ball", [] { BallTool(1, kDiameter); },
     [](double r) { return kRadius - std::sqrt(kRadius * kRadius - r * r); }},
    {"bull nose", [] { BullTool(1, kDiameter, 1.5f); },
     [](double r) {
         // The bottom is flat out to 1.5 and the corner arc begins there. At r = 2.5 the height is
         // 1.5 - sqrt(2.25 - 1), about 0.382.
         const double flat = kRadius - 1.5;
         if (r <= flat) return 0.0;
         return 1.5 - std::sqrt(1.5 * 1.5 - (r - flat) * (r - flat));
     }},
};

double DistanceToSegment(double px, double py, double ax, double ay, double bx, double by) {
    const double vx = bx - ax, vy = by - ay;
    const double len2 = vx * vx + vy * vy;
    // A path of zero length, as in the plunge, would divide by zero; t = 0 makes it the distance
    // to the start point.
    double t = len2 > 0.0 ? ((px - ax) * vx + (py - ay) * vy) / len2 : 0.0;
    // Clamping measures from an end point beyond the segment's ends, which gives the cut its round
    // ends.
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * vx), py - (ay + t * vy));
}

struct PathCase {
    const char* name;
    double toX, toY; // end of the line from the plunge point
    int steps;
    bool swept; // an axis move: the result is the distance to the segment
};

// These values keep the path off the lines of the 0.1 grid, so cells lie at many different
// distances from it.
constexpr double kStartX = 1.037, kStartY = 7.013;

const PathCase kPaths[] = {
    {"plunge only", kStartX, kStartY, 0, true},  {"+X line", 7.537, kStartY, 50, true},
    {"-Y line", kStartX, 3.513, 35, true},       {"-X line", -2.1, kStartY, 29, true},
    {"diagonal line", 6.037, 10.013, 40, false},
};

class CutterProfileTest : public CutterTest {};

TEST_F(CutterProfileTest, EveryCellFollowsTheProfileAtItsDistanceFromThePath) {
    for (const ToolCase& tool : kTools) {
        for (const PathCase& path : kPaths) {
            SCOPED_TRACE(std::string(tool.name) + ", " + path.name);
            ResetWorkpieceGrid();
            MakeGrid(141, 121, 0.1, 0.0, kTop, -3.0, 2.0);
            tool.define();
            UseTool(1);

            const Vec3 start{kStartX, kStartY, kTipZ};
            CutStep(Vec3{kStartX, kStartY, kTop + 5.0}, start, 1);
            const Vec3 end{path.toX, path.toY, kTipZ};
            if (path.steps > 0) MoveLine(start, end, path.steps);

            for (int j = 0; j < gWorkpieceGrid.ny; ++j) {
                for (int i = 0; i < gWorkpieceGrid.nx; ++i) {
                    const double px = PointX(i), py = PointY(j);
                    double d = DistanceToSegment(px, py, kStartX, kStartY, path.toX, path.toY);
                    // A diagonal line is expected to leave the separate footprints of its
                    // positions, not a smooth sweep. The distance is therefore to the nearest tool
                    // centre, beginning with the plunge point, which the loop from 1 leaves out.
                    if (!path.swept) {
                        d = std::hypot(px - kStartX, py - kStartY);
                        for (int k = 1; k <= path.steps; ++k) {
                            const double t = double(k) / path.steps;
                            const double cx = kStartX + (path.toX - kStartX) * t;
                            const double cy = kStartY + (path.toY - kStartY) * t;
                            d = std::min(d, std::hypot(px - cx, py - cy));
                        }
                    }
                    // At the rim, rounding decides whether a cell counts as inside, so neither
                    // result is demanded.
                    if (std::fabs(d - kRadius) < 1e-6) continue; // on the rim: either way
                    // Outside the radius a height above the stock stands for no cut, and profile
                    // is not called there. Inside, the ball can also end above the stock: from
                    // about r = 2.993 its surface is higher than 10, so the cell keeps its top.
                    const double body = d > kRadius ? 2.0 * kTop : kTipZ + tool.profile(d);
                    const double expected = std::min(kTop, body);
                    ASSERT_NEAR(HeightAt(i, j), expected, 2e-5) << "cell " << i << ", " << j;
                    // Cells within 1e-4 of the stock top are left out of both checks, since
                    // rounding decides whether they count as cut.
                    if (body < kTop - 1e-4) {
                        ASSERT_EQ(AttributeAt(i, j) & kAttrPenBits, kPenCodes[3]);
                        ASSERT_EQ(LineAt(i, j), 7);
                    } else if (body > kTop + 1e-4) {
                        ASSERT_EQ(AttributeAt(i, j), 0);
                        ASSERT_EQ(LineAt(i, j), 0);
                    }
                }
            }
        }
    }
}

// Weight of a cell in the removed volume: a quarter of the cell area at a
// corner of the grid, a half on an edge.
double CellWeight(int i, int j) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    double w = g.cellArea;
    // The two tests are independent, so a corner cell is halved twice.
    if (i == 0 || i == g.lastCol) w *= 0.5;
    if (j == 0 || j == g.lastRow) w *= 0.5;
    return w;
}

struct RemovalCase {
    const char* name;
    std::function<void()> enable;
};

const RemovalCase kRemovalRuns[] = {
    {"tool with a load limit", [] { gToolTable.limitKinds[1].kind = 1; }},
    {"optimising run", [] { gRunState.optimizing = 1; }},
};

TEST_F(CutterProfileTest, RemovedVolumeIsTheWeightedHeightDifference) {
    for (const RemovalCase& run : kRemovalRuns) {
        for (const ToolCase& tool : kTools) {
            SCOPED_TRACE(std::string(run.name) + ", " + tool.name);
            ResetWorkpieceGrid();
            ResetCutter();
            SetCutMoveReader(ReadTestMove);
            MakeGrid(81, 61, 0.125, 0.0, kTop);
            tool.define();
            // Both switches are cleared because the previous case may have left one on. After
            // enable, exactly one reason to sum removal is active.
            gToolTable.limitKinds[1].kind = 0;
            gRunState.optimizing = 0;
            run.enable();
            UseTool(1);
            // Copied before the first cut, as the cutter changes the heights in place.
            const std::vector<float> before(gWorkpieceGrid.heights,
                                            gWorkpieceGrid.heights + gWorkpieceGrid.cellCount);

            // Over the corner of the grid, along its first row and out past
            // its last column, then across it.
            std::vector<PositionResults> results;
            const Vec3 corner{0.3, 0.2, kTipZ};
            CutStep(Vec3{0.3, 0.2, kTop + 1.0}, corner, 1);
            results.push_back(CurrentResults());
            // The grid ends at x = 10 and y = 7.5, so this line leaves it on the right and the
            // next one ends just above its last row. Edge and corner cells are thus cut, where the
            // weights differ from the full cell area.
            MoveLine(corner, Vec3{10.9, 0.2, kTipZ}, 60, &results);
            MoveLine(Vec3{10.9, 0.2, kTipZ}, Vec3{4.0, 7.6, 6.5}, 45, &results);

            double removed = 0.0;
            for (const PositionResults& r : results)
                removed += r.volume;
            double expected = 0.0;
            for (int j = 0; j < gWorkpieceGrid.ny; ++j)
                for (int i = 0; i < gWorkpieceGrid.nx; ++i) {
                    const int k = j * gWorkpieceGrid.nx + i;
                    expected += CellWeight(i, j) * (double(before[k]) - double(HeightAt(i, j)));
                }
            // Makes sure that a real amount was removed, since the tolerance below scales with the
            // expected volume.
            ASSERT_GT(expected, 1.0);
            EXPECT_NEAR(removed, expected, 1e-9 * expected);
        }
    }
}

TEST_F(CutterProfileTest, RemovedMomentWeighsEachCellByItsDistanceFromTheAxis) {
    MakeGrid(81, 81, 0.125, 0.0, kTop);
    BallTool(1, kDiameter);
    // Here the limit is of kind 2 and is combined with the V-VALUE setting, unlike the kind 1 used
    // for plain volume.
    gToolTable.limitKinds[1].kind = 2;
    gIniSettings.vValue = 1; // "V-VALUE" "TORQUE"
    UseTool(1);
    const double cx = 5.03, cy = 4.91;
    CutStep(Vec3{cx, cy, kTop + 1.0}, Vec3{cx, cy, kTipZ}, 1);
    double volume = 0.0, moment = 0.0;
    for (int j = 0; j < gWorkpieceGrid.ny; ++j)
        for (int i = 0; i < gWorkpieceGrid.nx; ++i) {
            // The stock starts flat at kTop, so no copy of the earlier heights is needed.
            const double dv = CellWeight(i, j) * (kTop - double(HeightAt(i, j)));
            volume += dv;
            moment += dv * std::hypot(PointX(i) - cx, PointY(j) - cy);
        }
    ASSERT_GT(volume, 1.0);
    EXPECT_NEAR(gRemovalAccumulators.removedVolume, volume, 1e-9 * volume);
    EXPECT_NEAR(gRemovalAccumulators.removedMoment, moment, 1e-9 * moment);
}

TEST_F(CutterProfileTest, RemovalIsNotSummedWithoutALimitOrAnOptimisingRun) {
    MakeGrid(41, 41, 0.125, 0.0, kTop);
    BallTool(1, kDiameter);
    UseTool(1);
    CutStep(Vec3{2.5, 2.5, kTop}, Vec3{2.5, 2.5, kTipZ}, 1);
    // Shows that material was really cut, so the zero volume below means that summing was off and
    // not that the tool missed.
    EXPECT_EQ(gCutResultFlags.materialCut, 1);
    EXPECT_EQ(gRemovalAccumulators.removedVolume, 0.0);
}

// The same path twice, the second moved by whole cells: the result moves
// with it, bit for bit (every coordinate is a binary fraction).
TEST_F(CutterProfileTest, APathMovedByWholeCellsMovesTheResult) {
    struct Shift {
        int cells[2];
    };
    const Shift kShifts[] = {{{3, 2}}, {{0, 5}}, {{7, 0}}};
    for (const ToolCase& tool : kTools) {
        auto run = [&](int si, int sj) {
            ResetWorkpieceGrid();
            MakeGrid(72, 64, 0.25, 0.0, kTop);
            tool.define();
            UseTool(1);
            const double sx = si * 0.25, sy = sj * 0.25;
            // The leftmost tool centre, 3.015625, lies just over one radius from x = 0, so the
            // unshifted cut touches no low edge. If it did, the shifted run would also cut cells
            // that have no counterpart in the base.
            Vec3 at{3.015625 + sx, 4.03125 + sy, 6.5};
            CutStep(Vec3{at.x, at.y, kTop + 1.0}, at, 1);
            at = MoveBy(at, Vec3{0.0625, 0.0, 0.0}, 40);
            at = MoveBy(at, Vec3{0.03125, 0.046875, 0.0}, 50);
            at = MoveBy(at, Vec3{0.0, -0.125, 0.0}, 20);
            // This last leg also descends, 30 * 0.015625 = 0.46875 in all, so changing heights are
            // covered too.
            at = MoveBy(at, Vec3{-0.0625, 0.0, -0.015625}, 30);
            return CaptureGrid();
        };
        const GridState base = run(0, 0);
        for (const Shift& shift : kShifts) {
            SCOPED_TRACE(std::string(tool.name) + " shifted " + std::to_string(shift.cells[0]) +
                         ", " + std::to_string(shift.cells[1]));
            const GridState moved = run(shift.cells[0], shift.cells[1]);
            const int nx = 72, ny = 64, si = shift.cells[0], sj = shift.cells[1];
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) {
                    const int k = j * nx + i;
                    // These cells would map to a negative column or row of the base grid, so they
                    // can only be checked for untouched stock.
                    if (i < si || j < sj) {
                        ASSERT_EQ(moved.heights[k], float(kTop)) << i << ", " << j;
                        continue;
                    }
                    // With a shift of 3, 2 the cell at column 10, row 10 is compared with column
                    // 7, row 8 of the base, index 8 * 72 + 7 = 583.
                    const int from = (j - sj) * nx + (i - si);
                    ASSERT_EQ(moved.heights[k], base.heights[from]) << i << ", " << j;
                    ASSERT_EQ(moved.attributes[k], base.attributes[from]) << i << ", " << j;
                    ASSERT_EQ(moved.lines[k], base.lines[from]) << i << ", " << j;
                }
            // Nothing of the first run reached the cells the shift pushes out.
            for (int j = ny - sj; j < ny; ++j)
                for (int i = 0; i < nx; ++i)
                    ASSERT_EQ(base.heights[j * nx + i], float(kTop));
            // The same check for the columns on the right. A shift of 0 in one direction leaves
            // its loop empty.
            for (int j = 0; j < ny; ++j)
                for (int i = nx - si; i < nx; ++i)
                    ASSERT_EQ(base.heights[j * nx + i], float(kTop));
        }
    }
}

} // namespace
