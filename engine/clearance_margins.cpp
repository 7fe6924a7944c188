// Clearance margins of the active tool: how far the cutter and the holder are
// widened for the clearance test, and the radii widened by the grid pitch for
// the required tool dimensions.
#include <cmath>

#include "engine/active_tool.h"
#include "settings/ini_settings.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

double Square(double x) {
    return x * x;
}

// A radius widened so that a circle of it covers every cell the radius
// touches: the diagonal reach of one more pitch.
double PitchMargin(double radius, double pitch) {
    return std::sqrt(Square(radius + pitch) + pitch * pitch / 4.0) - radius;
}

} // namespace

void ComputeClearanceMargins() {
    ToolEnvelope& e = gToolEnvelope;
    ClearanceMargins& m = gClearanceMargins;
    const double p = gWorkpieceGrid.pitch;
    const int kind = gActiveTool.length.kind;

    // The margins by run and "TOOL CLEARANCE".
    if (gRunState.fastRun) {
        m.cutterMargin = m.holderMargin = 0.0;
    } else if (gRunState.optimizing || gIniSettings.toolClearanceMode == 1) {
        m.cutterMargin = PitchMargin(e.neckRadius, p);
        if (kind > 10) m.holderMargin = PitchMargin(e.holderRadius, p);
    } else if (gIniSettings.toolClearanceMode == 2) {
        m.cutterMargin = m.holderMargin = gIniSettings.toolClearance;
    } else {
        m.cutterMargin = m.holderMargin = 0.0;
    }

    // The widened radii.
    e.widenedCutterRadius = e.neckRadius + m.cutterMargin;
    if (kind > 10) e.widenedHolderRadius = e.holderRadius + m.holderMargin;

    // Radii widened by the pitch for the required dimensions.
    if (kind <= 0) return;
    const double q = gWorkpieceGrid.cellArea / 4.0;
    const bool plain = gIniSettings.lengthType == 3 || gIniSettings.lengthType == 4;
    auto widen = [&](double x) { return plain ? x : std::sqrt(Square(x + p) + q); };
    e.pitchCutterRadius = widen(e.neckRadius);
    e.pitchCutterMargin = e.pitchCutterRadius - e.neckRadius;
    bool holderWidened = true;
    switch (kind) {
    case 1:
        e.pitchSplitRadius = e.pitchHolderRadius = e.pitchCutterRadius;
        e.pitchSplitMargin = e.pitchHolderMargin = e.pitchCutterMargin;
        break;
    case 2:
    case 12:
        e.pitchHolderRadius = widen(e.holderRadius);
        e.pitchHolderMargin = e.pitchHolderRadius - e.holderRadius;
        e.pitchSplitRadius = e.pitchCutterRadius;
        e.pitchSplitMargin = e.pitchCutterMargin;
        break;
    case 3:
    case 13:
        e.pitchSplitRadius = widen(e.holderSplitRadius);
        e.pitchSplitMargin = e.pitchSplitRadius - e.holderSplitRadius;
        e.pitchHolderRadius = widen(e.holderRadius);
        e.pitchHolderMargin = e.pitchHolderRadius - e.holderRadius;
        break;
    default:
        holderWidened = false; // split and holder values keep theirs
        break;
    }
    e.pitchCutterSq = Square(e.pitchCutterRadius);
    e.pitchSplitSq = Square(e.pitchSplitRadius);
    e.pitchHolderSq = Square(e.pitchHolderRadius);
    // The arbor's innermost step starts at the widened holder.
    if (gActiveTool.arbor.defined && holderWidened) {
        e.arborStepRadius[0] = e.pitchHolderRadius;
        e.arborStepSq[0] = e.pitchHolderSq;
    }
}

float ClearanceDiameter(float d) {
    if (gIniSettings.arborClearanceMode == 2) return float(d + 2.0 * gIniSettings.arborClearance);
    if (gIniSettings.arborClearanceMode == 1) {
        const double p = gWorkpieceGrid.pitch;
        return float(2.0 * std::sqrt(Square(d / 2.0 + p) + Square(p / 2.0)));
    }
    return d;
}
