// Canned drilling cycles: one hole block (G73, G74, G76, G81-G89, or the
// HEIDENHAIN cycle call) turned into the rapid and feed points of the whole
// cycle in CycleStepList, which the move generator hands out one per call.
// Only the geometry is expanded: dwell, spindle orientation and reversal are
// not moves.
#pragma once

#include "nc/nc_records.h"

// The most points the pecking of one hole writes before its last feed goes
// straight to the bottom; the retract points still fit the list after it.
constexpr int kPeckPointLimit = 995;

// Expands one canned cycle into list (its count and next set to 0 first).
// start is the position before the block, hole the block's end point; the
// tool axis is the slot that is neither planeAxis1 nor planeAxis2. The
// HEIDENHAIN dialect passes its set-up clearance as rValue, its depth as
// bottomValue and its plunging depth as peckDepth. dwellTime is not used.
// With cycleIncremental and a repeat count above 1, start and hole are moved
// along to the last hole. error is set to 0; when the holes of the repeat
// count do not fit the list, nothing is expanded, the range error of the K
// word is set and error receives it. Returns 1, or 0 when refused.
int ExpandDrillCycle(int cycleCode, SlotTriple& start, SlotTriple& hole, double bottomValue,
                     double rValue, double peckDepth, double dwellTime, int repeatCount,
                     int cycleIncremental, int returnMode, double initialLevel,
                     double secondReturnLevel, int planeAxis1, int planeAxis2, CycleStepList& list,
                     int& error);

// The expansion for the block just interpreted: the cycle values of
// NcModalState (the HEIDENHAIN dialect its cycle parameters 2, 1 and 3), the
// start, end and plane axes of CurrentMove, into gCycleStepList. The move's
// points themselves are left as they are. Returns what ExpandDrillCycle does.
int ExpandBlockDrillCycle();
