// The per-position cutter. CutAtPosition works out the footprint of the tool
// at the position and hands its rows to the bands; each band walks every row
// in two half-rows outward from the tool centre and cuts the cells that lie
// above the envelope. A half-row is cut in three passes: the envelope height
// of every cell (vector code where the processor has it), a check that the
// heights never fall along the walk, and a compare that finds the cells to
// lower. Where the envelope falls back along the walk, or the position needs
// the clearance test or the holder requirements, the half-row is walked cell
// by cell with the shortcut of the original walk; both give the same cells.
#include "engine/cutter.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VELMOR_CUTTER_AVX2 1
#endif

#include "engine/active_tool.h"
#include "engine/height_maxima.h"
#include "engine/interference_checks.h"
#include "engine/special_cutters.h"
#include "engine/worker_pool.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "settings/tool_table.h"
#include "workpiece/nc_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

PeakFilterWeighting gPeakFilterWeighting;
RequiredToolDimensions gRequiredToolDimensions;
InterferenceDistances gInterferenceDistances;
CutGridBinding gCutGridBinding;
CutPositionParams gCutPositionParams;
CutResultFlags gCutResultFlags;
RemovalAccumulators gRemovalAccumulators;
int gCutDirectionSummary = -1;
CutRowSums gCutRowSums;
int gCutKernelMode = 0;

namespace {

// CurrentMove motions and the plane the trim mode and the checks look at.
constexpr int kMotionRapid = 0;
constexpr int kMotionLine = 1;
constexpr int kPlaneXY = 17;
constexpr int kRunModeResultOnly = 3; // draws only at the end: no screen points

// Cutting-direction codes and the attribute classes they write.
constexpr int kCodeGeneral = 0;
constexpr int kCodeVertical = 1;
constexpr int kCodeUpCut = 2;
constexpr int kCodeDownCut = 3;
constexpr int kClassUpCut = 1;
constexpr int kClassDownCut = 2;
constexpr int kClassVertical = 3;

constexpr float kNoEnvelope = std::numeric_limits<float>::infinity(); // the body misses the cell
constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// How a half-row measures a cell's distance from the tool axis: in full, or
// across the step only in the part a pure axis step swept.
enum Sweep { kSweepNone, kSweepAcrossDy, kSweepAcrossDx };

// The zone of the body a cell meets.
enum Zone { kZoneCutting, kZoneHolder, kZoneArbor, kZoneAttachment, kZoneNone };

enum TipKind { kTipFlat, kTipOval, kTipCone, kTipConeFlat };
enum CornerKind { kCornerSphere, kCornerConcave, kCornerTorus };

// The tip, corner, neck and holder zones of the envelope at the position,
// in the form the span kernels evaluate them (the formulas of
// ToolEnvelopeHeight, term by term, so that both give the same floats).
struct EnvelopeShape {
    double z = 0.0, c = 0.0;
    int tipKind = kTipFlat;
    double tipLimitSq = 0.0, tipSlope = 0.0, tipFlatRadius = 0.0, tipFlatRadiusSq = 0.0;
    double ovalASq = 1.0, ovalB = 0.0;
    int cornerKind = kCornerSphere;
    double cornerLimitSq = 0.0, rc = 0.0, rcSq = 0.0, ccr = 0.0;
    double neckLimitSq = 0.0, neckOffset = 0.0, neckSlope = 0.0;
    int holderTwoCones = 0;
    double v2 = 0.0, v3 = 0.0, neckRadius = 0.0;
    double holderSlope1 = 0.0, holderSplitSq = 0.0, holderSplitRadius = 0.0, holderSlope = 0.0;
};

// Envelope heights of the cells lo..lo+n-1 of a row, at the squared distance
// (x - coords[i])^2 + dySq.
using SpanKernel = void (*)(const EnvelopeShape& s, const double* coords, int lo, int n, double x,
                            double dySq, float* out);
// 1 when the n heights never fall in walk order (dir +1 upward, -1 downward
// through memory) and the first of the walk is at least start.
using RiseKernel = int (*)(const float* env, int n, int dir, float start);
// Sets bit m of words for every m with env[m] < heights[m]; 1 when any.
using LowerKernel = int (*)(const float* heights, const float* env, int n, uint32_t* words);
// The three in one pass over cells that all lie within the holder: -1 when
// the envelope falls along the walk, else 1 when any cell lies above it.
using SpanLowerKernel = int (*)(const EnvelopeShape& s, const double* coords, int lo, int n,
                                double x, double dySq, int dir, float start, const float* heights,
                                float* env, uint32_t* words);

// Everything the bands read at a position, set by the caller before the
// bands start and not changed until they are done.
struct CellContext {
    float* heights = nullptr;
    uint8_t* attributes = nullptr;
    int32_t* lineNumbers = nullptr; // null: no line numbers kept
    int nx = 0, lastCol = 0, lastRow = 0;
    double cellArea = 0.0;
    double pitch = 0.0;
    const double* coords = nullptr;
    double x = 0.0, y = 0.0, z = 0.0;
    float tipZf = 0.0f;
    int trimMode = 0;
    int fastRun = 0;
    int vertical = 0;
    double mx = 0.0, my = 0.0; // the step's motion in XY
    uint8_t penByte = 0;
    int32_t lineValue = 0;
    int penkiMarks = 0;
    int cellChecks = 0;
    int cellExtras = 0; // any of the extras of a cut cell
    int removal = 0, torque = 0;
    int peakOn = 0;
    double peakDepth = 0.0, peakEdge = 0.0, peakFactor = 1.0;
    double neckRadius = 0.0;
    int noDisplay = 1, project = 0;
    int16_t* screenX = nullptr;
    int16_t* screenY = nullptr;
    int meshStep = 1;
    int watchIndex = -1, watchMatch = 0;
    float watchHeight = 0.0f;
    int holderMode = 0;
    int holderRequirement = 0;
    int clearanceTest = 0;
    int walkEveryCell = 0;
    double cutLimitSq = 0.0; // beyond it no cell of a half-row is cut
    EnvelopeShape shape;
    SpanKernel span = nullptr;
    RiseKernel rises = nullptr;
    LowerKernel lower = nullptr;
    SpanLowerKernel spanLower = nullptr;
};

CellContext gCell;
CutMoveReader gMoveReader = nullptr;
// What the bands of this thread read: the bound position, or a queued one
// while a batch is cut.
thread_local const CellContext* tCell = &gCell;
thread_local const CutPositionParams* tParams = &gCutPositionParams;

// The values of one row of the footprint.
struct RowState {
    int j = 0;
    int base = 0; // j * nx
    double dy = 0.0, dySq = 0.0;
    double rowArea = 0.0;
    double volume = 0.0, moment = 0.0;
};

CutMoveFacts ReadMoveFacts() {
    CutMoveFacts facts;
    if (gMoveReader) gMoveReader(&facts);
    return facts;
}

void Widen(DirtyRect& d, int x, int y) {
    d.maxX = std::max(d.maxX, int32_t(x));
    d.maxY = std::max(d.maxY, int32_t(y));
    d.minX = std::min(d.minX, int32_t(x));
    d.minY = std::min(d.minY, int32_t(y));
}

// --- Envelope ----------------------------------------------------------------

EnvelopeShape BuildShape(double z, double c) {
    const ToolEnvelope& e = gToolEnvelope;
    const ActiveTool& at = gActiveTool;
    EnvelopeShape s;
    s.z = z;
    s.c = c;
    s.tipLimitSq = e.tipLimitSq;
    s.tipSlope = e.tipSlope;
    s.tipFlatRadius = e.tipFlatRadius;
    s.tipFlatRadiusSq = e.tipFlatRadiusSq;
    s.ovalASq = e.ovalASq;
    s.ovalB = e.ovalB;
    if (e.tipSlope == 0.0)
        s.tipKind = kTipFlat;
    else if (e.tipSlope == -1.0)
        s.tipKind = kTipOval;
    else if (e.tipFlatRadius == 0.0)
        s.tipKind = kTipCone;
    else
        s.tipKind = kTipConeFlat;
    s.cornerLimitSq = e.cornerLimitSq;
    s.rc = e.cornerArcRadius;
    s.rcSq = e.cornerArcRadiusSq;
    s.ccr = e.cornerCentreRadius;
    if (e.cornerCentreRadius == 0.0)
        s.cornerKind = kCornerSphere;
    else if (at.tool.cornerRadius <= 0.0f)
        s.cornerKind = kCornerConcave;
    else
        s.cornerKind = kCornerTorus;
    s.neckLimitSq = e.neckLimitSq;
    s.neckOffset = e.neckOffset;
    s.neckSlope = e.neckSlope;
    s.holderTwoCones = at.length.kind == 3 || at.length.kind == 13;
    s.v2 = at.length.values[1];
    s.v3 = at.length.values[2];
    s.neckRadius = e.neckRadius;
    s.holderSlope1 = e.holderSlope1;
    s.holderSplitSq = e.holderSplitSq;
    s.holderSplitRadius = e.holderSplitRadius;
    s.holderSlope = e.holderSlope;
    return s;
}

// The envelope at a cell and the zone it meets: the tool body of
// ToolEnvelopeHeight out to the arbor, and beyond the arbor (or the holder
// when there is none) the square attachment; kZoneNone where the body does
// not reach. adx and ady are the cell's offsets from the axis as the walk
// measures them.
float CellEnvelope(double rSq, double adx, double ady, int* zone) {
    const ToolEnvelope& e = gToolEnvelope;
    const CellContext& g = *tCell;
    if (rSq <= e.holderLimitSq) {
        *zone = rSq <= e.neckLimitSq ? kZoneCutting : kZoneHolder;
        return ToolEnvelopeHeight(g.z, g.shape.c, std::sqrt(rSq), rSq);
    }
    if (gActiveTool.arbor.defined && rSq <= e.arborLimitSq) {
        *zone = kZoneArbor;
        return ToolEnvelopeHeight(g.z, g.shape.c, std::sqrt(rSq), rSq);
    }
    *zone = kZoneNone;
    if (!e.attachmentActive || adx > e.attachOuterRadius || ady > e.attachOuterRadius)
        return kNoEnvelope;
    const int steps = std::clamp(gActiveTool.attachment.stepCount, 0, kAttachStepSlots - 1);
    for (int k = 1; k <= steps; ++k) {
        if (adx <= e.attachStepRadius[k] && ady <= e.attachStepRadius[k]) {
            *zone = kZoneAttachment;
            return float(g.z + e.attachStepHeight[k - 1]);
        }
    }
    return kNoEnvelope;
}

// --- Span kernels: plain loops ---------------------------------------------------

void EnvelopeSpanPlain(const EnvelopeShape& s, const double* coords, int lo, int n, double x,
                       double dySq, float* out) {
    for (int m = 0; m < n; ++m) {
        const double d = x - coords[lo + m];
        const double rSq = d * d + dySq;
        out[m] = ToolEnvelopeHeight(s.z, s.c, std::sqrt(rSq), rSq);
    }
}

int RisesPlain(const float* env, int n, int dir, float start) {
    const float first = dir > 0 ? env[0] : env[n - 1];
    if (!(first >= start)) return 0;
    for (int m = 0; m + 1 < n; ++m) {
        const float walkEarlier = dir > 0 ? env[m] : env[m + 1];
        const float walkLater = dir > 0 ? env[m + 1] : env[m];
        if (!(walkLater >= walkEarlier)) return 0;
    }
    return 1;
}

int LowerPlain(const float* heights, const float* env, int n, uint32_t* words) {
    const int wordCount = (n + 31) / 32;
    uint32_t any = 0;
    for (int w = 0; w < wordCount; ++w) {
        uint32_t bits = 0;
        const int end = std::min(32, n - w * 32);
        for (int b = 0; b < end; ++b)
            if (env[w * 32 + b] < heights[w * 32 + b]) bits |= 1u << b;
        words[w] = bits;
        any |= bits;
    }
    return any != 0;
}

int SpanLowerPlain(const EnvelopeShape& s, const double* coords, int lo, int n, double x,
                   double dySq, int dir, float start, const float* heights, float* env,
                   uint32_t* words) {
    EnvelopeSpanPlain(s, coords, lo, n, x, dySq, env);
    if (!RisesPlain(env, n, dir, start)) return -1;
    return LowerPlain(heights, env, n, words);
}

// --- Span kernels: AVX2 ----------------------------------------------------------

#ifdef VELMOR_CUTTER_AVX2

__attribute__((target("avx2"))) inline __m256d Root(__m256d x) {
    return _mm256_sqrt_pd(_mm256_max_pd(x, _mm256_setzero_pd()));
}

__attribute__((target("avx2"))) inline __m256d Select(__m256d mask, __m256d yes, __m256d no) {
    return _mm256_blendv_pd(no, yes, mask);
}

// Four envelope heights at the squared distances rsq, zone by zone.
__attribute__((target("avx2"))) inline __m256d EnvelopeOf4(const EnvelopeShape& s, __m256d rsq) {
    const __m256d zero = _mm256_setzero_pd();
    const __m256d Z = _mm256_set1_pd(s.z);
    const __m256d C = _mm256_set1_pd(s.c);
    const __m256d inTipLimit = _mm256_cmp_pd(rsq, _mm256_set1_pd(s.tipLimitSq), _CMP_LE_OQ);
    const __m256d inCornerLimit = _mm256_cmp_pd(rsq, _mm256_set1_pd(s.cornerLimitSq), _CMP_LE_OQ);
    const __m256d inNeckLimit = _mm256_cmp_pd(rsq, _mm256_set1_pd(s.neckLimitSq), _CMP_LE_OQ);
    const __m256d tip = inTipLimit;
    const __m256d corner = _mm256_andnot_pd(tip, inCornerLimit);
    const __m256d tipOrCorner = _mm256_or_pd(tip, inCornerLimit);
    const __m256d neck = _mm256_andnot_pd(tipOrCorner, inNeckLimit);
    const int tipBits = _mm256_movemask_pd(tip);
    const int cornerBits = _mm256_movemask_pd(corner);
    const int neckBits = _mm256_movemask_pd(neck);
    const int holderBits = ~_mm256_movemask_pd(_mm256_or_pd(tipOrCorner, inNeckLimit)) & 0xF;

    const bool tipNeedsR = tipBits && (s.tipKind == kTipCone || s.tipKind == kTipConeFlat);
    const bool cornerNeedsR = cornerBits && s.cornerKind != kCornerSphere;
    __m256d r = zero;
    if (tipNeedsR || cornerNeedsR || neckBits || holderBits) r = _mm256_sqrt_pd(rsq);

    __m256d h = zero;
    if (holderBits) {
        const __m256d base = _mm256_add_pd(Z, _mm256_set1_pd(s.v2));
        const __m256d first = _mm256_add_pd(
            base, _mm256_mul_pd(_mm256_sub_pd(r, _mm256_set1_pd(s.neckRadius)),
                                _mm256_set1_pd(s.holderTwoCones ? s.holderSlope1 : s.holderSlope)));
        if (s.holderTwoCones) {
            const __m256d second =
                _mm256_add_pd(_mm256_add_pd(base, _mm256_set1_pd(s.v3)),
                              _mm256_mul_pd(_mm256_sub_pd(r, _mm256_set1_pd(s.holderSplitRadius)),
                                            _mm256_set1_pd(s.holderSlope)));
            h = Select(_mm256_cmp_pd(rsq, _mm256_set1_pd(s.holderSplitSq), _CMP_LE_OQ), first,
                       second);
        } else {
            h = first;
        }
    }
    if (neckBits) {
        const __m256d value = _mm256_add_pd(_mm256_add_pd(Z, _mm256_set1_pd(s.neckOffset)),
                                            _mm256_mul_pd(_mm256_set1_pd(s.neckSlope), r));
        h = Select(neck, value, h);
    }
    if (cornerBits) {
        const __m256d RC = _mm256_set1_pd(s.rc);
        const __m256d RCSQ = _mm256_set1_pd(s.rcSq);
        __m256d value;
        if (s.cornerKind == kCornerSphere) {
            value = Select(_mm256_cmp_pd(rsq, RCSQ, _CMP_GE_OQ), C,
                           _mm256_sub_pd(C, Root(_mm256_sub_pd(RCSQ, rsq))));
        } else if (s.cornerKind == kCornerConcave) {
            const __m256d u = _mm256_sub_pd(_mm256_add_pd(_mm256_set1_pd(s.ccr), RC), r);
            const __m256d low = _mm256_sub_pd(C, RC);
            value = Select(_mm256_cmp_pd(u, RC, _CMP_GE_OQ), low,
                           _mm256_add_pd(low, Root(_mm256_sub_pd(RCSQ, _mm256_mul_pd(u, u)))));
        } else {
            const __m256d u = _mm256_sub_pd(r, _mm256_set1_pd(s.ccr));
            value = Select(_mm256_cmp_pd(u, RC, _CMP_GE_OQ), C,
                           _mm256_sub_pd(C, Root(_mm256_sub_pd(RCSQ, _mm256_mul_pd(u, u)))));
        }
        h = Select(corner, value, h);
    }
    if (tipBits) {
        __m256d value = Z;
        if (s.tipKind == kTipOval) {
            const __m256d B = _mm256_set1_pd(s.ovalB);
            const __m256d ASQ = _mm256_set1_pd(s.ovalASq);
            const __m256d one = _mm256_set1_pd(1.0);
            const __m256d inner = _mm256_add_pd(
                Z, _mm256_mul_pd(
                       _mm256_sub_pd(one, Root(_mm256_sub_pd(one, _mm256_div_pd(rsq, ASQ)))), B));
            value = Select(_mm256_cmp_pd(rsq, ASQ, _CMP_GE_OQ), _mm256_add_pd(Z, B), inner);
        } else if (s.tipKind == kTipCone) {
            value = _mm256_add_pd(Z, _mm256_mul_pd(_mm256_set1_pd(s.tipSlope), r));
        } else if (s.tipKind == kTipConeFlat) {
            const __m256d cone =
                _mm256_add_pd(Z, _mm256_mul_pd(_mm256_set1_pd(s.tipSlope),
                                               _mm256_sub_pd(r, _mm256_set1_pd(s.tipFlatRadius))));
            value =
                Select(_mm256_cmp_pd(rsq, _mm256_set1_pd(s.tipFlatRadiusSq), _CMP_GT_OQ), cone, Z);
        }
        h = Select(tip, value, h);
    }
    return h;
}

__attribute__((target("avx2"))) void EnvelopeSpanAvx2(const EnvelopeShape& s, const double* coords,
                                                      int lo, int n, double x, double dySq,
                                                      float* out) {
    const __m256d X = _mm256_set1_pd(x);
    const __m256d DY = _mm256_set1_pd(dySq);
    int m = 0;
    for (; m + 4 <= n; m += 4) {
        const __m256d d = _mm256_sub_pd(X, _mm256_loadu_pd(coords + lo + m));
        const __m256d rsq = _mm256_add_pd(_mm256_mul_pd(d, d), DY);
        _mm_storeu_ps(out + m, _mm256_cvtpd_ps(EnvelopeOf4(s, rsq)));
    }
    if (m < n) EnvelopeSpanPlain(s, coords, lo + m, n - m, x, dySq, out + m);
}

__attribute__((target("avx2"))) int RisesAvx2(const float* env, int n, int dir, float start) {
    const float first = dir > 0 ? env[0] : env[n - 1];
    if (!(first >= start)) return 0;
    __m256 bad = _mm256_setzero_ps();
    int m = 0;
    for (; m + 9 <= n; m += 8) {
        const __m256 here = _mm256_loadu_ps(env + m);
        const __m256 next = _mm256_loadu_ps(env + m + 1);
        // The later cell of the walk must not be lower (NaN counts as lower).
        bad = _mm256_or_ps(bad, dir > 0 ? _mm256_cmp_ps(next, here, _CMP_NGE_UQ)
                                        : _mm256_cmp_ps(here, next, _CMP_NGE_UQ));
    }
    if (_mm256_movemask_ps(bad)) return 0;
    for (; m + 1 < n; ++m) {
        const float walkEarlier = dir > 0 ? env[m] : env[m + 1];
        const float walkLater = dir > 0 ? env[m + 1] : env[m];
        if (!(walkLater >= walkEarlier)) return 0;
    }
    return 1;
}

// Lanes 0..count-1 of four.
__attribute__((target("avx2"))) inline __m128i FirstLanes(int count) {
    return _mm_cmpgt_epi32(_mm_set1_epi32(count), _mm_setr_epi32(0, 1, 2, 3));
}

__attribute__((target("avx2"))) int LowerAvx2(const float* heights, const float* env, int n,
                                              uint32_t* words) {
    uint32_t any = 0, word = 0;
    for (int m = 0; m < n; m += 4) {
        const int left = n - m;
        __m128 lower;
        if (left >= 4) {
            lower = _mm_cmplt_ps(_mm_loadu_ps(env + m), _mm_loadu_ps(heights + m));
        } else {
            const __m128i lanes = FirstLanes(left);
            lower = _mm_and_ps(
                _mm_cmplt_ps(_mm_maskload_ps(env + m, lanes), _mm_maskload_ps(heights + m, lanes)),
                _mm_castsi128_ps(lanes));
        }
        word |= uint32_t(_mm_movemask_ps(lower)) << (m & 31);
        if ((m & 31) == 28 || left <= 4) {
            words[m >> 5] = word;
            any |= word;
            word = 0;
        }
    }
    return any != 0;
}

__attribute__((target("avx2"))) int SpanLowerAvx2(const EnvelopeShape& s, const double* coords,
                                                  int lo, int n, double x, double dySq, int dir,
                                                  float start, const float* heights, float* env,
                                                  uint32_t* words) {
    const __m256d X = _mm256_set1_pd(x);
    const __m256d DY = _mm256_set1_pd(dySq);
    const float inf = std::numeric_limits<float>::infinity();
    // The cell before the first of the walk: the tip going up, none going down.
    __m128 before = _mm_set1_ps(dir > 0 ? start : inf);
    // Lanes past the end continue the walk's order.
    const __m128 pad = _mm_set1_ps(dir > 0 ? inf : -inf);
    __m128 falls = _mm_setzero_ps();
    uint32_t any = 0, word = 0;
    for (int m = 0; m < n; m += 4) {
        const int left = n - m;
        __m256d g;
        __m128 old;
        __m128i lanes = _mm_set1_epi32(-1);
        if (left >= 4) {
            g = _mm256_loadu_pd(coords + lo + m);
            old = _mm_loadu_ps(heights + m);
        } else {
            lanes = FirstLanes(left);
            g = _mm256_maskload_pd(coords + lo + m, _mm256_cvtepi32_epi64(lanes));
            old = _mm_maskload_ps(heights + m, lanes);
        }
        const __m256d d = _mm256_sub_pd(X, g);
        __m128 h = _mm256_cvtpd_ps(EnvelopeOf4(s, _mm256_add_pd(_mm256_mul_pd(d, d), DY)));
        if (left < 4) h = _mm_blendv_ps(pad, h, _mm_castsi128_ps(lanes));
        // Each height against the one before it in memory: the walk must not fall.
        const __m128 previous =
            _mm_castsi128_ps(_mm_alignr_epi8(_mm_castps_si128(h), _mm_castps_si128(before), 12));
        falls = _mm_or_ps(falls, dir > 0 ? _mm_cmp_ps(h, previous, _CMP_NGE_UQ)
                                         : _mm_cmp_ps(h, previous, _CMP_NLE_UQ));
        before = h;
        if (left >= 4)
            _mm_storeu_ps(env + m, h);
        else
            _mm_maskstore_ps(env + m, lanes, h);
        const __m128 lower = _mm_and_ps(_mm_cmplt_ps(h, old), _mm_castsi128_ps(lanes));
        word |= uint32_t(_mm_movemask_ps(lower)) << (m & 31);
        if ((m & 31) == 28 || left <= 4) {
            words[m >> 5] = word;
            any |= word;
            word = 0;
        }
    }
    if (_mm_movemask_ps(falls)) return -1;
    if (dir < 0 && !(env[n - 1] >= start)) return -1;
    return any != 0;
}

bool ProcessorHasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#endif // VELMOR_CUTTER_AVX2

void ChooseKernels(CellContext& g) {
    g.span = EnvelopeSpanPlain;
    g.rises = RisesPlain;
    g.lower = LowerPlain;
    g.spanLower = SpanLowerPlain;
#ifdef VELMOR_CUTTER_AVX2
    if (gCutKernelMode == 0 && ProcessorHasAvx2()) {
        g.span = EnvelopeSpanAvx2;
        g.rises = RisesAvx2;
        g.lower = LowerAvx2;
        g.spanLower = SpanLowerAvx2;
    }
#endif
}

// --- Hooks of the interference checks ------------------------------------------
// The clearance test and the required holder dimensions
// (engine/interference_checks.h) in the walk's terms.

// The clearance test of a column; 1 when the clearance distance lies within
// the neck zone (the half-row then goes on past the body).
inline int TestClearance(CutBandResults& b, double rSq, double cdx, double cdy, int sweep,
                         float old) {
    const double distance = sweep == kSweepAcrossDx   ? std::fabs(cdx)
                            : sweep == kSweepAcrossDy ? std::fabs(cdy)
                                                      : std::sqrt(rSq);
    return TestClearanceAt(b, rSq, distance, old);
}

// The required holder dimensions at a cell that the holder, arbor or
// attachment would cut in HolderCheckMode 1; returns the height the walk goes
// on from.
inline float UpdateHolderRequirement(CutBandResults& b, int zone, double rSq, double r, float old,
                                     float h) {
    return UpdateHolderRequirementAt(b, zone == kZoneHolder ? 1 : 0, rSq, r, old, h);
}

// --- The cut block -----------------------------------------------------------------

// Re-projects cell k (column i, row j) at height h into the screen points
// sx, sy and widens dirty by its new point, and by its old one when the cell
// is a mesh point.
void ReprojectPoint(int16_t* sx, int16_t* sy, const double* coords, int meshStep, int lastCol,
                    int lastRow, int i, int j, int k, float h, DirtyRect& dirty) {
    const bool meshPoint =
        (j == 0 || j == lastRow || j % meshStep == 0) && (i % meshStep == 0 || i == lastCol);
    const int16_t oldX = sx[k], oldY = sy[k];
    ProjectToScreen(coords[i], coords[j], h, &sx[k], &sy[k]);
    Widen(dirty, sx[k], sy[k]);
    if (meshPoint) Widen(dirty, oldX, oldY);
}

// The direction code and attribute class of a cut cell from the cross
// product of the step's motion and the cell's offset: left of the motion
// (below 0) up-cut, right of it down-cut, on its line general.
inline void DirectionOfCut(double cross, int* code, int* directionClass) {
    const int left = cross < 0.0 ? 1 : 0;
    const int right = cross > 0.0 ? 1 : 0;
    *code = left * kCodeUpCut + right * kCodeDownCut;
    *directionClass = left * kClassUpCut + right * kClassDownCut;
}

// The attribute of a cut cell: the pen, and outside a fast run the cutting
// direction of the cell's offset (cdx, cdy) from the step's motion (mx, my);
// bit c of codes is set for its direction code c.
__attribute__((always_inline)) inline uint8_t CutCellAttribute(uint8_t old, uint8_t pen,
                                                               bool fastRun, bool vertical,
                                                               double mx, double my, double cdx,
                                                               double cdy, uint32_t& codes) {
    if (fastRun) return pen;
    int code = kCodeVertical, directionClass = kClassVertical;
    if (!vertical) DirectionOfCut(mx * cdy - my * cdx, &code, &directionClass);
    codes |= 1u << code;
    return CutAttribute(old, pen, directionClass);
}

// What a cut cell needs beyond its height, attribute and line: the
// radius-offset paint, the checks, the removal, the watch point and the
// screen point.
__attribute__((noinline)) void CutCellExtras(CutBandResults& b, RowState& row, int i, int k,
                                             float old, float h, double rSq) {
    const CellContext& g = *tCell;

    // Radius-offset gaps painted ("CHECK RADIUS OFFSET" "PENKI"); the marks
    // are set once every band is done.
    if (g.penkiMarks) MarkCellAndNeighbours(b, k);

    if (g.cellChecks) CheckCutCellInterference(b, k, rSq, old, h);

    if (g.removal) {
        const double depth = double(old) - double(h);
        double dv = depth * row.rowArea;
        if (i == 0 || i == g.lastCol) dv *= 0.5;
        const double r = std::sqrt(rSq);
        if (g.peakOn && depth > g.peakDepth && g.neckRadius - r < g.peakEdge) dv *= g.peakFactor;
        row.volume += dv;
        if (g.torque) row.moment += dv * r;
    }

    if (!g.noDisplay) {
        if (k == g.watchIndex && (!g.watchMatch || g.watchHeight == old)) b.watchPointCut = 1;
        if (g.project)
            ReprojectPoint(g.screenX, g.screenY, g.coords, g.meshStep, g.lastCol, g.lastRow, i,
                           row.j, k, h, b.dirty);
    }
}

// Lowers cell i of the row from old to h: attribute, line number, then the
// extras. (cdx, cdy) is the cell's offset from the tool axis as the walk
// measures it, rSq its squared distance. The caller sets materialCut.
inline void CutCell(CutBandResults& b, RowState& row, int i, float old, float h, double rSq,
                    double cdx, double cdy) {
    const CellContext& g = *tCell;
    const int k = row.base + i;

    g.attributes[k] = CutCellAttribute(g.attributes[k], g.penByte, g.fastRun, g.vertical, g.mx,
                                       g.my, cdx, cdy, b.directionCodes);
    if (g.lineNumbers) g.lineNumbers[k] = g.lineValue;
    if (g.cellExtras) CutCellExtras(b, row, i, k, old, h, rSq);
    g.heights[k] = h;
}

// The offset of cell i from the tool axis and its squared distance.
inline void CellOffset(const RowState& row, int i, int sweep, double* cdx, double* cdy,
                       double* rSq) {
    const CellContext& g = *tCell;
    if (sweep == kSweepAcrossDy) {
        *cdx = 0.0;
        *cdy = row.dy;
        *rSq = row.dySq;
    } else if (sweep == kSweepAcrossDx) {
        *cdx = g.x - g.coords[i];
        *cdy = 0.0;
        *rSq = *cdx * *cdx;
    } else {
        *cdx = g.x - g.coords[i];
        *cdy = row.dy;
        *rSq = *cdx * *cdx + row.dySq;
    }
}

// --- The cell-by-cell walk -----------------------------------------------------------

// Walks a half-row from column `from` to `to` (dir +1 or -1) cell by cell:
// a cell not above the last envelope height is skipped without its distance,
// the walk ends at the first cell beyond the body.
void WalkHalfRow(CutBandResults& b, RowState& row, int from, int to, int dir, int sweep) {
    const CellContext& g = *tCell;
    const ToolEnvelope& e = gToolEnvelope;
    float prev = g.tipZf;
    double lastRSq = row.dySq;
    for (int i = from; dir > 0 ? i <= to : i >= to; i += dir) {
        const int k = row.base + i;
        double cdx = 0.0, cdy = 0.0, rSq = 0.0;
        int clearanceWithinNeck = 0;
        if (g.clearanceTest) {
            CellOffset(row, i, sweep, &cdx, &cdy, &rSq);
            clearanceWithinNeck = TestClearance(b, rSq, cdx, cdy, sweep, g.heights[k]);
        }
        const float old = g.heights[k];
        if (old <= prev) {
            // The holder requirement looks at holder cells under the shortcut too.
            if (!g.holderRequirement || b.required.requiredLt == -1.0 || lastRSq > e.holderLimitSq)
                continue;
            CellOffset(row, i, sweep, &cdx, &cdy, &rSq);
            lastRSq = rSq;
            if (!(rSq > e.neckLimitSq && rSq <= e.holderLimitSq)) continue;
        } else {
            CellOffset(row, i, sweep, &cdx, &cdy, &rSq);
            lastRSq = rSq;
        }
        if (rSq > e.arborLimitSq && !e.attachmentActive) {
            if (clearanceWithinNeck) continue;
            break;
        }
        int zone = kZoneNone;
        float h = CellEnvelope(rSq, std::fabs(cdx), std::fabs(cdy), &zone);
        if (zone == kZoneNone) continue;
        bool cuts = true;
        if (zone != kZoneCutting) {
            // Holder, arbor and attachment: ignored in mode 0, only measured in
            // mode 1, cut in modes 2 to 4.
            if (g.holderMode == 0) {
                cuts = false;
            } else if (g.holderMode == 1) {
                h = UpdateHolderRequirement(b, zone, rSq, std::sqrt(rSq), old, h);
                cuts = false;
            }
        }
        prev = h;
        if (cuts && h < old) {
            b.flags.materialCut = 1;
            CutCell(b, row, i, old, h, rSq, cdx, cdy);
        }
    }
}

// --- The three-pass half-row -----------------------------------------------------------

// Number of cells of the walk from `from` whose squared distance is within
// limitSq (the distance grows along the walk).
int WalkCellsWithin(const RowState& row, int from, int dir, int n, int sweep, double limitSq) {
    if (!(limitSq < kNoLimit)) return n;
    if (sweep == kSweepAcrossDy) return row.dySq <= limitSq ? n : 0;
    const CellContext& g = *tCell;
    const double dySq = sweep == kSweepAcrossDx ? 0.0 : row.dySq;
    auto within = [&](int w) {
        const double d = g.x - g.coords[from + dir * w];
        return d * d + dySq <= limitSq;
    };
    if (!within(0)) return 0;
    // A first guess from the reach across the row, then set right cell by cell.
    const double reach = std::sqrt(std::max(0.0, limitSq - dySq));
    const double guess = dir > 0 ? std::floor((g.x + reach) / g.pitch) - from
                                 : from - std::ceil((g.x - reach) / g.pitch);
    int w = guess >= 0.0 ? int(std::min(guess, double(n - 1))) : 0;
    while (w + 1 < n && within(w + 1))
        ++w;
    while (w > 0 && !within(w))
        --w;
    return w + 1;
}

// The per-position values the cut loop of a half-row uses, held apart from
// gCell: an attribute store could alias any field of it.
struct CutLoopValues {
    float* heights;
    uint8_t* attributes;
    int32_t* lines;
    const double* coords;
    const float* env;
    int lo, sweep;
    int32_t line;
    uint8_t pen;
    bool fastRun, vertical, extras;
    double x, mx, my, rowDy, dySq;
};

__attribute__((always_inline)) inline void CutOneCell(const CutLoopValues& v, uint32_t& codes,
                                                      CutBandResults& b, RowState& row, int m) {
    const int i = v.lo + m;
    const double cdx = v.sweep == kSweepAcrossDy ? 0.0 : v.x - v.coords[i];
    const float h = v.env[m];
    v.attributes[i] = CutCellAttribute(v.attributes[i], v.pen, v.fastRun, v.vertical, v.mx, v.my,
                                       cdx, v.rowDy, codes);
    if (v.lines) v.lines[i] = v.line;
    if (v.extras) {
        const double rSq = v.sweep == kSweepAcrossDy ? row.dySq : cdx * cdx + v.dySq;
        CutCellExtras(b, row, i, row.base + i, v.heights[i], h, rSq);
    }
    v.heights[i] = h;
}

#ifdef VELMOR_CUTTER_AVX2
// Half-rows of up to this many words go through the runs of four.
constexpr int kMaxRowWords = 256;

// Cuts every run of four lowered cells that starts at a multiple of four
// (heights, line numbers, attributes and codes as CutOneCell does them);
// rest gets the bits of the other lowered cells.
__attribute__((target("avx2"))) void CutRunsOfFourAvx2(const CutLoopValues& v,
                                                       const uint32_t* words, int wordCount,
                                                       uint32_t* rest, uint32_t* codes) {
    const __m256d X = _mm256_set1_pd(v.x);
    const __m256d rowTerm = _mm256_set1_pd(v.mx * v.rowDy);
    const __m256d MY = _mm256_set1_pd(v.my);
    const __m256d zero = _mm256_setzero_pd();
    const __m128i spare = _mm_set1_epi32(kAttrSpareBit);
    const __m128i pen = _mm_set1_epi32(v.pen & kAttrPenBits);
    const __m128i line = _mm_set1_epi32(v.line);
    const __m128i toBytes =
        _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    uint32_t seen = 0;
    for (int w = 0; w < wordCount; ++w) {
        uint32_t bits = words[w], left = 0;
        for (int q = 0; q < 8 && bits; ++q) {
            const uint32_t nibble = (bits >> (4 * q)) & 0xF;
            if (nibble != 0xF) {
                left |= nibble << (4 * q);
                continue;
            }
            bits &= ~(0xFu << (4 * q));
            const int i = v.lo + w * 32 + q * 4;
            _mm_storeu_ps(v.heights + i, _mm_loadu_ps(v.env + w * 32 + q * 4));
            if (v.lines) _mm_storeu_si128(reinterpret_cast<__m128i*>(v.lines + i), line);
            int32_t oldBytes = 0;
            std::memcpy(&oldBytes, v.attributes + i, 4);
            const __m128i old = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(oldBytes));
            __m128i bytes;
            if (v.fastRun) {
                bytes = _mm_set1_epi32(v.pen);
            } else {
                __m128i directionClass;
                if (v.vertical) {
                    directionClass = _mm_set1_epi32(kClassVertical);
                    seen |= 1u << kCodeVertical;
                } else {
                    const __m256d cdx = v.sweep == kSweepAcrossDy
                                            ? zero
                                            : _mm256_sub_pd(X, _mm256_loadu_pd(v.coords + i));
                    const __m256d cross = _mm256_sub_pd(rowTerm, _mm256_mul_pd(MY, cdx));
                    const int leftBits = _mm256_movemask_pd(_mm256_cmp_pd(cross, zero, _CMP_LT_OQ));
                    const int rightBits =
                        _mm256_movemask_pd(_mm256_cmp_pd(cross, zero, _CMP_GT_OQ));
                    const int generalBits = 0xF & ~(leftBits | rightBits);
                    if (leftBits) seen |= 1u << kCodeUpCut;
                    if (rightBits) seen |= 1u << kCodeDownCut;
                    if (generalBits) seen |= 1u << kCodeGeneral;
                    const __m128i lanes = _mm_setr_epi32(1, 2, 4, 8);
                    const __m128i isLeft =
                        _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(leftBits), lanes), lanes);
                    const __m128i isRight =
                        _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(rightBits), lanes), lanes);
                    directionClass =
                        _mm_or_si128(_mm_and_si128(isLeft, _mm_set1_epi32(kClassUpCut)),
                                     _mm_and_si128(isRight, _mm_set1_epi32(kClassDownCut)));
                }
                bytes = _mm_or_si128(_mm_or_si128(_mm_and_si128(old, spare), pen),
                                     _mm_slli_epi32(directionClass, kAttrDirectionShift));
            }
            const int32_t newBytes = _mm_cvtsi128_si32(_mm_shuffle_epi8(bytes, toBytes));
            std::memcpy(v.attributes + i, &newBytes, 4);
        }
        rest[w] = left | bits;
    }
    *codes |= seen;
}
#endif

// Cuts the cells of a half-row whose bits are set in words (cell lo + m for
// bit m), in walk order, with the envelope heights env.
void CutLowerCells(CutBandResults& b, RowState& row, int lo, int n, int dir, int sweep,
                   const float* env, const uint32_t* words) {
    const CellContext& g = *tCell;
    CutLoopValues v;
    v.heights = g.heights + row.base;
    v.attributes = g.attributes + row.base;
    v.lines = g.lineNumbers ? g.lineNumbers + row.base : nullptr;
    v.coords = g.coords;
    v.env = env;
    v.lo = lo;
    v.sweep = sweep;
    v.line = g.lineValue;
    v.pen = g.penByte;
    v.fastRun = g.fastRun;
    v.vertical = g.vertical;
    v.extras = g.cellExtras;
    v.x = g.x;
    v.mx = g.mx;
    v.my = g.my;
    v.rowDy = sweep == kSweepAcrossDx ? 0.0 : row.dy;
    v.dySq = sweep == kSweepAcrossDx ? 0.0 : row.dySq;
    uint32_t codes = 0;
    const int wordCount = (n + 31) / 32;
#ifdef VELMOR_CUTTER_AVX2
    // Runs of four lowered cells at once; the order within a run matters
    // only to the extras.
    if (!v.extras && g.span == EnvelopeSpanAvx2) {
        uint32_t rest[kMaxRowWords];
        const int kept = std::min(wordCount, kMaxRowWords);
        CutRunsOfFourAvx2(v, words, kept, rest, &codes);
        for (int w = 0; w < kept; ++w)
            for (uint32_t bits = rest[w]; bits; bits &= bits - 1)
                CutOneCell(v, codes, b, row, w * 32 + __builtin_ctz(bits));
        for (int w = kept; w < wordCount; ++w)
            for (uint32_t bits = words[w]; bits; bits &= bits - 1)
                CutOneCell(v, codes, b, row, w * 32 + __builtin_ctz(bits));
        b.directionCodes |= codes;
        return;
    }
#endif
    if (dir > 0) {
        for (int w = 0; w < wordCount; ++w)
            for (uint32_t bits = words[w]; bits; bits &= bits - 1)
                CutOneCell(v, codes, b, row, w * 32 + __builtin_ctz(bits));
    } else {
        for (int w = wordCount - 1; w >= 0; --w)
            for (uint32_t bits = words[w]; bits;) {
                const int bit = 31 - __builtin_clz(bits);
                bits &= ~(1u << bit);
                CutOneCell(v, codes, b, row, w * 32 + bit);
            }
    }
    b.directionCodes |= codes;
}

void ThreePassHalfRow(CutBandResults& b, RowState& row, int from, int to, int dir, int sweep) {
    const CellContext& g = *tCell;
    const ToolEnvelope& e = gToolEnvelope;
    const int count = dir > 0 ? to - from + 1 : from - to + 1;
    if (count <= 0) return;
    const int n = WalkCellsWithin(row, from, dir, count, sweep, g.cutLimitSq);
    if (n == 0) return;
    const int lo = dir > 0 ? from : from - n + 1;
    float* env = b.scratch->envelope.data();

    // The envelope height of every cell, whether it rises along the walk,
    // and the cells that lie above it. Where the envelope falls back along
    // the walk the shortcut of the walk decides differently: such a
    // half-row is walked cell by cell.
    uint32_t* words = b.scratch->lowerWords.data();
    if (sweep == kSweepAcrossDy) {
        int zone = kZoneNone;
        const float h = CellEnvelope(row.dySq, 0.0, std::fabs(row.dy), &zone);
        if (!(h >= g.tipZf)) {
            WalkHalfRow(b, row, from, to, dir, sweep);
            return;
        }
        std::fill(env, env + n, h);
        if (!g.lower(g.heights + row.base + lo, env, n, words)) return;
    } else {
        const double dySq = sweep == kSweepAcrossDx ? 0.0 : row.dySq;
        const int inner = g.cutLimitSq <= e.holderLimitSq
                              ? n
                              : WalkCellsWithin(row, from, dir, n, sweep, e.holderLimitSq);
        if (inner == n) {
            const int found = g.spanLower(g.shape, g.coords, lo, n, g.x, dySq, dir, g.tipZf,
                                          g.heights + row.base + lo, env, words);
            if (found < 0) {
                WalkHalfRow(b, row, from, to, dir, sweep);
                return;
            }
            if (found == 0) return;
        } else {
            // Beyond the holder: the arbor and the attachment, cell by cell.
            const int innerLo = dir > 0 ? from : from - inner + 1;
            if (inner > 0)
                g.span(g.shape, g.coords, innerLo, inner, g.x, dySq, env + (innerLo - lo));
            for (int w = inner; w < n; ++w) {
                const int i = from + dir * w;
                const double cdx = g.x - g.coords[i];
                const double cdy = sweep == kSweepAcrossDx ? 0.0 : row.dy;
                int zone = kZoneNone;
                env[i - lo] = CellEnvelope(cdx * cdx + dySq, std::fabs(cdx), std::fabs(cdy), &zone);
            }
            if (!g.rises(env, n, dir, g.tipZf)) {
                WalkHalfRow(b, row, from, to, dir, sweep);
                return;
            }
            if (!g.lower(g.heights + row.base + lo, env, n, words)) return;
        }
    }

    // The cells above the envelope, cut in walk order.
    b.flags.materialCut = 1;
    CutLowerCells(b, row, lo, n, dir, sweep, env, words);
}

void CutHalfRow(CutBandResults& b, RowState& row, int from, int to, int dir, int sweep) {
    if (tCell->walkEveryCell)
        WalkHalfRow(b, row, from, to, dir, sweep);
    else
        ThreePassHalfRow(b, row, from, to, dir, sweep);
}

void CutRow(CutBandResults& b, int j) {
    const CellContext& g = *tCell;
    const CutPositionParams& p = *tParams;
    RowState row;
    row.j = j;
    row.base = j * g.nx;
    row.dy = g.y - g.coords[j];
    row.dySq = row.dy * row.dy;
    row.rowArea = (j == 0 || j == g.lastRow) ? g.cellArea * 0.5 : g.cellArea;

    // The part of the row a pure axis step swept.
    int leftSweep = kSweepNone, rightSweep = kSweepNone;
    if (g.trimMode == 1) leftSweep = kSweepAcrossDy;
    if (g.trimMode == -1) rightSweep = kSweepAcrossDy;
    if ((g.trimMode == 2 && row.dy >= 0.0) || (g.trimMode == -2 && row.dy <= 0.0))
        leftSweep = rightSweep = kSweepAcrossDx;

    if (p.leftHalf) CutHalfRow(b, row, p.leftStart, p.firstColumn, -1, leftSweep);
    if (p.rightHalf) CutHalfRow(b, row, p.rightStart, p.lastColumn, 1, rightSweep);

    if (g.removal) {
        const int slot = j - gCutRowSums.firstRow;
        assert(slot >= 0 && slot < gCutRowSums.rows);
        gCutRowSums.volume[slot] = row.volume;
        gCutRowSums.moment[slot] = row.moment;
    }
}

void CutBandRows(const CutWorkerRecord& band) {
    CutBandResults& b = *band.results;
    StartBandResults(b);
    b.scratch = band.scratch;
    for (int j = band.firstRow; j <= band.lastRow; ++j)
        CutRow(b, j);
}

// The footprint radius at tip height z: the widest part of the body that
// reaches below the stock top.
double FootprintRadius(double z, int clearanceTest) {
    const ToolEnvelope& e = gToolEnvelope;
    const ActiveTool& at = gActiveTool;
    const int mode = gRunState.holderCheckMode;
    const double top = gWorkpieceGrid.topZ;
    const double raise = gRequiredToolDimensions.requiredProtrusion - e.arborStepHeight[1];
    auto below = [&](double height) {
        return mode == 1 ? z + raise + height < top : z + height < top;
    };
    if (e.attachmentActive) {
        const int steps = std::clamp(at.attachment.stepCount, 0, kAttachStepSlots - 1);
        for (int k = steps - 1; k >= 0; --k)
            if (below(e.attachStepHeight[k])) return e.attachStepRadius[k + 1];
    }
    if (at.arbor.defined && mode >= 1) {
        const int count = std::clamp(int(at.arbor.count), 0, kArborMaxSteps);
        for (int k = count; k >= 1; --k) {
            if (!below(e.arborStepHeight[k])) continue;
            const bool tapered = at.arbor.kind == 2 && at.arbor.taperFlags[k - 1];
            return tapered ? e.arborStepRadius[k + 1] : e.arborStepRadius[k];
        }
    }
    if (mode == 0) return clearanceTest ? e.widenedCutterRadius : e.neckRadius;
    if (clearanceTest && e.holderRadius == e.neckRadius) return e.widenedCutterRadius;
    return e.holderRadius;
}

// Sets gCell for the position bound in gCutPositionParams.
void PrepareCellContext(const CutMoveFacts& facts, int runMode) {
    CellContext& g = gCell;
    const CutGridBinding& bind = gCutGridBinding;
    const CutPositionParams& p = gCutPositionParams;
    const ToolEnvelope& e = gToolEnvelope;
    const ActiveTool& at = gActiveTool;
    const RunState& run = gRunState;

    g.heights = bind.heights;
    g.attributes = bind.attributes;
    g.lineNumbers = gWorkpieceGrid.keepLineNumbers ? bind.lineNumbers : nullptr;
    g.nx = bind.nx;
    g.lastCol = bind.lastCol;
    g.lastRow = bind.lastRow;
    g.cellArea = bind.cellArea;
    g.pitch = gWorkpieceGrid.pitch;
    g.coords = gWorkpieceGrid.gridCoords;
    g.x = p.position[0];
    g.y = p.position[1];
    g.z = p.position[2];
    g.tipZf = float(g.z);
    g.trimMode = p.trimMode;

    g.fastRun = run.fastRun;
    g.mx = gToolPosition.x - gPreviousToolPosition.x;
    g.my = gToolPosition.y - gPreviousToolPosition.y;
    g.vertical =
        gToolPosition.x == gPreviousToolPosition.x && gToolPosition.y == gPreviousToolPosition.y;
    g.penByte = gPenByte;
    g.lineValue = CutLineNumber(facts);
    g.penkiMarks = gControllerSettings.radiusCheckMark != 0 && facts.radiusOffsetAlarm != 0;

    const bool rapidMove = facts.motion == kMotionRapid || facts.feed >= gIniSettings.rapidFeedrate;
    PrepareInterferenceChecks(rapidMove ? 1 : 0);
    g.cellChecks = gInterferenceCheckContext.rapidCheck ||
                   (run.chipCheckMode > 0 && e.chipLimitSq > 0.0) || run.fluteLengthCheckMode > 0 ||
                   run.holderCheckMode >= 2;

    int limitKind = 0;
    const int tool = at.toolNumber;
    if (tool >= 0 && size_t(tool) < gToolTable.limitKinds.size())
        limitKind = gToolTable.limitKinds[tool].kind;
    g.removal = run.optimizing || limitKind != 0;
    g.torque = gIniSettings.vValue == 1;
    g.peakOn = gPeakFilterWeighting.on;
    g.peakDepth = gPeakFilterWeighting.depthThreshold;
    g.peakEdge = gPeakFilterWeighting.edgeDistance;
    g.peakFactor = gPeakFilterWeighting.factor;
    g.neckRadius = e.neckRadius;

    g.noDisplay = run.noDisplay;
    const int64_t cells = int64_t(bind.nx) * bind.ny;
    g.project = !run.noDisplay && runMode != kRunModeResultOnly && gGridScreenPoints.points &&
                gGridScreenPoints.capacity >= cells;
    g.screenX = g.project ? gGridScreenPoints.points : nullptr;
    g.screenY = g.project ? gGridScreenPoints.points + cells : nullptr;
    g.meshStep = std::max(1, gDisplayMesh.step);
    g.watchIndex = gWatchPoint.index;
    g.watchMatch = gWatchPoint.matchHeight;
    g.watchHeight = gWatchPoint.height;

    g.holderMode = run.holderCheckMode;
    g.holderRequirement = run.holderCheckMode == 1 && at.length.kind >= 2;
    g.clearanceTest = p.clearanceTest;
    g.walkEveryCell = gCutKernelMode == 2 || p.clearanceTest ||
                      (run.holderCheckMode == 1 && (at.length.kind >= 2 || at.arbor.defined));
    if (run.holderCheckMode <= 1)
        g.cutLimitSq = e.neckLimitSq;
    else
        g.cutLimitSq = e.attachmentActive ? kNoLimit : e.arborLimitSq;
    g.cellExtras = g.penkiMarks || g.cellChecks || g.removal || !g.noDisplay;
    g.shape = BuildShape(g.z, p.cornerZ);
    ChooseKernels(g);
}


// Truncation toward zero of a column index that may lie far outside the
// grid, kept inside [-2, nx + 1] so that it fits an int.
int ColumnOf(double x, double pitch, int nx) {
    const double c = std::trunc(x / pitch);
    return int(std::clamp(c, -2.0, double(nx) + 1.0));
}

} // namespace

// --- Interfaces ----------------------------------------------------------------------

void StartBandResults(CutBandResults& b) {
    b.flags = CutResultFlags{};
    b.directionCodes = 0;
    b.dirty = DirtyRect{};
    b.extremes = BandInterference{};
    b.required = gRequiredToolDimensions;
    b.marked = 0;
    b.watchPointCut = 0;
    b.recorded = 0;
    b.requiredTouched = 0;
    b.deferredMarks = 0;
    b.markCells.clear();
}

void CutPointOfPosition(double position[3]) {
    position[0] = gCutPosition.x + gTotalWorkOffset.x;
    position[1] = gCutPosition.y + gTotalWorkOffset.y;
    position[2] = gCutPosition.z + gTotalWorkOffset.z;
    const int zSlot = gControllerSettings.axisAssignment.programZSlot;
    if (zSlot >= 0 && zSlot <= 2) position[zSlot] -= gActiveTool.lengthShift;
}

void ResetPositionResults() {
    gRemovalAccumulators = RemovalAccumulators{};
    gInterferenceDistances.nearestDistance = kNoInterferenceDistance;
    gInterferenceDistances.farthestDistance = 0.0;
    gCutDirectionSummary = -1;
    gCutResultFlags = CutResultFlags{};
    gCutRowSums.rows = 0;
}

void SetCutMoveReader(CutMoveReader reader) {
    gMoveReader = reader;
}

int ApplyDirectionCode(int summary, int code) {
    if (summary == -1) return code;
    if (summary == kCodeUpCut && (code == kCodeDownCut || code == kCodeGeneral)) return 0;
    if (summary == kCodeDownCut && (code == kCodeUpCut || code == kCodeGeneral)) return 0;
    return summary;
}

int32_t CutLineNumber(const CutMoveFacts& facts) {
    const int32_t line = facts.subprogramLevel > 0 ? facts.mainLine : facts.executedBlock;
    return facts.insertedMove ? -line : line;
}

void StoreLineNumber(int32_t* cell) {
    *cell = CutLineNumber(ReadMoveFacts());
}

void BindCutGrid(float* heights, uint8_t* attributes, int32_t* lineNumbers, int nx, int ny,
                 int lastCol, int lastRow, double cellArea) {
    CutGridBinding& b = gCutGridBinding;
    b.heights = heights;
    b.attributes = attributes;
    b.lineNumbers = lineNumbers;
    b.nx = nx;
    b.ny = ny;
    b.lastCol = lastCol;
    b.lastRow = lastRow;
    b.cellArea = cellArea;
    TrackHeightMaxima(heights, nx, ny);
}

void BindCutPosition(int runMode, int leftHalf, int rightHalf, int firstColumn, int lastColumn,
                     int leftStart, int rightStart, int clearanceTest, const double position[3],
                     double cornerZ, int trimMode, float fluteLimitZ) {
    CutPositionParams& p = gCutPositionParams;
    p.runMode = runMode;
    p.leftHalf = leftHalf;
    p.rightHalf = rightHalf;
    p.firstColumn = firstColumn;
    p.lastColumn = lastColumn;
    p.leftStart = leftStart;
    p.rightStart = rightStart;
    p.clearanceTest = clearanceTest;
    p.position[0] = position[0];
    p.position[1] = position[1];
    p.position[2] = position[2];
    p.cornerZ = cornerZ;
    p.trimMode = trimMode;
    p.fluteLimitZ = fluteLimitZ;
}

int FootprintIndexRange(const double position[3], double radius, double pitch, int nx, int ny,
                        int trimMode, double dx, double dy, int* firstCol, int* lastCol,
                        int* firstRow, int* lastRow) {
    const double x = position[0], y = position[1];
    double fc = std::ceil((x - radius) / pitch);
    double lc = std::floor((x + radius) / pitch);
    double fr = std::ceil((y - radius) / pitch);
    double lr = std::floor((y + radius) / pitch);
    if (trimMode == 1) fc = std::ceil((x - dx) / pitch);
    if (trimMode == -1) lc = std::floor((x - dx) / pitch);
    if (trimMode == 2) fr = std::ceil((y - dy) / pitch);
    if (trimMode == -2) lr = std::floor((y - dy) / pitch);
    // A position, radius or pitch that gives no finite bound meets no cell.
    if (!std::isfinite(fc) || !std::isfinite(lc) || !std::isfinite(fr) || !std::isfinite(lr))
        return 0;
    if (fc >= nx || lc < 0 || fr >= ny || lr < 0) return 0;
    // The bounds are kept inside -1..n so that they fit an int; the caller
    // clips them to the grid.
    *firstCol = int(std::max(fc, -1.0));
    *lastCol = int(std::min(lc, double(nx)));
    *firstRow = int(std::max(fr, -1.0));
    *lastRow = int(std::min(lr, double(ny)));
    return 1;
}

void MarkPointAndNeighbours(int index, int column, int row) {
    const CutGridBinding& b = gCutGridBinding;
    uint8_t* a = b.attributes;
    const int nx = b.nx;
    assert(index >= 0 && index < b.nx * b.ny);
    a[index] |= kAttrPaintMark;
    if (row > 0) a[index - nx] |= kAttrPaintMark;
    if (row < b.lastRow) a[index + nx] |= kAttrPaintMark;
    if (column > 0) {
        a[index - 1] |= kAttrPaintMark;
        if (row > 0) a[index - 1 - nx] |= kAttrPaintMark;
        if (row < b.lastRow) a[index - 1 + nx] |= kAttrPaintMark;
    }
    if (column < b.lastCol) {
        a[index + 1] |= kAttrPaintMark;
        if (row > 0) a[index + 1 - nx] |= kAttrPaintMark;
        if (row < b.lastRow) a[index + 1 + nx] |= kAttrPaintMark;
    }
}

void UpdatePointProjection(int column, int row, int index, float height) {
    if (gRunState.noDisplay) return;
    const CutGridBinding& b = gCutGridBinding;
    const int64_t cells = int64_t(b.nx) * b.ny;
    if (!gGridScreenPoints.points || gGridScreenPoints.capacity < cells) return;
    ReprojectPoint(gGridScreenPoints.points, gGridScreenPoints.points + cells,
                   gWorkpieceGrid.gridCoords, std::max(1, gDisplayMesh.step), b.lastCol, b.lastRow,
                   column, row, index, height, gDirtyRect);
}

CutMoveFacts CurrentCutMoveFacts() {
    return ReadMoveFacts();
}

double CutFootprintRadius(double tipZ, int clearanceTest) {
    return FootprintRadius(tipZ, clearanceTest);
}

int CutBand(CutWorkerRecord* band) {
    CutBandRows(*band);
    return 0;
}

namespace {

// The rows and columns of a bound position's footprint.
struct Footprint {
    int firstCol = 0, lastCol = -1, firstRow = 0, lastRow = -1;
};

// The trim mode of a pure axis step at constant height in the XY plane.
int PositionTrimMode(const CutMoveFacts& facts, double dx, double dy, double dz) {
    if ((facts.motion != kMotionRapid && facts.motion != kMotionLine) ||
        (facts.planeCode != kPlaneXY && facts.planeCode != -kPlaneXY) || dz != 0.0)
        return 0;
    if (dy == 0.0 && dx > 0.0) return 1;
    if (dy == 0.0 && dx < 0.0) return -1;
    if (dx == 0.0 && dy > 0.0) return 2;
    if (dx == 0.0 && dy < 0.0) return -2;
    return 0;
}

// The radius mill and the scribing tool cut by cutters of their own, which
// reset the results themselves; a scribing tool cuts nothing on a rapid.
// Returns 1 when the position was theirs.
int CutSpecialTool(float* heights, uint8_t* attributes, int32_t* lineNumbers, int nx, int ny,
                   int lastCol, int lastRow, double pitch, double cellArea, int runMode,
                   int stepNumber, double dx, double dy, double dz) {
    const int type = gActiveTool.tool.type;
    if (type != kToolRadiusMill && type != kToolScribing) return 0;
    const CutMoveFacts facts = ReadMoveFacts();
    if (type == kToolRadiusMill) {
        CutRadiusMill(heights, attributes, lineNumbers, nx, ny, lastCol, lastRow, pitch, cellArea,
                      runMode, stepNumber, PositionTrimMode(facts, dx, dy, dz), dx, dy);
        return 1;
    }
    if (facts.motion != kMotionRapid) {
        CutScribeTool(heights, attributes, lineNumbers, runMode, stepNumber);
        return 1;
    }
    ResetPositionResults();
    return 1;
}

// Steps 1 to 13 of a position: the trim mode, the footprint and the bound
// parameters and contexts. With reset the per-position results (and the
// dirty rectangle of the run mode) start afresh on the way. Returns 0 when
// the position cuts nothing.
int PreparePosition(int nx, int ny, int lastCol, int lastRow, double pitch, int runMode,
                    int stepNumber, double dx, double dy, double dz, bool reset, Footprint& fp) {
    const CutMoveFacts facts = ReadMoveFacts();
    const ToolEnvelope& e = gToolEnvelope;
    const ActiveTool& at = gActiveTool;
    const RunState& run = gRunState;

    const int trimMode = PositionTrimMode(facts, dx, dy, dz);

    // Fresh results. The radius mill and the scribing tool have cutters of
    // their own (CutSpecialTool); they cut nothing here.
    if (reset) ResetPositionResults();
    if (at.tool.type == kToolScribing || at.tool.type == kToolRadiusMill) return 0;

    // A fresh dirty rectangle per position in run mode 1 and per move in run
    // mode 2.
    if (reset && (runMode == 1 || (runMode == 2 && stepNumber == 1))) gDirtyRect = DirtyRect{};

    const CutGridBinding& bind = gCutGridBinding;
    if (!bind.heights || !bind.attributes || !gWorkpieceGrid.gridCoords || bind.nx != nx ||
        bind.ny != ny || bind.lastCol != lastCol || bind.lastRow != lastRow)
        return 0;

    // The position in grid coordinates; the tool axis loses the shift.
    double position[3];
    CutPointOfPosition(position);
    const double tipZ = position[2];

    // The flute-length limit.
    const float fluteLimitZ =
        run.fluteLengthCheckMode > 0 ? float(tipZ + at.tool.fluteLength) : 0.0f;

    // A tip above the stock cuts nothing.
    if (tipZ > gWorkpieceGrid.topZ) return 0;

    // The clearance test.
    const int clearanceTest = run.optimizing || (facts.motion == kMotionRapid && !run.fastRun &&
                                                 gIniSettings.toolClearanceMode != 0);

    // The footprint, clipped to the grid.
    const double radius = FootprintRadius(tipZ, clearanceTest);
    int firstCol = 0, lastColumn = 0, firstRow = 0, lastRowOfFootprint = 0;
    if (!FootprintIndexRange(position, radius, pitch, nx, ny, trimMode, dx, dy, &firstCol,
                             &lastColumn, &firstRow, &lastRowOfFootprint))
        return 0;
    firstCol = std::max(firstCol, 0);
    firstRow = std::max(firstRow, 0);
    if (lastColumn >= nx) lastColumn = lastCol;
    if (lastRowOfFootprint >= ny) lastRowOfFootprint = lastRow;
    if (firstCol > lastColumn || firstRow > lastRowOfFootprint) return 0;

    // The half-rows, walked outward from the centre column.
    const int c = ColumnOf(position[0], pitch, nx);
    const int leftHalf = c >= 0;
    const int rightHalf = c + 1 <= lastCol;
    const int leftStart = std::min(c, lastCol);
    const int rightStart = std::max(c + 1, 0);

    BindCutPosition(runMode, leftHalf, rightHalf, firstCol, lastColumn, leftStart, rightStart,
                    clearanceTest, position, tipZ + e.cornerCentreHeight, trimMode, fluteLimitZ);
    PrepareCellContext(facts, runMode);
    fp = Footprint{firstCol, lastColumn, firstRow, lastRowOfFootprint};
    return 1;
}

} // namespace

void CutAtPosition(float* heights, uint8_t* attributes, int32_t* lineNumbers, int nx, int ny,
                   int lastCol, int lastRow, double pitch, double cellArea, int runMode,
                   int stepNumber, double dx, double dy, double dz) {
    if (CutSpecialTool(heights, attributes, lineNumbers, nx, ny, lastCol, lastRow, pitch, cellArea,
                       runMode, stepNumber, dx, dy, dz))
        return;
    Footprint fp;
    if (!PreparePosition(nx, ny, lastCol, lastRow, pitch, runMode, stepNumber, dx, dy, dz, true,
                         fp))
        return;
    const RunState& run = gRunState;
    const ActiveTool& at = gActiveTool;

    // The rows, in bands.
    const int rows = fp.lastRow - fp.firstRow + 1;
    if (gCell.removal) {
        try {
            if (gCutRowSums.volume.size() < size_t(rows)) {
                gCutRowSums.volume.resize(rows);
                gCutRowSums.moment.resize(rows);
            }
        } catch (...) {
            return; // memory short: nothing is cut
        }
        gCutRowSums.firstRow = fp.firstRow;
        gCutRowSums.rows = rows;
        std::fill(gCutRowSums.volume.begin(), gCutRowSums.volume.begin() + rows, 0.0);
        std::fill(gCutRowSums.moment.begin(), gCutRowSums.moment.begin() + rows, 0.0);
    }
    const int64_t cells = int64_t(rows) * (fp.lastCol - fp.firstCol + 1);
    // The holder requirements of a row depend on what the rows before it
    // recorded: such a footprint is cut in one chunk.
    const int splittable = !(run.holderCheckMode == 1 && (at.length.kind >= 2 || at.arbor.defined));
    CutRowsInBands(fp.firstRow, fp.lastRow, cells, splittable);

    if (gCutResultFlags.materialCut) {
        gWorkpieceGrid.surfaceState = 2;
        MarkHeightMaximaCut(fp.firstCol, fp.lastCol, fp.firstRow, fp.lastRow);
    }
}

// --- Batches of positions ---------------------------------------------------------

namespace {

// Rows of a tile of the batch: every thread cuts whole tiles, each for every
// position of the batch in order. Smaller tiles leave less for the last
// thread at a batch's end, but every tile adds a record for the run to take:
// bench/run_bench.cpp (the million-line raster, 6 workers on 8 processors)
// took 5.97 s median with tiles of 2 and 3 rows, 6.18 s with 4, 6.95 s with 1.
constexpr int kBatchTileRows = 2;

// A position waiting in the batch, with everything its bands read.
struct QueuedPosition {
    CellContext cell;
    CutPositionParams params;
    InterferenceCheckContext checks;
    Footprint fp;      // lastRow < firstRow: cuts nothing
    int firstTile = 0; // tiles of its rows
    int lastTile = -1;
    int firstRecord = 0; // its records in its batch's records, one a tile
};

// Positions of one batch with the records of their results.
struct CutBatch {
    std::vector<QueuedPosition> positions;
    int count = 0;
    int64_t cells = 0; // of the footprints queued
    int cut = 0;       // 1 cut (or being cut) on the pool, 2 to be cut position by position
    std::vector<CutBandResults> records;
    int firstTile = 0;
    // Positions that may hit: each record keeps the cells of its rectangle as
    // they were before the position, so that the positions after a hit can
    // be taken back and cut again once the hit's marks are set.
    int keepUndo = 0;
    std::vector<size_t> undoOffset; // per record, into undo
    std::vector<uint8_t> undo;
    int individualFrom = 0; // positions from here on are cut one by one when taken
};

// Three batches: one filling while another is cut, and a third that is cut
// and whose results are taken meanwhile.
struct CutBatches {
    CutBatch batch[3];
    int filling = 0;
    int launched = -1; // the batch handed to the cut, -1 none
    int started = 0;   // it is being cut on the workers
    int taking = -1;   // a cut batch whose results are taken while the launched one is cut
    std::vector<CutBandResults*> merge;
};

CutBatches gCutBatches;

// Whether the checks of the bound position can hit (and mark cells in other
// rows).
bool PositionMayHit() {
    const CellContext& g = gCell;
    const InterferenceCheckContext& c = gInterferenceCheckContext;
    return g.holderMode >= 3 || c.fluteLengthCheckMode >= 2 ||
           (c.chipCheckMode >= 2 && gToolEnvelope.chipLimitSq > 0.0);
}

// Whether a bound position may wait in a batch: its cells depend only on
// the cells and on the position, and it leaves nothing in other rows or in
// the run's records that a later position of the batch would read; with
// undo also positions that may hit, whose later positions are then taken
// back.
bool PositionMayWait(int undo) {
    const CellContext& g = gCell;
    const InterferenceCheckContext& c = gInterferenceCheckContext;
    if (g.removal || !g.noDisplay || g.penkiMarks || g.clearanceTest || g.fastRun) return false;
    if (g.holderMode == 1 || c.rapidCheck) return false;
    return undo || !PositionMayHit();
}

// Bytes a cell takes in the undo copy: height, attribute and line number.
size_t UndoCellBytes() {
    return sizeof(float) + sizeof(uint8_t) + (gCell.lineNumbers ? sizeof(int32_t) : 0);
}

// The rows of tile t inside the position's footprint.
void TileRows(const QueuedPosition& q, int t, int* first, int* last) {
    *first = std::max(t * kBatchTileRows, q.fp.firstRow);
    *last = std::min(t * kBatchTileRows + kBatchTileRows - 1, q.fp.lastRow);
}

// Copies the rectangle of a record (rows first..last of the position's
// columns) to (save) or from its undo copy.
void CopyUndo(CutBatch& b, const QueuedPosition& q, int record, int first, int last, bool save) {
    const CellContext& g = q.cell;
    const int cols = q.fp.lastCol - q.fp.firstCol + 1;
    uint8_t* at = b.undo.data() + b.undoOffset[size_t(record)];
    auto copy = [&](void* cells, size_t bytes) {
        if (save)
            std::memcpy(at, cells, bytes);
        else
            std::memcpy(cells, at, bytes);
        at += bytes;
    };
    for (int j = first; j <= last; ++j) {
        const size_t base = size_t(j) * size_t(g.nx) + size_t(q.fp.firstCol);
        copy(g.heights + base, size_t(cols) * sizeof(float));
        copy(g.attributes + base, size_t(cols));
        if (g.lineNumbers) copy(g.lineNumbers + base, size_t(cols) * sizeof(int32_t));
    }
}

// Tile t of the batch: the rows of every queued position inside it, in
// position order.
void CutBatchTile(int task, CutScratch& scratch) {
    CutBatch& b = gCutBatches.batch[gCutBatches.launched];
    const int t = b.firstTile + task;
    for (int k = 0; k < b.count; ++k) {
        const QueuedPosition& q = b.positions[size_t(k)];
        if (t < q.firstTile || t > q.lastTile) continue;
        tCell = &q.cell;
        tParams = &q.params;
        UseInterferenceCheckContext(&q.checks);
        CutWorkerRecord record;
        TileRows(q, t, &record.firstRow, &record.lastRow);
        const int index = q.firstRecord + t - q.firstTile;
        record.results = &b.records[size_t(index)];
        record.scratch = &scratch;
        if (b.keepUndo) CopyUndo(b, q, index, record.firstRow, record.lastRow, true);
        CutBand(&record);
    }
    tCell = &gCell;
    tParams = &gCutPositionParams;
    UseInterferenceCheckContext(nullptr);
}

} // namespace

int QueueCutPosition(int nx, int ny, int lastCol, int lastRow, double pitch, int runMode,
                     int stepNumber, double dx, double dy, double dz, int undo) {
    // The radius mill and the scribing tool are cut on their own.
    const int type = gActiveTool.tool.type;
    if (type == kToolRadiusMill || type == kToolScribing) return 0;
    CutBatch& b = gCutBatches.batch[gCutBatches.filling];
    Footprint fp;
    const int cuts = PreparePosition(nx, ny, lastCol, lastRow, pitch, runMode, stepNumber, dx, dy,
                                     dz, false, fp);
    if (cuts && !PositionMayWait(undo)) return 0;
    if (b.count == 0) {
        b.keepUndo = 0;
        b.cells = 0;
    }
    if (cuts && undo && PositionMayHit()) b.keepUndo = 1;
    try {
        if (b.positions.size() <= size_t(b.count)) b.positions.resize(size_t(b.count) + 1);
    } catch (...) {
        return 0;
    }
    QueuedPosition& q = b.positions[size_t(b.count)];
    q.fp = cuts ? fp : Footprint{};
    if (cuts) {
        b.cells += int64_t(fp.lastCol - fp.firstCol + 1) * (fp.lastRow - fp.firstRow + 1);
        q.cell = gCell;
        q.params = gCutPositionParams;
        q.checks = gInterferenceCheckContext;
    }
    ++b.count;
    return 1;
}

int QueuedCutPositions() {
    return gCutBatches.batch[gCutBatches.filling].count;
}

int64_t QueuedCutCells() {
    const CutBatch& b = gCutBatches.batch[gCutBatches.filling];
    return b.count > 0 ? b.cells : 0;
}

int LaunchQueuedPositions() {
    CutBatches& all = gCutBatches;
    if (all.launched >= 0) return 0;
    CutBatch& b = all.batch[all.filling];
    if (b.count == 0) return 0;
    all.launched = all.filling;
    // The next batch fills the slot that is neither cut nor taken.
    for (int k = 0; k < 3; ++k)
        if (k != all.launched && k != all.taking) all.filling = k;
    all.batch[all.filling].count = 0;
    all.started = 0;
    b.cut = 1;
    // The tiles of each position and the records of its results.
    int firstTile = std::numeric_limits<int>::max(), lastTile = -1, records = 0;
    for (int k = 0; k < b.count; ++k) {
        QueuedPosition& q = b.positions[size_t(k)];
        q.firstRecord = records;
        if (q.fp.lastRow < q.fp.firstRow) {
            q.firstTile = 0;
            q.lastTile = -1;
            continue;
        }
        q.firstTile = q.fp.firstRow / kBatchTileRows;
        q.lastTile = q.fp.lastRow / kBatchTileRows;
        records += q.lastTile - q.firstTile + 1;
        firstTile = std::min(firstTile, q.firstTile);
        lastTile = std::max(lastTile, q.lastTile);
    }
    if (lastTile < 0) return b.count;
    const int tiles = lastTile - firstTile + 1;
    try {
        if (b.records.size() < size_t(records)) b.records.resize(size_t(records));
    } catch (...) {
        b.cut = 2; // memory short: each position is cut on its own when taken
        return b.count;
    }
    if (tiles > 0xFFFF) {
        b.cut = 2; // more tiles than a job holds
        return b.count;
    }
    b.individualFrom = b.count;
    if (b.keepUndo) {
        size_t bytes = 0;
        const size_t cell = UndoCellBytes();
        try {
            b.undoOffset.resize(size_t(records));
            for (int k = 0; k < b.count; ++k) {
                const QueuedPosition& q = b.positions[size_t(k)];
                const size_t cols = size_t(q.fp.lastCol - q.fp.firstCol + 1);
                for (int t = q.firstTile; t <= q.lastTile; ++t) {
                    int first = 0, last = -1;
                    TileRows(q, t, &first, &last);
                    b.undoOffset[size_t(q.firstRecord + t - q.firstTile)] = bytes;
                    bytes += size_t(last - first + 1) * cols * cell;
                }
            }
            if (b.undo.size() < bytes) b.undo.resize(bytes);
        } catch (...) {
            b.cut = 2; // memory short: each position on its own
            return b.count;
        }
    }
    b.firstTile = firstTile;
    all.started = StartCutPoolJob(tiles, CutBatchTile);
    if (!all.started) RunCutPoolJob(tiles, CutBatchTile);
    return b.count;
}

int FinishQueuedPositions() {
    CutBatches& all = gCutBatches;
    if (all.launched < 0) return 0;
    if (all.started) FinishCutPoolJob();
    all.started = 0;
    return all.batch[all.launched].count;
}

void CutQueuedPositions() {
    if (gCutBatches.launched >= 0) return;
    LaunchQueuedPositions();
    FinishQueuedPositions();
}

int LaunchQueuedPositionsBeforeTaking() {
    CutBatches& all = gCutBatches;
    if (all.launched < 0 || all.taking >= 0 || all.batch[all.filling].count == 0) return 0;
    FinishQueuedPositions();
    // Taking a batch cuts nothing only when it was cut whole without undo.
    const CutBatch& cut = all.batch[all.launched];
    if (cut.cut != 1 || cut.keepUndo) return 0;
    all.taking = all.launched;
    all.launched = -1;
    return LaunchQueuedPositions();
}

void TakeQueuedPositionResults(int k) {
    CutBatches& all = gCutBatches;
    const int index = all.taking >= 0 ? all.taking : all.launched;
    assert(index >= 0 && (index == all.taking || !all.started));
    CutBatch& b = all.batch[index];
    assert(k >= 0 && k < b.count);
    ResetPositionResults();
    const QueuedPosition& q = b.positions[size_t(k)];
    if (q.fp.lastRow < q.fp.firstRow) return;
    const int n = q.lastTile - q.firstTile + 1;
    if (b.cut == 1 && k < b.individualFrom - 1) {
        // A hit or a mark: the later positions cut with the batch are taken
        // back, last first, and cut one by one after this one's marks.
        bool crosses = false;
        for (int t = 0; t < n; ++t) {
            const CutBandResults& r = b.records[size_t(q.firstRecord + t)];
            crosses |= AnyBodyHit(r.flags) || r.marked || r.deferredMarks;
        }
        if (crosses) {
            assert(b.keepUndo);
            for (int later = b.individualFrom - 1; later > k; --later) {
                const QueuedPosition& l = b.positions[size_t(later)];
                for (int t = l.firstTile; t <= l.lastTile; ++t) {
                    int first = 0, last = -1;
                    TileRows(l, t, &first, &last);
                    CopyUndo(b, l, l.firstRecord + t - l.firstTile, first, last, false);
                }
            }
            b.individualFrom = k + 1;
        }
    }
    if (b.cut == 2 || k >= b.individualFrom) {
        // Not cut with the batch: cut now, as the position was bound.
        gCell = q.cell;
        gCutPositionParams = q.params;
        gInterferenceCheckContext = q.checks;
        CutRowsInBands(q.fp.firstRow, q.fp.lastRow, 0, 1);
    } else {
        all.merge.resize(size_t(n));
        for (int t = 0; t < n; ++t)
            all.merge[size_t(t)] = &b.records[size_t(q.firstRecord + t)];
        MergeCutBandResults(all.merge.data(), n);
    }
    if (gCutResultFlags.materialCut) {
        gWorkpieceGrid.surfaceState = 2;
        MarkHeightMaximaCut(q.fp.firstCol, q.fp.lastCol, q.fp.firstRow, q.fp.lastRow);
    }
}

void ReleaseQueuedPositions() {
    CutBatches& all = gCutBatches;
    if (all.taking >= 0) {
        all.batch[all.taking].count = 0;
        all.batch[all.taking].cut = 0;
        all.taking = -1;
        return;
    }
    if (all.launched < 0) return;
    FinishQueuedPositions();
    all.batch[all.launched].count = 0;
    all.batch[all.launched].cut = 0;
    all.launched = -1;
}

void ClearQueuedPositions() {
    CutBatches& all = gCutBatches;
    ReleaseQueuedPositions();
    ReleaseQueuedPositions();
    for (CutBatch& b : all.batch)
        b.count = b.cut = 0;
}

int PrepareCutScratch(CutScratch& scratch) {
    const size_t cells = size_t(gCutGridBinding.nx) + 8;
    try {
        if (scratch.envelope.size() < cells) scratch.envelope.resize(cells);
        if (scratch.lowerWords.size() < cells / 32 + 2) scratch.lowerWords.resize(cells / 32 + 2);
    } catch (...) {
        return 0;
    }
    return 1;
}

void ResetCutter() {
    gPeakFilterWeighting = PeakFilterWeighting{};
    gRequiredToolDimensions = RequiredToolDimensions{};
    gInterferenceDistances = InterferenceDistances{};
    gCutGridBinding = CutGridBinding{};
    gCutPositionParams = CutPositionParams{};
    gCutResultFlags = CutResultFlags{};
    gRemovalAccumulators = RemovalAccumulators{};
    gCutDirectionSummary = -1;
    gCutRowSums = CutRowSums{};
    gCutKernelMode = 0;
    gCell = CellContext{};
    gMoveReader = nullptr;
    ResetHeightMaxima();
    ClearQueuedPositions();
}
