// MainWindowProc: the frame and message dispatch of the main window, its
// life messages, the old wheel driver's roll message, the seven timers, the
// placement of the companion windows and the window title.
#include "shell/main_window.h"
#include "shell/dropped_files.h"
#include "shell/keyboard_input.h"
#include "shell/mouse_input.h"

#include <algorithm>
#include <cmath>

#include "display/colour_resources.h"
#include "display/grid_drawing.h"
#include "display/status_panes.h"
#include "display/tool_drawing.h"
#include "display/view_frame.h"
#include "display/view_transform.h"
#include "engine/interference_records.h"
#include "nc/nc_handover.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/key_state.h"
#include "platform/text_encoding.h"
#include "plugins/plugin_host.h"
#include "resources/resource_ids.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "settings/machine_settings.h"
#include "settings/setting_file_watch.h"
#include "shell/command_dispatch.h"
#include "shell/command_guard.h"
#include "shell/command_line.h"
#include "shell/dialogs/settings_dialogs.h"
#include "shell/dialogs/tool_panel_dialog.h"
#include "shell/editor_link.h"
#include "shell/menu_state.h"
#include "shell/menu_texts.h"
#include "shell/print_commands.h"
#include "shell/progress.h"
#include "shell/run_controller.h"
#include "shell/startup.h"
#include "shell/system_info.h"
#include "shell/window_paint.h"
#include "workpiece/display_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

// The timer ids and waits that this file shares with the mouse and keyboard handlers. The wheel
// and batch ids go back to 0 when their timers are killed; the resize timer is guarded by
// resizePending instead of by its id.
MainWindowTimers gMainWindowTimers;
TimerInputState gTimerInputState;
FrameMetrics gFrameMetrics;
MainWindowSurface gMainWindowSurface;
int gDroppedFilePending = 0;
std::string gNcOutputFileName;
MainWindowLife gMainWindowLife;

namespace {

constexpr size_t kTitleBuffer = 1024;
constexpr size_t kPathBuffer = 256;
constexpr double kSpinDegreesPerStep = 2.5;
constexpr int kJogPeriod = 1;
// In controller increments per tick, not mm: with unit 1000 the fastest jog is 1 mm per tick.
constexpr double kJogStepLimit = 1000.0;
constexpr int64_t kWheelEndWait = 200;        // ms after the last wheel step
constexpr int64_t kWheelEndWaitWithBox = 500; // the same while only the box is drawn
constexpr int64_t kResizeEndWait = 350;       // ms without a further resize
constexpr int kResizeTimerPeriod = 50;
constexpr int kBatchPeriodDrawing = 10;
constexpr int kBatchPeriodNoDrawing = 100;
constexpr int kOsCodeWithPump = 24; // the systems whose long work pumps messages

// Status panes that the window reads (order of the pane layout).
constexpr int kNcLabelPane = 0;
constexpr int kLeftColumnPane = 2;
constexpr int kJogPlusPane = 16;  // X, Y, Z at 16, 17, 18
constexpr int kJogMinusPane = 20; // X, Y, Z at 20, 21, 22

// The hand-tool pop-up menu: command and bitmap per item, the sixth
// starting the second column.
struct HandToolItem {
    int command;
    int bitmap;
};
constexpr HandToolItem kHandToolItems[] = {{257, 228}, {250, 154}, {248, 264}, {251, 155},
                                           {252, 150}, {261, 260}, {254, 149}, {249, 270},
                                           {255, 151}, {256, 152}, {253, 153}};
// Zero-based index into kHandToolItems, so the item with command 261 opens the second column.
constexpr int kHandToolSecondColumn = 5;

// The services over the pieces that do their work.
int SetWaitCursor() {
    SetCursorHandle(kCursorWait);
    return 1;
}
int CallPlaceProgress(WindowHandle window) {
    PlaceProgress(window);
    return 1;
}
int CreatePaneFontOfCommandLine() {
    return CreatePaneFont(gCommandLineValues.paneFontHeight);
}
// The light direction on the window's canvas of the drawing bracket.
int DrawLightDirectionOnWindow(int bold) {
    return DrawLightDirection(gViewFrame.windowCanvas, bold);
}
// The arrow cursor back, the timer killed, no drag cursor shown.
int RestoreCursorAndKillTimer(WindowHandle window, uintptr_t timerId) {
    SetCursorHandle(kCursorArrow);
    KillTimerRecord(window, timerId);
    gDragCursorShown = 0;
    return 1;
}
int CallInitPlugins(uintptr_t window, uintptr_t menu, int englishFlag) {
    return InitPlugins(window, menu, englishFlag);
}
int CallSaveSettings(uintptr_t window) {
    SaveSettings(window);
    return 1;
}
int CallFreePlugins() {
    FreePlugins();
    return 1;
}
// The ESC pane's end of a paused run.
int EndPausedRunByPane(WindowHandle window) {
    return EndPausedRun(window, 0);
}
int OffsetAlarmSet() {
    return gRadiusOffsetAlarm != 0 ? 1 : 0;
}
int InterferenceStopState() {
    return gInterferenceStopFlags.state;
}

int Width(const UiRect& r) {
    return r.right - r.left;
}
int Height(const UiRect& r) {
    return r.bottom - r.top;
}

// The outer size of a window.
void MeasureWindow(WindowHandle window, int& width, int& height) {
    UiRect r;
    GetWindowRectRecord(window, &r);
    width = Width(r);
    height = Height(r);
}

// A length in mm as whole controller increments, rounded half away from 0.
int64_t RoundToIncrements(double x, int unit) {
    // The cast cuts toward 0, so half a unit is added away from 0 first: with unit 1000, 1.2346
    // gives 1234.6, then 1235.1, then 1235, and -1.2346 gives -1235.
    const double scaled = x * unit;
    return x > 0 ? int64_t(scaled + 0.5) : int64_t(scaled - 0.5);
}

// The client, view and clip rectangles from the client area and the panes.
void LayOutViewRect(WindowHandle window) {
    MainWindowSurface& s = gMainWindowSurface;
    GetClientRectRecord(window, &s.clientRect);
    const PaneRect* panes = gStatusPaneRects.panes;
    s.viewRect = UiRect{panes[kLeftColumnPane].right, panes[kNcLabelPane].bottom,
                        s.clientRect.right, s.clientRect.bottom};
    s.viewClip = s.viewRect;
    gViewFrame.viewLeft = s.viewRect.left;
    gViewFrame.viewTop = s.viewRect.top;
}

void TakeViewSize() {
    // A window smaller than its panes gives a rectangle with right below left; the clamp turns
    // that into an empty view instead of a negative size.
    gViewFrame.viewWidth = std::max(0, Width(gMainWindowSurface.viewRect));
    gViewFrame.viewHeight = std::max(0, Height(gMainWindowSurface.viewRect));
}

void UpdateSideFrame(WindowHandle window) {
    FrameMetrics& f = gFrameMetrics;
    UiRect outer, client;
    GetWindowRectRecord(window, &outer);
    GetClientRectRecord(window, &client);
    // Half of what the window is wider than its client area: 816 outside and 800 inside give a
    // side frame of 8. The companion positions are corrected by this value, so it has to be
    // measured before they are placed.
    f.sideFrame = (Width(outer) - Width(client)) / 2;
    // Without desktop composition the two shifts keep the values they had.
    if (gDesktopFlags.compositionOn)
        GetFrameMetrics(gOsDescription.osCode, f.sideFrame, &f.paletteShift, &f.toolPanelShift);
}

// Moves the window while hidden, then shows it without activating it, so the main window keeps the
// keyboard. The zero width and height are ignored because of kPosNoSize. The sent paint message is
// handled before the call returns, so the companion doesn't wait for its turn in the queue.
void PlaceCompanion(WindowHandle companion, int left, int top) {
    SetWindowPosition(companion, kNoWindow, left, top, 0, 0, kPosNoSize | kPosHideWindow);
    ShowWindowRecord(companion, kShowNa);
    SendMessageTo(companion, Message::paint, 0, 0);
}

// The palette hugs the bottom-right corner; the tool panel stands to its left.
void PlaceCompanions(WindowHandle window) {
    const FrameMetrics& f = gFrameMetrics;
    const MainWindowHandles& h = gMainWindowHandles;
    UiRect outer;
    GetWindowRectRecord(window, &outer);
    // The setting alone is not enough: the dialog may have failed to be created or may be gone
    // already, so the handle is tested as well.
    if (gIniSettings.viewP != 0 && IsWindowRecord(h.paletteDialog)) {
        PlaceCommandPalette(window);
        ShowWindowRecord(h.paletteDialog, kShowNa);
        SendMessageTo(h.paletteDialog, Message::paint, 0, 0);
    }
    if (gIniSettings.viewT != 0 && IsWindowRecord(h.toolPanel)) {
        // The palette's width is taken off even when the palette is hidden, so the panel doesn't
        // jump when it is switched on. With a right edge of 1000, widths of 100 and 200, a panel
        // shift of 7 and a side frame of 8, the left edge is 1000 - 100 - 200 - 1 = 699. The top
        // uses the palette's shift, which puts the lower edges of both windows on one line.
        PlaceCompanion(h.toolPanel,
                       outer.right - f.paletteWidth - f.toolPanelWidth +
                           (f.toolPanelShift - f.sideFrame),
                       outer.bottom - f.toolPanelHeight + (f.paletteShift - f.sideFrame));
    }
}

// The update runs the paint handler before this returns, so callers must have set their redraw
// flags and projected the grid beforehand.
void RepaintView(WindowHandle window) {
    InvalidateWindowRect(window, &gMainWindowSurface.viewRect, 1);
    UpdateWindowRecord(window);
}

void RunSettingWatcher(WindowHandle window) {
    // Despite its name, busy at 1 means here that the watcher may run. OnCreate sets it last, so
    // messages that arrive during creation can't start a check, and a run in progress holds the
    // check back so that settings don't change under it.
    if (gSettingFileWatch.busy == 1 && !IsRunInProgress())
        gMainWindowServices.checkSettingFilesChanged(window);
}

intptr_t OnCreate(WindowHandle window) {
    MainWindowServices& svc = gMainWindowServices;
    MainWindowHandles& h = gMainWindowHandles;
    MainWindowSurface& s = gMainWindowSurface;

    // 1-4. The menu, its English texts, the plug-ins' items and the checks.
    h.mainMenu = GetWindowMenuRecord(window);
    svc.applyEnglishTexts(h.mainMenu);
    svc.initPlugins(window, h.mainMenu, gRunState.englishMode);
    svc.updateMenuChecks(h.mainMenu);
    // 5-6. The pane font; the client, view and clip rectangles.
    svc.createPaneFont();
    // The rectangles are needed below, where the view part of the back buffer is filled, and the
    // size has to follow the rectangle it is taken from.
    LayOutViewRect(window);
    TakeViewSize();
    // 7. The back buffer at the desktop's size, never made again; its view
    // filled with the background.
    s.backRect = GetDesktopRect();
    // When the bitmap can't be made, the canvas stays unattached and creation still goes on to
    // return 0.
    if (CreateMemoryBitmap(s.backBuffer, Width(s.backRect), Height(s.backRect))) {
        FillBitmapRect(s.backBuffer, s.viewRect,
                       ColourToPixel(gColourTable.colours[kColourBackground]));
        AttachCanvas(gViewFrame.backCanvas, s.backBuffer);
    }
    // 8-10.
    SetViewAngles();
    gNcOutputFileName = "velmor";
    svc.resetCustomColours();

    if (!gRunState.noDisplay) {
        // 12. Long work pumps messages.
        gRunState.pumpDuringWork = gOsDescription.osCode >= kOsCodeWithPump ? 1 : 0;
        // 13. The hand-tool pop-up menu.
        h.handToolMenu = CreatePopupMenuRecord();
        const int count = int(std::size(kHandToolItems));
        for (int i = 0; i < count; ++i) {
            MenuItem item;
            // The column break belongs to the item itself, not to the separator in front of it;
            // that separator is the last entry of the first column.
            item.flags = kMenuItemBitmap | (i == kHandToolSecondColumn ? kMenuItemBarBreak : 0);
            item.commandId = kHandToolItems[i].command;
            item.bitmapResource = kHandToolItems[i].bitmap;
            AppendMenuItem(h.handToolMenu, item);
            // A separator follows each item but the last, so 11 items make 21 entries.
            if (i + 1 < count) {
                MenuItem separator;
                separator.flags = kMenuItemSeparator;
                AppendMenuItem(h.handToolMenu, separator);
            }
        }
        // 14. The frame.
        UpdateSideFrame(window);
        // 15. The companion windows; they are placed at the first resize.
        h.paletteDialog = svc.createCommandPalette(window);
        if (IsWindowRecord(h.paletteDialog)) {
            if (gIniSettings.viewP == 0) ShowWindowRecord(h.paletteDialog, kShowHide);
            MeasureWindow(h.paletteDialog, gFrameMetrics.paletteWidth, gFrameMetrics.paletteHeight);
        }
        if (gIniSettings.viewT != 0) {
            h.toolPanel = svc.createToolPanel(window);
            if (IsWindowRecord(h.toolPanel))
                MeasureWindow(h.toolPanel, gFrameMetrics.toolPanelWidth,
                              gFrameMetrics.toolPanelHeight);
        }
    }
    // 16. The setting-file watcher may run from now on.
    gSettingFileWatch.busy = 1;
    return 0;
}

intptr_t OnSize(WindowHandle window) {
    FrameMetrics& f = gFrameMetrics;
    MainWindowTimers& t = gMainWindowTimers;
    if (!gRunState.noDisplay) {
        // 2-3. The frame, the client, view and clip rectangles.
        UpdateSideFrame(window);
        LayOutViewRect(window);
        if (IsWindowMinimized(window)) {
            // 4. Remember the view size for the restore.
            f.previousViewWidth = gViewFrame.viewWidth;
            f.previousViewHeight = gViewFrame.viewHeight;
        } else {
            // 5. Restored at its old size: only the status panel is drawn again.
            TakeViewSize();
            // The previous size is 0 by 0 except after a minimise, so in practice this matches a
            // restore. A window minimised at 800 by 600 and restored to 800 by 600 keeps its
            // rendered view and skips the costly re-render.
            if (gViewFrame.viewWidth == f.previousViewWidth &&
                gViewFrame.viewHeight == f.previousViewHeight) {
                gViewRedrawFlags.statusForced = 1;
            } else {
                // 6. A new view size: a new screen centre, and a re-render once
                // the resizing stops.
                const UiRect& v = gMainWindowSurface.viewRect;
                gViewState.screenCentreX = (v.left + v.right) / 2;
                gViewState.screenCentreY = (v.top + v.bottom) / 2;
                // The half puts the origin in the middle of a pixel: a view from 100 to 801 has
                // its centre at 450 and its offset at 450.5.
                gViewState.screenOffsetX = gViewState.screenCentreX + 0.5;
                gViewState.screenOffsetY = gViewState.screenCentreY + 0.5;
                // Without a computed surface there is nothing to project again, so no resize timer
                // is started.
                if (gWorkpieceGrid.surfaceState > 0) {
                    if (gIniSettings.updateMode) gMainWindowServices.fitViewToStock();
                    // Renewed at each resize, while the timer is started once and then merely
                    // polls. Dragging the frame therefore keeps pushing the re-render back until
                    // 350 ms pass without a change.
                    t.lastResizeTime = NowMilliseconds();
                    if (!t.resizePending) {
                        t.resizePending = 1;
                        t.resizeTimerId = SetTimerRecord(window, kResizeTimer, kResizeTimerPeriod);
                    }
                }
            }
            // 7. The companions and the progress display follow.
            f.previousViewWidth = 0;
            f.previousViewHeight = 0;
            PlaceCompanions(window);
            if (gIniSettings.progressBar) gMainWindowServices.placeProgress(window);
        }
    }
    // 9. With drawing off the batch starts at the first resize.
    if (gRunState.noDisplay && gCommandLineRequest.batchStartPending) {
        gCommandLineRequest.batchStartPending = 0;
        t.batchTimerId = SetTimerRecord(window, kBatchTimer, kBatchPeriodNoDrawing);
    }
    return 0;
}

intptr_t OnPaint(WindowHandle window) {
    if (IsWindowMinimized(window)) {
        // The empty begin and end pair marks the area as painted; without it the system would keep
        // sending paint messages to the minimised window.
        PaintRecord paint;
        BeginPaintRecord(window, &paint);
        EndPaintRecord(window, paint);
    } else {
        gMainWindowServices.paintView(window);
        // Left out while resizing goes on; ResizeEndTick clears resizePending before its own
        // repaint, and the title is composed then.
        if (!gMainWindowTimers.resizePending) ComposeWindowTitle(window);
    }
    RunSettingWatcher(window);
    // With drawing on the batch starts at the first paint.
    if (gCommandLineRequest.batchStartPending && !gRunState.noDisplay) {
        gCommandLineRequest.batchStartPending = 0;
        gMainWindowTimers.batchTimerId = SetTimerRecord(window, kBatchTimer, kBatchPeriodDrawing);
    }
    return 0;
}

// A close while a run works (the pump dispatched it) asks the run to stop and
// comes back once it has; a paused run is ended first. Nothing is freed under
// a run.
intptr_t OnClose(WindowHandle window) {
    if (IsRunInProgress()) {
        if (!gRunState.runPaused) {
            gRunState.abortRun = 1;
            // Posted and not sent, so this call returns into the run and lets it notice abortRun.
            // If the run is still working when the message is dispatched again, the same steps
            // repeat; otherwise the window is destroyed.
            PostMessageTo(window, Message::close, 0, 0);
            return 0;
        }
        gMainWindowServices.endPausedRun(window);
        // Ending the paused run may not have finished it. The window then stays open, since
        // destroying it would free things the run still uses.
        if (IsRunInProgress()) return 0;
    }
    DestroyWindowRecord(window);
    return 0;
}

intptr_t OnDestroy(WindowHandle window) {
    MainWindowServices& svc = gMainWindowServices;
    // A second destroy message does nothing, so settings are saved and plug-ins are freed once.
    // ResetMainWindow clears the flag again.
    if (gMainWindowLife.destroyed) return 0;
    gMainWindowLife.destroyed = 1;
    // 1. The INI file only when drawing is on (and somebody used the window).
    if (!gRunState.noDisplay) {
        if (!gMainWindowLife.unattendedEnd) svc.saveSettings(window);
        svc.freeToolOutline();
    }
    // 2-4. The print set-up, the external editor, the plug-ins.
    svc.releasePrintSetup();
    if (gIniSettings.closeEnd) svc.closeEditorAtEnd();
    svc.freePlugins();
    // 5. The message loop ends.
    PostQuitMessageRecord(0);
    return 0;
}

// The old wheel driver's turn becomes the system's wheel message.
intptr_t OnRollMessage(WindowHandle window, uintptr_t wparam, intptr_t lparam) {
    // The wheel handler reads the distance from the high word and the key flags from the low word.
    // A notch of 120 becomes 0x780000, and 0x780008 with Ctrl held.
    uintptr_t w = wparam << 16;
    if (IsKeyDown(kKeyControl)) w |= 8; // the Ctrl key flag of the wheel message
    if (IsKeyDown(kKeyShift)) w |= 4;   // the Shift key flag
    PostMessageTo(window, Message::wheel, w, lparam);
    SetFocusRecord(window);
    return 0;
}

void JogTick(WindowHandle window) {
    TimerInputState& in = gTimerInputState;
    // Setting the timer again under the same id replaces its period, so whatever delay led to the
    // first tick, the repeats come at kJogPeriod.
    gMainWindowTimers.jogTimerId = SetTimerRecord(window, kJogTimer, kJogPeriod);
    int x = 0, y = 0;
    GetCursorClientPosition(window, &x, &y);
    const PaneRect* panes = gStatusPaneRects.panes;
    const PaneRect* plus = panes + kJogPlusPane;
    int pane = -1;
    if (plus[0].left <= x && x < panes[kJogMinusPane].right) {
        for (int i = 0; i < 3; ++i) {
            if (plus[i].top < y && y < plus[i].bottom) {
                // Panes are numbered 1 to 6 by row, minus before plus: X- 1, X+ 2, Y- 3, Y+ 4, Z-
                // 5, Z+ 6. The plus panes' top and bottom serve for both columns, and anything
                // right of the plus column counts as minus. The numbers must match those stored in
                // pressedJogPane when the button went down.
                pane = 2 * i + (x >= plus[0].right ? 1 : 2);
                break;
            }
        }
    }
    if (pane != -1 && pane == in.pressedJogPane) {
        // Half a step per tick, cut to whole increments below, makes the distance grow by one
        // increment every second tick, so a short press stays fine and a long one speeds up.
        if (in.jogStep < kJogStepLimit) in.jogStep += 0.5;
        // A unit of 0 or less would break the division below, so 1 is the least used.
        const int unit = std::max(1, gControllerSettings.unit);
        double d = std::trunc(in.jogStep);
        if (pane % 2 == 1) d = -d; // the "-" panes
        double* axes[3] = {&gToolPosition.x, &gToolPosition.y, &gToolPosition.z};
        double& c = *axes[(pane - 1) / 2];
        // The sum is rounded back onto the controller's grid, so repeated jogging gathers no
        // drift. With unit 1000, a position of 12.3456 and a jogStep of 2.5 in a plus pane,
        // 12.3456 + 0.002 = 12.3476 rounds to 12348 increments and gives 12.348.
        c = double(RoundToIncrements(c + d / unit, unit)) / unit;
        BeginViewDraw(window);
        gMainWindowServices.drawPositionPanes(1);
        EndViewDraw(window);
    } else {
        // Leaving the pressed pane ends the jog for good: the test above rejects -1, so moving the
        // pointer back doesn't resume it without a new press.
        in.pressedJogPane = -1;
        BeginViewDraw(window);
        gMainWindowServices.drawJogPanesRaised();
        EndViewDraw(window);
    }
}

// Adds s degrees to an angle, wrapping into 0-360 in the direction of s.
float WrapAngle(double angle, double s) {
    // One correction is enough as long as the angle starts within 0-360 and the step is less than
    // a full turn: 358.5 + 2.5 = 361 becomes 1, and 1 - 2.5 = -1.5 becomes 358.5.
    float a = float(angle + s);
    if (s > 0 && a >= 360.0f) a -= 360.0f;
    if (s <= 0 && a < 0.0f) a += 360.0f;
    return a;
}

// Adds s degrees up to the limit in its direction; at the limit the spin
// turns back.
float SwingAngle(double angle, double s, float upper, float lower, int& steps) {
    // The steps are changed through the reference, so the turn takes effect at the next tick. From
    // 89 with 1 step the sum 91.5 is held at 90 and the steps become -1; the next tick gives 87.5.
    float a = float(angle + s);
    if (s >= 0 && a >= upper) {
        a = upper;
        steps = -steps;
    } else if (s < 0 && a <= lower) {
        a = lower;
        steps = -steps;
    }
    return a;
}

void ViewSpinTick(WindowHandle window) {
    ViewState& v = gViewState;
    const double s = v.dragSteps * kSpinDegreesPerStep;
    // Drag kind 1 turns round without end; any other kind swings the elevation between 0 and 90.
    if (v.dragKind == 1)
        v.azimuthInput = WrapAngle(v.azimuth, s);
    else
        v.elevationInput = SwingAngle(v.elevationInput, s, 90.0f, 0.0f, v.dragSteps);
    gViewRedrawFlags.zoomedIn = 0;
    gViewRedrawFlags.viewOnly = 1;
    gViewRedrawFlags.fullRender = 1;
    // The angles are set from the new inputs first, then the grid is projected with them, and the
    // repaint comes last to show the result.
    SetViewAngles();
    gMainWindowServices.projectGrid();
    RepaintView(window);
}

void LightSpinTick(WindowHandle window) {
    ViewState& v = gViewState;
    ViewRedrawFlags& flags = gViewRedrawFlags;
    const double s = v.dragSteps * kSpinDegreesPerStep;
    if (v.dragKind == 1)
        v.lightAzimuth = WrapAngle(v.lightAzimuth, s);
    else
        v.lightTilt = SwingAngle(v.lightTilt, s, 90.0f, -90.0f, v.dragSteps);
    flags.viewOnly = 1;
    flags.fullRender = 1;
    // Turning the light leaves the projection as it is, so the grid is projected again only when a
    // zoom preview is still pending; that preview's flags are then cleared.
    if (flags.zoomedIn || flags.zoomedOut) gMainWindowServices.projectGrid();
    flags.zoomedIn = 0;
    flags.zoomedOut = 0;
    gMainWindowServices.updateLightVector(v.dragKind);
    RepaintView(window);
    // The indicator is drawn after the repaint, which would otherwise cover it, and inside the
    // bracket because its service draws on gViewFrame.windowCanvas.
    BeginViewDraw(window);
    gMainWindowServices.drawLightDirection(0);
    EndViewDraw(window);
}

void WheelEndTick(WindowHandle window) {
    MainWindowTimers& t = gMainWindowTimers;
    TimerInputState& in = gTimerInputState;
    ViewRedrawFlags& flags = gViewRedrawFlags;
    const int64_t now = NowMilliseconds();
    const bool box = gIniSettings.boundaryBox != 0;
    // The timer polls and each new wheel step moves lastWheelTime on. With a last step at 1000 ms
    // and no box, a tick at 1200 still returns and one at 1201 goes on.
    if (now - in.lastWheelTime <= (box ? kWheelEndWaitWithBox : kWheelEndWait)) return;
    KillTimerRecord(window, kWheelTimer);
    t.wheelTimerId = 0;
    in.lastWheelTime = 0;
    in.wheelZoomActive = 0;
    if (box) {
        // A drag has begun meanwhile. The wheel's timer and state are already cleared, and the
        // zoom flags stay set because nothing has been rendered for them here.
        if (in.viewDragActive || in.lightDragActive) return;
        gMainWindowServices.setWaitCursor();
    }
    if (flags.zoomedOut) {
        flags.zoomedOut = 0;
        flags.zoomedIn = 0;
    }
    if (flags.viewDragged) {
        flags.viewDragged = 0;
        flags.zoomedIn = 0;
    }
    flags.viewOnly = 1;
    flags.fullRender = 1;
    gMainWindowServices.projectGrid();
    RepaintView(window);
    if (box) gMainWindowServices.setModeCursor();
}

void ResizeEndTick(WindowHandle window) {
    MainWindowTimers& t = gMainWindowTimers;
    const int64_t now = NowMilliseconds();
    if (now - t.lastResizeTime <= kResizeEndWait) return;
    gMainWindowServices.setWaitCursor();
    KillTimerRecord(window, kResizeTimer);
    t.lastResizeTime = now;
    gViewRedrawFlags.fullRender = 1;
    gMainWindowServices.projectGrid();
    // Cleared before the update below, because OnPaint composes no title while a resize is
    // pending.
    t.resizePending = 0;
    gViewRedrawFlags.statusForced = 1;
    GetClientRectRecord(window, &gMainWindowSurface.clientRect);
    // The null rectangle takes in the whole client area: after a resize the status panes need
    // drawing too, which is why statusForced is set as well.
    InvalidateWindowRect(window, nullptr, 1);
    UpdateWindowRecord(window);
    gMainWindowServices.setModeCursor();
}

intptr_t OnTimer(WindowHandle window, uintptr_t id) {
    switch (id) {
    case kJogTimer:
        JogTick(window);
        break;
    case kViewSpinTimer:
        ViewSpinTick(window);
        break;
    case kLightSpinTimer:
        LightSpinTick(window);
        break;
    case kWheelTimer:
        WheelEndTick(window);
        break;
    case kRunTimer:
        gMainWindowServices.runTimerTick(window);
        break;
    case kResizeTimer:
        ResizeEndTick(window);
        break;
    case kBatchTimer:
        // Once: the batch driver runs a single time.
        if (gMainWindowTimers.batchTimerId != 0) {
            KillTimerRecord(window, kBatchTimer);
            gMainWindowTimers.batchTimerId = 0;
            RunNextBatchStep();
        }
        break;
    default:
        break;
    }
    return 0;
}

// The check-mode letters of the title.
const char* RapidLetter(int mode) {
    return mode == 0 ? "N" : mode == 1 ? "Y" : "S";
}
const char* HolderLetter(int mode) {
    return mode == 0 ? "N" : mode == 1 ? "O" : mode == 2 ? "C" : mode == 3 ? "Y" : "S";
}
const char* LengthLetter(int mode) {
    return mode == 0 ? "N" : mode == 1 ? "O" : mode == 2 ? "Y" : "S";
}

std::string NameOf(const std::string& path, int withExtension) {
    char out[kPathBuffer];
    FileNameOfPath(path.c_str(), withExtension, out);
    return out;
}

} // namespace

// Leaves the palette hidden at its new place, because kPosHideWindow is set and nothing here shows
// it again; PlaceCompanions does that right after the call. The palette must have been measured
// first, since the position is counted back from the window's lower right corner.
void PlaceCommandPalette(WindowHandle window) {
    const FrameMetrics& f = gFrameMetrics;
    UiRect outer;
    GetWindowRectRecord(window, &outer);
    SetWindowPosition(gMainWindowHandles.paletteDialog, kNoWindow,
                      outer.right - f.paletteWidth + (f.paletteShift - f.sideFrame),
                      outer.bottom - f.paletteHeight + (f.paletteShift - f.sideFrame), 0, 0,
                      kPosNoSize | kPosHideWindow);
}

// The table through which the window reaches the rest of the program, so single entries can be
// replaced. Where a function's signature doesn't fit its slot, a small wrapper from above stands
// in. The window procedure calls its handlers without a null test, so a replaced table must keep
// them filled.
MainWindowServices DefaultMainWindowServices() {
    MainWindowServices s{};
    s.applyEnglishTexts = ApplyEnglishTexts;
    s.initPlugins = CallInitPlugins;
    s.updateMenuChecks = UpdateMenuChecks;
    s.createPaneFont = CreatePaneFontOfCommandLine;
    s.resetCustomColours = ResetCustomColours;
    s.createCommandPalette = CreateCommandPalette;
    s.createToolPanel = CreateToolPanel;
    s.paintView = PaintViewOnScreen;
    s.checkSettingFilesChanged = CheckSettingFilesChanged;
    s.fitViewToStock = FitViewToStock;
    s.projectGrid = ProjectGrid;
    s.updateLightVector = UpdateLightVector;
    s.drawLightDirection = DrawLightDirectionOnWindow;
    s.drawPositionPanes = DrawPositionPanes;
    s.drawJogPanesRaised = DrawJogPanesRaised;
    s.setWaitCursor = SetWaitCursor;
    s.setModeCursor = SetModeCursor;
    s.restoreCursorAndKillTimer = RestoreCursorAndKillTimer;
    s.placeProgress = CallPlaceProgress;
    s.runTimerTick = RunTimerTick;
    s.endPausedRun = EndPausedRunByPane;
    s.saveSettings = CallSaveSettings;
    s.freeToolOutline = FreeToolOutline;
    s.releasePrintSetup = ReleasePrintSetup;
    s.closeEditorAtEnd = CloseEditorAtEnd;
    s.freePlugins = CallFreePlugins;
    s.offsetAlarmSet = OffsetAlarmSet;
    s.interferenceStopState = InterferenceStopState;
    s.commandHandler = OnMainWindowCommand;
    s.keyHandler = OnMainWindowKey;
    s.mouseHandler = OnMainWindowMouse;
    s.wheelHandler = OnMainWindowWheel;
    s.dropHandler = OnMainWindowDrop;
    return s;
}

// Filled by a function call at start-up, so static initialisers in other files must not rely on
// it.
MainWindowServices gMainWindowServices = DefaultMainWindowServices();

void CallService(int (*service)()) {
    if (service != nullptr) service();
}

void UpdateMenuMarks() {
    if (gMainWindowServices.updateMenuChecks)
        gMainWindowServices.updateMenuChecks(MenuHandle(gMainWindowHandles.mainMenu));
}

// Clears the view in the back buffer and merely marks the window area; the screen changes with the
// next paint message. With drawing off it does nothing.
void ClearViewOf(WindowHandle window) {
    if (gRunState.noDisplay) return;
    MainWindowSurface& s = gMainWindowSurface;
    FillBitmapRect(s.backBuffer, s.viewRect,
                   ColourToPixel(gColourTable.colours[kColourBackground]));
    InvalidateWindowRect(window, &s.viewRect, 1);
}

int ClearView() {
    ClearViewOf(WindowHandle(gMainWindowHandles.mainWindow));
    return 1;
}

int IsCommandAllowedDuringRun(int command) {
    return IsCommandAllowedNow(command);
}

intptr_t MainWindowProc(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam) {
    MainWindowServices& svc = gMainWindowServices;
    switch (message) {
    case Message::create:
        return OnCreate(window);
    case Message::destroy:
        return OnDestroy(window);
    case Message::move:
        // The companions are placed from the main window's outer rectangle, so they have to be
        // moved along with it. A minimised window has no useful rectangle and is left out.
        if (!IsWindowMinimized(window)) PlaceCompanions(window);
        return 0;
    case Message::size:
        return OnSize(window);
    case Message::activate: {
        const int how = LowWord(wparam);
        // While a dropped file is waiting to be handled, the setting check is held back here and
        // at windowPosChanged.
        if (!gDroppedFilePending && (how == kActivateActive || how == kActivateClick))
            RunSettingWatcher(window);
        return 0;
    }
    case Message::paint:
        return OnPaint(window);
    case Message::close:
        return OnClose(window);
    case Message::windowPosChanged:
        if (!gDroppedFilePending) RunSettingWatcher(window);
        // The default handling must still run, as it is what produces the size and move messages.
        return DefaultWindowProc(window, message, wparam, lparam);
    case Message::keyDown:
    case Message::keyUp:
        return svc.keyHandler(window, message, wparam, lparam);
    case Message::command:
        // The one gate for commands: a command that is not allowed at the moment never reaches the
        // handler, and the refusal's result is returned instead.
        if (!IsCommandAllowedNow(LowWord(wparam))) return RefuseCommandNow(LowWord(wparam));
        return svc.commandHandler(window, message, wparam, lparam);
    case Message::timer:
        return OnTimer(window, wparam);
    case Message::menuSelect:
        svc.restoreCursorAndKillTimer(window, gMainWindowTimers.spinTimerId);
        return 0;
    case Message::mouseMove:
    case Message::leftButtonDown:
    case Message::leftButtonUp:
    case Message::rightButtonDown:
    case Message::rightButtonUp:
        return svc.mouseHandler(window, message, wparam, lparam);
    case Message::wheel:
        return svc.wheelHandler(window, message, wparam, lparam);
    case Message::dropFiles:
        if (IsRunInProgress()) {
            FinishDrop(wparam); // refused, but the drop is always finished
            return 0;
        }
        return svc.dropHandler(window, message, wparam, lparam);
    default:
        // The roll message's number is known only at run time, so it can't be a case label. The
        // test against 0 keeps a null message from matching a roll message that was never
        // registered.
        if (gWheelSupport.wheelMode == 1 && message == gWheelSupport.rollMessage &&
            static_cast<uint32_t>(message) != 0)
            return OnRollMessage(window, wparam, lparam);
        return DefaultWindowProc(window, message, wparam, lparam);
    }
}

void ComposeWindowTitle(WindowHandle window) {
    const RunState& run = gRunState;
    const bool english = run.englishMode != 0;
    auto pick = [english](const char* e, const char* j) { return english ? e : j; };

    // 1. A paused run that waits under instance sync keeps its title.
    if (run.waitActive && run.syncMode != 0) return;
    // 2. The machine.
    std::string title = gMachineSettings.name;
    // A paused run waiting for an M code shows just the machine, the code and the check letters;
    // the program, files and surface are left out.
    const bool waiting = run.runPaused && run.waitActive;
    if (waiting) {
        // 3. The M code whose wait file is awaited, in the blink phase.
        const std::vector<int>& codes = gControllerSettings.waitCodes;
        // The code is shown in one blink phase and left out in the other, so repeated calls make
        // it blink. The index is checked because it may lie outside the list of codes.
        if (run.blinkPhase == 1 && run.waitIndex >= 0 && size_t(run.waitIndex) < codes.size())
            title += " - M" + std::to_string(codes[size_t(run.waitIndex)]);
    } else {
        // 4-6. The NC program, the workpiece, the setting files.
        title += " - ";
        title += gNcProgramPath.empty() ? pick("Not Selected", "NCデータ未選択")
                                        : NameOf(gNcProgramPath, 1);
        if (!gWorkpiecePath.empty()) title += "/" + NameOf(gWorkpiecePath, 1);
        const SettingFilePaths& paths = gSettingFilePaths;
        title += "(" + NameOf(paths.toolFile, 0) + "," + NameOf(paths.controllerFile, 0) + "," +
                 NameOf(paths.machineFile, 0) + ")";
        // 7. The surface: colour mode, thinning, and the pause.
        if (gWorkpieceGrid.surfaceState > 0) {
            title +=
                gColourMode == 0 ? pick(" Pen Color", " ペン色") : pick(" Cut Color", " 方向色");
            // A step of 1 draws the full grid and adds nothing; a step of 3 shows "/Skip:2".
            if (gDisplayMesh.step > 1)
                title += pick("/Skip:", "/粗さ:") + std::to_string(gDisplayMesh.step - 1);
            if (run.runPaused && run.blinkPhase == 1) {
                title += " --- ";
                // The offset alarm outranks interference, and a plain stop is named when neither
                // applies.
                if (gMainWindowServices.offsetAlarmSet())
                    title += "OFFSET ALARM";
                else if (gMainWindowServices.interferenceStopState() != 0)
                    title += pick("INTERFERENCE", "干渉");
                else
                    title += pick("STOP", "停止中");
                title += "! (G or ESC)";
            }
        }
    }
    // 8. The check modes.
    title += pick("Check-", " 干渉チェック-");
    // The letters come in the order rapid, holder, flute length, chip: modes 1, 2, 2 and 0 give
    // "YCYN". Modes beyond the listed ones show S.
    title += RapidLetter(run.rapidCheckMode);
    title += HolderLetter(run.holderCheckMode);
    title += LengthLetter(run.fluteLengthCheckMode);
    title += LengthLetter(run.chipCheckMode);
    // 9. Cut to its buffer without splitting a character.
    CutUtf8(title, kTitleBuffer - 1);
    SetWindowTitle(window, title);
}

// The shifts are added to the companion positions before the side frame is taken off. With a side
// frame of 8, codes 70-99 give 2 and 7, codes 60-69 give 3 - 8 = -5 and 9 - 24 = -15, and codes
// outside the listed ranges give -4 and -12. In the 60 group a frame below 5 leaves both at 0.
// Either pointer may be null when its value isn't wanted.
void GetFrameMetrics(int osCode, int sideFrame, int* paletteShift, int* toolPanelShift) {
    auto in = [osCode](int low, int high) { return osCode >= low && osCode <= high; };
    int palette = 0, tool = 0;
    if (in(70, 99) || in(170, 199) || in(270, 299)) {
        palette = 2;
        tool = 7;
    } else if (in(60, 69) || in(160, 169) || in(260, 269)) {
        if (sideFrame >= 5) {
            palette = 3 - sideFrame;
            tool = 9 - 3 * sideFrame;
        }
    } else {
        palette = 4 - sideFrame;
        tool = 12 - 3 * sideFrame;
    }
    if (paletteShift) *paletteShift = palette;
    if (toolPanelShift) *toolPanelShift = tool;
}

void ResetMainWindow() {
    gMainWindowTimers = MainWindowTimers{};
    gTimerInputState = TimerInputState{};
    gFrameMetrics = FrameMetrics{};
    gViewRedrawFlags = ViewRedrawFlags{};
    // The canvas is detached before the bitmap it draws into is freed, and the surface is cleared
    // last because it holds that bitmap.
    gViewFrame.backCanvas = Canvas{};
    FreeMemoryBitmap(gMainWindowSurface.backBuffer);
    gMainWindowSurface = MainWindowSurface{};
    gDroppedFilePending = 0;
    gNcOutputFileName.clear();
    gMainWindowLife = MainWindowLife{};
    ResetMouseInput();
    ResetKeyboardInput();
    ResetDroppedFiles();
    ResetPrintCommands();
    // Puts back the standard services, dropping any replaced entries.
    gMainWindowServices = DefaultMainWindowServices();
    ResetMenuTexts();
}
