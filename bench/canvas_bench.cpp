// The canvas's hot paths on one core, into a 1920 x 1080 buffer: a million
// one-to-three-pixel quadrilaterals drawn as the surface renderer draws them
// (poly-polygons of up to 75 cells of one brush, the null pen), and a hundred
// thousand status-pane texts in English and Japanese.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/font.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kQuads = 1000000;
constexpr int kCellsPerBatch = 75; // 300 points, as the renderer batches them
constexpr int kTextRuns = 100000;

// A skewed mesh of small cells, 1 to 3 pixels on a side, wrapping over the
// buffer like a projected grid.
std::vector<CanvasPoint> MakeQuads() {
    std::vector<CanvasPoint> points;
    points.reserve(size_t(kQuads) * 4);
    int x = 0, y = 0;
    for (int i = 0; i < kQuads; ++i) {
        const int w = 1 + i % 3, h = 1 + (i / 3) % 3, skew = (i / 9) % 2;
        points.push_back({x, y});
        points.push_back({x + w, y + skew});
        points.push_back({x + w + skew, y + h + skew});
        points.push_back({x + skew, y + h});
        x += w;
        if (x + 4 >= kWidth) {
            x = 0;
            y += 3;
            if (y + 4 >= kHeight) y = 0;
        }
    }
    return points;
}

void BM_SmallQuads(benchmark::State& state) {
    MemoryBitmap bitmap;
    if (!CreateMemoryBitmap(bitmap, kWidth, kHeight)) {
        state.SkipWithError("no buffer");
        return;
    }
    Canvas canvas;
    AttachCanvas(canvas, bitmap);
    SelectPen(canvas, NullPen());
    const std::vector<CanvasPoint> points = MakeQuads();
    const std::vector<int> counts(kCellsPerBatch, 4);
    std::vector<CanvasBrush> brushes;
    for (int level = 0; level < 50; ++level)
        brushes.push_back(MakeSolidBrush(MakeColour(level * 5, level * 5, 255)));
    for (auto _ : state) {
        for (int first = 0, batch = 0; first < kQuads; first += kCellsPerBatch, ++batch) {
            SelectBrush(canvas, brushes[size_t(batch % 50)]);
            PolyPolygon(canvas, &points[size_t(first) * 4], counts.data(),
                        std::min(kCellsPerBatch, kQuads - first));
        }
        benchmark::DoNotOptimize(bitmap.pixels.data());
    }
    state.counters["cells"] =
        benchmark::Counter(double(state.iterations()) * kQuads, benchmark::Counter::kIsRate);
}

void BM_TextRuns(benchmark::State& state) {
    MemoryBitmap bitmap;
    if (!CreateMemoryBitmap(bitmap, kWidth, kHeight)) {
        state.SkipWithError("no buffer");
        return;
    }
    Canvas canvas;
    AttachCanvas(canvas, bitmap);
    const FontHandle font = CreateFontRecord(FontRequest{"", 13, kFontWeightNormal, 1});
    SelectFont(canvas, font);
    SetBackMode(canvas, kBackgroundOpaque);
    std::vector<std::string> texts;
    char line[64];
    for (int i = 0; i < 100; ++i) {
        std::snprintf(line, sizeof line, "\t\t%9.3f", i * 12.345);
        texts.push_back(line);
    }
    texts.push_back("\t制御点座標値");
    texts.push_back("\tControl Point");
    texts.push_back("\t計測位置のデータ");
    for (auto _ : state) {
        for (int i = 0; i < kTextRuns; ++i) {
            const int x = (i * 70) % (kWidth - 70), y = (i * 15) % (kHeight - 15);
            DrawTabAlignedText(canvas, UiRect{x, y, x + 70, y + 15},
                               texts[size_t(i) % texts.size()]);
        }
        benchmark::DoNotOptimize(bitmap.pixels.data());
    }
    state.counters["runs"] =
        benchmark::Counter(double(state.iterations()) * kTextRuns, benchmark::Counter::kIsRate);
    ResetFonts();
}

} // namespace

BENCHMARK(BM_SmallQuads)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TextRuns)->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
