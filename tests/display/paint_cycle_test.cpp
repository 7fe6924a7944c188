// The paint cycle and the overlays on recording canvases: what a paint
// renders and copies by the redraw flags and the run, the axis triad, and
// the path of the current move by its kind, NURBS curves among them.
#include <string>
#include <vector>

#include "display/status_panes.h"
#include "display/tool_drawing.h"
#include "geometry/vector_helpers.h"
#include "nc/coordinate_transforms.h"
#include "nc/nc_records.h"
#include "nc/nurbs_moves.h"
#include "platform/sound.h"
#include "tests/display/display_test_support.h"
#include "workpiece/workpiece_grid.h"

namespace {

using namespace displaytest;

// Sets the global view, run and move state by hand, calls PaintView or a drawing function, and
// judges the result by the canvas calls left behind. Two recordings keep the stages apart:
// `recording` receives the rendered surface, `painted` what goes to the window, so a paint that
// copies without rendering can be told from one that does both. The tests of single moves go round
// PaintView and attach `painted` to `bracket` as the window's canvas. A paint that draws uses up
// its redraw flags, so they are set again before each one. ComputeCirclePoint is tested by itself,
// on plain arrays.
class PaintCycleTest : public SurfaceTest {
  protected:
    // The window gets the same 640 x 480 as the recording canvas, so the tests can expect a fill
    // from 0 to 640. A failed window creation ends SetUp with a fatal failure, and the test body
    // is then not run.
    void SetUp() override {
        SurfaceTest::SetUp();
        LayOutStatusPanes();
        window = CreateWindowRecord("PaintCycleTest", "", DefaultWindowProc);
        ASSERT_NE(window, kNoWindow);
        SetWindowPosition(window, kNoWindow, 0, 0, 640, 480, 0);
        UseRecording(640, 480);
        SetCanvasRecording(gViewFrame.windowSurfaceCanvas, &painted);
    }
    // windowCanvas may still point at `bracket`, a member that dies with the fixture, so it is
    // cleared here too in case a failed assertion left the test early. The move and the NURBS data
    // are global and would otherwise reach the next test.
    void TearDown() override {
        DestroyWindowRecord(window);
        gViewFrame.windowCanvas = nullptr;
        gCurrentMove = CurrentMove{};
        ResetNurbsMoves();
        SurfaceTest::TearDown();
    }
    int Count(const CanvasRecording& r, CanvasOp op) const {
        int n = 0;
        for (const CanvasCall& c : r.calls)
            n += c.op == op;
        return n;
    }
    // Tells that a pen of this colour was selected, not that a line was drawn with it; SegmentsIn
    // answers the second question.
    bool PenSelected(const CanvasRecording& r, uint32_t colour) const {
        for (const CanvasCall& c : r.calls)
            if (c.op == CanvasOp::selectPen && uint32_t(c.args[2]) == colour) return true;
        return false;
    }
    // 2-point polylines drawn after the pen of the colour was selected.
    std::vector<std::vector<int64_t>> SegmentsIn(uint32_t colour) const {
        // A polyline belongs to the pen selected last before it, so `on` is set afresh at each
        // selectPen. An entry is the flat list x0, y0, x1, y1, in drawing order.
        std::vector<std::vector<int64_t>> out;
        bool on = false;
        for (const CanvasCall& c : painted.calls) {
            if (c.op == CanvasOp::selectPen) on = uint32_t(c.args[2]) == colour;
            if (on && c.op == CanvasOp::polyline) out.push_back(c.args);
        }
        return out;
    }
    // A stock seen from the side, and a recording canvas as the window's
    // canvas of a drawing bracket.
    void DrawOnARecordedWindow() {
        MakeStock(41, 31, 1.0, 0.0, 10.0);
        LookAt(315, 45);
        AttachRecordingCanvas(bracket, &painted, 640, 480);
        gViewFrame.windowCanvas = &bracket;
    }
    WindowHandle window = kNoWindow;
    CanvasRecording painted;
    Canvas bracket;
};

TEST_F(PaintCycleTest, WithoutAWorkpieceAPaintFillsTheViewAndDrawsOnlyTheTriad) {
    gViewRedrawFlags.fullRender = 1;
    ASSERT_EQ(PaintView(window), 1);
    bool filled = false;
    for (const CanvasCall& c : painted.calls)
        if (c.op == CanvasOp::fillRect && c.args[0] == 0 && c.args[2] == 640 &&
            c.args[4] == int64_t(gColourTable.colours[kColourBackground]))
            filled = true;
    EXPECT_TRUE(filled);
    EXPECT_TRUE(PenSelected(painted, 0x0000FF)); // the triad's red
    EXPECT_FALSE(PenSelected(painted, gColourTable.colours[kColourToolSide]));
    EXPECT_EQ(Count(recording, CanvasOp::polyPolygon), 0); // nothing rendered
    // The request counts as served even with no surface to render, so it does not stay pending.
    EXPECT_EQ(gViewRedrawFlags.fullRender, 0);
}

TEST_F(PaintCycleTest, WithDrawingOffAPaintDrawsNothingAndOnlyTheFirstPaintSounds) {
    gIniSettings.sound = 1;
    ClearSoundCalls();
    gRunState.noDisplay = 1;
    gViewRedrawFlags.fullRender = 1;
    InvalidateWindowRect(window, nullptr, 1);
    ASSERT_EQ(PaintView(window), 1);
    EXPECT_TRUE(painted.calls.empty());
    // The skipped render stays requested for the time drawing is on again, while the window is
    // still marked valid so that it does not keep asking for a paint.
    EXPECT_EQ(gViewRedrawFlags.fullRender, 1);
    EXPECT_EQ(IsWindowInvalid(window), 0);
    gRunState.noDisplay = 0;
    PaintView(window);
    // Counted after both paints: together they leave a single sound call.
    ASSERT_EQ(SoundCalls().size(), 1u);
    EXPECT_EQ(SoundCalls()[0].name, "toolchg");
    EXPECT_EQ(SoundCalls()[0].how, kSoundToEnd);
    gIniSettings.sound = 0;
}

TEST_F(PaintCycleTest, TheRedrawFlagsAndARunDecideWhatAPaintDraws) {
    MakeStock(41, 31, 1.0, 0.0, 10.0);
    LookAt(315, 45);
    // A render takes place for fullRender or for a run that is not paused; the panes are drawn
    // unless viewOnly is set without statusForced. In the row 0 1 0 1 0 the run renders although
    // fullRender is 0, and viewOnly keeps the panes out.
    const struct {
        int fullRender, viewOnly, statusForced, runMode, runPaused;
        bool rendered, panes;
    } cases[] = {
        {1, 0, 0, 0, 0, true, true},  {0, 0, 0, 0, 0, false, true}, {0, 1, 0, 0, 0, false, false},
        {0, 1, 1, 0, 0, false, true}, {0, 1, 0, 1, 0, true, false}, {0, 0, 0, 1, 1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.fullRender << c.viewOnly << c.statusForced << c.runMode << c.runPaused);
        // Calls pile up in a recording, so without clearing, a row would count those of the row
        // before.
        recording.calls.clear();
        painted.calls.clear();
        gViewRedrawFlags.fullRender = c.fullRender;
        gViewRedrawFlags.viewOnly = c.viewOnly;
        gViewRedrawFlags.statusForced = c.statusForced;
        gRunState.runMode = c.runMode;
        gRunState.runPaused = c.runPaused;
        PaintView(window);
        EXPECT_EQ(Count(recording, CanvasOp::polyPolygon) + Count(recording, CanvasOp::polygon) > 0,
                  c.rendered);
        EXPECT_EQ(Count(painted, CanvasOp::tabAlignedText) > 0, c.panes);
        // Expected in each row, also where nothing was rendered: the image already in the buffer
        // is copied again.
        EXPECT_EQ(Count(painted, CanvasOp::bitBlt) > 0, true); // the view is copied
        EXPECT_EQ(gViewRedrawFlags.viewOnly + gViewRedrawFlags.statusForced, 0);
    }
    gRunState.runMode = 0;
    gRunState.runPaused = 0;
}

TEST_F(PaintCycleTest, AFullRenderDrawsTheDifferenceOfTheShownKindOnlyWhenAlwaysShown) {
    MakeStock(41, 31, 1.0, 0.0, 10.0);
    LookAt(315, 45);
    // The reference 1 below the top on the left half, 1 above it on the right.
    WorkpieceGrid& g = gWorkpieceGrid;
    ASSERT_EQ(AllocReferenceHeights(), 1);
    // With nx 41, columns 0 to 19 get 9 and columns 20 to 40 get 11, against a top of 10. Both
    // signs are present, so a pen that is not selected was held back by the settings and not by a
    // lack of differences.
    for (int j = 0; j < g.ny; ++j)
        for (int i = 0; i < g.nx; ++i)
            g.referenceHeights[int64_t(j) * g.nx + i] = i < g.nx / 2 ? 9.0f : 11.0f;
    const uint32_t plus = gGdiResources.plusPen.colour, minus = gGdiResources.minusPen.colour;
    const struct {
        int differenceMode, kind;
        bool plus, minus;
    } cases[] = {
        {1, 0, false, false}, {1, 1, true, true},   {1, 2, true, false},
        {1, 3, false, true},  {0, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.differenceMode << c.kind);
        recording.calls.clear();
        gIniSettings.differenceMode = c.differenceMode;
        gDifferenceDisplayKind = c.kind;
        // The paint before has cleared the flag, and without a full render the differences would
        // not be drawn anew.
        gViewRedrawFlags.fullRender = 1;
        PaintView(window);
        EXPECT_EQ(PenSelected(recording, plus), c.plus);
        EXPECT_EQ(PenSelected(recording, minus), c.minus);
    }
    gDifferenceDisplayKind = 0;
    gIniSettings.differenceMode = 0;
}

TEST_F(PaintCycleTest, InThePlanViewTheZArrowHasNoLetter) {
    gViewState.azimuthInput = 0.0f;
    gViewState.elevationInput = 0.0f;
    SetViewAngles();
    Canvas dc;
    AttachRecordingCanvas(dc, &painted, 640, 480);
    DrawAxisTriad(&dc);
    // Screen y grows downwards, so the origin is (40, 440), 40 pixels up from the bottom left
    // corner.
    const CanvasPoint o{40, 480 - 40};
    // Arrows X, Y (and Z of no length), the strokes of X and Y only.
    const std::vector<std::vector<int64_t>> strokes = SegmentsIn(0x0000FF);
    // Three arrows and two strokes for each of two letters, in the order X arrow, X letter, Y
    // arrow, Y letter, Z arrow; hence the indices 0, 1, 3 and 6 below.
    ASSERT_EQ(strokes.size(), 3u + 2u + 2u);
    EXPECT_EQ(strokes[0], (std::vector<int64_t>{o.x, o.y, o.x + 30, o.y}));
    // X's letter centre stands 6 pixels beyond its tip.
    EXPECT_EQ(strokes[1], (std::vector<int64_t>{o.x + 36 - 3, o.y - 3, o.x + 36 + 4, o.y + 4}));
    EXPECT_EQ(strokes[3], (std::vector<int64_t>{o.x, o.y, o.x, o.y - 30}));
    // Z points at the viewer: its arrow is still issued, but starts and ends at the origin.
    EXPECT_EQ(strokes[6], (std::vector<int64_t>{o.x, o.y, o.x, o.y}));
}

TEST_F(PaintCycleTest, TheCurrentMoveIsDrawnByItsKind) {
    DrawOnARecordedWindow();
    gIniSettings.movePitch = 1.0;
    gIniSettings.constructionPoint = 1;
    const GdiResources& r = gGdiResources;
    // The colours differ so that SegmentsIn can tell by colour which of the three pens drew a
    // segment.
    const CanvasPen solid = MakePen(kPenSolid, 1, 0x112233), dotted = MakePen(kPenDot, 1, 0x445566),
                    dashDotted = MakePen(kPenDashDot, 1, 0x778899);
    CurrentMove& m = gCurrentMove;
    const uint32_t construction = r.constructionPen.colour;

    // An arc of 2 mm (radius 2, a sixth of a turn... 1 radian) at a pitch of 1 mm: 3 chords.
    m = CurrentMove{};
    m.motion = kMoveArcCcw;
    // The fields must agree with each other: from (12, 10) about (10, 10) the radius is 2, and 2
    // times the sweep of 1 radian is the arc length 2.
    m.transformedStart = {12.0, 10.0, 5.0};
    m.transformedCentre = {10.0, 10.0, 5.0};
    m.transformedEnd = {10.0 + 2.0 * std::cos(1.0), 10.0 + 2.0 * std::sin(1.0), 5.0};
    m.startRadius = m.endRadius = 2.0;
    m.startUnit = {1.0, 0.0, 0.0};
    m.sweep = 1.0;
    m.arcLength = 2.0;
    m.planeAxis1 = 0, m.planeAxis2 = 1, m.toolAxis = 2;
    DrawCurrentMove(solid, dotted, dashDotted);
    std::vector<std::vector<int64_t>> chords = SegmentsIn(solid.colour);
    ASSERT_EQ(chords.size(), 3u);
    // The last chord has to finish on the pixel of the given end point, so that stepping along the
    // arc leaves no gap there.
    const CanvasPoint end = Screen(m.transformedEnd[0], m.transformedEnd[1], 5.0);
    EXPECT_EQ(chords.back()[2], end.x);
    EXPECT_EQ(chords.back()[3], end.y);
    EXPECT_EQ(SegmentsIn(construction).size(), 1u);

    // A rapid move: dotted; not drawn and not marked when the run began with Shift.
    for (int shift : {0, 1}) {
        painted.calls.clear();
        gRunState.shiftAtRunStart = shift;
        // The other fields keep the arc's values, so the rapid has the same start and end but is
        // one straight segment.
        m.motion = kMoveRapid;
        DrawCurrentMove(solid, dotted, dashDotted);
        EXPECT_EQ(SegmentsIn(dotted.colour).size(), shift ? 0u : 1u);
        EXPECT_EQ(SegmentsIn(construction).size(), shift ? 0u : 1u);
    }
    // A line at the rapid feed: dash-dotted.
    painted.calls.clear();
    // The loop leaves this at 1, so it is put back before the line is drawn.
    gRunState.shiftAtRunStart = 0;
    m.motion = kMoveLine;
    // The feed, not the motion, selects the dash-dotted pen here; a feed exactly equal to the
    // rapid one already counts.
    m.feed = gIniSettings.rapidFeedrate;
    DrawCurrentMove(solid, dotted, dashDotted);
    EXPECT_EQ(SegmentsIn(dashDotted.colour).size(), 1u);
    gViewFrame.windowCanvas = nullptr;
}

TEST_F(PaintCycleTest, ANurbsMoveDrawsAPolylineThroughItsCurvePoints) {
    DrawOnARecordedWindow();
    gIniSettings.movePitch = 2.0;
    // One cubic Bezier segment: knots 0 0 0 0 1 1 1 1.
    ASSERT_EQ(AllocNurbsBuffers(), 1);
    NurbsBuffers& b = gNurbsBuffers;
    const double px[4] = {5, 10, 20, 30}, py[4] = {5, 25, 25, 5};
    for (int i = 0; i < 4; ++i) {
        b.x[size_t(i)] = px[i], b.y[size_t(i)] = py[i], b.z[size_t(i)] = 8.0;
        b.weights[size_t(i)] = 1.0;
        // Four equal knots at each end, as many as the order, make the curve start and end on its
        // outer control points. The knot count is points plus order, 4 + 4 = 8.
        b.knots[size_t(i)] = 0.0, b.knots[size_t(i + 4)] = 1.0;
    }
    b.order = 4, b.pointCount = 4, b.knotCount = 8;
    gCurrentMove.motion = kMoveNurbs;
    const CanvasPen solid = MakePen(kPenSolid, 1, 0x224466);
    // One pen for all three styles keeps the test independent of which one a NURBS move is drawn
    // with.
    DrawCurrentMove(solid, solid, solid);

    // The curve's points as the stepping gives them, each projected.
    std::vector<CanvasPoint> expected;
    SlotTriple point{};
    ASSERT_EQ(NurbsStartPoint(point), 1);
    expected.push_back(Screen(point[0], point[1], point[2]));
    // The start point comes from its own call; the cursor then delivers the points after it until
    // it returns zero. Being local, it walks the curve anew after the drawing.
    NurbsStepCursor cursor;
    StartNurbsSteps(cursor);
    while (NextNurbsStepPoint(cursor, point))
        expected.push_back(Screen(point[0], point[1], point[2]));
    // Without this check a curve that gave just its start point would pass: no chords drawn, none
    // expected, and the loop below never entered.
    ASSERT_GE(expected.size(), 10u); // about 40 mm long at a pitch of 2
    const std::vector<std::vector<int64_t>> drawn = SegmentsIn(solid.colour);
    ASSERT_EQ(drawn.size(), expected.size() - 1);
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i], (std::vector<int64_t>{expected[i].x, expected[i].y, expected[i + 1].x,
                                                  expected[i + 1].y}))
            << "chord " << i;
    }
    EXPECT_EQ(expected.front().x, Screen(5, 5, 8).x); // starts at the first control point
    gViewFrame.windowCanvas = nullptr;
}

TEST(ComputeCirclePointTest, AHelixPointAtTheRadiusOrNothingForNoDirection) {
    const double centre[3] = {1, 2, 3}, u[3] = {2, 0, 0}, v[3] = {0, 2, 0}, axis[3] = {0, 0, 1};
    double point[3] = {9, 9, 9};
    // The direction is 0 times u plus 1 times v, (0, 2, 0), stretched from length 2 to the radius
    // 5. Added to the centre it gives (1, 7, 3), and the 0.5 along the axis lifts z to 3.5.
    ComputeCirclePoint(centre, u, v, axis, 5.0, 0.0, 1.0, 0.5, point);
    EXPECT_DOUBLE_EQ(point[0], 1.0);
    EXPECT_DOUBLE_EQ(point[1], 7.0); // the direction is scaled to the radius
    EXPECT_DOUBLE_EQ(point[2], 3.5);
    const double none[3] = {0, 0, 0};
    double kept[3] = {9, 9, 9};
    // Zero vectors give a direction of no length, which cannot be scaled to the radius. The output
    // keeps its 9s, and even the 0.5 along the axis is not applied, so a caller must have a usable
    // value there beforehand.
    ComputeCirclePoint(centre, none, none, axis, 5.0, 1.0, 0.0, 0.5, kept);
    EXPECT_EQ(kept[0], 9.0);
    EXPECT_EQ(kept[2], 9.0);
}

} // namespace
