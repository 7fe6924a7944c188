// Cutter radius compensation. The move generator runs it one block behind the
// reader: a block that moves in the plane is offset, the corner between it
// and the block before is settled, and only then is the block before handed
// out, trimmed or extended, followed by its corner moves. Tool-axis-only
// blocks in between are held in ToolAxisQueue, corner moves in CycleStepList.
#include "nc/radius_compensation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "nc/block_interpreter.h"
#include "nc/move_generator.h"
#include "nc/nc_error_texts.h"
#include "nc/nc_handover.h"
#include "nc/nc_reader.h"
#include "nc/prescan.h"
#include "nc/run_reports.h"
#include "plugins/plugin_host.h"
#include "settings/controller_settings.h"

RadiusCompensation gRadiusCompensation;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr int kOnlyG40Offset = 1;
constexpr int kOnlyG40Reset = 2;
// ReadNcLine answers 0 once when a subprogram level ends; more answers in
// a row without an end of the program are not expected.
constexpr int kMaxEmptyReads = kMaxSubprogramLevel + 2;

size_t Axis1() {
    const int a = gCurrentMove.planeAxis1;
    return size_t(a >= 0 && a < 3 ? a : 0);
}

size_t Axis2() {
    const int a = gCurrentMove.planeAxis2;
    return size_t(a >= 0 && a < 3 ? a : 1);
}

double Single(double x) {
    return double(static_cast<float>(x));
}

// The angle from `from` to `to` about centre in the direction of motion (2
// clockwise, else counter-clockwise), in [0, 2pi).
double AngleInDirection(const SlotTriple& centre, const SlotTriple& from, const SlotTriple& to,
                        int direction, size_t p, size_t q) {
    const double u1 = from[p] - centre[p], u2 = from[q] - centre[q];
    const double v1 = to[p] - centre[p], v2 = to[q] - centre[q];
    const double lu = std::sqrt(u1 * u1 + u2 * u2), lv = std::sqrt(v1 * v1 + v2 * v2);
    if (lu == 0.0 || lv == 0.0) return 0.0;
    const double c = std::clamp((u1 * v1 + u2 * v2) / (lu * lv), -1.0, 1.0);
    const double s = u1 * v2 - u2 * v1;
    double angle = std::acos(c);
    if ((direction == kMoveArcCw && s > 0.0) || (direction != kMoveArcCw && s < 0.0))
        angle = kTwoPi - angle;
    return angle;
}

// Where point lies on the arc, as a fraction of its sweep (0 sweep: a full
// circle).
double ArcFraction(const IntersectionElement& arc, const SlotTriple& point, size_t p, size_t q) {
    double sweep = AngleInDirection(arc.centre, arc.start, arc.end, arc.motion, p, q);
    if (sweep == 0.0) sweep = kTwoPi;
    return AngleInDirection(arc.centre, arc.start, point, arc.motion, p, q) / sweep;
}

// The point in the plane with the element's tool-axis value at fraction f.
SlotTriple PointOnElement(const IntersectionElement& e, double x1, double x2, double f, size_t p,
                          size_t q) {
    const size_t t = size_t(ToolAxisSlot());
    SlotTriple point = e.start;
    point[t] = e.start[t] + f * (e.end[t] - e.start[t]);
    point[p] = x1;
    point[q] = x2;
    return point;
}

bool InUnitRange(double f) {
    return f >= 0.0 && f <= 1.0;
}

// One intersection candidate with its fractions on both elements.
struct Candidate {
    double x1 = 0.0, x2 = 0.0;
    double prevFraction = 0.0, curFraction = 0.0;
};

// The acceptance of line-arc and arc-arc candidates: the first must lie on
// both elements, else the second replaces it and must; a second outside is
// dropped.
int AcceptCandidates(const Candidate* candidates, int count, const IntersectionElement& prev,
                     const IntersectionElement& cur, size_t p, size_t q,
                     IntersectionResult& result) {
    auto inside = [](const Candidate& c) {
        return InUnitRange(c.prevFraction) && InUnitRange(c.curFraction);
    };
    result.found = 0;
    result.error = 0;
    for (int k = 0; k < count; ++k) {
        const Candidate& c = candidates[k];
        if (!inside(c)) continue;
        const size_t slot = size_t(result.found);
        result.prevFraction[slot] = c.prevFraction;
        result.curFraction[slot] = c.curFraction;
        result.prevPoint[slot] = PointOnElement(prev, c.x1, c.x2, c.prevFraction, p, q);
        result.curPoint[slot] = PointOnElement(cur, c.x1, c.x2, c.curFraction, p, q);
        ++result.found;
    }
    if (result.found == 0) result.error = kIntersectOutside;
    return 1;
}

IntersectionElement ElementOf(const BlockSnapshot& block, const OffsetElement& element) {
    IntersectionElement e;
    e.motion = block.motion;
    e.start = element.start;
    e.end = element.end;
    e.centre = block.centre;
    e.radius = element.startRadius;
    return e;
}

// The in-plane unit from centre to point and the distance.
void UnitFromCentre(const SlotTriple& centre, const SlotTriple& point, SlotTriple& unit,
                    double& radius) {
    const size_t p = Axis1(), q = Axis2();
    const double d1 = point[p] - centre[p], d2 = point[q] - centre[q];
    radius = std::sqrt(d1 * d1 + d2 * d2);
    if (radius == 0.0) return;
    unit[p] = d1 / radius;
    unit[q] = d2 / radius;
}

bool SameInUnits(const SlotTriple& a, const SlotTriple& b, bool allAxes) {
    const size_t p = Axis1(), q = Axis2(), t = size_t(ToolAxisSlot());
    if (RoundToUnits(a[p]) != RoundToUnits(b[p]) || RoundToUnits(a[q]) != RoundToUnits(b[q]))
        return false;
    return !allAxes || RoundToUnits(a[t]) == RoundToUnits(b[t]);
}

// A corner move of the normal step: into CycleStepList.
int AppendCycleCorner(int32_t motion, const SlotTriple& end, const SlotTriple* centre) {
    CycleStepList& list = gCycleStepList;
    if (list.count < 0 || list.count >= kCycleStepCapacity) {
        gNcErrorCode = kNcErrorOffsetQueueFull;
        return 0;
    }
    list.steps[size_t(list.count)] = CycleStep{motion, end};
    if (centre != nullptr) list.arcCentre = *centre;
    ++list.count;
    return 1;
}

// Leaves a move that goes nowhere: the run carries out nothing.
void LeaveNoMove(const SlotTriple& at) {
    CurrentMove& move = gCurrentMove;
    move.start = at;
    move.end = at;
    move.sweep = 0.0;
    move.arcLength = 0.0;
    move.produced = 0;
    move.insertedMove = 0;
}

void HandOutElement() {
    gCurrentMove.produced = 1;
    gCurrentMove.insertedMove = 0;
}

// Reads the next line of the compensated path: 1 a block to interpret, 2 the
// end code of the main program, 0 no line (the end of the program, or an
// error).
int ReadPathLine() {
    int empty = 0;
    for (;;) {
        if (!ReadNcLine()) {
            if (gNcErrorCode > 0 || gNcModalState.endState != 0) return 0;
            // The end of a subprogram file: read on in the outer level.
            if (++empty >= kMaxEmptyReads) return 0;
            continue;
        }
        if (gReaderPluginIndex >= 0 || !IsEndOfRecordLine(gNcReaderState.lineText)) return 1;
        if (gNcReaderState.level >= 1) {
            gLineConsumed = 1; // inside a subprogram the end code is only consumed
            continue;
        }
        return 2;
    }
}

// The end of the program inside the path (read 0: the end of the source,
// 2: the end code): the held element goes out, or, without one, nothing
// moves and the end code ends the program as the move generator does.
void EndPathAtProgramEnd(const SlotTriple& position, int read) {
    if (HandOutHeldElementAtEnd() == 1) return;
    LeaveNoMove(position);
    if (read != 2) return;
    gLineConsumed = 1;
    gNcModalState.incremental = 0;
    gNcModalState.endState = gCycleStepList.count > 0 ? 1 : 2;
}

// Cancel at once (ONLY G40): the cancel element from the block just read,
// the held element handed out whole; the cancel element follows.
void CancelAtOnce() {
    if (!OffsetBlockEndpoints(kOffsetCancel)) return;
    ShiftMoveHistory();
    RestoreSavedMove();
    HandOutElement();
}

} // namespace

void InterpretPathBlock() {
    CurrentMove& move = gCurrentMove;
    ResetBlockWords();
    InterpretBlock();
    gNcReaderState.executedBlock = CurrentBlockLine();
    // A modal arc block runs in its programmed direction.
    if (gReaderPluginIndex < 0 && IsArcMotion(move.motion) &&
        IsArcMotion(gNcModalState.lastMotionWord))
        move.motion = gNcModalState.lastMotionWord;
}

int32_t RoundToUnits(double x) {
    if (x == 0.0 || !std::isfinite(x)) return 0;
    const double v = x * double(gControllerSettings.unit);
    const double r = v < 0.0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
    constexpr double lo = double(std::numeric_limits<int32_t>::min());
    constexpr double hi = double(std::numeric_limits<int32_t>::max());
    return int32_t(std::clamp(r, lo, hi));
}

int OffsetBlockEndpoints(int mode) {
    const CurrentMove& move = gCurrentMove;
    RadiusCompensation& rc = gRadiusCompensation;
    OffsetElement& next = rc.nextElement;
    const ControllerSettings& controller = gControllerSettings;
    const size_t p = Axis1(), q = Axis2();
    next.feed = move.feed;

    if (!IsArcMotion(move.motion)) {
        next.start = move.start;
        next.end = move.end;
        next.startRadius = next.endRadius = 0.0;
        next.arcLength = 0.0;
        if (mode == kOffsetCancel) {
            next.start[p] = rc.currentElement.end[p];
            next.start[q] = rc.currentElement.end[q];
            return 1;
        }
        const double d1 = Single(move.end[p] - move.start[p]);
        const double d2 = Single(move.end[q] - move.start[q]);
        const double length = std::sqrt(d1 * d1 + d2 * d2);
        // A block without plane travel has no direction to offset along.
        const double k = length > 0.0 ? Single(move.radiusOffset / length) : 0.0;
        const double n1 = Single(-d2 * k), n2 = Single(d1 * k);
        next.end[p] += n1;
        next.end[q] += n2;
        if (mode == kOffsetNormal) {
            next.start[p] += n1;
            next.start[q] += n2;
        }
        return 1;
    }

    // Arcs: a positive offset lies outside a clockwise arc.
    double d = Single(move.radiusOffset);
    if (move.motion != kMoveArcCw) d = -d;
    next.start = move.start;
    next.startRadius = move.startRadius;
    if (mode != kOffsetStartUp) {
        next.startRadius = move.startRadius + d;
        next.start[p] = move.start[p] + move.startUnit[p] * d;
        next.start[q] = move.start[q] + move.startUnit[q] * d;
    }
    next.end = move.end;
    next.endRadius = move.endRadius;
    if (mode != kOffsetCancel) {
        next.endRadius = move.endRadius + d;
        next.end[p] = move.end[p] + move.endUnit[p] * d;
        next.end[q] = move.end[q] + move.endUnit[q] * d;
    }
    next.arcLength = move.startRadius != 0.0 ? std::fabs(next.startRadius + next.endRadius) *
                                                   move.arcLength / move.startRadius / 2.0
                                             : 0.0;
    // Inside the arc the tool centre slows so that the contour keeps the feed.
    if (mode != kOffsetStartUp && controller.unit > 0 && next.startRadius > 1.0 / controller.unit &&
        controller.concaveArcFeed != 0 && d < 0.0 && move.startRadius != 0.0)
        next.feed = std::max(0.0, std::fabs(next.startRadius) * move.feed / move.startRadius);
    if (controller.checkReverseArc &&
        (RoundToUnits(next.startRadius) < 0 || RoundToUnits(next.endRadius) < 0)) {
        gNcErrorCode = kNcErrorOverOffset;
        return 0;
    }
    return 1;
}

void CornerSide() {
    RadiusCompensation& rc = gRadiusCompensation;
    const size_t p = Axis1(), q = Axis2();
    // The tangent of a block at its end (unit: the block's end unit) or at
    // its start (its start unit); a line's is its chord.
    auto tangent = [p, q](const BlockSnapshot& b, const SlotTriple& unit, double& t1,
                          double& t2) {
        if (b.motion == kMoveArcCw) {
            t1 = unit[q];
            t2 = -unit[p];
        } else if (b.motion == kMoveArcCcw) {
            t1 = -unit[q];
            t2 = unit[p];
        } else {
            t1 = b.end[p] - b.start[p];
            t2 = b.end[q] - b.start[q];
        }
    };
    double a1 = 0.0, a2 = 0.0, b1 = 0.0, b2 = 0.0;
    tangent(rc.previousBlock, rc.previousBlock.endUnit, a1, a2);
    tangent(rc.currentBlock, rc.currentBlock.startUnit, b1, b2);
    const double s = a1 * b2 - a2 * b1;
    const double offset = gCurrentMove.radiusOffset;
    rc.outerCorner = ((offset < 0.0 && s > 0.0) || (offset > 0.0 && s < 0.0)) ? 1 : 0;
}

int RadiusCompCorner(int direction, const SlotTriple& p, const SlotTriple& q, const SlotTriple& c,
                     double r, int axis1, int axis2, int& count,
                     std::array<SlotTriple, kCornerPointCapacity>& points, int& error) {
    const size_t a = size_t(std::clamp(axis1, 0, 2)), b = size_t(std::clamp(axis2, 0, 2));
    error = 0;
    count = 0;
    auto only = [&]() {
        points[0] = q;
        count = 1;
        return 1;
    };
    // 1. The offset points meet.
    if (std::fabs(p[a] - q[a]) + std::fabs(p[b] - q[b]) < kCornerPointLimit) return only();
    // 2. The turn between the two offset normals.
    const double u1 = p[a] - c[a], u2 = p[b] - c[b];
    const double v1 = q[a] - c[a], v2 = q[b] - c[b];
    const double s = u1 * v2 - u2 * v1;
    const double cosine = r > 0.0 ? (u1 * v1 + u2 * v2) / (r * r) : 1.0;
    if (!(cosine < 1.0)) return only();
    // 3.
    double angle = std::acos(std::max(cosine, -1.0));
    if ((direction == kMoveArcCcw && s < 0.0) || (direction == kMoveArcCw && s > 0.0))
        angle = kTwoPi - angle;
    // 4. The tangents at both offset points, of length r.
    double t11 = u2, t12 = -u1, t21 = v2, t22 = -v1;
    if (direction != kMoveArcCw) {
        t11 = -u2;
        t12 = u1;
        t21 = -v2;
        t22 = v1;
    }
    // 5. A sharp turn is chamfered at r along both tangents; a wider one gets
    // the meeting point of the tangents.
    if (angle > kPi / 2.0) {
        SlotTriple first = p;
        first[a] = p[a] + t11;
        first[b] = p[b] + t12;
        points[size_t(count++)] = first;
        SlotTriple second = q;
        second[a] = q[a] - t21;
        second[b] = q[b] - t22;
        if (second[a] != first[a] || second[b] != first[b]) points[size_t(count++)] = second;
    } else {
        const double f = std::tan(angle / 2.0);
        SlotTriple meet = p;
        meet[a] = p[a] + t11 * f;
        meet[b] = p[b] + t12 * f;
        points[size_t(count++)] = meet;
    }
    points[size_t(count++)] = q;
    return 1;
}

int IntersectLineLine(const IntersectionElement& prev, const IntersectionElement& cur, int axis1,
                      int axis2, IntersectionResult& result) {
    const size_t p = size_t(axis1), q = size_t(axis2);
    result = IntersectionResult{};
    const double r1 = prev.end[p] - prev.start[p], r2 = prev.end[q] - prev.start[q];
    const double s1 = cur.end[p] - cur.start[p], s2 = cur.end[q] - cur.start[q];
    const double denominator = r1 * s2 - r2 * s1;
    if (denominator == 0.0) {
        result.error = kIntersectNone;
        return 1;
    }
    const double w1 = cur.start[p] - prev.start[p], w2 = cur.start[q] - prev.start[q];
    const double t = (w1 * s2 - w2 * s1) / denominator;
    const double x1 = prev.start[p] + t * r1, x2 = prev.start[q] + t * r2;
    // The fraction on the current line along its larger component.
    const double u =
        std::fabs(s1) >= std::fabs(s2) ? (x1 - cur.start[p]) / s1 : (x2 - cur.start[q]) / s2;
    result.found = 1;
    result.prevFraction[0] = t;
    result.curFraction[0] = u;
    result.prevPoint[0] = PointOnElement(prev, x1, x2, t, p, q);
    result.curPoint[0] = PointOnElement(cur, x1, x2, u, p, q);
    result.error = (InUnitRange(t) && InUnitRange(u)) ? 0 : kIntersectOutside;
    return 1;
}

int IntersectLineArc(const IntersectionElement& line, const IntersectionElement& arc,
                     bool lineFirst, int axis1, int axis2, IntersectionResult& result) {
    const size_t p = size_t(axis1), q = size_t(axis2);
    result = IntersectionResult{};
    if (arc.radius == 0.0) return 1;
    const double d1 = line.end[p] - line.start[p], d2 = line.end[q] - line.start[q];
    const double length2 = d1 * d1 + d2 * d2;
    if (length2 == 0.0) {
        result.error = kIntersectNone;
        return 1;
    }
    // The foot of the perpendicular from the centre onto the line.
    const double foot =
        ((arc.centre[p] - line.start[p]) * d1 + (arc.centre[q] - line.start[q]) * d2) / length2;
    const double f1 = line.start[p] + foot * d1 - arc.centre[p];
    const double f2 = line.start[q] + foot * d2 - arc.centre[q];
    const double distance2 = f1 * f1 + f2 * f2;
    const double radius2 = arc.radius * arc.radius;
    if (distance2 > radius2) return 1;
    const double half = std::sqrt(radius2 - distance2) / std::sqrt(length2);
    Candidate candidates[2];
    int count = 0;
    for (double t : {foot - half, foot + half}) {
        if (!InUnitRange(t)) continue;
        if (count == 1 && t == (lineFirst ? candidates[0].prevFraction : candidates[0].curFraction))
            continue;
        Candidate& c = candidates[count++];
        c.x1 = line.start[p] + t * d1;
        c.x2 = line.start[q] + t * d2;
        SlotTriple point{};
        point[p] = c.x1;
        point[q] = c.x2;
        const double onArc = ArcFraction(arc, point, p, q);
        c.prevFraction = lineFirst ? t : onArc;
        c.curFraction = lineFirst ? onArc : t;
    }
    if (count == 0) {
        result.error = kIntersectOutside;
        return 1;
    }
    return lineFirst ? AcceptCandidates(candidates, count, line, arc, p, q, result)
                     : AcceptCandidates(candidates, count, arc, line, p, q, result);
}

int IntersectArcArc(const IntersectionElement& prev, const IntersectionElement& cur, int axis1,
                    int axis2, IntersectionResult& result) {
    const size_t p = size_t(axis1), q = size_t(axis2);
    result = IntersectionResult{};
    if (prev.radius == 0.0 || cur.radius == 0.0) return 1;
    const double r1 = std::fabs(prev.radius), r2 = std::fabs(cur.radius);
    const double c1 = cur.centre[p] - prev.centre[p], c2 = cur.centre[q] - prev.centre[q];
    const double distance = std::sqrt(c1 * c1 + c2 * c2);
    if (distance == 0.0 || distance > r1 + r2) {
        result.error = kIntersectNone;
        return 1;
    }
    if (distance < std::fabs(r1 - r2)) {
        result.error = kIntersectOutside;
        return 1;
    }
    const double a = (r1 * r1 - r2 * r2 + distance * distance) / (2.0 * distance);
    const double h = std::sqrt(std::max(0.0, r1 * r1 - a * a));
    const double m1 = prev.centre[p] + a * c1 / distance, m2 = prev.centre[q] + a * c2 / distance;
    Candidate candidates[2];
    const int count = h == 0.0 ? 1 : 2;
    for (int k = 0; k < count; ++k) {
        const double sign = k == 0 ? 1.0 : -1.0;
        Candidate& c = candidates[k];
        c.x1 = m1 - sign * h * c2 / distance;
        c.x2 = m2 + sign * h * c1 / distance;
        SlotTriple point{};
        point[p] = c.x1;
        point[q] = c.x2;
        c.prevFraction = ArcFraction(prev, point, p, q);
        c.curFraction = ArcFraction(cur, point, p, q);
    }
    return AcceptCandidates(candidates, count, prev, cur, p, q, result);
}

int IntersectOffsetElements(const IntersectionElement& prev, const IntersectionElement& cur,
                            int axis1, int axis2, IntersectionResult& result) {
    const bool prevArc = IsArcMotion(prev.motion), curArc = IsArcMotion(cur.motion);
    if (!prevArc && !curArc) return IntersectLineLine(prev, cur, axis1, axis2, result);
    if (!prevArc) return IntersectLineArc(prev, cur, true, axis1, axis2, result);
    if (!curArc) return IntersectLineArc(cur, prev, false, axis1, axis2, result);
    return IntersectArcArc(prev, cur, axis1, axis2, result);
}

void ShiftMoveHistory() {
    RadiusCompensation& rc = gRadiusCompensation;
    const CurrentMove& move = gCurrentMove;
    rc.previousBlock = rc.currentBlock;
    rc.previousElement = rc.currentElement;
    rc.currentElement = rc.nextElement;
    BlockSnapshot& b = rc.currentBlock;
    b.block = gNcReaderState.executedBlock;
    b.motion = move.motion;
    b.start = move.start;
    b.end = move.end;
    b.centre = move.centre;
    b.startUnit = move.startUnit;
    b.endUnit = move.endUnit;
    b.startRadius = move.startRadius;
    b.endRadius = move.endRadius;
    b.sweep = move.sweep;
    b.arcLength = move.arcLength;
    b.feed = rc.nextElement.feed;
    b.normal = move.normal;
    b.tangent = move.tangent;
}

void SaveCurrentMove() {
    RadiusCompensation& rc = gRadiusCompensation;
    const CurrentMove& move = gCurrentMove;
    BlockSnapshot& b = rc.previousBlock;
    b.block = gNcReaderState.executedBlock;
    b.motion = move.motion;
    b.centre = move.centre;
    b.startUnit = move.startUnit;
    b.endUnit = move.endUnit;
    b.sweep = move.sweep;
    b.feed = move.feed;
    b.normal = move.normal;
    b.tangent = move.tangent;
    OffsetElement& e = rc.previousElement;
    e.start = move.start;
    e.end = move.end;
    e.startRadius = move.startRadius;
    e.endRadius = move.endRadius;
    e.arcLength = move.arcLength;
    e.feed = move.feed;
}

namespace {

// The offset geometry of an element with the programmed block's kind,
// centre, units, sweep and feed -> CurrentMove.
void RestoreElement(const BlockSnapshot& b, const OffsetElement& e) {
    CurrentMove& move = gCurrentMove;
    move.motion = b.motion;
    move.centre = b.centre;
    move.startUnit = b.startUnit;
    move.endUnit = b.endUnit;
    move.sweep = b.sweep;
    move.feed = b.feed;
    move.normal = b.normal;
    move.tangent = b.tangent;
    move.start = e.start;
    move.end = e.end;
    move.startRadius = e.startRadius;
    move.endRadius = e.endRadius;
    move.arcLength = e.arcLength;
    const size_t t = size_t(ToolAxisSlot());
    move.helixHeight = IsArcMotion(move.motion) ? move.end[t] - move.start[t] : 0.0;
}

} // namespace

void RestoreSavedMove() {
    const RadiusCompensation& rc = gRadiusCompensation;
    gNcReaderState.executedBlock = rc.previousBlock.block;
    RestoreElement(rc.previousBlock, rc.previousElement);
}

void RestorePreviousMove() {
    const BlockSnapshot& b = gRadiusCompensation.currentBlock;
    CurrentMove& move = gCurrentMove;
    move.motion = b.motion;
    move.start = b.start;
    move.end = b.end;
    move.centre = b.centre;
    move.startUnit = b.startUnit;
    move.endUnit = b.endUnit;
    move.startRadius = b.startRadius;
    move.endRadius = b.endRadius;
    move.sweep = b.sweep;
    move.arcLength = b.arcLength;
    move.feed = b.feed;
    move.normal = b.normal;
    move.tangent = b.tangent;
}

void RestorePreviousOffsetMove() {
    const RadiusCompensation& rc = gRadiusCompensation;
    RestoreElement(rc.currentBlock, rc.currentElement);
}

int SettleOffsetCorner(CornerSink appendCorner) {
    RadiusCompensation& rc = gRadiusCompensation;
    CurrentMove& move = gCurrentMove;
    const size_t a1 = Axis1(), a2 = Axis2(), t = size_t(ToolAxisSlot());
    const double offset = move.radiusOffset;
    CornerSide();
    RestoreSavedMove();
    const SlotTriple p = rc.previousElement.end;
    const SlotTriple q = rc.currentElement.start;
    const SlotTriple c = rc.previousBlock.end;
    const bool axisHeld = gToolAxisQueue.count > 0;
    auto atQueuedHeight = [&](SlotTriple point) {
        if (axisHeld) point[t] = LastQueuedToolAxisValue(point[t]);
        return point;
    };

    // Outer corner: round it with one arc (G39) or with straight points.
    if (rc.outerCorner) {
        const int direction = offset > 0.0 ? kMoveArcCw : kMoveArcCcw;
        if (gCornerArcRequest) {
            gCornerArcRequest = 0;
            return appendCorner(direction, q, &c);
        }
        int count = 0, error = 0;
        std::array<SlotTriple, kCornerPointCapacity> points{};
        RadiusCompCorner(direction, p, q, c, std::fabs(offset), int(a1), int(a2), count, points,
                         error);
        for (int k = 0; k < count; ++k) {
            if (!appendCorner(kMoveLine, atQueuedHeight(points[size_t(k)]), nullptr)) return 0;
        }
        return 1;
    }

    // Inner corner: both elements end at their intersection.
    if (!SameInUnits(p, q, false)) {
        IntersectionResult found;
        IntersectOffsetElements(ElementOf(rc.previousBlock, rc.previousElement),
                                ElementOf(rc.currentBlock, rc.currentElement), int(a1), int(a2),
                                found);
        if (found.found == 1 && found.error == 0) {
            BlockSnapshot& cb = rc.currentBlock;
            OffsetElement& ce = rc.currentElement;
            const double f = found.curFraction[0];
            ce.start = found.curPoint[0];
            if (IsArcMotion(cb.motion)) {
                ce.arcLength *= 1.0 - f;
                cb.sweep *= 1.0 - f;
                UnitFromCentre(cb.centre, ce.start, cb.startUnit, ce.startRadius);
            }
            const double g = found.prevFraction[0];
            move.end = found.prevPoint[0];
            if (IsArcMotion(move.motion)) {
                move.arcLength = rc.previousElement.arcLength * g;
                move.sweep = rc.previousBlock.sweep * g;
                UnitFromCentre(move.centre, move.end, move.endUnit, move.endRadius);
                move.helixHeight = move.end[t] - move.start[t];
            }
            return 1;
        }
    }

    // No usable intersection: a straight move bridges the corner, and a gap
    // is reported.
    if (SameInUnits(p, q, true)) return 1;
    if (!appendCorner(kMoveLine, atQueuedHeight(q), nullptr)) return 0;
    const bool gap =
        std::fabs(p[a1] - q[a1]) > kCornerGapLimit || std::fabs(p[a2] - q[a2]) > kCornerGapLimit;
    if (gap && gControllerSettings.radiusCheck && !gPreScanRunning) {
        WriteRadiusOffsetEntry(offset);
        gRadiusOffsetAlarm = 1;
    }
    return 1;
}

int QueueToolAxisMove(int line) {
    const CurrentMove& move = gCurrentMove;
    const size_t t = size_t(ToolAxisSlot());
    if (move.end[t] == move.start[t]) return 1;
    ToolAxisQueue& queue = gToolAxisQueue;
    if (queue.count == 0) queue.next = 0;
    if (queue.count < 0 || queue.count >= kToolAxisQueueCapacity) {
        gNcErrorCode = kNcErrorOffsetQueueFull;
        return 0;
    }
    queue.moves[size_t(queue.count)] = ToolAxisMove{move.end[t], move.motion, line};
    ++queue.count;
    return 1;
}

double LastQueuedToolAxisValue(double otherwise) {
    const ToolAxisQueue& queue = gToolAxisQueue;
    if (queue.count <= 0 || queue.count > kToolAxisQueueCapacity) return otherwise;
    return queue.moves[size_t(queue.count - 1)].end;
}

int MovesInPlane() {
    const CurrentMove& move = gCurrentMove;
    if (IsArcMotion(move.motion)) return move.arcLength != 0.0 ? 1 : 0;
    const size_t p = Axis1(), q = Axis2();
    return (move.start[p] != move.end[p] || move.start[q] != move.end[q]) ? 1 : 0;
}

int StartCompensatedPath() {
    RadiusCompensation& rc = gRadiusCompensation;
    CurrentMove& move = gCurrentMove;
    const SlotTriple position = move.start;

    // 1. A G41 or G42 block that does not move in the plane: on to the first
    // block that moves at all.
    if (!MovesInPlane()) {
        while (move.start == move.end && !IsArcMotion(move.motion)) {
            const int read = ReadPathLine();
            if (read != 1) {
                EndPathAtProgramEnd(position, read);
                return 1;
            }
            InterpretPathBlock();
            if (gNcErrorCode > 0) return 1;
        }
    }

    // 2. The start-up element.
    if (!OffsetBlockEndpoints(kOffsetStartUp)) return 1;
    ShiftMoveHistory();
    rc.elementHeld = 1;

    // 3. The block after it; tool-axis blocks between are held.
    for (;;) {
        const int read = ReadPathLine();
        // 4. The program ends here: the start-up element goes out whole.
        if (read != 1) {
            EndPathAtProgramEnd(position, read);
            return 1;
        }
        InterpretPathBlock();
        if (gNcErrorCode > 0) return 1;
        if (MovesInPlane()) break;
        if (!QueueToolAxisMove(gNcReaderState.executedBlock)) return 1;
    }

    // 5. A G40 there cancels at once.
    if (!OffsetBlockEndpoints(gCompensationState == 2 ? kOffsetCancel : kOffsetNormal)) return 1;
    ShiftMoveHistory();

    // 6. The start-up element ends where the next element starts.
    RestoreSavedMove();
    const size_t p = Axis1(), q = Axis2();
    move.end[p] = rc.currentElement.start[p];
    move.end[q] = rc.currentElement.start[q];
    if (IsArcMotion(move.motion))
        UnitFromCentre(move.centre, move.end, move.endUnit, move.endRadius);
    HandOutElement();
    return 1;
}

int ContinueCompensatedPath() {
    RadiusCompensation& rc = gRadiusCompensation;
    CurrentMove& move = gCurrentMove;
    const ControllerSettings& controller = gControllerSettings;

    // Cancel completion: the cancel element, no line read.
    if (gCompensationState == 2) {
        gCompensationState = 0;
        if (!rc.elementHeld) {
            LeaveNoMove(move.end);
            return 1;
        }
        rc.elementHeld = 0;
        RestorePreviousOffsetMove();
        gNcReaderState.executedBlock = rc.currentBlock.block; // the G40 block cuts it
        move.insertedMove = 0;
        move.produced = IsArcMotion(move.motion) ? move.arcLength != 0.0 : move.start != move.end;
        return 1;
    }

    // Without a held element the block just read starts the path afresh.
    if (!rc.elementHeld) {
        InterpretPathBlock();
        if (gNcErrorCode > 0) return 1;
        return StartCompensatedPath();
    }

    // 1. The line just read continues from the last block as programmed.
    const SlotTriple position = move.end;
    RestorePreviousMove();
    InterpretPathBlock();
    if (gNcErrorCode > 0) return 1;

    // 2. Blocks without plane motion are held until one moves in the plane.
    for (bool first = true; !MovesInPlane(); first = false) {
        if (!QueueToolAxisMove(gNcReaderState.executedBlock)) return 1;
        if (!first && gCompensationState == 2 && controller.onlyG40 == kOnlyG40Reset) {
            CancelAtOnce();
            return 1;
        }
        const int read = ReadPathLine();
        if (read == 0) {
            EndPathAtProgramEnd(position, read);
            return 1;
        }
        if (read == 2) {
            // G40 with ONLY G40 OFFSET cancels before the end; the end code
            // then ends the program at the next call.
            if (gCompensationState == 2 && controller.onlyG40 == kOnlyG40Offset) {
                CancelAtOnce();
                return 1;
            }
            EndPathAtProgramEnd(position, read);
            return 1;
        }
        InterpretPathBlock();
        if (gNcErrorCode > 0) return 1;
    }

    // 3. The new element.
    const bool cancel = gCompensationState == 2;
    if (!OffsetBlockEndpoints(cancel ? kOffsetCancel : kOffsetNormal)) return 1;
    ShiftMoveHistory();

    // 4. Cancel pending: the element before goes out whole.
    if (cancel) {
        RestoreSavedMove();
        HandOutElement();
        return 1;
    }

    // 5. The corner.
    SettleOffsetCorner(AppendCycleCorner);
    HandOutElement();
    return 1;
}

int HandOutHeldElementAtEnd() {
    RadiusCompensation& rc = gRadiusCompensation;
    if (gCompensationState == 0 || !rc.elementHeld || gNcErrorCode > 0) return 0;
    CurrentMove& move = gCurrentMove;
    rc.elementHeld = 0;
    RestorePreviousOffsetMove();
    move.insertedMove = 0;
    move.produced = 1;
    gCompensationState = 0;
    gNcModalState.incremental = 0;
    gNcModalState.endState = 1; // the held moves run out first
    gLineConsumed = 0;
    return 1;
}

void ResetRadiusCompensation() {
    RadiusCompensation& rc = gRadiusCompensation;
    rc.outerCorner = 0;
    rc.elementHeld = 0;
}
