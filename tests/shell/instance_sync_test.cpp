// The barrier of instances in lockstep (threads stand in for the processes,
// each with its own view of one block), the hold and abort of the control
// byte, the time limit for a partner that died, the MAPFILE hand-over and the
// wait files, alone and inside a run.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "shell/instance_sync.h"
#include "shell/startup.h"
#include "tests/shell/run_test_support.h"

namespace {

using namespace run_test;

constexpr int64_t kNoTimeout = 600000;
// A slot at Z7 along Y10 in four blocks, and in steps of 5 mm.
constexpr const char* kSlotProgram = "G0 X5. Y10. Z15.|G1 Z7. F100|X35.|G0 Z15.";
constexpr const char* kSteppedSlotProgram =
    "G0 X5. Y10. Z15.|G1 Z7. F100|X10.|X15.|X20.|X25.|X30.|X35.|G0 Z15.";

// A 9-byte barrier block of its own, shared by the threads of one test.
struct Block {
    alignas(8) std::array<uint8_t, kSyncBarrierBytes> bytes{};
    SyncInstance Instance(int total, int index) { return SyncInstance{bytes.data(), total, index}; }
};

// Every instance of the block at one barrier, each on a thread; their results.
std::vector<int> PassTogether(Block& block, int total) {
    std::vector<int> results(static_cast<size_t>(total));
    std::vector<std::thread> threads;
    for (int i = 0; i < total; ++i)
        threads.emplace_back(
            [&, i] { results[size_t(i)] = SyncBarrierOf(block.Instance(total, i), kNoTimeout); });
    for (std::thread& t : threads)
        t.join();
    return results;
}

TEST(SyncBarrierTest, InstancesPassEveryBarrierTogether) {
    UseRealClock();
    for (int total : {2, 3}) {
        SCOPED_TRACE(total);
        Block block;
        constexpr int kBlocks = 300;
        std::array<std::atomic<int>, 3> done{};
        std::atomic<int> widestGap{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < total; ++i) {
            threads.emplace_back([&, i] {
                const SyncInstance me = block.Instance(total, i);
                for (int k = 0; k < kBlocks; ++k) {
                    ASSERT_EQ(SyncBarrierOf(me, kNoTimeout), 0);
                    // The block: one step, then a look at how far the others are.
                    done[size_t(i)].fetch_add(1);
                    for (int j = 0; j < total; ++j) {
                        const int gap = std::abs(done[size_t(j)].load() - done[size_t(i)].load());
                        int seen = widestGap.load();
                        while (gap > seen && !widestGap.compare_exchange_weak(seen, gap)) {
                        }
                    }
                }
            });
        }
        for (std::thread& t : threads)
            t.join();
        for (int i = 0; i < total; ++i)
            EXPECT_EQ(done[size_t(i)].load(), kBlocks);
        EXPECT_LE(widestGap.load(), 1);
        // Every instance left its last barrier running.
        for (int i = 0; i < total; ++i)
            EXPECT_EQ(block.bytes[size_t(i)], kSyncRunning);
    }
}

TEST(SyncBarrierTest, AnInstanceOutsideIsNeverWaitedForNorLeads) {
    Block block;
    block.bytes[0] = kSyncNotTakingPart;
    const SyncInstance first = block.Instance(3, 1), second = block.Instance(3, 2);
    EXPECT_EQ(FirstActiveInstance(first), 1);
    // Instance 2 arrives first and waits; instance 1 is the leader and lets it go.
    block.bytes[2] = kSyncArrived;
    EXPECT_EQ(AllOthersArrived(second), 0);
    EXPECT_EQ(SyncBarrierOf(first, kNoTimeout), 0);
    EXPECT_EQ(block.bytes[0], kSyncNotTakingPart);
    EXPECT_EQ(block.bytes[1], kSyncRunning);
    EXPECT_EQ(block.bytes[2], kSyncReleased);
    EXPECT_EQ(SyncBarrierOf(second, kNoTimeout), 0);
    EXPECT_EQ(block.bytes[2], kSyncRunning);

    block.bytes.fill(kSyncNotTakingPart);
    EXPECT_EQ(FirstActiveInstance(first), 0);
}

TEST(SyncBarrierTest, TheControlByteHoldsAndEndsEveryInstance) {
    UseRealClock();
    struct Case {
        const char* name;
        uint8_t control;
        int result;
    } cases[] = {
        {"hold: every instance pauses", kSyncControlHold, kSyncBarrierHold},
        {"abort: every instance ends", kSyncControlAbort, kSyncBarrierAbort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Block block;
        block.bytes[3] = c.control;
        for (int r : PassTogether(block, 3))
            EXPECT_EQ(r, c.result);
        if (c.control != kSyncControlHold) continue;

        // Held: GO on one instance sets the control byte to run; at the
        // barrier again the leader releases all of them.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(block.bytes[size_t(i)], kSyncHeld);
        block.bytes[3] = kSyncControlRun;
        for (int r : PassTogether(block, 3))
            EXPECT_EQ(r, 0);
    }
}

TEST(SyncBarrierTest, APartnerThatNeverComesEndsTheWaitAtTheTimeLimitWithAMessage) {
    ResetMessageBoxes();
    UseFakeClock(0);
    Block block;
    block.bytes[0] = kSyncArrived; // instance 1 is waiting, instance 3 died running
    block.bytes[2] = kSyncRunning;
    EXPECT_EQ(SyncBarrierOf(block.Instance(3, 1), 5000), kSyncBarrierAbort);
    EXPECT_GE(NowMilliseconds(), 5000);
    EXPECT_EQ(block.bytes[3], kSyncControlAbort); // the waiting instance 1 ends too
    ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
    EXPECT_NE(gMessageBoxLog.shown[0].text.find("インスタンス 3 "), std::string::npos);
    // Every waiting instance ends at its own limit with its own message.
    EXPECT_EQ(SyncBarrierOf(block.Instance(3, 0), 5000), kSyncBarrierAbort);
    EXPECT_EQ(gMessageBoxLog.shown.size(), 2u);

    // An instance left out by an outside party ends alone at the limit.
    block.bytes.fill(kSyncRunning);
    block.bytes[1] = kSyncNotTakingPart;
    EXPECT_EQ(SyncBarrierOf(block.Instance(3, 1), 5000), kSyncBarrierAbort);
    EXPECT_EQ(block.bytes[3], kSyncControlRun);
    ASSERT_EQ(gMessageBoxLog.shown.size(), 3u);
    EXPECT_NE(gMessageBoxLog.shown[2].text.find("インスタンス 2 は"), std::string::npos);
    UseRealClock();
    ResetMessageBoxes();
}

// Instances that start one after another: the limit counts from the last
// one that came, so the first does not give up on the third while the
// second came in between (2 s apart each, with a limit of 3 s).
TEST(SyncBarrierTest, TheTimeLimitCountsFromTheLastInstanceThatCame) {
    UseRealClock();
    ResetMessageBoxes();
    Block block;
    std::vector<int> results(3, -1);
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&, i] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2000 * i));
            results[size_t(i)] = SyncBarrierOf(block.Instance(3, i), 3000);
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(results, (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(gMessageBoxLog.shown.empty());
    ResetMessageBoxes();
}

TEST(SyncBarrierTest, TheEscKeyInFrontEndsTheWaitOfEveryInstance) {
    ResetKeyState();
    UseFakeClock(0);
    const WindowHandle window = CreateWindowRecord("SyncEscTest", "", DefaultWindowProc);
    gMainWindowHandles.mainWindow = window;
    Block block; // instance 2 never comes
    SetKeyDown(kKeyEscape, 1);
    SetForegroundWindowRecord(window);
    EXPECT_EQ(SyncBarrierOf(block.Instance(2, 0), kNoTimeout), kSyncBarrierAbort);
    EXPECT_EQ(block.bytes[2], kSyncControlAbort);
    EXPECT_LT(NowMilliseconds(), 1000); // not the time limit
    ResetKeyState();
    DestroyWindowRecord(window);
    gMainWindowHandles.mainWindow = 0;
    UseRealClock();
}

// --- The process's block, the hand-over and the wait files -------------------

class InstanceSyncTest : public RunControllerFixture {
  protected:
    void SetUp() override {
        RunControllerFixture::SetUp();
        ResetMessageBoxes();
        gRunState.englishMode = 1;
    }
    void TearDown() override {
        CloseSharedBlock(gSyncBarrierBlock);
        CloseSharedBlock(gSyncMapBlock);
        gRunState.syncMode = 0;
        ResetMessageBoxes();
        RunControllerFixture::TearDown();
    }

    std::string UniqueName(const char* what) {
        return std::string("velmor_sync_test_") + what + "_" + std::to_string(::getpid());
    }

    void OpenBarrier(int total, int index) {
        gRunState.syncMode = 1;
        gRunState.syncTotal = uint8_t(total);
        gRunState.syncIndex = uint8_t(index);
        ASSERT_EQ(
            OpenSharedBlock(UniqueName("barrier"), kSyncBarrierBytes, gSyncBarrierBlock, nullptr),
            1);
    }
    uint8_t* Barrier() { return static_cast<uint8_t*>(gSyncBarrierBlock.data); }

    // The clock moves on; the timer messages and what they post are delivered.
    void Tick(int ms) {
        AdvanceFakeClock(ms);
        QueuedMessage message;
        while (PeekAndRemoveMessage(&message))
            DispatchMessageRecord(message);
    }

    // Delivers timers and posted messages until the run is idle or the
    // ticks run out; returns the ticks taken.
    int TickUntilIdle(int ms, int ticks) {
        for (int t = 0; t < ticks; ++t) {
            if (gRunState.runMode == 0) return t;
            Tick(ms);
        }
        return ticks;
    }
};

TEST_F(InstanceSyncTest, SettingsThatDoNotFitTheBlockAreRefusedOnce) {
    struct Case {
        int total, index, usable;
    } cases[] = {{1, 0, 1}, {8, 7, 1}, {0, 0, 0}, {3, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << " " << c.index);
        ResetMessageBoxes();
        OpenBarrier(c.total, c.index);
        EXPECT_EQ(CheckSyncSettings(), c.usable);
        EXPECT_EQ(gMessageBoxLog.shown.size(), c.usable ? 0u : 1u);
        // The others are outside, so that a usable barrier passes alone.
        for (int i = 0; i < c.total && i < 8; ++i)
            if (i != c.index) Barrier()[i] = kSyncNotTakingPart;
        EXPECT_EQ(PassSyncBarrier() == kNotActive, c.usable == 0);
        CloseSharedBlock(gSyncBarrierBlock);
    }
}

TEST_F(InstanceSyncTest, RunStartAndEndTouchOnlyTheOwnByteAndTheControlByte) {
    OpenBarrier(3, 1);
    std::memset(Barrier(), kSyncArrived, 3);
    Barrier()[3] = kSyncControlAbort;
    PrepareSyncAtRunStart();
    EXPECT_EQ(Barrier()[0], kSyncArrived);
    EXPECT_EQ(Barrier()[1], kSyncRunning);
    EXPECT_EQ(Barrier()[2], kSyncArrived);
    EXPECT_EQ(Barrier()[3], kSyncControlRun);

    Barrier()[1] = kSyncReleased;
    MarkSyncRunEnded(0);
    EXPECT_EQ(Barrier()[1], kSyncArrived);
    EXPECT_EQ(Barrier()[3], kSyncControlAbort);
    EXPECT_EQ(AbortSyncedInstances(), 1);

    // GO releases the holds only of a held instance.
    Barrier()[3] = kSyncControlHold;
    EXPECT_EQ(SyncHoldEnded(), 0);
    EXPECT_EQ(ReleaseHeldInstances(), 0);
    Barrier()[1] = kSyncHeld;
    EXPECT_EQ(ReleaseHeldInstances(), 1);
    EXPECT_EQ(Barrier()[3], kSyncControlRun);
    EXPECT_EQ(SyncHoldEnded(), 1);
}

TEST_F(InstanceSyncTest, TheMapFileHandOverPublishesDataBeforeTheReadyFlag) {
    gRunState.syncMode = 2;
    ASSERT_EQ(OpenSharedBlock(UniqueName("map"), kSyncMapBytes, gSyncMapBlock, nullptr), 1);
    uint8_t* bytes = static_cast<uint8_t*>(gSyncMapBlock.data);
    gNcReaderState.mainLine = 42;
    gToolPosition = Vec3{1.5, -2.25, 30.0};
    EXPECT_EQ(PublishSyncPosition(), 1);
    int32_t ready = 0, line = 0;
    double xyz[3] = {};
    std::memcpy(&ready, bytes + 0, 4);
    std::memcpy(&line, bytes + 4, 4);
    std::memcpy(xyz, bytes + 8, 24);
    EXPECT_EQ(ready, kMapPublished);
    EXPECT_EQ(line, 42);
    EXPECT_EQ(xyz[0], 1.5);
    EXPECT_EQ(xyz[1], -2.25);
    EXPECT_EQ(xyz[2], 30.0);
    for (size_t i = 32; i < kSyncMapBytes; ++i)
        EXPECT_EQ(bytes[i], 0) << i;

    // The partner takes it: the flag decides, not the wait file.
    EXPECT_EQ(WaitFileReleased(0), 0);
    const int32_t taken = kMapTaken;
    std::memcpy(bytes, &taken, 4);
    EXPECT_EQ(WaitFileReleased(0), 1);
    MarkSyncRunEnded(1); // an optimising run leaves the flag
    EXPECT_EQ(bytes[0], kMapTaken);
    MarkSyncRunEnded(0);
    EXPECT_EQ(bytes[0], kMapRunEnded);
}

// A MAPFILE run with a partner thread that takes every position: the run
// pauses before each block until the partner has taken the last one, and
// ends with the flag at 2.
TEST_F(InstanceSyncTest, AMapFileRunWaitsForItsPartnerBeforeEveryBlock) {
    UseRealClock();
    gRunState.syncMode = 2;
    ASSERT_EQ(OpenSharedBlock(UniqueName("maprun"), kSyncMapBytes, gSyncMapBlock, nullptr), 1);
    uint8_t* bytes = static_cast<uint8_t*>(gSyncMapBlock.data);
    int32_t& ready = *reinterpret_cast<int32_t*>(bytes);
    std::vector<int32_t> lines;
    std::vector<double> zs;
    std::atomic<bool> stop{false};
    std::thread partner([&] {
        while (!stop) {
            const int32_t r = std::atomic_ref<int32_t>(ready).load(std::memory_order_acquire);
            if (r == kMapRunEnded) return;
            if (r != kMapPublished) {
                std::this_thread::yield();
                continue;
            }
            int32_t line = 0;
            double z = 0;
            std::memcpy(&line, bytes + 4, 4);
            std::memcpy(&z, bytes + 24, 8);
            lines.push_back(line);
            zs.push_back(z);
            std::atomic_ref<int32_t>(ready).store(kMapTaken, std::memory_order_release);
        }
    });
    EXPECT_EQ(Run(kSlotProgram, kCmdRealMachining), 0);
    // Timer 5 at 0 ms, as often as the loop comes round; a limit for a hang.
    const int64_t limit = NowMilliseconds() + 60000;
    while (gRunState.runMode != 0 && NowMilliseconds() < limit) {
        EXPECT_EQ(gRunState.waitActive, 1);
        RunTimerTick(window_);
        DeliverPosted();
        std::this_thread::yield();
    }
    stop = true;
    partner.join();
    EXPECT_EQ(gRunState.runMode, 0);
    EXPECT_EQ(ready, kMapRunEnded);
    // Before each block the line and position of the block before it; the
    // last one, before the end was found, taken before the end flag.
    ASSERT_GE(lines.size(), 4u);
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_GE(lines[i], lines[i - 1]);
    EXPECT_EQ(zs[0], 50.0); // the start position, before the first block
    EXPECT_EQ(zs[3], 7.0);  // after the plunge and the slot
    EXPECT_EQ(HeightAt(20, 10), 7.0f);
}

TEST_F(InstanceSyncTest, AWaitMCodePausesAnInteractiveRunUntilItsFileIsDeleted) {
    const fs::path waitFile = folder_ / "waitfile";
    gControllerSettings.waitCodes = {79, 80};
    gControllerSettings.waitFiles = {"other", "waitfile"};
    const std::string program = "G0 X5. Y10. Z15.|G1 Z7. F100|X20. M80|X35.|G0 Z15.";
    EXPECT_EQ(Run(program, kCmdRealMachining), 0);

    // Paused before the block after M80, the file made empty, timer 5 at 100 ms.
    EXPECT_EQ(gRunState.runPaused, 1);
    EXPECT_EQ(gRunState.waitActive, 1);
    EXPECT_EQ(gRunState.waitIndex, 1);
    ASSERT_TRUE(fs::exists(waitFile));
    EXPECT_EQ(fs::file_size(waitFile), 0u);
    EXPECT_FALSE(fs::exists(folder_ / "other"));
    EXPECT_EQ(HeightAt(30, 10), kStockTop);
    for (int t = 0; t < 5; ++t)
        Tick(100);
    EXPECT_EQ(gRunState.runPaused, 1);
    EXPECT_EQ(ResumePausedRun(window_), 0); // GO does not end a wait

    fs::remove(waitFile);
    EXPECT_LT(TickUntilIdle(100, 3), 3);
    EXPECT_EQ(gRunState.waitActive, 0);
    EXPECT_EQ(HeightAt(30, 10), 7.0f);
}

TEST_F(InstanceSyncTest, AnUnattendedRunPassesItsWaitMCode) {
    gControllerSettings.waitCodes = {80};
    gControllerSettings.waitFiles = {"waitfile"};
    gRunState.batchLevel = 3;
    EXPECT_EQ(Run("G0 X5. Y10. Z15.|G1 Z7. F100|X20. M80|X35.|G0 Z15.", kCmdRealMachining), 0);
    EXPECT_EQ(gRunState.runMode, 0);
    EXPECT_FALSE(fs::exists(folder_ / "waitfile"));
    EXPECT_EQ(HeightAt(30, 10), 7.0f);
}

// One run in lockstep with a partner thread that passes the barrier as
// another instance would. The partner's hold pauses the run; GO releases
// both and the run goes to its end, which ends the partner; Esc on the
// paused run ends both through the barrier before the slot is cut.
TEST_F(InstanceSyncTest, ARunHeldByTheControlByteGoesOnWithGoOrEndsWithEsc) {
    for (bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc" : "GO");
        StartClean();
        // The partner's waits sleep: on the fake clock they would run out.
        UseRealClock();
        OpenBarrier(2, 0);
        ASSERT_EQ(CheckSyncSettings(), 1);
        std::atomic<int> partnerBlocks{0}, partnerEnd{-1};
        std::thread partner([&] {
            const SyncInstance other{Barrier(), 2, 1};
            for (int barrier = 1;; ++barrier) {
                // After the first block an outside party holds: set before the
                // partner arrives, so that the run sees it at that barrier.
                if (barrier == 2) std::atomic_ref<uint8_t>(Barrier()[2]).store(kSyncControlHold);
                const int r = SyncBarrierOf(other, 60000);
                if (r == kSyncBarrierAbort) {
                    partnerEnd = partnerBlocks.load();
                    return;
                }
                // Held: paused until the control byte lets go, then the block.
                while (r == kSyncBarrierHold &&
                       std::atomic_ref<uint8_t>(Barrier()[2]).load() == kSyncControlHold)
                    std::this_thread::yield();
                ++partnerBlocks;
            }
        });
        EXPECT_EQ(Run(kSteppedSlotProgram, kCmdRealMachining), 0);
        // Held before the second block: timer 5 keeps it while the control
        // byte holds.
        ASSERT_EQ(gRunState.runPaused, 1);
        EXPECT_EQ(Barrier()[0], kSyncHeld);
        EXPECT_EQ(RunTimerTick(window_), 0);
        EXPECT_NE(gRunState.runTimerId, 0);
        if (esc) {
            EXPECT_EQ(EndPausedRun(window_, 1), 1);
            EXPECT_EQ(Barrier()[2], kSyncControlAbort);
            EXPECT_EQ(gRunState.runPaused, 1); // it ends through the barrier
        } else {
            EXPECT_EQ(ResumePausedRun(window_), 1);
            EXPECT_EQ(Barrier()[2], kSyncControlRun);
        }
        EXPECT_EQ(RunTimerTick(window_), 0);
        EXPECT_EQ(gRunState.runTimerId, 0);
        EXPECT_GE(DeliverPosted(), 1);
        EXPECT_EQ(gRunState.runMode, 0);
        partner.join();
        // The partner ended with the run (how many blocks it saw held
        // depends on when it looked).
        EXPECT_GE(partnerEnd.load(), 1);
        EXPECT_EQ(Barrier()[0], kSyncArrived);
        // Esc: the held block and one more, then the barrier ends both.
        EXPECT_EQ(HeightAt(8, 10), 7.0f);
        EXPECT_EQ(HeightAt(25, 10), esc ? kStockTop : 7.0f);
        CloseSharedBlock(gSyncBarrierBlock);
    }
}

} // namespace
