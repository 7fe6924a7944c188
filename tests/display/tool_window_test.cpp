// The tool window: the side picture of each tool kind against its records,
// the parameter column and title in both languages, the pots around the
// activate button, and the active tool left as it was.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "display/png_image.h"
#include "display/status_panes.h"
#include "display/tool_window.h"
#include "tests/display/display_test_support.h"

namespace {

using namespace displaytest;

struct ToolCase {
    const char* name;
    int type;
    float diameter, cornerRadius, fifth, sixth, taperAngle, fluteLength, len;
};

// As the tool-file reader leaves them: BALL, BULL, DRILL and OVAL lines.
const ToolCase kCases[] = {
    {"ball D10", kToolBall, 10.0f, 0.0f, 0.0f, 0.0f, 0.0f, 20.0f, 50.0f},
    {"bull D12 R2", kToolBullNose, 12.0f, 2.0f, 0.0f, 0.0f, 0.0f, 30.0f, 60.0f},
    {"drill D8", kToolGeneral, 8.0f, 0.0f, 4.0f, 0.0f, 118.0f, 40.0f, 70.0f},
    {"oval D10 a5 b3", kToolOval, 10.0f, 0.0f, 5.0f, 3.0f, 0.0f, 20.0f, 50.0f},
};

void DefineTool(int t, const ToolCase& c) {
    ToolRecord& r = gToolTable.tools[size_t(t)];
    r = ToolRecord{};
    r.defined = 1;
    r.type = c.type;
    r.diameter = c.diameter;
    r.cornerRadius = c.cornerRadius;
    r.cornerOffset = c.fifth;
    r.cornerRadius2 = c.sixth;
    r.taperAngle = c.taperAngle;
    r.fluteLength = c.fluteLength;
    DeriveToolShape(&r);
    gToolTable.lengths[size_t(t)] = ToolLengthRecord{};
    gToolTable.lengths[size_t(t)].kind = 1;
    gToolTable.lengths[size_t(t)].values[0] = c.len;
    gToolTable.pen[size_t(t)] = 1;
}

struct Extent {
    int minX = 1 << 30, maxX = -(1 << 30), minY = 1 << 30, maxY = -(1 << 30);
    void Add(int64_t x, int64_t y) {
        minX = std::min(minX, int(x)), maxX = std::max(maxX, int(x));
        minY = std::min(minY, int(y)), maxY = std::max(maxY, int(y));
    }
};

// The box of every outline point drawn with the white pen.
Extent OutlineExtent(const CanvasRecording& rec) {
    Extent e;
    bool white = false;
    for (const CanvasCall& c : rec.calls) {
        if (c.op == CanvasOp::selectPen) white = c.args[2] == 0xFFFFFF;
        if (!white) continue;
        if (c.op == CanvasOp::moveTo || c.op == CanvasOp::lineTo) e.Add(c.args[0], c.args[1]);
        if (c.op == CanvasOp::polyline)
            for (size_t i = 0; i + 1 < c.args.size(); i += 2)
                e.Add(c.args[i], c.args[i + 1]);
    }
    return e;
}

std::vector<std::string> Texts(const CanvasRecording& rec) {
    std::vector<std::string> out;
    for (const CanvasCall& c : rec.calls)
        if (c.op == CanvasOp::text || c.op == CanvasOp::textInRect ||
            c.op == CanvasOp::tabAlignedText)
            out.push_back(c.text);
    return out;
}

bool Has(const std::vector<std::string>& texts, const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
}

class ToolWindowTest : public SurfaceTest {
  protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        ResetToolWindow();
        for (int i = 0; i < 4; ++i)
            DefineTool(i + 1, kCases[i]);
        gToolTable.highestTool = 20;
        gSettingFilePaths.toolFile = "tools.txt";
        gIniSettings.movePitch = 0.5;
        // Button in the middle, the upper row above it to the right, the
        // lower row below it.
        ToolPanelLayout& l = gToolPanelLayout;
        l.picture = {10, 10, 130, 310};
        l.activateButton = {300, 150, 360, 200};
        for (int k = 0; k < 5; ++k) {
            l.stepZones[k] = {350 + 52 * k, 100, 400 + 52 * k, 145};
            l.stepZones[5 + k] = {350 + 52 * k, 205, 400 + 52 * k, 250};
        }
    }
    void TearDown() override {
        ResetToolWindow();
        SurfaceTest::TearDown();
    }
    static void MakeActive(int t) {
        ASSERT_EQ(ActivateTool(t, 1, 0.0), 1);
        ASSERT_EQ(ActivateTool(t, 0, 0.0), 1);
        SetActiveToolNumber(t);
    }
};

// The outline spans the tool's diameter and its protrusion length, the tip
// 5 px above the bottom and centred; the texts name the diameter, the
// overall height and the tool number.
TEST_F(ToolWindowTest, ProfileExtremesMatchTheRecords) {
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kCases[i].name);
        const ToolCase& c = kCases[i];
        const int t = i + 1;
        MakeActive(t);
        CanvasRecording rec;
        Canvas dc;
        AttachRecordingCanvas(dc, &rec, 400, 400);
        const UiRect rect{0, 0, 200, 300};
        DrawToolProfile(dc, rect, t, gToolTable.tools[size_t(t)], gToolTable.lengths[size_t(t)],
                        gToolTable.arbors[size_t(t)], 0.0f, 1);
        const double s = std::min(290.0 / c.len, 190.0 / c.diameter);
        const Extent e = OutlineExtent(rec);
        EXPECT_NEAR(e.maxX - e.minX, c.diameter * s, 1.5);
        EXPECT_NEAR((e.maxX + e.minX) / 2.0, 100.0, 1.0);
        EXPECT_EQ(e.maxY, 295);
        EXPECT_NEAR(e.maxY - e.minY, c.len * s, 1.0);
        const auto texts = Texts(rec);
        char d[16], h[16], n[16];
        std::snprintf(d, sizeof d, "%5.2f", c.diameter);
        std::snprintf(h, sizeof h, "%5.2f", c.len);
        std::snprintf(n, sizeof n, "%02d", t);
        EXPECT_TRUE(Has(texts, d));
        EXPECT_TRUE(Has(texts, h));
        EXPECT_TRUE(Has(texts, n));
    }
}

// In tip mode the tool's full width fits both ways: a D10 ball in a 200 x
// 300 picture is drawn 19 px a millimetre, its outline 190 px wide.
TEST_F(ToolWindowTest, TipModeFitsTheWidthBothWays) {
    MakeActive(1);
    gToolPanelViewMode = 2;
    CanvasRecording rec;
    Canvas dc;
    AttachRecordingCanvas(dc, &rec, 400, 400);
    DrawToolProfile(dc, UiRect{0, 0, 200, 300}, 1, gToolTable.tools[1], gToolTable.lengths[1],
                    gToolTable.arbors[1], 0.0f, 1);
    gToolPanelViewMode = 0;
    const Extent e = OutlineExtent(rec);
    EXPECT_EQ(e.minX, 5);
    EXPECT_EQ(e.maxX, 195);
    EXPECT_EQ(e.maxY, 295);
}

// Ball and oval tips are round: the outline reaches the tip only at the axis
// and half the radius out sits at the ball's (or oval's) height there.
TEST_F(ToolWindowTest, RoundTipsFollowTheirArcs) {
    struct Case {
        int tool;
        double radial, axial; // semi-axes of the tip
    };
    for (const Case k : {Case{1, 5.0, 5.0}, Case{4, 5.0, 3.0}}) {
        SCOPED_TRACE(k.tool);
        MakeActive(k.tool);
        int count = 0;
        ArcPoint pts[kArcPointCapacity];
        const double s = 10.0;
        if (k.tool == 4)
            BuildProfileArcPoints(10.0, k.radial, k.axial, &count, pts, s);
        else
            BuildBallArcPoints(kToolBall, &count, pts, s);
        ASSERT_GE(count, 2);
        EXPECT_EQ(pts[0].x, 0);
        EXPECT_EQ(pts[0].y, 0);
        EXPECT_EQ(pts[count - 1].x, int(k.radial * s + 0.5));
        EXPECT_EQ(pts[count - 1].y, int(k.axial * s + 0.5));
        for (int i = 0; i < count; ++i) {
            const double x = pts[i].x / (k.radial * s);
            const double y = pts[i].y / (k.axial * s);
            EXPECT_NEAR(x * x + (1 - y) * (1 - y), 1.0, 0.08) << i;
            if (i > 0) {
                EXPECT_FALSE(pts[i].x == pts[i - 1].x && pts[i].y == pts[i - 1].y);
            }
        }
    }
}

// The parameter lines and the title in Japanese and in English; the labels
// that the English file does not overwrite stay.
TEST_F(ToolWindowTest, ParameterLinesAndTitleInTheChosenLanguage) {
    struct Case {
        int english;
        std::vector<std::string> lines;
        std::string title;
    };
    const Case cases[] = {
        {0,
         {"直径= 12.00", "角Ｒ=  2.00", "有効= 30.00", "突出= 60.00"},
         "ブルエンドミル(保持具定義無し) in tools.txt 移動ピッチ=0.50"},
        {1,
         {"Dia = 12.00", "C-r =  2.00", " H  = 30.00", "Len = 60.00"},
         "Bull End mill(None Arbor) in tools.txt Move Pitch=0.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        ResetToolParamLabels();
        gRunState.englishMode = c.english;
        if (c.english) {
            gToolParamLabels.texts[0] = "Dia ", gToolParamLabels.texts[1] = "C-r ";
            gToolParamLabels.texts[6] = " H  ", gToolParamLabels.texts[7] = "Len ";
        }
        EXPECT_EQ(gToolParamLabels.texts[17], "内高");
        CanvasRecording rec;
        Canvas dc;
        AttachRecordingCanvas(dc, &rec, 400, 400);
        DrawToolParams(dc, gToolPanelLayout.picture, 2, gToolTable.tools[2], gToolTable.lengths[2],
                       gToolTable.arbors[2]);
        const auto texts = Texts(rec);
        for (const std::string& line : c.lines)
            EXPECT_TRUE(Has(texts, line)) << line;
        EXPECT_EQ(gToolPanelTitle, c.title);
    }
}

// A LENGTH3 tool's length lines depend on how far the tool lines reached.
TEST_F(ToolWindowTest, LengthThreeLinesByRow) {
    ToolLengthRecord l;
    l.kind = 3;
    const float values[6] = {80, 30, 10, 2, 3, 20};
    std::memcpy(l.values, values, sizeof values);
    struct Case {
        int type;
        std::vector<std::string> shown, hidden;
    };
    // A ball reaches row 20 (two lines), a bull nose row 35 (three), an
    // oval without corner row 50 (four).
    const Case cases[] = {
        {1, {"首下", "Tp-L", "Aang", "Bang", "Ｓ径", "突出"}, {}},
        {2, {"首下", "Tp-L", "Aang", "Ｓ径", "突出"}, {"Bang"}},
        {4, {"首下", "Tp-L", "Ｓ径", "突出"}, {"Aang", "Bang"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CanvasRecording rec;
        Canvas dc;
        AttachRecordingCanvas(dc, &rec, 400, 400);
        DrawToolParams(dc, gToolPanelLayout.picture, c.type, gToolTable.tools[size_t(c.type)], l,
                       ArborRecord{});
        std::string all;
        for (const std::string& t : Texts(rec))
            all += t + "|";
        for (const std::string& w : c.shown)
            EXPECT_NE(all.find(w), std::string::npos) << w;
        for (const std::string& w : c.hidden)
            EXPECT_EQ(all.find(w), std::string::npos) << w;
    }
}

// The pots wrap past the first tool to the highest; the current tool's pot
// says "Used", the button's "Ready"; painting leaves the active tool as it
// was.
TEST_F(ToolWindowTest, PotsWrapAndTheActiveToolStays) {
    MakeActive(1);
    ComputeClearanceMargins();
    const ToolEnvelope before = gToolEnvelope;
    const ActiveTool active = gActiveTool;
    gPanelToolNumber = 2;
    CanvasRecording rec;
    Canvas dc;
    AttachRecordingCanvas(dc, &rec, 700, 400);
    PaintToolWindow(dc, 1);
    const auto texts = Texts(rec);
    for (const char* n : {"17", "18", "19", "20", "05", "06", "07"})
        EXPECT_TRUE(Has(texts, n)) << n;
    EXPECT_TRUE(Has(texts, "使用中"));
    EXPECT_TRUE(Has(texts, "待機中"));
    EXPECT_EQ(std::memcmp(&before, &gToolEnvelope, sizeof before), 0);
    EXPECT_EQ(gActiveTool.tool.type, active.tool.type);
    EXPECT_EQ(gActiveTool.tool.diameter, active.tool.diameter);
    EXPECT_EQ(gActiveTool.length.values[0], active.length.values[0]);
    EXPECT_EQ(gActiveTool.toolNumber, 1);
    EXPECT_EQ(gToolTable.tools[2].diameter, 12.0f);
}

// Tool lines by type: a taper ball has no diameter line and leads with
// "TopR"; a radius mill has no effective length.
TEST_F(ToolWindowTest, ToolLinesByType) {
    struct Case {
        int type;
        float diameter, corner, sixth, side;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {kToolTaperBall, 0.0f, 1.5f, 0.0f, 5.0f, {"TopR=  1.50", "側角=  5.00", "有効= 10.00"}},
        {kToolRadiusMill, 10.0f, 2.0f, 1.0f, 0.0f, {"直径= 10.00", "角Ｒ=  2.00", "内高=  1.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ToolRecord t;
        t.defined = 1;
        t.type = c.type;
        t.diameter = c.diameter;
        t.cornerRadius = c.corner;
        t.cornerRadius2 = c.sixth;
        t.neckTaperAngle = c.side;
        t.fluteLength = 10.0f;
        CanvasRecording rec;
        Canvas dc;
        AttachRecordingCanvas(dc, &rec, 400, 400);
        DrawToolParams(dc, gToolPanelLayout.picture, 5, t, ToolLengthRecord{}, ArborRecord{});
        std::vector<std::string> lines;
        for (const std::string& text : Texts(rec))
            if (!text.empty()) lines.push_back(text);
        EXPECT_EQ(lines, c.lines);
    }
}

// A plug-in tool: grey pots with "TMP" on the button, no tool number under
// the picture and no file name in the title. The plug-in's tool is slot 0.
TEST_F(ToolWindowTest, PluginToolShowsPlainPots) {
    DefineTool(0, kCases[1]);
    MakeActive(0);
    gPluginToolActive = 1;
    CanvasRecording rec;
    Canvas dc;
    AttachRecordingCanvas(dc, &rec, 700, 400);
    PaintToolWindow(dc, 1);
    gPluginToolActive = 0;
    const auto texts = Texts(rec);
    EXPECT_TRUE(Has(texts, "TMP"));
    EXPECT_FALSE(Has(texts, "00"));
    EXPECT_FALSE(Has(texts, "待機中"));
    EXPECT_EQ(gToolPanelTitle.find(" in "), std::string::npos);
    int greyPots = 0;
    for (const CanvasCall& c : rec.calls)
        if (c.op == CanvasOp::fillRect && c.args[4] == MakeColour(128, 128, 128)) ++greyPots;
    EXPECT_EQ(greyPots, 11);
}

// The whole window in pixels, written out to look at: the current tool's
// picture is white on black with its column beside it.
TEST_F(ToolWindowTest, PaintsTheWindowIntoPixels) {
    CreatePaneFont(0);
    MakeActive(4);
    gPanelToolNumber = 2;
    MemoryBitmap bmp;
    ASSERT_EQ(CreateMemoryBitmap(bmp, 620, 320), 1);
    Canvas dc;
    AttachCanvas(dc, bmp);
    FillRect(dc, UiRect{0, 0, 620, 320}, MakeSolidBrush(MakeColour(192, 192, 192)));
    PaintToolWindow(dc, 1);
    int white = 0;
    for (int y = 10; y < 310; ++y)
        for (int x = 10; x < 130; ++x)
            white += PixelAt(bmp, x, y) == 0xFFFFFFFFu;
    EXPECT_GT(white, 300);
    EXPECT_EQ(PixelAt(bmp, 15, 15), 0xFF000000u);
    const std::string path = ::testing::TempDir() + "tool_window.png";
    EXPECT_EQ(SaveWindowAsPng(path.c_str(), &dc, 0, 0, 620, 320), 1);
}

} // namespace
