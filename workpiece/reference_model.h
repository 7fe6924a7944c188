// The reference model ("Basic Model") and the merge model: a second height
// per workpiece cell loaded from a ZOZ, STL or loader plug-in file (resampled
// when its grid differs), the marking of the cells that differ from it, the
// spreading of marks, the measurement at a picked cell, the merge into the
// workpiece and the difference strokes over the view.
#pragma once

#include <cstdint>
#include <vector>

struct Canvas;

// File kinds of the model loaded last.
inline constexpr int32_t kModelKindZoz = 1;
inline constexpr int32_t kModelKindPluginBase = 6; // 6-8: loader slots 0-2

// The colour argument of the spreads that names the paint mark.
inline constexpr int kSpreadPaint = 99;

// The reference heights themselves are gWorkpieceGrid.referenceHeights
// (one per cell, kNoModelHeight where the model has none).
struct ReferenceModel {
    int32_t fileKind = 0;            // kind of the file loaded last
    std::vector<float> mergeHeights; // the merge model's heights while a merge runs
    int32_t mergeMode = 0;           // 1 while the shell loads a merge model
    int32_t mergeKind = 1;           // above 0 the higher height wins, else the lower
};

extern ReferenceModel gReferenceModel;

// The difference colour of the last marking or spreading pass: the pen
// code written into bits 1-3 and 6 and the value UnmarkCell compares; pen 0
// marks with the paint bit.
struct DifferenceColour {
    int pen = 0;
    uint8_t penCode = 0;
    int compareValue = 0;
};

extern DifferenceColour gDifferenceColour;

// One model grid as a file or a plug-in gives it.
struct ModelGrid {
    int32_t nx = 0, ny = 0;
    double originX = 0.0, originY = 0.0, pitch = 0.0;
    std::vector<float> heights; // nx * ny, row by row
};

// Loads the model file onto the current grid: into the reference heights
// (mergeMode 0) or into mergeHeights (mergeMode 1). A reference model has no
// height outside the model; a merge model has the floor there when the
// higher height wins, and none when the lower wins. The destination changes
// only when the whole model was read. 1 loaded, 0 failed (a message was
// shown, except for a name no format claims and STL content not recognised).
int LoadReferenceModel(uintptr_t owner, const char* path);

// Planar interpolation over the two triangles of each source cell; every
// destination point outside the source's extent gets kNoModelHeight.
// Advances the progress display once per destination point.
void ResampleGrid(int32_t srcNx, int32_t srcNy, double srcOriginX, double srcOriginY,
                  double srcPitch, const float* srcHeights, int32_t dstNx, int32_t dstNy,
                  double dstOriginX, double dstOriginY, double dstPitch, float* dstHeights);

// Merges mergeHeights into the workpiece: kind above 0 the higher height
// wins, otherwise the lower (never below the floor, never a cell without a
// model height). 1 done, 0 without merge heights of the grid's size.
int MergeReferenceModel(int kind);

// Marks every cell that differs from the reference by more than the margin
// ("DIFFERENCE AREA", "MARGIN", "DIRECTION", "COLOR", "KEEP SAME COLOR") and
// sets flags[k] := 1 for it (flags holds cellCount entries, cleared first).
// 1 done; 0 without reference heights or memory for the normal's copy.
int MarkReferenceDifferences(Canvas* drawingContext, int32_t* flags);

// The difference mark in one attribute byte, in gDifferenceColour.
void MarkCell(uint8_t* attribute);
void UnmarkCell(uint8_t* attribute);
// Sets gDifferenceColour for pen 1-7, or the paint mark for any other value.
void SetDifferenceColour(int pen);

// Spreads the colour (kSpreadPaint or a pen 1-7) from every cell that
// carries it, or from every flagged cell, onto each cell within the radius
// of the centre's surface point. 1 done, 0 nothing done (no grid, memory).
int SpreadMarks(int colour, double radius);
int SpreadFlaggedCells(int colour, double radius, const int32_t* flags);

// Results of the measurements.
inline constexpr int kMeasureDone = 0;
inline constexpr int kMeasureOutside = 1;     // no picked cell, or the file does not open
inline constexpr int kMeasureNoReference = 2; // no reference height there, or the box differs
inline constexpr int kMeasureBrokenFile = 5;  // the reference file's heights cannot be read

// The workpiece against the reference at cell (col, row); col -1 is no
// picked cell. difference = height - reference there; distance = the
// shortest distance to the reference surface found in the window the
// difference spans, signed like the difference; the points are in grid
// coordinates (X, Y from the origin). Only the out-values change.
int MeasureAtCell(int col, int row, float* difference, float* distance, double referencePoint[3],
                  double nearestPoint[3]);
// The same with the reference heights in memory, or else read from
// ReferenceModelPath, which must be a ZOZ file of the workpiece's grid
// (the CheckWorkpieceFileMatch codes 1-4 are passed on).
int MeasureAgainstReference(int col, int row, float* difference, float* distance,
                            double referencePoint[3], double nearestPoint[3]);

// The difference strokes over the view: mode 0 both, 1 where material is
// left, -1 where the cut went below. Defined by the display; with drawing off
// it returns at once. Always 0.
int DrawReferenceDifference(Canvas* drawingContext, int mode);

// Loader plug-in services (defined in shell/): the slot (0-2) whose
// endings the name has, or -1; and the plug-in's model of that file. 1 read,
// 0 the plug-in gave a size that cannot be a grid.
int FindModelLoaderSlot(const char* path);
int ReadLoaderPluginModel(int slot, const char* path, double workPitch, ModelGrid& model);

// Frees the merge heights and restores the start values (tests).
void ResetReferenceModel();
