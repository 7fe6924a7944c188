// What the workpiece offset uses of the worker tables, which it shares with
// the cutting pool: the offset slices and their threads. Declared here, below
// the engine; defined in engine/offset_pool.cpp.
#pragma once

#include <cstdint>

// Offset slices the worker tables hold ("threadno"); 0 without tables.
int OffsetSliceCount();
// Sets slice k to rows firstRow to endRow - 1 and starts thread k of the
// tables on it (OffsetWorker, threaded); its exit code stays active until the
// slice has ended. 1 started; 0 not (no such slice, its thread is taken, or
// it cannot be created), and the caller works the slice itself.
int StartOffsetSlice(int k, int32_t firstRow, int32_t endRow);
// 1 while the thread of slice k has not ended its slice.
int IsOffsetSliceActive(int k);
// Waits for the thread of slice k and releases it.
void JoinOffsetSlice(int k);
