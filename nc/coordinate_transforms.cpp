// Coordinate systems and transforms: the commands that change TotalWorkOffset
// and the transform state as the block interpreter reads their words, and the
// transform of each elementary move (length offset, rotation, mirror).
//
// Whenever a command changes TotalWorkOffset without a move, the current
// point keeps its workpiece position: its program coordinates (end, the
// transformed end and the base of incremental words) move the other way.
#include "nc/coordinate_transforms.h"

#include <algorithm>
#include <cmath>

#include "geometry/vector_helpers.h"
#include "nc/nc_handover.h"
#include "nc/nc_words.h"
#include "nc/nurbs_moves.h"
#include "settings/controller_settings.h"
#include "workpiece/shell_services.h"

CoordinateTransformState gCoordinateTransformState;

namespace {

bool IsFanuc() {
    return gControllerSettings.dialect == kDialectFanuc;
}
bool IsOsp() {
    return gControllerSettings.dialect == kDialectOsp;
}

bool ValidSlot(int slot) {
    return slot >= 0 && slot < 3;
}

Vec3 ToVec3(const SlotTriple& t) {
    return Vec3{t[0], t[1], t[2]};
}

const Vec3& WorkEntry(int entry) {
    return gControllerSettings.workOffsetTable.entries[size_t(entry)];
}

int ActiveWorkIndex() {
    const int index = gNcModalState.workIndex;
    return (index >= 0 && index < kWorkOffsetEntries) ? index : 0;
}

// The FANUC-type offset of the active work entry: G92 shift + EXOFS + the
// entry + its local shift. Entry 0 is EXOFS itself and is not added twice.
Vec3 FanucWorkOffset() {
    const NcModalState& modal = gNcModalState;
    const int index = ActiveWorkIndex();
    const Vec3& external = WorkEntry(0);
    const Vec3& local = modal.localShiftTable[size_t(index)];
    Vec3 sum;
    for (int s = 0; s < 3; ++s) {
        const double entry = index > 0 ? Vec3Component(WorkEntry(index), s) : 0.0;
        Vec3Component(sum, s) = modal.g92Shift[size_t(s)] + Vec3Component(external, s) + entry +
                                Vec3Component(local, s);
    }
    return sum;
}

// The factor ScaledAxisValue applies to slot s (1 when it does not scale).
double SlotScaleFactor(int s) {
    const NcModalState& modal = gNcModalState;
    if (!modal.scalingOn || !gControllerSettings.scaleEffect[size_t(s)]) return 1.0;
    return modal.uniformScaling ? modal.scaleFactor : modal.axisScale[size_t(s)];
}

// TotalWorkOffset changes from before to after while the tool stands still.
// ToolPosition is the machine-side current point, length offset included.
void ReExpressCurrentPoint(const Vec3& before, const Vec3& after) {
    CurrentMove& move = gCurrentMove;
    NcModalState& modal = gNcModalState;
    for (int s = 0; s < 3; ++s) {
        const double shift = Vec3Component(before, s) - Vec3Component(after, s);
        move.end[size_t(s)] += shift;
        move.transformedEnd[size_t(s)] += shift;
        const double factor = SlotScaleFactor(s);
        modal.programmedPosition[size_t(s)] += factor != 0.0 ? shift / factor : shift;
    }
    gTotalWorkOffset = after;
    gToolPosition = ToVec3(move.transformedEnd);
}

// The length offset as a slot triple: lengthOffset on the length axis while
// an offset is on.
SlotTriple LengthOffsetTriple() {
    SlotTriple offset{};
    if (gNcModalState.lengthSign != 0)
        offset[size_t(LengthOffsetSlot())] = gCurrentMove.lengthOffset;
    return offset;
}

// The first centre letter (I, J, K by default) of the rest of the line
// outside comments.
bool CentreLetterFollows(int pos, const char* line) {
    const AxisAssignment& axes = gControllerSettings.axisAssignment;
    const int end = NcLineEnd(line);
    for (int p = pos; p < end; ++p) {
        if (line[p] == '(') {
            SkipComment(p, line);
            if (p >= end) break;
            --p;
            continue;
        }
        for (char letter : axes.centreLetter) {
            if (line[p] == letter) return true;
        }
    }
    return false;
}

// Writes value into an offset memory entry (added to it under G91).
void WriteOffsetEntry(float& entry, double value) {
    entry = ToFloat(gNcModalState.incremental ? double(entry) + value : value);
}

// FANUC G92: the current tool position gets the programmed coordinates of
// the axes the block names. The length offset on the tool axis is part of
// the tool position, so that the programmed point refers to the same tool
// point as every other move word.
void CompleteG92() {
    NcModalState& modal = gNcModalState;
    CurrentMove& move = gCurrentMove;
    const SlotTriple length = LengthOffsetTriple();
    const int given[3] = {move.xGiven, move.yGiven, move.zGiven};
    if (gControllerSettings.g92Mode == 0 || modal.firstG92Seen) {
        for (int s = 0; s < 3; ++s) {
            if (!given[s]) continue;
            const double shift =
                Vec3Component(gToolPosition, s) - (move.end[size_t(s)] + length[size_t(s)]);
            if (IsFanuc()) modal.g92Shift[size_t(s)] += shift;
            Vec3Component(gTotalWorkOffset, s) += shift;
        }
    }
    SlotTriple machine = move.end;
    for (int s = 0; s < 3; ++s)
        machine[size_t(s)] += length[size_t(s)];
    modal.programmedPosition = move.end;
    move.start = move.end;
    move.transformedEnd = machine;
    move.transformedStart = machine;
    gToolPosition = ToVec3(machine);
    if (!modal.firstG92Seen) {
        for (int s = 0; s < 3; ++s)
            Vec3Component(modal.startPoint, s) =
                move.end[size_t(s)] + Vec3Component(gTotalWorkOffset, s);
        modal.firstG92Seen = 1;
    }
}

// OSP G16: the named axes move by the offset and the entry of H.
void CompleteG16() {
    NcModalState& modal = gNcModalState;
    CurrentMove& move = gCurrentMove;
    const int given[3] = {move.xGiven, move.yGiven, move.zGiven};
    const Vec3& entry = WorkEntry(ActiveWorkIndex());
    for (int s = 0; s < 3; ++s) {
        if (given[s])
            move.end[size_t(s)] += Vec3Component(gTotalWorkOffset, s) + Vec3Component(entry, s);
    }
    modal.workIndex = 0;
    gToolPosition = ToVec3(move.end);
}

// FANUC G52 at the end of its block: the new offset, with the values before
// and after for the pending moves of the block.
void CompleteLocalShift() {
    LocalShift& shift = gLocalShift;
    shift.offsetBefore = gTotalWorkOffset;
    gTotalWorkOffset = FanucWorkOffset();
    shift.offsetAfter = gTotalWorkOffset;
}

// G69 at its move: the program position takes over the rotated one.
void EndRotationAtMove() {
    NcModalState& modal = gNcModalState;
    CurrentMove& move = gCurrentMove;
    const int lengthSlot = LengthOffsetSlot();
    auto takeOver = [&](int s) {
        if (!ValidSlot(s)) return;
        double value = move.transformedEnd[size_t(s)];
        if (s == lengthSlot && modal.lengthSign != 0) value -= move.lengthOffset;
        move.end[size_t(s)] = value;
        modal.programmedPosition[size_t(s)] = value;
    };
    if (modal.rotationAxis[0] == 0) {
        takeOver(modal.rotationAxes[0][0]);
        takeOver(modal.rotationAxes[0][1]);
    } else {
        for (int s = 0; s < 3; ++s)
            takeOver(s);
    }
    modal.rotationCount = 0;
    modal.rotationState = 0;
    modal.rotationAxis = {};
}

// The active rotations, from the last to the first, on the transformed end
// (and for arcs on both centres, the start unit and the normal).
void RotateCurrentMove(bool arc) {
    NcModalState& modal = gNcModalState;
    CurrentMove& move = gCurrentMove;
    const int count = std::min(modal.rotationCount, kMaxRotations);
    for (int r = count - 1; r >= 0; --r) {
        const SlotOrder& order = modal.rotationAxes[size_t(r)];
        const double co = modal.rotationCos[size_t(r)], si = modal.rotationSin[size_t(r)];
        SlotTriple centre{};
        MapAndScalePoint(order, modal.rotationCentre[size_t(r)], centre);
        RotatePointInPlane(move.transformedEnd, order, co, si, centre);
        if (!arc) continue;
        RotatePointInPlane(move.centre, order, co, si, centre);
        RotatePointInPlane(move.transformedCentre, order, co, si, centre);
        RotateVectorInPlane(move.startUnit, order, co, si);
        RotateVectorInPlane(move.normal, order, co, si);
    }
    if (!arc || count == 0) return;
    Vec3 tangent;
    Vec3Cross(ToVec3(move.normal), ToVec3(move.startUnit), tangent);
    move.tangent = {tangent.x, tangent.y, tangent.z};
}

// Mirror of the transformed end, and for arcs of both centres, the start
// unit and the centre words; an odd mirror in the plane exchanges G02 and
// G03 once per arc.
void MirrorCurrentMove(bool arc) {
    NcModalState& modal = gNcModalState;
    CurrentMove& move = gCurrentMove;
    for (size_t s = 0; s < 3; ++s) {
        if (!modal.mirrorAxis[s]) continue;
        const double twice = 2.0 * modal.mirrorPoint[s];
        move.transformedEnd[s] = twice - move.transformedEnd[s];
        if (!arc) continue;
        move.centre[s] = twice - move.centre[s];
        move.transformedCentre[s] = twice - move.transformedCentre[s];
        move.startUnit[s] = -move.startUnit[s];
        modal.centreOffset[s] = -modal.centreOffset[s];
    }
    if (arc && IsPlaneMirrorOdd() && gArcSwapPending) {
        move.motion = 5 - move.motion;
        gArcSwapPending = 0;
        modal.compensationSide = -modal.compensationSide;
    }
}

} // namespace

// --- Work coordinates ----------------------------------------------------------

void StartRunWorkOffsets() {
    NcModalState& modal = gNcModalState;
    const Vec3& external = WorkEntry(0);
    if (IsFanuc()) {
        const Vec3& first = WorkEntry(1);
        gTotalWorkOffset = Vec3{external.x + first.x, external.y + first.y, external.z + first.z};
        modal.workIndex = 1;
    } else {
        gTotalWorkOffset = external;
        modal.workIndex = 0;
    }
    const std::array<double, 3>& scales = gControllerSettings.scaleDefault;
    modal.axisScale = {scales[0], scales[1], scales[2]};
    gCoordinateTransformState = CoordinateTransformState{};
}

void SelectWorkEntry(int entry) {
    if (entry < 1 || entry >= kWorkOffsetEntries) return;
    gNcModalState.workIndex = entry;
    const Vec3 before = gTotalWorkOffset;
    ReExpressCurrentPoint(before, FanucWorkOffset());
}

void SelectOspWorkEntry(int entry) {
    if (entry < 0 || entry >= kWorkOffsetEntries) return;
    gNcModalState.workIndex = entry;
    if (gNcModalState.ospCoordinateMode != 2) return; // G16 completes at the block end
    const Vec3 before = gTotalWorkOffset;
    ReExpressCurrentPoint(before, WorkEntry(entry));
}

void BeginLocalCoordinates() {
    gLocalShift.set = 1;
}

void ReadCoordinateSetting(int slot, int& pos, const char* line) {
    NcModalState& modal = gNcModalState;
    CurrentMove& move = gCurrentMove;
    double value = 0.0;
    ScanCoordinate(pos, line, value);
    if (!ValidSlot(slot)) return;
    const size_t s = size_t(slot);
    switch (modal.gWord) {
    case 52:
        if (IsFanuc()) {
            double& shift = Vec3Component(modal.localShiftTable[size_t(ActiveWorkIndex())], slot);
            shift = modal.incremental ? shift + value : value;
            return;
        }
        break;
    case 53: // machine coordinates in every dialect
        move.end[s] = value - Vec3Component(gTotalWorkOffset, slot);
        modal.programmedPosition[s] = move.end[s];
        move.produced = 1;
        return;
    case 51:
        modal.scaleCentre[s] = value;
        return;
    case 511: // G51.1
        modal.mirrorPoint[s] = value;
        modal.mirrorAxis[s] = 1;
        modal.mirrorOn = 1;
        return;
    case 501: // G50.1
        modal.mirrorPoint[s] = value;
        modal.mirrorAxis[s] = 0;
        modal.mirrorOn =
            (modal.mirrorAxis[0] || modal.mirrorAxis[1] || modal.mirrorAxis[2]) ? 1 : 0;
        return;
    default:
        break;
    }
    if (modal.rotationState == 1) {
        const int i = gCoordinateTransformState.rotationIndex;
        if (i >= 0 && i < kMaxRotations) modal.rotationCentre[size_t(i)][s] = value;
    }
}

void SetWorkOffsetEntry(int entry, int slot, int& pos, const char* line) {
    double value = 0.0;
    ScanCoordinate(pos, line, value);
    if (entry < 0 || entry >= kWorkOffsetEntries || !ValidSlot(slot)) return;
    double& stored =
        Vec3Component(gControllerSettings.workOffsetTable.entries[size_t(entry)], slot);
    stored = gNcModalState.incremental ? stored + value : value;
    // The active system (or EXOFS, part of every system) follows at once, as
    // at a work-coordinate selection.
    if (!IsFanuc() || (entry != 0 && entry != ActiveWorkIndex())) return;
    const Vec3 before = gTotalWorkOffset;
    Vec3 after = before;
    Vec3Component(after, slot) = Vec3Component(FanucWorkOffset(), slot);
    ReExpressCurrentPoint(before, after);
}

void SetOffsetMemoryValue(int number, int& pos, const char* line) {
    double value = 0.0;
    ScanCoordinate(pos, line, value);
    if (number < 0 || number >= kOffsetMemorySize) return;
    OffsetMemory& memory = gControllerSettings.offsetMemory;
    const size_t n = size_t(number);
    const int l = gNcModalState.lMode;
    switch (gControllerSettings.offsetMemoryType) {
    case 1: // A: one value for geometry of both
        WriteOffsetEntry(memory.hGeometry[n], value);
        WriteOffsetEntry(memory.dGeometry[n], value);
        break;
    case 2: // B: geometry with L10, else wear
        if (l == 10) {
            WriteOffsetEntry(memory.hGeometry[n], value);
            WriteOffsetEntry(memory.dGeometry[n], value);
        } else {
            WriteOffsetEntry(memory.hWear[n], value);
            WriteOffsetEntry(memory.dWear[n], value);
        }
        break;
    case 3: // C: each entry by its own L
        if (l == 10)
            WriteOffsetEntry(memory.hGeometry[n], value);
        else if (l == 11 || l == 1)
            WriteOffsetEntry(memory.hWear[n], value);
        else if (l == 12)
            WriteOffsetEntry(memory.dGeometry[n], value);
        else
            WriteOffsetEntry(memory.dWear[n], value);
        break;
    default:
        break;
    }
}

// --- Tool-length offset ----------------------------------------------------------

void SetToolLengthOffset(int sign) {
    NcModalState& modal = gNcModalState;
    CurrentMove& move = gCurrentMove;
    if (sign == 0) {
        if (IsFanuc() && gControllerSettings.g49Mode == 1 && modal.lengthSign != 0)
            modal.g49Pending = 1;
        move.lengthOffset = 0.0;
        modal.lengthSign = 0;
        return;
    }
    const int h = (modal.hNumber >= 0 && modal.hNumber < kOffsetMemorySize) ? modal.hNumber : 0;
    const OffsetMemory& memory = gControllerSettings.offsetMemory;
    const double value = double(memory.hGeometry[size_t(h)]) + memory.hWear[size_t(h)];
    move.lengthOffset = sign > 0 ? value : -value;
    modal.lengthSign = sign > 0 ? 1 : -1;
    gLengthOffsetKept = move.lengthOffset;
}

// --- Scaling ---------------------------------------------------------------------

void StartScaling() {
    NcModalState& modal = gNcModalState;
    const SlotTriple& here = gCurrentMove.end;
    modal.scaleCentre = here;
    modal.scalingOn = 1;
    if (IsFanuc()) {
        modal.uniformScaling = 0;
    } else {
        modal.scaleFactor = 1.0;
        modal.uniformScaling = 1;
    }
}

void ReadScaleFactor(int slot, int& pos, const char* line) {
    NcModalState& modal = gNcModalState;
    double value = 0.0;
    if (IsFanuc()) {
        ScanNumberDivided(gControllerSettings.unitScale, pos, line, value);
        pos = NcWordEnd(pos, line);
    } else if (IsOsp()) {
        ScanReal(pos, line, value);
    } else {
        pos = NcWordEnd(pos, line); // HEIDENHAIN: not read
        return;
    }
    if (slot < 0) {
        modal.scaleFactor = value;
        modal.uniformScaling = 1;
    } else if (ValidSlot(slot)) {
        modal.axisScale[size_t(slot)] = value;
    }
}

double ScaledAxisValue(int slot, double value) {
    if (!ValidSlot(slot) || !gNcModalState.scalingOn) return value;
    const double centre = gNcModalState.scaleCentre[size_t(slot)];
    return centre + (value - centre) * SlotScaleFactor(slot);
}

// --- Rotation ----------------------------------------------------------------------

void StartRotation(int pos, const char* line) {
    NcModalState& modal = gNcModalState;
    CurrentMove& move = gCurrentMove;
    modal.rotationState = 1;
    // A new rotation in the plane replaces a rotation in the plane; only
    // rotations about a named axis stack.
    int i = modal.rotationCount;
    if (modal.rotationCount > 0 && modal.rotationAxis[0] == 0) {
        i = 0;
        modal.rotationCount = 0;
    }
    gCoordinateTransformState.rotationIndex = i;
    if (i >= kMaxRotations) return;
    const size_t r = size_t(i);
    modal.rotationAxis[r] = 0;
    modal.rotationAngle[r] = 0.0;
    if (CentreLetterFollows(pos, line)) {
        move.end = SlotTriple{};
        modal.rotationCentre[r] = SlotTriple{};
    } else {
        modal.rotationCentre[0] = move.end;
        modal.rotationCentre[r] = move.end;
    }
}

void StopRotation() {
    // Without a rotation there is nothing to hand back.
    if (gNcModalState.rotationState != 0) gNcModalState.rotationState = 3;
}

void ChooseRotationAxis(int slot, double value) {
    const int i = gCoordinateTransformState.rotationIndex;
    if (i < 0 || i >= kMaxRotations || !ValidSlot(slot) || value == 0.0) return;
    gNcModalState.rotationAxis[size_t(i)] = slot + 1;
}

void ReadRotationAngle(int& pos, const char* line) {
    const int i = gCoordinateTransformState.rotationIndex;
    double value = 0.0;
    ScanNumberDivided(gControllerSettings.unitDeg, pos, line, value);
    pos = NcWordEnd(pos, line);
    if (i >= 0 && i < kMaxRotations) gNcModalState.rotationAngle[size_t(i)] = value;
}

void FinishRotation() {
    NcModalState& modal = gNcModalState;
    const CurrentMove& move = gCurrentMove;
    const int i = gCoordinateTransformState.rotationIndex;
    if (i < 0 || i >= kMaxRotations) {
        // No room for a third rotation: the two in force stay in force.
        modal.rotationState = modal.rotationCount > 0 ? 2 : 0;
        return;
    }
    const size_t r = size_t(i);
    if (modal.rotationAngle[r] == 0.0 && modal.rotationAxis[r] == 0)
        modal.rotationAngle[r] = gControllerSettings.rotationAngleDefault;
    switch (modal.rotationAxis[r]) {
    case 1:
        modal.rotationAxes[r] = {1, 2, 0};
        break;
    case 2:
        modal.rotationAxes[r] = {2, 0, 1};
        break;
    case 3:
        modal.rotationAxes[r] = {0, 1, 2};
        break;
    default:
        modal.rotationAxes[r] = {move.planeAxis1, move.planeAxis2, move.toolAxis};
        break;
    }
    const double radians = modal.rotationAngle[r] * kDegreesToRadians;
    modal.rotationSin[r] = std::sin(radians);
    modal.rotationCos[r] = std::cos(radians);
    modal.rotationCount = i + 1;
    // A rotation in the plane on top of one about a named axis replaces it,
    // with the centre its block gave.
    if (modal.rotationCount == 2 && modal.rotationAxis[0] != 0 && modal.rotationAxis[1] == 0) {
        modal.rotationAngle[0] = modal.rotationAngle[1];
        modal.rotationSin[0] = modal.rotationSin[1];
        modal.rotationCos[0] = modal.rotationCos[1];
        modal.rotationAxes[0] = modal.rotationAxes[1];
        modal.rotationCentre[0] = modal.rotationCentre[1];
        modal.rotationAxis[0] = 0;
        modal.rotationCount = 1;
    }
    if (modal.rotationAxis[0] == 0 && modal.rotationAngle[0] == 0.0) {
        modal.rotationCount = 0;
        modal.rotationState = 0;
    } else {
        modal.rotationState = 2;
    }
}

void KeepCurrentPointInPlace(const Vec3& before, const Vec3& after) {
    ReExpressCurrentPoint(before, after);
}

void FinishCoordinateChanges() {
    if (IsFanuc() && gLocalShift.set) CompleteLocalShift();
    if (gNcModalState.gWord == 92) CompleteG92();
    if (IsOsp() && gNcModalState.ospCoordinateMode == 1) CompleteG16();
}

// --- Transforms of moves and points ------------------------------------------

int LengthOffsetSlot() {
    const int slot = gControllerSettings.axisAssignment.programZSlot;
    return ValidSlot(slot) ? slot : 2;
}

void TransformCurrentMove() {
    NcModalState& modal = gNcModalState;
    CurrentMove& move = gCurrentMove;
    // 1. The move starts where the last one ended.
    move.transformedStart = move.transformedEnd;
    // 2. G69: the block does not move.
    if (modal.rotationState == 3) {
        EndRotationAtMove();
        return;
    }
    // A block that only sets or cancels mirroring does not move either: the
    // tool stays where it stands, and the next move starts there.
    if ((modal.gWord == 511 || modal.gWord == 501) && !move.produced) return;
    // 3. Rounding and the length offset.
    const bool arc = IsArcMotion(move.motion);
    for (double& value : move.end) {
        if (std::fabs(value) < kTransformZeroLimit) value = 0.0;
    }
    const SlotTriple length = LengthOffsetTriple();
    for (size_t s = 0; s < 3; ++s) {
        move.transformedEnd[s] = move.end[s] + length[s];
        if (arc) move.transformedCentre[s] = move.centre[s] + length[s];
    }
    // 4. Rotation, except in the block that defines it.
    if (modal.rotationState == 2 && modal.gWord != 68) RotateCurrentMove(arc);
    // 5. Mirror.
    if (modal.mirrorOn) MirrorCurrentMove(arc);
}

void TransformPoint(SlotTriple& point) {
    const NcModalState& modal = gNcModalState;
    if (modal.rotationState == 2) {
        const int count = std::min(modal.rotationCount, kMaxRotations);
        for (int r = count - 1; r >= 0; --r) {
            const SlotOrder& order = modal.rotationAxes[size_t(r)];
            SlotTriple centre{};
            MapAndScalePoint(order, modal.rotationCentre[size_t(r)], centre);
            RotatePointInPlane(point, order, modal.rotationCos[size_t(r)],
                               modal.rotationSin[size_t(r)], centre);
        }
    }
    if (modal.mirrorOn) {
        for (size_t s = 0; s < 3; ++s) {
            if (modal.mirrorAxis[s]) point[s] = 2.0 * modal.mirrorPoint[s] - point[s];
        }
    }
}

void TransformNurbsPoints() {
    NurbsBuffers& curve = gNurbsBuffers;
    if (!curve.allocated) return;
    const NcModalState& modal = gNcModalState;
    const bool rotate = modal.rotationState == 2;
    const int count = rotate ? std::min(modal.rotationCount, kMaxRotations) : 0;
    std::array<SlotTriple, kMaxRotations> centres{};
    for (int r = 0; r < count; ++r)
        MapAndScalePoint(modal.rotationAxes[size_t(r)], modal.rotationCentre[size_t(r)],
                         centres[size_t(r)]);
    const size_t points = std::min(
        {size_t(std::max(curve.pointCount, 0)), curve.x.size(), curve.y.size(), curve.z.size()});
    for (size_t k = 0; k < points; ++k) {
        SlotTriple p{curve.x[k], curve.y[k], curve.z[k]};
        for (int r = count - 1; r >= 0; --r)
            RotatePointInPlane(p, modal.rotationAxes[size_t(r)], modal.rotationCos[size_t(r)],
                               modal.rotationSin[size_t(r)], centres[size_t(r)]);
        if (modal.mirrorOn) {
            for (size_t s = 0; s < 3; ++s) {
                if (modal.mirrorAxis[s]) p[s] = 2.0 * modal.mirrorPoint[s] - p[s];
            }
        }
        curve.x[k] = p[0];
        curve.y[k] = p[1];
        curve.z[k] = p[2];
    }
}

void MapAndScalePoint(const SlotOrder& order, const SlotTriple& point, SlotTriple& result) {
    const bool scale = gNcModalState.gWord != 92;
    for (size_t k = 0; k < 3; ++k) {
        const int slot = ValidSlot(order[k]) ? order[k] : int(k);
        result[k] = point[size_t(slot)];
        if (k < 2 && scale) result[k] = ScaledAxisValue(slot, result[k]);
    }
}

void RotatePointInPlane(SlotTriple& p, const SlotOrder& order, double co, double si,
                        const SlotTriple& centre) {
    if (!ValidSlot(order[0]) || !ValidSlot(order[1]) || !ValidSlot(order[2])) return;
    const size_t a = size_t(order[0]), b = size_t(order[1]), c = size_t(order[2]);
    if (gNcModalState.rotationAxis[0] == 0) {
        const double d1 = p[a] - centre[0], d2 = p[b] - centre[1];
        p[a] = centre[0] + d1 * co - d2 * si;
        p[b] = centre[1] + d1 * si + d2 * co;
    } else {
        const double pa = p[a], pb = p[b];
        p[a] = centre[0] + pa * co - pb * si;
        p[b] = centre[1] + pa * si + pb * co;
        p[c] = p[c] + centre[2];
    }
}

void RotateVectorInPlane(SlotTriple& v, const SlotOrder& order, double co, double si) {
    if (!ValidSlot(order[0]) || !ValidSlot(order[1])) return;
    const size_t a = size_t(order[0]), b = size_t(order[1]);
    const double va = v[a], vb = v[b];
    v[a] = va * co - vb * si;
    v[b] = va * si + vb * co;
}

int IsPlaneMirrorOdd() {
    const std::array<int, 3>& mirrored = gNcModalState.mirrorAxis;
    int first = 0, second = 1;
    switch (std::abs(gCurrentMove.planeCode)) {
    case 17:
        break;
    case 18:
        second = 2;
        break;
    case 19:
        first = 1;
        second = 2;
        break;
    default:
        return 0;
    }
    return (mirrored[size_t(first)] != 0) != (mirrored[size_t(second)] != 0) ? 1 : 0;
}

void ResetCoordinateTransforms() {
    gCoordinateTransformState = CoordinateTransformState{};
}
