// The radius-mill and scribing-tool cutters against shapes computed here:
// the radius mill's ring-and-flat profile, plunged and moved along lines,
// leaves each cell at the lowest profile height of the positions whose
// footprint holds it (the swept part of an axis step at its distance across
// the step); its centre check; the scribing tool's groove below the run's
// start surface.
#include <algorithm>
#include <cmath>

#include "cutter_test_support.h"
#include "engine/special_cutters.h"

namespace {

using namespace cuttertest;

constexpr double kTop = 10.0;
constexpr double kTipZ = 8.0;
// A radius mill of diameter 20, corner radius 3 and centre height 1: the
// corner arcs are centred on the circle of radius 7 at height 3; the flat
// centre reaches out to a = 10 - 3 - sqrt(9 - 4).
constexpr float kMillD = 20.0f, kMillR = 3.0f, kMillH = 1.0f;
constexpr double kRing = 7.0;
const double kFlat = 10.0 - 3.0 - std::sqrt(5.0);

double MillProfile(double rho) {
    if (rho <= kFlat) return kMillH;
    const double u = kRing - rho;
    return kMillR - std::sqrt(std::max(0.0, kMillR * kMillR - u * u));
}

void MillTool(int t) {
    ToolRecord& tool = NewTool(t, kToolRadiusMill, kMillD, kMillR);
    tool.cornerRadius = kMillR;
    tool.cornerRadius2 = kMillH;
    DeriveToolShape(&tool);
}

// The expected heights after the tool visited the positions in order: each
// position lowers the cells of its footprint (a pure axis step's starts at
// the previous centre) to the profile at their distance, measured across the
// step in the part it swept outside the ring.
std::vector<double> ExpectedMill(const std::vector<Vec3>& points) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    std::vector<double> h(size_t(g.cellCount), kTop);
    const double p = g.pitch, big = kMillD / 2.0;
    for (size_t k = 0; k < points.size(); ++k) {
        const Vec3 c{points[k].x - g.origin.x, points[k].y - g.origin.y, points[k].z};
        const Vec3 prev = k == 0 ? Vec3{c.x, c.y, c.z + 1.0}
                                 : Vec3{points[k - 1].x - g.origin.x, points[k - 1].y - g.origin.y,
                                        points[k - 1].z};
        const double sx = c.x - prev.x, sy = c.y - prev.y;
        int trim = 0;
        if (c.z == prev.z) {
            if (sy == 0.0 && sx != 0.0) trim = sx > 0.0 ? 1 : -1;
            if (sx == 0.0 && sy != 0.0) trim = sy > 0.0 ? 2 : -2;
        }
        double fc = std::ceil((c.x - big) / p), lc = std::floor((c.x + big) / p);
        double fr = std::ceil((c.y - big) / p), lr = std::floor((c.y + big) / p);
        if (trim == 1) fc = std::ceil(prev.x / p);
        if (trim == -1) lc = std::floor(prev.x / p);
        if (trim == 2) fr = std::ceil(prev.y / p);
        if (trim == -2) lr = std::floor(prev.y / p);
        const int centre = int(std::trunc(c.x / p));
        for (int j = std::max(0, int(fr)); j <= std::min(g.lastRow, int(lr)); ++j) {
            for (int i = std::max(0, int(fc)); i <= std::min(g.lastCol, int(lc)); ++i) {
                const double dx = c.x - i * p, dy = c.y - j * p;
                double rho = std::hypot(dx, dy);
                const bool sweptHalf = (trim == 1 && i <= centre) || (trim == -1 && i > centre);
                const bool acrossDx = (trim == 2 && dy >= 0.0) || (trim == -2 && dy <= 0.0);
                if (sweptHalf && std::fabs(dy) >= kRing && std::fabs(dx) < std::fabs(sx))
                    rho = std::fabs(dy);
                else if (acrossDx && std::fabs(dx) >= kRing && std::fabs(dy) < std::fabs(sy))
                    rho = std::fabs(dx);
                if (rho > big) continue;
                double& cell = h[size_t(j) * g.nx + i];
                cell = std::min(cell, c.z + MillProfile(rho));
            }
        }
    }
    return h;
}

struct MillPath {
    const char* name;
    double toX, toY;
    int steps;
};

constexpr double kStartX = 14.0, kStartY = 15.0;
const MillPath kMillPaths[] = {
    {"plunge", kStartX, kStartY, 0},
    // Steps of half a pitch from a grid point: each swept half-row is the
    // centre column alone, so the shortcut it starts with skips no cell.
    {"+X line", 20.0, kStartY, 48},
    {"-Y line", kStartX, 11.0, 16},
    {"diagonal line", 19.0, 18.0, 20},
};

class SpecialCuttersTest : public CutterTest {
  protected:
    void TearDown() override {
        ResetSpecialCutters();
        CutterTest::TearDown();
    }
    // Plunges the tool at the start and moves it along the path; returns
    // every position.
    std::vector<Vec3> RunPath(const MillPath& path) {
        std::vector<Vec3> points{Vec3{kStartX, kStartY, kTipZ}};
        CutStep(Vec3{kStartX, kStartY, kTop + 5.0}, points[0], 1);
        for (int k = 1; k <= path.steps; ++k) {
            const double t = double(k) / path.steps;
            points.push_back(Vec3{kStartX + (path.toX - kStartX) * t,
                                  kStartY + (path.toY - kStartY) * t, kTipZ});
            CutStep(points[k - 1], points[k], k);
        }
        return points;
    }
    void StartWorkers(int workers) {
        gIniSettings.cutWorkers = workers;
        gCutPool.processorCount = 16;
        gCutPool.parallelCells = 1;
        ASSERT_EQ(AllocWorkerTables(), 1);
        StartCutWorkers();
    }
};

TEST_F(SpecialCuttersTest, RadiusMillLeavesTheRingAndFlatProfileAlongItsPath) {
    for (const MillPath& path : kMillPaths) {
        SCOPED_TRACE(path.name);
        ResetWorkpieceGrid();
        MakeGrid(121, 121, 0.25, 0.0, kTop);
        MillTool(1);
        UseTool(1);
        const std::vector<Vec3> points = RunPath(path);
        const std::vector<double> expected = ExpectedMill(points);
        int wrong = 0;
        for (int k = 0; k < gWorkpieceGrid.cellCount && wrong < 5; ++k) {
            if (std::fabs(gWorkpieceGrid.heights[k] - expected[k]) > 1e-4) {
                ++wrong;
                ADD_FAILURE() << "cell " << k % gWorkpieceGrid.nx << "," << k / gWorkpieceGrid.nx
                              << ": " << gWorkpieceGrid.heights[k] << " expected " << expected[k];
            }
        }
        EXPECT_EQ(gWorkpieceGrid.surfaceState, 2);
    }
}

TEST_F(SpecialCuttersTest, RadiusMillCutsTheSameGridWithWorkersRunning) {
    for (const MillPath& path : kMillPaths) {
        SCOPED_TRACE(path.name);
        GridState alone;
        std::vector<PositionResults> resultsAlone;
        for (int workers : {0, 3}) {
            ResetWorkerPool();
            ResetWorkpieceGrid();
            MakeGrid(121, 121, 0.25, 0.0, kTop);
            gRunState.optimizing = 1; // removal sums and the clearance test too
            MillTool(1);
            UseTool(1);
            if (workers > 0) StartWorkers(workers);
            RunPath(path);
            GridState now = CaptureGrid();
            now.screen.clear(); // drawing is off: no screen points are made
            if (workers == 0) {
                alone = now;
                resultsAlone.push_back(CurrentResults());
            } else {
                EXPECT_EQ(FirstDifference(alone, now), -1);
                EXPECT_TRUE(SameResults(resultsAlone.back(), CurrentResults()));
            }
            gRunState.optimizing = 0;
        }
    }
}

TEST_F(SpecialCuttersTest, RadiusMillCentreCheckMeasuresOrMarksTheFlatCentre) {
    const int centre = int(kStartX / 0.25) + int(kStartY / 0.25) * 121;
    const int ring = centre + int(kRing / 0.25); // on the torus bottom
    const struct {
        int mode;
        double centreHeight; // the cell under the centre afterwards
        int chipHit;
        double required;
    } cases[] = {
        {0, kTipZ + kMillH, 0, 0.0},
        {1, kTop, 0, kTop - (kTipZ + kMillH)},
        {2, kTipZ + kMillH, 1, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ResetCutter();
        SetCutMoveReader(ReadTestMove);
        ResetWorkpieceGrid();
        MakeGrid(121, 121, 0.25, 0.0, kTop);
        gRunState.chipCheckMode = c.mode;
        MillTool(1);
        UseTool(1);
        CutStep(Vec3{kStartX, kStartY, kTop + 5.0}, Vec3{kStartX, kStartY, kTipZ}, 1);
        EXPECT_NEAR(gWorkpieceGrid.heights[centre], c.centreHeight, 1e-5);
        EXPECT_NEAR(gWorkpieceGrid.heights[ring], kTipZ, 1e-5);
        EXPECT_EQ(gCutResultFlags.chipHit, c.chipHit);
        EXPECT_EQ(gCutResultFlags.materialCut, 1);
        EXPECT_NEAR(gRequiredToolDimensions.requiredCentreHeight, c.required, 1e-5);
        if (c.chipHit) {
            EXPECT_EQ(gWorkpieceGrid.attributes[centre] & kAttrPaintMark, kAttrPaintMark);
            EXPECT_EQ(gWorkpieceGrid.markLevel, 2);
        }
    }
    gRunState.chipCheckMode = 0;
}

TEST_F(SpecialCuttersTest, RadiusMillAboveTheStockCutsNothing) {
    MakeGrid(121, 121, 0.25, 0.0, kTop);
    MillTool(1);
    UseTool(1);
    gCutResultFlags.fluteHit = 1;
    CutStep(Vec3{kStartX, kStartY, kTop + 5.0}, Vec3{kStartX, kStartY, kTop + 0.5}, 1);
    EXPECT_EQ(gCutResultFlags.fluteHit, 0);
    EXPECT_EQ(gCutResultFlags.materialCut, 0);
    EXPECT_EQ(gWorkpieceGrid.surfaceState, 1);
}

// --- The scribing tool ---------------------------------------------------------

constexpr float kScribeD = 2.0f, kDepth = 0.5f;

void ScribeTool(int t) {
    NewTool(t, kToolScribing, kScribeD, kDepth);
}

// A feed line of the scribing tool from (x0, y) to (x1, y) in steps; the
// tool height does not matter.
void Scribe(double x0, double x1, double y, int steps) {
    gMove.motion = 1;
    gMove.feed = 500.0;
    CutStep(Vec3{x0, y, kTop + 5.0}, Vec3{x0, y, kTop + 3.0}, 1);
    MoveLine(Vec3{x0, y, kTop + 3.0}, Vec3{x1, y, kTop + 3.0}, steps);
}

// 1 when the cell lies within the tool radius of one of the positions of
// Scribe(x0, x1, y, steps).
bool UnderScribe(int i, int j, double x0, double x1, double y, int steps) {
    const double px = PointX(i), py = PointY(j);
    for (int k = 0; k <= steps; ++k) {
        const double x = x0 + (x1 - x0) * k / steps;
        if ((px - x) * (px - x) + (py - y) * (py - y) <= kScribeD * kScribeD / 4.0) return true;
    }
    return false;
}

TEST_F(SpecialCuttersTest, ScribingToolCutsAGrooveBelowTheStartSurfaceOnce) {
    MakeGrid(81, 41, 0.25, 0.0, kTop);
    SaveUndoState();                      // the run's start
    HeightAt(40, 20) = float(kTop - 2.0); // cut deeper by an earlier tool of the run
    ScribeTool(1);
    UseTool(1);
    Scribe(3.0, 17.0, 5.0, 56);
    const double firstVolume = gRemovalAccumulators.removedVolume;
    EXPECT_GT(firstVolume, 0.0);
    const GridState once = CaptureGrid();
    for (int j = 0; j < gWorkpieceGrid.ny; ++j)
        for (int i = 0; i < gWorkpieceGrid.nx; ++i) {
            const double want = i == 40 && j == 20                      ? kTop - 2.0
                                : UnderScribe(i, j, 3.0, 17.0, 5.0, 56) ? kTop - kDepth
                                                                        : kTop;
            ASSERT_FLOAT_EQ(HeightAt(i, j), float(want)) << i << "," << j;
        }
    EXPECT_EQ(AttributeAt(44, 20) & kAttrPenBits, gPenByte);
    EXPECT_EQ(LineAt(44, 20), 7);
    EXPECT_EQ(gCutResultFlags.materialCut, 0);
    // A second pass in the same run: the same groove, nothing removed.
    Scribe(3.0, 17.0, 5.0, 56);
    EXPECT_EQ(FirstDifference(once, CaptureGrid()), -1);
    EXPECT_EQ(gRemovalAccumulators.removedVolume, 0.0);
}

TEST_F(SpecialCuttersTest, ScribingToolOnRapidsOrRapidFeedsCutsNothing) {
    MakeGrid(81, 41, 0.25, 0.0, kTop);
    ScribeTool(1);
    UseTool(1);
    const GridState before = CaptureGrid();
    gIniSettings.rapidFeedrate = 5000.0;
    for (const auto& [motion, feed] : {std::pair{0, 100.0}, std::pair{1, 5000.0}}) {
        gMove.motion = motion;
        gMove.feed = feed;
        CutStep(Vec3{5.0, 5.0, kTop}, Vec3{6.0, 5.0, kTop}, 1);
        EXPECT_EQ(FirstDifference(before, CaptureGrid()), -1);
        EXPECT_EQ(gRemovalAccumulators.removedVolume, 0.0);
    }
}

TEST_F(SpecialCuttersTest, ScribingWithoutUndoCopiesUsesTheKeptStartSurfaceOrNothing) {
    MakeGrid(81, 41, 0.25, 0.0, kTop);
    // A grid that keeps no undo copy, as "DATA_LEVEL" 3 gives.
    gWorkpieceGrid.keepUndo = 0;
    gUndoSnapshot.valid = 0;
    ScribeTool(1);
    UseTool(1);
    EXPECT_EQ(ScribeReferenceHeights(), nullptr);
    Scribe(3.0, 6.0, 5.0, 12);
    EXPECT_FLOAT_EQ(HeightAt(20, 20), float(kTop)); // nothing to cut below
    ASSERT_EQ(KeepScribeReference(), 1);
    ASSERT_NE(ScribeReferenceHeights(), nullptr);
    Scribe(3.0, 6.0, 5.0, 12);
    EXPECT_FLOAT_EQ(HeightAt(20, 20), float(kTop - kDepth));
    // Without a scribing tool in the run nothing is kept.
    FlatTool(1, 4.0f);
    UseTool(1);
    ASSERT_EQ(KeepScribeReference(), 1);
    EXPECT_EQ(ScribeReferenceHeights(), nullptr);
}

TEST_F(SpecialCuttersTest, ScribingToolOfDepthZeroAndPenZeroOnlyMarks) {
    MakeGrid(81, 41, 0.25, 0.0, kTop);
    SaveUndoState();
    NewTool(1, kToolScribing, kScribeD, 0.0f);
    gToolTable.pen[1] = 0;
    UseTool(1);
    Scribe(3.0, 6.0, 5.0, 12);
    EXPECT_FLOAT_EQ(HeightAt(20, 20), float(kTop));
    EXPECT_EQ(AttributeAt(20, 20), kAttrPaintMark);
}

} // namespace
