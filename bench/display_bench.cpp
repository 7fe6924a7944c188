// The surface renderers on one core into a 1280 x 1024 back buffer: the full
// shaded render of a 1001 x 1001 grid (100 mm at 0.1 mm, a machined wavy top
// with a pocket) at the thinned mesh the fitted view gives and at full
// resolution, with and without its projection, and the incremental redraw
// of a 10 mm tool's footprint after one cut position; and the tool moved on
// the window by one step, as the run redraws it after each position.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "display/colour_resources.h"
#include "display/grid_drawing.h"
#include "display/tool_drawing.h"
#include "display/view_frame.h"
#include "display/view_transform.h"
#include "engine/active_tool.h"
#include "engine/cutter.h"
#include "platform/canvas.h"
#include "platform/ui.h"
#include "settings/engine_services.h"
#include "settings/ini_settings.h"
#include "settings/tool_table.h"
#include "workpiece/display_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

constexpr int kWidth = 1280, kHeight = 1024;
constexpr int kPoints = 1001;
constexpr double kPitch = 0.1;

MemoryBitmap gBuffer;

// The grid, the view fitted to it and the objects, once.
bool SetUpScene(int thin) {
    static bool made = false;
    if (!made) {
        ResetSettings();
        ResetShellServices();
        ResetDisplayServices();
        ResetColourTable();
        ResetCutter();
        if (!CreateMemoryBitmap(gBuffer, kWidth, kHeight)) return false;
        if (DefineStockGrid(Vec3{0, 0, 0}, Vec3{100, 100, 30}, kPitch) != 1) return false;
        WorkpieceGrid& g = gWorkpieceGrid;
        for (int j = 0; j < g.ny; ++j)
            for (int i = 0; i < g.nx; ++i) {
                float h = float(27.0 + 2.0 * std::sin(i * 0.02) * std::cos(j * 0.015));
                if (i > 300 && i < 700 && j > 300 && j < 600) h = 15.0f; // a pocket
                g.heights[j * g.nx + i] = h;
                g.attributes[j * g.nx + i] = (i / 100) % 2 ? 0x12 : 0x00;
            }
        g.surfaceState = 2;
        g.markLevel = 2;
        AllocToolTable(4);
        CreateGdiResources(0);
        AttachCanvas(gViewFrame.backCanvas, gBuffer);
        gViewFrame.viewWidth = kWidth;
        gViewFrame.viewHeight = kHeight;
        gViewState.screenOffsetX = kWidth / 2 + 0.5;
        gViewState.screenOffsetY = kHeight / 2 + 0.5;
        gViewState.azimuthInput = 315.0f;
        gViewState.elevationInput = 45.0f;
        gViewState.perspective = 0;
        SetViewAngles();
        CenterViewOnStock();
        made = true;
    }
    FitViewToStock();
    if (!thin) UpdateDisplayStep(0);
    ProjectGrid();
    const float up[3] = {0.0f, 0.0f, 1.0f};
    ComputeLightLevel(up, &gDisplayMesh.flatLevel);
    return true;
}

void Render() {
    const WorkpieceGrid& g = gWorkpieceGrid;
    DrawShadedSurface(g.nx, g.ny, g.cellCount, g.lastCol, g.lastRow);
}

void BM_FullRender(benchmark::State& state) {
    if (!SetUpScene(int(state.range(0)))) {
        state.SkipWithError("no scene");
        return;
    }
    for (auto _ : state) {
        Render();
        benchmark::DoNotOptimize(gBuffer.pixels.data());
    }
    state.counters["step"] = gDisplayMesh.step;
}

void BM_ProjectAndRender(benchmark::State& state) {
    if (!SetUpScene(int(state.range(0)))) {
        state.SkipWithError("no scene");
        return;
    }
    for (auto _ : state) {
        ProjectGrid();
        Render();
        benchmark::DoNotOptimize(gBuffer.pixels.data());
    }
    state.counters["step"] = gDisplayMesh.step;
}

// One position of a 10 mm flat end mill 2 mm into the pocket's rim, cut with
// drawing on as run mode 1 cuts, then the repair of its dirty rectangle.
void BM_IncrementalRedraw(benchmark::State& state) {
    if (!SetUpScene(int(state.range(0)))) {
        state.SkipWithError("no scene");
        return;
    }
    // The cut once; later runs of the benchmark repair the same rectangle.
    static DirtyRect cutRect[2];
    static bool cut[2] = {false, false};
    const int thin = int(state.range(0)) ? 1 : 0;
    if (!cut[thin]) {
        Render();
        ToolRecord& tool = gToolTable.tools[1];
        tool = ToolRecord{};
        tool.defined = 1;
        tool.type = kToolFlat;
        tool.diameter = 10.0f;
        tool.fluteLength = 60.0f;
        gToolTable.pen[1] = 3;
        if (ActivateTool(1, 1, 0.0) != 1 || ActivateTool(1, 0, kPitch) != 1) {
            state.SkipWithError("no tool");
            return;
        }
        SetActiveToolNumber(1);
        ComputeClearanceMargins();
        const WorkpieceGrid& g = gWorkpieceGrid;
        BindCutGrid(g.heights, g.attributes, g.lineNumbers, g.nx, g.ny, g.lastCol, g.lastRow,
                    g.cellArea);
        const double x = thin ? 30.0 : 70.0; // a fresh place for each mesh
        gPreviousToolPosition = Vec3{x, 45.0, 25.0};
        gToolPosition = Vec3{x, 45.0, 25.0};
        gCutPosition = gToolPosition;
        CutAtPosition(g.heights, g.attributes, g.lineNumbers, g.nx, g.ny, g.lastCol, g.lastRow,
                      g.pitch, g.cellArea, 1, 1, 0.0, 0.0, -1.0);
        cutRect[thin] = gDirtyRect;
        cut[thin] = true;
    }
    gDirtyRect = cutRect[thin];
    const DirtyRect d = gDirtyRect;
    if (d.minX > d.maxX) {
        state.SkipWithError("the cut changed nothing");
        return;
    }
    for (auto _ : state) {
        RedrawDirtyRect(&gViewFrame.backCanvas, 0);
        benchmark::DoNotOptimize(gBuffer.pixels.data());
    }
    state.counters["dirtyWidth"] = d.maxX - d.minX;
    state.counters["dirtyHeight"] = d.maxY - d.minY;
    state.counters["step"] = gDisplayMesh.step;
}

// A ball end mill of 10 with a holder and a two-step arbor moved back and
// forth by 0.1 mm: the old box copied back from the back buffer, the rings
// projected and the wire frame drawn.
void BM_ToolRedraw(benchmark::State& state) {
    if (!SetUpScene(1)) {
        state.SkipWithError("no scene");
        return;
    }
    static MemoryBitmap window;
    static Canvas windowCanvas;
    if (window.pixels.empty()) {
        Render();
        if (!CreateMemoryBitmap(window, kWidth, kHeight)) {
            state.SkipWithError("no window");
            return;
        }
        AttachCanvas(windowCanvas, window);
        ToolRecord& tool = gToolTable.tools[2];
        tool = ToolRecord{};
        tool.defined = 1;
        tool.type = kToolBall;
        tool.diameter = 10.0f;
        tool.fluteLength = 30.0f;
        DeriveToolShape(&tool);
        gToolTable.lengths[2].kind = 2;
        const float lengths[6] = {60.0f, 35.0f, 10.0f, 0.0f, 0.0f, 25.0f};
        std::copy(lengths, lengths + 6, gToolTable.lengths[2].values);
        ArborRecord& arbor = gToolTable.arbors[2];
        arbor.defined = 1;
        arbor.count = 2;
        arbor.diameters[0] = 40.0f, arbor.diameters[1] = 50.0f;
        arbor.lengths[0] = 30.0f, arbor.lengths[1] = 20.0f;
        if (ActivateTool(2, 1, 0.0) != 1) {
            state.SkipWithError("no tool");
            return;
        }
    }
    int k = 0;
    for (auto _ : state) {
        const double at[3] = {50.0 + 0.1 * (k++ & 1), 50.0, 25.0};
        RedrawTool(&windowCanvas, &gViewFrame.backCanvas, at);
        benchmark::DoNotOptimize(window.pixels.data());
    }
    state.counters["rings"] = gToolOutline.profilePointCount;
}

} // namespace

BENCHMARK(BM_FullRender)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectAndRender)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IncrementalRedraw)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToolRedraw)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
