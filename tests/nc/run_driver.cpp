// The headless run: the block loop of a run with drawing off, cut in run
// mode 3 (no screen points, no sounds). Each step of the loop is opened by a
// comment naming what it does; the stop tests and the interference pauses
// pause nothing here, they are counted and the run goes on as if resumed at
// once. An interference that aborts ends the run with its alarm.
#include "tests/nc/run_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/active_tool.h"
#include "engine/cutter.h"
#include "engine/interference_records.h"
#include "engine/worker_pool.h"
#include "nc/alarms.h"
#include "nc/block_interpreter.h"
#include "nc/coordinate_transforms.h"
#include "nc/move_generator.h"
#include "nc/nc_handover.h"
#include "nc/nc_reader.h"
#include "nc/nc_records.h"
#include "nc/nurbs_moves.h"
#include "nc/run_reports.h"
#include "platform/message_box.h"
#include "plugins/plugin_host.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "settings/machine_settings.h"
#include "settings/tool_table.h"
#include "workpiece/display_services.h"
#include "workpiece/nc_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

constexpr int kRunDriverTools = 20;
// Enough processors that every asked-for worker starts.
constexpr int kRunDriverProcessors = 64;
// Steps of one move at most; a longer move is not cut.
constexpr double kMaxStepsPerMove = 1e9;

bool IsArc(int motion) {
    return motion == kMoveArcCw || motion == kMoveArcCcw;
}

Vec3 ToVec3(const SlotTriple& t) {
    return Vec3{t[0], t[1], t[2]};
}

// Moves of the interpreter still to come without a new block.
bool PendingSubMoves() {
    return gCycleStepList.count > 0 || gRapidSplitList.count > 0 || gToolAxisQueue.count > 0 ||
           gLookaheadActive != 0 || gReferenceReturn.phase == 1;
}

struct StepState {
    SlotTriple vector{}; // the step of the last line move, per axis X, Y, Z
};

// The tip height in workpiece coordinates of a transformed point.
double TipHeight(const SlotTriple& point) {
    const int zSlot = gControllerSettings.axisAssignment.programZSlot;
    const double shift = zSlot == 2 ? double(gActiveTool.lengthShift) : 0.0;
    return point[2] + gTotalWorkOffset.z - shift;
}

// Whether the position just cut interferes: it cut material or lies inside
// the clearance, and a check or the overload fired.
bool PositionInterferes() {
    const CutResultFlags& f = gCutResultFlags;
    const RunState& run = gRunState;
    if (!f.materialCut && f.clearanceCode <= 0) return false;
    if (run.rapidCheckMode > 0 && RapidMoveKind() != 0 && (!run.optimizing || f.clearanceCode == 0))
        return true;
    if (run.spindleCheckMode > 0 && SpindleCheckKind() != 0) return true;
    if (f.arborHit || f.holderHit || f.attachmentHit || f.fluteHit || f.chipHit) return true;
    return run.overloadFlag != 0;
}

// The cutting-sound state after a position (no sound is played headless).
void UpdateSoundState(bool interferes) {
    const CutResultFlags& f = gCutResultFlags;
    int& state = gRunState.cutSoundState;
    if (interferes) {
        state = 4;
    } else if (f.materialCut || f.clearanceCode > 0) {
        state = 1;
    } else if (gCurrentMove.motion != kMoveRapid) {
        state = 2;
    } else {
        state = 0;
    }
}

// Cuts at ToolPosition and runs the interference steps of the position: the
// sound state, the second interference report (steps only, steps > 0) and
// the stop checks. Returns 1 when the run must end now.
int CutHere(const RunDriverOptions& options, const SlotTriple& stepVector, int step, int steps,
            RunDriverResult& result) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    gCutPosition =
        Vec3{gToolPosition.x - g.origin.x, gToolPosition.y - g.origin.y, gToolPosition.z};
    const int stepNumber = options.runMode == 3 ? 0 : step;
    CutAtPosition(g.heights, g.attributes, g.lineNumbers, g.nx, g.ny, g.lastCol, g.lastRow, g.pitch,
                  g.cellArea, options.runMode, stepNumber, stepVector[0], stepVector[1],
                  stepVector[2]);
    ++result.positions;
    const bool interferes = PositionInterferes();
    UpdateSoundState(interferes);
    if (!interferes) return 0;
    ++result.interferences;
    if (steps > 0) {
        if (gInterferenceReport.file == nullptr) OpenInterference2Report();
        if (gInterferenceReport.detailedMode && gInterferenceReport.file != nullptr) {
            WriteInterference2Line();
            WriteInterference2Step(step, steps, gToolPosition);
        }
    }
    if (EvaluateStopChecks()) {
        return 1;
    }
    return 0;
}

// After the steps of a move: the end on an interference that aborts, else the
// interference entry of a move that would pause. Returns 1 when the run ends.
int FinishMoveChecks(RunDriverResult& result) {
    if (gRunState.abortRun) return 1;
    if (gRunState.cutSoundState == 4 && EvaluateStopChecks()) {
        return 1;
    }
    if (gInterferenceStopFlags.state != kStopNone) {
        WriteInterferenceLine();
        ++result.pauses;
    }
    return 0;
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

// The tool change a block asks for: the change steps of the tool to load.
void ChangeTool(const RunDriverOptions& options, RunDriverResult& result) {
    const ToolChangeRequest request = ResolveToolChange();
    if (request.loadTool <= 0) return;
    ++result.toolChanges;
    const int t = request.loadTool;
    const std::vector<ToolLimitKind>& kinds = gToolTable.limitKinds;
    if (size_t(t) < kinds.size() && kinds[size_t(t)].kind > 10) WriteLimitToolLine(t);
    // The line of the tool being put away.
    WriteRequiredToolReport(0, 0);
    if (!options.cut) return;
    UseRunTool(t);
}

// A NURBS move, step by step along its spans.
// Returns 1 when the run ends.
int CutNurbsMove(const RunDriverOptions& options, const SlotTriple& stepVector,
                 RunDriverResult& result) {
    CurrentMove& move = gCurrentMove;
    const SlotTriple curveStart = move.transformedStart;
    move.transformedEnd = curveStart;
    NurbsStepCursor cursor;
    StartNurbsSteps(cursor);
    SlotTriple point{};
    int step = 0;
    while (NextNurbsStepPoint(cursor, point)) {
        gPreviousToolPosition = step == 0 ? ToVec3(curveStart) : gToolPosition;
        move.end = point;
        TransformCurrentMove();
        gToolPosition = ToVec3(move.transformedEnd);
        if (CutHere(options, stepVector, step + 2, 0, result)) return 1;
        ++step;
    }
    if (gRunState.cutSoundState == 4 && EvaluateStopChecks()) {
        return 1;
    }
    move.motion = kMoveRapid;
    return FinishMoveChecks(result);
}

// Steps 21 to 24 of a line, rapid or arc move: the air-move tests, the step
// count and the steps. Returns 1 when the run ends.
int CutMove(const RunDriverOptions& options, StepState& state, RunDriverResult& result) {
    CurrentMove& move = gCurrentMove;
    const NcModalState& modal = gNcModalState;
    const SlotTriple& from = move.transformedStart;
    const SlotTriple& to = move.transformedEnd;
    SlotTriple delta{};
    for (size_t k = 0; k < 3; ++k)
        delta[k] = to[k] - from[k];
    const int motion = move.motion;
    const bool arc = IsArc(motion);

    // Peak filter off; NURBS and other kinds; IGNORE G00.
    gPeakFilterWeighting.on = 0;
    if (motion == kMoveNurbs) {
        return CutNurbsMove(options, state.vector, result);
    }
    if (motion > kMoveArcCcw) {
        if (gInterferenceStopFlags.state != kStopNone) {
            WriteInterferenceLine();
            ++result.pauses;
        }
        return 0;
    }
    if (gIniSettings.ignoreG00 && motion == kMoveRapid) return 0;

    // Air moves: up along Z only, or start and end above the stock top.
    if (gRunState.zOnlyMove && delta[2] > 0.0) return 0;
    const bool scribing = gActiveTool.tool.type == kToolScribing;
    if (!gRunState.zOnlyMove && (!arc || std::abs(move.planeCode) == 17) && !scribing &&
        TipHeight(from) > gWorkpieceGrid.topZ && TipHeight(to) > gWorkpieceGrid.topZ)
        return 0;

    // The step count: no step longer than the move pitch.
    const int p = move.planeAxis1, q = move.planeAxis2, w = move.toolAxis;
    if (p < 0 || p > 2 || q < 0 || q > 2 || w < 0 || w > 2) return 0;
    const bool rotated = modal.rotationState == 2;
    double length = 0.0;
    if (!arc) {
        length = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
    } else {
        const double along = rotated ? move.helixHeight : delta[size_t(w)];
        length = std::sqrt(move.arcLength * move.arcLength + along * along);
    }
    if (length < gControllerSettings.unitTolerance) return 0;
    const double pitch = gIniSettings.movePitch;
    const double quotient = std::ceil(length / pitch);
    if (!(quotient < kMaxStepsPerMove)) return 0; // beyond any stock
    int n = std::max(1, int(quotient));
    if (scribing && gActiveTool.tool.diameter > 0.0f) {
        const double scribed = 2.0 * length / gActiveTool.tool.diameter + 0.99;
        if (scribed < kMaxStepsPerMove) n = std::max(n, int(scribed));
    }

    // The step vector: lines per axis; arcs keep the in-plane values of the
    // last line and step along the normal axis in single precision.
    double angleStep = 0.0, normalStep = 0.0;
    if (!arc) {
        for (size_t k = 0; k < 3; ++k)
            state.vector[k] = delta[k] / n;
    } else {
        angleStep = move.sweep / n;
        if (motion == kMoveArcCw) angleStep = -angleStep;
        normalStep = double(float(delta[size_t(w)] / n));
        state.vector[size_t(w)] = normalStep;
    }

    // The steps.
    const SlotTriple& c = move.transformedCentre;
    const SlotTriple& u = move.startUnit;
    for (int k = 1; k <= n; ++k) {
        gPreviousToolPosition = k == 1 ? ToVec3(from) : gToolPosition;
        SlotTriple at = to;
        if (k < n && !arc) {
            for (size_t a = 0; a < 3; ++a)
                at[a] = from[a] + k * state.vector[a];
        } else if (k < n) {
            const double angle = k * angleStep;
            const double f = double(k) / n;
            const double r = (1.0 - f) * move.startRadius + f * move.endRadius;
            const double co = std::cos(angle), si = std::sin(angle);
            if (!rotated) {
                at[size_t(p)] = c[size_t(p)] + r * (u[size_t(p)] * co - u[size_t(q)] * si);
                at[size_t(q)] = c[size_t(q)] + r * (u[size_t(p)] * si + u[size_t(q)] * co);
                at[size_t(w)] = from[size_t(w)] + k * normalStep;
            } else {
                const double h = k * move.helixHeight / n;
                for (size_t a = 0; a < 3; ++a)
                    at[a] = c[a] + r * (u[a] * co + move.tangent[a] * si) + move.normal[a] * h;
            }
        }
        gToolPosition = ToVec3(at);
        if (CutHere(options, state.vector, k, n, result)) return 1;
    }
    return FinishMoveChecks(result);
}

void CloseProgram() {
    while (gNcReaderState.level > 0) {
        if (!ReturnFromSubprogram()) break;
    }
    if (gNcReaderState.ncFile != nullptr) std::fclose(gNcReaderState.ncFile);
    gNcReaderState.ncFile = nullptr;
}

} // namespace

int RunNcProgram(const std::string& ncPath, const RunDriverOptions& options,
                 RunDriverResult& result) {
    result = RunDriverResult{};
    // A move pitch that is not above 0 would split every move without end.
    const double pitch = gIniSettings.movePitch;
    if (!(pitch > 0.0) || !std::isfinite(pitch)) return kRunRefusedPitch;
    const WorkpieceGrid& g = gWorkpieceGrid;
    if (options.cut && (g.surfaceState == 0 || g.heights == nullptr)) return kRunNoWorkpiece;
    FILE* file = std::fopen(ncPath.c_str(), "rb");
    if (file == nullptr) return kRunNoProgram;

    // Run start: the grid, the interpreter, the NC stream, the workers.
    gRunState.noDisplay = 1;
    gRunState.runMode = options.runMode;
    gRunState.runPaused = 0;
    gRunState.abortRun = 0;
    gRunState.overloadFlag = 0;
    gRunState.cutSoundState = 1;
    PrepareRunReports();
    SetCutMoveReader(ReadCutMoveFacts);
    if (options.cut) {
        BindCutGrid(g.heights, g.attributes, g.lineNumbers, g.nx, g.ny, g.lastCol, g.lastRow,
                    g.cellArea);
        ComputeClearanceMargins();
    }
    gNcProgramPath = ncPath;
    OpenRequiredDimensionFile(); // when a check computes required dimensions
    ResetNcState();
    gNcReaderState.ncFile = file;
    if (options.workers > 0 && options.cut) {
        gIniSettings.cutBands = options.workers + 1;
        gIniSettings.cutWorkers = options.workers;
        gCutPool.processorCount = kRunDriverProcessors;
        if (options.bandThreshold >= 0) gCutPool.parallelCells = options.bandThreshold;
        if (AllocWorkerTables() == 1) StartCutWorkers();
    }

    StepState state;
    int code = 1;
    int64_t calls = 0;
    NcModalState& modal = gNcModalState;
    CurrentMove& move = gCurrentMove;
    while (modal.endState < 2) {
        if (++calls > options.callLimit) {
            code = kRunTooManyCalls;
            break;
        }
        // Stop test before a block that is not a pending sub-move.
        if (gRunState.stopAtNextBlock || (gRunState.stopMode != 0 && !PendingSubMoves())) {
            if (!(gControllerSettings.preRead != 0 && IsStopTestDeferred() == 1)) {
                if (!ReadNcLine()) {
                    if (gNcErrorCode > 0) {
                        result.alarm = kNcAlarmBase + gNcErrorCode;
                        gRunState.abortRun = 1;
                        break;
                    }
                    continue;
                }
                gRunState.runPaused = 1;
                if (TestStopAtCurrentLine()) ++result.stops;
            }
        }
        // The next move.
        NextMove();
        if (gNcErrorCode > 0) {
            result.alarm = kNcAlarmBase + gNcErrorCode;
            gRunState.abortRun = 1;
            break;
        }
        // The end of the program without a move.
        if (modal.endState >= 2 && move.produced == 0) break;
        // Before the start code, the start and end code lines, moves held back.
        if (modal.startCodeState == 0 || gLineConsumed) continue;
        if (gControllerSettings.preRead != 0 && IsMoveHeldByLookahead() == 1) continue;
        // The tool change.
        if (modal.modalTool != 0) ChangeTool(options, result);
        // Blocks that do not move the tool.
        if (modal.gWord == 92 || modal.gWord == 68) continue;
        if (modal.rotationState == 2 &&
            (((move.motion == kMoveRapid || move.motion == kMoveLine) && move.produced == 0) ||
             (IsArc(move.motion) && move.arcLength == 0.0)))
            continue;
        // The transform; a G49 kept by G49MODE KEEP still moves its block with
        // the offset it cancelled.
        TransformCurrentMove();
        if (modal.g49Pending == 1 && gLengthOffsetKept != 0.0) {
            const size_t slot = size_t(LengthOffsetSlot());
            move.end[slot] += gLengthOffsetKept;
            move.transformedEnd[slot] += gLengthOffsetKept;
            gLengthOffsetKept = 0.0;
        } else if (modal.g49Pending == 2) {
            modal.g49Pending = 0;
        }
        // Zero moves.
        SlotTriple delta{};
        for (size_t k = 0; k < 3; ++k)
            delta[k] = move.transformedEnd[k] - move.transformedStart[k];
        const bool straight = move.motion == kMoveRapid || move.motion == kMoveLine;
        const bool still = delta[0] == 0.0 && delta[1] == 0.0 && delta[2] == 0.0;
        if (straight && still && !modal.machineCoordinates && gReferenceReturn.phase != 2) continue;
        gRunState.zOnlyMove = straight && delta[0] == 0.0 && delta[1] == 0.0 && delta[2] != 0.0;
        if (IsArc(move.motion) && move.arcLength == 0.0) continue;
        // The tool goes to the end of the move.
        gToolPosition = ToVec3(move.transformedEnd);
        gRunState.toolMoved = 1;
        ++result.moves;
        if (options.onMove != nullptr) options.onMove(options.context);
        if (!options.cut || options.runMode >= 4) {
            if (move.motion == kMoveNurbs) move.motion = kMoveRapid;
            gToolPosition = ToVec3(move.transformedEnd);
            continue;
        }
        const int ended = CutMove(options, state, result);
        gToolPosition = ToVec3(move.transformedEnd);
        if (ended) {
            result.aborted = 1;
            break;
        }
    }

    // Run end: the start code check, the alarm, the required-tool line, the
    // reports closed.
    RunState& run = gRunState;
    run.alarmCode = 0;
    if (code == 1 && result.alarm == 0 && !result.aborted && modal.startCodeState == 0)
        gNcErrorCode = kNcErrorStartCode;
    if (code == 1 && (run.cutSoundState == 4 || gNcErrorCode > 0)) {
        run.cutSoundState = 0;
        run.alarmCode = ChooseEndAlarm();
        result.alarm = run.alarmCode;
        const bool pathMode = options.runMode >= 4;
        if (!pathMode || gNcErrorCode > 0)
            ShowAlarm(gMainWindowHandles.mainWindow, gRunLog.openForRun, ncPath.c_str(),
                      run.alarmCode);
    }
    WriteRequiredToolReport(run.abortRun, run.alarmCode);
    CloseRequiredDimensionFile();
    CloseAlarmReport();
    CloseInterferenceReport();
    StopCutWorkers();
    CloseProgram();
    if (gNurbsBuffers.allocated) FreeNurbsBuffers();
    run.runMode = 0;
    run.runPaused = 0;
    run.abortRun = 0;
    return code;
}

void ResetRunRecords() {
    ResetWorkerPool();
    ResetCutter();
    ResetNcRecords();
    ResetControllerSettings();
    ResetNcReader();
    ResetBlockInterpreter();
    ResetNcHandoverState();
    ResetCoordinateTransforms();
    ResetMoveGenerator();
    ResetNurbsMoves();
    ResetToolTable();
    ResetMachineSettings();
    ResetActiveTool();
    ResetPluginHost();
    gReaderPluginIndex = -1;
    ResetShellServices();
    ResetSettings();
    ResetDisplayServices();
    ResetWorkpieceGrid();
    ResetMessageBoxes();
    ResetRunReports();
    ResetInterferenceRecords();
    gNcProgramPath.clear();
    gIniSettings.progressBar = 0;
    gTotalWorkOffset = Vec3{};
    AllocToolTable(kRunDriverTools);
    gRunState.noDisplay = 1;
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
