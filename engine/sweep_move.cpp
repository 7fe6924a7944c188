// The whole-move sweep. One call sets up the move (start and end in grid
// coordinates, the footprint radius), dispatches on the path kind and hands
// every candidate height to one cut step. Every scan starts at the path and
// moves away from it, so that a cell whose height is not above the last
// height of the scan is passed over without its envelope (the pre-filter),
// and a scan ends at its first cell past the swept band. The sloped lines of
// a ball, the bulk of a 3-D finish, test their cells eight or four at a time
// instead: their heights do not fall along a scan, so the pre-filter would
// skip no cell that could be cut. The vector kernels compute lane by lane
// what the plain loops compute (the file is built without fused
// multiply-adds), so that both cut the same cells to the same heights; a
// cut that only lowers its cell and writes the pen and the NC line skips
// the cut step.
#include "engine/sweep_move.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/active_tool.h"
#include "engine/cutter.h"
#include "engine/height_maxima.h"
#include "engine/interference_checks.h"
#include "geometry/arc_bounds.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "settings/tool_table.h"
#include "workpiece/display_services.h"
#include "workpiece/nc_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VELMOR_SWEEP_AVX2 1
#endif

int gSweepKernelMode = 0;

namespace {

#ifdef VELMOR_SWEEP_AVX2
bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

bool HasAvx512() {
    static const bool has = __builtin_cpu_supports("avx512f") &&
                            __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vl");
    return has;
}
#endif

constexpr int kMotionRapid = 0;
constexpr int kMotionCw = 2;
constexpr int kMotionCcw = 3;
constexpr int kRunModeSkip = 2; // the cut cells are re-projected
constexpr double kTwoPi = 6.283185307179586;
// A level diagonal shorter than this in XY has no direction.
constexpr double kMinDiagonalLength = 0.0001;
// Relative difference by which a ball's corner, neck and centre height may
// differ and still describe one sphere.
constexpr double kBallShapeTolerance = 1e-9;
// An index bound that is far off the grid stays far off it as an int.
constexpr double kIndexLimit = 1e9;

SweepMoveReader gReader = nullptr;
SweepMoveWriter gWriter = nullptr;

// What the cut step and the scans read during one call.
struct SweepContext {
    float* heights = nullptr;
    uint8_t* attributes = nullptr;
    int32_t* lineNumbers = nullptr; // null: no line numbers kept
    int nx = 0, ny = 0, lastCol = 0, lastRow = 0;
    double pitch = 0.0;
    const double* coords = nullptr;
    int runMode = 0;
    double S[3] = {0.0, 0.0, 0.0}, E[3] = {0.0, 0.0, 0.0};
    double tip = 0.0, hc = 0.0;
    double R = 0.0, RSq = 0.0;
    double Rn = 0.0, RnSq = 0.0, RhSq = 0.0;
    uint8_t pen = 0;
    int32_t lineValue = 0;
    int penki = 0;
    int rapidMark = 0;
    int holderMode = 0;
    int watch = 0; // the watch point may be cut
    int watchIndex = 0, watchMatch = 0;
    float watchHeight = 0.0f;
    // Cells cut, for the height maxima.
    int cutCol0 = 0, cutCol1 = -1, cutRow0 = 0, cutRow1 = -1;
};

SweepContext gSweep;
// The end cap of a level line along an axis: heights and squared distances.
std::vector<float> gCapHeights;
std::vector<double> gCapDistancesSq;

int LowerIndex(double coordinate, double pitch) {
    return int(std::clamp(std::ceil(coordinate / pitch), -kIndexLimit, kIndexLimit));
}

int UpperIndex(double coordinate, double pitch) {
    return int(std::clamp(std::floor(coordinate / pitch), -kIndexLimit, kIndexLimit));
}

// Clips an index range to 0..count-1 (last = count - 1); false when it lies
// wholly off the grid.
bool ClipRange(int& lo, int& hi, int count, int last) {
    if (lo >= count || hi < 0) return false;
    lo = std::max(lo, 0);
    if (hi >= count) hi = last;
    return true;
}

float Envelope(double r, double rSq) {
    return ToolEnvelopeHeight(gSweep.tip, gSweep.tip + gSweep.hc, r, rSq);
}

float EnvelopeSq(double rSq) {
    return ToolEnvelopeHeightSq(gSweep.tip, gSweep.tip + gSweep.hc, rSq);
}

double RootOfPositive(double x) {
    return x > 0.0 ? std::sqrt(x) : 0.0;
}

// Cells i0..i1 x j0..j1 were cut without the cut step: the flag and the
// cut rectangle for the height maxima.
inline void NoteCutCells(int i0, int i1, int j0, int j1) {
    SweepContext& s = gSweep;
    gCutResultFlags.materialCut = 1;
    s.cutCol0 = std::min(s.cutCol0, i0);
    s.cutCol1 = std::max(s.cutCol1, i1);
    s.cutRow0 = std::min(s.cutRow0, j0);
    s.cutRow1 = std::max(s.cutRow1, j1);
}

// The cut step: cell (i, j) gets the candidate height h when it lies above
// it. dSq is the cell's squared distance from the path for the holder check
// (holder 1), ignored otherwise.
inline __attribute__((always_inline)) void CutStep(int i, int j, float h, double dSq, int holder) {
    SweepContext& s = gSweep;
    assert(i >= 0 && i <= s.lastCol && j >= 0 && j <= s.lastRow);
    const int k = j * s.nx + i;
    const float old = s.heights[k];
    if (!(old > h)) return;
    if (s.watch && k == s.watchIndex && (!s.watchMatch || s.watchHeight == old)) gWatchPointCut = 1;
    s.heights[k] = h;
    if (s.runMode == kRunModeSkip) UpdatePointProjection(i, j, k, h);
    s.attributes[k] = s.pen;
    if (s.lineNumbers) s.lineNumbers[k] = s.lineValue;
    if (s.penki) MarkPointAndNeighbours(k, i, j);
    if (s.rapidMark) MarkPointAndNeighbours(k, i, j);
    NoteCutCells(i, i, j, j);
    if (!holder || !(dSq > s.RnSq)) return;
    if (s.holderMode < 3) {
        s.attributes[k] |= kAttrPaintMark;
        return;
    }
    MarkPointAndNeighbours(k, i, j);
    if (dSq > s.RhSq)
        gCutResultFlags.arborHit = 1;
    else
        gCutResultFlags.holderHit = 1;
    gWorkpieceGrid.markLevel = 2;
    RecordInterferenceExtremes(dSq, h, s.E[2]);
}

// The footprint radius of a level path with its tip at tipZ.
double FootprintRadius(double tipZ) {
    const ToolEnvelope& e = gToolEnvelope;
    const ActiveTool& at = gActiveTool;
    const int mode = gRunState.holderCheckMode;
    if (at.arbor.defined && mode > 1) {
        const int count = std::clamp(int(at.arbor.count), 0, kArborMaxSteps);
        for (int k = count; k >= 1; --k) {
            if (!(e.arborStepHeight[k] + tipZ < gWorkpieceGrid.topZ)) continue;
            const bool tapered = at.arbor.kind == 2 && at.arbor.taperFlags[k - 1];
            return tapered ? e.arborStepRadius[k + 1] : e.arborStepRadius[k];
        }
    }
    return mode >= 2 ? e.holderRadius : e.neckRadius;
}

#ifdef VELMOR_SWEEP_AVX2
// The end cap of a level line along an axis, four cells at a time: from cell
// `cap` toward `last` (step +1 or -1) the squared distances (ea - x)^2 + dSq
// and the envelope heights, in scan order, until a stretch reaches past the
// footprint radius. A flat tip and a sphere on the axis are evaluated in the
// lanes, as ToolEnvelopeHeightSq does; any other zone by that function.
// Returns the count of cells within the radius.
__attribute__((target("avx2"))) int EndCapAvx2(int cap, int last, int step, double ea, double dSq,
                                               float* heights, double* distSq) {
    const SweepContext& s = gSweep;
    const ToolEnvelope& e = gToolEnvelope;
    const double z = s.tip, c = s.tip + s.hc;
    const int cells = step > 0 ? last - cap + 1 : cap - last + 1;
    const bool flatTip = e.tipSlope == 0.0, sphere = e.cornerCentreRadius == 0.0;
    const __m256d vea = _mm256_set1_pd(ea), vdSq = _mm256_set1_pd(dSq);
    const __m256d radiusSq = _mm256_set1_pd(s.RSq), tipSq = _mm256_set1_pd(e.tipLimitSq);
    const __m256d cornerSq = _mm256_set1_pd(e.cornerLimitSq);
    const __m256d arcSq = _mm256_set1_pd(e.cornerArcRadiusSq);
    const __m256d vz = _mm256_set1_pd(z), vc = _mm256_set1_pd(c);
    const __m256d zero = _mm256_setzero_pd();
    int k = 0;
    for (; k < cells; k += 4) {
        const int left = std::min(cells - k, 4);
        const __m256i valid =
            _mm256_cmpgt_epi64(_mm256_set1_epi64x(left), _mm256_setr_epi64x(0, 1, 2, 3));
        __m256d x;
        if (step > 0) {
            x = _mm256_maskload_pd(s.coords + cap + k, valid);
        } else {
            // Cells cap - k - 3 .. cap - k, turned into scan order.
            const __m256i back = _mm256_permute4x64_epi64(valid, 0x1B);
            x = _mm256_permute4x64_pd(_mm256_maskload_pd(s.coords + cap - k - 3, back), 0x1B);
        }
        const __m256d dx = _mm256_sub_pd(vea, x);
        const __m256d cellSq = _mm256_add_pd(_mm256_mul_pd(dx, dx), vdSq);
        const __m256d tip = _mm256_cmp_pd(cellSq, tipSq, _CMP_LE_OQ);
        const __m256d corner = _mm256_andnot_pd(tip, _mm256_cmp_pd(cellSq, cornerSq, _CMP_LE_OQ));
        const __m256d outside = _mm256_cmp_pd(cellSq, arcSq, _CMP_GE_OQ);
        const __m256d root = _mm256_sqrt_pd(_mm256_max_pd(_mm256_sub_pd(arcSq, cellSq), zero));
        const __m256d onSphere = _mm256_blendv_pd(_mm256_sub_pd(vc, root), vc, outside);
        const __m256d h = _mm256_blendv_pd(onSphere, vz, tip);
        _mm_storeu_ps(heights + k, _mm256_cvtpd_ps(h));
        _mm256_storeu_pd(distSq + k, cellSq);
        // Lanes of another zone: the envelope function.
        const int laneMask = (1 << left) - 1;
        const int inLanes =
            (flatTip ? _mm256_movemask_pd(tip) : 0) | (sphere ? _mm256_movemask_pd(corner) : 0);
        for (int other = ~inLanes & laneMask; other != 0; other &= other - 1) {
            const int lane = k + __builtin_ctz(unsigned(other));
            heights[lane] = ToolEnvelopeHeightSq(z, c, distSq[lane]);
        }
        if (_mm256_movemask_pd(_mm256_cmp_pd(cellSq, radiusSq, _CMP_GT_OQ)) & laneMask) break;
    }
    int count = 0;
    const int computed = std::min(k + 4, cells);
    while (count < computed && !(distSq[count] > s.RSq))
        ++count;
    return count;
}
#endif

// --- Level lines ---------------------------------------------------------------

// A level line along one axis: the scan axis (0 X, 1 Y) is the travel. The
// lateral envelope height is evaluated once per lateral index; only the end
// cap evaluates its own.
int SweepLevelAxisLine(int along) {
    SweepContext& s = gSweep;
    const int across = 1 - along;
    const double p = s.pitch;
    const double sa = s.S[along], ea = s.E[along], sc = s.S[across];
    const int acrossCount = across == 0 ? s.nx : s.ny;
    const int acrossLast = across == 0 ? s.lastCol : s.lastRow;
    const int alongCount = along == 0 ? s.nx : s.ny;
    const int alongLast = along == 0 ? s.lastCol : s.lastRow;
    int c0 = LowerIndex(sc - s.R, p), c1 = UpperIndex(sc + s.R, p);
    if (!ClipRange(c0, c1, acrossCount, acrossLast)) return kSweepDone;
    const bool backward = ea <= sa;
    int first = 0, last = 0;
    if (backward) {
        int lo = LowerIndex(ea - s.R, p), hi = UpperIndex(sa, p);
        if (!ClipRange(lo, hi, alongCount, alongLast)) return kSweepDone;
        first = hi;
        last = lo;
    } else {
        int lo = LowerIndex(sa, p), hi = UpperIndex(ea + s.R, p);
        if (!ClipRange(lo, hi, alongCount, alongLast)) return kSweepDone;
        first = lo;
        last = hi;
    }
    const int step = backward ? -1 : 1;
    // The end cap: the cells of the scan past the end. Its heights are
    // evaluated before each scan, each on its own, so that the scan does not
    // wait on them one after the other; the scan ends where the cap does.
    auto pastEnd = [&](int a) { return backward ? s.coords[a] < ea : s.coords[a] > ea; };
    int cap = backward ? std::clamp(LowerIndex(ea, p) - 1, last - 1, first)
                       : std::clamp(UpperIndex(ea, p) + 1, first, last + 1);
    if (backward) {
        while (cap < first && pastEnd(cap + 1))
            ++cap;
        while (cap >= last && !pastEnd(cap))
            --cap;
    } else {
        while (cap > first && pastEnd(cap - 1))
            --cap;
        while (cap <= last && !pastEnd(cap))
            ++cap;
    }
    const int capCells = backward ? cap - last + 1 : last - cap + 1;
    // Room for the four-wide kernel's last stretch too.
    const size_t capRoom = size_t(std::max(capCells, 0)) + 4;
    if (gCapHeights.size() < capRoom) {
        gCapHeights.resize(capRoom);
        gCapDistancesSq.resize(capRoom);
    }
    [[maybe_unused]] bool vector = false;
#ifdef VELMOR_SWEEP_AVX2
    vector = gSweepKernelMode != 1 && HasAvx2();
#endif
    float* capHeights = gCapHeights.data();
    double* capSq = gCapDistancesSq.data();
    // Lines whose cuts only lower their cells and write the pen and the NC
    // line (no holder, no marks, no watch point) skip the cut step.
    const bool plainLines = gSweepKernelMode != 1 && s.runMode != kRunModeSkip && !s.penki &&
                            !s.rapidMark && !(s.RSq > s.RnSq);
    const int watchLine = !s.watch ? -1 : (along == 0 ? s.watchIndex / s.nx : s.watchIndex % s.nx);
    const size_t stride = along == 0 ? 1 : size_t(s.nx);
    for (int c = c0; c <= c1; ++c) {
        const double d = sc - s.coords[c];
        const double dSq = d * d;
        const float lateral = Envelope(std::fabs(d), dSq);
        int count = 0;
#ifdef VELMOR_SWEEP_AVX2
        if (vector) {
            count = capCells > 0 ? EndCapAvx2(cap, last, step, ea, dSq, capHeights, capSq) : 0;
        } else
#endif
            for (int a = cap; count < capCells; a += step, ++count) {
                const double x = s.coords[a];
                const double cellSq = (ea - x) * (ea - x) + dSq;
                if (cellSq > s.RSq) break; // past the end cap
                capSq[count] = cellSq;
                capHeights[count] = EnvelopeSq(cellSq);
            }
        // Beside the path every cell's candidate is the lateral height; the
        // cap's come from the end.
        auto scan = [&](auto cut) {
            float* heights = s.heights + (along == 0 ? size_t(c) * size_t(s.nx) : size_t(c));
            for (int a = first; a != cap; a += step) {
                if (!(heights[size_t(a) * stride] > lateral)) continue;
                cut(a, lateral, dSq);
            }
            float threshold = lateral;
            for (int k = 0, a = cap; k < count; ++k, a += step) {
                if (!(heights[size_t(a) * stride] > threshold)) continue;
                threshold = capHeights[k];
                cut(a, threshold, capSq[k]);
            }
        };
        if (plainLines && !(dSq > s.RnSq) && c != watchLine) {
            const size_t base = along == 0 ? size_t(c) * size_t(s.nx) : size_t(c);
            float* heights = s.heights + base;
            uint8_t* attributes = s.attributes + base;
            int32_t* lines = s.lineNumbers != nullptr ? s.lineNumbers + base : nullptr;
            const uint8_t pen = s.pen;
            const int32_t lineValue = s.lineValue;
            int lo = alongCount, hi = -1;
            scan([&](int a, float h, double) {
                const size_t k = size_t(a) * stride;
                if (!(heights[k] > h)) return; // the cap's pre-filter passed it on
                heights[k] = h;
                attributes[k] = pen;
                if (lines != nullptr) lines[k] = lineValue;
                lo = std::min(lo, a);
                hi = std::max(hi, a);
            });
            if (hi >= lo) {
                if (along == 0)
                    NoteCutCells(lo, hi, c, c);
                else
                    NoteCutCells(c, c, lo, hi);
            }
        } else {
            scan([&](int a, float h, double cellSq) {
                CutStep(along == 0 ? a : c, along == 0 ? c : a, h, cellSq, 1);
            });
        }
    }
    return kSweepDone;
}

int SweepLevelDiagonal() {
    SweepContext& s = gSweep;
    const double p = s.pitch;
    const double Dx = s.E[0] - s.S[0], Dy = s.E[1] - s.S[1];
    const double L = std::sqrt(Dx * Dx + Dy * Dy);
    // Without a direction the closed form divides by zero: the caller steps.
    if (L < kMinDiagonalLength) return kSweepStepInstead;
    const double nX = s.R * -Dy / L, nY = s.R * Dx / L;
    double x0, x1, y0, y1;
    if (s.E[0] <= s.S[0]) {
        x0 = s.E[0] - s.R;
        x1 = std::max(s.S[0] - nX, s.S[0] + nX);
    } else {
        x0 = std::min(s.S[0] - nX, s.S[0] + nX);
        x1 = s.E[0] + s.R;
    }
    if (s.E[1] <= s.S[1]) {
        y0 = s.E[1] - s.R;
        y1 = std::max(s.S[1] - nY, s.S[1] + nY);
    } else {
        y0 = std::min(s.S[1] - nY, s.S[1] + nY);
        y1 = s.E[1] + s.R;
    }
    int c0 = LowerIndex(x0, p), c1 = UpperIndex(x1, p);
    int r0 = LowerIndex(y0, p), r1 = UpperIndex(y1, p);
    if (!ClipRange(c0, c1, s.nx, s.lastCol) || !ClipRange(r0, r1, s.ny, s.lastRow))
        return kSweepDone;
    const double LSq = L * L;
    const double tCap = (s.R + L) / L;
    const float tip = float(s.tip);
    for (int j = r0; j <= r1; ++j) {
        const double Y = s.coords[j];
        // The swept band beyond the start is convex: a row meets it in one
        // run of cells, and the row ends at the first cell past that run.
        bool inside = false;
        for (int i = c0; i <= c1; ++i) {
            if (!(s.heights[j * s.nx + i] > tip)) continue;
            const double X = s.coords[i];
            const double t = ((X - s.S[0]) * Dx + (Y - s.S[1]) * Dy) / LSq;
            float h = 0.0f;
            double dSq = 0.0;
            bool in = false;
            if (t <= 0.0) {
                in = false;
            } else if (t <= 1.0) {
                const double d = std::fabs((s.S[0] - X) * Dy - (s.S[1] - Y) * Dx) / L;
                in = d <= s.R;
                if (in) {
                    dSq = d * d;
                    h = Envelope(d, dSq);
                }
            } else if (t <= tCap) {
                dSq = (X - s.E[0]) * (X - s.E[0]) + (Y - s.E[1]) * (Y - s.E[1]);
                in = dSq <= s.RSq;
                if (in) h = EnvelopeSq(dSq);
            }
            if (!in) {
                if (inside) break;
                continue;
            }
            inside = true;
            CutStep(i, j, h, dSq, 1);
        }
    }
    return kSweepDone;
}

// --- Sloped lines of a ball ----------------------------------------------------

// The candidate height of a sloped line along one grid line through the
// path's vertical plane: the end ball, zE - sqrt(rho^2 - (x - end)^2), and
// beyond the boundary on one side the tangent line h0 + (x - x0) slope
// (slope = +-1/m) along which the balls between the ends reach lowest. The height does not
// fall from the end outward, so every cell of a scan may be tested on its
// own (the pre-filter's shortcut changes nothing then).
struct SlopedLine {
    double end = 0.0, zE = 0.0, rhoSq = 0.0;
    double h0 = 0.0, x0 = 0.0, slope = 1.0;
    double boundary = 0.0;
    int tangentAbove = 0; // 1: the tangent line beyond the boundary toward +x, 0: toward -x
};

inline float SlopedHeight(const SlopedLine& l, double x) {
    const bool tangent = l.tangentAbove ? x > l.boundary : x < l.boundary;
    if (tangent) return float(l.h0 + (x - l.x0) * l.slope);
    return float(l.zE - RootOfPositive(l.rhoSq - (x - l.end) * (x - l.end)));
}

// What the grid lines of one sloped line share. Each line's cell bounds are
// the indices of base + sign * (w or w') (lowUsesW, highUsesW), w the radius
// of the line's ball and w' = w / root.
struct SlopedBounds {
    double lowBase, lowSign, highBase, highSign;
    int lowUsesW, highUsesW;
};

struct SlopedShape {
    double across = 0.0; // the path's coordinate across the lines
    double rnSq = 0.0, root = 1.0, m = 0.0;
    double top = 0.0; // start tip height plus the ball radius
    double end = 0.0, start = 0.0, zE = 0.0, slope = 1.0;
    double boundarySign = 1.0, x0Sign = 1.0;
    int tangentAbove = 0;
    SlopedBounds bounds{};
    double pitch = 0.0;
    int alongCount = 0, alongLast = 0;
};

// Up to kSlopedBatch grid lines of a sloped line set up before any is cut,
// so that their roots and quotients overlap: line `first` + k has the
// SlopedLine fields of lane k and cells a0[k]..a1[k] (none when a1 < a0).
constexpr int kSlopedBatch = 16;
struct SlopedBatch {
    int first = 0, count = 0;
    alignas(32) double across[kSlopedBatch]; // the lines' coordinates
    alignas(32) double rhoSq[kSlopedBatch], h0[kSlopedBatch];
    alignas(32) double boundary[kSlopedBatch], x0[kSlopedBatch];
    alignas(16) int32_t a0[kSlopedBatch], a1[kSlopedBatch];
};

SlopedLine BatchLine(const SlopedShape& shape, const SlopedBatch& b, int k) {
    SlopedLine l;
    l.end = shape.end;
    l.zE = shape.zE;
    l.rhoSq = b.rhoSq[k];
    l.h0 = b.h0[k];
    l.x0 = b.x0[k];
    l.slope = shape.slope;
    l.boundary = b.boundary[k];
    l.tangentAbove = shape.tangentAbove;
    return l;
}

// The batch's lines one at a time (the plain loops).
void SetUpSlopedBatch(const SlopedShape& shape, SlopedBatch& b) {
    const SlopedBounds& bounds = shape.bounds;
    for (int k = 0; k < b.count; ++k) {
        b.a0[k] = 0;
        b.a1[k] = -1;
        const double d = shape.across - b.across[k];
        const double dSq = d * d;
        if (dSq > shape.rnSq) continue;
        const double w = std::sqrt(shape.rnSq - dSq);
        const double wp = w / shape.root;
        b.rhoSq[k] = shape.rnSq - dSq;
        b.h0[k] = shape.top - shape.m * wp;
        b.boundary[k] = shape.end + shape.boundarySign * wp;
        b.x0[k] = shape.start + shape.x0Sign * wp;
        const int lo =
            LowerIndex(bounds.lowBase + bounds.lowSign * (bounds.lowUsesW ? w : wp), shape.pitch);
        const int hi = UpperIndex(bounds.highBase + bounds.highSign * (bounds.highUsesW ? w : wp),
                                  shape.pitch);
        if (lo >= shape.alongCount || hi < 0) continue;
        b.a0[k] = std::max(lo, 0);
        b.a1[k] = std::min(hi, shape.alongLast);
    }
}

// Whether cutting cells a0..a1 of row `line` does no more than lower them
// and write the pen and the line: else each cut goes through the cut step.
bool PlainCells(int line, int a0, int a1) {
    const SweepContext& s = gSweep;
    const int64_t watchAt = int64_t(s.watchIndex) - int64_t(line) * int64_t(s.nx);
    return s.runMode != kRunModeSkip && !s.penki && !s.rapidMark &&
           !(s.watch && watchAt >= a0 && watchAt <= a1);
}

// Cuts cells a0..a1 of the grid line `line` (along 0: row `line`, cells
// contiguous; along 1: column `line`).
void CutSlopedCells(const SlopedLine& l, int along, int line, int a0, int a1);

#ifdef VELMOR_SWEEP_AVX2
// Cells a0..a1 of row `line`, four at a time; the cells of a last stretch
// shorter than four are taken with the four that end at a1, masked. Returns
// the first cell not cut (a1 + 1, or a0 when the row is shorter than four).
__attribute__((target("avx2"))) int CutSlopedCellsAvx2(const SlopedLine& l, int line, int a0,
                                                       int a1) {
    SweepContext& s = gSweep;
    if (a1 - a0 + 1 < 4) return a0;
    const size_t base = size_t(line) * size_t(s.nx);
    float* row = s.heights + base;
    uint8_t* attributes = s.attributes + base;
    int32_t* lines = s.lineNumbers != nullptr ? s.lineNumbers + base : nullptr;
    const uint32_t pens = uint32_t(s.pen) * 0x01010101u;
    const __m128i lineValues = _mm_set1_epi32(s.lineValue);
    // A cut that does more than lower the cell goes through the cut step.
    const bool plain = PlainCells(line, a0, a1);
    static constexpr uint32_t kLaneBytes[16] = {0x00000000u, 0x000000ffu, 0x0000ff00u, 0x0000ffffu,
                                                0x00ff0000u, 0x00ff00ffu, 0x00ffff00u, 0x00ffffffu,
                                                0xff000000u, 0xff0000ffu, 0xff00ff00u, 0xff00ffffu,
                                                0xffff0000u, 0xffff00ffu, 0xffffff00u, 0xffffffffu};
    const __m256d end = _mm256_set1_pd(l.end), zE = _mm256_set1_pd(l.zE);
    const __m256d rhoSq = _mm256_set1_pd(l.rhoSq), h0 = _mm256_set1_pd(l.h0);
    const __m256d x0 = _mm256_set1_pd(l.x0), slope = _mm256_set1_pd(l.slope);
    const __m256d boundary = _mm256_set1_pd(l.boundary);
    const __m256d zero = _mm256_setzero_pd();
    int any = 0;
    for (int a = a0; a <= a1; a += 4) {
        // The last stretch: the four cells that end at a1, those before a masked.
        int skip = 0;
        if (a + 3 > a1) {
            skip = a - (a1 - 3);
            a = a1 - 3;
        }
        const __m256d x = _mm256_loadu_pd(s.coords + a);
        const __m256d tangent = l.tangentAbove ? _mm256_cmp_pd(x, boundary, _CMP_GT_OQ)
                                               : _mm256_cmp_pd(x, boundary, _CMP_LT_OQ);
        const __m256d lineH = _mm256_add_pd(h0, _mm256_mul_pd(_mm256_sub_pd(x, x0), slope));
        const __m256d dx = _mm256_sub_pd(x, end);
        const __m256d under = _mm256_sub_pd(rhoSq, _mm256_mul_pd(dx, dx));
        const __m256d root = _mm256_sqrt_pd(_mm256_max_pd(under, zero));
        // RootOfPositive gives 0 where the argument is not above 0.
        const __m256d ballH =
            _mm256_sub_pd(zE, _mm256_and_pd(root, _mm256_cmp_pd(under, zero, _CMP_GT_OQ)));
        const __m128 h = _mm256_cvtpd_ps(_mm256_blendv_pd(ballH, lineH, tangent));
        const __m128 old = _mm_loadu_ps(row + a);
        const int lower = _mm_movemask_ps(_mm_cmpgt_ps(old, h)) & ~((1 << skip) - 1);
        if (lower == 0) continue;
        if (!plain) {
            alignas(16) float hs[4];
            _mm_store_ps(hs, h);
            for (int bits = lower; bits != 0; bits &= bits - 1) {
                const int k = __builtin_ctz(unsigned(bits));
                CutStep(a + k, line, hs[k], 0.0, 0);
            }
            continue;
        }
        // Nothing but the height, the pen and the line: the four at once.
        any = 1;
        const uint32_t laneBytes = kLaneBytes[lower];
        const __m128 lanes = _mm_castsi128_ps(_mm_cmpgt_epi32(
            _mm_and_si128(_mm_set1_epi32(lower), _mm_setr_epi32(1, 2, 4, 8)), _mm_setzero_si128()));
        _mm_storeu_ps(row + a, _mm_blendv_ps(old, h, lanes));
        uint32_t pen4 = 0;
        std::memcpy(&pen4, attributes + a, 4);
        pen4 = (pen4 & ~laneBytes) | (pens & laneBytes);
        std::memcpy(attributes + a, &pen4, 4);
        if (lines != nullptr) {
            __m128i* at = reinterpret_cast<__m128i*>(lines + a);
            _mm_storeu_si128(
                at, _mm_blendv_epi8(_mm_loadu_si128(at), lineValues, _mm_castps_si128(lanes)));
        }
    }
    if (any) NoteCutCells(a0, a1, line, line);
    return a1 + 1;
}

// Rows of sloped-line cells, eight at a time, the last stretch of a row
// masked; the same arithmetic lane by lane as the four-wide kernel. Every
// cut only lowers its cell (PlainCells).
__attribute__((target("avx512f,avx512bw,avx512vl"))) void
CutSlopedRowsAvx512(const SlopedShape& shape, const SlopedBatch& b) {
    SweepContext& s = gSweep;
    const __m128i pens = _mm_set1_epi8(char(s.pen));
    const __m256i lineValues = _mm256_set1_epi32(s.lineValue);
    const __m512d zero = _mm512_setzero_pd();
    const __m512d end = _mm512_set1_pd(shape.end), zE = _mm512_set1_pd(shape.zE);
    const __m512d slope = _mm512_set1_pd(shape.slope);
    const bool above = shape.tangentAbove != 0;
    for (int r = 0; r < b.count; ++r) {
        const int line = b.first + r, a0 = b.a0[r], a1 = b.a1[r];
        const size_t base = size_t(line) * size_t(s.nx);
        float* row = s.heights + base;
        uint8_t* attributes = s.attributes + base;
        int32_t* lines = s.lineNumbers != nullptr ? s.lineNumbers + base : nullptr;
        const __m512d rhoSq = _mm512_set1_pd(b.rhoSq[r]), h0 = _mm512_set1_pd(b.h0[r]);
        const __m512d x0 = _mm512_set1_pd(b.x0[r]);
        const __m512d boundary = _mm512_set1_pd(b.boundary[r]);
        __mmask8 any = 0;
        for (int a = a0; a <= a1; a += 8) {
            const int left = a1 - a + 1;
            const __mmask8 lanes = left >= 8 ? __mmask8(0xff) : __mmask8((1u << left) - 1u);
            const __m512d x = _mm512_maskz_loadu_pd(lanes, s.coords + a);
            const __mmask8 tangent = above ? _mm512_cmp_pd_mask(x, boundary, _CMP_GT_OQ)
                                           : _mm512_cmp_pd_mask(x, boundary, _CMP_LT_OQ);
            const __m512d lineH = _mm512_add_pd(h0, _mm512_mul_pd(_mm512_sub_pd(x, x0), slope));
            const __m512d dx = _mm512_sub_pd(x, end);
            const __m512d under = _mm512_sub_pd(rhoSq, _mm512_mul_pd(dx, dx));
            const __mmask8 positive = _mm512_cmp_pd_mask(under, zero, _CMP_GT_OQ);
            // RootOfPositive gives 0 where the argument is not above 0.
            const __m512d root = _mm512_maskz_sqrt_pd(positive, under);
            const __m512d ballH = _mm512_sub_pd(zE, root);
            const __m256 h =
                _mm512_maskz_cvtpd_ps(__mmask8(0xff), _mm512_mask_blend_pd(tangent, ballH, lineH));
            const __m256 old = _mm256_maskz_loadu_ps(lanes, row + a);
            const __mmask8 lower = _mm256_mask_cmp_ps_mask(lanes, old, h, _CMP_GT_OQ);
            any |= lower;
            _mm256_mask_storeu_ps(row + a, lower, h);
            _mm_mask_storeu_epi8(attributes + a, __mmask16(lower), pens);
            if (lines != nullptr) _mm256_mask_storeu_epi32(lines + a, lower, lineValues);
        }
        if (any) NoteCutCells(a0, a1, line, line);
    }
}

// The batch's lines four at a time; the same arithmetic lane by lane as
// SetUpSlopedBatch.
__attribute__((target("avx2"))) void SetUpSlopedBatchAvx2(const SlopedShape& shape,
                                                          SlopedBatch& b) {
    const SlopedBounds& bounds = shape.bounds;
    const __m256d across = _mm256_set1_pd(shape.across), rnSq = _mm256_set1_pd(shape.rnSq);
    const __m256d root = _mm256_set1_pd(shape.root), p = _mm256_set1_pd(shape.pitch);
    const __m256d m = _mm256_set1_pd(shape.m), top = _mm256_set1_pd(shape.top);
    const __m256d end = _mm256_set1_pd(shape.end), start = _mm256_set1_pd(shape.start);
    const __m256d boundarySign = _mm256_set1_pd(shape.boundarySign);
    const __m256d x0Sign = _mm256_set1_pd(shape.x0Sign);
    const __m256d lowBase = _mm256_set1_pd(bounds.lowBase);
    const __m256d lowSign = _mm256_set1_pd(bounds.lowSign);
    const __m256d highBase = _mm256_set1_pd(bounds.highBase);
    const __m256d highSign = _mm256_set1_pd(bounds.highSign);
    const __m256d limitLow = _mm256_set1_pd(-kIndexLimit), limitHigh = _mm256_set1_pd(kIndexLimit);
    const __m128i alongLast = _mm_set1_epi32(shape.alongLast);
    const __m128i alongCount = _mm_set1_epi32(shape.alongCount);
    const __m128i zero = _mm_setzero_si128(), none = _mm_set1_epi32(-1);
    for (int k = 0; k < b.count; k += 4) {
        const __m256d d = _mm256_sub_pd(across, _mm256_load_pd(b.across + k));
        const __m256d dSq = _mm256_mul_pd(d, d);
        const int inside = _mm256_movemask_pd(_mm256_cmp_pd(dSq, rnSq, _CMP_NGT_UQ));
        const __m256d rhoSq = _mm256_sub_pd(rnSq, dSq);
        const __m256d w = _mm256_sqrt_pd(rhoSq);
        const __m256d wp = _mm256_div_pd(w, root);
        _mm256_store_pd(b.rhoSq + k, rhoSq);
        _mm256_store_pd(b.h0 + k, _mm256_sub_pd(top, _mm256_mul_pd(m, wp)));
        _mm256_store_pd(b.boundary + k, _mm256_add_pd(end, _mm256_mul_pd(boundarySign, wp)));
        _mm256_store_pd(b.x0 + k, _mm256_add_pd(start, _mm256_mul_pd(x0Sign, wp)));
        const __m256d low =
            _mm256_add_pd(lowBase, _mm256_mul_pd(lowSign, bounds.lowUsesW ? w : wp));
        const __m256d high =
            _mm256_add_pd(highBase, _mm256_mul_pd(highSign, bounds.highUsesW ? w : wp));
        const __m256d lowIndex =
            _mm256_round_pd(_mm256_div_pd(low, p), _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
        const __m256d highIndex =
            _mm256_round_pd(_mm256_div_pd(high, p), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        const __m128i lo =
            _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(lowIndex, limitLow), limitHigh));
        const __m128i hi =
            _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(highIndex, limitLow), limitHigh));
        // A line outside the ball or whose cells lie off the grid cuts nothing.
        const __m128i insideLanes = _mm_cmpgt_epi32(
            _mm_and_si128(_mm_set1_epi32(inside), _mm_setr_epi32(1, 2, 4, 8)), zero);
        const __m128i onGrid = _mm_andnot_si128(
            _mm_or_si128(_mm_cmpgt_epi32(lo, _mm_sub_epi32(alongCount, _mm_set1_epi32(1))),
                         _mm_cmplt_epi32(hi, zero)),
            insideLanes);
        _mm_store_si128(reinterpret_cast<__m128i*>(b.a0 + k),
                        _mm_and_si128(_mm_max_epi32(lo, zero), onGrid));
        _mm_store_si128(reinterpret_cast<__m128i*>(b.a1 + k),
                        _mm_blendv_epi8(none, _mm_min_epi32(hi, alongLast), onGrid));
    }
}
#endif

void CutSlopedCells(const SlopedLine& l, int along, int line, int a0, int a1) {
    SweepContext& s = gSweep;
    int a = a0;
#ifdef VELMOR_SWEEP_AVX2
    if (along == 0 && gSweepKernelMode != 1 && HasAvx2()) a = CutSlopedCellsAvx2(l, line, a0, a1);
#endif
    for (; a <= a1; ++a) {
        const size_t k = along == 0 ? size_t(line) * size_t(s.nx) + size_t(a)
                                    : size_t(a) * size_t(s.nx) + size_t(line);
        const float h = SlopedHeight(l, s.coords[a]);
        if (!(s.heights[k] > h)) continue;
        if (along == 0)
            CutStep(a, line, h, 0.0, 0);
        else
            CutStep(line, a, h, 0.0, 0);
    }
}

// The sloped line along one axis (0 X, 1 Y): the lines of the other axis are
// scanned along the travel. The ball at the start is not applied.
int SweepSlopedAxisLine(int along) {
    SweepContext& s = gSweep;
    const int across = 1 - along;
    const double p = s.pitch;
    const double sa = s.S[along], ea = s.E[along], sc = s.S[across];
    const double travel = std::fabs(ea - sa), rise = std::fabs(s.E[2] - s.S[2]);
    // Without travel the tangent line has no slope: the caller steps.
    if (!(travel > 0.0) || !(rise > 0.0)) return kSweepStepInstead;
    const double m = travel / rise;
    const double root = std::sqrt(1.0 + m * m);
    const bool down = s.E[2] < s.S[2];
    const bool backward = ea <= sa;
    const int alongCount = along == 0 ? s.nx : s.ny;
    const int alongLast = along == 0 ? s.lastCol : s.lastRow;
    const int acrossCount = across == 0 ? s.nx : s.ny;
    const int acrossLast = across == 0 ? s.lastCol : s.lastRow;

    // The call ends when the travel's bounds lie off the grid.
    int lo = 0, hi = 0;
    if (down) {
        lo = LowerIndex((backward ? ea : sa) - s.Rn, p);
        hi = UpperIndex((backward ? sa : ea) + s.Rn, p);
    } else if (backward) {
        lo = LowerIndex(ea - s.Rn, p);
        hi = UpperIndex(sa, p);
    } else {
        lo = LowerIndex(sa, p);
        hi = UpperIndex(ea + s.Rn, p);
    }
    if (lo >= alongCount || hi < 0) return kSweepDone;
    int c0 = LowerIndex(sc - s.Rn, p), c1 = UpperIndex(sc + s.Rn, p);
    if (!ClipRange(c0, c1, acrossCount, acrossLast)) return kSweepDone;

    const double slope = 1.0 / m;
    // The cells of a line: from the end ball's far side to where the
    // tangent line leaves the ball at the start (down), or from there to the
    // end ball's far side (up); w' = w / sqrt(1 + m^2) of the line's ball
    // radius w. Toward -X going down the tangent line lies beyond E.x + w'.
    SlopedShape shape;
    shape.across = sc;
    shape.rnSq = s.RnSq;
    shape.root = root;
    shape.m = m;
    shape.top = s.S[2] + s.Rn;
    shape.end = ea;
    shape.start = sa;
    shape.zE = s.E[2] + s.hc;
    shape.slope = slope;
    shape.pitch = p;
    shape.alongCount = alongCount;
    shape.alongLast = alongLast;
    if (down && backward) {
        shape.bounds = {ea, -1.0, sa, 1.0, 1, 0};
        shape.tangentAbove = 1;
    } else if (down) {
        shape.bounds = {sa, -1.0, ea, 1.0, 0, 1};
        shape.boundarySign = shape.x0Sign = -1.0;
        shape.slope = -slope;
    } else if (backward) {
        shape.bounds = {ea, -1.0, sa, -1.0, 1, 0};
        shape.boundarySign = shape.x0Sign = -1.0;
        shape.tangentAbove = 1;
        shape.slope = -slope;
    } else {
        shape.bounds = {sa, 1.0, ea, 1.0, 0, 1};
    }
    [[maybe_unused]] bool vector = false, wide = false;
#ifdef VELMOR_SWEEP_AVX2
    vector = gSweepKernelMode != 1 && HasAvx2();
    wide = along == 0 && gSweepKernelMode == 0 && HasAvx512();
#endif
    SlopedBatch batch;
    for (int from = c0; from <= c1; from += kSlopedBatch) {
        batch.first = from;
        batch.count = std::min(c1 - from + 1, kSlopedBatch);
        for (int k = 0; k < kSlopedBatch; ++k)
            batch.across[k] = k < batch.count ? s.coords[from + k] : sc;
#ifdef VELMOR_SWEEP_AVX2
        if (vector)
            SetUpSlopedBatchAvx2(shape, batch);
        else
#endif
            SetUpSlopedBatch(shape, batch);
        bool plain = wide;
        for (int k = 0; plain && k < batch.count; ++k)
            plain = batch.a1[k] < batch.a0[k] || PlainCells(from + k, batch.a0[k], batch.a1[k]);
#ifdef VELMOR_SWEEP_AVX2
        if (plain) {
            CutSlopedRowsAvx512(shape, batch);
            continue;
        }
#endif
        for (int k = 0; k < batch.count; ++k) {
            if (batch.a1[k] < batch.a0[k]) continue;
            CutSlopedCells(BatchLine(shape, batch, k), along, from + k, batch.a0[k], batch.a1[k]);
        }
    }
    return kSweepDone;
}

int SweepSlopedDiagonal() {
    SweepContext& s = gSweep;
    const double p = s.pitch;
    const double Dx = s.E[0] - s.S[0], Dy = s.E[1] - s.S[1], Dz = s.E[2] - s.S[2];
    const double L2 = std::sqrt(Dx * Dx + Dy * Dy);
    // Without travel in XY the ellipses have no size: the caller steps.
    if (L2 < kMinDiagonalLength) return kSweepStepInstead;
    const double L3 = std::sqrt(L2 * L2 + Dz * Dz);
    const double e = s.Rn * std::fabs(Dz) / (L3 * L2);
    const double tMax = (L2 + s.Rn) / L2;
    int c0 = LowerIndex(std::min(s.S[0], s.E[0]) - s.Rn, p);
    int c1 = UpperIndex(std::max(s.S[0], s.E[0]) + s.Rn, p);
    int r0 = LowerIndex(std::min(s.S[1], s.E[1]) - s.Rn, p);
    int r1 = UpperIndex(std::max(s.S[1], s.E[1]) + s.Rn, p);
    if (!ClipRange(c0, c1, s.nx, s.lastCol) || !ClipRange(r0, r1, s.ny, s.lastRow))
        return kSweepDone;
    const bool down = Dz < 0.0;
    const double LSq = L2 * L2;
    const double slope = L3 / L2;
    for (int j = r0; j <= r1; ++j) {
        const double Y = s.coords[j];
        for (int i = c0; i <= c1; ++i) {
            const double X = s.coords[i];
            const double t = ((X - s.S[0]) * Dx + (Y - s.S[1]) * Dy) / LSq;
            const double q = std::fabs((s.S[0] - X) * Dy - (s.S[1] - Y) * Dx) / L2;
            const double qSq = q * q;
            const double dSq = (X - s.E[0]) * (X - s.E[0]) + (Y - s.E[1]) * (Y - s.E[1]);
            const double ts = t / e, te = (t - 1.0) / e;
            const bool inStart = qSq < (1.0 - ts * ts) * s.RnSq;
            const bool inEnd = qSq < (1.0 - te * te) * s.RnSq;
            // 0 not cut, 1 the cylinder, 2 the end ball.
            int use = 0;
            if (down) {
                if (t < -e) {
                    use = 0;
                } else if (t >= 1.0 - e && t < 1.0) {
                    use = inEnd ? 2 : (t < 0.0 ? (inStart ? 1 : 0) : 1);
                } else if (t < 0.0) {
                    use = inStart ? 1 : 0;
                } else if (t < 1.0 - e) {
                    use = 1;
                } else if (t <= tMax) {
                    use = 2;
                }
            } else {
                if (t <= 0.0) {
                    use = 0;
                } else if (t <= e && inStart) {
                    use = 0;
                } else if (t < 1.0 + e) {
                    use = t < 1.0 ? 1 : (inEnd ? 1 : 2);
                } else if (t < tMax) {
                    use = 2;
                }
            }
            float h = 0.0f;
            if (use == 1) {
                if (q > s.Rn) continue;
                h = float(s.S[2] + s.hc + t * Dz - slope * std::sqrt(s.RnSq - qSq));
            } else if (use == 2) {
                if (dSq > s.RnSq) continue;
                h = float(s.E[2] + s.hc - std::sqrt(s.RnSq - dSq));
            } else {
                continue;
            }
            CutStep(i, j, h, 0.0, 0);
        }
    }
    return kSweepDone;
}

// --- Arcs -----------------------------------------------------------------------

// One scan of an XY arc's row from column `from` to `to` (dir +1 or -1).
struct ArcRow {
    int j = 0;
    double dy = 0.0;
    double Cx = 0.0;
    double r = 0.0, phi = 0.0;
    double Ux = 0.0, Uy = 0.0;
    int motion = kMotionCcw;
};

void ScanArcRow(const ArcRow& row, int from, int to, int dir, float threshold) {
    SweepContext& s = gSweep;
    bool inside = false;
    for (int i = from; dir > 0 ? i <= to : i >= to; i += dir) {
        if (!(s.heights[row.j * s.nx + i] > threshold)) continue;
        const double X = s.coords[i];
        const double dx = X - row.Cx;
        const double rho = std::sqrt(dx * dx + row.dy * row.dy);
        const double dist = std::fabs(rho - row.r);
        if (dist > s.R) {
            if (inside) break; // past the annulus
            continue;
        }
        inside = true;
        double A = 0.0; // a cell on the centre is as near every point of the arc
        if (rho > 0.0) {
            const double ux = dx / rho, uy = row.dy / rho;
            A = std::acos(std::clamp(ux * row.Ux + uy * row.Uy, -1.0, 1.0));
            const double cross = row.Ux * uy - row.Uy * ux;
            if ((row.motion == kMotionCw && cross > 0.0) ||
                (row.motion != kMotionCw && cross < 0.0))
                A = kTwoPi - A;
        }
        if (A <= row.phi) {
            const float h = Envelope(dist, dist * dist);
            threshold = h;
            CutStep(i, row.j, h, dist * dist, 1);
        } else if (A - row.phi <= kTwoPi - A) {
            const double ex = X - s.E[0], ey = s.coords[row.j] - s.E[1];
            const double dSq = ex * ex + ey * ey;
            if (dSq > s.RSq) continue;
            const float h = EnvelopeSq(dSq);
            if (dir < 0 ? X < s.E[0] : X > s.E[0]) threshold = h;
            CutStep(i, row.j, h, dSq, 1);
        }
    }
}

int SweepXyArc(const SweepMoveFacts& f, const double C[3]) {
    SweepContext& s = gSweep;
    const double p = s.pitch;
    const WorkpieceGrid& g = gWorkpieceGrid;
    if (s.S[2] > g.topZ) return kSweepDone;
    const double r = f.startRadius, phi = f.sweep;
    Vec3 lo{}, hi{};
    const Vec3 start{f.start[0], f.start[1], f.start[2]}, end{f.end[0], f.end[1], f.end[2]};
    const Vec3 centre{f.centre[0], f.centre[1], f.centre[2]};
    // A start on the centre has no angle: the caller steps.
    if (ArcToolBounds(f.motion, start, end, centre, r, phi, s.R, lo, hi) != 1)
        return kSweepStepInstead;
    const double shiftX = gTotalWorkOffset.x - g.origin.x, shiftY = gTotalWorkOffset.y - g.origin.y;
    const double bx0 = lo.x + shiftX, bx1 = hi.x + shiftX;
    const double by0 = lo.y + shiftY, by1 = hi.y + shiftY;
    int c0 = LowerIndex(bx0, p), c1 = UpperIndex(bx1, p);
    int r0 = LowerIndex(by0, p), r1 = UpperIndex(by1, p);
    if (c0 > s.lastCol || r0 > s.lastRow || c1 < 0 || r1 < 0) return kSweepDone;
    c0 = std::max(c0, 0);
    r0 = std::max(r0, 0);
    c1 = std::min(c1, s.lastCol);
    r1 = std::min(r1, s.lastRow);

    // The columns split at the centre.
    const double Cx = C[0], Cy = C[1];
    bool leftOn = false, rightOn = false;
    int leftFirst = c0, leftLast = -1, rightFirst = c0, rightLast = c1;
    const double xlo = std::max(0.0, bx0);
    const double xhi = std::min(s.coords[s.lastCol], bx1);
    if (xlo <= Cx) {
        leftOn = true;
        if (xhi < Cx) {
            leftLast = c1;
        } else {
            const int centreCol = UpperIndex(Cx, p);
            leftLast = std::min(centreCol, c1);
            rightOn = true;
            rightFirst = std::min(centreCol + 1, c1);
        }
    } else {
        rightOn = true;
    }

    const double ri = r - s.R, ro = r + s.R;
    ArcRow row;
    row.Cx = Cx;
    row.r = r;
    row.phi = phi;
    row.Ux = f.startUnit[0];
    row.Uy = f.startUnit[1];
    row.motion = f.motion;
    for (int j = r0; j <= r1; ++j) {
        const double dy = s.coords[j] - Cy;
        const double ady = std::fabs(dy);
        if (ady - r > s.R) continue;
        row.j = j;
        row.dy = dy;
        const float threshold = ady > r ? Envelope(ady - r, (ady - r) * (ady - r)) : float(s.tip);
        const double dySq = dy * dy;
        const double rhoO = RootOfPositive(ro * ro - dySq);
        const double rhoC = dySq <= r * r ? std::sqrt(r * r - dySq) : 0.0;
        bool left = leftOn, right = rightOn;
        if (ri > 0.0 && dySq < ri * ri) {
            const double rhoI = std::sqrt(ri * ri - dySq);
            left = left && bx0 <= Cx - rhoI;
            right = right && Cx + rhoI <= bx1;
        }
        if (left) {
            const int from = std::min(UpperIndex(Cx - rhoC, p), leftLast);
            const int to = std::max(LowerIndex(Cx - rhoO, p), leftFirst);
            if (from >= to) ScanArcRow(row, from, to, -1, threshold);
            if (rhoC > 0.0) {
                const int in = std::max(UpperIndex(Cx - rhoC, p) + 1, leftFirst);
                ScanArcRow(row, in, leftLast, 1, threshold);
            }
        }
        if (right) {
            const int from = std::max(LowerIndex(Cx + rhoC, p), rightFirst);
            const int to = std::min(UpperIndex(Cx + rhoO, p), rightLast);
            if (from <= to) ScanArcRow(row, from, to, 1, threshold);
            if (rhoC > 0.0) {
                const int in = std::min(LowerIndex(Cx + rhoC, p) - 1, rightLast);
                ScanArcRow(row, in, rightFirst, -1, threshold);
            }
        }
    }
    return kSweepDone;
}

// A ZX arc (along 0: the horizontal axis X, rows along Y) or a YZ arc (along
// 1: the horizontal axis Y, columns along X) of a ball, as a hump above its
// centre or a bowl below it.
int SweepVerticalArc(const SweepMoveFacts& f, const double C[3], int along) {
    SweepContext& s = gSweep;
    const double p = s.pitch;
    const WorkpieceGrid& g = gWorkpieceGrid;
    const double r = f.startRadius, phi = f.sweep;
    const Vec3 start{f.start[0], f.start[1], f.start[2]}, end{f.end[0], f.end[1], f.end[2]};
    const Vec3 centre{f.centre[0], f.centre[1], f.centre[2]};
    Vec3 lo{}, hi{};
    ArcBounds(f.planeAxis1, f.planeAxis2, f.normalAxis, f.motion, start, end, centre, r, phi, lo,
              hi);
    const double shift[3] = {gTotalWorkOffset.x - g.origin.x, gTotalWorkOffset.y - g.origin.y,
                             gTotalWorkOffset.z - double(gActiveTool.lengthShift)};
    const double bmin[3] = {lo.x + shift[0], lo.y + shift[1], lo.z + shift[2]};
    const double bmax[3] = {hi.x + shift[0], hi.y + shift[1], hi.z + shift[2]};
    if (bmin[2] > g.topZ && bmax[2] > g.topZ) return kSweepDone;
    int c0 = LowerIndex(bmin[0] - s.Rn, p), c1 = UpperIndex(bmax[0] + s.Rn, p);
    int r0 = LowerIndex(bmin[1] - s.Rn, p), r1 = UpperIndex(bmax[1] + s.Rn, p);
    if (!ClipRange(c0, c1, s.nx, s.lastCol) || !ClipRange(r0, r1, s.ny, s.lastRow))
        return kSweepDone;

    // The shape, from the unshifted box against the start and end.
    const double lowA = along == 0 ? lo.x : lo.y, highA = along == 0 ? hi.x : hi.y;
    const double startA = f.start[along], endA = f.end[along];
    const bool startLow = lowA == startA && highA == endA;
    const bool endLow = lowA == endA && highA == startA;
    // ZX arcs run from Z toward X, YZ arcs from Y toward Z: the same hump
    // turns the other way in the two planes.
    const int humpWhenStartLow = along == 0 ? kMotionCcw : kMotionCw;
    const int humpWhenEndLow = along == 0 ? kMotionCw : kMotionCcw;
    bool hump = false, handled = false;
    if ((startLow || endLow) && (f.motion == kMotionCw || f.motion == kMotionCcw)) {
        handled = true;
        hump = f.motion == (startLow ? humpWhenStartLow : humpWhenEndLow);
    }
    if (std::fabs(kTwoPi - phi) < 0.01) handled = false;
    // The inner offset of a hump crosses the centre when the ball is wider
    // than the arc: the closed form does not describe it.
    if (handled && hump && r < s.Rn) handled = false;
    if (handled && !(r > 0.0)) handled = false;

    // Ends: the offset along the tangent point of each end ball.
    auto reach = [&](const double point[3]) {
        const double dx = point[along] - f.centre[along];
        const double dz = point[2] - f.centre[2];
        const double len = std::sqrt(dx * dx + dz * dz);
        return len > 0.0 ? std::fabs(dx) / len : 0.0; // rho / k per unit rho
    };
    auto sign = [&](const double point[3]) {
        const double toward = f.centre[along] - point[along];
        const double sg = toward > 0.0 ? 1.0 : (toward < 0.0 ? -1.0 : 0.0);
        return hump ? sg : -sg;
    };
    const bool endLeft = s.E[along] <= s.S[along];
    const double* leftPoint = endLeft ? f.end : f.start;
    const double* rightPoint = endLeft ? f.start : f.end;
    const double xL = bmin[along], xR = bmax[along];
    const double zL = (endLeft ? s.E[2] : s.S[2]) + s.hc;
    const double zR = (endLeft ? s.S[2] : s.E[2]) + s.hc;
    const double kL = reach(leftPoint), kR = reach(rightPoint);
    const double sL = sign(leftPoint), sR = sign(rightPoint);
    const double Ca = C[along], zC = C[2] + s.hc;

    const int across = 1 - along;
    const int lineFirst = across == 1 ? r0 : c0, lineLast = across == 1 ? r1 : c1;
    const int scanFirst = along == 0 ? c0 : r0, scanLast = along == 0 ? c1 : r1;
    const double sAcross = s.S[across];
    bool tested = false;
    for (int line = lineFirst; line <= lineLast; ++line) {
        const double d = std::fabs(s.coords[line] - sAcross);
        if (d > s.Rn) continue;
        if (!tested) {
            if (!handled) return kSweepStepInstead;
            tested = true;
        }
        const double rho = std::sqrt(s.RnSq - d * d);
        const double bL = xL + sL * rho * kL, bR = xR + sR * rho * kR;
        const double inner = hump ? (r - rho) * (r - rho) : (r + rho) * (r + rho);
        for (int a = scanFirst; a <= scanLast; ++a) {
            const double X = s.coords[a];
            if (X < xL - rho) continue;
            if (X >= xR + rho) break;
            double h = 0.0;
            if (X < bL) {
                h = zL - RootOfPositive(rho * rho - (X - xL) * (X - xL));
            } else if (X < bR) {
                const double root = RootOfPositive(inner - (X - Ca) * (X - Ca));
                h = hump ? zC + root : zC - root;
            } else {
                h = zR - RootOfPositive(rho * rho - (X - xR) * (X - xR));
            }
            if (along == 0)
                CutStep(a, line, float(h), 0.0, 0);
            else
                CutStep(line, a, float(h), 0.0, 0);
        }
    }
    return kSweepDone;
}

// The radius normalisation of an arc, in the move itself.
void NormaliseArcRadius(SweepMoveFacts& f) {
    if (!(f.startRadius < 0.0)) return;
    f.startRadius = -f.startRadius;
    f.endRadius = -f.endRadius;
    for (int k = 0; k < 3; ++k) {
        f.startUnit[k] = -f.startUnit[k];
        f.endUnit[k] = -f.endUnit[k];
    }
    if (gWriter != nullptr) gWriter(f);
}

// A point of the move in grid coordinates: X and Y from the grid origin,
// the tool-axis coordinate as the tip height.
void GridPoint(const double t[3], double out[3]) {
    const AxisAssignment& axes = gControllerSettings.axisAssignment;
    const double offset[3] = {gTotalWorkOffset.x, gTotalWorkOffset.y, gTotalWorkOffset.z};
    for (int a = 0; a < 3; ++a)
        out[a] = t[a] + offset[a];
    const int xs = axes.programXSlot, ys = axes.programYSlot, zs = axes.programZSlot;
    if (xs >= 0 && xs < 3) out[xs] -= gWorkpieceGrid.origin.x;
    if (ys >= 0 && ys < 3) out[ys] -= gWorkpieceGrid.origin.y;
    if (zs >= 0 && zs < 3) out[zs] -= double(gActiveTool.lengthShift);
}

} // namespace

void SetSweepMoveAccess(SweepMoveReader reader, SweepMoveWriter writer) {
    gReader = reader;
    gWriter = writer;
}

int SweepToolIsBall() {
    const ToolEnvelope& e = gToolEnvelope;
    if (gActiveTool.tool.type != kToolBall) return 0;
    const double rc = e.cornerArcRadius;
    if (!(rc > 0.0) || e.cornerCentreRadius != 0.0 || e.tipLimitSq > 0.0) return 0;
    const double tol = kBallShapeTolerance * rc;
    auto near = [&](double a, double b) { return std::fabs(a - b) <= tol; };
    return near(e.neckRadius, rc) && near(e.cornerCentreHeight, rc) &&
                   near(std::sqrt(e.cornerArcRadiusSq), rc) &&
                   near(std::sqrt(std::max(e.cornerLimitSq, 0.0)), rc)
               ? 1
               : 0;
}

int SweepMove(float* heights, uint8_t* attributes, int32_t* lineNumbers, int nx, int ny,
              int lastCol, int lastRow, double pitch, int runMode) {
    (void)lineNumbers; // the line numbers are written through the grid
    const WorkpieceGrid& g = gWorkpieceGrid;
    const ToolEnvelope& e = gToolEnvelope;
    const RunState& run = gRunState;

    // Set-up: the sums, the points, the flags, the dirty rectangle.
    gRemovalAccumulators.removedVolume = 0.0;
    gRemovalAccumulators.removedMoment = 0.0;
    SweepMoveFacts f;
    if (gReader != nullptr) gReader(&f);
    SweepContext& s = gSweep;
    s = SweepContext{};
    GridPoint(f.start, s.S);
    GridPoint(f.end, s.E);
    CutResultFlags& flags = gCutResultFlags;
    flags.arborHit = flags.holderHit = flags.fluteHit = flags.chipHit = 0;
    flags.attachmentHit = flags.materialCut = 0;
    if (runMode == kRunModeSkip) gDirtyRect = DirtyRect{};
    if (heights == nullptr || attributes == nullptr || nx <= 0 || ny <= 0 || !(pitch > 0.0) ||
        g.gridCoords == nullptr)
        return kSweepDone;

    const bool arc = f.motion == kMotionCw || f.motion == kMotionCcw;
    const bool level = s.S[2] == s.E[2];
    s.heights = heights;
    s.attributes = attributes;
    s.lineNumbers = g.keepLineNumbers ? g.lineNumbers : nullptr;
    s.nx = nx;
    s.ny = ny;
    s.lastCol = lastCol;
    s.lastRow = lastRow;
    s.pitch = pitch;
    s.coords = g.gridCoords;
    s.runMode = runMode;
    s.tip = s.S[2];
    s.hc = e.cornerCentreHeight;
    s.Rn = e.neckRadius;
    s.RnSq = e.neckLimitSq;
    s.RhSq = e.holderLimitSq;
    s.pen = gPenByte;
    const CutMoveFacts facts = CurrentCutMoveFacts();
    s.lineValue = CutLineNumber(facts);
    s.penki = gControllerSettings.radiusCheckMark != 0 && facts.radiusOffsetAlarm != 0;
    s.holderMode = run.holderCheckMode;
    s.watch = run.noDisplay == 0;
    s.watchIndex = gWatchPoint.index;
    s.watchMatch = gWatchPoint.matchHeight;
    s.watchHeight = gWatchPoint.height;
    s.cutCol0 = nx;
    s.cutRow0 = ny;
    if ((!arc || f.normalAxis == 2) && level) {
        s.R = FootprintRadius(s.S[2]);
        s.RSq = s.R * s.R;
    }

    int result = kSweepDone;
    if (!arc) {
        // Dispatch of straight moves.
        if (s.S[2] > g.topZ && s.E[2] > g.topZ) return kSweepDone;
        s.rapidMark = run.rapidCheckMode > 0 &&
                      (f.motion == kMotionRapid || facts.feed >= gIniSettings.rapidFeedrate);
        if (level) {
            if (s.E[0] == s.S[0])
                result = SweepLevelAxisLine(1);
            else if (s.E[1] == s.S[1])
                result = SweepLevelAxisLine(0);
            else
                result = SweepLevelDiagonal();
        } else {
            // The sloped closed forms assume a ball of the neck's radius.
            if (!SweepToolIsBall()) return kSweepStepInstead;
            if (s.E[1] == s.S[1])
                result = SweepSlopedAxisLine(0);
            else if (s.E[0] == s.S[0])
                result = SweepSlopedAxisLine(1);
            else
                result = SweepSlopedDiagonal();
        }
    } else {
        NormaliseArcRadius(f);
        double C[3];
        GridPoint(f.centre, C);
        if (f.normalAxis == 2) {
            result = SweepXyArc(f, C);
        } else {
            if (!SweepToolIsBall()) return kSweepStepInstead;
            result = SweepVerticalArc(f, C, f.normalAxis == 1 ? 0 : 1);
        }
    }

    // The end: the surface is general once a cell was cut.
    if (flags.materialCut) {
        gWorkpieceGrid.surfaceState = 2;
        MarkHeightMaximaCut(s.cutCol0, s.cutCol1, s.cutRow0, s.cutRow1);
    }
    return result;
}

void ResetSweepMove() {
    gReader = nullptr;
    gWriter = nullptr;
    gSweep = SweepContext{};
    gSweepKernelMode = 0;
}
