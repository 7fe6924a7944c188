// The cutting worker pool and the worker tables. Each position hands every
// worker its band with one store on the worker's state word (and a wake-up
// only for a worker that already parked); a worker spins on its state word
// for a short while after its band, which covers the gap between two
// positions, and then parks on it with std::atomic::wait.
#include "engine/worker_pool.h"

#include <algorithm>
#include <cassert>
#include <chrono>

#include "engine/active_tool.h"
#include "platform/system_info.h"
#include "settings/ini_settings.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

WorkerTables gWorkerTables;
CutPool gCutPool;

namespace {

// How long a worker spins for its next band before it parks: longer than
// the run controller's work between two steps of a move, short against a
// redraw or a pause.
constexpr auto kWorkerSpin = std::chrono::microseconds(50);
// Spins of the caller waiting for a band before it yields the processor.
constexpr int kCallerSpinsBeforeYield = 1 << 16;
// Processors left to the window thread and the rest of the system.
constexpr int kProcessorsKept = 2;

// The caller's own record when a position is cut in one band.
CutWorkerRecord gCallerBand;
CutBandResults gCallerResults;

inline void RelaxProcessor() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

int ProcessorCount() {
    if (gCutPool.processorCount > 0) return gCutPool.processorCount;
    return std::max(1, int(std::thread::hardware_concurrency()));
}

// Waits until the first `count` workers have reported their bands done and
// parks them. Each pass looks at every state word, so that the reads of
// words that other cores wrote overlap.
void WaitForBandsDone(CutWorkerRecord* bands, int count) {
    for (int spins = 0;; ++spins) {
        int done = 0;
        for (int k = 0; k < count; ++k)
            done += bands[k].state.load(std::memory_order_acquire) == kBandDone;
        if (done == count) break;
        if (spins < kCallerSpinsBeforeYield)
            RelaxProcessor();
        else
            std::this_thread::yield();
    }
    for (int k = 0; k < count; ++k)
        bands[k].state.store(kBandParked, std::memory_order_relaxed);
}

void ApplyMarksOfBand(const CutBandResults& b) {
    const int nx = gCutGridBinding.nx;
    for (int32_t k : b.markCells)
        MarkPointAndNeighbours(k, k % nx, k / nx);
}

} // namespace

int AllocWorkerTables() {
    FreeWorkerTables();
    const int bands = std::max(0, gIniSettings.cutBands);
    const int offsets = std::max(0, gIniSettings.offsetBands);
    const int threads = std::max(bands, offsets);
    if (threads == 0) return 1;
    WorkerTables& t = gWorkerTables;
    try {
        std::vector<std::thread>(threads).swap(t.threads);
        std::vector<int32_t>(threads, 0).swap(t.exitCodes);
        std::vector<CutWorkerRecord>(bands).swap(t.bands);
        std::vector<CutBandResults>(bands).swap(t.bandResults);
        std::vector<CutBandResults*>(bands, nullptr).swap(t.mergeOrder);
        std::vector<OffsetSlice>(offsets).swap(t.offsetSlices);
    } catch (...) {
        FreeWorkerTables();
        return 0;
    }
    for (int k = 0; k < bands; ++k) {
        t.bands[k].results = &t.bandResults[k];
        t.mergeOrder[k] = &t.bandResults[k];
    }
    t.allocated = 1;
    return 1;
}

void FreeWorkerTables() {
    StopCutWorkers();
    WorkerTables& t = gWorkerTables;
    std::vector<std::thread>().swap(t.threads);
    std::vector<int32_t>().swap(t.exitCodes);
    std::vector<CutWorkerRecord>().swap(t.bands);
    std::vector<CutBandResults>().swap(t.bandResults);
    std::vector<CutBandResults*>().swap(t.mergeOrder);
    std::vector<OffsetSlice>().swap(t.offsetSlices);
    t.allocated = 0;
}

void StartCutWorkers() {
    WorkerTables& t = gWorkerTables;
    const int bands = std::min(gIniSettings.cutBands, int(t.bands.size()));
    if (bands <= 0) {
        StopCutWorkers();
        return;
    }
    int wanted = std::min(bands - 1, std::max(0, ProcessorCount() - kProcessorsKept));
    wanted = std::min(wanted, int(t.threads.size()));
    if (gCutPool.running && gCutPool.workers == wanted) return; // parked and ready
    StopCutWorkers();

    // The workers; a thread that cannot be created leaves fewer bands.
    int started = 0;
    for (int k = 0; k < wanted; ++k) {
        CutWorkerRecord& band = t.bands[k];
        if (gCutPool.startFailAfter >= 0 && k >= gCutPool.startFailAfter) break;
        band.isWorker = 1;
        band.sleeping.store(0);
        band.state.store(kBandRun);
        try {
            // A worker must not inherit the main thread's processor pin.
            t.threads[k] = std::thread([&band] {
                UnpinCurrentThread();
                CutBand(&band);
            });
        } catch (...) {
            band.isWorker = 0;
            band.state.store(kBandParked);
            break;
        }
        ++started;
    }
    for (int k = started; k < bands; ++k)
        t.bands[k].isWorker = 0;
    gCutPool.workers = started;
    gCutPool.running = 1;

    // Wait until every worker has reported in, and park it.
    WaitForBandsDone(t.bands.data(), started);
}

void StopCutWorkers() {
    WorkerTables& t = gWorkerTables;
    if (!gCutPool.running) return;
    for (int k = 0; k < gCutPool.workers; ++k) {
        CutWorkerRecord& band = t.bands[k];
        band.state.store(kBandExit);
        band.state.notify_one();
    }
    for (int k = 0; k < gCutPool.workers; ++k) {
        if (t.threads[k].joinable()) t.threads[k].join();
        t.bands[k].isWorker = 0;
        t.bands[k].state.store(kBandParked);
    }
    gCutPool.workers = 0;
    gCutPool.running = 0;
}

int CutBandCount() {
    return gCutPool.running ? gCutPool.workers + 1 : 1;
}

void SplitBandRows(int f, int l, int n, int k, int* first, int* last) {
    assert(n > 0 && k >= 0 && k < n);
    const int64_t span = int64_t(l) - f;
    *first = k == 0 ? f : int(f + span * k / n + 1);
    *last = int(f + span * (k + 1) / n);
}

int32_t AwaitBandWork(CutWorkerRecord* band) {
    band->state.store(kBandDone, std::memory_order_release);
    // A short spin: the next position usually comes at once.
    const auto deadline = std::chrono::steady_clock::now() + kWorkerSpin;
    for (int spins = 0;; ++spins) {
        const int32_t s = band->state.load(std::memory_order_acquire);
        if (s == kBandRun || s == kBandExit) return s;
        RelaxProcessor();
        if ((spins & 63) == 63 && std::chrono::steady_clock::now() >= deadline) break;
    }
    // Then park without using the processor. The sleeping flag tells the
    // caller that a wake-up is needed; both sides store before they look.
    for (;;) {
        band->sleeping.store(1);
        const int32_t s = band->state.load();
        if (s == kBandRun || s == kBandExit) {
            band->sleeping.store(0, std::memory_order_relaxed);
            return s;
        }
        band->state.wait(s);
        band->sleeping.store(0, std::memory_order_relaxed);
    }
}

void CutRowsInBands(int f, int l, int64_t cells) {
    WorkerTables& t = gWorkerTables;
    int n = 1;
    if (gCutPool.running && !gRunState.fastRun && cells >= gCutPool.parallelCells) {
        n = gCutPool.workers + 1;
        // Every band gets at least parallelCells cells of the footprint.
        if (gCutPool.parallelCells > 0)
            n = int(std::min<int64_t>(n, std::max<int64_t>(1, cells / gCutPool.parallelCells)));
    }

    // One band: the caller cuts every row itself.
    if (n == 1) {
        gCallerBand.firstRow = f;
        gCallerBand.lastRow = l;
        gCallerBand.isWorker = 0;
        gCallerBand.results = &gCallerResults;
        if (!PrepareCutBand(gCallerResults)) return;
        CutBand(&gCallerBand);
        CutBandResults* one[1] = {&gCallerResults};
        MergeCutBandResults(one, 1);
        return;
    }

    // The first n - 1 workers take the first bands; the caller cuts the last
    // one in the record after the workers', which no thread owns.
    const int callerIndex = gCutPool.workers;
    for (int k = 0; k < n; ++k) {
        const int index = k < n - 1 ? k : callerIndex;
        CutWorkerRecord& band = t.bands[index];
        SplitBandRows(f, l, n, k, &band.firstRow, &band.lastRow);
        if (!PrepareCutBand(*band.results)) return;
        t.mergeOrder[k] = &t.bandResults[index];
    }
    // Hand out the workers' bands, then cut the last one here. One fence
    // after all the stores: a worker that parked after its last look at the
    // state word shows it in its sleeping flag, and only that one is woken.
    for (int k = 0; k < n - 1; ++k)
        t.bands[k].state.store(kBandRun, std::memory_order_release);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    for (int k = 0; k < n - 1; ++k) {
        CutWorkerRecord& band = t.bands[k];
        if (band.sleeping.load(std::memory_order_relaxed)) band.state.notify_one();
    }
    t.bands[callerIndex].isWorker = 0;
    CutBand(&t.bands[callerIndex]);
    WaitForBandsDone(t.bands.data(), n - 1);
    MergeCutBandResults(t.mergeOrder.data(), n);
}

void MergeCutBandResults(CutBandResults* const* bands, int count) {
    CutResultFlags& flags = gCutResultFlags;
    RequiredToolDimensions& req = gRequiredToolDimensions;
    InterferenceDistances& dist = gInterferenceDistances;
    int summary = -1;
    int marked = 0, watchPointCut = 0;
    for (int k = 0; k < count; ++k) {
        const CutBandResults& b = *bands[k];
        flags.arborHit |= b.flags.arborHit;
        flags.holderHit |= b.flags.holderHit;
        flags.fluteHit |= b.flags.fluteHit;
        flags.chipHit |= b.flags.chipHit;
        flags.attachmentHit |= b.flags.attachmentHit;
        flags.materialCut |= b.flags.materialCut;
        if (b.flags.clearanceCode != 0) flags.clearanceCode = b.flags.clearanceCode;
        if (b.directionSummary != -1) summary = ApplyDirectionCode(summary, b.directionSummary);

        gDirtyRect.maxX = std::max(gDirtyRect.maxX, b.dirty.maxX);
        gDirtyRect.maxY = std::max(gDirtyRect.maxY, b.dirty.maxY);
        gDirtyRect.minX = std::min(gDirtyRect.minX, b.dirty.minX);
        gDirtyRect.minY = std::min(gDirtyRect.minY, b.dirty.minY);

        // Extremes: an earlier band wins a tie.
        const BandInterference& x = b.extremes;
        if (b.recorded) {
            if (x.nearestDistance < dist.nearestDistance) {
                dist.nearestDistance = x.nearestDistance;
                dist.nearestHeight = x.nearestHeight;
            }
            if (x.farthestDistance > dist.farthestDistance) {
                dist.farthestDistance = x.farthestDistance;
                dist.farthestHeight = x.farthestHeight;
            }
            gInterferenceExtremes.interferenceTool = x.interferenceTool;
            std::copy(x.interferencePosition, x.interferencePosition + 3,
                      dist.interferencePosition);
        }

        marked |= b.marked;
        watchPointCut |= b.watchPointCut;

        // Requirements only grow; a taper length of -1 is final.
        if (!b.requiredTouched) continue;
        const RequiredToolDimensions& r = b.required;
        const bool ltFinal = req.requiredLt == -1.0 || r.requiredLt == -1.0;
        req.requiredProtrusion = std::max(req.requiredProtrusion, r.requiredProtrusion);
        req.requiredFlute = std::max(req.requiredFlute, r.requiredFlute);
        req.requiredTipWidth = std::max(req.requiredTipWidth, r.requiredTipWidth);
        req.requiredCentreHeight = std::max(req.requiredCentreHeight, r.requiredCentreHeight);
        req.requiredLu = std::max(req.requiredLu, r.requiredLu);
        req.requiredSlope = std::max(req.requiredSlope, r.requiredSlope);
        req.requiredLt = ltFinal ? -1.0 : std::max(req.requiredLt, r.requiredLt);
    }
    gCutDirectionSummary = summary;
    if (marked) gWorkpieceGrid.markLevel = 2;
    if (watchPointCut) gWatchPointCut = 1;

    // Neighbour marks go on once every band has cut its rows, so that no
    // mark depends on which band cut a cell first.
    for (int k = 0; k < count; ++k)
        if (bands[k]->deferredMarks) ApplyMarksOfBand(*bands[k]);

    // Removal: row by row in row order, whatever the bands were.
    const CutRowSums& rows = gCutRowSums;
    double volume = 0.0, moment = 0.0;
    for (int j = 0; j < rows.rows; ++j) {
        volume += rows.volume[j];
        moment += rows.moment[j];
    }
    gRemovalAccumulators.removedVolume = volume;
    gRemovalAccumulators.removedMoment = moment;
}

void ResetWorkerPool() {
    FreeWorkerTables();
    gCutPool = CutPool{};
    gCallerResults = CutBandResults{};
}
