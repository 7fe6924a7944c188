// The simulator plug-in run (commands 32941-32943): the interpreter's moves
// go to the plug-in of the slot, which cuts the grid it was handed, instead
// of to the built-in cutters. No stop modes, pause, key polling, sounds or
// interference checks: the run goes from the first block to the end, an
// interpreter error, or a plug-in status of 0 or below. It is refused while
// another run is paused, since its interpreter state is that run's.
#include "shell/simulator_run.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/active_tool.h"
#include "engine/cutter.h"
#include "engine/interference_checks.h"
#include "engine/plugin_tools.h"
#include "nc/alarms.h"
#include "nc/block_interpreter.h"
#include "nc/coordinate_transforms.h"
#include "nc/move_generator.h"
#include "nc/nc_handover.h"
#include "nc/nc_reader.h"
#include "nc/nc_records.h"
#include "nc/nurbs_moves.h"
#include "platform/message_box.h"
#include "platform/ui.h"
#include "plugins/plugin_host.h"
#include "resources/resource_ids.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "settings/tool_table.h"
#include "shell/command_dispatch.h"
#include "shell/main_window.h"
#include "workpiece/display_services.h"
#include "workpiece/nc_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

constexpr double kWholeMoveDistance = 0.1; // a line moving more in X or Y goes whole
constexpr double kMaxSimulatorSteps = 1e9;
// NC errors are shown above this base, plug-in alarms without it: NC error 7 becomes alarm 107,
// while a plug-in status of -7 is shown as alarm 7.
constexpr int kNcAlarmBase = 100;

// The path kinds the plug-in takes whole (VLSIMPATHTYPE).
struct SimulatorPathTypes {
    // The flags start at 1, so a plug-in without VLSIMPATHTYPE gets arcs and helices whole.
    // PassMove tests for exactly 1; another value counts as a refusal.
    int32_t acceptsArcs = 1;
    int32_t acceptsArcsOutsideXY = 1;
    int32_t acceptsHelices = 1;
};

// The run being made: its plug-in and what it accepts.
struct SimulatorRun {
    // Points into gPluginTables and owns nothing. The helpers below use it without a null check,
    // so OnSimulatorRunCommand must set it before calling them.
    SimulatorPlugin* plugin = nullptr;
    SimulatorPathTypes paths;
    char extra[kVlExtraSize] = {}; // the reader's extra block: passed on unread
};

SimulatorRun gSimulatorRun;

intptr_t Fail(const char* english, const char* japanese) {
    return NoteCommandFailure(kCommandFailed, english, japanese);
}

Vec3 ToVec3(const SlotTriple& t) {
    return Vec3{t[0], t[1], t[2]};
}

// The active tool, its length and its arbor to the plug-in.
void HandOverTool(bool derive) {
    // The three exports are optional and tested one by one. They get the addresses of the active
    // tool's own fields, so a value the plug-in writes there stays in gActiveTool.
    SimulatorPlugin& p = *gSimulatorRun.plugin;
    ActiveTool& at = gActiveTool;
    PluginToolValues& v = gPluginToolValues;
    if (p.VLSIMGETTOOL) {
        ToolRecord& t = at.tool;
        ToolToPluginValues(t, &v.typeCode, v.cornerValues, v.neckValues, v.widthValues);
        // Passed as a copy, so at.penIndex keeps its value whatever the plug-in does with the
        // pointer.
        int32_t pen = at.penIndex;
        p.VLSIMGETTOOL(&v.typeCode, &t.diameter, v.cornerValues, &t.cornerOffset, &t.cornerRadius2,
                       &t.taperAngle, v.neckValues, v.widthValues, &t.fluteLength, &at.lengthShift,
                       &pen);
    }
    // Runs after VLSIMGETTOOL has had the record's fields, so the shape is derived from them as
    // that call left them. The start of the run asks for this step; a tool change does not.
    if (derive) DeriveToolShape(&at.tool);
    if (p.VLSIMGETTOOLLEN) {
        ToolLengthRecord& l = at.length;
        ToolLengthToPluginValues(l, v.lengthValues);
        p.VLSIMGETTOOLLEN(&l.kind, &l.values[0], &l.values[1], &l.values[2], v.lengthValues);
    }
    if (p.VLSIMGETARBOR) {
        ArborRecord& a = at.arbor;
        p.VLSIMGETARBOR(&a.defined, &a.kind, &a.count, a.diameters, a.lengths, a.taperFlags);
    }
}

// A block's tool change: the tool it loads is made active and handed over.
void ChangeSimulatorTool(WindowHandle window) {
    const ToolChangeRequest request = ResolveToolChange();
    // No tool to load: the active tool stays and the plug-in is not told anything.
    if (request.loadTool <= 0) return;
    SetActiveToolNumber(request.loadTool);
    gPanelToolNumber = request.loadTool;
    ActivateTool(request.loadTool, 1, 0.0);
    ActivateTool(request.loadTool, 0, gWorkpieceGrid.pitch);
    ComputeClearanceMargins();
    // Comes after both activations because it reads gActiveTool; any earlier and the plug-in could
    // be given the previous tool.
    HandOverTool(false);
    if (!gRunState.noDisplay) {
        if (gMainWindowServices.projectGrid) gMainWindowServices.projectGrid();
        InvalidateWindowRect(window, nullptr, 0);
        if (gMainWindowHandles.toolPanel != 0)
            SendMessageTo(WindowHandle(gMainWindowHandles.toolPanel), Message::paint, 0, 0);
        SetFocusRecord(window);
    }
}

// One call of VLSIMCUTWORK; returns the plug-in's status.
int32_t CutWork(int32_t motion, const SlotTriple& start, const SlotTriple& end) {
    // The numbers go out as local copies, so the plug-in cannot alter gCurrentMove through the
    // pointers. The centre and plane are sent for straight moves too.
    CurrentMove& move = gCurrentMove;
    int32_t line = gNcReaderState.executedBlock;
    int32_t plane = move.planeCode;
    double feed = move.feed;
    double from[3] = {start[0], start[1], start[2]};
    double to[3] = {end[0], end[1], end[2]};
    double centre[3] = {move.transformedCentre[0], move.transformedCentre[1],
                        move.transformedCentre[2]};
    // Set to 1 beforehand, so a plug-in that leaves the status alone lets the run go on. Callers
    // stop below 1: 0 ends the run quietly, a negative value is an alarm number with its sign
    // turned.
    gPluginStatus = 1;
    gSimulatorRun.plugin->VLSIMCUTWORK(&line, &motion, from, to, centre, &plane, &feed,
                                       gSimulatorRun.extra, &gPluginStatus);
    return gPluginStatus;
}

// The current move to the plug-in, whole or in steps of the move pitch.
// Returns false when the plug-in's status ends the run.
bool PassMove() {
    CurrentMove& move = gCurrentMove;
    const SlotTriple& from = move.transformedStart;
    const SlotTriple& to = move.transformedEnd;
    const bool arc = IsArcMotion(move.motion);
    SlotTriple delta{};
    for (size_t k = 0; k < 3; ++k)
        delta[k] = to[k] - from[k];
    const int p = move.planeAxis1, q = move.planeAxis2, w = move.toolAxis;
    // The axes index three-element triples below. A move with an axis outside 0 to 2 is skipped,
    // and true keeps the run going.
    if (p < 0 || p > 2 || q < 0 || q > 2 || w < 0 || w > 2) return true;
    const bool zOnly = !arc && delta[0] == 0.0 && delta[1] == 0.0;
    double length = 0.0;
    if (!arc)
        length = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
    else
        length = std::sqrt(move.arcLength * move.arcLength + delta[size_t(w)] * delta[size_t(w)]);
    // Also keeps moves of almost no length from the plug-in; skipping one is not a reason to stop,
    // hence true.
    if (length < gControllerSettings.unitTolerance) return true;

    // Whole moves.
    const SimulatorPathTypes& paths = gSimulatorRun.paths;
    // X and Y are tested separately, and Z does not count: a line of X 5 goes whole, while X 0.05,
    // Y 0.08, Z -10 goes on to the steps below.
    if (!arc &&
        (std::fabs(delta[0]) > kWholeMoveDistance || std::fabs(delta[1]) > kWholeMoveDistance))
        return CutWork(move.motion, from, to) >= 1;
    // The conditions add up: an arc in plane 17 without a rise needs the first flag, one in
    // another plane also the second, and one that moves along the tool axis also the third. An arc
    // that fails is cut into straight steps below.
    if (arc && paths.acceptsArcs == 1 &&
        (std::abs(move.planeCode) == 17 || paths.acceptsArcsOutsideXY == 1) &&
        (delta[size_t(w)] == 0.0 || paths.acceptsHelices == 1)) {
        gPreviousToolPosition = ToVec3(from);
        gToolPosition = ToVec3(to);
        return CutWork(move.motion, from, to) >= 1;
    }

    // Steps, each passed as a straight move.
    const double quotient = std::floor(length / gIniSettings.movePitch + 0.99);
    // Compared as a double first, because converting a value too large for int is undefined.
    int n = quotient < kMaxSimulatorSteps ? int(quotient) : int(kMaxSimulatorSteps);
    // Length 0.001 at pitch 0.2 gives floor(0.995) = 0, which would divide by zero below. A move
    // purely in Z is one step whatever its length.
    if (n < 1 || zOnly) n = 1;
    gStepMeasure.stepLength = length / n;
    // The steps are rounded to single precision. Points are computed from the start as from + k *
    // step, so the rounding is multiplied by k but not added up point by point.
    double lineStep[3] = {double(float(delta[0] / n)), double(float(delta[1] / n)),
                          double(float(delta[2] / n))};
    // Clockwise arcs turn the sign: a sweep of 1.2 in 4 steps gives -0.3 a step clockwise and 0.3
    // the other way.
    const double angleStep = arc ? (move.motion == kMoveArcCw ? -move.sweep : move.sweep) / n : 0.0;
    const double normalStep = double(float(delta[size_t(w)] / n));
    for (int k = 1; k <= n; ++k) {
        // Each later step starts where the one before ended, so the straight pieces join without
        // gaps.
        gPreviousToolPosition = k == 1 ? ToVec3(from) : gToolPosition;
        // The last step keeps this value and lands exactly on the move's end, free of the rounding
        // in the steps.
        SlotTriple at = to;
        if (k < n && !arc) {
            for (size_t a = 0; a < 3; ++a)
                at[a] = from[a] + k * lineStep[a];
        } else if (k < n) {
            ArcStepPoint(move, k, n, angleStep, normalStep, at);
        }
        gToolPosition = ToVec3(at);
        // X and Y are counted from the grid's origin, Z is left as it is: X 130 with the origin at
        // 100 gives 30.
        gCutPosition =
            Vec3{at[0] - gWorkpieceGrid.origin.x, at[1] - gWorkpieceGrid.origin.y, at[2]};
        const SlotTriple previous{gPreviousToolPosition.x, gPreviousToolPosition.y,
                                  gPreviousToolPosition.z};
        // Steps of an arc are sent as lines too, since the plug-in refused the arc itself. A
        // status below 1 drops the remaining steps.
        if (CutWork(kMoveLine, previous, at) < 1) return false;
    }
    return true;
}

// A NURBS move to the plug-in as straight steps through the curve's step
// points. Returns false when the plug-in's status ends the run.
bool PassNurbsMove() {
    CurrentMove& move = gCurrentMove;
    const SlotTriple curveStart = move.transformedStart;
    // The loop takes each step's start from transformedEnd, so it has to hold the curve's start
    // before the first step.
    move.transformedEnd = curveStart;
    NurbsStepCursor cursor;
    StartNurbsSteps(cursor);
    SlotTriple point{};
    while (NextNurbsStepPoint(cursor, point) != 0) {
        // A copy, not a reference: TransformCurrentMove overwrites transformedEnd, and a reference
        // would make the step's start equal its end.
        const SlotTriple from = move.transformedEnd;
        gPreviousToolPosition = ToVec3(from);
        // The curve point takes the place of the block's end, so it passes through the same
        // transform as the end of an ordinary move.
        move.end = point;
        TransformCurrentMove();
        const SlotTriple& to = move.transformedEnd;
        gToolPosition = ToVec3(to);
        gCutPosition =
            Vec3{to[0] - gWorkpieceGrid.origin.x, to[1] - gWorkpieceGrid.origin.y, to[2]};
        gStepMeasure.stepLength = NurbsStepLength(from, to);
        if (CutWork(kMoveLine, from, to) < 1) return false;
    }
    return true;
}

// The block loop: every block of the program until the end, an error or a
// status that stops the run.
void RunSimulatorBlocks() {
    NcModalState& modal = gNcModalState;
    CurrentMove& move = gCurrentMove;
    WindowHandle window = WindowHandle(gMainWindowHandles.mainWindow);
    while (modal.endState < 2) {
        NextMove();
        // No alarm is shown here; EndSimulatorRun does it from gNcErrorCode.
        if (gNcErrorCode > 0) return;
        // An ending block that still produced a move is carried on and cut; the loop condition
        // then ends the run.
        if (modal.endState >= 2 && move.produced == 0) continue;
        if (modal.startCodeState == 0 || gLineConsumed) continue;
        // Done before the block's move is passed, so the plug-in already has the new tool when it
        // cuts.
        if (modal.modalTool != 0) ChangeSimulatorTool(window);
        // A G92 block may still change the tool above, but its coordinates are not a move to cut.
        if (modal.gWord == 92) continue;
        TransformCurrentMove();
        // The kept offset goes into one move end, in both its forms, and is then zeroed so that
        // the next move is not shifted again. With 50 kept, an end at 10 becomes 60.
        if (modal.g49Pending == 1 && gLengthOffsetKept != 0.0) {
            const size_t slot = size_t(LengthOffsetSlot());
            move.end[slot] += gLengthOffsetKept;
            move.transformedEnd[slot] += gLengthOffsetKept;
            gLengthOffsetKept = 0.0;
        } else if (modal.g49Pending == 2) {
            modal.g49Pending = 0;
        }
        if (gRunState.pumpDuringWork) PumpMessagesSlowly();
        if (IsArcMotion(move.motion) && move.arcLength == 0.0) continue;
        // Set before the next test, so moves the plug-in never sees still carry the tool position
        // along.
        gToolPosition = ToVec3(move.transformedEnd);
        // Motion codes below 4 and NURBS moves reach the plug-in; the others end here.
        if (move.motion >= 4 && move.motion != kMoveNurbs) continue;
        if (!(move.motion == kMoveNurbs ? PassNurbsMove() : PassMove())) {
            // Status -12 shows alarm 12. Status 0 shows none and, without an NC error, the command
            // answers 0.
            if (gPluginStatus < 0)
                ShowAlarm(uintptr_t(window), gRunLog.openForRun, gNcProgramPath.c_str(),
                          -gPluginStatus);
            return;
        }
    }
}

// The NC source of the run closed.
void CloseSimulatorSource() {
    // With a reader plug-in the source is the plug-in's own, so the built-in reader's file and
    // levels are left alone.
    if (gReaderPluginIndex >= 0 && gReaderPluginIndex < kPluginSlots) {
        ReaderPlugin& reader = gPluginTables.reader[gReaderPluginIndex];
        if (reader.VLREADCLOSE != nullptr) reader.VLREADCLOSE();
        return;
    }
    NcReaderState& reader = gNcReaderState;
    // Subprograms are unwound before the main file is closed. The break prevents an endless loop
    // when a return fails with the level still above 0.
    while (reader.level > 0)
        if (!ReturnFromSubprogram()) break;
    if (reader.ncFile != nullptr) std::fclose(reader.ncFile);
    reader.ncFile = nullptr;
}

// The end steps; returns the command's answer.
intptr_t EndSimulatorRun(WindowHandle window) {
    RunState& run = gRunState;
    NcModalState& modal = gNcModalState;
    WorkpieceGrid& g = gWorkpieceGrid;
    SimulatorPlugin& p = *gSimulatorRun.plugin;
    // Called before the heights are compared, so cells the plug-in changes while ending still
    // count.
    if (p.VLSIMEND) p.VLSIMEND();
    CloseSimulatorSource();
    // One cell that differs from cell 0 is enough: 50, 50, 49.8 sets the state at the third cell.
    // A grid all at one height keeps its state.
    for (int32_t k = 1; k < g.cellCount; ++k) {
        if (g.heights[k] != g.heights[0]) {
            g.surfaceState = 2;
            break;
        }
    }
    DrawNcLinePanes();

    const bool failed = gPluginStatus < 0 || gNcErrorCode > 0;
    if (failed) {
        // Has to come before gToolPosition is put back to the start point, or the place of the
        // failure is lost.
        RecordFailureAtToolPosition(gActiveTool.toolNumber, gInterferenceExtremes.cutKind);
        InterferenceDistances& d = gInterferenceDistances;
        d.nearestDistance = d.nearestHeight = d.farthestDistance = d.farthestHeight = 0.0;
        gToolPosition = modal.startPoint;
        gTotalWorkOffset = modal.offsetAtRunStart;
    } else if (gInterferenceExtremes.interferenceTool >= 0) {
        gInterferenceExtremes.interferenceTool = -1;
        if (!run.noDisplay && gMainWindowHandles.toolPanel != 0)
            SendMessageTo(WindowHandle(gMainWindowHandles.toolPanel), Message::paint, 0, 0);
        run.toolPanelMode = 1;
    }

    run.alarmCode = 0;
    run.runMode = 0;
    // The program ended without its start code being met. An earlier error is kept, as it is the
    // one to report.
    if (modal.startCodeState == 0 && gNcErrorCode <= 0) gNcErrorCode = kNcErrorStartCode;
    if (gNcErrorCode > 0) {
        run.cutSoundState = 0;
        run.alarmCode = kNcAlarmBase + gNcErrorCode;
        ShowAlarm(uintptr_t(window), gRunLog.openForRun, gNcProgramPath.c_str(), run.alarmCode);
    }
    // Pairs with BeginViewDraw in OnSimulatorRunCommand, which has no return between that call and
    // this function.
    EndViewDraw(uintptr_t(window));
    if (!run.noDisplay) {
        if (gMainWindowServices.projectGrid) gMainWindowServices.projectGrid();
        InvalidateWindowRect(window, nullptr, 1);
        UpdateWindowRecord(window);
    }
    if (gMainWindowServices.setModeCursor) gMainWindowServices.setModeCursor();

    // Tested first, so a plug-in alarm decides the answer even when an NC error is set as well.
    if (gPluginStatus < 0) {
        char text[96];
        std::snprintf(text, sizeof text, "The simulator plug-in stopped the run with alarm %d.",
                      -gPluginStatus);
        return Fail(text, "シミュレータプラグインが加工をアラームで止めました。");
    }
    if (gNcErrorCode > 0)
        return Fail("The NC program ended the simulator plug-in run with an alarm.",
                    "NCデータのアラームでシミュレータプラグインの加工が止まりました。");
    return 0;
}

} // namespace

intptr_t OnSimulatorRunCommand(WindowHandle window, int command) {
    RunState& run = gRunState;
    WorkpieceGrid& g = gWorkpieceGrid;
    // Command 32941 gives slot 0 and 32943 gives slot 2.
    const int slot = command - (kCmdSimulatorBase + 1);
    if (run.runPaused)
        return Fail("The simulator plug-in run is refused while a run is paused.",
                    "加工の一時停止中はシミュレータプラグインの加工はできません。");
    // 1. Nothing without a workpiece or a plug-in in the slot; the answer
    // says so (a batch that asked for the run must not count it as done).
    if (slot < 0 || slot >= kPluginSlots) return 0;
    SimulatorPlugin& p = gPluginTables.simulator[slot];
    // These two exports are called later without a test, so they are required here; the rest are
    // tested where they are called.
    if (p.library == nullptr || p.VLSIMGETWORK == nullptr || p.VLSIMCUTWORK == nullptr) {
        const std::string n = std::to_string(slot + 1);
        return NoteCommandFailure(kCommandFailed,
                                  "There is no simulator plug-in in slot " + n + ".",
                                  "スロット" + n + "のシミュレータプラグインがありません。");
    }
    if (g.surfaceState == 0 || g.heights == nullptr)
        return Fail("There is no workpiece to work on.", "被切削材がありません。");
    // Brings the path flags back to 1, so the answers of the last plug-in do not carry over to one
    // without VLSIMPATHTYPE.
    gSimulatorRun = SimulatorRun{};
    gSimulatorRun.plugin = &p;
    run.simPluginSlot = slot;

    // 2. Run log and mode.
    if (run.batchLevel > 4) {
        OpenRunLog();
        WriteLogStamp(gNcProgramPath.c_str());
        gRunLog.openForRun = 1;
    } else {
        gRunLog.openForRun = 0;
    }
    // Cleared after the test above, which needs the old level to decide on the log.
    run.batchLevel = -1;
    // Stays 3 for the whole run. A return added below must put it back to 0, as the refusals and
    // EndSimulatorRun do.
    run.runMode = 3;

    // 3.-4. Parameters and the path kinds it takes whole.
    gPluginStatus = 1;
    if (p.VLSIMPARAMETER) p.VLSIMPARAMETER(&gPluginStatus);
    if (gPluginStatus == 0) {
        run.runMode = 0;
        return Fail("The simulator plug-in declined the run.",
                    "シミュレータプラグインが加工を取りやめました。");
    }
    SimulatorPathTypes& paths = gSimulatorRun.paths;
    if (p.VLSIMPATHTYPE)
        p.VLSIMPATHTYPE(&paths.acceptsArcs, &paths.acceptsArcsOutsideXY, &paths.acceptsHelices);

    // 5.-7. The undo copy, the grid to the plug-in, its start.
    if (gMainWindowServices.restoreCursorAndKillTimer)
        gMainWindowServices.restoreCursorAndKillTimer(window, gMainWindowTimers.spinTimerId);
    // Must precede VLSIMGETWORK: the plug-in then holds the grid's own arrays and can change them
    // in place.
    SaveUndoState();
    if (gMainWindowServices.setWaitCursor) gMainWindowServices.setWaitCursor();
    // Corner, origin, pitch and cell counts go out as copies, so the plug-in cannot resize the
    // grid; heights, attributes and line numbers are the real arrays.
    double farCorner[3] = {g.gridMax[0], g.gridMax[1], g.topZ};
    double origin[3] = {g.origin.x, g.origin.y, g.origin.z};
    double pitch = g.pitch;
    int32_t nx = g.nx, ny = g.ny;
    gPluginStatus = 1;
    p.VLSIMGETWORK(farCorner, origin, &pitch, &nx, &ny, g.heights, g.attributes, g.lineNumbers,
                   &gPluginStatus);
    if (gPluginStatus == 0) {
        run.runMode = 0;
        return Fail("The simulator plug-in declined the workpiece.",
                    "シミュレータプラグインが被切削材を受け付けませんでした。");
    }
    if (p.VLSIMSTART) {
        gPluginStatus = 1;
        p.VLSIMSTART(&gPluginStatus);
        if (gPluginStatus == 0) {
            // From VLSIMSTART on, each way out calls VLSIMEND if the plug-in has it; the refusals
            // before this point do not.
            if (p.VLSIMEND) p.VLSIMEND();
            run.runMode = 0;
            return Fail("The simulator plug-in declined the run.",
                        "シミュレータプラグインが加工を取りやめました。");
        }
    }

    // 8. The tool.
    HandOverTool(true);

    // 9. The interpreter and the NC source.
    ResetNcState();
    if (gReaderPluginIndex >= 0) {
        ReadToolFromReaderPlugin();
    } else {
        // Stays open for the run and is closed by CloseSimulatorSource; binary mode leaves the
        // line ends untranslated.
        gNcReaderState.ncFile = OpenStream(gNcProgramPath.c_str(), "rb");
        if (gNcReaderState.ncFile == nullptr) {
            if (p.VLSIMEND) p.VLSIMEND();
            run.runMode = 0;
            ShowTopmostMessage("NCデータが存在しません", "The NC data does not exist.",
                               gNcProgramPath.c_str(), kMessageBoxOk | kMessageBoxTopmost);
            return Fail("The NC data does not exist.", "NCデータが存在しません。");
        }
    }

    // 10. The window, then the blocks.
    if (!run.noDisplay) {
        SetForegroundWindowRecord(window);
        SetFocusRecord(window);
    }
    BeginViewDraw(uintptr_t(window));
    // Clears what the calls above left. A program that cuts nothing would otherwise reach
    // EndSimulatorRun with an old negative status and be reported as an alarm.
    gPluginStatus = 1;
    if (gNcModalState.endState < 2) RunSimulatorBlocks();
    return EndSimulatorRun(window);
}

void ResetSimulatorRun() {
    // Forgets the plug-in without calling it; the library itself belongs to the plug-in tables.
    gSimulatorRun = SimulatorRun{};
}
