// The millisecond clock and the sleep that the shell's timing rules use, with
// a fake for tests: the fake clock moves only when told to or by sleeping.
#pragma once

#include <cstdint>

// Milliseconds of a monotonic clock.
int64_t NowMilliseconds();
void SleepMilliseconds(int ms);

// Test hook: the clock reads startMs from now on and moves only by
// AdvanceFakeClock and by SleepMilliseconds, which then returns at once.
void UseFakeClock(int64_t startMs);
void AdvanceFakeClock(int64_t ms);
// Milliseconds slept on the fake clock since UseFakeClock.
int64_t FakeClockSleptMilliseconds();
void UseRealClock();
