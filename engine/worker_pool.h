// The cutting worker pool: threads that live for one run, each cutting one
// band of footprint rows per position while the calling thread cuts the last
// band; and the tables it shares with the workpiece offset's pool. Between
// positions a worker spins briefly on its state word, then parks on it
// without using the processor until the next band or the end of the run.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/cutter.h"

// CutWorkerRecord.state values.
inline constexpr int32_t kBandParked = 0; // the caller saw kBandDone
inline constexpr int32_t kBandRun = 1;    // rows set: cut them
inline constexpr int32_t kBandDone = 2;   // the band is finished, the worker waits
inline constexpr int32_t kBandExit = -1;  // the worker returns

struct alignas(64) CutWorkerRecord {
    int32_t firstRow = 0;
    int32_t lastRow = -1;
    std::atomic<int32_t> state{kBandParked};
    int32_t isWorker = 0;
    std::atomic<int32_t> sleeping{0}; // 1 while the worker is blocked on state
    CutBandResults* results = nullptr;
};

// One slice of the workpiece offset's rows.
struct OffsetSlice {
    int32_t firstRow = 0;
    int32_t endRow = 0; // exclusive
    int32_t threaded = 0;
};

// The tables of both pools; one pool at a time uses the threads.
struct WorkerTables {
    int allocated = 0;
    std::vector<std::thread> threads;   // max(offset threads, bands)
    std::vector<int32_t> exitCodes;     // max(offset threads, bands)
    std::vector<CutWorkerRecord> bands; // bands
    std::vector<CutBandResults> bandResults;
    std::vector<CutBandResults*> mergeOrder; // bandResults in band order
    std::vector<OffsetSlice> offsetSlices;   // offset threads
};

extern WorkerTables gWorkerTables;

// Footprints below this many cells cost less on the calling thread alone
// than the hand-off to the workers: bench/cutter_bench.cpp (BM_Footprint)
// finds eight workers as fast as the calling thread at about 250 cells of
// footprint and 1.4 times faster at about 500. A larger footprint is split
// into no more bands than give each band this many cells: more, smaller
// bands cost more in hand-offs than they save (bench/run_bench.cpp).
inline constexpr int kParallelCellThreshold = 400;

// The running cutting pool and its limits.
struct CutPool {
    int workers = 0;        // workers started; bands = workers + 1 while running
    int running = 0;        // StartCutWorkers ran and StopCutWorkers has not
    int processorCount = 0; // at most processorCount - 2 workers (0: ask the system)
    int64_t parallelCells = kParallelCellThreshold; // smaller footprints: the caller alone
    int startFailAfter = -1; // test hook: thread n and later fail to start (-1 off)
};

extern CutPool gCutPool;

// Allocates the tables for the INI's pool counts (nothing for a count of 0).
// Returns 1, or 0 when memory is short (no tables then: no pool).
int AllocWorkerTables();
void FreeWorkerTables();
// Starts the cutting workers of "threadnc" (not more than the processors
// less two, and only as many as could be created) and returns when all of
// them are parked. A pool that is running is reused when it has that size,
// else stopped first.
void StartCutWorkers();
// Asks every worker to return and waits until each thread has ended.
void StopCutWorkers();

// Bands a position is cut in now: workers + 1 while the pool runs, else 1.
int CutBandCount();
// Rows of band k of n over the footprint rows f..l (empty when first > last).
void SplitBandRows(int f, int l, int n, int k, int* first, int* last);
// Cuts rows f..l of the current position (a footprint of the given number
// of cells) in bands, the caller cutting the last one, and merges the band
// results into the per-position results.
void CutRowsInBands(int f, int l, int64_t cells);
// Worker side: reports the band done, then waits for the next state; returns
// kBandRun or kBandExit.
int32_t AwaitBandWork(CutWorkerRecord* band);
// Merges the results of the bands in band order into the per-position
// results, sets the deferred marks and sums the removal rows.
void MergeCutBandResults(CutBandResults* const* bands, int count);

// Stops any pool and frees the tables (tests).
void ResetWorkerPool();
