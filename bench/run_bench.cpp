// Whole headless runs through the run controller: a one-million-line 3-D
// raster finish on a 2000 x 2000 grid, on the calling thread and on every
// worker, on an idle machine and beside as many busy processes as there are
// processors (started and stopped by the benchmark), and on every worker with
// each batch's results taken before the next batch is cut, with the ratios
// printed at the end; a small zig-zag raster pocket with a ball end mill cut on a
// fresh stock per iteration; and the pocket program followed move by move
// without cutting, which costs the reader, interpreter, move generator and
// transforms alone, as does the raster followed the same way.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/worker_pool.h"
#include "platform/system_info.h"
#include "settings/ini_settings.h"
#include "settings/tool_table.h"
#include "tests/nc/run_driver.cpp"
#include "workpiece/shell_services.h"

namespace {

constexpr double kStockSize = 60.0;
constexpr double kGridPitch = 0.2; // also the move pitch
constexpr double kRasterStep = 2.0;

// The 3-D raster: 500 rows of 2000 G01 lines over a 200 mm square at a 0.1 mm
// grid pitch (2001 x 2001 points); each line is one step of the move pitch.
constexpr int kRasterRows = 500;
constexpr int kRasterLinesPerRow = 2000;
constexpr double kRasterSize = 200.0;
constexpr double kRasterGridPitch = 0.1;

// The raster of the fast run against the normal run: 50 rows of the same
// lines, 100,000 lines in all.
constexpr int kFastRasterRows = 50;

std::string gBenchFolder; // removed at the end of main
std::string gRasterPath;
std::string gFastRasterPath;

// Seconds of the 100,000-line raster in run mode 3: the normal run on one
// thread, the normal run on the workers of "threadnc=YES", the fast run.
double gFastRasterSeconds[3] = {0.0, 0.0, 0.0};

// Seconds of the raster runs: [busy][one thread, all workers, fast run, all
// workers taking each batch's results before the next batch is cut].
double gRasterSeconds[2][4] = {{0.0, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, 0.0}};
int gRasterWorkers = 0;
// Seconds of the raster followed without cutting.
double gRasterFollowSeconds = 0.0;

// Processes that keep one processor each busy while they live.
std::vector<pid_t> StartBusyProcesses(int count) {
    std::vector<pid_t> pids;
    for (int k = 0; k < count; ++k) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            volatile unsigned long spin = 0;
            for (;;)
                spin = spin + 1;
        }
        if (pid > 0) pids.push_back(pid);
    }
    return pids;
}

void StopBusyProcesses(std::vector<pid_t>& pids) {
    for (pid_t pid : pids)
        ::kill(pid, SIGKILL);
    for (pid_t pid : pids)
        ::waitpid(pid, nullptr, 0);
    pids.clear();
}

// A folder of its own for the programs, made once.
const std::string& BenchFolder() {
    if (gBenchFolder.empty()) {
        char pattern[] = "/tmp/velmor_run_bench_XXXXXX";
        const char* folder = mkdtemp(pattern);
        if (folder == nullptr) std::abort();
        gBenchFolder = folder;
    }
    return gBenchFolder;
}

// A wavy surface 2 to 8 mm below the stock top of 20 mm.
double SurfaceZ(double x, double y) {
    return 15.0 + 3.0 * std::sin(x / 15.0) * std::cos(y / 20.0);
}

// The 3-D raster of `rows` rows of kRasterLinesPerRow G01 lines over the
// raster square, written once to `path` in the bench folder.
const std::string& RasterOfRows(int rows, const char* name, std::string& path) {
    if (!path.empty()) return path;
    std::string text = "%\nG90 G0 X0 Y0 Z30.\n";
    text.reserve(size_t(rows) * kRasterLinesPerRow * 32);
    char line[96];
    const double dx = kRasterSize / kRasterLinesPerRow;
    const double dy = kRasterSize / (rows - 1);
    std::snprintf(line, sizeof line, "G1 Z%.3f F3000.\n", SurfaceZ(0.0, 0.0));
    text += line;
    for (int row = 0; row < rows; ++row) {
        const double y = row * dy;
        const bool forward = row % 2 == 0;
        if (row > 0) {
            const double x = forward ? 0.0 : kRasterSize;
            std::snprintf(line, sizeof line, "Y%.3f Z%.3f\n", y, SurfaceZ(x, y));
            text += line;
        }
        for (int k = 1; k < kRasterLinesPerRow; ++k) {
            const double x = forward ? k * dx : kRasterSize - k * dx;
            std::snprintf(line, sizeof line, "X%.3f Z%.3f\n", x, SurfaceZ(x, y));
            text += line;
        }
    }
    text += "G0 Z30.\nM30\n%\n";
    path = BenchFolder() + "/" + name;
    if (WriteProgramFile(path, text) != 1) std::abort();
    return path;
}

const std::string& RasterPath() {
    return RasterOfRows(kRasterRows, "raster3d.nc", gRasterPath);
}

const std::string& FastRasterPath() {
    return RasterOfRows(kFastRasterRows, "raster3d_fast.nc", gFastRasterPath);
}

// The program file, written once into a folder of its own.
const std::string& ProgramPath() {
    static const std::string path = [] {
        const std::string folder = BenchFolder();
        std::string text = "G90 G0 X-6. Y0 Z25.\nG1 Z15. F1000.\n";
        char line[96];
        bool forward = true;
        for (double y = 0.0; y <= kStockSize + 1e-9; y += kRasterStep) {
            std::snprintf(line, sizeof line, "Y%.3f\nX%.3f\n", y,
                          forward ? kStockSize + 6.0 : -6.0);
            text += line;
            forward = !forward;
        }
        text += "G0 Z25.\nM30\n";
        const std::string file = folder + "/raster.nc";
        if (WriteProgramFile(file, text) != 1) std::abort();
        return file;
    }();
    return path;
}

// A fresh square stock of the side and pitch, a ball end mill, the tool above.
void PrepareRun(double side, double pitch, float diameter) {
    ResetRunRecords();
    gIniSettings.movePitch = pitch;
    if (DefineRunStock(Vec3{0, 0, 0}, Vec3{side, side, 20.0}, pitch) != 1) std::abort();
    DefineRunTool(1, kToolBall, diameter);
    if (UseRunTool(1) != 1) std::abort();
    gToolPosition = Vec3{0, 0, 50};
}

// Runs the program once per iteration on a fresh stock, timing the run only.
void RunIterations(benchmark::State& state, const std::string& path,
                   const RunDriverOptions& options, double side, double pitch, float diameter,
                   RunDriverResult& result) {
    for (auto _ : state) {
        state.PauseTiming();
        PrepareRun(side, pitch, diameter);
        state.ResumeTiming();
        if (RunNcProgram(path, options, result) != 1) state.SkipWithError("run failed");
    }
    ResetRunRecords();
}

// The raster program's iterations; the wall-clock seconds of one, stock
// preparation included.
double TimeRasterIterations(benchmark::State& state, const std::string& path,
                            const RunDriverOptions& options, RunDriverResult& result) {
    const auto start = std::chrono::steady_clock::now();
    RunIterations(state, path, options, kRasterSize, kRasterGridPitch, 6.0f, result);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return seconds / double(state.iterations());
}

// Arg 0: 0 the calling thread alone, 1 the workers of "threadnc=YES", 2 the
// fast run, 3 the workers with each batch's results taken before the next
// batch is cut; arg 1: 1 with a busy process beside the run for every
// processor.
void BM_Raster3dMillionLines(benchmark::State& state) {
    RunDriverOptions options;
    const int processors = CountUsableProcessors();
    const int kind = int(state.range(0));
    // As many workers as "threadnc=YES" starts: every processor but two.
    options.workers = kind == 1 || kind == 3 ? std::max(1, processors - 2) : 0;
    options.fast = kind == 2 ? 1 : 0;
    options.takeDuringCut = kind == 3 ? 0 : 1;
    const int busy = int(state.range(1));
    RasterPath();
    RunDriverResult result;
    std::vector<pid_t> busyPids;
    if (busy) busyPids = StartBusyProcesses(CountOnlineProcessors());
    const double seconds = TimeRasterIterations(state, RasterPath(), options, result);
    StopBusyProcesses(busyPids);
    gRasterSeconds[busy][kind] = seconds;
    if (kind == 1) gRasterWorkers = options.workers;
    state.counters["workers"] = double(options.workers);
    state.counters["busy"] = double(busy ? CountOnlineProcessors() : 0);
    state.counters["positions"] = double(result.positions);
    state.counters["positions_per_s"] = benchmark::Counter(
        double(result.positions) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Raster3dMillionLines)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The 100,000-line raster in run mode 3: arg 0 the normal run on the
// calling thread, 1 the normal run on the workers, 2 the fast run.
void BM_Raster3dFastAgainstNormal(benchmark::State& state) {
    RunDriverOptions options;
    const int kind = int(state.range(0));
    options.workers = kind == 1 ? std::max(1, CountUsableProcessors() - 2) : 0;
    options.fast = kind == 2 ? 1 : 0;
    FastRasterPath();
    RunDriverResult result;
    gFastRasterSeconds[kind] = TimeRasterIterations(state, FastRasterPath(), options, result);
    state.counters["workers"] = double(options.workers);
    state.counters["positions"] = double(result.positions);
    state.counters["sweeps"] = double(result.sweeps);
}
BENCHMARK(BM_Raster3dFastAgainstNormal)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void BM_RasterPocket(benchmark::State& state) {
    RunDriverOptions options;
    options.workers = int(state.range(0));
    RunDriverResult result;
    RunIterations(state, ProgramPath(), options, kStockSize, kGridPitch, 8.0f, result);
    state.counters["positions"] = double(result.positions);
    state.SetItemsProcessed(state.iterations() * result.positions);
}
BENCHMARK(BM_RasterPocket)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_MovesWithoutCutting(benchmark::State& state) {
    RunDriverOptions options;
    options.cut = 0;
    RunDriverResult result;
    RunIterations(state, ProgramPath(), options, kStockSize, kGridPitch, 8.0f, result);
    state.SetItemsProcessed(state.iterations() * result.moves);
}
BENCHMARK(BM_MovesWithoutCutting)->Unit(benchmark::kMicrosecond);

// The 3-D raster followed move by move without cutting: what the reader,
// interpreter, move generator and transforms cost of the raster runs.
void BM_Raster3dMovesWithoutCutting(benchmark::State& state) {
    RunDriverOptions options;
    options.cut = 0;
    RasterPath();
    RunDriverResult result;
    gRasterFollowSeconds = TimeRasterIterations(state, RasterPath(), options, result);
    state.SetItemsProcessed(state.iterations() * result.moves);
}
BENCHMARK(BM_Raster3dMovesWithoutCutting)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The raster runs side by side.
    for (int busy = 0; busy < 2; ++busy) {
        const double one = gRasterSeconds[busy][0], all = gRasterSeconds[busy][1];
        if (one <= 0.0 || all <= 0.0) continue;
        std::printf("raster 3-D, 1,000,000 lines at 0.1 mm%s: 1 thread %.2f s, %d workers "
                    "%.2f s, %.2f times as fast\n",
                    busy ? ", beside one busy process a processor" : ", idle machine", one,
                    gRasterWorkers, all, one / all);
    }
    const double taking = gRasterSeconds[0][3];
    if (taking > 0.0 && gRasterSeconds[0][1] > 0.0)
        std::printf("raster 3-D on %d workers, idle machine: each batch's results taken while "
                    "the next batch is cut %.2f s, taken before it %.2f s, %.2f times as fast\n",
                    gRasterWorkers, gRasterSeconds[0][1], taking, taking / gRasterSeconds[0][1]);
    if (gRasterFollowSeconds > 0.0 && gRasterSeconds[0][1] > 0.0)
        std::printf("raster 3-D followed without cutting (reader, interpreter, moves): %.2f s, "
                    "%.1f %% of the %d-worker run on the idle machine\n",
                    gRasterFollowSeconds, 100.0 * gRasterFollowSeconds / gRasterSeconds[0][1],
                    gRasterWorkers);
    const double* million = gRasterSeconds[0];
    if (million[2] > 0.0 && million[0] > 0.0 && million[1] > 0.0)
        std::printf("raster 3-D, 1,000,000 lines at 0.1 mm, run mode 3, idle machine: normal run "
                    "%.2f s on 1 thread and %.2f s on %d workers, fast run %.2f s: %.1f and %.1f "
                    "times as fast\n",
                    million[0], million[1], gRasterWorkers, million[2], million[0] / million[2],
                    million[1] / million[2]);
    const double* fast = gFastRasterSeconds;
    if (fast[2] > 0.0) {
        if (fast[0] > 0.0)
            std::printf("raster 3-D, 100,000 lines at 0.1 mm, run mode 3: normal run on 1 thread "
                        "%.2f s, fast run %.2f s, the fast run %.1f times as fast\n",
                        fast[0], fast[2], fast[0] / fast[2]);
        if (fast[1] > 0.0)
            std::printf("raster 3-D, 100,000 lines at 0.1 mm, run mode 3: normal run on the "
                        "workers %.2f s, fast run %.2f s, the fast run %.1f times as fast\n",
                        fast[1], fast[2], fast[1] / fast[2]);
    }
    if (!gBenchFolder.empty()) {
        std::remove(ProgramPath().c_str());
        if (!gRasterPath.empty()) std::remove(gRasterPath.c_str());
        if (!gFastRasterPath.empty()) std::remove(gFastRasterPath.c_str());
        rmdir(gBenchFolder.c_str());
    }
    return 0;
}
