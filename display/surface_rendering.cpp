// The workpiece drawn into the back buffer without a depth buffer: the
// general surface cell by cell in painter's order, batched into poly-polygons
// of one brush, then the visible side faces; the flat block as one top and
// its sides; the mesh as lines; and the incremental redraw of the screen
// rectangle that a cut changed.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <vector>

#include "display/colour_resources.h"
#include "display/grid_drawing.h"
#include "display/view_frame.h"
#include "platform/canvas.h"
#include "settings/ini_settings.h"
#include "workpiece/display_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

ToolScreenRect gToolScreenRect;

namespace {

// A batch is drawn before it is appended to once it holds this many points,
// so it never exceeds kBatchPoints + 3 points or kBatchPolygons polygons.
constexpr int kBatchPoints = 300;
constexpr int kBatchPolygons = 101;

// The renderer's scratch: the open batch and the outline of a side face.
struct RenderScratch {
    std::vector<CanvasPoint> points;
    int counts[kBatchPolygons] = {};
    int polygons = 0;
    int used = 0;
    int brush = kNoBrush;
    std::vector<CanvasPoint> outline;
};

RenderScratch gScratch;

// Corner screen points of a mesh cell.
struct CellCorners {
    CanvasPoint p00, p10, p01, p11;
};

inline CellCorners CornersOf(const int16_t* sx, const int16_t* sy, int nx, int col, int dCol,
                             int row, int dRow) {
    const int64_t k00 = int64_t(row) * nx + col, k10 = k00 + dCol;
    const int64_t k01 = k00 + int64_t(dRow) * nx, k11 = k01 + dCol;
    return {{sx[k00], sy[k00]}, {sx[k10], sy[k10]}, {sx[k01], sy[k01]}, {sx[k11], sy[k11]}};
}

// 1 when all four corners lie strictly on the far side of one edge of r
// (right and bottom are the last pixel column and row plus one).
inline bool WhollyOutside(const CellCorners& c, int left, int top, int right, int bottom) {
    if (c.p00.x < left && c.p10.x < left && c.p01.x < left && c.p11.x < left) return true;
    if (c.p00.x > right && c.p10.x > right && c.p01.x > right && c.p11.x > right) return true;
    if (c.p00.y < top && c.p10.y < top && c.p01.y < top && c.p11.y < top) return true;
    return c.p00.y > bottom && c.p10.y > bottom && c.p01.y > bottom && c.p11.y > bottom;
}

void FlushBatch(Canvas& canvas) {
    RenderScratch& s = gScratch;
    if (s.polygons > 0) {
        SelectBrush(canvas, gShadeBrushTable.brushes[s.brush]);
        PolyPolygon(canvas, s.points.data(), s.counts, s.polygons);
    }
    s.polygons = 0;
    s.used = 0;
}

void Append(int brush, std::initializer_list<CanvasPoint> points) {
    RenderScratch& s = gScratch;
    assert(s.used + points.size() <= s.points.size() && s.polygons < kBatchPolygons);
    for (const CanvasPoint& p : points)
        s.points[size_t(s.used++)] = p;
    s.counts[s.polygons++] = int(points.size());
    s.brush = brush;
}

// Screen x of grid point (i, j) where the projection's x does not depend on
// the height (every parallel view): x = ai * i + aj * j + c, before the
// truncation to whole pixels.
struct ScreenXPlane {
    bool valid = false;
    double ai = 0.0, aj = 0.0, c = 0.0;
};

ScreenXPlane ParallelScreenX() {
    const ViewState& v = gViewState;
    const double a = v.azimuth;
    const bool parallel = v.elevation == 0.0 || v.elevation == 90.0 || !v.perspective || a == 0.0 ||
                          a == 90.0 || a == 180.0 || a == 270.0;
    if (!parallel) return {};
    const double k = v.scale, p = gWorkpieceGrid.pitch;
    ScreenXPlane plane;
    plane.ai = v.cosAzimuth * k * p;
    plane.aj = -v.sinAzimuth * k * p;
    plane.c = (-v.centre[0] * v.cosAzimuth + v.centre[1] * v.sinAzimuth) * k + v.screenOffsetX;
    plane.valid = std::isfinite(plane.ai) && std::isfinite(plane.aj) && std::isfinite(plane.c);
    return plane;
}

// The inner mesh cells of one outer line (grid indices outer0..outer1 on the
// outer axis) that may reach the screen columns left..right: those outside
// lie wholly left or right of them. `inner` is the x change per grid index
// along the inner axis, `outer` along the outer one. Narrows lo..hi.
void NarrowInnerRange(double inner, double outer, int outer0, int outer1, double c, int left,
                      int right, int step, int* lo, int* hi) {
    // Two pixels for the truncation, two mesh cells to spare.
    constexpr double kSlack = 2.0;
    if (std::fabs(inner) < 1e-6) return;
    const double oMin = std::min(outer * outer0, outer * outer1);
    const double oMax = std::max(outer * outer0, outer * outer1);
    const double reachLeft = left - kSlack - c, reachRight = right + kSlack - c;
    // The cell's far index must reach the bound below, its near index the one above.
    const double below = inner > 0 ? (reachLeft - oMax) / inner : (reachRight - oMin) / inner;
    const double above = inner > 0 ? (reachRight - oMin) / inner : (reachLeft - oMax) / inner;
    const double first = std::floor(below / step) - 2.0, last = std::floor(above / step) + 1.0;
    if (first > *lo) *lo = first > double(*hi) ? *hi + 1 : int(first);
    if (last < *hi) *hi = last < double(*lo) ? *lo - 1 : int(last);
}

// Smallest and largest screen y of the mesh points first..last of a mesh
// line (a row, or a column when alongColumn), widening minY and maxY.
void LineRangeY(const int16_t* screenY, int nx, bool alongColumn, int line, int first, int last,
                int lines, int points, int step, int* minY, int* maxY) {
    int16_t lo = INT16_MAX, hi = INT16_MIN;
    const int lastInner = std::min(last, lines - 2); // mesh lines at k * step
    const int64_t stride = alongColumn ? int64_t(nx) * step : step;
    const int16_t* p = screenY + (alongColumn ? int64_t(first) * step * nx + line
                                              : int64_t(line) * nx + first * step);
    if (stride == 1) {
        // Contiguous: a loop the compiler turns into vector min and max.
        for (int64_t k = 0, n = lastInner - first + 1; k < n; ++k) {
            lo = std::min(lo, p[k]);
            hi = std::max(hi, p[k]);
        }
    } else {
        for (int k = first; k <= lastInner; ++k, p += stride) {
            lo = std::min(lo, *p);
            hi = std::max(hi, *p);
        }
    }
    if (last > lines - 2) { // the last mesh line, the grid's last point
        const int16_t y = screenY[alongColumn ? int64_t(points - 1) * nx + line
                                              : int64_t(line) * nx + points - 1];
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
    *minY = std::min(*minY, int(lo));
    *maxY = std::max(*maxY, int(hi));
}

// The mesh cells of the visible window in painter's order, outer loop by the
// azimuth sector, each given with its grid corner and width. With limit, in
// a parallel view, the inner loop leaves out cells wholly left or right of
// the limit's columns, and lines wholly above or below it are passed over.
template <typename Visit> void WalkVisibleWindow(Visit visit, const UiRect* limit = nullptr) {
    const DisplayMesh& m = gDisplayMesh;
    const WorkpieceGrid& g = gWorkpieceGrid;
    if (m.meshCols < 2 || m.meshRows < 2) return;
    const int colCount = (m.visColLast - m.visColFirst) * m.colDir + 1;
    const int rowCount = (m.visRowLast - m.visRowFirst) * m.rowDir + 1;
    if (colCount <= 0 || rowCount <= 0) return;
    auto spanOf = [&](int k, int lines, int points, int* first, int* width) {
        *first = k * m.step;
        *width = k == lines - 2 ? points - 1 - *first : m.step;
    };
    const ScreenXPlane plane = limit ? ParallelScreenX() : ScreenXPlane{};
    const int sector = gViewState.azimuthSector;
    const bool colsOuter = (sector >= 2 && sector <= 4) || (sector >= 8 && sector <= 10);

    // Outer and inner axes: mesh-cell windows in painter's order.
    const int outerFirst = colsOuter ? m.visColFirst : m.visRowFirst;
    const int outerDir = colsOuter ? m.colDir : m.rowDir;
    const int outerCount = colsOuter ? colCount : rowCount;
    const int innerFirst = colsOuter ? m.visRowFirst : m.visColFirst;
    const int innerLast = colsOuter ? m.visRowLast : m.visColLast;
    const int innerDir = colsOuter ? m.rowDir : m.colDir;
    const int outerLines = colsOuter ? m.meshCols : m.meshRows;
    const int innerLines = colsOuter ? m.meshRows : m.meshCols;
    const int outerPoints = colsOuter ? g.nx : g.ny;
    const int innerPoints = colsOuter ? g.ny : g.nx;
    const int16_t* screenY = gGridScreenPoints.points + g.cellCount;
    for (int a = 0, outer = outerFirst; a < outerCount; ++a, outer += outerDir) {
        int o0 = 0, dOuter = 0;
        spanOf(outer, outerLines, outerPoints, &o0, &dOuter);
        int lo = std::min(innerFirst, innerLast), hi = std::max(innerFirst, innerLast);
        if (plane.valid)
            NarrowInnerRange(colsOuter ? plane.aj : plane.ai, colsOuter ? plane.ai : plane.aj, o0,
                             o0 + dOuter, plane.c, limit->left, limit->right, m.step, &lo, &hi);
        // A line whose mesh points all lie above or all below the limit has
        // no cell that reaches it.
        if (limit && lo <= hi) {
            int minY = INT32_MAX, maxY = INT32_MIN;
            for (int line : {o0, o0 + dOuter})
                LineRangeY(screenY, g.nx, colsOuter, line, lo, hi + 1, innerLines, innerPoints,
                           m.step, &minY, &maxY);
            if (maxY < limit->top || minY > limit->bottom) continue;
        }
        for (int inner = innerDir > 0 ? lo : hi; inner >= lo && inner <= hi; inner += innerDir) {
            int i0 = 0, dInner = 0;
            spanOf(inner, innerLines, innerPoints, &i0, &dInner);
            if (colsOuter)
                visit(o0, dOuter, i0, dInner);
            else
                visit(i0, dInner, o0, dOuter);
        }
    }
}

// Fills the canvas's whole buffer with the background and clips to the view.
void ClearAndClip(Canvas& canvas) {
    const UiRect all{0, 0, canvas.width, canvas.height};
    FillRect(canvas, all, gGdiResources.backgroundBrush);
    const UiRect view = ViewRect();
    SetClipRect(canvas, &view);
    SelectPen(canvas, gGdiResources.nullPen);
    SetFillMode(canvas, kFillAlternate);
}

int WorkFaceBrush(float nx, float ny, float nz) {
    const float n[3] = {nx, ny, nz};
    int level = 0;
    ComputeLightLevel(n, &level);
    return kRampWork + level;
}

bool UsableGrid() {
    const WorkpieceGrid& g = gWorkpieceGrid;
    return g.surfaceState != 0 && g.heights && g.attributes && gGridScreenPoints.points &&
           gGridScreenPoints.capacity >= g.cellCount && g.nx >= 2 && g.ny >= 2;
}

inline CanvasPoint ScreenPointOf(int col, int row) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    const int64_t k = int64_t(row) * g.nx + col;
    return {gGridScreenPoints.points[k], gGridScreenPoints.points[g.cellCount + k]};
}

// The nearest row's and column's profiles from the current screen points
// (their floor corners stay): what the cutters moved since the projection.
void RefreshSideOutlines() {
    const WorkpieceGrid& g = gWorkpieceGrid;
    const DisplayMesh& m = gDisplayMesh;
    const int rowLast = std::clamp(m.rowLast, 0, g.ny - 1);
    const int colLast = std::clamp(m.colLast, 0, g.nx - 1);
    if (gGridScreenPoints.sideX)
        for (int q = 0; q < m.meshCols; ++q) {
            const int i = q < m.meshCols - 1 ? q * m.step : g.nx - 1;
            const CanvasPoint p = ScreenPointOf(i, rowLast);
            gGridScreenPoints.sideX[q] = {p.x, p.y};
        }
    if (gGridScreenPoints.sideY)
        for (int k = 0; k < m.meshRows; ++k) {
            const int j = k < m.meshRows - 1 ? k * m.step : g.ny - 1;
            const CanvasPoint p = ScreenPointOf(colLast, j);
            gGridScreenPoints.sideY[k] = {p.x, p.y};
        }
}

void DrawOutline(Canvas& canvas, const ScreenPoint32* outline, int count, int brush) {
    std::vector<CanvasPoint>& points = gScratch.outline;
    points.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        points[size_t(i)] = {outline[i].x, outline[i].y};
    SelectBrush(canvas, gShadeBrushTable.brushes[brush]);
    Polygon(canvas, points.data(), count);
}

} // namespace

void DrawSideFaces(Canvas* canvas) {
    if (gRunState.noDisplay || canvas == nullptr || !UsableGrid()) return;
    const WorkpieceGrid& g = gWorkpieceGrid;
    const DisplayMesh& m = gDisplayMesh;
    const int sector = gViewState.azimuthSector;
    // The row outline is the nearest row's: Y = 0 in sectors 0-2, 10 and 11,
    // the far Y in 4-8; the column outline X = 0 in 1-5, the far X in 7-11.
    // Each face only when its edge of the grid is on screen.
    if (sector != 3 && sector != 9 && gGridScreenPoints.sideX) {
        const bool nearY = m.rowLast == 0;
        if (nearY ? m.visMinRow == 0 : m.visMaxRow == g.ny - 1)
            DrawOutline(*canvas, gGridScreenPoints.sideX, m.meshCols + 2,
                        WorkFaceBrush(0.0f, nearY ? -1.0f : 1.0f, 0.0f));
    }
    if (sector != 0 && sector != 6 && gGridScreenPoints.sideY) {
        const bool nearX = m.colLast == 0;
        if (nearX ? m.visMinCol == 0 : m.visMaxCol == g.nx - 1)
            DrawOutline(*canvas, gGridScreenPoints.sideY, m.meshRows + 2,
                        WorkFaceBrush(nearX ? -1.0f : 1.0f, 0.0f, 0.0f));
    }
}

int DrawShadedSurface(int nx, int, int cellCount, int lastCol, int lastRow) {
    Canvas* canvas = &gViewFrame.backCanvas;
    if (gRunState.noDisplay || !UsableGrid()) return 1;
    // 1. Clear and clip; the mesh lines in mesh mode.
    ClearAndClip(*canvas);
    if (gIniSettings.meshMode) return DrawMeshLines();

    // 2. All on screen: the four top corners strictly inside the view.
    const int16_t* sx = gGridScreenPoints.points;
    const int16_t* sy = sx + cellCount;
    const UiRect view = ViewRect();
    bool allOnScreen = true;
    const int64_t corners[4] = {0, lastCol, int64_t(lastRow) * nx, int64_t(lastRow) * nx + lastCol};
    for (int64_t k : corners)
        allOnScreen = allOnScreen && sx[k] > view.left && sx[k] < view.right && sy[k] > view.top &&
                      sy[k] < view.bottom;

    RenderScratch& s = gScratch;
    s.points.resize(kBatchPoints + 3);
    s.polygons = s.used = 0;
    s.brush = kNoBrush;
    const bool secondFirst = SecondTriangleFirst(gViewState.azimuthSector);

    // 3-7. The visible cells in painter's order, batched by brush.
    WalkVisibleWindow([&](int col, int dCol, int row, int dRow) {
        const CellCorners c = CornersOf(sx, sy, nx, col, dCol, row, dRow);
        // 4. No area on screen, or wholly off it.
        if (c.p00.x == c.p10.x && c.p00.x == c.p01.x && c.p00.x == c.p11.x) return;
        if (c.p00.y == c.p10.y && c.p00.y == c.p01.y && c.p00.y == c.p11.y) return;
        if (!allOnScreen && WhollyOutside(c, view.left, view.top, view.right, view.bottom)) return;

        // 5.
        int brush1 = kNoBrush, brush2 = kNoBrush;
        float facing1 = 0.0f, facing2 = 0.0f;
        ComputeQuadColour(col, dCol, row, dRow, &brush1, &brush2, &facing1, &facing2);

        // 6. One quadrilateral, or the two triangles far one first.
        if (brush1 == brush2 && brush1 != kNoBrush) {
            if (s.polygons > 0 && (s.brush != brush1 || s.used >= kBatchPoints))
                FlushBatch(*canvas);
            Append(brush1, {c.p00, c.p10, c.p11, c.p01});
            return;
        }
        const int firstBrush = secondFirst ? brush2 : brush1;
        const int secondBrush = secondFirst ? brush1 : brush2;
        const CanvasPoint t1[3] = {c.p00, c.p10, c.p01}, t2[3] = {c.p11, c.p01, c.p10};
        const CanvasPoint* first = secondFirst ? t2 : t1;
        const CanvasPoint* second = secondFirst ? t1 : t2;
        if (s.polygons > 0 &&
            (s.brush != firstBrush || firstBrush == kNoBrush || s.used >= kBatchPoints))
            FlushBatch(*canvas);
        if (firstBrush != kNoBrush) {
            Append(firstBrush, {first[0], first[1], first[2]});
            FlushBatch(*canvas);
        }
        if (secondBrush != kNoBrush) Append(secondBrush, {second[0], second[1], second[2]});
    });
    FlushBatch(*canvas);

    // 8-9. The side faces, then no clip.
    DrawSideFaces(canvas);
    SetClipRect(*canvas, nullptr);
    return 1;
}

int DrawFlatBlock() {
    Canvas* canvas = &gViewFrame.backCanvas;
    if (gRunState.noDisplay || !UsableGrid()) return 1;
    ClearAndClip(*canvas);
    if (gIniSettings.meshMode) return DrawMeshLines();
    const WorkpieceGrid& g = gWorkpieceGrid;
    const GridScreenPoints& screen = gGridScreenPoints;
    const int last = g.lastCol, lastRow = g.lastRow;
    // Bottom corners: 0 (0, 0), 1 (0, last row), 2 (last column, 0), 3 both last.
    auto bottom = [&](int c) { return CanvasPoint{screen.bottomX[c], screen.bottomY[c]}; };
    const CanvasPoint t00 = ScreenPointOf(0, 0), t10 = ScreenPointOf(last, 0),
                      t01 = ScreenPointOf(0, lastRow), t11 = ScreenPointOf(last, lastRow);

    // 2. The top: painted whole, in the discoloration band, or the work colour.
    int top = WorkFaceBrush(0.0f, 0.0f, 1.0f);
    const IniSettings& ini = gIniSettings;
    if (g.attributes[0] == kAttrPaintMark)
        top += kRampPaint;
    else if (ini.discolorationMode && g.heights[0] >= ini.discolorationLowerLevel &&
             g.heights[0] <= ini.discolorationUpperLevel)
        top += kRampWork2;
    const CanvasPoint topFace[4] = {t00, t10, t11, t01};
    SelectBrush(*canvas, gShadeBrushTable.brushes[top]);
    Polygon(*canvas, topFace, 4);

    // 3. The front or back face.
    const int sector = gViewState.azimuthSector;
    if (sector != 3 && sector != 9) {
        const bool front = sector <= 2 || sector >= 10;
        const CanvasPoint nearFace[4] = {t00, bottom(0), bottom(2), t10};
        const CanvasPoint farFace[4] = {t01, t11, bottom(3), bottom(1)};
        SelectBrush(*canvas,
                    gShadeBrushTable.brushes[WorkFaceBrush(0.0f, front ? -1.0f : 1.0f, 0.0f)]);
        Polygon(*canvas, front ? nearFace : farFace, 4);
    }
    // 4. The left or right face.
    if (sector != 0 && sector != 6) {
        const bool left = sector <= 5;
        const CanvasPoint leftFace[4] = {t00, t01, bottom(1), bottom(0)};
        const CanvasPoint rightFace[4] = {t10, bottom(2), bottom(3), t11};
        SelectBrush(*canvas,
                    gShadeBrushTable.brushes[WorkFaceBrush(left ? -1.0f : 1.0f, 0.0f, 0.0f)]);
        Polygon(*canvas, left ? leftFace : rightFace, 4);
    }
    SetClipRect(*canvas, nullptr);
    return 1;
}

int DrawMeshLines() {
    Canvas* canvas = &gViewFrame.backCanvas;
    if (gRunState.noDisplay || !UsableGrid()) return 1;
    const WorkpieceGrid& g = gWorkpieceGrid;
    const DisplayMesh& m = gDisplayMesh;
    const GridScreenPoints& screen = gGridScreenPoints;
    SelectPen(*canvas, gGdiResources.workPen);
    std::vector<CanvasPoint>& line = gScratch.outline;
    auto meshIndex = [&](int k, int lines, int points) {
        return k < lines - 1 ? k * m.step : points - 1;
    };
    // 1. Rows through their visible mesh columns, ascending.
    for (int k = 0; k < m.meshRows; ++k) {
        const int j = meshIndex(k, m.meshRows, g.ny);
        if (j < m.visMinRow || j > m.visMaxRow) continue;
        line.clear();
        for (int q = 0; q < m.meshCols; ++q) {
            const int i = meshIndex(q, m.meshCols, g.nx);
            if (i >= m.visMinCol && i <= m.visMaxCol) line.push_back(ScreenPointOf(i, j));
        }
        if (line.size() >= 2) Polyline(*canvas, line.data(), int(line.size()));
    }
    // 2. Columns likewise.
    for (int q = 0; q < m.meshCols; ++q) {
        const int i = meshIndex(q, m.meshCols, g.nx);
        if (i < m.visMinCol || i > m.visMaxCol) continue;
        line.clear();
        for (int k = 0; k < m.meshRows; ++k) {
            const int j = meshIndex(k, m.meshRows, g.ny);
            if (j >= m.visMinRow && j <= m.visMaxRow) line.push_back(ScreenPointOf(i, j));
        }
        if (line.size() >= 2) Polyline(*canvas, line.data(), int(line.size()));
    }
    // 3. The bottom rectangle, closed.
    auto bottom = [&](int c) { return CanvasPoint{screen.bottomX[c], screen.bottomY[c]}; };
    const CanvasPoint rim[5] = {bottom(0), bottom(2), bottom(3), bottom(1), bottom(0)};
    Polyline(*canvas, rim, 5);
    // 4. The vertical edges of the visible top corners.
    const int corners[4][3] = {
        {0, 0, 0}, {0, g.lastRow, 1}, {g.lastCol, 0, 2}, {g.lastCol, g.lastRow, 3}};
    for (const auto& c : corners) {
        if (c[0] < m.visMinCol || c[0] > m.visMaxCol || c[1] < m.visMinRow || c[1] > m.visMaxRow)
            continue;
        const CanvasPoint edge[2] = {ScreenPointOf(c[0], c[1]), bottom(c[2])};
        Polyline(*canvas, edge, 2);
    }
    // 5.
    SelectPen(*canvas, gGdiResources.nullPen);
    SetClipRect(*canvas, nullptr);
    return 1;
}

void RedrawDirtyRect(Canvas* dc, int toolShown) {
    // 1. Nothing with drawing off, no canvas or an empty rectangle.
    const DirtyRect d = gDirtyRect;
    if (gRunState.noDisplay || dc == nullptr || !UsableGrid()) return;
    if (d.minX > d.maxX || d.minY > d.maxY) return;
    const WorkpieceGrid& g = gWorkpieceGrid;
    const UiRect view = ViewRect();

    // 2. The rectangle grown by a cell's width on screen, within the view.
    const double cell = g.pitch * gViewState.scale;
    const int margin = std::max(1, int(cell));
    const UiRect r{std::max(view.left, d.minX - margin), std::max(view.top, d.minY - margin),
                   std::min(view.right, d.maxX + margin), std::min(view.bottom, d.maxY + margin)};
    if (r.left < r.right && r.top < r.bottom) {
        // 3. Clip, clear, no pen.
        SetClipRect(*dc, &r);
        FillRect(*dc, r, gGdiResources.backgroundBrush);
        SelectPen(*dc, gGdiResources.nullPen);
        SetFillMode(*dc, kFillAlternate);

        // 4. Every cell of the visible window that reaches into the rectangle,
        // in painter's order, one polygon call per cell.
        const int16_t* sx = gGridScreenPoints.points;
        const int16_t* sy = sx + g.cellCount;
        WalkVisibleWindow(
            [&](int col, int dCol, int row, int dRow) {
                const CellCorners c = CornersOf(sx, sy, g.nx, col, dCol, row, dRow);
                if (WhollyOutside(c, r.left, r.top, r.right, r.bottom)) return;
                DrawGridCell(dc, col, dCol, row, dRow);
            },
            &r);

        // 5-7. The side faces from the moved points, then no clip.
        RefreshSideOutlines();
        DrawSideFaces(dc);
        SetClipRect(*dc, nullptr);
    }

    // 8. Bring the area to the window, or hand it to the tool redraw.
    if (dc == gViewFrame.windowCanvas) return;
    if (!(d.minX < view.right && d.maxX > view.left && d.minY < view.bottom &&
          d.maxY > gViewFrame.clientTop))
        return;
    const int m2 = int(cell + 0.5);
    const UiRect area{d.minX - m2, d.minY - m2, d.maxX + m2, d.maxY + m2};
    if (toolShown) {
        ToolScreenRect& t = gToolScreenRect;
        t.minX = std::min(t.minX, area.left);
        t.minY = std::min(t.minY, area.top);
        t.maxX = std::max(t.maxX, area.right);
        t.maxY = std::max(t.maxY, area.bottom);
        return;
    }
    const UiRect copy{std::max(area.left, view.left), std::max(area.top, view.top),
                      std::min(area.right, view.right), std::min(area.bottom, view.bottom)};
    if (copy.left >= copy.right || copy.top >= copy.bottom || gViewFrame.windowCanvas == nullptr)
        return;
    BitBlt(*gViewFrame.windowCanvas, copy.left, copy.top, copy.right - copy.left,
           copy.bottom - copy.top, *dc, copy.left, copy.top);
}
