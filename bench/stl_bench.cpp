// STL import and export: a binary model of about one million facets (a
// wavy surface over 100 x 100 mm) loaded as a workpiece on a 1001 x 1001
// grid, and a coarse model of 5,000 facets on a 2001 x 2001 grid (where the
// point tests dominate), each on the calling thread and on every processor,
// counted in facets and grid points per second; and the loaded surface
// written back as binary STL.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/ini_settings.h"
#include "workpiece/io/stl_file.h"
#include "workpiece/io/stl_writer.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

constexpr int kQuadsPerSide = 707; // 2 * 707 * 707 = 999,698 facets
constexpr double kModelSize = 100.0;
constexpr double kGridPitch = 0.1; // 1001 x 1001 grid points

constexpr int kCoarseQuadsPerSide = 50;
constexpr double kCoarsePitch = 0.05;

std::string gFolder;

double SurfaceZ(double x, double y) {
    return 10.0 + 3.0 * std::sin(x / 9.0) * std::cos(y / 13.0);
}

// The wavy surface of 2 * quads * quads facets, written once per size.
std::string ModelPath(int quads) {
    if (gFolder.empty()) {
        char pattern[] = "/tmp/velmor_stl_bench_XXXXXX";
        const char* folder = mkdtemp(pattern);
        if (folder == nullptr) std::abort();
        gFolder = folder;
    }
    const std::string path = gFolder + "/wave" + std::to_string(quads) + ".stl";
    if (std::filesystem::exists(path)) return path;

    const uint32_t count = 2u * uint32_t(quads) * uint32_t(quads);
    std::vector<uint8_t> bytes(84 + 50 * size_t(count), 0);
    std::memcpy(bytes.data() + 80, &count, 4);
    const double step = kModelSize / quads;
    size_t at = 84;
    auto put = [&](const float(&v)[3][3]) {
        float w[12] = {0, 0, 0};
        for (int k = 0; k < 3; ++k)
            std::memcpy(w + 3 + 3 * k, v[k], 3 * sizeof(float));
        std::memcpy(bytes.data() + at, w, sizeof w);
        at += 50;
    };
    for (int j = 0; j < quads; ++j)
        for (int i = 0; i < quads; ++i) {
            const double x0 = i * step, y0 = j * step, x1 = x0 + step, y1 = y0 + step;
            const float a[3] = {float(x0), float(y0), float(SurfaceZ(x0, y0))};
            const float b[3] = {float(x1), float(y0), float(SurfaceZ(x1, y0))};
            const float c[3] = {float(x1), float(y1), float(SurfaceZ(x1, y1))};
            const float d[3] = {float(x0), float(y1), float(SurfaceZ(x0, y1))};
            put({{a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {c[0], c[1], c[2]}});
            put({{a[0], a[1], a[2]}, {c[0], c[1], c[2]}, {d[0], d[1], d[2]}});
        }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        std::abort();
    std::fclose(file);
    return path;
}

void Prepare(int workers, double pitch) {
    ResetWorkpieceGrid();
    ResetSettings();
    ResetStlImport();
    gRunState.noDisplay = 1;
    gIniSettings.progressBar = 0;
    gIniSettings.autoPitch = 0;
    gIniSettings.workPitch = pitch;
    gStlImportState.workerCount = workers;
}

// Loads the model of quads per side at the pitch with the workers of the
// state's argument (1 the calling thread, 0 one thread per processor).
void LoadModel(benchmark::State& state, int quads, double pitch) {
    const std::string path = ModelPath(quads);
    Prepare(int(state.range(0)), pitch);
    for (auto _ : state) {
        if (LoadStlWorkpiece(0, 2, path.c_str()) != 1) {
            state.SkipWithError("the model did not load");
            return;
        }
    }
    state.counters["facets/s"] =
        benchmark::Counter(2.0 * quads * quads, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["grid points/s"] = benchmark::Counter(
        double(gWorkpieceGrid.cellCount), benchmark::Counter::kIsIterationInvariantRate);
    ResetWorkpieceGrid();
}

void BM_LoadMillionFacetModel(benchmark::State& state) {
    LoadModel(state, kQuadsPerSide, kGridPitch);
}
BENCHMARK(BM_LoadMillionFacetModel)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadCoarseModelOnAFineGrid(benchmark::State& state) {
    LoadModel(state, kCoarseQuadsPerSide, kCoarsePitch);
}
BENCHMARK(BM_LoadCoarseModelOnAFineGrid)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SaveLoadedModelAsBinaryStl(benchmark::State& state) {
    Prepare(0, kGridPitch);
    if (LoadStlWorkpiece(0, 2, ModelPath(kQuadsPerSide).c_str()) != 1) {
        state.SkipWithError("the model did not load");
        return;
    }
    const std::string out = gFolder + "/out.stl";
    for (auto _ : state)
        if (WriteStlVrmlFile(kSaveStlBinary, out.c_str()) != 1) {
            state.SkipWithError("the save failed");
            return;
        }
    state.counters["grid points/s"] = benchmark::Counter(
        double(gWorkpieceGrid.cellCount), benchmark::Counter::kIsIterationInvariantRate);
    ResetWorkpieceGrid();
}
BENCHMARK(BM_SaveLoadedModelAsBinaryStl)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!gFolder.empty()) {
        std::error_code error;
        std::filesystem::remove_all(gFolder, error);
    }
    return 0;
}
