// The drawing surfaces of the view and what the next paint draws: the view
// rectangle of the main window's client area (set by the main window on every
// resize), the back-buffer canvas the renderers draw into, the window canvas
// the overlays and the incremental redraw bring their pixels to, and the
// redraw flags.
#pragma once

#include "platform/canvas.h"
#include "platform/ui.h"

struct ViewFrame {
    int viewLeft = 0, viewTop = 0;
    int viewWidth = 0, viewHeight = 0;
    int clientTop = 0; // top of the client area
    UiRect clientRect; // refreshed by every paint and BeginViewDraw
    // The back buffer (attached by the main window to its bitmap; without
    // pixels it draws nothing) and the window's canvas while a paint or
    // BeginViewDraw holds it (null otherwise).
    Canvas backCanvas;
    Canvas* windowCanvas = nullptr;
    // The window's own pixels: a buffer of the client's size that paints and
    // drawing brackets draw into and the window shows. Remade when the
    // client's size changes; a recording set on its canvas stays.
    MemoryBitmap windowSurface;
    Canvas windowSurfaceCanvas;
    int renderedMeshMode = 0; // the mesh mode of the last full render
    int firstPaintDone = 0;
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

// The paint handler of the main window: the status panel (unless the view
// alone is asked for), the back buffer rendered again when a full render is
// due or a run works, the view copied to the window, then the tool and the
// axis triad over it. Returns 1.
int PaintView(WindowHandle window);
// The window's canvas for the window, its surface sized to the client area.
Canvas* HoldWindowCanvas(WindowHandle window);

// A line from a to b as one two-point polyline.
void DrawSegment(Canvas& dc, CanvasPoint a, CanvasPoint b);

// Overlays; each draws nothing with drawing off or without a canvas.
// The tool at ToolPosition ("TOOL DISPLAY" on and a workpiece), then
// DrawAxisTriad.
void DrawToolAndAxisTriad(Canvas* dc);
// The machine and work origin axes and the cross at the tool point.
void DrawOriginMarkers(Canvas* dc);
// Where DrawOriginMarkers last drew the work origin (the machine origin when
// the work offset is zero), in client pixels; drawn 0 before the first time.
struct OriginMarkerPoint {
    int x = 0, y = 0;
    int drawn = 0;
};
extern OriginMarkerPoint gOriginMarkerPoint;
// The stock box as a dotted wireframe, the preview while a drag turns the view.
void DrawBoxWireframe(Canvas* dc);
// The light direction as a dotted segment from the view centre; 1.
int DrawLightDirection(Canvas* dc, int bold);
// The path of the current programmed move on the window in the pen triple of
// its kind: solid, dotted (rapid moves) and dash-dotted (lines at rapid feed).
void DrawCurrentMove(const CanvasPen& solid, const CanvasPen& dotted, const CanvasPen& dashDotted);

// The tool and the axis triad drawn into the back buffer, the view's
// rectangle of it written as a PNG file, and a full render asked for so that
// the next paint leaves no trace of them. SaveWindowAsPng's result.
int SaveViewImage(const char* path);
