// ZOZ and DMFZ workpiece files: sizes and bytes of the layout, round trips of
// every variant, the fixtures written by hand, the axis-swing load against
// the exact envelope of a turned block, the match test and the heights
// reader, refusal of truncated, oversized and corrupted files, and saves
// that fail without touching the file that was there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wimlib.h>

#include "platform/compression.h"
#include "platform/message_box.h"
#include "platform/system_info.h"
#include "settings/ini_settings.h"
#include "tests/platform/unprivileged_child.h"
#include "workpiece/io/axis_swing.h"
#include "workpiece/io/dmfz_file.h"
#include "workpiece/io/zoz_file.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// VELMOR_TEST_DATA is a macro the build must define as a string; the folder below it holds the
// fixture files, which the tests read and never write.
const std::string kFixtures = std::string(VELMOR_TEST_DATA) + "/workpiece/";
constexpr double kPi = 3.14159265358979323846;

// A file that cannot be opened gives an empty vector and no error, so a comparison with known
// non-empty content also proves that the file exists.
Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Replaces whatever the file held. The stream is a temporary that is destroyed, and so flushed and
// closed, at the end of the statement; a load on the next line sees all the bytes.
void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Copies instead of casting because fields of the layout are unaligned, such as the double at
// offset 124. There is no range check: the caller must know that at + sizeof(T) lies within the
// buffer.
template <typename T> T Get(const Bytes& b, size_t at) {
    T v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

// Overwrites in place and never grows the buffer. Callers spell out T, as in Put<int32_t>(b, 112,
// 4), because the type sets how many bytes change; a deduced type could overwrite the neighbouring
// field.
template <typename T> void Put(Bytes& b, size_t at, T v) {
    std::memcpy(b.data() + at, &v, sizeof v);
}

// A stock box of nx by ny points from (ox, oy, floorZ) up to topZ.
void DefineGrid(int nx, int ny, double pitch, double ox, double oy, double floorZ, double topZ) {
    // Points lie on both edges of the box, hence nx - 1 steps: 10 points at pitch 1 span 0 to 9. A
    // failed ASSERT leaves only this helper, and the calling test runs on.
    ASSERT_EQ(DefineStockGrid(Vec3{ox, oy, floorZ},
                              Vec3{ox + (nx - 1) * pitch, oy + (ny - 1) * pitch, topZ}, pitch),
              1);
}

// Heights, attributes and line numbers that differ from cell to cell.
void Sculpt() {
    // Needs a grid that DefineGrid has already made, since it writes straight into the arrays.
    WorkpieceGrid& g = gWorkpieceGrid;
    for (int k = 0; k < g.cellCount; ++k) {
        // The lowest value is 1.0 above the floor, at k = 0, so the floor stays the lowest point
        // of the block. The step repeats after 13 cells and the k * 0.001 term tells those cells
        // apart: k = 2 gives 14 % 13 = 1, so the floor + 1.252.
        g.heights[k] = float(g.origin.z + 1.0 + (k * 7 % 13) * 0.25 + k * 0.001);
        // Wraps at 256: k = 7 gives 264, stored as 8. As 37 is odd, 256 cells in a row get
        // different values, so a shifted array shows.
        g.attributes[k] = uint8_t(k * 37 + 5);
        // Never 0, so kept numbers cannot be confused with the zeros a load fills in when it has
        // none. The array is null when the grid was made without line numbers.
        if (g.lineNumbers) g.lineNumbers[k] = k * 3 + 1;
    }
    // State 2 is a general surface, saved cell by cell. In state 1, which a freshly defined block
    // has, the save would write a single height and lose the values set above.
    g.surfaceState = 2;
}

// A deep copy of the grid for comparing before and after. It has to own its arrays because a load
// or a reset replaces those of the global grid.
struct GridCopy {
    int nx = 0, ny = 0;
    double pitch = 0.0;
    Vec3 origin;
    int surfaceState = 0;
    std::vector<float> heights;
    Bytes attributes;
    std::vector<int32_t> lineNumbers;
};

// An array the grid does not have becomes an empty vector, so a comparison also catches an array
// that appeared or vanished.
GridCopy Capture() {
    const WorkpieceGrid& g = gWorkpieceGrid;
    GridCopy c;
    c.nx = g.nx;
    c.ny = g.ny;
    c.pitch = g.pitch;
    c.origin = g.origin;
    c.surfaceState = g.surfaceState;
    if (g.heights) c.heights.assign(g.heights, g.heights + g.cellCount);
    if (g.attributes) c.attributes.assign(g.attributes, g.attributes + g.cellCount);
    if (g.lineNumbers) c.lineNumbers.assign(g.lineNumbers, g.lineNumbers + g.cellCount);
    return c;
}

// Compares exactly, floats and doubles included. It therefore suits loads that must leave the grid
// alone and float files, but not coded files, whose heights are rounded.
void ExpectSameGrid(const GridCopy& a, const GridCopy& b) {
    EXPECT_EQ(a.nx, b.nx);
    EXPECT_EQ(a.ny, b.ny);
    EXPECT_EQ(a.pitch, b.pitch);
    EXPECT_EQ(a.origin.x, b.origin.x);
    EXPECT_EQ(a.origin.y, b.origin.y);
    EXPECT_EQ(a.origin.z, b.origin.z);
    EXPECT_EQ(a.surfaceState, b.surfaceState);
    EXPECT_EQ(a.heights, b.heights);
    EXPECT_EQ(a.attributes, b.attributes);
    EXPECT_EQ(a.lineNumbers, b.lineNumbers);
}

// The code under test works on global state, so each test starts from reset globals and a folder
// of its own. Tests change settings, limits and failure switches freely and rely on the resets
// here to undo them.
class ZozFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetShellServices();
        ResetWorkpieceGrid();
        ResetZozFile();
        ResetAxisSwing();
        ResetCompression();
        gIniSettings = IniSettings{};
        // The tests compare the English texts of the message boxes.
        gRunState.englishMode = 1;
        // Has to be a writable array: mkdtemp replaces the X characters in place with the name it
        // created.
        char pattern[] = "/tmp/velmor_zoz_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        ResetZozFile();
        ResetWorkpieceGrid();
        ResetAxisSwing();
        ResetCompression();
        ResetShellServices();
        gIniSettings = IniSettings{};
        // A test may have taken away the write permission of the folder, and without it remove_all
        // could not delete the entries inside.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // Counts files and subfolders of the top level. Tests use it to show that a save, failed or
    // not, leaves no temporary file beside its target.
    int EntriesInFolder() const {
        int n = 0;
        for (const auto& e : fs::directory_iterator(dir_)) {
            (void)e;
            ++n;
        }
        return n;
    }
    // The last topmost box: its text and caption.
    static std::pair<std::string, std::string> LastBox() {
        // With no box shown this returns two empty strings, so a missing box fails the comparison
        // instead of reading the back of an empty list.
        if (gMessageBoxLog.shown.empty()) return {"", ""};
        const MessageBoxShown& box = gMessageBoxLog.shown.back();
        return {box.text, box.caption};
    }
    std::string dir_;
};

// ---- Layout -----------------------------------------------------------------

TEST_F(ZozFileTest, FileSizesFollowTheSaveLevel) {
    // The expected size is a 156-byte header, the body and a 12-byte trailer. The body takes 4
    // bytes of height per cell, 1 more with attributes and 4 more with line numbers; a flat block
    // stores a single cell. So 10 x 10 at level 3 is 156 + 100 * 9 + 12 = 1068, and flat 156 + 9 +
    // 12 = 177. The field extra holds the bytes per cell beyond the height: 0, 1 or 5.
    struct Case {
        const char* name;
        bool flat;
        int saveLevel;
        int keepLineNumbers;
        size_t bytes;
        int32_t extra;
    };
    // Levels other than 1 and 2 count as 3, as 7 and 0 show. Level 3 drops to attributes only when
    // the grid has no line numbers to write.
    const Case cases[] = {
        {"flat, heights only", true, 1, 1, 172, 0},
        {"flat, attributes", true, 2, 1, 173, 1},
        {"flat, line numbers", true, 3, 1, 177, 5},
        {"10 x 10, heights only", false, 1, 1, 156 + 400 + 12, 0},
        {"10 x 10, attributes", false, 2, 1, 156 + 400 + 100 + 12, 1},
        {"10 x 10, line numbers", false, 3, 1, 1068, 5},
        {"10 x 10, level 3 without line numbers", false, 3, 0, 156 + 400 + 100 + 12, 1},
        {"10 x 10, a plug-in's level 7", false, 7, 1, 1068, 5},
        {"10 x 10, a plug-in's level 0 without line numbers", false, 0, 0, 668, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorkpieceGrid();
        // Set after the reset and before DefineGrid, so that the grid is made with or without its
        // line number array as the case asks.
        gWorkpieceGrid.keepLineNumbers = c.keepLineNumbers;
        DefineGrid(10, 10, 1.0, 0.0, 0.0, -5.0, 0.0);
        // A block straight from DefineGrid is still flat; only sculpting turns it into a general
        // surface.
        if (!c.flat) Sculpt();
        gIniSettings.saveLevel = c.saveLevel;
        const std::string path = Path("size.zoz");
        ASSERT_EQ(SaveWorkpieceFile(path.c_str()), 1);
        const Bytes b = ReadBytes(path);
        EXPECT_EQ(b.size(), c.bytes);
        EXPECT_EQ(Get<int32_t>(b, 148), c.extra);
        EXPECT_EQ(Get<int32_t>(b, 152), c.flat ? 1 : 0);
    }
}

// Pins the offsets field by field, so a change of the layout that save and load share, and which
// round trips would miss, still fails here.
TEST_F(ZozFileTest, HeaderAndTrailerBytes) {
    DefineGrid(3, 2, 0.5, 12.25, -7.5, -4.0, 3.0);
    Sculpt();
    gIniSettings.saveLevel = 3;
    const std::string path = Path("header.zoz");
    ASSERT_EQ(SaveWorkpieceFile(path.c_str()), 1);
    const Bytes b = ReadBytes(path);
    // Six cells of 4 + 1 + 4 bytes. The arrays follow one another: heights from 156, attributes
    // from 180, line numbers from 186 and the trailer from 210.
    ASSERT_EQ(b.size(), 156u + 6 * 9 + 12);

    EXPECT_EQ(std::string(b.begin(), b.begin() + 16), "VELMOR          ");
    // Nine numbers of an identity rotation, then the translation. It carries the X and Y of the
    // origin but 0 for Z: the floor of -4 stands only in the trailer, as a float.
    const double placement[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 12.25, -7.5, 0.0};
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(Get<double>(b, 16 + 8 * size_t(k)), placement[k]) << "placement " << k;
    EXPECT_EQ(Get<int32_t>(b, 112), 3);
    EXPECT_EQ(Get<int32_t>(b, 116), 2);
    EXPECT_EQ(Get<int32_t>(b, 120), 2);
    // The pitch is written twice, for X at 124 and for Y at 132.
    EXPECT_EQ(Get<double>(b, 124), 0.5);
    EXPECT_EQ(Get<double>(b, 132), 0.5);
    // A scale of 0 marks heights stored as floats; a coded file has its step here.
    EXPECT_EQ(Get<double>(b, 140), 0.0);
    const WorkpieceGrid& g = gWorkpieceGrid;
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(Get<float>(b, 156 + 4 * size_t(k)), g.heights[k]);
        EXPECT_EQ(b[180 + size_t(k)], g.attributes[k]);
        EXPECT_EQ(Get<int32_t>(b, 186 + 4 * size_t(k)), g.lineNumbers[k]);
    }
    EXPECT_EQ(Get<int32_t>(b, 210), 0);
    EXPECT_EQ(Get<int32_t>(b, 214), 1);
    EXPECT_EQ(Get<float>(b, 218), -4.0f);
}

// A coded save divides each height by the scale and rounds to an integer; the load multiplies
// back. 0.0026 / 0.001 is 2.6 and becomes code 3, so it returns as 0.003. -0.0005 is half a step
// and goes to -1, where rounding half up would give 0.
TEST_F(ZozFileTest, CodedHeightsRoundHalfAwayFromZero) {
    DefineGrid(2, 3, 1.0, 0.0, 0.0, -1.2346, 1.0);
    const float heights[6] = {0.0026f, -0.0026f, 0.0f, 1.0f, 0.0004f, -0.0005f};
    const int32_t codes[6] = {3, -3, 0, 1000, 0, -1};
    std::copy(heights, heights + 6, gWorkpieceGrid.heights);
    // Without this the block would count as flat and only one of the six heights would be saved.
    gWorkpieceGrid.surfaceState = 2;
    gIniSettings.valueTypeInt = 1;
    const std::string path = Path("coded.zoz");
    ASSERT_EQ(SaveWorkpieceFile(path.c_str()), 1);
    const Bytes b = ReadBytes(path);
    // The scale is held as a float and widened on writing, so the file has the double nearest to
    // nothing but 0.001f, not the double 0.001.
    EXPECT_EQ(Get<double>(b, 140), double(0.001f));
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(Get<int32_t>(b, 156 + 4 * size_t(k)), codes[k]) << k;
    EXPECT_EQ(Get<int32_t>(b, b.size() - 4), -1235); // the floor, by division

    ASSERT_EQ(LoadWorkpieceFile(path.c_str()), 1);
    // The loader recognises a coded file by itself and leaves that fact in the state.
    EXPECT_EQ(gZozFileState.ZozCodedInput, 1);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(gWorkpieceGrid.heights[k], float(codes[k]) * 0.001f) << k;
    // The floor goes through the same code and scale as the heights, so -1.2346 comes back as
    // about -1.235. The expected value repeats the float multiplication to allow an exact
    // comparison.
    EXPECT_EQ(gWorkpieceGrid.origin.z, double(-1235.0f * 0.001f));
}

// ---- Round trips -----------------------------------------------------------------

TEST_F(ZozFileTest, RoundTripsOfEveryVariant) {
    struct Case {
        const char* name;
        bool coded;
        int saveLevel;
        bool flat;
        int keepLineNumbers;
    };
    const Case cases[] = {
        {"float, heights", false, 1, false, 1},
        {"float, attributes", false, 2, false, 1},
        {"float, line numbers", false, 3, false, 1},
        {"coded, heights", true, 1, false, 1},
        {"coded, attributes", true, 2, false, 1},
        {"coded, line numbers", true, 3, false, 1},
        {"flat float, line numbers", false, 3, true, 1},
        {"flat coded, attributes", true, 2, true, 1},
        {"flat float, heights", false, 1, true, 1},
        {"float, level 3 without line numbers", false, 3, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorkpieceGrid();
        ResetZozFile();
        gWorkpieceGrid.keepLineNumbers = c.keepLineNumbers;
        DefineGrid(7, 5, 0.25, -3.5, 8.0, -2.0, 4.5);
        if (c.flat) {
            // A flat file has room for one attribute, so the cells must all share one for the
            // comparison after the load to hold.
            gWorkpieceGrid.attributes[0] = 0x4E;
            std::fill(gWorkpieceGrid.attributes, gWorkpieceGrid.attributes + 35, 0x4E);
        } else {
            Sculpt();
        }
        const GridCopy saved = Capture();
        gIniSettings.valueTypeInt = c.coded;
        gIniSettings.saveLevel = c.saveLevel;
        const std::string path = Path("trip.zoz");
        // The file is written before the grid is replaced below; the name ends in .zoz, so it is
        // saved uncompressed.
        ASSERT_EQ(SaveWorkpieceByName(path.c_str()), 1);

        // Load into a grid of another size and place.
        ResetWorkpieceGrid();
        gWorkpieceGrid.keepLineNumbers = c.keepLineNumbers;
        // A grid of 3 x 3 in another place makes stale sizes, limits or grid lines visible: a
        // value the load forgot to update would still belong to this one.
        DefineGrid(3, 3, 2.0, 50.0, 50.0, 0.0, 1.0);
        ASSERT_EQ(LoadWorkpieceFile(path.c_str()), 1);
        const WorkpieceGrid& g = gWorkpieceGrid;
        EXPECT_EQ(g.nx, 7);
        EXPECT_EQ(g.ny, 5);
        EXPECT_EQ(g.cellCount, 35);
        EXPECT_EQ(g.lastCol, 6);
        EXPECT_EQ(g.lastRow, 4);
        EXPECT_EQ(g.pitch, 0.25);
        // The derived fields have to follow the file as well: the cell area is 0.25 * 0.25, and
        // seven points reach 6 * 0.25 = 1.5 from the origin.
        EXPECT_EQ(g.cellArea, 0.0625);
        ASSERT_NE(g.gridCoords, nullptr); // grid lines follow the file's pitch
        EXPECT_DOUBLE_EQ(g.gridCoords[1], 0.25);
        EXPECT_DOUBLE_EQ(g.gridCoords[6], 1.5);
        EXPECT_EQ(g.origin.x, -3.5);
        EXPECT_EQ(g.origin.y, 8.0);
        EXPECT_EQ(g.surfaceState, c.flat ? 1 : 2);
        EXPECT_EQ(g.arraysAllocated, 1);
        EXPECT_EQ(g.gridMax[0], -3.5 + 6 * 0.25);
        EXPECT_EQ(g.gridMax[1], 8.0 + 4 * 0.25);
        // The active heights must point to the first of the two buffers after a load; the second
        // is the undo copy compared at the end.
        EXPECT_EQ(g.heights, g.heightsA);
        EXPECT_EQ(gZozFileState.ZozCodedInput, c.coded ? 1 : 0);
        // Rounding to a code moves a height by at most half a step of 0.001; the extra 1e-6 covers
        // float error. Float files must come back exactly.
        const double tolerance = c.coded ? 0.0005 + 1e-6 : 0.0;
        EXPECT_NEAR(g.origin.z, -2.0, tolerance);
        float top = -1e30f;
        for (int k = 0; k < 35; ++k) {
            EXPECT_NEAR(g.heights[k], saved.heights[size_t(k)], tolerance) << k;
            top = std::max(top, g.heights[k]);
            // Data that the save level left out of the file loads as zeros, not as leftovers of
            // the earlier grid.
            const uint8_t attribute = c.saveLevel >= 2 ? saved.attributes[size_t(k)] : 0;
            EXPECT_EQ(g.attributes[k], attribute) << k;
            if (g.lineNumbers) {
                const bool kept = c.saveLevel == 3 && c.keepLineNumbers;
                EXPECT_EQ(g.lineNumbers[k], kept ? saved.lineNumbers[size_t(k)] : 0) << k;
            }
        }
        // The top is taken from the heights that were loaded, so in a coded file it is the rounded
        // maximum and not the saved one.
        EXPECT_EQ(g.topZ, double(top));
        EXPECT_EQ(g.boxMin.x, -3.5);
        EXPECT_EQ(g.boxMin.z, g.origin.z);
        EXPECT_EQ(g.boxMax.x, g.gridMax[0]);
        EXPECT_EQ(g.boxMax.z, g.topZ);
        // The undo copy holds the loaded state.
        EXPECT_EQ(std::memcmp(g.heightsB, g.heightsA, 35 * sizeof(float)), 0);
    }
}

// The file has 4 bytes per cell that this grid has no array for. The loader must still step over
// those 48 bytes; otherwise it would take line numbers for the trailer and get a wrong floor.
TEST_F(ZozFileTest, LineNumbersOfTheFileAreSkippedWhenNotKept) {
    DefineGrid(4, 3, 1.0, 0.0, 0.0, -6.0, 0.0);
    Sculpt();
    const GridCopy saved = Capture();
    gIniSettings.saveLevel = 3;
    const std::string path = Path("lines.zoz");
    ASSERT_EQ(SaveWorkpieceFile(path.c_str()), 1);

    ResetWorkpieceGrid();
    gWorkpieceGrid.keepLineNumbers = 0;
    ASSERT_EQ(LoadWorkpieceFile(path.c_str()), 1);
    EXPECT_EQ(gWorkpieceGrid.lineNumbers, nullptr);
    EXPECT_EQ(Capture().attributes, saved.attributes);
    EXPECT_EQ(Capture().heights, saved.heights);
    EXPECT_EQ(gWorkpieceGrid.origin.z, -6.0); // the trailer after the skipped numbers
}

TEST_F(ZozFileTest, HandWrittenFixturesLoad) {
    // Expected contents of files that the save code did not write, so an error made alike in
    // saving and loading cannot hide. A vector of one value stands for the same value in all
    // cells.
    struct Case {
        const char* file;
        int nx, ny;
        double pitch, ox, oy, floorZ;
        std::vector<float> heights; // one value for a flat block
        Bytes attributes;
        std::vector<int32_t> lines;
        int surfaceState;
        int coded;
    };
    const Case cases[] = {
        {"coded_3x2_level3.zoz",
         3,
         2,
         0.5,
         10.0,
         20.0,
         double(-200.0f * 0.01f),
         {150.0f * 0.01f, -25.0f * 0.01f, 0.0f, 1000.0f * 0.01f, 999.0f * 0.01f, 0.01f},
         {0x00, 0x02, 0x31, 0x4E, 0x80, 0x01},
         {0, 7, 8, 9, 0, 123456},
         2,
         1},
        {"flat_float_level2.zoz", 4, 3, 2.0, -5.0, -6.0, -3.0, {12.5f}, {0x0A}, {0}, 1, 0},
        // A placement that is not the identity: its translation column, unturned.
        {"placed_float_level1.zoz", 2, 2, 1.0, 100.0, 200.0, -1.0, {1, 2, 3, 4}, {0}, {0}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ResetWorkpieceGrid();
        ASSERT_EQ(LoadWorkpieceFile((kFixtures + c.file).c_str()), 1);
        const WorkpieceGrid& g = gWorkpieceGrid;
        EXPECT_EQ(g.nx, c.nx);
        EXPECT_EQ(g.ny, c.ny);
        EXPECT_EQ(g.pitch, c.pitch);
        EXPECT_EQ(g.origin.x, c.ox);
        EXPECT_EQ(g.origin.y, c.oy);
        EXPECT_EQ(g.origin.z, c.floorZ);
        EXPECT_EQ(g.surfaceState, c.surfaceState);
        EXPECT_EQ(gZozFileState.ZozCodedInput, c.coded);
        for (int k = 0; k < g.cellCount; ++k) {
            // Picks the single entry for a uniform array and the entry of cell k otherwise.
            const size_t one = c.heights.size() == 1 ? 0 : size_t(k);
            EXPECT_EQ(g.heights[k], c.heights[one]) << k;
            EXPECT_EQ(g.attributes[k], c.attributes[c.attributes.size() == 1 ? 0 : size_t(k)]);
            EXPECT_EQ(g.lineNumbers[k], c.lines[c.lines.size() == 1 ? 0 : size_t(k)]);
        }
    }
}

TEST_F(ZozFileTest, SavingALoadedFixtureGivesItsBytesBack) {
    // A float flat block at level 2: byte for byte.
    ASSERT_EQ(LoadWorkpieceFile((kFixtures + "flat_float_level2.zoz").c_str()), 1);
    gIniSettings.saveLevel = 2;
    const std::string flat = Path("flat.zoz");
    ASSERT_EQ(SaveWorkpieceFile(flat.c_str()), 1);
    EXPECT_EQ(ReadBytes(flat), ReadBytes(kFixtures + "flat_float_level2.zoz"));

    // A coded file: its scale is kept (as the float it is held in) by a later
    // coded save, and every code comes back.
    ResetWorkpieceGrid();
    ASSERT_EQ(LoadWorkpieceFile((kFixtures + "coded_3x2_level3.zoz").c_str()), 1);
    // The load leaves the scale of the file in the state, and the coded save below takes it from
    // there instead of the default 0.001.
    EXPECT_EQ(gZozFileState.ZozZScale, 0.01f);
    gIniSettings.saveLevel = 3;
    gIniSettings.valueTypeInt = 1;
    const std::string coded = Path("coded.zoz");
    ASSERT_EQ(SaveWorkpieceFile(coded.c_str()), 1);
    Bytes expected = ReadBytes(kFixtures + "coded_3x2_level3.zoz");
    // Only the scale field may differ from the fixture, because it passed through a float on the
    // way; all other bytes are compared as they stand.
    Put<double>(expected, 140, double(0.01f));
    EXPECT_EQ(ReadBytes(coded), expected);
}

// ---- DMFZ -------------------------------------------------------------------------

TEST_F(ZozFileTest, DmfzRoundTripsByNameInAnyCase) {
    // 1200 cells at level 3 give 10968 bytes before compression. Each turn of the loop saves what
    // the turn before loaded, so a small loss would also be carried into the next comparison.
    DefineGrid(40, 30, 0.5, 1.0, 2.0, -8.0, 0.0);
    Sculpt();
    gIniSettings.saveLevel = 3;
    const GridCopy saved = Capture();
    for (const char* name : {"a.DMFZ", "b.dmfz", "c.DmFz"}) {
        SCOPED_TRACE(name);
        const std::string path = Path(name);
        ASSERT_EQ(SaveWorkpieceByName(path.c_str()), 1);
        const Bytes b = ReadBytes(path);
        ASSERT_FALSE(b.empty());
        EXPECT_EQ(b[0], kCompressedFileMark);
        EXPECT_EQ(IsCompressedFile(path.c_str()), 1);
        // The container holds exactly the ZOZ file.
        Bytes zoz, plain;
        // The third argument is the largest size the caller accepts; all bits set means no bound
        // here.
        ASSERT_EQ(DecompressBuffer(b.data(), b.size(), ~uint64_t(0), zoz), 1);
        // The image is made from the grid still in memory, so it has to come before the reset
        // below.
        ASSERT_EQ(SaveWorkpieceImage(plain), 1);
        EXPECT_EQ(zoz, plain);

        ResetWorkpieceGrid();
        ASSERT_EQ(LoadWorkpieceFile(path.c_str()), 1);
        ExpectSameGrid(Capture(), saved);
        // A load must not leave its file open in the global state.
        EXPECT_EQ(gZozFileState.WorkpieceFileHandle, nullptr);
    }
    // Nothing but the saved files in the folder: no temporary file is left.
    EXPECT_EQ(EntriesInFolder(), 3);
}

// The two directions are not alike. Under a .zoz name the content decides, so compressed data is
// expanded; a DMFZ name promises compression, so plain data under it is an error with a result of
// its own.
TEST_F(ZozFileTest, CompressedContentUnderAZozNameLoadsAndPlainContentUnderADmfzNameIsRefused) {
    DefineGrid(5, 5, 1.0, 0.0, 0.0, -1.0, 0.0);
    Sculpt();
    gIniSettings.saveLevel = 3;
    const GridCopy saved = Capture();
    const std::string packed = Path("packed.zoz");
    const std::string plain = Path("plain.DMFZ");
    // SaveDmfzFile and SaveWorkpieceFile write their own format whatever the name says; only
    // SaveWorkpieceByName goes by the extension.
    ASSERT_EQ(SaveDmfzFile(packed.c_str()), 1);
    ASSERT_EQ(SaveWorkpieceFile(plain.c_str()), 1);
    EXPECT_EQ(IsCompressedFile(plain.c_str()), 0);

    ResetWorkpieceGrid();
    ASSERT_EQ(LoadWorkpieceFile(packed.c_str()), 1);
    ExpectSameGrid(Capture(), saved);

    const int result = LoadWorkpieceFile(plain.c_str());
    EXPECT_EQ(result, kZozNotCompressed);
    ExpectSameGrid(Capture(), saved);
    ShowWorkpieceLoadResult(result, plain.c_str());
    EXPECT_EQ(LastBox(), std::make_pair(std::string("Broken Data?"), std::string("Warning")));
}

// A DMFZ container made by hand around a ZOZ file, in the given blocks.
Bytes HandMadeContainer(const Bytes& zoz, uint64_t blockBytes, bool lzms) {
    // The header is 24 bytes: the 8 bytes below, the expanded size at 8 and the block size at 16.
    // Each block follows as a 4-byte payload length and its payload.
    Bytes b(24, 0);
    const uint8_t head[8] = {0x0A, 0x51, 0xE5, 0xC0, 24, 5, 0, 0};
    std::memcpy(b.data(), head, 8);
    Put<uint64_t>(b, 8, zoz.size());
    Put<uint64_t>(b, 16, blockBytes);
    wimlib_compressor* c = nullptr;
    if (lzms) {
        EXPECT_EQ(wimlib_create_compressor(WIMLIB_COMPRESSION_TYPE_LZMS, blockBytes, 0, &c), 0);
    }
    // The last block may be shorter: the 222-byte fixture in blocks of 64 gives 64, 64, 64 and 30.
    for (size_t done = 0; done < zoz.size(); done += blockBytes) {
        const size_t length = std::min<size_t>(blockBytes, zoz.size() - done);
        Bytes payload(zoz.begin() + long(done), zoz.begin() + long(done + length));
        if (lzms) {
            Bytes out(length);
            // The room is one byte less than the input, so a compressed payload is always shorter
            // than its block. A payload of full length can then only be a stored block, which is
            // how the two kinds are told apart. wimlib returns 0 if the result does not fit.
            const size_t n = wimlib_compress(payload.data(), length, out.data(), length - 1, c);
            EXPECT_GT(n, 0u);
            out.resize(n);
            payload = out;
        }
        const size_t at = b.size();
        b.resize(at + 4);
        Put<uint32_t>(b, at, uint32_t(payload.size()));
        // The length field was written after the resize and before this insert, so it stands
        // directly in front of its payload.
        b.insert(b.end(), payload.begin(), payload.end());
    }
    // In the stored cases the pointer is still null, which wimlib accepts.
    wimlib_free_compressor(c);
    return b;
}

TEST_F(ZozFileTest, HandMadeContainersAreRead) {
    // The small fixture serves the stored cases, and a sculpted grid of 900 cells the compressed
    // ones, where there must be enough data for LZMS to shrink each block.
    const Bytes zoz = ReadBytes(kFixtures + "coded_3x2_level3.zoz");
    DefineGrid(30, 30, 1.0, 0.0, 0.0, -1.0, 0.0);
    Sculpt();
    Bytes big;
    ASSERT_EQ(SaveWorkpieceImage(big), 1);
    const struct {
        const char* name;
        Bytes container;
        int nx;
    } cases[] = {
        {"one stored block", HandMadeContainer(zoz, 1 << 16, false), 3},
        {"stored blocks of 64 bytes", HandMadeContainer(zoz, 64, false), 3},
        {"one LZMS block", HandMadeContainer(big, 1 << 16, true), 30},
        {"LZMS blocks of 4 KiB", HandMadeContainer(big, 4096, true), 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path("hand.dmfz");
        WriteBytes(path, c.container);
        ResetWorkpieceGrid();
        ASSERT_EQ(LoadWorkpieceFile(path.c_str()), 1);
        EXPECT_EQ(gWorkpieceGrid.nx, c.nx);
    }
    // The last case loaded the sculpted grid, so one cell is checked by its formula: 31 * 7 % 13
    // is 9, and -1 + 1 + 2.25 + 0.031 gives 2.281.
    EXPECT_EQ(gWorkpieceGrid.heights[31], float(-1.0 + 1.0 + (31 * 7 % 13) * 0.25 + 31 * 0.001));
}

TEST_F(ZozFileTest, CompressAndDecompressFiles) {
    const std::string source = kFixtures + "coded_3x2_level3.zoz";
    const std::string packed = Path("fixture.dmfz");
    const std::string back = Path("back.zoz");
    EXPECT_EQ(IsCompressionAvailable(), 1);
    ASSERT_EQ(CompressFile(source.c_str(), packed.c_str()), 1);
    ASSERT_EQ(DecompressFile(packed.c_str(), back.c_str()), 1);
    EXPECT_EQ(ReadBytes(back), ReadBytes(source));

    // Failures replace nothing: a missing source, content that does not expand.
    WriteBytes(back, {1, 2, 3});
    // The target already exists with known bytes. Both calls must fail before they replace it; the
    // second gets a plain ZOZ file, which is no container.
    EXPECT_EQ(CompressFile(Path("missing").c_str(), back.c_str()), kDmfzFileFailed);
    EXPECT_EQ(DecompressFile(source.c_str(), back.c_str()), kDmfzFileFailed);
    EXPECT_EQ(ReadBytes(back), Bytes({1, 2, 3}));
}

// ---- Broken files -----------------------------------------------------------------

TEST_F(ZozFileTest, BrokenZozFilesAreRefusedAndTheWorkpieceStays) {
    const Bytes good = ReadBytes(kFixtures + "coded_3x2_level3.zoz");
    ASSERT_EQ(good.size(), 222u);
    // Starts from a fresh copy of the good file each time, so every case has just its own damage.
    auto edited = [&](auto edit) {
        Bytes b = good;
        edit(b);
        return b;
    };
    // A flat header whose sizes would need more than int32 cells.
    Bytes flatHuge = ReadBytes(kFixtures + "flat_float_level2.zoz");
    // The length of a flat file does not depend on nx and ny, so the length check cannot catch
    // this. 70000 * 70000 is 4.9e9 cells, above the int32 limit of about 2.1e9, and must be found
    // by the count itself.
    Put<int32_t>(flatHuge, 112, 70000);
    Put<int32_t>(flatHuge, 116, 70000);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Most cases change one field of the coded 3 x 2 file. Length and header must agree exactly:
    // with extra set to 1 the file should have 156 + 6 * 5 + 12 = 198 bytes, not 222. A pitch of
    // 1e308 is finite, but two steps of it overflow a double. A scale of 1e-60 becomes 0 as a
    // float, and 1e60 becomes infinite.
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"one byte", {'V'}},
        {"header cut", Bytes(good.begin(), good.begin() + 155)},
        {"header only", Bytes(good.begin(), good.begin() + 156)},
        {"body cut", Bytes(good.begin(), good.begin() + 200)},
        {"first byte missing", Bytes(good.begin() + 1, good.end())},
        {"last byte missing", Bytes(good.begin(), good.end() - 1)},
        {"a byte too many", edited([](Bytes& b) { b.push_back(0); })},
        {"nx 1", edited([](Bytes& b) { Put<int32_t>(b, 112, 1); })},
        {"ny 0", edited([](Bytes& b) { Put<int32_t>(b, 116, 0); })},
        {"nx negative", edited([](Bytes& b) { Put<int32_t>(b, 112, -3); })},
        {"nx larger than the body", edited([](Bytes& b) { Put<int32_t>(b, 112, 4); })},
        {"nx * ny beyond int32", edited([](Bytes& b) {
             // The product is exactly 2^32, which is 0 in 32-bit arithmetic; a count computed in
             // that width would look harmless.
             Put<int32_t>(b, 112, 65536);
             Put<int32_t>(b, 116, 65536);
         })},
        {"flat block beyond int32", flatHuge},
        {"pitch 0", edited([](Bytes& b) { Put<double>(b, 132, 0.0); })},
        {"pitch negative", edited([](Bytes& b) { Put<double>(b, 132, -0.5); })},
        {"pitch NaN", edited([&](Bytes& b) { Put<double>(b, 132, nan); })},
        {"pitch too large for the grid", edited([](Bytes& b) { Put<double>(b, 132, 1e308); })},
        {"origin infinite", edited([](Bytes& b) { Put<double>(b, 16 + 72, 1.0 / 0.0); })},
        {"scale NaN", edited([&](Bytes& b) { Put<double>(b, 140, nan); })},
        {"scale below float", edited([](Bytes& b) { Put<double>(b, 140, 1e-60); })},
        {"scale beyond float", edited([](Bytes& b) { Put<double>(b, 140, 1e60); })},
        {"extra that the length does not have", edited([](Bytes& b) { Put<int32_t>(b, 148, 1); })},
        {"flat flag 2", edited([](Bytes& b) { Put<int32_t>(b, 152, 2); })},
        {"flat flag with a general body", edited([](Bytes& b) { Put<int32_t>(b, 152, 1); })},
    };
    // Heights or floors that are not numbers: float files with a NaN height or
    // an infinite floor, a coded height beyond float.
    Bytes floats = ReadBytes(kFixtures + "placed_float_level1.zoz");
    Bytes nanHeight = floats, infFloor = floats;
    // Offset 160 is the second height, so the body is already partly read when the bad value turns
    // up.
    Put<float>(nanHeight, 160, std::numeric_limits<float>::quiet_NaN());
    Put<float>(infFloor, floats.size() - 4, std::numeric_limits<float>::infinity());
    const Bytes hugeCode = edited([](Bytes& b) {
        // Scale and code are each valid, but 2e9 * 1e30 = 2e39 lies above the largest float, about
        // 3.4e38. Only the product shows the fault.
        Put<double>(b, 140, 1e30);
        Put<int32_t>(b, 156, 2000000000);
    });

    DefineGrid(6, 4, 1.0, 0.0, 0.0, -3.0, 0.0);
    Sculpt();
    // Taken once for all cases: the header and length checks must run before the old grid is given
    // up, so the same workpiece has to survive every refusal in the loop.
    const GridCopy before = Capture();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path("broken.zoz");
        WriteBytes(path, c.bytes);
        // Clears the log so that LastBox cannot return the box of the case before.
        ClearMessageBoxes();
        const int result = LoadWorkpieceFile(path.c_str());
        EXPECT_EQ(result, kZozBrokenData);
        ExpectSameGrid(Capture(), before);
        ShowWorkpieceLoadResult(result, path.c_str());
        EXPECT_EQ(LastBox(), std::make_pair(std::string("Broken Data?"), std::string("Warning")));
    }
    // A bad value is found only while the body is read: the grid is gone then.
    for (const Bytes* b : std::initializer_list<const Bytes*>{&nanHeight, &infFloor, &hugeCode}) {
        const std::string path = Path("value.zoz");
        WriteBytes(path, *b);
        EXPECT_EQ(LoadWorkpieceFile(path.c_str()), kZozBrokenData);
        // The old arrays were released to make room before the body was read, so the loader must
        // leave an empty workpiece rather than a half-filled one.
        EXPECT_EQ(gWorkpieceGrid.surfaceState, 0);
        EXPECT_EQ(gWorkpieceGrid.heights, nullptr);
    }
}

TEST_F(ZozFileTest, BrokenDmfzFilesAreRefused) {
    DefineGrid(20, 20, 1.0, 0.0, 0.0, -3.0, 0.0);
    Sculpt();
    const std::string path = Path("good.dmfz");
    ASSERT_EQ(SaveDmfzFile(path.c_str()), 1);
    const Bytes good = ReadBytes(path);
    const GridCopy before = Capture();

    // A container whose content is a truncated ZOZ file.
    Bytes zoz;
    // The container made from this is sound and expands without error; the missing byte is only
    // noticed by the ZOZ checks. That is why this case expects kZozBrokenData while damage to the
    // container itself gives kZozDecompressFailed.
    ASSERT_EQ(SaveWorkpieceImage(zoz), 1);
    zoz.pop_back();
    Bytes packedShort;
    ASSERT_EQ(CompressBuffer(zoz.data(), zoz.size(), packedShort), 1);
    Bytes scrambled = good;
    // Starts at 40, past the 24-byte header and the length of the first block, so the damage
    // begins inside compressed data.
    for (size_t k = 40; k < scrambled.size(); k += 3)
        scrambled[k] ^= 0x5A;

    const struct {
        const char* name;
        Bytes bytes;
        int result;
    } cases[] = {
        {"mark only", {0x0A}, kZozDecompressFailed},
        {"header cut", Bytes(good.begin(), good.begin() + 20), kZozDecompressFailed},
        {"blocks cut", Bytes(good.begin(), good.end() - 5), kZozDecompressFailed},
        {"algorithm",
         [&] {
             Bytes b = good;
             b[5] = 2;
             return b;
         }(),
         kZozDecompressFailed},
        {"size beyond any grid",
         [&] {
             Bytes b = good;
             // A promised size of 2^63 - 1 bytes has to be refused from the header alone, before
             // memory is reserved for it.
             Put<uint64_t>(b, 8, ~uint64_t(0) / 2);
             return b;
         }(),
         kZozDecompressFailed},
        {"content a truncated ZOZ", packedShort, kZozBrokenData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string broken = Path("broken.dmfz");
        WriteBytes(broken, c.bytes);
        ClearMessageBoxes();
        const int result = LoadWorkpieceFile(broken.c_str());
        EXPECT_EQ(result, c.result);
        ExpectSameGrid(Capture(), before);
        ShowWorkpieceLoadResult(result, broken.c_str());
        // Both failures show the same text; the caption tells the user whether the container or
        // the ZOZ content was at fault.
        const std::string caption =
            c.result == kZozDecompressFailed ? "Compressed ZOZ?" : "Warning";
        EXPECT_EQ(LastBox(), std::make_pair(std::string("Broken Data?"), caption));
    }
    // Scrambled LZMS data is refused or expands to something that is checked
    // like any file; it never reads out of bounds.
    const std::string broken = Path("scrambled.dmfz");
    WriteBytes(broken, scrambled);
    const int result = LoadWorkpieceFile(broken.c_str());
    // Either result is right, as it depends on how far the expansion gets. The grid is not
    // compared here, since a bad value found in the body would have cleared it.
    EXPECT_TRUE(result == kZozDecompressFailed || result == kZozBrokenData) << result;
}

TEST_F(ZozFileTest, EveryFlippedBitOfADmfzFileIsRefusedAsBrokenData) {
    // The grid is small because the number of loads is eight times the number of bytes in the
    // file.
    DefineGrid(5, 4, 0.5, 1.0, 2.0, -3.0, 0.0);
    Sculpt();
    const std::string path = Path("good.dmfz");
    ASSERT_EQ(SaveDmfzFile(path.c_str()), 1);
    const Bytes good = ReadBytes(path);
    const GridCopy before = Capture();
    // The file's bytes through the loader in memory, one flipped bit at a time.
    int loaded = 0;
    for (size_t bit = 0; bit < 8 * good.size(); ++bit) {
        Bytes bytes = good;
        bytes[bit / 8] ^= uint8_t(1u << (bit % 8));
        ClearMessageBoxes();
        // Opening and loading are separate steps. If the image does not open, the reason is in
        // openResult; if it does, LoadOpenedWorkpiece gives the result.
        const int result = OpenWorkpieceImage(bytes.data(), bytes.size())
                               ? LoadOpenedWorkpiece()
                               : gZozFileState.openResult;
        if (result == 1) {
            // Counts flips that load without complaint, so that the test ends with one clear
            // number instead of a failure per bit.
            ++loaded;
            continue;
        }
        ShowWorkpieceLoadResult(result, path.c_str());
        // Only the text is compared, because the caption differs between a container that does not
        // expand and broken ZOZ content.
        EXPECT_EQ(LastBox().first, "Broken Data?") << "bit " << bit;
    }
    EXPECT_EQ(loaded, 0);
    // One comparison after all loads is enough: had any of them changed the grid, nothing in the
    // loop would have restored it.
    ExpectSameGrid(Capture(), before);
}

TEST_F(ZozFileTest, GridsBeyondTheLimitOrMemoryAreRefused) {
    DefineGrid(30, 30, 1.0, 0.0, 0.0, -1.0, 0.0);
    Sculpt();
    const std::string path = Path("big.zoz");
    ASSERT_EQ(SaveWorkpieceFile(path.c_str()), 1);
    const std::string packed = Path("big.dmfz");
    ASSERT_EQ(SaveDmfzFile(packed.c_str()), 1);
    const GridCopy before = Capture();

    // Beyond the load limit: refused before the grid changes, plain or compressed.
    gZozLoadCellLimit = 899;
    EXPECT_EQ(LoadWorkpieceFile(path.c_str()), kZozNoMemory);
    ExpectSameGrid(Capture(), before);
    EXPECT_EQ(LoadWorkpieceFile(packed.c_str()), kZozNoMemory);
    ExpectSameGrid(Capture(), before);
    gZozLoadCellLimit = 900;
    EXPECT_EQ(LoadWorkpieceFile(packed.c_str()), 1);

    // Beyond the memory available: refused before the grid changes, and a
    // compressed file before its promised size is expanded.
    DefineGrid(3, 3, 1.0, 0.0, 0.0, -1.0, 0.0);
    const GridCopy small = Capture();
    // Pretends that far less memory is available than 900 cells need. The cell limit of 900 set
    // above lets these files pass, so the refusal comes from the memory check.
    gGridAvailableMemoryOverride = 1000;
    EXPECT_EQ(LoadWorkpieceFile(path.c_str()), kZozNoMemory);
    ExpectSameGrid(Capture(), small);
    EXPECT_EQ(LoadWorkpieceFile(packed.c_str()), kZozNoMemory);
    ExpectSameGrid(Capture(), small);
    // Back to -1, which ends the pretence; otherwise the DefineGrid below would be measured
    // against it too.
    gGridAvailableMemoryOverride = -1;

    // The allocation fails: no workpiece remains.
    DefineGrid(3, 3, 1.0, 0.0, 0.0, -1.0, 0.0);
    // Set after DefineGrid so that the failure hits an allocation of the load. By then the old
    // grid is released, so unlike the refusals above this one leaves no workpiece.
    gGridAllocFailCountdown = 0;
    const int result = LoadWorkpieceFile(path.c_str());
    EXPECT_EQ(result, kZozNoMemory);
    EXPECT_EQ(gWorkpieceGrid.surfaceState, 0);
    ShowWorkpieceLoadResult(result, path.c_str());
    EXPECT_EQ(LastBox(),
              std::make_pair(std::string("Memory over! Try again!"), std::string("Work Size")));
}

TEST_F(ZozFileTest, FlatFileClaimingAGridBeyondTheMemoryIsRefusedWithoutTakingIt) {
    // A flat block of 172 bytes that claims 46340 x 46340 cells: some 38 GB of arrays.
    DefineGrid(2, 2, 1.0, 0.0, 0.0, -1.0, 0.0);
    gIniSettings.saveLevel = 1;
    Bytes flat;
    ASSERT_EQ(SaveWorkpieceImage(flat), 1);
    ASSERT_EQ(flat.size(), 172u);
    // 46340 squared is 2147395600, just within int32, while 46341 squared is beyond it. The cell
    // count therefore passes, and only the memory check is left to refuse the file.
    constexpr int32_t kSide = 46340;
    Put<int32_t>(flat, 112, kSide);
    Put<int32_t>(flat, 116, kSide);
    // Counts 18 bytes per cell, about 38.7e9 in all. The first factor is widened to 64 bits,
    // without which the product would overflow.
    const uint64_t claimed = uint64_t(kSide) * kSide * 18;
    uint64_t available = 0;
    // With that much memory the load could rightly go ahead, so there would be nothing to test.
    // The same holds when the amount cannot be found out.
    if (!QueryAvailableMemory(available) || available >= claimed)
        GTEST_SKIP() << "the system has the memory the file claims";

    // The load runs in a child, whose peak resident size shows what it took.
    const std::string file = Path("claims.zoz");
    WriteBytes(file, flat);
    // A separate process keeps a failure contained: if the loader did take the memory, the system
    // would kill the child and not the test run.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child reports by its exit code and leaves through _exit, which skips the exit
        // handlers and output buffers inherited from the parent.
        ResetWorkpieceGrid();
        ::_exit(LoadWorkpieceFile(file.c_str()) == kZozNoMemory ? 0 : 1);
    }
    int status = 0;
    struct rusage usage {};
    // wait4 is used because it returns the resource usage of this one child along with its status.
    ASSERT_EQ(::wait4(pid, &status, 0, &usage), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the load was killed";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // ru_maxrss is in KiB; the test process itself is far below this.
    EXPECT_LT(usage.ru_maxrss, 512L * 1024);
}

TEST_F(ZozFileTest, FilesThatDoNotOpen) {
    // On Linux a folder can be opened for reading although its bytes cannot be read, so the loader
    // has to recognise it and report it like a missing file.
    fs::create_directory(Path("folder"));
    for (const std::string& path : {Path("missing.zoz"), Path("missing.dmfz"), Path("folder")}) {
        SCOPED_TRACE(path);
        ClearMessageBoxes();
        const int result = LoadWorkpieceFile(path.c_str());
        EXPECT_EQ(result, kZozCannotOpen);
        ShowWorkpieceLoadResult(result, path.c_str());
        // Here the text of the box is the path and the message is the caption, the reverse of what
        // one might expect.
        EXPECT_EQ(LastBox(), std::make_pair(path, std::string("The Work data does not exist.")));
    }
    EXPECT_EQ(IsCompressedFile(Path("missing.dmfz").c_str()), 0);
}

// ---- Saves that fail ------------------------------------------------------------

TEST_F(ZozFileTest, AFailedSaveKeepsTheOldFile) {
    DefineGrid(8, 8, 1.0, 0.0, 0.0, -1.0, 0.0);
    Sculpt();
    // writeErrno and compressionFails choose the failure to provoke, 0 meaning none. The error
    // number decides the message: ENOMEM has a result of its own, while ENOSPC gives the plain 0,
    // also for a compressed save.
    struct Case {
        const char* name;
        const char* file;
        int writeErrno;
        int compressionFails;
        int result;
        const char* text;
        const char* caption;
    };
    const Case cases[] = {
        {"disk full", "old.zoz", ENOSPC, 0, 0, "Write Error", "Disk Over?"},
        {"resources short", "old.zoz", ENOMEM, 0, kZozSaveResourcesShort,
         "Please close some applications and try again!", "Resource Over!"},
        {"disk full, compressed", "old.dmfz", ENOSPC, 0, 0, "Write Error", "Disk Over?"},
        {"compression fails", "old.DMFZ", 0, 1, kDmfzCompressFailed, "Write Error",
         "Compress ZOZ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(c.file);
        const Bytes old = {'o', 'l', 'd'};
        WriteBytes(path, old);
        gZozWriteFailErrno = c.writeErrno;
        // Armed just before the save and undone by ResetCompression after it, so that the next
        // case does not inherit it.
        if (c.compressionFails) gCompressionFailCountdown = 0;
        ClearMessageBoxes();
        const int result = SaveWorkpieceByName(path.c_str());
        gZozWriteFailErrno = 0;
        ResetCompression();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(ReadBytes(path), old);
        // Only the old file may be there: a temporary file the failed save had started must be
        // gone.
        EXPECT_EQ(EntriesInFolder(), 1);
        ShowWorkpieceSaveResult(result);
        EXPECT_EQ(LastBox(), std::make_pair(std::string(c.text), std::string(c.caption)));
        // Keeps the count of entries right for the next case, which may use another name.
        fs::remove(path);
    }
    // Saving onto a folder writes nothing.
    fs::create_directory(Path("folder.zoz"));
    EXPECT_EQ(SaveWorkpieceFile(Path("folder.zoz").c_str()), 0);
    EXPECT_TRUE(fs::is_directory(Path("folder.zoz")));
    // A height that a code cannot hold fails the coded save.
    gWorkpieceGrid.heights[5] = 3e6f;
    gIniSettings.valueTypeInt = 1;
    const std::string coded = Path("coded.zoz");
    WriteBytes(coded, {'o', 'l', 'd'});
    EXPECT_EQ(SaveWorkpieceFile(coded.c_str()), 0);
    EXPECT_EQ(ReadBytes(coded), Bytes({'o', 'l', 'd'}));
}

TEST_F(ZozFileTest, ReadOnlyFolderKeepsTheOldFile) {
    DefineGrid(4, 4, 1.0, 0.0, 0.0, -1.0, 0.0);
    const std::string path = Path("old.zoz");
    WriteBytes(path, {'o', 'l', 'd'});
    // Root is not held back by permission bits, so the saves have to run without privileges to
    // fail at all. The folder is locked inside the callback; the checks after it run with the
    // rights of the test itself.
    EXPECT_TRUE(unprivileged::RunUnprivileged(dir_, [&](unprivileged::ChildChecks& c) {
        fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
        c.Check(SaveWorkpieceFile(path.c_str()) == 0, "the ZOZ save fails");
        c.Check(SaveWorkpieceByName((dir_ + "/old.dmfz").c_str()) == 0, "the DMFZ save fails");
    }));
    EXPECT_EQ(ReadBytes(path), Bytes({'o', 'l', 'd'}));
    // A failed save must not leave a new, empty target behind either.
    EXPECT_FALSE(fs::exists(dir_ + "/old.dmfz"));
}

// A stream that refuses the first `refuseFirst` writes, then takes at most
// `limit` bytes in all.
struct LimitedSink {
    // Collects the bytes that were taken. Its size never exceeds limit, which keeps the
    // subtraction in LimitedWrite from wrapping.
    Bytes bytes;
    int refuseFirst = 0;
    size_t limit = ~size_t(0);
    int calls = 0;
};

// The write callback of a fopencookie stream. Returning 0 signals an error to the C library, so it
// serves both for a refused write and for a full disk; a partial count is passed on as a short
// write.
ssize_t LimitedWrite(void* cookie, const char* data, size_t size) {
    auto* sink = static_cast<LimitedSink*>(cookie);
    ++sink->calls;
    if (sink->refuseFirst > 0) {
        --sink->refuseFirst;
        return 0;
    }
    const size_t n = std::min(size, sink->limit - sink->bytes.size());
    sink->bytes.insert(sink->bytes.end(), data, data + n);
    return ssize_t(n);
}

TEST_F(ZozFileTest, ChunkedWritesRetryUntilAWriteTakesNothing) {
    std::vector<int32_t> words(1000);
    // The multiplier is odd, so all words differ modulo 2^32 and a chunk that is lost, repeated or
    // out of order changes the result.
    for (size_t k = 0; k < words.size(); ++k)
        words[k] = int32_t(k * 2654435761u);
    const Bytes asBytes(reinterpret_cast<const uint8_t*>(words.data()),
                        reinterpret_cast<const uint8_t*>(words.data() + words.size()));
    const struct {
        const char* name;
        bool bytes;
        int refuseFirst;
        size_t limit;
        int result;
    } cases[] = {
        {"words, all taken", false, 0, ~size_t(0), 1},
        {"words, the first write refused", false, 1, ~size_t(0), 1},
        {"words, the disk fills", false, 0, 400, 0},
        {"words, nothing taken", false, 1000, ~size_t(0), 0},
        {"bytes, the first write refused", true, 1, ~size_t(0), 1},
        {"bytes, the disk fills", true, 0, 1000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LimitedSink sink;
        sink.refuseFirst = c.refuseFirst;
        sink.limit = c.limit;
        cookie_io_functions_t functions = {};
        functions.write = LimitedWrite;
        // The stream keeps only a pointer to sink, which has to outlive it; sink is declared
        // before it and the stream is closed within the loop.
        FILE* stream = fopencookie(&sink, "wb", functions);
        ASSERT_NE(stream, nullptr);
        // Without a buffer each write reaches the sink at once. With one, refusals would surface
        // only at a flush, too late for the writer to see and retry.
        setvbuf(stream, nullptr, _IONBF, 0);
        const int result = c.bytes ? WriteByteArrayChunked(asBytes.data(), asBytes.size(), stream)
                                   : WriteIntArrayChunked(words.data(), words.size(), stream);
        std::fclose(stream);
        EXPECT_EQ(result, c.result);
        if (result == 1) {
            EXPECT_EQ(sink.bytes, asBytes);
        }
        if (c.refuseFirst == 1 && result == 1) {
            // One refused call and at least two that carry data: after the refusal the writer goes
            // on in smaller pieces.
            EXPECT_GT(sink.calls, 2); // chunks after the refusal
        }
    }
}

// ---- Match test and heights reader ------------------------------------------------

TEST_F(ZozFileTest, MatchTestComparesOriginSizeAndPitch) {
    // The result names the first difference: 0 for a match, 1 for a file that cannot be read, 2
    // for the origin, 3 for the size and 4 for the pitch. Each case changes one field, so the code
    // is unambiguous.
    DefineGrid(6, 5, 0.5, 10.0, 20.0, -1.0, 0.0);
    const std::string path = Path("ref.zoz");
    ASSERT_EQ(SaveWorkpieceFile(path.c_str()), 1);
    const Bytes good = ReadBytes(path);
    // The origin has a tolerance somewhere between 0.0005 and 0.002, while the pitch has next to
    // none: 1e-7 already counts. Only the Y pitch at 132 is compared; the one for X at 124 may
    // differ. An offset of 0 means that nothing is edited.
    const struct {
        const char* name;
        size_t at;
        double value;
        bool isInt;
        int expected;
    } cases[] = {
        {"same grid", 0, 0.0, false, 0},
        {"origin X off by 0.0005", 16 + 72, 10.0005, false, 0},
        {"origin X off by 0.002", 16 + 72, 10.002, false, 2},
        {"origin Y off by -0.002", 16 + 80, 19.998, false, 2},
        {"nx", 112, 7, true, 3},
        {"ny", 116, 4, true, 3},
        {"pitch Y", 132, 0.5000001, false, 4},
        {"pitch X only", 124, 0.75, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = good;
        if (c.at != 0) {
            if (c.isInt)
                Put<int32_t>(b, c.at, int32_t(c.value));
            else
                Put<double>(b, c.at, c.value);
        }
        WriteBytes(path, b);
        EXPECT_EQ(CheckWorkpieceFileMatch(path.c_str()), c.expected);
        // The test opens the file through the shared handle and must close it for every result,
        // mismatches included.
        EXPECT_EQ(gZozFileState.WorkpieceFileHandle, nullptr);
    }
    EXPECT_EQ(CheckWorkpieceFileMatch(Path("missing.zoz").c_str()), 1);
    // 100 bytes end inside the header, which counts as unreadable and not as a mismatch.
    WriteBytes(path, Bytes(good.begin(), good.begin() + 100));
    EXPECT_EQ(CheckWorkpieceFileMatch(path.c_str()), 1);
    // A compressed reference file is compared the same way.
    const std::string packed = Path("ref.dmfz");
    ASSERT_EQ(SaveDmfzFile(packed.c_str()), 1);
    EXPECT_EQ(CheckWorkpieceFileMatch(packed.c_str()), 0);
}

TEST_F(ZozFileTest, HeightsReaderFillsACallersArray) {
    const struct {
        const char* file;
        std::vector<float> heights;
        double pitch;
    } cases[] = {
        {"coded_3x2_level3.zoz",
         {150.0f * 0.01f, -25.0f * 0.01f, 0.0f, 1000.0f * 0.01f, 999.0f * 0.01f, 0.01f},
         0.5},
        {"flat_float_level2.zoz", std::vector<float>(12, 12.5f), 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The calls depend on this order: open, read the header for the sizes, read the heights
        // into an array of that size, close. The reader works on the file held in the global
        // state.
        ASSERT_NE(OpenWorkpieceFile((kFixtures + c.file).c_str()), nullptr);
        Vec3 origin;
        int32_t nx = 0, ny = 0;
        ASSERT_EQ(ReadWorkpieceHeader(origin, nx, ny), 1);
        // Filled with -1, which no expected height has, so a cell the reader left out is noticed.
        std::vector<float> heights(size_t(nx) * size_t(ny), -1.0f);
        double pitch = 0.0;
        // Sizes that disagree with the header are refused before anything is read; the correct
        // call after it still finds the body from its start.
        EXPECT_EQ(ReadWorkpieceHeights(nx + 1, ny, &pitch, heights.data()), kZozBrokenData);
        ASSERT_EQ(ReadWorkpieceHeights(nx, ny, &pitch, heights.data()), 1);
        EXPECT_EQ(pitch, c.pitch);
        EXPECT_EQ(heights, c.heights);
        CloseWorkpieceFile();
    }
}

// ---- Axis swing ---------------------------------------------------------------------

void SetSwing(int axis, double degrees, Vec3 centre) {
    // Switches the swing on for the loads that follow. Angle, cosine and sine are separate fields
    // and must be set together. Axis 0 is X, 1 is Y and 2 is Z.
    gAxisSwing.flag = 1;
    gAxisSwing.axis = axis;
    gAxisSwing.angle = degrees;
    gAxisSwing.cosAngle = std::cos(degrees * kPi / 180.0);
    gAxisSwing.sinAngle = std::sin(degrees * kPi / 180.0);
    gAxisSwing.centre = centre;
}

// With no turn the resampling must give back the grid. The centre lies away from the block, so an
// error in subtracting it or adding it back would shift the origin.
TEST_F(ZozFileTest, SwingByZeroDegreesReproducesTheGrid) {
    for (int axis : {0, 1}) {
        for (bool compressed : {false, true}) {
            SCOPED_TRACE(std::to_string(axis) + (compressed ? " compressed" : " plain"));
            ResetWorkpieceGrid();
            ResetAxisSwing();
            DefineGrid(9, 6, 0.5, 3.0, -2.0, -4.0, 0.0);
            Sculpt();
            const GridCopy saved = Capture();
            gIniSettings.saveLevel = 3;
            const std::string path = Path(compressed ? "swing.dmfz" : "swing.zoz");
            ASSERT_EQ(SaveWorkpieceByName(path.c_str()), 1);

            ResetWorkpieceGrid();
            SetSwing(axis, 0.0, Vec3{7.0, 11.0, -13.0});
            ASSERT_EQ(LoadWorkpieceFile(path.c_str()), 1);
            const WorkpieceGrid& g = gWorkpieceGrid;
            EXPECT_EQ(g.nx, 9);
            EXPECT_EQ(g.ny, 6);
            EXPECT_EQ(g.surfaceState, 2);
            EXPECT_NEAR(g.origin.x, 3.0, 1e-12);
            EXPECT_NEAR(g.origin.y, -2.0, 1e-12);
            EXPECT_NEAR(g.origin.z, -4.0, 1e-12); // the floor is the lowest point
            for (int k = 0; k < g.cellCount; ++k) {
                EXPECT_FLOAT_EQ(g.heights[k], saved.heights[size_t(k)]) << k;
                // A swing load makes a new surface, for which the attributes and line numbers of
                // the file no longer apply; they are set to 0.
                EXPECT_EQ(g.attributes[k], 0);
                EXPECT_EQ(g.lineNumbers[k], 0);
            }
            EXPECT_FLOAT_EQ(float(g.topZ),
                            *std::max_element(saved.heights.begin(), saved.heights.end()));
        }
    }
}

// The exact top of a block turned about an axis: along the new grid's line,
// the highest point of the turned rectangle's edges, else the new floor.
struct TurnedBlock {
    double along0 = 0.0;             // box minimum along the line
    double floorZ = 0.0, topZ = 0.0; // lowest and highest turned points
    double corners[4][2] = {};       // turned (along, z), in outline order
    // Interpolates on each edge that spans u and keeps the highest value. For an unturned block
    // from 0 to 10 with floor -1 and top 2, u = 4 meets the bottom edge at -1 and the top edge at
    // 2, giving 2.
    double Top(double u) const {
        double best = -1e300;
        for (int e = 0; e < 4; ++e) {
            const double* a = corners[e];
            const double* b = corners[(e + 1) % 4];
            const double lo = std::min(a[0], b[0]), hi = std::max(a[0], b[0]);
            // Steep edges with no width are skipped, as the division below would be by zero; their
            // ends also belong to the neighbouring edges. The margin of 1e-9 keeps a corner from
            // being missed through rounding.
            if (u < lo - 1e-9 || u > hi + 1e-9 || hi - lo < 1e-12) continue;
            best = std::max(best, a[1] + (b[1] - a[1]) * (u - a[0]) / (b[0] - a[0]));
        }
        // No edge spans u when the point lies beside the block, and there the grid holds its
        // floor.
        return best > -1e299 ? best : floorZ;
    }
};

TEST_F(ZozFileTest, SwingOfABlockGivesTheTopOfTheTurnedBlock) {
    const double pitch = 1.0, floorZ = -1.0, topZ = 2.0;
    const Vec3 centre{2.0, 3.0, 0.5};
    const int length = 11, width = 3; // points along the turned line and across it
    for (int axis : {0, 1}) {
        // The angles include ones beyond 90 degrees, where the old bottom or a side comes out on
        // top, and both directions of turning.
        for (double degrees : {15.0, 30.0, -40.0, 75.0, 120.0, 180.0, -150.0}) {
            for (bool flatFile : {true, false}) {
                SCOPED_TRACE("axis " + std::to_string(axis) + ", " + std::to_string(degrees) +
                             (flatFile ? " degrees, flat" : " degrees, general"));
                ResetWorkpieceGrid();
                ResetAxisSwing();
                // The turned line runs along X for a swing about Y, along Y about X.
                const int nx = axis == 1 ? length : width, ny = axis == 1 ? width : length;
                DefineGrid(nx, ny, pitch, 0.0, 0.0, floorZ, topZ);
                // The heights stay the same and only the state changes, so the same block is
                // stored once as a single value and once cell by cell. Both must give the same
                // result.
                if (!flatFile) gWorkpieceGrid.surfaceState = 2;
                const std::string path = Path("block.zoz");
                ASSERT_EQ(SaveWorkpieceFile(path.c_str()), 1);

                // Comes before the corners are worked out, because RotateAboutImportCentre takes
                // its axis, angle and centre from this global state.
                SetSwing(axis, degrees, centre);
                // The block's cross-section in outline order: up, along the top, down.
                const double span = (length - 1) * pitch;
                const double section[4][2] = {{0, floorZ}, {0, topZ}, {span, topZ}, {span, floorZ}};
                TurnedBlock block;
                block.floorZ = 1e300;
                block.topZ = -1e300;
                block.along0 = 1e300;
                for (int k = 0; k < 4; ++k) {
                    double p[3] = {0.0, 0.0, section[k][1]};
                    // The coordinate along the turned line is X for a swing about Y and Y for one
                    // about X. The third coordinate stays 0, since the turn does not change it.
                    p[axis == 1 ? 0 : 1] = section[k][0];
                    RotateAboutImportCentre(p);
                    block.corners[k][0] = p[axis == 1 ? 0 : 1];
                    block.corners[k][1] = p[2];
                    block.along0 = std::min(block.along0, block.corners[k][0]);
                    block.floorZ = std::min(block.floorZ, p[2]);
                    block.topZ = std::max(block.topZ, p[2]);
                }

                ResetWorkpieceGrid();
                ASSERT_EQ(LoadWorkpieceFile(path.c_str()), 1);
                const WorkpieceGrid& g = gWorkpieceGrid;
                EXPECT_NEAR(g.origin.z, block.floorZ, 1e-9);
                EXPECT_NEAR(g.topZ, block.topZ, 1e-9);
                // The turn leaves the count of points across the line as it was; only the count
                // along it follows the new extent.
                const int across = axis == 1 ? g.ny : g.nx;
                const int along = axis == 1 ? g.nx : g.ny;
                EXPECT_EQ(across, width);
                for (int k = 0; k < along; ++k) {
                    // The new grid starts at the lowest turned corner and keeps the pitch, so
                    // point k lies at along0 + k * pitch.
                    const double expected = block.Top(block.along0 + k * pitch);
                    for (int j = 0; j < across; ++j) {
                        // Cells are stored row by row along X: index = row * nx + column. Here k
                        // is the column for a swing about Y and the row for one about X.
                        const int cell = axis == 1 ? j * g.nx + k : k * g.nx + j;
                        EXPECT_NEAR(g.heights[cell], expected, 1e-4) << "k " << k << " j " << j;
                    }
                }
            }
        }
    }
}

TEST_F(ZozFileTest, SwingOfAZozAboutZIsNotLoaded) {
    DefineGrid(4, 4, 1.0, 0.0, 0.0, -1.0, 0.0);
    Sculpt();
    const GridCopy before = Capture();
    const std::string path = Path("z.zoz");
    ASSERT_EQ(SaveWorkpieceFile(path.c_str()), 1);
    // A height grid can be swung about X or Y only; a swing about Z is reported with its own
    // result and the workpiece is left untouched.
    SetSwing(2, 30.0, Vec3{});
    EXPECT_EQ(LoadWorkpieceFile(path.c_str()), kZozSwingAxisUnsupported);
    ExpectSameGrid(Capture(), before);
}

TEST_F(ZozFileTest, BrokenFilesAreRefusedByTheSwingLoadToo) {
    DefineGrid(5, 4, 1.0, 0.0, 0.0, -1.0, 0.0);
    Sculpt();
    const GridCopy before = Capture();
    const std::string path = Path("swing.zoz");
    ASSERT_EQ(SaveWorkpieceFile(path.c_str()), 1);
    Bytes b = ReadBytes(path);
    // One byte short: the swing path has to make the same length check as the plain load.
    b.pop_back();
    WriteBytes(path, b);
    SetSwing(1, 30.0, Vec3{});
    EXPECT_EQ(LoadWorkpieceFile(path.c_str()), kZozBrokenData);
    ExpectSameGrid(Capture(), before);

    // A turn that would make a grid beyond the limit is refused before the grid changes.
    b = ReadBytes(kFixtures + "flat_float_level2.zoz");
    // The block is 4 x 3 points at pitch 2 and now a million high. Turned by 90 degrees about Y,
    // the height lies along X and needs about 500000 columns in 3 rows, some 1.5 million cells
    // against a limit of 100000. The file itself has only 12, so the check must use the turned
    // size.
    Put<float>(b, 156, 1e6f);
    WriteBytes(path, b);
    SetSwing(1, 90.0, Vec3{});
    gZozLoadCellLimit = 100000;
    EXPECT_EQ(LoadWorkpieceFile(path.c_str()), kZozNoMemory);
    ExpectSameGrid(Capture(), before);
}

} // namespace
