// The abort, the pause with timer 5, the resume, the Esc end of a paused run
// and the end steps of a run.
#include <cstdio>

#include "display/status_panes.h"
#include "display/tool_drawing.h"
#include "display/view_frame.h"
#include "engine/active_tool.h"
#include "engine/cutter.h"
#include "engine/interference_records.h"
#include "engine/worker_pool.h"
#include "nc/alarms.h"
#include "nc/block_interpreter.h"
#include "nc/move_generator.h"
#include "nc/nc_handover.h"
#include "nc/nc_reader.h"
#include "nc/nc_records.h"
#include "nc/nurbs_moves.h"
#include "nc/optimized_output.h"
#include "nc/run_reports.h"
#include "platform/sound.h"
#include "plugins/plugin_host.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "settings/tool_table.h"
#include "shell/command_line.h"
#include "shell/editor_link.h"
#include "shell/instance_sync.h"
#include "shell/main_window.h"
#include "shell/menu_state.h"
#include "shell/run_controller.h"
#include "workpiece/display_services.h"
#include "workpiece/nc_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

constexpr int kPausePeriodMs = 500;
constexpr int kWaitFilePeriodMs = 100;
constexpr int kMapFilePeriodMs = 0;
constexpr int kBottomFilterYes = 2;

void RestoreCursorAndSpin(WindowHandle window) {
    if (gMainWindowServices.restoreCursorAndKillTimer)
        gMainWindowServices.restoreCursorAndKillTimer(window, gMainWindowTimers.spinTimerId);
}

void KillRunTimer(WindowHandle window) {
    KillTimerRecord(window, kRunTimer);
    gRunState.runTimerId = 0;
}

void PaintToolPanel() {
    if (gRunState.noDisplay || gMainWindowHandles.toolPanel == 0) return;
    SendMessageTo(WindowHandle(gMainWindowHandles.toolPanel), Message::paint, 0, 0);
}

void OpenWithShell(WindowHandle window, const std::string& path) {
    if (gReportServices.openWithShell != nullptr && !path.empty())
        gReportServices.openWithShell(uintptr_t(window), path.c_str());
}

// The NC program file or the reader plug-in's reading, closed and forgotten.
void CloseNcSource() {
    if (gReaderPluginIndex >= 0) {
        ReaderPlugin& reader = gPluginTables.reader[gReaderPluginIndex];
        if (reader.VLREADCLOSE != nullptr) reader.VLREADCLOSE();
        return;
    }
    NcReaderState& reader = gNcReaderState;
    while (reader.level > 0) {
        if (!ReturnFromSubprogram()) break;
    }
    if (reader.ncFile != nullptr) std::fclose(reader.ncFile);
    reader.ncFile = nullptr;
}

void CloseRunProgressDisplay() {
    if (!gIniSettings.progressBar) return;
    gNcReaderState.level = 0;
    CloseRunProgress();
}

// The fields that describe a run, back to idle once it has ended.
void ReturnRunStateToIdle() {
    RunState& run = gRunState;
    run.runMode = 0;
    run.abortRun = 0;
    run.optimizing = 0;
    // A stop raised where no stop test was made (an optimising run) must not
    // pause the next run.
    run.stopAtNextBlock = 0;
    run.startBlockPending = 0;
}

// The required-dimension file closed, and opened with its program unless the
// run log or the command line forbid it.
void CloseRequiredDimensions(WindowHandle window, int mode) {
    if (!RequiredDimensionsComputed() || mode >= 4) return;
    const bool wasOpen = gRequiredDimensionFile.file != nullptr;
    CloseRequiredDimensionFile();
    if (wasOpen && !gRunLog.openForRun && !gCommandLineRequest.noOpenOutputs)
        OpenWithShell(window, gRequiredDimensionFile.path);
}

// The alarm of the run's end, from the flags of the last cut position.
int ChooseEndAlarm() {
    const RunState& run = gRunState;
    const CutResultFlags& f = gCutResultFlags;
    if (run.holderCheckMode == 3 && f.holderHit) return kAlarmTaper;
    if (run.holderCheckMode == 3 && f.attachmentHit) return kAlarmAttachment;
    if (run.holderCheckMode == 3 && f.arborHit) return kAlarmArbor;
    if (run.fluteLengthCheckMode == 2 && f.fluteHit) return kAlarmFluteLength;
    if (run.chipCheckMode == 2 && f.chipHit) return kAlarmChip;
    const int spindle = SpindleCheckKind();
    if (run.spindleCheckMode == 1 && spindle == 1) return kAlarmSpindleStop;
    if (run.spindleCheckMode > 0 && spindle >= 2) return kAlarmSpindleRange;
    if (gNcErrorCode > 0) return kNcAlarmBase + gNcErrorCode;
    if (gCurrentMove.motion == kMoveRapid && run.rapidCheckMode == 1) return kAlarmRapid;
    if (run.overloadFlag) return kAlarmOverload;
    return kAlarmTooFast;
}

// The fast run's alarm of an interference: from the hit flags alone, in
// their own order, else by the kind of the last move.
int ChooseHitAlarm() {
    const RunState& run = gRunState;
    const CutResultFlags& f = gCutResultFlags;
    if (f.holderHit) return kAlarmTaper;
    if (f.attachmentHit) return kAlarmAttachment;
    if (f.arborHit) return kAlarmArbor;
    if (f.fluteHit) return kAlarmFluteLength;
    if (f.chipHit == 1) return kAlarmChip;
    const int spindle = SpindleCheckKind();
    if (run.spindleCheckMode == 1 && spindle == 1) return kAlarmSpindleStop;
    if (run.spindleCheckMode > 0 && spindle >= 2) return kAlarmSpindleRange;
    if (gNcErrorCode > 0) return kNcAlarmBase + gNcErrorCode;
    return gCurrentMove.motion == kMoveRapid ? kAlarmRapid : kAlarmTooFast;
}

// The engine of the run back to the normal one, with its clearance margins.
void EndFastRun() {
    if (!gRunState.fastRun) return;
    gRunState.fastRun = 0;
    ComputeClearanceMargins();
}

} // namespace

void AbortRun() {
    if (gIniSettings.sound) StopAllSounds();
    gRunState.abortRun = 1;
    NoteRunAborted();
}

intptr_t PauseRun(WindowHandle window) {
    RunState& run = gRunState;
    MainWindowServices& svc = gMainWindowServices;
    CutWaitingPositions();
    SetNcPaneReadLine();
    EndViewDraw(uintptr_t(window));
    BeginViewDraw(uintptr_t(window));
    DrawNcLinePanes();
    EndViewDraw(uintptr_t(window));
    if (run.syncMode != 2) {
        DisableMenusWhileBusy();
        if (!run.noDisplay) {
            if (svc.projectGrid) svc.projectGrid();
            InvalidateWindowRect(window, nullptr, 1);
            UpdateWindowRecord(window);
        }
        if (svc.setModeCursor) svc.setModeCursor();
    }
    run.blinkPhase = 0;
    if (run.cutSoundState != 0) {
        if (run.cutSoundState == 1 && gIniSettings.sound && run.runMode < 3)
            PlaySoundNamed("aircut1", kSoundLooping);
        run.cutSoundState = 0;
    }
    const int period = !run.waitActive     ? kPausePeriodMs
                       : run.syncMode == 2 ? kMapFilePeriodMs
                                           : kWaitFilePeriodMs;
    run.runTimerId = int(SetTimerRecord(window, kRunTimer, period));
    return 0;
}

int RunTimerTick(WindowHandle window) {
    RunState& run = gRunState;
    if (run.runTimerId == 0 || run.inRunTimer) return 0;
    // A wheel zoom or a mouse drag in progress is not disturbed.
    const TimerInputState& input = gTimerInputState;
    if (input.wheelZoomActive || input.viewDragActive || input.lightDragActive) return 0;
    run.inRunTimer = 1;
    if (run.syncMode == 0) {
        if (!run.noDisplay) {
            SetFocusRecord(window);
            SetForegroundWindowRecord(window);
        }
        run.blinkPhase = 1 - run.blinkPhase;
        ComposeWindowTitle(window);
    }
    if (run.waitActive && WaitFileReleased(run.waitIndex)) {
        run.waitActive = 0;
        RestoreCursorAndSpin(window);
        KillRunTimer(window);
        if (run.runMode > 0)
            PostMessageTo(window, Message::command, uintptr_t(ResumeCommandOfRun()), 0);
    } else if (!run.waitActive && run.syncMode == 1 && SyncHoldEnded()) {
        // Every pause of a synced run but a hold ends at the first tick.
        RestoreCursorAndSpin(window);
        KillRunTimer(window);
        if (run.runMode > 0)
            PostMessageTo(window, Message::command, uintptr_t(ResumeCommandOfRun()), 0);
    }
    run.inRunTimer = 0;
    return 0;
}

int ResumePausedRun(WindowHandle window) {
    RunState& run = gRunState;
    if (!run.runPaused || run.waitActive) return 0;
    gInterferenceStopFlags = InterferenceStopFlags{};
    gRadiusOffsetAlarm = 0;
    // A held instance lets every held instance go; their timers resume them.
    if (ReleaseHeldInstances()) return 1;
    RestoreCursorAndSpin(window);
    KillRunTimer(window);
    gMainWindowTimers.spinTimerId = 0;
    if (run.runMode > 0)
        PostMessageTo(window, Message::command, uintptr_t(ResumeCommandOfRun()), 0);
    return 1;
}

int EndPausedRun(WindowHandle window, int byEscKey) {
    RunState& run = gRunState;
    if (!run.runPaused || (byEscKey && run.waitActive)) return 0;
    const int mode = run.runMode;
    CloseAlarmReport();
    CloseInterferenceReport();
    // A synced instance ends with the others, through the barrier.
    if (AbortSyncedInstances()) return 1;
    if (gIniSettings.sound) StopAllSounds();
    RestoreCursorAndSpin(window);
    KillRunTimer(window);
    gMainWindowTimers.spinTimerId = 0;
    CloseNcSource();
    if (gNurbsBuffers.allocated) FreeNurbsBuffers();
    CloseRunProgressDisplay();
    // The linked editor goes back to the program's first line.
    KeepEditorOnLine(1, 0, 0);
    run.runPaused = 0;
    run.waitActive = 0;
    ComposeWindowTitle(window);
    EnableMenusAfterRun();
    gNcPaneState.state = 1;
    DrawNcLinePanes();
    DrawStopModePanes();
    // Nothing the run opened may outlive it: the workers, the optimised
    // outputs and the limit report are released here too.
    StopCutWorkers();
    if (run.optimizing) CloseOptimizedOutputs();
    if (gLimitReport.file != nullptr) CloseLimitReport();
    if (!run.fastRun) {
        WriteRequiredToolReport(1, 0);
        CloseRequiredDimensions(window, mode);
    }
    if (byEscKey && run.exitOnAbort) run.exitCode = -1;
    ReturnRunStateToIdle();
    EndFastRun();
    return 1;
}

intptr_t FinishRun(WindowHandle window) {
    RunState& run = gRunState;
    NcModalState& modal = gNcModalState;
    const int mode = run.runMode;
    const RunPolicy& policy = ActiveRunPolicy();
    CutWaitingPositions();
    if (policy.measures && gIniSettings.bottomFilter == kBottomFilterYes) ClampHeightsToFloor();
    MarkSyncRunEnded(run.optimizing);
    run.runPaused = 0;
    modal.gWord = 0;
    modal.machineCoordinates = 0;
    gReferenceReturn.phase = 0;
    CloseNcSource();
    StopCutWorkers();
    if (gNurbsBuffers.allocated) FreeNurbsBuffers();
    DrawNcLinePanes();

    // The tool position: where the run left it after a clean end, else back
    // at the run start.
    const bool clean = run.cutSoundState != 4 && !run.abortRun && mode <= 3 && gNcErrorCode <= 0;
    if (clean) {
        if (gInterferenceExtremes.interferenceTool >= 0 && run.optimizing) {
            gToolPosition = modal.startPoint;
            gTotalWorkOffset = modal.offsetAtRunStart;
            gInterferenceExtremes.interferenceTool = -1;
            PaintToolPanel();
            run.toolPanelMode = 1;
        }
    } else {
        if (run.abortRun) run.abortPosition = gToolPosition;
        gToolPosition = modal.startPoint;
        gTotalWorkOffset = modal.offsetAtRunStart;
    }
    if (!run.noDisplay && gIniSettings.toolDisplay) {
        const double at[3] = {gToolPosition.x, gToolPosition.y, gToolPosition.z};
        RedrawTool(gViewFrame.windowCanvas, &gViewFrame.backCanvas, at);
        DrawAxisTriad(gViewFrame.windowCanvas);
    }
    EndViewDraw(uintptr_t(window));

    // The alarm, or the clean-end signal.
    run.alarmCode = 0;
    if (modal.startCodeState == 0 && gNcErrorCode <= 0) gNcErrorCode = kNcErrorStartCode;
    if (run.cutSoundState == 4 || gNcErrorCode > 0) {
        run.cutSoundState = 0;
        PaintToolPanel();
        run.toolPanelMode = 1;
        if (gIniSettings.sound && gReportServices.playSystemSound)
            gReportServices.playSystemSound("SystemHand");
        run.alarmCode = policy.hitAlarmsOnly ? ChooseHitAlarm() : ChooseEndAlarm();
        const int code = run.alarmCode;
        if (gIniSettings.sound &&
            (code == kAlarmRapid || code == kAlarmOverload || code == kAlarmTooFast))
            PlaySoundNamed("pokin", kSoundAsync);
        if (mode == 1 || mode == 2 || (mode >= 4 && gNcErrorCode > 0))
            ShowAlarm(uintptr_t(window), gRunLog.openForRun, gNcProgramPath.c_str(), code);
    } else if (!run.abortRun && gIniSettings.sound && mode < 3) {
        StopAllSounds();
        PlaySoundNamed("toolchg", kSoundToEnd);
    }
    CloseRunProgressDisplay();
    run.cutSoundState = 0;

    // Mode 3: the whole view once, then the alarm.
    if (mode == 3) {
        if (!run.noDisplay) {
            if (gMainWindowServices.projectGrid) gMainWindowServices.projectGrid();
            run.runMode = 0;
            InvalidateWindowRect(window, nullptr, 1);
            UpdateWindowRecord(window);
            // The tool where it interfered.
            if (gIniSettings.toolDisplay && gInterferenceExtremes.interferenceTool >= 0) {
                BeginViewDraw(uintptr_t(window));
                ProjectToolOutline(gInterferenceDistances.interferencePosition);
                DrawToolWireframe(gViewFrame.windowCanvas);
                EndViewDraw(uintptr_t(window));
            }
        }
        if (run.alarmCode != 0)
            ShowAlarm(uintptr_t(window), gRunLog.openForRun, gNcProgramPath.c_str(), run.alarmCode);
    }

    // Reports and outputs.
    if (policy.measures) {
        WriteRequiredToolReport(run.abortRun, run.alarmCode);
        CloseRequiredDimensions(window, mode);
    }
    if (run.optimizing) {
        CloseOptimizedOutputs();
        OpenOptimizedOutputsInEditors(window);
    }
    if (gLimitReport.file != nullptr) {
        CloseLimitReport();
        if (gLimitReport.lineCount > 0 && !gCommandLineRequest.noOpenReports &&
            !gCommandLineRequest.noOpenOutputs) {
            const int tool = gActiveTool.toolNumber;
            const std::vector<ToolLimitKind>& kinds = gToolTable.limitKinds;
            const bool kind12 =
                tool >= 0 && size_t(tool) < kinds.size() && kinds[size_t(tool)].kind == 12;
            if (gLimitReport.fileKind == 1)
                OpenWithShell(window, "limitp.txt");
            else if (kind12)
                OpenWithShell(window, "limitsp.txt");
        }
    }
    CloseAlarmReport();
    CloseInterferenceReport();

    if (gMainWindowServices.setModeCursor) gMainWindowServices.setModeCursor();
    ReturnRunStateToIdle();
    EndFastRun();
    return 0;
}
