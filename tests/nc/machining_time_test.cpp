// The machining-time estimate: trapezoid and triangle profiles, moves from
// and to rest, guarded zero rates and accelerations, single straight moves
// along their dominant axis, merging across smooth corners, junction speeds
// between different feeds, and the split of times and lengths into rapid and
// feed, G00 and non-G00 and the current stage.
#include "nc_test_support.h"

#include <cmath>
#include <vector>

#include "nc/machining_time.h"
#include "nc/prescan.h"

namespace {

class MachiningTimeTest : public nc_test::NcTest {
  protected:
    void SetUp() override {
        nc_test::NcTest::SetUp();
        ResetSettings();
        ResetPreScan();
        InitNcStatistics(1);
        ResetMoveTime();
    }
    void TearDown() override {
        ResetPreScan();
        ResetSettings();
        nc_test::NcTest::TearDown();
    }
};

// One straight feed move of CurrentMove from start to end, as the pre-scan
// hands it over (direction in and out = end - start).
void FeedLine(const SlotTriple& start, const SlotTriple& end, double feed) {
    gCurrentMove.motion = kMoveLine;
    gCurrentMove.transformedStart = start;
    gCurrentMove.transformedEnd = end;
    gCurrentMove.feed = feed;
    const SlotTriple d{end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    AccumulateMoveTime(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), d, d);
}

struct TrapezoidCase {
    const char* what;
    double distance, entry, cruise, exit, acceleration;
    double seconds;
};

TEST_F(MachiningTimeTest, TrapezoidAndTriangleProfiles) {
    const std::vector<TrapezoidCase> cases = {
        // 980 mm/s^2; 10 -> 166.67 mm/s takes 0.15986 s over 14.121 mm each way.
        {"rapid of 100 mm at 10000 mm/min, 0.1 G", 100.0, 0.0, 10000.0 / 60.0, 0.0, 0.1, 0.75027},
        // Ramps would need 2 x 5.05 mm: peak sqrt(10^2 + 980) = 32.863 mm/s.
        {"1 mm cannot reach 100 mm/s", 1.0, 0.0, 100.0, 0.0, 0.1, 2.0 * (32.86335 - 10.0) / 980.0},
        // Only the ramp down: 40 / 2940 s over 0.40816 mm.
        {"entry at cruise speed", 100.0, 50.0, 50.0, 0.0, 0.3, 2.005442},
        {"no distance", 0.0, 0.0, 100.0, 0.0, 0.3, 0.0},
        {"negative distance", -5.0, 0.0, 100.0, 0.0, 0.3, 0.0},
        // A zero cruise speed is the rest speed of 10 mm/s: no ramps at all.
        {"zero cruise speed", 100.0, 0.0, 0.0, 0.0, 0.1, 10.0},
        {"zero acceleration", 100.0, 0.0, 50.0, 0.0, 0.0, 2.0},
        {"negative acceleration", 100.0, 0.0, 50.0, 0.0, -0.3, 2.0},
    };
    for (const TrapezoidCase& c : cases) {
        const double t = MoveTimeTrapezoid(c.distance, c.entry, c.cruise, c.exit, c.acceleration);
        EXPECT_TRUE(std::isfinite(t)) << c.what;
        EXPECT_NEAR(t, c.seconds, 1e-5) << c.what;
    }
}

struct SingleMoveCase {
    const char* what;
    SlotTriple end;
    double seconds; // timed along the dominant axis at its share of the feed
};

TEST_F(MachiningTimeTest, SingleStraightMoveTimedAlongItsDominantAxis) {
    gMachineSettings.acceleration[0] = 0.3f;
    gMachineSettings.acceleration[1] = 0.5f;
    gMachineSettings.acceleration[2] = 0.1f;
    const std::vector<SingleMoveCase> cases = {
        // 6000 mm/min = 100 mm/s; 2940 mm/s^2.
        {"along X", {50.0, 0.0, 0.0}, 0.527551},
        // Y carries 40 of 50 mm: 80 mm/s on 40 mm at 4900 mm/s^2.
        {"Y dominant at 0.8 of the feed", {30.0, 40.0, 0.0}, 0.5125},
        // X and Y tie: X and its 2940 mm/s^2; 70.71 mm/s on 10 mm.
        {"X wins a tie with Y", {10.0, 10.0, 0.0}, 0.159151},
        // Y and Z tie: Y and its 4900 mm/s^2.
        {"Y wins a tie with Z", {0.0, 10.0, 10.0}, 0.152059},
    };
    for (const SingleMoveCase& c : cases) {
        ResetMoveTime();
        InitNcStatistics(1);
        FeedLine({0.0, 0.0, 0.0}, c.end, 6000.0);
        EXPECT_EQ(gNcStatistics.nonG00Time, 0.0) << c.what << ": timed before its corner";
        FlushPendingMoveTime();
        EXPECT_NEAR(gNcStatistics.nonG00Time, c.seconds, 1e-5) << c.what;
        EXPECT_NEAR(gNcStatistics.feedTime, c.seconds, 1e-5) << c.what;
        EXPECT_NEAR(gNcStatistics.stageTime[0], c.seconds, 1e-5) << c.what;
        EXPECT_EQ(gMoveTimeState.pendingLength, 0.0) << c.what;
    }
}

struct CornerCase {
    const char* what;
    float smoothAngle;
    SlotTriple middle, end;
    double feed1, feed2;
    double seconds;
};

TEST_F(MachiningTimeTest, CornersMergeStopOrSlowDown) {
    const std::vector<CornerCase> cases = {
        // One trapezoid over 100 mm from rest to rest at 100 mm/s.
        {"collinear, equal feeds",
         2.0f,
         {50.0, 0.0, 0.0},
         {100.0, 0.0, 0.0},
         6000.0,
         6000.0,
         1.027551},
        // 0 -> 100 -> 50 mm/s over 50 mm, then 50 mm/s -> 0 over 50 mm.
        {"collinear, lower second feed",
         2.0f,
         {50.0, 0.0, 0.0},
         {100.0, 0.0, 0.0},
         6000.0,
         3000.0,
         0.518027 + 1.005442},
        // Both moves from rest to rest.
        {"90 degrees, smooth angle 10",
         10.0f,
         {50.0, 0.0, 0.0},
         {50.0, 50.0, 0.0},
         6000.0,
         6000.0,
         2.0 * 0.527551},
        // Merged: one profile over the summed length with the X acceleration.
        {"90 degrees, smooth angle 95",
         95.0f,
         {50.0, 0.0, 0.0},
         {50.0, 50.0, 0.0},
         6000.0,
         6000.0,
         1.027551},
    };
    for (const CornerCase& c : cases) {
        ResetMoveTime();
        InitNcStatistics(1);
        gControllerSettings.smoothAngle = c.smoothAngle;
        FeedLine({0.0, 0.0, 0.0}, c.middle, c.feed1);
        FeedLine(c.middle, c.end, c.feed2);
        FlushPendingMoveTime();
        EXPECT_NEAR(gNcStatistics.nonG00Time, c.seconds, 1e-5) << c.what;
        EXPECT_NEAR(gNcStatistics.nonG00Length, 100.0, 1e-9) << c.what;
        EXPECT_NEAR(gNcStatistics.feedLength, 100.0, 1e-9) << c.what;
        EXPECT_NEAR(gNcStatistics.stageLength[0], 100.0, 1e-9) << c.what;
        EXPECT_EQ(gNcStatistics.g00Time, 0.0) << c.what;
    }
}

TEST_F(MachiningTimeTest, MergedMoveKeepsOneProfileAcrossManyPieces) {
    // Ten collinear pieces of 10 mm at equal feed are one 100 mm move.
    for (int i = 0; i < 10; ++i)
        FeedLine({10.0 * i, 0.0, 0.0}, {10.0 * (i + 1), 0.0, 0.0}, 6000.0);
    EXPECT_EQ(gMoveTimeState.mergedCount, 10);
    EXPECT_EQ(gNcStatistics.nonG00Time, 0.0);
    FlushPendingMoveTime();
    EXPECT_NEAR(gNcStatistics.nonG00Time, 1.027551, 1e-5);
}

TEST_F(MachiningTimeTest, ArcDirectionsAreZeroSoTheToolStopsAroundIt) {
    gControllerSettings.smoothAngle = 180.0f;
    FeedLine({0.0, 0.0, 0.0}, {50.0, 0.0, 0.0}, 6000.0);
    // A half circle of radius 10 handed over with zero directions.
    gCurrentMove.motion = kMoveArcCcw;
    gCurrentMove.transformedStart = {50.0, 0.0, 0.0};
    gCurrentMove.transformedEnd = {70.0, 0.0, 0.0};
    const double arc = 3.14159265358979 * 10.0;
    AccumulateMoveTime(arc, SlotTriple{}, SlotTriple{});
    // The line ended at rest when the arc came.
    EXPECT_NEAR(gNcStatistics.nonG00Time, 0.527551, 1e-5);
    FeedLine({70.0, 0.0, 0.0}, {100.0, 0.0, 0.0}, 6000.0);
    FlushPendingMoveTime();
    // 0 -> 100 mm/s -> 0 over 31.416 mm at 2940 mm/s^2: 0.0306 s each ramp,
    // 1.684 mm each; then 30 mm from rest to rest.
    const double arcTime = (arc - 2.0 * 1.683673) / 100.0 + 2.0 * 0.0306122;
    const double lastLine = (30.0 - 2.0 * 1.683673) / 100.0 + 2.0 * 0.0306122;
    EXPECT_NEAR(gNcStatistics.nonG00Time, 0.527551 + arcTime + lastLine, 1e-5);
    EXPECT_NEAR(gNcStatistics.nonG00Length, 50.0 + arc + 30.0, 1e-9);
}

TEST_F(MachiningTimeTest, FeedsAtRapidFeedrateCountAsRapid) {
    gIniSettings.rapidFeedrate = 6000.0;
    FeedLine({0.0, 0.0, 0.0}, {50.0, 0.0, 0.0}, 6000.0); // at the limit: rapid
    FeedLine({50.0, 0.0, 0.0}, {50.0, 20.0, 0.0}, 3000.0); // below: feed
    FlushPendingMoveTime();
    const NcStatistics& s = gNcStatistics;
    EXPECT_NEAR(s.rapidLength, 50.0, 1e-9);
    EXPECT_NEAR(s.feedLength, 20.0, 1e-9);
    EXPECT_NEAR(s.stageFeedLength[0], 20.0, 1e-9);
    EXPECT_NEAR(s.stageLength[0], 70.0, 1e-9);
    EXPECT_NEAR(s.nonG00Length, 70.0, 1e-9);
    EXPECT_EQ(s.g00Length, 0.0);
    EXPECT_NEAR(s.rapidTime, 0.527551, 1e-5);
    // 50 mm/s on 20 mm from rest to rest: 40 / 2940 s ramps of 0.408 mm.
    EXPECT_NEAR(s.feedTime, (20.0 - 2.0 * 0.408163) / 50.0 + 2.0 * 0.0136054, 1e-5);
    EXPECT_NEAR(s.nonG00Time, s.rapidTime + s.feedTime, 1e-12);
}

TEST_F(MachiningTimeTest, TimesGoIntoTheCurrentStage) {
    FeedLine({0.0, 0.0, 0.0}, {50.0, 0.0, 0.0}, 6000.0);
    FlushPendingMoveTime();
    gNcStatistics.stageCount = 2;
    FeedLine({50.0, 0.0, 0.0}, {50.0, 50.0, 0.0}, 6000.0);
    FlushPendingMoveTime();
    EXPECT_NEAR(gNcStatistics.stageTime[0], 0.527551, 1e-5);
    EXPECT_NEAR(gNcStatistics.stageTime[1], 0.527551, 1e-5);
    EXPECT_NEAR(gNcStatistics.stageLength[1], 50.0, 1e-9);
    // Stages past the table count into its last entry.
    gNcStatistics.stageCount = kStageCapacity + 5;
    EXPECT_EQ(CurrentStageIndex(), kStageCapacity - 1);
}

TEST_F(MachiningTimeTest, RigidTappingFeedIsSpindleSpeedTimesPitch) {
    struct FeedCase {
        int rigidTap, cycleCode;
        double expected;
    };
    gCurrentMove.feed = 1.5;
    gNcModalState.tapSpindleSpeed = 800.0;
    gNcModalState.tapFeed = 1.25;
    const std::vector<FeedCase> cases = {
        {1, 84, 1000.0}, {1, 74, 1000.0}, {1, 81, 1.5}, {0, 84, 1.5}};
    for (const FeedCase& c : cases) {
        gNcModalState.rigidTap = c.rigidTap;
        gNcModalState.cycleCode = c.cycleCode;
        EXPECT_DOUBLE_EQ(CurrentFeedForTime(), c.expected)
            << "rigid " << c.rigidTap << " G" << c.cycleCode;
    }
}

TEST_F(MachiningTimeTest, ZeroFeedAndZeroAccelerationStayFinite) {
    gMachineSettings.acceleration[0] = 0.0f;
    FeedLine({0.0, 0.0, 0.0}, {50.0, 0.0, 0.0}, 0.0);
    FlushPendingMoveTime();
    // No acceleration known and no feed: 50 mm at the rest speed.
    EXPECT_NEAR(gNcStatistics.nonG00Time, 5.0, 1e-9);
}

} // namespace
