// Whole headless runs: a zig-zag raster pocket with a ball end mill cut on a
// fresh stock per iteration, on the calling thread and on cutting workers;
// and the same program followed move by move without cutting, which costs
// the reader, interpreter, move generator and transforms alone.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/ini_settings.h"
#include "settings/tool_table.h"
#include "tests/nc/run_driver.cpp"
#include "workpiece/shell_services.h"

namespace {

constexpr double kStockSize = 60.0;
constexpr double kGridPitch = 0.2;
constexpr double kMovePitch = 0.2;
constexpr double kRasterStep = 2.0;

std::string gBenchFolder; // removed at the end of main

// The program file, written once into a folder of its own.
const std::string& ProgramPath() {
    static const std::string path = [] {
        char pattern[] = "/tmp/velmor_run_bench_XXXXXX";
        const char* folder = mkdtemp(pattern);
        if (folder == nullptr) std::abort();
        gBenchFolder = folder;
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
        const std::string file = std::string(folder) + "/raster.nc";
        if (WriteProgramFile(file, text) != 1) std::abort();
        return file;
    }();
    return path;
}

void PrepareRun() {
    ResetRunRecords();
    gIniSettings.movePitch = kMovePitch;
    if (DefineRunStock(Vec3{0, 0, 0}, Vec3{kStockSize, kStockSize, 20.0}, kGridPitch) != 1)
        std::abort();
    DefineRunTool(1, kToolBall, 8.0f);
    if (UseRunTool(1) != 1) std::abort();
    gToolPosition = Vec3{0, 0, 50};
}

void BM_RasterPocket(benchmark::State& state) {
    RunDriverOptions options;
    options.workers = int(state.range(0));
    RunDriverResult result;
    for (auto _ : state) {
        state.PauseTiming();
        PrepareRun();
        state.ResumeTiming();
        if (RunNcProgram(ProgramPath(), options, result) != 1) state.SkipWithError("run failed");
    }
    state.counters["positions"] = double(result.positions);
    state.SetItemsProcessed(state.iterations() * result.positions);
    ResetRunRecords();
}
BENCHMARK(BM_RasterPocket)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_MovesWithoutCutting(benchmark::State& state) {
    RunDriverOptions options;
    options.cut = 0;
    RunDriverResult result;
    for (auto _ : state) {
        state.PauseTiming();
        PrepareRun();
        state.ResumeTiming();
        if (RunNcProgram(ProgramPath(), options, result) != 1) state.SkipWithError("run failed");
    }
    state.SetItemsProcessed(state.iterations() * result.moves);
    ResetRunRecords();
}
BENCHMARK(BM_MovesWithoutCutting)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!gBenchFolder.empty()) {
        std::remove(ProgramPath().c_str());
        rmdir(gBenchFolder.c_str());
    }
    return 0;
}
