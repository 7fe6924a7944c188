// The tool's drawing outline and tool-top pen: the side profile of the active
// tool built from its records and the true shape of its envelope, once per
// activation, and the rings of 36 points about the axis made from it.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <new>

#include "display/colour_resources.h"
#include "display/tool_drawing.h"
#include "engine/active_tool.h"
#include "engine/display_tool_services.h"
#include "workpiece/display_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

ToolOutline gToolOutline;

namespace {

constexpr double kDegreesToRadians = 0.0174532925199433;
// Height of the top of a tool without length data: this many radii.
constexpr double kBareToolTopRadii = 6.0;
// Segment counts by the whole grid pitches a zone spans.
constexpr int kCornerSegmentsMin = 5, kCornerSegmentsMax = 10;
constexpr int kOvalSegmentsMin = 4, kOvalSegmentsMax = 6;
constexpr int kOvalCornerSegmentsMin = 2, kOvalCornerSegmentsMax = 4;
// The radius-mill arc: 11 points 0.2 corner radii apart.
constexpr int kRadiusMillArcPoints = 11;

// The whole grid pitches in span, clamped to lo..hi.
int SegmentsFor(double span, int lo, int hi) {
    const double pitch = gWorkpieceGrid.pitch;
    if (!(pitch > 0.0)) return hi;
    const double whole = span / pitch;
    if (!(whole < hi)) return hi;
    return std::clamp(int(whole), lo, hi);
}

double RootOfNonNegative(double x) {
    return std::sqrt(std::max(0.0, x));
}

// The profile as it is built: n points so far.
struct ProfileBuilder {
    ToolOutline& o;
    int n = 0;
    void Add(double radius, double height) {
        assert(n < kToolProfileCapacity);
        if (n >= kToolProfileCapacity) return;
        o.profileRadius[size_t(n)] = radius;
        o.profileHeight[size_t(n)] = height;
        ++n;
    }
    double LastRadius() const { return o.profileRadius[size_t(n - 1)]; }
    double LastHeight() const { return o.profileHeight[size_t(n - 1)]; }
};

// The corner zone of every type but the oval and the radius mill.
void AddCorner(ProfileBuilder& p, const ToolRecord& tool, const ToolEnvelope& e) {
    if (!(e.cornerLimitRadius > e.tipLimitRadius)) return;
    const double span = e.cornerLimitRadius - e.tipLimitRadius;
    const int m = SegmentsFor(span, kCornerSegmentsMin, kCornerSegmentsMax);
    const double rc = e.cornerArcRadius, rcSq = rc * rc;
    for (int k = tool.cornerRadius >= 0.0f ? 1 : 0; k <= m; ++k) {
        const double rho = k == m ? e.cornerLimitRadius : e.tipLimitRadius + k * span / m;
        double h = 0.0;
        if (e.cornerCentreRadius == 0.0) {
            h = rho < rc ? e.cornerCentreHeight - RootOfNonNegative(rcSq - rho * rho)
                         : e.cornerCentreHeight;
        } else if (tool.cornerRadius <= 0.0f) {
            const double d = e.cornerCentreRadius + rc - rho;
            h = d < rc ? e.cornerCentreHeight - rc + RootOfNonNegative(rcSq - d * d)
                       : e.cornerCentreHeight - rc;
        } else {
            const double d = rho - e.cornerCentreRadius;
            h = d < rc ? e.cornerCentreHeight - RootOfNonNegative(rcSq - d * d)
                       : e.cornerCentreHeight;
        }
        p.Add(rho, h);
    }
}

// The ellipse of an oval tip and, when it is wider than the tool, the
// corner up to the rim.
void AddOval(ProfileBuilder& p, const ToolRecord& tool, const ToolEnvelope& e) {
    const double a = e.ovalA, b = e.ovalB;
    const int m = SegmentsFor(e.tipLimitRadius, kOvalSegmentsMin, kOvalSegmentsMax);
    for (int k = 1; k <= m; ++k) {
        const double rho = k == m ? e.tipLimitRadius : k * e.tipLimitRadius / m;
        const double h = rho < a ? (1.0 - RootOfNonNegative(1.0 - rho * rho / (a * a))) * b : b;
        p.Add(rho, h);
    }
    const double rim = tool.diameter / 2.0;
    if (!(a > rim)) return;
    const double span = rim - e.tipLimitRadius;
    const int mc = SegmentsFor(span, kOvalCornerSegmentsMin, kOvalCornerSegmentsMax);
    const double c = e.cornerArcRadius;
    for (int k = 1; k <= mc; ++k) {
        if (k == mc) {
            p.Add(e.cornerLimitRadius, e.cornerCentreHeight);
            break;
        }
        const double rho = e.tipLimitRadius + k * span / mc;
        const double d = rho - e.cornerCentreRadius;
        p.Add(rho, e.cornerCentreHeight - RootOfNonNegative(c * c - d * d));
    }
}

// The arc of a radius mill's face outside its flat centre.
void AddRadiusMillArc(ProfileBuilder& p, const ToolRecord& tool, const ToolEnvelope& e) {
    const double c = tool.cornerRadius, inner = tool.cornerOffset;
    for (int i = 0; i < kRadiusMillArcPoints; ++i) {
        const double rho = tool.diameter / 2.0 - 2.0 * c + 0.2 * c * i;
        if (rho <= inner) continue;
        double h = e.cornerCentreHeight;
        if (i != 0 && i != kRadiusMillArcPoints - 1 && c != 0.0) {
            const double q = (c - 0.2 * c * i) / c;
            h = (1.0 - RootOfNonNegative(1.0 - q * q)) * e.cornerCentreHeight;
        }
        p.Add(rho, h);
    }
}

// The holder above the flutes, by the length kind.
void AddHolder(ProfileBuilder& p, const ToolLengthRecord& length, const ToolEnvelope& e,
               double fluteLength) {
    const int kind = length.kind;
    const double lu = length.values[1], lt = length.values[2], rs = length.values[5] / 2.0;
    if (!(e.holderRadius > e.neckRadius) && kind < 2) return;
    p.Add(e.neckRadius, lu);
    p.o.cuttingPointCount = p.n - 1;
    switch (kind) {
    case 2:
        p.Add(rs, lu + lt);
        break;
    case 12:
        p.Add(rs, lu + lt);
        if (lu + lt < fluteLength) p.Add(rs, fluteLength);
        break;
    case 3:
    case 13:
        p.Add(e.holderSplitRadius, lu + lt);
        p.Add(rs, (rs - e.holderSplitRadius) * e.holderSlope + lu + lt);
        if (kind == 13 && lu + e.holderTaperTop < fluteLength) p.Add(rs, fluteLength);
        break;
    default:
        break;
    }
    if (kind == 12 || kind == 13) p.o.cuttingPointCount = p.n;
}

// The top of the tool and the arbor's steps.
void AddTopAndArbor(ProfileBuilder& p, const ArborRecord& arbor, const ToolLengthRecord& length,
                    const ToolEnvelope& e) {
    const double last = p.LastRadius();
    if (!arbor.defined) {
        if (length.kind == 0)
            p.Add(last, kBareToolTopRadii * last);
        else if (p.LastHeight() < length.values[0])
            p.Add(last, length.values[0]);
        p.o.toolPointCount = p.n;
        return;
    }
    // Heights of the step boundaries: the protrusion, then each step's length added.
    const int count = std::clamp(int(arbor.count), 0, kArborMaxSteps);
    double h[kArborMaxSteps + 1] = {};
    h[0] = e.arborStepHeight[1];
    for (int i = 0; i < count; ++i)
        h[i + 1] = h[i] + arbor.lengths[i];
    p.Add(last, h[0]);
    p.o.toolPointCount = p.n;
    const float* d = arbor.diameters;
    switch (arbor.kind) {
    case 0: // stepped cylinders
        for (int i = 0; i < count; ++i)
            if (d[i] > 0.0f) {
                p.Add(d[i] / 2.0, h[i]);
                p.Add(d[i] / 2.0, h[i + 1]);
            }
        break;
    case 1: // straight lines between the steps
        for (int i = 0; i < count; ++i)
            if (d[i] > 0.0f) p.Add(d[i] / 2.0, h[i + 1]);
        break;
    case 2: // steps each flat or tapered, count + 1 diameters
        p.Add(d[0] / 2.0, h[0]);
        for (int i = 0; i < count; ++i) {
            if (!arbor.taperFlags[i]) p.Add(d[i] / 2.0, h[i + 1]);
            p.Add(d[i + 1] / 2.0, h[i + 1]);
        }
        break;
    default:
        break;
    }
}

} // namespace

void RemakeToolTopPen(uint32_t colour) {
    gGdiResources.toolTopPen = MakePen(kPenSolid, 1, colour);
}

void AllocToolOutline() {
    ToolOutline& o = gToolOutline;
    if (gRunState.noDisplay || o.allocated) return;
    try {
        o.profileRadius.assign(kToolProfileCapacity, 0.0);
        o.profileHeight.assign(kToolProfileCapacity, 0.0);
        o.ringX.assign(kToolRingCapacity, 0.0);
        o.ringY.assign(kToolRingCapacity, 0.0);
        o.screenPoints.assign(2 * kToolRingCapacity, 0);
        o.allocated = 1;
    } catch (const std::bad_alloc&) {
        ResetToolOutline();
    }
}

int FreeToolOutline() {
    ResetToolOutline();
    return 1;
}

void ResetToolOutline() {
    gToolOutline = ToolOutline{};
}

void BuildToolOutline(ArborRecord arbor) {
    if (gRunState.noDisplay) return;
    AllocToolOutline();
    ToolOutline& o = gToolOutline;
    if (!o.allocated) return;
    const ToolRecord& tool = gActiveTool.tool;
    const ToolLengthRecord& length = gActiveTool.length;
    const ToolEnvelope& e = gToolEnvelope;
    const int type = tool.type, kind = length.kind;
    const double fluteLength = tool.fluteLength;
    ProfileBuilder p{o};

    // 1-3. The tip centre; the vertical mill's non-cutting centre; the
    // radius mill's face lifted to its inner height.
    p.Add(0.0, 0.0);
    if (type == kToolVertical) p.Add(e.tipLimitRadius - tool.tipWidth, 0.0);
    if (type == kToolRadiusMill) {
        o.profileHeight[0] = tool.cornerRadius2;
        p.Add(tool.cornerOffset, tool.cornerRadius2);
        if (tool.cornerRadius2 > tool.cornerRadius) p.Add(tool.cornerOffset, tool.cornerRadius);
        // 7. Its arc; no neck and no flute top.
        AddRadiusMillArc(p, tool, e);
        o.cuttingPointCount = p.n;
    } else {
        // 4-6. Tip and corner, or the oval.
        if (type != kToolOval) {
            if (e.tipLimitRadius > 0.0) {
                if (e.tipFlatRadius > 0.0) {
                    p.Add(e.tipFlatRadius, 0.0);
                    p.Add(e.tipLimitRadius, (e.tipLimitRadius - e.tipFlatRadius) * e.tipSlope);
                } else {
                    p.Add(e.tipLimitRadius, e.tipLimitRadius * e.tipSlope);
                }
            }
            AddCorner(p, tool, e);
        } else {
            AddOval(p, tool, e);
        }
        // 8-9. The neck and the top of the flutes.
        if (e.neckRadius > e.cornerLimitRadius)
            p.Add(e.neckRadius, e.neckRadius * e.neckSlope + e.neckOffset);
        if (p.LastHeight() < fluteLength) {
            const bool holderKind = kind == 2 || kind == 3 || kind == 12 || kind == 13;
            p.Add(e.neckRadius,
                  holderKind ? std::min(fluteLength, double(length.values[1])) : fluteLength);
        }
        // 10.
        o.cuttingPointCount = p.n;
    }
    // 11-12. Holder, top and arbor.
    AddHolder(p, length, e, fluteLength);
    AddTopAndArbor(p, arbor, length, e);

    // 13. The rings.
    o.profilePointCount = p.n;
    o.ringPointCount = kToolRingPoints * p.n;
    for (int j = 0; j < p.n; ++j)
        for (int k = 0; k < kToolRingPoints; ++k) {
            const double angle = 10.0 * k * kDegreesToRadians;
            const size_t i = size_t(kToolRingPoints * j + k);
            o.ringX[i] = std::cos(angle) * o.profileRadius[size_t(j)];
            o.ringY[i] = std::sin(angle) * o.profileRadius[size_t(j)];
        }
}
