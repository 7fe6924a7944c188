// What the NC side and the run use of the display for NURBS moves: the
// drawing of the current curve. Declared here, below the display; defined in
// display/. With drawing off it returns at once.
#pragma once

#include "platform/canvas.h"

// Draws the curve of NurbsBuffers on the view's window canvas as a projected
// polyline with the given pen, from its first point through every step
// point, shifted by the tool's length shift along the tool axis except in the
// control-point path display.
void DrawNurbsMove(const CanvasPen& pen);
