// The NC program selection (32771, and 32772, which also defines the most
// suitable workpiece: a stock box around what the program cuts, with the INI
// margins and a pitch chosen to fit) and the verify report command (32773).
// The program comes from the NC file dialog, the command line or a drop.
#include "shell/nc_selection.h"
#include "shell/dropped_files.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "display/status_panes.h"
#include "display/view_frame.h"
#include "engine/active_tool.h"
#include "engine/plugin_tools.h"
#include "nc/alarms.h"
#include "nc/nc_handover.h"
#include "nc/nc_reader.h"
#include "nc/nc_records.h"
#include "nc/prescan.h"
#include "nc/verify_report.h"
#include "platform/canvas.h"
#include "platform/ini_profile.h"
#include "platform/message_box.h"
#include "platform/sound.h"
#include "plugins/plugin_host.h"
#include "resources/resource_ids.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "settings/paths.h"
#include "settings/tool_table.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/grid_pitch.h"
#include "shell/main_window.h"
#include "shell/menu_state.h"
#include "shell/run_log.h"
#include "shell/workpiece_edit_commands.h"
#include "workpiece/display_services.h"
#include "workpiece/nc_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/stroke_path.h"
#include "workpiece/workpiece_grid.h"

int gNcSelectionState = 0;

namespace {

constexpr int kCmdOpenInEditor = 32813;  // opens the NC program in the external editor
constexpr int kNcFileMissingError = 101; // NcErrorCode: the NC file does not open
constexpr int kLogLevel = 5;             // batch and report levels that log instead of asking
constexpr int kReportLogBatchLevel = 4;  // batch levels whose report alarm goes to the log
constexpr int kMinGridPoints = 2;
// A program without cutting moves: the stock top lies this far below its
// lowest move, and the box is this high.
constexpr double kAirTopBelowMoves = 5.0;
constexpr double kAirBoxHeight = 10.0;
constexpr double kFloorDrop = 10.0; // the floor lies this far below the box

// The commands a selected program makes usable (the simulator plug-ins' come
// on top, one per loaded slot).
constexpr int kProgramCommands[] = {
    kCmdVerifyReport,       kCmdOpenInEditor, kCmdRealMachining,    kCmdSkipMachining,
    kCmdMachineAndShow,     kCmdToolTipPath,  kCmdControlPointPath, kCmdFastSkipMachining,
    kCmdFastMachineAndShow, kCmdOptimisingRun};

struct TextPair {
    const char* english;
    const char* japanese;
};

constexpr TextPair kNcMissing = {"The NC data does not exist.", "NCデータが存在しません"};
constexpr TextPair kNcMissingLog = {" - The NC data does not exist.\n",
                                    " - NCデータが存在しません\n"};
constexpr TextPair kAskWorkSet = {"Is the most suitable work set?",
                                  "最適な被切削材をセットしますか？"};
constexpr TextPair kLoadWork = {"Please Load Work.", "被切削材をLOADして下さい"};
constexpr TextPair kAskUpdate = {"Do you update the work?", "被切削材を更新してよいですね？"};

const char* Chosen(const TextPair& text) {
    return gRunState.englishMode ? text.english : text.japanese;
}

// --- Services of other parts ----------------------------------------------------

// The comment-tool switch of the Options menu (useCommentTool, the engine's
// CommentToolEnabled).
int CommentToolInUse() {
    return gCommentToolEnabled == 1 ? 1 : 0;
}

// The whole program's comment tool made the active tool.
int ReadCommentToolOfProgram() {
    return ReadToolFromCommentFile(gNcProgramPath.c_str());
}

// 1 while the drop being handled has loaded a workpiece (workpieceDropped).
int WorkpieceDropped() {
    return gWorkpieceDropped;
}

// --- Helpers --------------------------------------------------------------------

// ReaderPluginIndex := the first loaded reader slot whose endings the
// program's name has, -1 for the built-in reader.
void ChooseReaderSlot() {
    gReaderPluginIndex = -1;
    for (int s = 0; s < gPluginTables.readerCount && s < kPluginSlots; ++s) {
        const ReaderPlugin& reader = gPluginTables.reader[s];
        if (reader.library == nullptr || reader.suffix.empty()) continue;
        if (EndsWithExtension(gNcProgramPath.c_str(), reader.suffix.c_str())) {
            gReaderPluginIndex = s;
            return;
        }
    }
}

// The command line's program as a full path; the built-in reader also tries
// the name with ".NC". False when the built-in reader finds neither.
bool FindCommandLineProgram() {
    gNcProgramPath = ResolveDataFile(gSettingFilePaths.ncFolder, gNcProgramPath);
    if (gReaderPluginIndex >= 0 || CanOpenForReading(gNcProgramPath.c_str())) return true;
    const std::string withEnding = gNcProgramPath + ".NC";
    if (!CanOpenForReading(withEnding.c_str())) return false;
    gNcProgramPath = withEnding;
    return true;
}

// The NC program does not open: a log line or a message box.
void ReportMissingProgram(WindowHandle window, bool toLog) {
    if (toLog)
        WriteRunLogEntry(gNcProgramPath.c_str(), Chosen(kNcMissingLog));
    else
        ShowMessageBox(window, gNcProgramPath, Chosen(kNcMissing),
                       kMessageBoxOk | kMessageBoxTopmost);
}

// The alarm of the pre-scan's error: a message box, or one run-log entry
// (the stamp, the alarm's log text, a line feed).
void ReportPreScanError(WindowHandle window, bool toLog) {
    if (gNcErrorCode == kNcFileMissingError) {
        ReportMissingProgram(window, toLog);
        return;
    }
    const int code = kNcAlarmBase + gNcErrorCode;
    if (!toLog) {
        ShowAlarm(uintptr_t(window), 0, gNcProgramPath.c_str(), code);
        return;
    }
    FILE* log = OpenRunLog();
    if (log == nullptr) return;
    WriteLogStamp(gNcProgramPath.c_str());
    ShowAlarm(uintptr_t(window), 1, gNcProgramPath.c_str(), code);
    std::fputc('\n', log);
    CloseRunLog();
}

// The pre-scan of the selected program. A program that does not open counts
// as NC error 101, so that nothing is made of the statistics' start values.
void PreScanProgram(WindowHandle window) {
    gPreScanMode = 1;
    if (RunNcPreScan(uintptr_t(window)) == kPreScanNoFile) gNcErrorCode = kNcFileMissingError;
}

void RepaintToolPanel() {
    const WindowHandle panel = WindowHandle(gMainWindowHandles.toolPanel);
    if (gRunState.noDisplay || panel == kNoWindow || !IsWindowVisibleRecord(panel)) return;
    SendMessageTo(panel, Message::paint, 0, 0);
}

void RedrawToolAndTriad() {
    if (gRunState.noDisplay) return;
    const double at[3] = {gToolPosition.x, gToolPosition.y, gToolPosition.z};
    RedrawTool(gViewFrame.windowCanvas, &gViewFrame.backCanvas, at);
    DrawAxisTriad(gViewFrame.windowCanvas);
}

// The grid pitch for the box. ChooseGridPitch works on the grid's own box
// and pitch; they are put back so that the grid changes only once the new
// one is certain.
double SuitablePitch(const Vec3& boxMin, const Vec3& boxMax) {
    WorkpieceGrid& g = gWorkpieceGrid;
    const Vec3 keptMin = g.boxMin;
    const Vec3 keptMax = g.boxMax;
    const double keptPitch = g.pitch;
    g.boxMin = boxMin;
    g.boxMax = boxMax;
    ChooseGridPitch();
    const double pitch = g.pitch;
    g.boxMin = keptMin;
    g.boxMax = keptMax;
    g.pitch = keptPitch;
    return pitch;
}

// Grid points along an extent: (extent / pitch + 1.5) truncated, at least 2;
// -1 when the count does not fit an int32.
int32_t PointsAlong(double extent, double pitch) {
    const double points = extent / pitch + 1.5;
    if (!(points < double(std::numeric_limits<int32_t>::max()))) return -1;
    return points < kMinGridPoints ? kMinGridPoints : int32_t(points);
}

void ShowMemoryOver(WindowHandle window) {
    ShowMessageBox(window, "Memory over! Try again!", "Work Size",
                   kMessageBoxOk | kMessageBoxTopmost);
    ClearViewOf(window);
}

// The most suitable workpiece from the program's extents. Everything is
// worked out first; the grid changes only when the pre-scan found no error
// and the sizes fit. True when it was made (the selection goes on).
bool DefineSuitableWorkpiece(WindowHandle window) {
    RunState& run = gRunState;
    const IniSettings& ini = gIniSettings;
    WorkpieceGrid& g = gWorkpieceGrid;

    // 1. Batch level 1 ends with the definition.
    if (run.batchLevel == 1) run.batchLevel = -1;

    // 2. The pre-scan; the tool goes back to the program's start.
    gMainWindowServices.setWaitCursor();
    EnableLoadedCommands();
    BeginViewDraw(uintptr_t(window));
    PreScanProgram(window);
    gPreScanMode = 0;
    EndViewDraw(uintptr_t(window));
    gToolPosition = gNcModalState.startPoint;
    run.abortPosition = gNcModalState.startPoint;
    InitWorkOffsets();

    // 3. An NC error: the alarm, and the workpiece and the tool stay as they were.
    if (gNcErrorCode > 0) {
        ReportPreScanError(window, run.batchLevel > 0);
        return false;
    }

    // 4. The box of the cutting moves; without any, a slab below all moves.
    const NcStatistics& s = gNcStatistics;
    Vec3 boxMin{s.cutMin[0], s.cutMin[1], s.cutMin[2]};
    Vec3 boxMax{s.cutMax[0], s.cutMax[1], s.cutMax[2]};
    if (boxMax.x < boxMin.x || boxMax.y < boxMin.y) {
        boxMin = Vec3{s.allMin[0], s.allMin[1], 0.0};
        boxMax = Vec3{s.allMax[0], s.allMax[1], s.allMin[2] - kAirTopBelowMoves};
        boxMin.z = boxMax.z - kAirBoxHeight;
    }
    // A program without any move has no extent to set a workpiece on.
    if (!(boxMax.x >= boxMin.x) || !(boxMax.y >= boxMin.y)) return false;

    // 5. The margins.
    boxMin.x -= ini.workMargin[0];
    boxMin.y -= ini.workMargin[1];
    boxMax.x += ini.workMargin[0];
    boxMax.y += ini.workMargin[1];

    // 6. The pitch, and the sizes.
    const double pitch = SuitablePitch(boxMin, boxMax);
    if (!std::isfinite(pitch) || !(pitch > 0.0)) return false;
    boxMin.z -= kFloorDrop;
    const double topZ = boxMax.z + ini.workMargin[2];
    const int32_t nx = PointsAlong(boxMax.x - boxMin.x, pitch);
    const int32_t ny = PointsAlong(boxMax.y - boxMin.y, pitch);
    const int64_t cells = int64_t(nx) * int64_t(ny);
    if (nx < 0 || ny < 0 || cells > std::numeric_limits<int32_t>::max() ||
        !GridFitsInMemory(nx, ny)) {
        ShowMemoryOver(window);
        return false;
    }
    ActivateTool(ActiveToolNumber(), 0, pitch);

    // 7. The arrays; a failed allocation has freed the old grid.
    SwitchOffDifferenceDisplay();
    g.pitch = pitch;
    g.cellArea = pitch * pitch;
    g.nx = nx;
    g.ny = ny;
    g.lastCol = nx - 1;
    g.lastRow = ny - 1;
    g.cellCount = int32_t(cells);
    if (!AllocGridArrays(1)) {
        ShowMemoryOver(window);
        return false;
    }
    g.origin = boxMin;
    g.gridMax[0] = boxMin.x + double(g.lastCol) * pitch;
    g.gridMax[1] = boxMin.y + double(g.lastRow) * pitch;
    g.topZ = topZ;
    g.boxMin = boxMin;
    g.boxMax = Vec3{g.gridMax[0], g.gridMax[1], topZ};

    // 8. A flat block with no marks, line numbers or undo history.
    gStrokePath.count = 0;
    StartFlatWorkpiece();

    // 9. The view.
    GetClientRectRecord(window, &gMainWindowSurface.clientRect);
    SetViewAngles();
    gMainWindowServices.fitViewToStock();
    gMainWindowServices.projectGrid();
    gViewRedrawFlags.fullRender = 1;
    InvalidateWindowRect(window, nullptr, 1);
    UpdateWindowRecord(window);
    if (ini.sound) PlaySoundNamed("workset", kSoundAsync);
    gMainWindowServices.updateMenuChecks(MenuHandle(gMainWindowHandles.mainMenu));
    return true;
}

// Whether the selection defines the most suitable workpiece; asks the user
// where the interactive rules say so.
bool ShouldDefineWorkpiece(WindowHandle window, int command, bool fromCommandLine) {
    const RunState& run = gRunState;
    const CommandLineRequest& request = gCommandLineRequest;
    WorkpieceGrid& g = gWorkpieceGrid;
    if (request.workpieceGiven || WorkpieceDropped() == 1) return false;
    if (run.batchLevel >= 1) return true;
    if (request.reportRequest != 0) return false;
    const bool haveWorkpiece = g.surfaceState != 0;
    const unsigned question = kMessageBoxYesNo | kMessageBoxIconQuestion | kMessageBoxTopmost;
    if (command == kCmdSelectNcAndWork) {
        if (!haveWorkpiece) return true;
        const int answer = ShowMessageBox(window, gNcProgramPath, Chosen(kAskUpdate), question);
        gWorkpiecePath.clear();
        return answer == kMessageBoxAnswerYes;
    }
    if (haveWorkpiece) {
        if (gNcSelectionState == 2) ClearLineNumbers();
        return false;
    }
    if (run.noDisplay && fromCommandLine && request.outputKind > 0) return true;
    if (ShowMessageBox(window, gNcProgramPath, Chosen(kAskWorkSet), question) ==
        kMessageBoxAnswerYes)
        return true;
    ShowMessageBox(window, gNcProgramPath, Chosen(kLoadWork), kMessageBoxOk | kMessageBoxTopmost);
    return false;
}

} // namespace

intptr_t OnSelectNcProgram(WindowHandle window, int command) {
    RunState& run = gRunState;
    const CommandLineRequest& request = gCommandLineRequest;
    const bool fromCommandLine = request.ncGiven != 0;
    const bool dropped = gDroppedFilePending != 0;

    // 1. The name pattern of the dialog, as the INI file holds it now.
    std::string pattern =
        ReadProfileText("NCdata", "Target_NCfile", "*.NC", gSettingFilePaths.iniFile.c_str());

    // 2.-4. The program: from the dialog, a drop or the command line.
    bool chosen = false;
    if (!fromCommandLine && !dropped) {
        if (OpenNcFileDialog(window, gSettingFilePaths.ncFolder, pattern) == 1) {
            gNcProgramPath = pattern;
            ChooseReaderSlot();
            chosen = true;
        }
    } else {
        ChooseReaderSlot();
        if (dropped) {
            SetForegroundWindowRecord(window);
        } else if (!FindCommandLineProgram()) {
            gNcErrorCode = kNcFileMissingError;
            const bool toLog = run.batchLevel >= kLogLevel || request.reportRequest >= kLogLevel;
            ReportMissingProgram(window, toLog);
            if (toLog) SendMessageTo(window, Message::destroy, 0, 0);
            gDroppedFilePending = 0;
            run.batchLevel = -1;
            return 1;
        }
    }

    // 5. The NC panes start again; a plug-in's tool gives way to the tool file.
    gNcReaderState.paneLine = 0;
    gNcPaneState.pickedLine = 0;
    if (gPluginToolActive) {
        gPluginToolActive = 0;
        if (!gToolTable.lengths.empty()) gToolTable.lengths[0].kind = 0;
        if (!gToolTable.arbors.empty()) gToolTable.arbors[0].defined = 0;
        ReadToolFile();
        RepaintToolPanel();
    }
    gCommentToolDefined = 0;
    gCommentToolSlotKept = 0;
    if (gPluginTables.commentTool.library != nullptr && CommentToolInUse() == 1) {
        ReadCommentToolOfProgram();
        if (gWorkpieceGrid.surfaceState != 0 && gIniSettings.toolDisplay) RedrawToolAndTriad();
    }

    // 6. A cancelled dialog ends here.
    if (!chosen && !fromCommandLine && !dropped) return 0;

    // 7. The commands that need a program.
    for (int id : kProgramCommands)
        SetMenuItemEnabled(id, 1);
    for (int s = 0; s < kPluginSlots; ++s)
        if (gPluginTables.simulator[s].library != nullptr)
            SetMenuItemEnabled(kCmdSimulatorBase + 1 + s, 1);

    // 8. The selection counts.
    gNcSelectionState = gNcSelectionState == 0 ? 1 : 2;
    gDroppedFilePending = 0;
    if (!run.noDisplay) {
        ComposeWindowTitle(window);
        gNcPaneState.state = 1;
        DrawNcLinePanes();
    }

    // 9. Runs from memory load the program again.
    if (gControllerSettings.runTypeMemory) {
        NcReaderState& reader = gNcReaderState;
        reader.mainLength = 0;
        reader.subprogramCount = 0;
        reader.memoryFileTime = 0; // another program may carry the same time
        LoadNcProgram();
    }

    // 10.-11. The most suitable workpiece.
    if (ShouldDefineWorkpiece(window, command, fromCommandLine) && !DefineSuitableWorkpiece(window))
        return 0;

    // 12. The program in the external editor.
    if (!run.noDisplay && gIniSettings.selectOpen)
        SendMessageTo(window, Message::command, uintptr_t(kCmdOpenInEditor), 0);
    return 0;
}

intptr_t OnVerifyReport(WindowHandle window, intptr_t lparam) {
    const RunState& run = gRunState;
    gMainWindowServices.setWaitCursor();
    PreScanProgram(window);
    if (gNcErrorCode <= 0) {
        gToolPosition = gNcModalState.startPoint;
        gTotalWorkOffset = gNcModalState.offsetAtRunStart;
        WriteVerifyReport(uintptr_t(window), int(lparam));
        gPreScanMode = 0;
        return 0;
    }
    gPreScanMode = 0;
    const bool toLog = run.batchLevel >= kReportLogBatchLevel ||
                       (run.batchLevel <= 0 && gCommandLineRequest.reportRequest >= kLogLevel);
    ReportPreScanError(window, toLog);
    return 0;
}

void ResetNcSelection() {
    gNcSelectionState = 0;
}
