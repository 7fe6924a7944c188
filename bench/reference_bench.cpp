// The difference marking on a 1001 x 1001 grid at 0.1 mm: by height, and
// along the normal with margins whose window spans 0, 2 and 5 cells a side
// (the window is bounded by the margin over the pitch), on one offset worker
// and on one per processor; reported as grid cells marked per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/worker_pool.h"
#include "settings/ini_settings.h"
#include "workpiece/grid_offset.h"
#include "workpiece/reference_model.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

constexpr int kGridPoints = 1001;
constexpr double kPitch = 0.1;

// A wavy reference and the workpiece 0.3 above it on a band of rows.
void SetUpMarking(int slices, int direction, double margin) {
    ResetWorkerPool();
    ResetGridOffset();
    ResetReferenceModel();
    ResetWorkpieceGrid();
    gRunState = RunState{};
    gRunState.noDisplay = 1;
    gWorkpieceGrid.keepUndo = 0;
    const double side = (kGridPoints - 1) * kPitch;
    DefineStockGrid(Vec3{0.0, 0.0, 0.0}, Vec3{side, side, 10.0}, kPitch);
    WorkpieceGrid& g = gWorkpieceGrid;
    g.surfaceState = 2;
    AllocReferenceHeights();
    for (int row = 0; row < g.ny; ++row)
        for (int col = 0; col < g.nx; ++col) {
            const int64_t k = int64_t(row) * g.nx + col;
            const float r =
                float(5.0 + 2.0 * std::sin(col * kPitch * 0.7) * std::cos(row * kPitch * 0.45));
            g.referenceHeights[k] = r;
            g.heights[k] = r + (row % 100 < 10 ? 0.3f : 0.0f);
        }
    gIniSettings = IniSettings{};
    gIniSettings.cutBands = 0;
    gIniSettings.offsetBands = slices;
    gIniSettings.differenceDirection = direction;
    gIniSettings.differenceMargin = margin;
    gIniSettings.differenceArea = 1;
    AllocWorkerTables();
    gOffsetSettings.kind = kOffsetNormal;
}

void RunMarking(benchmark::State& state, int slices, int direction, double margin) {
    SetUpMarking(slices, direction, margin);
    const WorkpieceGrid& g = gWorkpieceGrid;
    std::vector<int32_t> flags(size_t(g.cellCount));
    for (auto _ : state) {
        MarkReferenceDifferences(nullptr, flags.data());
        benchmark::ClobberMemory();
    }
    state.counters["cells/s"] = benchmark::Counter(double(g.cellCount) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    state.counters["workers"] = slices;
    state.counters["window"] = direction ? 2 * int(margin / kPitch) + 1 : 1;
    ResetWorkerPool();
    ResetReferenceModel();
    ResetWorkpieceGrid();
}

int Slices(int64_t arg) {
    return arg > 0 ? int(arg) : int(std::max(1u, std::thread::hardware_concurrency()));
}

void BM_MarkByHeight(benchmark::State& state) {
    RunMarking(state, 1, 0, 0.2);
}

// Args: slices (0 one per processor), margin in hundredths of a millimetre.
void BM_MarkAlongTheNormal(benchmark::State& state) {
    RunMarking(state, Slices(state.range(0)), 1, double(state.range(1)) / 100.0);
}

} // namespace

BENCHMARK(BM_MarkByHeight)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MarkAlongTheNormal)
    ->Args({1, 5})
    ->Args({1, 25})
    ->Args({1, 55})
    ->Args({0, 25})
    ->Args({0, 55})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
