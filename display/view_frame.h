// The drawing surfaces of the view and what the next paint draws: the view
// rectangle of the main window's client area (set by the main window on every
// resize), the back-buffer canvas the renderers draw into, the window canvas
// the overlays and the incremental redraw bring their pixels to, and the
// redraw flags.
#pragma once

#include "platform/canvas.h"

struct ViewFrame {
    int viewLeft = 0, viewTop = 0;
    int viewWidth = 0, viewHeight = 0;
    int clientTop = 0; // top of the client area
    // The back buffer (attached by the main window to its bitmap; without
    // pixels it draws nothing) and the window's canvas while a paint or
    // BeginViewDraw holds it (null otherwise).
    Canvas backCanvas;
    Canvas* windowCanvas = nullptr;
};

extern ViewFrame gViewFrame;

// The view rectangle (right and bottom just outside).
inline UiRect ViewRect() {
    const ViewFrame& f = gViewFrame;
    return UiRect{f.viewLeft, f.viewTop, f.viewLeft + f.viewWidth, f.viewTop + f.viewHeight};
}

// What the next paint draws. The display reads and clears these.
struct ViewRedrawFlags {
    int fullRender = 0;   // re-render the back buffer
    int viewOnly = 0;     // skip the status panel
    int statusForced = 0; // draw the status panel even with viewOnly
    int zoomedIn = 0;     // ProjectGrid may re-project only what was visible
    int zoomedOut = 0, viewDragged = 0;
};

extern ViewRedrawFlags gViewRedrawFlags;

// The screen box of the tool as last drawn. The incremental redraw widens it
// by the repaired area so that the tool redraw's one copy restores both.
struct ToolScreenRect {
    int32_t maxX = -999999, maxY = -999999, minX = 999999, minY = 999999;
};

extern ToolScreenRect gToolScreenRect;
