// The main window's paint until the display's paint cycle takes it over:
// the back buffer re-rendered when a full render is due, its view copied to
// the window's surface, the rest of the client area in the panel colour; the
// end of the paint presents the surface. One place, so that the window's
// paint service can point at the display's paint instead.
#include "shell/window_paint.h"

#include "display/grid_drawing.h"
#include "display/view_frame.h"
#include "platform/canvas.h"
#include "shell/main_window.h"
#include "workpiece/display_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

constexpr uint32_t kPanelColour = 0xFFD4D0C8u; // the status panel's face

} // namespace

int PaintWindowFromBackBuffer(WindowHandle window) {
    PaintRecord paint;
    BeginPaintRecord(window, &paint);
    MemoryBitmap* surface = GetWindowSurface(window);
    if (gRunState.noDisplay || !surface || surface->width <= 0) {
        EndPaintRecord(window, paint);
        return 1;
    }
    // A full render while a run works, or when one was asked for.
    const WorkpieceGrid& g = gWorkpieceGrid;
    ViewRedrawFlags& flags = gViewRedrawFlags;
    const bool running = gRunState.runMode != 0 && !gRunState.runPaused;
    if (g.surfaceState > 0 && (running || flags.fullRender)) {
        if (g.surfaceState == 2 || g.markLevel == 2)
            DrawShadedSurface(g.nx, g.ny, g.cellCount, g.lastCol, g.lastRow);
        else
            DrawFlatBlock();
        flags.fullRender = flags.viewDragged = flags.zoomedOut = 0;
    }
    const UiRect view = gMainWindowSurface.viewRect;
    FillBitmapRect(*surface, UiRect{0, 0, surface->width, surface->height}, kPanelColour);
    if (g.surfaceState > 0) {
        Canvas windowCanvas;
        AttachCanvas(windowCanvas, *surface);
        BitBlt(windowCanvas, view.left, view.top, view.right - view.left, view.bottom - view.top,
               gViewFrame.backCanvas, view.left, view.top);
    } else {
        FillBitmapRect(*surface, view, ColourToPixel(gColourTable.colours[kColourBackground]));
    }
    flags.viewOnly = flags.statusForced = 0;
    EndPaintRecord(window, paint);
    return 1;
}
