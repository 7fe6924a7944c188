// STL and VRML export: the facets of a stock box, the binary header and the
// byte orders, walls left out where the border lies at the floor, round
// trips of a machined workpiece through binary, big-endian and text STL
// back to the same heights, a small grid's VRML faces and elevation grid
// parsed back, and failed saves that leave the old file alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "settings/ini_settings.h"
#include "workpiece/io/axis_swing.h"
#include "workpiece/io/stl_file.h"
#include "workpiece/io/stl_writer.h"
#include "workpiece/io/vrml_file.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, not an error, because the two iterators are
// equal at once. Binary mode keeps the bytes as they are on disk.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads four bytes in host order, whatever they mean, so a big-endian word comes back reversed and
// is compared with a byte-swapped value. The offset must leave four bytes in the string.
uint32_t Word(const std::string& bytes, size_t at) {
    uint32_t w;
    std::memcpy(&w, bytes.data() + at, 4);
    return w;
}

// Facet records are 50 bytes long, so the second one starts at 134, no multiple of four; copying
// the bytes avoids a misaligned float read.
float FloatAt(const std::string& bytes, size_t at) {
    float f;
    std::memcpy(&f, bytes.data() + at, 4);
    return f;
}

class StlWriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetWorkpieceGrid();
        ResetSettings();
        ResetStlImport();
        ResetStlExport();
        ResetAxisSwing();
        gRunState.noDisplay = 1;
        gIniSettings.progressBar = 0;
        gIniSettings.autoPitch = 0;
        char pattern[] = "/tmp/velmor_stlw_XXXXXX";
        folder_ = ::mkdtemp(pattern);
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(folder_, error);
        ResetWorkpieceGrid();
        ResetStlExport();
    }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    float& H(int i, int j) {
        WorkpieceGrid& g = gWorkpieceGrid;
        return g.heights[size_t(j) * size_t(g.nx) + size_t(i)];
    }
    std::string folder_;
};

// A 20 x 15 stock at pitch 0.5, floor -10, top 0, machined with a pocket
// of vertical walls, a ramp along X and a spherical dimple.
void MachineSample() {
    // A failed ASSERT leaves only this function, not the test that called it. The grid gets 41 x
    // 31 = 1271 points.
    ASSERT_EQ(DefineStockGrid(Vec3{0, 0, -10}, Vec3{20, 15, 0}, 0.5), 1);
    WorkpieceGrid& g = gWorkpieceGrid;
    for (int j = 0; j < g.ny; ++j)
        for (int i = 0; i < g.nx; ++i) {
            const double x = i * 0.5, y = j * 0.5;
            float& h = g.heights[j * g.nx + i];
            if (x >= 4 && x <= 10 && y >= 3 && y <= 9) h = -3.0f;
            if (x >= 12 && x <= 18 && y >= 2 && y <= 12) h = float(-(x - 12) / 3.0);
            // The ramp above falls from 0 at x = 12 to -2 at x = 18. The round shape is centred on
            // (6, 12) with radius 2: its height is 0 at the centre and drops towards -2 at the
            // rim, for example sqrt(4 - 2.25) - 2 = -0.677 at a distance of 1.5. The three shapes
            // do not overlap, so the order of these lines does not matter.
            const double r2 = (x - 6) * (x - 6) + (y - 12) * (y - 12);
            if (r2 < 4.0) h = float(std::sqrt(4.0 - r2) - 2.0);
        }
    // The definition leaves state 1, the untouched block; heights written by hand need state 2 to
    // count as a machined surface.
    g.surfaceState = 2;
}

TEST_F(StlWriterTest, AStockBoxIsTwelveFacetsUnderATitledHeader) {
    ASSERT_EQ(DefineStockGrid(Vec3{1, 2, -5}, Vec3{11, 8, 0}, 1.0), 1);
    const std::string path = Path("part.stl");
    ASSERT_EQ(WriteStlVrmlFile(kSaveStlBinary, path.c_str()), 1);
    const std::string bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), 84u + 50u * 12u);
    EXPECT_EQ(bytes.substr(0, 80), "part.stl" + std::string(72, ' '));
    EXPECT_EQ(Word(bytes, 80), 12u);
    int top = 0, bottom = 0, walls = 0;
    for (size_t k = 0; k < 12; ++k) {
        const size_t at = 84 + 50 * k;
        // Z of the normal sorts the facets: 1 is the top, -1 the bottom, 0 a wall. Two facets for
        // each of six sides make 2, 2 and 8, whatever order the writer chose.
        const float nz = FloatAt(bytes, at + 8);
        top += nz == 1.0f;
        bottom += nz == -1.0f;
        walls += nz == 0.0f;
        EXPECT_EQ(bytes.substr(at + 48, 2), std::string(2, '\0'));
        for (int v = 0; v < 3; ++v) {
            // The record holds the normal in bytes 0 to 11 and then three vertices of 12 bytes, so
            // Z of the last vertex is at 12 + 24 + 8 = 44 and the attribute bytes follow at 48.
            const float z = FloatAt(bytes, at + 12 + 12 * size_t(v) + 8);
            EXPECT_TRUE(z == 0.0f || z == -5.0f) << z;
        }
    }
    EXPECT_EQ(top, 2);
    EXPECT_EQ(bottom, 2);
    EXPECT_EQ(walls, 8);

    // Big-endian: the same bytes but the count and every float swapped.
    const std::string bigPath = Path("big.stl");
    ASSERT_EQ(WriteStlVrmlFile(kSaveStlBinarySwapped, bigPath.c_str()), 1);
    const std::string big = ReadAll(bigPath);
    ASSERT_EQ(big.size(), bytes.size());
    EXPECT_EQ(big.substr(0, 80), "big.stl" + std::string(73, ' '));
    EXPECT_EQ(Word(big, 80), __builtin_bswap32(12u));
    for (size_t k = 0; k < 12; ++k) {
        const size_t at = 84 + 50 * k;
        for (size_t w = 0; w < 12; ++w)
            EXPECT_EQ(Word(big, at + 4 * w), __builtin_bswap32(Word(bytes, at + 4 * w)));
        EXPECT_EQ(big.substr(at + 48, 2), std::string(2, '\0'));
    }

    // Text: the same twelve facets.
    const std::string textPath = Path("part_text.stl");
    ASSERT_EQ(WriteStlVrmlFile(kSaveStlText, textPath.c_str()), 1);
    const std::string text = ReadAll(textPath);
    EXPECT_EQ(text.rfind("solid\n", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 9), "endsolid\n");
    size_t facets = 0;
    for (size_t at = 0; (at = text.find("facet normal", at)) != std::string::npos; ++at)
        ++facets;
    EXPECT_EQ(facets, 12u);
    EXPECT_NE(text.find("  facet normal 0.000000 0.000000 1.000000\n    outer loop\n"
                        "      vertex 1.000000 2.000000 0.000000\n"),
              std::string::npos);
}

TEST_F(StlWriterTest, ABorderAtTheFloorHasNoWalls) {
    ASSERT_EQ(DefineStockGrid(Vec3{0, 0, -5}, Vec3{4, 4, 0}, 1.0), 1);
    // The rim drops to the floor while the inner 3 x 3 points stay at 0. The facets between them
    // slope, so their normals keep a Z part; a Z of exactly 0 could only come from a wall, which
    // here would have no height.
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i)
            if (i == 0 || j == 0 || i == 4 || j == 4) H(i, j) = -5.0f;
    gWorkpieceGrid.surfaceState = 2;
    const std::string path = Path("rim.stl");
    ASSERT_EQ(WriteStlVrmlFile(kSaveStlBinary, path.c_str()), 1);
    const std::string bytes = ReadAll(path);
    const uint32_t count = Word(bytes, 80);
    ASSERT_EQ(bytes.size(), 84u + 50u * count);
    for (size_t k = 0; k < count; ++k)
        EXPECT_NE(FloatAt(bytes, 84 + 50 * k + 8), 0.0f) << "a wall facet " << k;
}

TEST_F(StlWriterTest, AMachinedWorkpieceComesBackThroughEveryStlForm) {
    MachineSample();
    const WorkpieceGrid& g = gWorkpieceGrid;
    const std::vector<float> machined(g.heights, g.heights + g.cellCount);
    const int nx = g.nx, ny = g.ny;
    // The loader sizes its grid by this setting, so it has to equal the pitch of the exported
    // grid, or the points would not fall on the old ones.
    gIniSettings.workPitch = 0.5;
    for (int type : {kSaveStlBinary, kSaveStlBinarySwapped, kSaveStlText}) {
        SCOPED_TRACE(type);
        const std::string path = Path("round.stl");
        ASSERT_EQ(WriteStlVrmlFile(type, path.c_str()), 1);
        // Without merging, the top alone would take two facets for each of 40 x 30 cells, 2400 in
        // all.
        if (type == kSaveStlBinary) {
            // The flat top and floors merge: fewer facets than half the cells' two each.
            EXPECT_LT(Word(ReadAll(path), 80), uint32_t(g.cellCount));
        }
        ASSERT_EQ(LoadStlWorkpiece(0, 2, path.c_str()), 1);
        ASSERT_EQ(g.nx, nx);
        ASSERT_EQ(g.ny, ny);
        EXPECT_DOUBLE_EQ(g.origin.x, 0.0);
        EXPECT_DOUBLE_EQ(g.origin.y, 0.0);
        EXPECT_DOUBLE_EQ(g.origin.z, -10.0);
        // Heights are found again from facets, and the text form has only six decimals, so they
        // agree within 1e-4 and not bit for bit.
        for (int k = 0; k < g.cellCount; ++k)
            ASSERT_NEAR(g.heights[k], machined[size_t(k)], 1e-4) << "cell " << k;
        // The next round starts from the machined heights again.
        std::copy(machined.begin(), machined.end(), g.heights);
    }
}

// The integers of a face list up to its closing bracket.
std::vector<std::vector<int>> Faces(const std::string& list) {
    // The list starts with one open face; each -1 closes it and opens the next, so the empty face
    // after the last -1 is dropped at the end. The input must end with -1, or its last face would
    // be lost. "0, 1, 4, -1, 5, 4, 1, -1" gives {0, 1, 4} and {5, 4, 1}.
    std::vector<std::vector<int>> faces(1);
    std::string cleaned = list;
    std::replace(cleaned.begin(), cleaned.end(), ',', ' ');
    std::istringstream in(cleaned);
    for (int v; in >> v;) {
        if (v == -1)
            faces.emplace_back();
        else
            faces.back().push_back(v);
    }
    faces.pop_back();
    return faces;
}

TEST_F(StlWriterTest, TheVrmlFacesOfASmallGridAreWellFormed) {
    // 4 x 3 points at pitch 0.5, a saddle in the first cell.
    ASSERT_EQ(DefineStockGrid(Vec3{0, 0, -2}, Vec3{1.5, 1, 0}, 0.5), 1);
    ASSERT_EQ(gWorkpieceGrid.nx, 4);
    ASSERT_EQ(gWorkpieceGrid.ny, 3);
    // Points 1 and 4 are low, 0 and 5 high, so the first cell's corners do not lie in one plane.
    // Point (3, 2), number 11, bends the cell at the far corner too.
    H(1, 0) = -1.0f;
    H(0, 1) = -1.0f;
    H(3, 2) = -0.5f;
    gWorkpieceGrid.surfaceState = 2;
    const std::string path = Path("small.wrl");
    ASSERT_EQ(WriteStlVrmlFile(kSaveVrmlFaces, path.c_str()), 1);
    const std::string text = ReadAll(path);
    ASSERT_EQ(text.rfind("#VRML V2.0 utf8\nShape {\n appearance Appearance {\n", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 12), "    ]\n  }\n}\n");

    // The points: every grid point row by row, then the four floor corners.
    const size_t pointsAt = text.find("point [\n") + 8;
    const size_t pointsEnd = text.find("      ]\n", pointsAt);
    std::istringstream points(text.substr(pointsAt, pointsEnd - pointsAt));
    std::vector<std::vector<double>> xyz;
    for (std::string line; std::getline(points, line);) {
        std::replace(line.begin(), line.end(), ',', ' ');
        std::istringstream v(line);
        double x, y, z;
        ASSERT_TRUE(v >> x >> y >> z) << line;
        xyz.push_back({x, y, z});
    }
    ASSERT_EQ(xyz.size(), 4u * 3u + 4u);
    EXPECT_EQ(xyz[5], (std::vector<double>{0.5, 0.5, 0.0}));
    EXPECT_EQ(xyz[4], (std::vector<double>{0.0, 0.5, -1.0}));
    EXPECT_EQ(xyz[15], (std::vector<double>{1.5, 1.0, -2.0}));

    const size_t indexAt = text.find("coordIndex [\n") + 13;
    const auto faces = Faces(text.substr(indexAt, text.rfind("    ]") - indexAt));
    for (const auto& f : faces)
        for (int v : f)
            ASSERT_TRUE(v >= 0 && v < 16) << v;
    // The saddle as two triangles, the other cells as quads.
    ASSERT_GE(faces.size(), 2u + 4u + 1u);
    EXPECT_EQ(faces[0], (std::vector<int>{0, 1, 4}));
    EXPECT_EQ(faces[1], (std::vector<int>{5, 4, 1}));
    for (size_t k = 2; k + 5 < faces.size(); ++k)
        EXPECT_TRUE(faces[k].size() == 3 || faces[k].size() == 4) << k;
    // The walls over the floor corners 12 to 15, and the bottom.
    const size_t w = faces.size() - 5;
    // Each wall runs along the grid's border and back along the floor: corner 12 lies under point
    // 0, 13 under 3, 14 under 8 and 15 under 11.
    EXPECT_EQ(faces[w], (std::vector<int>{3, 2, 1, 0, 12, 13}));
    EXPECT_EQ(faces[w + 1], (std::vector<int>{11, 7, 3, 13, 15}));
    EXPECT_EQ(faces[w + 2], (std::vector<int>{8, 9, 10, 11, 15, 14}));
    EXPECT_EQ(faces[w + 3], (std::vector<int>{0, 4, 8, 14, 12}));
    EXPECT_EQ(faces[w + 4], (std::vector<int>{12, 14, 15, 13}));
    // Every cell's area is covered once by the top faces.
    double area = 0.0;
    // Adds the shoelace terms of the top faces, which give twice the signed area. A missing cell
    // or one wound the other way would lower the sum, an overlap would raise it; it has to be 3,
    // halved 1.5.
    for (size_t k = 0; k < w; ++k) {
        const auto& f = faces[k];
        for (size_t e = 0; e < f.size(); ++e) {
            const auto& a = xyz[size_t(f[e])];
            const auto& b = xyz[size_t(f[(e + 1) % f.size()])];
            area += a[0] * b[1] - b[0] * a[1];
        }
    }
    EXPECT_NEAR(std::fabs(area) / 2.0, 1.5 * 1.0, 1e-9);

    // The elevation grid: the heights from the last row down, along X.
    const std::string gridPath = Path("grid.wrl");
    ASSERT_EQ(WriteVrmlElevationGridFile(gridPath.c_str()), 1);
    const std::string grid = ReadAll(gridPath);
    EXPECT_NE(grid.find(" geometry ElevationGrid {\n  xDimension 4\n  zDimension 3\n"
                        "  xSpacing 0.500000\n  zSpacing 0.500000\n  height[\n"),
              std::string::npos);
    const size_t heightsAt = grid.find("height[\n") + 8;
    std::string values = grid.substr(heightsAt, grid.find("  ]\n") - heightsAt);
    std::replace(values.begin(), values.end(), ',', ' ');
    std::istringstream in(values);
    std::vector<double> heights;
    for (double v; in >> v;)
        heights.push_back(v);
    // Row 2 comes first, so value n belongs to row 2 - n / 4 and column n % 4: value 9 is point
    // (1, 0).
    ASSERT_EQ(heights.size(), 12u);
    EXPECT_DOUBLE_EQ(heights[3], -0.5); // row 2, column 3 in the first line
    EXPECT_DOUBLE_EQ(heights[8 + 1], -1.0);
    EXPECT_DOUBLE_EQ(heights[4], -1.0);
    EXPECT_EQ(grid.substr(grid.size() - 20), "  0.000000\n  ]\n }\n}\n");
}

TEST_F(StlWriterTest, AFailedSaveLeavesTheOldFileAndNoOther) {
    MachineSample();
    const std::string path = Path("keep.stl");
    std::ofstream(path) << "old";
    for (int type : {kSaveStlText, kSaveStlBinary, kSaveVrmlFaces, kSaveVrmlGrid}) {
        SCOPED_TRACE(type);
        // Set again before every save, so that each format meets a failure of its own; -1 further
        // down switches it off.
        gExportWriteFailAt = 500;
        const int result = type == kSaveVrmlGrid ? WriteVrmlElevationGridFile(path.c_str())
                                                 : WriteStlVrmlFile(type, path.c_str());
        EXPECT_EQ(result, kExportWriteFailed);
        EXPECT_EQ(ReadAll(path), "old");
        // One entry in the folder means that no half-written or temporary file stays behind beside
        // the old one.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
    }
    gExportWriteFailAt = -1;
    EXPECT_EQ(WriteStlVrmlFile(kSaveStlBinary, Path("no/such/folder.stl").c_str()),
              kExportCannotCreate);
    // With no grid the save is refused before the target is touched, so the old content is still
    // there.
    ResetWorkpieceGrid();
    EXPECT_EQ(WriteStlVrmlFile(kSaveStlBinary, path.c_str()), kExportNoWorkpiece);
    EXPECT_EQ(ReadAll(path), "old");
}

} // namespace
