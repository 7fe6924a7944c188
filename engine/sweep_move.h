// The whole-move sweep of the fast run: SweepMove lowers the workpiece grid
// under the whole path of one elementary move in one pass over the cells
// near the path, each cell getting the lowest tool height the move reaches
// above it, in closed form from its distance to the path. Level lines (any
// tool), sloped lines (ball), XY arcs at constant height (any tool) and
// vertical arcs (ball, monotone along their horizontal axis) are swept;
// anything the closed forms do not describe answers kSweepStepInstead and
// cuts nothing, and the caller steps through the move.
#pragma once

#include <cstdint>

// SweepMove's answers.
inline constexpr int kSweepDone = 0;         // swept, or nothing to cut
inline constexpr int kSweepStepInstead = -1; // not handled; nothing was cut

// What the sweep reads of the current move beyond CutMoveFacts. The NC side
// lies above the engine, so it registers a reader and a writer at start-up
// (SetSweepMoveAccess); the writer stores an arc's normalised radius back.
struct SweepMoveFacts {
    int motion = 1;                     // 0 rapid, 1 line, 2 clockwise, 3 counter-clockwise
    double start[3] = {0.0, 0.0, 0.0};  // transformed start
    double end[3] = {0.0, 0.0, 0.0};    // transformed end
    double centre[3] = {0.0, 0.0, 0.0}; // transformed centre (arcs)
    double startRadius = 0.0, endRadius = 0.0;
    double startUnit[3] = {0.0, 0.0, 0.0}; // centre to start
    double endUnit[3] = {0.0, 0.0, 0.0};   // centre to end
    double sweep = 0.0;                    // radians, positive
    int planeAxis1 = 0, planeAxis2 = 1;    // angles run from the first toward the second
    int normalAxis = 2;                    // 2 for G17, 1 for G18, 0 for G19
};

using SweepMoveReader = void (*)(SweepMoveFacts* facts);
using SweepMoveWriter = void (*)(const SweepMoveFacts& facts);
void SetSweepMoveAccess(SweepMoveReader reader, SweepMoveWriter writer);

// 1 when the active tool is a ball whose envelope, out to its neck radius,
// is the sphere that the sloped-line and vertical-arc sweeps assume.
int SweepToolIsBall();

// Sweeps the current move with the active tool (see the file comment).
// Resets the removal sums and the cut flags, and in run mode 2 DirtyRect;
// cut cells take the tool's pen byte whole and the NC line when the grid
// keeps line numbers. Returns kSweepDone or kSweepStepInstead.
int SweepMove(float* heights, uint8_t* attributes, int32_t* lineNumbers, int nx, int ny,
              int lastCol, int lastRow, double pitch, int runMode);

// Test hook: 0 the widest vector kernels the processor has, 1 the plain
// loops with every cut through the cut step, 2 the four-wide kernels.
extern int gSweepKernelMode;

// The reader and writer back to none (tests).
void ResetSweepMove();
