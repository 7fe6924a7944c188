// The tool's drawing outline and its wire frame: the profile of each tool
// kind against its records and envelope, the screen box against the pixels
// drawn, and the tool in a paint of the view after a cut.
#include <cstring>
#include <string>

#include "display/status_panes.h"
#include "display/tool_drawing.h"
#include "tests/display/display_test_support.h"

namespace {

using namespace displaytest;

class ToolDrawingTest : public SurfaceTest {
  protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        MakeStock(101, 101, 1.0, 0.0, 20.0);
    }
    void TearDown() override {
        gViewFrame.windowCanvas = nullptr;
        SurfaceTest::TearDown();
    }
    // The front view (azimuth 0, elevation 90) at 4 pixels a millimetre about
    // the grid origin: screen x follows X, screen y falls with Z.
    static void LookFromFront() {
        gViewState.azimuthInput = 0.0f;
        gViewState.elevationInput = 90.0f;
        gViewState.perspective = 0;
        SetViewAngles();
        gViewState.scale = 4.0;
        gViewState.centre[0] = gViewState.centre[1] = gViewState.centre[2] = 0.0;
    }
};

// Tool records as the tool-file reader leaves them.
struct ToolCase {
    const char* name;
    int type;
    float diameter, cornerRadius, taperAngle, fluteLength;
    int lengthKind;
    float length[6];
    int arbor;      // 1: an ARBOR of diameters 30 and 40, 20 and 15 long
    int attachment; // 1: a square attachment 60 wide and 10 high
    double widest;  // expected half-width on screen (mm)
    double top;     // expected height of the top above the tip (mm)
};

void DefineTool(const ToolCase& c) {
    ToolRecord& t = gToolTable.tools[3];
    t = ToolRecord{};
    t.defined = 1;
    t.type = c.type;
    t.diameter = c.diameter;
    t.cornerRadius = c.cornerRadius;
    t.taperAngle = c.taperAngle;
    t.fluteLength = c.fluteLength;
    if (c.type == kToolGeneral) t.cornerOffset = c.diameter / 2.0f; // a DRILL line
    DeriveToolShape(&t);
    gToolTable.lengths[3].kind = c.lengthKind;
    std::memcpy(gToolTable.lengths[3].values, c.length, sizeof c.length);
    ArborRecord& a = gToolTable.arbors[3];
    a = ArborRecord{};
    if (c.arbor) {
        a.defined = 1;
        a.count = 2;
        a.diameters[0] = 30.0f, a.diameters[1] = 40.0f;
        a.lengths[0] = 20.0f, a.lengths[1] = 15.0f;
    }
    MachineSettings& m = gMachineSettings;
    m.attachmentCount = c.attachment;
    m.mountedAttachment = c.attachment;
    m.attachmentNumbers[0] = 1;
    m.attachments[1] = AttachmentRecord{};
    if (c.attachment) {
        m.attachments[1].defined = 1;
        m.attachments[1].stepCount = 1;
        m.attachments[1].stepWidths[0] = 60.0f;
        m.attachments[1].stepLengths[0] = 10.0f;
    }
    gToolTable.pen[3] = 1;
    ASSERT_EQ(ActivateTool(3, 1, 0.0), 1);
}

const ToolCase kToolCases[] = {
    {"ball D6", kToolBall, 6.0f, 0.0f, 0.0f, 20.0f, 1, {50}, 0, 0, 3.0, 50.0},
    {"bull nose D12 R2", kToolBullNose, 12.0f, 2.0f, 0.0f, 35.0f, 1, {70}, 0, 0, 6.0, 70.0},
    {"drill D8", kToolGeneral, 8.0f, 0.0f, 118.0f, 40.0f, 1, {80}, 0, 0, 4.0, 80.0},
    // Holder from 25 up 10 to diameter 20, the arbor from 50, the attachment on top.
    {"flat D10 with holder, arbor and attachment",
     kToolFlat,
     10.0f,
     0.0f,
     0.0f,
     30.0f,
     2,
     {50, 25, 10, 0, 0, 20},
     1,
     1,
     30.0,
     50.0 + 20.0 + 15.0 + 10.0},
};

TEST_F(ToolDrawingTest, ProjectedExtremesMatchTheToolRecords) {
    const Vec3 at{40.0, 30.0, 5.0};
    for (const ToolCase& c : kToolCases) {
        SCOPED_TRACE(c.name);
        DefineTool(c);
        LookFromFront();
        const double position[3] = {at.x, at.y, at.z};
        ProjectToolOutline(position);
        ComputeToolScreenRect();
        const ToolScreenRect r = gToolScreenRect;
        EXPECT_EQ(r.minX, Screen(at.x - c.widest, at.y, at.z).x);
        EXPECT_EQ(r.maxX, Screen(at.x + c.widest, at.y, at.z).x);
        EXPECT_EQ(r.maxY, Screen(at.x, at.y, at.z).y);         // the tip
        EXPECT_EQ(r.minY, Screen(at.x, at.y, at.z + c.top).y); // the top

        // The tip and corner points lie on the envelope the cutter uses.
        const ToolOutline& o = gToolOutline;
        const ToolEnvelope& e = gToolEnvelope;
        ASSERT_GE(o.cuttingPointCount, 2);
        EXPECT_EQ(o.profileHeight[0], 0.0);
        for (int p = 0; p + 1 < o.cuttingPointCount; ++p) {
            const double radius = o.profileRadius[size_t(p)];
            EXPECT_NEAR(o.profileHeight[size_t(p)],
                        ToolEnvelopeHeight(0.0, e.cornerCentreHeight, radius, radius * radius),
                        1e-5)
                << "profile point " << p;
        }
        // The outer ring of the cutting part has the cutter's radius.
        EXPECT_NEAR(o.profileRadius[size_t(o.cuttingPointCount - 1)], c.diameter / 2.0, 1e-9);
    }
}

TEST_F(ToolDrawingTest, ProfileStepsFollowThePitchAndTheToolKind) {
    // A ball of diameter 10: 5 corner segments on pitch 1; a bare flat mill
    // ends at 6 radii; a vertical mill draws no lines from its centre.
    DefineTool({"ball D10", kToolBall, 10.0f, 0.0f, 0.0f, 20.0f, 1, {50}, 0, 0, 5.0, 50.0});
    EXPECT_EQ(gToolOutline.cuttingPointCount, 1 + 5 + 1); // centre, corner, flute top
    DefineTool({"flat D8", kToolFlat, 8.0f, 0.0f, 0.0f, 20.0f, 0, {}, 0, 0, 4.0, 24.0});
    const ToolOutline& o = gToolOutline;
    EXPECT_EQ(o.profileHeight[size_t(o.profilePointCount - 1)], 24.0);
    EXPECT_EQ(o.toolPointCount, o.profilePointCount);

    ToolRecord& t = gToolTable.tools[3];
    t.type = kToolVertical;
    t.tipWidth = 1.0f;
    ASSERT_EQ(ActivateTool(3, 1, 0.0), 1);
    LookFromFront();
    const double position[3] = {50.0, 50.0, 10.0};
    ProjectToolOutline(position);
    AttachRecordingCanvas(gViewFrame.backCanvas, &recording, 800, 600);
    SetView(800, 600);
    DrawToolWireframe(&gViewFrame.backCanvas);
    const CanvasPoint centre = Screen(50.0, 50.0, 10.0);
    for (const CanvasCall& call : recording.calls) {
        if (call.op != CanvasOp::moveTo) continue;
        EXPECT_FALSE(call.args[0] == centre.x && call.args[1] == centre.y)
            << "a line starts at the centre";
    }
}

TEST_F(ToolDrawingTest, TheScreenBoxCoversEveryPixelTheWireFrameDraws) {
    const struct {
        float azimuth, elevation;
        int toolCase;
    } views[] = {{315, 45, 0}, {30, 60, 3}, {0, 0, 3}, {0, 0, 1}, {200, 10, 2}};
    for (const auto& v : views) {
        SCOPED_TRACE(std::string(kToolCases[v.toolCase].name) + " at " + std::to_string(v.azimuth) +
                     "/" + std::to_string(v.elevation));
        DefineTool(kToolCases[v.toolCase]);
        MemoryBitmap pixels;
        ASSERT_EQ(CreateMemoryBitmap(pixels, 600, 500), 1);
        constexpr uint32_t kUntouched = 0xFF123456u;
        FillBitmapRect(pixels, UiRect{0, 0, 600, 500}, kUntouched);
        Canvas canvas;
        AttachCanvas(canvas, pixels);
        SetView(600, 500);
        LookAt(v.azimuth, v.elevation);
        const double position[3] = {50.0, 50.0, 22.0};
        ProjectToolOutline(position);
        DrawToolWireframe(&canvas);
        const ToolScreenRect r = gToolScreenRect;
        int drawn = 0;
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x) {
                if (PixelAt(pixels, x, y) == kUntouched) continue;
                ++drawn;
                ASSERT_TRUE(x >= r.minX && x <= r.maxX && y >= r.minY && y <= r.maxY)
                    << "pixel " << x << "," << y << " outside " << r.minX << ".." << r.maxX << " x "
                    << r.minY << ".." << r.maxY;
            }
        EXPECT_GT(drawn, 50);
    }
}

TEST_F(ToolDrawingTest, APaintAfterACutDrawsTheToolWhereTheCutterStands) {
    UsePixels(800, 600);
    const WindowHandle window = CreateWindowRecord("ToolPaintTest", "", DefaultWindowProc);
    ASSERT_NE(window, kNoWindow);
    SetWindowPosition(window, kNoWindow, 0, 0, 800, 600, 0);
    LookAt(315, 45);
    UseCutterTool(1, 6.0f, 1, 2);
    CutLine(Vec3{20.0, 20.0, 18.0}, Vec3{60.0, 50.0, 18.0}, 0.5);
    const ActiveTool toolBefore = gActiveTool;
    const ToolEnvelope envelopeBefore = gToolEnvelope;

    gViewRedrawFlags.fullRender = 1;
    CanvasRecording painted;
    SetCanvasRecording(gViewFrame.windowSurfaceCanvas, &painted);
    ASSERT_EQ(PaintView(window), 1);
    EXPECT_EQ(gViewRedrawFlags.fullRender, 0);

    // The tip centre is drawn at the screen point of CutPosition, in the
    // tool's pens, on the window and not in the back buffer.
    const CanvasPoint tip = Screen(gCutPosition.x, gCutPosition.y, gCutPosition.z);
    EXPECT_EQ(ToolScreenX(0), tip.x);
    EXPECT_EQ(ToolScreenY(0), tip.y);
    bool fromTip = false, sidePen = false;
    for (const CanvasCall& call : painted.calls) {
        if (call.op == CanvasOp::moveTo && call.args[0] == tip.x && call.args[1] == tip.y)
            fromTip = true;
        if (call.op == CanvasOp::selectPen &&
            uint32_t(call.args[2]) == gColourTable.colours[kColourToolSide])
            sidePen = true;
    }
    EXPECT_TRUE(fromTip);
    EXPECT_TRUE(sidePen);
    const ToolScreenRect r = gToolScreenRect;
    EXPECT_LE(r.minX, tip.x);
    EXPECT_GE(r.maxX, tip.x);
    int differ = 0;
    const MemoryBitmap& shown = gViewFrame.windowSurface;
    for (int y = std::max(0, r.minY); y <= std::min(599, r.maxY); ++y)
        for (int x = std::max(0, r.minX); x <= std::min(799, r.maxX); ++x)
            differ += PixelAt(shown, x, y) != PixelAt(bitmap, x, y);
    EXPECT_GT(differ, 20);

    // The paint read the active tool and changed nothing of it.
    EXPECT_EQ(std::memcmp(&envelopeBefore, &gToolEnvelope, sizeof envelopeBefore), 0);
    EXPECT_EQ(std::memcmp(&toolBefore.length, &gActiveTool.length, sizeof toolBefore.length), 0);
    EXPECT_EQ(toolBefore.tool.diameter, gActiveTool.tool.diameter);
    EXPECT_EQ(toolBefore.lengthShift, gActiveTool.lengthShift);

    // Moving the tool copies the old box back from the back buffer first.
    painted.calls.clear();
    gViewFrame.windowCanvas = &gViewFrame.windowSurfaceCanvas;
    const double next[3] = {62.0, 50.0, 18.0};
    RedrawTool(gViewFrame.windowCanvas, &gViewFrame.backCanvas, next);
    ASSERT_FALSE(painted.calls.empty());
    const CanvasCall& copy = painted.calls.front();
    ASSERT_EQ(copy.op, CanvasOp::bitBlt);
    EXPECT_EQ(copy.args[0], r.minX);
    EXPECT_EQ(copy.args[1], r.minY);
    EXPECT_EQ(copy.args[2], r.maxX - r.minX + 1);
    EXPECT_EQ(copy.args[3], r.maxY + 2 - r.minY + 1);
    SetCanvasRecording(gViewFrame.windowSurfaceCanvas, nullptr);
    DestroyWindowRecord(window);
}

} // namespace
