// The hand tools on the surface: the brush paints cells and the spatula
// scrapes the paint off; welding builds material up, the grinder lowers and
// levels it, sandpaper lowers it slightly. Every applied position goes into
// the stroke store, which WriteStrokeNc writes out as an NC program.
#pragma once

#include "platform/ui.h"

// Set by the main window while its buttons work the tools.
struct HandStrokeFlags {
    int brushActive = 0;   // 1 while the brush paints
    int spatulaActive = 0; // 1 after the spatula's first press
};

extern HandStrokeFlags gHandStrokeFlags;
// The grinder's level for the stroke; kNoGrinderLevel until its first cell.
inline constexpr float kNoGrinderLevel = 999999.0f;
extern float gGrinderLevel;

inline constexpr int kHandWelding = 1;
inline constexpr int kHandGrinder = 2;
inline constexpr int kHandPaper = 3;
// The mouse modes of the brush and the spatula.
inline constexpr int kModeBrush = 6;
inline constexpr int kModeSpatula = 7;

// The brush (or in mouse mode 7 the spatula) at the cursor, along the path
// from the last cell.
void ApplyPaintStroke(WindowHandle window, float width);
// Welding (1), grinder (2) or sandpaper (3) at the cursor: deltaZ up or down
// inside the width; the grinder along the path and levelled.
void ApplyHandFinishStroke(WindowHandle window, int tool, float deltaZ, float width);
// The stroke store as an NC program in the file. 1 written; 0 when the path
// is empty or the file could not be written (reported by the output file).
int WriteStrokeNc(const char* path);

void ResetHandTools();
