// What the mouse does to the 3-D view: the grid point under the cursor, the
// drags that turn, zoom and move the view and turn the light, the wheel zoom,
// and the measurements at picked points.
#pragma once

#include <cstdint>

#include "platform/ui.h"

struct GridPick {
    int col = -1, row = 0; // (-1, 0): no grid point
    bool found() const { return col >= 0; }
};

// The grid point under the client point (x, y): the nearest corner of the
// nearest drawn mesh cell whose screen box holds it, or (-1, 0).
GridPick FindCellAtPoint(int x, int y);
// The grid point (col, row) in program coordinates: its place and height
// less TotalWorkOffset.
void GridPointInProgramCoords(int col, int row, double point[3]);
// FindCellAtPoint at the mouse position; stores the cursor, the picked world
// point and the picked grid point in PickState.
GridPick PickCellUnderCursor(WindowHandle window);
// The view angles applied and the view re-centred on the grid point under the
// cursor, or with Ctrl held on the stock and fitted to it.
void CenterViewOnCursor(WindowHandle window);
// One step of rotating (mode 11), zooming (mode 12) or panning (any other
// mode) the view by the mouse motion since the stored cursor. 1 when it
// changed the view.
int DragView(WindowHandle window);
// The scale times 1.1 to the power of steps; 0 steps changes nothing.
void ZoomByWheel(int16_t steps);
// One step of turning the light by the mouse motion. 1 when it turned it.
int DragLight(WindowHandle window);
// Radius of the circle through three points; 100000.0 when they are on a line.
double ComputeThreePointRadius(const float a[3], const float b[3], const double c[3]);
// Signed radius of the surface at the grid point along X (axis 0) or Y (1):
// positive for a hollow, negative for a crest, 10000.0 when flat.
double ComputeAxisRadius(int col, int row, int axis);
// Picks the grid point under the cursor and measures by the mouse mode.
void PickAndMeasure(WindowHandle window);

// Mouse modes the picking tells apart.
inline constexpr int kModeMeasure = 1;
inline constexpr int kModeReferenceDifference = 5;
inline constexpr int kModeWatchPoint = 8;
inline constexpr int kModeWatchPointRun = 9;
inline constexpr int kModeRotateView = 11;
inline constexpr int kModeZoomView = 12;
