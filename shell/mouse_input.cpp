#include "shell/mouse_input.h"

#include <cstdlib>
#include <thread>

#include "display/colour_resources.h"
#include "display/grid_drawing.h"
#include "display/hand_tools.h"
#include "display/mouse_navigation.h"
#include "display/status_panes.h"
#include "display/view_frame.h"
#include "display/view_transform.h"
#include "platform/clock.h"
#include "platform/key_state.h"
#include "platform/sound.h"
#include "resources/resource_ids.h"
#include "settings/ini_settings.h"
#include "shell/main_window.h"
#include "workpiece/display_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/stroke_path.h"
#include "workpiece/workpiece_grid.h"

MouseInputState gMouseInputState;

namespace {

constexpr int kFlickWindowMs = 75;
constexpr int kSpinPeriodMs = 10;
constexpr uint32_t kStopModeCommandBase = 32853;

const PaneRect& Pane(int index) {
    return gStatusPaneRects.panes[index];
}

bool InPane(int index) {
    const PaneRect& p = Pane(index);
    return CursorInRect(p.left, p.top, p.right, p.bottom) != 0;
}

void TakeCursor(WindowHandle window) {
    GetCursorClientPosition(window, &gPickState.cursor[0], &gPickState.cursor[1]);
}

void StopSpin(WindowHandle window) {
    gMainWindowServices.restoreCursorAndKillTimer(window, gMainWindowTimers.spinTimerId);
}

int ModeCursor(int mode) {
    switch (mode) {
    case kModeZoomView:
        return kCursorMoveCross;
    case 13:
        return kCursorMoveArrows;
    default:
        return kCursorRotate;
    }
}

void SetDragMode(int mode) {
    gRunState.handToolMode = mode;
    SetCursorHandle(ModeCursor(mode));
}

// The view rendered again at once.
void RenderView(WindowHandle window) {
    gViewRedrawFlags.viewOnly = 1;
    gViewRedrawFlags.fullRender = 1;
    ProjectGrid();
    const UiRect view = ViewRect();
    InvalidateWindowRect(window, &view, 1);
    UpdateWindowRecord(window);
}

// The back buffer's view back on the window, then the triad.
void RefreshOverlays(WindowHandle window, void (*extra)()) {
    BeginViewDraw(window);
    ViewFrame& f = gViewFrame;
    if (f.windowCanvas != nullptr) {
        BitBlt(*f.windowCanvas, f.viewLeft, f.viewTop, f.viewWidth, f.viewHeight, f.backCanvas,
               f.viewLeft, f.viewTop);
        DrawAxisTriad(f.windowCanvas);
        if (extra) extra();
    }
    EndViewDraw(window);
}

void DrawBox() {
    DrawBoxWireframe(gViewFrame.windowCanvas);
}
void DrawLightBold() {
    DrawLightDirection(gViewFrame.windowCanvas, 1);
}

void PlayIfSoundOn(const char* name, int how) {
    if (gIniSettings.sound) PlaySoundNamed(name, how);
}

// The stroke call of the held hand tool, with its sounds.
void HandStroke(WindowHandle window) {
    const MouseInputState& in = gMouseInputState;
    const IniSettings& ini = gIniSettings;
    gHandStrokeFlags.brushActive = in.brushHeld;
    gHandStrokeFlags.spatulaActive = in.spatulaHeld;
    if (in.weldingHeld) {
        ApplyHandFinishStroke(window, kHandWelding, ini.weldingHeight, ini.weldingWidth);
    } else if (in.grinderHeld) {
        ApplyHandFinishStroke(window, kHandGrinder, -ini.grinderDepth, ini.grinderWidth);
        PlayIfSoundOn("grinder1", kSoundLooping);
    } else if (in.paperHeld) {
        ApplyHandFinishStroke(window, kHandPaper, -ini.paperDepth, ini.paperWidth);
    } else if (in.brushHeld || in.spatulaHeld) {
        ApplyPaintStroke(window, in.brushHeld ? ini.brushWidth : ini.heraWidth);
        if (ini.sound) StopAllSounds();
    }
}

bool ViewDragMode(int mode) {
    return mode >= kModeRotateView && mode <= 13;
}

// The drag kind from the right button and the Ctrl key.
void FollowDragKeys(bool atPress) {
    MouseInputState& in = gMouseInputState;
    const int mode = gRunState.handToolMode;
    const bool rbuttonDown = gIniSettings.moveSwitch == 1;
    if (IsKeyDown(kKeyRightButton) && in.rightButtonHeld == 1) {
        if (rbuttonDown) SetDragMode(13);
    } else if (IsKeyDown(kKeyControl) && (atPress ? in.ctrlKeyDown == 1 : true)) {
        if (rbuttonDown || mode == kModeRotateView || atPress) SetDragMode(kModeZoomView);
    } else if (rbuttonDown || (!atPress && mode == kModeZoomView)) {
        SetDragMode(kModeRotateView);
    }
}

void ViewPress(WindowHandle window) {
    MouseInputState& in = gMouseInputState;
    TimerInputState& t = gTimerInputState;
    const int mode = gRunState.handToolMode;
    if (ViewDragMode(mode)) {
        FollowDragKeys(true);
        SetCursorHandle(ModeCursor(gRunState.handToolMode));
        if (gIniSettings.boundaryBox) RefreshOverlays(window, DrawBox);
        t.viewDragActive = 1;
        return;
    }
    switch (mode) {
    case kModeMeasure:
        gPickState.measureButtonHeld = 1;
        PickAndMeasure(window);
        break;
    case kModeReferenceDifference:
        SetCursorHandle(kCursorPointingHand);
        PickAndMeasure(window);
        break;
    case kModeWatchPoint:
    case kModeWatchPointRun:
        in.watchPickKind = mode == kModeWatchPoint ? 1 : 2;
        PickAndMeasure(window);
        break;
    case 14:
        SetCursorHandle(kCursorLamp);
        RefreshOverlays(window, DrawLightBold);
        t.lightDragActive = 1;
        break;
    case 2:
        ApplyHandFinishStroke(window, kHandWelding, gIniSettings.weldingHeight,
                              gIniSettings.weldingWidth);
        in.weldingHeld = 1;
        break;
    case 3:
        PlayIfSoundOn("grinder1", kSoundLooping);
        ApplyHandFinishStroke(window, kHandGrinder, -gIniSettings.grinderDepth,
                              gIniSettings.grinderWidth);
        PlayIfSoundOn("grinder1", kSoundLooping);
        in.grinderHeld = 1;
        break;
    case 4:
        in.paperHeld = 1;
        break;
    case kModeBrush:
        in.brushHeld = 1;
        SetCursorHandle(kCursorBrush);
        gHandStrokeFlags.brushActive = 1;
        ApplyPaintStroke(window, gIniSettings.brushWidth);
        break;
    case kModeSpatula:
        SetCursorHandle(kCursorSpatula);
        gHandStrokeFlags.spatulaActive = 0;
        ApplyPaintStroke(window, gIniSettings.heraWidth);
        in.spatulaHeld = 1;
        break;
    default:
        break;
    }
}

// The coordinate and stop-mode panes; 1 when one took the click.
bool PaneClick(WindowHandle window) {
    for (int i = 0; i < 3; ++i) {
        if (InPane(kAxisLetterPane + i) || InPane(kPositionPane + i)) {
            gPositionPanesProgramCoords = 1 - gPositionPanesProgramCoords;
            BeginViewDraw(window);
            DrawAxisLetterPanes();
            DrawPositionPanes(1);
            EndViewDraw(window);
            return true;
        }
    }
    for (int i = 2; i <= 4; ++i) {
        if (InPane(kMeasureLabelPane + i) || InPane(kMeasureValuePane + i)) {
            gPickPanesProgramCoords = 1 - gPickPanesProgramCoords;
            BeginViewDraw(window);
            DrawCoordKindPanes();
            DrawPickedPointPanes();
            EndViewDraw(window);
            return true;
        }
    }
    const struct {
        int pane, mode;
    } stopPanes[] = {{kNonStopPane, 0}, {kM01Pane, 2}, {kSinglePane, 3}, {kDefinePane, 4}};
    for (const auto& s : stopPanes) {
        if (!InPane(s.pane)) continue;
        int& stop = gRunState.stopMode;
        if (s.mode == 0)
            stop = stop == 0 ? 1 : 0;
        else
            stop = stop == s.mode ? 1 : s.mode;
        PostMessageTo(window, Message::command, kStopModeCommandBase + uint32_t(stop), 0);
        return true;
    }
    return false;
}

void LeftDown(WindowHandle window) {
    MouseInputState& in = gMouseInputState;
    if (in.handMenuOpen) {
        in.handMenuOpen = 0;
        return;
    }
    gTimerInputState.jogStep = 1.0;
    gTimerInputState.pressedJogPane = 0;
    SetCaptureRecord(window);
    TakeCursor(window);
    if (PaneClick(window)) return;
    const int x = gPickState.cursor[0], y = gPickState.cursor[1];
    if (x <= Pane(kLeftColumnPane).right || y <= Pane(kNcLabelPane).bottom) return;
    StopSpin(window);
    if (gWorkpieceGrid.surfaceState == 0) return;
    ViewPress(window);
}

void MouseMove(WindowHandle window) {
    TimerInputState& t = gTimerInputState;
    if (t.viewDragActive) {
        if (!IsKeyDown(kKeyLeftButton)) {
            SetDragMode(kModeRotateView);
            return;
        }
        FollowDragKeys(false);
        if (DragView(window)) {
            if (gIniSettings.boundaryBox)
                RefreshOverlays(window, DrawBox);
            else
                RenderView(window);
        }
        SetCursorHandle(ModeCursor(gRunState.handToolMode));
        return;
    }
    if (t.lightDragActive) {
        DragLight(window);
        RefreshOverlays(window, DrawLightBold);
        return;
    }
    if (gPickState.measureButtonHeld) {
        SetCursorHandle(kCursorBallShank);
        PickAndMeasure(window);
        return;
    }
    HandStroke(window);
}

bool Flicked() {
    return gViewState.dragSteps != 0 &&
           gMouseInputState.buttonReleaseTick - gPickState.dragStepTick < uint32_t(kFlickWindowMs);
}

void LeftUp(WindowHandle window) {
    MouseInputState& in = gMouseInputState;
    TimerInputState& t = gTimerInputState;
    ViewRedrawFlags& flags = gViewRedrawFlags;
    if (in.watchPickKind > 0) in.watchPickKind = 0;
    if (t.viewDragActive) {
        in.buttonReleaseTick = uint32_t(NowMilliseconds());
        if (gIniSettings.boundaryBox) {
            if (flags.viewOnly == 0) {
                RefreshOverlays(window, nullptr);
            } else if (!t.wheelZoomActive) {
                SetCursorHandle(kCursorWait);
                if (flags.zoomedOut) flags.zoomedOut = flags.zoomedIn = 0;
                if (flags.viewDragged) flags.viewDragged = flags.zoomedIn = 0;
                RenderView(window);
            }
        }
        t.viewDragActive = 0;
        gRunState.handToolMode = kModeRotateView;
        ReleaseCaptureRecord();
        SetModeCursor();
        if (Flicked()) {
            gDragCursorShown = 1;
            gMainWindowTimers.spinTimerId =
                SetTimerRecord(window, kViewSpinTimer, kSpinPeriodMs);
        }
        return;
    }
    if (t.lightDragActive) {
        in.buttonReleaseTick = uint32_t(NowMilliseconds());
        if (flags.viewOnly == 0)
            RefreshOverlays(window, nullptr);
        else if (!t.wheelZoomActive)
            RenderView(window);
        t.lightDragActive = 0;
        gRunState.handToolMode = 14;
        ReleaseCaptureRecord();
        if (Flicked()) {
            gDragCursorShown = 1;
            gMainWindowTimers.spinTimerId =
                SetTimerRecord(window, kLightSpinTimer, kSpinPeriodMs);
        } else {
            SetModeCursor();
        }
        return;
    }
    // Stroke end.
    StrokePath& s = gStrokePath;
    if (s.count > 0) s.penDown[s.count - 1] = 0;
    if (gIniSettings.sound) {
        StopAllSounds();
        const char* end = in.weldingHeld   ? "weldoku"
                          : in.grinderHeld ? "grindoff"
                          : in.paperHeld   ? "paperoku"
                          : in.brushHeld   ? "kanoku"
                          : in.spatulaHeld ? "heraoku"
                                           : nullptr;
        if (end) PlaySoundNamed(end, kSoundAsync);
        std::this_thread::yield();
    }
    gGrinderLevel = kNoGrinderLevel;
    gHandStrokeFlags = HandStrokeFlags{};
    gPickState.measureButtonHeld = 0;
    in.weldingHeld = in.grinderHeld = in.paperHeld = in.brushHeld = in.spatulaHeld = 0;
    ReleaseCaptureRecord();
    SetModeCursor();
}

void RightDown(WindowHandle window) {
    MouseInputState& in = gMouseInputState;
    TimerInputState& t = gTimerInputState;
    (void)window;
    if (in.watchPickKind > 0) {
        in.watchPickKind = in.watchPickKind == 1 ? 2 : 1;
        gWatchPoint.matchHeight = in.watchPickKind == 1 ? 1 : 0;
        SetCursorHandle(in.watchPickKind == 1 ? kCursorHandRight : kCursorHandUp);
        return;
    }
    in.rightButtonHeld = 1;
    const int mode = gRunState.handToolMode;
    if (gIniSettings.moveSwitch == 1) {
        if (mode > 10 && t.viewDragActive) SetDragMode(13);
        return;
    }
    if (t.viewDragActive) SetDragMode(mode == kModeRotateView ? 13 : kModeRotateView);
}

void RightUp() {
    MouseInputState& in = gMouseInputState;
    in.rightButtonHeld = 0;
    const int mode = gRunState.handToolMode;
    if (gTimerInputState.viewDragActive) {
        if (in.ctrlKeyDown == 1)
            SetDragMode(kModeZoomView);
        else if (gIniSettings.moveSwitch == 1)
            SetDragMode(kModeRotateView);
    } else if (gIniSettings.moveSwitch == 1 && ViewDragMode(mode)) {
        gRunState.handToolMode = kModeRotateView;
    }
}

} // namespace

int CursorInRect(int left, int top, int right, int bottom) {
    const int x = gPickState.cursor[0], y = gPickState.cursor[1];
    return left <= x && x < right && top <= y && y < bottom ? 1 : 0;
}

intptr_t OnMainWindowMouse(WindowHandle window, Message message, uintptr_t, intptr_t) {
    switch (message) {
    case Message::leftButtonDown:
        LeftDown(window);
        break;
    case Message::leftButtonUp:
        LeftUp(window);
        break;
    case Message::mouseMove:
        MouseMove(window);
        break;
    case Message::rightButtonDown:
        RightDown(window);
        break;
    case Message::rightButtonUp:
        RightUp();
        break;
    default:
        break;
    }
    return 0;
}

void ResetMouseInput() {
    gMouseInputState = MouseInputState{};
}
