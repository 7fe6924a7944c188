// NURBS moves: a run of NC blocks that starts with G06.2 (knots in K words)
// or G132 (knots in Q words) read into one rational B-spline, its evaluation
// span by span, its length, and the stepping that the run and the view
// follow. One curve is held at a time; a new NURBS block replaces it.
#pragma once

#include <cstdint>
#include <vector>

#include "nc/nc_records.h"

constexpr int kNurbsPointCapacity = 1000; // control points of one curve
constexpr int kNurbsKnotCapacity = 1010;  // knots of one curve
constexpr int kNurbsMaxOrder = 16;        // degree 15
constexpr int kNurbsDefaultOrder = 4;     // cubic, unless the first block's P says otherwise

// The curve of the current NURBS move. x, y, z hold the control points in
// program coordinates by machine slot (x slot 0, y slot 1, z slot 2: the
// slots the controller's axis letters drive).
struct NurbsBuffers {
    std::vector<double> x, y, z;        // kNurbsPointCapacity each while allocated
    std::vector<double> weights;        // kNurbsPointCapacity
    std::vector<double> knots;          // kNurbsKnotCapacity
    int32_t order = kNurbsDefaultOrder; // k
    int32_t pointCount = 0;             // n
    int32_t knotCount = 0;              // n + k
    int32_t allocated = 0;              // 1 while the five arrays are allocated
};

extern NurbsBuffers gNurbsBuffers;

// Allocates the five arrays and sets allocated; 1, or 0 (nothing held) when
// memory is short.
int AllocNurbsBuffers();
// Frees the arrays and clears allocated and the counts.
void FreeNurbsBuffers();

// Reads the curve that starts in lineText at position (just behind the G06.2
// or G132 word) and goes on in the lines that follow, with knotLetter 'K' or
// 'Q'. Axis words also move end and programmedPosition as axis words do;
// produced becomes 1. Returns 1 with the curve in NurbsBuffers; 0 when the
// buffers cannot be had, or when the order or the curve does not fit them
// (NcErrorCode then holds the range error).
int ReadNurbsCurve(int position, char knotLetter);

// The order non-zero B-spline basis values of knot span span at parameter t,
// into out[0 .. order-1]. pointCount only guards the span; an order or span
// outside the curve gives zeros.
void NurbsBasis(int order, int pointCount, const double* knots, int span, double t, double* out);

// The curve point of span span at t, by machine slot. 0 (point unchanged)
// where the weighted basis sums to 0 or the span lies outside the curve.
int NurbsCurvePoint(int span, double t, SlotTriple& point);

// 1 when span s of the curve has a positive parameter width.
int IsNurbsSpanUsed(int span);
// Length of one span by ten chords; 0 for an empty span.
double NurbsSpanLength(int span);
// Sum of the span lengths of the whole curve.
double NurbsTotalLength();

// Walks the stepping of the curve: every used span in m equal parameter
// steps, m = trunc(span length / PITCH(MOVE)) + 1, the last step exactly at
// the span's end knot.
struct NurbsStepCursor {
    int span = 0;  // the span being stepped
    int step = 0;  // steps of it handed out
    int steps = 0; // its step count
    double dt = 0.0;
};

// Puts the cursor before the first step of the curve.
void StartNurbsSteps(NurbsStepCursor& cursor);
// The next step point (by machine slot; the run writes it into end). 1 with a
// point, 0 when the curve is done. Points without a value are passed over.
int NextNurbsStepPoint(NurbsStepCursor& cursor, SlotTriple& point);
// The length of one step of the curve between two transformed points: the
// chord, or PITCH(MOVE) when the points coincide.
double NurbsStepLength(const SlotTriple& from, const SlotTriple& to);
// The point where the curve begins: the first used span at its start knot.
// 0 when the curve has no used span.
int NurbsStartPoint(SlotTriple& point);

// Back to the start values: buffers freed (for tests and the program start).
void ResetNurbsMoves();
