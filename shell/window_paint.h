// The main window's paint service: the display's paint of the view, then
// its pixels shown in the window; and the showing of a run's drawing.
#pragma once

#include "platform/ui.h"

// PaintView, then the window's surface shows what it drew. 1.
int PaintViewOnScreen(WindowHandle window);

// While a run draws into the window's buffer inside its drawing bracket,
// shows what it drew, at most every few frames' time; the run calls it when
// it looks at the keys.
void ShowRunDrawing(WindowHandle window);
