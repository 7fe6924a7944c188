// PRE READ look-ahead: with the controller's "PRE READ" the whole of
// NextMove. It gives the moves of cutter radius compensation with a deeper
// look-ahead: the lines read while compensation is on go to the
// PreReadBuffer, corner moves wait in two small queues so that they reach
// the run one block later, and two predicates tell the run and the pre-scan
// when a stop test waits and when a produced move is not carried out.
#pragma once

#include <array>
#include <cstdint>

#include "nc/nc_records.h"

constexpr int kLookaheadCornerCapacity = 3; // RadiusCompCorner gives at most three points

// Corner moves of one corner: kind and end point, and where the first starts.
struct LookaheadCorners {
    int count = 0;
    std::array<int32_t, kLookaheadCornerCapacity> kinds{};
    std::array<SlotTriple, kLookaheadCornerCapacity> points{};
    // 1 for a move that bridges a gap: RadiusOffsetAlarm is set again while
    // it runs, after the blocks read ahead cleared it.
    std::array<int, kLookaheadCornerCapacity> gapAlarm{};
    SlotTriple start{};
};

// PreReadCornerQueue: the queue being built and the queue being handed out.
struct PreReadCornerQueue {
    LookaheadCorners building;
    LookaheadCorners active;
    int activeNext = 0;     // next entry of the active queue; -1 right after its last
    SlotTriple arcCentre{}; // the centre of a G39 corner arc
    // The move of this call is a corner move or the element held behind the
    // queue: it is never held back.
    int cornerMoveOut = 0;
};

extern PreReadCornerQueue gPreReadCornerQueue;

// PendingCornerMove: one straight corner move handed out before the active
// queue.
struct PendingCornerMove {
    int set = 0;
    SlotTriple point{};
};

extern PendingCornerMove gPendingCornerMove;

extern int gLastBlockMoved;  // LastBlockMoved: the last block read moved in the plane
extern int gToolAxisRelease; // ToolAxisRelease: queued tool-axis moves may be handed out
// A G40 came after the start-up element before any block moved in the plane:
// the next such block is the cancel element.
extern int gStartUpCancelPending;

// The whole of NextMove under PRE READ; always 1.
int NextMovePreReadLookahead();

// 1: the run skips its stop test before this block.
int IsStopTestDeferredByLookahead();
// 1: the move just produced is not carried out (nor measured).
int IsMoveHeldByLookaheadQueue();

// The building queue becomes the active queue with index 0.
void CommitLookaheadQueue();
// Hands out the next move of the active queue.
void PopLookaheadMove();

// The look-ahead's queues and flags back to their start values.
void ResetPreReadLookahead();
