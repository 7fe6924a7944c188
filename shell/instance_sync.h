// Instance synchronisation (the barrier of "SYNC", the position hand-over of
// "MAPFILE") and the wait files of the controller file's WAIT M-CODE list,
// as the run controller calls them before a block.
#pragma once

// Barrier results besides kNotActive.
constexpr int kSyncBarrierHold = 3;
constexpr int kSyncBarrierAbort = 4;

// Creates wait file `index` of the WAIT M-CODE list; 1 when the run must wait.
int CreateWaitFile(int index);
// Passes the barrier of the instances; 1 go on, kSyncBarrierHold, kSyncBarrierAbort.
int PassSyncBarrier();
// Publishes the position for the MAPFILE partner; 1 when the run must wait.
int PublishSyncPosition();
