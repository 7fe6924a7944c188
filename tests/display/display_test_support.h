// Shared set-up of the surface drawing tests: clean records, a back buffer
// (with pixels or recording only) as the view's canvas, a stock grid seen
// from given angles, full renders, and cuts through the real cutter with
// drawing on, so that the screen points and the dirty rectangle move as in
// a run.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "display/colour_resources.h"
#include "display/grid_drawing.h"
#include "display/view_frame.h"
#include "display/view_transform.h"
#include "engine/active_tool.h"
#include "engine/cutter.h"
#include "engine/worker_pool.h"
#include "platform/canvas.h"
#include "platform/message_box.h"
#include "platform/ui.h"
#include "settings/controller_settings.h"
#include "settings/engine_services.h"
#include "settings/ini_settings.h"
#include "settings/machine_settings.h"
#include "settings/tool_table.h"
#include "workpiece/display_services.h"
#include "workpiece/nc_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace displaytest {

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
    ResetColourResources();
    ResetFonts();
    gTotalWorkOffset = Vec3{};
}

class SurfaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEverything();
        ASSERT_EQ(AllocToolTable(20), 1);
        CreateGdiResources(0);
    }
    void TearDown() override {
        gViewFrame.backCanvas = Canvas{};
        ResetEverything();
    }

    // A back buffer of width x height pixels as the view's canvas, the view
    // the whole of it.
    void UsePixels(int width, int height) {
        ASSERT_EQ(CreateMemoryBitmap(bitmap, width, height), 1);
        AttachCanvas(gViewFrame.backCanvas, bitmap);
        SetView(width, height);
    }
    void UseRecording(int width, int height) {
        AttachRecordingCanvas(gViewFrame.backCanvas, &recording, width, height);
        SetView(width, height);
    }
    static void SetView(int width, int height) {
        gViewFrame.viewLeft = gViewFrame.viewTop = 0;
        gViewFrame.viewWidth = width;
        gViewFrame.viewHeight = height;
        gViewState.screenCentreX = width / 2;
        gViewState.screenCentreY = height / 2;
        gViewState.screenOffsetX = width / 2 + 0.5;
        gViewState.screenOffsetY = height / 2 + 0.5;
    }

    MemoryBitmap bitmap;
    CanvasRecording recording;
};

// A flat stock of nx by ny points at the pitch from floorZ to topZ, bound to
// the cutter.
inline void MakeStock(int nx, int ny, double pitch, double floorZ, double topZ) {
    ASSERT_EQ(
        DefineStockGrid(Vec3{0, 0, floorZ}, Vec3{(nx - 1) * pitch, (ny - 1) * pitch, topZ}, pitch),
        1);
    const WorkpieceGrid& g = gWorkpieceGrid;
    BindCutGrid(g.heights, g.attributes, g.lineNumbers, g.nx, g.ny, g.lastCol, g.lastRow,
                g.cellArea);
}

// The view from the angles, centred and fitted, the grid projected and the
// horizontal face's level worked out (as the paint cycle does before a
// full render).
inline void LookAt(float azimuth, float elevation, int thin = 1) {
    gViewState.azimuthInput = azimuth;
    gViewState.elevationInput = elevation;
    gViewState.perspective = 0;
    SetViewAngles();
    CenterViewOnStock();
    FitViewToStock();
    if (!thin) UpdateDisplayStep(0);
    ProjectGrid();
    const float up[3] = {0.0f, 0.0f, 1.0f};
    ComputeLightLevel(up, &gDisplayMesh.flatLevel);
}

// The full render the paint cycle makes: the flat block or the surface.
inline void RenderFull() {
    const WorkpieceGrid& g = gWorkpieceGrid;
    ProjectGrid();
    if (g.surfaceState == 1)
        DrawFlatBlock();
    else
        DrawShadedSurface(g.nx, g.ny, g.cellCount, g.lastCol, g.lastRow);
}

// Tool t as a flat end mill (or ball when ball) of the diameter, active as in
// a run, with the pen.
inline void UseCutterTool(int t, float diameter, int ball, int pen) {
    ToolRecord& tool = gToolTable.tools[t];
    tool = ToolRecord{};
    tool.defined = 1;
    tool.type = ball ? kToolBall : kToolFlat;
    tool.diameter = diameter;
    tool.fluteLength = 60.0f;
    if (ball) DeriveToolShape(&tool);
    gToolTable.pen[t] = pen;
    ASSERT_EQ(ActivateTool(t, 1, 0.0), 1);
    ASSERT_EQ(ActivateTool(t, 0, gWorkpieceGrid.pitch), 1);
    SetActiveToolNumber(t);
    ComputeClearanceMargins();
}

// Cuts along the line from a to b (workpiece coordinates) as one move in
// steps of at most stepLength mm, with drawing on. In run mode 1 the screen
// points of the lowered cells move and DirtyRect covers the last position's;
// in mode 2 it covers the whole move; in mode 3 the screen points stay.
inline void CutLine(const Vec3& a, const Vec3& b, double stepLength, int runMode = 1) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    const double length = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) +
                                    (b.z - a.z) * (b.z - a.z));
    const int steps = std::max(1, int(std::ceil(length / stepLength)));
    Vec3 from = a;
    for (int k = 1; k <= steps; ++k) {
        const double t = double(k) / steps;
        const Vec3 to{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
        gPreviousToolPosition = from;
        gToolPosition = to;
        gCutPosition = Vec3{to.x - g.origin.x, to.y - g.origin.y, to.z};
        CutAtPosition(g.heights, g.attributes, g.lineNumbers, g.nx, g.ny, g.lastCol, g.lastRow,
                      g.pitch, g.cellArea, runMode, k, to.x - from.x, to.y - from.y, to.z - from.z);
        from = to;
    }
}

// The buffer's pixels, for comparisons.
inline std::vector<uint32_t> Pixels(const MemoryBitmap& bitmap) {
    return bitmap.pixels;
}

inline uint32_t PixelAt(const MemoryBitmap& bitmap, int x, int y) {
    return bitmap.pixels[size_t(y) * size_t(bitmap.width) + size_t(x)];
}

// Brightness of a pixel: the sum of its three channels.
inline int Brightness(uint32_t pixel) {
    return int(pixel & 0xFF) + int((pixel >> 8) & 0xFF) + int((pixel >> 16) & 0xFF);
}

// The screen point of a view world point.
inline CanvasPoint Screen(double x, double y, double z) {
    int32_t sx = 0, sy = 0;
    ProjectToScreenInt(x, y, z, &sx, &sy);
    return {sx, sy};
}

// Polygons of a recording in drawing order (poly-polygons split), with the
// index of the call each came from.
struct RecordedPolygon {
    std::vector<CanvasPoint> points;
    size_t call = 0;
};

inline std::vector<RecordedPolygon> RecordedPolygons(const CanvasRecording& recording) {
    std::vector<RecordedPolygon> out;
    for (size_t c = 0; c < recording.calls.size(); ++c) {
        const CanvasCall& call = recording.calls[c];
        if (call.op == CanvasOp::polygon) {
            RecordedPolygon p;
            p.call = c;
            for (size_t i = 0; i + 1 < call.args.size(); i += 2)
                p.points.push_back({int32_t(call.args[i]), int32_t(call.args[i + 1])});
            out.push_back(p);
        } else if (call.op == CanvasOp::polyPolygon) {
            const size_t count = size_t(call.args[0]);
            size_t at = 1 + count;
            for (size_t k = 0; k < count; ++k) {
                RecordedPolygon p;
                p.call = c;
                for (int64_t i = 0; i < call.args[1 + k]; ++i, at += 2)
                    p.points.push_back({int32_t(call.args[at]), int32_t(call.args[at + 1])});
                out.push_back(p);
            }
        }
    }
    return out;
}

} // namespace displaytest
