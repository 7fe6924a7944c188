// The status panes: the whole panel at a paint and each group on its own
// when the value it shows changes. Every text is built as a string in the
// language englishMode selects; numbers are written in the C locale.
#include "display/status_panes.h"
#include "workpiece/stroke_path.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "display/colour_resources.h"
#include "display/view_frame.h"
#include "display/view_transform.h"
#include "nc/nc_reader.h"
#include "nc/nc_records.h"
#include "platform/c_locale.h"
#include "platform/text_encoding.h"
#include "plugins/plugin_host.h"
#include "settings/controller_settings.h"
#include "workpiece/nc_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

// Draws the text panes around the view straight onto the held window canvas, each as a filled,
// bordered box with tab-aligned text. DrawStatusPanel paints the whole set in order, and the
// smaller draw functions it calls can also repaint one group alone. The pane functions fetch the
// canvas through PaneCanvas and do nothing without one, so they must run inside a drawing bracket
// or a paint. What the NC panes show depends on the state in gNcPaneState: setters such as
// SetNcPaneRunningLine only store it, and DrawNcLinePanes later turns it into pixels.
NcPaneState gNcPaneState;
// 1 shows the tool position as stored, 0 adds the total work offset. Keep it to these two values:
// the numbers test for 0 and the axis letters test for 1, so another value would put an "m" beside
// a number without the offset.
int gPositionPanesProgramCoords = 1;
// Nonzero shows the picked point as stored, zero adds the total work offset. The "w" in the labels
// also needs a nonzero work index.
int gPickPanesProgramCoords = 1;

namespace {

// The look of a pane: the face, its shadow and highlight edges, the text.
constexpr uint32_t kPaneFace = MakeColour(240, 240, 240);
constexpr uint32_t kPaneShadow = MakeColour(160, 160, 160);
constexpr uint32_t kPaneHighlight = MakeColour(255, 255, 255);
constexpr uint32_t kPaneText = MakeColour(0, 0, 0);
// Taken off the left and right of the text area only, which keeps the text clear of the one-pixel
// border.
constexpr int kPaneTextInset = 2;
// The pane font: this high unless the command line gives a height.
constexpr int kPaneFontHeight = 13;
// A subprogram's name widens the NC label to its width plus this.
constexpr int kSubprogramLabelExtra = 150;
// The mouse mode whose picked-point panes show the point without a count.
constexpr int kMeasureMouseMode = 5;
// Radii at or beyond this are planes or lines, not radii.
constexpr double kUnboundedRadius = 10000.0;
// A reference difference below this shows as 0.
constexpr double kNegligibleDifference = 0.000005;
constexpr uint32_t kPickedLineRed = MakeColour(255, 0, 0);
constexpr uint32_t kPickedLineYellow = MakeColour(255, 255, 0);

const char* Text(const char* japanese, const char* english) {
    return gRunState.englishMode ? english : japanese;
}

// Null while drawing is off or while no bracket or paint holds the window canvas. Callers must
// test it before drawing.
Canvas* PaneCanvas() {
    return gRunState.noDisplay ? nullptr : gViewFrame.windowCanvas;
}

// Returns the stored rectangle itself, so writing to its edges moves the pane for later draws too.
// The index is not checked.
PaneRect& Pane(int index) {
    return gStatusPaneRects.panes[index];
}

UiRect RectOf(const PaneRect& r) {
    return UiRect{r.left, r.top, r.right, r.bottom};
}

void Draw(Canvas& dc, int pane, const std::string& text, int flags = kPaneSunken) {
    DrawStatusText(dc, Pane(pane), text, flags);
}

// The number of points the hand tools and the picking have stored.
int StoredPointCount() {
    return gStrokePath.count;
}

// A line as it is shown: decoded like a setting file's text, without its end.
std::string ShownLine(const char* line) {
    // The line ends are stripped in a loop, so "\r\n" goes as well as a single "\n", and a line
    // holding nothing else becomes empty.
    std::string text = DecodeSettingText(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The seam between the NC label and text panes.
void SetNcSeam(int x) {
    // Both edges move together, so the two panes neither overlap nor leave a gap.
    Pane(kNcLabelPane).right = x;
    Pane(kNcTextPane).left = x;
}

// The current move as the NC text pane shows it with a reader plug-in.
std::string PluginMoveText() {
    static const char* const kFormats[] = {
        "RAPID:%9.3f,%9.3f,%9.3f", "LINE:%9.3f,%9.3f,%9.3f , FEED=%9.3f",
        "ARC(CW):%9.3f,%9.3f,%9.3f , FEED=%9.3f", "ARC(CCW):%9.3f,%9.3f,%9.3f , FEED=%9.3f",
        "OTHER:%9.3f,%9.3f,%9.3f , FEED=%9.3f"};
    const CurrentMove& m = gCurrentMove;
    // Motions 0 to 3 index the formats directly and any other value, such as -1 or 7, falls to the
    // OTHER entry. Kind 0 has its own call because its format takes three numbers where the rest
    // also take the feed.
    const int kind = m.motion >= 0 && m.motion <= 3 ? m.motion : 4;
    const SlotTriple& e = m.end;
    if (kind == 0) return FormatText(kFormats[0], e[0], e[1], e[2]);
    return FormatText(kFormats[kind], e[0], e[1], e[2], m.feed);
}

// The picked line's element as the plug-in gives it for the display.
std::string PluginPickedText() {
    static const char* const kFormats[] = {
        "RAPID    %9.3f,%9.3f,%9.3f", "LINE     %9.3f,%9.3f,%9.3f", "ARC(CW)  %9.3f,%9.3f,%9.3f",
        "ARC(CCW) %9.3f,%9.3f,%9.3f", "OTHER    %9.3f,%9.3f,%9.3f"};
    int more = 0;
    ReadPluginBlockForDisplay(more);
    const PluginDisplayElement& d = gPluginDisplayElement;
    const int kind = d.kind >= 0 && d.kind <= 3 ? d.kind : 4;
    return FormatText(kFormats[kind], d.end[0], d.end[1], d.end[2]);
}

// The running line's panes (state 2).
void DrawRunningLine(Canvas& dc) {
    NcPaneState& s = gNcPaneState;
    const NcReaderState& reader = gNcReaderState;
    const PreReadBuffer& preRead = gPreReadBuffer;
    // The pre-read line replaces the current one only when pre-reading is on and the buffer holds
    // something. The range test on the index guards the two array reads further down.
    const bool lookAhead = gControllerSettings.preRead != 0 && preRead.count > 0 &&
                           preRead.index >= 0 && preRead.index < kPreReadCapacity;
    // The clamp keeps the index into the levels in range; a deeper level shows the name of the
    // deepest one allowed.
    const int level = std::clamp(reader.level, 0, kMaxSubprogramLevel);
    std::string label;
    if (level >= 1) {
        const std::string& name = reader.levels[size_t(level)].name;
        int width = 0, height = 0;
        MeasureCanvasText(dc, name, &width, &height);
        // A name 200 pixels wide puts the seam at 350, unless kNcPaneSeam is larger. Level 0 must
        // set the seam back, since the moved edge would otherwise stay after the subprogram
        // returns.
        SetNcSeam(std::max(kNcPaneSeam, width + kSubprogramLabelExtra));
        label = "\t\t" + name;
    } else {
        SetNcSeam(kNcPaneSeam);
        label = FormatText("\t\t%ld:",
                           long(lookAhead ? preRead.mainLines[preRead.index] : s.currentLine));
    }
    // Inside a subprogram the label is taken by the name, so the line number goes in front of the
    // text, for example "      12:". The pre-read line is cleaned here, while lineText was already
    // cleaned when SetNcPaneRunningLine stored it.
    std::string text;
    if (gReaderPluginIndex >= 0)
        text = PluginMoveText();
    else if (level == 0)
        text = lookAhead ? ShownLine(preRead.lines[preRead.index]) : s.lineText;
    else
        text = FormatText("%8ld:", long(s.currentLine)) + s.lineText;
    Draw(dc, kNcLabelPane, label);
    Draw(dc, kNcTextPane, text);
    s.pickedLine = 0;
}

// The picked cell's NC line (state 6): its number in red, or in yellow when
// the cutter stored it negated, and its text.
void DrawPickedLine(Canvas& dc) {
    const NcPaneState& s = gNcPaneState;
    // The empty draws lay down the face and border first. The coloured number is then written with
    // DrawTextInRect, because DrawStatusText would force the normal text colour; the transparent
    // mode keeps the face visible behind it.
    Draw(dc, kNcLabelPane, "");
    Draw(dc, kNcTextPane, "");
    SetBackMode(dc, kBackgroundTransparent);
    const bool positive = s.pickedLine > 0;
    SetTextColour(dc, positive ? kPickedLineRed : kPickedLineYellow);
    // A stored 120 shows as "120: " in red and a stored -120 as the same text in yellow. Zero
    // takes the yellow branch too.
    DrawTextInRect(dc, RectOf(Pane(kNcLabelPane)),
                   FormatText("%ld: ", long(positive ? s.pickedLine : -int64_t(s.pickedLine))),
                   kTextRight | kTextVCentre);
    if (gReaderPluginIndex >= 0) {
        Draw(dc, kNcTextPane, PluginPickedText());
    } else {
        // The canvas still has the red or yellow of the number, so the normal colour must be set
        // before the line's text.
        SetTextColour(dc, kPaneText);
        DrawTextInRect(dc, RectOf(Pane(kNcTextPane)), s.lineText, kTextLeft | kTextVCentre);
    }
    SetBackMode(dc, kBackgroundOpaque);
}

// One value pane per axis from a point in program coordinates, with the
// work offset added when program coordinates are not asked for.
void DrawPointPanes(Canvas& dc, int firstPane, const double point[3], int programCoords) {
    const double offset[3] = {gTotalWorkOffset.x, gTotalWorkOffset.y, gTotalWorkOffset.z};
    for (int i = 0; i < 3; ++i)
        Draw(dc, firstPane + i, FormatByUnit(point[i] + (programCoords ? 0.0 : offset[i])));
}

// The size is compared without its sign, so both 12000 and -12000 give the replacement text, while
// 9999 is printed as a number.
std::string RadiusText(double value, const char* unbounded) {
    return std::fabs(value) >= kUnboundedRadius ? std::string(unbounded) : FormatByUnit(value);
}

} // namespace

// Paints one pane completely: face, border unless kPaneNoBorder is given, then text in kPaneText
// whatever colour the canvas had. The pen, text colour and background mode are put back, so
// callers can mix it with their own drawing. A pane with no width or height draws nothing.
void DrawStatusText(Canvas& dc, const PaneRect& pane, const std::string& text, int flags) {
    const UiRect r = RectOf(pane);
    if (r.left >= r.right || r.top >= r.bottom) return;
    FillRect(dc, r, MakeSolidBrush(kPaneFace));
    if (!(flags & kPaneNoBorder)) {
        // Sunken: shadow at the top and left; raised: highlight there.
        const bool raised = (flags & kPaneRaised) != 0;
        // The names go by position: `lit` draws the top and left edges and `dark` the bottom and
        // right ones. A sunken pane swaps the two colours.
        const CanvasPen lit = MakePen(kPenSolid, 1, raised ? kPaneHighlight : kPaneShadow);
        const CanvasPen dark = MakePen(kPenSolid, 1, raised ? kPaneShadow : kPaneHighlight);
        const CanvasPen previous = SelectPen(dc, lit);
        const CanvasPoint topLeft[3] = {
            {r.left, r.bottom - 1}, {r.left, r.top}, {r.right - 1, r.top}};
        Polyline(dc, topLeft, 3);
        SelectPen(dc, dark);
        // For a pane from 0 to 100 across and 0 to 20 down, this runs from (99, 0) through (99,
        // 19) to (-1, 19). Going one pixel past the left edge makes sure the corner pixel at 0 is
        // drawn even when a line leaves out its last point.
        const CanvasPoint bottomRight[3] = {
            {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left - 1, r.bottom - 1}};
        Polyline(dc, bottomRight, 3);
        SelectPen(dc, previous);
    }
    const int mode = dc.backMode;
    const uint32_t colour = dc.textColour;
    SetBackMode(dc, kBackgroundTransparent);
    SetTextColour(dc, kPaneText);
    const UiRect inside{r.left + kPaneTextInset, r.top, r.right - kPaneTextInset, r.bottom};
    DrawTabAlignedText(dc, inside, text);
    SetTextColour(dc, colour);
    SetBackMode(dc, mode);
}

// Replaces the pane font. A height from the command line is used as given; otherwise the font is
// made at the default height, measured, and made again slightly taller if it has internal leading.
// With a leading of 3 the second height is 13 + 3 / 2 = 14. The handle in gGdiResources changes,
// so a canvas must select paneFont again before it draws text.
int CreatePaneFont(int commandLineHeight) {
    GdiResources& r = gGdiResources;
    // With drawing off no text is drawn: no font is made.
    if (gRunState.noDisplay) return 1;
    if (r.paneFont != kNoFont) DeleteFontRecord(r.paneFont);
    FontRequest request;
    request.japanese = gRunState.englishMode ? 0 : 1;
    request.height = commandLineHeight != 0 ? commandLineHeight : kPaneFontHeight;
    r.paneFont = CreateFontRecord(request);
    FontMetrics metrics;
    if (commandLineHeight == 0 && GetFontMetrics(r.paneFont, &metrics) &&
        metrics.internalLeading > 0) {
        DeleteFontRecord(r.paneFont);
        request.height = kPaneFontHeight + metrics.internalLeading / 2;
        r.paneFont = CreateFontRecord(request);
    }
    return 1;
}

// Scales a length by the controller's unit and rounds halves away from zero. With unit 1000,
// 0.0126 becomes 12.6 + 0.5 and is cut to 13, and -0.0126 gives -13. Zero takes the minus branch,
// and -0.5 is still cut to 0.
int RoundScaled(double length) {
    const double scaled = length * gControllerSettings.unit;
    const double rounded = length > 0 ? scaled + 0.5 : scaled - 0.5;
    // Beyond the int range the value is held at its limit.
    if (!(rounded < double(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    if (!(rounded > double(std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    return int(rounded);
}

// The number of decimals follows the unit: 12.5 shows as 12.500 for 1000, 12.50 for 100 and
// 12.5000 for any other unit. The fixed field widths keep the figures padded to the same length.
std::string FormatByUnit(double value) {
    switch (gControllerSettings.unit) {
    case 1000:
        return FormatText("\t\t%9.3f", value);
    case 100:
        return FormatText("\t\t%8.2f", value);
    default:
        return FormatText("\t\t%10.4f", value);
    }
}

// The order matters, since each pane fills its own rectangle: the left column comes first, as its
// face would cover any pane drawn earlier inside it.
void DrawStatusPanel() {
    Canvas* canvas = PaneCanvas();
    if (canvas == nullptr) return;
    Canvas& dc = *canvas;
    const ControllerSettings& controller = gControllerSettings;
    // 1. The font; the edges that follow the client area.
    SelectFont(dc, gGdiResources.paneFont);
    Pane(kNcTextPane).right = gViewFrame.clientRect.right;
    Pane(kLeftColumnPane).bottom = gViewFrame.clientRect.bottom;
    // 2-3. The column, the controller's name in its colours.
    Draw(dc, kLeftColumnPane, "", kPaneRaised);
    const auto& fore = controller.nameTextColour;
    const auto& back = controller.nameBackColour;
    // DrawTextInRect uses the canvas's own colours, so the controller's are set for the name alone
    // and the usual ones put back right after it.
    SetTextColour(dc, MakeColour(fore[0], fore[1], fore[2]));
    SetBackColour(dc, MakeColour(back[0], back[1], back[2]));
    SetBackMode(dc, kBackgroundOpaque);
    DrawTextInRect(dc, RectOf(Pane(kControllerNamePane)), controller.controllerName,
                   kTextCentre | kTextVCentre);
    SetTextColour(dc, kPaneText);
    SetBackColour(dc, gColourTable.colours[kColourBackground]);
    // 4-6. The control point with its jog buttons and position.
    Draw(dc, kControlPointPane, Text("\t制御点座標値", "\tControl Point"), kPaneRaised);
    for (int i = 0; i < 3; ++i) {
        Draw(dc, kJogPlusPane + i, "\t+", kPaneRaised);
        Draw(dc, kJogMinusPane + i, "\t-", kPaneRaised);
    }
    DrawAxisLetterPanes();
    // Forced, because a full repaint must also fill the panes of axes that did not move.
    DrawPositionPanes(1);
    // 7-8. The offset-table buttons; the sync buttons.
    for (int pane : {kDCodePane, kHCodePane, kWorkCoordPane})
        DrawOffsetTablePane(pane);
    // Each sync button needs a nonzero answer from the machine and its own function in the plug-in
    // table, so one can appear without the other.
    if (gSyncMachineAnswer != 0) {
        if (gPluginTables.sync.VLSYNCGET != nullptr) Draw(dc, kGetPane, "\tGET", kPaneRaised);
        if (gPluginTables.sync.VLSYNCPUT != nullptr) Draw(dc, kPutPane, "\tPUT", kPaneRaised);
    }
    // 9-11. Stop modes, the measured data.
    DrawStopModePanes();
    DrawCoordKindPanes();
    Draw(dc, kMeasureLabelPane, Text("\t計測位置のデータ", "\tMeasured Data"), kPaneNoBorder);
    // Entry i - 1 labels row i. The null entries, rows 2 to 4, are the axis labels that
    // DrawCoordKindPanes writes, since their text changes with the coordinate kind.
    static const char* const kMeasureLabels[][2] = {
        {"\t点数", "\tCount"},    {nullptr, nullptr},        {nullptr, nullptr},
        {nullptr, nullptr},       {"\tX増分", "\tDelta-X"},  {"\tY増分", "\tDelta-Y"},
        {"\tZ増分", "\tDelta-Z"}, {"\t距離", "\tDis"},       {"\tR値(X)", "\tR(X)"},
        {"\tR値(Y)", "\tR(Y)"},   {"\tR値(3PT)", "\tR(3PT)"}};
    for (int i = 1; i <= 11; ++i)
        if (kMeasureLabels[i - 1][0] != nullptr)
            Draw(dc, kMeasureLabelPane + i,
                 Text(kMeasureLabels[i - 1][0], kMeasureLabels[i - 1][1]));
    DrawCoordKindPanes();
    DrawPickedPointPanes();
    DrawMeasurePanes();
    // 12-13. The work block, then the extents and the NC line.
    Draw(dc, kWorkLabelPane, Text("\t被切削材\t", "\tWork\t"), kPaneRaised);
    Draw(dc, kWorkValuePane,
         FormatText(Text("\t精度:%5.3f\t", "\tPitch:%5.3f\t"), gWorkpieceGrid.pitch), kPaneRaised);
    static const char* const kWorkLabels[][2] = {
        {"\t最大Ｘ値", "\tMax-X"}, {"\t最大Ｙ値", "\tMax-Y"}, {"\t最大Ｚ値", "\tMax-Z"},
        {"\t最小Ｘ値", "\tMin-X"}, {"\t最小Ｙ値", "\tMin-Y"}, {"\t最小Ｚ値", "\tMin-Z"}};
    for (int i = 1; i <= 6; ++i)
        Draw(dc, kWorkLabelPane + i, Text(kWorkLabels[i - 1][0], kWorkLabels[i - 1][1]));
    DrawWorkExtentPanes();
    DrawNcLinePanes();
}

// Shows the NC label and text for the current state; a state outside 0 to 6 leaves the panes as
// they are. Drawing also changes the state record: states 1, 2 and 4 clear the picked line, and
// state 1 sets the current line back to 1. Without a canvas these changes do not happen either.
// Only states 1 and 2 place the seam, so the others use it where it last stood.
void DrawNcLinePanes() {
    Canvas* canvas = PaneCanvas();
    if (canvas == nullptr) return;
    Canvas& dc = *canvas;
    NcPaneState& s = gNcPaneState;
    const char* noProgramLabel = Text("\tNCﾃﾞｰﾀ\t", "\tNcdata\t");
    switch (s.state) {
    case 0:
        Draw(dc, kNcLabelPane, noProgramLabel);
        Draw(dc, kNcTextPane, Text("- 未選択 -", "- Not Selected -"));
        break;
    case 1:
        SetNcSeam(kNcPaneSeam);
        Draw(dc, kNcLabelPane, noProgramLabel);
        Draw(dc, kNcTextPane, gNcProgramPath);
        s.currentLine = 1;
        s.pickedLine = 0;
        break;
    case 2:
        DrawRunningLine(dc);
        break;
    case 3:
        Draw(dc, kNcLabelPane, "");
        Draw(dc, kNcTextPane, Text("そこは選択中のNCデータで切削されていません", "Not Cut"));
        break;
    case 4:
        Draw(dc, kNcLabelPane, "");
        Draw(dc, kNcTextPane, "-");
        s.pickedLine = 0;
        break;
    case 5:
        Draw(dc, kNcLabelPane, "");
        Draw(dc, kNcTextPane, "");
        break;
    case 6:
        DrawPickedLine(dc);
        break;
    default:
        break;
    }
}

void DrawOffsetTablePane(int pane) {
    Canvas* canvas = PaneCanvas();
    if (canvas == nullptr) return;
    if (pane == kDCodePane)
        Draw(*canvas, pane, Text("\t径補正値", "\tD-Code"), kPaneRaised);
    else if (pane == kHCodePane)
        Draw(*canvas, pane, Text("\t長補正値", "\tH-Code"), kPaneRaised);
    else if (pane == kWorkCoordPane)
        Draw(*canvas, pane, Text("\tﾜｰｸ座標", "\tWorkpiece"), kPaneRaised);
}

void DrawStopModePanes() {
    Canvas* canvas = PaneCanvas();
    if (canvas == nullptr) return;
    Canvas& dc = *canvas;
    const RunState& run = gRunState;
    // The button of the active stop mode looks pressed. A mode without a button here, such as 1,
    // leaves all four raised.
    auto flag = [&run](int mode) { return run.stopMode == mode ? kPaneSunken : kPaneRaised; };
    Draw(dc, kM01Pane, "\tM01", flag(2));
    Draw(dc, kSinglePane, Text("\tｼﾝｸﾞﾙ", "\tSingle"), flag(3));
    Draw(dc, kDefinePane, Text("\t指定", "\tDefine"), flag(4));
    Draw(dc, kNonStopPane, Text("\tﾉﾝｽﾄｯﾌﾟ", "\tNone"), flag(0));
    // GO and ESC blink while a paused run waits for the user.
    if (!run.runPaused) {
        Draw(dc, kGoPane, "\t ", kPaneRtlReading);
        Draw(dc, kEscPane, "\t ", kPaneRtlReading);
    } else if (!run.waitActive) {
        const bool shown = run.blinkPhase == 1;
        Draw(dc, kGoPane, shown ? "\tGO" : "\t", kPaneRaised);
        Draw(dc, kEscPane, shown ? "\tESC" : "\t", kPaneRaised);
    }
}

void DrawRaisedPane(int pane, const std::string& text) {
    Canvas* canvas = PaneCanvas();
    if (canvas == nullptr) return;
    // Selected here so the text does not depend on the font the canvas last had.
    SelectFont(*canvas, gGdiResources.paneFont);
    Draw(*canvas, pane, text, kPaneRaised);
}

void DrawAxisLetterPanes() {
    Canvas* canvas = PaneCanvas();
    if (canvas == nullptr) return;
    const auto& labels = gControllerSettings.axisAssignment.paneLabels;
    for (int i = 0; i < 3; ++i)
        Draw(*canvas, kAxisLetterPane + i,
             labels[size_t(i)] + (gPositionPanesProgramCoords == 1 ? "" : "m"));
}

// Unless force is 1, only axes whose start and end differ in the current move are redrawn: a move
// along X alone repaints just the X pane. After a switch of the coordinate kind force must be 1,
// or the resting axes keep their old numbers. The result is 1 in every case.
int DrawPositionPanes(int force) {
    Canvas* canvas = PaneCanvas();
    if (canvas == nullptr) return 1;
    const CurrentMove& m = gCurrentMove;
    const double position[3] = {gToolPosition.x, gToolPosition.y, gToolPosition.z};
    const double offset[3] = {gTotalWorkOffset.x, gTotalWorkOffset.y, gTotalWorkOffset.z};
    for (int i = 0; i < 3; ++i) {
        if (force != 1 && m.transformedStart[size_t(i)] == m.transformedEnd[size_t(i)]) continue;
        const double value = position[i] + (gPositionPanesProgramCoords == 0 ? offset[i] : 0.0);
        Draw(*canvas, kPositionPane + i, FormatByUnit(value));
    }
    return 1;
}

void DrawCoordKindPanes() {
    Canvas* canvas = PaneCanvas();
    if (canvas == nullptr) return;
    const auto& labels = gControllerSettings.axisAssignment.paneLabels;
    // The labels say "w" only when program coordinates are asked for and a work coordinate system
    // is active; otherwise they say "m".
    const bool work = gPickPanesProgramCoords != 0 && gNcModalState.workIndex != 0;
    for (int i = 0; i < 3; ++i)
        Draw(*canvas, kMeasureLabelPane + 2 + i, labels[size_t(i)] + (work ? "w" : "m"));
}

void DrawPickedPointPanes() {
    Canvas* canvas = PaneCanvas();
    if (canvas == nullptr) return;
    const int count = StoredPointCount();
    Draw(*canvas, kMeasureValuePane + 1, FormatText("\t\t%5ld", long(count)));
    // In the measuring mouse mode the last picked point is shown even with a count of 0. Otherwise
    // an empty store puts dashes in rows 2 to 4, so no old point stays on view.
    if (count >= 1 || gRunState.handToolMode == kMeasureMouseMode) {
        DrawPointPanes(*canvas, kMeasureValuePane + 2, gPickState.lastPickedPoint,
                       gPickPanesProgramCoords);
    } else {
        for (int i = 2; i <= 4; ++i)
            Draw(*canvas, kMeasureValuePane + i, "\t-");
    }
}

void DrawMeasurePanes() {
    Canvas* canvas = PaneCanvas();
    if (canvas == nullptr) return;
    Canvas& dc = *canvas;
    const PickState& p = gPickState;
    // With no stored points, rows 5 to 11 get dashes and the old results in gPickState are not
    // shown.
    if (StoredPointCount() == 0) {
        for (int i = 5; i <= 11; ++i)
            Draw(dc, kMeasureValuePane + i, "\t-");
        return;
    }
    // No work offset is added here, unlike for the picked point: a difference between two points
    // is the same in both coordinate kinds.
    const double deltas[4] = {p.deltaX, p.deltaY, p.deltaZ, p.distance};
    for (int i = 0; i < 4; ++i)
        Draw(dc, kMeasureValuePane + 5 + i, FormatByUnit(deltas[i]));
    Draw(dc, kMeasureValuePane + 9, RadiusText(p.radiusX, "\t*PLANE*"));
    Draw(dc, kMeasureValuePane + 10, RadiusText(p.radiusY, "\t*PLANE*"));
    // Exactly 0.0 stands for no three-point radius and shows a dash; a very large one shows as a
    // line.
    Draw(dc, kMeasureValuePane + 11,
         p.radius3pt == 0.0 ? std::string("\t-") : RadiusText(p.radius3pt, "\t*LINE*"));
}

// Borrows rows 7 and 8, which DrawMeasurePanes uses for the Z difference and the distance, so
// whichever ran last is what shows. Kind 0 writes the two values, 1 a dash, 2 "none", and any
// other kind leaves the rows alone.
void DrawReferenceDifferencePanes(int kind, double first, double second) {
    Canvas* canvas = PaneCanvas();
    if (canvas == nullptr) return;
    // Setting tiny values to 0 also drops their sign: -0.000004 would otherwise print as -0.00000.
    // Five decimals are used whatever the controller's unit.
    auto value = [](double v) {
        return FormatText("\t\t%10.5f", std::fabs(v) < kNegligibleDifference ? 0.0 : v);
    };
    switch (kind) {
    case 0:
        Draw(*canvas, kMeasureValuePane + 7, value(first));
        Draw(*canvas, kMeasureValuePane + 8, value(second));
        break;
    case 1:
    case 2: {
        const char* text = kind == 1 ? "\t-" : "\tnone";
        Draw(*canvas, kMeasureValuePane + 7, text);
        Draw(*canvas, kMeasureValuePane + 8, text);
        break;
    }
    default:
        break;
    }
}

void DrawWorkExtentPanes() {
    Canvas* canvas = PaneCanvas();
    if (canvas == nullptr) return;
    const WorkpieceGrid& g = gWorkpieceGrid;
    if (g.surfaceState == 0) {
        for (int i = 1; i <= 6; ++i)
            Draw(*canvas, kWorkValuePane + i, "\tundefined");
        return;
    }
    // The order must match the labels in DrawStatusPanel: the three maxima, then the three minima.
    // Before a surface exists these fields are not read and the panes say "undefined".
    const double extents[6] = {g.gridMax[0], g.gridMax[1], g.topZ,
                               g.origin.x,   g.origin.y,   g.origin.z};
    for (int i = 1; i <= 6; ++i)
        Draw(*canvas, kWorkValuePane + i, FormatByUnit(extents[i - 1]));
}

// Restores the stored state only; the panes keep their old pixels until they are next drawn.
void ResetStatusPanes() {
    gNcPaneState = NcPaneState{};
    gPositionPanesProgramCoords = 1;
    gPickPanesProgramCoords = 1;
}

// Stores the line and switches to state 2 without drawing, so a DrawNcLinePanes call must follow
// for it to show. The picked line is cleared by that draw, not here.
void SetNcPaneRunningLine(int line, const char* text) {
    NcPaneState& s = gNcPaneState;
    s.state = 2;
    s.currentLine = line;
    s.lineText = ShownLine(text);
}

void SetNcPaneReadLine() {
    const NcReaderState& reader = gNcReaderState;
    // Inside a subprogram the number comes from paneLine, and in the main program from mainLine.
    SetNcPaneRunningLine(reader.level >= 1 ? reader.paneLine : reader.mainLine, reader.lineText);
}
