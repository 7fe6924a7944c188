// The three height queries over the workpiece grid. They only read the grid,
// the work offset, the active tool with its envelope and margins, and the run
// state. Heights are carried in double throughout: a start value as far down
// as kNoHeightFound would otherwise keep only whole millimetres once a point
// lifts the tool from it.
#include "engine/height_queries.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/active_tool.h"
#include "engine/height_maxima.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "workpiece/nc_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

constexpr int kFirstPathDisplayMode = 4; // run modes 4 and 5 only draw the path
constexpr int kArbor3 = 2;               // ArborRecord kind of "ARBOR3"
// Upper bound of the samples along one move: keeps a move pitch that is tiny
// against the move from turning into an endless query.
constexpr double kMaxSamples = 100000000.0;

// Grid points first..last of one axis inside [lo, hi]. 0 when no grid point
// lies in it; otherwise 1 with the range clamped to the grid.
int AxisRange(double lo, double hi, double pitch, int count, int last, int& first, int& lastOut) {
    const double f = std::ceil(lo / pitch);
    const double l = std::floor(hi / pitch);
    if (!(f < double(count)) || !(l >= 0.0)) return 0; // also a NaN
    const double fc = std::max(f, 0.0);
    const double lc = std::min(l, double(last));
    if (fc > lc) return 0;
    first = int(fc);
    lastOut = int(lc);
    return 1;
}

struct GridRect {
    int col0 = 0, col1 = -1, row0 = 0, row1 = -1;
};

// The grid points of the grid-relative rectangle [x0, x1] x [y0, y1].
int RectRange(double x0, double x1, double y0, double y1, GridRect& r) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    if (!(g.pitch > 0.0) || g.heights == nullptr || g.gridCoords == nullptr) return 0;
    return AxisRange(x0, x1, g.pitch, g.nx, g.lastCol, r.col0, r.col1) &&
           AxisRange(y0, y1, g.pitch, g.ny, g.lastRow, r.row0, r.row1);
}

double OffsetAt(int slot) {
    const Vec3& o = gTotalWorkOffset;
    return slot == 0 ? o.x : (slot == 1 ? o.y : o.z);
}

double OffsetX() {
    return OffsetAt(gControllerSettings.axisAssignment.programXSlot);
}
double OffsetY() {
    return OffsetAt(gControllerSettings.axisAssignment.programYSlot);
}
double OffsetToolAxis() {
    return OffsetAt(gControllerSettings.axisAssignment.programZSlot);
}

// 1 when the height maxima of the run's grid answer for the cells: only in
// a run, where nothing but the cutter changes the heights.
bool UseHeightMaxima() {
    const WorkpieceGrid& g = gWorkpieceGrid;
    return gRunState.runMode > 0 && HeightMaximaTrack(g.heights, g.nx, g.ny);
}

float HeightAt(int col, int row) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    assert(col >= 0 && col <= g.lastCol && row >= 0 && row <= g.lastRow);
    return g.heights[size_t(row) * size_t(g.nx) + size_t(col)];
}

// The holder zone as the contact query sees it: cones that start at the
// pitch-widened radii, so that the answer agrees with the required holder
// dimensions. Height above the tip at distance r (rSq = r * r).
double HolderRise(double r, double rSq) {
    const ToolEnvelope& e = gToolEnvelope;
    const ToolLengthRecord& length = gActiveTool.length;
    const double v2 = length.values[1];
    if (length.kind == 3 || length.kind == 13) {
        if (rSq <= e.holderSplitSq) {
            if (rSq <= e.pitchCutterSq) return v2;
            return v2 + (r - e.pitchCutterRadius) * e.holderSlope1;
        }
        const double v23 = double(length.values[1] + length.values[2]); // a float sum
        if (rSq <= e.pitchSplitSq) return v23;
        return v23 + (r - e.pitchSplitRadius) * e.holderSlope;
    }
    if (rSq <= e.pitchCutterSq) return v2;
    return v2 + (r - e.pitchCutterRadius) * e.holderSlope;
}

// Height above the tip of the square attachment over the offsets dx, dy from
// the axis; 0 when no step covers the point (it is passed over). A step
// reaches down to its bottom, the top of the step inside it, as the cutter
// has it: the query must not pass over material the cutter would hit.
int AttachmentRise(double dx, double dy, double& rise) {
    const ToolEnvelope& e = gToolEnvelope;
    const double ax = std::fabs(dx), ay = std::fabs(dy);
    if (ax > e.attachOuterRadius || ay > e.attachOuterRadius) return 0;
    const int steps = std::clamp(int(gActiveTool.attachment.stepCount), 0, kAttachStepSlots - 1);
    for (int k = 1; k <= steps; ++k) {
        if (ax <= e.attachStepRadius[k] && ay <= e.attachStepRadius[k]) {
            rise = e.attachStepHeight[k - 1];
            return 1;
        }
    }
    return 0;
}

// The envelope above the tip at the margin-reduced distance r from the axis
// (dx, dy unreduced, for the square attachment). 0 when the point is passed
// over.
int EnvelopeRise(double r, double dx, double dy, double& rise) {
    const ToolEnvelope& e = gToolEnvelope;
    const double rSq = r * r;
    // Tip, corner and neck as the cutters have them; the envelope is evaluated
    // with the tip at 0 so that its float result keeps full precision.
    if (rSq <= e.tipLimitSq || rSq <= e.cornerLimitSq || rSq <= e.neckLimitSq) {
        rise = ToolEnvelopeHeight(0.0, e.cornerCentreHeight, r, rSq);
        return 1;
    }
    if (rSq <= e.holderLimitSq) {
        rise = HolderRise(r, rSq);
        return 1;
    }
    if (gActiveTool.arbor.defined && rSq <= e.arborLimitSq) {
        rise = ToolEnvelopeHeight(0.0, e.cornerCentreHeight, r, rSq);
        return 1;
    }
    if (!e.attachmentActive) return 0;
    return AttachmentRise(dx, dy, rise);
}

// One half-row of the contact query: the columns from col towards end (step
// +1 or -1), outward from the tool axis. z is raised where a point stands
// above the envelope.
void ContactHalfRow(double x, double y, int row, int col, int end, int step, double& z,
                    bool maxima) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    const ToolEnvelope& e = gToolEnvelope;
    const double margin = gClearanceMargins.cutterMargin;
    const int holderMode = gRunState.holderCheckMode;
    const double dy = y - g.gridCoords[row];
    const int blockStart = step > 0 ? 0 : kMaximaTile - 1; // where the walk enters a block
    double threshold = z;
    for (; step > 0 ? col <= end : col >= end; col += step) {
        // A whole block no higher than the threshold passes over at once, as
        // its points would one by one.
        if (maxima && col % kMaximaTile == blockStart) {
            const int last = col + step * (kMaximaTile - 1);
            if ((step > 0 ? last <= end : last >= end) &&
                double(MaxHeightOfRowBlock(row, col / kMaximaTile)) <= threshold) {
                col = last;
                continue;
            }
        }
        const double h = HeightAt(col, row);
        if (h <= threshold) continue;
        const double dx = x - g.gridCoords[col];
        const double r = std::max(0.0, std::sqrt(dx * dx + dy * dy) - margin);
        const double rSq = r * r;
        if (holderMode == 0 ? rSq > e.neckLimitSq : (rSq > e.arborLimitSq && !e.attachmentActive))
            return; // beyond the stop radius; the rest of the half-row is farther
        double rise = 0.0;
        if (!EnvelopeRise(r, dx, dy, rise)) continue;
        const double envelope = z + rise;
        threshold = envelope;
        if (h > envelope) z += h - envelope;
    }
}

} // namespace

double ToolReachRadius() {
    const ToolEnvelope& e = gToolEnvelope;
    const ArborRecord& arbor = gActiveTool.arbor;
    const double widest = std::max(e.widenedCutterRadius, e.holderRadius);
    if (gRunState.holderCheckMode == 0) return widest;
    if (e.attachmentActive) return e.attachOuterRadius;
    if (!arbor.defined) return widest;
    const int count = std::clamp(int(arbor.count), 0, kArborStepSlots - 2);
    if (arbor.kind == kArbor3 && count >= 1 && arbor.taperFlags[count - 1] != 0)
        return e.arborStepRadius[count + 1];
    return e.arborStepRadius[count];
}

int FindRapidCollisionPoint(const std::array<double, 3>& start, const std::array<double, 3>& end,
                            double z, std::array<double, 2>& out) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    // 1. Only on a defined workpiece and outside the path displays.
    if (g.surfaceState == 0 || gRunState.runMode >= kFirstPathDisplayMode) return 0;
    // 2. The tip height in workpiece coordinates.
    const double limit = z + OffsetToolAxis() - double(gActiveTool.lengthShift);
    // 3. The move's rectangle, grid-relative, without the tool radius.
    const double offX = OffsetX(), offY = OffsetY();
    const double sx = start[0] + offX - g.origin.x, ex = end[0] + offX - g.origin.x;
    const double sy = start[1] + offY - g.origin.y, ey = end[1] + offY - g.origin.y;
    GridRect rect;
    if (!RectRange(std::min(sx, ex), std::max(sx, ex), std::min(sy, ey), std::max(sy, ey), rect))
        return 0;
    // 4. The first point above the tip, row by row.
    for (int row = rect.row0; row <= rect.row1; ++row) {
        for (int col = rect.col0; col <= rect.col1; ++col) {
            if (double(HeightAt(col, row)) > limit) {
                out[0] = g.gridCoords[col] + g.origin.x - offX;
                out[1] = g.gridCoords[row] + g.origin.y - offY;
                return 1;
            }
        }
    }
    return 0;
}

float ToolContactHeight(const std::array<double, 3>& p) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    const double x = p[0], y = p[1];
    double z = p[2];
    // 1. The reach square.
    const double reach = ToolReachRadius();
    GridRect rect;
    if (!RectRange(x - reach, x + reach, y - reach, y + reach, rect)) return float(z);
    // 2. The halves of each row run outward from the column of the axis.
    const double centre = std::trunc(x / g.pitch);
    const bool hasLeft = centre >= 0.0;
    const bool hasRight = centre + 1.0 <= double(g.lastCol);
    const int leftStart = hasLeft ? int(std::min(centre, double(g.lastCol))) : 0;
    const int rightStart = hasRight ? int(std::max(centre + 1.0, 0.0)) : 0;
    const bool maxima = UseHeightMaxima();
    for (int row = rect.row0; row <= rect.row1; ++row) {
        if (hasLeft) ContactHalfRow(x, y, row, leftStart, rect.col0, -1, z, maxima);
        if (hasRight) ContactHalfRow(x, y, row, rightStart, rect.col1, +1, z, maxima);
    }
    return float(z);
}

float MaxHeightAlongMove(const std::array<double, 3>& start, const std::array<double, 3>& end) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    // 1. Grid-relative X and Y of both ends.
    const double offX = OffsetX(), offY = OffsetY();
    const double sx = start[0] + offX - g.origin.x, ex = end[0] + offX - g.origin.x;
    const double sy = start[1] + offY - g.origin.y, ey = end[1] + offY - g.origin.y;
    const double higherEnd = std::max(start[2], end[2]);

    // 2. Moves along X or Y (and along the tool axis alone): contact heights
    // one move pitch apart, both ends included.
    if (start[0] == end[0] || start[1] == end[1]) {
        const double length = std::hypot(ex - sx, ey - sy);
        const double pitch = gIniSettings.movePitch;
        double steps = pitch > 0.0 ? std::ceil(length / pitch) : 1.0;
        if (!(steps >= 1.0)) steps = 1.0;
        steps = std::min(steps, kMaxSamples);
        const long n = long(steps);
        const bool maxima = UseHeightMaxima();
        const double reach = ToolReachRadius();
        double m = kNoHeightFound;
        for (long i = 0; i <= n; ++i) {
            std::array<double, 3> q{sx, sy, m};
            if (i == n) {
                q[0] = ex;
                q[1] = ey;
            } else if (i > 0) {
                q[0] = sx + double(i) * (ex - sx) / double(n);
                q[1] = sy + double(i) * (ey - sy) / double(n);
            }
            // Nothing in reach above m: the contact query would pass over
            // every point and answer m.
            GridRect rect;
            if (maxima && RectRange(q[0] - reach, q[0] + reach, q[1] - reach, q[1] + reach, rect) &&
                double(MaxHeightInRect(rect.col0, rect.col1, rect.row0, rect.row1, 1)) <= m)
                continue;
            m = std::max(m, double(ToolContactHeight(q)));
        }
        if (m == kNoHeightFound) return float(higherEnd);
        return float(m);
    }

    // 3. Any other move: the highest grid height in its widened rectangle.
    const double reach = ToolReachRadius();
    GridRect rect;
    if (!RectRange(std::min(sx, ex) - reach, std::max(sx, ex) + reach, std::min(sy, ey) - reach,
                   std::max(sy, ey) + reach, rect))
        return float(higherEnd);
    double highest = kNoHeightFound;
    if (UseHeightMaxima())
        return float(std::max(
            highest, double(MaxHeightInRect(rect.col0, rect.col1, rect.row0, rect.row1, 0))));
    for (int row = rect.row0; row <= rect.row1; ++row) {
        for (int col = rect.col0; col <= rect.col1; ++col)
            highest = std::max(highest, double(HeightAt(col, row)));
    }
    return float(highest);
}
