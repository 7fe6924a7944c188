// The cutters of the two tool types that do not go through the band cutter:
// the radius mill (a torus ring round a flat centre, cut on the calling
// thread with the per-position cutter's rules and a centre check), and the
// scribing tool (a groove of fixed depth below the surface the grid had at
// the start of the run, no checks). CutAtPosition hands their positions here.
#pragma once

#include <cstdint>

// One position of the radius mill: the arguments of CutAtPosition without
// dz, with the footprint trim mode it worked out. Resets and fills the
// per-position results as CutAtPosition does for the other tools.
void CutRadiusMill(float* heights, uint8_t* attributes, int32_t* lineNumbers, int nx, int ny,
                   int lastCol, int lastRow, double pitch, double cellArea, int runMode,
                   int stepNumber, int trimMode, double dx, double dy);

// One position of the scribing tool on a move that is not a rapid. Cuts
// nothing when there is no reference surface (ScribeReferenceHeights).
void CutScribeTool(float* heights, uint8_t* attributes, int32_t* lineNumbers, int runMode,
                   int stepNumber);

// The surface of the run's start that the scribing tool cuts below: the undo
// copy while it holds the current grid's start state, else the copy kept by
// KeepScribeReference; nullptr when neither exists.
const float* ScribeReferenceHeights();

// At the start of a run on a grid without undo copies ("DATA_LEVEL" 3 or 4):
// keeps a copy of the heights when a scribing tool may cut in the run (one in
// the tool table, or the active tool), else drops any earlier copy. Returns
// 1, or 0 when the copy was needed and memory was short.
int KeepScribeReference();

// Drops the kept copy (tests, and the start of every run).
void ResetSpecialCutters();
