// The real window, on Qt's offscreen platform: a wheel turn and a left drag
// made as Qt events reach the view's handlers and change its scale and angles.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "display/grid_drawing.h"
#include "display/mouse_navigation.h"
#include "display/view_frame.h"
#include "display/view_transform.h"
#include "platform/clock.h"
#include "platform/key_state.h"
#include "platform/qt/qt_backend.h"
#include "platform/ui.h"
#include "platform/ui_backend.h"
#include "settings/ini_settings.h"
#include "shell/keyboard_input.h"
#include "shell/main_window.h"
#include "shell/mouse_input.h"
#include "tests/qt/qt_test_support.h"
#include "workpiece/display_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

using namespace qttest;

// Opens a window on Qt's offscreen platform, sends it wheel and left-button events through the Qt
// back end and checks what they do to the view's scale and angles. Each event comes back to
// ViewProc, which counts it and passes it to the main window's handlers. The counts let the test
// pump the modal loop until one event has arrived before it sends the next. Grid, view and key
// state are global, so the fixture resets them on both sides of a test, and the view must be
// framed around a stock before it is turned.
int gWheels = 0, gPresses = 0, gMoves = 0, gReleases = 0;

intptr_t ViewProc(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case Message::wheel:
        // Counted before the handler runs, but PumpUntil looks at the count between pumps, when
        // the handler has returned too.
        ++gWheels;
        return OnMainWindowWheel(window, message, wparam, lparam);
    case Message::mouseMove:
        ++gMoves;
        return OnMainWindowMouse(window, message, wparam, lparam);
    case Message::leftButtonUp:
        ++gReleases;
        return OnMainWindowMouse(window, message, wparam, lparam);
    case Message::leftButtonDown:
        ++gPresses;
        return OnMainWindowMouse(window, message, wparam, lparam);
    case Message::rightButtonDown:
    case Message::rightButtonUp:
        return OnMainWindowMouse(window, message, wparam, lparam);
    default:
        return DefaultWindowProc(window, message, wparam, lparam);
    }
}

class QtViewInputTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { StartOffscreenQtBackend(); }
    static void ResetModel() {
        ResetUi();
        ResetKeyState();
        ResetDisplayServices();
        ResetWorkpieceGrid();
        ResetMainWindow();
        gRunState = RunState{};
    }
    void SetUp() override {
        ResetModel();
        gIniSettings.boundaryBox = 0;
        gWheels = gPresses = gMoves = gReleases = 0;
        WindowClass c;
        c.name = "QtViewInput";
        c.proc = ViewProc;
        ASSERT_EQ(RegisterWindowClass(c), 1);
    }
    void TearDown() override { ResetModel(); }
    // Press, moves in steps and release, each handled before the next, as a
    // hand makes them.
    void Drag(WindowHandle w, int x0, int y0, int x1, int y1, int steps) {
        // Taken before the press, so the waits below measure this drag alone and a second Drag
        // does not pass on the first one's counts.
        const int presses = gPresses, moves = gMoves, releases = gReleases;
        ASSERT_EQ(SendQtLeftMouse(w, Message::leftButtonDown, x0, y0), 1);
        ASSERT_TRUE(PumpUntil([&] { return gPresses > presses; }));
        for (int i = 1; i <= steps; ++i) {
            // Multiplied before dividing, so the last step lands exactly on the end point: 200 to
            // 300 in 4 steps gives 225, 250, 275, 300.
            ASSERT_EQ(SendQtLeftMouse(w, Message::mouseMove, x0 + (x1 - x0) * i / steps,
                                      y0 + (y1 - y0) * i / steps),
                      1);
            ASSERT_TRUE(PumpUntil([&] { return gMoves >= moves + i; }));
        }
        ASSERT_EQ(SendQtLeftMouse(w, Message::leftButtonUp, x1, y1), 1);
        ASSERT_TRUE(PumpUntil([&] { return gReleases > releases; }));
    }
};

TEST_F(QtViewInputTest, AWheelTurnAndADragReachTheViewAndChangeIt) {
    const WindowHandle w = CreateWindowOfClass("QtViewInput", "VELMOR", 0, kStyleOverlappedWindow,
                                               10, 10, 640, 480, kNoWindow);
    ASSERT_NE(w, kNoWindow);
    ShowWindowRecord(w, kShowNormal);
    ViewFrame& f = gViewFrame;
    f.viewLeft = f.viewTop = 0;
    // The width of 400 gives the half-width of 200 on which the drag's step count below rests.
    f.viewWidth = 400, f.viewHeight = 300;
    gViewState.screenCentreX = 200, gViewState.screenCentreY = 150;
    gViewState.screenOffsetX = 200.5, gViewState.screenOffsetY = 150.5;
    ASSERT_EQ(DefineStockGrid(Vec3{0, 0, 0}, Vec3{20, 10, 10}, 0.5), 1);
    SetViewAngles();
    CenterViewOnStock();
    FitViewToStock();
    ProjectGrid();
    gRunState.handToolMode = kModeRotateView;

    const double scale = gViewState.scale;
    ASSERT_EQ(SendQtWheel(w, 200, 150, 240), 1);
    ASSERT_TRUE(PumpUntil([] { return gWheels > 0; }));
    // 240 is two of Qt's usual wheel steps of 120, and 1.21 is 1.1 applied twice.
    EXPECT_NEAR(gViewState.scale, scale * 1.21, 1e-9);

    // 100 pixels right of a half-width of 200 in four moves of 25: each
    // trunc(9.5) = 9 steps, 90 degrees in all.
    Drag(w, 200, 150, 300, 150, 4);
    EXPECT_FLOAT_EQ(gViewState.azimuthInput, 45.0f); // 315 + 90, wrapped
    EXPECT_DOUBLE_EQ(gViewState.azimuth, 45.0);
    EXPECT_EQ(gTimerInputState.viewDragActive, 0);

    Drag(w, 300, 150, 300, 110, 2); // up by 40: 10 steps
    // The sideways drag left the elevation at 45. Its 36 steps made 90 degrees, so a step is 2.5
    // degrees and 10 steps add 25.
    EXPECT_FLOAT_EQ(gViewState.elevationInput, 45.0f + 25.0f);
    DestroyWindowRecord(w);
}

} // namespace
