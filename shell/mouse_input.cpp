/*
 * Turns the main window's left, right and move messages into pane clicks, jog steps, view and
 * light drags, hand-tool strokes, picks and zoom boxes. A left press is tried against open popups,
 * then the zoom box, then the panes, and last the view, where the current hand-tool mode decides
 * what starts. What starts usually leaves a flag in gMouseInputState, gTimerInputState or
 * gPickState, and moves and the release follow these flags, so the release has to clear them. Pane
 * tests read the shared gPickState.cursor, so a handler must take the cursor before it tests a
 * pane.
 */
#include "shell/mouse_input.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "display/colour_resources.h"
#include "display/grid_drawing.h"
#include "display/hand_tools.h"
#include "display/mouse_navigation.h"
#include "display/status_panes.h"
#include "display/tool_drawing.h"
#include "display/view_frame.h"
#include "display/view_transform.h"
#include "platform/clock.h"
#include "platform/key_state.h"
#include "platform/sound.h"
#include "plugins/plugin_host.h"
#include "resources/resource_ids.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "shell/dialogs/settings_dialogs.h"
#include "shell/main_window.h"
#include "shell/nc_selection.h"
#include "shell/run_controller.h"
#include "workpiece/display_services.h"
#include "workpiece/reference_model.h"
#include "workpiece/shell_services.h"
#include "workpiece/stroke_path.h"
#include "workpiece/workpiece_grid.h"

// Lives between messages: the held-tool flags, the zoom box's corners and the open control-origin
// window. A press writes it, and moves and releases read it.
MouseInputState gMouseInputState;

namespace {

// A drag released less than this long after its last step goes on as a spin: 74 ms spins, 75 ms
// does not.
constexpr int kFlickWindowMs = 75;
// Shared by the view spin and the light spin timers.
constexpr int kSpinPeriodMs = 10;
// The control-origin window opens within this many pixels (|dx| + |dy|) of
// the work-origin marker.
constexpr int kOriginWindowReach = 20;
// The stop mode is added to this id, so modes 0 to 4 post 32853 to 32857.
constexpr uint32_t kStopModeCommandBase = 32853;

const PaneRect& Pane(int index) {
    return gStatusPaneRects.panes[index];
}

// Tests the position last taken, not the live cursor.
bool InPane(int index) {
    const PaneRect& p = Pane(index);
    return CursorInRect(p.left, p.top, p.right, p.bottom) != 0;
}

void TakeCursor(WindowHandle window) {
    GetCursorClientPosition(window, &gPickState.cursor[0], &gPickState.cursor[1]);
}

// Called before a pane posts its command and before a press in the view, so that a spin started by
// an earlier flick does not run on underneath.
void StopSpin(WindowHandle window) {
    gMainWindowServices.restoreCursorAndKillTimer(window, gMainWindowTimers.spinTimerId);
}

// Meant for the view-drag modes: a mode other than zoom and 13 gets the rotating cursor.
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

// Changes mode and cursor together. FollowDragKeys may call it again on each move, so one drag can
// change its kind halfway.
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
    // Only the view rectangle is invalidated, so the panes around it are not repainted.
    InvalidateWindowRect(window, &view, 1);
    UpdateWindowRecord(window);
}

void RefreshOverlays(WindowHandle window, void (*extra)()) {
    RefreshViewOverlays(window, extra);
}

// This and DrawLightBold are hooks for RefreshViewOverlays, which calls them only when the window
// canvas exists and between its begin and end of drawing.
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
    // Copied from the held flags on each move. A spatula press makes its first dab with
    // spatulaActive at 0, so the flag becomes set with the first move.
    gHandStrokeFlags.brushActive = in.brushHeld;
    gHandStrokeFlags.spatulaActive = in.spatulaHeld;
    if (in.weldingHeld) {
        // The sign gives the direction: welding passes its height as it is, while grinder and
        // paper pass their depth negated, so a depth of 0.5 goes in as -0.5.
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

// Mode 14, the light drag, lies just outside this range and has its own branches.
bool ViewDragMode(int mode) {
    return mode >= kModeRotateView && mode <= 13;
}

// The drag kind from the right button and the Ctrl key.
void FollowDragKeys(bool atPress) {
    // The right button goes before Ctrl, and Ctrl before no key. With moveSwitch at 1 the keys
    // alone decide: 13, zoom or rotate. Otherwise the right button leaves the mode as it is,
    // because RightDown has already switched it.
    MouseInputState& in = gMouseInputState;
    const int mode = gRunState.handToolMode;
    // Holds the moveSwitch setting, not the state of the button.
    const bool rbuttonDown = gIniSettings.moveSwitch == 1;
    if (IsKeyDown(kKeyRightButton) && in.rightButtonHeld == 1) {
        // Without moveSwitch this branch still matters: it keeps a held Ctrl from turning the drag
        // into a zoom while the right button is down.
        if (rbuttonDown) SetDragMode(13);
    } else if (IsKeyDown(kKeyControl) && (atPress ? in.ctrlKeyDown == 1 : true)) {
        // During a move without moveSwitch, Ctrl turns only a rotation into a zoom, so a drag in
        // mode 13 is kept. At the press it applies from whichever drag mode was set.
        if (rbuttonDown || mode == kModeRotateView || atPress) SetDragMode(kModeZoomView);
    } else if (rbuttonDown || (!atPress && mode == kModeZoomView)) {
        // Letting go of Ctrl during a zoom drag falls back to rotation. At a press without
        // moveSwitch the chosen mode stays, so a zoom mode picked earlier is honoured.
        SetDragMode(kModeRotateView);
    }
}

void NcLineSearch(WindowHandle window);

// Starts the work of the current mode and sets the flag that MouseMove and LeftUp look for. The NC
// line search is complete with the press and leaves no flag of its own.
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
        NcLineSearch(window);
        break;
    case kModeWatchPoint:
    case kModeWatchPointRun:
        // The kind lasts while the left button is held: a right press swaps 1 and 2, and LeftUp
        // sets it back to 0.
        in.watchPickKind = mode == kModeWatchPoint ? 1 : 2;
        PickAndMeasure(window);
        break;
    case 14:
        SetCursorHandle(kCursorLamp);
        RefreshOverlays(window, DrawLightBold);
        t.lightDragActive = 1;
        break;
    case 2:
        // The first stroke is applied at the press, so a click without movement already leaves a
        // mark.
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
        // Paper only becomes held here; its first stroke comes with the first move.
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
    // The three axis letters and the three positions act as one switch: a click on one of the six
    // flips the coordinate kind for all.
    for (int i = 0; i < 3; ++i) {
        if (InPane(kAxisLetterPane + i) || InPane(kPositionPane + i)) {
            // Flips between 0 and 1, so the variable must hold no other value.
            gPositionPanesProgramCoords = 1 - gPositionPanesProgramCoords;
            BeginViewDraw(window);
            DrawAxisLetterPanes();
            DrawPositionPanes(1);
            EndViewDraw(window);
            return true;
        }
    }
    // Only offsets 2 to 4 of the measure panes switch the picked point's coordinate kind; the
    // other measure panes take no click here.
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
        // A second click on an active pane goes back to mode 1. From mode 2, the M01 pane gives 1
        // and the single pane gives 3; the non-stop pane gives 1 from mode 0 and 0 from the
        // others.
        int& stop = gRunState.stopMode;
        if (s.mode == 0)
            stop = stop == 0 ? 1 : 0;
        else
            stop = stop == s.mode ? 1 : s.mode;
        // The new mode is stored before the command is handled, since a posted message waits in
        // the queue. Mode 3 posts 32856.
        PostMessageTo(window, Message::command, kStopModeCommandBase + uint32_t(stop), 0);
        return true;
    }
    return false;
}

const char* Text(const char* japanese, const char* english) {
    return gRunState.englishMode ? english : japanese;
}

// The pane drawn sunken with the text, on the window.
void DrawPressed(WindowHandle window, int pane, const std::string& text) {
    BeginViewDraw(window);
    if (gViewFrame.windowCanvas != nullptr)
        DrawStatusText(*gViewFrame.windowCanvas, Pane(pane), text, kPaneSunken);
    EndViewDraw(window);
}

// GET and PUT: the offsets exchanged with the machine through the sync
// plug-in; GET writes them back to the controller file when it says so.
bool SyncPaneClick(WindowHandle window, bool get) {
    const SyncPlugin& sync = gPluginTables.sync;
    VLSYNCGET_FN* exchange = get ? sync.VLSYNCGET : sync.VLSYNCPUT;
    // False leaves the click untaken, so the caller goes on to its later panes.
    if (exchange == nullptr || gSyncMachineAnswer == 0) return false;
    const int pane = get ? kGetPane : kPutPane;
    const char* label = get ? "\tGET" : "\tPUT";
    DrawPressed(window, pane, label);
    OffsetMemory& o = gControllerSettings.offsetMemory;
    auto& table = gControllerSettings.workOffsetTable.entries;
    // The exchange works on floats, so the table is copied here and back. Row 0 is never filled:
    // offsets are numbered from 1.
    static float work[kWorkOffsetEntries][3];
    for (int i = 1; i < kWorkOffsetEntries; ++i)
        work[i][0] = float(table[i].x), work[i][1] = float(table[i].y), work[i][2] = float(table[i].z);
    int32_t status = 0;
    // Each array is passed from its element 1, so the plug-in's first element is offset number 1.
    // Dropping a + 1 would shift all numbers by one.
    exchange(o.dGeometry.data() + 1, o.dWear.data() + 1, o.hGeometry.data() + 1,
             o.hWear.data() + 1, work + 1, &status);
    if (get) {
        // After GET the work offsets in memory are replaced whatever the status; the status
        // decides only about writing the controller file. Values return with float precision, even
        // those the plug-in left alone.
        for (int i = 1; i < kWorkOffsetEntries; ++i)
            table[i] = Vec3{work[i][0], work[i][1], work[i][2]};
        if (status != 0) {
            WriteBackToolOffsets(0);
            WriteBackToolOffsets(1);
            WriteBackWorkOffsets();
        }
    }
    // Keeps the sunken pane visible for a moment when the exchange returns at once.
    SleepMilliseconds(100);
    BeginViewDraw(window);
    if (gViewFrame.windowCanvas != nullptr)
        DrawStatusText(*gViewFrame.windowCanvas, Pane(pane), label, kPaneRaised);
    EndViewDraw(window);
    return true;
}

// The panes that post a command, and GO and ESC; true when one took it.
bool CommandPaneClick(WindowHandle window) {
    const struct {
        int pane;
        const char *japanese, *english;
        uint32_t command;
    } commandPanes[] = {
        {kControlPointPane, "\t制御点座標値", "\tControl Point", 154},
        {kDCodePane, "\t径補正値", "\tD-Code", 32841},
        {kHCodePane, "\t長補正値", "\tH-Code", 32842},
        {kWorkCoordPane, "\tﾜｰｸ座標", "\tWorkpiece", 32884},
    };
    if (InPane(kControllerNamePane)) {
        // The controller file opens in the external editor, which is not linked yet.
        StopSpin(window);
        return true;
    }
    for (const auto& c : commandPanes) {
        if (!InPane(c.pane)) continue;
        StopSpin(window);
        DrawPressed(window, c.pane, Text(c.japanese, c.english));
        PostMessageTo(window, Message::command, c.command, 0);
        return true;
    }
    if (InPane(kGetPane) && SyncPaneClick(window, true)) return true;
    if (InPane(kPutPane) && SyncPaneClick(window, false)) return true;
    const RunState& run = gRunState;
    // GO needs a paused run with no wait active, ESC only a paused run. Otherwise the click is not
    // taken and the later tests see it.
    if (InPane(kGoPane) && run.runPaused && run.waitActive == 0) {
        ResumePausedRun(window);
        return true;
    }
    if (InPane(kEscPane) && run.runPaused) {
        EndPausedRun(window, 0);
        return true;
    }
    return false;
}

// One controller increment on the jog pane's axis.
void JogPress(WindowHandle window) {
    TimerInputState& t = gTimerInputState;
    const int x = gPickState.cursor[0], y = gPickState.cursor[1];
    // The plus column lies left of the minus column, so its right edge divides the two. LeftDown
    // has already limited x to both columns.
    const int direction = x < Pane(kJogPlusPane).right ? 1 : -1;
    // The unit is the number of increments in one coordinate unit: 1000 makes a step of 0.001. A
    // unit of zero or less falls back to 1000, which also keeps the divisions below valid.
    const double unit = gControllerSettings.unit > 0 ? gControllerSettings.unit : 1000;
    BeginViewDraw(window);
    for (int axis = 0; axis < 3; ++axis) {
        const PaneRect& row = Pane(kJogPlusPane + axis);
        // The row's edges do not count. A press between rows moves no axis and leaves
        // pressedJogPane at 0, though the timer below is still started.
        if (!(row.top < y && y < row.bottom)) continue;
        double* c = axis == 0 ? &gToolPosition.x : axis == 1 ? &gToolPosition.y : &gToolPosition.z;
        *c = RoundScaled(*c + direction / unit) / unit;
        // Packs axis and direction into one number: X minus is 1, X plus 2, Y minus 3, up to Z
        // plus 6. Zero is kept for no pane pressed, which LeftUp relies on.
        t.pressedJogPane = 2 * axis + (direction > 0 ? 2 : 1);
        if (gViewFrame.windowCanvas != nullptr)
            DrawStatusText(*gViewFrame.windowCanvas,
                           Pane((direction > 0 ? kJogPlusPane : kJogMinusPane) + axis),
                           direction > 0 ? "\t+" : "\t-", kPaneSunken);
        break;
    }
    DrawPositionPanes(1);
    EndViewDraw(window);
    // The press has made one step already; the timer first fires after half a second, so a short
    // click stays a single step.
    gMainWindowTimers.jogTimerId = SetTimerRecord(window, kJogTimer, 500);
}

void ShowNcState(WindowHandle window, int state) {
    gNcPaneState.state = state;
    BeginViewDraw(window);
    DrawNcLinePanes();
    EndViewDraw(window);
}

// Line n of the NC program, read on a stream of its own: a paused run's
// stream is never touched. False when the file has fewer lines.
bool ReadNcLine(int n, std::string* text) {
    FILE* f = OpenStream(gNcProgramPath.c_str(), "rb");
    if (f == nullptr) return false;
    // fgets takes at most 255 characters at a time, and n counts these reads. An n below 1 finds
    // nothing.
    char line[256];
    bool found = false;
    for (int i = 1; i <= n; ++i) {
        if (std::fgets(line, sizeof line, f) == nullptr) break;
        if (i == n) found = true;
    }
    std::fclose(f);
    // On failure the caller's text is left unchanged.
    if (!found) return false;
    *text = line;
    // The file is opened in binary mode, so a carriage return is still there and is cut along with
    // the line feed.
    while (!text->empty() && (text->back() == '\n' || text->back() == '\r'))
        text->pop_back();
    return true;
}

// With sound on, the beep played to its end is itself the pause; otherwise a fixed 100 ms takes
// its place.
void BlinkPause() {
    if (gIniSettings.sound)
        PlaySoundNamed("pi", kSoundToEnd);
    else
        SleepMilliseconds(100);
}

void NcLineSearch(WindowHandle window) {
    SetCursorHandle(kCursorPointingHand);
    // The reference model is loaded at the first search that needs it, and before the pick, so
    // that the pick can use its heights.
    if (gWorkpieceGrid.referenceHeights == nullptr && !gReferenceModelPath.empty())
        LoadReferenceModel(window, gReferenceModelPath.c_str());
    PickAndMeasure(window);
    // With no NC selection the press still picks and measures, but no line is looked up.
    if (gNcSelectionState == 0) return;
    const int picked = gNcPaneState.pickedLine;
    // State 3 is also used further down when the line cannot be read; state 4 is kept for a pick
    // that hit no cell.
    if (gWorkpieceGrid.arraysAllocated == 0 || picked == 0) return ShowNcState(window, 3);
    if (picked == kNoPickedCell) return ShowNcState(window, 4);
    const int n = std::abs(picked);
    std::string text;
    // A reader plug-in's program is read through the plug-in, not linked yet.
    if (gReaderPluginIndex >= 0 || !ReadNcLine(n, &text)) return ShowNcState(window, 3);
    // Stored before the panes are drawn in states 5 and 6, so that the drawing finds the new line.
    gNcPaneState.lineText = text;
    if (gIniSettings.sound) PlaySoundNamed("pi", kSoundToEnd);
    // A positive number blinks twice with 100 ms before the first change, a negative one once with
    // 200 ms. Each blink goes through states 6, 5 and 6, so the pane ends in state 6.
    const int blinks = picked > 0 ? 2 : 1;
    for (int b = 0; b < blinks; ++b) {
        if (b > 0) SleepMilliseconds(100);
        ShowNcState(window, 6);
        if (b == 0) SleepMilliseconds(picked < 0 ? 200 : 100);
        ShowNcState(window, 5);
        BlinkPause();
        ShowNcState(window, 6);
    }
}

void ZoomBoxPress(WindowHandle window) {
    MouseInputState& in = gMouseInputState;
    // A box that was too small at the release stays started, and this keeps its first corner when
    // the button is pressed again.
    if (in.zoomBoxStarted) return;
    SetCursorHandle(kCursorZoomBox);
    TakeCursor(window);
    in.zoomBoxStarted = 1;
    // Both corners start at the same point, so the first move has only a tiny old box to wipe.
    in.zoomBoxStart[0] = in.zoomBoxEnd[0] = gPickState.cursor[0];
    in.zoomBoxStart[1] = in.zoomBoxEnd[1] = gPickState.cursor[1];
}

void ZoomBoxMove(WindowHandle window) {
    MouseInputState& in = gMouseInputState;
    if (!in.zoomBoxStarted) {
        SetCursorHandle(kCursorZoomBox);
        return;
    }
    TakeCursor(window);
    BeginViewDraw(window);
    Canvas* dc = gViewFrame.windowCanvas;
    if (dc != nullptr) {
        const int* a = in.zoomBoxStart;
        const int* b = in.zoomBoxEnd;
        // Wipes the old box by copying its area from the back canvas, with one pixel more on each
        // side for the wide pen: corners at 10 and 50 copy columns 9 to 51, which is 43 wide.
        BitBlt(*dc, std::min(a[0], b[0]) - 1, std::min(a[1], b[1]) - 1, std::abs(a[0] - b[0]) + 3,
               std::abs(a[1] - b[1]) + 3, gViewFrame.backCanvas, std::min(a[0], b[0]) - 1,
               std::min(a[1], b[1]) - 1);
        // a and b point into the state, so from here b is the new corner. The copy above needs the
        // old one and must come first.
        in.zoomBoxEnd[0] = gPickState.cursor[0];
        in.zoomBoxEnd[1] = gPickState.cursor[1];
        const CanvasPoint box[5] = {{a[0], a[1]}, {b[0], a[1]}, {b[0], b[1]}, {a[0], b[1]}, {a[0], a[1]}};
        SelectPen(*dc, gGdiResources.redDotWidePen);
        Polyline(*dc, box, 5);
        // The triad is drawn on the window and not kept in the back canvas, so the copy may have
        // wiped part of it.
        DrawAxisTriad(dc);
    } else {
        in.zoomBoxEnd[0] = gPickState.cursor[0];
        in.zoomBoxEnd[1] = gPickState.cursor[1];
    }
    EndViewDraw(window);
    // Screen y grows downwards, so a larger y means south. An unmoved axis counts as west or
    // north.
    const bool right = in.zoomBoxEnd[0] > in.zoomBoxStart[0];
    const bool below = in.zoomBoxEnd[1] > in.zoomBoxStart[1];
    SetCursorHandle(right ? (below ? kCursorZoomSouthEast : kCursorZoomNorthEast)
                          : (below ? kCursorZoomSouthWest : kCursorZoomNorthWest));
}

// 1 when the box was applied, 0 when it is too small and stays started.
int ZoomBoxRelease(WindowHandle window) {
    MouseInputState& in = gMouseInputState;
    PickState& p = gPickState;
    ViewState& view = gViewState;
    SetCursorHandle(kCursorWait);
    TakeCursor(window);
    in.zoomBoxEnd[0] = p.cursor[0];
    in.zoomBoxEnd[1] = p.cursor[1];
    const int bw = std::abs(in.zoomBoxStart[0] - in.zoomBoxEnd[0]);
    const int bh = std::abs(in.zoomBoxStart[1] - in.zoomBoxEnd[1]);
    // Below 5 pixels in either direction nothing is zoomed. The limit also keeps the divisors
    // below from being zero.
    if (bw < 5 || bh < 5) return 0;
    // The shared cursor is moved to the middle of the box, and the point and cell there are looked
    // up before the scale changes, because the box was drawn in the old view.
    p.cursor[0] = (in.zoomBoxStart[0] + in.zoomBoxEnd[0]) / 2;
    p.cursor[1] = (in.zoomBoxStart[1] + in.zoomBoxEnd[1]) / 2;
    MapScreenToWorld(p.cursor[0], p.cursor[1], p.pickedPoint);
    const GridPick pick = FindCellAtPoint(p.cursor[0], p.cursor[1]);
    const int w = gViewFrame.viewWidth, h = gViewFrame.viewHeight;
    // The smaller ratio is taken so that the whole box fits. In a view of 800 by 600, a box of 200
    // by 50 compares 4 with 12 and enlarges 4 times; one of 100 by 100 compares 8 with 6 and
    // enlarges 6 times.
    if (w / bw < h / bh)
        view.scale = w * view.scale / bw;
    else
        view.scale = h * view.scale / bh;
    UpdateDisplayStep(1);
    in.zoomBoxStarted = in.zoomBoxActive = 0;
    // A cell under the middle of the box is the preferred centre; off the grid, the mapped point
    // serves instead.
    if (pick.found())
        CenterViewOnGridPoint(pick.col, pick.row);
    else
        CenterViewOnPickedPoint();
    gViewRedrawFlags.zoomedIn = 1;
    RenderView(window);
    SetModeCursor();
    return 1;
}

// The right press in the view: the hand-tool palette.
void OpenHandToolPalette(WindowHandle window, intptr_t lparam) {
    MouseInputState& in = gMouseInputState;
    // Drops whatever was being held, so that moves after the popup menu do not carry on a stroke
    // or a measurement.
    in.spatulaHeld = in.brushHeld = in.watchPickKind = in.paperHeld = 0;
    in.grinderHeld = in.weldingHeld = 0;
    gPickState.measureButtonHeld = 0;
    // Makes the next left press only clear this flag and do nothing else.
    in.handMenuOpen = 1;
    UiRect frame;
    GetWindowRectRecord(window, &frame);
    // The halves are read as signed 16-bit numbers: 0xFFF6 is -10, not 65526.
    const int x = int(int16_t(LowWord(uintptr_t(lparam)))), y = int(int16_t(HighWord(uintptr_t(lparam))));
    TrackPopupMenuRecord(MenuHandle(gMainWindowHandles.handToolMenu), frame.left + x, frame.top + y,
                         window);
}

// Closes the control-origin window when it is open; 1 when it was.
int CloseOriginWindow() {
    // The result tells LeftDown and RightUp that the click was used up by closing. The window may
    // already be gone, so it is checked before it is destroyed.
    MouseInputState& in = gMouseInputState;
    if (!in.originWindowShown) return 0;
    in.originWindowShown = 0;
    if (IsWindowRecord(in.originWindow)) DestroyWindowRecord(in.originWindow);
    in.originWindow = kNoWindow;
    return 1;
}

void LeftDown(WindowHandle window) {
    MouseInputState& in = gMouseInputState;
    // Popups and the zoom box take the press before the capture is set and before a pane is
    // tested, so a click that closes a popup cannot also press a pane under it.
    if (CloseOriginWindow()) return;
    if (in.handMenuOpen) {
        in.handMenuOpen = 0;
        return;
    }
    if (in.zoomBoxActive) {
        ZoomBoxPress(window);
        return;
    }
    gTimerInputState.jogStep = 1.0;
    gTimerInputState.pressedJogPane = 0;
    // With the capture set, the release arrives even when the cursor has left the window, and
    // LeftUp can clear the flags.
    SetCaptureRecord(window);
    TakeCursor(window);
    if (CommandPaneClick(window) || PaneClick(window)) return;
    const int x = gPickState.cursor[0], y = gPickState.cursor[1];
    const PaneRect& ncLabel = Pane(kNcLabelPane);
    const PaneRect& ncText = Pane(kNcTextPane);
    // Label and text count as one strip from the label's left edge to the text's right edge.
    if (ncLabel.left <= x && x < ncText.right && ncLabel.top <= y && y < ncText.bottom) {
        PostMessageTo(window, Message::command, 32813, 0);
        return;
    }
    const PaneRect& workLabel = Pane(kWorkLabelPane);
    const PaneRect& workValue = Pane(kWorkValuePane);
    // One strip again, split at the label's right edge: the label posts 32787, the value 138.
    if (workLabel.left <= x && x < workValue.right && workLabel.top <= y && y < workLabel.bottom) {
        StopSpin(window);
        if (x < workLabel.right) {
            DrawPressed(window, kWorkLabelPane, Text("\t被切削材\t", "\tWork\t"));
            PostMessageTo(window, Message::command, 32787, 0);
        } else {
            char text[258];
            FormatDouble(text, sizeof text, Text("\t精度:%5.3f\t", "\tPitch:%5.3f\t"),
                         gWorkpieceGrid.pitch);
            DrawPressed(window, kWorkValuePane, text);
            PostMessageTo(window, Message::command, 138, 0);
        }
        return;
    }
    // Only x is tested here; JogPress finds the row from y.
    if (Pane(kJogPlusPane).left <= x && x < Pane(kJogMinusPane).right) {
        JogPress(window);
        return;
    }
    // What remains to the right of the left column and below the NC label is the view.
    if (x <= Pane(kLeftColumnPane).right || y <= ncLabel.bottom) return;
    StopSpin(window);
    // The spin is stopped even when there is no surface to work on.
    if (gWorkpieceGrid.surfaceState == 0) return;
    ViewPress(window);
}

void MouseMove(WindowHandle window) {
    TimerInputState& t = gTimerInputState;
    if (gMouseInputState.zoomBoxActive) {
        ZoomBoxMove(window);
        return;
    }
    if (t.viewDragActive) {
        // The button is up although the flag is still set: the move drags nothing and the mode
        // goes back to rotation.
        if (!IsKeyDown(kKeyLeftButton)) {
            SetDragMode(kModeRotateView);
            return;
        }
        FollowDragKeys(false);
        // With the boundary box on, only the wireframe follows the drag, and LeftUp renders the
        // view once at the end. Otherwise each step renders in full.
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
    const MouseInputState& in = gMouseInputState;
    if (in.weldingHeld || in.grinderHeld || in.paperHeld || in.brushHeld || in.spatulaHeld) {
        HandStroke(window);
        return;
    }
    // No button work: the keys go to the tool panel while the cursor is over it.
    if (t.wheelZoomActive) return;
    const WindowHandle panel = WindowHandle(gMainWindowHandles.toolPanel);
    UiRect r;
    int x = 0, y = 0;
    // The order matters: the calls in the condition fill r, x and y for the comparisons after
    // them, and a missing panel ends the test before its handle is used.
    if (gIniSettings.viewT && panel != kNoWindow && GetWindowRectRecord(panel, &r) &&
        GetCursorClientPosition(panel, &x, &y) && 0 < x && x < r.right - r.left && 0 < y &&
        y < r.bottom - r.top) {
        SetFocusRecord(panel);
    } else {
        SetFocusRecord(window);
    }
}

// buttonReleaseTick must be set before this is called. A drag that took no step, or was held still
// before the release, does not count as a flick.
bool Flicked() {
    return gViewState.dragSteps != 0 &&
           gMouseInputState.buttonReleaseTick - gPickState.dragStepTick < uint32_t(kFlickWindowMs);
}

void LeftUp(WindowHandle window) {
    MouseInputState& in = gMouseInputState;
    TimerInputState& t = gTimerInputState;
    ViewRedrawFlags& flags = gViewRedrawFlags;
    // Does not return: the pick has no branch of its own, and the common end below clears the
    // rest.
    if (in.watchPickKind > 0) in.watchPickKind = 0;
    if (in.zoomBoxActive) {
        // A box that is too small stays started, and the capture is not released for it.
        if (ZoomBoxRelease(window)) ReleaseCaptureRecord();
        return;
    }
    if (t.pressedJogPane != 0) {
        KillTimerRecord(window, kJogTimer);
        gMainWindowTimers.jogTimerId = 0;
        ReleaseCaptureRecord();
        BeginViewDraw(window);
        DrawJogPanesRaised();
        EndViewDraw(window);
        // Redraws the tool at its jogged position over the view; without a surface there is no
        // picture to restore.
        if (gWorkpieceGrid.surfaceState != 0) RefreshOverlays(window, nullptr);
        t.pressedJogPane = 0;
        return;
    }
    if (t.viewDragActive) {
        in.buttonReleaseTick = uint32_t(NowMilliseconds());
        if (gIniSettings.boundaryBox) {
            // With viewOnly at 0, copying the back canvas is enough to remove the wireframe.
            // Otherwise the view still has to be rendered for its new position.
            if (flags.viewOnly == 0) {
                RefreshOverlays(window, nullptr);
            } else if (!t.wheelZoomActive) {
                SetCursorHandle(kCursorWait);
                // A zoom out or a drag also cancels a pending zoomedIn, and it must do so before
                // the rendering starts.
                if (flags.zoomedOut) flags.zoomedOut = flags.zoomedIn = 0;
                if (flags.viewDragged) flags.viewDragged = flags.zoomedIn = 0;
                RenderView(window);
            }
        }
        t.viewDragActive = 0;
        // A view drag of whatever kind ends in rotation, so a zoom or a mode 13 picked up on the
        // way does not stay for the next press.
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
        // Unlike after a view drag, the mode's cursor is set only when no spin follows.
        if (Flicked()) {
            gDragCursorShown = 1;
            gMainWindowTimers.spinTimerId =
                SetTimerRecord(window, kLightSpinTimer, kSpinPeriodMs);
        } else {
            SetModeCursor();
        }
        return;
    }
    // Stroke end; a jog press that hit no row leaves its timer to stop here.
    if (gMainWindowTimers.jogTimerId != 0) {
        KillTimerRecord(window, kJogTimer);
        gMainWindowTimers.jogTimerId = 0;
    }
    StrokePath& s = gStrokePath;
    // Lifts the pen at the last point, so that the next stroke is not joined to this one. An empty
    // path has no last point, hence the test.
    if (s.count > 0) s.penDown[s.count - 1] = 0;
    if (gIniSettings.sound) {
        StopAllSounds();
        // Chosen while the held flags still tell which tool it was; they are cleared further down.
        // The looping sound is stopped first.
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

void RightDown(WindowHandle window, intptr_t lparam) {
    MouseInputState& in = gMouseInputState;
    TimerInputState& t = gTimerInputState;
    // While a watch point is being picked with the left button, a right press only changes the
    // kind. Kind 1 matches the height, kind 2 does not.
    if (in.watchPickKind > 0) {
        in.watchPickKind = in.watchPickKind == 1 ? 2 : 1;
        gWatchPoint.matchHeight = in.watchPickKind == 1 ? 1 : 0;
        SetCursorHandle(in.watchPickKind == 1 ? kCursorHandRight : kCursorHandUp);
        return;
    }
    // Set before the drag branches, because FollowDragKeys asks for this flag as well as the live
    // button.
    in.rightButtonHeld = 1;
    const int mode = gRunState.handToolMode;
    if (gIniSettings.moveSwitch == 1) {
        if (mode > 10 && t.viewDragActive) {
            SetDragMode(13);
            return;
        }
    } else {
        if (t.viewDragActive) {
            // Without moveSwitch each right press during a drag switches: rotation becomes 13, and
            // 13 or zoom becomes rotation.
            SetDragMode(mode == kModeRotateView ? 13 : kModeRotateView);
            return;
        }
        if (t.lightDragActive) return;
    }
    CloseOriginWindow();
    TakeCursor(window);
    const int x = gPickState.cursor[0], y = gPickState.cursor[1];
    // Near the work-origin marker: the control-origin window at the cursor.
    const OriginMarkerPoint& o = gOriginMarkerPoint;
    // The sum must stay below the reach: 12 and 7 pixels away give 19 and open the window, 12 and
    // 8 give 20 and do not.
    if (o.drawn && std::abs(x - o.x) + std::abs(y - o.y) < kOriginWindowReach) {
        // Near the marker but without a surface the press does nothing; it does not fall through
        // to the palette.
        if (gWorkpieceGrid.surfaceState == 0) return;
        const WindowHandle popup = CreateControlOriginPopup(window);
        if (popup == kNoWindow) return;
        UiRect frame;
        GetWindowRectRecord(window, &frame);
        // Only the position is used: the two zeros for the size are ignored with kPosNoSize.
        // Showing it with kShowNa leaves the activation where it was.
        SetWindowPosition(popup, kNoWindow, frame.left + x, frame.top + y, 0, 0,
                          kPosNoSize | kPosNoZOrder);
        ShowWindowRecord(popup, kShowNa);
        in.originWindow = popup;
        in.originWindowShown = 1;
        return;
    }
    if (x <= Pane(kLeftColumnPane).right || y <= Pane(kNcLabelPane).bottom) return;
    OpenHandToolPalette(window, lparam);
}

void RightUp() {
    MouseInputState& in = gMouseInputState;
    in.rightButtonHeld = 0;
    // The right press opened this window, so it stays only while the button is held.
    if (CloseOriginWindow()) return;
    const int mode = gRunState.handToolMode;
    if (gTimerInputState.viewDragActive) {
        // A recorded Ctrl makes the drag a zoom whatever moveSwitch says. With neither, the kind
        // chosen by the right press stays after the button is let go.
        if (in.ctrlKeyDown == 1)
            SetDragMode(kModeZoomView);
        else if (gIniSettings.moveSwitch == 1)
            SetDragMode(kModeRotateView);
    } else if (gIniSettings.moveSwitch == 1 && ViewDragMode(mode)) {
        gRunState.handToolMode = kModeRotateView;
    }
}

} // namespace

// Must be called between BeginViewDraw and EndViewDraw, as LeftUp does. Without a canvas nothing
// is drawn, and the result is 1 all the same.
int DrawJogPanesRaised() {
    if (gViewFrame.windowCanvas == nullptr) return 1;
    for (int i = 0; i < 3; ++i) {
        DrawStatusText(*gViewFrame.windowCanvas, Pane(kJogMinusPane + i), "\t-", kPaneRaised);
        DrawStatusText(*gViewFrame.windowCanvas, Pane(kJogPlusPane + i), "\t+", kPaneRaised);
    }
    return 1;
}

// The copy from the back canvas wipes the old overlays, and the new ones go onto the window only,
// so a drag can repeat this without rendering the view. It begins and ends the drawing itself.
void RefreshViewOverlays(WindowHandle window, void (*extra)()) {
    BeginViewDraw(window);
    ViewFrame& f = gViewFrame;
    if (f.windowCanvas != nullptr) {
        BitBlt(*f.windowCanvas, f.viewLeft, f.viewTop, f.viewWidth, f.viewHeight, f.backCanvas,
               f.viewLeft, f.viewTop);
        DrawToolAndAxisTriad(f.windowCanvas);
        if (extra) extra();
    }
    EndViewDraw(window);
}

// Left and top belong to the rectangle, right and bottom do not: 10 to 20 holds 10 but not 20, so
// a point on a shared edge belongs to one pane only.
int CursorInRect(int left, int top, int right, int bottom) {
    const int x = gPickState.cursor[0], y = gPickState.cursor[1];
    return left <= x && x < right && top <= y && y < bottom ? 1 : 0;
}

// The result is 0 for every message. The position in lparam is used only to place the palette; the
// other handlers ask for the cursor themselves.
intptr_t OnMainWindowMouse(WindowHandle window, Message message, uintptr_t, intptr_t lparam) {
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
        RightDown(window, lparam);
        break;
    case Message::rightButtonUp:
        RightUp();
        break;
    default:
        break;
    }
    return 0;
}

// Resets only this record: the timers, the capture and the flags in gTimerInputState and
// gPickState are not touched.
void ResetMouseInput() {
    gMouseInputState = MouseInputState{};
}
