// The run commands, the run start, the block loop, the step loop and the
// tool change. The pause, the resume and the end steps are in run_end.cpp.
#include "shell/run_controller.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <string>

#include "display/colour_resources.h"
#include "display/status_panes.h"
#include "display/view_frame.h"
#include "engine/active_tool.h"
#include "engine/cutter.h"
#include "engine/interference_checks.h"
#include "engine/interference_records.h"
#include "engine/special_cutters.h"
#include "engine/sweep_move.h"
#include "engine/worker_pool.h"
#include "geometry/vector_helpers.h"
#include "nc/alarms.h"
#include "nc/block_interpreter.h"
#include "nc/coordinate_transforms.h"
#include "nc/move_generator.h"
#include "nc/nc_error_texts.h"
#include "nc/nc_handover.h"
#include "nc/nc_reader.h"
#include "nc/nc_records.h"
#include "nc/nurbs_moves.h"
#include "nc/optimized_output.h"
#include "nc/run_reports.h"
#include "platform/key_state.h"
#include "platform/message_box.h"
#include "platform/sound.h"
#include "plugins/plugin_host.h"
#include "resources/resource_ids.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "settings/tool_table.h"
#include "shell/command_dispatch.h"
#include "shell/dialogs/nc_option_dialogs.h"
#include "shell/instance_sync.h"
#include "shell/main_window.h"
#include "shell/menu_state.h"
#include "shell/window_paint.h"
#include "workpiece/display_services.h"
#include "workpiece/nc_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

RunLoopState gRunLoop;
RunCounters gRunCounters;
RunHooks gRunHooks;

namespace {

constexpr RunPolicy kNormalRunPolicy{};
constexpr RunPolicy kFastRunPolicy{.sweepMoves = 1,
                                   .roundedStepCount = 1,
                                   .singlePrecisionNormal = 1,
                                   .measures = 0,
                                   .secondReport = 0,
                                   .resultModePolls = 0,
                                   .panesEveryMove = 1,
                                   .hitAlarmsOnly = 1,
                                   .progressJapanese = "加工状況",
                                   .progressEnglish = "Cutting"};

// Steps of one move at most: a move that needs more at the move pitch ends
// the run with an alarm, never goes uncut.
constexpr double kMaxStepsPerMove = 1e9;
constexpr int kToolScribingType = 99;
constexpr int kToolTypeNoPeakFilter = 4;
constexpr int kCutDataTextOpening = 2;

// The end of a block: go on with the next block, pause, or end the run.
enum class BlockEnd { next, pause, end };

// Why the run was refused or stopped for a stage or a tool that is not built
// yet; empty while there is none.
struct RunRefusal {
    std::string english;
    std::string japanese;
};

RunRefusal gRunRefusal;

// Refuses the run with the reason, told at once when a user runs it (a
// batch logs it, and its driver shows it at the levels a user watches).
void RefuseRun(bool unattended, const std::string& english, const std::string& japanese) {
    gRunRefusal = RunRefusal{english, japanese};
    if (!unattended && !gRunLog.openForRun)
        ShowTopmostMessage(japanese.c_str(), english.c_str(), "VELMOR2000",
                           kMessageBoxOk | kMessageBoxIconWarning);
}

// The reason for the command's answer.
intptr_t AnswerRefused(intptr_t answer) {
    return NoteCommandFailure(answer, gRunRefusal.english, gRunRefusal.japanese);
}

// The reason with the main-file line it was met on.
std::string AtLine(const char* text, bool english) {
    const std::string line = std::to_string(gNcReaderState.mainLine);
    std::string reason = text;
    if (!english) return reason + "(" + line + "行目)";
    if (!reason.empty() && reason.back() == '.') reason.pop_back();
    return reason + " (line " + line + ").";
}

// A scribing tool cuts below the surface of the run's start; without an undo
// copy or a kept copy of it the run cannot go on. Returns 1 when the run
// must stop.
int RefuseScribingWithoutReference() {
    if (gActiveTool.tool.type != kToolScribing || ScribeReferenceHeights() != nullptr) return 0;
    RefuseRun(gRunLoop.unattended != 0,
              AtLine("A scribing tool (type 99) needs the surface of the run's start, which "
                     "could not be kept.",
                     true),
              AtLine("けがき工具(タイプ99)に必要な加工開始時の面を保持できませんでした。", false));
    return 1;
}

bool IsArc(int motion) {
    return motion == kMoveArcCw || motion == kMoveArcCcw;
}

Vec3 ToVec3(const SlotTriple& t) {
    return Vec3{t[0], t[1], t[2]};
}

// The keys count only while the main window is in front. The back end takes
// the user's input first; a press since the last look counts too.
bool KeyDownInFront(WindowHandle window, int key) {
    ShowRunDrawing(window);
    PollInput();
    return GetForegroundWindowRecord() == window && GetKeyStateBits(key) != 0;
}

bool EscapeRequested(WindowHandle window) {
    return gRunState.syncMode == 0 && KeyDownInFront(window, gIniSettings.escapeKey);
}

bool SoundsPlay() {
    return gIniSettings.sound != 0 && gRunState.runMode < 3;
}

void StartLoopingSound(const char* name) {
    PlaySoundNamed(name, kSoundLooping);
}

// Moves of the interpreter still to come without a new block.
bool PendingSubMoves() {
    return gCycleStepList.count > 0 || gRapidSplitList.count > 0 || gToolAxisQueue.count > 0 ||
           gLookaheadActive != 0 || gReferenceReturn.phase == 1;
}

// The tip height in workpiece coordinates of a transformed point.
double TipHeight(const SlotTriple& point) {
    const int zSlot = gControllerSettings.axisAssignment.programZSlot;
    const double shift = zSlot == 2 ? double(gActiveTool.lengthShift) : 0.0;
    return point[2] + gTotalWorkOffset.z - shift;
}

void DrawPositionPanes(int step) {
    if (gRunState.noDisplay || gMainWindowServices.drawPositionPanes == nullptr) return;
    gMainWindowServices.drawPositionPanes(step);
}

// The path of the current move in the pens of the run's path kind: the
// tool-tip or control-point path display, machining, or the reader
// plug-in's colour of the element.
void DrawMovePath() {
    const GdiResources& r = gGdiResources;
    const CanvasPen* pens = r.cutPathPens;
    if (gRunState.runMode == 4)
        pens = r.topPathPens;
    else if (gRunState.runMode == 5)
        pens = r.controlPathPens;
    const int slot = gReaderPluginIndex;
    if (slot >= 0 && slot < kPluginSlots) {
        const int colour = gPluginElement.colourIndex;
        if (colour >= 0 && colour < r.pluginPathPenCount[slot])
            pens = r.pluginPathPens[slot][colour];
    }
    DrawCurrentMove(pens[0], pens[1], pens[2]);
}

void DrawToolAt(const Vec3& position) {
    if (gRunState.runMode > 2 || !gIniSettings.toolDisplay) return;
    const double at[3] = {position.x, position.y, position.z};
    RedrawTool(gViewFrame.windowCanvas, &gViewFrame.backCanvas, at);
}

// The whole grid projected and rendered, for Tab and a shared workpiece.
void RedrawWholeView() {
    if (gRunState.noDisplay) return;
    DrawStatusPanel();
    if (gMainWindowServices.projectGrid) gMainWindowServices.projectGrid();
}

void PaintToolPanel(int mode) {
    if (gRunState.noDisplay || gMainWindowHandles.toolPanel == 0) return;
    if (mode != 0) gRunState.toolPanelMode = mode;
    SendMessageTo(WindowHandle(gMainWindowHandles.toolPanel), Message::paint, 0, 0);
}

// --- Tool change --------------------------------------------------------------

void RunChangeSteps(WindowHandle window, int tool, bool waitTwo) {
    RunState& run = gRunState;
    ++gRunCounters.toolChanges;
    // A fast run measures nothing: no cut data, limit or required-tool lines.
    if (!run.fastRun) {
        if (run.optimizing &&
            (gIniSettings.cutData == 1 || gIniSettings.cutData == kCutDataTextOpening))
            WriteCutDataToolLine(tool);
        const std::vector<ToolLimitKind>& kinds = gToolTable.limitKinds;
        if (size_t(tool) < kinds.size() && kinds[size_t(tool)].kind > 10) WriteLimitToolLine(tool);
        // The line of the tool being put away.
        WriteRequiredToolReport(0, 0);
    }
    if (run.runMode == 1 || run.runMode == 2) {
        if (gIniSettings.sound) {
            // The panel shows the tool going in, then what it shows next.
            if (!run.noDisplay && gMainWindowHandles.toolPanel != 0) {
                PaintToolPanel(waitTwo ? 1 : 2);
                run.toolPanelMode = waitTwo ? 2 : 1;
            }
            StopAllSounds();
            PlaySoundNamed("toolchg", kSoundToEnd);
            StartLoopingSound("aircut1");
        }
        run.cutSoundState = 0;
    }
    SetActiveToolNumber(tool);
    ActivateTool(tool, 1, 0.0);
    ActivateTool(tool, 0, gWorkpieceGrid.pitch);
    ComputeClearanceMargins();
    PaintToolPanel(0);
    if (!run.noDisplay) SetFocusRecord(window);
}

void ChangeTool(WindowHandle window) {
    const int before = gPanelToolNumber;
    const ToolChangeRequest request = ResolveToolChange();
    if (request.loadTool > 0) {
        RunChangeSteps(window, request.loadTool, request.selectedTool > 0);
    } else if (request.selectedTool > 0 && request.selectedTool != before) {
        PaintToolPanel(2);
        if (!gRunState.noDisplay) SetFocusRecord(window);
    }
}

// --- Positions ----------------------------------------------------------------

// Whether the position just cut interferes: it cut material or lies inside
// the clearance, and a check or the overload fired.
bool PositionInterferes() {
    const CutResultFlags& f = gCutResultFlags;
    const RunState& run = gRunState;
    if (!f.materialCut && f.clearanceCode <= 0) return false;
    if (run.rapidCheckMode > 0 && RapidMoveKind() != 0 && (!run.optimizing || f.clearanceCode == 0))
        return true;
    if (run.spindleCheckMode > 0 && SpindleCheckKind() != 0) return true;
    if (AnyBodyHit(f)) return true;
    return run.overloadFlag != 0;
}

// The removed volume and moment of the position per millimetre of travel.
void MeasureRemoval() {
    StepMeasure& m = gStepMeasure;
    m.removalPerLength = gRemovalAccumulators.removedVolume / m.stepLength;
    m.momentPerLength = gRemovalAccumulators.removedMoment / m.stepLength;
}

// The load of the position against the active tool's limit.
void CheckLoadLimit() {
    const CurrentMove& move = gCurrentMove;
    if (gRunState.optimizing || gRunState.fastRun || move.motion == kMoveRapid ||
        !gCutResultFlags.materialCut)
        return;
    const int tool = gActiveTool.toolNumber;
    const std::vector<ToolLimitKind>& kinds = gToolTable.limitKinds;
    if (tool < 0 || size_t(tool) >= kinds.size()) return;
    const ToolLimitKind& limit = kinds[size_t(tool)];
    if (limit.kind == 0) return;
    StepMeasure& m = gStepMeasure;
    MeasureRemoval();
    const int direction = gCutDirectionSummary;
    const int index = direction >= 0 && direction < kCutClasses ? direction : 0;
    const double lim = limit.limits[index];
    if (!(lim > 0.0)) return;
    double value = m.removalPerLength;
    if (limit.kind == 2 || limit.kind == 12) {
        m.removalRate = m.removalPerLength * move.feed / 60.0;
        value = m.removalRate;
    }
    if (!(value > lim)) return;
    if (limit.kind == 1 || limit.kind == 2) {
        gRunState.overloadFlag = 1;
        RecordFailureAtToolPosition(tool, direction);
    } else if (limit.kind == 11 || limit.kind == 12) {
        WriteLimitMeasureLine(gNcReaderState.mainLine, gToolPosition, value, direction);
    }
}

void FeedOptimizedOutput(int step) {
    if (!gRunState.optimizing) return;
    MeasureRemoval();
    const bool cutting = gCutResultFlags.materialCut || gCutResultFlags.clearanceCode != 0;
    OnCutSegment(cutting ? 1 : 0, step);
}

// The sound state after a position of a move of the motion that did not
// interfere.
void UpdateSoundState(int motion) {
    RunState& run = gRunState;
    const CutResultFlags& f = gCutResultFlags;
    if (f.materialCut || f.clearanceCode > 0) {
        if (run.cutSoundState != 1) {
            if (SoundsPlay()) StartLoopingSound("cutting1");
            run.cutSoundState = 1;
        }
    } else if (motion != kMoveRapid) {
        if (run.cutSoundState != 2) {
            if (SoundsPlay()) StartLoopingSound("aircut1");
            run.cutSoundState = 2;
        }
    } else if (run.cutSoundState != 0) {
        if (run.cutSoundState == 1 && SoundsPlay()) StartLoopingSound("aircut1");
        run.cutSoundState = 0;
    }
}

// Positions cut together at most when the hooks leave it to the run.
constexpr int kPositionsPerBatch = 256;
// Footprint cells of a batch at most: a batch of positions that may hit
// keeps a copy of every cell it cuts (9 bytes a cell).
constexpr int64_t kCellsPerBatch = int64_t(1) << 21;

// The positions that wait to be cut together: what the run takes of each
// once it is cut, in the order they came. An entry of kind summaryReset is a
// block start, which clears the direction summary between two positions.
struct WaitingPosition {
    int motion = 0; // of the position's move, for the sound state
    int summaryReset = 0;
    // Where the tool was, and the step of the move (steps 0 for a NURBS
    // step), for the checks of a position that may hit.
    Vec3 toolPosition, previousToolPosition;
    int step = 0, steps = 0;
};

int InterferenceEnds(int step, int steps);

// Whether a check can make a position hit: the batches then end with their
// move, and the positions after a hit are taken back.
bool HitsPossible() {
    const RunState& run = gRunState;
    return run.holderCheckMode >= 3 || run.fluteLengthCheckMode >= 2 || run.chipCheckMode >= 2;
}

// The entries of the batch being filled and of the batch launched before it,
// whose results the run has not taken yet; and of a cut batch whose results
// are taken while the launched one is cut.
std::vector<WaitingPosition> gWaitingPositions;
std::vector<WaitingPosition> gLaunchedPositions;
std::vector<WaitingPosition> gTakenPositions;

void AddWaitingEntry(const WaitingPosition& entry) {
    gWaitingPositions.push_back(entry);
}

// Forgets every waiting position: the run ended before them.
void DropWaitingPositions() {
    ClearQueuedPositions();
    gTakenPositions.clear();
    gLaunchedPositions.clear();
    gWaitingPositions.clear();
}

// Takes the results of the launched batch in order, once it is cut, as the
// step loop takes a position's: the count, the interference and its checks,
// the sound. Returns 1 when a position's interference ends the run there;
// the tool then stays at that position and the positions after it are
// forgotten.
int TakePositionResults(const std::vector<WaitingPosition>& entries, int count) {
    RunState& run = gRunState;
    if (count > 1) gRunCounters.positionsCutTogether += count;
    const Vec3 here = gToolPosition, before = gPreviousToolPosition;
    int k = 0;
    for (const WaitingPosition& w : entries) {
        if (w.summaryReset) {
            gCutDirectionSummary = -1;
            continue;
        }
        TakeQueuedPositionResults(k++);
        ++gRunCounters.positions;
        // A waiting position's move let no rapid or spindle check apply and
        // no load limit: only a hit makes it interfere.
        const CutResultFlags& f = gCutResultFlags;
        const bool hit =
            (f.materialCut || f.clearanceCode > 0) && (AnyBodyHit(f) || run.overloadFlag != 0);
        if (!hit) {
            UpdateSoundState(w.motion);
            continue;
        }
        run.cutSoundState = 4;
        ++gRunCounters.interferences;
        gToolPosition = w.toolPosition;
        gPreviousToolPosition = w.previousToolPosition;
        const bool ends =
            w.steps > 0 ? InterferenceEnds(w.step, w.steps) != 0 : EvaluateStopChecks() != 0;
        if (ends) {
            DropWaitingPositions();
            return 1;
        }
    }
    gToolPosition = here;
    gPreviousToolPosition = before;
    ReleaseQueuedPositions();
    return 0;
}

int TakeLaunchedPositions() {
    if (gLaunchedPositions.empty()) return 0;
    const int count = FinishQueuedPositions();
    if (TakePositionResults(gLaunchedPositions, count)) return 1;
    gLaunchedPositions.clear();
    return 0;
}

// Whether the results of a batch may be taken while the next one is cut:
// none of its positions can end the run, and taking them changes nothing
// the next batch's cut reads (the required dimensions a band starts from).
bool TakingOverlapsCut() {
    return gRunHooks.takeDuringCut != 0 && !HitsPossible() && !RequiredDimensionsComputed();
}

// Hands the batch being filled to the cut; the run goes on filling the next
// one while the workers cut it. Where it may, the batch launched before is
// taken while this one is cut. Returns 1 when the batch launched before
// ended the run.
int LaunchWaitingPositions() {
    if (!gLaunchedPositions.empty() && !gWaitingPositions.empty() && TakingOverlapsCut()) {
        const int count = FinishQueuedPositions();
        if (LaunchQueuedPositionsBeforeTaking()) {
            gTakenPositions.swap(gLaunchedPositions);
            gLaunchedPositions.swap(gWaitingPositions);
            gWaitingPositions.clear();
            // No position of it can end the run: the batch after it is cut already.
            gRunCounters.positionsTakenDuringCut += count;
            const int ends = TakePositionResults(gTakenPositions, count);
            assert(ends == 0);
            (void)ends;
            gTakenPositions.clear();
            return 0;
        }
    }
    if (TakeLaunchedPositions()) return 1;
    if (gWaitingPositions.empty()) return 0;
    LaunchQueuedPositions();
    gLaunchedPositions.swap(gWaitingPositions);
    gWaitingPositions.clear();
    return 0;
}

// Positions the run cuts together at most now: one wherever the run looks
// at a position's results before the next one is known (drawing, sounds,
// stops, the optimised output, load limits, instance sync, a rapid split
// that asks the grid).
int PositionsPerBatch() {
    const RunState& run = gRunState;
    int limit = gRunHooks.positionsPerBatch;
    if (limit == 0) limit = CutBandCount() > 1 ? kPositionsPerBatch : 1;
    if (limit <= 1) return 1;
    if (run.runMode != 3 || !run.noDisplay || run.optimizing || run.fastRun || run.stopMode != 0 ||
        run.syncMode != 0 || SoundsPlay() || gControllerSettings.g00Mode == kG00Unknown)
        return 1;
    const int tool = gActiveTool.toolNumber;
    const std::vector<ToolLimitKind>& kinds = gToolTable.limitKinds;
    if (tool >= 0 && size_t(tool) < kinds.size() && kinds[size_t(tool)].kind != 0) return 1;
    return limit;
}

// Whether the run's own checks could make the position interfere whatever
// it cuts: then it is cut on its own.
bool MoveMayInterfere() {
    const RunState& run = gRunState;
    return (run.rapidCheckMode > 0 && RapidMoveKind() != 0) ||
           (run.spindleCheckMode > 0 && SpindleCheckKind() != 0) || run.overloadFlag != 0 ||
           run.cutSoundState == 4;
}

// What CutHere did with the position.
enum class CutOutcome { cut, interferes, queued, runEnds };

// Queues the position at ToolPosition when it may wait: queued, runEnds
// when taking the batch before it ended the run, else cut (nothing done).
CutOutcome QueueHere(int stepNumber, int step, int steps) {
    const int limit = PositionsPerBatch();
    if (limit <= 1 || MoveMayInterfere()) return CutOutcome::cut;
    const WorkpieceGrid& g = gWorkpieceGrid;
    const double* v = gRunLoop.stepVector;
    const int undo = HitsPossible() ? 1 : 0;
    // A batch that ends with its move gains nothing from a move of one step.
    if (undo && steps == 1) return CutOutcome::cut;
    if (!QueueCutPosition(g.nx, g.ny, g.lastCol, g.lastRow, g.pitch, gRunState.runMode, stepNumber,
                          v[0], v[1], v[2], undo))
        return CutOutcome::cut;
    WaitingPosition w;
    w.motion = gCurrentMove.motion;
    w.toolPosition = gToolPosition;
    w.previousToolPosition = gPreviousToolPosition;
    w.step = step;
    w.steps = steps;
    AddWaitingEntry(w);
    const bool full = QueuedCutPositions() >= limit || QueuedCutCells() >= kCellsPerBatch;
    if (full && LaunchWaitingPositions()) return CutOutcome::runEnds;
    return CutOutcome::queued;
}

// The direction summary cleared at a block start, after the positions that
// wait.
void ClearDirectionSummary() {
    if (gWaitingPositions.empty() && gLaunchedPositions.empty()) {
        gCutDirectionSummary = -1;
        return;
    }
    WaitingPosition w;
    w.summaryReset = 1;
    AddWaitingEntry(w);
}

// Cuts at ToolPosition and runs the measures, the output, the interference
// state and the sound of the position (step of steps in its move; steps 0
// for a NURBS step). A position that may wait is queued instead, and the run
// takes its results, with its checks, when the batch is cut; taking a batch
// may end the run at one of its positions.
CutOutcome CutHere(int step, int steps) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    RunState& run = gRunState;
    gCutPosition =
        Vec3{gToolPosition.x - g.origin.x, gToolPosition.y - g.origin.y, gToolPosition.z};
    if (run.pumpDuringWork) PumpMessagesSlowly();
    const int stepNumber = run.runMode == 3 ? 0 : step;
    if (run.runMode != 3) DrawPositionPanes(step);
    const CutOutcome queued = QueueHere(stepNumber, step, steps);
    if (queued != CutOutcome::cut) return queued;
    if (CutWaitingPositions()) return CutOutcome::runEnds;
    const double* v = gRunLoop.stepVector;
    CutAtPosition(g.heights, g.attributes, g.lineNumbers, g.nx, g.ny, g.lastCol, g.lastRow, g.pitch,
                  g.cellArea, run.runMode, stepNumber, v[0], v[1], v[2]);
    ++gRunCounters.positions;
    CheckLoadLimit();
    FeedOptimizedOutput(step);
    if (PositionInterferes()) {
        run.cutSoundState = 4;
        ++gRunCounters.interferences;
        return CutOutcome::interferes;
    }
    UpdateSoundState(gCurrentMove.motion);
    return CutOutcome::cut;
}

// After an interfering position: the second report (steps > 0) and the stop
// checks. Returns 1 when the run must end now.
int InterferenceEnds(int step, int steps) {
    if (gRunState.cutSoundState != 4) return 0;
    if (steps > 0) {
        if (gInterferenceReport.file == nullptr) OpenInterference2Report();
        if (gInterferenceReport.detailedMode && gInterferenceReport.file != nullptr) {
            WriteInterference2Line();
            WriteInterference2Step(step, steps, gToolPosition);
        }
    }
    return EvaluateStopChecks() ? 1 : 0;
}

void WriteInterferenceEntry() {
    ++gRunCounters.interferenceEntries;
    WriteInterferenceLine();
}

void RedrawPosition() {
    RedrawDirtyRect(&gViewFrame.backCanvas, gIniSettings.toolDisplay);
    DrawToolAt(gToolPosition);
}

// After the steps of a move: the end on an interference that aborts, else the
// interference entry of a move that pauses the run before the next block.
BlockEnd FinishMoveChecks() {
    if (gRunState.abortRun) return BlockEnd::end;
    if (gRunState.cutSoundState == 4 && EvaluateStopChecks()) return BlockEnd::end;
    if (gInterferenceStopFlags.state != kStopNone) WriteInterferenceEntry();
    return BlockEnd::next;
}

// The steps of a NURBS move along its knot spans.
BlockEnd CutNurbsMove(WindowHandle window) {
    CurrentMove& move = gCurrentMove;
    RunState& run = gRunState;
    const SlotTriple curveStart = move.transformedStart;
    move.transformedEnd = curveStart;
    NurbsStepCursor cursor;
    StartNurbsSteps(cursor);
    SlotTriple point{};
    int step = 0;
    bool more = NextNurbsStepPoint(cursor, point) != 0;
    while (more) {
        gPreviousToolPosition = step == 0 ? ToVec3(curveStart) : gToolPosition;
        const SlotTriple from = move.transformedEnd;
        move.end = point;
        TransformCurrentMove();
        gToolPosition = ToVec3(move.transformedEnd);
        gStepMeasure.stepLength = NurbsStepLength(from, move.transformedEnd);
        const CutOutcome cut = CutHere(step + 2, 0);
        if (cut == CutOutcome::runEnds) return BlockEnd::end;
        ++step;
        more = NextNurbsStepPoint(cursor, point) != 0;
        const bool last = !more;
        if (run.runMode == 1 && run.cutSoundState != 2) {
            RedrawPosition();
        } else if ((run.runMode == 1 || run.runMode == 2) && (last || run.cutSoundState == 4)) {
            RedrawPosition();
        }
        // A waiting position's checks come when its batch is taken.
        if (cut != CutOutcome::queued && run.cutSoundState == 4 && EvaluateStopChecks())
            return BlockEnd::end;
        if (EscapeRequested(window)) {
            if (CutWaitingPositions()) return BlockEnd::end;
            AbortRun();
            return BlockEnd::end;
        }
    }
    if (HitsPossible() && CutWaitingPositions()) return BlockEnd::end;
    if (run.abortRun) return BlockEnd::end;
    if (run.cutSoundState == 4 && EvaluateStopChecks()) return BlockEnd::end;
    move.motion = kMoveRapid;
    if (gInterferenceStopFlags.state != kStopNone) WriteInterferenceEntry();
    return BlockEnd::next;
}

// An air move: nothing is cut, the sound follows the kind of move.
BlockEnd AirMove() {
    RunState& run = gRunState;
    if (run.runMode != 3) DrawPositionPanes(1);
    if (run.optimizing) OnCutSegment(0, 1);
    CutWaitingPositions();
    gCutResultFlags.materialCut = 0;
    gCutResultFlags.clearanceCode = 0;
    UpdateSoundState(gCurrentMove.motion);
    DrawToolAt(ToVec3(gCurrentMove.transformedEnd));
    return BlockEnd::next;
}

// Whether the fast run sweeps the move whole: a line that is not a plunge
// and keeps its height (any line with a ball), an arc without travel along
// its plane's normal in the XY plane (any plane with a ball). Arcs of a
// rotated plane lie in no axis plane and are stepped.
bool SweepChosen(const CurrentMove& move, const SlotTriple& delta, bool rotated) {
    const bool ball = gActiveTool.tool.type == kToolBall;
    if (move.motion == kMoveRapid || move.motion == kMoveLine) {
        const int z = gControllerSettings.axisAssignment.programZSlot;
        const size_t slot = size_t(z >= 0 && z < 3 ? z : 2);
        return !gRunState.zOnlyMove &&
               (move.transformedStart[slot] == move.transformedEnd[slot] || ball);
    }
    if (!IsArc(move.motion) || rotated) return false;
    const int w = move.toolAxis;
    return (w == 2 || ball) && delta[size_t(w)] == 0.0;
}

// The fast run's sweep of the whole move, with the sound, the drawing of
// mode 2, the stop checks and the interference entry of its end. Returns 0
// when SweepMove does not handle the move (nothing was cut: it is stepped).
int SweepWholeMove(WindowHandle window, BlockEnd* end) {
    const CurrentMove& move = gCurrentMove;
    RunState& run = gRunState;
    const WorkpieceGrid& g = gWorkpieceGrid;
    gPreviousToolPosition = ToVec3(move.transformedStart);
    gToolPosition = ToVec3(move.transformedEnd);
    if (run.pumpDuringWork) PumpMessagesSlowly();
    if (SweepMove(g.heights, g.attributes, g.lineNumbers, g.nx, g.ny, g.lastCol, g.lastRow, g.pitch,
                  run.runMode) == kSweepStepInstead)
        return 0;
    ++gRunCounters.sweeps;
    if (PositionInterferes()) {
        run.cutSoundState = 4;
        ++gRunCounters.interferences;
    } else {
        UpdateSoundState(move.motion);
    }
    if (run.runMode != 2) {
        *end = FinishMoveChecks();
        return 1;
    }
    RedrawPosition();
    *end = BlockEnd::end;
    if (run.cutSoundState == 4 && EvaluateStopChecks()) return 1;
    if (EscapeRequested(window)) {
        AbortRun();
        return 1;
    }
    if (gInterferenceStopFlags.state != kStopNone) WriteInterferenceEntry();
    *end = BlockEnd::next;
    return 1;
}

// A line, rapid, arc or NURBS move of modes 1-3.
BlockEnd CutMove(WindowHandle window) {
    CurrentMove& move = gCurrentMove;
    RunState& run = gRunState;
    const NcModalState& modal = gNcModalState;
    const SlotTriple& from = move.transformedStart;
    const SlotTriple& to = move.transformedEnd;
    SlotTriple delta{};
    for (size_t k = 0; k < 3; ++k)
        delta[k] = to[k] - from[k];
    const int motion = move.motion;
    const bool arc = IsArc(motion);

    if (run.runMode <= 2 && gIniSettings.pathStart) DrawMovePath();
    gPeakFilterWeighting.on = 0;
    if (motion == kMoveNurbs) return CutNurbsMove(window);
    if (motion > kMoveArcCcw) {
        if (gInterferenceStopFlags.state != kStopNone) WriteInterferenceEntry();
        return BlockEnd::next;
    }
    if (gIniSettings.ignoreG00 && motion == kMoveRapid) return BlockEnd::next;

    // Air moves: up along Z only, or start and end above the stock top
    // (a move down along Z too).
    if (run.zOnlyMove && delta[2] > 0.0) return AirMove();
    const bool scribing = gActiveTool.tool.type == kToolScribingType;
    if ((!arc || std::abs(move.planeCode) == 17) && !scribing &&
        TipHeight(from) > gWorkpieceGrid.topZ && TipHeight(to) > gWorkpieceGrid.topZ)
        return AirMove();

    // The step count: no step longer than the move pitch.
    const int p = move.planeAxis1, q = move.planeAxis2, w = move.toolAxis;
    if (p < 0 || p > 2 || q < 0 || q > 2 || w < 0 || w > 2) return BlockEnd::next;
    const bool rotated = modal.rotationState == 2;
    double length = 0.0;
    if (!arc) {
        length = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
    } else {
        const double along = rotated ? move.helixHeight : delta[size_t(w)];
        length = std::sqrt(move.arcLength * move.arcLength + along * along);
    }
    if (length < gControllerSettings.unitTolerance) return BlockEnd::next;
    const RunPolicy& policy = ActiveRunPolicy();
    if (policy.panesEveryMove && run.runMode == 2) DrawPositionPanes(1);
    if (policy.sweepMoves && SweepChosen(move, delta, rotated)) {
        BlockEnd end = BlockEnd::next;
        if (SweepWholeMove(window, &end)) return end;
    }
    const double pitch = gIniSettings.movePitch;
    const double quotient =
        policy.roundedStepCount ? std::floor(length / pitch + 0.99) : std::ceil(length / pitch);
    if (!(quotient < kMaxStepsPerMove)) {
        char word[128];
        std::snprintf(word, sizeof word, "PITCH(MOVE) %g needs %.3g steps, more than %.0f", pitch,
                      quotient, kMaxStepsPerMove);
        SetNcWordRangeError(word);
        run.abortRun = 1;
        return BlockEnd::end;
    }
    int n = std::max(1, int(quotient));
    if (policy.roundedStepCount && run.zOnlyMove) n = 1; // a plunge is cut at its end
    if (!policy.roundedStepCount && scribing && gActiveTool.tool.diameter > 0.0f) {
        const double scribed = 2.0 * length / gActiveTool.tool.diameter + 0.99;
        if (scribed < kMaxStepsPerMove) n = std::max(n, int(scribed));
    }
    gStepMeasure.stepLength = length / n;

    // The step vector: lines per axis; arcs keep the in-plane values of the
    // last line and step along the normal axis in single precision.
    double* vector = gRunLoop.stepVector;
    double angleStep = 0.0, normalStep = 0.0;
    if (!arc) {
        for (size_t k = 0; k < 3; ++k)
            vector[k] = delta[k] / n;
        if (policy.singlePrecisionNormal) vector[w] = double(float(delta[size_t(w)] / n));
    } else {
        angleStep = move.sweep / n;
        if (motion == kMoveArcCw) angleStep = -angleStep;
        normalStep = double(float(delta[size_t(w)] / n));
        vector[w] = normalStep;
    }

    // The peak filter of a one-step move much shorter than the pitch.
    if (policy.measures && n == 1 && !run.zOnlyMove && gIniSettings.peakFilter &&
        gActiveTool.tool.type != kToolTypeNoPeakFilter &&
        gStepMeasure.stepLength < 0.2 * gWorkpieceGrid.pitch) {
        const double d = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1]);
        gPeakFilterWeighting.on = 1;
        gPeakFilterWeighting.depthThreshold = 5.0 * gStepMeasure.stepLength;
        gPeakFilterWeighting.edgeDistance = d;
        gPeakFilterWeighting.factor = d * d / gWorkpieceGrid.cellArea;
    }

    // The steps.
    const SlotTriple& c = move.transformedCentre;
    const SlotTriple& u = move.startUnit;
    for (int k = 1; k <= n; ++k) {
        gPreviousToolPosition = k == 1 ? ToVec3(from) : gToolPosition;
        SlotTriple at = to;
        if (k < n && !arc) {
            for (size_t a = 0; a < 3; ++a)
                at[a] = from[a] + k * vector[a];
        } else if (k < n && !rotated) {
            ArcStepPoint(move, k, n, angleStep, normalStep, at);
        } else if (k < n) {
            const double angle = k * angleStep;
            const double h = k * move.helixHeight / n;
            ComputeCirclePoint(c.data(), u.data(), move.tangent.data(), move.normal.data(),
                               ArcStepRadius(move, k, n), std::cos(angle), std::sin(angle), h,
                               at.data());
        }
        gToolPosition = ToVec3(at);
        const CutOutcome cut = CutHere(k, n);
        if (cut == CutOutcome::runEnds) return BlockEnd::end;
        if (run.runMode == 1) {
            if (run.cutSoundState == 1 || run.cutSoundState == 4) RedrawPosition();
        } else if (run.runMode == 2) {
            if (k == n || run.cutSoundState == 4) {
                RedrawPosition();
            } else {
                continue;
            }
        }
        // A waiting position's checks come when its batch is taken.
        if (cut != CutOutcome::queued && InterferenceEnds(k, policy.secondReport ? n : 0))
            return BlockEnd::end;
        if ((run.runMode != 3 || policy.resultModePolls) && EscapeRequested(window)) {
            if (CutWaitingPositions()) return BlockEnd::end;
            AbortRun();
            return BlockEnd::end;
        }
    }
    // Positions that may hit wait no longer than their move.
    if (HitsPossible() && CutWaitingPositions()) return BlockEnd::end;
    return FinishMoveChecks();
}

// --- Blocks -------------------------------------------------------------------

// The stop requests before a block; they raise stopAtNextBlock, or abortRun
// when the instances end together. Returns 1 when the run must end.
int RaiseStopRequests(WindowHandle window) {
    RunState& run = gRunState;
    const bool quiet = run.optimizing || gRunLog.openForRun;
    const std::vector<int>& waitCodes = gControllerSettings.waitCodes;
    if (KeyDownInFront(window, gIniSettings.stopKey) && !run.noDisplay && !gRunLog.openForRun &&
        run.syncMode == 0) {
        run.stopAtNextBlock = 1;
    } else if (gRadiusOffsetAlarm && gControllerSettings.radiusCheckStop) {
        if (!quiet) {
            gWatchPointCut = 0;
            run.stopAtNextBlock = 1;
        }
    } else if (gInterferenceStopFlags.state != kStopNone) {
        if (!quiet) {
            gWatchPointCut = 0;
            run.stopAtNextBlock = 1;
        }
    } else if (gWatchPointCut) {
        gWatchPointCut = 0;
        run.stopAtNextBlock = 1;
    } else if (!waitCodes.empty() && !quiet && !gRunLoop.unattended) {
        // A wait file waits for an outside party, which an unattended run
        // cannot leave the batch for.
        const int m = gNcModalState.mWord;
        for (size_t i = 0; i < waitCodes.size(); ++i) {
            if (waitCodes[i] != m) continue;
            if (CreateWaitFile(int(i)) == 1) {
                run.waitIndex = int(i);
                run.waitActive = 1;
                run.stopAtNextBlock = 1;
            }
            break;
        }
    }
    if (run.syncMode == 1) {
        const int barrier = PassSyncBarrier();
        if (barrier == kSyncBarrierHold) run.stopAtNextBlock = 1;
        if (barrier == kSyncBarrierAbort) {
            AbortRun();
            return 1;
        }
    } else if (run.syncMode == 2 && !run.optimizing) {
        if (PublishSyncPosition() == 1) {
            run.waitActive = 1;
            run.stopAtNextBlock = 1;
        }
    }
    return 0;
}

// A stop in a run nobody can resume: logged, the reasons cleared as GO
// clears them, and the run goes on.
void PassStop() {
    ++gRunCounters.stops;
    ++gRunCounters.passedStops;
    gInterferenceStopFlags = InterferenceStopFlags{};
    gRadiusOffsetAlarm = 0;
    const int line = gNcReaderState.mainLine;
    const bool english = gRunState.englishMode != 0;
    char text[160];
    std::snprintf(text, sizeof text,
                  english ? " - Stop at line %d passed (unattended run)."
                          : " - 無人運転のため%d行目の停止を通過しました。",
                  line);
    if (gRunLog.file != nullptr) {
        std::fputs(text, gRunLog.file);
    } else {
        std::fprintf(stderr, "velmor:%s\n", text);
    }
}

// Steps 13-27 of one block after the stop requests. The resumed block enters
// with the held line already taken.
BlockEnd RunBlock(WindowHandle window, bool resumed) {
    RunState& run = gRunState;
    NcModalState& modal = gNcModalState;
    CurrentMove& move = gCurrentMove;

    if (!resumed) {
        const bool test =
            !run.optimizing && (run.stopAtNextBlock || (run.stopMode != 0 && !PendingSubMoves()));
        if (test && !(gControllerSettings.preRead != 0 && IsStopTestDeferred() == 1)) {
            if (!ReadNcLine()) {
                if (gNcErrorCode > 0) {
                    run.abortRun = 1;
                    return BlockEnd::end;
                }
                return BlockEnd::next;
            }
            run.runPaused = 1;
            if (TestStopAtCurrentLine()) {
                if (!gRunLoop.unattended) {
                    ++gRunCounters.stops;
                    return BlockEnd::pause;
                }
                PassStop();
            }
        }
        NextMove();
    }
    if (run.runMode == 1 || run.runMode == 2) {
        SetNcPaneReadLine();
        DrawNcLinePanes();
    }

    // Block filters.
    if (gNcErrorCode > 0) {
        run.abortRun = 1;
        return BlockEnd::end;
    }
    if (modal.endState >= 2 && move.produced == 0) return BlockEnd::next;
    ClearDirectionSummary();
    if (modal.startCodeState == 0 || gLineConsumed) return BlockEnd::next;
    if (gControllerSettings.preRead != 0 && IsMoveHeldByLookahead() == 1) return BlockEnd::next;

    if (modal.modalTool != 0) {
        CutWaitingPositions();
        ChangeTool(window);
    }

    // Blocks that do not move the tool.
    if (modal.gWord == 92 ||
        (!run.fastRun && run.startBlockPending && gReaderPluginIndex >= 0 &&
         gPluginTables.reader[gReaderPluginIndex].VLREADSTARTPOINT != nullptr)) {
        run.startBlockPending = 0;
        if (run.optimizing) WriteOptimizedG92();
        return BlockEnd::next;
    }
    if (modal.gWord == 68) return BlockEnd::next;
    if (modal.rotationState == 2 &&
        (((move.motion == kMoveRapid || move.motion == kMoveLine) && move.produced == 0) ||
         (IsArc(move.motion) && move.arcLength == 0.0)))
        return BlockEnd::next;

    // Move set-up; a G49 kept by G49MODE KEEP still moves its block with the
    // offset it cancelled.
    TransformCurrentMove();
    if (modal.g49Pending == 1 && gLengthOffsetKept != 0.0) {
        const size_t slot = size_t(LengthOffsetSlot());
        move.end[slot] += gLengthOffsetKept;
        move.transformedEnd[slot] += gLengthOffsetKept;
        gLengthOffsetKept = 0.0;
    } else if (modal.g49Pending == 2) {
        modal.g49Pending = 0;
    }
    if (gIniSettings.progressBar && gNcReaderState.level == 0) UpdateRunProgress();
    if (run.pumpDuringWork) PumpMessagesSlowly();

    // The block's T, M and S words in the optimised program.
    if (run.optimizing && gIniSettings.optNc > 0 &&
        (modal.mWord >= 0 || modal.sWord != 0 || modal.toolCall > 0)) {
        FlushOptimizedBlock();
        WriteOptimizedBlockWords(modal.toolCall, modal.mWord, modal.sWord);
    }

    // Zero moves.
    SlotTriple delta{};
    for (size_t k = 0; k < 3; ++k)
        delta[k] = move.transformedEnd[k] - move.transformedStart[k];
    const bool straight = move.motion == kMoveRapid || move.motion == kMoveLine;
    const bool still = delta[0] == 0.0 && delta[1] == 0.0 && delta[2] == 0.0;
    if (straight && still && !modal.machineCoordinates && gReferenceReturn.phase != 2) {
        DrawToolAt(ToVec3(move.transformedEnd));
        return BlockEnd::next;
    }
    run.zOnlyMove = straight && delta[0] == 0.0 && delta[1] == 0.0 && delta[2] != 0.0;
    if (IsArc(move.motion) && move.arcLength == 0.0) return BlockEnd::next;

    // The tool goes to the end of the move.
    gToolPosition = ToVec3(move.transformedEnd);
    run.toolMoved = 1;
    ++gRunCounters.moves;
    if (gRunHooks.onMove != nullptr) gRunHooks.onMove(gRunHooks.context);
    if (gNcErrorCode > 0) {
        run.abortRun = 1;
        return BlockEnd::end;
    }
    if (run.runMode >= 4 || gRunHooks.followOnly) {
        if (run.runMode >= 4) DrawMovePath();
        if (move.motion == kMoveNurbs) move.motion = kMoveRapid;
        return BlockEnd::next;
    }
    if (run.runMode == 3 && gIniSettings.pathResult) DrawMovePath();
    if (RefuseScribingWithoutReference()) {
        AbortRun();
        return BlockEnd::end;
    }
    const BlockEnd end = CutMove(window);
    // An abort inside the move keeps the tool where it stopped.
    if (end != BlockEnd::end) gToolPosition = ToVec3(move.transformedEnd);
    return end;
}

// The block loop from the current block until the run pauses or ends.
intptr_t RunBlocks(WindowHandle window) {
    RunState& run = gRunState;
    bool resumed = run.runPaused != 0;
    if (resumed) {
        run.runMode = RunModeOfCommand(gRunLoop.command);
        if (run.syncMode == 0) EnableMenusAfterRun();
        NextMove();
        if (run.syncMode == 0) ComposeWindowTitle(window);
    }
    while (gNcModalState.endState < 2) {
        if (!resumed) {
            if ((run.runMode >= 3 && EscapeRequested(window))) {
                AbortRun();
                break;
            }
            if (run.runMode <= 3 && KeyDownInFront(window, kKeyTab)) RedrawWholeView();
            if (gIniSettings.syncDisplay > 0 && run.runMode < 3 &&
                ++run.syncDisplayCounter >= gIniSettings.syncDisplay) {
                run.syncDisplayCounter = 0;
                RedrawWholeView();
            }
            if (RaiseStopRequests(window)) break;
        }
        const BlockEnd end = RunBlock(window, resumed);
        resumed = false;
        if (end == BlockEnd::pause) return PauseRun(window);
        if (end == BlockEnd::end) {
            if (!run.abortRun && gNcErrorCode <= 0) gRunLoop.interferenceEnded = 1;
            break;
        }
    }
    return FinishRun(window);
}

// The move pitch must split a move into a finite number of steps.
bool MovePitchUsable() {
    const double pitch = gIniSettings.movePitch;
    return pitch > 0.0 && std::isfinite(pitch);
}

// Run start: the checks, the log, the mode, the files, the interpreter.
// Returns 1 when the run starts; else 0 (the user cancelled) or the
// command's answer, kCommandFailed or kNotActive, with its reason.
intptr_t StartRun(WindowHandle window, int command) {
    RunState& run = gRunState;
    gRunRefusal = RunRefusal{};
    if (!MovePitchUsable()) {
        ShowTopmostMessage("移動ピッチ PITCH(MOVE) が0以下です", "PITCH(MOVE) must be above 0.",
                           "PITCH(MOVE)", kMessageBoxOk | kMessageBoxIconError);
        return NoteCommandFailure(kCommandFailed, "PITCH(MOVE) must be above 0.",
                                  "移動ピッチ PITCH(MOVE) が0以下です。");
    }
    // The optimisation dialog is asked before anything of the run is opened.
    if (command == kCmdOptimisingRun && !run.noDisplay) {
        if (ShowOptimizeNcDialog(window) != 1) return 0;
        if (gMainWindowServices.setWaitCursor) gMainWindowServices.setWaitCursor();
    }
    FILE* file = nullptr;
    if (gReaderPluginIndex < 0) {
        file = OpenStream(gNcProgramPath.c_str(), "rb");
        if (file == nullptr) {
            ShowTopmostMessage("NCデータが存在しません", "The NC data does not exist.",
                               gNcProgramPath.c_str(), kMessageBoxOk | kMessageBoxTopmost);
            return NoteCommandFailure(kCommandFailed, "The NC data does not exist.",
                                      "NCデータが存在しません。");
        }
    }

    run.shiftAtRunStart = IsKeyDown(kKeyShift);
    // A press of the run's keys from before the run does not stop it: the
    // reading clears what was kept of it.
    for (int key : {gIniSettings.escapeKey, gIniSettings.stopKey, kKeyTab})
        GetKeyStateBits(key);
    if (gMainWindowServices.restoreCursorAndKillTimer)
        gMainWindowServices.restoreCursorAndKillTimer(window, gMainWindowTimers.spinTimerId);
    gRunLoop.unattended = run.batchLevel >= 1 ? 1 : 0;
    if (run.batchLevel > 4) {
        OpenRunLog();
        WriteLogStamp(gNcProgramPath.c_str());
        gRunLog.openForRun = 1;
    } else {
        gRunLog.openForRun = 0;
    }
    run.batchLevel = -1;
    run.optimizing = 0;
    run.overloadFlag = 0;
    run.stopAtNextBlock = 0;
    run.abortRun = 0;
    gRunLoop.interferenceEnded = 0;
    gRunCounters = RunCounters{};
    PrepareRunReports();
    ComputeClearanceMargins();
    run.cutSoundState = 1;

    // The mode.
    const int mode = RunModeOfCommand(command);
    if (command == kCmdOptimisingRun) {
        if (gIniSettings.progressBar)
            OpenRunProgress(uintptr_t(window), gNcProgramPath.c_str(), "最適化中", "Optimizing");
        run.startBlockPending = 1;
        SaveUndoState();
        run.runMode = 3;
        run.optimizing = 1;
        ComputeClearanceMargins();
    } else {
        if (gIniSettings.progressBar) {
            const RunPolicy& policy = ActiveRunPolicy();
            if (mode <= 3)
                OpenRunProgress(uintptr_t(window), gNcProgramPath.c_str(), policy.progressJapanese,
                                policy.progressEnglish);
            else
                OpenRunProgress(uintptr_t(window), gNcProgramPath.c_str(), "工具先端パス表示",
                                "Drawing Path");
        }
        if (mode <= 3) SaveUndoState();
        run.runMode = mode;
    }
    // Without undo copies the scribing tool's start surface is kept here
    // (memory short: the first scribing move refuses the run).
    KeepScribeReference();

    const bool measures = ActiveRunPolicy().measures != 0;
    if (measures && RequiredDimensionsComputed() && run.runMode < 4) OpenRequiredDimensionFile();

    // Interpreter and engine; the fast run cuts on this thread alone.
    if (measures && gControllerSettings.runTypeMemory) LoadNcProgram();
    ResetNcState();
    if (measures && gIniSettings.cutWorkers > 0) StartCutWorkers();
    if (gIniSettings.syncDisplay > 0) run.syncDisplayCounter = 0;
    PrepareSyncAtRunStart();

    // Outputs and the NC source.
    if (run.optimizing) OpenOptimizedOutputs();
    if (measures) OpenLimitReport(gActiveTool.toolNumber);
    if (gReaderPluginIndex >= 0)
        ReadToolFromReaderPlugin();
    else
        gNcReaderState.ncFile = file;
    return 1;
}

} // namespace

int RunModeOfCommand(int command) {
    switch (command) {
    case kCmdRealMachining:
        return 1;
    case kCmdSkipMachining:
    case kCmdFastSkipMachining:
        return 2;
    case kCmdMachineAndShow:
    case kCmdOptimisingRun:
    case kCmdFastMachineAndShow:
        return 3;
    case kCmdToolTipPath:
        return 4;
    case kCmdControlPointPath:
        return 5;
    default:
        return 0;
    }
}

int IsFastRunCommand(int command) {
    return command == kCmdFastSkipMachining || command == kCmdFastMachineAndShow ? 1 : 0;
}

const RunPolicy& ActiveRunPolicy() {
    return gRunState.fastRun ? kFastRunPolicy : kNormalRunPolicy;
}

int ResumeCommandOfRun() {
    return (gRunState.fastRun ? kCmdOptimizeDrawing : kCmdVerifyReport) + gRunState.runMode;
}

int CutWaitingPositions() {
    if (LaunchWaitingPositions()) return 1;
    return TakeLaunchedPositions();
}

intptr_t OnRunCommand(WindowHandle window, int command) {
    RunState& run = gRunState;
    WorkpieceGrid& g = gWorkpieceGrid;
    if (RunModeOfCommand(command) == 0) return 0;
    if (g.surfaceState == 0 || g.heights == nullptr) return 0;
    // A paused run goes on only with the engine it was started with.
    const int fast = IsFastRunCommand(command);
    if (run.runPaused && fast != (run.fastRun ? 1 : 0))
        return NoteCommandFailure(
            kCommandFailed, "The paused run goes on only with the engine it was started with.",
            "中断中の加工は開始した時の加工方式でのみ再開できます。");
    if (fast) run.fastRun = 1;
    BindCutGrid(g.heights, g.attributes, g.lineNumbers, g.nx, g.ny, g.lastCol, g.lastRow,
                g.cellArea);
    // The fast run's clearance margins are 0.
    if (fast) ComputeClearanceMargins();
    if (gMainWindowServices.setWaitCursor) gMainWindowServices.setWaitCursor();
    gRunLoop.command = command;
    if (!run.runPaused) {
        const intptr_t started = StartRun(window, command);
        if (started != 1) {
            if (gMainWindowServices.setModeCursor) gMainWindowServices.setModeCursor();
            if (fast) {
                run.fastRun = 0;
                ComputeClearanceMargins();
            }
            return started;
        }
        if (!run.noDisplay && run.syncMode == 0) {
            SetForegroundWindowRecord(window);
            SetFocusRecord(window);
        }
    } else {
        // Resumed by a run command while timer 5 still runs.
        if (run.runTimerId != 0) {
            KillTimerRecord(window, kRunTimer);
            run.runTimerId = 0;
        }
        run.waitActive = 0;
        KeepEditorOnLine(gNcReaderState.paneLine, 1, 1);
    }
    BeginViewDraw(uintptr_t(window));
    for (double& v : gRunLoop.stepVector)
        v = 0.0;
    if (!run.runPaused && gNcModalState.endState >= 2) return FinishRun(window);
    const intptr_t answer = RunBlocks(window);
    // A run stopped for a stage or a tool that is not built did not do its work.
    if (!run.runPaused && !gRunRefusal.english.empty()) return AnswerRefused(kNotActive);
    return answer;
}

void ResetRunController() {
    gRunRefusal = RunRefusal{};
    DropWaitingPositions();
    gRunLoop = RunLoopState{};
    gRunCounters = RunCounters{};
    gRunHooks = RunHooks{};
}
