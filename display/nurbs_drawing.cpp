// The drawing of a NURBS move. Until the view draws, it is in its drawing-off
// form: it returns at once and changes nothing.
#include "nc/nurbs_drawing.h"

void DrawNurbsMove(void*) {}
