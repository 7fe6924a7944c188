// STL import: kind detection by size, count and "facet", the grid sizes of
// the bounds rule, the point-in-triangle classes, a tetrahedron and a
// 12-facet block in text and both binary orders loaded to the heights their
// geometry gives, the facet cases of the rasterising rules, the axis swing, the same
// heights on one and on several threads, and bad files refused with the
// workpiece left as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "display/view_frame.h"
#include "platform/canvas.h"
#include "platform/system_info.h"
#include "settings/ini_settings.h"
#include "workpiece/display_services.h"
#include "workpiece/io/axis_swing.h"
#include "workpiece/io/stl_file.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

namespace fs = std::filesystem;

struct Facet {
    double n[3];
    double v[3][3];
};

std::string TextStl(const std::vector<Facet>& facets) {
    std::string s = "solid model\n";
    char line[160];
    for (const Facet& f : facets) {
        std::snprintf(line, sizeof line, "  facet normal %g %g %g\n    outer loop\n", f.n[0],
                      f.n[1], f.n[2]);
        s += line;
        for (const auto& v : f.v) {
            // Nine significant digits bring a float back unchanged, and %g drops trailing zeros,
            // so 10 is printed as plain 10. The bad-file test searches for the text "vertex 10 0
            // 0" and needs this form.
            std::snprintf(line, sizeof line, "      vertex %.9g %.9g %.9g\n", v[0], v[1], v[2]);
            s += line;
        }
        s += "    endloop\n  endfacet\n";
    }
    return s + "endsolid model\n";
}

// Overwrites four bytes of a string that must already be long enough. Without swap the word goes
// in host byte order, with swap it is reversed, so the two binary forms differ in nothing but this
// flag.
void PutWord(std::string& s, size_t at, uint32_t w, bool swap) {
    if (swap) w = __builtin_bswap32(w);
    std::memcpy(s.data() + at, &w, 4);
}

// Builds the binary form: 80 header bytes, a four-byte count, then 50 bytes per facet, made of
// twelve floats and two attribute bytes. The string starts zero-filled, so the rest of the header
// and the attribute bytes need no writing. The four-facet tetrahedron takes 84 + 50 * 4 = 284
// bytes.
std::string BinaryStl(const std::vector<Facet>& facets, bool swap) {
    std::string s(84 + 50 * facets.size(), '\0');
    std::memcpy(s.data(), "solid binary", 12);
    PutWord(s, 80, uint32_t(facets.size()), swap);
    for (size_t k = 0; k < facets.size(); ++k) {
        float w[12];
        for (int e = 0; e < 3; ++e) {
            w[e] = float(facets[k].n[e]);
            for (int v = 0; v < 3; ++v)
                w[3 + 3 * v + e] = float(facets[k].v[v][e]);
        }
        for (int e = 0; e < 12; ++e) {
            uint32_t bits;
            std::memcpy(&bits, &w[e], 4);
            PutWord(s, 84 + 50 * k + 4 * size_t(e), bits, swap);
        }
    }
    return s;
}

// The tetrahedron (0,0,0), (10,0,0), (0,10,0), (0,0,10): its slanted face
// is z = 10 - x - y; the faces in x = 0 and y = 0 are vertical.
const std::vector<Facet> kTetrahedron = {
    {{0, 0, -1}, {{0, 0, 0}, {0, 10, 0}, {10, 0, 0}}},
    {{0, -1, 0}, {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}}},
    {{-1, 0, 0}, {{0, 0, 0}, {0, 0, 10}, {0, 10, 0}}},
    {{0.57735, 0.57735, 0.57735}, {{10, 0, 0}, {0, 10, 0}, {0, 0, 10}}},
};

// A block from (5, -2, 1) to (15, 3, 4): two facets on each of its six sides.
std::vector<Facet> Block() {
    const double x0 = 5, y0 = -2, z0 = 1, x1 = 15, y1 = 3, z1 = 4;
    // Cuts a four-cornered side along the diagonal from corner 0 to corner 2 into facets 0-1-2 and
    // 0-2-3. Both keep the order of the corners, so a side listed counterclockwise as seen from
    // outside gives two facets wound to match the outward normal.
    auto quad = [](double nx, double ny, double nz, const double p[4][3]) {
        return std::vector<Facet>{{{nx, ny, nz},
                                   {{p[0][0], p[0][1], p[0][2]},
                                    {p[1][0], p[1][1], p[1][2]},
                                    {p[2][0], p[2][1], p[2][2]}}},
                                  {{nx, ny, nz},
                                   {{p[0][0], p[0][1], p[0][2]},
                                    {p[2][0], p[2][1], p[2][2]},
                                    {p[3][0], p[3][1], p[3][2]}}}};
    };
    const double top[4][3] = {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    const double bottom[4][3] = {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}};
    const double front[4][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}};
    const double back[4][3] = {{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}};
    const double left[4][3] = {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}};
    const double right[4][3] = {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}};
    std::vector<Facet> all;
    for (const auto& q : {quad(0, 0, 1, top), quad(0, 0, -1, bottom), quad(0, -1, 0, front),
                          quad(0, 1, 0, back), quad(-1, 0, 0, left), quad(1, 0, 0, right)})
        all.insert(all.end(), q.begin(), q.end());
    return all;
}

class StlFileTest : public ::testing::Test {
  protected:
    // The importer, the settings and the grid are globals, so each test starts by resetting them;
    // the values below come after ResetSettings so that it cannot undo them. With autoPitch off,
    // workPitch 1.0 is the grid pitch, and a model 10 wide gets 11 points.
    void SetUp() override {
        ResetWorkpieceGrid();
        ResetSettings();
        ResetStlImport();
        ResetAxisSwing();
        gRunState.noDisplay = 1;
        gIniSettings.progressBar = 0;
        gIniSettings.autoPitch = 0;
        gIniSettings.workPitch = 1.0;
        char pattern[] = "/tmp/velmor_stl_XXXXXX";
        folder_ = ::mkdtemp(pattern);
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(folder_, error);
        ResetWorkpieceGrid();
        ResetStlImport();
    }
    // The unnamed stream is destroyed at the end of its statement, which flushes and closes the
    // file before the path is handed to a reader. A second call with the same name replaces the
    // old content.
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Heights are stored row by row along X: with nx = 11, point (3, 2) is element 2 * 11 + 3 =
    // 25.
    float H(int i, int j) const {
        const WorkpieceGrid& g = gWorkpieceGrid;
        return g.heights[size_t(j) * size_t(g.nx) + size_t(i)];
    }
    std::string folder_;
};

TEST_F(StlFileTest, KindsAreDetectedBySizeCountAndFacet) {
    const std::string binary = BinaryStl(kTetrahedron, false);
    // Despite the variable's name the text does contain the word facet, but only after 8 + 300 =
    // 308 bytes, too late for the detector to accept it as text.
    std::string noFacetText = "solid x\n" + std::string(300, ' ') + "facet normal 0 0 1\n";
    std::string shortBinary = binary.substr(0, binary.size() - 10);
    // Four facets need 284 bytes: 17 bytes more are tolerated, ten bytes fewer are not. The count
    // of the big-endian file, read in the wrong order, would be 67108864 facets, far more than the
    // file can hold, so just one byte order fits the size.
    const struct {
        const char* name;
        std::string bytes;
        int kind;
    } cases[] = {
        {"little", binary, kStlKindBinary},
        {"big", BinaryStl(kTetrahedron, true), kStlKindBinarySwapped},
        {"text", TextStl(kTetrahedron), kStlKindText},
        {"text without solid", "facet normal 0 0 1\n", kStlKindText},
        {"trailing bytes", binary + std::string(17, 'x'), kStlKindBinary},
        {"truncated", shortBinary, kStlKindUnknown},
        {"empty", "", kStlKindUnknown},
        {"short header", std::string(40, '\0'), kStlKindUnknown},
        {"facet too late", noFacetText, kStlKindUnknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DetectStlKind(Write("k.stl", c.bytes).c_str()), c.kind);
    }
    EXPECT_EQ(DetectStlKind((folder_ + "/missing.stl").c_str()), kStlKindUnknown);
}

TEST_F(StlFileTest, PointsAreClassifiedAgainstTheTriangle) {
    // The corners, then the normal. Expected classes: 0 outside, 1 at a vertex, 2 on an edge, 3
    // inside. The vertex class wins and reaches past the outline: (10, 0.009) lies just beyond the
    // slanted edge, yet within 0.01 of (10, 0), so it is class 1.
    const StlTriangle t = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 1}};
    const struct {
        double x, y;
        int where;
    } cases[] = {
        {2, 2, 3},      {9, 0.5, 3}, {6, 6, 0}, {-1, 1, 0}, {0.005, 0.005, 1},
        {10, 0.009, 1}, {5, 0, 2},   {5, 5, 2}, {0, 3, 2},  {5, -0.2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyPointInTriangle(t, c.x, c.y), c.where) << c.x << "," << c.y;
    const StlTriangle reversed = {{0, 0, 0}, {0, 10, 0}, {10, 0, 0}, {0, 0, 1}};
    EXPECT_EQ(ClassifyPointInTriangle(reversed, 2, 2), 3);

    const float a[3] = {1, 2, 3}, b[3] = {1, 2, 3}, c[3] = {1, 2, 4};
    EXPECT_EQ(IsDegenerateFacet(a, b, c), 1);
    EXPECT_EQ(IsDegenerateFacet(a, c, b), 1);
    const double d0[3] = {0, 0, 0}, d1[3] = {0, 0, 1e-12}, d2[3] = {1, 0, 0};
    EXPECT_EQ(IsDegenerateFacetDouble(d0, d1, d2), 0);
    uint32_t words[2] = {0x11223344u, 0xA0B0C0D0u};
    ByteSwapWords(words, 2);
    EXPECT_EQ(words[0], 0x44332211u);
    EXPECT_EQ(words[1], 0xD0C0B0A0u);
}

TEST_F(StlFileTest, TheBoundsRuleSizesTheGrid) {
    // At pitch 1 a width of 9.9995 counts as a full 10 and gives 11 points, while 9.998 loses its
    // last step and gives 10, so the slack lies between 0.0005 and 0.002. A width of 0.3 still
    // gets two points, the fewest an axis may have.
    const struct {
        double width;
        int nx;
    } cases[] = {{9.9995, 11}, {9.998, 10}, {0.3, 2}};
    for (const auto& c : cases) {
        const std::vector<Facet> f = {{{0, 0, 1}, {{1, 2, 3}, {1 + c.width, 2, 3}, {1, 7, 5}}}};
        const std::string path = Write("b.stl", TextStl(f));
        ASSERT_EQ(ReadStlBounds(0, kStlKindText, path.c_str()), 1);
        const WorkpieceGrid& g = gWorkpieceGrid;
        EXPECT_EQ(g.nx, c.nx) << c.width;
        EXPECT_EQ(g.ny, 6);
        EXPECT_DOUBLE_EQ(g.origin.x, 1.0);
        EXPECT_DOUBLE_EQ(g.origin.z, 3.0);
        EXPECT_DOUBLE_EQ(g.topZ, 5.0);
        // The far border comes from the point count, not from the model: with 10 points it is 1 +
        // 9 = 10, short of the model's 10.998, and with two points it is 2, past the model's 1.3.
        EXPECT_DOUBLE_EQ(g.gridMax[0], 1.0 + (c.nx - 1));
        EXPECT_DOUBLE_EQ(g.boxMax.x, g.gridMax[0]);
    }
}

// "STL CHECK": every facet's outline drawn closed through
// its vertices projected from the grid's origin; in every file form.
TEST_F(StlFileTest, ThePreviewDrawsEachFacetsOutline) {
    gWorkpieceGrid.origin = Vec3{2, 3, 0};
    gRunState.noDisplay = 0;
    CanvasRecording recording;
    Canvas canvas;
    AttachRecordingCanvas(canvas, &recording, 800, 600);
    gViewFrame.windowCanvas = &canvas;
    const struct {
        const char* what;
        std::string bytes;
        int kind;
    } forms[] = {{"text", TextStl(kTetrahedron), kStlKindText},
                 {"binary", BinaryStl(kTetrahedron, false), kStlKindBinary},
                 {"big-endian", BinaryStl(kTetrahedron, true), kStlKindBinarySwapped}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.what);
        recording.calls.clear();
        EXPECT_EQ(PreviewStlFacets(form.kind, Write("p.stl", form.bytes).c_str()), 1);
        std::vector<std::vector<int64_t>> lines;
        for (const CanvasCall& c : recording.calls)
            if (c.op == CanvasOp::polyline) lines.push_back(c.args);
        ASSERT_EQ(lines.size(), kTetrahedron.size());
        for (size_t k = 0; k < lines.size(); ++k) {
            std::vector<int64_t> want;
            // The first vertex comes again at the end to close the outline, so a facet gives four
            // points, stored as eight numbers. The expected pixels come from ProjectToScreen
            // itself, so the vertices and their order are tested here, not the projection.
            for (int v : {0, 1, 2, 0}) {
                const double* p = kTetrahedron[k].v[v];
                int16_t x = 0, y = 0;
                ProjectToScreen(p[0] - 2, p[1] - 3, p[2], &x, &y);
                want.push_back(x);
                want.push_back(y);
            }
            EXPECT_EQ(lines[k], want) << k;
        }
    }
    // A file that cannot be read says so.
    EXPECT_EQ(PreviewStlFacets(kStlKindText, (folder_ + "/missing.stl").c_str()), kStlCannotOpen);
    // The canvas and its recording are locals of this test; a pointer left in the global frame
    // would outlive them.
    gViewFrame.windowCanvas = nullptr;
}

TEST_F(StlFileTest, TheTetrahedronAndTheBlockLoadToTheirGeometryInEveryForm) {
    // Form 0 is text, 1 plain binary and 2 byte-swapped binary. The loader gets the same file kind
    // 2 for each of them, so it has to find the form from the bytes.
    for (int form = 0; form < 3; ++form) {
        SCOPED_TRACE(form);
        auto bytes = [&](const std::vector<Facet>& f) {
            return form == 0 ? TextStl(f) : BinaryStl(f, form == 2);
        };
        ASSERT_EQ(LoadStlWorkpiece(0, 2, Write("t.stl", bytes(kTetrahedron)).c_str()), 1);
        const WorkpieceGrid& g = gWorkpieceGrid;
        ASSERT_EQ(g.nx, 11);
        ASSERT_EQ(g.ny, 11);
        EXPECT_EQ(g.surfaceState, 2);
        // Under the slanted face the height is 10 - x - y, so point (3, 4) has 3. Points beyond
        // that face's edge, such as (8, 8), are covered by no facet and keep the model's floor,
        // which is 0 here.
        for (int j = 0; j < 11; ++j)
            for (int i = 0; i < 11; ++i)
                EXPECT_NEAR(H(i, j), std::max(0, 10 - i - j), 1e-5) << i << "," << j;

        ASSERT_EQ(LoadStlWorkpiece(0, 2, Write("b.stl", bytes(Block())).c_str()), 1);
        EXPECT_EQ(g.nx, 11);
        EXPECT_EQ(g.ny, 6);
        EXPECT_DOUBLE_EQ(g.origin.x, 5.0);
        EXPECT_DOUBLE_EQ(g.origin.y, -2.0);
        EXPECT_DOUBLE_EQ(g.origin.z, 1.0);
        EXPECT_DOUBLE_EQ(g.topZ, 4.0);
        for (int k = 0; k < g.cellCount; ++k)
            ASSERT_FLOAT_EQ(g.heights[k], 4.0f) << k;
    }
}

// Facets over a stock grid of 11 x 11 points at pitch 1 with its floor at
// -10, rasterised as a reference model (fill -100000).
TEST_F(StlFileTest, TheRasterisingRulesForSpecialFacets) {
    ASSERT_EQ(DefineStockGrid(Vec3{0, 0, -10}, Vec3{10, 10, 0}, 1.0), 1);
    const std::vector<Facet> facets = {
        // Two level facets meeting on the diagonal x + y = 4: the higher wins on it.
        {{0, 0, 1}, {{0, 0, 1}, {4, 0, 1}, {0, 4, 1}}},
        {{0, 0, 1}, {{4, 0, 3}, {4, 4, 3}, {0, 4, 3}}},
        // Two equal vertices: skipped, so (6, 6) keeps no height.
        {{0, 0, 1}, {{6, 6, 50}, {6, 6, 50}, {8, 8, 50}}},
        // Vertical (normal Z 0) along the diagonal of the upper right square.
        {{0.7071, -0.7071, 0}, {{6, 6, 0}, {9, 9, 0}, {9, 9, 20}}},
        // A zero normal on a level facet is computed; (8, 1) lies 0.005 off a vertex.
        {{0, 0, 0}, {{8.005, 1, 7}, {10, 1, 7}, {10, 3, 7}}},
        // A steep facet whose plane at (0, 9), within 0.01 of a vertex,
        // lies far above its Z range: the floor there.
        {{0, 0, 0}, {{0.005, 9, 0}, {0.005, 10, 0}, {0.004, 9, 100}}},
    };
    for (int kind : {kStlKindText, kStlKindBinary}) {
        SCOPED_TRACE(kind);
        const std::string path =
            Write("r.stl", kind == kStlKindText ? TextStl(facets) : BinaryStl(facets, false));
        std::vector<float> model(size_t(gWorkpieceGrid.cellCount));
        ASSERT_EQ(RasterizeStlIntoModel(0, model.data(), kind, path.c_str(), kStlReferenceModel),
                  1);
        auto at = [&](int i, int j) { return model[size_t(j) * 11 + size_t(i)]; };
        EXPECT_FLOAT_EQ(at(1, 1), 1.0f);
        EXPECT_FLOAT_EQ(at(2, 2), 3.0f); // on the shared edge
        EXPECT_FLOAT_EQ(at(3, 1), 3.0f);
        EXPECT_FLOAT_EQ(at(3, 3), 3.0f);
        EXPECT_FLOAT_EQ(at(6, 6), kStlNoModelHeight);
        EXPECT_FLOAT_EQ(at(7, 7), kStlNoModelHeight);
        EXPECT_FLOAT_EQ(at(8, 1), 7.0f);
        EXPECT_FLOAT_EQ(at(10, 2), 7.0f);
        // The plane rises by 100 for each 0.001 towards smaller X, so at x = 0 it would stand at
        // 0.005 / 0.001 * 100 = 500, outside the facet's range of 0 to 100. The point gets the
        // floor instead of that spike.
        EXPECT_FLOAT_EQ(at(0, 9), -10.0f);
        EXPECT_FLOAT_EQ(at(5, 9), kStlNoModelHeight);

        // As a merge model the fill is the floor.
        ASSERT_EQ(RasterizeStlIntoModel(0, model.data(), kind, path.c_str(), kStlMergeModel), 1);
        EXPECT_FLOAT_EQ(at(6, 6), -10.0f);
        EXPECT_FLOAT_EQ(at(2, 2), 3.0f);
    }
}

TEST_F(StlFileTest, TheAxisSwingTurnsTheModelAsItIsRead) {
    // The block turned a quarter about Z through the origin: x' = -y, y' = x.
    gAxisSwing.flag = 1;
    // Axis 2 is Z. Sine and cosine are fields of their own beside the angle, so all three are set
    // to agree. Exact 0 and 1 keep the turned corners on whole numbers, where a computed cosine of
    // 90 degrees would be some 6e-17.
    gAxisSwing.axis = 2;
    gAxisSwing.angle = 90.0;
    gAxisSwing.cosAngle = 0.0;
    gAxisSwing.sinAngle = 1.0;
    ASSERT_EQ(LoadStlWorkpiece(0, 2, Write("b.stl", BinaryStl(Block(), false)).c_str()), 1);
    const WorkpieceGrid& g = gWorkpieceGrid;
    EXPECT_EQ(g.nx, 6);
    EXPECT_EQ(g.ny, 11);
    EXPECT_DOUBLE_EQ(g.origin.x, -3.0);
    EXPECT_DOUBLE_EQ(g.origin.y, 5.0);
    for (int k = 0; k < g.cellCount; ++k)
        ASSERT_FLOAT_EQ(g.heights[k], 4.0f) << k;
}

TEST_F(StlFileTest, OneThreadAndManyGiveTheSameHeights) {
    // A wavy surface of 2 x 40 x 40 facets.
    std::vector<Facet> facets;
    auto z = [](double x, double y) { return 3.0 + std::sin(x * 0.3) * std::cos(y * 0.2); };
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 40; ++i) {
            const double x0 = i * 0.5, y0 = j * 0.5, x1 = x0 + 0.5, y1 = y0 + 0.5;
            facets.push_back(
                {{0, 0, 0}, {{x0, y0, z(x0, y0)}, {x1, y0, z(x1, y0)}, {x1, y1, z(x1, y1)}}});
            facets.push_back(
                {{0, 0, 0}, {{x0, y0, z(x0, y0)}, {x1, y1, z(x1, y1)}, {x0, y1, z(x0, y1)}}});
        }
    const std::string path = Write("w.stl", BinaryStl(facets, false));
    gIniSettings.workPitch = 0.1;
    gStlImportState.workerCount = 1;
    ASSERT_EQ(LoadStlWorkpiece(0, 2, path.c_str()), 1);
    const std::vector<float> one(gWorkpieceGrid.heights,
                                 gWorkpieceGrid.heights + gWorkpieceGrid.cellCount);
    gStlImportState.workerCount = 7;
    gStlImportState.pointsPerWorker = 1;
    ASSERT_EQ(LoadStlWorkpiece(0, 2, path.c_str()), 1);
    ASSERT_EQ(size_t(gWorkpieceGrid.cellCount), one.size());
    // Compared exactly, not within a tolerance: where facets meet, the result must not depend on
    // which thread gets there first. The next line checks one point against the surface itself,
    // since both runs could agree on a wrong height.
    EXPECT_TRUE(std::equal(one.begin(), one.end(), gWorkpieceGrid.heights));
    EXPECT_NEAR(H(100, 100), z(10, 10), 0.01);
}

TEST_F(StlFileTest, BadFilesAreRefusedAndTheWorkpieceStays) {
    std::string nanText = TextStl(kTetrahedron);
    nanText.replace(nanText.find("vertex 10 0 0"), 13, "vertex -nan 0 0");
    std::string hugeBinary = BinaryStl({{{0, 0, 1}, {{0, 0, 0}, {1e7, 0, 0}, {0, 1, 0}}}}, false);
    std::string longLine = TextStl(kTetrahedron);
    longLine.insert(longLine.find("outer"), std::string(300, ' '));
    std::string countBeyondFile = BinaryStl(kTetrahedron, false);
    countBeyondFile[80] = 9; // nine facets promised, four there
    // The same short file gives two codes: under file kind 2 its form is detected from the bytes
    // and ends as unknown, while under 101 it is reported as truncated.
    const struct {
        const char* name;
        std::string bytes;
        int fileKind;
        int result;
    } cases[] = {
        {"empty", "", 2, kStlUnknownKind},
        {"truncated", countBeyondFile, 2, kStlUnknownKind},
        {"truncated dme", countBeyondFile, 101, kStlTruncated},
        {"not a number", nanText, 2, kStlBadCoordinate},
        {"huge", hugeBinary, 2, kStlBadCoordinate},
        {"long line", longLine, 2, kStlLineTooLong},
        {"no facets", "solid x\nfacet normal 0 0 1\nendfacet\nendsolid\n", 2, kStlNoFacets},
    };
    ASSERT_EQ(DefineStockGrid(Vec3{0, 0, -5}, Vec3{4, 3, 0}, 0.5), 1);
    const WorkpieceGrid& g = gWorkpieceGrid;
    // The definition fills the grid with 0, so this height is a mark that would be gone if a
    // failed load rebuilt or refilled the workpiece. The cases below run one after another against
    // this same workpiece.
    gWorkpieceGrid.heights[3] = -1.5f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadStlWorkpiece(0, c.fileKind, Write("bad.stl", c.bytes).c_str()), c.result);
        EXPECT_EQ(g.nx, 9);
        EXPECT_EQ(g.ny, 7);
        EXPECT_DOUBLE_EQ(g.pitch, 0.5);
        EXPECT_DOUBLE_EQ(g.origin.z, -5.0);
        EXPECT_FLOAT_EQ(g.heights[3], -1.5f);
        EXPECT_DOUBLE_EQ(gIniSettings.workPitch, 1.0);
    }
    LoadStlWorkpiece(0, 2, Write("bad.stl", longLine).c_str());
    EXPECT_EQ(gStlImportState.failedLine, 3); // the long line's number
    EXPECT_EQ(LoadStlWorkpiece(0, 2, (folder_ + "/missing.stl").c_str()), kStlCannotOpen);

    // A model whose grid exceeds the cell limit.
    gStlImportState.cellLimit = 100;
    EXPECT_EQ(LoadStlWorkpiece(0, 2, Write("t.stl", TextStl(kTetrahedron)).c_str()), kStlNoMemory);
    EXPECT_EQ(g.nx, 9);
    EXPECT_FLOAT_EQ(g.heights[3], -1.5f);
}

TEST_F(StlFileTest, AGridBeyondTheMachinesMemoryIsRefusedBeforeAnyAllocation) {
    // 44,722 x 44,722 points fit an int32 count but need some 44 GB.
    const double side = 44721.0;
    // Each side has 44,721 steps, and 44722 squared is 2,000,057,284, just below the int32 limit
    // of 2,147,483,647. The count itself is therefore acceptable, and the refusal has to come from
    // the memory check.
    const std::vector<Facet> wide = {{{0, 0, 1}, {{0, 0, 0}, {side, 0, 0}, {0, side, 1}}}};
    MemoryStatus memory;
    ASSERT_EQ(QueryMemoryStatus(memory), 1);
    // At 22 bytes per point the grid comes to about 44.0 GB. The factor is widened to 64 bits
    // first, because 22 times the count would overflow an int.
    if (memory.totalPhysical + memory.totalSwap > uint64_t(22) * 44722 * 44722)
        GTEST_SKIP() << "this machine could hold the grid";
    ASSERT_EQ(DefineStockGrid(Vec3{0, 0, -5}, Vec3{4, 3, 0}, 0.5), 1);
    EXPECT_EQ(LoadStlWorkpiece(0, 2, Write("wide.stl", TextStl(wide)).c_str()), kStlNoMemory);
    EXPECT_EQ(gWorkpieceGrid.nx, 9);
}

} // namespace
