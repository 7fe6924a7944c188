// The tool panel's dialog procedure: layout, browsing through the pot ring,
// the arrow keys' repetition, the wheel, the activate button and the three
// buttons, and the paint requests of the rest of the program.
#include "shell/dialogs/tool_panel_dialog.h"

#include "display/colour_resources.h"
#include "display/status_panes.h"
#include "display/tool_window.h"
#include "engine/active_tool.h"
#include "nc/nc_records.h"
#include "platform/clock.h"
#include "platform/key_state.h"
#include "platform/sound.h"
#include "resources/tool_panel_template.h"
#include "settings/engine_services.h"
#include "settings/ini_settings.h"
#include "settings/tool_table.h"
#include "shell/editor_link.h"
#include "shell/keyboard_input.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "shell/switch_commands.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

ToolPanelState gToolPanelState;

namespace {

// The arrow key's first ticks come fast, then one step each slow tick; the
// count wraps back above the fast ticks so that it never overflows.
constexpr int kRepeatFastMs = 10;
constexpr int kRepeatSlowMs = 50;
constexpr int kRepeatFastTicks = 5;
constexpr int kRepeatTickLimit = 1000;
constexpr int kRepeatTickWrap = 200;
// Pauses of the stepping loops (the panel is busy meanwhile).
constexpr int kZoneStepPauseMs = 100;
constexpr int kFirstToolPauseMs = 50;
constexpr int kPotsPerRow = 5;
// The main window's command that chooses another tool file.
constexpr int kCmdToolFile = 32781;
// Wheel-message key flags of an old wheel driver's roll, as the window's.
constexpr uintptr_t kWheelShiftFlag = 4, kWheelControlFlag = 8;
// The panel's face around the painted parts.
constexpr uint32_t kPanelFace = MakeColour(212, 208, 200);

bool Inside(const UiRect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

WindowHandle MainOf(WindowHandle panel) {
    const WindowHandle owner = GetWindowOwner(panel);
    return owner != kNoWindow ? owner : WindowHandle(gMainWindowHandles.mainWindow);
}

bool Defined(int tool) {
    const std::vector<ToolRecord>& tools = gToolTable.tools;
    return tool > 0 && size_t(tool) < tools.size() && tools[size_t(tool)].defined != 0;
}

// Past the last tool back to the first, and before the first to the last.
int InRing(int n) {
    const int highest = gToolTable.highestTool;
    if (n > highest) return 1;
    if (n < 1) return highest;
    return n;
}

bool MainWindowDrags() {
    return gTimerInputState.viewDragActive != 0 || gTimerInputState.lightDragActive != 0;
}

void AttachPanelCanvas(Canvas& dc, MemoryBitmap& surface) {
    AttachCanvas(dc, surface);
    SetCanvasRecording(dc, gToolPanelState.recording);
}

void DrawArrow(Canvas& dc, int direction, bool sunken) {
    const ToolPanelState& p = gToolPanelState;
    const UiRect& r = direction > 0 ? p.forwardArrow : p.backArrow;
    const FontHandle oldFont = SelectFont(dc, gGdiResources.paneFont);
    DrawStatusText(dc, PaneRect{r.left, r.top, r.right, r.bottom},
                   direction > 0 ? "\t>>\t" : "\t<<\t", sunken ? kPaneSunken : kPaneRaised);
    SelectFont(dc, oldFont);
}

// One arrow key (0: both) drawn at once.
void ShowArrows(WindowHandle panel, int direction, bool sunken) {
    MemoryBitmap* surface = GetWindowSurface(panel);
    if (gRunState.noDisplay || surface == nullptr || surface->width <= 0) return;
    Canvas dc;
    AttachPanelCanvas(dc, *surface);
    if (direction >= 0) DrawArrow(dc, 1, sunken);
    if (direction <= 0) DrawArrow(dc, -1, sunken);
    PresentWindowSurface(panel, nullptr);
}

// The part of the panel painted and shown: 1 picture, parameters and pots,
// 2 the pots, 3 everything with the arrow keys. The shown tool stands in
// PanelToolNumber for the painting only.
void PaintPanel(WindowHandle panel, int part) {
    MemoryBitmap* surface = GetWindowSurface(panel);
    if (gRunState.noDisplay || surface == nullptr || surface->width <= 0) return;
    Canvas dc;
    AttachPanelCanvas(dc, *surface);
    if (part == 3)
        FillRect(dc, {0, 0, surface->width, surface->height}, MakeSolidBrush(kPanelFace));
    const int runPanelTool = gPanelToolNumber;
    gPanelToolNumber = ToolPanelShownTool();
    PaintToolWindow(dc, part);
    gPanelToolNumber = runPanelTool;
    if (part == 3) {
        DrawArrow(dc, 1, false);
        DrawArrow(dc, -1, false);
    }
    if (part != 2 && !gToolPanelTitle.empty()) SetWindowTitle(panel, gToolPanelTitle);
    PresentWindowSurface(panel, nullptr);
}

// Shows tool n. Idle, it becomes PanelToolNumber and the interpreter's modal
// tool; while a run holds them, only the panel shows it.
void ShowTool(WindowHandle panel, int n) {
    ToolPanelState& p = gToolPanelState;
    if (IsRunInProgress()) {
        if (p.browsedTool == 0) p.heldPanelTool = gPanelToolNumber;
        p.browsedTool = n;
    } else {
        p.browsedTool = 0;
        gPanelToolNumber = n;
        gNcModalState.modalTool = n;
    }
    PaintPanel(panel, 2);
}

void StepTool(WindowHandle panel, int direction) {
    ShowTool(panel, InRing(ToolPanelShownTool() + direction));
}

void StopRepeat(WindowHandle panel, bool bothArrows) {
    ToolPanelState& p = gToolPanelState;
    const int held = p.direction;
    KillTimerRecord(panel, kToolPanelRepeatTimer);
    p.ticks = 0;
    p.direction = 0;
    if (bothArrows || held != 0) ShowArrows(panel, bothArrows ? 0 : held, false);
}

void RepeatTick(WindowHandle panel) {
    ToolPanelState& p = gToolPanelState;
    if (p.direction == 0) return;
    if (p.ticks == kRepeatFastTicks) SetTimerRecord(panel, kToolPanelRepeatTimer, kRepeatSlowMs);
    if (p.ticks > kRepeatFastTicks) StepTool(panel, p.direction);
    if (++p.ticks > kRepeatTickLimit) p.ticks = kRepeatTickWrap;
}

// The shown tool made the active tool, unless a run holds the tools, it is
// active already or no MAGAZINE line defined it.
void ActivateShownTool(WindowHandle panel) {
    const int tool = ToolPanelShownTool();
    if (IsRunInProgress() || tool == gActiveTool.toolNumber || !Defined(tool)) return;
    // 1.
    SetActiveToolNumber(tool);
    ActivateTool(tool, 1, 0.0);
    ActivateTool(tool, 0, gWorkpieceGrid.pitch);
    // 2.
    if (gIniSettings.sound) PlaySoundNamed("toolchg", kSoundToEnd);
    // 3.
    PaintPanel(panel, 1);
    // 4.
    RedrawToolOverView(MainOf(panel));
}

// Checked in the order picture, activate button, upper row, lower row, arrows.
void LeftButtonDown(WindowHandle panel, int x, int y) {
    if (gPluginToolActive) return;
    const ToolPanelLayout& l = gToolPanelLayout;
    ToolPanelState& p = gToolPanelState;
    if (Inside(l.picture, x, y)) {
        gToolPanelViewMode = (gToolPanelViewMode + 1) % 3;
        PaintPanel(panel, 1);
        return;
    }
    if (Inside(l.activateButton, x, y)) {
        ActivateShownTool(panel);
        return;
    }
    for (int row = 0; row < 2; ++row) {
        const bool upper = row == 0;
        if (upper ? y >= p.middleTop : y <= p.middleBottom) continue;
        for (int k = 0; k < kPotsPerRow; ++k) {
            if (!Inside(l.stepZones[row * kPotsPerRow + k], x, y)) continue;
            for (int step = 0; step <= k; ++step) {
                StepTool(panel, upper ? -1 : 1);
                SleepMilliseconds(kZoneStepPauseMs);
            }
            return;
        }
    }
    for (const int direction : {1, -1}) {
        if (!Inside(direction > 0 ? p.forwardArrow : p.backArrow, x, y)) continue;
        p.direction = direction;
        ShowArrows(panel, direction, true);
        StepTool(panel, direction);
        SetTimerRecord(panel, kToolPanelRepeatTimer, kRepeatFastMs);
        return;
    }
}

void MouseMove(WindowHandle panel, int x, int y) {
    ToolPanelState& p = gToolPanelState;
    if (p.direction != 0) {
        if (!Inside(p.direction > 0 ? p.forwardArrow : p.backArrow, x, y)) StopRepeat(panel, false);
        return;
    }
    // The panel takes the focus, so that the wheel turns through its tools.
    UiRect client;
    if (MainWindowDrags() || !GetClientRectRecord(panel, &client) || !Inside(client, x, y)) return;
    if (GetForegroundWindowRecord() != panel) SetFocusRecord(panel);
}

void Wheel(WindowHandle panel, uintptr_t wparam) {
    if (gPluginToolActive || MainWindowDrags()) return;
    const int delta = int(int16_t(uint16_t(HighWord(wparam))));
    ShowTool(panel, InRing(ToolPanelShownTool() + WheelSteps(delta)));
}

// Toward tool 1 by the shorter way round, one tool at a time.
void GoToFirstTool(WindowHandle panel) {
    int n = ToolPanelShownTool();
    if (gPluginToolActive || n <= 1) return;
    const int highest = gToolTable.highestTool;
    while (n != 1) {
        n = highest - n >= n ? n - 1 : InRing(n + 1);
        ShowTool(panel, n);
        if (n != 1) SleepMilliseconds(kFirstToolPauseMs);
    }
}

void SetEnglishTexts(WindowHandle panel) {
    SetDialogItemText(panel, kPanelFirstButton, "1-st");
    SetDialogItemText(panel, kPanelEditorButton, "Editor");
    SetDialogItemText(panel, kPanelChangeButton, "Change");
}

intptr_t Command(WindowHandle panel, int id) {
    switch (id) {
    case kPanelFirstButton:
        GoToFirstTool(panel);
        return 1;
    case kPanelEditorButton:
        if (!gPluginToolActive) OpenToolFilesInEditor(panel);
        return 1;
    case kPanelChangeButton:
        // The main window's tool-file command, with its run guard: the tool
        // tables never change under a run.
        SendMessageTo(MainOf(panel), Message::command, uintptr_t(kCmdToolFile), 0);
        return 1;
    default:
        return 0;
    }
}

void Paint(WindowHandle panel) {
    PaintRecord paint;
    BeginPaintRecord(panel, &paint);
    // While an arrow key is held nothing more is drawn.
    if (gToolPanelState.direction == 0) {
        const int request = gRunState.toolPanelMode;
        if (request == 1 || request == 2) {
            PaintPanel(panel, request);
            gRunState.toolPanelMode = 0;
        } else {
            PaintPanel(panel, 3);
        }
    }
    EndPaintRecord(panel, paint);
}

} // namespace

void LayOutToolPanel(int width, int height) {
    const int r = width, b = height;
    const int w = r / 11, q = b / 12, h = b / 2;
    const int t = h - q, u = h + q;
    ToolPanelLayout& l = gToolPanelLayout;
    l.picture = {5, 5, (2 * b) / 3 - 5, b - 5};
    for (int k = 1; k <= kPotsPerRow; ++k) {
        const int left = r - (6 - k) * w - (9 - k);
        const int right = r - (5 - k) * w - (10 - k);
        l.stepZones[k - 1] = {left, 5, right, t};
        l.stepZones[kPotsPerRow + k - 1] = {left, u, right, b - 5};
    }
    const int buttonTop = h - (t - 5) / 2;
    l.activateButton = {r - 6 * w - 9, buttonTop, r - 5 * w - 10, buttonTop + t - 5};
    ToolPanelState& p = gToolPanelState;
    p.backArrow = {r - 5 * w - 4, t + 3, r - 4 * w - 13, u - 2};
    p.forwardArrow = {r - 4 * w - 3, t + 3, r - 3 * w - 12, u - 2};
    p.middleTop = t;
    p.middleBottom = u;
}

int ToolPanelShownTool() {
    ToolPanelState& p = gToolPanelState;
    if (p.browsedTool != 0 && IsRunInProgress() && p.heldPanelTool == gPanelToolNumber)
        return p.browsedTool;
    // Idle, or the run moved on: the panel shows PanelToolNumber again.
    p.browsedTool = 0;
    return gPanelToolNumber;
}

intptr_t ToolPanelDlgProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam) {
    const int x = int(int16_t(LowWord(uintptr_t(lparam))));
    const int y = int(int16_t(HighWord(uintptr_t(lparam))));
    if (message == kDialogInit) {
        ToolPanelState& p = gToolPanelState;
        gToolPanelViewMode = 0;
        p.ticks = 0;
        p.direction = 0;
        p.browsedTool = 0;
        UiRect client;
        GetClientRectRecord(dialog, &client);
        LayOutToolPanel(client.right - client.left, client.bottom - client.top);
        if (gRunState.englishMode) SetEnglishTexts(dialog);
        return 1;
    }
    switch (message) {
    case Message::paint:
        Paint(dialog);
        return 1;
    case Message::leftButtonDown:
        LeftButtonDown(dialog, x, y);
        return 1;
    case Message::leftButtonUp:
        StopRepeat(dialog, true);
        return 1;
    case Message::mouseMove:
        MouseMove(dialog, x, y);
        return 1;
    case Message::timer:
        if (wparam != kToolPanelRepeatTimer) return 0;
        RepeatTick(dialog);
        return 1;
    case Message::wheel:
        Wheel(dialog, wparam);
        return 1;
    case Message::command:
        return HighWord(wparam) == kNotifyClicked ? Command(dialog, LowWord(wparam)) : 0;
    case Message::close:
        // Closed by its close box: not shown again, not at the next start.
        gIniSettings.viewT = 0;
        if (gMainWindowServices.updateMenuChecks)
            gMainWindowServices.updateMenuChecks(MenuHandle(gMainWindowHandles.mainMenu));
        DestroyWindowRecord(dialog);
        return 1;
    case Message::destroy:
        KillTimerRecord(dialog, kToolPanelRepeatTimer);
        gToolPanelState.direction = 0;
        gToolPanelState.ticks = 0;
        if (gMainWindowHandles.toolPanel == dialog) gMainWindowHandles.toolPanel = 0;
        return 0;
    default:
        break;
    }
    // An old wheel driver's roll: the wheel message with the key flags.
    if (gWheelSupport.wheelMode == 1 && message == gWheelSupport.rollMessage &&
        uint32_t(message) != 0) {
        uintptr_t w = wparam << 16;
        if (IsKeyDown(kKeyControl)) w |= kWheelControlFlag;
        if (IsKeyDown(kKeyShift)) w |= kWheelShiftFlag;
        PostMessageTo(dialog, Message::wheel, w, lparam);
        return 1;
    }
    return 0;
}

WindowHandle CreateToolPanel(WindowHandle owner) {
    return CreateModelessDialog(ToolPanelTemplate(), owner, ToolPanelDlgProc, 0);
}

void ResetToolPanel() {
    gToolPanelState = ToolPanelState{};
}
