// The whole-move sweep against a brute-force oracle written here: the tool
// stepped at a very fine pitch along the move, the lowest tool height per
// cell, with the tool's profile computed from its dimensions. Each cell of
// the sweep must lie between the oracle's upper bound (the heights the
// sampled positions reach) and its lower bound (what a position up to half a
// step away could reach), give or take 1 micrometre. The tool stands at the
// start first in both, as the move before it left it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "engine/sweep_move.h"
#include "tests/engine/cutter_test_support.h"

namespace {

using namespace cuttertest;

constexpr double kPi = 3.141592653589793;
constexpr double kTolerance = 0.001; // 1 micrometre
constexpr double kOraclePitch = 0.002;
constexpr double kStockTop = 10.0;
constexpr double kGridPitch = 0.25;
constexpr int kGridPoints = 121; // 30 mm a side

SweepMoveFacts gFacts;
void ReadFacts(SweepMoveFacts* facts) {
    *facts = gFacts;
}
void WriteFacts(const SweepMoveFacts& facts) {
    gFacts.startRadius = facts.startRadius;
    gFacts.endRadius = facts.endRadius;
}

enum class Tool { flat, ball, bull };
constexpr float kDiameter = 6.0f;
constexpr float kBullCorner = 1.0f;

// The tool's height above its tip at distance r from the axis, from its
// dimensions alone; infinity beyond the cutting radius.
double Profile(Tool tool, double r) {
    const double R = kDiameter / 2.0;
    if (r > R) return std::numeric_limits<double>::infinity();
    switch (tool) {
    case Tool::flat:
        return 0.0;
    case Tool::ball:
        return R - std::sqrt(std::max(0.0, R * R - r * r));
    case Tool::bull: {
        const double flat = R - kBullCorner;
        if (r <= flat) return 0.0;
        const double u = r - flat;
        return kBullCorner - std::sqrt(std::max(0.0, kBullCorner * kBullCorner - u * u));
    }
    }
    return 0.0;
}

// The tip positions of the move, kOraclePitch or closer apart.
using Path = std::vector<Vec3>;

Path LinePath(const Vec3& a, const Vec3& b) {
    const double length = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) +
                                    (b.z - a.z) * (b.z - a.z));
    const int n = std::max(1, int(std::ceil(length / kOraclePitch)));
    Path path;
    for (int k = 0; k <= n; ++k) {
        const double t = double(k) / n;
        path.push_back(Vec3{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)});
    }
    return path;
}

double& Component(Vec3& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// An arc in the plane of axes p and q (angles from p toward q) about centre,
// from angle `from` through sweep (radians, positive), clockwise for motion 2.
struct ArcCase {
    int p, q, normal;
    Vec3 centre;
    double radius, from, sweep;
    int motion;
};

Vec3 ArcPoint(const ArcCase& a, double angle) {
    Vec3 point = a.centre;
    Component(point, a.p) += a.radius * std::cos(angle);
    Component(point, a.q) += a.radius * std::sin(angle);
    return point;
}

double ArcEndAngle(const ArcCase& a) {
    return a.motion == 2 ? a.from - a.sweep : a.from + a.sweep;
}

Path ArcPath(const ArcCase& a) {
    const int n = std::max(1, int(std::ceil(a.radius * a.sweep / kOraclePitch)));
    Path path;
    for (int k = 0; k <= n; ++k) {
        const double t = double(k) / n;
        path.push_back(ArcPoint(a, a.from + (ArcEndAngle(a) - a.from) * t));
    }
    return path;
}

// The move the sweep reads, for a line or an arc.
void SetLineFacts(int motion, const Vec3& a, const Vec3& b) {
    gFacts = SweepMoveFacts{};
    gFacts.motion = motion;
    const double s[3] = {a.x, a.y, a.z}, e[3] = {b.x, b.y, b.z};
    for (int k = 0; k < 3; ++k) {
        gFacts.start[k] = s[k];
        gFacts.end[k] = e[k];
    }
}

void SetArcFacts(const ArcCase& a, double radiusSign = 1.0) {
    const Vec3 s = ArcPoint(a, a.from), e = ArcPoint(a, ArcEndAngle(a));
    SetLineFacts(a.motion, s, e);
    const double c[3] = {a.centre.x, a.centre.y, a.centre.z};
    for (int k = 0; k < 3; ++k)
        gFacts.centre[k] = c[k];
    gFacts.startRadius = gFacts.endRadius = radiusSign * a.radius;
    const double end = ArcEndAngle(a);
    gFacts.startUnit[a.p] = radiusSign * std::cos(a.from);
    gFacts.startUnit[a.q] = radiusSign * std::sin(a.from);
    gFacts.endUnit[a.p] = radiusSign * std::cos(end);
    gFacts.endUnit[a.q] = radiusSign * std::sin(end);
    gFacts.sweep = a.sweep;
    gFacts.planeAxis1 = a.p;
    gFacts.planeAxis2 = a.q;
    gFacts.normalAxis = a.normal;
}

// Lowers the heights under the tool with its tip at `at` (the move before).
void CutToolAt(Tool tool, const Vec3& at, std::vector<float>& heights) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    for (int j = 0; j < g.ny; ++j)
        for (int i = 0; i < g.nx; ++i) {
            const double dx = PointX(i) - at.x, dy = PointY(j) - at.y;
            const double h = at.z + Profile(tool, std::sqrt(dx * dx + dy * dy));
            float& cell = heights[size_t(j * g.nx + i)];
            if (h < cell) cell = float(h);
        }
}

struct OracleBounds {
    std::vector<double> low, high;
};

// The oracle: per cell the lowest height the sampled positions reach (high)
// and the lowest any position within half a step of one could reach (low).
OracleBounds Oracle(Tool tool, const Path& path, const std::vector<float>& before) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    OracleBounds b;
    b.high.assign(before.begin(), before.end());
    b.low.assign(before.begin(), before.end());
    const double reach = kDiameter / 2.0 + kOraclePitch;
    for (size_t k = 0; k < path.size(); ++k) {
        const Vec3& at = path[k];
        const Vec3& next = path[std::min(k + 1, path.size() - 1)];
        const Vec3& prev = path[k == 0 ? 0 : k - 1];
        auto half = [&](const Vec3& o) {
            return 0.5 * std::sqrt((o.x - at.x) * (o.x - at.x) + (o.y - at.y) * (o.y - at.y));
        };
        const double dxy = std::max(half(next), half(prev));
        const double dz = 0.5 * std::max(std::fabs(next.z - at.z), std::fabs(prev.z - at.z));
        const int i0 = std::max(0, int(std::floor((at.x - reach - g.origin.x) / g.pitch)));
        const int i1 = std::min(g.lastCol, int(std::ceil((at.x + reach - g.origin.x) / g.pitch)));
        const int j0 = std::max(0, int(std::floor((at.y - reach - g.origin.y) / g.pitch)));
        const int j1 = std::min(g.lastRow, int(std::ceil((at.y + reach - g.origin.y) / g.pitch)));
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                const double x = PointX(i) - at.x, y = PointY(j) - at.y;
                const double r = std::sqrt(x * x + y * y);
                const size_t c = size_t(j * g.nx + i);
                b.high[c] = std::min(b.high[c], at.z + Profile(tool, r));
                b.low[c] = std::min(b.low[c], at.z - dz + Profile(tool, std::max(0.0, r - dxy)));
            }
    }
    return b;
}

class SweepMoveTest : public CutterTest {
  protected:
    void SetUp() override {
        CutterTest::SetUp();
        SetSweepMoveAccess(ReadFacts, WriteFacts);
        gRunState.fastRun = 1;
        MakeGrid(kGridPoints, kGridPoints, kGridPitch, 0.0, kStockTop);
    }
    void TearDown() override {
        ResetSweepMove();
        CutterTest::TearDown();
    }
    void Use(Tool tool) {
        if (tool == Tool::flat) FlatTool(1, kDiameter);
        if (tool == Tool::ball) BallTool(1, kDiameter);
        if (tool == Tool::bull) BullTool(1, kDiameter, kBullCorner);
        UseTool(1);
        gActiveTool.lengthShift = 0.0f;
    }
    std::vector<float> Heights() const {
        const WorkpieceGrid& g = gWorkpieceGrid;
        return std::vector<float>(g.heights, g.heights + size_t(g.nx) * g.ny);
    }
    void SetHeights(const std::vector<float>& h) {
        std::copy(h.begin(), h.end(), gWorkpieceGrid.heights);
    }
    int Sweep(int runMode = 3) {
        const WorkpieceGrid& g = gWorkpieceGrid;
        return SweepMove(g.heights, g.attributes, g.lineNumbers, g.nx, g.ny, g.lastCol, g.lastRow,
                         g.pitch, runMode);
    }
    // Sweeps the move set in gFacts from a grid where the tool stood at the
    // start and checks every cell against the oracle of the path. Returns
    // the count of cells the sweep lowered.
    int CheckAgainstOracle(Tool tool, const Path& path, const char* label) {
        std::vector<float> before = Heights();
        CutToolAt(tool, path.front(), before);
        SetHeights(before);
        const OracleBounds oracle = Oracle(tool, path, before);
        EXPECT_EQ(Sweep(), kSweepDone) << label;
        const std::vector<float> after = Heights();
        int lowered = 0, wrong = 0;
        for (size_t c = 0; c < after.size(); ++c) {
            if (after[c] < before[c]) ++lowered;
            const double h = after[c];
            if (h >= oracle.low[c] - kTolerance && h <= oracle.high[c] + kTolerance) continue;
            if (++wrong <= 5)
                ADD_FAILURE() << label << ": cell " << c % kGridPoints << "," << c / kGridPoints
                              << " is " << h << ", the oracle says " << oracle.low[c] << " to "
                              << oracle.high[c];
        }
        EXPECT_EQ(wrong, 0) << label;
        return lowered;
    }
};

TEST_F(SweepMoveTest, LinesAgreeWithTheOracleForEveryPathKindAndTool) {
    const struct {
        const char* label;
        Tool tool;
        Vec3 from, to;
    } cases[] = {
        // Level lines, any tool: along X, along Y, diagonal, both ways.
        {"level +X flat", Tool::flat, {5.13, 11.07, 7.0}, {24.31, 11.07, 7.0}},
        {"level -X bull", Tool::bull, {24.31, 17.4, 7.0}, {5.13, 17.4, 7.0}},
        {"level +Y ball", Tool::ball, {14.9, 4.1, 6.5}, {14.9, 25.6, 6.5}},
        {"level -Y flat", Tool::flat, {9.62, 25.6, 6.5}, {9.62, 4.1, 6.5}},
        {"level diagonal flat", Tool::flat, {5.3, 6.1, 8.0}, {23.9, 21.7, 8.0}},
        {"level diagonal bull", Tool::bull, {24.1, 7.3, 8.0}, {6.2, 23.3, 8.0}},
        {"level diagonal ball", Tool::ball, {22.6, 24.4, 7.5}, {7.7, 5.9, 7.5}},
        // Sloped lines of a ball: down and up, toward -X and +X, along Y,
        // and diagonal.
        {"sloped down +X", Tool::ball, {5.13, 12.3, 9.0}, {24.7, 12.3, 6.0}},
        {"sloped down -X", Tool::ball, {24.7, 12.3, 9.0}, {5.13, 12.3, 6.0}},
        {"sloped up +X", Tool::ball, {5.13, 15.1, 6.0}, {24.7, 15.1, 9.0}},
        {"sloped up -X", Tool::ball, {24.7, 15.1, 6.0}, {5.13, 15.1, 9.0}},
        {"sloped down +Y", Tool::ball, {13.3, 5.2, 9.5}, {13.3, 24.9, 5.0}},
        {"sloped up -Y", Tool::ball, {16.1, 24.9, 5.0}, {16.1, 5.2, 9.5}},
        {"sloped steep down +X", Tool::ball, {10.2, 14.4, 9.8}, {11.9, 14.4, 2.0}},
        {"sloped diagonal down", Tool::ball, {5.6, 6.7, 9.5}, {23.8, 20.9, 5.5}},
        {"sloped diagonal up", Tool::ball, {23.8, 6.7, 5.5}, {6.1, 22.2, 9.5}},
        {"sloped diagonal steep", Tool::ball, {12.1, 13.3, 9.9}, {14.2, 15.6, 3.0}},
        // Paths that leave the grid.
        {"level off the grid", Tool::bull, {-6.2, 2.3, 7.0}, {12.4, 2.3, 7.0}},
        {"level diagonal off the grid", Tool::flat, {25.3, 26.1, 7.0}, {33.9, 1.7, 7.0}},
        {"sloped off the grid", Tool::ball, {20.3, 28.6, 9.0}, {36.1, 28.6, 6.0}},
        {"sloped diagonal off the grid", Tool::ball, {-4.1, 3.3, 6.0}, {8.2, -2.6, 9.0}},
    };
    for (const auto& c : cases) {
        SetUp();
        Use(c.tool);
        SetLineFacts(1, c.from, c.to);
        EXPECT_GT(CheckAgainstOracle(c.tool, LinePath(c.from, c.to), c.label), 0) << c.label;
        TearDown();
    }
}

TEST_F(SweepMoveTest, ArcsAgreeWithTheOracleInEveryPlane) {
    const ArcCase xy0{0, 1, 2, {15.1, 14.7, 7.0}, 8.3, 0.3, 2.4, 3};
    const ArcCase xy1{0, 1, 2, {15.1, 14.7, 7.0}, 8.3, 5.9, 3.9, 2};
    const ArcCase xy2{0, 1, 2, {14.2, 15.3, 6.0}, 2.1, 1.0, 4.5, 3};   // narrower than the tool
    const ArcCase xy3{0, 1, 2, {15.0, 15.0, 6.0}, 2.0, 0.5, 5.0, 2};   // centre on a grid point
    const ArcCase xyEdge{0, 1, 2, {1.7, 27.9, 6.0}, 7.3, 5.0, 3.5, 3}; // partly off the grid
    const ArcCase xyOut{0, 1, 2, {-3.1, 14.2, 6.0}, 5.2, 4.8, 2.9, 3}; // centre off the grid
    // ZX arcs run from Z toward X, YZ arcs from Y toward Z.
    const ArcCase zxHump{2, 0, 1, {15.1, 14.3, 5.0}, 7.2, 4.9, 2.7, 3};
    const ArcCase zxBowl{2, 0, 1, {14.7, 15.6, 14.0}, 6.4, 2.2, 1.8, 3};
    const ArcCase zxHumpCw{2, 0, 1, {14.6, 13.2, 4.0}, 6.1, 1.2, 2.1, 2};
    const ArcCase yzHump{1, 2, 0, {15.4, 14.9, 5.0}, 7.4, 2.8, 2.4, 2};
    const ArcCase yzBowl{1, 2, 0, {13.8, 15.2, 14.5}, 6.8, 3.7, 2.1, 3};
    const struct {
        const char* label;
        Tool tool;
        ArcCase arc;
    } cases[] = {
        {"XY ccw flat", Tool::flat, xy0},
        {"XY ccw bull", Tool::bull, xy0},
        {"XY cw ball", Tool::ball, xy1},
        {"XY cw flat", Tool::flat, xy1},
        {"XY small bull", Tool::bull, xy2},
        {"XY centre on a cell", Tool::flat, xy3},
        {"XY partly off the grid", Tool::bull, xyEdge},
        {"XY centre off the grid", Tool::flat, xyOut},
        {"ZX hump", Tool::ball, zxHump},
        {"ZX bowl", Tool::ball, zxBowl},
        {"ZX hump clockwise", Tool::ball, zxHumpCw},
        {"YZ hump", Tool::ball, yzHump},
        {"YZ bowl", Tool::ball, yzBowl},
    };
    for (const auto& c : cases) {
        SetUp();
        Use(c.tool);
        SetArcFacts(c.arc);
        EXPECT_GT(CheckAgainstOracle(c.tool, ArcPath(c.arc), c.label), 0) << c.label;
        TearDown();
    }
}

TEST_F(SweepMoveTest, ANegativeRadiusIsSweptAsThePositiveOneAndStoredBack) {
    const ArcCase arc{0, 1, 2, {15.1, 14.7, 7.0}, 8.3, 0.3, 2.4, 3};
    Use(Tool::bull);
    SetArcFacts(arc, -1.0);
    CheckAgainstOracle(Tool::bull, ArcPath(arc), "negative radius");
    EXPECT_DOUBLE_EQ(gFacts.startRadius, arc.radius);
}

TEST_F(SweepMoveTest, VerticalArcsThatAreNotMonotoneAreLeftForStepping) {
    // Radius 5 about X 5: from X 0 to X 10 over the top is a hump; from X 0
    // around past X 10 to X 8 and the full circle are neither.
    const double past = std::acos(3.0 / 5.0);
    const struct {
        const char* label;
        ArcCase arc;
        int answer;
    } cases[] = {
        {"hump", {2, 0, 1, {5.0, 15.0, 5.0}, 5.0, 1.5 * kPi, kPi, 3}, kSweepDone},
        {"bowl", {2, 0, 1, {5.0, 15.0, 5.0}, 5.0, 1.5 * kPi, kPi, 2}, kSweepDone},
        {"past X 10",
         {2, 0, 1, {5.0, 15.0, 5.0}, 5.0, 1.5 * kPi, kPi + past, 3},
         kSweepStepInstead},
        {"full circle",
         {2, 0, 1, {5.0, 15.0, 5.0}, 5.0, 1.5 * kPi, 2.0 * kPi, 3},
         kSweepStepInstead},
        {"YZ past Y 10", {1, 2, 0, {15.0, 5.0, 5.0}, 5.0, kPi, kPi + past, 2}, kSweepStepInstead},
    };
    for (const auto& c : cases) {
        SetUp();
        Use(Tool::ball);
        SetArcFacts(c.arc);
        const std::vector<float> before = Heights();
        EXPECT_EQ(Sweep(), c.answer) << c.label;
        if (c.answer == kSweepStepInstead) {
            EXPECT_EQ(Heights(), before) << c.label;
        }
        TearDown();
    }
}

TEST_F(SweepMoveTest, WhatTheClosedFormsDoNotDescribeIsLeftForStepping) {
    const Vec3 a{8.1, 12.2, 9.0}, b{21.3, 12.2, 6.0};
    const struct {
        const char* label;
        Tool tool;
        float shank; // a shank narrower than the ball: a neck that cuts into it
        Vec3 from, to;
    } cases[] = {
        {"sloped line of a flat end mill", Tool::flat, 0.0f, a, b},
        {"sloped line of a bull nose", Tool::bull, 0.0f, a, b},
        {"ball with a narrower neck", Tool::ball, 4.0f, a, b},
        {"level diagonal without length",
         Tool::flat,
         0.0f,
         {10.0, 10.0, 7.0},
         {10.00003, 10.00004, 7.0}},
    };
    for (const auto& c : cases) {
        SetUp();
        Use(c.tool);
        if (c.shank > 0.0f) {
            gToolTable.tools[1].neckTaperAngle = 5.0f;
            gToolTable.tools[1].shankDiameter = c.shank;
            UseTool(1);
            ASSERT_LT(gToolEnvelope.neckRadius, kDiameter / 2.0) << c.label;
        }
        SetLineFacts(1, c.from, c.to);
        const std::vector<float> before = Heights();
        EXPECT_EQ(Sweep(), kSweepStepInstead) << c.label;
        EXPECT_EQ(Heights(), before) << c.label;
        for (float h : Heights())
            ASSERT_FALSE(std::isnan(h)) << c.label;
        TearDown();
    }
}

TEST_F(SweepMoveTest, TheVectorKernelsAndThePlainLoopsCutTheSameCells) {
    // The eight-wide and four-wide kernels and the plain loops on a raster
    // both ways along X and Y, with line numbers kept: sloped and level
    // lines of a ball, level lines of a bull nose and a flat end mill (their
    // end caps reach every zone of the envelope); once with nothing but the
    // cut, once with a watch point on the way.
    for (Tool tool : {Tool::ball, Tool::bull, Tool::flat}) {
        for (int watch = 0; watch < 2; ++watch) {
            GridState grids[3];
            for (int mode = 0; mode < 3; ++mode) {
                SetUp();
                Use(tool);
                gSweepKernelMode = mode;
                gWorkpieceGrid.keepLineNumbers = 1;
                gRunState.noDisplay = watch ? 0 : 1;
                gWatchPoint.index = 40 * kGridPoints + 60;
                for (int k = 0; k < 40; ++k) {
                    gMove.executedBlock = k;
                    const double y = 8.0 + 0.37 * (k / 4);
                    const double x0 = 5.0 + 0.53 * k, z0 = 9.0 - 0.11 * (k % 7);
                    const double rise = tool == Tool::ball ? (k % 3 - 1) * 0.9 : 0.0;
                    Vec3 from{k % 2 ? x0 + 9.0 : x0, y, z0};
                    Vec3 to{k % 2 ? x0 : x0 + 9.0, y, z0 + rise};
                    if (k % 4 >= 2) {
                        std::swap(from.x, from.y);
                        std::swap(to.x, to.y);
                    }
                    SetLineFacts(1, from, to);
                    ASSERT_EQ(Sweep(), kSweepDone);
                }
                grids[mode] = CaptureGrid();
                EXPECT_EQ(gWatchPointCut, watch) << mode;
                TearDown();
            }
            for (int mode = 1; mode < 3; ++mode) {
                SCOPED_TRACE(testing::Message() << int(tool) << "," << watch << "," << mode);
                EXPECT_TRUE(grids[0].heights == grids[mode].heights);
                EXPECT_TRUE(grids[0].attributes == grids[mode].attributes);
                EXPECT_TRUE(grids[0].lines == grids[mode].lines);
            }
            EXPECT_FALSE(grids[0].lines.empty());
            EXPECT_LT(*std::min_element(grids[0].heights.begin(), grids[0].heights.end()), 9.0f);
        }
    }
}

TEST_F(SweepMoveTest, TheHolderCheckAndTheRapidMarkOfALevelLine) {
    // A flat end mill of radius 5 on a holder of radius 15 from 4 above the
    // tip, along X at Y 15 with its tip 8 below the stock top: the holder
    // reaches the stock. Cell (60, 60) lies on the path, (60, 28) 8 beside it.
    const int onPath = 60 * kGridPoints + 60, beside = 28 * kGridPoints + 60;
    const struct {
        const char* what;
        int holderMode, rapidMode, motion;
        bool besideCut;
        uint8_t besideMark; // the paint mark of the cell beside the path
        int holderHit, markLevel;
        uint8_t pathMark; // the paint mark of the cell on the path
    } cases[] = {
        {"no holder check", 0, 0, 1, false, 0, 0, 0, 0},
        {"holder cut, its cells marked", 2, 0, 1, true, 1, 0, 0, 0},
        {"holder interference", 3, 0, 1, true, 1, 1, 2, 0},
        {"a rapid through the material", 0, 1, 0, false, 0, 0, 0, 1},
        {"a feed move with the rapid check", 0, 1, 1, false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        NewTool(1, kToolFlat, 10.0f);
        SetLength(1, 2, {50, 4, 2, 0, 0, 30});
        gRunState.holderCheckMode = c.holderMode;
        gRunState.rapidCheckMode = c.rapidMode;
        UseTool(1);
        gActiveTool.lengthShift = 0.0f;
        SetLineFacts(c.motion, {4.1, 15.0, kStockTop - 8.0}, {26.1, 15.0, kStockTop - 8.0});
        ASSERT_EQ(Sweep(), kSweepDone);
        const WorkpieceGrid& g = gWorkpieceGrid;
        EXPECT_FLOAT_EQ(g.heights[onPath], float(kStockTop - 8.0));
        EXPECT_EQ(g.heights[beside] < float(kStockTop), c.besideCut);
        EXPECT_EQ(g.attributes[beside] & kAttrPaintMark, c.besideMark);
        EXPECT_EQ(g.attributes[onPath] & kAttrPaintMark, c.pathMark);
        // The rapid mark reaches the neighbours; its cells keep the pen.
        EXPECT_EQ(g.attributes[onPath + kGridPoints] & kAttrPaintMark, c.pathMark);
        EXPECT_EQ(g.attributes[onPath] & ~kAttrPaintMark, gPenByte & ~kAttrPaintMark);
        EXPECT_EQ(gCutResultFlags.holderHit, c.holderHit);
        EXPECT_EQ(gCutResultFlags.arborHit, 0);
        EXPECT_EQ(g.markLevel, c.markLevel);
        TearDown();
    }
}

TEST_F(SweepMoveTest, ALevelLineVisitsNoRowBehindItsStart) {
    // Along +Y from Y 10 to Y 20 with a flat end mill of radius 3 on a grid
    // of pitch 1: rows 7 to 9 keep their heights although the tool at the
    // start reaches them; past the end only the cap within 3 of it is cut.
    SetUp();
    MakeGrid(31, 31, 1.0, 0.0, kStockTop);
    Use(Tool::flat);
    SetLineFacts(1, {15.0, 10.0, 5.0}, {15.0, 20.0, 5.0});
    ASSERT_EQ(Sweep(), kSweepDone);
    auto at = [](int i, int j) { return gWorkpieceGrid.heights[j * 31 + i]; };
    for (int j = 7; j <= 9; ++j)
        EXPECT_FLOAT_EQ(at(15, j), float(kStockTop)) << j;
    for (int j = 10; j <= 23; ++j)
        EXPECT_FLOAT_EQ(at(15, j), 5.0f) << j;
    EXPECT_FLOAT_EQ(at(12, 20), 5.0f);
    EXPECT_FLOAT_EQ(at(12, 21), float(kStockTop)); // farther than 3 from the end
    EXPECT_FLOAT_EQ(at(15, 24), float(kStockTop));
}

TEST_F(SweepMoveTest, ACutCellTakesThePenByteWholeAndAStockAboveTheMoveIsLeft) {
    Use(Tool::flat);
    const int k = 40 * kGridPoints + 60;
    gWorkpieceGrid.attributes[k] = 0xff;
    gWorkpieceGrid.keepLineNumbers = 1;
    gMove.executedBlock = 12;
    SetLineFacts(1, {5.0, 10.0, 7.0}, {25.0, 10.0, 7.0});
    gCutResultFlags.holderHit = 1;
    EXPECT_EQ(Sweep(2), kSweepDone);
    EXPECT_EQ(gCutResultFlags.materialCut, 1);
    EXPECT_EQ(gCutResultFlags.holderHit, 0);
    EXPECT_EQ(gWorkpieceGrid.attributes[k], gPenByte);
    EXPECT_EQ(gWorkpieceGrid.lineNumbers[k], 12);
    EXPECT_FLOAT_EQ(gWorkpieceGrid.heights[k], 7.0f);
    EXPECT_EQ(gWorkpieceGrid.surfaceState, 2);

    // Above the stock: nothing is cut, the flags are reset, and in run mode
    // 2 the dirty rectangle starts afresh.
    const std::vector<float> before = Heights();
    gDirtyRect = DirtyRect{1, 2, 3, 4};
    gCutResultFlags.arborHit = 1;
    SetLineFacts(1, {5.0, 20.0, kStockTop + 1.0}, {25.0, 20.0, kStockTop + 1.0});
    EXPECT_EQ(Sweep(2), kSweepDone);
    EXPECT_EQ(Heights(), before);
    EXPECT_EQ(gCutResultFlags.materialCut, 0);
    EXPECT_EQ(gCutResultFlags.arborHit, 0);
    EXPECT_EQ(gDirtyRect.maxX, -999999);
    EXPECT_EQ(gDirtyRect.minX, 999999);
}

} // namespace
