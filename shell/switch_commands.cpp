// The small commands of the main window: switches that flip a setting and
// set the menu marks, the mode commands, the setting-file choice with the
// dropped-file rule, the dialogs followed by a pane or view redraw, the
// companion windows, help and exit.
#include "shell/switch_commands.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <thread>

#include "display/colour_resources.h"
#include "display/grid_drawing.h"
#include "display/status_panes.h"
#include "display/tool_drawing.h"
#include "display/view_frame.h"
#include "display/view_transform.h"
#include "engine/plugin_tools.h"
#include "platform/message_box.h"
#include "platform/shell_open.h"
#include "platform/sound.h"
#include "plugins/plugin_host.h"
#include "resources/resource_ids.h"
#include "resources/workpiece_dialog_templates.h"
#include "settings/controller_settings.h"
#include "settings/engine_services.h"
#include "settings/ini_settings.h"
#include "settings/machine_settings.h"
#include "settings/tool_table.h"
#include "shell/command_dispatch.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/dialogs/nc_option_dialogs.h"
#include "shell/dialogs/offset_table_dialogs.h"
#include "shell/dialogs/settings_dialogs.h"
#include "shell/dialogs/surface_dialogs.h"
#include "shell/dialogs/workpiece_definition_dialogs.h"
#include "shell/main_window.h"
#include "shell/menu_state.h"
#include "workpiece/display_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

CommandDialogs gCommandDialogs = DefaultCommandDialogs();

namespace {

constexpr int kCmdToolFile = 32781;
constexpr int kCmdControllerFile = 32782;
constexpr int kCmdMachineFile = 32783;
constexpr int kCmdDiscoloration = 32819;
constexpr int kCmdRadiusOffsets = 32841;
constexpr int kCmdLengthOffsets = 32842;
constexpr int kCmdWorkCoordinates = 32884;
constexpr int kSaveLevelBase = 32863; // + SAVE_LEVEL 1-3
constexpr int kDataLevelFirst = 32867, kDataLevelLast = 32870;
constexpr int kPickLineMouseMode = 11;      // what the mouse does when line numbers go
constexpr uintptr_t kToolDisplayKey = 0x54; // "T"

// The check-mode items: the field of RunState and the value each sets.
struct CheckModeItem {
    int command;
    int RunState::*field;
    int value;
};

constexpr CheckModeItem kCheckModeItems[] = {
    {32837, &RunState::rapidCheckMode, 0},       {32833, &RunState::rapidCheckMode, 1},
    {32897, &RunState::rapidCheckMode, 2},       {32838, &RunState::holderCheckMode, 0},
    {32874, &RunState::holderCheckMode, 1},      {32880, &RunState::holderCheckMode, 2},
    {32839, &RunState::holderCheckMode, 3},      {32898, &RunState::holderCheckMode, 4},
    {32845, &RunState::fluteLengthCheckMode, 0}, {32847, &RunState::fluteLengthCheckMode, 1},
    {32846, &RunState::fluteLengthCheckMode, 2}, {32899, &RunState::fluteLengthCheckMode, 3},
    {32875, &RunState::chipCheckMode, 0},        {32876, &RunState::chipCheckMode, 1},
    {32877, &RunState::chipCheckMode, 2},        {32900, &RunState::chipCheckMode, 3},
};

// The plain switches: each flips one INI value and sets the marks.
struct PlainSwitch {
    int command;
    int IniSettings::*field;
};

constexpr PlainSwitch kPlainSwitches[] = {
    {kCmdPathWhileCutting, &IniSettings::pathStart},
    {kCmdPathInResult, &IniSettings::pathResult},
    {kCmdPathPoints, &IniSettings::constructionPoint},
    {kCmdBoundaryBox, &IniSettings::boundaryBox},
};

int RunPitchDialog(WindowHandle owner) {
    return int(RunWorkpieceDialog(kPitchDialogId, owner, PitchSettingProc));
}
int RunControlPointDialog(WindowHandle owner, Vec3& workingCopy) {
    return EditControlPoint(owner, &workingCopy);
}

bool DrawingOff() {
    return gRunState.noDisplay != 0;
}

bool WorkpieceExists() {
    return gWorkpieceGrid.surfaceState > 0;
}

void MenuMarks() {
    UpdateMenuChecks(MenuHandle(gMainWindowHandles.mainMenu));
}

void WaitCursor() {
    if (gMainWindowServices.setWaitCursor) gMainWindowServices.setWaitCursor();
}

// The named sound, when sound is on, from memory without waiting.
void PlayCommandSound(const char* name) {
    if (!gIniSettings.sound) return;
    PlaySoundNamed(name, kSoundAsync);
    std::this_thread::yield();
}

// The view drawn again from the grid, without the status panel.
void RepaintView(WindowHandle window) {
    gViewRedrawFlags.viewOnly = 1;
    gViewRedrawFlags.fullRender = 1;
    InvalidateWindowRect(window, &gMainWindowSurface.viewRect, 1);
    UpdateWindowRecord(window);
    SetModeCursor();
}

// The view rectangle of the back buffer brought onto the window (inside a
// drawing bracket).
void CopyViewFromBackBuffer() {
    Canvas* dc = gViewFrame.windowCanvas;
    if (dc == nullptr) return;
    const ViewFrame& f = gViewFrame;
    BitBlt(*dc, f.viewLeft, f.viewTop, f.viewWidth, f.viewHeight, f.backCanvas, f.viewLeft,
           f.viewTop);
}

} // namespace

void RedrawToolOverView(WindowHandle window) {
    if (!WorkpieceExists() || !gIniSettings.toolDisplay || DrawingOff()) return;
    BeginViewDraw(uintptr_t(window));
    const double at[3] = {gToolPosition.x, gToolPosition.y, gToolPosition.z};
    RedrawTool(gViewFrame.windowCanvas, &gViewFrame.backCanvas, at);
    DrawAxisTriad(gViewFrame.windowCanvas);
    EndViewDraw(uintptr_t(window));
}

namespace {

void RepaintToolPanel() {
    const WindowHandle panel = WindowHandle(gMainWindowHandles.toolPanel);
    if (gIniSettings.viewT != 1 || !IsWindowRecord(panel)) return;
    SendMessageTo(panel, Message::paint, 0, 0);
}

// One pane drawn again as a raised button with its text.
void RedrawPaneRaised(WindowHandle window, int pane, const std::string& text) {
    if (DrawingOff()) return;
    BeginViewDraw(uintptr_t(window));
    if (gViewFrame.windowCanvas != nullptr)
        DrawStatusText(*gViewFrame.windowCanvas, gStatusPaneRects.panes[pane], text, kPaneRaised);
    EndViewDraw(uintptr_t(window));
}

const char* Pick(const char* english, const char* japanese) {
    return gRunState.englishMode ? english : japanese;
}

intptr_t DialogNotActive(const char* english, const char* japanese) {
    return NoteCommandFailure(kNotActive, std::string(english) + " is not active.",
                              std::string(japanese) + "はまだ使えません。");
}

// --- Switches -----------------------------------------------------------------

intptr_t AxisMarkersCommand(WindowHandle window) {
    IniSettings& ini = gIniSettings;
    if (ini.basicAxis == 1) {
        // The markers go by bringing the view back from the back buffer.
        ini.basicAxis = 0;
        if (!DrawingOff()) {
            BeginViewDraw(uintptr_t(window));
            CopyViewFromBackBuffer();
            EndViewDraw(uintptr_t(window));
        }
    } else {
        ini.basicAxis = 1;
        if (!DrawingOff()) {
            BeginViewDraw(uintptr_t(window));
            if (gViewFrame.windowCanvas != nullptr) {
                SetClipRect(*gViewFrame.windowCanvas, &gMainWindowSurface.viewClip);
                DrawOriginMarkers(gViewFrame.windowCanvas);
                SetClipRect(*gViewFrame.windowCanvas, nullptr);
            }
            EndViewDraw(uintptr_t(window));
        }
    }
    MenuMarks();
    return 0;
}

intptr_t MeshModeCommand(WindowHandle window) {
    gIniSettings.meshMode = gIniSettings.meshMode ? 0 : 1;
    if (WorkpieceExists()) {
        WaitCursor();
        RepaintView(window);
    }
    MenuMarks();
    return 0;
}

// "YES" goes back to the value read at start-up when that was "NO_OLD",
// else to "NO"; "NO" and "NO_OLD" become "YES".
intptr_t OptimizeDrawingCommand(WindowHandle window) {
    IniSettings& ini = gIniSettings;
    if (ini.optimizeDrawingState == 2)
        ini.optimizeDrawingState = ini.optimizeDrawing == 1 ? 1 : 0;
    else
        ini.optimizeDrawingState = 2;
    if (WorkpieceExists()) {
        WaitCursor();
        UpdateDisplayStep(1);
        ComputeVisibleWindow();
        ProjectGrid();
        RepaintView(window);
    }
    MenuMarks();
    return 0;
}

intptr_t CommentToolCommand(WindowHandle window) {
    gCommentToolEnabled = gCommentToolEnabled ? 0 : 1;
    MenuMarks();
    if (!gCommentToolEnabled) {
        // The tool file's tools come back.
        ReadToolFile();
        gDroppedFilePending = 0;
        ComposeWindowTitle(window);
    } else {
        ReadToolFromCommentFile(gNcProgramPath.c_str());
    }
    RepaintToolPanel();
    RedrawToolOverView(window);
    return 0;
}

// --- Modes and levels --------------------------------------------------------

intptr_t StopModeCommand(WindowHandle window, int command) {
    gRunState.stopMode = command - kCmdStopModeFirst;
    if (!DrawingOff()) {
        BeginViewDraw(uintptr_t(window));
        DrawStopModePanes();
        EndViewDraw(uintptr_t(window));
    }
    MenuMarks();
    return 0;
}

// What the next grid allocation keeps. The level cannot change under an
// existing grid (its undo copy would not match): the menu greys it then.
intptr_t DataLevelCommand(int command) {
    if (WorkpieceExists())
        return NoteCommandFailure(kCommandFailed,
                                  "The data-keeping level cannot change while a workpiece exists.",
                                  "被切削材があるとデータ保持レベルは変更できません。");
    WorkpieceGrid& g = gWorkpieceGrid;
    const int level = command - kDataLevelFirst; // 0-3
    g.keepUndo = level < 2 ? 1 : 0;
    g.keepLineNumbers = level % 2 == 0 ? 1 : 0;
    // Picking an NC line from the surface needs the line numbers.
    if (!g.keepLineNumbers) gRunState.handToolMode = kPickLineMouseMode;
    SetMenuItemEnabled(kCmdCuttingVolume, g.keepUndo);
    MenuMarks();
    return 0;
}

// 32843 by tool pen, 32844 by cutting direction; nothing when the mode is set.
intptr_t ColourModeCommand(WindowHandle window, int command) {
    const int mode = command == kCmdColourByPen ? 0 : 1;
    if (gColourMode == mode) return 0;
    WaitCursor();
    SwitchColourMode(mode); // the three ramps from 100 made again
    if (WorkpieceExists()) {
        RepaintView(window);
        PlayCommandSound("workset");
    }
    MenuMarks();
    // The workpiece commands (32820 follows the mode) only with a workpiece.
    if (WorkpieceExists()) EnableLoadedCommands();
    ComposeWindowTitle(window);
    return 0;
}

// --- Setting files -----------------------------------------------------------

// The file from the dialog, or the dropped one already in its path. false on
// Cancel.
bool ChooseSettingFile(WindowHandle window, int kind, std::string& folder, std::string& path) {
    if (gDroppedFilePending == 1) {
        SetForegroundWindowRecord(window);
        return true;
    }
    return OpenFileDialog(window, kind, folder, path) == 1;
}

intptr_t SettingFileCommand(WindowHandle window, int command) {
    SettingFilePaths& paths = gSettingFilePaths;
    switch (command) {
    case kCmdToolFile:
        if (!ChooseSettingFile(window, kOpenToolFile, paths.toolFolder, paths.toolFile)) return 0;
        ReadToolFile();
        gDroppedFilePending = 0;
        ComposeWindowTitle(window);
        PlayCommandSound("toolchg");
        RepaintToolPanel();
        RedrawToolOverView(window);
        return 0;
    case kCmdControllerFile:
        if (!ChooseSettingFile(window, kOpenControllerFile, paths.controllerFolder,
                               paths.controllerFile))
            return 0;
        ReadControllerFile();
        gDroppedFilePending = 0;
        PlayCommandSound("workset");
        InvalidateWindowRect(window, nullptr, 1);
        UpdateWindowRecord(window);
        return 0;
    default: // the machine file
        if (!ChooseSettingFile(window, kOpenMachineFile, paths.machineFolder, paths.machineFile))
            return 0;
        ReadMachineFile();
        ActivateTool(ActiveToolNumber(), 1, 0.0);
        ActivateTool(ActiveToolNumber(), 0, gWorkpieceGrid.pitch);
        if (gPluginTables.sync.library != nullptr && !DrawingOff()) {
            BeginViewDraw(uintptr_t(window));
            DrawStatusPanel();
            EndViewDraw(uintptr_t(window));
        }
        gDroppedFilePending = 0;
        ComposeWindowTitle(window);
        PlayCommandSound("workset");
        RepaintToolPanel();
        RedrawToolOverView(window);
        return 0;
    }
}

// --- Dialogs with a pane or view redraw ----------------------------------------

intptr_t PitchCommand(WindowHandle window) {
    const int answer = gCommandDialogs.pitch(window);
    if (answer == kNotActive) return DialogNotActive("The pitch dialog", "ピッチ指定のダイアログ");
    WorkpieceGrid& g = gWorkpieceGrid;
    const double pitch = gIniSettings.workPitch;
    if (answer == 1) {
        if (g.surfaceState == 0) {
            g.pitch = pitch;
            g.cellArea = pitch * pitch;
            ActivateTool(ActiveToolNumber(), 0, pitch);
        } else if (pitch != g.pitch) {
            // The grid keeps its pitch until the next definition or load.
            ShowTopmostMessage("被切削材の精度は、再定義時に反映されます。",
                               "Work pitch is reflected, When redefining work.", "VELMOR2000",
                               kMessageBoxOk | kMessageBoxTopmost);
        }
    }
    char text[64];
    FormatDouble(text, sizeof text, Pick("\tPitch:%5.3f\t", "\t精度:%5.3f\t"), g.pitch);
    RedrawPaneRaised(window, kWorkValuePane, text);
    return 0;
}

intptr_t ControlPointCommand(WindowHandle window) {
    Vec3 workingCopy = gToolPosition;
    const int answer = gCommandDialogs.controlPoint(window, workingCopy);
    if (answer == kNotActive)
        return DialogNotActive("The control-point dialog", "制御点座標値設定のダイアログ");
    if (answer == 1) {
        gToolPosition = workingCopy;
        WaitCursor();
        if (!DrawingOff()) {
            BeginViewDraw(uintptr_t(window));
            DrawPositionPanes(1);
            CopyViewFromBackBuffer();
            if (gIniSettings.toolDisplay && WorkpieceExists()) {
                const double at[3] = {gToolPosition.x, gToolPosition.y, gToolPosition.z};
                ProjectToolOutline(at);
                DrawToolWireframe(gViewFrame.windowCanvas);
            }
            DrawAxisTriad(gViewFrame.windowCanvas);
            EndViewDraw(uintptr_t(window));
        }
    }
    RedrawPaneRaised(window, kControlPointPane, Pick("\tControl Point", "\t制御点座標値"));
    return 0;
}

intptr_t OffsetTableCommand(WindowHandle window, int command) {
    const bool lengths = command == kCmdLengthOffsets;
    if (gCommandDialogs.offsetTable(window, lengths ? 1 : 0) == kNotActive)
        return DialogNotActive("The offset table", "補正値設定のダイアログ");
    if (lengths)
        RedrawPaneRaised(window, kHCodePane, Pick("\tH-Code", "\t長補正値"));
    else
        RedrawPaneRaised(window, kDCodePane, Pick("\tD-Code", "\t径補正値"));
    return 0;
}

intptr_t WorkCoordinateCommand(WindowHandle window) {
    if (gCommandDialogs.workCoordinate(window) == kNotActive)
        return DialogNotActive("The work-coordinate table", "ワーク座標系設定のダイアログ");
    RedrawPaneRaised(window, kWorkCoordPane, Pick("\tWorkpiece", "\tﾜｰｸ座標"));
    return 0;
}

intptr_t DiscolorationCommand(WindowHandle window) {
    const int answer = gCommandDialogs.discoloration(window);
    if (answer == kNotActive)
        return DialogNotActive("The discoloration range dialog", "被切削材変色域のダイアログ");
    const IniSettings& ini = gIniSettings;
    if (answer == 1 && ini.discolorationUpperLevel >= ini.discolorationLowerLevel) {
        RepaintView(window);
        PlayCommandSound("workset");
    }
    return 0;
}

// The dialogs that need nothing after them here.
intptr_t PlainDialogCommand(WindowHandle window, int command) {
    struct Entry {
        int command;
        CommandDialog CommandDialogs::*dialog;
        const char* english;
        const char* japanese;
    };
    static constexpr Entry kEntries[] = {
        {kCmdVersionInfo, &CommandDialogs::versionInfo, "The version dialog",
         "バージョン/環境情報のダイアログ"},
        {kCmdResizeWork, &CommandDialogs::resizeWork, "The resize dialog",
         "画面サイズ変更時のサイズ調整のダイアログ"},
        {kCmdToolParameter, &CommandDialogs::toolParameter, "The hand-tool parameter dialog",
         "道具パラメータ設定のダイアログ"},
        {kCmdInitialCondition, &CommandDialogs::initialCondition, "The start-up state dialog",
         "起動時の状態設定のダイアログ"},
        {kCmdExpandRate, &CommandDialogs::expandRate, "The zoom rate dialog",
         "拡大縮小率の設定のダイアログ"},
        {kCmdBlockSkip, &CommandDialogs::optionalBlockSkip, "The optional block skip dialog",
         "オプショナルブロックスキップ設定のダイアログ"},
    };
    for (const Entry& e : kEntries)
        if (e.command == command)
            return (gCommandDialogs.*(e.dialog))(window) == kNotActive
                       ? DialogNotActive(e.english, e.japanese)
                       : 0;
    return 0;
}

// --- Companion windows, help and exit -------------------------------------------

intptr_t PaletteCommand(WindowHandle window) {
    MainWindowHandles& h = gMainWindowHandles;
    if (!IsWindowRecord(WindowHandle(h.paletteDialog))) h.paletteDialog = CreateCommandPalette(window);
    const WindowHandle palette = WindowHandle(h.paletteDialog);
    if (!IsWindowRecord(palette))
        return NoteCommandFailure(kCommandFailed, "The command palette cannot be made.",
                                  "コマンドメニューを作れません。");
    const FrameMetrics& f = gFrameMetrics;
    UiRect outer;
    GetWindowRectRecord(window, &outer);
    const int left = outer.right - f.paletteWidth + (f.paletteShift - f.sideFrame);
    const int top = outer.bottom - f.paletteHeight + (f.paletteShift - f.sideFrame);
    const bool show = gIniSettings.viewP == 0;
    gIniSettings.viewP = show ? 1 : 0;
    SetWindowPosition(palette, kNoWindow, left, top, 0, 0,
                      kPosNoSize | kPosNoZOrder | (show ? kPosShowWindow : kPosHideWindow));
    ShowWindowRecord(palette, show ? kShowNa : kShowHide);
    MenuMarks();
    SetFocusRecord(window);
    return 0;
}

intptr_t ToolPanelCommand(WindowHandle window) {
    MainWindowHandles& h = gMainWindowHandles;
    if (gIniSettings.viewT != 0) {
        if (IsWindowRecord(WindowHandle(h.toolPanel)))
            DestroyWindowRecord(WindowHandle(h.toolPanel));
        h.toolPanel = 0;
        gIniSettings.viewT = 0;
        MenuMarks();
        return 0;
    }
    const WindowHandle panel = gMainWindowServices.createToolPanel(window);
    if (panel == kNoWindow) return DialogNotActive("The tool panel", "工具表示ダイアログ");
    h.toolPanel = panel;
    FrameMetrics& f = gFrameMetrics;
    if (f.toolPanelWidth == 0 && f.toolPanelHeight == 0) {
        UiRect r;
        GetWindowRectRecord(panel, &r);
        f.toolPanelWidth = r.right - r.left;
        f.toolPanelHeight = r.bottom - r.top;
    }
    UiRect outer;
    GetWindowRectRecord(window, &outer);
    SetWindowPosition(panel, kNoWindow,
                      outer.right - f.paletteWidth - f.toolPanelWidth +
                          (f.toolPanelShift - f.sideFrame),
                      outer.bottom - f.toolPanelHeight + (f.paletteShift - f.sideFrame), 0, 0,
                      kPosNoSize | kPosNoZOrder);
    ShowWindowRecord(panel, kShowNa);
    gIniSettings.viewT = 1;
    MenuMarks();
    return 0;
}

intptr_t HelpCommand() {
    // A help file that does not open shows nothing.
    if (OpenWithAssociatedProgram(gSettingFilePaths.helpFile) == 1) return 0;
    return NoteCommandFailure(kCommandFailed, "The help file cannot be opened.",
                              "ヘルプファイルを開けません。");
}

// The window ends; a paused run is ended first (its end-of-run steps).
intptr_t ExitCommand(WindowHandle window) {
    if (gRunState.runPaused) gMainWindowServices.endPausedRun(window);
    if (IsRunInProgress())
        return NoteCommandFailure(kCommandFailed, "The run did not end.", "加工が終わりません。");
    DestroyWindowRecord(window);
    return 0;
}

} // namespace

CommandDialogs DefaultCommandDialogs() {
    CommandDialogs d{};
    d.pitch = RunPitchDialog;
    d.controlPoint = RunControlPointDialog;
    d.offsetTable = RunOffsetTableDialog;
    d.workCoordinate = RunWorkCoordinateDialog;
    d.discoloration = RunDiscolorationDialog;
    d.versionInfo = RunVersionInfoDialog;
    d.resizeWork = RunResizeWorkDialog;
    d.toolParameter = RunToolParameterDialog;
    d.initialCondition = RunInitialConditionDialog;
    d.expandRate = RunExpandRateDialog;
    d.optionalBlockSkip = RunBlockSkipDialog;
    return d;
}

int IsSwitchCommand(int command) {
    if (command >= kCmdStopModeFirst && command <= kCmdStopModeLast) return 1;
    if (command > kSaveLevelBase && command <= kSaveLevelBase + 3) return 1;
    if (command >= kDataLevelFirst && command <= kDataLevelLast) return 1;
    for (const CheckModeItem& c : kCheckModeItems)
        if (c.command == command) return 1;
    for (const PlainSwitch& s : kPlainSwitches)
        if (s.command == command) return 1;
    // The comment-tool item exists only with its plug-in; without it the id
    // is nobody's.
    if (command == kCommentToolMenuId) return gPluginTables.commentTool.library != nullptr ? 1 : 0;
    switch (command) {
    case kCmdAxisMarkers:
    case kCmdProgressBar:
    case kCmdMeshMode:
    case kCmdOptimizeDrawing:
    case kCmdColourByPen:
    case kCmdColourByDirection:
    case kCmdToolFile:
    case kCmdControllerFile:
    case kCmdMachineFile:
    case kCmdPitch:
    case kCmdControlPoint:
    case kCmdRadiusOffsets:
    case kCmdLengthOffsets:
    case kCmdWorkCoordinates:
    case kCmdDiscoloration:
    case kCmdVersionInfo:
    case kCmdResizeWork:
    case kCmdToolParameter:
    case kCmdInitialCondition:
    case kCmdExpandRate:
    case kCmdBlockSkip:
    case kCmdShowPalette:
    case kCmdShowToolPanel:
    case kCmdToolDisplay:
    case kCmdHelp:
    case kCmdExit:
        return 1;
    default:
        return 0;
    }
}

intptr_t OnSwitchCommand(WindowHandle window, int command, intptr_t lparam) {
    (void)lparam;
    for (const PlainSwitch& s : kPlainSwitches)
        if (s.command == command) {
            int& value = gIniSettings.*(s.field);
            value = value ? 0 : 1;
            MenuMarks();
            return 0;
        }
    for (const CheckModeItem& c : kCheckModeItems)
        if (c.command == command) {
            gRunState.*(c.field) = c.value;
            MenuMarks();
            ComposeWindowTitle(window);
            return 0;
        }
    if (command >= kCmdStopModeFirst && command <= kCmdStopModeLast)
        return StopModeCommand(window, command);
    if (command > kSaveLevelBase && command <= kSaveLevelBase + 3) {
        gIniSettings.saveLevel = command - kSaveLevelBase;
        MenuMarks();
        return 0;
    }
    if (command >= kDataLevelFirst && command <= kDataLevelLast) return DataLevelCommand(command);
    switch (command) {
    case kCmdProgressBar:
        gIniSettings.progressBar = gIniSettings.progressBar ? 0 : 1;
        if (!gIniSettings.progressBar) CloseProgress();
        MenuMarks();
        return 0;
    case kCmdAxisMarkers:
        return AxisMarkersCommand(window);
    case kCmdMeshMode:
        return MeshModeCommand(window);
    case kCmdOptimizeDrawing:
        return OptimizeDrawingCommand(window);
    case kCommentToolMenuId:
        return CommentToolCommand(window);
    case kCmdColourByPen:
    case kCmdColourByDirection:
        return ColourModeCommand(window, command);
    case kCmdToolFile:
    case kCmdControllerFile:
    case kCmdMachineFile:
        return SettingFileCommand(window, command);
    case kCmdPitch:
        return PitchCommand(window);
    case kCmdControlPoint:
        return ControlPointCommand(window);
    case kCmdRadiusOffsets:
    case kCmdLengthOffsets:
        return OffsetTableCommand(window, command);
    case kCmdWorkCoordinates:
        return WorkCoordinateCommand(window);
    case kCmdDiscoloration:
        return DiscolorationCommand(window);
    case kCmdShowPalette:
        return PaletteCommand(window);
    case kCmdShowToolPanel:
        return ToolPanelCommand(window);
    case kCmdToolDisplay:
        // The key handler owns the tool display switch.
        PostMessageTo(window, Message::keyDown, kToolDisplayKey, 0);
        return 0;
    case kCmdHelp:
        return HelpCommand();
    case kCmdExit:
        return ExitCommand(window);
    default:
        return PlainDialogCommand(window, command);
    }
}

void ResetSwitchCommands() {
    gCommandDialogs = DefaultCommandDialogs();
}
