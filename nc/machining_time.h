// The machining-time estimate of the pre-scan: every move is timed with a
// trapezoidal speed profile (accelerate, cruise, decelerate) from the
// machine's rates and accelerations. Consecutive feed moves that meet at a
// smooth corner are merged into one pending move, so the tool does not stop
// between them; the pending move is timed when the next corner or a rapid
// ends it. Times go into the totals and the current stage of NcStatistics.
//
// Feeds are in mm/min, speeds in mm/s (feed / 60), accelerations in units of
// G as the machine file gives them (kMillimetresPerSecondSquaredPerG).
#pragma once

#include <cstdint>

#include "nc/nc_records.h"

// A speed of exactly 0 is timed as this speed (mm/s), so that a move that
// starts or ends at rest still takes a finite time.
inline constexpr double kRestSpeed = 10.0;
inline constexpr double kSecondsPerMinute = 60.0;

// The move whose time is still open (coordinates are transformed ones).
struct MoveTimeState {
    SlotTriple pendingStart{};
    SlotTriple pendingEnd{};
    double pendingLength = 0.0; // 0: nothing pending
    double pendingFeed = 0.0;   // mm/min
    double entryFeed = 0.0;     // mm/min: the speed at which the pending move begins
    int32_t pendingKind = 0;    // MoveKind of the last move merged in
    int32_t mergedCount = 0;    // moves merged into the pending one
    SlotTriple pendingEndDirection{};
};

extern MoveTimeState gMoveTimeState;

// Seconds to travel distance mm entering at entrySpeed, cruising at
// cruiseSpeed and leaving at exitSpeed (mm/s) with the acceleration given
// in G. Speeds that are not above 0 count as kRestSpeed. A distance that is
// not above 0 takes no time; an acceleration that is not above 0 gives no
// ramps (distance / cruise speed), so no zero reaches a division.
double MoveTimeTrapezoid(double distance, double entrySpeed, double cruiseSpeed, double exitSpeed,
                         double acceleration);

// Times the pending move (kind, length, entry, cruise and exit feed) and adds
// the time to the non-G00 time, the rapid or feed time and the stage time. A
// single straight move is timed along its dominant axis with that axis's
// acceleration; merged moves, arcs and NURBS curves along their length with
// the X acceleration. Returns the seconds added.
double AddMoveTime(int kind, double length, double entryFeed, double feed, double exitFeed);

// Nothing pending.
void ResetMoveTime();

// One feed move (G01, G02, G03 or NURBS) of CurrentMove with its path length
// and its start and end directions (zero vectors for arcs and curves: they
// always start and end at rest). Merges it into the pending move or closes
// the pending move at the corner first.
void AccumulateMoveTime(double length, const SlotTriple& directionIn,
                        const SlotTriple& directionOut);

// Closes the pending move at rest and resets.
void FlushPendingMoveTime();

// Axis 0..2 of the largest travel; X wins ties with Y and Z, Y wins ties
// with Z.
int DominantTravelAxis(const SlotTriple& travel);

// The feed of the current feed move (mm/min): spindle speed times the tap
// feed during a rigid G74/G84 tapping cycle, else the move's feed.
double CurrentFeedForTime();
