// The command line's workpiece operations run by the velmor program with
// drawing off: a workpiece file is loaded, turned, offset or painted and
// saved; an operation that cannot be done ends the batch with code 255 and
// a line in the run log.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/ini_settings.h"
#include "tests/app/velmor_process.h"
#include "workpiece/grid_offset.h"
#include "workpiece/io/dmfz_file.h"
#include "workpiece/io/zoz_file.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

using velmor_process::Outcome;
using velmor_process::ReadFile;
using velmor_process::RunVelmor;
using velmor_process::WriteFile;

namespace fs = std::filesystem;

// A workpiece of 13 x 9 points at pitch 0.5 from (2, 1): floor -10, top 0,
// a block 3 high on its left part, the cells beside the block's wall painted.
constexpr int kNx = 13, kNy = 9;
constexpr double kPitch = 0.5;
constexpr int kWallCol = 4; // columns up to here carry the block

struct Grid {
    int nx = 0, ny = 0;
    double originX = 0, originY = 0, floorZ = 0, topZ = 0;
    std::vector<float> heights;
    std::vector<uint8_t> attributes;
    float At(int col, int row) const { return heights[size_t(row) * nx + col]; }
    uint8_t AttributeAt(int col, int row) const { return attributes[size_t(row) * nx + col]; }
};

Grid TakeGrid() {
    const WorkpieceGrid& g = gWorkpieceGrid;
    Grid grid;
    grid.nx = g.nx;
    grid.ny = g.ny;
    grid.originX = g.origin.x;
    grid.originY = g.origin.y;
    grid.floorZ = g.origin.z;
    grid.topZ = g.topZ;
    grid.heights.assign(g.heights, g.heights + g.cellCount);
    grid.attributes.assign(g.attributes, g.attributes + g.cellCount);
    return grid;
}

// Makes the workpiece in this process and writes it with its attributes.
void MakeWorkpiece(const std::string& path) {
    ResetWorkpieceGrid();
    ASSERT_EQ(DefineStockGrid(Vec3{2, 1, -10},
                              Vec3{2 + (kNx - 1) * kPitch, 1 + (kNy - 1) * kPitch, 0}, kPitch),
              1);
    WorkpieceGrid& g = gWorkpieceGrid;
    for (int row = 0; row < kNy; ++row)
        for (int col = 0; col < kNx; ++col) {
            g.heights[row * kNx + col] = col <= kWallCol ? 3.0f + 0.01f * row : 0.0f;
            g.attributes[row * kNx + col] =
                (col >= kWallCol && col <= kWallCol + 2) ? kAttrPaintMark : 0;
        }
    g.surfaceState = 2;
    g.topZ = 3.08;
    gIniSettings.saveLevel = 2;
    ASSERT_EQ(SaveWorkpieceFile(path.c_str()), 1);
}

Grid LoadGrid(const std::string& path) {
    ResetWorkpieceGrid();
    EXPECT_EQ(LoadWorkpieceFile(path.c_str()), 1) << path;
    return TakeGrid();
}

class WorkpieceEditE2eTest : public velmor_process::FolderTest {
  protected:
    void SetUp() override {
        FolderTest::SetUp();
        if (HasFatalFailure()) return;
        velmor_process::WriteSettingSet(
            folder,
            "[Table]\nTOOL_TABLE=tools.ttl\nCONTROLLER_TABLE=ctl.ctl\nMACHINE_TABLE=mach.mtl\n"
            "[OUTPUTdata]\nTarget_LOGdir=\n[DMFdata]\nSAVE_LEVEL=2\n"
            "[Define]\nPROGRESS BAR=NO\nSOUND=OFF\nthreadno=3\n");
        MakeWorkpiece(Path("work.zoz"));
        original = LoadGrid(Path("work.zoz"));
    }
    void TearDown() override {
        ResetWorkpieceGrid();
        gIniSettings = IniSettings{};
        FolderTest::TearDown();
    }
    Grid original;
};

TEST_F(WorkpieceEditE2eTest, AQuarterTurnTurnsTheSavedWorkpiece) {
    const Outcome out = RunVelmor(folder, {"work.zoz", "-XR1", "-O", "rot.zoz"});
    ASSERT_EQ(out.exitCode, 0) << out.errors << Log();
    const Grid turned = LoadGrid(Path("rot.zoz"));
    ASSERT_EQ(turned.nx, kNy);
    ASSERT_EQ(turned.ny, kNx);
    // +90 degrees: the old far Y edge becomes the new origin's X.
    EXPECT_DOUBLE_EQ(turned.originX, -(1 + (kNy - 1) * kPitch));
    EXPECT_DOUBLE_EQ(turned.originY, 2.0);
    for (int i = 0; i < kNy; ++i)
        for (int j = 0; j < kNx; ++j) {
            ASSERT_EQ(turned.At(kNy - 1 - i, j), original.At(j, i)) << j << "," << i;
            ASSERT_EQ(turned.AttributeAt(kNy - 1 - i, j), original.AttributeAt(j, i));
        }
}

TEST_F(WorkpieceEditE2eTest, TheNormalOffsetGrowsTheSavedWorkpiece) {
    const Outcome out = RunVelmor(folder, {"work.zoz", "-XON 1", "-O", "off.zoz"});
    ASSERT_EQ(out.exitCode, 0) << out.errors << Log();
    const Grid grown = LoadGrid(Path("off.zoz"));
    // The same ball offset of the original in this process.
    LoadGrid(Path("work.zoz"));
    gOffsetSettings.kind = kOffsetNormal;
    ASSERT_EQ(OffsetGridInPlace(gWorkpieceGrid.heights, 1.0f), 1);
    const Grid expected = TakeGrid();
    ResetGridOffset();
    ASSERT_EQ(grown.nx, kNx);
    EXPECT_EQ(std::memcmp(grown.heights.data(), expected.heights.data(), grown.heights.size() * 4),
              0);
    EXPECT_FLOAT_EQ(grown.At(kWallCol + 1, 0), 3.0f + std::sqrt(1.0f - 0.25f));
    EXPECT_FLOAT_EQ(grown.At(kNx - 1, 0), 1.0f);
    EXPECT_NEAR(grown.topZ, 4.08, 1e-6);
    for (uint8_t a : grown.attributes)
        ASSERT_EQ(a, 0);
}

TEST_F(WorkpieceEditE2eTest, TheDiscOffsetOfThePaintedCellsWidensTheBlockOverThem) {
    const Outcome out = RunVelmor(folder, {"work.zoz", "-XOH2", "0.5", "-O", "disc.zoz"});
    ASSERT_EQ(out.exitCode, 0) << out.errors << Log();
    const Grid widened = LoadGrid(Path("disc.zoz"));
    for (int row = 0; row < kNy; ++row) {
        // The painted cell beside the wall takes the block's height; the
        // unpainted cells and the painted ones a pitch further keep theirs.
        EXPECT_FLOAT_EQ(widened.At(kWallCol + 1, row), original.At(kWallCol, row));
        EXPECT_FLOAT_EQ(widened.At(kWallCol + 2, row), 0.0f);
        EXPECT_FLOAT_EQ(widened.At(kWallCol - 1, row), original.At(kWallCol - 1, row));
        EXPECT_EQ(widened.AttributeAt(kWallCol + 1, row), 0);
    }
}

TEST_F(WorkpieceEditE2eTest, PaintingMarksEveryCellOfTheSavedWorkpiece) {
    const Outcome out = RunVelmor(folder, {"work.zoz", "-XPP", "-O", "painted.zoz"});
    ASSERT_EQ(out.exitCode, 0) << out.errors << Log();
    const Grid painted = LoadGrid(Path("painted.zoz"));
    EXPECT_EQ(painted.heights, original.heights);
    for (uint8_t a : painted.attributes)
        ASSERT_EQ(a & kAttrPaintMark, kAttrPaintMark);
}

TEST_F(WorkpieceEditE2eTest, AnOperationThatCannotBeDoneEndsWithCode255AndALogLine) {
    struct Case {
        std::vector<std::string> args;
        const char* logged;
    };
    const Case cases[] = {
        {{"work.zoz", "-XAH", "model.zoz", "-O", "merged.zoz"}, "マージモデル"},
        {{"work.zoz", "-XR9", "-O", "bad.zoz"}, "被切削材の操作には"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        std::error_code error;
        fs::remove(Path("velmor.log"), error);
        const Outcome out = RunVelmor(folder, c.args);
        EXPECT_EQ(out.exitCode, 255) << out.errors;
        EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
        EXPECT_FALSE(fs::exists(Path(c.args[c.args.size() - 1])));
    }
}

} // namespace
