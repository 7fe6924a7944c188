// Trapezoidal move times and the merging of feed moves across smooth corners
// for the pre-scan's machining-time estimate.
#include "nc/machining_time.h"

#include <algorithm>
#include <cmath>

#include "nc/prescan.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "settings/machine_settings.h"

MoveTimeState gMoveTimeState;

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

double Length(const SlotTriple& v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Speeds that are not above 0 (a move from or to rest, a missing feed).
double SpeedOrRest(double speed) {
    return speed > 0.0 ? speed : kRestSpeed;
}

bool IsRapidFeed(double feed) {
    return feed >= gIniSettings.rapidFeedrate;
}

// The pending move's length into the totals and the current stage.
void AddPendingLength() {
    const MoveTimeState& state = gMoveTimeState;
    NcStatistics& stats = gNcStatistics;
    const int stage = CurrentStageIndex();
    stats.nonG00Length += state.pendingLength;
    if (IsRapidFeed(state.pendingFeed)) {
        stats.rapidLength += state.pendingLength;
    } else {
        stats.feedLength += state.pendingLength;
        stats.stageFeedLength[stage] += state.pendingLength;
    }
    stats.stageLength[stage] += state.pendingLength;
}

// Times the pending move with the given exit feed and adds its length.
void ClosePendingMove(double exitFeed) {
    const MoveTimeState& state = gMoveTimeState;
    AddMoveTime(state.pendingKind, state.pendingLength, state.entryFeed, state.pendingFeed,
                exitFeed);
    AddPendingLength();
}

// The current move becomes the pending one, entering at entryFeed.
void StartPendingMove(double length, double feed, double entryFeed,
                      const SlotTriple& directionOut) {
    MoveTimeState& state = gMoveTimeState;
    state.pendingStart = gCurrentMove.transformedStart;
    state.pendingEnd = gCurrentMove.transformedEnd;
    state.pendingLength = length;
    state.pendingFeed = feed;
    state.entryFeed = entryFeed;
    state.pendingKind = gCurrentMove.motion;
    state.mergedCount = 1;
    state.pendingEndDirection = directionOut;
}

// The corner between the pending move's end direction and the next move's
// start direction is smooth: both have a direction and the angle between
// them is at most "SMOOTH ANGLE".
bool IsSmoothCorner(const SlotTriple& pendingOut, const SlotTriple& nextIn) {
    const double a = Length(pendingOut);
    const double b = Length(nextIn);
    if (a == 0.0 || b == 0.0) return false;
    const double dot =
        pendingOut[0] * nextIn[0] + pendingOut[1] * nextIn[1] + pendingOut[2] * nextIn[2];
    const double cosine = std::clamp(dot / (a * b), -1.0, 1.0);
    const double angle = std::acos(cosine) * kDegreesPerRadian;
    return !(angle > double(gControllerSettings.smoothAngle));
}

} // namespace

double MoveTimeTrapezoid(double distance, double entrySpeed, double cruiseSpeed, double exitSpeed,
                         double acceleration) {
    const double ve = SpeedOrRest(entrySpeed);
    const double vc = SpeedOrRest(cruiseSpeed);
    const double vx = SpeedOrRest(exitSpeed);
    if (!(distance > 0.0)) return 0.0;
    const double a = acceleration * kMillimetresPerSecondSquaredPerG;
    // NOTE: the machine reader refuses accelerations that are not above 0;
    // should one arrive anyway, the move is timed without ramps.
    if (!(a > 0.0)) return distance / vc;
    // 1. Ramps up from the entry speed and down to the exit speed.
    const double ta = (vc - ve) / a;
    const double tb = (vc - vx) / a;
    const double da = ta * (vc + ve) / 2.0;
    const double db = tb * (vc + vx) / 2.0;
    // 2. Trapezoid: the cruise speed is reached.
    if (da + db < distance) return (distance - da - db) / vc + ta + tb;
    // 3. Triangle: the peak speed where both ramps meet.
    const double vp = std::sqrt(vx * vx / 2.0 + ve * ve / 2.0 + a * distance);
    return (vp - vx) / a + (vp - ve) / a;
}

double AddMoveTime(int kind, double length, double entryFeed, double feed, double exitFeed) {
    if (!(length > 0.0)) return 0.0;
    const MoveTimeState& state = gMoveTimeState;
    const MachineSettings& machine = gMachineSettings;
    double seconds = 0.0;
    if (kind == kMoveLine && state.mergedCount == 1) {
        // 1. A single straight move: along its dominant axis, at the share of
        // the feed that this axis carries.
        const SlotTriple travel{state.pendingEnd[0] - state.pendingStart[0],
                                state.pendingEnd[1] - state.pendingStart[1],
                                state.pendingEnd[2] - state.pendingStart[2]};
        const int axis = DominantTravelAxis(travel);
        const double d = std::fabs(travel[axis]);
        const double share = d / length;
        seconds = MoveTimeTrapezoid(
            d, entryFeed * share / kSecondsPerMinute, feed * share / kSecondsPerMinute,
            exitFeed * share / kSecondsPerMinute, machine.acceleration[axis]);
    } else {
        // 2. Merged moves, arcs and curves: along the path.
        seconds = MoveTimeTrapezoid(length, entryFeed / kSecondsPerMinute, feed / kSecondsPerMinute,
                                    exitFeed / kSecondsPerMinute, machine.acceleration[0]);
    }
    // 3. Into the totals and the stage.
    NcStatistics& stats = gNcStatistics;
    stats.nonG00Time += seconds;
    if (IsRapidFeed(feed))
        stats.rapidTime += seconds;
    else
        stats.feedTime += seconds;
    stats.stageTime[CurrentStageIndex()] += seconds;
    return seconds;
}

void ResetMoveTime() {
    MoveTimeState& state = gMoveTimeState;
    state.pendingLength = 0.0;
    state.entryFeed = 0.0;
    state.pendingFeed = 0.0;
    state.pendingKind = 0;
    state.mergedCount = 0;
}

int DominantTravelAxis(const SlotTriple& travel) {
    const double dx = std::fabs(travel[0]);
    const double dy = std::fabs(travel[1]);
    const double dz = std::fabs(travel[2]);
    if (dx >= dy && dx >= dz) return 0;
    if (dy >= dz) return 1;
    return 2;
}

double CurrentFeedForTime() {
    const NcModalState& modal = gNcModalState;
    if (modal.rigidTap && (modal.cycleCode == 74 || modal.cycleCode == 84))
        return modal.tapSpindleSpeed * modal.tapFeed;
    return gCurrentMove.feed;
}

void AccumulateMoveTime(double length, const SlotTriple& directionIn,
                        const SlotTriple& directionOut) {
    MoveTimeState& state = gMoveTimeState;
    // 1. The feed of the move.
    const double feed = CurrentFeedForTime();
    // 2. Nothing pending: the move waits for its corner.
    if (state.pendingLength == 0.0) {
        StartPendingMove(length, feed, state.entryFeed, directionOut);
        return;
    }
    // 3. The corner decides the speed between the two moves.
    double nextEntry = 0.0;
    if (!IsSmoothCorner(state.pendingEndDirection, directionIn)) {
        ClosePendingMove(0.0);
    } else if (feed == state.pendingFeed) {
        state.pendingEnd = gCurrentMove.transformedEnd;
        state.pendingEndDirection = directionOut;
        state.pendingKind = gCurrentMove.motion;
        state.pendingLength += length;
        ++state.mergedCount;
        return;
    } else {
        nextEntry = std::min(feed, state.pendingFeed);
        ClosePendingMove(nextEntry);
    }
    // 4. The new move is pending from the corner speed on.
    StartPendingMove(length, feed, nextEntry, directionOut);
}

void FlushPendingMoveTime() {
    if (gMoveTimeState.pendingLength != 0.0) ClosePendingMove(0.0);
    ResetMoveTime();
}
