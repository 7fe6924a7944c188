// The per-position cutter on its hot path: a 2000 x 2000 grid at 0.05 mm cut
// by a 10 mm ball end mill in 0.1 mm steps over a raster, on the calling
// thread alone and on the worker pool; the same cell update as a plain
// streaming loop over the whole grid, the bound to compare with; the
// hand-off of a position to the workers; and the footprint size from which
// the pool pays (kParallelCellThreshold).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/active_tool.h"
#include "engine/cutter.h"
#include "engine/worker_pool.h"
#include "settings/ini_settings.h"
#include "settings/tool_table.h"
#include "workpiece/nc_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

constexpr int kGridPoints = 2000;
constexpr double kPitch = 0.05;
constexpr double kTop = 10.0;
constexpr double kTipZ = 8.0;
constexpr double kStep = 0.1;
constexpr double kStepOver = 1.0;

using Clock = std::chrono::steady_clock;

// A grid of kGridPoints squared and tool 1 of the given type and diameter,
// made active; drawing off.
void SetUpCut(int type, double diameter) {
    ResetWorkerPool();
    ResetCutter();
    ResetWorkpieceGrid();
    ResetToolTable();
    gRunState = RunState{};
    gRunState.noDisplay = 1;
    gWorkpieceGrid.keepUndo = 0;
    AllocToolTable(20);
    const double side = (kGridPoints - 1) * kPitch;
    DefineStockGrid(Vec3{0.0, 0.0, 0.0}, Vec3{side, side, kTop}, kPitch);
    const WorkpieceGrid& g = gWorkpieceGrid;
    BindCutGrid(g.heights, g.attributes, g.lineNumbers, g.nx, g.ny, g.lastCol, g.lastRow,
                g.cellArea);
    ToolRecord& tool = gToolTable.tools[1];
    tool = ToolRecord{};
    tool.defined = 1;
    tool.type = type;
    tool.diameter = float(diameter);
    tool.fluteLength = 40.0f;
    DeriveToolShape(&tool);
    ActivateTool(1, 1, 0.0);
    ActivateTool(1, 0, kPitch);
    SetActiveToolNumber(1);
}

// Starts a pool of `bands` bands (0: none), every footprint handed out.
void StartPool(int bands, int64_t parallelCells) {
    gIniSettings.cutBands = bands;
    gIniSettings.cutWorkers = std::max(0, bands - 1);
    AllocWorkerTables();
    StartCutWorkers();
    gCutPool.parallelCells = parallelCells;
}

// The raster: lines along +X, a step over along +Y between them.
struct Raster {
    double x0 = 5.0, x1 = 95.0, y0 = 5.0, y1 = 95.0;
    Vec3 at{5.0, 5.0, kTipZ};
    int stepNumber = 1;

    void Start() {
        at = Vec3{x0, y0, kTipZ};
        stepNumber = 1;
        std::fill(gWorkpieceGrid.heights, gWorkpieceGrid.heights + gWorkpieceGrid.cellCount,
                  float(kTop));
    }
    // Cuts the next position; returns the cells of its footprint.
    int64_t Next(double radius) {
        Vec3 next = at;
        if (at.x + kStep <= x1 + 1e-9) {
            next.x = at.x + kStep;
            ++stepNumber;
        } else {
            next.x = x0;
            next.y = at.y + kStepOver;
            stepNumber = 1;
            if (next.y > y1) {
                Start();
                next = at;
            }
        }
        gPreviousToolPosition = at;
        gToolPosition = next;
        gCutPosition = next;
        const WorkpieceGrid& g = gWorkpieceGrid;
        CutAtPosition(g.heights, g.attributes, g.lineNumbers, g.nx, g.ny, g.lastCol, g.lastRow,
                      g.pitch, g.cellArea, 1, stepNumber, next.x - at.x, next.y - at.y, 0.0);
        at = next;
        const CutPositionParams& p = gCutPositionParams;
        const int rows =
            int(std::floor((at.y + radius) / kPitch) - std::ceil((at.y - radius) / kPitch)) + 1;
        return int64_t(p.lastColumn - p.firstColumn + 1) * rows;
    }
};

double gOneThreadRate = 0.0; // positions per second of the calling thread alone

// Bands 0: the calling thread alone; otherwise a pool of that many bands.
void BM_CutterRaster(benchmark::State& state) {
    const int bands = int(state.range(0));
    SetUpCut(kToolBall, 10.0);
    StartPool(bands, 0);
    Raster raster;
    raster.Start();
    int64_t cells = 0, positions = 0;
    std::vector<float> times;
    times.reserve(1 << 20);
    const auto start = Clock::now();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        cells += raster.Next(5.0);
        ++positions;
        if (times.size() < times.capacity())
            times.push_back(std::chrono::duration<float, std::micro>(Clock::now() - t0).count());
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::sort(times.begin(), times.end());
    if (!times.empty()) state.counters["median_us"] = times[times.size() / 2];
    const double rate = positions / seconds;
    if (bands == 0) gOneThreadRate = rate;
    state.counters["positions"] =
        benchmark::Counter(double(positions), benchmark::Counter::kIsRate);
    state.counters["cells"] = benchmark::Counter(double(cells), benchmark::Counter::kIsRate);
    state.counters["workers"] = gCutPool.workers;
    if (gOneThreadRate > 0.0) state.counters["speedup"] = rate / gOneThreadRate;
    ResetWorkerPool();
}

int AllCoresBands() {
    return std::max(1, int(std::thread::hardware_concurrency()) - 1);
}

// The same cell update as a plain loop over the whole grid: every cell
// under a ball of the cutter's radius, its envelope height, lowered where it
// lies above. The distance pattern repeats every 10 mm in X and Y.
struct StreamPattern {
    std::vector<double> dx2, dy2;
    void Build() {
        dx2.resize(kGridPoints);
        dy2.resize(kGridPoints);
        for (int i = 0; i < kGridPoints; ++i) {
            const double d = std::fmod(i * kPitch, 10.0) - 5.0;
            dx2[i] = dy2[i] = d * d / 2.0;
        }
    }
};

void StreamRowPlain(float* row, const double* dx2, double dy2, double c, double rSq, int n) {
    for (int i = 0; i < n; ++i) {
        const float h = float(c - std::sqrt(rSq - (dx2[i] + dy2)));
        if (h < row[i]) row[i] = h;
    }
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target("avx2"), optimize("O3"))) void
StreamRowVector(float* row, const double* dx2, double dy2, double c, double rSq, int n) {
    for (int i = 0; i < n; ++i) {
        const float h = float(c - std::sqrt(rSq - (dx2[i] + dy2)));
        row[i] = std::min(row[i], h);
    }
}
#else
void StreamRowVector(float* row, const double* dx2, double dy2, double c, double rSq, int n) {
    StreamRowPlain(row, dx2, dy2, c, rSq, n);
}
#endif

template <void (*Row)(float*, const double*, double, double, double, int)>
void BM_StreamingBound(benchmark::State& state) {
    SetUpCut(kToolBall, 10.0);
    StreamPattern pattern;
    pattern.Build();
    float* heights = gWorkpieceGrid.heights;
    double c = kTipZ + 5.0;
    int64_t cells = 0;
    for (auto _ : state) {
        for (int j = 0; j < kGridPoints; ++j)
            Row(heights + int64_t(j) * kGridPoints, pattern.dx2.data(), pattern.dy2[j], c, 25.0,
                kGridPoints);
        c -= 0.001; // every pass lowers some cells again
        cells += int64_t(kGridPoints) * kGridPoints;
        benchmark::DoNotOptimize(heights[12345]);
    }
    state.counters["cells"] = benchmark::Counter(double(cells), benchmark::Counter::kIsRate);
}

// The hand-off: a tool so small that a position is almost no work, every
// position handed to the workers; the median time of a position.
void BM_HandOff(benchmark::State& state) {
    const int bands = int(state.range(0));
    SetUpCut(kToolFlat, 0.12);
    StartPool(bands, 0);
    Raster raster;
    raster.Start();
    std::vector<double> times;
    times.reserve(1 << 20);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        raster.Next(0.06);
        const auto t1 = Clock::now();
        if (times.size() < times.capacity())
            times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::sort(times.begin(), times.end());
    state.counters["median_us"] = times.empty() ? 0.0 : times[times.size() / 2];
    state.counters["workers"] = gCutPool.workers;
    ResetWorkerPool();
}

// Positions per second against the footprint: range(0) the tool diameter in
// hundredths of a millimetre, range(1) the bands (0 the caller alone).
void BM_Footprint(benchmark::State& state) {
    const double diameter = state.range(0) / 100.0;
    const int bands = int(state.range(1));
    SetUpCut(kToolBall, diameter);
    StartPool(bands, 0);
    Raster raster;
    raster.Start();
    int64_t cells = 0, positions = 0;
    for (auto _ : state) {
        cells += raster.Next(diameter / 2.0);
        ++positions;
    }
    state.counters["positions"] =
        benchmark::Counter(double(positions), benchmark::Counter::kIsRate);
    state.counters["footprint"] = positions ? double(cells) / positions : 0.0;
    ResetWorkerPool();
}

} // namespace

BENCHMARK(BM_CutterRaster)->Arg(0)->Arg(9)->Arg(AllCoresBands())->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_StreamingBound<StreamRowPlain>)->Name("BM_StreamingBound/plain")->MinTime(1.0);
BENCHMARK(BM_StreamingBound<StreamRowVector>)->Name("BM_StreamingBound/vector")->MinTime(1.0);
BENCHMARK(BM_HandOff)->Arg(0)->Arg(2)->Arg(9)->Arg(AllCoresBands())->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_Footprint)
    ->ArgsProduct({{50, 100, 150, 200, 300, 400}, {0, 9}})
    ->UseRealTime()
    ->MinTime(0.3);

BENCHMARK_MAIN();
