// The workpiece offset's slices on the worker tables: slice k runs on thread
// k of the tables, and its exit code says while it works. The cutting pool
// holds those threads only during a run, when no offset is allowed; a thread
// still held is never taken over.
#include "workpiece/offset_pool.h"

#include <atomic>
#include <thread>

#include "engine/worker_pool.h"
#include "platform/system_info.h"
#include "workpiece/grid_offset.h"

namespace {

// The exit code of a thread that has not ended.
constexpr int32_t kStillActive = 259;

bool HasSlice(int k) {
    const WorkerTables& t = gWorkerTables;
    return t.allocated && k >= 0 && k < int(t.offsetSlices.size()) && k < int(t.threads.size()) &&
           k < int(t.exitCodes.size());
}

std::atomic_ref<int32_t> ExitCode(int k) {
    return std::atomic_ref<int32_t>(gWorkerTables.exitCodes[size_t(k)]);
}

} // namespace

int OffsetSliceCount() {
    const WorkerTables& t = gWorkerTables;
    return t.allocated ? int(t.offsetSlices.size()) : 0;
}

int StartOffsetSlice(int k, int32_t firstRow, int32_t endRow) {
    if (!HasSlice(k)) return 0;
    WorkerTables& t = gWorkerTables;
    if (t.threads[size_t(k)].joinable()) return 0;
    OffsetSlice& slice = t.offsetSlices[size_t(k)];
    slice.firstRow = firstRow;
    slice.endRow = endRow;
    slice.threaded = 1;
    ExitCode(k).store(kStillActive, std::memory_order_relaxed);
    try {
        t.threads[size_t(k)] = std::thread([k, &slice] {
            UnpinCurrentThread();
            OffsetWorker(slice.firstRow, slice.endRow, slice.threaded);
            ExitCode(k).store(0, std::memory_order_release);
        });
    } catch (...) {
        ExitCode(k).store(0, std::memory_order_relaxed);
        slice.threaded = 0;
        return 0;
    }
    return 1;
}

int IsOffsetSliceActive(int k) {
    if (!HasSlice(k)) return 0;
    return ExitCode(k).load(std::memory_order_acquire) == kStillActive ? 1 : 0;
}

void JoinOffsetSlice(int k) {
    if (!HasSlice(k)) return;
    std::thread& thread = gWorkerTables.threads[size_t(k)];
    if (thread.joinable()) thread.join();
}
