// The tool outline on screen: its rings projected at the tool position, the
// wire frame joining them with the tool pens, its screen box, and the move of
// the tool picture from one position to the next by one copy from the back
// buffer, which never holds the tool.
#include <algorithm>

#include "display/colour_resources.h"
#include "display/tool_drawing.h"
#include "display/view_frame.h"
#include "engine/active_tool.h"
#include "platform/canvas.h"
#include "settings/machine_settings.h"
#include "workpiece/display_services.h"
#include "workpiece/nc_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

// Steps of the attachment that are drawn.
int AttachmentSteps() {
    return ToolAttachmentDrawn()
               ? std::clamp(int(gActiveTool.attachment.stepCount), 0, kAttachmentStepLimit)
               : 0;
}

CanvasPoint RingPoint(int i) {
    return {ToolScreenX(i), ToolScreenY(i)};
}

void Line(Canvas& dc, CanvasPoint a, CanvasPoint b) {
    MoveTo(dc, a.x, a.y);
    LineTo(dc, b.x, b.y);
}

// Ring j as a closed polyline: from its last point through all 36.
void ClosedRing(Canvas& dc, int j) {
    const int first = kToolRingPoints * j;
    const CanvasPoint last = RingPoint(first + kToolRingPoints - 1);
    MoveTo(dc, last.x, last.y);
    for (int k = 0; k < kToolRingPoints; ++k) {
        const CanvasPoint p = RingPoint(first + k);
        LineTo(dc, p.x, p.y);
    }
}

// In the top view a ring is a circle about the tip centre.
void TopViewCircle(Canvas& dc, double radius) {
    const int r = int(radius * gViewState.scale);
    const CanvasPoint c = RingPoint(0);
    DrawArc(dc, c.x - r, c.y - r, c.x + r + 1, c.y + r + 1, c.x + r, c.y, c.x + r, c.y);
}

void CuttingRing(Canvas& dc, int j) {
    if (gViewState.elevation == 0.0)
        TopViewCircle(dc, gToolOutline.profileRadius[size_t(j)]);
    else
        ClosedRing(dc, j);
}

void ClosedSquare(Canvas& dc, const int32_t (*corners)[2]) {
    MoveTo(dc, corners[3][0], corners[3][1]);
    for (int c = 0; c < 4; ++c)
        LineTo(dc, corners[c][0], corners[c][1]);
}

} // namespace

int ToolAttachmentDrawn() {
    const ActiveTool& at = gActiveTool;
    return at.length.kind >= 1 && gMachineSettings.attachmentCount >= 1 && at.attachment.defined &&
                   at.attachment.stepCount > 0
               ? 1
               : 0;
}

void ProjectToolOutline(const double position[3]) {
    ToolOutline& o = gToolOutline;
    if (!o.allocated) return;
    const WorkpieceGrid& g = gWorkpieceGrid;
    const double x = gTotalWorkOffset.x - g.origin.x + position[0];
    const double y = gTotalWorkOffset.y - g.origin.y + position[1];
    const double z = gTotalWorkOffset.z - gActiveTool.lengthShift + position[2];
    int16_t* sx = o.screenPoints.data();
    int16_t* sy = sx + o.ringPointCount;
    for (int p = 0; p < o.profilePointCount; ++p)
        for (int k = 0; k < kToolRingPoints; ++k) {
            const int i = kToolRingPoints * p + k;
            ProjectToScreen(o.ringX[size_t(i)] + x, o.ringY[size_t(i)] + y,
                            o.profileHeight[size_t(p)] + z, &sx[i], &sy[i]);
        }
    // The attachment's steps stacked from the top of the profile.
    const int steps = AttachmentSteps();
    if (steps == 0 || o.profilePointCount == 0) return;
    const double sign[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    double bottom = o.profileHeight[size_t(o.profilePointCount - 1)] + z;
    for (int j = 0; j < steps; ++j) {
        const double w = gToolEnvelope.attachDrawRadius[j];
        const double top = bottom + gActiveTool.attachment.stepLengths[j];
        for (int c = 0; c < 4; ++c) {
            const double cx = x + sign[c][0] * w, cy = y + sign[c][1] * w;
            ProjectToScreenInt(cx, cy, bottom, &o.attachmentScreenPoints[j][c][0],
                               &o.attachmentScreenPoints[j][c][1]);
            ProjectToScreenInt(cx, cy, top, &o.attachmentScreenPoints[j][4 + c][0],
                               &o.attachmentScreenPoints[j][4 + c][1]);
        }
        bottom = top;
    }
}

void ComputeToolScreenRect() {
    const ToolOutline& o = gToolOutline;
    ToolScreenRect& r = gToolScreenRect;
    if (!o.allocated || o.profilePointCount == 0) return;
    const int steps = AttachmentSteps();
    if (gViewState.elevation == 0.0) {
        // A square about the tip centre.
        int half = int(o.profileRadius[size_t(o.profilePointCount - 1)] * gViewState.scale);
        if (steps > 0)
            half = std::max(
                half, int(gToolEnvelope.attachDrawRadius[steps - 1] * gViewState.scale + 1.0));
        const CanvasPoint c = RingPoint(0);
        r = ToolScreenRect{c.x + half, c.y + half, c.x - half, c.y - half};
        return;
    }
    r = ToolScreenRect{-9999, -9999, 9999, 9999};
    auto widen = [&r](int x, int y) {
        r.maxX = std::max(r.maxX, x);
        r.maxY = std::max(r.maxY, y);
        r.minX = std::min(r.minX, x);
        r.minY = std::min(r.minY, y);
    };
    for (int i = 0; i < o.ringPointCount; ++i)
        widen(ToolScreenX(i), ToolScreenY(i));
    for (int j = 0; j < steps; ++j)
        for (int c = 0; c < 8; ++c)
            widen(o.attachmentScreenPoints[j][c][0], o.attachmentScreenPoints[j][c][1]);
}

void DrawToolWireframe(Canvas* dc) {
    const ToolOutline& o = gToolOutline;
    const ActiveTool& at = gActiveTool;
    const GdiResources& pens = gGdiResources;
    if (gRunState.noDisplay || dc == nullptr || !at.tool.defined || !o.allocated ||
        o.profilePointCount == 0)
        return;
    const UiRect clip = ViewRect();
    SetClipRect(*dc, &clip);

    // 1. Generator lines between neighbouring rings. A radius mill draws its
    // flat face (and the step up to its corner) with the side pen.
    const int type = at.tool.type;
    int sideRings = 0;
    if (type == kToolRadiusMill) sideRings = at.tool.cornerRadius2 > at.tool.cornerRadius ? 2 : 1;
    const int first = type == kToolVertical ? 1 : 0;
    for (int j = first; j + 1 < o.profilePointCount; ++j) {
        const CanvasPen* pen = &pens.toolTopPen;
        if (j < sideRings)
            pen = &pens.toolSidePen;
        else if (j >= o.toolPointCount - 1)
            pen = &pens.arborPen;
        else if (j >= o.cuttingPointCount - 1)
            pen = &pens.toolSidePen;
        SelectPen(*dc, *pen);
        for (int k = 0; k < kToolRingPoints; ++k)
            Line(*dc, RingPoint(kToolRingPoints * j + k), RingPoint(kToolRingPoints * (j + 1) + k));
    }
    // 2. The outer ring of the cutting part.
    SelectPen(*dc, pens.toolSidePen);
    if (o.cuttingPointCount >= 1) CuttingRing(*dc, o.cuttingPointCount - 1);
    // 3. The arbor's rings.
    if (at.arbor.defined) {
        SelectPen(*dc, pens.arborPen);
        for (int j = std::max(0, o.toolPointCount - 1); j < o.profilePointCount; ++j)
            CuttingRing(*dc, j);
    }
    // 4. The attachment's boxes.
    const int steps = AttachmentSteps();
    if (steps > 0) SelectPen(*dc, pens.attachmentPen);
    for (int j = 0; j < steps; ++j) {
        const int32_t(*c)[2] = o.attachmentScreenPoints[j];
        ClosedSquare(*dc, c);
        for (int e = 0; e < 4; ++e)
            Line(*dc, {c[e][0], c[e][1]}, {c[4 + e][0], c[4 + e][1]});
        ClosedSquare(*dc, c + 4);
    }
    // 5.
    SetClipRect(*dc, nullptr);
    SelectPen(*dc, pens.nullPen);
    ComputeToolScreenRect();
}

void RedrawTool(Canvas* windowDc, Canvas* backDc, const double position[3]) {
    if (gRunState.noDisplay || !gActiveTool.tool.defined || windowDc == nullptr) return;
    ProjectToolOutline(position);
    // The previous picture (one row taller) back from the back buffer.
    const ToolScreenRect& t = gToolScreenRect;
    const UiRect view = ViewRect();
    const int left = std::max(t.minX, view.left), top = std::max(t.minY, view.top);
    const int right = std::min(t.maxX, view.right - 1);
    const int bottom = std::min(t.maxY + 2, view.bottom - 1);
    if (backDc != nullptr && left <= right && top <= bottom)
        BitBlt(*windowDc, left, top, right - left + 1, bottom - top + 1, *backDc, left, top);
    DrawToolWireframe(windowDc);
}
