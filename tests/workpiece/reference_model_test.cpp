// The reference model: resampling, the merge rules, the marking by height and
// along the normal with its margins and keep rule, the spreads, the
// measurement table (in memory and from the reference file), and the loads
// of ZOZ and STL models with their refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "settings/ini_settings.h"
#include "workpiece/grid_offset.h"
#include "workpiece/io/dmfz_file.h"
#include "workpiece/io/zoz_file.h"
#include "workpiece/reference_model.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

namespace fs = std::filesystem;

class ReferenceModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetWorkpieceGrid();
        ResetReferenceModel();
        ResetGridOffset();
        gIniSettings = IniSettings{};
        gIniSettings.progressBar = 0;
        gRunState.noDisplay = 1;
        gMessageBoxLog = MessageBoxLog{};
        folder = fs::temp_directory_path() / ("velmor_ref_" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        ResetWorkpieceGrid();
        ResetReferenceModel();
        ResetGridOffset();
        gIniSettings = IniSettings{};
        gRunState = RunState{};
        gReferenceModelPath.clear();
        std::error_code error;
        fs::remove_all(folder, error);
    }
    // A grid of nx by ny points at the pitch from (x0, y0), floor -10, top 0.
    static void Grid(int nx, int ny, double pitch, double x0 = 0.0, double y0 = 0.0) {
        ASSERT_EQ(DefineStockGrid(Vec3{x0, y0, -10},
                                  Vec3{x0 + (nx - 1) * pitch, y0 + (ny - 1) * pitch, 0}, pitch),
                  1);
        gWorkpieceGrid.surfaceState = 2;
    }
    static float& H(int col, int row) {
        return gWorkpieceGrid.heights[row * gWorkpieceGrid.nx + col];
    }
    static uint8_t& A(int col, int row) {
        return gWorkpieceGrid.attributes[row * gWorkpieceGrid.nx + col];
    }
    static float& R(int col, int row) {
        return gWorkpieceGrid.referenceHeights[row * gWorkpieceGrid.nx + col];
    }
    static void Reference(float value) {
        ASSERT_EQ(AllocReferenceHeights(), 1);
        std::fill(gWorkpieceGrid.referenceHeights,
                  gWorkpieceGrid.referenceHeights + gWorkpieceGrid.cellCount, value);
    }
    static std::vector<int32_t> Mark() {
        std::vector<int32_t> flags(size_t(gWorkpieceGrid.cellCount), 7);
        EXPECT_EQ(MarkReferenceDifferences(nullptr, flags.data()), 1);
        return flags;
    }
    std::string Path(const std::string& name) const { return (folder / name).string(); }
    fs::path folder;
};

// A text STL of one horizontal square at height z over [x0, x1] x [y0, y1].
std::string SquareStl(double x0, double y0, double x1, double y1, double z) {
    char text[1024];
    std::snprintf(text, sizeof text,
                  "solid s\nfacet normal 0 0 1\nouter loop\nvertex %g %g %g\nvertex %g %g %g\n"
                  "vertex %g %g %g\nendloop\nendfacet\nfacet normal 0 0 1\nouter loop\n"
                  "vertex %g %g %g\nvertex %g %g %g\nvertex %g %g %g\nendloop\nendfacet\n"
                  "endsolid s\n",
                  x0, y0, z, x1, y0, z, x1, y1, z, x0, y0, z, x1, y1, z, x0, y1, z);
    return text;
}

void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST_F(ReferenceModelTest, ResamplingReproducesAPlaneAndLeavesNoHeightOutside) {
    // A plane z = 0.5 x - 0.25 y + 1 on 5 x 4 points at pitch 1 from (0, 0).
    const int sx = 5, sy = 4;
    std::vector<float> source(sx * sy);
    for (int j = 0; j < sy; ++j)
        for (int i = 0; i < sx; ++i)
            source[j * sx + i] = float(0.5 * i - 0.25 * j + 1.0);
    // Onto pitch 0.5 from (-0.5, 0.25): 11 x 7 points, the first and last
    // columns and the last row outside, a column on the source's last one.
    const int dx = 11, dy = 7;
    std::vector<float> destination(dx * dy, 5.0f);
    ResampleGrid(sx, sy, 0.0, 0.0, 1.0, source.data(), dx, dy, -0.5, 0.25, 0.5, destination.data());
    for (int j = 0; j < dy; ++j) {
        for (int i = 0; i < dx; ++i) {
            const double x = -0.5 + 0.5 * i, y = 0.25 + 0.5 * j;
            const float got = destination[j * dx + i];
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            if (x < 0.0 || x > 4.0 || y > 3.0)
                EXPECT_EQ(got, kNoModelHeight);
            else
                EXPECT_NEAR(got, 0.5 * x - 0.25 * y + 1.0, 1e-5);
        }
    }
    // A source point without height leaves its cells without one.
    source[1 * sx + 1] = kNoModelHeight;
    ResampleGrid(sx, sy, 0.0, 0.0, 1.0, source.data(), 1, 1, 0.5, 0.5, 1.0, destination.data());
    EXPECT_EQ(destination[0], kNoModelHeight);
}

TEST_F(ReferenceModelTest, TheMergeKindsFollowTheirRules) {
    struct Case {
        const char* what;
        int kind;
        float model;
        float expected;
    };
    const Case cases[] = {
        {"higher wins, model above", 1, 2.0f, 2.0f},
        {"higher wins, model below", 1, -3.0f, 0.0f},
        {"lower wins, model below", -1, -3.0f, -3.0f},
        {"lower wins, model below the floor", -1, -12.0f, 0.0f},
        {"lower wins, no model height", -1, kNoModelHeight, 0.0f},
        {"higher wins, no model height", 1, kNoModelHeight, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetWorkpieceGrid();
        Grid(3, 3, 1.0);
        A(1, 1) = 0x0E;
        gReferenceModel.mergeHeights.assign(9, 0.0f);
        gReferenceModel.mergeHeights[4] = c.model;
        ASSERT_EQ(MergeReferenceModel(c.kind), 1);
        EXPECT_FLOAT_EQ(H(1, 1), c.expected);
        EXPECT_EQ(A(1, 1), c.expected != 0.0f ? 0 : 0x0E);
        EXPECT_DOUBLE_EQ(gWorkpieceGrid.topZ, std::max(0.0, double(c.expected)));
        EXPECT_DOUBLE_EQ(gWorkpieceGrid.boxMax.z, gWorkpieceGrid.topZ);
    }
    // Merge heights of another size are refused.
    gReferenceModel.mergeHeights.assign(4, 9.0f);
    EXPECT_EQ(MergeReferenceModel(1), 0);
}

TEST_F(ReferenceModelTest, MarkingByHeightTakesTheMarginTheAreaAndTheKeepRule) {
    struct Case {
        const char* what;
        int area;
        float height;
        int keepSame; // the setting's value: 0 "YES"
        uint8_t before, after;
        int flagged;
    };
    const Case cases[] = {
        {"plus, 0.005 above: unmarked", 1, 0.005f, 1, kAttrPaintMark, 0, 0},
        {"plus, 0.005 above, kept", 1, 0.005f, 0, kAttrPaintMark, kAttrPaintMark, 0},
        {"plus, 0.02 above: marked", 1, 0.02f, 1, 0, kAttrPaintMark, 1},
        {"plus, 0.02 below: not marked", 1, -0.02f, 1, 0, 0, 0},
        {"minus, 0.02 below: marked", -1, -0.02f, 1, 0, kAttrPaintMark, 1},
        {"minus, 0.005 below: not marked", -1, -0.005f, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetWorkpieceGrid();
        Grid(3, 3, 1.0);
        Reference(0.0f);
        gIniSettings.differenceArea = c.area;
        gIniSettings.differenceKeepSameColour = c.keepSame;
        H(1, 1) = c.height;
        A(1, 1) = c.before;
        const std::vector<int32_t> flags = Mark();
        EXPECT_EQ(A(1, 1), c.after);
        EXPECT_EQ(flags[4], c.flagged);
        EXPECT_EQ(flags[0], 0); // cleared first
    }
    // A cell without a reference height is never marked.
    ResetWorkpieceGrid();
    Grid(3, 3, 1.0);
    Reference(kNoModelHeight);
    H(1, 1) = 5.0f;
    EXPECT_EQ(Mark()[4], 0);
    EXPECT_EQ(A(1, 1), 0);
}

TEST_F(ReferenceModelTest, APenDifferenceColourReplacesOnlyItsOwnColour) {
    Grid(3, 2, 1.0);
    Reference(0.0f);
    gIniSettings.differencePenColouring = 1;
    gIniSettings.differencePen = 5;
    H(0, 0) = 1.0f; // marked
    A(0, 0) = 0xB1; // bits 0, 4, 5, 7 kept
    A(1, 0) = 0x0A; // pen 5, no difference: loses it
    A(2, 0) = 0x04; // pen 2, no difference: keeps it
    Mark();
    EXPECT_EQ(A(0, 0), 0xB1 | 0x0A);
    EXPECT_EQ(A(1, 0), 0x00);
    EXPECT_EQ(A(2, 0), 0x04);
    EXPECT_EQ(gWorkpieceGrid.markLevel, 2);
}

TEST_F(ReferenceModelTest, MarkingAlongTheNormalComparesWithTheOffsetReference) {
    // A reference step: 0 on the left half, -2 on the right, pitch 0.1; the
    // workpiece follows it, and a band right of the wall stands 0.3 too high.
    const int nx = 41, ny = 3;
    Grid(nx, ny, 0.1);
    Reference(0.0f);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const float r = i <= 20 ? 0.0f : -2.0f;
            R(i, j) = r;
            H(i, j) = r + (i >= 21 && i <= 25 ? 0.3f : 0.0f);
        }
    gIniSettings.differenceDirection = 1;
    gIniSettings.differenceMargin = 0.25;
    gIniSettings.differenceArea = 1;
    // Along the normal, the grown reference stands 0.25 above the floor and
    // reaches 0.25 out from the wall's top edge (over the floor at x 2.1 and
    // 2.2 it rises to the wall): only the band's cells beyond that are marked.
    const std::vector<int32_t> flags = Mark();
    for (int i = 0; i < nx; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(flags[nx + i], (i >= 23 && i <= 25) ? 1 : 0);
    }
    // By height all five cells of the band are marked.
    gIniSettings.differenceDirection = 0;
    const std::vector<int32_t> byHeight = Mark();
    for (int i = 0; i < nx; ++i)
        EXPECT_EQ(byHeight[nx + i], (i >= 21 && i <= 25) ? 1 : 0) << i;
    // Shrunk along the normal for "MINUS", cells without height nowhere near
    // wins: the model's edge cells are compared like the others.
    gIniSettings.differenceDirection = 1;
    gIniSettings.differenceArea = -1;
    for (int j = 0; j < ny; ++j) {
        R(0, j) = kNoModelHeight;
        H(1, j) = -0.5f; // 0.5 below the reference beside the model's edge
    }
    const std::vector<int32_t> minus = Mark();
    EXPECT_EQ(minus[nx + 1], 1);
    EXPECT_EQ(minus[nx + 0], 0);
    EXPECT_EQ(minus[nx + 10], 0);
}

TEST_F(ReferenceModelTest, SpreadsReachTheCellsWithinTheSphere) {
    // Pitch 0.5, radius 1: a neighbour two cells away at the same height is
    // 1.0 away and marked; one at (2, 2) cells is 1.41 away and not.
    Grid(9, 9, 0.5);
    A(4, 4) = kAttrPaintMark;
    ASSERT_EQ(SpreadMarks(kSpreadPaint, 1.0), 1);
    EXPECT_EQ(A(6, 4) & kAttrPaintMark, kAttrPaintMark);
    EXPECT_EQ(A(4, 2) & kAttrPaintMark, kAttrPaintMark);
    EXPECT_EQ(A(6, 6) & kAttrPaintMark, 0);
    EXPECT_EQ(A(7, 4) & kAttrPaintMark, 0);
    // A neighbour 0.9 lower lies outside the sphere even next door.
    ResetWorkpieceGrid();
    Grid(9, 9, 0.5);
    H(5, 4) = -0.9f;
    std::vector<int32_t> flags(81, 0);
    flags[4 * 9 + 4] = 1;
    ASSERT_EQ(SpreadFlaggedCells(3, 1.0, flags.data()), 1);
    EXPECT_EQ(A(3, 4), kPenCodes[3]);
    EXPECT_EQ(A(5, 4), 0);
    // Pen 3 spreads from the cells of pen 3 only.
    ResetWorkpieceGrid();
    Grid(9, 9, 0.5);
    A(1, 1) = kPenCodes[3];
    A(7, 7) = kPenCodes[2];
    ASSERT_EQ(SpreadMarks(3, 0.5), 1);
    EXPECT_EQ(A(2, 1), kPenCodes[3]);
    EXPECT_EQ(A(7, 6), 0);
}

TEST_F(ReferenceModelTest, MeasurementsGiveTheDistancesOfTheGeometry) {
    // A reference plane at 0 with a pillar at (5, 5) rising to 10, pitch 1;
    // the workpiece a flat general surface whose height varies by case.
    struct Case {
        const char* what;
        int col, row;
        float height;
        int result;
        float difference, distance;
        double nearest[3];
    };
    const Case cases[] = {
        // 3 above the plane: the plane straight below is nearest.
        {"above the plane", 1, 1, 3.0f, 0, 3.0f, 3.0f, {1, 1, 0}},
        // 3 above the plane two cells from the pillar: the pillar, 2 away
        // across the level, is nearer than the plane.
        {"beside the pillar", 3, 5, 3.0f, 0, 3.0f, 2.0f, {5, 5, 3}},
        // Within one pitch: the difference itself.
        {"0.5 above", 1, 1, 0.5f, 0, 0.5f, 0.5f, {1, 1, 0}},
        {"0.5 below", 1, 1, -0.5f, 0, -0.5f, -0.5f, {1, 1, 0}},
        {"negligible", 1, 1, 1e-7f, 0, 0.0f, 0.0f, {1, 1, 0}},
        // 3 below the pillar's top at its foot: the plane one cell away
        // lies on the other side of the level.
        {"below the pillar", 5, 5, 7.0f, 0, -3.0f, -1.0f, {5, 4, 7}},
        {"outside the grid", -1, 0, 0.0f, 1, 0.0f, 99.0f, {99, 99, 99}},
        {"no reference height", 9, 9, 0.0f, 2, 0.0f, 99.0f, {99, 99, 99}},
    };
    Grid(10, 10, 1.0);
    Reference(0.0f);
    R(5, 5) = 10.0f;
    R(9, 9) = kNoModelHeight;
    // The same from the reference file, which has the workpiece's grid.
    std::vector<float> kept(gWorkpieceGrid.referenceHeights, gWorkpieceGrid.referenceHeights + 100);
    std::copy(kept.begin(), kept.end(), gWorkpieceGrid.heights);
    gIniSettings.saveLevel = 1;
    ASSERT_EQ(SaveWorkpieceFile(Path("ref.zoz").c_str()), 1);
    std::fill(gWorkpieceGrid.heights, gWorkpieceGrid.heights + 100, 0.0f);
    for (int fromFile = 0; fromFile < 2; ++fromFile) {
        if (fromFile) {
            FreeReferenceHeights();
            gReferenceModelPath = Path("ref.zoz");
        }
        for (const Case& c : cases) {
            if (fromFile && c.result == 2) continue; // the file has a height everywhere
            SCOPED_TRACE(testing::Message() << c.what << (fromFile ? " (file)" : ""));
            if (c.col >= 0) H(c.col, c.row) = c.height;
            float difference = 99.0f, distance = 99.0f;
            double reference[3] = {99, 99, 99}, nearest[3] = {99, 99, 99};
            EXPECT_EQ(
                MeasureAgainstReference(c.col, c.row, &difference, &distance, reference, nearest),
                c.result);
            EXPECT_NEAR(difference, c.difference, 1e-6);
            EXPECT_NEAR(distance, c.distance, 1e-6);
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(nearest[a], c.nearest[a], 1e-6) << a;
            if (c.col >= 0) H(c.col, c.row) = 0.0f;
        }
    }
}

TEST_F(ReferenceModelTest, AReferenceFileThatCannotBeReadMeasuresNothing) {
    Grid(10, 10, 1.0);
    H(3, 3) = 1.0f;
    gIniSettings.saveLevel = 1;
    ASSERT_EQ(SaveWorkpieceFile(Path("ref.zoz").c_str()), 1);
    // The rows are cut short; then a file of another grid.
    fs::resize_file(Path("ref.zoz"), 200);
    gReferenceModelPath = Path("ref.zoz");
    float difference = 99.0f, distance = 99.0f;
    double reference[3] = {99, 99, 99}, nearest[3] = {99, 99, 99};
    EXPECT_EQ(MeasureAgainstReference(2, 2, &difference, &distance, reference, nearest),
              kMeasureBrokenFile);
    ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
    EXPECT_EQ(gMessageBoxLog.shown[0].caption, "Broken Data?");
    EXPECT_EQ(difference, 99.0f);
    EXPECT_EQ(nearest[0], 99.0);
    ResetWorkpieceGrid();
    Grid(12, 10, 1.0);
    ASSERT_EQ(SaveWorkpieceFile(Path("other.zoz").c_str()), 1);
    ResetWorkpieceGrid();
    Grid(10, 10, 1.0);
    gReferenceModelPath = Path("other.zoz");
    EXPECT_EQ(MeasureAgainstReference(2, 2, &difference, &distance, reference, nearest), 3);
    EXPECT_EQ(distance, 99.0f);
}

TEST_F(ReferenceModelTest, ZozAndDmfzModelsLoadStraightOrResampled) {
    // The model: a plane z = 0.1 x on 21 x 11 points at pitch 0.5 from (0, 0).
    Grid(21, 11, 0.5);
    for (int j = 0; j < 11; ++j)
        for (int i = 0; i < 21; ++i)
            H(i, j) = float(0.05 * i);
    gIniSettings.saveLevel = 1;
    ASSERT_EQ(SaveWorkpieceFile(Path("model.zoz").c_str()), 1);
    // The same grid: read straight, every cell as saved.
    std::fill(gWorkpieceGrid.heights, gWorkpieceGrid.heights + 231, -1.0f);
    ASSERT_EQ(LoadReferenceModel(0, Path("model.zoz").c_str()), 1);
    EXPECT_EQ(gReferenceModel.fileKind, kModelKindZoz);
    EXPECT_FLOAT_EQ(R(20, 10), 1.0f);
    // The same file compressed, under a ".DMFZ" name.
    ASSERT_EQ(CompressFile(Path("model.zoz").c_str(), Path("model.dmfz").c_str()), 1);
    std::fill(gWorkpieceGrid.referenceHeights, gWorkpieceGrid.referenceHeights + 231, 0.0f);
    ASSERT_EQ(LoadReferenceModel(0, Path("model.dmfz").c_str()), 1);
    EXPECT_FLOAT_EQ(R(20, 10), 1.0f);
    // Another pitch and origin: resampled, without height beyond the model.
    ResetWorkpieceGrid();
    Grid(30, 15, 0.4, 1.0, 1.0);
    ASSERT_EQ(LoadReferenceModel(0, Path("model.zoz").c_str()), 1);
    for (int i = 0; i < 30; ++i) {
        const double x = 1.0 + 0.4 * i;
        if (x <= 10.0 + 1e-9)
            EXPECT_NEAR(R(i, 3), 0.1 * x, 1e-5) << i;
        else
            EXPECT_EQ(R(i, 3), kNoModelHeight) << i;
    }
    EXPECT_NEAR(R(0, 10), 0.1, 1e-5);    // y 5.0: the model's last row
    EXPECT_EQ(R(0, 11), kNoModelHeight); // y 5.4: beyond it
}

TEST_F(ReferenceModelTest, ModelsThatCannotBeUsedLeaveTheReferenceAsItWas) {
    Grid(5, 5, 1.0);
    Reference(2.0f);
    gIniSettings.saveLevel = 1;
    // A model far from the grid, a broken ZOZ, a missing file, an STL
    // without facets and a name no format claims.
    ResetWorkpieceGrid();
    Grid(5, 5, 1.0, 100.0, 100.0);
    ASSERT_EQ(SaveWorkpieceFile(Path("far.zoz").c_str()), 1);
    ASSERT_EQ(SaveWorkpieceFile(Path("broken.zoz").c_str()), 1);
    fs::resize_file(Path("broken.zoz"), 170);
    Write(Path("empty.stl"), "solid e\nfacet normal 0 0 1\nendfacet\nendsolid e\n");
    ResetWorkpieceGrid();
    Grid(5, 5, 1.0);
    Reference(2.0f);
    struct Case {
        const char* name;
        const char* caption; // nullptr: no message
    };
    const Case cases[] = {{"far.zoz", "Basic Model"},
                          {"broken.zoz", "Broken Data?"},
                          {"missing.zoz", "Basic Model"},
                          {"empty.stl", "Basic Model"},
                          {"model.xyz", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gMessageBoxLog = MessageBoxLog{};
        EXPECT_EQ(LoadReferenceModel(0, Path(c.name).c_str()), 0);
        if (c.caption) {
            ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
            EXPECT_EQ(gMessageBoxLog.shown[0].caption, c.caption);
        } else {
            EXPECT_TRUE(gMessageBoxLog.shown.empty());
        }
        EXPECT_FLOAT_EQ(R(2, 2), 2.0f);
    }
}

TEST_F(ReferenceModelTest, StlModelsHaveNoHeightOutsideUnlessAHigherWinsMerge) {
    // The square at 3 over [0.5, 3.5] x [0.5, 2.5] on a grid of 6 x 6 at pitch 1.
    Write(Path("square.stl"), SquareStl(0.5, 0.5, 3.5, 2.5, 3));
    Grid(6, 6, 1.0);
    for (int kind : {1, 0}) {
        SCOPED_TRACE(kind);
        gReferenceModel.mergeKind = kind; // the reference ignores it
        ASSERT_EQ(LoadReferenceModel(0, Path("square.stl").c_str()), 1);
        EXPECT_FLOAT_EQ(R(2, 2), 3.0f);
        EXPECT_EQ(R(5, 5), kNoModelHeight);
    }
    // The merge model: the floor outside when the higher wins, none when the
    // lower wins; merged, the square's heights fill the workpiece.
    gReferenceModel.mergeMode = 1;
    gReferenceModel.mergeKind = 1;
    ASSERT_EQ(LoadReferenceModel(0, Path("square.stl").c_str()), 1);
    EXPECT_FLOAT_EQ(gReferenceModel.mergeHeights[35], -10.0f);
    ASSERT_EQ(MergeReferenceModel(1), 1);
    EXPECT_FLOAT_EQ(H(2, 2), 3.0f);
    EXPECT_FLOAT_EQ(H(5, 5), 0.0f);
    EXPECT_DOUBLE_EQ(gWorkpieceGrid.topZ, 3.0);
    gReferenceModel.mergeKind = -1;
    ASSERT_EQ(LoadReferenceModel(0, Path("square.stl").c_str()), 1);
    EXPECT_EQ(gReferenceModel.mergeHeights[35], kNoModelHeight);
}

} // namespace
