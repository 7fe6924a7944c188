// The view projection, its inverse, the azimuth sectors, the painter's order,
// the mesh step and the centring of the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "display/view_frame.h"
#include "display/view_transform.h"
#include "settings/ini_settings.h"
#include "workpiece/display_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

// Checks the view code through the global state it shares: a test fills globals such as
// gViewState, gWorkpieceGrid and gIniSettings, calls a function and compares what lands in those
// globals or in the output arguments. Because that state outlives a test, the fixture resets it
// before and after. SetView gives a known projection and ends with SetViewAngles, which turns the
// angle inputs into the values the projection uses. Tests that need a grid fill its counts by hand
// or let DefineStockGrid build a stock. UpdateDisplayStep runs before the draw order and the
// visible window are checked, since both are expressed in the mesh counts it sets.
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
        // The extra half pixel makes the later truncation act as rounding to the nearest pixel: a
        // point that falls on the centre gives 100.5 and lands on 100.
        v.screenOffsetX = 100.5;
        v.screenOffsetY = 50.5;
        v.eyeDistance = 30.0;
        // Has to come last: azimuthInput and elevationInput are mere inputs until this call
        // derives the working angles from them.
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

// Expected pixels can be traced by hand. Azimuth turns X and Y into x' = x cos - y sin and y' = x
// sin + y cos, and screen Y falls as the point rises. For "quarter 0" the rise is 2 * (5 + 7) *
// 0.7071 = 16.97, so 50.5 - 16.97 = 33.53 gives 33. With perspective on, the offset from the
// screen centre is multiplied by 30 / (30 - d), where d is the point's distance towards the eye:
// "perspective near eye" has d = 22.4, a factor of about 3.9.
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
        // Both entry points must agree while the result fits 16 bits; the next test covers where
        // they part.
        int32_t ix = 0, iy = 0;
        ProjectToScreenInt(c.x, c.y, c.z, &ix, &iy);
        EXPECT_EQ(ix, c.expectX);
        EXPECT_EQ(iy, c.expectY);
    }
}

// The 16-bit projection clamps to its range instead of wrapping, so a far point stays on its own
// side of the screen: 20000 * 2 + 100.5 = 40100.5 becomes 32767 there and 40100 in the wide form.
// At 1e300 even the wide form clamps, to the int32_t limits.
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
        // Screen Y stays at the truncated centre, 50.5 to 50, which shows that clamping X does not
        // disturb the other axis.
        EXPECT_EQ(sy, 50);
        EXPECT_EQ(iy, 50);
    }
}

// Maps a pixel to the world and projects it back. Perspective is off because the inverse undoes
// the parallel image. The centre pixel comes from integer halves of the view size, 10 + 201 / 2 =
// 110 and 20 + 100 / 2 = 70, and must return the view centre exactly.
TEST_F(ViewTransformTest, ScreenToWorldInvertsTheParallelProjection) {
    gViewFrame.viewLeft = 10; // centre pixel (110, 70)
    gViewFrame.viewTop = 20;
    gViewFrame.viewWidth = 201;
    gViewFrame.viewHeight = 100;
    SetView(30, 60, 0);
    gViewState.centre[0] = 5.0;
    gViewState.centre[1] = 6.0;
    gViewState.centre[2] = 7.0;
    // The offsets must match the centre pixel of gViewFrame plus a half. The half also puts a
    // mapped pixel back in the middle of its truncation interval, so small rounding errors cannot
    // move it to a neighbour.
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

// The twelve sectors give an exact quarter turn a number of its own (0, 3, 6, 9) and split the
// open quarter after it at 45 degrees, with the split angle going to the upper half. So 180 is 6,
// 200 is 7 and 225 is 8.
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
        // An impossible sector is planted first, so that a value left by the previous case cannot
        // pass for a computed one.
        gViewState.azimuthSector = -1;
        SetView(c.azimuth, 45, 1);
        EXPECT_EQ(gViewState.azimuthSector, c.sector);
    }
}

// With no grid set up, the angles are still taken over but the sector and the draw order stay as
// they were. The 7 is a marker no real direction could produce, since directions are 1 or -1.
TEST_F(ViewTransformTest, AnglesWithoutWorkpieceLeaveSectorAndOrder) {
    gDisplayMesh.colDir = 7;
    SetView(100, 30, 1);
    EXPECT_EQ(gViewState.azimuthSector, 0);
    EXPECT_EQ(gDisplayMesh.colDir, 7);
    EXPECT_DOUBLE_EQ(gViewState.azimuth, 100.0);
    // The view vector points from the scene to the eye: up for any tilt below 90.
    EXPECT_GT(gViewState.viewVector[2], 0.0);
}

// Columns run downwards for azimuths up to and including 180 and upwards above it; rows run
// upwards from 90 to 270 inclusive and downwards outside. At 90 the world X axis points away from
// the viewer, so the highest column is farthest and is drawn first. Ten points make nine cells,
// hence a first point of 9 but a first mesh cell of 8.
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
        // Written straight to the working angle, past SetViewAngles, so that SetDrawOrder is
        // tested alone.
        gViewState.azimuth = c.azimuth;
        SetDrawOrder();
        const DisplayMesh& m = gDisplayMesh;
        EXPECT_EQ(m.colDir, c.colDir);
        EXPECT_EQ(m.colFirst, c.colFirst);
        EXPECT_EQ(m.colLast, c.colFirst == 0 ? 9 : 0);
        EXPECT_EQ(m.meshColFirst, c.meshColFirst);
        // The stride equals the direction here because UpdateDisplayStep(0) left the mesh at step
        // 1.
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
        // A mesh of n lines has n - 1 cells, numbered from 0, so the last cell is n - 2.
        EXPECT_EQ(m.meshCellsX, c.meshCols - 1);
        EXPECT_EQ(m.lastMeshCellX, c.meshCols - 2);
        EXPECT_EQ(m.meshRowsPlus2, c.meshRows + 2);
    }
}

// Unlike the angle, order and centring functions, the mesh step is still computed when display is
// off. The dot count and drawing mode are not set here, so the expected 3 rests on the defaults
// that ResetSettings restores.
TEST_F(ViewTransformTest, MeshStepWorksWithDrawingOff) {
    gRunState.noDisplay = 1;
    gWorkpieceGrid.pitch = 1.0;
    gWorkpieceGrid.nx = gWorkpieceGrid.ny = 101;
    gViewState.scale = 0.9;
    UpdateDisplayStep(1);
    EXPECT_EQ(gDisplayMesh.step, 3);
    EXPECT_EQ(gDisplayMesh.meshCols, 35);
}

// Heights are stored row by row, index = row * 5 + col, and filled with their own index so that
// the result names the cell that was read. A point off the grid keeps its X and Y but takes the
// height of the clamped cell: (-3, 50) reads column 0, row 3, which is 15.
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

// Defining the stock must do all of this without further calls. Centre X and Y are half the point
// count times the pitch, 21 / 2 = 10.5, measured from the grid corner, while Z is the middle of
// the world heights -5 and 15. The colour band starts at the floor and ends two thirds of the way
// up, at about 8.33.
TEST_F(ViewTransformTest, WorkpieceSetUpCentresViewAndSetsEyeAndBand) {
    ASSERT_EQ(DefineStockGrid(Vec3{10, 20, -5}, Vec3{30, 60, 15}, 1.0), 1); // 21 x 41 points
    EXPECT_DOUBLE_EQ(gViewState.centre[0], 10.5);
    EXPECT_DOUBLE_EQ(gViewState.centre[1], 20.5);
    EXPECT_DOUBLE_EQ(gViewState.centre[2], 5.0);
    EXPECT_DOUBLE_EQ(gViewState.eyeDistance, 410.0); // 20 * centre Y wins
    EXPECT_FLOAT_EQ(gIniSettings.discolorationLowerLevel, -5.0f);
    EXPECT_FLOAT_EQ(gIniSettings.discolorationUpperLevel, float(-5.0 + 20.0 * 2.0 / 3.0));
}

// X and Y of the area are moved to the grid corner, (12 + 18) / 2 - 10 = 5 and (22 + 30) / 2 - 20
// = 6. Z is not moved: the middle of 0 and 8 stays 4 although the stock floor lies at -5.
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

// The four bounds compete and the largest wins; the rows let a different one win in turn. In the
// second row (100 - 20) * 10 = 800 beats the minimum of 300 and the centre terms of 20.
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

// While the discolouration mode is on, the band belongs to the user and a reset must not touch it.
// With the mode off the same call overwrites it, from the floor 0 to 30 * 2 / 3 = 20.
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

// The stock is defined while display is still on, so that the view holds real values. With display
// off, the four calls must leave azimuth, centre and draw order untouched, although a new azimuth
// input is waiting.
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

// The scale is chosen so that the tighter side fills 0.9 of the view, here 360 of 400 or 270 of
// 300 pixels. In plan the 100 x 50 stock needs 3.6 across and 5.4 down; the smaller scale is
// taken, giving about 360 x 180.
TEST_F(ViewTransformTest, FitFillsNineTenthsOfTheView) {
    ASSERT_EQ(DefineStockGrid(Vec3{10, 20, -5}, Vec3{110, 70, 15}, 1.0), 1); // 100 x 50 x 20
    gViewFrame.viewWidth = 400;
    gViewFrame.viewHeight = 300;
    struct {
        const char* name;
        float azimuth, elevation;
        int targetArea;
    } const cases[] = {
        {"plan", 0, 0, 0}, {"oblique", 315, 45, 0}, {"side", 30, 90, 0}, {"target area", 0, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Called again for each case because the previous fit has changed the scale, and with
        // perspective off so that the measured extent is proportional to it.
        SetView(c.azimuth, c.elevation, 0);
        gViewState.targetAreaOn = c.targetArea;
        const double area[6] = {10, 20, -5, 30, 30, 0}; // 20 x 10 in plan
        for (int i = 0; i < 6; ++i)
            gViewState.targetArea[i] = area[i];
        ASSERT_EQ(FitViewToStock(), 1);
        // The box's screen extent at the new scale: one side at 0.9 of the
        // view, the other within it.
        const double lo[3] = {0.0, 0.0, -5.0};
        const double hi[3] = {c.targetArea ? 20.0 : 100.0, c.targetArea ? 10.0 : 50.0,
                              c.targetArea ? 0.0 : 15.0};
        int minX = 1 << 30, maxX = -(1 << 30), minY = minX, maxY = maxX;
        // The bits of k pick the low or high bound per axis, which visits the eight corners: k = 5
        // takes high X, low Y and high Z.
        for (int k = 0; k < 8; ++k) {
            int32_t sx = 0, sy = 0;
            ProjectToScreenInt(k & 1 ? hi[0] : lo[0], k & 2 ? hi[1] : lo[1], k & 4 ? hi[2] : lo[2],
                               &sx, &sy);
            minX = std::min<int>(minX, sx), maxX = std::max<int>(maxX, sx);
            minY = std::min<int>(minY, sy), maxY = std::max<int>(maxY, sy);
        }
        const double w = maxX - minX, h = maxY - minY;
        // The fit measures whole pixels at scale 1: within 2 % of 0.9.
        EXPECT_LE(w, 0.9 * 400 * 1.02);
        EXPECT_LE(h, 0.9 * 300 * 1.02);
        // One side has to reach its target; without this check a far too small scale would also
        // pass the two upper limits above.
        EXPECT_TRUE(std::abs(w - 360) <= 7 || std::abs(h - 270) <= 6) << w << " x " << h;
    }
    // The mesh step follows the new scale.
    EXPECT_GE(gDisplayMesh.meshCols, 2);
}

// Seen from above, the box has no width or height. The fit counts such an extent as one pixel,
// which avoids a division by zero; 0.9 * 100 = 90 would suit the width, but the smaller 72 is
// taken.
TEST_F(ViewTransformTest, FitOfABoxSeenAsAPointStaysFinite) {
    ASSERT_EQ(DefineStockGrid(Vec3{0, 0, 0}, Vec3{1, 1, 1}, 1.0), 1);
    gViewFrame.viewWidth = 100;
    gViewFrame.viewHeight = 80;
    SetView(0, 0, 0);
    gWorkpieceGrid.gridMax[0] = gWorkpieceGrid.origin.x; // a box of no size
    gWorkpieceGrid.gridMax[1] = gWorkpieceGrid.origin.y;
    FitViewToStock();
    EXPECT_DOUBLE_EQ(gViewState.scale, 72.0); // 0.9 * 80 / 1: the height wins
}

// The window starts one cell before the lowest visible line and is held inside the mesh. At step
// 5, columns 10 to 40 become 10 / 5 - 1 = 1 and 40 / 5 = 8; in "low edge 1" 100 / 5 = 20 is cut to
// the last cell, 19. First and last swap when the draw order runs downwards, as at azimuth 45.
TEST_F(ViewTransformTest, VisibleWindowFromTheVisibleBounds) {
    gWorkpieceGrid.nx = 101;
    gWorkpieceGrid.ny = 51;
    gIniSettings.optimizeDrawingState = 0;
    UpdateDisplayStep(0);
    const struct {
        const char* name;
        int step; // 0: full resolution
        double azimuth;
        int minCol, maxCol, minRow, maxRow;
        int colFirst, colLast, rowFirst, rowLast;
    } cases[] = {
        {"all, ascending", 0, 200, 0, 100, 0, 50, 0, 99, 0, 49},
        {"all, descending", 0, 45, 0, 100, 0, 50, 99, 0, 49, 0},
        {"inner part", 0, 200, 10, 40, 5, 20, 9, 40, 4, 20},
        {"inner part, step 5", 5, 200, 10, 40, 5, 20, 1, 8, 0, 4},
        {"low edge 1", 5, 200, 1, 100, 1, 50, 0, 19, 0, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gViewState.azimuth = c.azimuth;
        if (c.step) {
            gIniSettings.optimizeDrawingState = 2;
            gIniSettings.optimizeDots = 5.0f;
            gWorkpieceGrid.pitch = 1.0;
            gViewState.scale = 0.9; // 5 / (0.9 * 10 / 9) + 0.5 -> 5
            UpdateDisplayStep(1);
            ASSERT_EQ(gDisplayMesh.step, 5);
        } else {
            // Asking for no thinning gives step 1 whatever drawing mode an earlier case has left
            // behind.
            UpdateDisplayStep(0);
        }
        DisplayMesh& m = gDisplayMesh;
        m.visMinCol = c.minCol, m.visMaxCol = c.maxCol, m.visMinRow = c.minRow,
        m.visMaxRow = c.maxRow;
        ComputeVisibleWindow();
        EXPECT_EQ(m.visColFirst, c.colFirst);
        EXPECT_EQ(m.visColLast, c.colLast);
        EXPECT_EQ(m.visRowFirst, c.rowFirst);
        EXPECT_EQ(m.visRowLast, c.rowLast);
    }
}

// 65536 is the first count a 16-bit field would wrap to 0. The second half checks a count that
// stays above that range after thinning: 200000 / 2 + 1 = 100001.
TEST_F(ViewTransformTest, MeshCountsHoldGridsWiderThanSixteenBits) {
    gWorkpieceGrid.nx = 65536;
    gWorkpieceGrid.ny = 2;
    UpdateDisplayStep(0);
    EXPECT_EQ(gDisplayMesh.meshCols, 65536);
    EXPECT_EQ(gDisplayMesh.lastMeshCellX, 65534);
    EXPECT_EQ(gDisplayMesh.meshColsPlus2, 65538);
    gWorkpieceGrid.nx = 200001;
    gWorkpieceGrid.pitch = 1.0;
    gViewState.scale = 0.9;
    gIniSettings.optimizeDrawingState = 2;
    gIniSettings.optimizeDots = 2.0f;
    gWorkpieceGrid.ny = 3;
    UpdateDisplayStep(1); // step cut to ny - 1 = 2
    EXPECT_EQ(gDisplayMesh.step, 2);
    EXPECT_EQ(gDisplayMesh.meshCols, 100001);
}

// Mode 1 builds the vector from the two angles; mode 2 builds it from the drag values and writes
// the angles back. Elevation is measured from straight up, so 30 degrees leaves sin 30 = 0.5 in
// the plane and sqrt(0.75) upwards.
TEST_F(ViewTransformTest, LightFromItsAnglesAndFromATiltDrag) {
    gViewState.lightAzimuth = 90.0;
    gViewState.lightElevation = 30.0;
    ASSERT_EQ(UpdateLightVector(1), 1);
    EXPECT_NEAR(gViewState.lightVector[0], 0.0, 1e-12);
    EXPECT_NEAR(gViewState.lightVector[1], 0.5, 1e-12);
    EXPECT_NEAR(gViewState.lightVector[2], std::sqrt(0.75), 1e-12);

    // A tilt of 30 degrees about the X axis (turn 0) from straight above.
    ViewState& v = gViewState;
    v.lightTurn = 0.0;
    v.lightAlong = 0.0;
    v.lightRadius = 1.0;
    v.lightTilt = 30.0;
    UpdateLightVector(2);
    EXPECT_NEAR(v.lightVector[0], 0.0, 1e-12);
    EXPECT_NEAR(v.lightVector[1], 0.5, 1e-12);
    EXPECT_NEAR(v.lightVector[2], std::sqrt(0.75), 1e-12);
    EXPECT_NEAR(v.lightAzimuth, 90.0, 1e-9);
    EXPECT_NEAR(v.lightElevation, 30.0, 1e-9);
    // Tilted the other way the azimuth lies below the X axis.
    v.lightTilt = -30.0;
    UpdateLightVector(2);
    EXPECT_NEAR(v.lightAzimuth, 270.0, 1e-9);
    // Straight up: no horizontal part, angles 0.
    v.lightTilt = 0.0;
    UpdateLightVector(2);
    EXPECT_DOUBLE_EQ(v.lightAzimuth, 0.0);
    EXPECT_DOUBLE_EQ(v.lightElevation, 0.0);
    // A light of no length keeps its direction rather than turning NaN.
    v.lightRadius = 0.0;
    UpdateLightVector(2);
    EXPECT_DOUBLE_EQ(v.lightVector[2], 1.0);
}

// The picked point is copied to the centre as it stands. With display off the second pick is
// ignored, so X stays at 1.5 instead of becoming 9.
TEST_F(ViewTransformTest, CentreOnThePickedPoint) {
    gPickState.pickedPoint[0] = 1.5;
    gPickState.pickedPoint[1] = -2.0;
    gPickState.pickedPoint[2] = 7.0;
    CenterViewOnPickedPoint();
    EXPECT_DOUBLE_EQ(gViewState.centre[0], 1.5);
    EXPECT_DOUBLE_EQ(gViewState.centre[1], -2.0);
    EXPECT_DOUBLE_EQ(gViewState.centre[2], 7.0);
    gRunState.noDisplay = 1;
    gPickState.pickedPoint[0] = 9.0;
    CenterViewOnPickedPoint();
    EXPECT_DOUBLE_EQ(gViewState.centre[0], 1.5);
}

} // namespace
