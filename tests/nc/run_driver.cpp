// The headless run of the tests: the program is run by the run controller
// itself (the run command of the main window) with drawing off, in run mode
// 3 unless told otherwise. Every pause is resumed at once, as the G key
// would, so the tests see whole runs; the pauses are counted.
#include "tests/nc/run_driver.h"

#include <cmath>
#include <cstdio>

#include "engine/active_tool.h"
#include "engine/worker_pool.h"
#include "platform/ui.h"
#include "resources/resource_ids.h"
#include "settings/ini_settings.h"
#include "settings/tool_table.h"
#include "shell/main_window.h"
#include "shell/run_controller.h"
#include "tests/nc/run_records.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

constexpr int kRunDriverTools = 20;
// Enough processors that every asked-for worker starts.
constexpr int kRunDriverProcessors = 64;
// Pauses resumed at most before the run is given up.
constexpr int kMaxResumes = 10000000;

intptr_t RunWindowProc(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam) {
    if (message == Message::command) return OnRunCommand(window, LowWord(wparam));
    if (message == Message::timer && wparam == kRunTimer) return RunTimerTick(window);
    return DefaultWindowProc(window, message, wparam, lparam);
}

int CommandOfMode(int mode, int fast) {
    if (fast) return mode == 2 ? kCmdFastSkipMachining : kCmdFastMachineAndShow;
    switch (mode) {
    case 1:
        return kCmdRealMachining;
    case 2:
        return kCmdSkipMachining;
    case 4:
        return kCmdToolTipPath;
    case 5:
        return kCmdControlPointPath;
    default:
        return kCmdMachineAndShow;
    }
}

// Resumes the paused run as the G key does and hands the posted resume
// command to the window.
void ResumeNow(WindowHandle window) {
    ResumePausedRun(window);
    QueuedMessage message;
    while (PeekAndRemoveMessage(&message)) {
        if (message.message == Message::command && message.window == window) {
            OnRunCommand(window, LowWord(message.wparam));
            return;
        }
    }
    OnRunCommand(window, ResumeCommandOfRun());
}

} // namespace

int RunNcProgram(const std::string& ncPath, const RunDriverOptions& options,
                 RunDriverResult& result) {
    result = RunDriverResult{};
    // A move pitch that is not above 0 would split every move without end.
    const double pitch = gIniSettings.movePitch;
    if (!(pitch > 0.0) || !std::isfinite(pitch)) return kRunRefusedPitch;
    WorkpieceGrid& g = gWorkpieceGrid;
    if (options.cut && (g.surfaceState == 0 || g.heights == nullptr)) return kRunNoWorkpiece;
    FILE* probe = std::fopen(ncPath.c_str(), "rb");
    if (probe == nullptr) return kRunNoProgram;
    std::fclose(probe);
    // Following the moves without cutting needs a grid for the run command:
    // a small one when there is none.
    const int mode = options.runMode;
    if (!options.cut && (g.surfaceState == 0 || g.heights == nullptr)) {
        if (DefineStockGrid(Vec3{0, 0, -1e6 - 1}, Vec3{1, 1, -1e6}, 1.0) != 1)
            return kRunNoWorkpiece;
    }

    gRunState.noDisplay = 1;
    gRunState.runPaused = 0;
    gNcProgramPath = ncPath;
    gIniSettings.cutWorkers = 0;
    if (options.workers > 0 && options.cut) {
        gIniSettings.cutBands = options.workers + 1;
        gIniSettings.cutWorkers = options.workers;
        gCutPool.processorCount = kRunDriverProcessors;
        if (options.bandThreshold >= 0) gCutPool.parallelCells = options.bandThreshold;
        if (AllocWorkerTables() != 1) gIniSettings.cutWorkers = 0;
    }
    gRunHooks.onMove = options.onMove;
    gRunHooks.context = options.context;
    gRunHooks.followOnly = options.cut ? 0 : 1;
    gRunHooks.positionsPerBatch = options.positionsPerBatch;
    gRunHooks.takeDuringCut = options.takeDuringCut;

    const WindowHandle window = CreateWindowRecord("VelmorRunDriver", "", RunWindowProc);
    OnRunCommand(window, CommandOfMode(mode, options.fast));
    int resumes = 0;
    while (gRunState.runPaused && resumes++ < kMaxResumes)
        ResumeNow(window);
    if (gRunState.runPaused) EndPausedRun(window, 0);
    DestroyWindowRecord(window);
    gRunHooks = RunHooks{};

    const RunCounters& counters = gRunCounters;
    result.alarm = gRunState.alarmCode;
    result.moves = counters.moves;
    result.positions = counters.positions;
    result.positionsCutTogether = counters.positionsCutTogether;
    result.positionsTakenDuringCut = counters.positionsTakenDuringCut;
    result.sweeps = counters.sweeps;
    result.stops = counters.stops;
    result.toolChanges = counters.toolChanges;
    result.interferences = counters.interferences;
    result.pauses = counters.interferenceEntries;
    result.aborted = gRunLoop.interferenceEnded;
    return 1;
}

void ResetRunRecords() {
    ResetEveryRunRecord(kRunDriverTools);
}

int DefineRunStock(const Vec3& boxMin, const Vec3& boxMax, double pitch) {
    return DefineStockGrid(boxMin, boxMax, pitch);
}

void DefineRunTool(int number, int type, float diameter, float cornerRadius, float fluteLength) {
    if (number <= 0 || size_t(number) >= gToolTable.tools.size()) return;
    ToolRecord& tool = gToolTable.tools[size_t(number)];
    tool = ToolRecord{};
    tool.defined = 1;
    tool.type = type;
    tool.diameter = diameter;
    tool.cornerRadius = cornerRadius;
    tool.fluteLength = fluteLength;
    DeriveToolShape(&tool);
    gToolTable.pen[size_t(number)] = 1;
}

int UseRunTool(int number) {
    SetActiveToolNumber(number);
    if (ActivateTool(number, 1, 0.0) != 1) return 0;
    if (ActivateTool(number, 0, gWorkpieceGrid.pitch) != 1) return 0;
    ComputeClearanceMargins();
    return 1;
}

int WriteProgramFile(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return (std::fclose(file) == 0 && written) ? 1 : 0;
}
