// The workpiece offset. A whole-grid offset visits, for every cell, the disc
// of cells within the amount: the normal offset takes the highest (lowest for
// a shrink) of the cell raised by the amount and every neighbour raised by
// the ball's height at its distance; the horizontal offset the highest
// (lowest) neighbour. Each cell is computed from the source alone, so the
// slices on the workers give the same grid whatever their number.
#include "workpiece/grid_offset.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/key_state.h"
#include "workpiece/offset_pool.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

OffsetSettings gOffsetSettings;
OffsetJob gOffsetJob;
OffsetPoolState gOffsetPoolState;

namespace {

// Start of the highest-height search after an offset or shift.
constexpr double kLowestStart = -99999999.9;
// The window thread looks at the workers this often.
constexpr auto kPollPeriod = std::chrono::milliseconds(100);
constexpr auto kWaitStep = std::chrono::milliseconds(1);

bool EscapeHeld() {
    return !gRunState.noDisplay && IsKeyDown(kKeyEscape);
}

// The display, the pump and Esc, between two looks at the workers.
void PollOffsetWorkers() {
    if (gOffsetPoolState.showProgress) UpdateProgress();
    if (gRunState.pumpDuringWork) PumpMessagesSlowly();
    if (EscapeHeld()) {
        gOffsetPoolState.stopRequest.store(1, std::memory_order_relaxed);
        gOffsetPoolState.stopped = 1;
    }
}

// The steps of a cell worked on the calling thread.
void StepOnCallingThread() {
    StepProgress();
    if (gOffsetPoolState.showProgress) UpdateProgress();
    if (gRunState.pumpDuringWork) PumpMessagesSlowly();
}

// The tables of one offset for the current grid's pitch. The tables reach no
// further than the grid does.
void BuildOffsetJob(OffsetJob& job, float amount, int32_t kind, const WorkpieceGrid& g) {
    const double a = double(amount);
    const double a2 = a * a;
    job.amount = amount;
    job.kind = kind;
    job.radiusCells = int32_t(std::fabs(a) / g.pitch);
    job.tableRows = std::min(job.radiusCells, g.lastRow) + 1;
    job.tableCols = std::min(job.radiusCells, g.lastCol) + 1;
    const double r2 = std::trunc(a2 / g.cellArea);
    job.halfWidths.assign(size_t(job.tableRows), 0);
    job.negativeHalfWidths.assign(size_t(job.tableRows), 0);
    for (int32_t t = 0; t < job.tableRows; ++t) {
        // r2 can fall one short of n squared by rounding; the rim is then empty.
        const double rest = std::max(0.0, r2 - double(t) * t);
        const int32_t w = std::min(int32_t(std::sqrt(rest)), job.tableCols - 1);
        job.halfWidths[size_t(t)] = w;
        job.negativeHalfWidths[size_t(t)] = -w;
    }
    const int32_t stride = 2 * job.tableCols - 1;
    job.ballRows.assign(size_t(job.tableRows) * size_t(stride), 0.0f);
    for (int32_t t = 0; t < job.tableRows; ++t) {
        for (int32_t dc = -(job.tableCols - 1); dc < job.tableCols; ++dc) {
            const double d2 = (double(t) * t + double(dc) * dc) * g.cellArea;
            const float b = d2 > a2 ? 0.0f : float(a * std::sqrt(1.0 - d2 / a2));
            job.ballRows[size_t(t) * size_t(stride) + size_t(dc + job.tableCols - 1)] = b;
        }
    }
}

void ReleaseOffsetJob(OffsetJob& job) {
    std::vector<int32_t>().swap(job.halfWidths);
    std::vector<int32_t>().swap(job.negativeHalfWidths);
    std::vector<float>().swap(job.ballRows);
    job.destination = nullptr;
    job.source = nullptr;
}

// The best of best and of every row[l] + add[l] for l from l0 to l1; add is
// nullptr for the plain heights. Four lanes at a time where SSE2 is there;
// each cell takes the same path whatever slice it lies in.
template <bool grow>
float BestAlongRow(const float* row, const float* add, int32_t l0, int32_t l1, float best) {
    int32_t l = l0;
#if defined(__SSE2__)
    if (l1 - l0 >= 3) {
        __m128 lanes = _mm_set1_ps(best);
        for (; l + 3 <= l1; l += 4) {
            __m128 c = _mm_loadu_ps(row + l);
            if (add) c = _mm_add_ps(c, _mm_loadu_ps(add + l));
            lanes = grow ? _mm_max_ps(c, lanes) : _mm_min_ps(c, lanes);
        }
        alignas(16) float four[4];
        _mm_store_ps(four, lanes);
        for (float v : four)
            best = grow ? (v > best ? v : best) : (v < best ? v : best);
    }
#endif
    for (; l <= l1; ++l) {
        const float c = add ? row[l] + add[l] : row[l];
        best = grow ? (c > best ? c : best) : (c < best ? c : best);
    }
    return best;
}

// One cell of the normal offset: the best of the raised cell and of every
// neighbour raised by the ball. Neighbours on the other side of the cell's
// own height cannot win, so no filter is needed for the same result.
template <bool grow> float NormalCell(const OffsetJob& job, int32_t i, int32_t j, float f) {
    const int32_t n = job.tableRows - 1;
    const int32_t stride = 2 * job.tableCols - 1;
    const int32_t lastCol = job.nx - 1;
    float best = f + job.amount;
    const int32_t k0 = std::max(0, i - n), k1 = std::min(job.ny - 1, i + n);
    for (int32_t k = k0; k <= k1; ++k) {
        const int32_t t = k > i ? k - i : i - k;
        const int32_t w = job.halfWidths[size_t(t)];
        const int32_t l0 = std::max(0, j - w), l1 = std::min(lastCol, j + w);
        const float* row = job.source + int64_t(k) * job.nx;
        const float* ball = job.ballRows.data() + int64_t(t) * stride + (job.tableCols - 1) - j;
        best = BestAlongRow<grow>(row, ball, l0, l1, best);
    }
    return best;
}

// One cell of the horizontal offset: the highest (lowest) height in the disc.
template <bool grow> float HorizontalCell(const OffsetJob& job, int32_t i, int32_t j, float f) {
    const int32_t n = job.tableRows - 1;
    const int32_t lastCol = job.nx - 1;
    float best = f;
    const int32_t k0 = std::max(0, i - n), k1 = std::min(job.ny - 1, i + n);
    for (int32_t k = k0; k <= k1; ++k) {
        const int32_t t = k > i ? k - i : i - k;
        const int32_t w = job.halfWidths[size_t(t)];
        const int32_t l0 = std::max(0, j - w), l1 = std::min(lastCol, j + w);
        best = BestAlongRow<grow>(job.source + int64_t(k) * job.nx, nullptr, l0, l1, best);
    }
    return best;
}

float OffsetCell(const OffsetJob& job, int32_t i, int32_t j, float f) {
    const bool grow = job.amount > 0.0f;
    if (job.kind == kOffsetNormal)
        return grow ? NormalCell<true>(job, i, j, f) : NormalCell<false>(job, i, j, f);
    return grow ? HorizontalCell<true>(job, i, j, f) : HorizontalCell<false>(job, i, j, f);
}

// One whole row i into best (nx values): every cell the best of its raised
// self and of each window cell, taken one window offset (t, dc) at a time
// over the whole row, so that the inner loop runs along the row without a
// chain of dependent steps. The candidates of a cell are those of OffsetCell.
template <bool grow, bool ball> void OffsetRow(const OffsetJob& job, int32_t i, float* best) {
    const int32_t n = job.tableRows - 1;
    const int32_t stride = 2 * job.tableCols - 1;
    const int32_t lastCol = job.nx - 1;
    const float* own = job.source + int64_t(i) * job.nx;
    const float raise = ball ? job.amount : 0.0f;
    for (int32_t j = 0; j <= lastCol; ++j)
        best[j] = ball ? own[j] + raise : own[j];
    const int32_t k0 = std::max(0, i - n), k1 = std::min(job.ny - 1, i + n);
    for (int32_t k = k0; k <= k1; ++k) {
        const int32_t t = k > i ? k - i : i - k;
        const int32_t w = job.halfWidths[size_t(t)];
        const float* row = job.source + int64_t(k) * job.nx;
        const float* ballRow = job.ballRows.data() + int64_t(t) * stride + (job.tableCols - 1);
        for (int32_t dc = -w; dc <= w; ++dc) {
            const float b = ball ? ballRow[dc] : 0.0f;
            const int32_t j0 = std::max(0, -dc), j1 = std::min(lastCol, lastCol - dc);
            const float* shifted = row + dc;
            int32_t j = j0;
#if defined(__SSE2__)
            const __m128 add = _mm_set1_ps(b);
            for (; j + 3 <= j1; j += 4) {
                __m128 c = _mm_loadu_ps(shifted + j);
                if (ball) c = _mm_add_ps(c, add);
                const __m128 old = _mm_loadu_ps(best + j);
                _mm_storeu_ps(best + j, grow ? _mm_max_ps(c, old) : _mm_min_ps(c, old));
            }
#endif
            for (; j <= j1; ++j) {
                const float c = ball ? shifted[j] + b : shifted[j];
                best[j] = grow ? (c > best[j] ? c : best[j]) : (c < best[j] ? c : best[j]);
            }
        }
    }
}

void OffsetRowOfJob(const OffsetJob& job, int32_t i, float* best) {
    const bool grow = job.amount > 0.0f;
    if (job.kind == kOffsetNormal)
        grow ? OffsetRow<true, true>(job, i, best) : OffsetRow<false, true>(job, i, best);
    else
        grow ? OffsetRow<true, false>(job, i, best) : OffsetRow<false, false>(job, i, best);
}

// The undo buffers when they hold the saved state, else nullptr.
float* UndoHeights() {
    WorkpieceGrid& g = gWorkpieceGrid;
    if (!g.keepUndo || !gUndoSnapshot.valid) return nullptr;
    return g.heights == g.heightsA ? g.heightsB : g.heightsA;
}

uint8_t* UndoAttributes() {
    WorkpieceGrid& g = gWorkpieceGrid;
    if (!g.keepUndo || !gUndoSnapshot.valid) return nullptr;
    return g.attributes == g.attributesA ? g.attributesB : g.attributesA;
}

bool UsableAmount(float amount) {
    return amount != 0.0f && std::isfinite(amount);
}

bool GridReady() {
    const WorkpieceGrid& g = gWorkpieceGrid;
    return g.heights && g.attributes && g.cellCount > 0 && g.nx >= 2 && g.ny >= 2 &&
           g.pitch > 0.0 && int64_t(g.nx) * g.ny == g.cellCount && !gOffsetPoolState.busy;
}

void ClearCell(int64_t k) {
    WorkpieceGrid& g = gWorkpieceGrid;
    g.attributes[k] = 0;
    if (g.keepLineNumbers && g.lineNumbers) g.lineNumbers[k] = 0;
}

// topZ := the highest height; the floor follows the lowest after a shrink.
void RecomputeExtents(bool shrink) {
    WorkpieceGrid& g = gWorkpieceGrid;
    double top = kLowestStart;
    double floorZ = g.origin.z;
    for (int64_t k = 0; k < g.cellCount; ++k) {
        top = std::max(top, double(g.heights[k]));
        floorZ = std::min(floorZ, double(g.heights[k]));
    }
    g.topZ = top;
    if (shrink) g.origin.z = floorZ;
}

// The painted-cell offsets: every painted source of the undo copy spreads
// its height, raised by the table at each distance, onto its targets.
int SpreadFromFlaggedCells(bool ontoEveryCell) {
    WorkpieceGrid& g = gWorkpieceGrid;
    const float a = gOffsetSettings.amount;
    if (!UsableAmount(a) || !GridReady()) return 0;

    // 1. The sources: the undo copy, or a copy of the current state.
    const float* sourceHeights = UndoHeights();
    const uint8_t* sourceAttributes = UndoAttributes();
    std::vector<float> heightCopy;
    std::vector<uint8_t> attributeCopy;
    if (!sourceHeights || !sourceAttributes) {
        try {
            heightCopy.assign(g.heights, g.heights + g.cellCount);
            attributeCopy.assign(g.attributes, g.attributes + g.cellCount);
        } catch (const std::bad_alloc&) {
            return 0;
        }
        sourceHeights = heightCopy.data();
        sourceAttributes = attributeCopy.data();
    }

    // 2. The table: the ball for the normal kind, flat for the others.
    OffsetJob table;
    try {
        BuildOffsetJob(table, a, gOffsetSettings.kind, g);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (table.kind != kOffsetNormal) std::fill(table.ballRows.begin(), table.ballRows.end(), 0.0f);
    const int32_t n = table.radiusCells;
    const int32_t stride = 2 * table.tableCols - 1;
    const double a2 = double(a) * double(a);

    // 3. Every painted source onto its targets within the radius.
    g.markLevel = 0;
    gOffsetPoolState.stopped = 0;
    double top = g.topZ;
    bool changed = false;
    for (int32_t i = 0; i < g.ny; ++i) {
        for (int32_t j = 0; j < g.nx; ++j) {
            StepOnCallingThread();
            if (EscapeHeld()) {
                gOffsetPoolState.stopped = 1;
                break; // the rest of this row of sources is passed over
            }
            const int64_t s = int64_t(i) * g.nx + j;
            if (!(sourceAttributes[s] & kAttrPaintMark)) continue;
            const float u = sourceHeights[s];
            const float reach = u + a;
            const int32_t k0 = std::max(0, i - n), k1 = std::min(g.lastRow, i + n);
            const int32_t l0 = std::max(0, j - n), l1 = std::min(g.lastCol, j + n);
            for (int32_t k = k0; k <= k1; ++k) {
                const int32_t dr = k - i;
                for (int32_t l = l0; l <= l1; ++l) {
                    const int32_t dc = l - j;
                    if ((double(dr) * dr + double(dc) * dc) * g.cellArea > a2) continue;
                    const int64_t target = int64_t(k) * g.nx + l;
                    if (!ontoEveryCell && !(sourceAttributes[target] & kAttrPaintMark)) continue;
                    const float b = table.ballRows[size_t(std::abs(dr)) * size_t(stride) +
                                                   size_t(dc + table.tableCols - 1)];
                    const float raised = u + b;
                    const float G = g.heights[target];
                    const bool take =
                        a > 0.0f ? (G <= reach && G < raised) : (G >= reach && G > raised);
                    if (!take) continue;
                    g.heights[target] = raised;
                    ClearCell(target);
                    if (a > 0.0f) top = std::max(top, double(raised));
                    changed = true;
                }
            }
        }
    }
    g.topZ = top;
    if (changed) g.surfaceState = 2;
    return 1;
}

// The uniform shifts: every cell, or the painted ones, := source + amount.
int ShiftHeights(bool flaggedOnly) {
    WorkpieceGrid& g = gWorkpieceGrid;
    const float a = gOffsetSettings.amount;
    if (!UsableAmount(a) || !GridReady()) return 0;

    // 1. The undo heights, or the current heights in place.
    const float* source = UndoHeights();
    if (!source) source = g.heights;
    g.markLevel = 0;

    // 2. The shift.
    double top = g.topZ;
    bool changed = false;
    for (int64_t k = 0; k < g.cellCount; ++k) {
        if (flaggedOnly && !(g.attributes[k] & kAttrPaintMark)) continue;
        g.heights[k] = source[k] + a;
        ClearCell(k);
        top = std::max(top, double(g.heights[k]));
        changed = true;
    }
    g.topZ = top;

    // 3. A shrink finds the top and the floor again.
    if (a < 0.0f) RecomputeExtents(true);
    if (changed && flaggedOnly) g.surfaceState = 2;
    return 1;
}

} // namespace

int OffsetGrid(float* destination, const float* source, float amount) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    OffsetPoolState& pool = gOffsetPoolState;
    if (!destination || !source || destination == source) return 0;
    if (!UsableAmount(amount) || pool.busy) return 0;
    if (g.nx < 2 || g.ny < 2 || !(g.pitch > 0.0)) return 0;

    // 1. The tables.
    OffsetJob& job = gOffsetJob;
    try {
        BuildOffsetJob(job, amount, gOffsetSettings.kind, g);
    } catch (const std::bad_alloc&) {
        ReleaseOffsetJob(job);
        return 0;
    }
    job.destination = destination;
    job.source = source;
    job.nx = g.nx;
    job.ny = g.ny;
    pool.busy = 1;
    pool.stopped = 0;
    pool.stopRequest.store(0);

    const int t = OffsetSliceCount();
    if (t <= 0) {
        // 2. No pool: one slice on the calling thread.
        OffsetWorker(0, g.ny, 0);
    } else {
        // 3. Slice k of t on thread k; a slice that gets no thread is worked here.
        std::vector<char> started(size_t(t), 0);
        for (int k = 0; k < t; ++k) {
            const int32_t first = int32_t(int64_t(g.ny) * k / t);
            const int32_t end = int32_t(int64_t(g.ny) * (k + 1) / t);
            if (first < end) started[size_t(k)] = char(StartOffsetSlice(k, first, end));
        }
        for (int k = 0; k < t; ++k) {
            const int32_t first = int32_t(int64_t(g.ny) * k / t);
            const int32_t end = int32_t(int64_t(g.ny) * (k + 1) / t);
            if (first < end && !started[size_t(k)]) OffsetWorker(first, end, 0);
        }
        // The poll: progress, pump and Esc every 100 ms until every worker has ended.
        auto lastPoll = std::chrono::steady_clock::now() - kPollPeriod;
        for (;;) {
            bool active = false;
            for (int k = 0; k < t && !active; ++k)
                active = started[size_t(k)] && IsOffsetSliceActive(k);
            if (!active) break;
            const auto now = std::chrono::steady_clock::now();
            if (now - lastPoll >= kPollPeriod) {
                lastPoll = now;
                PollOffsetWorkers();
            }
            std::this_thread::sleep_for(kWaitStep);
        }
        for (int k = 0; k < t; ++k)
            if (started[size_t(k)]) JoinOffsetSlice(k);
    }

    // 4. The tables go.
    ReleaseOffsetJob(job);
    pool.busy = 0;
    return 1;
}

void OffsetWorker(int32_t firstRow, int32_t endRow, int32_t threaded) {
    const OffsetJob& job = gOffsetJob;
    assert(firstRow >= 0 && endRow <= job.ny);
    // The row's results; without memory for them each cell is worked alone.
    thread_local std::vector<float> rowBest;
    bool byRow = true;
    try {
        rowBest.resize(size_t(job.nx));
    } catch (const std::bad_alloc&) {
        byRow = false;
    }
    for (int32_t i = firstRow; i < endRow; ++i) {
        if (threaded && gOffsetPoolState.stopRequest.load(std::memory_order_relaxed)) return;
        const float* sourceRow = job.source + int64_t(i) * job.nx;
        float* destinationRow = job.destination + int64_t(i) * job.nx;
        bool rowDone = !byRow; // the row is worked once its first cell is reached
        for (int32_t j = 0; j < job.nx; ++j) {
            if (!threaded) {
                StepOnCallingThread();
                if (EscapeHeld()) {
                    gOffsetPoolState.stopped = 1;
                    break; // the rest of this row stays as it was
                }
            }
            if (!rowDone) {
                OffsetRowOfJob(job, i, rowBest.data());
                rowDone = true;
            }
            const float f = sourceRow[j];
            if (f <= kNoModelHeight) continue; // no height: the cell stays
            destinationRow[j] = byRow ? rowBest[size_t(j)] : OffsetCell(job, i, j, f);
        }
        if (threaded) AddProgress(job.nx);
    }
}

int OffsetWorkpiece(float amount) {
    WorkpieceGrid& g = gWorkpieceGrid;
    if (!UsableAmount(amount) || !GridReady()) return 0;

    // 1. The source: the undo copy, or a copy of the current heights.
    const float* source = UndoHeights();
    std::vector<float> copy;
    if (!source) {
        try {
            copy.assign(g.heights, g.heights + g.cellCount);
        } catch (const std::bad_alloc&) {
            return 0;
        }
        source = copy.data();
    }

    // 2. The offset.
    if (!OffsetGrid(g.heights, source, amount)) return 0;

    // 3-4. Extents, attributes and line numbers.
    g.markLevel = 0;
    RecomputeExtents(amount < 0.0f);
    std::memset(g.attributes, 0, size_t(g.cellCount));
    ClearLineNumbers();
    g.surfaceState = 2;
    return 1;
}

int OffsetGridInPlace(float* heights, float amount) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    if (!heights || g.cellCount <= 0 || !UsableAmount(amount)) return 0;
    std::vector<float> copy;
    try {
        copy.assign(heights, heights + g.cellCount);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return OffsetGrid(heights, copy.data(), amount);
}

int OffsetWithinFlaggedCells() {
    return SpreadFromFlaggedCells(false);
}

int OffsetAroundFlaggedCells() {
    return SpreadFromFlaggedCells(true);
}

int ShiftAllHeights() {
    return ShiftHeights(false);
}

int ShiftFlaggedHeights() {
    return ShiftHeights(true);
}

void ResetGridOffset() {
    gOffsetSettings = OffsetSettings{};
    ReleaseOffsetJob(gOffsetJob);
    gOffsetJob = OffsetJob{};
    gOffsetPoolState.stopRequest.store(0);
    gOffsetPoolState.busy = 0;
    gOffsetPoolState.showProgress = 0;
    gOffsetPoolState.stopped = 0;
}
