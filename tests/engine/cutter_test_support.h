// Shared set-up of the cutter tests: clean records, a stock grid bound to the
// cutter, tools made active the way a run makes them, the move the cutter
// reads, and steps of the tool through CutAtPosition.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/active_tool.h"
#include "engine/cutter.h"
#include "engine/worker_pool.h"
#include "tests/engine/tool_test_support.h"
#include "platform/message_box.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "settings/machine_settings.h"
#include "settings/tool_table.h"
#include "workpiece/display_services.h"
#include "workpiece/nc_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace cuttertest {

// The move the cutter reads at every position.
inline CutMoveFacts gMove;
inline void ReadTestMove(CutMoveFacts* facts) {
    *facts = gMove;
}

inline void ResetEverything() {
    ResetWorkerPool();
    ResetCutter();
    ResetToolTable();
    ResetMachineSettings();
    ResetSettings();
    ResetControllerSettings();
    ResetShellServices();
    ResetDisplayServices();
    ResetColourTable();
    ResetWorkpieceGrid();
    ResetActiveTool();
    ResetMessageBoxes();
    gTotalWorkOffset = Vec3{};
}

class CutterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEverything();
        ASSERT_EQ(AllocToolTable(20), 1);
        gRunState.noDisplay = 1;
        gMove = CutMoveFacts{};
        gMove.executedBlock = 7;
        SetCutMoveReader(ReadTestMove);
    }
    void TearDown() override { ResetEverything(); }
};

// A flat stock of nx by ny points at the pitch, from floorZ to topZ, with its
// grid origin at (ox, oy), bound to the cutter.
inline void MakeGrid(int nx, int ny, double pitch, double floorZ, double topZ, double ox = 0.0,
                     double oy = 0.0) {
    const Vec3 lo{ox, oy, floorZ};
    const Vec3 hi{ox + (nx - 1) * pitch, oy + (ny - 1) * pitch, topZ};
    ASSERT_EQ(DefineStockGrid(lo, hi, pitch), 1);
    ASSERT_EQ(gWorkpieceGrid.nx, nx);
    ASSERT_EQ(gWorkpieceGrid.ny, ny);
    const WorkpieceGrid& g = gWorkpieceGrid;
    BindCutGrid(g.heights, g.attributes, g.lineNumbers, g.nx, g.ny, g.lastCol, g.lastRow,
                g.cellArea);
}

inline float& HeightAt(int i, int j) {
    return gWorkpieceGrid.heights[j * gWorkpieceGrid.nx + i];
}
inline uint8_t& AttributeAt(int i, int j) {
    return gWorkpieceGrid.attributes[j * gWorkpieceGrid.nx + i];
}
inline int32_t& LineAt(int i, int j) {
    return gWorkpieceGrid.lineNumbers[j * gWorkpieceGrid.nx + i];
}
// Workpiece X and Y of a grid point.
inline double PointX(int i) {
    return gWorkpieceGrid.origin.x + i * gWorkpieceGrid.pitch;
}
inline double PointY(int j) {
    return gWorkpieceGrid.origin.y + j * gWorkpieceGrid.pitch;
}

inline ToolRecord& NewTool(int t, int type, float diameter, float fluteLength = 40.0f) {
    ToolRecord& tool = gToolTable.tools[t];
    tool = ToolRecord{};
    tool.defined = 1;
    tool.type = type;
    tool.diameter = diameter;
    tool.fluteLength = fluteLength;
    gToolTable.pen[t] = 3;
    return tool;
}
inline void FlatTool(int t, float d) {
    NewTool(t, kToolFlat, d);
}
inline void BallTool(int t, float d) {
    ToolRecord& tool = NewTool(t, kToolBall, d);
    DeriveToolShape(&tool);
}
inline void BullTool(int t, float d, float rc) {
    ToolRecord& tool = NewTool(t, kToolBullNose, d);
    tool.cornerRadius = rc;
    DeriveToolShape(&tool);
}
// Length and arbor records, as the envelope tests define them.
using tooltest::SetArbor;
using tooltest::SetLength;
// Makes tool t active as a run does: the true shape, then the cutting one.
inline void UseTool(int t) {
    ASSERT_EQ(ActivateTool(t, 1, 0.0), 1);
    ASSERT_EQ(ActivateTool(t, 0, gWorkpieceGrid.pitch), 1);
    SetActiveToolNumber(t);
    ComputeClearanceMargins();
}

// One step of the tool control point from `from` to `to` (workpiece
// coordinates), cut as step stepNumber of its move.
inline void CutStep(const Vec3& from, const Vec3& to, int stepNumber, int runMode = 1) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    gPreviousToolPosition = from;
    gToolPosition = to;
    gCutPosition = Vec3{to.x - g.origin.x, to.y - g.origin.y, to.z};
    CutAtPosition(g.heights, g.attributes, g.lineNumbers, g.nx, g.ny, g.lastCol, g.lastRow, g.pitch,
                  g.cellArea, runMode, stepNumber, to.x - from.x, to.y - from.y, to.z - from.z);
}

// Per-position results, for comparisons.
struct PositionResults {
    CutResultFlags flags;
    int summary = 0;
    double volume = 0.0, moment = 0.0;
    DirtyRect dirty;
};

inline PositionResults CurrentResults() {
    return {gCutResultFlags, gCutDirectionSummary, gRemovalAccumulators.removedVolume,
            gRemovalAccumulators.removedMoment, gDirtyRect};
}

inline bool SameResults(const PositionResults& a, const PositionResults& b) {
    const CutResultFlags& x = a.flags;
    const CutResultFlags& y = b.flags;
    return x.arborHit == y.arborHit && x.holderHit == y.holderHit && x.fluteHit == y.fluteHit &&
           x.chipHit == y.chipHit && x.attachmentHit == y.attachmentHit &&
           x.materialCut == y.materialCut && x.clearanceCode == y.clearanceCode &&
           a.summary == b.summary && a.volume == b.volume && a.moment == b.moment &&
           a.dirty.maxX == b.dirty.maxX && a.dirty.maxY == b.dirty.maxY &&
           a.dirty.minX == b.dirty.minX && a.dirty.minY == b.dirty.minY;
}

// Moves the tool from `from` to `to` in `steps` equal steps (step 1 first),
// collecting the results of every position.
inline void MoveLine(const Vec3& from, const Vec3& to, int steps,
                     std::vector<PositionResults>* results = nullptr, int runMode = 1) {
    Vec3 previous = from;
    for (int k = 1; k <= steps; ++k) {
        const double t = double(k) / steps;
        const Vec3 at{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
                      from.z + (to.z - from.z) * t};
        CutStep(previous, at, k, runMode);
        if (results) results->push_back(CurrentResults());
        previous = at;
    }
}

// Moves the tool `count` steps of `step` from `from` (sums exact for dyadic
// values); returns where it ends.
inline Vec3 MoveBy(const Vec3& from, const Vec3& step, int count,
                   std::vector<PositionResults>* results = nullptr, int runMode = 1) {
    Vec3 at = from;
    for (int k = 1; k <= count; ++k) {
        const Vec3 next{at.x + step.x, at.y + step.y, at.z + step.z};
        CutStep(at, next, k, runMode);
        if (results) results->push_back(CurrentResults());
        at = next;
    }
    return at;
}

// The grid's per-cell layers, for comparisons.
struct GridState {
    std::vector<float> heights;
    std::vector<uint8_t> attributes;
    std::vector<int32_t> lines;
    std::vector<int16_t> screen;
};

inline GridState CaptureGrid() {
    const WorkpieceGrid& g = gWorkpieceGrid;
    GridState s;
    s.heights.assign(g.heights, g.heights + g.cellCount);
    s.attributes.assign(g.attributes, g.attributes + g.cellCount);
    if (g.lineNumbers) s.lines.assign(g.lineNumbers, g.lineNumbers + g.cellCount);
    if (gGridScreenPoints.points)
        s.screen.assign(gGridScreenPoints.points, gGridScreenPoints.points + 2 * g.cellCount);
    return s;
}

// Index of the first cell where two captures differ, -1 when none.
inline int FirstDifference(const GridState& a, const GridState& b) {
    for (size_t k = 0; k < a.heights.size(); ++k) {
        uint32_t x = 0, y = 0;
        std::memcpy(&x, &a.heights[k], 4);
        std::memcpy(&y, &b.heights[k], 4);
        if (x != y || a.attributes[k] != b.attributes[k]) return int(k);
        if (!a.lines.empty() && a.lines[k] != b.lines[k]) return int(k);
    }
    if (a.screen != b.screen) return int(a.heights.size());
    return -1;
}

} // namespace cuttertest
