// The move generator: NextMove leaves exactly one elementary move in
// CurrentMove for the run, the pre-scan and the path displays. It serves, in
// this order, a pending point of a split rapid, a queued tool-axis move, a
// canned-cycle step, the second leg of a reference return, and otherwise the
// next block read and interpreted, with the start and end codes of the
// program. Also the tool change a block asks for, and what the cutter reads
// of the move.
#pragma once

#include <array>

#include "engine/cutter.h"
#include "engine/sweep_move.h"
#include "nc/nc_records.h"

// "G00MODE" values.
constexpr int kG00Line = 0;
constexpr int kG00Async1 = 1; // also "ASYNC"
constexpr int kG00Async2 = 2;
constexpr int kG00Unknown = 9;

// An axis of an ASYNC1 split closer than this to its end has arrived.
constexpr double kRapidArrivalLimit = 1e-5;
// Most sub-moves of an ASYNC2 split (a longer rapid takes longer steps).
constexpr int kMaxRapidSplitSteps = 1 << 24;

// The motion of one axis under ASYNC2: accelerate, cruise (trapezoid only),
// brake; times in seconds, distances in millimetres.
struct RapidAxisProfile {
    int moving = 0;
    int trapezoid = 0;
    double sign = 1.0;
    double distance = 0.0;
    double speed = 0.0;                // mm/s
    double acceleration = 0.0;         // mm/s^2
    double accelerationEnd = 0.0;      // t1
    double cruiseEnd = 0.0;            // t2 (trapezoid)
    double total = 0.0;                // T
    double accelerationDistance = 0.0; // s1
};

// The stored ASYNC2 split: its points are computed on demand.
struct RapidSplitProfile {
    int active = 0;
    SlotTriple start{};
    SlotTriple end{};
    double timeStep = 0.0;
    std::array<RapidAxisProfile, 3> axes{};
};

extern RapidSplitProfile gRapidSplitProfile;

// The next elementary move into CurrentMove, or EndState set, or produced 0
// when the call only consumed lines. Errors stay in NcErrorCode.
void NextMove();

// The line counter of the executed block: of the subprogram level being
// read, else the main file's.
int CurrentBlockLine();
// The start and end code: the EOR character first, or after one blank.
bool IsEndOfRecordLine(const char* line);
// The words that belong to one block back to their start values.
void ResetBlockWords();

// Steps of NextMove that the PRE READ look-ahead shares: the next point of a
// split rapid, the next held tool-axis move, the next cycle or corner step
// (changeStart 0 for the first step of a cycle block), the second leg of a
// reference return, and the block just read with its rapid split, canned
// cycle and reference return.
void HandOutSplitPoint();
void HandOutToolAxisMove();
void HandOutCycleStep(bool changeStart);
void HandOutSecondLeg();
void InterpretReadBlock();

// Reads and interprets lines until a block moves (start differs from end in
// an axis, or the motion is an arc or a NURBS curve); returns early when no
// line is left.
void NextMovingBlock();

// Splits the rapid from start to end by the G00MODE value into list (count 0
// when it stays one straight move); under ASYNC2 into gRapidSplitProfile.
void SplitRapidMove(int g00Mode, const SlotTriple& start, const SlotTriple& end,
                    RapidSplitList& list);

// Point index (1-based) of an ASYNC2 split of count points; index count and
// beyond give the end point exactly. 1, or 0 without a stored profile.
int RapidSplitPoint(int count, int index, SlotTriple& point);

// Radii, units, sweep and length of the arc of CurrentMove from start to end
// about centre, in the direction of motion (2 clockwise, 3 the other way).
void ComputeArcGeometry(int direction);

// Step k of n of the current arc move in its own plane (no rotation): the
// radius goes from the start radius to the end radius, the angle is k *
// angleStep from the start unit, and the tool axis is k * normalStep from
// the start.
double ArcStepRadius(const CurrentMove& move, int k, int n);
void ArcStepPoint(const CurrentMove& move, int k, int n, double angleStep, double normalStep,
                  SlotTriple& at);

// What a block's tool asks for, decided by the machine's tool-change type.
struct ToolChangeRequest {
    int loadTool = 0;     // the tool the change steps load now; 0 none
    int selectedTool = 0; // WAIT types: the tool now selected as the next one; 0 none
};

// For a block whose modal tool is not 0: DIRECT (or an M06 block, or a reader
// plug-in) loads the tool; WAIT and WAIT2 without M06 only select it; WAIT2
// with M06 and a T word loads the tool selected before and selects the new
// one. Updates PanelToolNumber and the modal tool as the run does; an
// undefined tool loads nothing.
ToolChangeRequest ResolveToolChange();

// The cutter's view of the current move (registered with SetCutMoveReader).
void ReadCutMoveFacts(CutMoveFacts* facts);
// The sweep's view of the current move, and the arc's normalised radius
// written back (registered with SetSweepMoveAccess).
void ReadSweepMoveFacts(SweepMoveFacts* facts);
void WriteSweepMoveRadius(const SweepMoveFacts& facts);

// Back to the start values (tests).
void ResetMoveGenerator();
