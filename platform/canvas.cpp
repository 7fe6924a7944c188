// The canvas's drawing: spans and pixels inside the clip, the polygon fill
// (a stack path for quadrilaterals and triangles beside the general edge
// list), lines with their styles, ellipses and arcs, copies, text, and the
// record of the calls.
#include "platform/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <numbers>

namespace {

// Dash patterns of the styles, on and off lengths in pixels at width 1.
constexpr int kDashPattern[] = {18, 6};
constexpr int kDotPattern[] = {3, 3};
// Even positions are drawn and odd ones are gaps: 9 on, 6 off, 3 on, 6 off, a period of 24 at
// width 1. PatternOn relies on this alternation.
constexpr int kDashDotPattern[] = {9, 6, 3, 6};
// Vertices of the polygons that take the stack path.
constexpr int kSmallPolygonPoints = 4;
// Their width and height stay below this, so the crossings fit in 32 bits.
constexpr int64_t kSmallPolygonSpan = 1 << 12;

// C++ division cuts toward zero, which would round negative columns the wrong way. For -7 / 2 it
// gives -3 with a remainder, and as the signs differ the result is lowered to -4.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Bounds the operands of the 64-bit products in EdgeCrossing and DrawSegment. A point beyond the
// limit is moved, not dropped, so an edge leading to it can change its slope.
int32_t ClampCoordinate(int64_t value) {
    return int32_t(std::clamp<int64_t>(value, -kCanvasCoordinateLimit, kCanvasCoordinateLimit));
}

// The rectangle drawing may touch: the clip within the buffer.
UiRect DrawableRect(const Canvas& c) {
    // SetClipRect has already cut the clip to the buffer when there are pixels, so it is returned
    // as it stands. Code that sets the clip in another way has to make the same cut, because the
    // pixel writers check against this rectangle and not against the buffer.
    if (c.clipOn) return c.clip;
    return UiRect{0, 0, c.width, c.height};
}

void Record(Canvas& c, CanvasOp op, std::initializer_list<int64_t> args,
            std::string_view text = {}) {
    if (c.recording == nullptr) return;
    CanvasCall call;
    call.op = op;
    call.args.assign(args.begin(), args.end());
    call.text.assign(text);
    c.recording->calls.push_back(std::move(call));
}

// Coordinates are stored flat as x, y pairs and without a count, so the number of points is half
// the number of arguments. They are the caller's values, taken before any clamping.
void RecordPoints(Canvas& c, CanvasOp op, const CanvasPoint* points, int count) {
    if (c.recording == nullptr) return;
    CanvasCall call;
    call.op = op;
    for (int i = 0; i < count; ++i) {
        call.args.push_back(points[i].x);
        call.args.push_back(points[i].y);
    }
    c.recording->calls.push_back(std::move(call));
}

// The row is widened before the multiplication so that the offset into a large buffer does not
// overflow int. Nothing is checked here; callers clip y first.
uint32_t* Row(Canvas& c, int y) {
    return c.pixels + std::ptrdiff_t(y) * c.stride;
}

// The span is half open, x0 up to but not including x1. Columns stay 64 bits wide until they are
// clipped, so crossings far outside the buffer are harmless, and a reversed or empty span ends at
// the x0 >= x1 test.
void FillSpan(Canvas& c, const UiRect& r, int64_t y, int64_t x0, int64_t x1, uint32_t pixel) {
    if (y < r.top || y >= r.bottom) return;
    x0 = std::max<int64_t>(x0, r.left);
    x1 = std::min<int64_t>(x1, r.right);
    if (x0 >= x1) return;
    std::fill(Row(c, int(y)) + x0, Row(c, int(y)) + x1, pixel);
}

void PutPixel(Canvas& c, const UiRect& r, int64_t x, int64_t y, uint32_t pixel) {
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return;
    Row(c, int(y))[x] = pixel;
}

// The first pixel column at or right of the edge on row y: the pixel whose
// centre the edge passes on its left or through. Exact in integers.
inline int64_t EdgeCrossing(int64_t top, int64_t x, int64_t dx, int64_t height, int64_t y) {
    // The edge is taken at the row's centre, y + 1/2, and compared with column centres, all scaled
    // by 2 * height to stay whole. With top 0, x 10, dx 4, height 8 and y 3 the edge is at 11.75;
    // the numerator is 160 - 8 + 28 = 180, and (180 + 15) / 16 rounds down to 12, the first column
    // whose centre, 12.5, is not left of the edge.
    const int64_t numerator = 2 * height * x - height + (2 * (y - top) + 1) * dx;
    return FloorDiv(numerator + 2 * height - 1, 2 * height);
}

// Fills the spans of one row from crossings sorted by column.
void FillRowSpans(Canvas& c, const UiRect& r, int64_t y, const CanvasCrossing* crossings, int count,
                  int fillMode, uint32_t pixel) {
    // The sum of edge directions decides whether the stretch up to the next crossing is inside.
    // Two nested outlines running the same way give 1, 2, 1, 0 and are filled throughout, where
    // the alternate mode would leave the inner one as a hole.
    if (fillMode == kFillWinding) {
        int winding = 0;
        for (int i = 0; i + 1 < count; ++i) {
            winding += crossings[i].winding;
            if (winding != 0)
                FillSpan(c, r, y, crossings[i].column, crossings[i + 1].column, pixel);
        }
    } else {
        // Crossings are taken in pairs, 0 with 1 and 2 with 3. This works because a closed outline
        // crosses a row an even number of times when each edge covers its rows half open.
        for (int i = 0; i + 1 < count; i += 2)
            FillSpan(c, r, y, crossings[i].column, crossings[i + 1].column, pixel);
    }
}

// The stack path: up to four vertices within kSmallPolygonSpan, every row's
// crossings worked out directly. The crossing is the same as EdgeCrossing's,
// x + ceil(((2 (y - top) + 1) dx - height) / (2 height)), here in doubles:
// exact, since numerator and denominator are small whole numbers and a
// quotient that is not whole lies at least 1 / (2 height) from one.
void FillSmallPolygon(Canvas& c, const UiRect& r, const CanvasPoint* p, int count, uint32_t pixel) {
    // An edge is stored running downwards, with top < bottom, x the column at its top and dx the
    // signed change to its bottom. The direction it had in the outline survives only in winding, 1
    // for down and -1 for up.
    struct SmallEdge {
        int32_t top, bottom, x, dx;
        double twiceHeight;
        int winding;
    };
    // Room for one edge per vertex, so the caller must not pass more than kSmallPolygonPoints
    // vertices.
    SmallEdge edges[kSmallPolygonPoints];
    int edgeCount = 0;
    int32_t minY = p[0].y, maxY = p[0].y;
    for (int i = 0; i < count; ++i) {
        const CanvasPoint& a = p[i];
        const CanvasPoint& b = p[i + 1 == count ? 0 : i + 1];
        minY = std::min(minY, a.y);
        maxY = std::max(maxY, a.y);
        // A horizontal edge passes through no row centre and bounds no span. Skipping it also
        // keeps twiceHeight above zero for the division below.
        if (a.y == b.y) continue;
        SmallEdge& e = edges[edgeCount++];
        if (a.y < b.y)
            e = SmallEdge{a.y, b.y, a.x, b.x - a.x, 2.0 * (b.y - a.y), 1};
        else
            e = SmallEdge{b.y, a.y, b.x, a.x - b.x, 2.0 * (a.y - b.y), -1};
    }
    minY = std::max(minY, r.top);
    maxY = std::min(maxY, r.bottom);
    for (int32_t y = minY; y < maxY; ++y) {
        CanvasCrossing crossings[kSmallPolygonPoints];
        int n = 0;
        for (int i = 0; i < edgeCount; ++i) {
            const SmallEdge& e = edges[i];
            // Rows run from top up to but not including bottom, so a vertex shared by two edges is
            // counted once. With edges over rows 0 to 5 and 5 to 9, row 5 belongs to the second
            // alone; counting it twice would break the pairing of crossings.
            if (y < e.top || y >= e.bottom) continue;
            // Width and height are at most 4095 here, so the product stays below 2^25 and fits in
            // 32 bits. Raising kSmallPolygonSpan needs this bound worked out again.
            const int32_t numerator = (2 * (y - e.top) + 1) * e.dx - (e.bottom - e.top);
            const double quotient = double(numerator) / e.twiceHeight;
            // The cast turns 2.25 into 2, which is below the quotient and is raised to 3. It turns
            // -2.25 into -2, which is already the ceiling and is left alone.
            int64_t column = int64_t(quotient); // toward zero, then up to the ceiling
            if (double(column) < quotient) ++column;
            column += e.x;
            // Insertion sort while the crossings are produced; with at most four of them this
            // avoids a call to a general sort.
            int k = n++;
            for (; k > 0 && crossings[k - 1].column > column; --k)
                crossings[k] = crossings[k - 1];
            crossings[k] = CanvasCrossing{column, e.winding};
        }
        FillRowSpans(c, r, y, crossings, n, c.fillMode, pixel);
    }
}

// The general path: an edge list sorted by top row and the edges active on
// each row.
void FillLargePolygon(Canvas& c, const UiRect& r, const CanvasPoint* p, int count, uint32_t pixel) {
    // The edge, crossing and active lists belong to the canvas, so their storage is reused from
    // one polygon to the next. Their old contents mean nothing, which is why each is cleared
    // before use, and two fills on the same canvas must not overlap in time.
    std::vector<CanvasEdge>& edges = c.edges;
    edges.clear();
    for (int i = 0; i < count; ++i) {
        const CanvasPoint& nextRaw = p[i + 1 == count ? 0 : i + 1];
        const int64_t ax = ClampCoordinate(p[i].x), ay = ClampCoordinate(p[i].y);
        const int64_t bx = ClampCoordinate(nextRaw.x), by = ClampCoordinate(nextRaw.y);
        if (ay == by) continue;
        if (ay < by)
            edges.push_back(CanvasEdge{ay, by, ax, bx - ax, 1});
        else
            edges.push_back(CanvasEdge{by, ay, bx, ax - bx, -1});
    }
    // An outline made only of horizontal edges leaves the list empty, and edges[0] is read just
    // below.
    if (edges.empty()) return;
    std::sort(edges.begin(), edges.end(),
              [](const CanvasEdge& a, const CanvasEdge& b) { return a.top < b.top; });
    // Sorting by top puts the smallest top first but says nothing about the bottoms, so the last
    // row needs a scan of its own.
    int64_t maxY = edges[0].bottom;
    for (const CanvasEdge& e : edges)
        maxY = std::max(maxY, e.bottom);
    const int64_t firstY = std::max<int64_t>(edges[0].top, r.top);
    const int64_t lastY = std::min<int64_t>(maxY, r.bottom);

    // The edges active on the row, by index.
    std::vector<CanvasCrossing>& crossings = c.crossings;
    std::vector<size_t>& active = c.activeEdges;
    active.clear();
    size_t next = 0;
    for (int64_t y = firstY; y < lastY; ++y) {
        // When the clip starts below the polygon's top, the first pass admits all edges that began
        // above it. Those that have already ended are dropped by the bottom test in the next loop.
        while (next < edges.size() && edges[next].top <= y)
            active.push_back(next++);
        crossings.clear();
        size_t kept = 0;
        for (size_t index : active) {
            const CanvasEdge& e = edges[index];
            if (e.bottom <= y) continue;
            // Finished edges are removed in place: kept never runs ahead of the entry being read,
            // so no index is overwritten before it has been used.
            active[kept++] = index;
            crossings.push_back(
                CanvasCrossing{EdgeCrossing(e.top, e.x, e.dx, e.bottom - e.top, y), e.winding});
        }
        active.resize(kept);
        if (crossings.size() < 2) continue;
        std::sort(
            crossings.begin(), crossings.end(),
            [](const CanvasCrossing& a, const CanvasCrossing& b) { return a.column < b.column; });
        FillRowSpans(c, r, y, crossings.data(), int(crossings.size()), c.fillMode, pixel);
    }
}

void FillPolygonPixels(Canvas& c, const CanvasPoint* points, int count, uint32_t pixel) {
    if (count < 3) return;
    const UiRect r = DrawableRect(c);
    // The bounding box is worked out only for shapes small enough for the stack path. It lets
    // those wholly outside the clip leave early, and a wide or tall one still goes to the general
    // path.
    if (count <= kSmallPolygonPoints) {
        int32_t minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
        for (int i = 1; i < count; ++i) {
            minX = std::min(minX, points[i].x);
            maxX = std::max(maxX, points[i].x);
            minY = std::min(minY, points[i].y);
            maxY = std::max(maxY, points[i].y);
        }
        // The right and bottom sides are exclusive in a fill, so a polygon that only touches the
        // clip's left or top edge covers no pixel there and can be dropped.
        if (maxX <= r.left || minX >= r.right || maxY <= r.top || minY >= r.bottom) return;
        // The differences are taken in 64 bits because two far apart 32-bit coordinates could
        // overflow an int.
        if (int64_t(maxX) - minX < kSmallPolygonSpan && int64_t(maxY) - minY < kSmallPolygonSpan) {
            FillSmallPolygon(c, r, points, count, pixel);
            return;
        }
    }
    FillLargePolygon(c, r, points, count, pixel);
}

// The on and off lengths of the pen's style at its width; empty for solid.
int StylePattern(const CanvasPen& pen, int* lengths) {
    const int* source = nullptr;
    int count = 0;
    if (pen.style == kPenDash) {
        source = kDashPattern;
        count = 2;
    } else if (pen.style == kPenDot) {
        source = kDotPattern;
        count = 2;
    } else if (pen.style == kPenDashDot) {
        source = kDashDotPattern;
        count = 4;
    }
    // Gaps grow with the pen as the strokes do: a dash of 18 on and 6 off becomes 36 on and 12 off
    // at width 2. The caller's array must hold four lengths.
    for (int i = 0; i < count; ++i)
        lengths[i] = source[i] * pen.width;
    return count;
}

// 1 when the pixel at pattern position `at` is on, 0 in a gap.
bool PatternOn(const int* lengths, int count, int period, int64_t at) {
    // The position must not be negative, which holds because phases start at 0 and only grow. For
    // the dash-dot style at width 1, position 40 becomes 16; taking off 9 and then 6 leaves 1,
    // which is inside the third length, so the pixel is on.
    int64_t position = at % period;
    for (int i = 0; i < count; ++i) {
        if (position < lengths[i]) return i % 2 == 0;
        position -= lengths[i];
    }
    return true;
}

// The segment's pixels from (x0, y0) up to, not including, (x1, y1), or
// including it when includeEnd; the pattern continues from patternPhase.
void DrawSegment(Canvas& c, int64_t x0, int64_t y0, int64_t x1, int64_t y1, bool includeEnd) {
    const CanvasPen& pen = c.pen;
    int lengths[4];
    const int patternCount = StylePattern(pen, lengths);
    int period = 0;
    for (int i = 0; i < patternCount; ++i)
        period += lengths[i];

    const int64_t dx = x1 - x0, dy = y1 - y0;
    // The line advances one pixel at a time along its longer axis, so no gaps open between
    // neighbouring pixels. An exact diagonal counts as x-major.
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t major = xMajor ? std::llabs(dx) : std::llabs(dy);
    const int64_t minor = xMajor ? std::llabs(dy) : std::llabs(dx);
    const int majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const int64_t steps = major + (includeEnd ? 1 : 0);
    const int64_t phase = c.patternPhase;
    // The phase moves on before any early return, so a segment that is clipped away still shifts
    // the pattern of those after it. An included end pixel is not counted, as it would be the
    // first pixel of a following segment.
    c.patternPhase += major;
    if (steps == 0 || c.pixels == nullptr) return;

    // Only the steps whose major coordinate can fall inside the clip.
    const UiRect r = DrawableRect(c);
    const int64_t majorStart = xMajor ? x0 : y0;
    const int64_t low = xMajor ? r.left : r.top, high = xMajor ? r.right : r.bottom;
    // Steps outside the clip are skipped by arithmetic instead of being walked. Going right from
    // -5 with the clip at 0, the first step is 5; going left from 12 with an exclusive limit of
    // 10, it is 12 - 10 + 1 = 3, which is column 9.
    int64_t first = 0, last = steps; // [first, last)
    if (majorStep > 0) {
        first = std::max<int64_t>(first, low - majorStart);
        last = std::min<int64_t>(last, high - majorStart);
    } else {
        first = std::max<int64_t>(first, majorStart - high + 1);
        last = std::min<int64_t>(last, majorStart - low + 1);
    }
    if (first >= last) return;

    // Bresenham from step `first`: the minor offset is the nearest whole
    // pixel, kept as a quotient and remainder of (2 i minor + major) / 2 major.
    const int64_t denominator = 2 * std::max<int64_t>(major, 1);
    // Starting the division at step `first` gives the same offsets as walking from step 0, so
    // clipping never shifts a line's pixels. For major 4 and minor 2 the numerators 4, 8, 12, 16
    // over 8 give the offsets 0, 1, 1, 2.
    int64_t numerator = 2 * first * minor + major;
    int64_t offset = FloorDiv(numerator, denominator);
    int64_t remainder = numerator - offset * denominator;
    const uint32_t onPixel = pen.pixel, gapPixel = c.backPixel;
    const bool gapsDrawn = c.backMode == kBackgroundOpaque;
    for (int64_t i = first; i < last; ++i) {
        const bool on = patternCount == 0 || PatternOn(lengths, patternCount, period, phase + i);
        // In opaque mode the gaps are painted in the background colour; in transparent mode they
        // leave the pixels as they were.
        if (on || gapsDrawn) {
            const uint32_t pixel = on ? onPixel : gapPixel;
            const int64_t a = majorStart + majorStep * i;
            const int64_t b = (xMajor ? y0 : x0) + minorStep * offset;
            // Width is added to one side only: downwards for an x-major line and to the right for
            // a y-major one. A thick line therefore does not lie centred on its coordinates.
            for (int w = 0; w < pen.width; ++w) {
                if (xMajor)
                    PutPixel(c, r, a, b + w, pixel);
                else
                    PutPixel(c, r, b + w, a, pixel);
            }
        }
        remainder += 2 * minor;
        // One subtraction is enough, because minor never exceeds major and a step adds at most one
        // whole denominator.
        if (remainder >= denominator) {
            remainder -= denominator;
            ++offset;
        }
    }
}

// A closed or open chain of segments with the pen, each up to its end.
void StrokeChain(Canvas& c, const CanvasPoint* points, int count, bool closed) {
    if (c.pen.style == kPenNull || count < 1) return;
    // Each chain starts its pattern afresh and carries it round the corners. Callers that must
    // keep the phase of a MoveTo and LineTo sequence save it first and put it back afterwards.
    c.patternPhase = 0;
    for (int i = 0; i + 1 < count; ++i)
        DrawSegment(c, ClampCoordinate(points[i].x), ClampCoordinate(points[i].y),
                    ClampCoordinate(points[i + 1].x), ClampCoordinate(points[i + 1].y), false);
    // The closing segment draws the last point and stops short of the first, which the chain has
    // already drawn. An open chain leaves its last point undrawn, and a single point draws
    // nothing.
    if (closed && count > 1)
        DrawSegment(c, ClampCoordinate(points[count - 1].x), ClampCoordinate(points[count - 1].y),
                    ClampCoordinate(points[0].x), ClampCoordinate(points[0].y), false);
}

// The ellipse of a box, as pixel spans: row y is inside from xl to xr - 1.
struct EllipseBox {
    double centreX = 0, centreY = 0, radiusX = 0, radiusY = 0;
    int64_t top = 0, bottom = 0;
};

// Centres are in pixel coordinates, hence the - 1: a box from 0 to 10 has its centre at 4.5 and a
// radius of 5. The box must not be empty, since EllipseRowSpan divides by radiusY.
EllipseBox MakeEllipseBox(int left, int top, int right, int bottom) {
    EllipseBox e;
    e.centreX = (double(left) + double(right) - 1.0) / 2.0;
    e.centreY = (double(top) + double(bottom) - 1.0) / 2.0;
    e.radiusX = (double(right) - double(left)) / 2.0;
    e.radiusY = (double(bottom) - double(top)) / 2.0;
    e.top = top;
    e.bottom = bottom;
    return e;
}

bool EllipseRowSpan(const EllipseBox& e, int64_t y, int64_t* xl, int64_t* xr) {
    if (y < e.top || y >= e.bottom) return false;
    const double v = (double(y) - e.centreY) / e.radiusY;
    if (v * v > 1.0) return false;
    // For row 0 of a box from 0 to 10 in both directions, v is -0.9 and half about 2.18, so the
    // span runs from ceil(2.32) = 3 to floor(6.68) + 1 = 7, pixels 3 to 6. The 1e-9 keeps a pixel
    // lying exactly on the curve from being lost to rounding.
    const double half = e.radiusX * std::sqrt(1.0 - v * v);
    *xl = int64_t(std::ceil(e.centreX - half - 1e-9));
    *xr = int64_t(std::floor(e.centreX + half + 1e-9)) + 1;
    return *xl < *xr;
}

bool InEllipse(const EllipseBox& e, int64_t x, int64_t y) {
    int64_t xl = 0, xr = 0;
    return EllipseRowSpan(e, y, &xl, &xr) && x >= xl && x < xr;
}

// Blends the glyph coverage in the text colour, clipped to r.
void DrawGlyph(Canvas& c, const UiRect& r, const GlyphImage& g, int64_t x, int64_t y,
               uint32_t pixel) {
    const uint32_t sr = (pixel >> 16) & 0xFF, sg = (pixel >> 8) & 0xFF, sb = pixel & 0xFF;
    for (int row = 0; row < g.rows; ++row) {
        const int64_t py = y + row;
        if (py < r.top || py >= r.bottom) continue;
        uint32_t* dst = Row(c, int(py));
        const uint8_t* src = g.coverage.data() + std::ptrdiff_t(row) * g.width;
        // The glyph's columns are clipped once for the row, so the inner loop can write without
        // further tests. A glyph wholly outside leaves from >= to and draws nothing.
        const int64_t from = std::max<int64_t>(0, r.left - x);
        const int64_t to = std::min<int64_t>(g.width, r.right - x);
        for (int64_t col = from; col < to; ++col) {
            const uint32_t a = src[col];
            if (a == 0) continue;
            uint32_t& d = dst[x + col];
            if (a == 255) {
                d = pixel;
                continue;
            }
            const uint32_t dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
            // Adding 127 rounds to the nearest value instead of down. With a text channel of 101
            // over 100 at coverage 153, (15453 + 10200 + 127) / 255 gives 101, while without it
            // the result would be 100.
            const uint32_t nr = (sr * a + dr * (255 - a) + 127) / 255;
            const uint32_t ng = (sg * a + dg * (255 - a) + 127) / 255;
            const uint32_t nb = (sb * a + db * (255 - a) + 127) / 255;
            // The top byte is set to 0xFF whatever the destination held; only the three colour
            // channels are blended.
            d = 0xFF000000u | (nr << 16) | (ng << 8) | nb;
        }
    }
}

// Measuring and drawing both choose the font here, so placed text is measured in the font it is
// drawn with, also when none was selected.
FontHandle CanvasFont(const Canvas& c) {
    return c.font != kNoFont ? c.font : GetDefaultFont();
}

// The text with its cell's top-left at (x, y), clipped to r.
void DrawTextPixels(Canvas& c, const UiRect& r, int64_t x, int64_t y, std::string_view utf8) {
    if (c.pixels == nullptr) return;
    const FontHandle font = CanvasFont(c);
    FontMetrics metrics;
    if (!GetFontMetrics(font, &metrics)) return;
    int width = 0;
    MeasureText(font, utf8, &width, nullptr);
    // The background covers the whole text cell and has to be filled before the glyphs, which
    // blend with the pixels they find.
    if (c.backMode == kBackgroundOpaque)
        for (int64_t row = y; row < y + metrics.height; ++row)
            FillSpan(c, r, row, x, x + width, c.backPixel);
    const int64_t baseline = y + metrics.ascent;
    int64_t penX = x;
    // The loop has no step of its own and ends only because NextUtf8Char moves pos on. That call
    // must therefore come before the test for a missing glyph, which is skipped without advancing
    // the pen.
    for (size_t pos = 0; pos < utf8.size();) {
        const GlyphImage* g = GetGlyphImage(font, NextUtf8Char(utf8, pos));
        if (g == nullptr) continue;
        DrawGlyph(c, r, *g, penX + g->left, baseline - g->top, c.textPixel);
        penX += g->advance;
    }
}

UiRect Intersect(const UiRect& a, const UiRect& b) {
    UiRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom)};
    // Rectangles that do not meet become empty instead of reversed: 0 to 5 against 8 to 10 gives
    // left 8 and right 5, which is raised to 8. Loops from top to bottom or left to right then run
    // zero times.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// The text placed in the rectangle by the format.
void PlaceText(Canvas& c, const UiRect& rect, std::string_view utf8, int format) {
    int width = 0, height = 0;
    MeasureText(CanvasFont(c), utf8, &width, &height);
    int64_t x = rect.left, y = rect.top;
    // The low two bits hold one horizontal choice and are compared as a value, while the vertical
    // placement is tested as flags. In a rectangle from 10 to 110, text 40 wide is centred at (120
    // - 40) / 2 = 40.
    if ((format & 3) == kTextCentre)
        x = (int64_t(rect.left) + rect.right - width) / 2;
    else if ((format & 3) == kTextRight)
        x = int64_t(rect.right) - width;
    if (format & kTextVCentre)
        y = (int64_t(rect.top) + rect.bottom - height) / 2;
    else if (format & kTextBottom)
        y = int64_t(rect.bottom) - height;
    // Text larger than the rectangle may start outside it, so the clip is narrowed to the
    // rectangle for this one drawing; the canvas's own clip is not changed.
    DrawTextPixels(c, Intersect(DrawableRect(c), rect), x, y, utf8);
}

} // namespace

// An unknown style turns into the null pen, which draws nothing, rather than into a solid line.
CanvasPen MakePen(int style, int width, uint32_t colour) {
    CanvasPen pen;
    pen.style = style == kPenSolid || style == kPenDash || style == kPenDot || style == kPenDashDot
                    ? style
                    : kPenNull;
    // The lower bound matters beyond appearance: the width scales the dash lengths, and a width of
    // 0 would give a period of 0 for PatternOn to divide by.
    pen.width = std::clamp(width, 1, kMaxPenWidth);
    pen.colour = colour & 0xFFFFFFu;
    pen.pixel = ColourToPixel(pen.colour);
    return pen;
}

CanvasBrush MakeSolidBrush(uint32_t colour) {
    CanvasBrush brush;
    brush.colour = colour & 0xFFFFFFu;
    brush.pixel = ColourToPixel(brush.colour);
    return brush;
}

std::string FormatCanvasCall(const CanvasCall& call) {
    static const char* const kNames[] = {
        "selectPen",     "selectBrush",   "selectFont",  "setClip",  "setTextColour",
        "setBackColour", "setBackMode",   "setFillMode", "moveTo",   "lineTo",
        "polyline",      "polygon",       "polyPolygon", "fillRect", "rectangle",
        "ellipse",       "arc",           "setPixel",    "bitBlt",   "text",
        "textInRect",    "tabAlignedText"};
    // This checks the number of names but not their order, so a new operation in the middle of
    // CanvasOp needs its name at the same place in the list.
    static_assert(std::size(kNames) == size_t(CanvasOp::tabAlignedText) + 1);
    std::string line = kNames[int(call.op)];
    for (int64_t value : call.args)
        line += " " + std::to_string(value);
    if (call.op == CanvasOp::text || call.op == CanvasOp::textInRect ||
        call.op == CanvasOp::tabAlignedText)
        line += " \"" + call.text + "\"";
    return line;
}

void AttachCanvasPixels(Canvas& canvas, uint32_t* pixels, int width, int height, int stride) {
    // Attaching resets the whole state, including clip, font and recording, so anything of that
    // kind has to be set afterwards. A buffer that fails the test leaves pixels null, which the
    // drawing calls take as nothing to draw on. The stride counts pixels, not bytes.
    canvas = Canvas{};
    if (pixels != nullptr && width > 0 && height > 0 && stride >= width) {
        canvas.pixels = pixels;
        canvas.width = width;
        canvas.height = height;
        canvas.stride = stride;
    }
    canvas.pen = MakePen(kPenSolid, 1, 0);
    canvas.brush = MakeSolidBrush(0xFFFFFFu);
}

void AttachCanvas(Canvas& canvas, MemoryBitmap& bitmap) {
    // A bitmap whose pixel count does not match its size is attached as no buffer at all. The
    // canvas keeps a pointer into the bitmap's vector, so the bitmap must outlive it, and a resize
    // calls for attaching again.
    const bool whole = bitmap.width > 0 && bitmap.height > 0 &&
                       bitmap.pixels.size() == size_t(bitmap.width) * size_t(bitmap.height);
    AttachCanvasPixels(canvas, whole ? bitmap.pixels.data() : nullptr, bitmap.width, bitmap.height,
                       bitmap.width);
}

void AttachRecordingCanvas(Canvas& canvas, CanvasRecording* recording, int width, int height) {
    // The reset comes first because it would wipe the size and the recording. With pixels left
    // null, the calls that follow are recorded while nothing is drawn.
    AttachCanvasPixels(canvas, nullptr, 0, 0, 0);
    canvas.width = std::max(0, width);
    canvas.height = std::max(0, height);
    canvas.recording = recording;
}

void SetCanvasRecording(Canvas& canvas, CanvasRecording* recording) {
    canvas.recording = recording;
}

CanvasPen SelectPen(Canvas& canvas, const CanvasPen& pen) {
    Record(canvas, CanvasOp::selectPen, {pen.style, pen.width, pen.colour});
    // The old pen is copied out before it is replaced, so a caller can select the returned value
    // to restore it.
    const CanvasPen previous = canvas.pen;
    canvas.pen = pen;
    return previous;
}

CanvasBrush SelectBrush(Canvas& canvas, const CanvasBrush& brush) {
    Record(canvas, CanvasOp::selectBrush, {brush.null, brush.colour});
    const CanvasBrush previous = canvas.brush;
    canvas.brush = brush;
    return previous;
}

FontHandle SelectFont(Canvas& canvas, FontHandle font) {
    Record(canvas, CanvasOp::selectFont, {font});
    const FontHandle previous = canvas.font;
    canvas.font = font;
    return previous;
}

// A null rectangle lifts the clip and is recorded without arguments, while an empty rectangle is a
// clip that lets nothing through. The record keeps the rectangle as given; the canvas keeps it cut
// to the buffer.
void SetClipRect(Canvas& canvas, const UiRect* rect) {
    if (rect == nullptr) {
        Record(canvas, CanvasOp::setClip, {});
        canvas.clipOn = 0;
        canvas.clip = UiRect{};
        return;
    }
    Record(canvas, CanvasOp::setClip, {rect->left, rect->top, rect->right, rect->bottom});
    canvas.clipOn = 1;
    canvas.clip =
        canvas.pixels ? Intersect(*rect, UiRect{0, 0, canvas.width, canvas.height}) : *rect;
}

void SetTextColour(Canvas& canvas, uint32_t colour) {
    Record(canvas, CanvasOp::setTextColour, {colour & 0xFFFFFFu});
    canvas.textColour = colour & 0xFFFFFFu;
    canvas.textPixel = ColourToPixel(canvas.textColour);
}

void SetBackColour(Canvas& canvas, uint32_t colour) {
    Record(canvas, CanvasOp::setBackColour, {colour & 0xFFFFFFu});
    canvas.backColour = colour & 0xFFFFFFu;
    canvas.backPixel = ColourToPixel(canvas.backColour);
}

void SetBackMode(Canvas& canvas, int mode) {
    Record(canvas, CanvasOp::setBackMode, {mode});
    // Any value other than transparent counts as opaque, though the record holds the mode that was
    // passed in.
    canvas.backMode = mode == kBackgroundTransparent ? kBackgroundTransparent : kBackgroundOpaque;
}

void SetFillMode(Canvas& canvas, int mode) {
    Record(canvas, CanvasOp::setFillMode, {mode});
    canvas.fillMode = mode == kFillWinding ? kFillWinding : kFillAlternate;
}

void MoveTo(Canvas& canvas, int x, int y) {
    Record(canvas, CanvasOp::moveTo, {x, y});
    canvas.positionX = ClampCoordinate(x);
    canvas.positionY = ClampCoordinate(y);
    // A new start point restarts the dash pattern. Successive LineTo calls leave the phase alone,
    // so the pattern runs on across their joints.
    canvas.patternPhase = 0;
}

void LineTo(Canvas& canvas, int x, int y) {
    Record(canvas, CanvasOp::lineTo, {x, y});
    const int32_t endX = ClampCoordinate(x), endY = ClampCoordinate(y);
    // The end pixel is left out because the next LineTo starts on it. With a null pen the position
    // still moves, but the dash phase does not.
    if (canvas.pen.style != kPenNull)
        DrawSegment(canvas, canvas.positionX, canvas.positionY, endX, endY, false);
    canvas.positionX = endX;
    canvas.positionY = endY;
}

void Polyline(Canvas& canvas, const CanvasPoint* points, int count) {
    if (points == nullptr || count < 0) return;
    RecordPoints(canvas, CanvasOp::polyline, points, count);
    // StrokeChain resets the phase, so it is saved here to let an unfinished LineTo sequence go on
    // with its pattern. The current position is not touched either.
    const int64_t phase = canvas.patternPhase;
    StrokeChain(canvas, points, count, false);
    canvas.patternPhase = phase;
}

void Polygon(Canvas& canvas, const CanvasPoint* points, int count) {
    if (points == nullptr || count < 0) return;
    RecordPoints(canvas, CanvasOp::polygon, points, count);
    if (canvas.pixels == nullptr) return;
    // The fill comes before the outline so that the pen's pixels lie on top. Fewer than three
    // points fill nothing but may still be stroked.
    if (!canvas.brush.null) FillPolygonPixels(canvas, points, count, canvas.brush.pixel);
    const int64_t phase = canvas.patternPhase;
    StrokeChain(canvas, points, count, true);
    canvas.patternPhase = phase;
}

void PolyPolygon(Canvas& canvas, const CanvasPoint* points, const int* counts, int polygons) {
    if (points == nullptr || counts == nullptr || polygons < 0) return;
    // The arguments are the number of polygons, then each count, then all points as x, y pairs.
    // Counts are stored as given, but a negative one adds no points, which agrees with the drawing
    // loop below.
    if (canvas.recording) {
        CanvasCall call;
        call.op = CanvasOp::polyPolygon;
        call.args.push_back(polygons);
        int total = 0;
        for (int i = 0; i < polygons; ++i) {
            call.args.push_back(counts[i]);
            total += std::max(0, counts[i]);
        }
        for (int i = 0; i < total; ++i) {
            call.args.push_back(points[i].x);
            call.args.push_back(points[i].y);
        }
        canvas.recording->calls.push_back(std::move(call));
    }
    if (canvas.pixels == nullptr) return;
    const int64_t phase = canvas.patternPhase;
    const CanvasPoint* p = points;
    // Each polygon is filled and outlined by itself, so one lying inside another does not cut a
    // hole in it. The points array must hold the sum of the positive counts.
    for (int i = 0; i < polygons; ++i) {
        const int count = std::max(0, counts[i]);
        if (!canvas.brush.null) FillPolygonPixels(canvas, p, count, canvas.brush.pixel);
        StrokeChain(canvas, p, count, true);
        p += count;
    }
    canvas.patternPhase = phase;
}

void FillRect(Canvas& canvas, const UiRect& rect, const CanvasBrush& brush) {
    // The brush comes from the argument and the selected one is not used. A null brush is recorded
    // as -1, which no unsigned colour can equal.
    Record(canvas, CanvasOp::fillRect,
           {rect.left, rect.top, rect.right, rect.bottom, brush.null ? -1 : int64_t(brush.colour)});
    if (canvas.pixels == nullptr || brush.null) return;
    const UiRect r = Intersect(DrawableRect(canvas), rect);
    for (int y = r.top; y < r.bottom; ++y)
        FillSpan(canvas, r, y, r.left, r.right, brush.pixel);
}

void DrawRectangle(Canvas& canvas, int left, int top, int right, int bottom) {
    Record(canvas, CanvasOp::rectangle, {left, top, right, bottom});
    if (canvas.pixels == nullptr || right <= left || bottom <= top) return;
    const bool outlined = canvas.pen.style != kPenNull;
    if (!canvas.brush.null) {
        // The fill leaves out a one-pixel border where the outline goes. With a dashed pen in
        // transparent mode the gaps in that border therefore show what was there before, not the
        // brush.
        const int inset = outlined ? 1 : 0;
        const UiRect inside{left + inset, top + inset, right - inset, bottom - inset};
        const UiRect r = Intersect(DrawableRect(canvas), inside);
        for (int y = r.top; y < r.bottom; ++y)
            FillSpan(canvas, r, y, r.left, r.right, canvas.brush.pixel);
    }
    if (outlined) {
        const CanvasPoint corners[] = {
            {left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
        const int64_t phase = canvas.patternPhase;
        // A box one pixel wide or high is drawn as a single segment with its end included. As a
        // closed chain it would be run over there and back, and a box of one pixel would have four
        // segments of no length and show nothing.
        if (right - left == 1 || bottom - top == 1) {
            canvas.patternPhase = 0;
            DrawSegment(canvas, left, top, right - 1, bottom - 1, true);
        } else {
            StrokeChain(canvas, corners, 4, true);
        }
        canvas.patternPhase = phase;
    }
}

void DrawEllipse(Canvas& canvas, int left, int top, int right, int bottom) {
    Record(canvas, CanvasOp::ellipse, {left, top, right, bottom});
    if (canvas.pixels == nullptr || right <= left || bottom <= top) return;
    const EllipseBox e = MakeEllipseBox(left, top, right, bottom);
    const UiRect r = DrawableRect(canvas);
    const bool outlined = canvas.pen.style != kPenNull;
    const int w = canvas.pen.width;
    const int64_t firstY = std::max<int64_t>(top, r.top),
                  lastY = std::min<int64_t>(bottom, r.bottom);
    // Fill and outline are settled pixel by pixel in one pass. Rows and columns are clipped first,
    // which is what allows the direct writes through Row below.
    for (int64_t y = firstY; y < lastY; ++y) {
        int64_t xl = 0, xr = 0;
        if (!EllipseRowSpan(e, y, &xl, &xr)) continue;
        xl = std::max<int64_t>(xl, r.left);
        xr = std::min<int64_t>(xr, r.right);
        for (int64_t x = xl; x < xr; ++x) {
            // A border pixel has a pixel outside within the pen's width.
            bool border = false;
            // The pen's width grows inwards from the curve, and the search stops at the first
            // neighbour found outside. Only a null style is treated differently here, so a dashed
            // pen gives an unbroken outline.
            if (outlined)
                for (int k = 1; k <= w && !border; ++k)
                    border = !InEllipse(e, x - k, y) || !InEllipse(e, x + k, y) ||
                             !InEllipse(e, x, y - k) || !InEllipse(e, x, y + k);
            if (border)
                Row(canvas, int(y))[x] = canvas.pen.pixel;
            else if (!canvas.brush.null)
                Row(canvas, int(y))[x] = canvas.brush.pixel;
        }
    }
}

void DrawArc(Canvas& canvas, int left, int top, int right, int bottom, int startX, int startY,
             int endX, int endY) {
    Record(canvas, CanvasOp::arc, {left, top, right, bottom, startX, startY, endX, endY});
    if (canvas.pixels == nullptr || canvas.pen.style == kPenNull || right <= left || bottom <= top)
        return;
    // The curve through the centres of the box's outermost pixels.
    const double cx = (double(left) + double(right) - 1.0) / 2.0;
    const double cy = (double(top) + double(bottom) - 1.0) / 2.0;
    const double a = (double(right) - double(left) - 1.0) / 2.0;
    const double b = (double(bottom) - double(top) - 1.0) / 2.0;
    // Angles counter-clockwise on the screen (y downwards), of the rays.
    const auto parameter = [&](int x, int y) {
        // Screen rows grow downwards, so y is negated to make angles run counter-clockwise.
        const double ray = std::atan2(-(double(y) - cy), double(x) - cx);
        // The angle of a ray is not the ellipse's parameter unless both radii are equal. With a =
        // 2 and b = 1 a ray at 45 degrees gives about 63.4 degrees, and the point (2 cos, sin) =
        // (0.89, 0.89) does lie on that ray.
        return std::atan2(a * std::sin(ray), b * std::cos(ray));
    };
    const double from = parameter(startX, startY);
    double sweep = parameter(endX, endY) - from;
    constexpr double kTurn = 2.0 * std::numbers::pi;
    // A sweep that is not positive goes the other way round: from 90 degrees to 0 it is -90 and
    // becomes 270. Start and end on the same ray give 0 and so the full ellipse.
    if (sweep <= 0.0) sweep += kTurn;
    // Segments of about two pixels.
    const double length = std::max(a, b) * sweep;
    // The larger radius overestimates the length, which only makes the segments shorter. The
    // bounds guarantee at least one segment and keep a huge arc to 65536.
    const int64_t segments = std::clamp<int64_t>(int64_t(length / 2.0) + 1, 1, 1 << 16);
    const auto point = [&](int64_t i) {
        // The last point is computed from the full sweep directly, so the arc ends at its end
        // angle without the rounding of the fraction.
        const double t = i == segments ? from + sweep : from + sweep * double(i) / double(segments);
        return CanvasPoint{ClampCoordinate(std::lround(cx + a * std::cos(t))),
                           ClampCoordinate(std::lround(cy - b * std::sin(t)))};
    };
    const int64_t phase = canvas.patternPhase;
    canvas.patternPhase = 0;
    CanvasPoint previous = point(0);
    for (int64_t i = 1; i <= segments; ++i) {
        const CanvasPoint next = point(i);
        // Only the last segment draws its end pixel; the others leave it to the segment that
        // follows, so joints are not drawn twice.
        DrawSegment(canvas, previous.x, previous.y, next.x, next.y, i == segments);
        previous = next;
    }
    canvas.patternPhase = phase;
}

void SetPixelColour(Canvas& canvas, int x, int y, uint32_t colour) {
    Record(canvas, CanvasOp::setPixel, {x, y, colour & 0xFFFFFFu});
    if (canvas.pixels == nullptr) return;
    PutPixel(canvas, DrawableRect(canvas), x, y, ColourToPixel(colour));
}

uint32_t GetPixelValue(const Canvas& canvas, int x, int y) {
    // Reading is limited by the buffer and not by the clip, so a pixel that drawing may not touch
    // can still be read.
    if (canvas.pixels == nullptr || x < 0 || y < 0 || x >= canvas.width || y >= canvas.height)
        return kNoPixel;
    return canvas.pixels[std::ptrdiff_t(y) * canvas.stride + x];
}

void BitBlt(Canvas& destination, int x, int y, int width, int height, const Canvas& source,
            int sourceX, int sourceY) {
    Record(destination, CanvasOp::bitBlt, {x, y, width, height, sourceX, sourceY});
    if (destination.pixels == nullptr || source.pixels == nullptr || width <= 0 || height <= 0)
        return;
    // The destination rectangle, then the part whose source lies in the source.
    int64_t left = x, top = y, right = int64_t(x) + width, bottom = int64_t(y) + height;
    const UiRect r = DrawableRect(destination);
    // The shift is what must be added to a destination coordinate to reach its source. With x 10
    // and sourceX -4 it is -14, so the left side is raised to 14, where source column 0 lands.
    const int64_t shiftX = int64_t(sourceX) - x, shiftY = int64_t(sourceY) - y;
    left = std::max({left, int64_t(r.left), -shiftX});
    top = std::max({top, int64_t(r.top), -shiftY});
    right = std::min({right, int64_t(r.right), int64_t(source.width) - shiftX});
    bottom = std::min({bottom, int64_t(r.bottom), int64_t(source.height) - shiftY});
    if (left >= right || top >= bottom) return;
    const size_t bytes = size_t(right - left) * sizeof(uint32_t);
    // Rows copied away from the overlap when source and destination share rows.
    const bool upwards = source.pixels == destination.pixels && shiftY < 0;
    for (int64_t i = 0; i < bottom - top; ++i) {
        const int64_t row = upwards ? bottom - 1 - i : top + i;
        const uint32_t* from = source.pixels + std::ptrdiff_t(row + shiftY) * source.stride +
                               std::ptrdiff_t(left + shiftX);
        uint32_t* to =
            destination.pixels + std::ptrdiff_t(row) * destination.stride + std::ptrdiff_t(left);
        std::memmove(to, from, bytes);
    }
}

// Copies the part of the rectangle inside the buffer, whatever the clip, with its rows packed
// tightly and without the stride. The caller needs `got` to learn the size after the cut; it is
// written only on success.
int CaptureCanvasRect(const Canvas& canvas, int x, int y, int width, int height, UiRect* got,
                      std::vector<uint32_t>* out) {
    if (canvas.pixels == nullptr || width <= 0 || height <= 0 || out == nullptr) return 0;
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + width, canvas.width);
    const int64_t bottom = std::min<int64_t>(int64_t(y) + height, canvas.height);
    if (left >= right || top >= bottom) return 0;
    // A failed allocation is reported as 0 with an empty vector, so no exception for lack of
    // memory leaves this resize.
    try {
        out->resize(size_t(right - left) * size_t(bottom - top));
    } catch (const std::bad_alloc&) {
        out->clear();
        return 0;
    }
    for (int64_t row = top; row < bottom; ++row) {
        const uint32_t* from = canvas.pixels + std::ptrdiff_t(row) * canvas.stride + left;
        std::copy(from, from + (right - left),
                  out->begin() + std::ptrdiff_t(row - top) * std::ptrdiff_t(right - left));
    }
    if (got) *got = UiRect{int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
    return 1;
}

void DrawText(Canvas& canvas, int x, int y, std::string_view utf8) {
    Record(canvas, CanvasOp::text, {x, y}, utf8);
    DrawTextPixels(canvas, DrawableRect(canvas), x, y, utf8);
}

void DrawTextInRect(Canvas& canvas, const UiRect& rect, std::string_view utf8, int format) {
    Record(canvas, CanvasOp::textInRect, {rect.left, rect.top, rect.right, rect.bottom, format},
           utf8);
    if (canvas.pixels == nullptr) return;
    PlaceText(canvas, rect, utf8, format);
}

void DrawTabAlignedText(Canvas& canvas, const UiRect& rect, std::string_view utf8) {
    Record(canvas, CanvasOp::tabAlignedText, {rect.left, rect.top, rect.right, rect.bottom}, utf8);
    if (canvas.pixels == nullptr) return;
    // Up to the first tab at the left, then centred, then at the right.
    static constexpr int kPlaces[] = {kTextLeft, kTextCentre, kTextRight};
    size_t start = 0;
    // The third part takes all that remains, further tabs included. "A\tB\tC" puts A left, B
    // centred and C right, while "\tB" draws only the centred B because empty parts are skipped.
    for (int part = 0; part < 3 && start <= utf8.size(); ++part) {
        size_t end = part < 2 ? utf8.find('\t', start) : std::string_view::npos;
        if (end == std::string_view::npos) end = utf8.size();
        if (end > start)
            PlaceText(canvas, rect, utf8.substr(start, end - start), kPlaces[part] | kTextVCentre);
        if (end == utf8.size()) break;
        start = end + 1;
    }
}

// Needs no pixels, so text can be measured on a recording canvas as well.
int MeasureCanvasText(const Canvas& canvas, std::string_view utf8, int* width, int* height) {
    return MeasureText(CanvasFont(canvas), utf8, width, height);
}
