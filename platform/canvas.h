// The drawing canvas: a context over a 32-bit pixel buffer (a memory bitmap,
// the window's back buffer among them) with pens, brushes, a clip rectangle,
// a current position, lines, polylines, polygons, rectangles, ellipses and
// arcs, bit-block copies, pixel reads and text. A canvas may also record
// every call it is given, in order with its arguments, for tests; a canvas
// without pixels only records.
//
// Pixels are 0xFFRRGGBB as a uint32 (Qt's QImage::Format_RGB32): in memory
// blue, green, red, 0xFF. Colours are kept as the display gives them, red in
// the low byte (0x00BBGGRR), and turned into a pixel once, where a pen or
// brush is made or a colour is set.
//
// Fill rule: a pixel is filled when its centre (x + 0.5, y + 0.5) lies inside
// the polygon; a centre exactly on an edge belongs to the polygon on the
// edge's right (left and top edges are inside, right and bottom ones are
// not), so polygons sharing an edge tile without gaps or double pixels.
// Vertex coordinates are clamped to +-kCanvasCoordinateLimit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/font.h"
#include "platform/ui.h"

constexpr int32_t kCanvasCoordinateLimit = 1 << 24;

inline constexpr uint32_t ColourToPixel(uint32_t colour) {
    return 0xFF000000u | ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}
inline constexpr uint32_t PixelToColour(uint32_t pixel) {
    return ((pixel >> 16) & 0xFFu) | (pixel & 0xFF00u) | ((pixel & 0xFFu) << 16);
}
inline constexpr uint32_t MakeColour(int red, int green, int blue) {
    return uint32_t(red & 0xFF) | (uint32_t(green & 0xFF) << 8) | (uint32_t(blue & 0xFF) << 16);
}

// Pen styles, numbered as the display's records number them.
constexpr int kPenSolid = 0;
constexpr int kPenDash = 1;
constexpr int kPenDot = 2;
constexpr int kPenDashDot = 3;
constexpr int kPenNull = 5;
constexpr int kMaxPenWidth = 2;

struct CanvasPen {
    int style = kPenSolid;
    int width = 1;       // 1 or 2 pixels
    uint32_t colour = 0; // red in the low byte
    uint32_t pixel = ColourToPixel(0);
};

struct CanvasBrush {
    int null = 0;
    uint32_t colour = 0xFFFFFFu;
    uint32_t pixel = ColourToPixel(0xFFFFFFu);
};

// A style other than solid, dash, dot and dash-dot draws nothing; a width is
// clamped to 1..2.
CanvasPen MakePen(int style, int width, uint32_t colour);
CanvasBrush MakeSolidBrush(uint32_t colour);
inline CanvasPen NullPen() {
    return MakePen(kPenNull, 1, 0);
}
inline CanvasBrush NullBrush() {
    CanvasBrush brush;
    brush.null = 1;
    return brush;
}

struct CanvasPoint {
    int32_t x = 0, y = 0;
};

constexpr int kBackgroundTransparent = 1;
constexpr int kBackgroundOpaque = 2;
constexpr int kFillAlternate = 1;
constexpr int kFillWinding = 2;

// Text placement in a rectangle: one horizontal and one vertical choice.
constexpr int kTextLeft = 0;
constexpr int kTextCentre = 1;
constexpr int kTextRight = 2;
constexpr int kTextTop = 0;
constexpr int kTextVCentre = 4;
constexpr int kTextBottom = 8;

// The calls a recording canvas keeps. Coordinates, counts and colours are in
// ints (colours as given, red in the low byte); texts in text.
enum class CanvasOp {
    selectPen,      // style, width, colour
    selectBrush,    // null, colour
    selectFont,     // handle
    setClip,        // left, top, right, bottom; none: no arguments
    setTextColour,  // colour
    setBackColour,  // colour
    setBackMode,    // mode
    setFillMode,    // mode
    moveTo,         // x, y
    lineTo,         // x, y
    polyline,       // x0, y0, x1, y1, ...
    polygon,        // x0, y0, ...
    polyPolygon,    // count of polygons, their counts, then the points
    fillRect,       // left, top, right, bottom, brush colour (-1 for a null brush)
    rectangle,      // left, top, right, bottom
    ellipse,        // left, top, right, bottom
    arc,            // left, top, right, bottom, start x, y, end x, y
    setPixel,       // x, y, colour
    bitBlt,         // x, y, width, height, source x, source y
    text,           // x, y; text
    textInRect,     // left, top, right, bottom, format; text
    tabAlignedText, // left, top, right, bottom; text
};

struct CanvasCall {
    CanvasOp op = CanvasOp::moveTo;
    std::vector<int64_t> args;
    std::string text;
};

struct CanvasRecording {
    std::vector<CanvasCall> calls;
};

// "lineTo 10 20", "text 5 6 \"abc\"": one line per call, for comparing.
std::string FormatCanvasCall(const CanvasCall& call);

// A polygon edge, top to bottom: it crosses the rows top..bottom - 1.
struct CanvasEdge {
    int64_t top = 0, bottom = 0;
    int64_t x = 0, dx = 0; // x at the top, x change over the edge
    int winding = 1;       // +1 drawn downwards, -1 upwards
};

// Where an edge crosses a row: the first pixel column on its right.
struct CanvasCrossing {
    int64_t column = 0;
    int winding = 1;
};

struct Canvas {
    uint32_t* pixels = nullptr; // null: a recording-only canvas
    int32_t width = 0, height = 0;
    int32_t stride = 0; // pixels from one row to the next
    UiRect clip;        // the clip rectangle, within the buffer
    int clipOn = 0;
    CanvasPen pen;
    CanvasBrush brush;
    FontHandle font = kNoFont;
    int32_t positionX = 0, positionY = 0;
    int64_t patternPhase = 0; // pixels of the pen style drawn since the last move
    uint32_t textColour = 0, textPixel = ColourToPixel(0);
    uint32_t backColour = 0xFFFFFFu, backPixel = ColourToPixel(0xFFFFFFu);
    int backMode = kBackgroundOpaque;
    int fillMode = kFillAlternate;
    CanvasRecording* recording = nullptr;
    // Scratch of the general polygon fill.
    std::vector<CanvasEdge> edges;
    std::vector<size_t> activeEdges;
    std::vector<CanvasCrossing> crossings;
};

// A canvas over the bitmap's pixels (kept by reference: the bitmap must not
// be resized while the canvas draws) with the start state: a black solid pen,
// a white brush, no clip, no font.
void AttachCanvas(Canvas& canvas, MemoryBitmap& bitmap);
void AttachCanvasPixels(Canvas& canvas, uint32_t* pixels, int width, int height, int stride);
// A canvas that only records (width and height bound nothing; they answer
// the size queries).
void AttachRecordingCanvas(Canvas& canvas, CanvasRecording* recording, int width, int height);
// Records the calls into the recording as well (null stops recording).
void SetCanvasRecording(Canvas& canvas, CanvasRecording* recording);

// State. Each select answers the one it replaces.
CanvasPen SelectPen(Canvas& canvas, const CanvasPen& pen);
CanvasBrush SelectBrush(Canvas& canvas, const CanvasBrush& brush);
FontHandle SelectFont(Canvas& canvas, FontHandle font);
// Clips all drawing to the rectangle (clamped to the buffer); null removes it.
void SetClipRect(Canvas& canvas, const UiRect* rect);
void SetTextColour(Canvas& canvas, uint32_t colour);
void SetBackColour(Canvas& canvas, uint32_t colour);
void SetBackMode(Canvas& canvas, int mode);
void SetFillMode(Canvas& canvas, int mode);

// Lines with the pen. LineTo draws from the current position up to, not
// including, the end point, which becomes the current position; a style's
// gaps take the background colour when the background mode is opaque.
void MoveTo(Canvas& canvas, int x, int y);
void LineTo(Canvas& canvas, int x, int y);
// Lines through the points, the pattern running on, each up to its end
// point (the last point itself is not drawn); the current position is kept.
void Polyline(Canvas& canvas, const CanvasPoint* points, int count);

// Filled with the brush under the fill rule and fill mode, then outlined with
// the pen (a closed polyline). Each polygon of a poly-polygon is filled on
// its own.
void Polygon(Canvas& canvas, const CanvasPoint* points, int count);
void PolyPolygon(Canvas& canvas, const CanvasPoint* points, const int* counts, int polygons);
// Fills the rectangle (right and bottom exclusive) with the brush; no pen.
void FillRect(Canvas& canvas, const UiRect& rect, const CanvasBrush& brush);
// The rectangle's border pixels (left..right - 1, top..bottom - 1) in the
// pen, the inside in the brush.
void DrawRectangle(Canvas& canvas, int left, int top, int right, int bottom);
// The ellipse inside the box (right and bottom exclusive): the inside in the
// brush, its border pixels in the pen.
void DrawEllipse(Canvas& canvas, int left, int top, int right, int bottom);
// The arc of the box's ellipse counter-clockwise on the screen from where
// the ray from the centre through the start point meets it to where the ray
// through the end point does; the same two rays draw the whole ellipse. Both
// end pixels are drawn.
void DrawArc(Canvas& canvas, int left, int top, int right, int bottom, int startX, int startY,
             int endX, int endY);

void SetPixelColour(Canvas& canvas, int x, int y, uint32_t colour);
// The pixel, or kNoPixel outside the buffer.
constexpr uint32_t kNoPixel = 0xFFFFFFFFu;
uint32_t GetPixelValue(const Canvas& canvas, int x, int y);

// Copies width x height pixels from the source at (sourceX, sourceY) to
// (x, y), clipped to both buffers and the destination's clip. The two may be
// the same canvas, the rectangles overlapping.
void BitBlt(Canvas& destination, int x, int y, int width, int height, const Canvas& source,
            int sourceX, int sourceY);
// The part of the rectangle inside the buffer: its pixels, rows from the
// top, in out and the part in got. 1, or 0 when no pixel of it is inside.
int CaptureCanvasRect(const Canvas& canvas, int x, int y, int width, int height, UiRect* got,
                      std::vector<uint32_t>* out);

// Text in the selected font, on one line, UTF-8. DrawText puts the top-left
// of the text's cell at (x, y); an opaque background fills the cell with the
// background colour first.
void DrawText(Canvas& canvas, int x, int y, std::string_view utf8);
// Places the text in the rectangle by the format (kTextLeft/Centre/Right plus
// kTextTop/VCentre/Bottom), clipped to the rectangle.
void DrawTextInRect(Canvas& canvas, const UiRect& rect, std::string_view utf8, int format);
// The text up to the first tab at the left of the rectangle, what follows one
// tab centred, what follows a second tab at the right; vertically centred.
void DrawTabAlignedText(Canvas& canvas, const UiRect& rect, std::string_view utf8);
// Width and height of the text in the selected font.
int MeasureCanvasText(const Canvas& canvas, std::string_view utf8, int* width, int* height);
