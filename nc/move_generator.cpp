// The move generator. NextMove takes the first source that has something:
// the pending lists (rapid split points, tool-axis moves, cycle steps), the
// second leg of a reference return, the end state, and then the next line,
// which is the start code, the end code, a step of the compensated path or a
// block for the interpreter. A block that moves may become a split rapid, a
// canned cycle or the first leg of a reference return.
#include "nc/move_generator.h"

#include <algorithm>
#include <cmath>

#include "engine/height_queries.h"
#include "nc/block_interpreter.h"
#include "nc/canned_cycles.h"
#include "nc/coordinate_transforms.h"
#include "nc/nc_handover.h"
#include "nc/nc_reader.h"
#include "nc/prescan.h"
#include "plugins/plugin_host.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "settings/machine_settings.h"
#include "settings/tool_table.h"
#include "workpiece/shell_services.h"

RapidSplitProfile gRapidSplitProfile;

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kSecondsPerMinute = 60.0;
// The split reads RAPID ACCELERATION as m/s^2.
// Machine accelerations are given in G; 9800 mm/s^2 per G.
constexpr double kMillimetresPerSecondSquaredPerG = 9800.0;
constexpr int kMoveToolChange = 6; // M06

bool CompensationInForce() {
    return IsOffsetPathActive() == 1;
}

// While a G52 of the block is pending, TotalWorkOffset holds the value
// before it; the last pending move switches to the value after.
void FollowLocalShift(bool queueEmpty) {
    if (!gLocalShift.set) return;
    gTotalWorkOffset = queueEmpty ? gLocalShift.offsetAfter : gLocalShift.offsetBefore;
}

void ShiftByLocalShift(SlotTriple& point) {
    const LocalShift& shift = gLocalShift;
    point[0] += shift.offsetBefore.x - shift.offsetAfter.x;
    point[1] += shift.offsetBefore.y - shift.offsetAfter.y;
    point[2] += shift.offsetBefore.z - shift.offsetAfter.z;
}

// Splits the rapid now in CurrentMove and hands out its first point; false
// when it stays one move.
bool SplitAndHandOut() {
    const CurrentMove& move = gCurrentMove;
    SplitRapidMove(gControllerSettings.g00Mode, move.start, move.end, gRapidSplitList);
    if (gRapidSplitList.count <= 0) return false;
    HandOutSplitPoint();
    return true;
}

} // namespace

// Step 3: the next point of the split rapid.
void HandOutSplitPoint() {
    RapidSplitList& list = gRapidSplitList;
    CurrentMove& move = gCurrentMove;
    move.motion = kMoveRapid;
    move.produced = 1;
    move.insertedMove = 0;
    const int count = std::min(list.count, kRapidSplitCapacity);
    ++list.next;
    if (gRapidSplitProfile.active)
        RapidSplitPoint(list.count, list.next, move.end);
    else if (list.next >= 1 && list.next <= count)
        move.end = list.points[size_t(list.next - 1)];
    if (list.next >= list.count) {
        list.count = list.next = 0;
        gRapidSplitProfile.active = 0;
    }
}

// Step 4: the next held tool-axis move.
void HandOutToolAxisMove() {
    ToolAxisQueue& queue = gToolAxisQueue;
    CurrentMove& move = gCurrentMove;
    const int count = std::min(queue.count, kToolAxisQueueCapacity);
    const ToolAxisMove entry = queue.moves[size_t(std::clamp(queue.next, 0, count - 1))];
    move.motion = entry.motion;
    move.produced = 1;
    move.insertedMove = 0;
    const bool last = queue.next >= count - 1;
    if (gLocalShift.set && last) {
        ShiftByLocalShift(move.end);
        ShiftByLocalShift(move.transformedEnd);
    }
    move.start = move.end;
    move.end[size_t(ToolAxisSlot())] = entry.end;
    ++queue.next;
    if (queue.next >= count) queue.count = queue.next = 0;
    FollowLocalShift(queue.count == 0);
}

// Step 5: the next canned-cycle or corner step; changeStart 0 for the first
// step of a cycle block, which starts where the block starts.
void HandOutCycleStep(bool changeStart) {
    CycleStepList& list = gCycleStepList;
    CurrentMove& move = gCurrentMove;
    if (CompensationInForce()) {
        move.feed = gNcModalState.modalFeed;
        move.insertedMove = 1;
    } else {
        move.insertedMove = 0;
    }
    gNcReaderState.executedBlock = CurrentBlockLine();
    const int count = std::min(list.count, kCycleStepCapacity);
    const CycleStep& entry = list.steps[size_t(std::clamp(list.next, 0, count - 1))];
    const bool last = list.next >= count - 1;
    move.motion = entry.motion;
    move.produced = 1;
    if (changeStart) move.start = move.end;
    if (gLocalShift.set && last) {
        ShiftByLocalShift(move.start);
        ShiftByLocalShift(move.transformedEnd);
    }
    move.end = entry.end;
    if (IsArcMotion(entry.motion)) {
        move.centre = list.arcCentre;
        ComputeArcGeometry(entry.motion);
    }
    ++list.next;
    if (list.next >= count) list.count = list.next = 0;
    FollowLocalShift(list.count == 0);
}

// Step 7: the second leg of a reference return.
void HandOutSecondLeg() {
    ReferenceReturn& reference = gReferenceReturn;
    CurrentMove& move = gCurrentMove;
    NcModalState& modal = gNcModalState;
    move.motion = kMoveRapid;
    SlotTriple target = move.end;
    std::array<int, 3> named = reference.intermediateGiven;
    if (reference.kind == kReferenceGo) {
        const int number = reference.pointNumber;
        const bool defined = number >= 0 && number < kReferencePointCount &&
                             gControllerSettings.referencePoints[size_t(number)].defined;
        if (!defined) {
            // No reference point of this number: back to the start of the run.
            reference.phase = 0;
            reference.kind = kReferenceNone;
            target = {modal.startPoint.x, modal.startPoint.y, modal.startPoint.z};
            if (modal.lengthSign != 0) target[size_t(LengthOffsetSlot())] -= move.lengthOffset;
        } else {
            reference.phase = 2;
            const std::array<float, 3>& point =
                gControllerSettings.referencePoints[size_t(number)].position;
            target = {double(point[0]), double(point[1]), double(point[2])};
        }
    } else {
        reference.phase = 0;
        reference.kind = kReferenceNone;
        target = reference.g29Target;
        named = reference.g29TargetGiven;
    }
    for (size_t s = 0; s < 3; ++s) {
        if (!named[s]) continue;
        move.end[s] = target[s];
        modal.programmedPosition[s] = target[s];
    }
}

// Step 13: the block just read. Returns when its first move is in CurrentMove.
void InterpretReadBlock() {
    NcModalState& modal = gNcModalState;
    CurrentMove& move = gCurrentMove;
    const int compensationBefore = gCompensationState;
    InterpretBlock();
    gNcReaderState.executedBlock = CurrentBlockLine();

    // A modal arc block runs in its programmed direction; the transform
    // exchanges it again when a mirror asks for it.
    if (gReaderPluginIndex < 0 && IsArcMotion(move.motion) && IsArcMotion(modal.lastMotionWord))
        move.motion = modal.lastMotionWord;

    const bool cycleBlock = modal.cycleCode != kNoCycle && modal.cyclePending == 1;
    // A G52 whose block leaves no pending moves: the current point keeps its
    // workpiece position in the new system at once.
    if (gLocalShift.set && !cycleBlock && !CompensationInForce()) {
        KeepCurrentPointInPlace(gLocalShift.offsetBefore, gLocalShift.offsetAfter);
        gLocalShift.set = 0;
    }

    // The rapid split.
    if (move.motion == kMoveRapid && modal.cycleCode == kNoCycle && !gPreScanRunning &&
        (!CompensationInForce() || move.radiusOffset == 0.0)) {
        if (SplitAndHandOut()) return;
    }

    // Compensation switched on by this block.
    if (compensationBefore == 0 && gCompensationState == 1 && StartOffsetPath() == 1) return;

    // A canned cycle.
    if (cycleBlock) {
        if (modal.noCycleMotion) {
            modal.noCycleMotion = 0;
            gCycleStepList.count = gCycleStepList.next = 0;
        } else {
            ExpandBlockDrillCycle();
        }
        PushMoveHistory();
        if (gCycleStepList.count > 0) {
            HandOutCycleStep(false);
            if (move.motion == kMoveRapid && !gPreScanRunning) SplitAndHandOut();
        }
        return;
    }

    // The first leg of a reference return.
    ReferenceReturn& reference = gReferenceReturn;
    if (reference.kind == kReferenceGo || reference.kind == kReferenceReturn) {
        reference.phase = 1;
        move.motion = kMoveRapid;
        for (size_t s = 0; s < 3; ++s) {
            if (reference.intermediateGiven[s]) move.end[s] = reference.intermediate[s];
        }
    }
}

namespace {

// Steps 2 to 13 of NextMove; true when the call handed out a move.
bool ProduceNextMove() {
    NcModalState& modal = gNcModalState;
    CurrentMove& move = gCurrentMove;
    ReferenceReturn& reference = gReferenceReturn;

    // 2. The block words.
    if (reference.phase == 2) reference.phase = 0;
    ResetBlockWords();
    gLineConsumed = 0;

    // 3.-5. The pending lists.
    if (gRapidSplitList.count > 0) {
        HandOutSplitPoint();
        return true;
    }
    if (gToolAxisQueue.count > 0) {
        HandOutToolAxisMove();
        return true;
    }
    if (gCycleStepList.count > 0) {
        HandOutCycleStep(true);
        return true;
    }

    // 6.-8. Nothing pending.
    move.produced = 0;
    move.insertedMove = 0;
    if (reference.phase == 1) {
        HandOutSecondLeg();
        return true;
    }
    if (modal.endState == 1) {
        modal.endState = 2;
        return false;
    }

    // 9. The next line (the cancel of a compensated path reads none).
    reference.intermediateGiven = {};
    reference.g29TargetGiven = {};
    if (!(gCompensationState == 2 && CompensationInForce())) {
        if (!ReadNcLine()) {
            // The end of the source hands out an offset element still held.
            return modal.endState != 0 && FinishOffsetPath() == 1;
        }
    }
    const char* line = gNcReaderState.lineText;
    const bool plugin = gReaderPluginIndex >= 0;

    // 10. Lines before the start code are skipped unread.
    if (modal.startCodeState == 0) {
        if (!plugin && IsEndOfRecordLine(line)) {
            modal.startCodeState = 1;
            gLineConsumed = 1;
        }
        return false;
    }

    // 11. The end code; inside a subprogram it is only consumed.
    if (!plugin && IsEndOfRecordLine(line)) {
        gLineConsumed = 1;
        if (gNcReaderState.level >= 1) return false;
        // An offset element still held goes out before the program ends.
        if (FinishOffsetPath() == 1) return true;
        modal.incremental = 0;
        modal.endState = gCycleStepList.count > 0 ? 1 : 2;
        return false;
    }

    // 12. The compensated path.
    if ((gCompensationState == 1 || gCompensationState == 2) && CompensationInForce() &&
        ContinueOffsetPath() == 1)
        return true;

    // 13. A block for the interpreter.
    InterpretReadBlock();
    return true;
}

// The ASYNC1 split: every axis at the same speed, so the axes arrive in the
// order of their distances.
void SplitSameSpeed(const SlotTriple& start, const SlotTriple& end, const SlotTriple& distance,
                    RapidSplitList& list) {
    double sorted[3] = {distance[0], distance[1], distance[2]};
    std::sort(sorted, sorted + 3);
    const double increments[3] = {sorted[0], sorted[1] - sorted[0], sorted[2] - sorted[1]};
    SlotTriple point = start;
    bool arrived[3] = {distance[0] == 0.0, distance[1] == 0.0, distance[2] == 0.0};
    for (double increment : increments) {
        if (increment <= 0.0) continue;
        for (size_t k = 0; k < 3; ++k) {
            if (arrived[k]) continue;
            point[k] += end[k] > start[k] ? increment : -increment;
            if (std::fabs(end[k] - point[k]) < kRapidArrivalLimit) {
                point[k] = end[k];
                arrived[k] = true;
            }
        }
        if (list.count < kRapidSplitCapacity) list.points[size_t(list.count++)] = point;
    }
    if (list.count > 0) list.points[size_t(list.count - 1)] = end;
}

// The ASYNC2 split: each axis with its own speed and acceleration, stepped
// in equal times so that the slowest axis moves about one move pitch a step.
void SplitOwnSpeeds(const SlotTriple& start, const SlotTriple& end, const SlotTriple& distance,
                    RapidSplitList& list) {
    const MachineSettings& machine = gMachineSettings;
    RapidSplitProfile profile;
    double speed[3], acceleration[3];
    for (size_t k = 0; k < 3; ++k) {
        speed[k] = double(machine.rapidRate[k]) / kSecondsPerMinute;
        acceleration[k] = double(machine.rapidAcceleration[k]) * kMillimetresPerSecondSquaredPerG;
        // A rate or acceleration that is not above 0 would reach a division:
        // such a rapid stays one straight move.
        if (distance[k] > 0.0 && !(std::isfinite(speed[k]) && speed[k] > 0.0 &&
                                   std::isfinite(acceleration[k]) && acceleration[k] > 0.0))
            return;
    }
    // Axes with equal distances and equal profiles move together.
    const bool sameXY = machine.rapidRate[0] == machine.rapidRate[1] &&
                        machine.rapidAcceleration[0] == machine.rapidAcceleration[1];
    const bool sameXYZ = sameXY && machine.rapidRate[0] == machine.rapidRate[2] &&
                         machine.rapidAcceleration[0] == machine.rapidAcceleration[2];
    if (distance[0] == distance[1] &&
        ((distance[2] == 0.0 && sameXY) || (distance[2] > 0.0 && sameXYZ)))
        return;
    for (size_t k = 0; k < 3; ++k) {
        RapidAxisProfile& axis = profile.axes[k];
        const double d = distance[k];
        axis.moving = d > 0.0;
        axis.sign = end[k] < start[k] ? -1.0 : 1.0;
        axis.distance = d;
        axis.speed = speed[k];
        axis.acceleration = acceleration[k];
        if (!axis.moving) continue;
        const double v = speed[k], a = acceleration[k];
        const double cruise = d - v * v / a;
        if (cruise <= 0.0) {
            axis.accelerationEnd = std::sqrt(d / a);
            axis.total = 2.0 * axis.accelerationEnd;
        } else {
            axis.trapezoid = 1;
            axis.accelerationEnd = v / a;
            axis.cruiseEnd = cruise / v + axis.accelerationEnd;
            axis.total = 2.0 * axis.accelerationEnd + cruise / v;
            axis.accelerationDistance = a * axis.accelerationEnd * axis.accelerationEnd / 2.0;
        }
    }
    // The slowest axis: X before Y on a tie, Z only when strictly slower.
    size_t slowest = 0;
    if (profile.axes[1].total > profile.axes[0].total) slowest = 1;
    if (profile.axes[2].total > profile.axes[0].total &&
        profile.axes[2].total > profile.axes[1].total)
        slowest = 2;
    const double pitch = gIniSettings.movePitch;
    if (!(pitch > 0.0) || !std::isfinite(pitch)) return;
    const double quotient = std::ceil(distance[slowest] / pitch);
    const int steps =
        quotient < kMaxRapidSplitSteps ? std::max(1, int(quotient)) : kMaxRapidSplitSteps;
    if (steps <= 1) return;
    profile.active = 1;
    profile.start = start;
    profile.end = end;
    profile.timeStep = profile.axes[slowest].total / steps;
    gRapidSplitProfile = profile;
    list.count = steps;
}

// The UNKNOWN split: the path of the machine is not known, so the rapid
// traces what it could sweep: the tool-axis leg first, then the first
// obstacle in its rectangle, or both dog-leg paths.
void SplitUnknownPath(const SlotTriple& start, const SlotTriple& end, const SlotTriple& distance,
                      RapidSplitList& list) {
    auto append = [&list](double x, double y, double z) {
        if (list.count < kRapidSplitCapacity) list.points[size_t(list.count++)] = {x, y, z};
    };
    const double ez = end[2];
    if (distance[2] != 0.0) append(start[0], start[1], ez);
    std::array<double, 2> obstacle{};
    if (FindRapidCollisionPoint(start, end, ez, obstacle)) {
        append(obstacle[0], obstacle[1], ez);
    } else if (distance[0] != 0.0 && distance[1] != 0.0) {
        append(start[0], end[1], ez);
        append(end[0], end[1], ez);
        append(start[0], start[1], ez);
        append(end[0], start[1], ez);
    }
    append(end[0], end[1], end[2]);
}

} // namespace

int CurrentBlockLine() {
    const NcReaderState& reader = gNcReaderState;
    if (reader.level >= 1 && reader.level <= kMaxSubprogramLevel)
        return reader.levels[size_t(reader.level)].lineCounter;
    return reader.mainLine;
}

bool IsEndOfRecordLine(const char* line) {
    const char eor = gControllerSettings.endOfRecord;
    if (eor == ' ' || eor == '\0') return false;
    return line[0] == eor || (line[0] == ' ' && line[1] == eor);
}

void ResetBlockWords() {
    NcModalState& modal = gNcModalState;
    CurrentMove& move = gCurrentMove;
    modal.repeatCount = 1;
    move.sweep = 0.0;
    move.arcLength = 0.0;
    move.xGiven = move.yGiven = move.zGiven = 0;
    modal.nWord = modal.sWord = modal.oWord = 0;
    modal.toolCall = 0;
    modal.gWord = 0;
    modal.mWord = -1;
}

void NextMove() {
    // 1. PRE READ takes the whole call.
    if (gControllerSettings.preRead != 0 && NextMovePreRead() == 1) return;
    // 14. Every arc handed out is exchanged at most once by a mirror.
    if (ProduceNextMove() && IsArcMotion(gCurrentMove.motion)) gArcSwapPending = 1;
}

void NextMovingBlock() {
    const CurrentMove& move = gCurrentMove;
    for (;;) {
        if (!ReadNcLine()) return;
        ResetBlockWords();
        InterpretBlock();
        if (move.start != move.end || IsArcMotion(move.motion) || move.motion == kMoveNurbs) return;
    }
}

void SplitRapidMove(int g00Mode, const SlotTriple& start, const SlotTriple& end,
                    RapidSplitList& list) {
    list.count = list.next = 0;
    gRapidSplitProfile.active = 0;
    // No split: LINE, the straight path displays, a coordinate rotation.
    if (g00Mode == kG00Line) return;
    const int runMode = gRunState.runMode;
    if (gControllerSettings.g00Path == 1 && (runMode == 4 || runMode == 5)) return;
    if (gNcModalState.rotationState > 0) return;
    SlotTriple distance{};
    int moving = 0;
    for (size_t k = 0; k < 3; ++k) {
        distance[k] = std::fabs(end[k] - start[k]);
        moving += distance[k] > 0.0;
    }
    if (moving <= 1) return;
    switch (g00Mode) {
    case kG00Async1: {
        double common = -1.0;
        bool same = true;
        for (double d : distance) {
            if (d == 0.0) continue;
            if (common >= 0.0 && d != common) same = false;
            common = d;
        }
        if (!same) SplitSameSpeed(start, end, distance, list);
        break;
    }
    case kG00Async2:
        SplitOwnSpeeds(start, end, distance, list);
        break;
    case kG00Unknown:
        SplitUnknownPath(start, end, distance, list);
        break;
    default:
        break;
    }
}

int RapidSplitPoint(int count, int index, SlotTriple& point) {
    const RapidSplitProfile& profile = gRapidSplitProfile;
    if (!profile.active) return 0;
    if (index >= count) {
        point = profile.end;
        return 1;
    }
    const double t = index * profile.timeStep;
    for (size_t k = 0; k < 3; ++k) {
        const RapidAxisProfile& axis = profile.axes[k];
        if (!axis.moving) {
            point[k] = profile.start[k];
            continue;
        }
        double covered = 0.0;
        if (t <= axis.accelerationEnd) {
            covered = axis.acceleration * t * t / 2.0;
        } else if (axis.trapezoid && t <= axis.cruiseEnd) {
            covered = axis.accelerationDistance + axis.speed * (t - axis.accelerationEnd);
        } else if (t >= axis.total) {
            point[k] = profile.end[k];
            continue;
        } else {
            const double left = axis.total - t;
            covered = axis.distance - axis.acceleration * left * left / 2.0;
        }
        point[k] = profile.start[k] + axis.sign * covered;
    }
    return 1;
}

double ArcStepRadius(const CurrentMove& move, int k, int n) {
    const double f = double(k) / n;
    return (1.0 - f) * move.startRadius + f * move.endRadius;
}

void ArcStepPoint(const CurrentMove& move, int k, int n, double angleStep, double normalStep,
                  SlotTriple& at) {
    const size_t p = size_t(move.planeAxis1), q = size_t(move.planeAxis2),
                 w = size_t(move.toolAxis);
    const SlotTriple& c = move.transformedCentre;
    const SlotTriple& u = move.startUnit;
    const double r = ArcStepRadius(move, k, n);
    const double co = std::cos(k * angleStep), si = std::sin(k * angleStep);
    at[p] = c[p] + r * (u[p] * co - u[q] * si);
    at[q] = c[q] + r * (u[p] * si + u[q] * co);
    at[w] = move.transformedStart[w] + k * normalStep;
}

void ComputeArcGeometry(int direction) {
    CurrentMove& move = gCurrentMove;
    const int a1 = move.planeAxis1, a2 = move.planeAxis2, a3 = ToolAxisSlot();
    if (a1 < 0 || a1 > 2 || a2 < 0 || a2 > 2) return;
    const size_t p = size_t(a1), q = size_t(a2);
    const double s1 = move.start[p] - move.centre[p], s2 = move.start[q] - move.centre[q];
    const double e1 = move.end[p] - move.centre[p], e2 = move.end[q] - move.centre[q];
    move.startRadius = std::sqrt(s1 * s1 + s2 * s2);
    move.endRadius = std::sqrt(e1 * e1 + e2 * e2);
    move.helixHeight = move.end[size_t(a3)] - move.start[size_t(a3)];
    if (move.startRadius == 0.0 || move.endRadius == 0.0) {
        // No direction to go round: no arc.
        move.sweep = 0.0;
        move.arcLength = 0.0;
        return;
    }
    move.startUnit[p] = s1 / move.startRadius;
    move.startUnit[q] = s2 / move.startRadius;
    move.endUnit[p] = e1 / move.endRadius;
    move.endUnit[q] = e2 / move.endRadius;
    const double c = std::clamp(
        move.startUnit[p] * move.endUnit[p] + move.startUnit[q] * move.endUnit[q], -1.0, 1.0);
    const double s = move.startUnit[p] * move.endUnit[q] - move.startUnit[q] * move.endUnit[p];
    gNcModalState.arcCross = s;
    double sweep = std::acos(c);
    if ((direction == kMoveArcCw && s > 0.0) || (direction != kMoveArcCw && s < 0.0))
        sweep = kTwoPi - sweep;
    if (sweep == 0.0) sweep = kTwoPi;
    move.sweep = sweep;
    move.arcLength = sweep * (move.startRadius + move.endRadius) * 0.5;
}

ToolChangeRequest ResolveToolChange() {
    ToolChangeRequest request;
    NcModalState& modal = gNcModalState;
    const int tool = modal.modalTool;
    if (tool == 0) return request;
    auto defined = [](int t) {
        const std::vector<ToolRecord>& tools = gToolTable.tools;
        return t > 0 && size_t(t) < tools.size() && tools[size_t(t)].defined != 0;
    };
    const int type = gMachineSettings.toolChangeType;
    const bool toolChangeCode = modal.mWord == kMoveToolChange;
    // WAIT2: M06 loads the tool selected before; its T word selects the next.
    if (type == kToolChangeWait2 && toolChangeCode && modal.toolCall != 0 && defined(tool)) {
        if (defined(gPanelToolNumber)) request.loadTool = gPanelToolNumber;
        gPanelToolNumber = tool;
        request.selectedTool = tool;
        return request;
    }
    if (type == kToolChangeDirect || toolChangeCode || gReaderPluginIndex >= 0) {
        if (defined(tool)) {
            gPanelToolNumber = tool;
            request.loadTool = tool;
        }
        modal.modalTool = 0;
        return request;
    }
    // WAIT and WAIT2 without M06: a selection; a later M06 loads it.
    if (defined(tool) && tool != gPanelToolNumber) {
        gPanelToolNumber = tool;
        request.selectedTool = tool;
    }
    return request;
}

void ReadCutMoveFacts(CutMoveFacts* facts) {
    const CurrentMove& move = gCurrentMove;
    const NcReaderState& reader = gNcReaderState;
    facts->motion = move.motion;
    facts->planeCode = move.planeCode;
    facts->feed = move.feed;
    facts->insertedMove = move.insertedMove;
    facts->subprogramLevel = reader.level;
    facts->mainLine = reader.mainLine;
    facts->executedBlock = reader.executedBlock;
    facts->radiusOffsetAlarm = gRadiusOffsetAlarm;
}

void ReadSweepMoveFacts(SweepMoveFacts* facts) {
    const CurrentMove& move = gCurrentMove;
    facts->motion = move.motion;
    for (size_t k = 0; k < 3; ++k) {
        facts->start[k] = move.transformedStart[k];
        facts->end[k] = move.transformedEnd[k];
        facts->centre[k] = move.transformedCentre[k];
        facts->startUnit[k] = move.startUnit[k];
        facts->endUnit[k] = move.endUnit[k];
    }
    facts->startRadius = move.startRadius;
    facts->endRadius = move.endRadius;
    facts->sweep = move.sweep;
    facts->planeAxis1 = move.planeAxis1;
    facts->planeAxis2 = move.planeAxis2;
    facts->normalAxis = move.toolAxis;
}

void WriteSweepMoveRadius(const SweepMoveFacts& facts) {
    CurrentMove& move = gCurrentMove;
    move.startRadius = facts.startRadius;
    move.endRadius = facts.endRadius;
    for (size_t k = 0; k < 3; ++k) {
        move.startUnit[k] = facts.startUnit[k];
        move.endUnit[k] = facts.endUnit[k];
    }
}

void ResetMoveGenerator() {
    gRapidSplitProfile = RapidSplitProfile{};
}
