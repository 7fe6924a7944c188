// The shade ramps, pens, brushes and cursors made from the colour table, their
// remaking per changed colour and per colour mode, and the cursor pictures
// drawn into 32 x 32 masks from a few strokes each.
#include "display/colour_resources.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "display/view_frame.h"
#include "engine/active_tool.h"
#include "platform/ui.h"
#include "workpiece/display_services.h"
#include "workpiece/shell_services.h"

// Turns the colour table into drawing resources: ramps of solid brushes, pens and pictured
// cursors, all kept in shared global tables. CreateGdiResources fills everything from
// gColourTable, with each ramp worked out channel by channel. After a change of colour or colour
// mode, CreateShadeBrushes, RemakeEffectiveToolTopPen and SwitchColourMode replace just the
// entries concerned, so the colour table must already hold the new value when they run.
// DeleteGdiResources empties the tables but keeps the cursor pictures. Cursor selection is
// separate: it records the chosen id and passes the window one of a few standard shapes.
ShadeBrushTable gShadeBrushTable;
GdiResources gGdiResources;
uint32_t gCustomColours[kCustomColourCount] = {};
// Nonzero makes SetModeCursor choose a drag cursor instead of the arrow.
int gDragCursorShown = 0;
// Holds the exact cursor id asked for, which can be finer than the shape the window shows.
int gCurrentCursor = kCursorArrow;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFu;
// Colours keep red in the lowest byte, then green, then blue, the same order in which
// CreateShadeBrushes takes them apart.
constexpr uint32_t kRed = 0x0000FFu;
constexpr uint32_t kGreen = 0x00FF00u;
constexpr uint32_t kGrey = MakeColour(191, 191, 191);
// Factors of the ramp: the shadow side starts at 0.4 of the colour and rises
// by 0.02 * 1.2 a brush; the light side climbs to white in 24 steps.
constexpr double kShadowStart = 0.4;
constexpr double kShadowStep = 0.02;
constexpr double kShadowGain = 1.2;
constexpr double kLightStep = 1.0 / 24.0;
// The mouse mode whose drag cursor is the rotate one.
constexpr int kRotateMouseMode = 11;

// One channel, 0 to 255, of ramp entry i. At kShadeBaseLevel the light formula adds nothing, so
// that entry is the colour itself. Fractions are cut off, not rounded: for channel 191 the shadow
// formula at i = 10 gives 191 * 0.24 + 76.4 = 122.24, so 122, and 12 steps above the base gives 64
// * 0.5 + 191 = 223.
uint8_t RampChannel(int channel, int i) {
    const double c = channel;
    double value = 0.0;
    if (i < kShadeBaseLevel)
        value = c * (i * kShadowStep * kShadowGain) + c * kShadowStart;
    else
        value = (255.0 - c) * ((i - kShadeBaseLevel) * kLightStep) + c;
    return uint8_t(int(value) & 0xFF);
}

// The three pens of a path colour: solid, dotted, dash-dotted.
void MakePathPens(CanvasPen* pens, uint32_t colour) {
    pens[0] = MakePen(kPenSolid, 1, colour);
    pens[1] = MakePen(kPenDot, 1, colour);
    pens[2] = MakePen(kPenDashDot, 1, colour);
}

// In mode 1 the tool top has its own table colour; in other modes it takes the colour of the
// active tool's pen. The pen index is clamped so that an out-of-range tool setting still reads
// inside the table.
uint32_t EffectiveToolTopColour() {
    const int pen = std::clamp(gActiveTool.penIndex, 0, kColourTableSize - 1);
    return gColourTable.colours[gToolTopColourMode == 1 ? int(kColourToolTop) : pen];
}

// Ramps 2 to 4: pens 1 to 3, or the cutting directions.
void MakeModeRamps() {
    // Both colour modes fill the same three ramps, so code that draws with them needs no knowledge
    // of the mode. Mode 0 takes table entries 1 to 3, and the other mode takes the up, down and
    // vertical cut colours in that order.
    const int direction[3] = {kColourUpCut, kColourDownCut, kColourVerticalCut};
    for (int k = 0; k < 3; ++k)
        CreateShadeBrushes(RampOfColourIndex(k + 1),
                           gColourTable.colours[gColourMode == 0 ? k + 1 : direction[k]]);
}

// --- Cursor pictures -------------------------------------------------------

struct CursorPainter {
    // Points at the shape being drawn and does not own it. Strokes only ever set bits, so they may
    // overlap freely, but the shape has to be cleared before the first one.
    CursorShape* shape;
    // Black pixel with a white rim around it in the mask.
    void Dot(int x, int y) {
        // Pixels off the picture are dropped here, which lets strokes run past the edge without
        // checks of their own. The rim is tested separately below, since a dot on the border has
        // neighbours outside.
        if (x < 0 || y < 0 || x >= kCursorSide || y >= kCursorSide) return;
        // The highest bit of a row is its left column, so x = 0 sets 0x80000000.
        shape->image[y] |= 0x80000000u >> x;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int mx = x + dx, my = y + dy;
                if (mx >= 0 && my >= 0 && mx < kCursorSide && my < kCursorSide)
                    shape->mask[my] |= 0x80000000u >> mx;
            }
    }
    void Line(int x0, int y0, int x1, int y1) {
        // One dot per pixel along the longer axis leaves no gaps. From (3, 13) to (16, 11) there
        // are 13 steps, and step 4 lands on (7, 12) after rounding.
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int s = 0; s <= steps; ++s) {
            // A line whose ends coincide has zero steps; t stays 0 and a single dot is drawn
            // instead of dividing by zero.
            const double t = steps ? double(s) / steps : 0.0;
            Dot(int(std::lround(x0 + (x1 - x0) * t)), int(std::lround(y0 + (y1 - y0) * t)));
        }
    }
    void Box(int l, int t, int r, int b) {
        Line(l, t, r, t), Line(r, t, r, b), Line(r, b, l, b), Line(l, b, l, t);
    }
    void Circle(int cx, int cy, int radius) {
        // The number of dots is fixed, so their spacing grows with the radius: about 0.6 pixel at
        // radius 6 and 1.1 at radius 11.
        for (int a = 0; a < 64; ++a) {
            const double u = a * 6.283185307179586 / 64;
            Dot(int(std::lround(cx + radius * std::cos(u))),
                int(std::lround(cy + radius * std::sin(u))));
        }
    }
    // An arrow head at (x, y) pointing along (dx, dy), shaft of length n.
    void Arrow(int x, int y, int dx, int dy, int n) {
        Line(x, y, x - dx * n, y - dy * n);
        // The barbs end 3 back from the tip and 3 to either side. Pointing down from (26, 15),
        // they reach (23, 12) and (29, 12). With a diagonal direction they come out level and
        // upright: from (0, 0) along (-1, -1) they reach (6, 0) and (0, 6). A shaft length of 0
        // leaves just the head.
        Line(x, y, x - dx * 3 - dy * 3, y - dy * 3 + dx * 3);
        Line(x, y, x - dx * 3 + dy * 3, y - dy * 3 - dx * 3);
    }
    // The system-like arrow with its tip at (x, y).
    void Pointer(int x, int y) {
        Line(x, y, x, y + 14), Line(x, y, x + 10, y + 10), Line(x + 10, y + 10, x + 5, y + 10);
        Line(x, y + 14, x + 4, y + 10), Line(x + 4, y + 10, x + 7, y + 16);
    }
    // Capitals in a 4 x 5 cell, for the words of a few cursors.
    void Text(int x, int y, const char* text) {
        struct Glyph {
            char c;
            uint8_t rows[5]; // 4 bits a row, bit 3 the left
        };
        static const Glyph kGlyphs[] = {
            {'M', {0x9, 0xF, 0xF, 0x9, 0x9}}, {'O', {0x6, 0x9, 0x9, 0x9, 0x6}},
            {'V', {0x9, 0x9, 0x9, 0x6, 0x6}}, {'I', {0x7, 0x2, 0x2, 0x2, 0x7}},
            {'N', {0x9, 0xD, 0xB, 0x9, 0x9}}, {'G', {0x7, 0x8, 0xB, 0x9, 0x7}},
            {'L', {0x8, 0x8, 0x8, 0x8, 0xF}}, {'H', {0x9, 0x9, 0xF, 0x9, 0x9}},
            {'T', {0xE, 0x4, 0x4, 0x4, 0x4}}, {'Z', {0xF, 0x1, 0x6, 0x8, 0xF}},
        };
        // Each character moves on by 5, the 4 columns of a cell plus one gap. A character without
        // a glyph draws nothing but still takes its space.
        for (; *text; ++text, x += 5)
            for (const Glyph& g : kGlyphs)
                if (g.c == *text)
                    for (int row = 0; row < 5; ++row)
                        for (int col = 0; col < 4; ++col)
                            if (g.rows[row] & (8 >> col)) Dot(x + col, y + row);
    }
};

// Rebuilds one cursor from scratch. The id must be a valid index of the cursors table, and the hot
// spot is given in picture pixels.
void SetCursor(int id, int resource, int hotX, int hotY, void (*draw)(CursorPainter&)) {
    CursorShape& shape = gGdiResources.cursors[id];
    // Clearing first matters because Dot only adds bits; without it a second creation would draw
    // over the old picture.
    shape = CursorShape{};
    shape.resourceId = resource;
    shape.hotX = hotX;
    shape.hotY = hotY;
    CursorPainter p{&shape};
    // With no draw function the picture and mask stay as a fresh shape has them.
    if (draw) draw(p);
}

// Each hot spot has to match its strokes, so moving a drawing means moving both. The pointing
// hand, for example, has its hot spot at (3, 13), where the two finger lines meet.
void MakeCursors() {
    SetCursor(kCursorArrow, 0, 0, 0, nullptr);
    SetCursor(kCursorWait, 0, 0, 0, nullptr);
    SetCursor(kCursorMoving, 238, 1, 1, [](CursorPainter& p) {
        p.Pointer(1, 1);
        p.Text(1, 20, "MOVING");
    });
    SetCursor(kCursorHourglass, 239, 16, 16, [](CursorPainter& p) {
        p.Line(8, 6, 24, 10), p.Line(8, 26, 24, 22), p.Line(8, 6, 24, 22), p.Line(24, 10, 8, 26);
    });
    SetCursor(kCursorPointingHand, 240, 3, 13, [](CursorPainter& p) {
        p.Line(3, 13, 16, 11), p.Line(3, 13, 16, 15), p.Box(16, 9, 26, 21);
    });
    auto grinder = [](CursorPainter& p) {
        p.Box(9, 6, 21, 14), p.Line(15, 0, 15, 6), p.Box(7, 14, 23, 28), p.Line(15, 28, 15, 30);
    };
    SetCursor(kCursorGrinder, 241, 15, 30, grinder);
    SetCursor(kCursorGrinderSparks, 242, 15, 30, [](CursorPainter& p) {
        p.Box(9, 6, 21, 14), p.Line(15, 0, 15, 6), p.Box(7, 14, 23, 28), p.Line(15, 28, 15, 30);
        p.Line(18, 30, 26, 26), p.Line(19, 31, 29, 30), p.Line(12, 30, 4, 26);
    });
    auto fourArrows = [](CursorPainter& p) {
        p.Line(15, 3, 15, 27), p.Line(3, 15, 27, 15);
        p.Arrow(15, 1, 0, -1, 0), p.Arrow(15, 29, 0, 1, 0), p.Arrow(1, 15, -1, 0, 0),
            p.Arrow(29, 15, 1, 0, 0);
    };
    SetCursor(kCursorMoveCross, 243, 15, 15, fourArrows);
    SetCursor(kCursorSpatula, 244, 15, 0, [](CursorPainter& p) {
        p.Line(7, 0, 23, 0), p.Line(7, 0, 12, 10), p.Line(23, 0, 18, 10), p.Box(13, 10, 17, 30);
    });
    SetCursor(kCursorMoveArrows, 245, 15, 15, [](CursorPainter& p) {
        p.Arrow(15, 1, 0, -1, 8), p.Arrow(15, 29, 0, 1, 8), p.Arrow(1, 15, -1, 0, 8),
            p.Arrow(29, 15, 1, 0, 8);
    });
    SetCursor(kCursorPaper, 246, 16, 6,
              [](CursorPainter& p) { p.Box(8, 6, 24, 18), p.Box(12, 18, 20, 30); });
    SetCursor(kCursorRotate, 247, 15, 15, [](CursorPainter& p) {
        // The heads sit on the circle at 15 + 11 and 15 - 11, pointing down on the right and up on
        // the left, so they read as a clockwise turn.
        p.Circle(15, 15, 11), p.Arrow(26, 15, 0, 1, 0), p.Arrow(4, 15, 0, -1, 0);
        p.Line(12, 15, 18, 15), p.Line(15, 12, 15, 18);
    });
    SetCursor(kCursorBallShank, 248, 15, 31, [](CursorPainter& p) {
        p.Circle(15, 25, 6), p.Line(12, 0, 12, 20), p.Line(18, 0, 18, 20);
    });
    SetCursor(kCursorTorch, 249, 1, 30, [](CursorPainter& p) {
        p.Line(1, 30, 8, 23), p.Box(8, 13, 26, 19), p.Line(1, 26, 5, 22), p.Line(5, 31, 9, 27);
    });
    SetCursor(kCursorZoomBox, 250, 0, 0, [](CursorPainter& p) {
        p.Text(6, 13, "ZOOM"), p.Box(4, 11, 26, 19), p.Arrow(0, 0, -1, -1, 8);
    });
    SetCursor(kCursorZoomNorthWest, 251, 0, 0,
              [](CursorPainter& p) { p.Text(6, 13, "ZOOM"), p.Arrow(0, 0, -1, -1, 8); });
    SetCursor(kCursorZoomSouthEast, 252, 31, 31,
              [](CursorPainter& p) { p.Text(6, 13, "ZOOM"), p.Arrow(31, 31, 1, 1, 8); });
    SetCursor(kCursorZoomNorthEast, 253, 31, 0,
              [](CursorPainter& p) { p.Text(6, 13, "ZOOM"), p.Arrow(31, 0, 1, -1, 8); });
    SetCursor(kCursorZoomSouthWest, 254, 0, 31,
              [](CursorPainter& p) { p.Text(6, 13, "ZOOM"), p.Arrow(0, 31, -1, 1, 8); });
    SetCursor(kCursorBrush, 255, 15, 31, [](CursorPainter& p) {
        p.Box(12, 0, 18, 16), p.Box(9, 16, 21, 22);
        // Seven bristles two columns apart; the column between them carries only the white rim,
        // which keeps them distinct.
        for (int x = 9; x <= 21; x += 2)
            p.Line(x, 22, x, 31);
    });
    SetCursor(kCursorLamp, 257, 15, 15, [](CursorPainter& p) {
        p.Line(15, 0, 15, 6), p.Line(8, 12, 15, 6), p.Line(22, 12, 15, 6), p.Line(8, 12, 22, 12);
        p.Line(15, 15, 15, 22), p.Line(10, 15, 5, 20), p.Line(20, 15, 25, 20);
    });
    SetCursor(kCursorLighting, 258, 1, 1, [](CursorPainter& p) {
        p.Pointer(1, 1);
        p.Text(0, 20, "LIGHTING");
    });
    SetCursor(kCursorHandRight, 265, 16, 16, [](CursorPainter& p) {
        p.Line(16, 16, 4, 14), p.Line(16, 16, 4, 18), p.Box(0, 12, 4, 22);
        p.Line(22, 8, 22, 14), p.Line(19, 11, 25, 11);
    });
    SetCursor(kCursorHandUp, 266, 16, 6, [](CursorPainter& p) {
        p.Line(16, 6, 14, 18), p.Line(16, 6, 18, 18), p.Box(11, 18, 21, 28);
        p.Line(25, 4, 25, 10), p.Line(22, 7, 28, 7);
    });
}

} // namespace

void CreateShadeBrushes(int firstIndex, uint32_t colour) {
    // A ramp that would not fit wholly inside the table is refused, leaving the existing brushes
    // as they were.
    if (firstIndex < 0 || firstIndex + kShadeLevels > kShadeBrushCount) return;
    const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    for (int i = 0; i < kShadeLevels; ++i)
        gShadeBrushTable.brushes[firstIndex + i] =
            MakeSolidBrush(MakeColour(RampChannel(r, i), RampChannel(g, i), RampChannel(b, i)));
}

void RemakeEffectiveToolTopPen() {
    const uint32_t colour = EffectiveToolTopColour();
    // The colour is also written back to the table, so readers of that entry agree with the pen.
    gColourTable.colours[kColourEffectiveToolTop] = colour;
    gGdiResources.toolTopPen = MakePen(kPenSolid, 1, colour);
}

int CreateGdiResources(uintptr_t) {
    GdiResources& r = gGdiResources;
    // This points into the live table and is no copy, so entries changed during creation are seen
    // by the lines that follow.
    const uint32_t* c = gColourTable.colours;
    MakeCursors();

    // Pens in their order.
    r.nullPen = NullPen();
    r.redPen = MakePen(kPenSolid, 1, kRed);
    r.redDotPen = MakePen(kPenDot, 1, kRed);
    r.redDotWidePen = MakePen(kPenDot, 2, kRed);
    r.greenPen = MakePen(kPenSolid, 1, kGreen);
    r.greyPen = MakePen(kPenSolid, 1, kGrey);
    r.workPen = MakePen(kPenSolid, 1, c[kColourWork]);
    RemakeEffectiveToolTopPen();
    r.toolSidePen = MakePen(kPenSolid, 1, c[kColourToolSide]);
    r.arborPen = MakePen(kPenSolid, 1, c[kColourArbor]);
    r.attachmentPen = MakePen(kPenSolid, 1, c[kColourAttachment]);
    MakePathPens(r.topPathPens, c[kColourTopPath]);
    MakePathPens(r.controlPathPens, c[kColourControlPath]);
    MakePathPens(r.cutPathPens, c[kColourCutPath]);
    r.constructionPen = MakePen(kPenSolid, 1, c[kColourConstruction]);
    r.plusPen = MakePen(kPenSolid, 1, c[kColourPlus]);
    r.minusPen = MakePen(kPenSolid, 1, c[kColourMinus]);
    // Readers occupy the lowest slots. Both the slot count and each reader's colour count are
    // clamped, so a bad count cannot index past the pen arrays.
    const int slots = std::clamp(gPluginTables.readerCount, 0, kPluginSlots);
    for (int s = 0; s < kPluginSlots; ++s) {
        const PluginPathColours& colours = gPluginTables.reader[s].pathColours;
        // Slots without a reader get a count of 0, which also cancels a count left from an earlier
        // creation.
        r.pluginPathPenCount[s] =
            s < slots ? std::clamp(int(colours.count), 0, int(kVlPathColours)) : 0;
        for (int k = 0; k < r.pluginPathPenCount[s]; ++k)
            MakePathPens(r.pluginPathPens[s][k], colours.colours[k]);
    }

    // The ramps, then the background.
    CreateShadeBrushes(kRampWork, c[kColourWork]);
    CreateShadeBrushes(kRampWork2, c[kColourWork2]);
    // Fills the ramps of colour indexes 1 to 3 for the current mode; the loop after it does 4 to
    // 7, which do not depend on the mode.
    MakeModeRamps();
    for (int pen = 4; pen <= 7; ++pen)
        CreateShadeBrushes(RampOfColourIndex(pen), c[pen]);
    CreateShadeBrushes(kRampPaint, c[kColourPaint]);
    CreateShadeBrushes(kRampAlarm, kRed);
    r.backgroundBrush = MakeSolidBrush(c[kColourBackground]);
    r.created = 1;
    return 1;
}

int DeleteGdiResources() {
    GdiResources& r = gGdiResources;
    gViewFrame.backCanvas = Canvas{};
    gViewFrame.windowCanvas = nullptr;
    // The font has to be released before the record is overwritten below, as its handle is kept
    // there.
    if (r.paneFont != kNoFont) DeleteFontRecord(r.paneFont);
    // The pens go back to their start and the brushes become null; the
    // cursors stay.
    GdiResources deleted;
    std::copy(std::begin(r.cursors), std::end(r.cursors), std::begin(deleted.cursors));
    r = deleted;
    gShadeBrushTable = ShadeBrushTable{};
    // Every entry is set to the null brush explicitly, so drawing after deletion still finds a
    // defined brush.
    for (CanvasBrush& brush : gShadeBrushTable.brushes)
        brush = NullBrush();
    r.backgroundBrush = NullBrush();
    // The font library goes with the last font.
    ResetFonts();
    return 1;
}

int SwitchColourMode(int mode) {
    // Any nonzero mode is stored as 1. The store comes first because MakeModeRamps reads
    // gColourMode.
    gColourMode = mode == 0 ? 0 : 1;
    MakeModeRamps();
    return 1;
}

int ResetCustomColours() {
    // Custom colours restart as white here, whereas ResetColourResources sets them to 0, their
    // value at program start.
    std::fill(std::begin(gCustomColours), std::end(gCustomColours), kWhite);
    return 1;
}

void SetCursorHandle(int cursor) {
    // An unknown id is ignored, and both the recorded cursor and the window's shape stay as they
    // were.
    if (cursor < 0 || cursor >= kCursorCount) return;
    gCurrentCursor = cursor;
    // The window shows the nearest of the shapes it has.
    int shape = kCursorShapeCross;
    switch (cursor) {
    case kCursorArrow:
        shape = kCursorShapeArrow;
        break;
    case kCursorWait:
        shape = kCursorShapeWait;
        break;
    case kCursorHourglass:
        shape = kCursorShapeBusy;
        break;
    case kCursorPointingHand:
    case kCursorHandRight:
    case kCursorHandUp:
        shape = kCursorShapePointingHand;
        break;
    case kCursorMoving:
    case kCursorMoveCross:
    case kCursorMoveArrows:
        shape = kCursorShapeSizeAll;
        break;
    // Ids not listed, such as the grinder, brush and zoom cursors, keep the cross chosen above.
    default:
        break;
    }
    SetCursorShapeRecord(shape);
}

int SetModeCursor() {
    if (!gDragCursorShown)
        SetCursorHandle(kCursorArrow);
    else
        SetCursorHandle(gRunState.handToolMode == kRotateMouseMode ? kCursorMoving
                                                                   : kCursorLighting);
    return 1;
}

// Puts the globals of this module back to their starting values. Unlike DeleteGdiResources it also
// drops the cursor pictures, and it neither releases the pane font nor touches the canvases, so
// the pictures return only with the next CreateGdiResources.
void ResetColourResources() {
    gShadeBrushTable = ShadeBrushTable{};
    gGdiResources = GdiResources{};
    std::fill(std::begin(gCustomColours), std::end(gCustomColours), 0u);
    gDragCursorShown = 0;
    gCurrentCursor = kCursorArrow;
}
