// The fake clock and the key-state table.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/key_state.h"

namespace {

TEST(ClockTest, FakeClockMovesOnlyWhenToldOrBySleeping) {
    UseFakeClock(5000);
    EXPECT_EQ(NowMilliseconds(), 5000);
    AdvanceFakeClock(250);
    EXPECT_EQ(NowMilliseconds(), 5250);
    SleepMilliseconds(1);
    SleepMilliseconds(1);
    SleepMilliseconds(-4); // a negative sleep is no sleep
    EXPECT_EQ(NowMilliseconds(), 5252);
    EXPECT_EQ(FakeClockSleptMilliseconds(), 2);
    UseRealClock();
    const int64_t before = NowMilliseconds();
    SleepMilliseconds(2);
    EXPECT_GE(NowMilliseconds() - before, 2);
}

TEST(KeyStateTest, KeysGoDownAndUp) {
    ResetKeyState();
    EXPECT_EQ(IsKeyDown(kKeyEscape), 0);
    SetKeyDown(kKeyEscape, 1);
    SetKeyDown('G', 1);
    EXPECT_EQ(IsKeyDown(kKeyEscape), 1);
    EXPECT_EQ(IsKeyDown('G'), 1);
    EXPECT_EQ(IsKeyDown(kKeyShift), 0);
    SetKeyDown(kKeyEscape, 0);
    EXPECT_EQ(IsKeyDown(kKeyEscape), 0);
    // Codes outside the table are never down and are not stored.
    SetKeyDown(-1, 1);
    SetKeyDown(kKeyCount, 1);
    EXPECT_EQ(IsKeyDown(-1), 0);
    EXPECT_EQ(IsKeyDown(kKeyCount), 0);
    ResetKeyState();
    EXPECT_EQ(IsKeyDown('G'), 0);
}

} // namespace
