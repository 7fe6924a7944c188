// Evaluation of the tool envelope: the height of the tool body above a point
// at distance r from the tool axis, zone by zone in the order tip, corner,
// neck, holder, arbor. Square roots are taken only where a zone needs r.
#include <cmath>

#include "engine/active_tool.h"

namespace {

constexpr double kOvalTipSlope = -1.0;

double RootOfPositive(double x) {
    return x > 0.0 ? std::sqrt(x) : 0.0;
}

// The rise across part of a sloped step; a step of no width adds nothing.
double StepRise(double rise, double along, double width) {
    return width > 0.0 ? rise * along / width : 0.0;
}

} // namespace

float ToolEnvelopeHeight(double z, double c, double r, double rSq) {
    const ToolEnvelope& e = gToolEnvelope;
    const ActiveTool& at = gActiveTool;

    // Tip: flat, cone with an optional flat, or the oval's ellipse.
    if (rSq <= e.tipLimitSq) {
        if (e.tipSlope == 0.0) return float(z);
        if (e.tipSlope == kOvalTipSlope) {
            if (rSq >= e.ovalASq) return float(z + e.ovalB);
            return float(z + (1.0 - std::sqrt(1.0 - rSq / e.ovalASq)) * e.ovalB);
        }
        if (e.tipFlatRadius == 0.0) return float(z + e.tipSlope * r);
        if (rSq > e.tipFlatRadiusSq) return float(z + e.tipSlope * (r - e.tipFlatRadius));
        return float(z);
    }

    // Corner: sphere on the axis, concave quarter circle, or torus.
    if (rSq <= e.cornerLimitSq) {
        const double rc = e.cornerArcRadius;
        if (e.cornerCentreRadius == 0.0) {
            if (rSq >= e.cornerArcRadiusSq) return float(c);
            return float(c - std::sqrt(e.cornerArcRadiusSq - rSq));
        }
        if (at.tool.cornerRadius <= 0.0f) {
            const double u = e.cornerCentreRadius + rc - r;
            if (u >= rc) return float(c - rc);
            return float(c - rc + RootOfPositive(e.cornerArcRadiusSq - u * u));
        }
        const double u = r - e.cornerCentreRadius;
        if (u >= rc) return float(c);
        return float(c - RootOfPositive(e.cornerArcRadiusSq - u * u));
    }

    // Neck cone.
    if (rSq <= e.neckLimitSq) return float(z + e.neckOffset + e.neckSlope * r);

    // Holder: one cone from value 2, or two for "LENGTH3".
    const float* v = at.length.values;
    if (rSq <= e.holderLimitSq) {
        const int kind = at.length.kind;
        if (kind == 3 || kind == 13) {
            if (rSq <= e.holderSplitSq)
                return float(z + v[1] + (r - e.neckRadius) * e.holderSlope1);
            return float(z + v[1] + v[2] + (r - e.holderSplitRadius) * e.holderSlope);
        }
        return float(z + v[1] + (r - e.neckRadius) * e.holderSlope);
    }

    // Beyond the body the neck line goes on.
    const ArborRecord& arbor = at.arbor;
    if (!arbor.defined || rSq > e.arborLimitSq) return float(z + e.neckOffset + e.neckSlope * r);

    // Arbor steps stacked from its base.
    const double* h = e.arborStepHeight;
    const double* s = e.arborStepRadius;
    if (arbor.kind == 2) {
        for (int k = 1; k <= arbor.count + 1; ++k) {
            if (rSq > e.arborStepSq[k]) continue;
            if (k == 1) return float(z + h[1]);
            if (arbor.taperFlags[k - 2] == 0) return float(z + h[k]);
            return float(z + h[k - 1] + StepRise(h[k] - h[k - 1], r - s[k - 1], s[k] - s[k - 1]));
        }
    } else {
        if (arbor.kind == 1 && rSq <= e.arborStepSq[0]) return float(z + h[1]);
        for (int k = 1; k <= arbor.count; ++k) {
            if (rSq > e.arborStepSq[k]) continue;
            double height = z + h[k];
            if (arbor.kind == 1) height += StepRise(h[k + 1] - h[k], r - s[k - 1], s[k] - s[k - 1]);
            return float(height);
        }
    }
    // Not reached: the outer step holds every point within arborLimitSq.
    return float(z + e.neckOffset + e.neckSlope * r);
}

float ToolEnvelopeHeightSq(double z, double c, double rSq) {
    // A flat tip and a sphere on the axis have no use for r itself.
    const ToolEnvelope& e = gToolEnvelope;
    if (rSq <= e.tipLimitSq) {
        if (e.tipSlope == 0.0) return float(z);
    } else if (rSq <= e.cornerLimitSq && e.cornerCentreRadius == 0.0) {
        if (rSq >= e.cornerArcRadiusSq) return float(c);
        return float(c - std::sqrt(e.cornerArcRadiusSq - rSq));
    }
    return ToolEnvelopeHeight(z, c, std::sqrt(rSq), rSq);
}
