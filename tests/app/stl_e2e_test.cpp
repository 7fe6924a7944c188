// Batch runs of the velmor program with STL and VRML files: an STL model
// machined into a ZOZ workpiece, a workpiece converted to STL and VRML and
// read back, and the runs that cannot do their work ending with exit code
// 255, a run-log line and no output file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/ini_settings.h"
#include "tests/app/velmor_process.h"
#include "workpiece/io/dmfz_file.h"
#include "workpiece/io/stl_file.h"
#include "workpiece/io/zoz_file.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

using velmor_process::Outcome;
using velmor_process::ReadFile;
using velmor_process::RunVelmor;
using velmor_process::WriteFile;

namespace fs = std::filesystem;

// A flat end mill of diameter 4 plunges 2 mm at (5, 10) and cuts along X to (15, 10).
const char kSlotProgram[] =
    "%\nT1 M06\nG90 G00 X5. Y10. Z5.\nG01 Z-2. F500\nX15.\nG00 Z5.\nM30\n%\n";

// The tests compare grids cell by cell, so PITCH(WORK) here and the workPitch that SetUp gives
// this process must stay equal.
const char kIni[] =
    "[Table]\nTOOL_TABLE=tools.ttl\nCONTROLLER_TABLE=ctl.ctl\nMACHINE_TABLE=mach.mtl\n"
    "[OUTPUTdata]\nTarget_LOGdir=\nTarget_LENGTHdir=\n"
    "[Optimize]\nOPT-NC=NO\nCUT-DATA=NO\n"
    "[Define]\nPITCH(WORK)=0.5\nPITCH(MOVE)=0.25\nCONTROL POINT=(0,0,50)\n"
    "PROGRESS BAR=NO\nSOUND=OFF\nthreadnc=1\n";

// A binary STL of the box from (0, 0, -10) to (20, 20, 0): its top and bottom.
std::string BlockStl() {
    // Each row is a normal followed by three corners, 12 floats or 48 bytes. The corners of the
    // bottom pair run the other way round, so that their winding agrees with the downward normal.
    // There are no side walls.
    const float facets[4][12] = {{0, 0, 1, 0, 0, 0, 20, 0, 0, 20, 20, 0},
                                 {0, 0, 1, 0, 0, 0, 20, 20, 0, 0, 20, 0},
                                 {0, 0, -1, 0, 0, -10, 20, 20, -10, 20, 0, -10},
                                 {0, 0, -1, 0, 0, -10, 0, 20, -10, 20, 20, -10}};
    // Binary STL has an 80-byte header, a 4-byte facet count and 50 bytes per facet, here 284
    // bytes. The zero fill supplies the blank header and the two attribute bytes that end each
    // facet, which the 48-byte copies below leave alone.
    std::string s(84 + 50 * 4, '\0');
    const uint32_t count = 4;
    std::memcpy(s.data() + 80, &count, 4);
    for (size_t k = 0; k < 4; ++k)
        std::memcpy(s.data() + 84 + 50 * k, facets[k], sizeof facets[k]);
    return s;
}

class StlE2eTest : public velmor_process::FolderTest {
  protected:
    void SetUp() override {
        FolderTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the writes below would go on without a usable folder.
        if (HasFatalFailure()) return;
        velmor_process::WriteSettingSet(folder, kIni);
        WriteFile(Path("slot.nc"), kSlotProgram);
        // The grid and settings are globals of the test process, separate from those of the velmor
        // it starts. They are reset for each test, and the values below are set after the resets
        // so that these can't overwrite them.
        ResetWorkpieceGrid();
        ResetSettings();
        ResetStlImport();
        gRunState.noDisplay = 1;
        gIniSettings.progressBar = 0;
        gIniSettings.workPitch = 0.5;
    }
    void TearDown() override {
        FolderTest::TearDown();
        ResetWorkpieceGrid();
    }
    // Height at the grid node nearest to (x, y), rows running along X. With origin 0, pitch 0.5
    // and nx 41, (3.5, 10) gives i = 7, j = 20 and index 827. The point must lie within the loaded
    // grid.
    float At(double x, double y) const {
        const WorkpieceGrid& g = gWorkpieceGrid;
        const int i = int(std::lround((x - g.origin.x) / g.pitch));
        const int j = int(std::lround((y - g.origin.y) / g.pitch));
        return g.heights[size_t(j) * size_t(g.nx) + size_t(i)];
    }
    // A machined workpiece file: the stock with a step and a slope.
    std::vector<float> WriteWork(const std::string& name) {
        // EXPECT is used because a fatal ASSERT can't stand in a function that returns a value.
        EXPECT_EQ(DefineStockGrid(Vec3{0, 0, -10}, Vec3{10, 8, 0}, 0.5), 1);
        WorkpieceGrid& g = gWorkpieceGrid;
        for (int j = 0; j < g.ny; ++j)
            for (int i = 0; i < g.nx; ++i)
                g.heights[j * g.nx + i] = i < 6 ? -3.0f : float(-0.25 * (i - 6));
        g.surfaceState = 2;
        EXPECT_EQ(SaveWorkpieceFile(Path(name).c_str()), 1);
        // The copy has to be taken before the reset, since reading a file back later fills the
        // same global grid.
        std::vector<float> heights(g.heights, g.heights + g.cellCount);
        ResetWorkpieceGrid();
        return heights;
    }
};

TEST_F(StlE2eTest, AnStlModelIsMachinedIntoAWorkpiece) {
    WriteFile(Path("part.stl"), BlockStl());
    const Outcome out = RunVelmor(folder, {"-X6", "part.stl", "slot.nc", "-O", "out.zoz"});
    ASSERT_EQ(out.exitCode, 0) << out.errors << Log();
    ASSERT_EQ(LoadWorkpieceFile(Path("out.zoz").c_str()), 1);
    // 20 mm at pitch 0.5 is 40 steps, so 41 nodes with both edges counted.
    EXPECT_EQ(gWorkpieceGrid.nx, 41);
    EXPECT_EQ(gWorkpieceGrid.ny, 41);
    EXPECT_DOUBLE_EQ(gWorkpieceGrid.origin.z, -10.0);
    EXPECT_NEAR(At(10.0, 10.0), -2.0f, 1e-4);
    // This point is 1.5 mm from the plunge centre (5, 10), inside the tool radius of 2. The next
    // one is 2.5 mm off the centre line and stays uncut.
    EXPECT_NEAR(At(3.5, 10.0), -2.0f, 1e-4);
    EXPECT_NEAR(At(10.0, 12.5), 0.0f, 1e-4);
    EXPECT_NEAR(At(0.0, 0.0), 0.0f, 1e-4);
}

TEST_F(StlE2eTest, AWorkpieceIsConvertedToStlAndVrml) {
    const std::vector<float> work = WriteWork("work.zoz");
    // The text after the comma in output is an option and not part of the file name, hence the
    // separate file field.
    const struct {
        const char* output;
        const char* file;
        const char* starts;
        bool stl;
    } cases[] = {
        {"out.stl", "out.stl", "solid\n", true},
        {"bin.stl,b", "bin.stl", "bin.stl ", true},
        {"big.stl,b2", "big.stl", "big.stl ", true},
        {"out.wrl", "out.wrl", "#VRML V2.0 utf8\n", false},
        {"grid.wrl,z", "grid.wrl", "#VRML V2.0 utf8\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const Outcome out = RunVelmor(folder, {"-D", "work.zoz", "-O", c.output});
        ASSERT_EQ(out.exitCode, 0) << out.errors << Log();
        const std::string written = ReadFile(Path(c.file));
        ASSERT_EQ(written.rfind(c.starts, 0), 0u) << written.substr(0, 40);
        if (!c.stl) continue;
        // Read back at the same pitch: the same heights.
        ASSERT_EQ(LoadStlWorkpiece(0, 2, Path(c.file).c_str()), 1);
        // This must be fatal, because the loop below indexes the grid by the size of work.
        ASSERT_EQ(size_t(gWorkpieceGrid.cellCount), work.size());
        for (size_t k = 0; k < work.size(); ++k)
            ASSERT_NEAR(gWorkpieceGrid.heights[k], work[k], 1e-4) << k;
    }
    // The z option writes the surface as a height grid, while the plain form writes faces.
    EXPECT_NE(ReadFile(Path("grid.wrl")).find("ElevationGrid"), std::string::npos);
    EXPECT_NE(ReadFile(Path("out.wrl")).find("IndexedFaceSet"), std::string::npos);
}

TEST_F(StlE2eTest, RunsThatCannotDoTheirWorkEndWith255AndALogLine) {
    WriteWork("work.zoz");
    WriteFile(Path("broken.stl"),
              "solid broken\nfacet normal 0 0 1\nouter loop\nvertex 0 0 -nan\n");
    const struct {
        std::vector<std::string> args;
        const char* output; // must not exist afterwards
        const char* logged;
    } cases[] = {
        {{"-X6", "broken.stl", "slot.nc", "-O", "out.zoz"}, "out.zoz", "broken.stl"},
        {{"-D", "broken.stl", "-O", "out.zoz"}, "out.zoz", "broken.stl"},
        {{"-D", "work.zoz", "-O", "missing/out.stl"}, "missing/out.stl", "フォルダがありません"},
        {{"-D", "work.zoz", "-O", "missing/out.wrl,z"}, "missing/out.wrl", "フォルダがありません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args.back());
        // The log of the previous case is removed, or its line could satisfy the search for this
        // one.
        fs::remove(Path("velmor.log"));
        const Outcome out = RunVelmor(folder, c.args);
        EXPECT_EQ(out.exitCode, 255) << out.errors << Log();
        EXPECT_FALSE(fs::exists(Path(c.output)));
        EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
    }
}

} // namespace
