// The tool panel's picture, parameter column, title and pots.
#include "display/tool_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "display/colour_resources.h"
#include "display/status_panes.h"
#include "engine/active_tool.h"
#include "engine/cutter.h"
#include "nc/display_report_services.h"
#include "plugins/plugin_host.h"
#include "settings/ini_settings.h"
#include "workpiece/display_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

// The position in this list is the label number that ToolLines and LengthLines pass to Labelled,
// so an entry inserted in the middle would shift the captions after it. For example 0 captions the
// diameter, 6 the flute length and 18 the shank diameter.
const ToolParamLabels kBuiltInToolParamLabels = {{
    "直径", "角Ｒ", "Ｅ幅", "Ｆ高", "底角", "側角", "有効", "突出", "TopR", "Cp-w",
    "首下", "Tp-L", "Ｓ径", "ARad", "BRad", "Aang", "Bang", "内高", "上径",
}};

constexpr uint32_t kYellow = MakeColour(255, 255, 0);
constexpr uint32_t kMagenta = MakeColour(255, 0, 255);
constexpr uint32_t kCyan = MakeColour(0, 255, 255);
constexpr uint32_t kRed = MakeColour(255, 0, 0);
constexpr uint32_t kStockGrey = MakeColour(128, 128, 128);
constexpr double kPi = 3.14159265358979323846;

CanvasBrush BlackBrush() {
    return MakeSolidBrush(0);
}
CanvasBrush GreyBrush() {
    return MakeSolidBrush(kStockGrey);
}

// Adds one half and cuts towards zero, so 2.5 gives 3, but -1.6 gives -1 and not -2. Left and
// right halves therefore match only when one rounded value is mirrored, not when a negative radius
// is rounded.
int Round(double v) {
    return int(std::trunc(v + 0.5));
}

// Segment i of m from a to b, the last exactly b.
double SegmentAngle(double a, double b, int i, int m) {
    // Returning b itself keeps floating-point error out of the end point; the others are evenly
    // spaced, so 0 to 90 degrees in 10 segments gives 45 at i = 5.
    return i == m ? b : a + i * (b - a) / m;
}

// Appends (x, y) unless it equals the point kept before it.
void Keep(int* count, ArcPoint* points, double x, double y, double s) {
    // Scaling and rounding come before the comparison, so points that differ in mm but share a
    // pixel collapse into one. A small arc in a small picture may keep just one or two of its
    // points.
    const ArcPoint p{Round(x * s), Round(y * s)};
    if (*count > 0 && points[*count - 1].x == p.x && points[*count - 1].y == p.y) return;
    // A full array drops further points and leaves the count at the capacity. The longest arc
    // built here is the radius mill's circle with 41 angles.
    if (*count < kArcPointCapacity) points[(*count)++] = p;
}

// A label's first four columns (a double-byte character takes two), as the
// 4 bytes of its double-byte form.
std::string LabelBytes(int index) {
    // The index is used unchecked and must be a valid position in texts.
    const std::string& text = gToolParamLabels.texts[size_t(index)];
    size_t pos = 0, end = 0;
    int columns = 0;
    while (pos < text.size()) {
        const char32_t c = NextUtf8Char(text, pos);
        // Half-width katakana (U+FF61 to U+FF9F) take one column like ASCII, and every other
        // character counts as two: "TopR" and "首下" both fill the four columns.
        columns += (c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F)) ? 1 : 2;
        // Tested before end moves, so a character is taken whole or not at all: a wide one after
        // three narrow ones would reach column 5 and is left out.
        if (columns > 4) break;
        end = pos;
    }
    return text.substr(0, end);
}

// The format must hold exactly one conversion for a double. Text beyond 63 bytes is cut by
// snprintf, which still ends the buffer with a zero.
std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The parameter lines of one column.
struct ParamColumn {
    Canvas& dc;
    int left, right;
    int next = 5; // top of the next line
    // Top of the line written last. It is also 5 while nothing has been written, so a column with
    // no lines and one with a single line look the same to LengthLines.
    int lastTop = 5;
    void Line(const std::string& text) {
        DrawStatusText(dc, PaneRect{left, next, right, next + 15}, text, kPaneSunken);
        lastTop = next;
        next += 15;
    }
    void Labelled(int label, double value) {
        Line(LabelBytes(label) + Format("=%6.2f", value));
    }
};

// Writes the tool's lines from the top, and the number of lines decides how much LengthLines can
// add below. A flat tool writes two, at 5 and 20, leaving lastTop at 20. A taper ball leaves out
// the diameter and starts with its ball radius.
void ToolLines(ParamColumn& col, const ToolRecord& t) {
    const double d = t.diameter, r = t.cornerRadius;
    if (t.type != kToolTaperBall) col.Labelled(0, d);
    switch (t.type) {
    case kToolBall:
    case kToolFlat:
    case kToolScribing:
        col.Labelled(6, t.fluteLength);
        break;
    case kToolBullNose:
        col.Labelled(1, r);
        col.Labelled(6, t.fluteLength);
        break;
    case kToolTaperBall:
        col.Labelled(8, r);
        col.Labelled(5, t.neckTaperAngle);
        if (t.shankDiameter != 0.0f) col.Labelled(18, t.shankDiameter);
        col.Labelled(6, t.fluteLength);
        break;
    case kToolVertical:
        col.Labelled(9, t.tipWidth);
        col.Labelled(6, t.fluteLength);
        break;
    case kToolOval:
        col.Labelled(13, t.cornerRadius2);
        col.Labelled(14, t.cornerOffset);
        // The corner radius matters only when the radial semi-axis reaches beyond the tool radius;
        // then DrawToolProfile adds a corner arc between the ellipse and the rim.
        if (t.cornerOffset > d / 2.0) col.Labelled(1, r);
        col.Labelled(6, t.fluteLength);
        break;
    case kToolRadiusMill:
        col.Labelled(1, r);
        col.Labelled(17, t.cornerRadius2);
        break;
    default:
        // This branch can write the most: with the diameter, a negative corner radius, both angles
        // and a shank it reaches seven lines, the last at 95, the largest row at which LengthLines
        // still adds one.
        if (r != 0.0f) {
            col.Labelled(1, r);
            if (r < 0.0f && t.cornerRadius2 > 0.0f) col.Labelled(3, t.cornerRadius2);
        }
        if (t.taperAngle > 0.0f) col.Labelled(4, t.taperAngle);
        if (t.neckTaperAngle > 0.0f) {
            col.Labelled(5, t.neckTaperAngle);
            if (t.shankDiameter != 0.0f) col.Labelled(18, t.shankDiameter);
        }
        col.Labelled(6, t.fluteLength);
        break;
    }
}

// The length lines, tested against the row the tool lines reached.
void LengthLines(ParamColumn& col, const ToolLengthRecord& l, int row) {
    // The value row stays fixed while lines are added, and each limit leaves room for the lines
    // that follow, so that none starts below 110. Kind 3 at row 20 writes six lines, at 35 to 110;
    // at row 35 it drops v[4] and again ends at 110; at row 95 only v[0] is left. Changing the
    // order or adding a line means recomputing the limits.
    const float* v = l.values;
    if (l.kind == 2 || l.kind == 3 || l.kind == 12 || l.kind == 13) {
        if (row <= 80) col.Labelled(10, v[1]);
        if (row <= 65) col.Labelled(11, v[2]);
        bool ds = false;
        if (l.kind == 3 && row <= 35) {
            col.Labelled(15, v[3]);
            if (row <= 20) col.Labelled(16, v[4]);
            col.Labelled(12, v[5]);
            ds = true;
        } else if (row <= 50) {
            col.Labelled(12, v[5]);
            ds = true;
        }
        if (ds || row <= 95) col.Labelled(7, v[0]);
    } else if (l.kind == 1) {
        if (row <= 95) col.Labelled(7, v[0]);
    }
}

// The screen mapping of one picture.
struct Mapping {
    // Pixels per mm; x0 is the column of the tool axis and y0 the row of the tip. Screen rows grow
    // downwards, so Y subtracts: with s = 5, x0 = 60 and y0 = 115, X(3) is 75, Xm(3) is 45 and
    // Y(10) is 65.
    double s = 1.0;
    int x0 = 0, y0 = 0;
    int X(double r) const { return x0 + Round(r * s); }
    int Y(double h) const { return y0 - Round(h * s); }
    // Mirrors the rounded column instead of rounding -r, so both sides lie equally far from the
    // axis.
    int Xm(double r) const { return 2 * x0 - X(r); }
};

// Lines that keep their own current point (a recording canvas has none).
struct Pen {
    // The field at follows only Move and Line. Poly, DrawProfile and DrawProfileMirrored draw past
    // it, so a Move has to come after them before the next Line or any read of at.
    Canvas& dc;
    CanvasPoint at;
    void Move(int x, int y) {
        MoveTo(dc, x, y);
        at = {x, y};
    }
    void Line(int x, int y) {
        LineTo(dc, x, y);
        at = {x, y};
    }
    void Poly(std::initializer_list<CanvasPoint> points) {
        Polyline(dc, points.begin(), int(points.size()));
    }
};

// The top diameter of the arbor: its last step's, or for ARBOR3 with a
// tapered last step the one stored after it when positive.
double ArborTopDiameter(const ArborRecord& a) {
    // An arbor without steps has no top and gives 0. With kind 2, count 2, diameters 20, 30, 40
    // and the last step tapered the result is 40, otherwise 30. The count must fit the arrays, as
    // it is not clamped here.
    if (a.count <= 0) return 0.0;
    const int last = a.count - 1;
    if (a.kind == 2 && a.taperFlags[last] && a.diameters[a.count] > 0.0f)
        return a.diameters[a.count];
    return a.diameters[last];
}

void DrawInterferencePlus(Canvas& dc, int x, int y) {
    static const int kOffsets[5][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& o : kOffsets)
        SetPixelColour(dc, x + o[0], y + o[1], kRed);
}

UiRect Inset(const UiRect& r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right - dx, r.bottom - dy};
}

std::string Number(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

UiRect NumberRect(const UiRect& r) {
    return {r.right - 21, r.bottom - 11, r.right, r.bottom};
}

const char* Language(const char* english, const char* japanese) {
    return gRunState.englishMode ? english : japanese;
}

// The pot rectangles in the order of the pots.
UiRect PotRect(int i) {
    const ToolPanelLayout& l = gToolPanelLayout;
    // The first five pots run backwards through the zones: pot 0 is zone 4 and pot 4 is zone 0.
    // Pot 5 is the activate button and pots 6 to 10 are zones 5 to 9, so i must lie in 0..10.
    if (i < 5) return l.stepZones[4 - i];
    if (i == 5) return l.activateButton;
    return l.stepZones[5 + (i - 6)];
}

// Has to run before a tool is drawn: DrawToolProfile takes its shape from gToolEnvelope, and
// BuildBallArcPoints reads the angles from gActiveTool, not from the record passed in.
void ActivateForPicture(int tool) {
    ActivateTool(tool, 0, 0.0);
}

// The number indexes all five tables unchecked, so the caller tests it against the table size
// first.
void DrawTableTool(Canvas& dc, const UiRect& rect, int t) {
    const ToolTable& tt = gToolTable;
    DrawToolProfile(dc, rect, t, tt.tools[size_t(t)], tt.lengths[size_t(t)], tt.arbors[size_t(t)],
                    tt.shift[size_t(t)], tt.pen[size_t(t)]);
}

} // namespace

// Relies on kBuiltInToolParamLabels being defined earlier in this source file, since objects
// initialised at run time are set up in the order of their definitions.
ToolParamLabels gToolParamLabels = kBuiltInToolParamLabels;
ToolPanelLayout gToolPanelLayout;
std::string gToolPanelTitle;

void ResetToolParamLabels() {
    gToolParamLabels = kBuiltInToolParamLabels;
}

// Walks the ellipse from the tip centre outwards, with the angle counted from straight down, so
// the first point is (0, 0) and a full quarter ends at (radialAxis, axialAxis). Heights are
// positive upwards; the drawing functions turn them over.
void BuildProfileArcPoints(double diameter, double radialAxis, double axialAxis, int* count,
                           ArcPoint* points, double scale) {
    *count = 0;
    double end = kPi / 2.0;
    // An ellipse wider than the tool stops at the tip limit, where the corner arc takes over. With
    // semi-axes 10 and 4, diameter 12 and a tip limit of 5 the end angle is 30 degrees and the
    // last height 4 - 4 cos 30 = 0.54. The tip limit must not exceed the radial axis, or asin has
    // no value.
    if (diameter / 2.0 < radialAxis) end = std::asin(gToolEnvelope.tipLimitRadius / radialAxis);
    for (int i = 0; i <= 10; ++i) {
        const double a = SegmentAngle(0.0, end, i, 10);
        Keep(count, points, std::sin(a) * radialAxis, axialAxis - axialAxis * std::cos(a), scale);
    }
}

// The hollow corner of a negative radius: a quarter circle about a point q outside and q below the
// stored centre, so it bends into the tool. With centre radius 3, centre height 2 and q = 2 it
// runs from (3, 0) through (3.59, 1.41) to (5, 2). Other radii give no points, which DrawProfile
// accepts.
void BuildNeckArcPoints(double cornerRadius, int* count, ArcPoint* points, double scale) {
    *count = 0;
    if (cornerRadius >= 0.0) return;
    const ToolEnvelope& e = gToolEnvelope;
    const double q = -cornerRadius;
    for (int i = 0; i <= 10; ++i) {
        const double a = SegmentAngle(0.0, kPi / 2.0, i, 10);
        Keep(count, points, e.cornerCentreRadius + q - q * std::cos(a),
             e.cornerCentreHeight - q + q * std::sin(a), scale);
    }
}

// One circle formula serves three ranges of angle, counted from straight down so that 0 is the
// lowest point and 90 degrees the outermost. The radius mill gets the whole circle, in finer
// steps, and the oval only the part from its tangent point to the side.
void BuildBallArcPoints(int kind, int* count, ArcPoint* points, double scale) {
    *count = 0;
    const ToolEnvelope& e = gToolEnvelope;
    const double c = e.cornerArcRadius;
    double from = 0.0, to = 0.0;
    int segments = 10;
    if (kind == kToolRadiusMill) {
        to = 2.0 * kPi;
        segments = 40;
    } else if (kind == kToolOval) {
        // Comes before the division below; without an arc radius the oval simply gets no corner
        // points.
        if (c == 0.0) return;
        from = std::asin((e.tipLimitRadius - e.cornerCentreRadius) / c);
        to = kPi / 2.0;
    } else {
        const ToolRecord& t = gActiveTool.tool;
        // The arc touches the tip cone where its angle equals the taper angle, and the side wall
        // at 90 degrees less the side angle. Angles 0 and 10 give an arc from 0 to 80 degrees.
        from = t.taperAngle * kPi / 180.0;
        to = (90.0 - t.neckTaperAngle) * kPi / 180.0;
        // Two angles that add up to 90 degrees or more leave no arc between them.
        if (!(from < to)) return;
    }
    for (int i = 0; i <= segments; ++i) {
        const double a = SegmentAngle(from, to, i, segments);
        Keep(count, points, std::sin(a) * c + e.cornerCentreRadius,
             e.cornerCentreHeight - std::cos(a) * c, scale);
    }
}

void DrawProfile(Canvas& dc, int x, int y, int count, const ArcPoint* points) {
    if (count <= 0) return;
    MoveTo(dc, x + points[0].x, y - points[0].y);
    for (int i = 1; i < count; ++i)
        LineTo(dc, x + points[i].x, y - points[i].y);
}

// Runs from the last point to the first, because the left half of the outline is drawn from the
// rim back down to the axis.
void DrawProfileMirrored(Canvas& dc, int x, int y, int count, const ArcPoint* points) {
    if (count <= 0) return;
    MoveTo(dc, x - points[count - 1].x, y - points[count - 1].y);
    for (int i = count - 2; i >= 0; --i)
        LineTo(dc, x - points[i].x, y - points[i].y);
}

// Draws one outline in a single trip: up the right side from the tip, past the top according to
// the length kind, and down the left side. The arbor, the control point mark, texts and
// interference marks follow on top. The shape comes from gToolEnvelope, so the records passed must
// belong to the tool activated last. An undefined tool leaves the canvas untouched.
void DrawToolProfile(Canvas& dc, const UiRect& rect, int toolNumber, const ToolRecord& tool,
                     const ToolLengthRecord& length, const ArborRecord& arbor, float lengthShift,
                     int penIndex) {
    if (gRunState.noDisplay || !tool.defined) return;
    const ToolEnvelope& e = gToolEnvelope;
    const double shank = e.neckRadius;
    // Height at which the arbor begins; step i spans arborStepHeight[i + 1] to arborStepHeight[i +
    // 2].
    const double arbor0 = e.arborStepHeight[1];
    // Fit.
    const double w = 2.0 * std::max(shank, e.holderRadius);
    // Width and height in mm to be fitted. In view modes other than 0 and 1 both stay at the tool
    // width, which enlarges the tip and lets the clip cut off the rest.
    double ht = w, wb = w;
    if (gToolPanelViewMode == 0) {
        if (length.kind == 0) {
            // Three widths are six radii, the height at which the outline of a tool without length
            // data ends below: a shank radius of 5 gives w = 10 and ht = 30.
            ht = 3.0 * w;
        } else if (!arbor.defined) {
            ht = std::max(arbor0, w);
        } else {
            ht = e.arborStepHeight[arbor.count + 1];
            wb = std::max(ArborTopDiameter(arbor), w);
        }
    } else if (gToolPanelViewMode == 1) {
        ht = length.kind == 0 ? 3.0 * w : std::max(arbor0, w);
    }
    Mapping m;
    // The tighter direction sets one scale for both, with a margin of 5 pixels on each side. A
    // picture 110 wide and 130 high for ht = 30 and wb = 10 gives min(4, 10) = 4 pixels per mm.
    m.s = std::min((rect.bottom - rect.top - 10) / ht, (rect.right - rect.left - 10) / wb);
    m.x0 = (rect.left + rect.right) / 2;
    m.y0 = rect.bottom - 5;
    const double s = m.s;
    const int x0 = m.x0, y0 = m.y0;

    const CanvasPen oldPen = SelectPen(dc, MakePen(kPenSolid, 1, 0xFFFFFFu));
    SetClipRect(dc, &rect);
    Pen pen{dc, {}};

    // Right half, from the tip up.
    const int type = tool.type;
    const double tipEnd = e.tipLimitRadius;
    // The outline starts on the axis at the tip, except that a radius mill starts at its inner
    // height and a vertical mill at the inner edge of its cutting width, leaving the centre open.
    CanvasPoint start{x0, y0};
    if (type == kToolRadiusMill)
        start = {x0, m.Y(tool.cornerRadius2)};
    else if (type == kToolVertical)
        start = {m.X(tipEnd - tool.tipWidth), y0};
    pen.Move(start.x, start.y);

    bool tipDrawn = false;
    // Preset to the start, so that the mirrored half has a valid point to return to even when no
    // tip line is drawn.
    CanvasPoint tipEndPoint = start;
    double tipEndHeight = 0.0;
    if (type == kToolRadiusMill) {
        pen.Line(m.X(tool.cornerOffset), m.Y(tool.cornerRadius2));
        tipDrawn = true;
        tipEndPoint = pen.at;
    } else if (type != kToolOval && tipEnd > 0.0) {
        if (e.tipFlatRadius > 0.0) {
            pen.Line(m.X(e.tipFlatRadius), y0);
            tipEndHeight = (tipEnd - e.tipFlatRadius) * e.tipSlope;
        } else {
            tipEndHeight = tipEnd * e.tipSlope;
        }
        pen.Line(m.X(tipEnd), m.Y(tipEndHeight));
        tipDrawn = true;
        tipEndPoint = pen.at;
    }

    ArcPoint ovalArc[kArcPointCapacity], cornerArc[kArcPointCapacity];
    int ovalCount = 0, cornerCount = 0;
    bool cornerDrawn = false, ovalDrawn = false, verticalDrawn = false;
    CanvasPoint cornerEnd{};
    CanvasPoint verticalFrom{}, verticalTo{};
    if (type == kToolOval) {
        BuildProfileArcPoints(tool.diameter, tool.cornerOffset, tool.cornerRadius2, &ovalCount,
                              ovalArc, s);
        DrawProfile(dc, x0, y0, ovalCount, ovalArc);
        if (tool.cornerOffset > tool.diameter / 2.0f) {
            BuildBallArcPoints(kToolOval, &cornerCount, cornerArc, s);
            DrawProfile(dc, x0, y0, cornerCount, cornerArc);
            cornerEnd = {m.X(e.cornerLimitRadius), m.Y(e.cornerCentreHeight)};
        } else {
            cornerEnd = {m.X(tipEnd), m.Y(e.ovalTangentHeight)};
        }
        // The arcs went past the pen, so it is set by hand to the rim, where the neck line begins.
        pen.Move(cornerEnd.x, cornerEnd.y);
        ovalDrawn = true;
    } else if (e.cornerLimitRadius > 0.0 && e.cornerLimitRadius > tipEnd) {
        const double c = e.cornerArcRadius;
        // Height of the corner arc's lower half at radius r. Limiting u to -1..1 keeps the root
        // real when rounding puts r just outside the arc, and clampLow treats radii inside the
        // centre as the lowest point. With centre radius 3, centre height 2 and c = 2, r = 4 gives
        // 0.27, while r = 2 gives 0 with clampLow and 0.27 without.
        auto g = [&](double r, bool clampLow) {
            double u = c != 0.0 ? (r - e.cornerCentreRadius) / c : 0.0;
            u = std::min(u, 1.0);
            if (clampLow) u = std::max(u, 0.0);
            u = std::max(u, -1.0);
            return e.cornerCentreHeight - c * std::sqrt(1.0 - u * u);
        };
        if (tool.cornerRadius > 0.0f) {
            if (type == kToolRadiusMill) {
                BuildBallArcPoints(kToolRadiusMill, &cornerCount, cornerArc, s);
                cornerEnd = {m.X(e.cornerLimitRadius), m.Y(e.cornerCentreHeight)};
            } else {
                BuildBallArcPoints(0, &cornerCount, cornerArc, s);
                cornerEnd = {m.X(e.cornerLimitRadius), m.Y(g(e.cornerLimitRadius, true))};
            }
        } else {
            verticalFrom = pen.at;
            verticalTo = {m.X(tipEnd), m.Y(g(tipEnd, true))};
            if (verticalFrom.x != verticalTo.x || verticalFrom.y != verticalTo.y) {
                // The step up to the hollow corner has to be vertical, so a pen in another column
                // first jumps sideways without drawing.
                if (verticalFrom.x != verticalTo.x) pen.Move(verticalTo.x, verticalFrom.y);
                pen.Line(verticalTo.x, verticalTo.y);
                verticalDrawn = true;
            }
            BuildNeckArcPoints(tool.cornerRadius, &cornerCount, cornerArc, s);
            cornerEnd = {m.X(e.cornerLimitRadius), m.Y(g(e.cornerLimitRadius, false))};
        }
        DrawProfile(dc, x0, y0, cornerCount, cornerArc);
        pen.Move(cornerEnd.x, cornerEnd.y);
        cornerDrawn = true;
    }

    // Remembered because the pen moves on; the left half draws its neck line back to the mirror
    // image of this point.
    const CanvasPoint neckStart = (cornerDrawn || ovalDrawn) ? cornerEnd : tipEndPoint;
    bool neckDrawn = false;
    if (shank > e.cornerLimitRadius) {
        pen.Line(m.X(shank), m.Y(e.neckSlope * shank + e.neckOffset));
        neckDrawn = true;
    }
    // Top of the cutting part on the right. Each length kind below starts here and leaves the pen
    // at the mirrored column sx on the same row, where the left half continues.
    const CanvasPoint n = pen.at;
    const int top = m.Y(arbor0);
    const int sx = m.Xm(shank);
    const float* v = length.values;
    switch (length.kind) {
    case 0: {
        const int y6 = m.Y(6.0 * shank);
        pen.Line(n.x, y6);
        pen.Move(sx, y6);
        pen.Line(sx, n.y);
        break;
    }
    case 1:
        // Smaller rows are higher on the screen: the outline already reaches above the top, so no
        // shank is drawn and the pen just changes sides.
        if (n.y < top) {
            pen.Move(sx, n.y);
        } else if (!arbor.defined) {
            pen.Line(n.x, top);
            pen.Move(sx, top);
            pen.Line(sx, n.y);
        } else {
            // With an arbor the top edge is drawn as well; without one both sides stay open at the
            // top.
            pen.Poly({n, {n.x, top}, {sx, top}, {sx, n.y}});
            pen.Move(sx, n.y);
        }
        break;
    case 2:
    case 12: {
        const double d = v[5] / 2.0;
        const int lu = m.Y(v[1]), lut = m.Y(v[1] + v[2]);
        if (arbor.defined) {
            pen.Poly({n, {n.x, lu}, {m.X(d), lut}, {m.X(d), top}, {m.Xm(d), top},
                      {m.Xm(d), lut}, {sx, lu}, {sx, n.y}});
        } else {
            pen.Poly({n, {n.x, lu}, {m.X(d), lut}, {m.X(d), top}});
            pen.Poly({{m.Xm(d), top}, {m.Xm(d), lut}, {sx, lu}, {sx, n.y}});
        }
        pen.Move(sx, n.y);
        break;
    }
    case 3:
    case 13: {
        const double er = shank >= v[5] / 2.0 ? v[5] / 2.0 : e.holderRadius;
        // The second cone rises from the split radius to the holder radius along holderSlope. With
        // v[1] = 20, v[2] = 10, radii 4 and 6 and a slope of 5 it ends at 30 + 2 * 5 = 40.
        const double gh = v[1] + v[2] + (e.holderRadius - e.holderSplitRadius) * e.holderSlope;
        const int lu = m.Y(v[1]), lut = m.Y(v[1] + v[2]), gy = m.Y(gh);
        const int hs = m.X(e.holderSplitRadius), hsm = m.Xm(e.holderSplitRadius);
        if (arbor.defined) {
            pen.Poly({n, {n.x, lu}, {hs, lut}, {m.X(er), gy}, {m.X(er), top}, {m.Xm(er), top},
                      {m.Xm(er), gy}, {hsm, lut}, {sx, lu}, {sx, n.y}});
        } else {
            pen.Poly({n, {n.x, lu}, {hs, lut}, {m.X(er), gy}, {m.X(er), top}});
            pen.Poly({{m.Xm(er), top}, {m.Xm(er), gy}, {hsm, lut}, {sx, lu}, {sx, n.y}});
        }
        pen.Move(sx, n.y);
        break;
    }
    default:
        break;
    }

    // Left half, back down to the tip.
    if (neckDrawn) pen.Line(2 * x0 - neckStart.x, neckStart.y);
    // The corner arc comes before the ellipse because this half runs from the rim inwards. For a
    // plain oval cornerCount is 0 and the first call draws nothing.
    if (ovalDrawn) {
        DrawProfileMirrored(dc, x0, y0, cornerCount, cornerArc);
        DrawProfileMirrored(dc, x0, y0, ovalCount, ovalArc);
        if (ovalCount > 0) pen.at = {x0 - ovalArc[0].x, y0 - ovalArc[0].y};
    } else if (cornerDrawn) {
        DrawProfileMirrored(dc, x0, y0, cornerCount, cornerArc);
        if (tool.cornerRadius > 0.0f) {
            pen.Move(2 * x0 - tipEndPoint.x, tipEndPoint.y);
        } else if (verticalDrawn) {
            // Retraces the vertical step of the hollow corner downwards, so the tip lines below
            // start at the right height.
            pen.Move(2 * x0 - verticalTo.x, verticalTo.y);
            pen.Line(2 * x0 - verticalTo.x, verticalFrom.y);
        } else {
            pen.Move(2 * x0 - tipEndPoint.x, tipEndPoint.y);
        }
    }
    // Mirrors the tip lines back to the axis. The vertical mill stops at its inner edge, keeping
    // the open centre the right half began with.
    if (tipDrawn) {
        if (type == kToolRadiusMill) {
            pen.Line(x0, m.Y(tool.cornerRadius2));
        } else if (type == kToolVertical) {
            pen.Line(m.Xm(tipEnd - tool.tipWidth), y0);
        } else {
            if (e.tipFlatRadius > 0.0) pen.Line(m.Xm(e.tipFlatRadius), y0);
            pen.Line(x0, y0);
        }
    }

    // Arbor steps.
    if (arbor.defined) {
        SelectPen(dc, gGdiResources.greyPen);
        const CanvasBrush oldBrush = SelectBrush(dc, GreyBrush());
        auto half = [&](double diameter) { return Round(diameter / 2.0 * s); };
        for (int i = 0; i < arbor.count && i < kArborMaxSteps; ++i) {
            const int yb = m.Y(e.arborStepHeight[i + 1]), yt = m.Y(e.arborStepHeight[i + 2]);
            int wt = half(arbor.diameters[i]), wbot = wt;
            // A straight line joins neighbouring steps, so each one starts as wide as the one
            // below ended: diameters 20 and 30 make the second step widen from 20 to 30. The first
            // step starts from the shank for kind 1 and otherwise from v[5].
            if (arbor.kind == 1) {
                if (i == 0)
                    wbot = length.kind == 1 ? Round(shank * s) : half(v[5]);
                else
                    wbot = half(arbor.diameters[i - 1]);
            } else if (arbor.kind == 2 && arbor.taperFlags[i] && arbor.diameters[i + 1] > 0.0f) {
                // A tapered step ends at the next stored diameter, so its last step reads the one
                // kept after the steps.
                wt = half(arbor.diameters[i + 1]);
            }
            const CanvasPoint quad[4] = {
                {x0 - wt, yt}, {x0 - wbot, yb}, {x0 + wbot, yb}, {x0 + wt, yt}};
            Polygon(dc, quad, 4);
        }
        SelectBrush(dc, oldBrush);
    }

    // Control point.
    const uint32_t markColour = gColourTable.colours[size_t(std::clamp(penIndex, 0, 7))];
    const int ys = y0 - int(std::trunc(lengthShift * s));
    // Two diagonals of five pixels crossing at the control point, which lies lengthShift above the
    // tip.
    for (int k = -2; k <= 2; ++k) {
        SetPixelColour(dc, x0 + k, ys + k, markColour);
        SetPixelColour(dc, x0 + k, ys - k, markColour);
    }

    // Texts.
    SetTextColour(dc, kYellow);
    const double shown = type == kToolTaperBall ? tool.cornerRadius : tool.diameter;
    DrawTextInRect(dc, rect, Format("%5.2f", shown), kTextCentre | kTextTop);
    SetTextColour(dc, kMagenta);
    const UiRect lower{rect.left - 10, rect.top + 11, rect.right + 10, rect.bottom + 11};
    DrawTextInRect(dc, lower, Format("%5.2f", e.arborTopHeight), kTextCentre | kTextTop);
    if (!gPluginToolActive) {
        SetTextColour(dc, kCyan);
        DrawTextInRect(dc, NumberRect(rect), Number(toolNumber), kTextRight | kTextTop);
    }

    // Interference marks.
    if (toolNumber == gInterferenceExtremes.interferenceTool) {
        // The distances belong to the one tool recorded in interferenceTool, hence the test. They
        // are measured from the axis and the tip and drawn on the right side.
        const InterferenceDistances& d = gInterferenceDistances;
        DrawInterferencePlus(dc, int(std::trunc(x0 + d.nearestDistance * s + 0.5)),
                             int(std::trunc(y0 - d.nearestHeight * s + 0.5)));
        DrawInterferencePlus(dc, int(std::trunc(x0 + d.farthestDistance * s)),
                             int(std::trunc(y0 - d.farthestHeight * s)));
    }

    // Clip and pen go back to how they were found, but the text colour stays changed, so
    // PaintToolWindow sets its own before each text it draws.
    SetClipRect(dc, nullptr);
    SelectPen(dc, oldPen);
}

// Fills two columns beside the picture, the tool and its lengths on the left and the arbor on the
// right, and then rebuilds gToolPanelTitle. An undefined tool still gets its length lines and a
// title.
void DrawToolParams(Canvas& dc, const UiRect& picture, int toolNumber, const ToolRecord& tool,
                    const ToolLengthRecord& length, const ArborRecord& arbor) {
    (void)toolNumber;
    if (gRunState.noDisplay) return;
    const UiRect& r = picture;
    DrawStatusText(dc, PaneRect{r.right + 4, r.top - 1, r.right + 156, r.bottom + 2}, "",
                   kPaneNoBorder);
    ParamColumn col{dc, r.right + 5, r.right + 85};
    if (tool.defined) ToolLines(col, tool);
    LengthLines(col, length, col.lastTop);
    if (arbor.defined) {
        ParamColumn a{dc, r.right + 85, r.right + 155};
        a.Line(Format("D1=%6.2f", arbor.diameters[0]));
        a.Line(Format("H1=%6.2f", arbor.lengths[0]));
        // Shows at most steps 2 to 4. A step without a diameter is passed over but keeps its
        // number, so D3 can follow D1 directly.
        for (int step = 1; step < 4 && step < kArborMaxSteps; ++step) {
            if (!(arbor.diameters[step] > 0.0f)) continue;
            char label[8];
            std::snprintf(label, sizeof label, "D%d=", step + 1);
            a.Line(label + Format("%6.2f", arbor.diameters[step]));
            std::snprintf(label, sizeof label, "H%d=", step + 1);
            a.Line(label + Format("%6.2f", arbor.lengths[step]));
        }
    }
    std::string title;
    GetToolTypeName(tool, title);
    // The pieces are appended in reading order: a flat tool in English without an arbor begins
    // "Flat End mill(None Arbor)", followed by the tool file unless a plugin tool is active, then
    // the pitch.
    title += arbor.defined ? Language("(Arbor Exists)", "(保持具定義有り)")
                           : Language("(None Arbor)", "(保持具定義無し)");
    if (!gPluginToolActive) title += " in " + gSettingFilePaths.toolFile;
    title += Format(Language(" Move Pitch=%2.2f", " 移動ピッチ=%2.2f"), gIniSettings.movePitch);
    if (gPluginTables.commentTool.library) title += " *";
    gToolPanelTitle = title;
}

// Parts 1 and 3 repaint the large picture with its parameters, while the pots are repainted for
// every part. Drawing a tool means activating it first, so the painting changes the active tool
// along the way and has to bring the current one back at the end.
void PaintToolWindow(Canvas& dc, int part) {
    if (gRunState.noDisplay) return;
    SetBackMode(dc, kBackgroundTransparent);
    SetTextColour(dc, kCyan);
    const FontHandle oldFont = SelectFont(dc, gGdiResources.paneFont);
    ToolTable& tt = gToolTable;
    // Read before the first activation, because the number is needed afterwards to mark the used
    // pot and to restore the tool.
    const int current = gActiveTool.toolNumber;
    const ToolPanelLayout& layout = gToolPanelLayout;
    const bool inTable = current >= 0 && size_t(current) < tt.tools.size();
    if ((part == 1 || part == 3) && inTable) {
        FillRect(dc, layout.picture, BlackBrush());
        ActivateForPicture(current);
        DrawTableTool(dc, layout.picture, current);
        DrawToolParams(dc, layout.picture, current, tt.tools[size_t(current)],
                       tt.lengths[size_t(current)], tt.arbors[size_t(current)]);
    }
    if (gPluginToolActive) {
        for (int i = 0; i < 11; ++i)
            FillRect(dc, PotRect(i), GreyBrush());
        ActivateForPicture(0);
        SetTextColour(dc, kRed);
        DrawTextInRect(dc, Inset(layout.activateButton, 0, 15), "TMP",
                       kTextCentre | kTextVCentre);
    } else {
        for (int i = 0; i < 11; ++i) {
            const UiRect pot = PotRect(i);
            FillRect(dc, pot, BlackBrush());
            // The pots show the neighbours of the panel tool as a ring, with that tool in pot 5.
            // With highestTool 20 and panel tool 3, pot 0 gives -2, which becomes 18, and pot 10
            // gives 8.
            int p = gPanelToolNumber - 5 + i;
            if (p < 1) p += tt.highestTool;
            if (p > tt.highestTool) p -= tt.highestTool;
            const UiRect label{pot.left, pot.top + 15, pot.right, pot.bottom - 15};
            // The wrap is applied once, so with few tools p can still be out of range: highestTool
            // 3 and panel tool 1 give -1 in pot 0. The range tests must therefore come before the
            // table access; such a pot is painted as empty.
            const bool defined = p >= 0 && size_t(p) < tt.tools.size() && tt.tools[size_t(p)].defined;
            if (!defined) {
                SetTextColour(dc, kCyan);
                DrawTextInRect(dc, NumberRect(pot), Number(p), kTextRight | kTextTop);
                continue;
            }
            ActivateForPicture(p);
            // The tool in use leaves its pot empty, so a grey field with a text takes the place of
            // its picture.
            if (p == current) {
                FillRect(dc, pot, GreyBrush());
                SetTextColour(dc, kCyan);
                DrawTextInRect(dc, NumberRect(pot), Number(p), kTextRight | kTextTop);
                SetTextColour(dc, kRed);
                DrawTextInRect(dc, label, Language("Used", "使用中"), kTextCentre | kTextVCentre);
            } else {
                DrawTableTool(dc, pot, p);
                if (i == 5) {
                    SetTextColour(dc, kRed);
                    const UiRect lower{label.left, label.top + 10, label.right, label.bottom + 10};
                    DrawTextInRect(dc, lower, Language("Ready", "待機中"),
                                   kTextCentre | kTextVCentre);
                }
            }
        }
    }
    // The current tool back, last with the grid pitch.
    ActivateTool(current, 1, 0.0);
    // Without this the tool of the last painted pot would stay active for the rest of the program.
    ActivateTool(current, 0, gWorkpieceGrid.pitch);

    // Magazine lines.
    const CanvasPen oldPen = SelectPen(dc, MakePen(kPenSolid, 1, 0));
    const UiRect& b = layout.activateButton;
    const int cx = (b.left + b.right) / 2;
    const int x0 = PotRect(4).left;
    // Two parallel quarter arcs 8 pixels apart, above and below the activate button. With cx = 100
    // and x0 = 140 the radii are 44 and 36, so the arcs meet the button's edges at columns 96 and
    // 104.
    for (const int d : {x0 - (cx - 4), x0 - (cx + 4)}) {
        DrawArc(dc, x0 - d, b.top - d, x0 + d, b.top + d, x0, b.top - d, x0 - d, b.top);
        DrawArc(dc, x0 - d, b.bottom - d, x0 + d, b.bottom + d, x0 - d, b.bottom, x0, b.bottom + d);
    }
    SelectPen(dc, oldPen);
    SelectFont(dc, oldFont);
}

void ResetToolWindow() {
    ResetToolParamLabels();
    gToolPanelLayout = ToolPanelLayout{};
    gToolPanelTitle.clear();
}
