// The cutting worker pool and the worker tables. A job (the chunks of one
// position, or the tiles of a batch of positions) is published as one word
// that holds the job's number, its task count and the next task to claim;
// every thread, the caller included, claims tasks with a compare-and-swap on
// it until none is left, so no task waits for a thread that is not running.
// The caller then waits only for the tasks that other threads are still on;
// the chunk results are merged in chunk order.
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
std::atomic<int32_t> gCutWorkersHeld{0};

namespace {

// How long a worker spins for its next job before it parks: longer than
// the run controller's work between two positions and than the gap between
// two batches of positions (the caller's last tiles and the launch), short
// against a redraw or a pause. Waking parked workers costs the caller a
// futex wake each launch: bench/run_bench.cpp's million-line raster on 6
// workers of 8 processors took 5.0-6.2 s spinning 400 us, 5.8-7.0 s with 50.
constexpr auto kWorkerSpin = std::chrono::microseconds(400);
// Spins of the caller waiting for chunks before it yields the processor.
constexpr int kCallerSpinsBeforeYield = 1 << 12;
// Processors left to the rest of the system, besides the caller's own.
constexpr int kProcessorsKept = 2;

// The job word: job number (32 bits), task count (16), next task (16).
constexpr int kJobShift = 32;
constexpr int kCountShift = 16;
constexpr uint64_t kFieldMask = 0xFFFF;

// The job being cut, shared by every thread of the pool.
struct CutJob {
    alignas(64) std::atomic<uint64_t> word{0};
    alignas(64) std::atomic<int32_t> done{0}; // tasks finished by the workers
    alignas(64) std::atomic<int32_t> sleepers{0};
    std::atomic<int32_t> exit{0};
    std::atomic<int32_t> ready{0};  // workers that have set themselves up
    int firstRow = 0, lastRow = -1; // of the position whose chunks are cut
    void (*work)(int task, CutScratch& scratch) = nullptr;
    uint32_t number = 0;  // of the last job published
    uint32_t started = 0; // the job started and not finished yet, 0 none
    int startedCount = 0;
};

CutJob gJob;

// The caller's own scratch and results when a position is cut in one chunk.
CutScratch gCallerScratch;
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
    return std::max(1, CountUsableProcessors());
}

inline uint32_t JobOf(uint64_t word) {
    return uint32_t(word >> kJobShift);
}
inline int CountOf(uint64_t word) {
    return int((word >> kCountShift) & kFieldMask);
}
inline int NextOf(uint64_t word) {
    return int(word & kFieldMask);
}

// Claims the next task of job `job`; -1 when none is left or the job is
// over.
int ClaimChunk(uint32_t job) {
    uint64_t word = gJob.word.load(std::memory_order_acquire);
    for (;;) {
        if (JobOf(word) != job || NextOf(word) >= CountOf(word)) return -1;
        if (gJob.word.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel,
                                            std::memory_order_acquire))
            return NextOf(word);
    }
}

// Cuts chunk k of the published position into its own results record.
void CutChunk(int k, CutScratch& scratch) {
    const int n = CountOf(gJob.word.load(std::memory_order_relaxed));
    CutWorkerRecord record;
    SplitBandRows(gJob.firstRow, gJob.lastRow, n, k, &record.firstRow, &record.lastRow);
    record.results = &gWorkerTables.chunkResults[size_t(k)];
    record.scratch = &scratch;
    CutBand(&record);
}

// A worker: waits for a job, cuts the chunks it can claim, and again, until
// it is asked to return.
void RunCutWorker(CutWorkerSlot* slot) {
    uint32_t seen = JobOf(gJob.word.load(std::memory_order_acquire));
    for (;;) {
        // A short spin for the next job: it usually comes at once.
        uint64_t word = gJob.word.load(std::memory_order_acquire);
        const auto deadline = std::chrono::steady_clock::now() + kWorkerSpin;
        for (int spins = 0; JobOf(word) == seen && !gJob.exit.load(std::memory_order_relaxed);
             ++spins) {
            RelaxProcessor();
            if ((spins & 63) == 63 && std::chrono::steady_clock::now() >= deadline) break;
            word = gJob.word.load(std::memory_order_acquire);
        }
        // Then park without using the processor. Both sides store before
        // they look: the caller stores the job word and then reads sleepers.
        while (JobOf(word) == seen && !gJob.exit.load()) {
            slot->sleeping.store(1, std::memory_order_relaxed);
            gJob.sleepers.fetch_add(1);
            word = gJob.word.load();
            if (JobOf(word) == seen && !gJob.exit.load()) gJob.word.wait(word);
            gJob.sleepers.fetch_sub(1);
            slot->sleeping.store(0, std::memory_order_relaxed);
            word = gJob.word.load(std::memory_order_acquire);
        }
        if (gJob.exit.load()) return;
        seen = JobOf(word);
        if (gCutWorkersHeld.load(std::memory_order_relaxed)) continue;
        for (int k = ClaimChunk(seen); k >= 0; k = ClaimChunk(seen)) {
            gJob.work(k, slot->scratch);
            gJob.done.fetch_add(1, std::memory_order_release);
        }
    }
}

void ApplyMarksOfBand(const CutBandResults& b) {
    const int nx = gCutGridBinding.nx;
    for (int32_t k : b.markCells)
        MarkPointAndNeighbours(k, k % nx, k / nx);
}

// Every slot's scratch, and the caller's, for rows of the bound grid.
int PrepareAllScratch() {
    WorkerTables& t = gWorkerTables;
    const size_t cells = size_t(gCutGridBinding.nx) + 8;
    if (t.scratchCells >= cells) return 1;
    for (CutWorkerSlot& slot : t.slots)
        if (!PrepareCutScratch(slot.scratch)) return 0;
    t.scratchCells = cells;
    return 1;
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
        std::vector<CutWorkerSlot>(bands).swap(t.slots);
        std::vector<CutBandResults>(bands > 0 ? kMaxCutChunks : 0).swap(t.chunkResults);
        std::vector<CutBandResults*>(t.chunkResults.size(), nullptr).swap(t.mergeOrder);
        std::vector<OffsetSlice>(offsets).swap(t.offsetSlices);
    } catch (...) {
        FreeWorkerTables();
        return 0;
    }
    for (size_t k = 0; k < t.chunkResults.size(); ++k)
        t.mergeOrder[k] = &t.chunkResults[k];
    t.scratchCells = 0;
    t.allocated = 1;
    return 1;
}

void FreeWorkerTables() {
    StopCutWorkers();
    WorkerTables& t = gWorkerTables;
    std::vector<std::thread>().swap(t.threads);
    std::vector<int32_t>().swap(t.exitCodes);
    std::vector<CutWorkerSlot>().swap(t.slots);
    std::vector<CutBandResults>().swap(t.chunkResults);
    std::vector<CutBandResults*>().swap(t.mergeOrder);
    std::vector<OffsetSlice>().swap(t.offsetSlices);
    t.scratchCells = 0;
    t.allocated = 0;
}

void StartCutWorkers() {
    WorkerTables& t = gWorkerTables;
    const int bands = std::min(gIniSettings.cutBands, int(t.slots.size()));
    if (bands <= 0) {
        StopCutWorkers();
        return;
    }
    int wanted = std::min(bands - 1, std::max(0, ProcessorCount() - kProcessorsKept));
    wanted = std::min(wanted, int(t.threads.size()));
    if (gCutPool.running && gCutPool.workers == wanted) return; // parked and ready
    StopCutWorkers();

    // The workers; a thread that cannot be created leaves fewer.
    gJob.exit.store(0);
    gJob.ready.store(0);
    int started = 0;
    for (int k = 0; k < wanted; ++k) {
        if (gCutPool.startFailAfter >= 0 && k >= gCutPool.startFailAfter) break;
        CutWorkerSlot* slot = &t.slots[size_t(k)];
        slot->sleeping.store(0);
        try {
            // A worker must not inherit the main thread's processor pin.
            t.threads[size_t(k)] = std::thread([slot] {
                UnpinCurrentThread();
                gJob.ready.fetch_add(1);
                RunCutWorker(slot);
            });
        } catch (...) {
            break;
        }
        ++started;
    }
    gCutPool.workers = started;
    gCutPool.running = 1;
    // Every worker has its affinity before the first position.
    while (gJob.ready.load() < started)
        std::this_thread::yield();
}

void StopCutWorkers() {
    WorkerTables& t = gWorkerTables;
    if (!gCutPool.running) return;
    FinishCutPoolJob();
    gJob.exit.store(1);
    // A new job number wakes every parked worker, which then sees the exit.
    const uint64_t word = gJob.word.load();
    gJob.word.store((uint64_t(JobOf(word) + 1) << kJobShift));
    gJob.word.notify_all();
    for (int k = 0; k < gCutPool.workers; ++k)
        if (t.threads[size_t(k)].joinable()) t.threads[size_t(k)].join();
    gJob.number = JobOf(gJob.word.load());
    gJob.exit.store(0);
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

int CutChunkCount(int rows, int64_t cells) {
    if (!gCutPool.running || gCutPool.workers == 0 || gRunState.fastRun) return 1;
    if (cells < gCutPool.parallelCells || rows <= 1) return 1;
    // A few chunks a thread, so that a thread that runs late finds the rest
    // taken; none smaller than parallelCells cells.
    int64_t n = int64_t(gCutPool.workers + 1) * 4;
    if (gCutPool.parallelCells > 0) n = std::min<int64_t>(n, cells / gCutPool.parallelCells);
    n = std::min<int64_t>({n, rows, kMaxCutChunks});
    return int(std::max<int64_t>(1, n));
}

void CutRowsInBands(int f, int l, int64_t cells, int splittable) {
    WorkerTables& t = gWorkerTables;
    const int n = splittable ? CutChunkCount(l - f + 1, cells) : 1;

    // One chunk: the caller cuts every row itself.
    if (n == 1) {
        CutWorkerRecord record;
        record.firstRow = f;
        record.lastRow = l;
        record.results = &gCallerResults;
        record.scratch = &gCallerScratch;
        if (!PrepareCutScratch(gCallerScratch)) return;
        CutBand(&record);
        CutBandResults* one[1] = {&gCallerResults};
        MergeCutBandResults(one, 1);
        return;
    }
    if (!PrepareAllScratch()) return;
    gJob.firstRow = f;
    gJob.lastRow = l;
    RunCutPoolJob(n, CutChunk);
    MergeCutBandResults(t.mergeOrder.data(), n);
}

int StartCutPoolJob(int count, void (*work)(int task, CutScratch& scratch)) {
    assert(gJob.started == 0);
    if (count <= 1 || !gCutPool.running || gCutPool.workers == 0 || !PrepareAllScratch()) return 0;
    // Publish the job: its work first, then the word that hands it out.
    gJob.work = work;
    gJob.done.store(0, std::memory_order_relaxed);
    const uint32_t job = ++gJob.number;
    gJob.started = job;
    gJob.startedCount = count;
    gJob.word.store((uint64_t(job) << kJobShift) | (uint64_t(count) << kCountShift));
    if (gJob.sleepers.load() > 0) gJob.word.notify_all();
    return 1;
}

void FinishCutPoolJob() {
    if (gJob.started == 0) return;
    WorkerTables& t = gWorkerTables;
    const uint32_t job = gJob.started;
    // The caller claims what is left, with the last slot's scratch.
    CutScratch& scratch = t.slots[size_t(gCutPool.workers)].scratch;
    int byCaller = 0;
    for (int k = ClaimChunk(job); k >= 0; k = ClaimChunk(job)) {
        gJob.work(k, scratch);
        ++byCaller;
    }
    // Then waits for the tasks other threads are still on.
    const int byWorkers = gJob.startedCount - byCaller;
    for (int spins = 0; gJob.done.load(std::memory_order_acquire) < byWorkers; ++spins) {
        if (spins < kCallerSpinsBeforeYield)
            RelaxProcessor();
        else
            std::this_thread::yield();
    }
    gCutPool.chunksCutByWorkers += byWorkers;
    gJob.started = 0;
}

void RunCutPoolJob(int count, void (*work)(int task, CutScratch& scratch)) {
    if (count <= 0) return;
    if (StartCutPoolJob(count, work)) {
        FinishCutPoolJob();
        return;
    }
    if (!PrepareCutScratch(gCallerScratch)) return;
    for (int k = 0; k < count; ++k)
        work(k, gCallerScratch);
}

void MergeCutBandResults(CutBandResults* const* bands, int count) {
    CutResultFlags& flags = gCutResultFlags;
    RequiredToolDimensions& req = gRequiredToolDimensions;
    InterferenceDistances& dist = gInterferenceDistances;
    uint32_t codes = 0;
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
        codes |= b.directionCodes;

        gDirtyRect.maxX = std::max(gDirtyRect.maxX, b.dirty.maxX);
        gDirtyRect.maxY = std::max(gDirtyRect.maxY, b.dirty.maxY);
        gDirtyRect.minX = std::min(gDirtyRect.minX, b.dirty.minX);
        gDirtyRect.minY = std::min(gDirtyRect.minY, b.dirty.minY);

        // Extremes: an earlier chunk wins a tie, as an earlier row does.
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
    // The summary of every code cut at the position, in code order: which
    // chunk cut a code first does not matter.
    int summary = -1;
    for (int code = 0; code <= 3; ++code)
        if (codes & (1u << code)) summary = ApplyDirectionCode(summary, code);
    gCutDirectionSummary = summary;
    if (marked) gWorkpieceGrid.markLevel = 2;
    if (watchPointCut) gWatchPointCut = 1;

    // Neighbour marks go on once every chunk has cut its rows, so that no
    // mark depends on which chunk cut a cell first.
    for (int k = 0; k < count; ++k)
        if (bands[k]->deferredMarks) ApplyMarksOfBand(*bands[k]);

    // Removal: row by row in row order, whatever the chunks were.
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
