// Instance synchronisation (the barrier of "SYNC", the position hand-over of
// "MAPFILE") and the wait files of the controller file's WAIT M-CODE list,
// as the run controller calls them before a block, at a pause and at the end.
// Other instances and outside programs read the same bytes: the values, the
// control byte's place and the block layouts are fixed.
#pragma once

#include <cstddef>
#include <cstdint>

// Barrier results besides kNotActive.
constexpr int kSyncBarrierHold = 3;
constexpr int kSyncBarrierAbort = 4;

// Instance bytes of the barrier block.
constexpr uint8_t kSyncRunning = 0;
constexpr uint8_t kSyncReleased = 1;
constexpr uint8_t kSyncArrived = 2;
constexpr uint8_t kSyncHeld = 3;
constexpr uint8_t kSyncNotTakingPart = 9; // set by an outside party only
// The control byte, at index syncTotal.
constexpr uint8_t kSyncControlRun = 0;
constexpr uint8_t kSyncControlHold = 1; // set by an outside party only
constexpr uint8_t kSyncControlAbort = 2;

// The MAPFILE block: ready flag, line, position X, Y, Z (little-endian).
constexpr int32_t kMapTaken = 0;
constexpr int32_t kMapPublished = 1;
constexpr int32_t kMapRunEnded = 2;
constexpr size_t kMapReadyOffset = 0;
constexpr size_t kMapLineOffset = 4;
constexpr size_t kMapPositionOffset = 8;

// One instance's view of a barrier block: the bytes, the instances taking
// part (the control byte is bytes[total]) and its own 0-based index.
struct SyncInstance {
    uint8_t* bytes = nullptr;
    int total = 0;
    int index = 0;
};

// The lowest index whose byte is not 9; 0 when every byte is 9.
int FirstActiveInstance(const SyncInstance& instance);
// 1 when every other instance's byte is 2, 3 or 9.
int AllOthersArrived(const SyncInstance& instance);
// 1 when every other instance's byte is 3 or 9.
int AllOthersHeld(const SyncInstance& instance);
// Waits at the barrier until every instance has arrived: 0 go on,
// kSyncBarrierHold, kSyncBarrierAbort. Gives up with kSyncBarrierAbort, the
// control byte set to abort and a message when no further instance has come
// for timeoutMs (an instance that died), or when the Esc key of the INI is
// held down with the main window in front.
int SyncBarrierOf(const SyncInstance& instance, int64_t timeoutMs);
// The barrier of this process's block and settings ("SYNC TIMEOUT").
int SyncBarrier();

// Checks the sync settings against the block they need once it is open: 1
// usable; else 0 after one message, and the caller runs without sync.
int CheckSyncSettings();
// Run start with "SYNC": this instance's byte and the control byte to 0; the
// bytes of the other instances are theirs and stay.
void PrepareSyncAtRunStart();
// End steps: "SYNC" leaves this instance's byte at 2 and the control byte at
// abort, so that the others end at their next barrier; "MAPFILE" (not
// optimising) sets the ready flag to 2, once the partner has taken a
// position still published ("SYNC TIMEOUT" at the most).
void MarkSyncRunEnded(int optimizing);
// Esc on a paused "SYNC" instance: the control byte to abort. 1 when done.
int AbortSyncedInstances();
// G or GO on a held "SYNC" instance (own byte 3): the control byte to run,
// which releases every held instance. 1 when done.
int ReleaseHeldInstances();
// Timer 5 of a "SYNC" pause: 1 when the control byte no longer holds.
int SyncHoldEnded();

// Creates wait file `index` of the WAIT M-CODE list empty; 1 when the run
// must wait for it, 0 when it cannot be created.
int CreateWaitFile(int index);
// Timer 5 of a wait: 1 when the wait ends (the wait file is gone, or with
// "MAPFILE" the partner has taken the position).
int WaitFileReleased(int waitIndex);
// Passes the barrier of the instances; 1 go on, kSyncBarrierHold, kSyncBarrierAbort.
int PassSyncBarrier();
// Publishes the line and the position for the MAPFILE partner; 1 when the
// run must wait for it to take them.
int PublishSyncPosition();
