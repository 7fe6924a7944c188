// Coordinate systems and transforms: the work coordinates (G54-G59, G54.1
// and G54 P, the OSP G15 and G16), G52 local shifts, G53 machine coordinates,
// G92, the G10 data setting, the tool-length offsets, scaling, mirror and
// coordinate rotation; and TransformCurrentMove, which turns each elementary
// move into its machine-side copy. The state lives in NcModalState and
// TotalWorkOffset; the tables in ControllerSettings.
#pragma once

#include <array>

#include "nc/nc_records.h"

constexpr double kDegreesToRadians = 0.0174532925199433;
// Coordinates of a move end closer to 0 than this are handed to the run as 0.
constexpr double kTransformZeroLimit = 1e-6;

using SlotOrder = std::array<int, 3>; // three machine slots, e.g. the plane axes and the tool axis

// What the transforms keep besides NcModalState.
struct CoordinateTransformState {
    int rotationIndex = 0; // the rotation that the current G68 block defines
};

extern CoordinateTransformState gCoordinateTransformState;

// --- Word-level steps of the block interpreter -----------------------------
// A word is handed over with the position just behind its letter; a step
// that reads the number moves the position past it.

// Start of a run: TotalWorkOffset and workIndex (FANUC type EXOFS + WK1 and
// entry 1, the other dialects EXOFS and entry 0); the axis scales from the
// controller file.
void StartRunWorkOffsets();
// FANUC G54-G59, G54.1 and G54 P: entry 1..200 becomes active; the current
// point keeps its workpiece position.
void SelectWorkEntry(int entry);
// OSP G15 and G16 with H: entry 0..200 becomes workIndex; G15 switches to
// that entry (without EXOFS) at once, G16 completes at the end of the block.
void SelectOspWorkEntry(int entry);
// G52 came in the block.
void BeginLocalCoordinates();
// An axis word of slot 0..2 in a G52, G53, G51, G50.1 or G51.1 block, or in
// a G68 block: the value goes to the setting of that command.
void ReadCoordinateSetting(int slot, int& pos, const char* line);
// G10 L2 (L20): the axis word sets work-offset entry 0..200; TotalWorkOffset
// follows when the entry is the active one or EXOFS.
void SetWorkOffsetEntry(int entry, int slot, int& pos, const char* line);
// G10 R: offset number 0..999 of the offset memory, by the memory type and L.
void SetOffsetMemoryValue(int number, int& pos, const char* line);
// Tool-length offset of hNumber: +1 on (G43, G56), -1 on negated (G44), 0 off
// (G49, G53; FANUC G49 under G49MODE KEEP keeps it for one more block).
void SetToolLengthOffset(int sign);
// G51.
void StartScaling();
// I, J, K (slot 0..2) or P (slot -1) of a G51 block.
void ReadScaleFactor(int slot, int& pos, const char* line);
// The value of one move coordinate of machine slot 0..2 under the active
// scaling (unchanged when scaling is off or the slot's SCALE EFFECT is off).
double ScaledAxisValue(int slot, double value);
// G68 (pos is just behind the word; I, J, K are looked for in the rest of
// the line), G69, the non-zero I, J or K of a G68 block, its R.
void StartRotation(int pos, const char* line);
void StopRotation();
void ChooseRotationAxis(int slot, double value);
void ReadRotationAngle(int& pos, const char* line);
// End of a FANUC block whose last G word is 68.
void FinishRotation();
// End of every block: the FANUC G52, G92 and the OSP G16.
void FinishCoordinateChanges();
// TotalWorkOffset changes from before to after while the tool stands still:
// the current point (end, the transformed end, the base of incremental
// words and ToolPosition) keeps its workpiece position.
void KeepCurrentPointInPlace(const Vec3& before, const Vec3& after);

// --- Transforms of moves and points -----------------------------------------

// The machine slot that carries the program's Z: the length-offset axis.
int LengthOffsetSlot();

// Fills the transformed start (the previous transformed end), end and centre
// of CurrentMove: small coordinates rounded to 0, the tool-length offset,
// rotation and mirror. A G69 move hands the rotated position back to the
// program position instead, and a G50.1 or G51.1 block without a move word
// leaves the tool where it stands.
void TransformCurrentMove();
// Rotation and mirror of one point (no length offset, no rounding).
void TransformPoint(SlotTriple& point);
// TransformPoint for every control point of the NURBS curve, in place.
void TransformNurbsPoints();
// result[k] = point[order[k]]; results 0 and 1 scaled for their slots (not in
// a G92 block), result 2 never.
void MapAndScalePoint(const SlotOrder& order, const SlotTriple& point, SlotTriple& result);
// Turns p about centre (given in the order of the slots) in the plane of the
// first two slots; a rotation about a named axis takes the centre as the
// origin of the rotated system and shifts the third slot by centre[2].
void RotatePointInPlane(SlotTriple& p, const SlotOrder& order, double co, double si,
                        const SlotTriple& centre);
void RotateVectorInPlane(SlotTriple& v, const SlotOrder& order, double co, double si);
// 1 when exactly one in-plane slot of the current plane is mirrored.
int IsPlaneMirrorOdd();

// Back to the start values (tests).
void ResetCoordinateTransforms();
