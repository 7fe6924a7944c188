// The active tool: ActivateTool copies one tool of the tool table into
// ActiveTool and derives its envelope zone by zone (tip, corner, neck,
// holder, arbor, attachment); DeriveToolShape; and the few results the
// setting readers read back.
#include "engine/active_tool.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/display_tool_services.h"
#include "geometry/oval_corner.h"
#include "settings/ini_settings.h"
#include "workpiece/display_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

ActiveTool gActiveTool;
uint8_t gPenByte = kPenCodes[0];
ToolEnvelope gToolEnvelope;
ClearanceMargins gClearanceMargins;
InterferenceExtremes gInterferenceExtremes;
int gCommentToolDefined = 0;
int gPluginToolActive = 0;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadiansPerDegree = 0.0174532925199433;
// A tip taper is measured up from the tool face, so it lies in 0..90 degrees.
// A larger value is a point angle (DRILL): the included angle of the cone,
// whose side then rises at (180 - angle) / 2 degrees.
constexpr double kRightAngle = 90.0;
constexpr double kStraightAngle = 180.0;
// A general cutter whose corner radius is this close to its radius is a ball.
constexpr double kBallTolerance = 0.001;
constexpr int kLengthKindMaxWidened = 9; // holder diameters of kinds 2..9 are widened

// tan of an angle in degrees; exactly 1 at exactly 45 degrees.
double TanExact(double degrees) {
    return degrees == 45.0 ? 1.0 : std::tan(degrees * kRadiansPerDegree);
}

double Square(double x) {
    return x * x;
}

double RootOfPositive(double x) {
    return x > 0.0 ? std::sqrt(x) : 0.0;
}

// The rise angle of the tip cone, in degrees.
double TipTaperDegrees(float taperAngle) {
    const double angle = taperAngle;
    if (angle <= kRightAngle) return angle;
    return std::max(0.0, (kStraightAngle - angle) / 2.0);
}

// The mounted attachment of the machine. Without an attachment list
// the copy is cleared (the machine file reader cannot reach it). A mounted
// position or an attachment number outside its table counts as no
// attachment.
void CopyAttachment(ToolEnvelope& env) {
    ActiveTool& at = gActiveTool;
    const MachineSettings& machine = gMachineSettings;
    at.attachment = AttachmentRecord{};
    if (machine.attachmentCount < 1) return;
    const int listed = std::min(machine.attachmentCount, kAttachmentListLimit);
    int record = 0;
    if (machine.mountedAttachment >= 1 && machine.mountedAttachment <= listed)
        record = machine.attachmentNumbers[machine.mountedAttachment - 1];
    else if (machine.mountedAttachment != 0)
        record = -1;
    if (record < 0 || record >= kAttachmentRecordCount) return;
    at.attachment = machine.attachments[record];
    at.attachment.stepCount = std::clamp(at.attachment.stepCount, 0, kAttachmentStepLimit);
    if (at.length.kind == 0) at.attachment.defined = 0;
    if (!at.attachment.defined) return;
    for (int k = 0; k < at.attachment.stepCount; ++k)
        env.attachDrawRadius[k] = at.attachment.stepWidths[k] / 2.0;
    env.attachmentActive = gRunState.holderCheckMode >= 1 ? 1 : 0;
}

int AttachmentsInUse() {
    return gMachineSettings.attachmentCount >= 1 && gActiveTool.attachment.defined;
}

// Holder, arbor and attachment widened for "ARBOR CLEARANCE".
// Returns the holder diameter to use (value 6, widened for kinds 2..9).
double WidenForArborClearance(double pitch) {
    ActiveTool& at = gActiveTool;
    double holderDiameter = at.length.values[5];
    if (!(pitch > 0.0) || gIniSettings.arborClearanceMode == 0) return holderDiameter;
    const int kind = at.length.kind;
    if (kind >= 2 && kind <= kLengthKindMaxWidened)
        holderDiameter = ClearanceDiameter(float(holderDiameter));
    ArborRecord& arbor = at.arbor;
    if (arbor.defined) {
        const int last = arbor.kind == 2 ? arbor.count : arbor.count - 1;
        for (int k = 0; k <= last; ++k)
            arbor.diameters[k] = ClearanceDiameter(arbor.diameters[k]);
    }
    if (AttachmentsInUse() && at.attachment.stepCount >= 1) {
        // A plain widening of each square, not the formula of ClearanceDiameter.
        const double grow =
            gIniSettings.arborClearanceMode == 2 ? 2.0 * gIniSettings.arborClearance : 2.0 * pitch;
        for (int k = 0; k < at.attachment.stepCount; ++k)
            at.attachment.stepWidths[k] = float(at.attachment.stepWidths[k] + grow);
    }
    return holderDiameter;
}

// Tip, corner and neck of every type but the oval.
void BuildCutterZones(ToolEnvelope& env) {
    const ToolRecord& tool = gActiveTool.tool;
    const double radius = tool.diameter / 2.0;
    const double rc = std::fabs(double(tool.cornerRadius));
    const double taperDegrees = TipTaperDegrees(tool.taperAngle);
    const double a = taperDegrees * kRadiansPerDegree;
    const double n = tool.neckTaperAngle * kRadiansPerDegree;
    const double t = TanExact(taperDegrees);
    const double theta = (a + n) / 2.0 + kPi / 4.0;
    const bool anglesZero = tool.taperAngle == 0.0f && tool.neckTaperAngle == 0.0f;

    env.tipFlatRadius = 0.0;
    if (tool.type == kToolGeneral && tool.taperAngle > 0.0f && tool.tipDiameter > 0.0f)
        env.tipFlatRadius = tool.tipDiameter / 2.0;
    const bool ballLike = anglesZero && std::fabs(radius - rc) < kBallTolerance;
    env.tipSlope = t;
    if (n > 0.0) {
        env.neckSlope = 1.0 / TanExact(tool.neckTaperAngle);
        env.neckOffset = (t - env.neckSlope) * radius - env.tipFlatRadius * t;
    }

    // The tip ends where the corner arc touches the tip cone.
    double x;
    if (tool.type == kToolBall || tool.type == kToolTaperBall)
        x = 0.0;
    else if (anglesZero)
        x = radius - rc;
    else
        x = radius - rc * std::cos(a) / std::tan(theta);
    env.cornerCentreRadius = x - rc * std::sin(a);
    if (ballLike) {
        env.cornerCentreRadius = 0.0;
        x = 0.0;
    }
    env.tipLimitRadius = x;
    env.cornerArcRadius = rc;
    if (tool.cornerRadius >= 0.0f)
        env.cornerCentreHeight = (x - env.tipFlatRadius) * t + rc * std::cos(a);
    else
        env.cornerCentreHeight = tool.cornerRadius2; // concave corner

    if (!(n > 0.0)) {
        env.neckSlope = 0.0;
        env.neckOffset = env.cornerCentreHeight;
        env.neckRadius = radius;
        env.cornerLimitRadius = radius;
        return;
    }
    env.cornerLimitRadius = radius + rc * std::sin(n) / std::tan(theta);
    if (tool.shankDiameter > 0.0f)
        env.neckRadius = tool.shankDiameter / 2.0;
    else
        env.neckRadius = radius + (tool.fluteLength - radius * t) * TanExact(tool.neckTaperAngle);
}

// The oval tool. A corner only exists on an oval wider than the tool;
// on one that is not, the ellipse covers the whole radius.
void BuildOvalZones(ToolEnvelope& env) {
    const ToolRecord& tool = gActiveTool.tool;
    const double radius = tool.diameter / 2.0;
    const double a = tool.cornerOffset;
    const double b = tool.cornerRadius2;
    env.ovalA = a;
    env.ovalB = b;
    env.ovalASq = a * a;
    const double q = a == radius ? 0.0 : double(tool.cornerRadius);
    env.cornerArcRadius = q;
    env.tipSlope = -1.0;
    double x = radius;
    if (q != 0.0 && a > radius) x = FindOvalCornerTangent(a, b, q, tool.diameter);
    env.tipLimitRadius = x;
    if (a <= radius) {
        env.cornerCentreRadius = radius;
        env.cornerCentreHeight = env.ovalTangentHeight = b;
    } else {
        env.cornerCentreRadius = radius - q;
        env.ovalTangentHeight = b - b * RootOfPositive(1.0 - x * x / env.ovalASq);
        env.cornerCentreHeight =
            env.ovalTangentHeight + RootOfPositive(q * q - Square(x - (radius - q)));
    }
    env.neckSlope = 0.0;
    env.neckOffset = env.cornerCentreHeight;
    env.neckRadius = env.cornerLimitRadius = radius;
}

// The holder ("LENGTH2", "LENGTH3") above the neck.
void BuildHolderZone(ToolEnvelope& env, double holderDiameter) {
    ActiveTool& at = gActiveTool;
    const float* v = at.length.values;
    const double rh = holderDiameter / 2.0;
    env.arborStepHeight[1] = v[0];
    switch (at.length.kind) {
    case 2:
    case 12:
        if (rh > env.neckRadius) {
            env.holderRadius = rh;
            env.holderSlope = v[2] / (rh - env.neckRadius);
        } else {
            env.holderRadius = env.neckRadius;
            env.holderSlope = 0.0;
        }
        if (at.length.kind == 12) at.tool.fluteLength = std::max(at.tool.fluteLength, v[1] + v[2]);
        break;
    case 3:
    case 13:
        if (rh > env.neckRadius) {
            env.holderRadius = rh;
            if (v[3] == 0.0f) {
                env.holderSlope1 = DBL_MAX; // a vertical first cone
                env.holderSplitRadius = env.neckRadius;
            } else {
                env.holderSlope1 = 1.0 / std::tan(v[3] * kRadiansPerDegree);
                env.holderSplitRadius = env.neckRadius + v[2] / env.holderSlope1;
            }
            if (v[4] == 0.0f) {
                // A vertical second cone never widens: the holder ends at the split.
                env.holderSlope = 0.0;
                env.holderRadius = std::min(env.holderRadius, env.holderSplitRadius);
            } else {
                env.holderSlope = 1.0 / std::tan(v[4] * kRadiansPerDegree);
            }
        } else {
            env.holderRadius = env.holderSplitRadius = env.neckRadius;
            env.holderSlope1 = env.holderSlope = 0.0;
        }
        env.holderTaperTop = v[2] + (env.holderRadius - env.holderSplitRadius) * env.holderSlope;
        env.holderSplitSq = Square(env.holderSplitRadius);
        if (at.length.kind == 13)
            at.tool.fluteLength = std::max(at.tool.fluteLength, float(v[1] + env.holderTaperTop));
        break;
    default:
        env.holderRadius = env.neckRadius;
        break;
    }
    env.holderLimitSq = Square(env.holderRadius);
}

// The arbor steps stacked from the holder's bottom; they never shrink.
void BuildArborZones(ToolEnvelope& env) {
    const ArborRecord& arbor = gActiveTool.arbor;
    if (!arbor.defined) {
        env.arborOuterRadius = env.holderRadius;
        env.arborLimitSq = env.holderLimitSq;
        env.arborTopHeight = gActiveTool.length.values[0];
        return;
    }
    const int count = arbor.count;
    env.arborStepRadius[0] = env.holderRadius;
    for (int k = 1; k <= count; ++k) {
        env.arborStepHeight[k + 1] = env.arborStepHeight[k] + arbor.lengths[k - 1];
        env.arborStepRadius[k] = std::max(arbor.diameters[k - 1] / 2.0, env.arborStepRadius[k - 1]);
    }
    int outer = count;
    if (arbor.kind == 2) {
        outer = count + 1;
        env.arborStepRadius[outer] =
            std::max(arbor.diameters[count] / 2.0, env.arborStepRadius[count]);
    }
    for (int k = 0; k <= outer; ++k)
        env.arborStepSq[k] = Square(env.arborStepRadius[k]);
    env.arborOuterRadius = env.arborStepRadius[outer];
    env.arborLimitSq = Square(env.arborOuterRadius);
    env.arborTopHeight = env.arborStepHeight[count + 1];
}

// The square attachment stacked from the arbor's top.
void BuildAttachmentZones(ToolEnvelope& env) {
    if (!AttachmentsInUse()) return;
    const AttachmentRecord& attachment = gActiveTool.attachment;
    env.attachStepRadius[0] = env.arborOuterRadius;
    env.attachStepHeight[0] = env.arborTopHeight;
    for (int k = 1; k <= attachment.stepCount; ++k) {
        env.attachStepRadius[k] = attachment.stepWidths[k - 1] / 2.0;
        env.attachStepHeight[k] = env.attachStepHeight[k - 1] + attachment.stepLengths[k - 1];
    }
    env.attachOuterRadius = env.attachStepRadius[attachment.stepCount];
}

// Feed limits from the OPT-F table of all classes, else the machine.
void SetFeedLimits() {
    ActiveTool& at = gActiveTool;
    const ToolLimitRecord& limits = at.limits;
    if (limits.tableUsed[0]) {
        const int pairs = std::clamp(limits.pairCount[0], 0, kFeedTablePairs);
        at.minFeed = limits.feeds[0][0];
        at.maxFeed = limits.feeds[0][pairs];
        return;
    }
    const float* feeds = gMachineSettings.maximumFeed;
    at.maxFeed = std::max({feeds[0], feeds[1], feeds[2]});
    at.minFeed = kDefaultMinFeed;
}

// The tool-top pen follows the tool's pen or the tool-top colour.
void UpdateToolTopPen() {
    const int index = gToolTopColourMode == 1 ? int(kColourToolTop) : gActiveTool.penIndex;
    const uint32_t colour = gColourTable.colours[index];
    if (colour == gColourTable.colours[kColourEffectiveToolTop]) return;
    RemakeToolTopPen(colour);
    gColourTable.colours[kColourEffectiveToolTop] = colour;
}

} // namespace

int ActivateTool(int toolNumber, int redraw, double pitch) {
    const ToolTable& table = gToolTable;
    const int t = toolNumber;
    if (t < 0 || size_t(t) >= table.tools.size() || size_t(t) >= table.lengths.size() ||
        size_t(t) >= table.arbors.size() || size_t(t) >= table.limits.size() ||
        size_t(t) >= table.shift.size() || size_t(t) >= table.pen.size())
        return 0;
    ActiveTool& at = gActiveTool;

    // An undefined tool changes only the tool record.
    at.tool = table.tools[t];
    if (!at.tool.defined) return 0;
    ToolEnvelope& env = gToolEnvelope;
    env = ToolEnvelope{};

    // The other records of the tool.
    at.length = table.lengths[t];
    at.arbor = table.arbors[t];
    at.arbor.count = std::clamp(at.arbor.count, 0, kArborMaxSteps);
    at.limits = table.limits[t];

    // Shift and pen. A pen outside 0..kPenMax (slot 0's "none" mark or
    // a bad plug-in value) leaves the pen as it was.
    at.lengthShift = t == 0 && table.shift[0] == kUnsetSlotShift ? 0.0f : table.shift[t];
    const int pen = table.pen[t];
    if (pen >= 0 && pen <= kPenMax) {
        at.penIndex = pen;
        gPenByte = kPenCodes[pen];
    }

    // The attachment, then the widening of the cutting call.
    CopyAttachment(env);
    const double holderDiameter = WidenForArborClearance(pitch);

    // Tip, corner and neck.
    if (at.tool.type == kToolOval)
        BuildOvalZones(env);
    else
        BuildCutterZones(env);

    // Squares and the special limits of two types.
    env.tipFlatRadiusSq = Square(env.tipFlatRadius);
    env.tipLimitSq = Square(env.tipLimitRadius);
    env.cornerLimitSq = Square(env.cornerLimitRadius);
    env.neckLimitSq = Square(env.neckRadius);
    env.cornerArcRadiusSq = Square(env.cornerArcRadius);
    if (at.tool.type == kToolRadiusMill) env.radiusMillLimitSq = Square(at.tool.cornerOffset);
    env.chipLimitSq =
        at.tool.type == kToolVertical ? Square(at.tool.diameter / 2.0 - at.tool.tipWidth) : 0.0;

    // Holder, arbor, margins, attachment.
    BuildHolderZone(env, holderDiameter);
    BuildArborZones(env);
    ComputeClearanceMargins();
    BuildAttachmentZones(env);

    // Feed limits.
    SetFeedLimits();

    // Pen and drawing outline from the true shape.
    if (gIniSettings.toolDisplay && redraw) {
        UpdateToolTopPen();
        BuildToolOutline(table.arbors[t]);
    }

    // A tool of the file replaces a plug-in's.
    if (t > 0) gPluginToolActive = 0;
    return 1;
}

void DeriveToolShape(ToolRecord* t) {
    switch (t->type) {
    case kToolBall:
        t->cornerRadius = t->cornerRadius2 = t->diameter / 2.0f;
        break;
    case kToolBullNose:
        t->cornerOffset = t->diameter / 2.0f - t->cornerRadius;
        t->cornerRadius2 = t->cornerRadius;
        break;
    case kToolTaperBall: {
        const double n = t->neckTaperAngle * kRadiansPerDegree;
        t->diameter =
            float(2.0 * t->cornerRadius * (std::cos(n) + std::sin(n) * std::tan(n) - std::tan(n)));
        t->taperAngle = 0.0f;
        if (t->shankDiameter > 0.0f)
            HolderGeometry(t->diameter, t->cornerRadius, 0.0f, t->neckTaperAngle, t->fluteLength,
                           t->shankDiameter);
        break;
    }
    case kToolRadiusMill:
        t->cornerOffset = float(ToolProfileOffset(t->diameter, t->cornerRadius, t->cornerRadius2));
        break;
    case kToolGeneral:
        if (t->shankDiameter > 0.0f)
            HolderGeometry(t->diameter, t->cornerRadius, t->taperAngle, t->neckTaperAngle,
                           t->fluteLength, t->shankDiameter);
        break;
    default:
        break;
    }
}

void SetActiveToolNumber(int toolNumber) {
    gActiveTool.toolNumber = toolNumber;
}

int ActiveToolNumber() {
    return gActiveTool.toolNumber;
}

double ActiveCornerCentreHeight() {
    return gToolEnvelope.cornerCentreHeight;
}

double ActiveArborTopHeight() {
    return gToolEnvelope.arborTopHeight;
}

void ClearInterferenceTool() {
    gInterferenceExtremes.interferenceTool = -1;
}

void ClearCommentToolDefined() {
    gCommentToolDefined = 0;
}

void ResetActiveTool() {
    gActiveTool = ActiveTool{};
    gPenByte = kPenCodes[0];
    gToolEnvelope = ToolEnvelope{};
    gClearanceMargins = ClearanceMargins{};
    gInterferenceExtremes = InterferenceExtremes{};
    gCommentToolDefined = 0;
    gPluginToolActive = 0;
}
