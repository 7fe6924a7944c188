// The barrier of instances that machine in lockstep, the MAPFILE position
// hand-over and the wait files. Every byte of the barrier block and the
// MAPFILE ready flag is read with acquire and written with release order, as
// one atomic access, because other processes read and write them meanwhile.
// An instance writes only its own byte and the control byte, except the
// leader, which releases the others.
#include "shell/instance_sync.h"

#include <sys/stat.h>

#include <atomic>
#include <bit>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "nc/nc_records.h"
#include "platform/clock.h"
#include "platform/key_state.h"
#include "platform/message_box.h"
#include "platform/ui.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "workpiece/shell_services.h"

static_assert(std::atomic_ref<uint8_t>::is_always_lock_free);
static_assert(std::atomic_ref<int32_t>::is_always_lock_free);
// The MAPFILE fields are little-endian; they are copied as they lie in memory.
static_assert(std::endian::native == std::endian::little);

namespace {

// Turns of a waiting instance that only give up the time slice; later turns
// sleep a millisecond, so that a long wait does not hold a processor.
constexpr int kYieldTurns = 2000;

// One turn of a wait: the rest of the time slice, later a millisecond.
void GiveWay(int turn) {
    if (turn < kYieldTurns) {
        std::this_thread::yield();
    } else {
        SleepMilliseconds(1);
    }
}

uint8_t LoadByte(uint8_t* bytes, int i) {
    return std::atomic_ref<uint8_t>(bytes[i]).load(std::memory_order_acquire);
}

void StoreByte(uint8_t* bytes, int i, uint8_t value) {
    std::atomic_ref<uint8_t>(bytes[i]).store(value, std::memory_order_release);
}

// The process's own instance, when "SYNC" is on and its block is mapped with
// room for the control byte.
bool OwnInstance(SyncInstance* out) {
    const RunState& run = gRunState;
    const SharedBlock& block = gSyncBarrierBlock;
    if (run.syncMode != 1 || block.data == nullptr) return false;
    const int total = run.syncTotal;
    if (total < 1 || size_t(total) >= block.size || size_t(total) >= kSyncBarrierBytes)
        return false;
    if (run.syncIndex >= total) return false;
    out->bytes = static_cast<uint8_t*>(block.data);
    out->total = total;
    out->index = run.syncIndex;
    return true;
}

int32_t* MapReadyFlag() {
    const SharedBlock& block = gSyncMapBlock;
    if (gRunState.syncMode != 2 || block.data == nullptr || block.size < kSyncMapBytes)
        return nullptr;
    return reinterpret_cast<int32_t*>(static_cast<uint8_t*>(block.data) + kMapReadyOffset);
}

int32_t LoadReady(int32_t* ready) {
    return std::atomic_ref<int32_t>(*ready).load(std::memory_order_acquire);
}

void StoreReady(int32_t* ready, int32_t value) {
    std::atomic_ref<int32_t>(*ready).store(value, std::memory_order_release);
}

// Every instance byte that is not 9 := released, then the leader's own := running.
void ReleaseAll(const SyncInstance& s) {
    for (int i = 0; i < s.total; ++i) {
        if (LoadByte(s.bytes, i) != kSyncNotTakingPart) StoreByte(s.bytes, i, kSyncReleased);
    }
    StoreByte(s.bytes, s.index, kSyncRunning);
}

bool EscapeHeldInFront() {
    const uintptr_t window = gMainWindowHandles.mainWindow;
    return window != 0 && IsKeyDown(gIniSettings.escapeKey) &&
           GetForegroundWindowRecord() == WindowHandle(window);
}

// The numbers (1-based, as "SYNC NO" gives them) of the instances that this
// one still waits for.
bool IsThere(uint8_t b, bool held) {
    return b == kSyncNotTakingPart || b == kSyncHeld || (!held && b == kSyncArrived);
}

// How many other instances have come to the barrier (are held, when held).
int OthersThere(const SyncInstance& s, bool held) {
    int there = 0;
    for (int i = 0; i < s.total; ++i)
        if (i != s.index && IsThere(LoadByte(s.bytes, i), held)) ++there;
    return there;
}

std::string MissingInstances(const SyncInstance& s, bool held) {
    std::string names;
    for (int i = 0; i < s.total; ++i) {
        if (i == s.index || IsThere(LoadByte(s.bytes, i), held)) continue;
        if (!names.empty()) names += ", ";
        names += std::to_string(i + 1);
    }
    return names;
}

void ReportTimeout(const SyncInstance& s, uint8_t own, int64_t timeoutMs) {
    const std::string seconds = std::to_string((timeoutMs + 999) / 1000);
    std::string english, japanese;
    if (own == kSyncNotTakingPart) {
        const std::string self = std::to_string(s.index + 1);
        english = "Instance sync: instance " + self + " was left out of the lockstep for " +
                  seconds + " s; its run ends.";
        japanese = "同期: インスタンス " + self + " は " + seconds +
                   " 秒間同期から外されていました。加工を終了します。";
    } else {
        const std::string missing = MissingInstances(s, own == kSyncHeld);
        english = "Instance sync: instance " + missing + " did not reach the barrier within " +
                  seconds + " s; every instance ends its run.";
        japanese = "同期: インスタンス " + missing + " が " + seconds +
                   " 秒以内に同期点に来ませんでした。全インスタンスの加工を終了します。";
    }
    std::fprintf(stderr, "velmor: %s\n", english.c_str());
    ShowTopmostMessage(japanese.c_str(), english.c_str(), "SYNC", kMessageBoxIconWarning);
}

} // namespace

int FirstActiveInstance(const SyncInstance& s) {
    for (int i = 0; i < s.total; ++i) {
        if (LoadByte(s.bytes, i) != kSyncNotTakingPart) return i;
    }
    return 0;
}

int AllOthersArrived(const SyncInstance& s) {
    for (int i = 0; i < s.total; ++i) {
        if (i == s.index) continue;
        const uint8_t b = LoadByte(s.bytes, i);
        if (b != kSyncArrived && b != kSyncHeld && b != kSyncNotTakingPart) return 0;
    }
    return 1;
}

int AllOthersHeld(const SyncInstance& s) {
    for (int i = 0; i < s.total; ++i) {
        if (i == s.index) continue;
        const uint8_t b = LoadByte(s.bytes, i);
        if (b != kSyncHeld && b != kSyncNotTakingPart) return 0;
    }
    return 1;
}

int SyncBarrierOf(const SyncInstance& s, int64_t timeoutMs) {
    assert(s.bytes != nullptr && s.total >= 1 && s.index >= 0 && s.index < s.total);
    // The time limit counts from the last instance that came, so that
    // instances started one after another are not taken for dead.
    int64_t start = NowMilliseconds();
    int seen = -1;
    for (int turn = 0;; ++turn) {
        const uint8_t b = LoadByte(s.bytes, s.index);
        // 1. Arrived.
        if (b == kSyncRunning) {
            StoreByte(s.bytes, s.index, kSyncArrived);
            continue;
        }
        // 2. Released by the leader.
        if (b == kSyncReleased) {
            StoreByte(s.bytes, s.index, kSyncRunning);
            return 0;
        }
        // 3. Waiting for the others; then hold, abort, or the leader releases.
        // The control byte is read after the others' bytes: whoever set it
        // before arriving or ending is seen with it.
        if (b == kSyncArrived && AllOthersArrived(s)) {
            const uint8_t c = LoadByte(s.bytes, s.total);
            if (c == kSyncControlHold) {
                StoreByte(s.bytes, s.index, kSyncHeld);
                continue;
            }
            if (c == kSyncControlAbort) return kSyncBarrierAbort;
            if (FirstActiveInstance(s) == s.index) {
                ReleaseAll(s);
                return 0;
            }
        }
        // 4. Held: pause once every other instance is held too.
        if (b == kSyncHeld && AllOthersHeld(s)) {
            const uint8_t c = LoadByte(s.bytes, s.total);
            if (c == kSyncControlHold) return kSyncBarrierHold;
            if (FirstActiveInstance(s) == s.index) {
                ReleaseAll(s);
                return 0;
            }
        }
        // 5. Not yet: yield. The Esc key and the time limit end the wait of
        // every instance.
        if (EscapeHeldInFront()) {
            StoreByte(s.bytes, s.total, kSyncControlAbort);
            return kSyncBarrierAbort;
        }
        const int there = OthersThere(s, b == kSyncHeld);
        if (there > seen) {
            seen = there;
            start = NowMilliseconds();
        }
        if (NowMilliseconds() - start >= timeoutMs) {
            // An instance left out (9) by an outside party ends alone.
            if (b != kSyncNotTakingPart) StoreByte(s.bytes, s.total, kSyncControlAbort);
            ReportTimeout(s, b, timeoutMs);
            return kSyncBarrierAbort;
        }
        GiveWay(turn);
    }
}

int SyncBarrier() {
    SyncInstance own;
    if (!OwnInstance(&own)) return kNotActive;
    return SyncBarrierOf(own, int64_t(gIniSettings.syncTimeoutSeconds) * 1000);
}

int PassSyncBarrier() {
    const int result = SyncBarrier();
    return result == 0 ? 1 : result;
}

int CheckSyncSettings() {
    const RunState& run = gRunState;
    if (run.syncMode != 1) return 1;
    SyncInstance own;
    if (OwnInstance(&own)) return 1;
    const std::string total = std::to_string(run.syncTotal);
    const std::string number = std::to_string(run.syncIndex + 1);
    const std::string english = "Instance sync: SYNC TOTAL " + total + " and SYNC NO " + number +
                                " do not fit the barrier of 1 to 8 instances; this instance "
                                "runs without it.";
    const std::string japanese = "同期: SYNC TOTAL " + total + " と SYNC NO " + number +
                                 " が 1～8 インスタンスの同期に合いません。同期なしで動作します。";
    ShowTopmostMessage(japanese.c_str(), english.c_str(), "SYNC", kMessageBoxIconWarning);
    return 0;
}

void PrepareSyncAtRunStart() {
    SyncInstance own;
    if (!OwnInstance(&own)) return;
    StoreByte(own.bytes, own.index, kSyncRunning);
    StoreByte(own.bytes, own.total, kSyncControlRun);
}

void MarkSyncRunEnded(int optimizing) {
    SyncInstance own;
    if (OwnInstance(&own)) {
        // The control byte first: an instance that sees this one arrived
        // must see the abort too, or it would release and wait for it again.
        StoreByte(own.bytes, own.total, kSyncControlAbort);
        StoreByte(own.bytes, own.index, kSyncArrived);
    }
    int32_t* ready = MapReadyFlag();
    if (ready == nullptr || optimizing) return;
    // A program that ends after a published position: the partner takes it
    // first, so that its answer 0 cannot overwrite the end afterwards.
    const int64_t limit = NowMilliseconds() + int64_t(gIniSettings.syncTimeoutSeconds) * 1000;
    for (int turn = 0; LoadReady(ready) == kMapPublished && NowMilliseconds() < limit; ++turn)
        GiveWay(turn);
    StoreReady(ready, kMapRunEnded);
}

int AbortSyncedInstances() {
    SyncInstance own;
    if (!OwnInstance(&own)) return 0;
    StoreByte(own.bytes, own.total, kSyncControlAbort);
    return 1;
}

int ReleaseHeldInstances() {
    SyncInstance own;
    if (!OwnInstance(&own) || LoadByte(own.bytes, own.index) != kSyncHeld) return 0;
    StoreByte(own.bytes, own.total, kSyncControlRun);
    return 1;
}

int SyncHoldEnded() {
    SyncInstance own;
    if (!OwnInstance(&own)) return 1;
    return LoadByte(own.bytes, own.total) != kSyncControlHold ? 1 : 0;
}

int PublishSyncPosition() {
    int32_t* ready = MapReadyFlag();
    if (ready == nullptr) return kNotActive;
    uint8_t* bytes = static_cast<uint8_t*>(gSyncMapBlock.data);
    // The data first; the ready flag last, so that the partner that sees 1
    // reads this block's line and position.
    const int32_t line = gNcReaderState.mainLine;
    const double position[3] = {gToolPosition.x, gToolPosition.y, gToolPosition.z};
    std::memcpy(bytes + kMapLineOffset, &line, sizeof line);
    std::memcpy(bytes + kMapPositionOffset, position, sizeof position);
    StoreReady(ready, kMapPublished);
    return 1;
}

int CreateWaitFile(int index) {
    const std::vector<std::string>& files = gControllerSettings.waitFiles;
    if (index < 0 || size_t(index) >= files.size()) return 0;
    std::FILE* file = OpenStream(files[size_t(index)].c_str(), "w");
    if (file == nullptr) return 0;
    std::fclose(file);
    return 1;
}

int WaitFileReleased(int waitIndex) {
    if (gRunState.syncMode == 2) {
        int32_t* ready = MapReadyFlag();
        return ready == nullptr || LoadReady(ready) == kMapTaken ? 1 : 0;
    }
    const std::vector<std::string>& files = gControllerSettings.waitFiles;
    if (waitIndex < 0 || size_t(waitIndex) >= files.size()) return 1;
    struct stat info {};
    return stat(files[size_t(waitIndex)].c_str(), &info) != 0 ? 1 : 0;
}
