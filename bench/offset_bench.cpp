// The whole-grid offset on its hot path: a normal (ball) offset of 1 mm on a
// 1001 x 1001 grid at 0.1 mm over a wavy surface, on one offset worker and on
// one per processor; reported as grid cells offset per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/worker_pool.h"
#include "settings/ini_settings.h"
#include "workpiece/grid_offset.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

constexpr int kGridPoints = 1001;
constexpr double kPitch = 0.1;
constexpr float kAmount = 1.0f;

// The grid with a surface of hills and hollows, so that the ball finds
// neighbours above most cells; the pool with the given number of slices.
void SetUpOffset(int slices, std::vector<float>& source) {
    ResetWorkerPool();
    ResetGridOffset();
    ResetWorkpieceGrid();
    gRunState = RunState{};
    gRunState.noDisplay = 1;
    gWorkpieceGrid.keepUndo = 0;
    const double side = (kGridPoints - 1) * kPitch;
    DefineStockGrid(Vec3{0.0, 0.0, 0.0}, Vec3{side, side, 10.0}, kPitch);
    const WorkpieceGrid& g = gWorkpieceGrid;
    source.resize(size_t(g.cellCount));
    for (int row = 0; row < g.ny; ++row)
        for (int col = 0; col < g.nx; ++col)
            source[size_t(row) * g.nx + col] =
                float(5.0 + 2.0 * std::sin(col * kPitch * 0.7) * std::cos(row * kPitch * 0.45));
    gIniSettings.cutBands = 0;
    gIniSettings.offsetBands = slices;
    AllocWorkerTables();
    gOffsetSettings.kind = kOffsetNormal;
}

void BM_NormalOffset(benchmark::State& state) {
    const int slices = state.range(0) > 0 ? int(state.range(0))
                                          : int(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<float> source;
    SetUpOffset(slices, source);
    const WorkpieceGrid& g = gWorkpieceGrid;
    for (auto _ : state) {
        OffsetGrid(g.heights, source.data(), kAmount);
        benchmark::ClobberMemory();
    }
    state.counters["cells/s"] = benchmark::Counter(double(g.cellCount) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    state.counters["workers"] = slices;
    ResetWorkerPool();
    ResetWorkpieceGrid();
}

} // namespace

// 1: one offset worker; 0: one per processor.
BENCHMARK(BM_NormalOffset)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
