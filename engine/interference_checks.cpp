// The interference checks of a cut cell, the clearance test of a column and
// the required holder dimensions of the measuring mode.
#include "engine/interference_checks.h"

#include <algorithm>
#include <cmath>

#include "engine/active_tool.h"
#include "engine/interference_records.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

InterferenceCheckContext gInterferenceCheckContext;

namespace {

thread_local const InterferenceCheckContext* tChecks = &gInterferenceCheckContext;

constexpr double kNearClearance = 0.1; // optimising run: material this close below counts

// The nearest and farthest distance of d widened by one cell, and the tool
// position.
void WidenExtremes(InterferenceDistances& d, double rSq, double height, double tipZ,
                   const double* position) {
    const double r = std::sqrt(rSq);
    if (r < d.nearestDistance) {
        d.nearestDistance = r;
        d.nearestHeight = height - tipZ;
    }
    if (r > d.farthestDistance) {
        d.farthestDistance = r;
        d.farthestHeight = height - tipZ;
    }
    d.interferencePosition[0] = position[0];
    d.interferencePosition[1] = position[1];
    d.interferencePosition[2] = position[2];
}

void Record(CutBandResults& b, double rSq, double height) {
    RecordBandInterference(b, rSq, height, tChecks->tipZ);
}

// Holder zone in HolderCheckMode 1: the under-neck length, the taper length
// and the slope that would keep the cell uncut.
float HolderZoneRequirement(CutBandResults& b, double rSq, double r, float old, float h0) {
    const ToolEnvelope& e = gToolEnvelope;
    const ToolLengthRecord& length = gActiveTool.length;
    RequiredToolDimensions& q = b.required;
    const double z = tChecks->tipZ;
    const double v2 = length.values[1];
    const double v3 = length.values[2];
    const double firstAngle = length.values[3];
    const double rn = e.neckRadius;

    // The holder shifted to start at Lu is what the walk goes on from.
    const float shifted = float(float(q.requiredLu - v2) + h0);

    // Lu: the lowest start of a cone from the pitch-widened cutter radius.
    double x = z + q.requiredLu;
    if (length.kind == 3) {
        if (rSq <= e.holderSplitSq) {
            if (rSq > e.pitchCutterSq) x += (r - e.pitchCutterRadius) * e.holderSlope1;
        } else {
            x += v3;
            if (rSq > e.pitchSplitSq) x += (r - e.pitchSplitRadius) * e.holderSlope;
        }
    } else if (rSq > e.pitchCutterSq) {
        x += (r - e.pitchCutterRadius) * e.holderSlope;
    }
    // Each update is the cell's own need, so that the bands' maxima merge
    // to the same value whatever rows a band held before.
    if (old > x) q.requiredLu = std::max(q.requiredLu, double(old) - (x - q.requiredLu));

    // Lt (and S for a single taper); -1 is final.
    if (q.requiredLt != -1.0) {
        if (length.kind == 3) {
            const double rise = double(old) - z - v2 - (r - rn) * e.holderSlope;
            if (rise > 0.0) {
                if (firstAngle > 0.0) {
                    if (double(old) > z + v2 + (r - rn) * e.holderSlope1)
                        q.requiredLt = -1.0;
                    else if (e.holderSlope1 != e.holderSlope)
                        q.requiredLt = std::max(q.requiredLt, e.holderSlope1 * rise /
                                                                  (e.holderSlope1 - e.holderSlope));
                    else
                        q.requiredLt = -1.0; // no taper between the two cones
                } else {
                    q.requiredLt = std::max(q.requiredLt, rise);
                }
            }
        } else {
            const float base = float(v2 + z + e.holderSlope * (r - rn));
            const float extra = float((q.requiredSlope - e.holderSlope) * (r - rn));
            const float y = base + extra;
            if (old > y) {
                if (r == rn) {
                    q.requiredLt = -1.0;
                } else {
                    // S + (old - y) / (r - Rn), with y's own S taken out.
                    const double need = e.holderSlope + (double(old) - double(base)) / (r - rn);
                    q.requiredSlope = std::max(q.requiredSlope, need);
                    q.requiredLt = q.requiredSlope * (e.holderRadius - rn);
                }
            }
        }
    }
    b.requiredTouched = 1;
    return shifted;
}

} // namespace

void MarkCellAndNeighbours(CutBandResults& b, int k) {
    b.marked = 1;
    try {
        b.markCells.push_back(k);
        b.deferredMarks = 1;
    } catch (...) {
        // memory short: the neighbours' marks are lost, the cell's is not
        gCutGridBinding.attributes[k] |= kAttrPaintMark;
    }
}

void PrepareInterferenceChecks(int rapidMove) {
    const RunState& run = gRunState;
    const CutPositionParams& p = gCutPositionParams;
    InterferenceCheckContext& c = gInterferenceCheckContext;
    c.rapidCheck = (run.rapidCheckMode == 1 || run.rapidCheckMode == 2) && rapidMove;
    c.chipCheckMode = run.chipCheckMode;
    c.fluteLengthCheckMode = run.fluteLengthCheckMode;
    c.holderCheckMode = run.holderCheckMode;
    c.optimizing = run.optimizing;
    c.tipZ = p.position[2];
    c.cornerZ = p.cornerZ;
    c.fluteLimitZ = p.fluteLimitZ;
    c.toolPosition[0] = gToolPosition.x;
    c.toolPosition[1] = gToolPosition.y;
    c.toolPosition[2] = gToolPosition.z;
}

void RecordInterferenceExtremes(double rSq, double height, double tipZ) {
    gInterferenceExtremes.interferenceTool = gActiveTool.toolNumber;
    const double position[3] = {gToolPosition.x, gToolPosition.y, gToolPosition.z};
    WidenExtremes(gInterferenceDistances, rSq, height, tipZ, position);
}

void RecordFailureAtToolPosition(int tool, int cutKind) {
    gInterferenceExtremes.interferenceTool = tool;
    gInterferenceExtremes.cutKind = cutKind;
    double* at = gInterferenceDistances.interferencePosition;
    at[0] = gToolPosition.x, at[1] = gToolPosition.y, at[2] = gToolPosition.z;
}

void RecordBandInterference(CutBandResults& b, double rSq, double height, double tipZ) {
    b.extremes.interferenceTool = gActiveTool.toolNumber;
    WidenExtremes(b.extremes, rSq, height, tipZ, tChecks->toolPosition);
    b.recorded = 1;
}

void CheckCutCellInterference(CutBandResults& b, int k, double rSq, float old, float h) {
    const InterferenceCheckContext& c = *tChecks;
    const ToolEnvelope& e = gToolEnvelope;

    if (rSq <= e.neckLimitSq) {
        if (c.rapidCheck) {
            // The run controller raises the rapid alarm from the move.
            MarkCellAndNeighbours(b, k);
            Record(b, rSq, h);
        } else if (c.chipCheckMode > 0 && e.chipLimitSq > 0.0) {
            if (c.chipCheckMode == 1) {
                const double need = double(gActiveTool.tool.diameter) / 2.0 - std::sqrt(rSq);
                b.required.requiredTipWidth = std::max(b.required.requiredTipWidth, need);
                b.requiredTouched = 1;
            } else if (rSq < e.chipLimitSq) {
                MarkCellAndNeighbours(b, k);
                b.flags.chipHit = 1;
                Record(b, rSq, h);
            }
        }
        if (c.fluteLengthCheckMode == 1) {
            b.required.requiredFlute = std::max(b.required.requiredFlute, double(old) - c.tipZ);
            b.requiredTouched = 1;
        } else if (c.fluteLengthCheckMode >= 2 && old > c.fluteLimitZ) {
            MarkCellAndNeighbours(b, k);
            b.flags.fluteHit = 1;
            Record(b, rSq, h);
        }
        return;
    }

    // Beyond the neck: the holder, arbor or attachment cut the cell.
    if (c.holderCheckMode == 2) {
        gCutGridBinding.attributes[k] |= kAttrPaintMark;
        return;
    }
    if (c.holderCheckMode < 3) return;
    MarkCellAndNeighbours(b, k);
    if (rSq <= e.holderLimitSq)
        b.flags.holderHit = 1;
    else if (rSq <= e.arborLimitSq)
        b.flags.arborHit = 1;
    else
        b.flags.attachmentHit = 1;
    Record(b, rSq, h);
}

int TestClearanceAt(CutBandResults& b, double rSq, double distance, float old) {
    const InterferenceCheckContext& c = *tChecks;
    const ToolEnvelope& e = gToolEnvelope;
    const double m = distance - gClearanceMargins.cutterMargin;
    const double mSq = m > 0.0 ? m * m : 0.0;
    if (!(mSq <= e.neckLimitSq)) return 0;
    const float f = ToolEnvelopeHeightSq(c.tipZ, c.cornerZ, mSq);
    // Decided per cell: a clear cell after an inside one records nothing, so
    // the band's code is that of its last inside cell and the bands merge in
    // band order to the code of the walk's last inside cell.
    int code = 0;
    if (old > f)
        code = 1;
    else if (c.optimizing && double(old) > double(f) - kNearClearance)
        code = 2;
    if (code != 0) {
        b.flags.clearanceCode = code;
        Record(b, rSq, f);
    }
    return 1;
}

float UpdateHolderRequirementAt(CutBandResults& b, int holderZone, double rSq, double r, float old,
                                float h) {
    const ActiveTool& at = gActiveTool;
    if (holderZone) {
        if (at.length.kind < 2) return h;
        return HolderZoneRequirement(b, rSq, r, old, h);
    }
    if (!at.arbor.defined) return h;
    RequiredToolDimensions& q = b.required;
    const float h1 = float(float(q.requiredProtrusion - gToolEnvelope.arborStepHeight[1]) + h);
    if (h1 < old)
        q.requiredProtrusion = std::max(q.requiredProtrusion,
                                        double(old) - double(h) + gToolEnvelope.arborStepHeight[1]);
    b.requiredTouched = 1;
    return h1;
}

void UseInterferenceCheckContext(const InterferenceCheckContext* context) {
    tChecks = context ? context : &gInterferenceCheckContext;
}

void ResetInterferenceChecks() {
    gInterferenceCheckContext = InterferenceCheckContext{};
}
