// The PRE READ look-ahead. CompensationState runs through six values: 0 off,
// 1 on before the first plane move, 2 start-up element computed, 3 on, 4 G40
// read, 5 cancel element pending. Each call serves the pending moves first
// (split rapid, active corner queue, the element held behind it, released
// tool-axis moves, the pending corner move, cycle steps) and only then reads
// and works on the next line by the state.
#include "nc/preread_lookahead.h"

#include <algorithm>
#include <cmath>

#include "nc/block_interpreter.h"
#include "nc/move_generator.h"
#include "nc/nc_error_texts.h"
#include "nc/nc_handover.h"
#include "nc/nc_reader.h"
#include "nc/radius_compensation.h"
#include "plugins/plugin_host.h"
#include "settings/controller_settings.h"
#include "workpiece/shell_services.h"

PreReadCornerQueue gPreReadCornerQueue;
PendingCornerMove gPendingCornerMove;
int gLastBlockMoved = 0;
int gToolAxisRelease = 0;
int gStartUpCancelPending = 0;

namespace {

constexpr int kOnlyG40Reset = 2;

// The block moves in some axis, or is an arc or a NURBS curve.
bool MovesAtAll() {
    const CurrentMove& move = gCurrentMove;
    return move.start != move.end || IsArcMotion(move.motion) || move.motion == kMoveNurbs;
}

bool ActiveQueueHasMoves() {
    const PreReadCornerQueue& queue = gPreReadCornerQueue;
    return queue.activeNext >= 0 && queue.activeNext < queue.active.count;
}

// The main-file line of the pre-read entry being executed; mainLine when the
// buffer is empty.
int CurrentPreReadLine() {
    const PreReadBuffer& buffer = gPreReadBuffer;
    if (buffer.count <= 0 || buffer.index < 0 || buffer.index >= buffer.count ||
        buffer.index >= kPreReadCapacity)
        return gNcReaderState.mainLine;
    return buffer.mainLines[buffer.index];
}

// The line just read joins the look-ahead; a full buffer is an alarm.
void AppendLine() {
    if (AppendPreReadLine() == 0 && gNcErrorCode == 0) gNcErrorCode = kNcErrorOffsetQueueFull;
}

// The look-ahead now holds pre-read lines the run has not come to.
void HoldPreReadLines() {
    gPreReadBuffer.index = 1;
    gLookaheadActive = 1;
}

void EndLookahead() {
    gLookaheadActive = 0;
    gPreReadBuffer.index = 0;
    gPreReadBuffer.count = 0;
    gCompensationState = 0;
    gRunState.runPaused = 0;
}

void HandOut(int inserted) {
    gCurrentMove.produced = 1;
    gCurrentMove.insertedMove = inserted;
}

// The current offset element goes out (the path no longer holds it).
void HandOutCurrentElement() {
    RestorePreviousOffsetMove();
    gRadiusCompensation.elementHeld = 0;
    HandOut(0);
}

// The next active corner move, else the previous element (as CurrentMove
// already holds it) or the current one.
void HandOutCornerOrPrevious() {
    if (ActiveQueueHasMoves()) {
        PopLookaheadMove();
        return;
    }
    HandOut(0);
}

int AppendBuildingCorner(int32_t motion, const SlotTriple& end, const SlotTriple* centre) {
    PreReadCornerQueue& queue = gPreReadCornerQueue;
    LookaheadCorners& building = queue.building;
    if (building.count < 0 || building.count >= kLookaheadCornerCapacity) {
        gNcErrorCode = kNcErrorOffsetQueueFull;
        return 0;
    }
    building.kinds[size_t(building.count)] = motion;
    building.points[size_t(building.count)] = end;
    building.gapAlarm[size_t(building.count)] = 0;
    if (centre != nullptr) queue.arcCentre = *centre;
    ++building.count;
    return 1;
}

// The start-up element ends where the current element starts; it goes out.
void HandOutStartUp() {
    RadiusCompensation& rc = gRadiusCompensation;
    CurrentMove& move = gCurrentMove;
    RestoreSavedMove();
    const size_t p = size_t(move.planeAxis1), q = size_t(move.planeAxis2);
    if (p > 2 || q > 2) return;
    move.end[p] = rc.currentElement.start[p];
    move.end[q] = rc.currentElement.start[q];
    if (IsArcMotion(move.motion)) {
        const double d1 = move.end[p] - move.centre[p], d2 = move.end[q] - move.centre[q];
        move.endRadius = std::sqrt(d1 * d1 + d2 * d2);
        if (move.endRadius > 0.0) {
            move.endUnit[p] = d1 / move.endRadius;
            move.endUnit[q] = d2 / move.endRadius;
        }
    }
    HandOut(0);
}

// The program ends while the look-ahead holds an element: its corner moves
// and the element go out before the end (as a G40 without motion would).
// 1 when something was handed out.
int FinishLookaheadAtEnd() {
    RadiusCompensation& rc = gRadiusCompensation;
    const int state = gCompensationState;
    if (!rc.elementHeld || gNcErrorCode > 0) return 0;
    gToolAxisRelease = 1; // the tool-axis moves read after it follow it
    if (state == 2) {
        HandOutCurrentElement();
        EndLookahead();
    } else if (state == 3 || state == 4) {
        CommitLookaheadQueue();
        gCompensationState = 4;
        if (ActiveQueueHasMoves()) {
            PopLookaheadMove();
        } else {
            HandOutCurrentElement();
        }
    } else {
        return 0;
    }
    gNcModalState.incremental = 0;
    gNcModalState.endState = 1; // the held moves run out first
    gLineConsumed = 0;
    return 1;
}

// State 3: the block just read against the element the look-ahead holds.
void ContinueLookahead() {
    RadiusCompensation& rc = gRadiusCompensation;
    PreReadCornerQueue& corners = gPreReadCornerQueue;
    if (gLastBlockMoved) RestorePreviousMove();
    InterpretPathBlock();
    if (gNcErrorCode > 0) return;

    // Blocks without plane motion are held; a G40 among them ends the path
    // with the element held.
    if (!MovesInPlane()) {
        if (!QueueToolAxisMove(gNcReaderState.mainLine)) return;
        gToolAxisRelease = 0;
        if (gCompensationState == 4) {
            CommitLookaheadQueue();
            if (ActiveQueueHasMoves()) {
                PopLookaheadMove();
            } else {
                HandOutCurrentElement();
            }
            HoldPreReadLines();
            gToolAxisRelease = 1;
        }
        gLastBlockMoved = 0;
        AppendLine();
        return;
    }
    gLastBlockMoved = 1;
    gToolAxisRelease = 1;

    // G40 with ONLY G40 RESET: the cancel element from this block.
    if (gCompensationState == 4 && gControllerSettings.onlyG40 == kOnlyG40Reset) {
        if (!OffsetBlockEndpoints(kOffsetCancel)) return;
        ShiftMoveHistory();
        rc.elementHeld = 1;
        CommitLookaheadQueue(); // the corner before still goes out
        RestoreSavedMove();
        HandOutCornerOrPrevious();
        gCompensationState = 5;
        return;
    }

    const bool cancel = gCompensationState == 4;
    if (!OffsetBlockEndpoints(cancel ? kOffsetCancel : kOffsetNormal)) return;
    ShiftMoveHistory();
    rc.elementHeld = 1;
    if (cancel) {
        CommitLookaheadQueue();
        RestoreSavedMove();
        HandOutCornerOrPrevious();
        gCompensationState = 5;
    } else {
        // The corner moves built for the corner before are handed out now;
        // this corner's wait in the building queue.
        if (corners.building.count > 0) CommitLookaheadQueue();
        const int built = corners.building.count;
        if (!SettleOffsetCorner(AppendBuildingCorner)) return;
        LookaheadCorners& building = corners.building;
        if (building.count > built) {
            building.start = rc.previousElement.end;
            if (gRadiusOffsetAlarm) building.gapAlarm[size_t(building.count - 1)] = 1;
            // Of several outer corner points the first goes out at once.
            if (rc.outerCorner && building.count > 1 && !IsArcMotion(building.kinds[0])) {
                gPendingCornerMove.set = 1;
                gPendingCornerMove.point = building.points[0];
                building.start = building.points[0];
                for (int k = 1; k < building.count; ++k) {
                    building.kinds[size_t(k - 1)] = building.kinds[size_t(k)];
                    building.points[size_t(k - 1)] = building.points[size_t(k)];
                    building.gapAlarm[size_t(k - 1)] = building.gapAlarm[size_t(k)];
                }
                --building.count;
            }
        }
        // CurrentMove holds the previous element, whole or trimmed.
        if (ActiveQueueHasMoves()) {
            SaveCurrentMove();
            PopLookaheadMove();
        } else {
            HandOut(0);
        }
    }
    HoldPreReadLines();
    AppendLine();
}

} // namespace

void CommitLookaheadQueue() {
    PreReadCornerQueue& queue = gPreReadCornerQueue;
    queue.active = queue.building;
    queue.activeNext = 0;
    queue.building.count = 0;
}

void PopLookaheadMove() {
    PreReadCornerQueue& queue = gPreReadCornerQueue;
    CurrentMove& move = gCurrentMove;
    LookaheadCorners& active = queue.active;
    const int next = std::clamp(queue.activeNext, 0, std::max(0, active.count - 1));
    move.motion = active.kinds[size_t(next)];
    move.start = next == 0 ? active.start : active.points[size_t(next - 1)];
    move.end = active.points[size_t(next)];
    move.feed = gNcModalState.modalFeed;
    gNcReaderState.executedBlock = gRadiusCompensation.previousBlock.block;
    if (active.gapAlarm[size_t(next)]) gRadiusOffsetAlarm = 1;
    if (IsArcMotion(move.motion)) {
        move.centre = queue.arcCentre;
        ComputeArcGeometry(move.motion);
    } else {
        move.sweep = 0.0;
        move.arcLength = 0.0;
    }
    queue.activeNext = next + 1;
    if (queue.activeNext >= active.count) {
        queue.activeNext = -1;
        active.count = 0;
    }
    queue.cornerMoveOut = 1;
    HandOut(1);
    gRunState.runPaused = 0;
}

int NextMovePreReadLookahead() {
    NcModalState& modal = gNcModalState;
    CurrentMove& move = gCurrentMove;
    ReferenceReturn& reference = gReferenceReturn;
    PreReadCornerQueue& corners = gPreReadCornerQueue;
    ToolAxisQueue& axisQueue = gToolAxisQueue;

    // 1. The block words.
    corners.cornerMoveOut = 0;
    if (reference.phase == 2) reference.phase = 0;
    ResetBlockWords();
    gLineConsumed = 0;

    // 2. A split rapid.
    if (gRapidSplitList.count > 0) {
        HandOutSplitPoint();
        return 1;
    }
    // 3. The active corner queue.
    if (ActiveQueueHasMoves()) {
        PopLookaheadMove();
        return 1;
    }
    // 4. Just emptied: the element held behind it.
    if (corners.activeNext == -1) {
        if (gCompensationState == 4) {
            HandOutCurrentElement();
        } else {
            RestoreSavedMove();
            HandOut(0);
        }
        corners.activeNext = 0;
        corners.cornerMoveOut = 1;
        gRunState.runPaused = 0;
        return 1;
    }
    // 5. Released tool-axis moves, each when the pre-read line reaches its
    // block (or the buffer cannot advance to it). They were read before the
    // corner whose moves follow.
    if (axisQueue.count > 0 && gToolAxisRelease) {
        move.produced = 1;
        move.insertedMove = 0;
        const int count = std::min(axisQueue.count, kToolAxisQueueCapacity);
        if (axisQueue.next >= 0 && axisQueue.next < count) {
            const ToolAxisMove& entry = axisQueue.moves[size_t(axisQueue.next)];
            const PreReadBuffer& buffer = gPreReadBuffer;
            const bool stuck = buffer.count <= 1 || buffer.index >= buffer.count - 1;
            if (entry.line <= CurrentPreReadLine() || stuck) {
                move.motion = entry.motion;
                move.start = move.end;
                move.end[size_t(ToolAxisSlot())] = entry.end;
                move.insertedMove = 1;
                gNcReaderState.executedBlock = entry.line;
                ++axisQueue.next;
                if (axisQueue.next >= count) axisQueue.count = 0; // the index stays
            }
        } else {
            axisQueue.count = axisQueue.next = 0;
        }
        NextPreReadLine();
        gRunState.runPaused = 0;
        return 1;
    }
    // 6. The pending corner move.
    if (gPendingCornerMove.set) {
        move.start = move.end;
        move.end = gPendingCornerMove.point;
        move.motion = kMoveLine;
        move.feed = modal.modalFeed;
        gNcReaderState.executedBlock = gRadiusCompensation.previousBlock.block;
        HandOut(1);
        corners.cornerMoveOut = 1;
        gPendingCornerMove.set = 0;
        gRunState.runPaused = 0;
        return 1;
    }
    // 7. Cycle steps.
    if (gCycleStepList.count > 0) {
        HandOutCycleStep(true);
        return 1;
    }
    // 8. Nothing pending.
    move.produced = 0;
    move.insertedMove = 0;
    if (reference.phase == 1) {
        HandOutSecondLeg();
        return 1;
    }
    if (modal.endState == 1) {
        modal.endState = 2;
        return 1;
    }

    // 9. The next line; while the look-ahead holds lines the run has not
    // come to, the pre-read line only advances.
    reference.intermediateGiven = {};
    reference.g29TargetGiven = {};
    if (gCompensationState != 5) {
        if (!ReadNcLine()) {
            if (modal.endState != 0) FinishLookaheadAtEnd();
            return 1;
        }
        const PreReadBuffer& buffer = gPreReadBuffer;
        if (gLookaheadActive && buffer.index < buffer.count) {
            NextPreReadLine();
            if (gLookaheadActive) return 1;
        }
    }
    const char* line = gNcReaderState.lineText;
    const bool plugin = gReaderPluginIndex >= 0;

    // 10. The start code, and the end code (also inside a subprogram).
    if (modal.startCodeState == 0) {
        if (!plugin && IsEndOfRecordLine(line)) {
            modal.startCodeState = 1;
            gLineConsumed = 1;
        }
        return 1;
    }
    if (!plugin && IsEndOfRecordLine(line)) {
        gLineConsumed = 1;
        if (FinishLookaheadAtEnd()) return 1;
        modal.incremental = 0;
        modal.endState = (gCycleStepList.count > 0 || gPreReadBuffer.count > 0) ? 1 : 2;
        return 1;
    }

    RadiusCompensation& rc = gRadiusCompensation;
    switch (gCompensationState) {
    case 0: {
        // 11. Without compensation, as NextMove; a block that switches it on
        // starts the look-ahead.
        InterpretReadBlock();
        if (gCompensationState != 1 || gNcErrorCode > 0) return 1;
        if (MovesAtAll()) {
            gCompensationState = 2;
            if (!OffsetBlockEndpoints(kOffsetStartUp)) return 1;
            ShiftMoveHistory();
            rc.elementHeld = 1;
        }
        AppendLine();
        return 1;
    }
    case 1:
        // 12. The first block that moves at all gives the start-up element,
        // as without PRE READ: a plunge before the first plane move is part
        // of the start-up move.
        InterpretPathBlock();
        if (gNcErrorCode > 0) return 1;
        if (MovesAtAll()) {
            gCompensationState = 2;
            if (!OffsetBlockEndpoints(kOffsetStartUp)) return 1;
            ShiftMoveHistory();
            rc.elementHeld = 1;
            gToolAxisRelease = 1;
        }
        AppendLine();
        return 1;
    case 2: {
        // 13. The block after the start-up: the start-up goes out.
        InterpretPathBlock();
        if (gNcErrorCode > 0) return 1;
        // A G40 before the first element (state back to 0): the next block
        // that moves in the plane is the cancel element.
        if (gCompensationState == 0) {
            gCompensationState = 2;
            gStartUpCancelPending = 1;
        }
        if (!MovesInPlane()) {
            QueueToolAxisMove(gNcReaderState.mainLine);
            gToolAxisRelease = 0;
            AppendLine();
            return 1;
        }
        gToolAxisRelease = 1;
        const bool cancel = gStartUpCancelPending != 0;
        gStartUpCancelPending = 0;
        if (!OffsetBlockEndpoints(cancel ? kOffsetCancel : kOffsetNormal)) return 1;
        ShiftMoveHistory();
        rc.elementHeld = 1;
        HandOutStartUp();
        gCompensationState = cancel ? 5 : 3;
        gLastBlockMoved = 1;
        HoldPreReadLines();
        AppendLine();
        // The linked editor shows the first pre-read line, whose move runs.
        KeepEditorOnLine(gPreReadBuffer.mainLines[0], 0, 0);
        return 1;
    }
    case 3:
        // 15.
        ContinueLookahead();
        return 1;
    case 4:
        // 14. The G40 block handed out what the look-ahead held; the blocks
        // after it go on in the modal motion, not in the element's.
        EndLookahead();
        move.motion = modal.lastMotionWord;
        return 1;
    case 5: {
        // 14. The cancel element.
        HandOutCurrentElement();
        gNcReaderState.executedBlock = rc.currentBlock.block;
        move.produced = IsArcMotion(move.motion) ? move.arcLength != 0.0
                        : move.start != move.end ? 1
                                                 : 0;
        EndLookahead();
        return 1;
    }
    default:
        return 1;
    }
}

int IsMoveHeldByLookaheadQueue() {
    ToolAxisQueue& queue = gToolAxisQueue;
    const int executed = gNcReaderState.executedBlock;
    const int handedOut = queue.next > 0 && queue.next <= kToolAxisQueueCapacity;
    const int lastLine = handedOut ? queue.moves[size_t(queue.next - 1)].line : 0;
    auto release = [&queue]() {
        if (queue.count == 0) queue.next = 0;
    };
    switch (gCompensationState) {
    case 1:
        return 1;
    case 2:
        if (!handedOut || executed < lastLine) return 1;
        release();
        return 0;
    case 3:
        if (gPreReadCornerQueue.cornerMoveOut) return 0;
        if (handedOut && lastLine <= executed) {
            release();
            return 0;
        }
        if (!gLastBlockMoved) return 1;
        return (gLookaheadActive && gPreReadBuffer.index > 1) ? 1 : 0;
    default:
        return 0;
    }
}

int IsStopTestDeferredByLookahead() {
    const int state = gCompensationState;
    if (state == 0) return 0;
    if (state == 1 || state == 2) return 1;
    if (state == 3 && !gLookaheadActive) return 1;
    if (ActiveQueueHasMoves() || gPreReadCornerQueue.activeNext == -1) return 1;
    // A pending corner move of the look-ahead is still to go out.
    return gPendingCornerMove.set ? 1 : 0;
}

void ResetPreReadLookahead() {
    gPreReadCornerQueue = PreReadCornerQueue{};
    gPendingCornerMove = PendingCornerMove{};
    gLastBlockMoved = 0;
    gToolAxisRelease = 0;
    gStartUpCancelPending = 0;
}
