// The radius-mill and scribing-tool cutters. The radius mill walks every
// footprint row on the calling thread in the band cutter's order (left
// half-row from the centre down, right half-row up) with its own envelope:
// a flat of height h inside radius a, a torus of tube radius rc round the
// circle of radius c beyond it; holder, arbor and attachment as for every
// tool. The scribing tool lowers the cells under it to the run's start
// surface less its depth.
#include "engine/special_cutters.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

#include "engine/active_tool.h"
#include "engine/cutter.h"
#include "engine/interference_checks.h"
#include "engine/worker_pool.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "settings/tool_table.h"
#include "workpiece/display_services.h"
#include "workpiece/nc_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

constexpr int kMotionRapid = 0;
constexpr int kRunModeResultOnly = 3; // draws only at the end: no screen points
constexpr double kNearClearance = 0.1;

// Cutting-direction codes and the attribute classes they write.
constexpr int kCodeVertical = 1;
constexpr int kCodeUpCut = 2;
constexpr int kCodeDownCut = 3;
constexpr int kClassUpCut = 1;
constexpr int kClassDownCut = 2;
constexpr int kClassVertical = 3;

enum Zone { kZoneCutting, kZoneHolder, kZoneArbor, kZoneAttachment, kZoneNone };

// The one band of a radius-mill position; the workers never see it.
CutBandResults gMillBand;
// The run's start heights kept for the scribing tool when the grid has no
// undo copy.
std::vector<float> gScribeReference;

// What the walk of a radius-mill position reads.
struct MillContext {
    float* heights = nullptr;
    uint8_t* attributes = nullptr;
    int32_t* lineNumbers = nullptr; // null: no line numbers kept
    const double* coords = nullptr;
    int nx = 0, lastCol = 0, lastRow = 0;
    double cellArea = 0.0;
    double x = 0.0, y = 0.0, z = 0.0, zc = 0.0;
    float tipZf = 0.0f;
    int trimMode = 0;
    double sx = 0.0, sy = 0.0; // the step's displacement
    // The profile: flat radius a and height h, torus centre circle c, tube rc.
    double aSq = 0.0, flatHeight = 0.0, c = 0.0, rcSq = 0.0;
    int fastRun = 0, vertical = 0;
    double mx = 0.0, my = 0.0;
    uint8_t penByte = 0;
    int32_t lineValue = 0;
    int penkiMarks = 0;
    int rapidCheck = 0, chipCheckMode = 0;
    int removal = 0, torque = 0;
    int holderMode = 0, holderRequirement = 0;
    int clearanceTest = 0, optimizing = 0;
    int noDisplay = 1, project = 0;
};

MillContext gMill;

// The radius mill's envelope inside the cutting zone.
float MillCuttingHeight(double rSq) {
    const MillContext& m = gMill;
    if (rSq <= m.aSq) return float(m.z + m.flatHeight);
    const double u = m.c - std::sqrt(rSq);
    return float(m.zc - std::sqrt(std::max(0.0, m.rcSq - u * u)));
}

// The envelope and zone at a cell: the mill's own profile within the neck
// radius, the body of ToolEnvelopeHeight beyond it, then the square
// attachment. adx, ady are the cell's offsets as the walk measures them.
float MillEnvelope(double rSq, double adx, double ady, int* zone) {
    const ToolEnvelope& e = gToolEnvelope;
    const MillContext& m = gMill;
    if (rSq <= e.neckLimitSq) {
        *zone = kZoneCutting;
        return MillCuttingHeight(rSq);
    }
    if (rSq <= e.holderLimitSq) {
        *zone = kZoneHolder;
        return ToolEnvelopeHeight(m.z, m.zc, std::sqrt(rSq), rSq);
    }
    if (gActiveTool.arbor.defined && rSq <= e.arborLimitSq) {
        *zone = kZoneArbor;
        return ToolEnvelopeHeight(m.z, m.zc, std::sqrt(rSq), rSq);
    }
    *zone = kZoneNone;
    if (!e.attachmentActive || adx > e.attachOuterRadius || ady > e.attachOuterRadius) return 0.0f;
    const int steps = std::clamp(gActiveTool.attachment.stepCount, 0, kAttachStepSlots - 1);
    for (int k = 1; k <= steps; ++k) {
        if (adx <= e.attachStepRadius[k] && ady <= e.attachStepRadius[k]) {
            *zone = kZoneAttachment;
            return float(m.z + e.attachStepHeight[k - 1]);
        }
    }
    return 0.0f;
}

// The clearance test of a column with the mill's clearance envelope; rho is
// the cell's distance as the walk measures it. 1 when the clearance distance
// lies within the cutting zone.
int MillClearance(CutBandResults& b, double rSq, double rho, float old) {
    const ToolEnvelope& e = gToolEnvelope;
    const MillContext& m = gMill;
    const double margin = gClearanceMargins.cutterMargin;
    const double reach = std::max(0.0, rho - margin);
    if (!(reach * reach <= e.neckLimitSq)) return 0;
    const double a = std::sqrt(m.aSq);
    float f = 0.0f;
    if (rho >= m.c) {
        const double u = std::max(0.0, rho - margin - m.c);
        f = float(m.zc - std::sqrt(std::max(0.0, m.rcSq - u * u)));
    } else if (rho + margin <= a) {
        f = float(m.z + m.flatHeight);
    } else {
        const double u = std::max(0.0, m.c - margin - rho);
        f = float(m.zc - std::sqrt(std::max(0.0, m.rcSq - u * u)));
    }
    int code = 0;
    if (old > f)
        code = 1;
    else if (m.optimizing && double(old) > double(f) - kNearClearance)
        code = 2;
    if (code != 0) {
        b.flags.clearanceCode = code;
        RecordBandInterference(b, rSq, f, m.z);
    }
    return 1;
}

// One row's values.
struct MillRow {
    int j = 0, base = 0;
    double dy = 0.0, dySq = 0.0, rowArea = 0.0;
    double volume = 0.0, moment = 0.0;
};

// The cell's offsets (as the walk measures them) and squared distance: the
// swept part of a pure axis step counts only the distance across the step,
// outside the corner-centre circle and within the step.
void MillCellOffset(const MillRow& row, int i, bool sweptHalf, double* cdx, double* cdy,
                    double* rSq) {
    const MillContext& m = gMill;
    const double dx = m.x - m.coords[i];
    *cdx = dx;
    *cdy = row.dy;
    *rSq = dx * dx + row.dySq;
    const bool acrossDx = (m.trimMode == 2 && row.dy >= 0.0) || (m.trimMode == -2 && row.dy <= 0.0);
    if (sweptHalf && std::fabs(row.dy) >= m.c && std::fabs(dx) < std::fabs(m.sx)) {
        *cdx = 0.0;
        *rSq = row.dySq;
    } else if (acrossDx && std::fabs(dx) >= m.c && std::fabs(row.dy) < std::fabs(m.sy)) {
        *cdy = 0.0;
        *rSq = dx * dx;
    }
}

// A cell of the cutting zone, lowered from old to h: the attribute, line,
// checks, removal, watch point and screen point.
void CutMillCell(CutBandResults& b, MillRow& row, int i, int zone, float old, float h, double rSq,
                 double cdx, double cdy) {
    const MillContext& m = gMill;
    const int k = row.base + i;
    b.flags.materialCut = 1;

    if (m.fastRun) {
        m.attributes[k] = m.penByte;
    } else {
        int code = kCodeVertical, directionClass = kClassVertical;
        if (!m.vertical) {
            const double cross = m.mx * cdy - m.my * cdx;
            code = cross < 0.0 ? kCodeUpCut : cross > 0.0 ? kCodeDownCut : 0;
            directionClass = cross < 0.0 ? kClassUpCut : cross > 0.0 ? kClassDownCut : 0;
        }
        b.directionCodes |= 1u << code;
        m.attributes[k] = CutAttribute(m.attributes[k], m.penByte, directionClass);
    }
    if (m.lineNumbers) m.lineNumbers[k] = m.lineValue;
    if (m.penkiMarks) MarkCellAndNeighbours(b, k);

    // The centre check in place of the tip-width check.
    if (zone == kZoneCutting && !m.rapidCheck && m.chipCheckMode > 0 && rSq < m.aSq) {
        if (m.chipCheckMode == 1) {
            // Measured only: the flat centre does not cut.
            b.required.requiredCentreHeight =
                std::max(b.required.requiredCentreHeight, double(old) - double(h));
            b.requiredTouched = 1;
            return;
        }
        MarkCellAndNeighbours(b, k);
        b.flags.chipHit = 1;
        RecordBandInterference(b, rSq, h, m.z);
    }
    // Rapid and flute length in the cutting zone, holder and beyond outside
    // it (the tip-width check never runs: the mill has no chip limit).
    CheckCutCellInterference(b, k, rSq, old, h);

    if (m.removal) {
        const double depth = double(old) - double(h);
        double dv = depth * row.rowArea;
        if (i == 0 || i == m.lastCol) dv *= 0.5;
        const double r = std::sqrt(rSq);
        const PeakFilterWeighting& peak = gPeakFilterWeighting;
        if (peak.on && depth > peak.depthThreshold &&
            gToolEnvelope.neckRadius - r < peak.edgeDistance)
            dv *= peak.factor;
        row.volume += dv;
        if (m.torque) row.moment += dv * r;
    }
    if (!m.noDisplay) {
        const WatchPoint& w = gWatchPoint;
        if (k == w.index && (!w.matchHeight || w.height == old)) b.watchPointCut = 1;
        m.heights[k] = h;
        if (m.project) UpdatePointProjection(i, row.j, k, h);
        return;
    }
    m.heights[k] = h;
}

// One half-row of the radius mill from column `from` to `to` (dir +1 or -1).
void MillHalfRow(CutBandResults& b, MillRow& row, int from, int to, int dir, bool sweptHalf) {
    const MillContext& m = gMill;
    const ToolEnvelope& e = gToolEnvelope;
    float prev = m.tipZf;
    double lastRSq = row.dySq;
    // The shortcut starts off, except in a half-row the step swept.
    bool shortcut = sweptHalf;
    for (int i = from; dir > 0 ? i <= to : i >= to; i += dir) {
        const int k = row.base + i;
        double cdx = 0.0, cdy = 0.0, rSq = 0.0;
        int clearanceWithin = 0;
        if (m.clearanceTest) {
            MillCellOffset(row, i, sweptHalf, &cdx, &cdy, &rSq);
            const double rho = cdx == 0.0   ? std::fabs(cdy)
                               : cdy == 0.0 ? std::fabs(cdx)
                                            : std::sqrt(rSq);
            clearanceWithin = MillClearance(b, rSq, rho, m.heights[k]);
        }
        const float old = m.heights[k];
        if (shortcut && old <= prev) {
            // The holder requirement looks at holder cells under the shortcut too.
            if (!m.holderRequirement || b.required.requiredLt == -1.0 || lastRSq > e.holderLimitSq)
                continue;
            MillCellOffset(row, i, sweptHalf, &cdx, &cdy, &rSq);
            lastRSq = rSq;
            if (!(rSq > e.neckLimitSq && rSq <= e.holderLimitSq)) continue;
        } else {
            MillCellOffset(row, i, sweptHalf, &cdx, &cdy, &rSq);
            lastRSq = rSq;
        }
        if (rSq >= e.tipLimitSq) shortcut = true;
        if (rSq > e.arborLimitSq && !e.attachmentActive) {
            if (clearanceWithin) continue;
            break;
        }
        int zone = kZoneNone;
        float h = MillEnvelope(rSq, std::fabs(cdx), std::fabs(cdy), &zone);
        if (zone == kZoneNone) continue;
        bool cuts = true;
        if (zone != kZoneCutting) {
            if (m.holderMode == 0) {
                cuts = false;
            } else if (m.holderMode == 1) {
                h = UpdateHolderRequirementAt(b, zone == kZoneHolder ? 1 : 0, rSq, std::sqrt(rSq),
                                              old, h);
                cuts = false;
            }
        }
        prev = h;
        if (cuts && h < old) CutMillCell(b, row, i, zone, old, h, rSq, cdx, cdy);
    }
}

} // namespace

void CutRadiusMill(float* heights, uint8_t* attributes, int32_t* lineNumbers, int nx, int ny,
                   int lastCol, int lastRow, double pitch, double cellArea, int runMode,
                   int stepNumber, int trimMode, double dx, double dy) {
    (void)heights;
    (void)attributes;
    (void)lineNumbers;
    (void)cellArea;
    const ToolEnvelope& e = gToolEnvelope;
    const ActiveTool& at = gActiveTool;
    const RunState& run = gRunState;
    const CutGridBinding& bind = gCutGridBinding;
    const CutMoveFacts facts = CurrentCutMoveFacts();

    // Opening: fresh results and dirty rectangle.
    ResetPositionResults();
    if (runMode == 1 || (runMode == 2 && stepNumber == 1)) gDirtyRect = DirtyRect{};
    if (!bind.heights || !bind.attributes || !gWorkpieceGrid.gridCoords || bind.nx != nx ||
        bind.ny != ny || bind.lastCol != lastCol || bind.lastRow != lastRow)
        return;

    double position[3];
    CutPointOfPosition(position);
    const double tipZ = position[2];
    const float fluteLimitZ =
        run.fluteLengthCheckMode > 0 ? float(tipZ + at.tool.fluteLength) : 0.0f;
    if (tipZ > gWorkpieceGrid.topZ) return;
    const int clearanceTest = run.optimizing || (facts.motion == kMotionRapid && !run.fastRun &&
                                                 gIniSettings.toolClearanceMode != 0);

    const double radius = CutFootprintRadius(tipZ, clearanceTest);
    int firstCol = 0, lastColumn = 0, firstRow = 0, lastRowOfFootprint = 0;
    if (!FootprintIndexRange(position, radius, pitch, nx, ny, trimMode, dx, dy, &firstCol,
                             &lastColumn, &firstRow, &lastRowOfFootprint))
        return;
    firstCol = std::max(firstCol, 0);
    firstRow = std::max(firstRow, 0);
    if (lastColumn >= nx) lastColumn = lastCol;
    if (lastRowOfFootprint >= ny) lastRowOfFootprint = lastRow;
    if (firstCol > lastColumn || firstRow > lastRowOfFootprint) return;

    const double cc = std::clamp(std::trunc(position[0] / pitch), -2.0, double(nx) + 1.0);
    const int c = int(cc);
    const int leftHalf = c >= 0;
    const int rightHalf = c + 1 <= lastCol;
    const int leftStart = std::min(c, lastCol);
    const int rightStart = std::max(c + 1, 0);
    BindCutPosition(runMode, leftHalf, rightHalf, firstCol, lastColumn, leftStart, rightStart,
                    clearanceTest, position, tipZ + e.cornerCentreHeight, trimMode, fluteLimitZ);
    const bool rapidMove = facts.motion == kMotionRapid || facts.feed >= gIniSettings.rapidFeedrate;
    PrepareInterferenceChecks(rapidMove ? 1 : 0);

    // The walk's context.
    MillContext& m = gMill;
    m.heights = bind.heights;
    m.attributes = bind.attributes;
    m.lineNumbers = gWorkpieceGrid.keepLineNumbers ? bind.lineNumbers : nullptr;
    m.coords = gWorkpieceGrid.gridCoords;
    m.nx = nx;
    m.lastCol = lastCol;
    m.lastRow = lastRow;
    m.cellArea = bind.cellArea;
    m.x = position[0];
    m.y = position[1];
    m.z = tipZ;
    m.zc = tipZ + e.cornerCentreHeight;
    m.tipZf = float(tipZ);
    m.trimMode = trimMode;
    m.sx = dx;
    m.sy = dy;
    m.aSq = e.radiusMillLimitSq;
    m.flatHeight = at.tool.cornerRadius2;
    m.c = e.cornerCentreRadius;
    m.rcSq = e.cornerArcRadiusSq;
    m.fastRun = run.fastRun;
    m.mx = gToolPosition.x - gPreviousToolPosition.x;
    m.my = gToolPosition.y - gPreviousToolPosition.y;
    m.vertical =
        gToolPosition.x == gPreviousToolPosition.x && gToolPosition.y == gPreviousToolPosition.y;
    m.penByte = gPenByte;
    m.lineValue = CutLineNumber(facts);
    m.penkiMarks = gControllerSettings.radiusCheckMark != 0 && facts.radiusOffsetAlarm != 0;
    m.rapidCheck = gInterferenceCheckContext.rapidCheck;
    m.chipCheckMode = run.chipCheckMode;
    int limitKind = 0;
    if (at.toolNumber >= 0 && size_t(at.toolNumber) < gToolTable.limitKinds.size())
        limitKind = gToolTable.limitKinds[at.toolNumber].kind;
    m.removal = run.optimizing || limitKind != 0;
    m.torque = gIniSettings.vValue == 1;
    m.holderMode = run.holderCheckMode;
    m.holderRequirement = run.holderCheckMode == 1 && at.length.kind >= 2;
    m.clearanceTest = clearanceTest;
    m.optimizing = run.optimizing;
    m.noDisplay = run.noDisplay;
    const int64_t cells = int64_t(nx) * ny;
    m.project = !run.noDisplay && runMode != kRunModeResultOnly && gGridScreenPoints.points &&
                gGridScreenPoints.capacity >= cells;

    const int rows = lastRowOfFootprint - firstRow + 1;
    if (m.removal) {
        try {
            if (gCutRowSums.volume.size() < size_t(rows)) {
                gCutRowSums.volume.resize(rows);
                gCutRowSums.moment.resize(rows);
            }
        } catch (...) {
            return; // memory short: nothing is cut
        }
        gCutRowSums.firstRow = firstRow;
        gCutRowSums.rows = rows;
    }

    // Every row on this thread, in increasing order.
    CutBandResults& b = gMillBand;
    StartBandResults(b);
    for (int j = firstRow; j <= lastRowOfFootprint; ++j) {
        MillRow row;
        row.j = j;
        row.base = j * nx;
        row.dy = m.y - m.coords[j];
        row.dySq = row.dy * row.dy;
        row.rowArea = (j == 0 || j == lastRow) ? m.cellArea * 0.5 : m.cellArea;
        if (leftHalf) MillHalfRow(b, row, leftStart, firstCol, -1, trimMode == 1);
        if (rightHalf) MillHalfRow(b, row, rightStart, lastColumn, 1, trimMode == -1);
        if (m.removal) {
            const int slot = j - firstRow;
            gCutRowSums.volume[slot] = row.volume;
            gCutRowSums.moment[slot] = row.moment;
        }
    }
    CutBandResults* one[1] = {&b};
    MergeCutBandResults(one, 1);
    if (gCutResultFlags.materialCut) gWorkpieceGrid.surfaceState = 2;
}

void CutScribeTool(float* heights, uint8_t* attributes, int32_t* lineNumbers, int runMode,
                   int stepNumber) {
    (void)heights;
    (void)attributes;
    (void)lineNumbers;
    const CutMoveFacts facts = CurrentCutMoveFacts();
    const RunState& run = gRunState;
    const CutGridBinding& bind = gCutGridBinding;
    WorkpieceGrid& grid = gWorkpieceGrid;

    // No interference, no clearance, no materialCut; removal from zero.
    gCutResultFlags = CutResultFlags{};
    gRemovalAccumulators = RemovalAccumulators{};
    if (facts.motion == kMotionRapid || !(facts.feed < gIniSettings.rapidFeedrate)) return;
    if (runMode == 1 || (runMode == 2 && stepNumber == 1)) gDirtyRect = DirtyRect{};

    const float* reference = ScribeReferenceHeights();
    if (!reference || !bind.heights || !bind.attributes || !grid.gridCoords || bind.nx != grid.nx ||
        bind.ny != grid.ny)
        return;

    double position[3];
    CutPointOfPosition(position);
    const double x = position[0], y = position[1];
    const double pitch = grid.pitch;
    const double rn = gToolEnvelope.neckRadius;
    const double fc = std::ceil((x - rn) / pitch), lc = std::floor((x + rn) / pitch);
    const double fr = std::ceil((y - rn) / pitch), lr = std::floor((y + rn) / pitch);
    if (!std::isfinite(fc) || !std::isfinite(lc) || !std::isfinite(fr) || !std::isfinite(lr))
        return;
    if (fc >= bind.nx || lc < 0 || fr >= bind.ny || lr < 0) return;
    const int firstCol = int(std::max(fc, 0.0));
    const int lastColumn = int(std::min(lc, double(bind.lastCol)));
    const int firstRow = int(std::max(fr, 0.0));
    const int lastRowOfFootprint = int(std::min(lr, double(bind.lastRow)));

    const float depth = gActiveTool.tool.fluteLength;
    const bool markOnly = gActiveTool.penIndex == 0 && depth == 0.0f;
    const uint8_t pen = gPenByte;
    const double limitSq = gToolEnvelope.arborLimitSq;
    int32_t* lines = grid.keepLineNumbers ? bind.lineNumbers : nullptr;
    const int32_t lineValue = CutLineNumber(facts);
    const int64_t cells = int64_t(bind.nx) * bind.ny;
    const bool project = !run.noDisplay && runMode != kRunModeResultOnly &&
                         gGridScreenPoints.points && gGridScreenPoints.capacity >= cells;
    const double* coords = grid.gridCoords;
    double volume = 0.0;
    for (int j = firstRow; j <= lastRowOfFootprint; ++j) {
        const double weight = (j == 0 || j == bind.lastRow) ? bind.cellArea * 0.5 : bind.cellArea;
        const double rowDy = y - coords[j];
        bool inside = false;
        for (int i = firstCol; i <= lastColumn; ++i) {
            const double cdx = x - coords[i];
            if (cdx * cdx + rowDy * rowDy > limitSq) {
                if (inside) break;
                continue;
            }
            inside = true;
            const int k = j * bind.nx + i;
            assert(k >= 0 && k < cells);
            const float old = bind.heights[k];
            const float target = reference[k] - depth;
            if (target > old) continue;
            uint8_t& a = bind.attributes[k];
            if (markOnly)
                a |= kAttrPaintMark;
            else if (run.fastRun)
                a = pen;
            else
                a = uint8_t((a & ~kAttrPenBits) | pen);
            if (lines) lines[k] = lineValue;
            grid.surfaceState = 2;
            double dv = (double(old) - double(target)) * weight;
            if (i == 0 || i == bind.lastCol) dv *= 0.5;
            volume += dv;
            if (!run.noDisplay) {
                const WatchPoint& w = gWatchPoint;
                if (k == w.index && (!w.matchHeight || w.height == old)) gWatchPointCut = 1;
                bind.heights[k] = target;
                if (project) UpdatePointProjection(i, j, k, target);
            } else {
                bind.heights[k] = target;
            }
        }
    }
    gRemovalAccumulators.removedVolume = volume;
}

const float* ScribeReferenceHeights() {
    const WorkpieceGrid& g = gWorkpieceGrid;
    if (g.cellCount <= 0 || !g.heights) return nullptr;
    if (g.keepUndo && gUndoSnapshot.valid && gUndoSnapshot.nx == g.nx && gUndoSnapshot.ny == g.ny) {
        const float* other = g.heights == g.heightsA ? g.heightsB : g.heightsA;
        if (other && other != g.heights) return other;
    }
    if (gScribeReference.size() == size_t(g.cellCount)) return gScribeReference.data();
    return nullptr;
}

int KeepScribeReference() {
    std::vector<float>().swap(gScribeReference);
    const WorkpieceGrid& g = gWorkpieceGrid;
    if (g.keepUndo || g.cellCount <= 0 || !g.heights) return 1;
    bool scribing = gActiveTool.tool.type == kToolScribing;
    for (const ToolRecord& t : gToolTable.tools)
        scribing = scribing || (t.defined && t.type == kToolScribing);
    if (!scribing) return 1;
    try {
        gScribeReference.assign(g.heights, g.heights + g.cellCount);
    } catch (...) {
        std::vector<float>().swap(gScribeReference);
        return 0;
    }
    return 1;
}

void ResetSpecialCutters() {
    std::vector<float>().swap(gScribeReference);
    gMill = MillContext{};
    gMillBand = CutBandResults{};
}
