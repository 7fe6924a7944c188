// The main window's paint service while the display's paint cycle is not
// wired in: it shows the back buffer's view on the window's surface.
#pragma once

#include "platform/ui.h"

// Renders the back buffer when due, copies its view to the window's surface
// and presents it. 1.
int PaintWindowFromBackBuffer(WindowHandle window);
