// The mouse on the 3-D view, on the headless back end with a fake clock:
// drags of given lengths turn, tilt, zoom and move the view, slow motions add
// up, the wheel zooms, a click picks the cell under it and measures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/display/cursor_window.h"
#include "tests/display/display_test_support.h"
#include "display/mouse_navigation.h"
#include "display/status_panes.h"
#include "platform/clock.h"
#include "platform/key_state.h"
#include "workpiece/stroke_path.h"

namespace {

using namespace displaytest;

class MouseNavigationTest : public SurfaceTest {
  protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        UseFakeClock(5000);
        ResetKeyState();
        cursorWindow.Open("MouseNavigationTest", 100, 50, 2100, 1100);
        window = cursorWindow.window;
        UseRecording(2000, 1000);
        MakeStock(21, 11, 1.0, 0.0, 10.0);
        LookAt(315.0f, 45.0f);
    }
    void TearDown() override {
        cursorWindow.Close();
        gViewFrame.windowCanvas = nullptr;
        UseRealClock();
        ResetKeyState();
        SurfaceTest::TearDown();
    }
    // The mouse to the client point.
    void MoveMouse(int x, int y) { cursorWindow.MoveTo(x, y); }
    // Button down at (x, y): the handlers store the cursor there.
    void Press(int x, int y) {
        MoveMouse(x, y);
        gPickState.cursor[0] = x;
        gPickState.cursor[1] = y;
    }
    CursorWindow cursorWindow;
    WindowHandle window = kNoWindow;
};

struct DragCase {
    const char* name;
    int mode;
    float azimuth, elevation;
    int dx, dy;
    float wantAzimuth, wantElevation;
    int wantSteps;
    bool moved; // the stored cursor follows
};

TEST_F(MouseNavigationTest, RotateDragTurnsByTheStepsOfItsLength) {
    // screenCentreX 1000, screenCentreY 500.
    const DragCase cases[] = {
        {"two pixels: nothing", 11, 315.0f, 45.0f, 2, 0, 315.0f, 45.0f, 0, false},
        {"six pixels: no step", 11, 315.0f, 45.0f, 6, 0, 315.0f, 45.0f, 0, false},
        {"seven pixels: one step", 11, 315.0f, 45.0f, 7, 0, 317.5f, 45.0f, 1, true},
        {"half the view: half a turn", 11, 100.0f, 45.0f, 1000, 0, 280.0f, 45.0f, 72, true},
        {"over 360", 11, 358.75f, 45.0f, 7, 0, 1.25f, 45.0f, 1, true},
        {"under 0", 11, 1.0f, 45.0f, -7, 0, 358.5f, 45.0f, -1, true},
        {"many turns right", 11, 315.0f, 45.0f, 10000, 0, 315.0f, 45.0f, 720, true},
        {"many turns left", 11, 315.0f, 45.0f, -5000, 0, 135.0f, 45.0f, -360, true},
        {"up tilts up", 11, 315.0f, 45.0f, 0, -7, 315.0f, 47.5f, 1, true},
        {"down tilts down", 11, 315.0f, 45.0f, 0, 250, 315.0f, 0.0f, -18, true},
        {"up stops at 90", 11, 315.0f, 80.0f, 0, -500, 315.0f, 90.0f, 36, true},
        {"up at 90: only the cursor", 11, 315.0f, 90.0f, 0, -20, 315.0f, 90.0f, 1, true},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        gRunState.handToolMode = c.mode;
        LookAt(c.azimuth, c.elevation);
        gViewState.dragSteps = 99;
        gViewRedrawFlags = ViewRedrawFlags{};
        Press(1000, 500);
        MoveMouse(1000 + c.dx, 500 + c.dy);
        DragView(window);
        EXPECT_FLOAT_EQ(gViewState.azimuthInput, c.wantAzimuth);
        EXPECT_FLOAT_EQ(gViewState.elevationInput, c.wantElevation);
        EXPECT_GE(gViewState.azimuthInput, 0.0f);
        EXPECT_LT(gViewState.azimuthInput, 360.0f);
        if (std::abs(c.dx) + std::abs(c.dy) >= 3) {
            EXPECT_EQ(gViewState.dragSteps, c.wantSteps);
        }
        EXPECT_EQ(gPickState.cursor[0], c.moved ? 1000 + c.dx : 1000);
        EXPECT_EQ(gPickState.cursor[1], c.moved ? 500 + c.dy : 500);
        EXPECT_EQ(gPickState.dragStepTick, 5000u);
    }
}

TEST_F(MouseNavigationTest, SlowMotionsAddUpToAStep) {
    gRunState.handToolMode = kModeRotateView;
    Press(1000, 500);
    // One pixel at a time: nothing until the seventh, which makes one step.
    for (int x = 1; x <= 6; ++x) {
        AdvanceFakeClock(10);
        MoveMouse(1000 + x, 500);
        EXPECT_EQ(DragView(window), 0) << x;
        EXPECT_FLOAT_EQ(gViewState.azimuthInput, 315.0f);
        EXPECT_EQ(gPickState.cursor[0], 1000);
    }
    MoveMouse(1007, 500);
    EXPECT_EQ(DragView(window), 1);
    EXPECT_FLOAT_EQ(gViewState.azimuthInput, 317.5f);
    EXPECT_DOUBLE_EQ(gViewState.azimuth, 317.5);
    EXPECT_EQ(gPickState.cursor[0], 1007);
    EXPECT_EQ(gViewRedrawFlags.fullRender, 1);
    EXPECT_EQ(gViewRedrawFlags.viewDragged, 1);
    EXPECT_EQ(gViewState.dragKind, 1);
}

TEST_F(MouseNavigationTest, ZoomAndPanDrags) {
    gRunState.handToolMode = kModeZoomView;
    const double scale = gViewState.scale;
    Press(1000, 500);
    MoveMouse(2000, 500); // right zooms in by 1.1^20
    EXPECT_EQ(DragView(window), 1);
    EXPECT_NEAR(gViewState.scale / scale, std::pow(1.1, 20), 1e-9);
    EXPECT_EQ(gViewRedrawFlags.zoomedIn, 1);
    EXPECT_EQ(gPickState.dragStepTick, 0u);
    MoveMouse(2000, 250); // up by half the half-height zooms out by 1.1^10
    EXPECT_EQ(DragView(window), 1);
    EXPECT_NEAR(gViewState.scale / scale, std::pow(1.1, 10), 1e-9);
    EXPECT_EQ(gViewRedrawFlags.zoomedOut, 1);

    // Pan: the world point under the cursor follows the mouse.
    gRunState.handToolMode = 0;
    Press(700, 300);
    double before[3], after[3];
    MapScreenToWorld(700, 300, before);
    MoveMouse(760, 260);
    EXPECT_EQ(DragView(window), 1);
    MapScreenToWorld(760, 260, after);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(after[i], before[i], 1e-4) << i;
    // A zero-length drag changes nothing.
    const ViewState view = gViewState;
    gViewRedrawFlags = ViewRedrawFlags{};
    EXPECT_EQ(DragView(window), 0);
    EXPECT_EQ(gViewState.centre[0], view.centre[0]);
    EXPECT_EQ(gViewRedrawFlags.fullRender, 0);
}

TEST_F(MouseNavigationTest, WheelZoomsAndComesBack) {
    const double scale = gViewState.scale;
    ZoomByWheel(2);
    EXPECT_NEAR(gViewState.scale, scale * 1.21, 1e-9);
    ZoomByWheel(-2);
    EXPECT_NEAR(gViewState.scale, scale, 1e-12);
    EXPECT_EQ(gViewRedrawFlags.zoomedIn, 1);
    EXPECT_EQ(gViewRedrawFlags.zoomedOut, 1);
    EXPECT_EQ(gViewRedrawFlags.fullRender, 1);
    gViewRedrawFlags = ViewRedrawFlags{};
    ZoomByWheel(0);
    EXPECT_EQ(gViewState.scale, scale);
    EXPECT_EQ(gViewRedrawFlags.zoomedOut + gViewRedrawFlags.fullRender, 0);
}

TEST_F(MouseNavigationTest, NothingWithoutAWorkpiece) {
    gWorkpieceGrid.surfaceState = 0;
    gRunState.handToolMode = kModeRotateView;
    Press(1000, 500);
    MoveMouse(1500, 500);
    EXPECT_EQ(DragView(window), 0);
    EXPECT_EQ(DragLight(window), 0);
    EXPECT_FLOAT_EQ(gViewState.azimuthInput, 315.0f);
    EXPECT_EQ(gPickState.cursor[0], 1000);
}

TEST_F(MouseNavigationTest, LightDragTurnsAndTilts) {
    gViewState.lightAzimuth = 358.0;
    gViewState.lightElevation = 30.0;
    UpdateLightVector(1);
    Press(1000, 500);
    MoveMouse(1021, 500); // two steps: 5 degrees, wrapped
    EXPECT_EQ(DragLight(window), 1);
    EXPECT_NEAR(gViewState.lightAzimuth, 3.0, 1e-5);
    EXPECT_EQ(gViewState.dragKind, 1);
    const double l[3] = {gViewState.lightVector[0], gViewState.lightVector[1],
                         gViewState.lightVector[2]};
    MoveMouse(1021, 450); // up: tilted by 2.5 degrees per step
    EXPECT_EQ(DragLight(window), 1);
    EXPECT_EQ(gViewState.dragKind, 2);
    EXPECT_EQ(gViewState.dragSteps, 4);
    const double* m = gViewState.lightVector;
    EXPECT_NEAR(m[0] * m[0] + m[1] * m[1] + m[2] * m[2], 1.0, 1e-9);
    EXPECT_GT(std::fabs(m[0] - l[0]) + std::fabs(m[1] - l[1]) + std::fabs(m[2] - l[2]), 0.01);
}

struct RadiusCase {
    const char* name;
    float hm, h0, hp;
    double want;
};

TEST_F(MouseNavigationTest, AxisRadiusFromTheNeighbours) {
    const RadiusCase cases[] = {
        {"slope", 9.0f, 10.0f, 11.0f, 10000.0},
        {"hollow", 11.0f, 10.0f, 13.0f, 1.6},
        {"crest", 9.0f, 10.0f, 9.0f, -1.0},
        {"flat", 10.0f, 10.0f, 10.0f, 10000.0},
    };
    WorkpieceGrid& g = gWorkpieceGrid;
    for (const RadiusCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Along X at row 5 around column 1; the first column reads the same.
        g.heights[5 * g.nx + 0] = c.hm;
        g.heights[5 * g.nx + 1] = c.h0;
        g.heights[5 * g.nx + 2] = c.hp;
        EXPECT_NEAR(ComputeAxisRadius(1, 5, 0), c.want, 1e-9);
        EXPECT_NEAR(ComputeAxisRadius(0, 5, 0), c.want, 1e-9);
        // The same along Y at column 7.
        g.heights[4 * g.nx + 7] = c.hm;
        g.heights[5 * g.nx + 7] = c.h0;
        g.heights[6 * g.nx + 7] = c.hp;
        EXPECT_NEAR(ComputeAxisRadius(7, 5, 1), c.want, 1e-9);
    }
}

TEST_F(MouseNavigationTest, ThreePointRadius) {
    const float a[3] = {-3.0f, 0.0f, 4.0f}, b[3] = {0.0f, 0.0f, -5.0f};
    const double c[3] = {5.0, 0.0, 0.0};
    EXPECT_NEAR(ComputeThreePointRadius(a, b, c), 5.0, 1e-9);
    const float d[3] = {0.0f, 3.0f, 4.0f}, e[3] = {0.0f, -5.0f, 0.0f};
    const double f[3] = {0.0, 4.0, -3.0}; // in the Y-Z plane
    EXPECT_NEAR(ComputeThreePointRadius(d, e, f), 5.0, 1e-9);
    const float p[3] = {0, 0, 0}, q[3] = {1, 1, 1};
    const double r[3] = {2, 2, 2};
    EXPECT_EQ(ComputeThreePointRadius(p, q, r), 100000.0);
}

// A ball-end groove along Y, seen from straight above, picked by its screen points.
class PickTest : public MouseNavigationTest {
  protected:
    void SetUp() override {
        MouseNavigationTest::SetUp();
        LayOutStatusPanes();
        // View above the panes: the lower part of the client area.
        gViewFrame.viewHeight = 800;
        gViewState.screenCentreY = 400;
        gViewState.screenOffsetY = 400.5;
        MakeStock(81, 41, 0.25, 0.0, 10.0);
        UseCutterTool(1, 10.0f, 1, 2);
        CutLine(Vec3{10.0, -6.0, 7.0}, Vec3{10.0, 16.0, 7.0}, 0.25);
        LookAt(0.0f, 0.0f, 0);
        SetCanvasRecording(gViewFrame.windowSurfaceCanvas, &painted);
        gRunState.handToolMode = kModeMeasure;
    }
    // Clicks on the screen point of grid point (col, row).
    GridPick ClickOn(int col, int row) {
        const int64_t k = int64_t(row) * gWorkpieceGrid.nx + col;
        MoveMouse(gGridScreenPoints.points[k], gGridScreenPoints.points[gWorkpieceGrid.cellCount + k]);
        PickAndMeasure(window);
        return GridPick{gPickState.pickedCol, gPickState.pickedRow};
    }
    bool PaintedText(const std::string& s) const {
        for (const CanvasCall& c : painted.calls)
            if (c.text.find(s) != std::string::npos) return true;
        return false;
    }
    CanvasRecording painted;
};

TEST_F(PickTest, ClickPicksTheCellAndThePanesShowIt) {
    const GridPick pick = ClickOn(30, 12);
    EXPECT_EQ(pick.col, 30);
    EXPECT_EQ(pick.row, 12);
    EXPECT_DOUBLE_EQ(gPickState.lastPickedPoint[0], 7.5);
    EXPECT_DOUBLE_EQ(gPickState.lastPickedPoint[1], 3.0);
    const double h = gWorkpieceGrid.heights[12 * 81 + 30];
    EXPECT_LT(h, 10.0); // inside the groove
    EXPECT_DOUBLE_EQ(gPickState.lastPickedPoint[2], h);
    EXPECT_TRUE(PaintedText(FormatByUnit(7.5).substr(1))) << FormatByUnit(7.5);
    EXPECT_TRUE(PaintedText(FormatByUnit(3.0).substr(1)));
    EXPECT_EQ(gStrokePath.count, 1);
    EXPECT_EQ(gPickState.radius3pt, 0.0);
    EXPECT_EQ(gPickState.distance, 0.0);
    // The same point again is stored once.
    ClickOn(30, 12);
    EXPECT_EQ(gStrokePath.count, 1);
    // The second point gives the increments from the first.
    ClickOn(34, 12);
    EXPECT_EQ(gStrokePath.count, 2);
    EXPECT_DOUBLE_EQ(gPickState.deltaX, 1.0);
    EXPECT_DOUBLE_EQ(gPickState.deltaY, 0.0);
}

TEST_F(PickTest, ThreePicksGiveTheGrooveRadius) {
    // Across the groove (centre at X 10, column 40), on its 5 mm ball.
    ClickOn(34, 20);
    ClickOn(40, 20);
    ClickOn(45, 20);
    EXPECT_EQ(gStrokePath.count, 3);
    EXPECT_NEAR(gPickState.radius3pt, 5.0, 0.05);
    // The local radius along X at the bottom: a hollow of about 5; along
    // the groove it is flat.
    EXPECT_NEAR(gPickState.radiusX, 5.0, 0.3);
    EXPECT_EQ(gPickState.radiusY, 10000.0);
}

TEST_F(PickTest, APickOutsideTheGridFindsNothingAndChangesNothing) {
    ClickOn(10, 10);
    const PickState before = gPickState;
    const struct {
        const char* name;
        int x, y;
    } outside[] = {{"on the panes", 500, 900}, {"left of the stock", 3, 400}, {"on the edge", 0, 0}};
    for (const auto& o : outside) {
        SCOPED_TRACE(o.name);
        gWorkpieceGrid.lineNumbers[0] = 0;
        MoveMouse(o.x, o.y);
        PickAndMeasure(window);
        EXPECT_EQ(gPickState.pickedCol, -1);
        EXPECT_EQ(gPickState.pickedRow, 0);
        EXPECT_EQ(gNcPaneState.pickedLine, kNoPickedCell);
        EXPECT_EQ(gStrokePath.count, 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(gPickState.lastPickedPoint[i], before.lastPickedPoint[i]);
    }
    // The watch-point modes clear the watch point.
    gRunState.handToolMode = kModeWatchPoint;
    gWatchPoint.index = 7;
    PickAndMeasure(window);
    EXPECT_EQ(gWatchPoint.index, gWorkpieceGrid.cellCount + 1);
    ClickOn(3, 4);
    EXPECT_EQ(gWatchPoint.index, 4 * 81 + 3);
    EXPECT_EQ(gStrokePath.count, 1); // the watch modes store no point
}

TEST_F(PickTest, SkipNextPickAndNearestCorner) {
    gPickState.skipNextPick = 1;
    const GridPick skipped = ClickOn(20, 20);
    EXPECT_EQ(skipped.col, -1);
    EXPECT_EQ(gPickState.skipNextPick, 0);
    EXPECT_EQ(gStrokePath.count, 0);
    // A point a third of the way to the next column picks the nearer one.
    const int64_t k = 20 * 81 + 20;
    const int x0 = gGridScreenPoints.points[k], y0 = gGridScreenPoints.points[gWorkpieceGrid.cellCount + k];
    const int x1 = gGridScreenPoints.points[k + 1];
    EXPECT_EQ(FindCellAtPoint(x0 + (x1 - x0) / 3, y0).col, 20);
    EXPECT_EQ(FindCellAtPoint(x0 + 2 * (x1 - x0) / 3, y0).col, 21);
}

} // namespace
