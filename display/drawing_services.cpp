// Drawing calls of the core. Until the display draws, they are in their
// drawing-off form: each returns at once and changes nothing.
#include "workpiece/display_services.h"

void RedrawTool(Canvas*, Canvas*, const double*) {}
void DrawNcLinePanes() {}
void DrawStatusPanel() {}
void DrawPickedPointPanes() {}
void DrawWorkExtentPanes() {}
void DrawReferenceDifferencePanes(int, double, double) {}
void DrawCurrentMove() {}
void DrawAxisTriad(Canvas*) {}
void BeginViewDraw(uintptr_t) {}
void EndViewDraw(uintptr_t) {}
void AllocToolOutline() {}
