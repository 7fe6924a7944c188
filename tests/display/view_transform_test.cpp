// The view projection, its inverse, the azimuth sectors, the painter's order,
// the mesh step and the centring of the view.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "display/view_frame.h"
#include "settings/ini_settings.h"
#include "workpiece/display_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

class ViewTransformTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }
    static void ResetAll() {
        ResetWorkpieceGrid();
        ResetDisplayServices();
        ResetShellServices();
        ResetSettings();
    }

    // Centre at the world origin, 2 pixels per mm, screen centre (100, 50).
    static void SetView(float azimuth, float elevation, int perspective) {
        ViewState& v = gViewState;
        v.azimuthInput = azimuth;
        v.elevationInput = elevation;
        v.perspective = perspective;
        v.centre[0] = v.centre[1] = v.centre[2] = 0.0;
        v.scale = 2.0;
        v.screenOffsetX = 100.5;
        v.screenOffsetY = 50.5;
        v.eyeDistance = 30.0;
        SetViewAngles();
    }
};

struct ProjectionCase {
    const char* name;
    float azimuth, elevation;
    int perspective;
    double x, y, z;
    int expectX, expectY;
};

TEST_F(ViewTransformTest, ProjectsOnEveryBranch) {
    const ProjectionCase cases[] = {
        // Plan view: Z plays no part, the perspective switch neither.
        {"plan az 0", 0, 0, 1, 10, 5, 7, 120, 40},
        {"plan az 90", 90, 0, 1, 10, 5, 7, 90, 30},
        // Side view: screen Y from Z alone; -29.5 truncates toward zero.
        {"side az 0", 0, 90, 1, 0, -30, 40, 100, -29},
        {"side az 30", 30, 90, 1, 10, 5, 7, 112, 36},
        // Exact quarter azimuths stay parallel with perspective on.
        {"quarter 0", 0, 45, 1, 10, 5, 7, 120, 33},
        {"quarter 90", 90, 45, 1, 10, 5, 7, 90, 26},
        {"quarter 180", 180, 45, 1, 10, 5, 7, 80, 47},
        {"quarter 270", 270, 45, 1, 10, 5, 7, 110, 54},
        {"parallel", 30, 45, 0, 10, 5, 7, 112, 27},
        {"perspective", 30, 45, 1, 10, 5, 7, 112, 28},
        {"parallel far", 200, 60, 0, -8, 12, 30, 123, 7},
        // Near the eye the image grows; -120.8 truncates to -120.
        {"perspective near eye", 200, 60, 1, -8, 12, 30, 192, -120},
        // Behind the eye: the parallel image.
        {"behind the eye", 30, 45, 1, 0, -30, 40, 130, 30},
    };
    for (const ProjectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetView(c.azimuth, c.elevation, c.perspective);
        int16_t sx = 0, sy = 0;
        ProjectToScreen(c.x, c.y, c.z, &sx, &sy);
        EXPECT_EQ(sx, c.expectX);
        EXPECT_EQ(sy, c.expectY);
        int32_t ix = 0, iy = 0;
        ProjectToScreenInt(c.x, c.y, c.z, &ix, &iy);
        EXPECT_EQ(ix, c.expectX);
        EXPECT_EQ(iy, c.expectY);
    }
}

TEST_F(ViewTransformTest, SixteenBitPointsSaturateWhereFullWidthDoesNot) {
    SetView(0, 0, 0);
    struct {
        double x;
        int16_t narrow;
        int32_t wide;
    } const cases[] = {
        {20000.0, 32767, 40100},    // 40100.5
        {-20000.0, -32768, -39899}, // -39899.5
        {1e300, 32767, std::numeric_limits<int32_t>::max()},
        {-1e300, -32768, std::numeric_limits<int32_t>::min()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        int16_t sx = 0, sy = 0;
        ProjectToScreen(c.x, 0.0, 0.0, &sx, &sy);
        int32_t ix = 0, iy = 0;
        ProjectToScreenInt(c.x, 0.0, 0.0, &ix, &iy);
        EXPECT_EQ(sx, c.narrow);
        EXPECT_EQ(ix, c.wide);
        EXPECT_EQ(sy, 50);
        EXPECT_EQ(iy, 50);
    }
}

TEST_F(ViewTransformTest, ScreenToWorldInvertsTheParallelProjection) {
    gViewFrame = ViewFrame{10, 20, 201, 100}; // centre pixel (110, 70)
    SetView(30, 60, 0);
    gViewState.centre[0] = 5.0;
    gViewState.centre[1] = 6.0;
    gViewState.centre[2] = 7.0;
    gViewState.screenOffsetX = 110.5;
    gViewState.screenOffsetY = 70.5;

    double world[3] = {0, 0, 0};
    MapScreenToWorld(110, 70, world);
    EXPECT_DOUBLE_EQ(world[0], 5.0);
    EXPECT_DOUBLE_EQ(world[1], 6.0);
    EXPECT_DOUBLE_EQ(world[2], 7.0);

    const int pixels[][2] = {{150, 40}, {12, 119}, {200, 70}};
    for (const auto& p : pixels) {
        MapScreenToWorld(p[0], p[1], world);
        int16_t sx = 0, sy = 0;
        ProjectToScreen(world[0], world[1], world[2], &sx, &sy);
        EXPECT_EQ(sx, p[0]);
        EXPECT_EQ(sy, p[1]);
    }
}

TEST_F(ViewTransformTest, AzimuthSectors) {
    gWorkpieceGrid.nx = gWorkpieceGrid.ny = 10;
    gWorkpieceGrid.surfaceState = 1;
    const struct {
        float azimuth;
        int sector;
    } cases[] = {{0, 0},     {10, 1},      {44.9f, 1}, {45, 2},  {89.9f, 2}, {90, 3},
                 {90.1f, 4}, {135, 5},     {179, 5},   {180, 6}, {200, 7},   {225, 8},
                 {270, 9},   {270.5f, 10}, {315, 11},  {359, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.azimuth);
        gViewState.azimuthSector = -1;
        SetView(c.azimuth, 45, 1);
        EXPECT_EQ(gViewState.azimuthSector, c.sector);
    }
}

TEST_F(ViewTransformTest, AnglesWithoutWorkpieceLeaveSectorAndOrder) {
    gDisplayMesh.colDir = 7;
    SetView(100, 30, 1);
    EXPECT_EQ(gViewState.azimuthSector, 0);
    EXPECT_EQ(gDisplayMesh.colDir, 7);
    EXPECT_DOUBLE_EQ(gViewState.azimuth, 100.0);
    // The view vector points from the scene to the eye: up for any tilt below 90.
    EXPECT_GT(gViewState.viewVector[2], 0.0);
}

TEST_F(ViewTransformTest, PaintersOrderFollowsAzimuth) {
    gWorkpieceGrid.nx = 10;
    gWorkpieceGrid.ny = 8;
    UpdateDisplayStep(0);
    const struct {
        double azimuth;
        int colDir, colFirst, meshColFirst, rowDir, rowFirst, meshRowFirst;
    } cases[] = {
        {180.0, -1, 9, 8, 1, 0, 0}, {180.5, 1, 0, 0, 1, 0, 0}, {45.0, -1, 9, 8, -1, 7, 6},
        {90.0, -1, 9, 8, 1, 0, 0},  {270.0, 1, 0, 0, 1, 0, 0}, {300.0, 1, 0, 0, -1, 7, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.azimuth);
        gViewState.azimuth = c.azimuth;
        SetDrawOrder();
        const DisplayMesh& m = gDisplayMesh;
        EXPECT_EQ(m.colDir, c.colDir);
        EXPECT_EQ(m.colFirst, c.colFirst);
        EXPECT_EQ(m.colLast, c.colFirst == 0 ? 9 : 0);
        EXPECT_EQ(m.meshColFirst, c.meshColFirst);
        EXPECT_EQ(m.colStride, c.colDir);
        EXPECT_EQ(m.rowDir, c.rowDir);
        EXPECT_EQ(m.rowFirst, c.rowFirst);
        EXPECT_EQ(m.meshRowFirst, c.meshRowFirst);
        EXPECT_EQ(m.meshRowLast, c.meshRowFirst == 0 ? 6 : 0);
    }
}

TEST_F(ViewTransformTest, MeshStepAndCounts) {
    const struct {
        const char* name;
        int mode; // "OPTIMIZE DRAWING" state
        float dots;
        double scale;
        int nx, ny, thin;
        int step, meshCols, lastColWidth, meshRows, lastRowWidth;
    } cases[] = {
        {"step 3", 2, 3.0f, 0.9, 101, 101, 1, 3, 35, 1, 35, 1},
        {"step 5", 2, 3.0f, 0.54, 101, 51, 1, 5, 21, 5, 11, 5},
        {"no_old uses one dot", 1, 3.0f, 0.3, 101, 101, 1, 3, 35, 1, 35, 1},
        {"no thinning", 0, 3.0f, 0.01, 101, 101, 1, 1, 101, 1, 101, 1},
        {"full resolution", 2, 3.0f, 0.01, 101, 60, 0, 1, 101, 1, 60, 1},
        {"step cut to ny - 1", 2, 3.0f, 0.01, 10, 5, 1, 4, 4, 1, 2, 4},
        {"step cut to nx - 1", 2, 3.0f, 0.01, 4, 9, 1, 3, 2, 3, 4, 2},
        {"zero scale", 2, 3.0f, 0.0, 7, 7, 1, 6, 2, 6, 2, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gIniSettings.optimizeDrawingState = c.mode;
        gIniSettings.optimizeDots = c.dots;
        gWorkpieceGrid.pitch = 1.0;
        gWorkpieceGrid.nx = c.nx;
        gWorkpieceGrid.ny = c.ny;
        gViewState.scale = c.scale;
        UpdateDisplayStep(c.thin);
        const DisplayMesh& m = gDisplayMesh;
        EXPECT_EQ(m.step, c.step);
        EXPECT_EQ(m.meshCols, c.meshCols);
        EXPECT_EQ(m.lastColWidth, c.lastColWidth);
        EXPECT_EQ(m.meshRows, c.meshRows);
        EXPECT_EQ(m.lastRowWidth, c.lastRowWidth);
        EXPECT_EQ(m.meshCellsX, c.meshCols - 1);
        EXPECT_EQ(m.lastMeshCellX, c.meshCols - 2);
        EXPECT_EQ(m.meshRowsPlus2, c.meshRows + 2);
    }
}

TEST_F(ViewTransformTest, MeshStepWorksWithDrawingOff) {
    gRunState.noDisplay = 1;
    gWorkpieceGrid.pitch = 1.0;
    gWorkpieceGrid.nx = gWorkpieceGrid.ny = 101;
    gViewState.scale = 0.9;
    UpdateDisplayStep(1);
    EXPECT_EQ(gDisplayMesh.step, 3);
    EXPECT_EQ(gDisplayMesh.meshCols, 35);
}

TEST_F(ViewTransformTest, CentreOnGridPointTakesNearestCellHeight) {
    ASSERT_EQ(DefineStockGrid(Vec3{0, 0, 0}, Vec3{4, 3, 10}, 1.0), 1); // 5 x 4 points
    WorkpieceGrid& g = gWorkpieceGrid;
    for (int k = 0; k < g.cellCount; ++k)
        g.heights[k] = float(k);
    const struct {
        int col, row;
        double z;
    } cases[] = {{2, 1, 7}, {-3, 50, 15}, {9, -1, 4}, {9, 9, 19}, {0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.col << "," << c.row);
        CenterViewOnGridPoint(c.col, c.row);
        EXPECT_DOUBLE_EQ(gViewState.centre[0], c.col * 1.0);
        EXPECT_DOUBLE_EQ(gViewState.centre[1], c.row * 1.0);
        EXPECT_DOUBLE_EQ(gViewState.centre[2], c.z);
    }
}

TEST_F(ViewTransformTest, WorkpieceSetUpCentresViewAndSetsEyeAndBand) {
    ASSERT_EQ(DefineStockGrid(Vec3{10, 20, -5}, Vec3{30, 60, 15}, 1.0), 1); // 21 x 41 points
    EXPECT_DOUBLE_EQ(gViewState.centre[0], 10.5);
    EXPECT_DOUBLE_EQ(gViewState.centre[1], 20.5);
    EXPECT_DOUBLE_EQ(gViewState.centre[2], 5.0);
    EXPECT_DOUBLE_EQ(gViewState.eyeDistance, 410.0); // 20 * centre Y wins
    EXPECT_FLOAT_EQ(gIniSettings.discolorationLowerLevel, -5.0f);
    EXPECT_FLOAT_EQ(gIniSettings.discolorationUpperLevel, float(-5.0 + 20.0 * 2.0 / 3.0));
}

TEST_F(ViewTransformTest, TargetAreaCentresInGridCoordinates) {
    ASSERT_EQ(DefineStockGrid(Vec3{10, 20, -5}, Vec3{30, 60, 15}, 1.0), 1);
    gViewState.targetAreaOn = 1;
    const double area[6] = {12, 22, 0, 18, 30, 8};
    for (int i = 0; i < 6; ++i)
        gViewState.targetArea[i] = area[i];
    CenterViewOnStock();
    EXPECT_DOUBLE_EQ(gViewState.centre[0], 5.0);
    EXPECT_DOUBLE_EQ(gViewState.centre[1], 6.0);
    EXPECT_DOUBLE_EQ(gViewState.centre[2], 4.0);
}

TEST_F(ViewTransformTest, EyeDistanceTakesTheLargestBound) {
    const struct {
        double topZ, floorZ, cx, cy, eye;
    } cases[] = {
        {10, 0, 1, 1, 300},   // the minimum
        {100, 20, 1, 1, 800}, // ten times the stock height
        {10, 0, 40, 1, 800},  // twenty times centre X
        {10, 0, 1, 50, 1000}, // twenty times centre Y
    };
    for (const auto& c : cases) {
        gViewState.centre[0] = c.cx;
        gViewState.centre[1] = c.cy;
        SetEyeDistanceForStock(c.topZ, c.floorZ);
        EXPECT_DOUBLE_EQ(gViewState.eyeDistance, c.eye);
    }
}

TEST_F(ViewTransformTest, DiscolorationModeKeepsItsBand) {
    gIniSettings.discolorationMode = 1;
    gIniSettings.discolorationLowerLevel = 1.5f;
    gIniSettings.discolorationUpperLevel = 2.5f;
    ResetDiscolorationBand(0.0, 30.0);
    EXPECT_FLOAT_EQ(gIniSettings.discolorationLowerLevel, 1.5f);
    EXPECT_FLOAT_EQ(gIniSettings.discolorationUpperLevel, 2.5f);
    gIniSettings.discolorationMode = 0;
    ResetDiscolorationBand(0.0, 30.0);
    EXPECT_FLOAT_EQ(gIniSettings.discolorationLowerLevel, 0.0f);
    EXPECT_FLOAT_EQ(gIniSettings.discolorationUpperLevel, 20.0f);
}

TEST_F(ViewTransformTest, DrawingOffLeavesTheViewAlone) {
    ASSERT_EQ(DefineStockGrid(Vec3{0, 0, 0}, Vec3{4, 3, 10}, 1.0), 1);
    gRunState.noDisplay = 1;
    const ViewState before = gViewState;
    gDisplayMesh.colDir = 7;
    gViewState.azimuthInput = 123.0f;
    SetViewAngles();
    SetDrawOrder();
    CenterViewOnStock();
    CenterViewOnGridPoint(2, 2);
    EXPECT_DOUBLE_EQ(gViewState.azimuth, before.azimuth);
    EXPECT_DOUBLE_EQ(gViewState.centre[0], before.centre[0]);
    EXPECT_DOUBLE_EQ(gViewState.centre[1], before.centre[1]);
    EXPECT_DOUBLE_EQ(gViewState.centre[2], before.centre[2]);
    EXPECT_EQ(gDisplayMesh.colDir, 7);
}

} // namespace
