// Cutter radius compensation (G41, G42, G40, G39): the offset of one block
// by the tool radius, the corner between two offset elements (outer corner
// points or arc, inner corner intersection, the bridging move and its alarm
// entry), the start-up and cancel moves, and the snapshots the move
// generator keeps one block behind the reader.
#pragma once

#include <array>
#include <cstdint>

#include "nc/nc_records.h"

// OffsetBlockEndpoints modes.
constexpr int kOffsetStartUp = 0;
constexpr int kOffsetNormal = 1;
constexpr int kOffsetCancel = 2;

// IntersectOffsetElements errors.
constexpr int kIntersectOutside = -1; // the intersections lie outside the elements
constexpr int kIntersectNone = -2;    // no intersection at all

// A corner gap wider than this in a plane axis is reported (mm).
constexpr double kCornerGapLimit = 0.01;
// Offset points closer than this (sum of the plane differences) are one point.
constexpr double kCornerPointLimit = 0.001;
// Most points RadiusCompCorner gives.
constexpr int kCornerPointCapacity = 3;

// One block as programmed.
struct BlockSnapshot {
    int block = 0; // line number of the block
    int32_t motion = kMoveRapid;
    SlotTriple start{}, end{}, centre{};
    SlotTriple startUnit{}, endUnit{};
    double startRadius = 0.0, endRadius = 0.0;
    double sweep = 0.0, arcLength = 0.0;
    double feed = 0.0; // the offset feed
    SlotTriple normal{}, tangent{};
};

// The offset geometry of one block.
struct OffsetElement {
    SlotTriple start{}, end{};
    double startRadius = 0.0, endRadius = 0.0;
    double arcLength = 0.0;
    double feed = 0.0;
};

struct RadiusCompensation {
    BlockSnapshot previousBlock, currentBlock;
    OffsetElement previousElement, currentElement, nextElement;
    int outerCorner = 0; // OuterCorner: 1 when the tool goes round the outside
    // The current element has not been handed out yet (the path holds it).
    int elementHeld = 0;
};

extern RadiusCompensation gRadiusCompensation;

// x * UNIT rounded half away from zero to an int32; 0 for 0.
int32_t RoundToUnits(double x);

// CurrentMove -> the next OffsetElement by mode (start-up, normal, cancel).
// 0 with NcErrorCode 6 when CHECK REVERSE ARC finds a reversed offset arc,
// else 1.
int OffsetBlockEndpoints(int mode);

// OuterCorner from the previous and the current BlockSnapshot and the side
// of radiusOffset.
void CornerSide();

// The straight corner points from p (previous offset end) to q (current
// offset start) around the programmed corner c with radius r; direction 2
// (clockwise) or 3. The last point is q. error is always 0.
int RadiusCompCorner(int direction, const SlotTriple& p, const SlotTriple& q, const SlotTriple& c,
                     double r, int axis1, int axis2, int& count,
                     std::array<SlotTriple, kCornerPointCapacity>& points, int& error);

// One element of an intersection: its kind, end points, arc centre and the
// radius of its full circle, and where the intersection lies on it.
struct IntersectionElement {
    int32_t motion = kMoveLine;
    SlotTriple start{}, end{}, centre{};
    double radius = 0.0;
};

struct IntersectionResult {
    int found = 0; // accepted intersections: 0, 1 or 2
    std::array<double, 2> prevFraction{}, curFraction{};
    std::array<SlotTriple, 2> prevPoint{}, curPoint{};
    int error = 0; // 0, kIntersectOutside or kIntersectNone
};

// The intersections of the previous and the current offset element in the
// plane (axis1, axis2); rapids and feeds are lines, arcs full circles.
int IntersectOffsetElements(const IntersectionElement& prev, const IntersectionElement& cur,
                            int axis1, int axis2, IntersectionResult& result);
int IntersectLineLine(const IntersectionElement& prev, const IntersectionElement& cur, int axis1,
                      int axis2, IntersectionResult& result);
// line is the line, arc the arc; result fractions and points belong to prev
// and cur as given by lineFirst.
int IntersectLineArc(const IntersectionElement& line, const IntersectionElement& arc,
                     bool lineFirst, int axis1, int axis2, IntersectionResult& result);
int IntersectArcArc(const IntersectionElement& prev, const IntersectionElement& cur, int axis1,
                    int axis2, IntersectionResult& result);

// The snapshots: current -> previous, next element -> current, CurrentMove
// -> the current BlockSnapshot.
void ShiftMoveHistory();
// CurrentMove -> the previous BlockSnapshot and OffsetElement.
void SaveCurrentMove();
// The previous block's offset element -> CurrentMove.
void RestoreSavedMove();
// The current BlockSnapshot (the last block as programmed) -> CurrentMove.
void RestorePreviousMove();
// The current block's offset element -> CurrentMove.
void RestorePreviousOffsetMove();

// The corner between the previous and the current offset element, after
// OffsetBlockEndpoints and ShiftMoveHistory of the current block: hands out
// the previous element (whole or trimmed) in CurrentMove and appends the
// corner moves through appendCorner (kind, end point; G39 arcs with the
// arc centre). Returns 0 when a corner move could not be queued.
using CornerSink = int (*)(int32_t motion, const SlotTriple& end, const SlotTriple* centre);
int SettleOffsetCorner(CornerSink appendCorner);

// Queues the tool-axis move of a block whose tool-axis value changes; with
// the line of the block. 0 with NcErrorCode set when the queue is full.
int QueueToolAxisMove(int line);
// The last queued tool-axis value, or the given value when the queue is empty.
double LastQueuedToolAxisValue(double otherwise);

// Interprets the line just read as the next block of the path.
void InterpretPathBlock();

// 1 when CurrentMove moves in the plane (a line that leaves its start in a
// plane axis, an arc with a length).
int MovesInPlane();

// The move generator's steps of the compensated path without PRE READ.
int StartCompensatedPath();
int ContinueCompensatedPath();
// The end of the program while the path holds an element: hands it out.
// 1 when a move was handed out.
int HandOutHeldElementAtEnd();

// Back to the start values.
void ResetRadiusCompensation();
