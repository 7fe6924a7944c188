// The grid's projection for the view and the shading of its cells: the mesh
// points into GridScreenPoints with the visible bounds, the side outlines and
// the bottom corners; the light level of a face; the brushes and facing
// values of a cell's two triangles; and the drawing of one cell.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

#include "display/colour_resources.h"
#include "display/grid_drawing.h"
#include "display/view_frame.h"
#include "display/view_transform.h"
#include "platform/canvas.h"
#include "settings/ini_settings.h"
#include "workpiece/display_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

// Reset value of the visible minimums: above any grid index.
constexpr int kNoVisibleMin = 3000000;
// Half the level range: the diffuse part of a face is 24.5 * n.z.
constexpr double kDiffuseScale = 24.5;
constexpr int kAlarmSoundState = 4;

// Grid index of mesh line k of `lines` along an axis of `points` points.
inline int MeshLineIndex(int k, int lines, int points, int step) {
    return k < lines - 1 ? k * step : points - 1;
}

inline bool InBand(float h, float lower, float upper) {
    return h >= lower && h <= upper;
}

// The colour of a triangle from its three corner colour indices: the index
// all three share, else one that two share (at most one pair of non-zero
// indices can match), else the only coloured corner's, else 0.
inline int TriangleColour(int a, int b, int c) {
    if (a == b && b == c) return a;
    if (a != 0 && (a == b || a == c)) return a;
    if (b != 0 && b == c) return b;
    const int coloured = (a != 0) + (b != 0) + (c != 0);
    if (coloured == 1) return a + b + c;
    return 0;
}

// The light level of a unit normal. 1-3: the diffuse part from the
// steepness alone, then the highlight along r = 2n - L, c = V.r / |r|,
// raised to the 8th power as (c^2)^4 so that no root is taken.
inline int LightLevelOfUnitNormal(double nx, double ny, double nz) {
    const ViewState& view = gViewState;
    const double* l = view.lightVector;
    const double* v = view.viewVector;
    const int base = int(kDiffuseScale * nz);
    int result = base;
    const double rx = 2.0 * nx - l[0], ry = 2.0 * ny - l[1], rz = 2.0 * nz - l[2];
    const double d = v[0] * rx + v[1] * ry + v[2] * rz;
    const double r2 = rx * rx + ry * ry + rz * rz;
    if (d > 0.0 && r2 > 0.0) {
        const double c2 = d * d / r2;
        const double c4 = c2 * c2;
        result = int(base + (kMaxShadeLevel - base) * (c4 * c4));
    }
    return std::clamp(result, 0, kMaxShadeLevel);
}

// Facing value and brush of one triangle with the normal (nx, ny, nz), not
// yet of unit length; attrs and heights of its three corners.
void ShadeTriangle(float nx, float ny, float nz, const uint8_t* attrs, const float* heights,
                   int* brush, float* facing) {
    const ViewState& view = gViewState;
    float n[3] = {nx, ny, nz};
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (length > 0.0f && std::isfinite(length)) {
        n[0] /= length, n[1] /= length, n[2] /= length;
    } else {
        // No plane: a face turned to the light.
        for (int i = 0; i < 3; ++i)
            n[i] = float(view.lightVector[i]);
    }
    const double f =
        view.viewVector[0] * n[0] + view.viewVector[1] * n[1] + view.viewVector[2] * n[2];
    *facing = float(f);
    if (!(*facing > 0.0f)) {
        *brush = kNoBrush;
        return;
    }
    const int level = LightLevelOfUnitNormal(n[0], n[1], n[2]);
    const IniSettings& ini = gIniSettings;
    int base = kRampWork;
    if (gRunState.cutSoundState == kAlarmSoundState) {
        base = kRampAlarm;
    } else if (attrs[0] & attrs[1] & attrs[2] & kAttrPaintMark) {
        base = kRampPaint;
    } else {
        const int c = TriangleColour(AttributeColourIndex(attrs[0], gColourMode),
                                     AttributeColourIndex(attrs[1], gColourMode),
                                     AttributeColourIndex(attrs[2], gColourMode));
        if (c != 0)
            base = RampOfColourIndex(c);
        else if (ini.discolorationMode &&
                 InBand(heights[0], ini.discolorationLowerLevel, ini.discolorationUpperLevel) &&
                 InBand(heights[1], ini.discolorationLowerLevel, ini.discolorationUpperLevel) &&
                 InBand(heights[2], ini.discolorationLowerLevel, ini.discolorationUpperLevel))
            base = kRampWork2;
    }
    *brush = base + level;
}

// Selects the brush unless the canvas holds it already.
inline void UseBrush(Canvas& canvas, int index) {
    const CanvasBrush& brush = gShadeBrushTable.brushes[index];
    if (canvas.brush.pixel == brush.pixel && canvas.brush.null == brush.null &&
        canvas.brush.colour == brush.colour)
        return;
    SelectBrush(canvas, brush);
}

} // namespace

void ComputeLightLevel(const float normal[3], int* level) {
    const ViewState& view = gViewState;
    double n[3] = {normal[0], normal[1], normal[2]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 0.0) || !std::isfinite(length))
        for (int i = 0; i < 3; ++i)
            n[i] = view.lightVector[i];
    *level = LightLevelOfUnitNormal(n[0], n[1], n[2]);
}

void ComputeQuadColour(int col, int dCol, int row, int dRow, int* brush1, int* brush2,
                       float* facing1, float* facing2) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    const int nx = g.nx;
    assert(col >= 0 && dCol >= 0 && col + dCol < g.nx && row >= 0 && dRow >= 0 &&
           row + dRow < g.ny);
    const int64_t k00 = int64_t(row) * nx + col, k10 = k00 + dCol;
    const int64_t k01 = k00 + int64_t(dRow) * nx, k11 = k01 + dCol;
    const float h00 = g.heights[k00], h10 = g.heights[k10], h01 = g.heights[k01],
                h11 = g.heights[k11];
    const uint8_t a00 = g.attributes[k00], a10 = g.attributes[k10], a01 = g.attributes[k01],
                  a11 = g.attributes[k11];
    const IniSettings& ini = gIniSettings;

    // 1. A flat cell: the level of a horizontal face for both triangles.
    if (h00 == h10 && h00 == h01 && h00 == h11) {
        int base = kRampWork;
        if (gRunState.cutSoundState == kAlarmSoundState) {
            base = kRampAlarm;
        } else if (a00 & a10 & a01 & kAttrPaintMark) {
            base = kRampPaint;
        } else {
            const int c = (g.markLevel == 0 && (a00 | a10 | a01) == 0)
                              ? 0
                              : TriangleColour(AttributeColourIndex(a00, gColourMode),
                                               AttributeColourIndex(a10, gColourMode),
                                               AttributeColourIndex(a01, gColourMode));
            if (c != 0)
                base = RampOfColourIndex(c);
            else if (ini.discolorationMode &&
                     InBand(h00, ini.discolorationLowerLevel, ini.discolorationUpperLevel))
                base = kRampWork2;
        }
        const int level = std::clamp(gDisplayMesh.flatLevel, 0, kMaxShadeLevel);
        const float facing = float(gViewState.cosTilt);
        *facing1 = *facing2 = facing;
        *brush1 = *brush2 = facing > 0.0f ? base + level : kNoBrush;
        return;
    }

    // 2-3. Each triangle's upward normal, its facing value and brush.
    const float dx = float(dCol * g.pitch), dy = float(dRow * g.pitch);
    const uint8_t attrs1[3] = {a00, a10, a01}, attrs2[3] = {a11, a01, a10};
    const float heights1[3] = {h00, h10, h01}, heights2[3] = {h11, h01, h10};
    ShadeTriangle(-(h10 - h00) * dy, -(h01 - h00) * dx, dx * dy, attrs1, heights1, brush1, facing1);
    ShadeTriangle((h01 - h11) * dy, (h10 - h11) * dx, dx * dy, attrs2, heights2, brush2, facing2);
}

void DrawGridCell(Canvas* canvas, int col, int dCol, int row, int dRow) {
    if (gRunState.noDisplay || canvas == nullptr) return;
    int brush1 = kNoBrush, brush2 = kNoBrush;
    float facing1 = 0.0f, facing2 = 0.0f;
    ComputeQuadColour(col, dCol, row, dRow, &brush1, &brush2, &facing1, &facing2);

    const WorkpieceGrid& g = gWorkpieceGrid;
    const int16_t* sx = gGridScreenPoints.points;
    const int16_t* sy = sx + g.cellCount;
    const int64_t k00 = int64_t(row) * g.nx + col, k10 = k00 + dCol;
    const int64_t k01 = k00 + int64_t(dRow) * g.nx, k11 = k01 + dCol;
    const CanvasPoint p00{sx[k00], sy[k00]}, p10{sx[k10], sy[k10]}, p01{sx[k01], sy[k01]},
        p11{sx[k11], sy[k11]};

    // 2. One quadrilateral when both triangles face the viewer in one brush.
    if (brush1 == brush2 && brush1 != kNoBrush) {
        const CanvasPoint quad[4] = {p00, p10, p11, p01};
        UseBrush(*canvas, brush1);
        Polygon(*canvas, quad, 4);
        return;
    }
    // 3. Else each facing triangle alone, the farther one first.
    const CanvasPoint t1[3] = {p00, p10, p01}, t2[3] = {p11, p01, p10};
    const bool secondFirst = SecondTriangleFirst(gViewState.azimuthSector);
    for (int pass = 0; pass < 2; ++pass) {
        const bool second = (pass == 0) == secondFirst;
        const int brush = second ? brush2 : brush1;
        if (brush == kNoBrush) continue;
        UseBrush(*canvas, brush);
        Polygon(*canvas, second ? t2 : t1, 3);
    }
}

int ProjectGrid() {
    if (gRunState.noDisplay) return 1;
    const WorkpieceGrid& g = gWorkpieceGrid;
    DisplayMesh& m = gDisplayMesh;
    GridScreenPoints& screen = gGridScreenPoints;
    ViewRedrawFlags& flags = gViewRedrawFlags;
    if (g.surfaceState == 0 || !g.heights || !screen.points || screen.capacity < g.cellCount ||
        g.nx < 2 || g.ny < 2) {
        flags.zoomedIn = 0;
        return 1;
    }

    // 1. Partial after a zoom-in of a general surface: only what was visible.
    const bool partial = g.surfaceState == 2 && flags.zoomedIn;
    if (!partial) flags.zoomedIn = 0;
    const int oldMinCol = m.visMinCol, oldMaxCol = m.visMaxCol;
    const int oldMinRow = m.visMinRow, oldMaxRow = m.visMaxRow;

    // 2. Reset the visible bounds.
    m.visMinCol = m.visMinRow = kNoVisibleMin;
    m.visMaxCol = m.visMaxRow = 0;

    // 3-4. Project the mesh points; note the visible ones.
    const UiRect view = ViewRect();
    const bool plan = gViewState.elevation == 0.0;
    const double floorZ = g.origin.z;
    int16_t* sx = screen.points;
    int16_t* sy = sx + g.cellCount;
    for (int k = 0; k < m.meshRows; ++k) {
        const int j = MeshLineIndex(k, m.meshRows, g.ny, m.step);
        if (partial && (j < oldMinRow || j > oldMaxRow)) continue;
        const double y = j * g.pitch;
        bool rowVisible = false;
        for (int q = 0; q < m.meshCols; ++q) {
            const int i = MeshLineIndex(q, m.meshCols, g.nx, m.step);
            if (partial && (i < oldMinCol || i > oldMaxCol)) continue;
            const int64_t index = int64_t(j) * g.nx + i;
            const double x = i * g.pitch;
            ProjectToScreen(x, y, g.heights[index], &sx[index], &sy[index]);
            if (sx[index] <= view.left || sx[index] >= view.right || sy[index] >= view.bottom)
                continue;
            if (plan) {
                if (sy[index] <= view.top) continue;
            } else {
                int16_t bx = 0, by = 0;
                ProjectToScreen(x, y, floorZ, &bx, &by);
                if (by <= view.top) continue;
            }
            m.visMinCol = std::min(m.visMinCol, i);
            m.visMaxCol = std::max(m.visMaxCol, i);
            rowVisible = true;
        }
        if (rowVisible) {
            m.visMinRow = std::min(m.visMinRow, j);
            m.visMaxRow = std::max(m.visMaxRow, j);
        }
    }
    // 5-6. Nothing visible: bounds of 0. Then the visible window.
    if (m.visMinCol == kNoVisibleMin) m.visMinCol = 0;
    if (m.visMinRow == kNoVisibleMin) m.visMinRow = 0;
    ComputeVisibleWindow();

    // 7. The outlines of the nearest row and column, closed along the floor.
    const int rowLast = std::clamp(m.rowLast, 0, g.ny - 1);
    const int colLast = std::clamp(m.colLast, 0, g.nx - 1);
    if (screen.sideX && m.meshCols + 2 <= g.nx + 2) {
        ScreenPoint32* out = screen.sideX;
        for (int q = 0; q < m.meshCols; ++q) {
            const int i = MeshLineIndex(q, m.meshCols, g.nx, m.step);
            ProjectToScreenInt(i * g.pitch, rowLast * g.pitch,
                               g.heights[int64_t(rowLast) * g.nx + i], &out[q].x, &out[q].y);
        }
        ProjectToScreenInt(g.lastCol * g.pitch, rowLast * g.pitch, floorZ, &out[m.meshCols].x,
                           &out[m.meshCols].y);
        ProjectToScreenInt(0.0, rowLast * g.pitch, floorZ, &out[m.meshCols + 1].x,
                           &out[m.meshCols + 1].y);
    }
    if (screen.sideY && m.meshRows + 2 <= g.ny + 2) {
        ScreenPoint32* out = screen.sideY;
        for (int k = 0; k < m.meshRows; ++k) {
            const int j = MeshLineIndex(k, m.meshRows, g.ny, m.step);
            ProjectToScreenInt(colLast * g.pitch, j * g.pitch,
                               g.heights[int64_t(j) * g.nx + colLast], &out[k].x, &out[k].y);
        }
        ProjectToScreenInt(colLast * g.pitch, g.lastRow * g.pitch, floorZ, &out[m.meshRows].x,
                           &out[m.meshRows].y);
        ProjectToScreenInt(colLast * g.pitch, 0.0, floorZ, &out[m.meshRows + 1].x,
                           &out[m.meshRows + 1].y);
    }

    // 8. The bottom corners.
    const double cornerX[4] = {0.0, 0.0, g.lastCol * g.pitch, g.lastCol * g.pitch};
    const double cornerY[4] = {0.0, g.lastRow * g.pitch, 0.0, g.lastRow * g.pitch};
    for (int c = 0; c < 4; ++c)
        ProjectToScreen(cornerX[c], cornerY[c], floorZ, &screen.bottomX[c], &screen.bottomY[c]);

    // 9.
    flags.zoomedIn = 0;
    return 1;
}
