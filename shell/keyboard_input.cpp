/*
 * Turns key and wheel messages of the main window into commands, view changes and redraws. A key
 * press goes through KeyDown to FirstTable, whose keys start something and need no redraw
 * afterwards, and then to SecondTable, which mostly edits the global view state. The two share
 * gViewRedrawFlags with KeyDown: fullRender is set before SecondTable, and a key that changed
 * nothing clears it, so that the closing projection and repaint are skipped. Wheel messages zoom
 * at once and leave a timer running for the rest.
 */
#include "shell/keyboard_input.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "display/colour_resources.h"
#include "display/grid_drawing.h"
#include "display/mouse_navigation.h"
#include "display/status_panes.h"
#include "display/tool_drawing.h"
#include "display/view_frame.h"
#include "display/view_transform.h"
#include "engine/active_tool.h"
#include "engine/cutter.h"
#include "engine/interference_records.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/key_state.h"
#include "platform/message_box.h"
#include "platform/shell_open.h"
#include "plugins/plugin_host.h"
#include "resources/resource_ids.h"
#include "settings/engine_services.h"
#include "settings/ini_settings.h"
#include "settings/paths.h"
#include "settings/setting_file_watch.h"
#include "shell/editor_link.h"
#include "shell/grid_pitch.h"
#include "shell/main_window.h"
#include "shell/mouse_input.h"
#include "shell/nc_selection.h"
#include "shell/progress.h"
#include "shell/run_controller.h"
#include "workpiece/display_services.h"
#include "workpiece/reference_model.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

extern char** environ;

// The difference last shown: 0 none, 1 for L, 2 for + and 3 for -. With differenceMode 1 it is a
// switch that the repaint follows; otherwise it records what was drawn last.
int gDifferenceDisplayKind = 0;

namespace {

// F1 (with Ctrl: the INI file), F2 (the tool file, after the default arbor
// file when it was read; with Ctrl: the verify template), F3 (the controller
// file) and F4 (the machine file) in their editors.
void OpenSettingFileInEditor(WindowHandle window, int which, bool ctrl) {
    const IniSettings& ini = gIniSettings;
    const SettingFilePaths& paths = gSettingFilePaths;
    if (which == 0) {
        ShowMessageBox(window,
                       gRunState.englishMode
                           ? "Please reboot VELMOR for reflection of setting after edit"
                           : "編集後、設定を反映するにはVELMORを再起動して下さい。",
                       gRunState.englishMode ? "Editing INI-FILE" : "初期設定ファイルの編集",
                       kMessageBoxOk | kMessageBoxTopmost);
        ShellOpen(window, ini.execIniEditor, {paths.iniFile});
    } else if (which == 1 && ctrl) {
        // A template in the start directory takes precedence over the one in the program folder.
        const std::string here = JoinPath(paths.startDirectory, "verify_form.def");
        ShellOpen(window, ini.execDefEditor,
                  {OpensForReading(here) ? here
                                         : JoinPath(paths.programFolder, "verify_form.def")});
    } else if (which == 1) {
        OpenToolFilesInEditor(window);
    } else if (which == 2) {
        ShellOpen(window, ini.execCtlEditor, {paths.controllerFile});
    } else {
        ShellOpen(window, ini.execMtlEditor, {paths.machineFile});
    }
}

constexpr int kWheelNotch = 120;
constexpr int kWheelStartMs = 100;
constexpr int kKeyNumpad0 = 96;
constexpr int kKeyNumpadPlus = 107;
constexpr int kKeyNumpadMinus = 109;
constexpr int kKeyOemPlus = 0xBB;
constexpr int kKeyOemMinus = 0xBD;
constexpr int kKeyOemAt = 0xC0;
constexpr int kCmdSimulatorSlot0 = 32941;
constexpr int kCmdSimulatorSlot1 = 32942;
constexpr int kCmdEditNcProgram = 32813;
// Tried in this order until one can be saved. The names are relative, so the pictures land in the
// current directory.
const char* const kPngNames[] = {"tmp.png",  "tmp1.png", "tmp2.png", "tmp3.png", "tmp4.png",
                                 "tmp5.png", "tmp6.png", "tmp7.png", "tmp8.png", "tmp9.png"};

// Starts a program without waiting for it to end; 1 means it was started. No shell is involved, so
// each element of args reaches the program as one argument, blanks included.
int StartDirectly(const std::string& program, const std::vector<std::string>& args,
                  const std::string& folder) {
    std::vector<char*> argv;
    // The array borrows the strings' own buffers, so program and args must stay unchanged until
    // posix_spawn returns. The first entry is the program itself and a null pointer must close the
    // list.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The folder is changed in the child alone; this process keeps its current directory. An empty
    // folder lets the child inherit it.
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? 1 : 0;
}

// The starter that the X key calls; SetProgramStarter can replace it.
ProgramStarter gStarter = StartDirectly;

bool HasWorkpiece() {
    return gWorkpieceGrid.surfaceState > 0;
}
bool InFront(WindowHandle window) {
    return GetForegroundWindowRecord() == window;
}
bool CtrlHeld() {
    return IsKeyDown(kKeyControl) != 0;
}
bool DrawingOn() {
    return gRunState.noDisplay == 0;
}
// Reads the live key state, unlike the ctrlKeyDown flag that KeyDown and KeyUp maintain for the
// view keys.
bool CtrlCombination(WindowHandle window) {
    return HasWorkpiece() && InFront(window) && CtrlHeld() && DrawingOn();
}

void StopSpin(WindowHandle window) {
    gMainWindowServices.restoreCursorAndKillTimer(window, gMainWindowTimers.spinTimerId);
}

void Post(WindowHandle window, int command) {
    PostMessageTo(window, Message::command, uintptr_t(command), 0);
}

void RepaintViewNow(WindowHandle window) {
    const UiRect view = ViewRect();
    InvalidateWindowRect(window, &view, 1);
    UpdateWindowRecord(window);
}

// The key's character: letters in capitals, digits, and the signs.
int KeyCharacter(int key) {
    // Digits of the numeric keypad are not translated here and give 0; SecondTable recognises them
    // by their key code.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return key;
    switch (key) {
    case kKeyOemPlus:
    case kKeyNumpadPlus:
        return '+';
    case kKeyOemMinus:
    case kKeyNumpadMinus:
        return '-';
    case kKeyOemAt:
        return '@';
    default:
        return 0;
    }
}

// The own program's full path, for the second instance.
std::string OwnProgram() {
    // readlink writes no terminating zero, so the string is built from the returned length. On
    // failure the result is empty and the X key starts nothing.
    char buffer[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

// Shows the difference to the reference model, which is loaded on first use. Without a model path,
// or when loading fails, nothing is drawn and the kind stays as it was.
void ShowDifference(WindowHandle window, int kind) {
    if (gReferenceModelPath.empty()) return;
    if (gWorkpieceGrid.referenceHeights == nullptr &&
        !LoadReferenceModel(window, gReferenceModelPath.c_str()))
        return;
    if (gIniSettings.differenceMode == 1) {
        // Pressing the same key again switches the display off: with kind 2 showing, + gives 0,
        // while L gives 1.
        gDifferenceDisplayKind = gDifferenceDisplayKind == kind ? 0 : kind;
        gViewRedrawFlags.viewOnly = 1;
        gViewRedrawFlags.fullRender = 1;
        ProjectGrid();
        SetCursorHandle(kCursorWait);
        RepaintViewNow(window);
        SetCursorHandle(kCursorArrow);
        return;
    }
    // In the other modes the difference is drawn straight onto the window canvas, with no
    // projection or repaint, and pressing the key again draws it again.
    SetCursorHandle(kCursorWait);
    BeginViewDraw(window);
    // The last argument is the sign for the kind: L passes 0, + passes 1 and - passes -1.
    DrawReferenceDifference(gViewFrame.windowCanvas, kind == 2 ? 1 : kind == 3 ? -1 : 0);
    EndViewDraw(window);
    gDifferenceDisplayKind = kind;
    SetCursorHandle(kCursorArrow);
}

// The first table; true when a row matched.
bool FirstTable(WindowHandle window, int key, int c) {
    // The order of the tests matters, since the first match ends the search. A key whose
    // precondition fails is mostly still reported as matched, so that KeyDown stops there and does
    // not try it as a view key.
    RunState& run = gRunState;
    if (c == 'Z') {
        if (!HasWorkpiece()) return true;
        MouseInputState& in = gMouseInputState;
        // While this flag is set KeyDown ignores further key presses, so whatever ends the zoom
        // box has to clear it.
        in.zoomBoxActive = 1;
        in.zoomBoxClip = ViewRect();
        SetCursorHandle(kCursorZoomBox);
        return true;
    }
    // Has to come before the next test: plain F1 opens the help here, and F1 with Ctrl falls
    // through to the setting files.
    if (key == kKeyF1 && !(InFront(window) && CtrlHeld() && DrawingOn())) {
        OpenWithAssociatedProgram(gSettingFilePaths.helpFile);
        return true;
    }
    if (key >= kKeyF1 && key <= kKeyF1 + 3) {
        StopSpin(window);
        // F1 to F4 become 0 to 3, the numbering OpenSettingFileInEditor expects.
        OpenSettingFileInEditor(window, key - kKeyF1,
                                InFront(window) && CtrlHeld() && DrawingOn());
        return true;
    }
    // F5 to F7. The commands are posted, not run here, and only with an NC selection present.
    const struct {
        int key, command;
    } runKeys[] = {{kKeyF1 + 4, kCmdMachineAndShow},
                   {kKeyF1 + 5, kCmdToolTipPath},
                   {kKeyF1 + 6, kCmdFastMachineAndShow}};
    for (const auto& r : runKeys) {
        if (key != r.key) continue;
        if (gNcSelectionState > 0) Post(window, r.command);
        return true;
    }
    // F8 and F9 stand for simulator slots 0 and 1. A slot without a loaded library does not match,
    // and the key ends up in SecondTable, where it has no effect.
    for (int slot = 0; slot < 2; ++slot) {
        if (key != kKeyF1 + 7 + slot || gPluginTables.simulator[slot].library == nullptr) continue;
        if (gNcSelectionState > 0) Post(window, slot == 0 ? kCmdSimulatorSlot0 : kCmdSimulatorSlot1);
        return true;
    }
    // While a wait is active G does not match here or further down, so it cannot resume the run.
    if (c == 'G' && run.waitActive == 0) {
        if (run.runPaused) ResumePausedRun(window);
        return true;
    }
    // The key comes from the settings and is tested before L, + and - and the letters of the
    // switch, so it takes precedence over them if set to one of those.
    if (key == gIniSettings.escapeKey) {
        if (run.runPaused && run.waitActive == 0) EndPausedRun(window, 1);
        return true;
    }
    if (c == 'L' || c == '+' || c == '-') {
        ShowDifference(window, c == 'L' ? 1 : c == '+' ? 2 : 3);
        return true;
    }
    switch (c) {
    case 'E':
        Post(window, kCmdEditNcProgram);
        return true;
    case 'Y':
        // Toggles between the two colourings; in mesh mode the key is accepted but does nothing.
        if (!gIniSettings.meshMode)
            Post(window, gColourMode == 0 ? kCmdColourByDirection : kCmdColourByPen);
        return true;
    case 'N':
        if (gIniSettings.optimizeDots > 1.0f) Post(window, kCmdOptimizeDrawing);
        return true;
    case 'H':
        Post(window, kCmdMeshMode);
        return true;
    // Starts another instance of this program in the start directory, with the options taken from
    // the settings.
    case 'X': {
        const std::string program = OwnProgram();
        if (!program.empty())
            gStarter(program, SplitCommandLine(gIniSettings.execOption),
                     gSettingFilePaths.startDirectory);
        return true;
    }
    default:
        return false;
    }
}

// The view rendered at the step just set; then the mesh setting back and
// the thinned step with the visible bounds as they were.
void RenderThenThinAgain(WindowHandle window, int mesh) {
    // The caller has already set meshMode to 0 and chosen the display step; mesh is the setting to
    // put back. The copy is taken first because the calls below may change the visible bounds.
    DisplayMesh& m = gDisplayMesh;
    const DisplayMesh kept = m;
    ProjectGrid();
    gViewRedrawFlags.viewOnly = 1;
    gViewRedrawFlags.fullRender = 1;
    RepaintViewNow(window);
    // The mesh setting goes back before the step is worked out again, and the saved bounds go back
    // after it, so that ComputeVisibleWindow starts from them.
    gIniSettings.meshMode = mesh;
    UpdateDisplayStep(1);
    m.visMinCol = kept.visMinCol, m.visMaxCol = kept.visMaxCol;
    m.visMinRow = kept.visMinRow, m.visMaxRow = kept.visMaxRow;
    ComputeVisibleWindow();
}

} // namespace

// A full-detail render for the clipboard copy and the PNG files.
void RenderFullDetail(WindowHandle window) {
    const int mesh = gIniSettings.meshMode;
    gIniSettings.meshMode = 0;
    UpdateDisplayStep(0);
    RenderThenThinAgain(window, mesh);
}

// Offers a detailed render when the last one skipped grid lines, that is at a step of 2 or more,
// and mesh mode is off. Any answer but 1 keeps the picture as it is.
void AskForDetail(WindowHandle window) {
    if (gDisplayMesh.lastRenderedStep >= 2 && !gIniSettings.meshMode) {
        if (AskDetailDisplay(window) == 1) RenderFullDetail(window);
    } else {
        SetCursorHandle(kCursorWait);
    }
}

void DrawToolAndTriadIntoBackBuffer() {
    DrawToolAndAxisTriad(&gViewFrame.backCanvas);
}

// Copies the view part of the back canvas into image; 1 on success. The bitmap has to be created
// first because the capture writes into its pixels. A capture that was clipped to a smaller size
// than the view counts as a failure.
int CaptureViewImage(MemoryBitmap* image) {
    const UiRect view = ViewRect();
    UiRect got;
    return CreateMemoryBitmap(*image, view.right - view.left, view.bottom - view.top) == 1 &&
                   CaptureCanvasRect(gViewFrame.backCanvas, view.left, view.top,
                                     view.right - view.left, view.bottom - view.top, &got,
                                     &image->pixels) == 1 &&
                   got.right - got.left == image->width && got.bottom - got.top == image->height
               ? 1
               : 0;
}

namespace {

void CopyViewToClipboard(WindowHandle window) {
    // KeyDown has set this flag; it is cleared here because the picture on hand may be good
    // enough. RenderThenThinAgain sets it again if the user asks for detail.
    gViewRedrawFlags.fullRender = 0;
    AskForDetail(window);
    // The capture reads the back canvas, so the tool and the axes must be drawn into it
    // beforehand.
    DrawToolAndTriadIntoBackBuffer();
    MemoryBitmap image;
    if (CaptureViewImage(&image) == 1) SetClipboardImageRecord(image);
    SetModeCursor();
}

void SaveViewAsPngAndShow(WindowHandle window) {
    gViewRedrawFlags.fullRender = 0;
    AskForDetail(window);
    // If tmp.png cannot be saved, tmp1.png is tried, and so on. The first one saved is opened; if
    // none can be, nothing is opened.
    for (const char* name : kPngNames) {
        if (SaveViewImage(name) == 1) {
            SetModeCursor();
            OpenWithAssociatedProgram(name);
            return;
        }
    }
}

void Undo(WindowHandle window) {
    SwapUndoState();
    // The restored grid may differ in size and pitch, so the values derived from them must be
    // renewed before the projection uses them.
    TakeGridSize();
    ProjectGrid();
    InvalidateWindowRect(window, nullptr, 1);
    UpdateWindowRecord(window);
    BeginViewDraw(window);
    DrawWorkExtentPanes();
    EndViewDraw(window);
    SetModeCursor();
}

// Sets the azimuth unless it already is the target (Ctrl re-centres anyway).
void FixedAzimuth(WindowHandle window, float target) {
    // The exact comparison works because the input was set to the same constant before. Clearing
    // fullRender tells KeyDown that there is nothing to repaint.
    if (gViewState.azimuthInput == target && gMouseInputState.ctrlKeyDown != 1) {
        gViewRedrawFlags.fullRender = 0;
        return;
    }
    gViewState.azimuthInput = target;
    CenterViewOnCursor(window);
}

void FixedAngles(WindowHandle window, float azimuth, float elevation) {
    ViewState& v = gViewState;
    // Both angles must already match; if one differs, the view is set anew.
    if (v.azimuthInput == azimuth && v.elevationInput == elevation &&
        gMouseInputState.ctrlKeyDown != 1) {
        gViewRedrawFlags.fullRender = 0;
        return;
    }
    v.azimuthInput = azimuth;
    v.elevationInput = elevation;
    CenterViewOnCursor(window);
}

// Brings an angle back by a single turn, which is enough from -360 up to 720: 10 - 15 = -5 becomes
// 355, and 270 + 180 = 450 becomes 90.
float Wrapped(double a) {
    if (a < 0.0) a += 360.0;
    if (a >= 360.0) a -= 360.0;
    return float(a);
}

void ZoomIn(WindowHandle window) {
    ViewState& v = gViewState;
    const double rate = gIniSettings.expandRate;
    // The cell is picked before the scale changes, while the cursor still lies over the picture
    // the user sees.
    const GridPick pick = PickCellUnderCursor(window);
    v.scale *= rate;
    gViewRedrawFlags.viewOnly = 1;
    UpdateDisplayStep(1);
    if (pick.found())
        CenterViewOnGridPoint(pick.col, pick.row);
    else
        CenterViewOnPickedPoint();
    const UiRect view = ViewRect();
    // Half the size that the new view covers in the old picture. With a width of 1000 and a rate
    // of 2, mx is 250, so the cursor must lie between 250 and 750 from the left edge. There a new
    // view centred on the cursor stays inside the old picture, and zoomedIn is set.
    const int mx = int((gViewFrame.viewWidth / rate) * 0.5);
    const int my = int((gViewFrame.viewHeight / rate) * 0.5);
    int x = 0, y = 0;
    GetCursorClientPosition(window, &x, &y);
    if (view.left + mx < x && x < view.right - mx && view.top + my < y && y < view.bottom - my)
        gViewRedrawFlags.zoomedIn = 1;
}

void RedrawToolJump(WindowHandle window) {
    BeginViewDraw(window);
    DrawStatusPanel();
    const double at[3] = {gToolPosition.x, gToolPosition.y, gToolPosition.z};
    RedrawTool(gViewFrame.windowCanvas, &gViewFrame.backCanvas, at);
    DrawAxisTriad(gViewFrame.windowCanvas);
    EndViewDraw(window);
    SetModeCursor();
}

// The second table. Returns 1 when the key said done (no tail).
int SecondTable(WindowHandle window, int key, int c) {
    ViewState& v = gViewState;
    ViewRedrawFlags& flags = gViewRedrawFlags;
    WorkpieceGrid& g = gWorkpieceGrid;
    const int ctrl = gMouseInputState.ctrlKeyDown;
    // The upper-row digits arrive as characters, the keypad digits as key codes; both become 0 to
    // 9, and -1 means no digit. Every digit case returns, so the letter switch sees other keys
    // only.
    const int digit = c >= '0' && c <= '9'                           ? c - '0'
                      : key >= kKeyNumpad0 && key <= kKeyNumpad0 + 9 ? key - kKeyNumpad0
                                                                     : -1;
    switch (digit) {
    case 1:
        FixedAzimuth(window, 225.0f);
        return 0;
    case 2:
        FixedAzimuth(window, 135.0f);
        return 0;
    case 3:
        FixedAzimuth(window, 45.0f);
        return 0;
    case 4:
        FixedAzimuth(window, 315.0f);
        return 0;
    case 5:
        // 5 and 6 turn by 15 degrees from v.azimuth, whereas 7 adds half a turn to azimuthInput.
        v.azimuthInput = Wrapped(v.azimuth - 15.0);
        CenterViewOnCursor(window);
        return 0;
    case 6:
        v.azimuthInput = Wrapped(v.azimuth + 15.0);
        CenterViewOnCursor(window);
        return 0;
    case 7:
        v.azimuthInput = Wrapped(double(v.azimuthInput) + 180.0);
        CenterViewOnCursor(window);
        return 0;
    case 8:
        FixedAngles(window, 0.0f, 90.0f);
        return 0;
    case 9:
        FixedAngles(window, 270.0f, 90.0f);
        return 0;
    case 0:
        FixedAngles(window, 0.0f, 0.0f);
        return 0;
    default:
        break;
    }
    // A case that breaks out has found its precondition missing; it reaches the end, where
    // fullRender is cleared and the repaint dropped. Returning 0 keeps the repaint, 1 means the
    // case has done its own drawing.
    switch (c) {
    case 'B':
        if (!(g.keepUndo && HasWorkpiece())) break;
        SaveUndoState();
        SetModeCursor();
        return 1;
    case 'C':
        // The Ctrl combination is tested first, so that a copy is not taken for the plain C, which
        // undoes.
        if (CtrlCombination(window)) {
            CopyViewToClipboard(window);
            return 1;
        }
        if (!(g.keepUndo && HasWorkpiece())) break;
        Undo(window);
        return 1;
    case 'F':
        if (!HasWorkpiece()) break;
        flags.viewOnly = 1;
        CenterViewOnStock();
        FitViewToStock();
        return 0;
    case 'R':
        v.azimuthInput = v.homeAzimuth;
        v.elevationInput = v.homeElevation;
        SetViewAngles();
        // The home angles apply even without a workpiece; centring and fitting need one.
        if (HasWorkpiece()) {
            flags.viewOnly = 1;
            CenterViewOnStock();
            FitViewToStock();
        }
        return 0;
    case 'U': {
        if (!(v.elevationInput > 0.0f || ctrl == 1)) break;
        // Steps of 10 degrees with a short first one: from 90 the result 80 is replaced by 85,
        // then come 75, 65 and so on to 5, and the clamp makes the last step end at 0. D climbs
        // through the same values, since it turns 10 into 5. At the limit the key acts only with
        // Ctrl, which re-centres the view.
        float e = std::max(0.0f, v.elevationInput - 10.0f);
        if (e == 80.0f) e = 85.0f;
        v.elevationInput = e;
        CenterViewOnCursor(window);
        return 0;
    }
    case 'D': {
        if (!(v.elevationInput < 90.0f || ctrl == 1)) break;
        float e = std::min(90.0f, v.elevationInput + 10.0f);
        if (e == 10.0f) e = 5.0f;
        v.elevationInput = e;
        CenterViewOnCursor(window);
        return 0;
    }
    case 'W':
        if (!HasWorkpiece()) break;
        ZoomIn(window);
        return 0;
    case 'S': {
        if (!HasWorkpiece()) break;
        // Picked before the scale changes, as in ZoomIn. Without a hit the view centre is left
        // alone.
        const GridPick pick = PickCellUnderCursor(window);
        v.scale /= gIniSettings.expandRate;
        flags.viewOnly = 1;
        UpdateDisplayStep(1);
        if (pick.found()) CenterViewOnGridPoint(pick.col, pick.row);
        return 0;
    }
    case 'M': {
        if (!HasWorkpiece()) break;
        flags.viewOnly = 1;
        const GridPick pick = PickCellUnderCursor(window);
        if (pick.found())
            CenterViewOnGridPoint(pick.col, pick.row);
        else
            CenterViewOnPickedPoint();
        return 0;
    }
    case '@':
        if (!HasWorkpiece()) break;
        flags.viewOnly = 1;
        v.perspective = 1 - v.perspective;
        return 0;
    case 'I':
        if (!(gIniSettings.toolDisplay && HasWorkpiece())) break;
        std::swap(gToolPosition, gRunState.abortPosition);
        RedrawToolJump(window);
        return 1;
    case 'J': {
        if (!(gIniSettings.toolDisplay && gInterferenceExtremes.interferenceTool >= 0)) break;
        // The same exchange as for I, written out because the recorded position is a plain array.
        // It needs a recorded interference, which a tool number of 0 or more indicates.
        double* at = gInterferenceDistances.interferencePosition;
        const Vec3 recorded{at[0], at[1], at[2]};
        at[0] = gToolPosition.x, at[1] = gToolPosition.y, at[2] = gToolPosition.z;
        gToolPosition = recorded;
        RedrawToolJump(window);
        return 1;
    }
    case 'T':
        // The one view letter besides R, U and D that works without a workpiece; the repaint then
        // follows without a projection.
        gIniSettings.toolDisplay = 1 - gIniSettings.toolDisplay;
        if (gIniSettings.toolDisplay) {
            ActivateTool(gActiveTool.toolNumber, 1, 0.0);
            ActivateTool(gActiveTool.toolNumber, 0, g.pitch);
        }
        flags.viewOnly = 1;
        return 0;
    case 'P':
        if (!HasWorkpiece()) break;
        if (CtrlCombination(window)) {
            SaveViewAsPngAndShow(window);
            return 1;
        }
        return 2; // the one full-detail render of the tail
    default:
        break;
    }
    flags.fullRender = 0;
    return 0;
}

// Ctrl is handled ahead of the drag test because pressing it during a drag switches from rotating
// to zooming. Other keys are ignored while the view or the light is being dragged.
void KeyDown(WindowHandle window, int key) {
    MouseInputState& in = gMouseInputState;
    TimerInputState& t = gTimerInputState;
    if (in.zoomBoxActive) return;
    if (key == kKeyControl) {
        if (gRunState.handToolMode == 14) return;
        in.ctrlKeyDown = 1;
        if (t.viewDragActive && gRunState.handToolMode == kModeRotateView) {
            gRunState.handToolMode = kModeZoomView;
            SetCursorHandle(kCursorMoveCross);
        }
        return;
    }
    if (t.viewDragActive || t.lightDragActive) return;
    gViewRedrawFlags.viewOnly = 0;
    SetFocusRecord(window);
    const int c = KeyCharacter(key);
    if (FirstTable(window, key, c)) return;

    // Set before the table runs, since its cases signal "nothing to repaint" by clearing it. The
    // keys of FirstTable never get this far, so they leave the flag and the cursor to their own
    // code.
    gViewRedrawFlags.fullRender = 1;
    SetCursorHandle(kCursorWait);
    const int result = SecondTable(window, key, c);
    if (result == 1) return;
    if (result == 2) {
        // P: one render at about one grid step per pixel, or with Shift none.
        const int mesh = gIniSettings.meshMode;
        gIniSettings.meshMode = 0;
        if (IsKeyDown(kKeyShift)) {
            UpdateDisplayStep(0);
        } else {
            // The dots setting is 1 just for this one step calculation. It must be back before
            // RenderThenThinAgain, which works out the normal step from the user's value.
            const float dots = gIniSettings.optimizeDots;
            gIniSettings.optimizeDots = 1.0f;
            UpdateDisplayStep(1);
            gIniSettings.optimizeDots = dots;
        }
        RenderThenThinAgain(window, mesh);
    } else if (gViewRedrawFlags.fullRender == 1) {
        // Only a workpiece needs projecting; the view is repainted either way.
        if (HasWorkpiece()) ProjectGrid();
        RepaintViewNow(window);
    }
    SetModeCursor();
}

// The counterpart of Ctrl in KeyDown. It does not test for an open zoom box, so a Ctrl released
// meanwhile is still noticed and ctrlKeyDown does not stay set.
void KeyUp(int key) {
    if (key != kKeyControl) return;
    MouseInputState& in = gMouseInputState;
    in.ctrlKeyDown = 0;
    int& mode = gRunState.handToolMode;
    if (gTimerInputState.viewDragActive) {
        if (mode == kModeZoomView) {
            mode = kModeRotateView;
            SetCursorHandle(kCursorRotate);
        }
    } else if (mode == kModeZoomView || mode == 13) {
        mode = kModeRotateView;
    }
}

} // namespace

// Turns a wheel distance into zoom steps. A movement of less than a notch still counts as a full
// step: 40 gives 1 and -40 gives -1. Larger ones are divided and cut towards zero, so 240 gives 2
// and 300 also gives 2.
int WheelSteps(int d) {
    if (d > 0 && d <= kWheelNotch) return 1;
    if (d <= 0 && d >= -kWheelNotch) return -1;
    return d / kWheelNotch;
}

intptr_t OnMainWindowKey(WindowHandle window, Message message, uintptr_t wparam, intptr_t) {
    if (message == Message::keyDown)
        KeyDown(window, int(wparam));
    else if (message == Message::keyUp)
        KeyUp(int(wparam));
    return 0;
}

intptr_t OnMainWindowWheel(WindowHandle window, Message, uintptr_t wparam, intptr_t) {
    // The distance is the signed upper half of the low 32 bits. The conversion through int16_t
    // restores the sign: 0xFF88 becomes -120.
    const int distance = int(int16_t(uint16_t((wparam >> 16) & 0xFFFF)));
    int steps = WheelSteps(distance);
    if (gIniSettings.wheelZoomReverse) steps = -steps;
    if (!HasWorkpiece()) return 0;
    ZoomByWheel(int16_t(steps));
    MainWindowTimers& timers = gMainWindowTimers;
    TimerInputState& t = gTimerInputState;
    const int64_t now = NowMilliseconds();
    // With the boundary box on, the box is drawn as a quick preview for each wheel message, and
    // the time of the last one is kept up to date.
    if (gIniSettings.boundaryBox) {
        RefreshViewOverlays(window, [] { DrawBoxWireframe(gViewFrame.windowCanvas); });
        t.lastWheelTime = now;
    }
    // A non-zero id means the timer is already running, so a series of wheel messages starts it
    // once. The id has to be set back to 0 when the timer ends, or the next series would start
    // none.
    if (timers.wheelTimerId == 0) {
        t.wheelZoomActive = 1;
        t.lastWheelTime = now;
        timers.wheelTimerId = SetTimerRecord(window, kWheelTimer, kWheelStartMs);
    }
    return 0;
}

// Splits at blanks and tabs outside double quotes; the quotes themselves are dropped. The line -a
// "b c" gives -a and b c, and x"y z" gives the single word xy z. A quote left open runs to the end
// of the line.
std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (char ch : line) {
        if (ch == '"') {
            quoted = !quoted;
            // Marks a word even if nothing stands between the quotes, so "" yields an empty
            // argument, while a run of blanks yields none.
            inWord = true;
        } else if ((ch == ' ' || ch == '\t') && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += ch;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// A null starter brings back the default, so gStarter can be called without a test.
void SetProgramStarter(ProgramStarter starter) {
    gStarter = starter ? starter : StartDirectly;
}

void ResetKeyboardInput() {
    gDifferenceDisplayKind = 0;
    gStarter = StartDirectly;
}
