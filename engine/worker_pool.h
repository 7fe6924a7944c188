// The cutting worker pool: threads that live for one run and help the
// calling thread cut the footprint of each position. The footprint's rows are
// split into chunks that whichever thread is free claims from one shared
// counter, the caller included, so a worker that the system has not
// scheduled holds no rows and delays nothing. Each chunk gathers its results
// in a record of its own, merged in chunk order, so the results do not
// depend on which thread cut which chunk. Between positions a worker spins
// briefly on the job word, then parks on it without using the processor.
// Also the tables the cutting pool shares with the workpiece offset's pool.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/cutter.h"

// The rows one thread cuts at a time, with where the results go.
struct CutWorkerRecord {
    int32_t firstRow = 0;
    int32_t lastRow = -1;
    CutBandResults* results = nullptr;
    CutScratch* scratch = nullptr;
};

// One worker thread: its scratch and whether it sleeps on the job word.
struct alignas(64) CutWorkerSlot {
    std::atomic<int32_t> sleeping{0};
    CutScratch scratch;
};

// One slice of the workpiece offset's rows.
struct OffsetSlice {
    int32_t firstRow = 0;
    int32_t endRow = 0; // exclusive
    int32_t threaded = 0;
};

// Chunks a footprint is split into at most.
inline constexpr int kMaxCutChunks = 64;

// The tables of both pools; one pool at a time uses the threads.
struct WorkerTables {
    int allocated = 0;
    std::vector<std::thread> threads;         // max(offset threads, bands)
    std::vector<int32_t> exitCodes;           // max(offset threads, bands)
    std::vector<CutWorkerSlot> slots;         // bands: the workers', then the caller's
    std::vector<CutBandResults> chunkResults; // kMaxCutChunks while bands > 0
    std::vector<CutBandResults*> mergeOrder;  // chunkResults in chunk order
    std::vector<OffsetSlice> offsetSlices;    // offset threads
    size_t scratchCells = 0;                  // cells of a row every slot's scratch holds
};

extern WorkerTables gWorkerTables;

// Footprints are split into chunks of at least this many cells; smaller
// ones cost less on the calling thread alone than the hand-off to the
// workers. bench/cutter_bench.cpp (BM_Footprint, every footprint split nine
// ways) on a loaded 15-processor machine: 900 cells 8.3 us split against
// 6.5 us alone, 1950 cells 7.9 against 9.2, 3400 cells 10.1 against 13.8.
inline constexpr int kParallelCellThreshold = 800;

// The running cutting pool and its limits.
struct CutPool {
    int workers = 0;        // workers started
    int running = 0;        // StartCutWorkers ran and StopCutWorkers has not
    int processorCount = 0; // processors the process may use (0: ask the system)
    int64_t parallelCells = kParallelCellThreshold; // smaller footprints: the caller alone
    int startFailAfter = -1;        // test hook: thread n and later fail to start (-1 off)
    int64_t chunksCutByWorkers = 0; // chunks the workers claimed (tests)
};

extern CutPool gCutPool;

// Test hook: while it is set, a woken worker claims nothing, as if the
// system had not scheduled it.
extern std::atomic<int32_t> gCutWorkersHeld;

// Allocates the tables for the INI's pool counts (nothing for a count of 0).
// Returns 1, or 0 when memory is short (no tables then: no pool).
int AllocWorkerTables();
void FreeWorkerTables();
// Starts the cutting workers of "threadnc": not more than the processors the
// process may use less two (the caller cuts too, and one processor is left
// to the rest of the system), and only as many as could be created. A pool
// that is running is reused when it has that size, else stopped first.
void StartCutWorkers();
// Asks every worker to return and waits until each thread has ended.
void StopCutWorkers();

// Threads that may cut a position now: workers + 1 while the pool runs, else 1.
int CutBandCount();
// Rows of chunk k of n over the footprint rows f..l (empty when first > last).
void SplitBandRows(int f, int l, int n, int k, int* first, int* last);
// Chunks a footprint of the given rows and cells is split into.
int CutChunkCount(int rows, int64_t cells);
// Cuts rows f..l of the current position (a footprint of the given number
// of cells) in chunks, the caller claiming them too, and merges the chunk
// results into the per-position results. splittable 0 keeps the rows in
// one chunk (their cells depend on what earlier rows recorded).
void CutRowsInBands(int f, int l, int64_t cells, int splittable);
// Runs tasks 0..count-1 of work on the pool, the caller claiming them too,
// and returns when every task is done; without a pool the caller runs them
// all in order. work gets the task and the scratch of its thread.
void RunCutPoolJob(int count, void (*work)(int task, CutScratch& scratch));
// The same in two halves: StartCutPoolJob hands the tasks to the workers and
// returns at once (0, starting nothing, without a pool or for one task);
// FinishCutPoolJob claims what is left on the caller and waits for the rest.
// One job at a time.
int StartCutPoolJob(int count, void (*work)(int task, CutScratch& scratch));
void FinishCutPoolJob();
// Merges the results of the chunks in chunk order into the per-position
// results, sets the deferred marks and sums the removal rows.
void MergeCutBandResults(CutBandResults* const* bands, int count);

// Stops any pool and frees the tables (tests).
void ResetWorkerPool();
