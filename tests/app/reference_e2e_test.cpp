// The reference model through the velmor program: the bundled sample is
// machined, and again with its pocket 0.2 mm less deep as the reference; the
// command line's difference paint marks exactly the cells of that pass, by
// height and along the normal, and none with the margin above 0.2; a
// reference on another pitch is resampled and marks the same cells but at
// the walls; an STL merge model fills the workpiece to its heights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/ini_settings.h"
#include "tests/app/velmor_process.h"
#include "workpiece/io/dmfz_file.h"
#include "workpiece/workpiece_grid.h"

namespace {

using velmor_process::Outcome;
using velmor_process::ReadFile;
using velmor_process::RunVelmor;
using velmor_process::WriteFile;

namespace fs = std::filesystem;

constexpr const char* kStock = "-D(100,80,30,0,0,-30)";

struct Saved {
    int nx = 0, ny = 0;
    double pitch = 0.0, originX = 0.0, originY = 0.0;
    std::vector<float> heights;
    std::vector<uint8_t> attributes;
    float At(int i, int j) const { return heights[size_t(j) * nx + i]; }
    bool Marked(int i, int j) const { return attributes[size_t(j) * nx + i] & kAttrPaintMark; }
};

Saved Load(const std::string& path) {
    ResetWorkpieceGrid();
    Saved s;
    EXPECT_EQ(LoadWorkpieceFile(path.c_str()), 1) << path;
    const WorkpieceGrid& g = gWorkpieceGrid;
    s.nx = g.nx;
    s.ny = g.ny;
    s.pitch = g.pitch;
    s.originX = g.origin.x;
    s.originY = g.origin.y;
    if (g.heights) {
        s.heights.assign(g.heights, g.heights + g.cellCount);
        s.attributes.assign(g.attributes, g.attributes + g.cellCount);
    }
    ResetWorkpieceGrid();
    return s;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class ReferenceE2eTest : public ::testing::Test {
  protected:
    // The sample set is machined once for every test: full depth, and the
    // reference with the pocket 0.2 less deep on the sample's pitch and on 0.25.
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/velmor_reference_XXXXXX";
        const char* made = ::mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        folder = made;
        const fs::path samples = fs::path(VELMOR_TEST_DATA) / ".." / ".." / "samples";
        fs::copy(samples, Path("samples"));
        fs::create_directory(Path("out"));
        // Marks are kept in the saved files (level 2).
        const std::string ini = ReadFile(Path("samples/velmor.ini"));
        WriteFile(Path("samples/velmor.ini"), Replaced(ini, "SAVE_LEVEL=1", "SAVE_LEVEL=2"));
        const std::string program = ReadFile(Path("samples/sample.nc"));
        WriteFile(Path("samples/shallow.nc"), Replaced(program, "G01 Z-6. F300", "G01 Z-5.8 F300"));
        const std::vector<std::vector<std::string>> runs = {
            {"-X6", kStock, "sample.nc", "-O", Path("out/machined.zoz")},
            {"-X6", kStock, "shallow.nc", "-O", Path("out/ref.zoz")},
            {"-X6", kStock, "-P(0.25,0.1)", "shallow.nc", "-O", Path("out/ref025.zoz")},
        };
        for (const auto& args : runs) {
            const Outcome out = RunVelmor(Path("samples"), args);
            ASSERT_EQ(out.exitCode, 0) << out.errors << ReadFile(Path("out/velmor.log"));
        }
    }
    static void TearDownTestSuite() {
        std::error_code error;
        fs::remove_all(folder, error);
    }
    void TearDown() override {
        ResetWorkpieceGrid();
        gIniSettings = IniSettings{};
    }
    static std::string Path(const std::string& name) { return folder + "/" + name; }
    // The machined sample compared with a reference by the difference option.
    static Saved Marked(const std::string& reference, const std::string& option,
                        const std::string& output) {
        const Outcome out =
            RunVelmor(Path("samples"), {"-D", Path("out/machined.zoz"), "-K", Path(reference),
                                        option, "-O", Path(output)});
        EXPECT_EQ(out.exitCode, 0) << out.errors << ReadFile(Path("out/velmor.log"));
        return Load(Path(output));
    }
    static std::string folder;
};

std::string ReferenceE2eTest::folder;

TEST_F(ReferenceE2eTest, ExactlyTheCellsOfTheShallowerPassAreMarked) {
    const Saved machined = Load(Path("out/machined.zoz"));
    const Saved reference = Load(Path("out/ref.zoz"));
    ASSERT_EQ(machined.nx, reference.nx);
    ASSERT_EQ(machined.ny, reference.ny);
    // The cells that pass left higher in the reference, by more than the
    // margin of 0.1, lie under the pocket; none differs by more than 0.2.
    int expected = 0;
    for (int j = 0; j < machined.ny; ++j)
        for (int i = 0; i < machined.nx; ++i) {
            const double deeper = reference.At(i, j) - machined.At(i, j);
            EXPECT_LE(deeper, 0.2 + 1e-4);
            EXPECT_GE(deeper, -1e-4);
            if (deeper > 0.1) {
                ++expected;
                const double x = i * machined.pitch, y = j * machined.pitch;
                EXPECT_TRUE(x >= 30.0 && x <= 70.0 && y >= 25.0 && y <= 55.0) << x << ", " << y;
            }
        }
    // The pocket's flat floor alone is some 36 x 26 mm.
    EXPECT_GT(expected, 20000);
    for (const char* option : {"-XD-0.1HP", "-XD-0.1NP"}) {
        SCOPED_TRACE(option);
        const Saved marked = Marked("out/ref.zoz", option, "out/marked.zoz");
        ASSERT_EQ(marked.nx, machined.nx);
        int count = 0, wrong = 0;
        for (int j = 0; j < marked.ny; ++j)
            for (int i = 0; i < marked.nx; ++i) {
                const bool should = reference.At(i, j) - machined.At(i, j) > 0.1;
                count += marked.Marked(i, j);
                wrong += marked.Marked(i, j) != should;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(count, expected);
        // The floor in the middle of the pocket is marked; the faced top is not.
        EXPECT_TRUE(marked.Marked(250, 200));
        EXPECT_FALSE(marked.Marked(30, 30));
    }
    // With the margin above 0.2 nothing is marked, by height or along the normal.
    for (const char* option : {"-XD-0.25HP", "-XD-0.25NP"}) {
        SCOPED_TRACE(option);
        const Saved marked = Marked("out/ref.zoz", option, "out/none.zoz");
        EXPECT_EQ(std::count_if(marked.attributes.begin(), marked.attributes.end(),
                                [](uint8_t a) { return (a & kAttrPaintMark) != 0; }),
                  0);
    }
}

TEST_F(ReferenceE2eTest, AReferenceOnAnotherPitchIsResampledAndMarksTheSameButAtTheWalls) {
    const Saved machined = Load(Path("out/machined.zoz"));
    const Saved coarse = Load(Path("out/ref025.zoz"));
    ASSERT_DOUBLE_EQ(coarse.pitch, 0.25);
    const Saved same = Marked("out/ref.zoz", "-XD-0.1HP", "out/same.zoz");
    const Saved resampled = Marked("out/ref025.zoz", "-XD-0.1HP", "out/resampled.zoz");
    ASSERT_EQ(resampled.nx, machined.nx);
    // The walls of the machined surface: cells beside a step of more than the margin.
    const int nx = machined.nx, ny = machined.ny;
    std::vector<char> wall(size_t(nx) * ny, 0);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const float h = machined.At(i, j);
            if ((i > 0 && std::fabs(machined.At(i - 1, j) - h) > 0.1f) ||
                (i + 1 < nx && std::fabs(machined.At(i + 1, j) - h) > 0.1f) ||
                (j > 0 && std::fabs(machined.At(i, j - 1) - h) > 0.1f) ||
                (j + 1 < ny && std::fabs(machined.At(i, j + 1) - h) > 0.1f))
                wall[size_t(j) * nx + i] = 1;
        }
    // Every cell marked by one and not the other lies within one cell of the
    // coarse reference (0.25 mm, two cells here) of a wall.
    const int reach = 2;
    int common = 0, differing = 0, far = 0;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const bool a = same.Marked(i, j), b = resampled.Marked(i, j);
            common += a && b;
            if (a == b) continue;
            ++differing;
            bool nearWall = false;
            for (int r = std::max(0, j - reach); r <= std::min(ny - 1, j + reach) && !nearWall; ++r)
                for (int c = std::max(0, i - reach); c <= std::min(nx - 1, i + reach); ++c)
                    nearWall = nearWall || wall[size_t(r) * nx + c];
            if (!nearWall) ++far;
        }
    EXPECT_EQ(far, 0) << differing << " cells differ";
    const long marked = std::count_if(same.attributes.begin(), same.attributes.end(),
                                      [](uint8_t v) { return (v & kAttrPaintMark) != 0; });
    EXPECT_GT(common, marked * 95 / 100);
}

TEST_F(ReferenceE2eTest, AnStlMergeModelFillsTheWorkpieceToItsHeights) {
    // A roof over [10, 60] x [10, 50]: two facets rising from -20 at x 10 to
    // -2 at x 60, onto a stock 30 high whose top lies at -25 (below it).
    WriteFile(Path("out/roof.stl"),
              "solid roof\n"
              "facet normal 0 0 1\nouter loop\nvertex 10 10 -20\nvertex 60 10 -2\n"
              "vertex 60 50 -2\nendloop\nendfacet\n"
              "facet normal 0 0 1\nouter loop\nvertex 10 10 -20\nvertex 60 50 -2\n"
              "vertex 10 50 -20\nendloop\nendfacet\nendsolid roof\n");
    Outcome out = RunVelmor(Path("samples"), {"-D(100,80,30,0,0,-55)", "-O", Path("out/low.zoz")});
    ASSERT_EQ(out.exitCode, 0) << out.errors;
    out = RunVelmor(Path("samples"), {"-D", Path("out/low.zoz"), "-XAH", Path("out/roof.stl"), "-O",
                                      Path("out/merged.zoz")});
    ASSERT_EQ(out.exitCode, 0) << out.errors << ReadFile(Path("out/velmor.log"));
    const Saved merged = Load(Path("out/merged.zoz"));
    ASSERT_GT(merged.nx, 0);
    for (double x : {10.0, 20.0, 35.0, 59.8}) {
        for (double y : {10.0, 30.0, 50.0}) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            const int i = int(std::lround(x / merged.pitch)),
                      j = int(std::lround(y / merged.pitch));
            EXPECT_NEAR(merged.At(i, j), -20.0 + 18.0 * (x - 10.0) / 50.0, 1e-3);
        }
    }
    // Outside the model the stock stays at its top.
    EXPECT_FLOAT_EQ(merged.At(5, 5), -25.0f);
    EXPECT_FLOAT_EQ(merged.At(400, 300), -25.0f);
}

} // namespace
