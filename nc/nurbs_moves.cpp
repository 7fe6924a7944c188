// NURBS moves: the reader of the G06.2 and G132 block runs, the Cox-de Boor
// basis, curve points, span lengths by ten chords and the span-by-span
// stepping shared by the run, the pre-scan and the view.
#include "nc/nurbs_moves.h"
#include "nc/block_interpreter.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "nc/nc_error_texts.h"
#include "nc/nc_handover.h"
#include "nc/nc_reader.h"
#include "nc/nc_words.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"

NurbsBuffers gNurbsBuffers;

namespace {

constexpr int kSpanChords = 10;
// Upper bound of the steps of one span: a move pitch that is tiny against the
// curve must not turn the stepping into an endless loop.
constexpr double kMaxSpanSteps = 10000000.0;

std::vector<double>& SlotArray(int slot) {
    NurbsBuffers& b = gNurbsBuffers;
    return slot == 0 ? b.x : (slot == 1 ? b.y : b.z);
}

int AxisSlotOf(char c) {
    const AxisAssignment& axes = gControllerSettings.axisAssignment;
    for (int slot = 0; slot < 3; ++slot) {
        if (axes.axisLetter[size_t(slot)] == c) return slot;
    }
    return -1;
}

// An axis value of a curve line as an axis word reads it: negation,
// incremental base, programmed position, scaling. Returns the end value.
double ReadCurveAxisWord(int slot, int& pos, const char* line) {
    NcModalState& modal = gNcModalState;
    double value = 0.0;
    ScanCoordinate(pos, line, value);
    if (gControllerSettings.axisAssignment.negate[size_t(slot)]) value = -value;
    if (modal.incremental && modal.gWord != 92) value += modal.programmedPosition[size_t(slot)];
    modal.programmedPosition[size_t(slot)] = value;
    if (modal.scalingOn && modal.gWord != 92) ScaleAxisValue(slot, value);
    gCurrentMove.end[size_t(slot)] = value;
    return value;
}

// What one curve line named.
struct CurveLine {
    int axisNamed[3] = {0, 0, 0};
    int weightNamed = 0;
    int orderGiven = 0; // the first line has a P
    int orderWord = 0;
};

// Step 1 of the reader: the words of line index i from pos on.
CurveLine ScanCurveLine(int i, int pos, const char* line, char knotLetter) {
    NurbsBuffers& b = gNurbsBuffers;
    CurveLine named;
    const int end = NcLineEnd(line);
    while (pos < end) {
        const char c = line[pos];
        int slot = -1;
        if (c == knotLetter) {
            ++pos;
            double value = 0.0;
            ScanCoordinate(pos, line, value);
            if (i < kNurbsKnotCapacity) b.knots[size_t(i)] = value;
        } else if ((slot = AxisSlotOf(c)) >= 0) {
            ++pos;
            const double value = ReadCurveAxisWord(slot, pos, line);
            if (i < kNurbsPointCapacity) SlotArray(slot)[size_t(i)] = value;
            named.axisNamed[slot] = 1;
        } else if (c == 'R') {
            ++pos;
            double value = 0.0;
            ScanReal(pos, line, value);
            if (i < kNurbsPointCapacity) b.weights[size_t(i)] = value;
            named.weightNamed = 1;
        } else if (i == 0 && c == 'P') {
            ++pos;
            ScanIntWord(pos, line, named.orderWord);
            named.orderGiven = 1;
        } else if (i == 0 && c == 'F') {
            ++pos;
            ReadFeedWordValue(pos - 1, pos, line);
        } else {
            ++pos;
        }
    }
    return named;
}

// The curve's code as the range error shows it.
std::string CurveWord(char knotLetter) {
    return knotLetter == 'Q' ? "G132" : "G6.2";
}

// Curve point of span s at t from the basis values N.
int WeightedPoint(int span, const double* basis, SlotTriple& point) {
    const NurbsBuffers& b = gNurbsBuffers;
    const int k = b.order;
    double sx = 0.0, sy = 0.0, sz = 0.0, sw = 0.0;
    for (int m = 0; m < k; ++m) {
        const size_t j = size_t(span + 1 - k + m);
        const double w = b.weights[j] * basis[m];
        sx += w * b.x[j];
        sy += w * b.y[j];
        sz += w * b.z[j];
        sw += w;
    }
    if (sw == 0.0 || !std::isfinite(sw)) return 0; // no value at this parameter
    point = SlotTriple{sx / sw, sy / sw, sz / sw};
    return 1;
}

int SpanSteps(int span) {
    const double pitch = gIniSettings.movePitch;
    const double length = NurbsSpanLength(span);
    if (!(pitch > 0.0) || !std::isfinite(length / pitch)) return 1;
    return int(std::min(std::trunc(length / pitch), kMaxSpanSteps)) + 1;
}

} // namespace

int AllocNurbsBuffers() {
    NurbsBuffers& b = gNurbsBuffers;
    try {
        b.x.assign(kNurbsPointCapacity, 0.0);
        b.y.assign(kNurbsPointCapacity, 0.0);
        b.z.assign(kNurbsPointCapacity, 0.0);
        b.weights.assign(kNurbsPointCapacity, 1.0);
        b.knots.assign(kNurbsKnotCapacity, 0.0);
    } catch (const std::bad_alloc&) {
        FreeNurbsBuffers();
        return 0;
    }
    b.allocated = 1;
    return 1;
}

void FreeNurbsBuffers() {
    NurbsBuffers& b = gNurbsBuffers;
    for (std::vector<double>* v : {&b.x, &b.y, &b.z, &b.weights, &b.knots})
        std::vector<double>().swap(*v);
    b.allocated = 0;
    b.pointCount = 0;
    b.knotCount = 0;
}

void ResetNurbsMoves() {
    FreeNurbsBuffers();
    gNurbsBuffers.order = kNurbsDefaultOrder;
}

int ReadNurbsCurve(int position, char knotLetter) {
    NurbsBuffers& b = gNurbsBuffers;
    CurrentMove& move = gCurrentMove;
    if (!b.allocated && !AllocNurbsBuffers()) return 0;
    // A new curve replaces the last one entirely.
    b.order = kNurbsDefaultOrder;
    b.pointCount = 0;
    b.knotCount = 0;
    std::fill(b.knots.begin(), b.knots.end(), 0.0);
    move.produced = 1;

    bool pointsEnded = false;
    int pos = position;
    for (int i = 0;; ++i) {
        const char* line = gNcReaderState.lineText;
        // 1. The words of the line.
        const CurveLine named = ScanCurveLine(i, pos, line, knotLetter);
        if (named.orderGiven) {
            if (named.orderWord < 1 || named.orderWord > kNurbsMaxOrder) {
                // GCC 12 warns of a false overlap (-Wrestrict) in this string concatenation.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
                SetNcWordRangeError("P" + std::to_string(named.orderWord));
#pragma GCC diagnostic pop
                return 0;
            }
            b.order = named.orderWord;
        }
        const bool anyNamed =
            named.axisNamed[0] || named.axisNamed[1] || named.axisNamed[2] || named.weightNamed;
        if (!pointsEnded && anyNamed && i >= kNurbsPointCapacity) {
            SetNcWordRangeError(CurveWord(knotLetter)); // more control points than fit
            return 0;
        }
        // 2. A point line: the axes it leaves out repeat the point before (the
        // first line: the current end), a weight left out is 1.
        if (!pointsEnded && i < kNurbsPointCapacity) {
            for (int slot = 0; slot < 3; ++slot) {
                if (named.axisNamed[slot]) continue;
                std::vector<double>& a = SlotArray(slot);
                a[size_t(i)] = i == 0 ? move.end[size_t(slot)] : a[size_t(i - 1)];
            }
            if (!named.weightNamed) b.weights[size_t(i)] = 1.0;
        }
        // 3. The last knot line completes the curve.
        if (pointsEnded && i + 1 == b.knotCount) return 1;
        // 4. A line with only a knot ends the points; the remaining knots
        // follow one per line.
        if (!pointsEnded && !anyNamed) {
            pointsEnded = true;
            b.pointCount = i;
            b.knotCount = i + b.order;
            if (b.knotCount > kNurbsKnotCapacity) {
                SetNcWordRangeError(CurveWord(knotLetter)); // more knots than fit
                b.pointCount = b.knotCount = 0;
                return 0;
            }
            if (i + 1 == b.knotCount) return 1; // order 1: this was the last knot
        }
        // 5. The next line; a program that ends inside the knots keeps the
        // knots read, and the missing ones repeat the last (the curve ends
        // there).
        if (ReadNcLine() != 1) {
            if (pointsEnded) {
                for (int j = i + 1; j < b.knotCount; ++j)
                    b.knots[size_t(j)] = b.knots[size_t(i)];
            }
            return 1;
        }
        if (!pointsEnded) move.start = move.end;
        pos = 0;
    }
}

void NurbsBasis(int order, int pointCount, const double* knots, int span, double t, double* out) {
    const int k = order;
    if (k < 1 || k > kNurbsMaxOrder) return;
    std::fill(out, out + k, 0.0);
    if (span < k - 1 || span > pointCount - 1) return;
    // B[d][m] holds the degree-d function of knot index j = span - k + 1 + m;
    // one column more for j + 1 at the top.
    double table[kNurbsMaxOrder + 1][kNurbsMaxOrder + 1] = {};
    const int base = span - k + 1;
    table[0][k - 1] = 1.0; // degree 0: 1 on the span itself
    for (int d = 1; d < k; ++d) {
        for (int j = span - d; j <= span; ++j) {
            const int m = j - base;
            double value = 0.0;
            const double left = knots[j + d] - knots[j];
            if (left != 0.0) value += (t - knots[j]) / left * table[d - 1][m];
            const double right = knots[j + d + 1] - knots[j + 1];
            if (right != 0.0) value += (knots[j + d + 1] - t) / right * table[d - 1][m + 1];
            table[d][m] = value;
        }
    }
    for (int m = 0; m < k; ++m)
        out[m] = table[k - 1][m];
}

int NurbsCurvePoint(int span, double t, SlotTriple& point) {
    const NurbsBuffers& b = gNurbsBuffers;
    if (!b.allocated || b.order < 1 || b.order > kNurbsMaxOrder) return 0;
    if (span < b.order - 1 || span > b.pointCount - 1) return 0;
    double basis[kNurbsMaxOrder] = {};
    NurbsBasis(b.order, b.pointCount, b.knots.data(), span, t, basis);
    return WeightedPoint(span, basis, point);
}

int IsNurbsSpanUsed(int span) {
    const NurbsBuffers& b = gNurbsBuffers;
    if (!b.allocated || span < b.order - 1 || span > b.pointCount - 1) return 0;
    return b.knots[size_t(span)] < b.knots[size_t(span) + 1] ? 1 : 0;
}

double NurbsSpanLength(int span) {
    if (!IsNurbsSpanUsed(span)) return 0.0;
    const NurbsBuffers& b = gNurbsBuffers;
    const double t0 = b.knots[size_t(span)], t1 = b.knots[size_t(span) + 1];
    const double h = (t1 - t0) * 0.1;
    double length = 0.0;
    SlotTriple previous{};
    int havePrevious = NurbsCurvePoint(span, t0, previous);
    for (int i = 1; i <= kSpanChords; ++i) {
        SlotTriple p{};
        if (!NurbsCurvePoint(span, i == kSpanChords ? t1 : t0 + double(i) * h, p)) continue;
        if (havePrevious)
            length += std::sqrt((p[0] - previous[0]) * (p[0] - previous[0]) +
                                (p[1] - previous[1]) * (p[1] - previous[1]) +
                                (p[2] - previous[2]) * (p[2] - previous[2]));
        previous = p;
        havePrevious = 1;
    }
    return length;
}

double NurbsTotalLength() {
    const NurbsBuffers& b = gNurbsBuffers;
    double total = 0.0;
    for (int s = b.order - 1; s <= b.pointCount - 1; ++s)
        total += NurbsSpanLength(s);
    return total;
}

void StartNurbsSteps(NurbsStepCursor& cursor) {
    cursor = NurbsStepCursor{};
    cursor.span = gNurbsBuffers.order - 2; // the first span is order - 1
}

int NextNurbsStepPoint(NurbsStepCursor& cursor, SlotTriple& point) {
    const NurbsBuffers& b = gNurbsBuffers;
    if (!b.allocated) return 0;
    for (;;) {
        // The next used span when this one is done.
        while (cursor.step >= cursor.steps) {
            if (cursor.span >= b.pointCount - 1) return 0;
            ++cursor.span;
            if (!IsNurbsSpanUsed(cursor.span)) continue;
            cursor.steps = SpanSteps(cursor.span);
            cursor.step = 0;
            cursor.dt = (b.knots[size_t(cursor.span) + 1] - b.knots[size_t(cursor.span)]) /
                        double(cursor.steps);
        }
        ++cursor.step;
        const double t = cursor.step == cursor.steps
                             ? b.knots[size_t(cursor.span) + 1]
                             : b.knots[size_t(cursor.span)] + double(cursor.step) * cursor.dt;
        if (NurbsCurvePoint(cursor.span, t, point)) return 1;
    }
}

double NurbsStepLength(const SlotTriple& from, const SlotTriple& to) {
    const double chord = std::sqrt((to[0] - from[0]) * (to[0] - from[0]) +
                                   (to[1] - from[1]) * (to[1] - from[1]) +
                                   (to[2] - from[2]) * (to[2] - from[2]));
    return chord > 0.0 ? chord : gIniSettings.movePitch;
}

int NurbsStartPoint(SlotTriple& point) {
    const NurbsBuffers& b = gNurbsBuffers;
    for (int s = b.order - 1; s <= b.pointCount - 1; ++s) {
        if (IsNurbsSpanUsed(s)) return NurbsCurvePoint(s, b.knots[size_t(s)], point);
    }
    return 0;
}
