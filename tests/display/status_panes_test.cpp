// The status panes on a recording window canvas: which text each pane shows
// in which rectangle and border, in Japanese and English, for the NC line,
// the positions, the stop modes, the measurements and the work extents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/status_panes.h"
#include "display/view_frame.h"
#include "nc/nc_records.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "tests/display/display_test_support.h"

namespace {

using namespace displaytest;

// Checks the status panes by drawing them on a canvas that records calls instead of being looked
// at as pixels. SetUp lays out the pane rectangles, attaches the recording to the window canvas
// and publishes that canvas through gViewFrame. A test then sets the global state, calls a draw
// function and looks up the recorded calls by a pane's rectangle. The recording grows across
// draws, so tests clear it where older calls would blur the result and otherwise read the latest
// text.
class StatusPanesTest : public SurfaceTest {
  protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        LayOutStatusPanes();
        gViewFrame.clientRect = UiRect{0, 0, 900, 600};
        // Set after the layout call, so that the layout cannot overwrite it. The value is the
        // right edge of the 900 wide client rectangle above.
        gStatusPaneRects.panes[kNcTextPane].right = 900;
        AttachRecordingCanvas(window, &recording, 900, 600);
        gViewFrame.windowCanvas = &window;
    }
    void TearDown() override {
        // The global points at a member of this fixture, so it must be cleared before the fixture
        // is destroyed.
        gViewFrame.windowCanvas = nullptr;
        gNcReaderState = NcReaderState{};
        gCurrentMove = CurrentMove{};
        SurfaceTest::TearDown();
    }
    // The texts drawn into the pane, in order.
    std::vector<std::string> TextsOf(int pane) const {
        // Matching uses the rectangle as it is now, not as it was when the text was drawn. A text
        // drawn before the pane's rectangle changed is no longer found. The text box is the pane
        // inset by 2 at the left and right.
        const PaneRect& r = gStatusPaneRects.panes[pane];
        std::vector<std::string> out;
        for (const CanvasCall& c : recording.calls)
            if (c.op == CanvasOp::tabAlignedText && c.args[0] == r.left + 2 && c.args[1] == r.top &&
                c.args[2] == r.right - 2 && c.args[3] == r.bottom)
                out.push_back(c.text);
        return out;
    }
    std::string LastTextOf(int pane) const {
        const std::vector<std::string> texts = TextsOf(pane);
        // The placeholder keeps a pane that got no text apart from one that was drawn with an
        // empty string, which some states do.
        return texts.empty() ? std::string("(none)") : texts.back();
    }
    Canvas window;
};

TEST_F(StatusPanesTest, TheNcLinePanesShowTheCurrentAndTheNextLine) {
    gNcPaneState.state = 2;
    // The line is passed with its line end, and the pane must show it without.
    SetNcPaneRunningLine(12, "G01 X10. Y5.\r\n");
    DrawNcLinePanes();
    EXPECT_EQ(LastTextOf(kNcLabelPane), "\t\t12:");
    EXPECT_EQ(LastTextOf(kNcTextPane), "G01 X10. Y5.");
    EXPECT_EQ(gStatusPaneRects.panes[kNcLabelPane].right, kNcPaneSeam);

    SetNcPaneRunningLine(13, "G02 X20. R5.\n");
    DrawNcLinePanes();
    // The recording was not cleared between the two draws, so both labels are found, in drawing
    // order.
    EXPECT_EQ(TextsOf(kNcLabelPane), (std::vector<std::string>{"\t\t12:", "\t\t13:"}));
    EXPECT_EQ(LastTextOf(kNcTextPane), "G02 X20. R5.");

    // In a subprogram the line number stands before the text and the label
    // names the subprogram.
    gNcReaderState.level = 1;
    gNcReaderState.levels[1].name = "O2000";
    SetNcPaneRunningLine(4, "G00 Z5.\n");
    DrawNcLinePanes();
    EXPECT_EQ(LastTextOf(kNcLabelPane), "\t\tO2000");
    // The line number is right-aligned in 8 columns: 4 becomes seven spaces and the digit.
    EXPECT_EQ(LastTextOf(kNcTextPane), "       4:G00 Z5.");
}

TEST_F(StatusPanesTest, TheNcLinePanesByStateInBothLanguages) {
    const struct {
        int state, english;
        const char* label;
        const char* text;
        int pickedAfter; // the picked line is cleared by some states
    } cases[] = {
        {0, 0, "\tNCﾃﾞｰﾀ\t", "- 未選択 -", 7},
        {0, 1, "\tNcdata\t", "- Not Selected -", 7},
        {1, 1, "\tNcdata\t", "/data/part.nc", 0},
        {3, 0, "", "そこは選択中のNCデータで切削されていません", 7},
        {3, 1, "", "Not Cut", 7},
        {4, 1, "", "-", 0},
        {5, 0, "", "", 7},
    };
    gNcProgramPath = "/data/part.nc";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + (c.english ? " English" : " Japanese"));
        gRunState.englishMode = c.english;
        gNcPaneState.state = c.state;
        // Set again for each case, because states 1 and 4 reset it to 0 while 0, 3 and 5 leave it
        // at 7.
        gNcPaneState.pickedLine = 7;
        DrawNcLinePanes();
        EXPECT_EQ(LastTextOf(kNcLabelPane), c.label);
        // Calls pile up over the cases. The empty text of state 5 therefore has to be really
        // drawn, or the "-" of state 4 would still be the last one.
        EXPECT_EQ(LastTextOf(kNcTextPane), c.text);
        EXPECT_EQ(gNcPaneState.pickedLine, c.pickedAfter);
    }
    // The path is a global that this fixture's own TearDown does not reset.
    gNcProgramPath.clear();
}

TEST_F(StatusPanesTest, APickedLineStoredNegatedShowsInYellow) {
    // The sign only selects the colour: 25 shows as "25: " in red, -31 as "31: " in yellow,
    // without the minus.
    const struct {
        int picked;
        uint32_t colour;
        const char* shown;
    } cases[] = {{25, MakeColour(255, 0, 0), "25: "}, {-31, MakeColour(255, 255, 0), "31: "}};
    for (const auto& c : cases) {
        recording.calls.clear();
        gNcPaneState.state = 6;
        gNcPaneState.pickedLine = c.picked;
        gNcPaneState.lineText = "G01 X1.";
        DrawNcLinePanes();
        uint32_t colour = 0;
        bool found = false;
        for (const CanvasCall& call : recording.calls) {
            // Remembers the colour in force, so that the number is checked against the last one
            // set before it was drawn.
            if (call.op == CanvasOp::setTextColour) colour = uint32_t(call.args[0]);
            if (call.op == CanvasOp::textInRect && call.text == c.shown) {
                found = true;
                EXPECT_EQ(colour, c.colour);
                EXPECT_EQ(call.args[2], gStatusPaneRects.panes[kNcLabelPane].right);
            }
        }
        EXPECT_TRUE(found) << c.shown;
    }
}

TEST_F(StatusPanesTest, PositionPanesShowTheFormattedCoordinatesInBothLanguages) {
    // The unit gives the decimals: 100 two, 1000 three, 10000 four. The part before the point
    // fills 5 columns. In the last case 12.3456 + 10.0 = 22.3456 shows as 22.346.
    const struct {
        int unit, english, programCoords;
        double x;
        const char* shown;
        const char* letter;
        const char* header;
    } cases[] = {
        {1000, 1, 1, 12.3456, "\t\t   12.346", "\tX", "\tControl Point"},
        {1000, 0, 1, 12.3456, "\t\t   12.346", "\tX", "\t制御点座標値"},
        {10000, 1, 1, 12.3456, "\t\t   12.3456", "\tX", "\tControl Point"},
        {100, 0, 1, -7.126, "\t\t   -7.13", "\tX", "\t制御点座標値"},
        // Workpiece coordinates: the work offset added, the letter with "m".
        {1000, 1, 0, 12.3456, "\t\t   22.346", "\tXm", "\tControl Point"},
    };
    gTotalWorkOffset = Vec3{10.0, 0.0, 0.0};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.unit) + (c.english ? " English" : " Japanese"));
        recording.calls.clear();
        gControllerSettings.unit = c.unit;
        gRunState.englishMode = c.english;
        gPositionPanesProgramCoords = c.programCoords;
        gToolPosition = Vec3{c.x, 1.5, -2.0};
        DrawStatusPanel();
        EXPECT_EQ(LastTextOf(kPositionPane), c.shown);
        EXPECT_EQ(LastTextOf(kAxisLetterPane), c.letter);
        EXPECT_EQ(LastTextOf(kControlPointPane), c.header);
    }
    // Without force only the axes the current move changes are drawn.
    recording.calls.clear();
    // Start and end differ in Z only, 5 to 2, so the X pane stays without text and the third
    // position pane gets exactly one.
    gCurrentMove.transformedStart = {0.0, 0.0, 5.0};
    gCurrentMove.transformedEnd = {0.0, 0.0, 2.0};
    DrawPositionPanes(0);
    EXPECT_TRUE(TextsOf(kPositionPane).empty());
    EXPECT_EQ(TextsOf(kPositionPane + 2).size(), 1u);
}

TEST_F(StatusPanesTest, RoundScaledKeepsWholeControllerIncrements) {
    // Halves round away from zero: 0.0005 * 1000 = 0.5 gives 1 and -0.5 gives -1, while -0.49
    // gives 0. 1e12 * 1000 does not fit an int and stops at the largest one.
    const struct {
        int unit;
        double x;
        int expected;
    } cases[] = {{1000, -0.00049, 0},    {1000, 0.0005, 1}, {1000, -0.0005, -1},
                 {1000, 12.3456, 12346}, {100, 2.345, 235}, {1000, 1e12, 2147483647}};
    for (const auto& c : cases) {
        gControllerSettings.unit = c.unit;
        EXPECT_EQ(RoundScaled(c.x), c.expected) << c.x;
    }
}

TEST_F(StatusPanesTest, StopModePanesAndTheBlinkOfAPausedRun) {
    auto borderOf = [&](int pane) {
        // The first edge after the pane's fill: raised panes start with the
        // highlight, sunken ones with the shadow.
        const PaneRect& r = gStatusPaneRects.panes[pane];
        // The bound i + 1 keeps the following call readable and, unlike size() - 1, does not wrap
        // on an empty recording.
        for (size_t i = 0; i + 1 < recording.calls.size(); ++i) {
            const CanvasCall& c = recording.calls[i];
            if (c.op == CanvasOp::fillRect && c.args[0] == r.left && c.args[1] == r.top)
                return uint32_t(recording.calls[i + 1].args[2]) == MakeColour(255, 255, 255)
                           ? kPaneRaised
                           : kPaneSunken;
        }
        // No fill at this pane's corner was recorded; the value differs from both borders only if
        // neither is -1.
        return -1;
    };
    const struct {
        // Stop mode 1 sinks none of the four panes, so -1 stands for no match and all must be
        // raised.
        int stopMode, sunkenPane;
    } cases[] = {{0, kNonStopPane}, {1, -1}, {2, kM01Pane}, {3, kSinglePane}, {4, kDefinePane}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stopMode);
        recording.calls.clear();
        gRunState.stopMode = c.stopMode;
        DrawStopModePanes();
        for (int pane : {kM01Pane, kSinglePane, kDefinePane, kNonStopPane})
            EXPECT_EQ(borderOf(pane), pane == c.sunkenPane ? kPaneSunken : kPaneRaised) << pane;
    }
    gRunState.englishMode = 1;
    // Changing the language does not touch what was already drawn; the Japanese label stays the
    // last one until the panes are drawn again.
    EXPECT_EQ(LastTextOf(kSinglePane), "\tｼﾝｸﾞﾙ");
    recording.calls.clear();
    DrawStopModePanes();
    EXPECT_EQ(LastTextOf(kSinglePane), "\tSingle");
    EXPECT_EQ(LastTextOf(kGoPane), "\t ");
    gRunState.runPaused = 1;
    // While paused, phase 1 shows GO and ESC and phase 0 blanks them. The blank is "\t", not the
    // "\t " of a run that is not paused.
    for (int phase : {1, 0}) {
        gRunState.blinkPhase = phase;
        DrawStopModePanes();
        EXPECT_EQ(LastTextOf(kGoPane), phase ? "\tGO" : "\t");
        EXPECT_EQ(LastTextOf(kEscPane), phase ? "\tESC" : "\t");
    }
}

TEST_F(StatusPanesTest, AnOffsetTableButtonIsRedrawnAloneInItsLanguage) {
    const struct {
        int pane, english;
        const char* text;
    } cases[] = {{kDCodePane, 0, "\t径補正値"},
                 {kHCodePane, 1, "\tH-Code"},
                 {kWorkCoordPane, 1, "\tWorkpiece"},
                 {kWorkCoordPane, 0, "\tﾜｰｸ座標"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        gRunState.englishMode = c.english;
        recording.calls.clear();
        DrawOffsetTablePane(c.pane);
        EXPECT_EQ(LastTextOf(c.pane), c.text);
        // The other two buttons must get no text, which shows that only the requested one was
        // redrawn.
        for (int other : {kDCodePane, kHCodePane, kWorkCoordPane}) {
            if (other != c.pane) {
                EXPECT_TRUE(TextsOf(other).empty()) << other;
            }
        }
    }
    recording.calls.clear();
    DrawOffsetTablePane(kM01Pane); // not an offset-table button
    EXPECT_TRUE(recording.calls.empty());
}

TEST_F(StatusPanesTest, MeasurementsDifferencesAndWorkExtents) {
    MakeStock(101, 101, 1.0, 0.0, 20.0);
    // Five decimals are shown, so 0.000004 rounds to 0.00000.
    DrawReferenceDifferencePanes(0, 0.000004, -1.25);
    EXPECT_EQ(LastTextOf(kMeasureValuePane + 7), "\t\t   0.00000");
    EXPECT_EQ(LastTextOf(kMeasureValuePane + 8), "\t\t  -1.25000");
    // With 2 as the first argument the pane shows "none" and not the zeros passed.
    DrawReferenceDifferencePanes(2, 0, 0);
    EXPECT_EQ(LastTextOf(kMeasureValuePane + 8), "\tnone");
    DrawMeasurePanes();
    EXPECT_EQ(LastTextOf(kMeasureValuePane + 9), "\t-");

    gRunState.englishMode = 1;
    // With surface state 0 all six extents read "undefined", although a stock has been made.
    gWorkpieceGrid.surfaceState = 0;
    DrawStatusPanel();
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(LastTextOf(kWorkValuePane + i), "\tundefined");
    EXPECT_EQ(LastTextOf(kWorkLabelPane + 1), "\tMax-X");
    EXPECT_EQ(LastTextOf(kMeasureLabelPane + 8), "\tDis");
    gRunState.englishMode = 0;
    gWorkpieceGrid.surfaceState = 1;
    recording.calls.clear();
    DrawStatusPanel();
    EXPECT_EQ(LastTextOf(kWorkLabelPane + 1), "\t最大Ｘ値");
    EXPECT_EQ(LastTextOf(kWorkValuePane), "\t精度:1.000\t");
    // 101 points at a spacing of 1.0 span 100 intervals, hence 100.000 and not 101.
    EXPECT_EQ(LastTextOf(kWorkValuePane + 1), "\t\t  100.000"); // the stock of 101 points
    EXPECT_EQ(LastTextOf(kWorkValuePane + 3), "\t\t   20.000");
}

} // namespace
