// The paint cycle of the view: the window's drawing surface, the paint that
// renders the back buffer only when a full render is due and otherwise only
// copies it, the overlays drawn straight onto the window (tool, axis triad,
// origin markers), the drag previews, and the capture of the view.
#include <algorithm>
#include <cmath>

#include "display/colour_resources.h"
#include "display/grid_drawing.h"
#include "display/png_image.h"
#include "display/status_panes.h"
#include "display/tool_drawing.h"
#include "display/view_frame.h"
#include "platform/canvas.h"
#include "platform/sound.h"
#include "settings/ini_settings.h"
#include "workpiece/display_services.h"
#include "workpiece/nc_services.h"
#include "workpiece/reference_model.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

// The axis triad: its origin this far from the view's lower-left corner,
// arrows this long, letters this far beyond the tips.
constexpr int kTriadInset = 40;
constexpr double kTriadArrow = 30.0;
constexpr double kTriadLetterGap = 6.0;
// Marker axes are this many pixels long at any zoom.
constexpr double kMarkerAxisPixels = 30.0;
// DrawReferenceDifference's mode for difference kinds 1 to 3: both
// directions, the workpiece above the reference, below it.
constexpr int kDifferenceDrawModes[4] = {0, 0, 1, -1};
// The sound of the very first paint ("toolchg.wav").
constexpr const char* kFirstPaintSound = "toolchg";

int ViewBottom() {
    return gViewFrame.viewTop + gViewFrame.viewHeight;
}

// Puts the window's canvas into the state every drawing bracket starts with.
void PrepareWindowCanvas(Canvas& dc) {
    gStatusPaneRects.panes[kNcTextPane].right = gViewFrame.clientRect.right;
    SetBackColour(dc, gColourTable.colours[kColourBackground]);
    SetBackMode(dc, kBackgroundOpaque);
    SetFillMode(dc, kFillAlternate);
    SelectFont(dc, gGdiResources.paneFont);
    SelectPen(dc, gGdiResources.nullPen);
    SetClipRect(dc, nullptr);
}

CanvasPoint Project(double x, double y, double z) {
    int16_t sx = 0, sy = 0;
    ProjectToScreen(x, y, z, &sx, &sy);
    return {sx, sy};
}

// The three axes of length L from a point (grid coordinates).
void DrawAxesFrom(Canvas& dc, double x, double y, double z, double length) {
    const CanvasPoint o = Project(x, y, z);
    DrawSegment(dc, o, Project(x + length, y, z));
    DrawSegment(dc, o, Project(x, y + length, z));
    DrawSegment(dc, o, Project(x, y, z + length));
}

// The letter strokes of one axis about the letter centre (cx, cy).
void DrawAxisLetter(Canvas& dc, char letter, double cx, double cy) {
    auto at = [cx, cy](double dx, double dy) {
        return CanvasPoint{int32_t(cx + dx), int32_t(cy + dy)};
    };
    if (letter == 'X') {
        DrawSegment(dc, at(-3, -3), at(4, 4));
        DrawSegment(dc, at(3, -3), at(-4, 4));
    } else if (letter == 'Y') {
        const CanvasPoint stroke[3] = {at(-3, -3), at(0, 0), at(0, 4)};
        Polyline(dc, stroke, 3);
        DrawSegment(dc, at(0, 0), at(4, -4));
    } else {
        const CanvasPoint stroke[4] = {at(-3, -3), at(3, -3), at(-3, 3), at(4, 3)};
        Polyline(dc, stroke, 4);
    }
}

// The full render into the back buffer, then its view to the window.
void RenderFull(Canvas& window) {
    ViewFrame& f = gViewFrame;
    Canvas& back = f.backCanvas;
    const WorkpieceGrid& g = gWorkpieceGrid;
    const UiRect view = ViewRect();
    SelectPen(back, gGdiResources.nullPen);
    SetFillMode(back, kFillAlternate);
    const float up[3] = {0.0f, 0.0f, 1.0f};
    ComputeLightLevel(up, &gDisplayMesh.flatLevel);
    gDisplayMesh.lastRenderedStep = gDisplayMesh.step;
    f.renderedMeshMode = gIniSettings.meshMode;
    if (g.surfaceState == 0) {
        FillRect(window, view, gGdiResources.backgroundBrush);
    } else {
        if (g.surfaceState == 2 || g.markLevel == 2)
            DrawShadedSurface(g.nx, g.ny, int(g.cellCount), g.lastCol, g.lastRow);
        else
            DrawFlatBlock();
        if (gIniSettings.differenceMode == 1 && gDifferenceDisplayKind >= 1 &&
            gDifferenceDisplayKind <= 3)
            DrawReferenceDifference(&back, kDifferenceDrawModes[gDifferenceDisplayKind]);
        BitBlt(window, view.left, view.top, view.right - view.left, view.bottom - view.top, back,
               view.left, view.top);
    }
    gViewRedrawFlags.viewDragged = 0;
    gViewRedrawFlags.zoomedOut = 0;
    gViewRedrawFlags.fullRender = 0;
}

// Steps 2 to 6 of a paint on the held window canvas.
void PaintContents(Canvas& dc) {
    ViewRedrawFlags& flags = gViewRedrawFlags;
    const RunState& run = gRunState;
    const WorkpieceGrid& g = gWorkpieceGrid;
    // 2. The status panel, unless only the view is asked for.
    if (!flags.viewOnly || flags.statusForced) DrawStatusPanel();
    flags.viewOnly = 0;
    flags.statusForced = 0;
    // 3-4. The back buffer rendered again, or only copied.
    const UiRect view = ViewRect();
    if ((run.runMode != 0 && !run.runPaused) || flags.fullRender == 1)
        RenderFull(dc);
    else if (g.surfaceState != 0)
        BitBlt(dc, view.left, view.top, view.right - view.left, view.bottom - view.top,
               gViewFrame.backCanvas, view.left, view.top);
    else
        FillRect(dc, view, gGdiResources.backgroundBrush);
    // 5-6. The tool at its position, the triad.
    DrawToolAndAxisTriad(&dc);
}

} // namespace

Canvas* HoldWindowCanvas(WindowHandle window) {
    ViewFrame& f = gViewFrame;
    UiRect client;
    if (!GetClientRectRecord(window, &client)) client = UiRect{};
    f.clientRect = client;
    const int width = std::max(0, client.right - client.left);
    const int height = std::max(0, client.bottom - client.top);
    if (width != f.windowSurface.width || height != f.windowSurface.height ||
        f.windowSurfaceCanvas.pixels == nullptr) {
        CanvasRecording* recording = f.windowSurfaceCanvas.recording;
        if (width > 0 && height > 0 && CreateMemoryBitmap(f.windowSurface, width, height)) {
            FillBitmapRect(f.windowSurface, client,
                           ColourToPixel(gColourTable.colours[kColourBackground]));
            AttachCanvas(f.windowSurfaceCanvas, f.windowSurface);
        } else {
            FreeMemoryBitmap(f.windowSurface);
            f.windowSurfaceCanvas = Canvas{};
            AttachRecordingCanvas(f.windowSurfaceCanvas, recording, width, height);
        }
        SetCanvasRecording(f.windowSurfaceCanvas, recording);
    }
    f.windowCanvas = &f.windowSurfaceCanvas;
    return f.windowCanvas;
}

void BeginViewDraw(uintptr_t window) {
    if (gRunState.noDisplay) return;
    PrepareWindowCanvas(*HoldWindowCanvas(WindowHandle(window)));
}

void EndViewDraw(uintptr_t window) {
    gViewFrame.windowCanvas = nullptr;
    // What the bracket drew reaches the screen.
    if (!gRunState.noDisplay)
        ShowWindowPixels(WindowHandle(window), gViewFrame.windowSurface, nullptr);
}

void DrawFacetOutline(const int16_t x[3], const int16_t y[3]) {
    Canvas* dc = gViewFrame.windowCanvas;
    if (gRunState.noDisplay || dc == nullptr) return;
    const CanvasPoint points[4] = {{x[0], y[0]}, {x[1], y[1]}, {x[2], y[2]}, {x[0], y[0]}};
    SelectPen(*dc, gGdiResources.redPen);
    Polyline(*dc, points, 4);
}

int PaintView(WindowHandle window) {
    ViewFrame& f = gViewFrame;
    // 1. The paint validates the window; with drawing off nothing is drawn.
    PaintRecord paint;
    BeginPaintRecord(window, &paint);
    if (!gRunState.noDisplay) {
        Canvas* held = f.windowCanvas;
        Canvas* dc = HoldWindowCanvas(window);
        PrepareWindowCanvas(*dc);
        PaintContents(*dc);
        f.windowCanvas = held;
    }
    // 7.
    EndPaintRecord(window, paint);
    // 8. The sound of the program's first paint.
    if (!f.firstPaintDone) {
        f.firstPaintDone = 1;
        if (gIniSettings.sound) PlaySoundNamed(kFirstPaintSound, kSoundToEnd);
    }
    return 1;
}

void DrawAxisTriad(Canvas* dc) {
    if (gRunState.noDisplay || dc == nullptr) return;
    const ViewState& v = gViewState;
    const UiRect clip = ViewRect();
    SetClipRect(*dc, &clip);
    // 2. The arrows from the triad's origin.
    const CanvasPoint o{clip.left + kTriadInset, ViewBottom() - kTriadInset};
    const CanvasPoint tips[3] = {{o.x + int32_t(kTriadArrow * v.cosAzimuth),
                                  o.y - int32_t(kTriadArrow * v.sinAzimuth * v.cosTilt)},
                                 {o.x - int32_t(kTriadArrow * v.sinAzimuth),
                                  o.y - int32_t(kTriadArrow * v.cosAzimuth * v.cosTilt)},
                                 {o.x, o.y + int32_t(kTriadArrow * v.sinTilt)}};
    SelectPen(*dc, gGdiResources.redPen);
    const char letters[3] = {'X', 'Y', 'Z'};
    for (int a = 0; a < 3; ++a) {
        DrawSegment(*dc, o, tips[a]);
        // 3-4. The letter 6 pixels beyond the tip; none on an arrow of no length.
        const double dx = tips[a].x - o.x, dy = tips[a].y - o.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        if (length == 0.0) continue;
        DrawAxisLetter(*dc, letters[a], tips[a].x + kTriadLetterGap * dx / length,
                       tips[a].y + kTriadLetterGap * dy / length);
    }
    // 5.
    DrawOriginMarkers(dc);
    SetClipRect(*dc, nullptr);
}

void DrawToolAndAxisTriad(Canvas* dc) {
    if (gIniSettings.toolDisplay && gWorkpieceGrid.surfaceState != 0) {
        const double at[3] = {gToolPosition.x, gToolPosition.y, gToolPosition.z};
        ProjectToolOutline(at);
        DrawToolWireframe(dc);
    }
    DrawAxisTriad(dc);
}

void DrawSegment(Canvas& dc, CanvasPoint a, CanvasPoint b) {
    const CanvasPoint line[2] = {a, b};
    Polyline(dc, line, 2);
}

OriginMarkerPoint gOriginMarkerPoint;

void DrawOriginMarkers(Canvas* dc) {
    if (gRunState.noDisplay || dc == nullptr) return;
    const WorkpieceGrid& g = gWorkpieceGrid;
    if (g.surfaceState == 0 || !gIniSettings.basicAxis || !(gViewState.scale > 0.0)) return;
    const GdiResources& pens = gGdiResources;
    const double length = kMarkerAxisPixels / gViewState.scale;
    const Vec3& w = gTotalWorkOffset;
    const double ox = -g.origin.x, oy = -g.origin.y;
    // The machine origin's axes.
    SelectPen(*dc, pens.greenPen);
    DrawAxesFrom(*dc, ox, oy, 0.0, length);
    // The work origin's; dotted over the machine's when the offset is zero.
    const bool zero = w.x == 0.0 && w.y == 0.0 && w.z == 0.0;
    if (zero) {
        SelectPen(*dc, pens.redDotPen);
        SetBackMode(*dc, kBackgroundTransparent);
    } else {
        SelectPen(*dc, pens.redPen);
    }
    DrawAxesFrom(*dc, w.x + ox, w.y + oy, w.z, length);
    const CanvasPoint origin = Project(w.x + ox, w.y + oy, w.z);
    gOriginMarkerPoint = OriginMarkerPoint{origin.x, origin.y, 1};
    SetBackMode(*dc, kBackgroundOpaque);
    // The cross at the tool point.
    const Vec3& t = gToolPosition;
    const CanvasPoint p = Project(t.x + w.x + ox, t.y + w.y + oy, t.z + w.z);
    SelectPen(*dc, pens.redPen);
    DrawSegment(*dc, {p.x - 2, p.y}, {p.x + 3, p.y});
    DrawSegment(*dc, {p.x, p.y - 2}, {p.x, p.y + 3});
}

void DrawBoxWireframe(Canvas* dc) {
    if (gRunState.noDisplay || dc == nullptr) return;
    const WorkpieceGrid& g = gWorkpieceGrid;
    if (g.nx < 2 || g.ny < 2) return;
    const double x1 = (g.nx - 1) * g.pitch, y1 = (g.ny - 1) * g.pitch;
    CanvasPoint bottom[5], top[5];
    const double xs[4] = {0.0, x1, x1, 0.0}, ys[4] = {0.0, 0.0, y1, y1};
    for (int c = 0; c < 4; ++c) {
        bottom[c] = Project(xs[c], ys[c], g.origin.z);
        top[c] = Project(xs[c], ys[c], g.topZ);
    }
    bottom[4] = bottom[0];
    top[4] = top[0];
    SelectPen(*dc, gGdiResources.redDotWidePen);
    Polyline(*dc, bottom, 5);
    Polyline(*dc, top, 5);
    for (int c = 0; c < 4; ++c)
        DrawSegment(*dc, bottom[c], top[c]);
}

int DrawLightDirection(Canvas* dc, int bold) {
    if (gRunState.noDisplay || dc == nullptr || !(gViewState.scale > 0.0)) return 1;
    const ViewState& v = gViewState;
    const double k = (gViewFrame.viewHeight / v.scale) * 0.5;
    const double* c = v.centre;
    const double* l = v.lightVector;
    const CanvasPoint from = Project(c[0] + l[0] * k / 3, c[1] + l[1] * k / 3, c[2] + l[2] * k / 3);
    const CanvasPoint to = Project(c[0] + l[0] * k, c[1] + l[1] * k, c[2] + l[2] * k);
    SetBackMode(*dc, kBackgroundTransparent);
    SelectPen(*dc, bold ? gGdiResources.redDotWidePen : gGdiResources.redDotPen);
    DrawSegment(*dc, from, to);
    SetBackMode(*dc, kBackgroundOpaque);
    return 1;
}

int SaveViewImage(const char* path) {
    ViewFrame& f = gViewFrame;
    DrawToolAndAxisTriad(&f.backCanvas);
    const UiRect view = ViewRect();
    const int result = SaveWindowAsPng(path, &f.backCanvas, view.left, view.top,
                                       view.right - view.left, view.bottom - view.top);
    gViewRedrawFlags.fullRender = 1;
    return result;
}
