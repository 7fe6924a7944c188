// Whole-grid transforms: thinning to a coarser pitch, the XYZ cut to a Z
// range and an XY rectangle, quarter turns and mirrors, moves, the turn-over
// of a reversed or pressed load, the filter that fills single-cell dips left
// between the facets of a rasterised model, and the volume removed since the
// undo copy.
#pragma once

#include <cstdint>

#include "geometry/vec3.h"

// The XYZ cut: the Z range and the XY rectangle of a crop.
struct XyzCutSettings {
    float upperZ = 0.0f;           // the cut level
    float lowerZ = 0.0f;           // the Z minimum
    int32_t cutAboveToFloor = 0;   // cells at or above the cut level drop to the floor
    int32_t floorCellsToLower = 0; // cells exactly on the floor follow the Z minimum
    double xmin = 0.0, ymin = 0.0, xmax = 0.0, ymax = 0.0;
};

extern XyzCutSettings gXyzCutSettings;

// Move modes.
inline constexpr int32_t kMoveRelative = 1; // shift by delta
inline constexpr int32_t kMoveAbsolute = 2; // the origin to newOrigin

struct MoveSettings {
    int32_t mode = kMoveRelative; // 1 relative, else absolute
    Vec3 delta;
    Vec3 newOrigin;
};

extern MoveSettings gMoveSettings;

// Rotation kinds, about the Z axis through the workpiece zero.
inline constexpr int32_t kRotatePlus90 = 1;
inline constexpr int32_t kRotate180 = 2;
inline constexpr int32_t kRotateMinus90 = 3;
inline constexpr int32_t kMirrorX = 4;
inline constexpr int32_t kMirrorY = 5;

extern int32_t gRotateMirrorKind; // RotateMirrorKind: the dialog's or the command line's choice

// The volume changed since the undo copy (mm^3, negative where material went).
extern double gRemovedVolume;

// The reverse/press load: its flag and the turn-over's direction and keeps.
struct ReverseSettings {
    int32_t flag = 0;          // 1: the next load is turned over
    int32_t direction = 1;     // 1 columns reversed (X), 2 rows (Y), other values both
    int32_t keepPaint = 0;     // keep attribute bit 0
    int32_t keepPenColour = 0; // keep bits 1-3
    int32_t keepDirection = 0; // keep bits 4-7
};

extern ReverseSettings gReverseSettings;

// Turns the workpiece over: cell (row, col) moves to the mirrored place of
// the direction and its height h becomes (highest + floor + 10) - h, so the
// old top lands 10 above the floor. Attributes keep the groups that
// gReverseSettings keeps; line numbers become 0; topZ rises to the highest
// new height. Nothing changes when the scratch copy cannot be made.
void TurnOverWorkpiece(int direction);

// A floor cell between two cells more than 0.1 above the floor takes their
// mean: along X over every row, then along Y over every column; a filled
// cell counts for the next test.
void FillSingleCellDips();

// Thins the grid in place by k (at least 1): every k-th point in X and Y, and
// the last row or column as an extra one when addYEdge or addXEdge asks and
// k does not reach it; the pitch grows by k. 1, or 0 for k below 1.
int CoarsenGrid(int k, int addXEdge, int addYEdge);
// The Z range of gXyzCutSettings over the whole grid; topZ and the floor
// become its bounds.
void ClampHeightsToRange();
// Keeps the points of the rectangle (clamped to the grid) from the undo
// copy, then cuts in Z as ClampHeightsToRange unless nothing lies outside the
// range. 1, or 0 (nothing changed) when the rectangle keeps fewer than two
// points along an axis.
int CropWorkpiece(double xmin, double ymin, double xmax, double ymax);
// Turns or mirrors heights and attributes from the undo copy by the kind;
// a quarter turn exchanges nx and ny (here, once) and grows the row arrays.
// Line numbers become 0. 1, or 0 (nothing changed) for a kind outside 1-5
// or when memory is short.
int RotateMirrorGrid(int kind);
// Moves the workpiece by gMoveSettings: the origin, the box and the heights
// (from the undo copy) in Z. 1, or 0 without a grid.
int MoveWorkpiece();
// gRemovedVolume := the trapezoidal sum of (current - saved) heights times
// the cell area; 0 without an undo copy of the grid's size.
void ComputeRemovedVolume();

void ResetReverseSettings();
// The XYZ cut, move, rotation and volume records back to their start values.
void ResetGridTransforms();
