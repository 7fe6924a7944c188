// Expansion of the canned drilling cycles into rapid and feed points: the R,
// bottom and return levels of the dialect, the positioning, the approach
// clearance, the pecking of G73 and G83, the retract of each cycle code and
// the repeated holes of an incremental cycle.
#include "nc/canned_cycles.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "nc/nc_error_texts.h"
#include "settings/controller_settings.h"
#include "workpiece/shell_services.h"

namespace {

constexpr int kSkipMachiningMode = 2; // run modes whose G73 and G83 do not peck
constexpr int kResultOnlyMode = 3;
// HEIDENHAIN retract of the pecking cycles: 2 % of a plunging depth above
// 30 mm, at most 7 mm, else 0.6 mm.
constexpr double kHeidenhainLongPeck = 30.0;
constexpr double kHeidenhainRetractShare = 0.02;
constexpr double kHeidenhainRetractMax = 7.0;
constexpr double kHeidenhainRetractShort = 0.6;

struct CycleLevels {
    double r = 0.0;       // the R level, where the feed starts
    double bottom = 0.0;  // the hole's bottom
    double retreat = 0.0; // the return level
};

struct CycleInput {
    int code = 0;
    double peck = 0.0;
    int repeatCount = 1;
    int returnMode = 0;
    int axis1 = 0, axis2 = 1, toolAxis = 2;
    CycleLevels levels;
};

bool Heidenhain() {
    return gControllerSettings.dialect == kDialectHeidenhain;
}

double CycleClearance(int code) {
    const int index = code - kFirstCycleCode;
    if (index < 0 || index >= kCycleCodeCount) return 0.0;
    return gControllerSettings.cycleClearance[size_t(index)];
}

// The rise of a pecking retract (G73) or the stand-off of a re-approach
// (G83).
double PeckRetract(int code, double peck) {
    if (Heidenhain()) {
        const double q = std::fabs(peck);
        return q > kHeidenhainLongPeck
                   ? std::min(q * kHeidenhainRetractShare, kHeidenhainRetractMax)
                   : kHeidenhainRetractShort;
    }
    return code == 73 ? double(gControllerSettings.g73Retract)
                      : double(gControllerSettings.g83Retract);
}

bool FeedsToBottom(int code) {
    return code == 74 || code == 76 || code == 81 || code == 82 || (code >= 84 && code <= 89);
}

bool RetractsByRapid(int code) {
    return code == 73 || code == 76 || code == 81 || code == 82 || code == 83 || code == 86;
}

void Append(std::vector<CycleStep>& steps, int motion, const SlotTriple& point) {
    steps.push_back(CycleStep{motion, point});
}

// The point over the hole at the given tool-axis value.
SlotTriple AtLevel(const CycleInput& in, const SlotTriple& hole, double level) {
    SlotTriple p = hole;
    p[size_t(in.toolAxis)] = level;
    return p;
}

// G73 and G83: feeds of one peck depth each from the R level, with the
// retract of the cycle after every feed that does not reach the bottom.
void AppendPecking(const CycleInput& in, const SlotTriple& hole, std::vector<CycleStep>& steps) {
    const CycleLevels& lv = in.levels;
    const int mode = gRunState.runMode;
    const bool straight = mode == kSkipMachiningMode || mode == kResultOnlyMode;
    const double retract = PeckRetract(in.code, in.peck);
    for (int i = 1;; ++i) {
        double depth = lv.r - double(i) * in.peck;
        const bool last = straight || depth <= lv.bottom || int(steps.size()) > kPeckPointLimit;
        if (last) depth = lv.bottom;
        Append(steps, kMoveLine, AtLevel(in, hole, depth));
        if (last) return;
        if (in.code == 73) {
            Append(steps, kMoveRapid, AtLevel(in, hole, depth + retract));
        } else {
            Append(steps, kMoveRapid, AtLevel(in, hole, lv.r));
            Append(steps, kMoveRapid, AtLevel(in, hole, depth + retract));
        }
    }
}

// One hole from start s to hole e. Returns 0 after the positioning of a
// repeat count of 0.
int AppendHole(const CycleInput& in, const SlotTriple& s, const SlotTriple& e,
               std::vector<CycleStep>& steps) {
    const CycleLevels& lv = in.levels;
    const double startLevel = s[size_t(in.toolAxis)];
    // 1. Positioning over the hole at the start's tool-axis value.
    if (e[size_t(in.axis1)] != s[size_t(in.axis1)] || e[size_t(in.axis2)] != s[size_t(in.axis2)])
        Append(steps, kMoveRapid, AtLevel(in, e, startLevel));
    // 2. K0: positioning only.
    if (in.repeatCount == 0) return 0;
    // 3. Down to the R level, and to the approach clearance of the cycle.
    if (startLevel != lv.r) Append(steps, kMoveRapid, AtLevel(in, e, lv.r));
    const double clearance = CycleClearance(in.code);
    if (clearance > 0.0) Append(steps, kMoveRapid, AtLevel(in, e, lv.r - clearance));
    // 4. The drilling.
    if (FeedsToBottom(in.code)) {
        Append(steps, kMoveLine, AtLevel(in, e, lv.bottom));
    } else if (in.code == 73 || in.code == 83) {
        AppendPecking(in, e, steps);
    }
    // 5. The retract.
    if (RetractsByRapid(in.code)) {
        Append(steps, kMoveRapid, AtLevel(in, e, lv.retreat));
    } else {
        Append(steps, kMoveLine, AtLevel(in, e, lv.r));
        if (in.returnMode != 0) Append(steps, kMoveRapid, AtLevel(in, e, lv.retreat));
    }
    return 1;
}

CycleLevels ComputeLevels(double bottomValue, double rValue, int repeatCount, int incremental,
                          int returnMode, double initialLevel, double secondReturnLevel) {
    CycleLevels lv;
    if (Heidenhain()) {
        lv.r = initialLevel;
        lv.bottom = lv.r + bottomValue - rValue; // depth less the set-up clearance
    } else if (incremental) {
        lv.r = initialLevel + rValue;
        lv.bottom = lv.r + bottomValue;
    } else {
        lv.r = rValue;
        lv.bottom = bottomValue;
    }
    if (repeatCount > 1 || returnMode == 1) {
        lv.retreat = initialLevel;
    } else if (returnMode == 2) {
        lv.retreat = secondReturnLevel;
    } else {
        lv.retreat = lv.r;
    }
    return lv;
}

} // namespace

int ExpandDrillCycle(int cycleCode, SlotTriple& start, SlotTriple& hole, double bottomValue,
                     double rValue, double peckDepth, double dwellTime, int repeatCount,
                     int cycleIncremental, int returnMode, double initialLevel,
                     double secondReturnLevel, int planeAxis1, int planeAxis2, CycleStepList& list,
                     int& error) {
    (void)dwellTime; // dwell is not a move
    list.count = 0;
    list.next = 0;
    error = 0;

    CycleInput in;
    in.code = cycleCode;
    in.peck = peckDepth;
    in.repeatCount = std::max(repeatCount, 0);
    in.returnMode = returnMode;
    if (planeAxis1 >= 0 && planeAxis1 < 3 && planeAxis2 >= 0 && planeAxis2 < 3 &&
        planeAxis1 != planeAxis2) {
        in.axis1 = planeAxis1;
        in.axis2 = planeAxis2;
        in.toolAxis = 3 - planeAxis1 - planeAxis2;
    }
    in.levels = ComputeLevels(bottomValue, rValue, in.repeatCount, cycleIncremental, returnMode,
                              initialLevel, secondReturnLevel);

    // The holes go into a scratch list first, so that a repeat count whose
    // holes do not fit leaves the step list empty instead of cut short.
    std::vector<CycleStep> steps;
    const int holes = (cycleIncremental && in.repeatCount > 1) ? in.repeatCount : 1;
    SlotTriple s = start, e = hole;
    for (int k = 1; k <= holes; ++k) {
        if (!AppendHole(in, s, e, steps)) break;
        if (int(steps.size()) > kCycleStepCapacity) {
            // GCC 12 warns of a false overlap (-Wrestrict) in this string concatenation.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            SetNcWordRangeError("K" + std::to_string(repeatCount));
#pragma GCC diagnostic pop
            error = kNcErrorWordRange;
            return 0;
        }
        if (k == holes) break;
        // The next hole lies as far from this one as this one from its start.
        SlotTriple next = e;
        for (int axis : {in.axis1, in.axis2})
            next[size_t(axis)] = e[size_t(axis)] + (e[size_t(axis)] - s[size_t(axis)]);
        s = e;
        e = next;
    }
    start = s;
    hole = e;
    std::copy(steps.begin(), steps.end(), list.steps.begin());
    list.count = int(steps.size());
    return 1;
}

int ExpandBlockDrillCycle() {
    const NcModalState& modal = gNcModalState;
    CurrentMove& move = gCurrentMove;
    SlotTriple start = move.start, hole = move.end;
    double bottom = modal.bottomValue, r = modal.rValue, peck = modal.peckDepth;
    if (Heidenhain()) {
        bottom = modal.heidenhainParams[1]; // depth
        r = modal.heidenhainParams[0];      // set-up clearance
        peck = modal.heidenhainParams[2];   // plunging depth
    }
    int error = 0;
    return ExpandDrillCycle(modal.cycleCode, start, hole, bottom, r, peck, modal.dwellTime,
                            modal.repeatCount, modal.cycleIncremental, modal.returnMode,
                            modal.initialLevel, modal.secondReturnLevel, move.planeAxis1,
                            move.planeAxis2, gCycleStepList, error);
}
