// The canvas: the pixel format, the fill rule over shared edges and grids of
// cells, pen styles and widths, clipping, arcs and ellipses, copies and
// captures, and the recording of calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/canvas.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFu;
constexpr uint32_t kRed = 0x0000FFu; // red in the low byte
constexpr uint32_t kBlue = 0xFF0000u;

struct TestCanvas {
    MemoryBitmap bitmap;
    Canvas canvas;
    explicit TestCanvas(int width = 100, int height = 100, uint32_t colour = kWhite) {
        EXPECT_EQ(CreateMemoryBitmap(bitmap, width, height), 1);
        AttachCanvas(canvas, bitmap);
        FillRect(canvas, UiRect{0, 0, width, height}, MakeSolidBrush(colour));
    }
    uint32_t At(int x, int y) const { return PixelToColour(GetPixelValue(canvas, x, y)); }
    int Count(uint32_t colour) const {
        int n = 0;
        for (uint32_t p : bitmap.pixels)
            n += PixelToColour(p) == colour ? 1 : 0;
        return n;
    }
};

// The pixels a polygon fills on its own, as a mask.
std::vector<int> Coverage(const std::vector<CanvasPoint>& polygon, int size = 100) {
    TestCanvas t(size, size, 0);
    SelectPen(t.canvas, NullPen());
    SelectBrush(t.canvas, MakeSolidBrush(kWhite));
    Polygon(t.canvas, polygon.data(), int(polygon.size()));
    std::vector<int> mask(t.bitmap.pixels.size());
    for (size_t i = 0; i < mask.size(); ++i)
        mask[i] = PixelToColour(t.bitmap.pixels[i]) == kWhite;
    return mask;
}

TEST(CanvasPixelTest, ColoursBecomeRgb32PixelsBlueFirstInMemory) {
    EXPECT_EQ(ColourToPixel(MakeColour(0x12, 0x34, 0x56)), 0xFF123456u);
    EXPECT_EQ(PixelToColour(0xFF123456u), 0x563412u);
    TestCanvas t(2, 1);
    SetPixelColour(t.canvas, 1, 0, MakeColour(0x12, 0x34, 0x56));
    uint8_t bytes[4];
    std::memcpy(bytes, &t.bitmap.pixels[1], 4);
    EXPECT_EQ(bytes[0], 0x56); // blue
    EXPECT_EQ(bytes[1], 0x34); // green
    EXPECT_EQ(bytes[2], 0x12); // red
    EXPECT_EQ(bytes[3], 0xFF);
    EXPECT_EQ(GetPixelValue(t.canvas, 2, 0), kNoPixel);
    EXPECT_EQ(GetPixelValue(t.canvas, -1, 0), kNoPixel);
}

// Two polygons sharing an edge: every pixel of their union is painted once,
// by exactly one of them, whatever the edge's slope (a 45 degree edge runs
// through pixel centres).
TEST(CanvasFillTest, PolygonsSharingAnEdgeLeaveNoGapAndPaintNoPixelTwice) {
    struct Case {
        const char* name;
        std::vector<CanvasPoint> a, b, both;
    };
    const Case cases[] = {
        {"vertical edge",
         {{10, 10}, {40, 10}, {40, 50}, {10, 50}},
         {{40, 10}, {70, 10}, {70, 50}, {40, 50}},
         {{10, 10}, {70, 10}, {70, 50}, {10, 50}}},
        {"slanted edge",
         {{10, 10}, {40, 10}, {47, 50}, {10, 50}},
         {{40, 10}, {70, 10}, {70, 50}, {47, 50}},
         {{10, 10}, {70, 10}, {70, 50}, {10, 50}}},
        {"diagonal through pixel centres",
         {{10, 10}, {50, 10}, {10, 50}},
         {{50, 50}, {10, 50}, {50, 10}},
         {{10, 10}, {50, 10}, {50, 50}, {10, 50}}},
        {"shallow edge",
         {{5, 20}, {90, 23}, {90, 60}, {5, 60}},
         {{5, 5}, {90, 5}, {90, 23}, {5, 20}},
         {{5, 5}, {90, 5}, {90, 60}, {5, 60}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drawn with two brushes, read back: each keeps all its own pixels.
        TestCanvas t;
        SelectPen(t.canvas, NullPen());
        SelectBrush(t.canvas, MakeSolidBrush(kRed));
        Polygon(t.canvas, c.a.data(), int(c.a.size()));
        SelectBrush(t.canvas, MakeSolidBrush(kBlue));
        Polygon(t.canvas, c.b.data(), int(c.b.size()));
        const std::vector<int> a = Coverage(c.a), b = Coverage(c.b), both = Coverage(c.both);
        int overlap = 0, gaps = 0, countA = 0, countB = 0;
        for (size_t i = 0; i < both.size(); ++i) {
            overlap += a[i] && b[i];
            gaps += both[i] && !a[i] && !b[i];
            countA += a[i];
            countB += b[i];
        }
        EXPECT_EQ(overlap, 0);
        EXPECT_EQ(gaps, 0);
        EXPECT_GT(countA, 0);
        EXPECT_EQ(t.Count(kRed), countA);
        EXPECT_EQ(t.Count(kBlue), countB);
    }
}

// A grid of uneven cells drawn as one poly-polygon, each cell in a brush of
// its own: every cell keeps the pixels it fills alone, and together they
// fill the grid's outline exactly.
TEST(CanvasFillTest, PolyPolygonOfAGridFillsEachCellWithoutCracks) {
    constexpr int kCols = 12, kRows = 9;
    // Corners jittered by a fixed pattern so the edges take many slopes;
    // small cells take the quadrilateral path.
    std::vector<CanvasPoint> corners;
    for (int j = 0; j <= kRows; ++j)
        for (int i = 0; i <= kCols; ++i) {
            const bool inner = i > 0 && i < kCols && j > 0 && j < kRows;
            const int jx = inner ? (i * 7 + j * 3) % 5 - 2 : 0;
            const int jy = inner ? (i * 5 + j * 11) % 5 - 2 : 0;
            corners.push_back({4 + i * 7 + jx, 6 + j * 9 + jy});
        }
    const auto corner = [&](int i, int j) { return corners[size_t(j * (kCols + 1) + i)]; };
    const std::vector<CanvasPoint> outline = {corner(0, 0), corner(kCols, 0), corner(kCols, kRows),
                                              corner(0, kRows)};
    TestCanvas t;
    SelectPen(t.canvas, NullPen());
    std::vector<int> cellCount(kCols * kRows, 0);
    std::vector<uint32_t> cellColour(kCols * kRows);
    std::vector<int> total(100 * 100, 0);
    for (int j = 0; j < kRows; ++j)
        for (int i = 0; i < kCols; ++i) {
            const int cell = j * kCols + i;
            std::vector<CanvasPoint> p = {corner(i, j), corner(i + 1, j), corner(i + 1, j + 1),
                                          corner(i, j + 1)};
            cellColour[size_t(cell)] = MakeColour(cell + 1, 0x80, 0x40);
            SelectBrush(t.canvas, MakeSolidBrush(cellColour[size_t(cell)]));
            const int counts[] = {4};
            PolyPolygon(t.canvas, p.data(), counts, 1);
            const std::vector<int> alone = Coverage(p);
            for (size_t k = 0; k < alone.size(); ++k) {
                total[k] += alone[k];
                cellCount[size_t(cell)] += alone[k];
            }
        }
    const std::vector<int> whole = Coverage(outline);
    int twice = 0, missing = 0;
    for (size_t k = 0; k < whole.size(); ++k) {
        twice += total[k] > 1;
        missing += whole[k] && total[k] == 0;
    }
    EXPECT_EQ(twice, 0);
    EXPECT_EQ(missing, 0);
    for (int cell = 0; cell < kCols * kRows; ++cell) {
        EXPECT_GT(cellCount[size_t(cell)], 0) << cell;
        EXPECT_EQ(t.Count(cellColour[size_t(cell)]), cellCount[size_t(cell)]) << cell;
    }
}

TEST(CanvasFillTest, PolyPolygonDrawsEachPolygonOnItsOwnAndBothPathsAgree) {
    // Two overlapping squares in one call: the overlap is filled, not a hole.
    TestCanvas t;
    SelectPen(t.canvas, NullPen());
    SelectBrush(t.canvas, MakeSolidBrush(kRed));
    const CanvasPoint squares[] = {{10, 10}, {30, 10}, {30, 30}, {10, 30},
                                   {20, 20}, {40, 20}, {40, 40}, {20, 40}};
    const int counts[] = {4, 4};
    PolyPolygon(t.canvas, squares, counts, 2);
    EXPECT_EQ(t.At(25, 25), kRed);
    EXPECT_EQ(t.Count(kRed), 400 + 400 - 100);

    // A quadrilateral and the same shape with extra points on its edges fill
    // the same pixels (the fast and the general path).
    const std::vector<CanvasPoint> quad = {{3, 2}, {61, 10}, {55, 70}, {9, 50}};
    const std::vector<CanvasPoint> many = {{3, 2},   {32, 6},  {61, 10}, {58, 40},
                                           {55, 70}, {32, 60}, {9, 50},  {6, 26}};
    EXPECT_EQ(Coverage(quad), Coverage(many));
    // A tiny quad covers the pixels whose centres it holds.
    const std::vector<CanvasPoint> tiny = {{5, 5}, {7, 5}, {7, 6}, {5, 6}};
    const std::vector<int> mask = Coverage(tiny);
    int n = 0;
    for (int v : mask)
        n += v;
    EXPECT_EQ(n, 2);
    EXPECT_EQ(mask[5 * 100 + 5] + mask[5 * 100 + 6], 2);
}

TEST(CanvasFillTest, FillModesDifferOnlyWhereThePolygonWindsTwice) {
    // A pentagram: its centre is wound twice.
    const CanvasPoint star[] = {{50, 5}, {76, 90}, {8, 35}, {92, 35}, {24, 90}};
    TestCanvas alternate, winding;
    for (TestCanvas* t : {&alternate, &winding}) {
        SelectPen(t->canvas, NullPen());
        SelectBrush(t->canvas, MakeSolidBrush(kRed));
    }
    SetFillMode(winding.canvas, kFillWinding);
    Polygon(alternate.canvas, star, 5);
    Polygon(winding.canvas, star, 5);
    EXPECT_EQ(alternate.At(50, 50), kWhite);
    EXPECT_EQ(winding.At(50, 50), kRed);
    EXPECT_EQ(alternate.At(50, 20), kRed);
    EXPECT_EQ(winding.At(50, 20), kRed);
}

// A horizontal line from x 10 to 70 on row 10, sampled along it and below.
TEST(CanvasPenTest, StylesAndWidthsBySamples) {
    struct Case {
        const char* name;
        int style, width, backMode;
        std::vector<int> on, gap; // columns drawn, columns left in a gap
        int rows;                 // rows the line covers from row 10
    };
    const Case cases[] = {
        {"solid 1", kPenSolid, 1, kBackgroundOpaque, {10, 11, 40, 69}, {}, 1},
        {"solid 2", kPenSolid, 2, kBackgroundOpaque, {10, 40, 69}, {}, 2},
        {"dot 1", kPenDot, 1, kBackgroundOpaque, {10, 12, 16, 18}, {13, 15, 19, 21}, 1},
        {"dot 2", kPenDot, 2, kBackgroundOpaque, {10, 15, 22}, {16, 21, 28}, 2},
        {"dash 1", kPenDash, 1, kBackgroundOpaque, {10, 27, 34}, {28, 33, 52}, 1},
        {"dash-dot 1",
         kPenDashDot,
         1,
         kBackgroundOpaque,
         {10, 18, 25, 27, 34},
         {19, 24, 28, 33},
         1},
        {"dot transparent", kPenDot, 1, kBackgroundTransparent, {10, 12}, {13, 15}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestCanvas t;
        SetBackColour(t.canvas, kBlue);
        SetBackMode(t.canvas, c.backMode);
        SelectPen(t.canvas, MakePen(c.style, c.width, kRed));
        MoveTo(t.canvas, 10, 10);
        LineTo(t.canvas, 70, 10);
        const uint32_t gapColour = c.backMode == kBackgroundOpaque ? kBlue : kWhite;
        for (int row = 10; row < 10 + c.rows; ++row) {
            for (int x : c.on)
                EXPECT_EQ(t.At(x, row), kRed) << x << "," << row;
            for (int x : c.gap)
                EXPECT_EQ(t.At(x, row), gapColour) << x << "," << row;
        }
        EXPECT_EQ(t.At(10, 10 + c.rows), kWhite);
        EXPECT_EQ(t.At(9, 10), kWhite);
        EXPECT_EQ(t.At(70, 10), kWhite); // the end point is not drawn
        EXPECT_EQ(t.canvas.positionX, 70);
        EXPECT_EQ(t.canvas.positionY, 10);
    }
}

TEST(CanvasPenTest, ThePatternRunsOnThroughJoinedLinesAndRestartsAtAMove) {
    TestCanvas t;
    SetBackMode(t.canvas, kBackgroundTransparent);
    SelectPen(t.canvas, MakePen(kPenDot, 1, kRed));
    MoveTo(t.canvas, 10, 10);
    LineTo(t.canvas, 14, 10); // 10, 11, 12 on, 13 off
    LineTo(t.canvas, 20, 10); // 14, 15 off, 16..18 on
    EXPECT_EQ(t.At(14, 10), kWhite);
    EXPECT_EQ(t.At(16, 10), kRed);
    MoveTo(t.canvas, 14, 20);
    LineTo(t.canvas, 20, 20);
    EXPECT_EQ(t.At(14, 20), kRed);
    // A null pen moves without drawing.
    SelectPen(t.canvas, NullPen());
    MoveTo(t.canvas, 0, 30);
    LineTo(t.canvas, 99, 30);
    EXPECT_EQ(t.Count(kRed), 3 + 3 + 3);
}

TEST(CanvasPenTest, SlantedLinesStepOnePixelAlongTheirMajorAxis) {
    TestCanvas t;
    SelectPen(t.canvas, MakePen(kPenSolid, 1, kRed));
    MoveTo(t.canvas, 10, 10);
    LineTo(t.canvas, 30, 20); // x-major: 20 pixels
    EXPECT_EQ(t.Count(kRed), 20);
    EXPECT_EQ(t.At(10, 10), kRed);
    EXPECT_EQ(t.At(29, 20), kRed);
    for (int x = 10; x < 30; ++x) {
        int inColumn = 0;
        for (int y = 0; y < 100; ++y)
            inColumn += t.At(x, y) == kRed;
        EXPECT_EQ(inColumn, 1) << x;
    }
    // A polyline through a closed square draws each corner once.
    TestCanvas s;
    SelectPen(s.canvas, MakePen(kPenSolid, 1, kRed));
    const CanvasPoint square[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}};
    Polyline(s.canvas, square, 5);
    EXPECT_EQ(s.Count(kRed), 40);
}

// Lines clipped to a rectangle draw exactly the unclipped line's pixels that
// lie inside it, also from coordinates far outside the buffer.
TEST(CanvasPenTest, AClippedLineDrawsOnlyItsPixelsInsideTheClip) {
    struct Case {
        int x0, y0, x1, y1;
    };
    const Case cases[] = {
        {0, 0, 100, 100}, {-2000000000, 30, 2000000000, 30}, {95, 3, 2, 50}, {33, -5000, 36, 5000}};
    const UiRect clip{20, 20, 40, 40};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x0) + "," + std::to_string(c.y0));
        TestCanvas clipped(100, 100), whole(100, 100);
        SetClipRect(clipped.canvas, &clip);
        for (TestCanvas* t : {&clipped, &whole}) {
            SelectPen(t->canvas, MakePen(kPenSolid, 2, kRed));
            MoveTo(t->canvas, c.x0, c.y0);
            LineTo(t->canvas, c.x1, c.y1);
        }
        int inside = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const bool in = x >= 20 && x < 40 && y >= 20 && y < 40;
                const uint32_t expected = in ? whole.At(x, y) : kWhite;
                ASSERT_EQ(clipped.At(x, y), expected) << x << "," << y;
                inside += in && expected == kRed;
            }
        EXPECT_GT(inside, 0);
    }
    // Removing the clip draws everywhere again.
    TestCanvas t;
    SetClipRect(t.canvas, &clip);
    SetClipRect(t.canvas, nullptr);
    SelectPen(t.canvas, MakePen(kPenSolid, 1, kRed));
    MoveTo(t.canvas, 0, 5);
    LineTo(t.canvas, 100, 5);
    EXPECT_EQ(t.Count(kRed), 100);
}

TEST(CanvasShapeTest, ArcsRunCounterClockwiseBetweenTheirEndPoints) {
    // A quarter of radius 20 about (50, 50) from the top to the left point.
    TestCanvas t;
    SelectPen(t.canvas, MakePen(kPenSolid, 1, kRed));
    DrawArc(t.canvas, 30, 30, 71, 71, 50, 30, 30, 50);
    EXPECT_EQ(t.At(50, 30), kRed); // start
    EXPECT_EQ(t.At(30, 50), kRed); // end
    EXPECT_EQ(t.At(70, 50), kWhite);
    EXPECT_EQ(t.At(50, 70), kWhite);
    // The middle of the quarter, at 135 degrees: (50 - 14.1, 50 - 14.1).
    int near = 0;
    for (int y = 34; y <= 37; ++y)
        for (int x = 34; x <= 37; ++x)
            near += t.At(x, y) == kRed;
    EXPECT_GT(near, 0);
    // No pixel outside the upper-left quadrant.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (t.At(x, y) == kRed) {
                EXPECT_LE(x, 50);
                EXPECT_LE(y, 50);
            }

    // The other way round: from the left point to the top point is the
    // three-quarter arc through the bottom and the right.
    TestCanvas u;
    SelectPen(u.canvas, MakePen(kPenSolid, 1, kRed));
    DrawArc(u.canvas, 30, 30, 71, 71, 30, 50, 50, 30);
    EXPECT_EQ(u.At(50, 70), kRed);
    EXPECT_EQ(u.At(70, 50), kRed);
    EXPECT_EQ(u.At(36, 36), kWhite);
    // Equal rays draw the whole ellipse.
    TestCanvas full;
    SelectPen(full.canvas, MakePen(kPenSolid, 1, kRed));
    DrawArc(full.canvas, 30, 30, 71, 71, 90, 50, 90, 50);
    for (const auto& [x, y] : {std::pair{50, 30}, {30, 50}, {70, 50}, {50, 70}})
        EXPECT_EQ(full.At(x, y), kRed) << x << "," << y;
}

TEST(CanvasShapeTest, EllipsesAndRectanglesFillInsideTheirBoxes) {
    TestCanvas t;
    SelectPen(t.canvas, MakePen(kPenSolid, 1, kRed));
    SelectBrush(t.canvas, MakeSolidBrush(kBlue));
    DrawEllipse(t.canvas, 10, 20, 51, 41); // 41 x 21
    EXPECT_EQ(t.At(30, 30), kBlue);
    EXPECT_EQ(t.At(10, 30), kRed);
    EXPECT_EQ(t.At(50, 30), kRed);
    EXPECT_EQ(t.At(30, 20), kRed);
    EXPECT_EQ(t.At(30, 40), kRed);
    EXPECT_EQ(t.At(9, 30), kWhite);
    EXPECT_EQ(t.At(51, 30), kWhite);
    EXPECT_EQ(t.At(30, 41), kWhite);
    EXPECT_EQ(t.At(10, 20), kWhite); // the box's corner
    // Left-right and top-bottom symmetric.
    for (int y = 20; y < 41; ++y)
        for (int x = 10; x < 51; ++x) {
            ASSERT_EQ(t.At(x, y), t.At(60 - x, y)) << x << "," << y;
            ASSERT_EQ(t.At(x, y), t.At(x, 60 - y)) << x << "," << y;
        }

    TestCanvas r;
    SelectPen(r.canvas, MakePen(kPenSolid, 1, kRed));
    SelectBrush(r.canvas, MakeSolidBrush(kBlue));
    DrawRectangle(r.canvas, 10, 10, 20, 15);
    EXPECT_EQ(r.Count(kRed), 2 * 10 + 2 * 3);
    EXPECT_EQ(r.Count(kBlue), 8 * 3);
    EXPECT_EQ(r.At(19, 14), kRed);
    EXPECT_EQ(r.At(20, 14), kWhite);
    SelectPen(r.canvas, NullPen());
    DrawRectangle(r.canvas, 50, 50, 60, 55);
    EXPECT_EQ(r.Count(kBlue), 8 * 3 + 50);
}

TEST(CanvasCopyTest, BitBltCopiesClippedAndOverlappingRectangles) {
    TestCanvas source(20, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            SetPixelColour(source.canvas, x, y, MakeColour(x, y, 7));
    TestCanvas dest(10, 10);
    // Source rectangle partly outside the source: only its inside arrives.
    BitBlt(dest.canvas, 2, 3, 8, 8, source.canvas, 15, -2);
    EXPECT_EQ(dest.At(2, 5), MakeColour(15, 0, 7));
    EXPECT_EQ(dest.At(6, 9), MakeColour(19, 4, 7));
    EXPECT_EQ(dest.At(7, 9), kWhite); // source column 20 does not exist
    EXPECT_EQ(dest.At(2, 4), kWhite); // source row -1 does not exist

    // Within one canvas, down and right by one: every pixel moves once.
    BitBlt(source.canvas, 1, 1, 19, 19, source.canvas, 0, 0);
    EXPECT_EQ(source.At(1, 1), MakeColour(0, 0, 7));
    EXPECT_EQ(source.At(19, 19), MakeColour(18, 18, 7));
    EXPECT_EQ(source.At(0, 5), MakeColour(0, 5, 7));
    // And back up.
    BitBlt(source.canvas, 0, 0, 19, 19, source.canvas, 1, 1);
    EXPECT_EQ(source.At(0, 0), MakeColour(0, 0, 7));
    EXPECT_EQ(source.At(18, 18), MakeColour(18, 18, 7));
    // The destination's clip holds.
    const UiRect clip{0, 0, 3, 3};
    TestCanvas clipped(10, 10);
    SetClipRect(clipped.canvas, &clip);
    BitBlt(clipped.canvas, 0, 0, 10, 10, source.canvas, 0, 0);
    EXPECT_EQ(clipped.At(2, 2), MakeColour(2, 2, 7));
    EXPECT_EQ(clipped.At(3, 3), kWhite);
}

TEST(CanvasCopyTest, CaptureTakesThePartInsideTheBufferOrNothing) {
    TestCanvas t(20, 10);
    SetPixelColour(t.canvas, 0, 0, kRed);
    std::vector<uint32_t> pixels;
    UiRect got;
    ASSERT_EQ(CaptureCanvasRect(t.canvas, -5, -5, 10, 8, &got, &pixels), 1);
    EXPECT_EQ(got.left, 0);
    EXPECT_EQ(got.top, 0);
    EXPECT_EQ(got.right, 5);
    EXPECT_EQ(got.bottom, 3);
    ASSERT_EQ(pixels.size(), 15u);
    EXPECT_EQ(PixelToColour(pixels[0]), kRed);
    EXPECT_EQ(CaptureCanvasRect(t.canvas, 20, 0, 5, 5, &got, &pixels), 0);
    EXPECT_EQ(CaptureCanvasRect(t.canvas, 0, 0, 0, 5, &got, &pixels), 0);
    EXPECT_EQ(
        CaptureCanvasRect(t.canvas, 2000000000, 2000000000, 2000000000, 2000000000, &got, &pixels),
        0);
    ASSERT_EQ(CaptureCanvasRect(t.canvas, 10, 5, 2000000000, 2000000000, &got, &pixels), 1);
    EXPECT_EQ(pixels.size(), 50u);
}

TEST(CanvasRecordingTest, ARecordingCanvasKeepsTheCallsInOrder) {
    CanvasRecording recording;
    Canvas canvas;
    AttachRecordingCanvas(canvas, &recording, 640, 480);
    SelectPen(canvas, MakePen(kPenDot, 2, kRed));
    SelectBrush(canvas, MakeSolidBrush(kBlue));
    const UiRect clip{1, 2, 3, 4};
    SetClipRect(canvas, &clip);
    MoveTo(canvas, 5, 6);
    LineTo(canvas, 7, 8);
    const CanvasPoint points[] = {{1, 1}, {4, 1}, {4, 4}, {0, 0}, {2, 0}, {2, 2}};
    const int counts[] = {3, 3};
    PolyPolygon(canvas, points, counts, 2);
    SetClipRect(canvas, nullptr);
    DrawText(canvas, 3, 4, "加工");
    std::vector<std::string> lines;
    for (const CanvasCall& call : recording.calls)
        lines.push_back(FormatCanvasCall(call));
    const std::vector<std::string> expected = {
        "selectPen 2 2 255", "selectBrush 0 16711680",
        "setClip 1 2 3 4",   "moveTo 5 6",
        "lineTo 7 8",        "polyPolygon 2 3 3 1 1 4 1 4 4 0 0 2 0 2 2",
        "setClip",           "text 3 4 \"加工\"",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(canvas.positionX, 7);

    // A pixel canvas records as well when given a recording.
    TestCanvas t(10, 10);
    CanvasRecording both;
    SetCanvasRecording(t.canvas, &both);
    SetPixelColour(t.canvas, 1, 2, kRed);
    EXPECT_EQ(t.At(1, 2), kRed);
    ASSERT_EQ(both.calls.size(), 1u);
    EXPECT_EQ(FormatCanvasCall(both.calls[0]), "setPixel 1 2 255");
}

} // namespace
