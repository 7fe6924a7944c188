// The active tool and its envelope. ActivateTool copies one tool of the tool
// table into ActiveTool and derives ToolEnvelope: the tool body as a surface
// of revolution, the height above the tip at each distance r from the axis,
// split into zones tested in the order tip, corner, neck, holder, arbor and
// square attachment. The cutters read both records; only ActivateTool and the
// plug-in tool set-up write them.
//
// The display and the tool panel know some envelope fields by other names:
//   tipEndRadius      = tipLimitRadius      shankRadius       = neckRadius
//   tipEndHeight      = ovalTangentHeight   neckIntercept     = neckOffset
//   cornerRadius      = cornerArcRadius     holderStartRadius = holderSplitRadius
//   cornerOffset      = cornerCentreRadius  holderRise        = holderTaperTop
//   cornerEndRadius   = cornerLimitRadius   ovalRadialAxis    = ovalA
//   overallHeight     = arborTopHeight      ovalAxialAxis     = ovalB
//   arborHeights[i]   = arborStepHeight[i + 1]
#pragma once

#include <cstdint>

#include "engine/interference_records.h" // InterferenceExtremes
#include "settings/engine_services.h"
#include "settings/machine_settings.h"
#include "settings/tool_table.h"

inline constexpr int kArborStepSlots = kArborMaxSteps + 2;        // radii 0..11, heights 1..11
inline constexpr int kAttachStepSlots = kAttachmentStepLimit + 3; // steps 0..7
// Slot-0 shift written by the interpreter's reset: "no shift set".
inline constexpr float kUnsetSlotShift = -0.0123f;
// Feed floor of a tool without an OPT-F table (mm/min).
inline constexpr float kDefaultMinFeed = 50.0f;

struct ActiveTool {
    ToolRecord tool;         // copy of tools[T]
    ToolLengthRecord length; // copy of lengths[T]
    ArborRecord arbor;       // copy of arbors[T]; diameters widened by the cutting call
    ToolLimitRecord limits;  // copy of limits[T]
    float lengthShift = 0.0f;
    int penIndex = 0;
    AttachmentRecord attachment; // the mounted attachment; widths widened by the cutting call
    float minFeed = 0.0f, maxFeed = 0.0f;
    int toolNumber = 1; // set by the callers, not by ActivateTool
};

extern ActiveTool gActiveTool;
// The pen code a cut writes into a cell: kPenCodes[penIndex].
extern uint8_t gPenByte;

// All radii from the tool axis, all heights above the tool tip; *Sq fields
// are squares of the radius they name.
struct ToolEnvelope {
    int attachmentActive = 0;
    double cornerArcRadius = 0.0; // oval: signed corner radius
    double cornerCentreRadius = 0.0;
    double cornerCentreHeight = 0.0;
    double ovalA = 0.0, ovalB = 0.0, ovalASq = 0.0;
    double tipFlatRadius = 0.0, tipFlatRadiusSq = 0.0;
    double tipLimitRadius = 0.0, tipLimitSq = 0.0;
    double ovalTangentHeight = 0.0;
    double cornerLimitRadius = 0.0, cornerLimitSq = 0.0;
    double neckRadius = 0.0, neckLimitSq = 0.0; // also the cutter's footprint radius
    double widenedCutterRadius = 0.0;
    double holderSplitRadius = 0.0, holderSplitSq = 0.0;
    double holderTaperTop = 0.0;
    double holderRadius = 0.0, holderLimitSq = 0.0;
    double widenedHolderRadius = 0.0;
    double arborOuterRadius = 0.0, arborLimitSq = 0.0;
    double chipLimitSq = 0.0;       // vertical mill: non-cutting centre of the bottom
    double radiusMillLimitSq = 0.0; // radius mill: flat centre of the face
    double pitchCutterRadius = 0.0, pitchSplitRadius = 0.0, pitchHolderRadius = 0.0;
    double pitchCutterSq = 0.0, pitchSplitSq = 0.0, pitchHolderSq = 0.0;
    double pitchCutterMargin = 0.0, pitchSplitMargin = 0.0, pitchHolderMargin = 0.0;
    double arborStepRadius[kArborStepSlots] = {}; // index 0 is the holder
    double arborStepSq[kArborStepSlots] = {};
    double arborStepHeight[kArborStepSlots] = {}; // bottom of step k, k = 1..11
    double arborTopHeight = 0.0;
    double attachStepRadius[kAttachStepSlots] = {}; // half-widths; index 0 is the arbor's top
    double attachStepHeight[kAttachStepSlots] = {};
    double attachOuterRadius = 0.0;
    double attachDrawRadius[kAttachmentStepLimit + 1] = {}; // unwidened, for drawing
    double cornerArcRadiusSq = 0.0;
    double holderSlope1 = 0.0, holderSlope = 0.0;
    double tipSlope = 0.0; // -1 marks the oval tool
    double neckSlope = 0.0, neckOffset = 0.0;
};

extern ToolEnvelope gToolEnvelope;

struct ClearanceMargins {
    double cutterMargin = 0.0;
    double holderMargin = 0.0;
};

extern ClearanceMargins gClearanceMargins;

// 1 while the tools come from the comment-tool plug-in.
extern int gCommentToolDefined;
// 1 while the active tool was taken from a plug-in into slot 0.
extern int gPluginToolActive;

// ActivateTool is declared in settings/engine_services.h: it returns 1 when
// tool T was defined and made active, 0 when the record was undefined (only
// the tool record was copied) or T lies outside the table (nothing changed).

// The envelope's absolute height at distance r from the axis of a tool whose
// tip is at tipZ; cornerZ = tipZ + cornerCentreHeight, rSq = r * r.
float ToolEnvelopeHeight(double tipZ, double cornerZ, double r, double rSq);
float ToolEnvelopeHeightSq(double tipZ, double cornerZ, double rSq);

// Sets the clearance margins, the widened radii and the pitch-widened radii
// from the grid pitch and the run state.
void ComputeClearanceMargins();
// d widened for "ARBOR CLEARANCE" (d itself when it is off).
float ClearanceDiameter(float d);
// Fills the derived shape fields of a tool record from its type.
void DeriveToolShape(ToolRecord* t);

// Back to the start values, for tests.
void ResetActiveTool();
