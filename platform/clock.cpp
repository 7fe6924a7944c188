// Monotonic clock and sleep, or the fake of the tests.
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<bool> gFakeClockOn{false};
std::atomic<int64_t> gFakeNow{0};
std::atomic<int64_t> gFakeSlept{0};

} // namespace

int64_t NowMilliseconds() {
    if (gFakeClockOn.load()) return gFakeNow.load();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SleepMilliseconds(int ms) {
    // A negative wait counts as zero; on the fake clock it would otherwise move the time backwards
    // and lower the slept total.
    if (ms < 0) ms = 0;
    if (gFakeClockOn.load()) {
        gFakeNow += ms;
        gFakeSlept += ms;
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void UseFakeClock(int64_t startMs) {
    // The time and the slept total are set before the flag goes up, so a thread that sees the fake
    // clock on does not read a leftover time.
    gFakeNow = startMs;
    gFakeSlept = 0;
    gFakeClockOn = true;
}

void AdvanceFakeClock(int64_t ms) {
    gFakeNow += ms;
}

int64_t FakeClockSleptMilliseconds() {
    return gFakeSlept.load();
}

void UseRealClock() {
    gFakeClockOn = false;
    gFakeNow = 0;
    gFakeSlept = 0;
}
