// The path of the current programmed move drawn on the window: rapid moves
// dotted, lines solid (dash-dotted at rapid feed), arcs as chains of chords
// no longer than the move pitch, NURBS curves through their step points, and
// the construction marker at the start of a move.
#include <algorithm>
#include <cmath>

#include "display/colour_resources.h"
#include "display/view_frame.h"
#include "engine/active_tool.h"
#include "geometry/vector_helpers.h"
#include "nc/coordinate_transforms.h"
#include "nc/move_generator.h"
#include "nc/nc_records.h"
#include "nc/nurbs_drawing.h"
#include "nc/nurbs_moves.h"
#include "settings/ini_settings.h"
#include "workpiece/display_services.h"
#include "workpiece/nc_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

// Run mode of the command-point path display, which shows the control point.
constexpr int kControlPointPathMode = 5;
// An arc is drawn with at least this many chords, and at most this many.
constexpr int kArcMinChords = 3;
constexpr double kArcMaxChords = 100000.0;

// A transformed point (machine slots) as a screen point: the work offset
// added, the grid origin taken off, the tool tip shown unless the control
// point is.
CanvasPoint ScreenOfPathPoint(const SlotTriple& point) {
    SlotTriple p = point;
    if (gRunState.runMode != kControlPointPathMode)
        p[size_t(LengthOffsetSlot())] -= gActiveTool.lengthShift;
    const WorkpieceGrid& g = gWorkpieceGrid;
    int16_t sx = 0, sy = 0;
    ProjectToScreen(p[0] + gTotalWorkOffset.x - g.origin.x, p[1] + gTotalWorkOffset.y - g.origin.y,
                    p[2] + gTotalWorkOffset.z, &sx, &sy);
    return {sx, sy};
}

// The construction marker: a small square, with one diagonal when diagonal.
void DrawConstructionMarker(Canvas& dc, CanvasPoint p, bool diagonal) {
    const CanvasPoint mark[6] = {{p.x - 1, p.y - 1}, {p.x - 1, p.y + 1}, {p.x + 1, p.y + 1},
                                 {p.x + 1, p.y - 1}, {p.x - 1, p.y - 1}, {p.x + 1, p.y + 1}};
    SelectPen(dc, gGdiResources.constructionPen);
    Polyline(dc, mark, diagonal ? 6 : 5);
}

// The arc of the current move as chords.
void DrawArcChords(Canvas& dc, const CurrentMove& m) {
    const int p = m.planeAxis1, q = m.planeAxis2, w = m.toolAxis;
    if (p < 0 || p > 2 || q < 0 || q > 2 || w < 0 || w > 2) return;
    const bool rotated = gNcModalState.rotationState == 2;
    const SlotTriple& s = m.transformedStart;
    const SlotTriple& c = m.transformedCentre;
    const SlotTriple& u = m.startUnit;
    const double h = rotated ? m.helixHeight : m.transformedEnd[size_t(w)] - s[size_t(w)];
    const double length = std::sqrt(m.arcLength * m.arcLength + h * h);
    const double pitch = gIniSettings.movePitch;
    double chords = pitch > 0.0 ? std::ceil(length / pitch) : kArcMinChords;
    if (!(chords < kArcMaxChords)) chords = kArcMaxChords;
    const int n = std::max(kArcMinChords, int(chords));
    const double angleStep = (m.motion == kMoveArcCw ? -m.sweep : m.sweep) / n;
    CanvasPoint previous = ScreenOfPathPoint(s);
    for (int i = 1; i <= n; ++i) {
        SlotTriple point = s;
        if (!rotated) {
            ArcStepPoint(m, i, n, angleStep, h / n, point);
        } else {
            const double t = i * angleStep;
            ComputeCirclePoint(c.data(), u.data(), m.tangent.data(), m.normal.data(),
                               ArcStepRadius(m, i, n), std::cos(t), std::sin(t), h * i / n,
                               point.data());
        }
        const CanvasPoint next = ScreenOfPathPoint(point);
        DrawSegment(dc, previous, next);
        previous = next;
    }
}

} // namespace

void DrawCurrentMove(const CanvasPen& solid, const CanvasPen& dotted, const CanvasPen& dashDotted) {
    Canvas* window = gViewFrame.windowCanvas;
    if (gRunState.noDisplay || window == nullptr) return;
    Canvas& dc = *window;
    const CurrentMove& m = gCurrentMove;
    const bool rapidsHidden = gRunState.shiftAtRunStart != 0;
    const bool rapidFeed = m.feed >= gIniSettings.rapidFeedrate;
    const UiRect clip = ViewRect();
    SetClipRect(dc, &clip);
    SetBackMode(dc, kBackgroundTransparent);

    const CanvasPoint start = ScreenOfPathPoint(m.transformedStart);
    bool marked = false;
    switch (m.motion) {
    case kMoveRapid:
        if (!rapidsHidden) {
            SelectPen(dc, dotted);
            DrawSegment(dc, start, ScreenOfPathPoint(m.transformedEnd));
        }
        marked = !rapidsHidden;
        break;
    case kMoveLine:
        SelectPen(dc, rapidFeed ? dashDotted : solid);
        DrawSegment(dc, start, ScreenOfPathPoint(m.transformedEnd));
        marked = !rapidFeed || !rapidsHidden;
        break;
    case kMoveArcCw:
    case kMoveArcCcw:
        SelectPen(dc, solid);
        DrawArcChords(dc, m);
        marked = true;
        break;
    case kMoveNurbs:
        DrawNurbsMove(solid);
        marked = true;
        break;
    default:
        break;
    }
    if (marked && gIniSettings.constructionPoint) DrawConstructionMarker(dc, start, true);
    SetBackMode(dc, kBackgroundOpaque);
    SetClipRect(dc, nullptr);
}

void DrawNurbsMove(const CanvasPen& pen) {
    Canvas* window = gViewFrame.windowCanvas;
    if (gRunState.noDisplay || window == nullptr || !gNurbsBuffers.allocated) return;
    Canvas& dc = *window;
    SelectPen(dc, pen);
    // A curve point in program coordinates as it is drawn: transformed, with
    // the active length offset on the program's Z.
    auto screenOf = [](SlotTriple point) {
        TransformPoint(point);
        if (gNcModalState.lengthSign != 0)
            point[size_t(LengthOffsetSlot())] += gCurrentMove.lengthOffset;
        return ScreenOfPathPoint(point);
    };
    SlotTriple point{};
    if (!NurbsStartPoint(point)) return;
    CanvasPoint previous = screenOf(point);
    if (gIniSettings.constructionPoint) {
        DrawConstructionMarker(dc, previous, false);
        SelectPen(dc, pen);
    }
    NurbsStepCursor cursor;
    StartNurbsSteps(cursor);
    while (NextNurbsStepPoint(cursor, point)) {
        const CanvasPoint next = screenOf(point);
        DrawSegment(dc, previous, next);
        previous = next;
    }
}
