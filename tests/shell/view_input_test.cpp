// The main window's mouse, key and wheel handlers on the headless back end
// with a fake clock: press-move-release sequences by mouse mode, the wheel
// steps, the key tables, the PNG copy of the view and the second instance.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "display/grid_drawing.h"
#include "display/mouse_navigation.h"
#include "display/status_panes.h"
#include "display/view_frame.h"
#include "display/view_transform.h"
#include "engine/cutter.h"
#include "engine/interference_records.h"
#include "platform/shell_open.h"
#include "plugins/plugin_host.h"
#include "settings/controller_settings.h"
#include "shell/keyboard_input.h"
#include "shell/mouse_input.h"
#include "shell/nc_selection.h"
#include "shell_test_support.h"
#include "workpiece/stroke_path.h"

namespace {

// Paths handed to the file opener, in call order. The fixture empties the list in SetUp, so a test
// can check both how many files its keys opened and which ones.
std::vector<std::string> gOpened;
// Stands in for the platform's file opener: it notes the path, launches nothing and returns 1, so
// the caller goes on as after a successful open.
int RecordOpen(const std::string& path) {
    gOpened.push_back(path);
    return 1;
}
// The program and its arguments flattened into one list: element 0 is the program, the arguments
// follow. One start with two arguments therefore leaves three elements.
std::vector<std::string> gStarted;
// Keeps the arguments as the separate strings they arrived in, so a test can tell one argument
// with spaces from several. The third parameter is left unnamed because no test looks at it.
int RecordStart(const std::string& program, const std::vector<std::string>& args,
                const std::string&) {
    gStarted.push_back(program);
    for (const std::string& a : args)
        gStarted.push_back(a);
    return 1;
}

// Gives each test a real window record, a stock block already projected to the screen, and
// rotation as the mouse mode. Tests call the main window's handlers directly instead of
// dispatching messages, so anything a handler posts stays in the queue until the test removes it.
// Time is the fake clock's, which makes flick and blink timing exact.
class ViewInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        shell_test::ResetAll();
        ResetDisplayServices();
        UseFakeClock(100000);
        gOpened.clear();
        gStarted.clear();
        SetFileOpener(RecordOpen);
        SetProgramStarter(RecordStart);
        window = CreateWindowRecord("ViewInputTest", "", DefaultWindowProc);
        ASSERT_NE(window, kNoWindow);
        SetWindowPosition(window, kNoWindow, 0, 0, 1000, 700, 0);
        SetForegroundWindowRecord(window);
        // With the cursor at screen (0, 0), its client position is the negated screen position of
        // the client area's corner. Negating it again gives the offset that MoveMouse adds, so
        // tests can work in client pixels whatever frame the window has.
        SetCursorScreenPosition(0, 0);
        int x = 0, y = 0;
        GetCursorClientPosition(window, &x, &y);
        originX = -x, originY = -y;
        ViewFrame& f = gViewFrame;
        f.viewLeft = f.viewTop = 0;
        // The view is smaller than the 1000 by 700 window. Its half-width of 400 and half-height
        // of 300 are what the drag distances in the tests are measured against.
        f.viewWidth = 800, f.viewHeight = 600;
        gViewState.screenCentreX = 400, gViewState.screenCentreY = 300;
        gViewState.screenOffsetX = 400.5, gViewState.screenOffsetY = 300.5;
        gViewState.perspective = 0;
        gIniSettings.boundaryBox = 0;
        // A length of 20 at a pitch of 0.5 makes 41 columns, counting both ends. Cell indices
        // written as 5 * 41 + 12 depend on these sizes, so a change here has to be carried over
        // there.
        ASSERT_EQ(DefineStockGrid(Vec3{0, 0, 0}, Vec3{20, 10, 10}, 0.5), 1);
        SetViewAngles();
        CenterViewOnStock();
        FitViewToStock();
        // Projection comes after the angles, the centring and the fit, because the tests aim their
        // clicks at the screen points it leaves in gGridScreenPoints. Changing the view afterwards
        // would make those points stale.
        ProjectGrid();
        gRunState.handToolMode = kModeRotateView;
    }
    void TearDown() override {
        DestroyWindowRecord(window);
        SetFileOpener(nullptr);
        shell_test::ResetAll();
        ResetDisplayServices();
        UseRealClock();
    }
    // Takes client pixels and places the cursor in screen pixels. No message is sent; the handlers
    // find the new position when they are next called.
    void MoveMouse(int x, int y) { SetCursorScreenPosition(originX + x, originY + y); }
    // The cursor and the left button's state are set before the handler runs, as they would be for
    // a real event. The handler gets zero for both message parameters, so the coordinates have to
    // come from the cursor, not from the message.
    void Send(Message m, int x, int y) {
        MoveMouse(x, y);
        if (m == Message::leftButtonDown) SetKeyDown(kKeyLeftButton, 1);
        if (m == Message::leftButtonUp) SetKeyDown(kKeyLeftButton, 0);
        OnMainWindowMouse(window, m, 0, 0);
    }
    // Sends the key press alone and leaves the key state as it was. A test that needs a modifier
    // held must call SetKeyDown as well.
    void Key(int key) { OnMainWindowKey(window, Message::keyDown, uintptr_t(key), 0); }
    void Wheel(int distance) {
        // The signed distance travels in the high word. Going through 16 unsigned bits first keeps
        // a negative distance from filling the bits above that word: -120 becomes 0xFF88 and then
        // 0xFF880000.
        OnMainWindowWheel(window, Message::wheel, uintptr_t(uint16_t(int16_t(distance))) << 16, 0);
    }
    WindowHandle window = kNoWindow;
    int originX = 0, originY = 0;
};

TEST_F(ViewInputTest, ARotateDragTurnsTheViewAndAFlickKeepsItSpinning) {
    Send(Message::leftButtonDown, 400, 300);
    EXPECT_EQ(gTimerInputState.viewDragActive, 1);
    // 100 pixels of a half-width of 400: trunc(18.5) = 18 steps of 2.5.
    AdvanceFakeClock(20);
    Send(Message::mouseMove, 500, 300);
    // 18 steps of 2.5 degrees are 45, and 315 + 45 reaches 360, which has to come back as 0: the
    // azimuth wraps at a full turn.
    EXPECT_FLOAT_EQ(gViewState.azimuthInput, 315.0f + 45.0f - 360.0f);
    EXPECT_EQ(gViewRedrawFlags.fullRender, 1);
    AdvanceFakeClock(50); // released while still moving: the view spins on
    Send(Message::leftButtonUp, 500, 300);
    EXPECT_EQ(gTimerInputState.viewDragActive, 0);
    EXPECT_EQ(gRunState.handToolMode, kModeRotateView);
    EXPECT_NE(gMainWindowTimers.spinTimerId, 0u);

    // Released 80 ms after the last step: still.
    gMainWindowTimers.spinTimerId = 0;
    Send(Message::leftButtonDown, 500, 300);
    AdvanceFakeClock(10);
    // The vertical drag is measured against the half-height of 300, so 100 pixels give more than
    // nothing but fewer steps than sideways: 12 steps of 2.5 are 30 degrees, added to an elevation
    // of 45.
    Send(Message::mouseMove, 500, 200); // up: 12 steps, tilted to 75
    EXPECT_FLOAT_EQ(gViewState.elevationInput, 75.0f);
    // Together with the 50 ms release above, this brackets the time limit for a flick: 50 ms after
    // the last move still spins, 80 ms does not.
    AdvanceFakeClock(80);
    Send(Message::leftButtonUp, 500, 200);
    EXPECT_EQ(gMainWindowTimers.spinTimerId, 0u);
}

TEST_F(ViewInputTest, CtrlDuringARotationZoomsAndReleasingItRotatesAgain) {
    Send(Message::leftButtonDown, 400, 300);
    // The button is still down from the rotation. Both the key state and the key message are
    // given, so the mode changes in the middle of the drag without a new press.
    SetKeyDown(kKeyControl, 1);
    Key(kKeyControl);
    EXPECT_EQ(gRunState.handToolMode, kModeZoomView);
    const double scale = gViewState.scale;
    Send(Message::mouseMove, 600, 300);
    // 200 pixels to the right make ten zoom steps of 1.1 each, multiplied together: about 2.59
    // times the old scale, not 1 + 10 * 0.1 = 2.
    EXPECT_NEAR(gViewState.scale / scale, std::pow(1.1, 10), 1e-9);
    SetKeyDown(kKeyControl, 0);
    OnMainWindowKey(window, Message::keyUp, kKeyControl, 0);
    EXPECT_EQ(gRunState.handToolMode, kModeRotateView);
    // A right click switches to panning and back (the default MOVE SWITCH).
    OnMainWindowMouse(window, Message::rightButtonDown, 0, 0);
    EXPECT_EQ(gRunState.handToolMode, 13);
    OnMainWindowMouse(window, Message::rightButtonUp, 0, 0);
    // The switch happens on the press of the right button, so a second press is needed to come
    // back; the release in between does not undo the first.
    OnMainWindowMouse(window, Message::rightButtonDown, 0, 0);
    EXPECT_EQ(gRunState.handToolMode, kModeRotateView);
    Send(Message::leftButtonUp, 600, 300);
}

TEST_F(ViewInputTest, TheMeasuringModePicksAtPressAndMovesAndEndsThePenAtRelease) {
    gRunState.handToolMode = kModeMeasure;
    // Cells are numbered row by row, so this is row 5, column 8. The screen points hold all x
    // values first and then all y values, which is why y is read cellCount places further on.
    const int64_t k = 5 * gWorkpieceGrid.nx + 8;
    const int x = gGridScreenPoints.points[k], y = gGridScreenPoints.points[gWorkpieceGrid.cellCount + k];
    Send(Message::leftButtonDown, x, y);
    EXPECT_EQ(gPickState.measureButtonHeld, 1);
    EXPECT_EQ(gPickState.pickedCol, 8);
    EXPECT_EQ(gPickState.pickedRow, 5);
    EXPECT_EQ(gStrokePath.count, 1);
    const int64_t k2 = 5 * gWorkpieceGrid.nx + 12;
    Send(Message::mouseMove, gGridScreenPoints.points[k2],
         gGridScreenPoints.points[gWorkpieceGrid.cellCount + k2]);
    EXPECT_EQ(gStrokePath.count, 2);
    // Column 8 to column 12 is four cells of 0.5, so the measured distance is 2.0 in workpiece
    // units, not in pixels.
    EXPECT_DOUBLE_EQ(gPickState.deltaX, 2.0);
    // Released at (0, 0), away from the measured cells: ending the stroke must not depend on where
    // the pointer is.
    Send(Message::leftButtonUp, 0, 0);
    EXPECT_EQ(gPickState.measureButtonHeld, 0);
    // The pen is lifted at the last of the two points, index 1, while the first keeps its pen
    // down. That mark is what separates this stroke from a following one.
    EXPECT_EQ(gStrokePath.penDown[1], 0);
    EXPECT_EQ(gStrokePath.penDown[0], 1);
}

TEST_F(ViewInputTest, WheelDistancesGiveSteps) {
    const struct {
        int distance, steps;
    } cases[] = {{120, 1}, {30, 1}, {240, 2}, {359, 2}, {-360, -3}, {-30, -1}, {-120, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(WheelSteps(c.distance), c.steps) << c.distance;
    const double scale = gViewState.scale;
    Wheel(240);
    // Two steps of 1.1 multiply to 1.21. With the direction reversed below, the same turn divides
    // by 1.21 and returns to the starting scale.
    EXPECT_NEAR(gViewState.scale, scale * 1.21, 1e-9);
    EXPECT_EQ(gTimerInputState.wheelZoomActive, 1);
    EXPECT_NE(gMainWindowTimers.wheelTimerId, 0u);
    gIniSettings.wheelZoomReverse = 1;
    Wheel(240);
    EXPECT_NEAR(gViewState.scale, scale, 1e-9);
    // Without a workpiece the wheel does nothing.
    gWorkpieceGrid.surfaceState = 0;
    Wheel(120);
    EXPECT_NEAR(gViewState.scale, scale, 1e-9);
}

TEST_F(ViewInputTest, TheViewKeysTurnAndTilt) {
    struct Step {
        int key;
        float wantAzimuth, wantElevation;
    };
    gViewState.azimuthInput = 10.0f;
    SetViewAngles();
    // Each row starts from the view the row before it left, so the order matters. '5' takes 15
    // degrees off 10 and wraps to 355; '6' adds them back. '1' is a fixed view, so pressing it
    // twice changes nothing. 'U' goes from 90 to 85 and then to 75, and at 0 it stays at 0.
    const Step steps[] = {{'5', 355.0f, 45.0f}, {'6', 10.0f, 45.0f}, {'1', 225.0f, 45.0f},
                          {'1', 225.0f, 45.0f}, {'7', 45.0f, 45.0f}, {'8', 0.0f, 90.0f},
                          {'U', 0.0f, 85.0f},   {'U', 0.0f, 75.0f},  {'0', 0.0f, 0.0f},
                          {'U', 0.0f, 0.0f},    {'D', 0.0f, 5.0f},   {'D', 0.0f, 15.0f}};
    for (const Step& s : steps) {
        Key(s.key);
        EXPECT_FLOAT_EQ(gViewState.azimuthInput, s.wantAzimuth) << char(s.key);
        EXPECT_FLOAT_EQ(gViewState.elevationInput, s.wantElevation) << char(s.key);
    }
    // W zooms by the expand rate; S back.
    const double scale = gViewState.scale;
    MoveMouse(400, 300);
    Key('W');
    EXPECT_NEAR(gViewState.scale, scale * 5.0, 1e-9);
    Key('S');
    EXPECT_NEAR(gViewState.scale, scale, 1e-9);
    // The zoom box swallows every key, Esc included.
    Key('Z');
    EXPECT_EQ(gMouseInputState.zoomBoxActive, 1);
    Key('5');
    // Outside the zoom box '5' would have turned the view from 0 to 345, so an unchanged 0 shows
    // that the key was swallowed.
    EXPECT_FLOAT_EQ(gViewState.azimuthInput, 0.0f);
}

TEST_F(ViewInputTest, RunKeysNeedAnNcSelection) {
    gNcSelectionState = 0;
    Key(kKeyF1 + 4);
    QueuedMessage m;
    // The run keys post a command instead of running anything themselves, so an empty queue is the
    // sign that the key was refused.
    EXPECT_EQ(PeekAndRemoveMessage(&m), 0);
    gNcSelectionState = 1;
    Key(kKeyF1 + 4);
    ASSERT_EQ(PeekAndRemoveMessage(&m), 1);
    EXPECT_EQ(m.message, Message::command);
    EXPECT_EQ(LowWord(m.wparam), 32776u);
    Key(kKeyF1 + 7); // no simulator plug-in in slot 0
    EXPECT_EQ(PeekAndRemoveMessage(&m), 0);
}

TEST_F(ViewInputTest, CtrlPSavesTheViewAsAPngAndOpensIt) {
    shell_test::TempFolder folder;
    const std::string before = std::filesystem::current_path().string();
    // The picture gets a relative name, so the working directory decides where it lands. It is
    // switched to the temporary folder here and back again before that folder goes out of scope.
    ASSERT_EQ(chdir(folder.path.c_str()), 0);
    MemoryBitmap back;
    ASSERT_EQ(CreateMemoryBitmap(back, 1000, 700), 1);
    // The PNG is taken from the back canvas, which has no bitmap in this fixture until one is
    // attached.
    AttachCanvas(gViewFrame.backCanvas, back);
    // tmp.png cannot be written (a folder of that name): tmp1.png is.
    std::filesystem::create_directory("tmp.png");
    SetKeyDown(kKeyControl, 1);
    Key('P');
    SetKeyDown(kKeyControl, 0);
    EXPECT_TRUE(std::filesystem::is_regular_file("tmp1.png"));
    ASSERT_EQ(gOpened.size(), 1u);
    EXPECT_EQ(gOpened[0], "tmp1.png");
    ASSERT_EQ(chdir(before.c_str()), 0);
    // gViewFrame outlives the local bitmap, so its canvas is emptied before the bitmap is
    // destroyed.
    gViewFrame.backCanvas = Canvas{};
}

TEST_F(ViewInputTest, JSwapsTheToolWithThePlaceOfTheLastInterference) {
    gIniSettings.toolDisplay = 1;
    // Points into the live record, not at a copy, so the later checks through it see what the swap
    // wrote there.
    double* at = gInterferenceDistances.interferencePosition;
    at[0] = 5.0, at[1] = 6.0, at[2] = 7.0;
    gToolPosition = Vec3{1, 2, 3};
    // Nothing recorded: the tool stays.
    gInterferenceExtremes.interferenceTool = -1;
    Key('J');
    EXPECT_EQ(gToolPosition.x, 1.0);
    // Now a place is recorded but the tool is not displayed. The two refusals are tried one at a
    // time, so each condition is shown to be enough by itself.
    gInterferenceExtremes.interferenceTool = 2;
    gIniSettings.toolDisplay = 0;
    Key('J');
    EXPECT_EQ(gToolPosition.x, 1.0);
    // Recorded and shown: there and back.
    gIniSettings.toolDisplay = 1;
    Key('J');
    EXPECT_EQ(gToolPosition.x, 5.0);
    EXPECT_EQ(gToolPosition.y, 6.0);
    EXPECT_EQ(gToolPosition.z, 7.0);
    // The tool's old x of 1 has gone into the record, which is what lets the next 'J' bring it
    // back.
    EXPECT_EQ(at[0], 1.0);
    Key('J');
    EXPECT_EQ(gToolPosition.x, 1.0);
    EXPECT_EQ(gToolPosition.z, 3.0);
    EXPECT_EQ(at[2], 7.0);
}

TEST_F(ViewInputTest, XStartsASecondInstanceDirectly) {
    gIniSettings.execOption = "/X2 \"RIRER!.NC; rm -rf x\"";
    Key('X');
    // Program plus two arguments. The quotes group the second argument and are removed; its blanks
    // and semicolon stay ordinary characters.
    ASSERT_EQ(gStarted.size(), 3u);
    EXPECT_TRUE(std::filesystem::path(gStarted[0]).is_absolute());
    EXPECT_EQ(gStarted[1], "/X2");
    EXPECT_EQ(gStarted[2], "RIRER!.NC; rm -rf x"); // one argument, never a shell line
}

} // namespace

namespace {

// Held outside the test because the checks in the case table are plain function pointers: their
// lambdas cannot capture a local variable.
double gScaleBefore = 0.0;

// Each mouse mode's press, move and release does its work.
TEST_F(ViewInputTest, EachModesPressMoveReleaseDoesItsCommand) {
    // Looks up the screen point of a grid cell. It reads the current projection, so it must be
    // called after ProjectGrid in each round.
    auto at = [](int col, int row, int* x, int* y) {
        const int64_t k = int64_t(row) * gWorkpieceGrid.nx + col;
        *x = gGridScreenPoints.points[k];
        *y = gGridScreenPoints.points[gWorkpieceGrid.cellCount + k];
    };
    struct Case {
        const char* name;
        int mode;
        bool (*done)();
    };
    // Presses go to column 8 and moves to column 12 of row 5, so dragging tools are judged at the
    // cell they moved to and the watch point at the cell pressed. The stock's top is at 10, hence
    // above 10 after welding and below 10 after grinding or sanding.
    const Case cases[] = {
        {"1 measure", 1, [] { return gStrokePath.count == 2; }},
        {"2 welding", 2, [] { return gWorkpieceGrid.heights[5 * 41 + 12] > 10.0f; }},
        {"3 grinder", 3, [] { return gWorkpieceGrid.heights[5 * 41 + 12] < 10.0f; }},
        {"4 sandpaper", 4, [] { return gWorkpieceGrid.heights[5 * 41 + 12] < 10.0f; }},
        {"6 brush", 6, [] { return (gWorkpieceGrid.attributes[5 * 41 + 12] & 1) != 0; }},
        {"8 watch point", 8, [] { return gWatchPoint.index == 5 * 41 + 8; }},
        {"11 rotate", 11, [] { return gViewState.azimuthInput != 315.0f; }},
        {"12 zoom (Ctrl held)", 12, [] { return std::fabs(gViewState.scale / gScaleBefore - 1.0) > 0.1; }},
        {"14 light", 14, [] { return gViewState.lightAzimuth != 0.0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The block is made anew for each mode. Otherwise the height left by welding or grinding
        // would decide the result of the next case.
        ASSERT_EQ(DefineStockGrid(Vec3{0, 0, 0}, Vec3{20, 10, 10}, 0.5), 1);
        ResetStrokePath();
        gViewState.azimuthInput = 315.0f;
        gViewState.lightAzimuth = 0.0;
        gViewRedrawFlags = ViewRedrawFlags{};
        SetViewAngles();
        CenterViewOnStock();
        FitViewToStock();
        ProjectGrid();
        gRunState.handToolMode = c.mode;
        gScaleBefore = gViewState.scale;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        at(8, 5, &x0, &y0);
        at(12, 5, &x1, &y1);
        // Zooming lasts while Ctrl is held, so that case needs both the key state and the
        // handler's own flag set before the press.
        const bool ctrl = c.mode == kModeZoomView;
        SetKeyDown(kKeyControl, ctrl);
        gMouseInputState.ctrlKeyDown = ctrl;
        Send(Message::leftButtonDown, x0, y0);
        Send(Message::mouseMove, x1, y1);
        Send(Message::leftButtonUp, x1, y1);
        SetKeyDown(kKeyControl, 0);
        gMouseInputState.ctrlKeyDown = 0;
        EXPECT_TRUE(c.done());
        // Checked after the release: a drag flag left at 1 would make later mouse moves go on
        // working with no button down.
        EXPECT_EQ(gTimerInputState.viewDragActive + gTimerInputState.lightDragActive, 0);
        EXPECT_EQ(gMouseInputState.weldingHeld + gMouseInputState.grinderHeld +
                      gMouseInputState.paperHeld + gMouseInputState.brushHeld,
                  0);
    }
}

} // namespace

namespace {

TEST_F(ViewInputTest, TheZoomBoxZoomsToItsRectangle) {
    Key('Z');
    ASSERT_EQ(gMouseInputState.zoomBoxActive, 1);
    // 4 by 200 pixels: not applied, the box stays started.
    Send(Message::leftButtonDown, 300, 200);
    Send(Message::mouseMove, 304, 400);
    Send(Message::leftButtonUp, 304, 400);
    EXPECT_EQ(gMouseInputState.zoomBoxActive, 1);
    EXPECT_EQ(gMouseInputState.zoomBoxStarted, 1);
    // The second corner clicked: 200 by 100 on 800 by 600 scales by 800 / 200.
    const double scale = gViewState.scale;
    // The first corner stays at (300, 200). Had this press begun a new box, the release at the
    // same point would have given it no size at all.
    Send(Message::leftButtonDown, 500, 300); // ignored: the box is started
    Send(Message::leftButtonUp, 500, 300);
    EXPECT_EQ(gMouseInputState.zoomBoxActive, 0);
    // The width allows a factor of 800 / 200 = 4 and the height 600 / 100 = 6. The smaller one is
    // taken, so the whole box remains in view.
    EXPECT_NEAR(gViewState.scale, scale * 4.0, 1e-9);
}

TEST_F(ViewInputTest, JogAndStopModePanes) {
    // Three rows, 15 pixels high, start at 37, 52 and 67, with the plus panes on the left and the
    // minus panes beside them. The clicks at y = 40 therefore fall in the first row.
    for (int i = 0; i < 3; ++i) {
        const int top = 37 + 15 * i;
        gStatusPaneRects.panes[kJogPlusPane + i] = PaneRect{5, top, 20, top + 15};
        gStatusPaneRects.panes[kJogMinusPane + i] = PaneRect{20, top, 35, top + 15};
    }
    gStatusPaneRects.panes[kNonStopPane] = PaneRect{40, 100, 80, 115};
    gStatusPaneRects.panes[kM01Pane] = PaneRect{40, 120, 80, 135};
    gControllerSettings.unit = 1000;
    // Deliberately off the grid of 1 / 1000. A jog first rounds to that grid and then steps:
    // 10.0004 becomes 10.000 and then 10.001, not 10.0014. The minus click gives 9.999 in the same
    // way.
    gToolPosition.x = 10.0004;
    Send(Message::leftButtonDown, 10, 40); // X plus
    EXPECT_DOUBLE_EQ(gToolPosition.x, 10.001);
    EXPECT_EQ(gTimerInputState.pressedJogPane, 2);
    EXPECT_NE(gMainWindowTimers.jogTimerId, 0u);
    Send(Message::leftButtonUp, 10, 40);
    EXPECT_EQ(gMainWindowTimers.jogTimerId, 0u);
    gToolPosition.x = 10.0004;
    Send(Message::leftButtonDown, 25, 40); // X minus
    EXPECT_DOUBLE_EQ(gToolPosition.x, 9.999);
    Send(Message::leftButtonUp, 25, 40);
    // The line between two rows moves nothing, and the release stops the timer.
    const Vec3 before = gToolPosition;
    // 52 is the bottom of the first row, 37 + 15, and also the top of the second; it counts as
    // inside neither.
    Send(Message::leftButtonDown, 10, 52);
    EXPECT_EQ(gTimerInputState.pressedJogPane, 0);
    EXPECT_DOUBLE_EQ(gToolPosition.y, before.y);
    Send(Message::leftButtonUp, 10, 52);
    EXPECT_EQ(gMainWindowTimers.jogTimerId, 0u);

    QueuedMessage m;
    // Emptied first, so that the next message taken from the queue is certain to come from the
    // click under test.
    while (PeekAndRemoveMessage(&m)) {
    }
    // The command follows the mode reached: 32854 when it becomes 1, from 0 or from 2, and 32853
    // when it returns to 0.
    const struct {
        int x, y, stopBefore, stopAfter;
        uint32_t command;
    } clicks[] = {{50, 105, 0, 1, 32854}, {50, 105, 1, 0, 32853}, {50, 125, 2, 1, 32854}};
    for (const auto& c : clicks) {
        gRunState.stopMode = c.stopBefore;
        Send(Message::leftButtonDown, c.x, c.y);
        Send(Message::leftButtonUp, c.x, c.y);
        // The mode has already changed while the command still waits in the queue, so the click
        // sets it directly.
        EXPECT_EQ(gRunState.stopMode, c.stopAfter);
        ASSERT_EQ(PeekAndRemoveMessage(&m), 1);
        EXPECT_EQ(LowWord(m.wparam), c.command);
    }
}

TEST_F(ViewInputTest, TheNcLineSearchShowsAndBlinksThePickedLine) {
    shell_test::TempFolder folder;
    std::string program;
    for (int i = 1; i <= 20; ++i)
        program += "N" + std::to_string(i) + "G01X" + std::to_string(i) + "\n";
    gNcProgramPath = folder.File("P.NC");
    shell_test::WriteFile(gNcProgramPath, program);
    gNcSelectionState = 1;
    gRunState.handToolMode = kModeReferenceDifference;
    const int64_t k = 5 * gWorkpieceGrid.nx + 8;
    const int x = gGridScreenPoints.points[k], y = gGridScreenPoints.points[gWorkpieceGrid.cellCount + k];
    const struct {
        int stored;
        int64_t slept; // one blink for a negated line, two otherwise
    } cases[] = {{-12, 300}, {12, 400}};
    for (const auto& c : cases) {
        gWorkpieceGrid.lineNumbers[k] = c.stored;
        const int64_t before = FakeClockSleptMilliseconds();
        Send(Message::leftButtonDown, x, y);
        Send(Message::leftButtonUp, x, y);
        EXPECT_EQ(gNcPaneState.pickedLine, c.stored);
        EXPECT_EQ(gNcPaneState.lineText, "N12G01X12");
        EXPECT_EQ(gNcPaneState.state, 6);
        // The blinking sleeps on the fake clock, so its length can be compared exactly and costs
        // no real time.
        EXPECT_EQ(FakeClockSleptMilliseconds() - before, c.slept);
    }
    // A cell never cut says so.
    gWorkpieceGrid.lineNumbers[k] = 0;
    Send(Message::leftButtonDown, x, y);
    Send(Message::leftButtonUp, x, y);
    EXPECT_EQ(gNcPaneState.state, 3);
}

TEST_F(ViewInputTest, TheRightButtonOpensTheHandToolPaletteAndTheNextPressOnlyClosesIt) {
    gMainWindowHandles.handToolMenu = uintptr_t(CreatePopupMenuRecord());
    // The mode decides what the right button does: in measuring mode it opens the palette, whereas
    // during a rotation it switches to panning.
    gRunState.handToolMode = kModeMeasure;
    MoveMouse(400, 300);
    OnMainWindowMouse(window, Message::rightButtonDown, 0, PackWords(400, 300));
    EXPECT_EQ(gMouseInputState.handMenuOpen, 1);
    OnMainWindowMouse(window, Message::rightButtonUp, 0, 0);
    Send(Message::leftButtonDown, 400, 300);
    EXPECT_EQ(gMouseInputState.handMenuOpen, 0);
    EXPECT_EQ(gStrokePath.count, 0); // the closing press measured nothing
    Send(Message::leftButtonUp, 400, 300);
}

// Within 20 pixels (|dx| + |dy|) of the work-origin marker the right button
// opens the control-origin window, which its release closes; 20 pixels away
// it opens the hand-tool palette.
TEST_F(ViewInputTest, NearTheOriginMarkerTheRightButtonShowsTheControlOrigin) {
    gMainWindowHandles.handToolMenu = uintptr_t(CreatePopupMenuRecord());
    gRunState.handToolMode = kModeMeasure;
    gOriginMarkerPoint = OriginMarkerPoint{400, 300, 1};
    // 10 + 9 = 19 pixels from the marker, just inside the limit; the second press at (410, 310) is
    // 10 + 10 = 20 and just outside.
    MoveMouse(410, 309);
    OnMainWindowMouse(window, Message::rightButtonDown, 0, PackWords(410, 309));
    EXPECT_EQ(gMouseInputState.originWindowShown, 1);
    EXPECT_EQ(IsWindowVisibleRecord(gMouseInputState.originWindow), 1);
    EXPECT_EQ(gMouseInputState.handMenuOpen, 0);
    OnMainWindowMouse(window, Message::rightButtonUp, 0, 0);
    EXPECT_EQ(gMouseInputState.originWindowShown, 0);
    // The release does more than hide the window: its handle is cleared too, so the next press
    // near the marker starts from no window.
    EXPECT_EQ(gMouseInputState.originWindow, kNoWindow);
    MoveMouse(410, 310);
    OnMainWindowMouse(window, Message::rightButtonDown, 0, PackWords(410, 310));
    EXPECT_EQ(gMouseInputState.originWindowShown, 0);
    EXPECT_EQ(gMouseInputState.handMenuOpen, 1);
    OnMainWindowMouse(window, Message::rightButtonUp, 0, 0);
    gOriginMarkerPoint = OriginMarkerPoint{};
}

} // namespace

namespace {

// Plays the plug-in's part by filling in one tool offset and one work offset, with a status of 0.
// The plug-in's arrays count from 0 while the controller's tables use the offset number, so
// element 0 here has to arrive at index 1 there.
void FakeSyncGet(float* dGeometry, float*, float*, float*, float (*work)[3], int32_t* status) {
    dGeometry[0] = 1.5f; // offset number 1
    work[0][0] = 7.0f;   // G54 X
    *status = 0;
}

TEST_F(ViewInputTest, GetTakesTheMachinesOffsetsThroughTheSyncPlugin) {
    gStatusPaneRects.panes[kGetPane] = PaneRect{40, 100, 80, 115};
    // Without the plug-in the pane is not there.
    Send(Message::leftButtonDown, 50, 105);
    Send(Message::leftButtonUp, 50, 105);
    // The same click is made twice. This first one must leave the memory untouched, so the values
    // found later can only have come through the plug-in function set below.
    EXPECT_EQ(gControllerSettings.offsetMemory.dGeometry[1], 0.0f);
    gPluginTables.sync.VLSYNCGET = FakeSyncGet;
    gSyncMachineAnswer = 1;
    Send(Message::leftButtonDown, 50, 105);
    Send(Message::leftButtonUp, 50, 105);
    EXPECT_EQ(gControllerSettings.offsetMemory.dGeometry[1], 1.5f);
    EXPECT_EQ(gControllerSettings.workOffsetTable.entries[1].x, 7.0);
    // The table is global, so the pointer is taken out again and later tests see no plug-in.
    gPluginTables.sync.VLSYNCGET = nullptr;
}

} // namespace
