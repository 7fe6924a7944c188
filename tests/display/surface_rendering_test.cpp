// The renderers through the recording canvas and the pixels of a back
// buffer: faces and cells in painter's order in every view sector, the
// batches, the shading and colours as pixels, the mesh lines, and the
// incremental redraw after a cut against a full render.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "tests/display/display_test_support.h"

namespace {

using namespace displaytest;

class SurfaceRenderingTest : public SurfaceTest {};

using PointSet = std::set<std::pair<int, int>>;

PointSet SetOf(const std::vector<CanvasPoint>& points) {
    PointSet s;
    for (const CanvasPoint& p : points)
        s.insert({p.x, p.y});
    return s;
}

PointSet SetOf(std::initializer_list<CanvasPoint> points) {
    return SetOf(std::vector<CanvasPoint>(points));
}

// The four side faces of the stock: outward normal and corners.
struct Face {
    double nx, ny;
    PointSet corners;
};

std::vector<Face> SideFaces(double width, double depth, double floorZ, double topZ) {
    auto s = [&](double x, double y, double z) { return Screen(x, y, z); };
    return {
        {0, -1, SetOf({s(0, 0, topZ), s(width, 0, topZ), s(0, 0, floorZ), s(width, 0, floorZ)})},
        {0, 1,
         SetOf({s(0, depth, topZ), s(width, depth, topZ), s(0, depth, floorZ),
                s(width, depth, floorZ)})},
        {-1, 0, SetOf({s(0, 0, topZ), s(0, depth, topZ), s(0, 0, floorZ), s(0, depth, floorZ)})},
        {1, 0,
         SetOf({s(width, 0, topZ), s(width, depth, topZ), s(width, 0, floorZ),
                s(width, depth, floorZ)})},
    };
}

// A face is seen when its outward normal has a part towards the eye.
bool Seen(const Face& f) {
    return f.nx * gViewState.viewVector[0] + f.ny * gViewState.viewVector[1] > 1e-9;
}

const float kSectorAzimuths[] = {0, 30, 60, 90, 120, 150, 180, 210, 240, 270, 300, 330};

TEST_F(SurfaceRenderingTest, FlatBlockDrawsTopThenTheFacesItShowsInEverySector) {
    UseRecording(400, 300);
    MakeStock(11, 6, 1.0, 0.0, 4.0); // 10 x 5 x 4
    for (float azimuth : kSectorAzimuths) {
        SCOPED_TRACE(azimuth);
        LookAt(azimuth, 50);
        recording.calls.clear();
        ASSERT_EQ(DrawFlatBlock(), 1);
        const std::vector<RecordedPolygon> polygons = RecordedPolygons(recording);
        ASSERT_GE(polygons.size(), 1u);
        EXPECT_EQ(SetOf(polygons[0].points),
                  SetOf({Screen(0, 0, 4), Screen(10, 0, 4), Screen(10, 5, 4), Screen(0, 5, 4)}));
        // Then exactly the faces turned to the viewer.
        size_t seen = 0;
        for (const Face& f : SideFaces(10, 5, 0, 4)) {
            if (!Seen(f)) continue;
            ++seen;
            bool drawn = false;
            for (size_t p = 1; p < polygons.size(); ++p)
                drawn = drawn || SetOf(polygons[p].points) == f.corners;
            EXPECT_TRUE(drawn) << f.nx << "," << f.ny;
        }
        EXPECT_EQ(polygons.size(), 1 + seen);
        // The top's brush is the flat level of the work ramp.
        EXPECT_EQ(recording.calls[recording.calls.size() - 1].op, CanvasOp::setClip);
    }
}

TEST_F(SurfaceRenderingTest, SurfaceCellsFarToNearThenTheSideFacesInEverySector) {
    UseRecording(400, 300);
    MakeStock(7, 5, 1.0, 0.0, 3.0);
    gWorkpieceGrid.surfaceState = 2;
    for (float azimuth : kSectorAzimuths) {
        SCOPED_TRACE(azimuth);
        LookAt(azimuth, 50, 0);
        recording.calls.clear();
        const WorkpieceGrid& g = gWorkpieceGrid;
        DrawShadedSurface(g.nx, g.ny, g.cellCount, g.lastCol, g.lastRow);
        const std::vector<RecordedPolygon> polygons = RecordedPolygons(recording);
        const int cells = (g.nx - 1) * (g.ny - 1);
        ASSERT_GE(int(polygons.size()), cells);
        // Each top polygon is one cell; find it by its corners.
        std::vector<std::pair<int, int>> order;
        for (int p = 0; p < cells; ++p) {
            bool found = false;
            for (int j = 0; j + 1 < g.ny && !found; ++j)
                for (int i = 0; i + 1 < g.nx && !found; ++i)
                    if (SetOf(polygons[size_t(p)].points) ==
                        SetOf({Screen(i, j, 3), Screen(i + 1, j, 3), Screen(i, j + 1, 3),
                               Screen(i + 1, j + 1, 3)})) {
                        order.push_back({i, j});
                        found = true;
                    }
            ASSERT_TRUE(found) << p;
        }
        // Far to near: no cell is drawn after one nearer in both directions,
        // and the nearness along the view never falls along the walk's outer
        // axis, the axis more along the view.
        const double ex = gViewState.viewVector[0], ey = gViewState.viewVector[1];
        const bool rowsOuter = std::fabs(ey) >= std::fabs(ex);
        for (size_t a = 0; a < order.size(); ++a)
            for (size_t b = a + 1; b < order.size(); ++b) {
                const double dx = (order[b].first - order[a].first) * ex;
                const double dy = (order[b].second - order[a].second) * ey;
                ASSERT_FALSE(dx < -1e-9 && dy < -1e-9) << a << " " << b;
                ASSERT_GE((rowsOuter ? dy : dx), -1e-9) << a << " " << b;
            }
        // Then the faces turned to the viewer, after every cell.
        size_t seen = 0;
        for (const Face& f : SideFaces(6, 4, 0, 3))
            if (Seen(f)) ++seen;
        EXPECT_EQ(polygons.size(), size_t(cells) + seen);
    }
}

TEST_F(SurfaceRenderingTest, BatchesHoldOneBrushAndAtMost303Points) {
    UseRecording(640, 480);
    MakeStock(61, 61, 0.5, 0.0, 10.0);
    WorkpieceGrid& g = gWorkpieceGrid;
    for (int j = 0; j < g.ny; ++j)
        for (int i = 0; i < g.nx; ++i)
            g.heights[j * g.nx + i] = float(8.0 + 2.0 * std::sin(i * 0.37) * std::cos(j * 0.23));
    g.surfaceState = 2;
    LookAt(200, 40, 0);
    recording.calls.clear();
    DrawShadedSurface(g.nx, g.ny, g.cellCount, g.lastCol, g.lastRow);
    int batches = 0;
    for (const CanvasCall& call : recording.calls) {
        if (call.op != CanvasOp::polyPolygon) continue;
        ++batches;
        int64_t points = 0;
        for (int64_t k = 0; k < call.args[0]; ++k)
            points += call.args[1 + k];
        EXPECT_LE(points, 303);
        EXPECT_LE(call.args[0], 101);
    }
    EXPECT_GT(batches, 10);
}

// A step between a high and a low part, and colours by pen, direction and
// height, seen as the pixels of a render.
TEST_F(SurfaceRenderingTest, WallsShadeDarkerThanTopsUnderALightFromAbove) {
    UsePixels(400, 300);
    MakeStock(41, 21, 0.5, 0.0, 10.0); // 20 x 10
    WorkpieceGrid& g = gWorkpieceGrid;
    for (int j = 0; j < g.ny; ++j)
        for (int i = 20; i < g.nx; ++i)
            g.heights[j * g.nx + i] = 5.0f; // x from 10 on is 5 lower
    g.surfaceState = 2;
    LookAt(315, 45, 0);
    RenderFull();
    const CanvasPoint high = Screen(5, 5, 10), low = Screen(15, 5, 5), wall = Screen(9.75, 5, 7.5);
    const int highTop = Brightness(PixelAt(bitmap, high.x, high.y));
    const int lowTop = Brightness(PixelAt(bitmap, low.x, low.y));
    const int wallFace = Brightness(PixelAt(bitmap, wall.x, wall.y));
    EXPECT_EQ(highTop, lowTop); // both horizontal
    EXPECT_LT(wallFace, highTop);
    EXPECT_NE(PixelAt(bitmap, wall.x, wall.y),
              ColourToPixel(gColourTable.colours[kColourBackground]));
    // The top is the flat level of the work ramp.
    EXPECT_EQ(PixelAt(bitmap, high.x, high.y),
              gShadeBrushTable.brushes[kRampWork + gDisplayMesh.flatLevel].pixel);
}

TEST_F(SurfaceRenderingTest, ColourByPenByDirectionAndByHeight) {
    UsePixels(400, 300);
    MakeStock(31, 31, 1.0, 0.0, 10.0);
    WorkpieceGrid& g = gWorkpieceGrid;
    for (int j = 2; j <= 10; ++j)
        for (int i = 2; i <= 10; ++i)
            g.attributes[j * g.nx + i] = 0x14; // pen 2, up-cut class
    for (int j = 16; j <= 28; ++j)
        for (int i = 16; i <= 28; ++i)
            g.heights[j * g.nx + i] = 5.0f; // a pocket, uncut attributes
    g.surfaceState = 2;
    g.markLevel = 2;
    gIniSettings.discolorationMode = 1;
    gIniSettings.discolorationLowerLevel = 0.0f;
    gIniSettings.discolorationUpperLevel = 6.0f;
    struct {
        const char* name;
        int mode;
        double x, y, z;
        int ramp;
    } const cases[] = {
        {"pen 2", 0, 6, 6, 10, 150},
        {"up-cut", 1, 6, 6, 10, 100},
        {"height in the band", 0, 22, 22, 5, kRampWork2},
        {"plain top", 1, 20, 8, 10, kRampWork},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SwitchColourMode(c.mode);
        LookAt(315, 30, 0);
        RenderFull();
        const CanvasPoint p = Screen(c.x, c.y, c.z);
        EXPECT_EQ(PixelAt(bitmap, p.x, p.y),
                  gShadeBrushTable.brushes[c.ramp + gDisplayMesh.flatLevel].pixel);
    }
    // While the alarm sounds newly shaded cells turn red.
    gRunState.cutSoundState = 4;
    RenderFull();
    const CanvasPoint p = Screen(6, 6, 10);
    EXPECT_EQ(PixelAt(bitmap, p.x, p.y),
              gShadeBrushTable.brushes[kRampAlarm + gDisplayMesh.flatLevel].pixel);
}

// The incremental redraw after cuts of the real cutter with drawing on.
class DirtyRedrawTest : public SurfaceRenderingTest {
  protected:
    void SetUp() override {
        SurfaceRenderingTest::SetUp();
        UsePixels(320, 240);
        MakeStock(101, 81, 0.2, 0.0, 10.0); // 20 x 16 x 10
        gWorkpieceGrid.surfaceState = 2;
        LookAt(315, 40);
        RenderFull();
        UseCutterTool(1, 4.0f, 0, 2);
    }
    // The redraw rectangle of the current DirtyRect.
    static UiRect GrownDirty() {
        const DirtyRect& d = gDirtyRect;
        const int m = std::max(1, int(gWorkpieceGrid.pitch * gViewState.scale));
        const UiRect v = ViewRect();
        return {std::max(v.left, d.minX - m), std::max(v.top, d.minY - m),
                std::min(v.right, d.maxX + m), std::min(v.bottom, d.maxY + m)};
    }
    static bool Inside(const UiRect& r, int x, int y) {
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    }
};

TEST_F(DirtyRedrawTest, RepairsOnlyTheDirtyRectangleAndMatchesAFullRender) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    int changedTotal = 0;
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        const double x = 6.0 + k * 1.0;
        CutLine(Vec3{x, 8.0, 7.0}, Vec3{x + 1.0, 8.0, 7.0}, 1.0); // one position
        ASSERT_LE(gDirtyRect.minX, gDirtyRect.maxX);
        const UiRect r = GrownDirty();
        const std::vector<uint32_t> before = Pixels(bitmap);
        RedrawDirtyRect(&gViewFrame.backCanvas, 0);
        for (int y = 0; y < bitmap.height; ++y)
            for (int xx = 0; xx < bitmap.width; ++xx) {
                const size_t i = size_t(y) * size_t(bitmap.width) + size_t(xx);
                if (before[i] == bitmap.pixels[i]) continue;
                ++changedTotal;
                ASSERT_TRUE(Inside(r, xx, y)) << xx << "," << y;
            }
        // A full render of the same grid has the same pixels inside it.
        const std::vector<uint32_t> repaired = Pixels(bitmap);
        RenderFull();
        for (int y = r.top; y < r.bottom; ++y)
            for (int xx = r.left; xx < r.right; ++xx) {
                const size_t i = size_t(y) * size_t(bitmap.width) + size_t(xx);
                ASSERT_EQ(repaired[i], bitmap.pixels[i]) << xx << "," << y;
            }
        bitmap.pixels = repaired;
    }
    EXPECT_GT(changedTotal, 50); // the cut shows
    EXPECT_LT(g.heights[40 * g.nx + 50], 10.0f);
}

TEST_F(DirtyRedrawTest, RepairMatchesAFullRenderFromEveryDirection) {
    const struct {
        float azimuth, elevation;
        int perspective;
    } views[] = {{315, 40, 0}, {60, 30, 0}, {200, 50, 0}, {250, 20, 0},
                 {30, 45, 1},  {90, 45, 1}, {0, 0, 0},    {120, 90, 0}};
    double x = 3.0;
    for (const auto& v : views) {
        SCOPED_TRACE(testing::Message() << v.azimuth << "/" << v.elevation << "/" << v.perspective);
        LookAt(v.azimuth, v.elevation);
        gViewState.perspective = v.perspective;
        RenderFull();
        CutLine(Vec3{x, 6.0, 7.5}, Vec3{x, 10.0, 7.5}, 0.5, 2);
        x += 1.8;
        const UiRect r = GrownDirty();
        ASSERT_LT(r.left, r.right);
        RedrawDirtyRect(&gViewFrame.backCanvas, 0);
        const std::vector<uint32_t> repaired = Pixels(bitmap);
        RenderFull();
        int differing = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int xx = r.left; xx < r.right; ++xx) {
                const size_t i = size_t(y) * size_t(bitmap.width) + size_t(xx);
                differing += repaired[i] != bitmap.pixels[i];
            }
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(DirtyRedrawTest, EachRunModeRedrawsItsWay) {
    const std::vector<uint32_t> start = Pixels(bitmap);
    // Mode 2: one rectangle for the whole move, one repair after it.
    CutLine(Vec3{5.0, 11.0, 7.0}, Vec3{12.0, 11.0, 7.0}, 0.5, 2);
    const UiRect r = GrownDirty();
    ASSERT_LT(r.left, r.right);
    EXPECT_GT(r.right - r.left, int(6.0 * gViewState.scale)); // the whole move
    RedrawDirtyRect(&gViewFrame.backCanvas, 0);
    const std::vector<uint32_t> repaired = Pixels(bitmap);
    EXPECT_NE(repaired, start);
    RenderFull();
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const size_t i = size_t(y) * size_t(bitmap.width) + size_t(x);
            ASSERT_EQ(repaired[i], bitmap.pixels[i]) << x << "," << y;
        }

    // Mode 3: the cutter leaves the screen points and the rectangle alone;
    // the end's projection and full render show the cut.
    gDirtyRect = DirtyRect{};
    const WorkpieceGrid& g = gWorkpieceGrid;
    const std::vector<int16_t> points(gGridScreenPoints.points,
                                      gGridScreenPoints.points + 2 * g.cellCount);
    const std::vector<uint32_t> before = Pixels(bitmap);
    CutLine(Vec3{5.0, 4.0, 7.0}, Vec3{12.0, 4.0, 7.0}, 0.5, 3);
    EXPECT_EQ(gDirtyRect.maxX, DirtyRect{}.maxX);
    EXPECT_TRUE(std::equal(points.begin(), points.end(), gGridScreenPoints.points));
    RedrawDirtyRect(&gViewFrame.backCanvas, 0);
    EXPECT_EQ(Pixels(bitmap), before);
    RenderFull();
    EXPECT_NE(Pixels(bitmap), before);
}

TEST_F(DirtyRedrawTest, ACutThroughTheFrontEdgeKeepsTheSideFace) {
    // At azimuth 315 the Y = 0 face is in front: a cut across the edge
    // changes its outline, which the repair takes from the moved points.
    CutLine(Vec3{9.0, 0.5, 7.0}, Vec3{10.0, 0.5, 7.0}, 1.0);
    const UiRect r = GrownDirty();
    RedrawDirtyRect(&gViewFrame.backCanvas, 0);
    const std::vector<uint32_t> repaired = Pixels(bitmap);
    RenderFull();
    int differing = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const size_t i = size_t(y) * size_t(bitmap.width) + size_t(x);
            differing += repaired[i] != bitmap.pixels[i];
        }
    EXPECT_EQ(differing, 0);
    // The face shows below the notch, in the work ramp at its level.
    const float n[3] = {0.0f, -1.0f, 0.0f};
    int level = 0;
    ComputeLightLevel(n, &level);
    const CanvasPoint belowNotch = Screen(9.5, 0.0, 3.0);
    EXPECT_EQ(repaired[size_t(belowNotch.y) * size_t(bitmap.width) + size_t(belowNotch.x)],
              gShadeBrushTable.brushes[kRampWork + level].pixel);
}

TEST_F(DirtyRedrawTest, TheToolRedrawOrTheWindowGetsTheArea) {
    MemoryBitmap window;
    ASSERT_EQ(CreateMemoryBitmap(window, 320, 240), 1);
    Canvas windowCanvas;
    AttachCanvas(windowCanvas, window);
    gViewFrame.windowCanvas = &windowCanvas;

    CutLine(Vec3{8.0, 8.0, 7.0}, Vec3{9.0, 8.0, 7.0}, 1.0);
    const DirtyRect d = gDirtyRect;
    const int m2 = int(gWorkpieceGrid.pitch * gViewState.scale + 0.5);

    // Tool shown: the window is left alone, the tool's box takes the area.
    gToolScreenRect = ToolScreenRect{100, 100, 90, 90};
    RedrawDirtyRect(&gViewFrame.backCanvas, 1);
    EXPECT_TRUE(std::all_of(window.pixels.begin(), window.pixels.end(),
                            [&](uint32_t p) { return p == window.pixels[0]; }));
    EXPECT_EQ(gToolScreenRect.minX, std::min(90, d.minX - m2));
    EXPECT_EQ(gToolScreenRect.maxX, std::max(100, d.maxX + m2));
    EXPECT_EQ(gToolScreenRect.minY, std::min(90, d.minY - m2));
    EXPECT_EQ(gToolScreenRect.maxY, std::max(100, d.maxY + m2));

    // No tool: the area is copied to the window, nothing else.
    RedrawDirtyRect(&gViewFrame.backCanvas, 0);
    const UiRect area{d.minX - m2, d.minY - m2, d.maxX + m2, d.maxY + m2};
    int copied = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const size_t i = size_t(y) * 320 + size_t(x);
            const bool in = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
            if (in) {
                ASSERT_EQ(window.pixels[i], bitmap.pixels[i]);
                ++copied;
            } else {
                ASSERT_EQ(window.pixels[i], 0u);
            }
        }
    EXPECT_GT(copied, 0);
    gViewFrame.windowCanvas = nullptr;
}

TEST_F(DirtyRedrawTest, AnEmptyRectangleDrawsAndCopiesNothing) {
    CanvasRecording calls;
    SetCanvasRecording(gViewFrame.backCanvas, &calls);
    gDirtyRect = DirtyRect{};
    RedrawDirtyRect(&gViewFrame.backCanvas, 0);
    EXPECT_TRUE(calls.calls.empty());
    SetCanvasRecording(gViewFrame.backCanvas, nullptr);
}

TEST_F(DirtyRedrawTest, MeshModeRendersLinesButRepairsShaded) {
    CanvasRecording calls;
    SetCanvasRecording(gViewFrame.backCanvas, &calls);
    gIniSettings.meshMode = 1;
    RenderFull();
    int lines = 0, polygons = 0;
    for (const CanvasCall& c : calls.calls) {
        lines += c.op == CanvasOp::polyline;
        polygons += c.op == CanvasOp::polygon || c.op == CanvasOp::polyPolygon;
    }
    EXPECT_GT(lines, 10);
    EXPECT_EQ(polygons, 0);
    calls.calls.clear();
    CutLine(Vec3{8.0, 8.0, 7.0}, Vec3{9.0, 8.0, 7.0}, 1.0);
    RedrawDirtyRect(&gViewFrame.backCanvas, 0);
    polygons = 0;
    for (const CanvasCall& c : calls.calls)
        polygons += c.op == CanvasOp::polygon;
    EXPECT_GT(polygons, 0);
    SetCanvasRecording(gViewFrame.backCanvas, nullptr);
}

} // namespace
