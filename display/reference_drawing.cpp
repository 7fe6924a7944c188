// The difference strokes of the reference model: at the mesh points the
// thinned drawing keeps, a vertical line from the reference height to the
// workpiece height, in the plus pen where material is left and the minus pen
// where the cut went below.
#include <cstdint>

#include "display/colour_resources.h"
#include "display/view_frame.h"
#include "platform/canvas.h"
#include "workpiece/display_services.h"
#include "workpiece/grid_offset.h"
#include "workpiece/reference_model.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

// The next index the thinning visits after `at`: step further, the last
// index once; last + 1 when done.
int NextThinned(int at, int step, int last) {
    if (at == last) return last + 1;
    return at + step > last ? last : at + step;
}

} // namespace

int DrawReferenceDifference(Canvas* drawingContext, int mode) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    if (gRunState.noDisplay || drawingContext == nullptr || !g.referenceHeights || !g.heights)
        return 0;
    Canvas& canvas = *drawingContext;
    const DisplayMesh& m = gDisplayMesh;
    const int step = m.step > 0 ? m.step : 1;
    const UiRect view = ViewRect();
    SetClipRect(canvas, &view);
    int selected = 0; // 1 plus pen, -1 minus pen
    for (int row = 0; row <= g.lastRow; row = NextThinned(row, step, g.lastRow)) {
        if (row < m.visMinRow || row > m.visMaxRow) continue;
        int col = 0;
        while (col <= g.lastCol) {
            const int64_t k = int64_t(row) * g.nx + col;
            const float r = g.referenceHeights[k];
            const float h = g.heights[k];
            bool drawn = false;
            if (col >= m.visMinCol && col <= m.visMaxCol && r > kNoModelHeight && r != h) {
                const int side = r < h ? 1 : -1;
                if (mode == 0 || mode == side) {
                    if (side != selected) {
                        SelectPen(canvas,
                                  side > 0 ? gGdiResources.plusPen : gGdiResources.minusPen);
                        selected = side;
                    }
                    int16_t x0, y0, x1, y1;
                    ProjectToScreen(col * g.pitch, row * g.pitch, r, &x0, &y0);
                    ProjectToScreen(col * g.pitch, row * g.pitch, h, &x1, &y1);
                    MoveTo(canvas, x0, y0);
                    LineTo(canvas, x1, y1);
                }
                drawn = true;
            }
            // After a point without difference the next lies two steps further.
            col = NextThinned(col, step, g.lastCol);
            if (!drawn && col <= g.lastCol) col = NextThinned(col, step, g.lastCol);
        }
    }
    SetClipRect(canvas, nullptr);
    return 0;
}
