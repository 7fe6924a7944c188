// The grid projection, the light level and the colour of the cells' two
// triangles, through the values and through the pixels of a render.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/display/display_test_support.h"

namespace {

using namespace displaytest;

// Drives the projection, shading and cell drawing directly and compares global state, brush
// indices or recorded canvas calls with expected values. The small tests write the view, heights
// and attributes by hand, so a brush can be predicted as a ramp's start plus a light level. The
// larger ones go through MakeStock and LookAt, because projecting needs a defined grid and a
// fitted view before any screen point can be checked. The tests share global records, which the
// base fixture resets before and after each one, so a test may leave colour mode, alarm or view
// changed.
class GridDrawingTest : public SurfaceTest {};

// Light and view vectors are written straight into the view state, so the cases do not depend on
// how SetViewAngles derives them. A level runs from 0 to 49 here, and a normal of zero length must
// give 49 rather than fail in a division by its length.
TEST_F(GridDrawingTest, LightLevels) {
    struct {
        const char* name;
        float n[3];
        double light[3], view[3];
        int level;
    } const cases[] = {
        {"facing light and viewer", {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, 49},
        {"vertical, no highlight", {1, 0, 0}, {0, 0, 1}, {0, 0, 1}, 0},
        {"vertical, in the highlight", {1, 0, 0}, {0, 0, 1}, {0.894427, 0, -0.447214}, 49},
        {"horizontal, eye at 45 degrees", {0, 0, 1}, {0, 0, 1}, {0, -0.707107, 0.707107}, 25},
        {"half steep", {0, -0.6f, 0.8f}, {0, 0, 1}, {0, 0, 1}, 19},
        {"no length shades as turned to the light", {0, 0, 0}, {0, 0, 1}, {0, 0, 1}, 49},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 3; ++i) {
            gViewState.lightVector[i] = c.light[i];
            gViewState.viewVector[i] = c.view[i];
        }
        // Starts outside the range of levels, so a call that writes nothing fails the comparison.
        int level = -1;
        ComputeLightLevel(c.n, &level);
        EXPECT_EQ(level, c.level);
    }
}

// A 3 x 3 grid of cells with the corners' heights and attributes set.
class QuadColourTest : public SurfaceTest {
  protected:
    // Four by four points at pitch 1 make the nine cells, with cell (1, 1) in the middle. The flat
    // level is fixed at 30 instead of being computed, so a level cell's brush must be its ramp's
    // start plus 30.
    void SetUp() override {
        SurfaceTest::SetUp();
        MakeStock(4, 4, 1.0, 0.0, 10.0);
        gWorkpieceGrid.surfaceState = 2;
        gWorkpieceGrid.markLevel = 2;
        gViewState.azimuthInput = 315.0f;
        gViewState.elevationInput = 45.0f;
        SetViewAngles();
        gDisplayMesh.flatLevel = 30;
    }
    // Corners of cell (1, 1): P00, P10, P01, P11.
    static void Corners(const float h[4], const uint8_t a[4]) {
        // Point (col, row) lies at row * 4 + col, so (1, 1), (2, 1), (1, 2) and (2, 2) are 5, 6, 9
        // and 10. Another grid width in SetUp needs other indices here.
        const int k[4] = {5, 6, 9, 10};
        for (int i = 0; i < 4; ++i) {
            gWorkpieceGrid.heights[k[i]] = h[i];
            gWorkpieceGrid.attributes[k[i]] = a[i];
        }
    }
    // The facing values are optional for the tests, but ComputeQuadColour always gets somewhere to
    // write them: a null argument is replaced by a local that is dropped.
    static void Shade(int* b1, int* b2, float* f1 = nullptr, float* f2 = nullptr) {
        float x = 0, y = 0;
        ComputeQuadColour(1, 1, 1, 1, b1, b2, f1 ? f1 : &x, f2 ? f2 : &y);
    }
};

// For a level cell both facing values equal the cosine of the tilt, since its normal points
// straight up, and the level comes from flatLevel.
TEST_F(QuadColourTest, FlatCellTakesTheFlatLevelAndCosTilt) {
    const float h[4] = {10, 10, 10, 10};
    const uint8_t none[4] = {0, 0, 0, 0};
    Corners(h, none);
    int b1 = 0, b2 = 0;
    float f1 = 0, f2 = 0;
    Shade(&b1, &b2, &f1, &f2);
    EXPECT_EQ(b1, 30);
    EXPECT_EQ(b2, 30);
    EXPECT_FLOAT_EQ(f1, float(gViewState.cosTilt));
    EXPECT_FLOAT_EQ(f2, float(gViewState.cosTilt));
}

// A colour that two corners share wins, and a single colour beside uncoloured corners wins too,
// but three different colours fall back to the work ramp at 0. Colour c starts at 50 + 50 * c, so
// colour 2 gives 150 and colour 7 gives 400.
TEST_F(QuadColourTest, TriangleColourFromItsCorners) {
    const float h[4] = {10, 10, 10, 10};
    const struct {
        const char* name;
        int c00, c10, c01;
        int ramp;
    } cases[] = {
        {"two of 2, one of 5", 2, 2, 5, 150},
        {"2, 5 and 6", 2, 5, 6, 0},
        {"0, 0 and 3", 0, 0, 3, 200},
        {"all 7", 7, 7, 7, 400},
        {"5 shared by the last two", 0, 5, 5, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The colour sits above bit 0, which is the paint mark, hence the shift by one. P11 stays
        // uncoloured, so triangle 2 has other corner colours than triangle 1, and equal brushes
        // show that a level cell takes its colour once.
        const uint8_t a[4] = {uint8_t(c.c00 << 1), uint8_t(c.c10 << 1), uint8_t(c.c01 << 1), 0};
        Corners(h, a);
        int b1 = 0, b2 = 0;
        Shade(&b1, &b2);
        EXPECT_EQ(b1, c.ramp + 30);
        EXPECT_EQ(b2, b1); // a flat cell: one index for both
    }
}

// Each case takes away the winner of the one before, so the next rule in line shows. 0x07 is the
// paint bit plus pen 3 (3 << 1), and 0x06 is pen 3 alone, whose ramp starts at 50 + 50 * 3 = 200.
TEST_F(QuadColourTest, PrecedenceOfAlarmPaintColourAndBand) {
    const float h[4] = {10, 10, 10, 10};
    const uint8_t paintedPen3[4] = {0x07, 0x07, 0x07, 0x07};
    const uint8_t pen3[4] = {0x06, 0x06, 0x06, 0x06};
    const uint8_t none[4] = {0, 0, 0, 0};
    struct {
        const char* name;
        const uint8_t* attrs;
        int alarm, band;
        int ramp;
    } const cases[] = {
        {"alarm over everything", paintedPen3, 1, 1, 500},
        {"paint over the colour", paintedPen3, 0, 1, 450},
        {"colour over the band", pen3, 0, 1, 200},
        {"band", none, 0, 1, 50},
        {"work colour", none, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Corners(h, c.attrs);
        gRunState.cutSoundState = c.alarm ? 4 : 1;
        gIniSettings.discolorationMode = c.band;
        gIniSettings.discolorationLowerLevel = 5.0f;
        gIniSettings.discolorationUpperLevel = 10.0f; // closed: 10 lies inside
        int b1 = 0, b2 = 0;
        Shade(&b1, &b2);
        EXPECT_EQ(b1, c.ramp + 30);
    }
}

// In colour mode 1 the direction is read from the bits above the low four: 0x50 gives 5 and the
// ramp 50 + 50 * 5 = 300. 0x0E holds pen 7 but no direction, so it falls to the work ramp and
// shows that pens are ignored in this mode.
TEST_F(QuadColourTest, CutDirectionModeUsesTheDirectionRamps) {
    const float h[4] = {10, 10, 10, 10};
    gColourMode = 1;
    const struct {
        uint8_t attribute;
        int ramp;
    } cases[] = {{0x10, 100}, {0x20, 150}, {0x30, 200}, {0x50, 300}, {0x0E, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.attribute));
        const uint8_t a[4] = {c.attribute, c.attribute, c.attribute, c.attribute};
        Corners(h, a);
        int b1 = 0, b2 = 0;
        Shade(&b1, &b2);
        EXPECT_EQ(b1, c.ramp + 30);
    }
}

TEST_F(QuadColourTest, SlopedTrianglesFaceAndShadeApart) {
    // P00 raised: triangle 1 slopes, triangle 2 stays level.
    const float h[4] = {1, 0, 0, 0};
    const uint8_t none[4] = {0, 0, 0, 0};
    Corners(h, none);
    int b1 = 0, b2 = 0;
    float f1 = 0, f2 = 0;
    // Triangle 1 is the plane z = 1 - x - y, with the unit normal (1, 1, 1) / 1.732. At azimuth
    // 315 the x and y parts of the view direction cancel in the product, which leaves about 0.58
    // of cosTilt, less than the level triangle's full value.
    Shade(&b1, &b2, &f1, &f2);
    EXPECT_GT(f1, 0.0f);
    EXPECT_GT(f2, 0.0f);
    EXPECT_NEAR(f2, float(gViewState.cosTilt), 1e-6);
    EXPECT_LT(f1, f2);
    EXPECT_NE(b1, b2);
    // A face turned away from the viewer gets no brush.
    const float cliff[4] = {0, 100, 0, 100}; // a steep face towards -X
    Corners(cliff, none);
    Shade(&b1, &b2, &f1, &f2);
    EXPECT_LE(f1, 0.0f);
    // The eye lies towards +X at this azimuth, so the facing value is not positive and the brush
    // index must be the marker, not an index into the table.
    EXPECT_EQ(b1, kNoBrush);
}

// Runs all 256 attribute bytes through both colour modes, with and without the alarm. The sloped
// heights are gentle enough that both triangles still face the viewer; a steeper set could return
// kNoBrush and fail the lower bound.
TEST_F(QuadColourTest, EveryAttributeByteStaysInsideTheRampTable) {
    const float sloped[4] = {10, 9.5f, 9.0f, 8.0f};
    const float flat[4] = {10, 10, 10, 10};
    for (int mode = 0; mode <= 1; ++mode) {
        gColourMode = mode;
        for (int alarm = 0; alarm <= 1; ++alarm) {
            gRunState.cutSoundState = alarm ? 4 : 0;
            for (int b = 0; b < 256; ++b) {
                const uint8_t same[4] = {uint8_t(b), uint8_t(b), uint8_t(b), uint8_t(b)};
                // Corners with opposite bits and one with just the direction bits flipped make the
                // triangles choose between unlike colours.
                const uint8_t mixed[4] = {uint8_t(b), uint8_t(255 - b), uint8_t(b),
                                          uint8_t(b ^ 0x70)};
                for (const uint8_t* a : {same, mixed})
                    for (const float* h : {sloped, flat}) {
                        Corners(h, a);
                        // The start value lies below the accepted range, so an index left
                        // unwritten is caught.
                        int b1 = -2, b2 = -2;
                        Shade(&b1, &b2);
                        for (int brush : {b1, b2}) {
                            ASSERT_GE(brush, 0) << b << " mode " << mode;
                            ASSERT_LT(brush, kShadeBrushCount) << b << " mode " << mode;
                        }
                    }
                // A ramp holds 50 levels, so its last brush is its start + 49. The highest colour
                // ramp, 400, ends at 449, just before the paint ramp at 450.
                EXPECT_LE(RampOfColourIndex(AttributeColourIndex(uint8_t(b), mode)) + 49,
                          kRampPaint - 1);
            }
        }
    }
}

// Nearer triangles must be painted over farther ones, so the order has to follow the azimuth. The
// angles keep away from 135 and 315, where x + y of the view vector is zero and neither triangle
// is farther.
TEST_F(QuadColourTest, TheFartherTriangleIsDrawnFirstInEverySector) {
    CanvasRecording calls;
    Canvas canvas;
    AttachRecordingCanvas(canvas, &calls, 100, 100);
    // A fold: the two triangles face the viewer in different brushes.
    const float h[4] = {2, 1, 1, 1.5f};
    const uint8_t none[4] = {0, 0, 0, 0};
    Corners(h, none);
    for (float azimuth : {10.0f, 60.0f, 100.0f, 160.0f, 200.0f, 250.0f, 290.0f, 340.0f}) {
        SCOPED_TRACE(azimuth);
        gViewState.azimuthInput = azimuth;
        gViewState.elevationInput = 20.0f;
        SetViewAngles();
        // At 20 pixels per unit the cell's corners stay apart after rounding to whole pixels, so
        // P11 can be told from the other points.
        gViewState.scale = 20.0;
        const WorkpieceGrid& g = gWorkpieceGrid;
        // DrawGridCell takes its corners from the stored screen points, so they are filled here
        // without ProjectGrid. All x values come first and the y values follow at cellCount: point
        // 10 of this 16 point grid has its y at 26.
        for (int k : {5, 6, 9, 10})
            ProjectToScreen(k % 4, k / 4, g.heights[k], &gGridScreenPoints.points[k],
                            &gGridScreenPoints.points[g.cellCount + k]);
        calls.calls.clear();
        DrawGridCell(&canvas, 1, 1, 1, 1);
        // Six arguments are three points. The count guards the order check below, which means
        // nothing if the cell was drawn as one quad.
        int triangles = 0; // both drawn alone, as triangles
        for (const CanvasCall& c : calls.calls)
            triangles += c.op == CanvasOp::polygon && c.args.size() == 6;
        ASSERT_EQ(triangles, 2);
        // Triangle 2 holds P11 (+X, +Y): it is the farther one when the eye
        // lies towards -X -Y, that is when x + y of the view vector is below 0.
        const double toward = gViewState.viewVector[0] + gViewState.viewVector[1];
        const CanvasCall* first = nullptr;
        for (const CanvasCall& c : calls.calls)
            if (c.op == CanvasOp::polygon) {
                first = &c;
                break;
            }
        int16_t x11 = 0, y11 = 0;
        ProjectToScreen(2.0, 2.0, 1.5, &x11, &y11);
        // Just the first point is compared, so this relies on triangle 2's polygon starting at
        // P11.
        const bool secondDrawnFirst = first->args[0] == x11 && first->args[1] == y11;
        EXPECT_EQ(secondDrawnFirst, toward < 0.0);
    }
}

TEST_F(GridDrawingTest, ProjectionFillsMeshPointsBoundsAndOutlines) {
    UsePixels(200, 150);
    MakeStock(21, 11, 1.0, 0.0, 5.0);
    LookAt(315, 45);
    const WorkpieceGrid& g = gWorkpieceGrid;
    const DisplayMesh& m = gDisplayMesh;
    ASSERT_GE(m.step, 1);
    // Every mesh point holds its projection; the whole stock is on screen.
    for (int k = 0; k < m.meshRows; ++k)
        for (int q = 0; q < m.meshCols; ++q) {
            // The last mesh column and row sit on the grid's edge even when the step does not
            // divide the width: a step of 3 over 21 points would give 0, 3, up to 18, and then 20.
            const int i = q < m.meshCols - 1 ? q * m.step : g.nx - 1;
            const int j = k < m.meshRows - 1 ? k * m.step : g.ny - 1;
            int16_t sx = 0, sy = 0;
            ProjectToScreen(i * g.pitch, j * g.pitch, g.heights[j * g.nx + i], &sx, &sy);
            ASSERT_EQ(gGridScreenPoints.points[j * g.nx + i], sx);
            ASSERT_EQ(gGridScreenPoints.points[g.cellCount + j * g.nx + i], sy);
        }
    EXPECT_EQ(m.visMinCol, 0);
    EXPECT_EQ(m.visMaxCol, 20);
    EXPECT_EQ(m.visMinRow, 0);
    EXPECT_EQ(m.visMaxRow, 10);
    // At 315 the nearest row is row 0 and the nearest column the last.
    const ScreenPoint32* row = gGridScreenPoints.sideX;
    // The row outline is a closed wall: meshCols points along the top, then the bottom corner at
    // the row's end, then the one at its start. Indices meshCols and meshCols + 1 are therefore at
    // z = 0.
    const CanvasPoint rowEnd = Screen(20.0, 0.0, 0.0), rowStart = Screen(0.0, 0.0, 0.0);
    EXPECT_EQ(row[m.meshCols].x, rowEnd.x);
    EXPECT_EQ(row[m.meshCols + 1].y, rowStart.y);
    const CanvasPoint colTop = Screen(20.0, 10.0, 5.0);
    EXPECT_EQ(gGridScreenPoints.sideY[m.meshRows - 1].x, colTop.x);
    EXPECT_EQ(gGridScreenPoints.bottomX[3], Screen(20.0, 10.0, 0.0).x);
}

TEST_F(GridDrawingTest, GridOffScreenLeavesBoundsAtZero) {
    UsePixels(100, 100);
    MakeStock(11, 11, 1.0, 0.0, 5.0);
    LookAt(315, 45);
    // LookAt has already projected the fitted stock and filled the bounds, so zeros afterwards
    // show that the second projection cleared them.
    gViewState.centre[0] = 5000.0;
    ProjectGrid();
    EXPECT_EQ(gDisplayMesh.visMinCol, 0);
    EXPECT_EQ(gDisplayMesh.visMaxCol, 0);
    EXPECT_EQ(gDisplayMesh.visMinRow, 0);
    EXPECT_EQ(gDisplayMesh.visMaxRow, 0);
}

TEST_F(GridDrawingTest, ZoomInReprojectsOnlyWhatWasVisible) {
    UsePixels(100, 100);
    MakeStock(41, 41, 1.0, 0.0, 5.0);
    gWorkpieceGrid.surfaceState = 2;
    LookAt(0, 0, 0);
    gViewState.scale *= 4.0; // zoom in about the centre
    // Zooming in about the centre cannot bring in points that were outside the view, so the flag
    // lets ProjectGrid skip all beyond the previous bounds. It holds for one projection, which
    // clears it.
    gViewRedrawFlags.zoomedIn = 1;
    const int k = 0; // a corner point that was visible before
    const int16_t before = gGridScreenPoints.points[k];
    // A value no projection put there: it survives while the point is skipped and is overwritten
    // once the point is projected again.
    gGridScreenPoints.points[k] = 1234;
    gDisplayMesh.visMinCol = 10; // the previous bounds leave out column 0
    ProjectGrid();
    EXPECT_EQ(gGridScreenPoints.points[k], 1234);
    EXPECT_EQ(gViewRedrawFlags.zoomedIn, 0);
    (void)before;
    ProjectGrid(); // no flag: everything again
    int16_t sx = 0, sy = 0;
    ProjectToScreen(0, 0, 5.0, &sx, &sy);
    EXPECT_EQ(gGridScreenPoints.points[k], sx);
}

// Column 65535 does not fit a signed 16-bit index, and the grid has 131072 points. The recording
// canvas takes the drawing calls without a pixel buffer.
TEST_F(GridDrawingTest, GridOf65536By2PointsProjectsWithoutTruncation) {
    UseRecording(1200, 200);
    MakeStock(65536, 2, 0.01, 0.0, 1.0);
    LookAt(0, 0, 0);
    const DisplayMesh& m = gDisplayMesh;
    const WorkpieceGrid& g = gWorkpieceGrid;
    ASSERT_EQ(m.meshCols, 65536);
    ASSERT_EQ(m.meshRows, 2);
    // The last point of both rows and the row outline's far end.
    for (int j = 0; j < 2; ++j) {
        // In row 1 this is 131071, and the matching y lies at 131072 + 131071 = 262143, so the
        // index is widened before the multiplication.
        const int64_t k = int64_t(j) * g.nx + 65535;
        int16_t sx = 0, sy = 0;
        ProjectToScreen(65535 * 0.01, j * 0.01, 1.0, &sx, &sy);
        EXPECT_EQ(gGridScreenPoints.points[k], sx);
        EXPECT_EQ(gGridScreenPoints.points[g.cellCount + k], sy);
    }
    EXPECT_EQ(m.visMaxCol, 65535);
    // Cells are numbered by their lower column, so the last of 65535 cells is 65534, one less than
    // the last visible point.
    EXPECT_EQ(m.visColFirst, 65534); // azimuth 0: columns far to near descend
    EXPECT_EQ(gGridScreenPoints.sideX[65535].x, Screen(655.35, 0.0, 1.0).x);
    // The render walks every cell: the polygons reach the last column.
    DrawShadedSurface(g.nx, g.ny, g.cellCount, g.lastCol, g.lastRow);
    int rightmost = 0;
    for (const RecordedPolygon& p : RecordedPolygons(recording))
        for (const CanvasPoint& q : p.points)
            rightmost = std::max(rightmost, int(q.x));
    EXPECT_EQ(rightmost, Screen(655.35, 0.0, 1.0).x);
}

TEST_F(GridDrawingTest, DrawingOffDrawsAndProjectsNothing) {
    UseRecording(100, 100);
    MakeStock(11, 11, 1.0, 0.0, 5.0);
    LookAt(315, 45);
    recording.calls.clear();
    // Set after LookAt, which needs drawing on to project the grid, and after the recording is
    // cleared, so any call found at the end comes from the functions below.
    gRunState.noDisplay = 1;
    gGridScreenPoints.points[0] = 777;
    ProjectGrid();
    EXPECT_EQ(gGridScreenPoints.points[0], 777);
    DrawGridCell(&gViewFrame.backCanvas, 0, 1, 0, 1);
    DrawFlatBlock();
    DrawShadedSurface(11, 11, 121, 10, 10);
    DrawMeshLines();
    gDirtyRect = DirtyRect{50, 50, 10, 10};
    RedrawDirtyRect(&gViewFrame.backCanvas, 0);
    EXPECT_TRUE(recording.calls.empty());
}

} // namespace
