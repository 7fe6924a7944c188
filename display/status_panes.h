// The status panes of the main window: the top row (NC program and line) and
// the left column (controller, tool position with jog buttons, offset-table
// buttons, stop modes with GO and ESC, the picked point and measurements,
// the work extents), each a fixed rectangle of StatusPaneRects drawn with a
// 3-D border and a tab-aligned text on the window's canvas, in Japanese or
// English. Window thread only; nothing is drawn with drawing off.
#pragma once

#include <string>

#include "platform/canvas.h"
#include "workpiece/display_services.h"

// Indices into StatusPaneRects, in the order of the layout.
enum StatusPane : int {
    kNcLabelPane = 0,
    kNcTextPane = 1,
    kLeftColumnPane = 2,
    kControllerNamePane = 3,
    kControlPointPane = 4,
    kM01Pane = 5,
    kSinglePane = 6,
    kDefinePane = 7,
    kNonStopPane = 8,
    kGoPane = 9,
    kEscPane = 10,
    kDCodePane = 11,
    kHCodePane = 12,
    kWorkCoordPane = 13,
    kGetPane = 14,
    kPutPane = 15,
    kJogPlusPane = 16,      // X, Y, Z at 16..18
    kJogMinusPane = 20,     // 20..22
    kAxisLetterPane = 24,   // 24..26
    kPositionPane = 28,     // 28..30
    kMeasureLabelPane = 32, // [0..11] at 32..43
    kMeasureValuePane = 44, // [0..11] at 44..55; [0] is not drawn
    kWorkLabelPane = 56,    // [0..6] at 56..62
    kWorkValuePane = 64,    // [0..6] at 64..70
};

// Borders of a pane: sunken, none, raised (a button), sunken read right to left.
inline constexpr int kPaneSunken = 0;
inline constexpr int kPaneNoBorder = 0x100;
inline constexpr int kPaneRaised = 0x200;
inline constexpr int kPaneRtlReading = 0x400;

// The seam of the NC label and text panes on the main level.
inline constexpr int kNcPaneSeam = 220;

// What the NC-line panes show. state: 0 no NC program, 1 program chosen, 2
// running line, 3 picked cell not cut, 4 dash, 5 empty, 6 the picked cell's
// NC line. The run controller, the NC selection and the picking write it.
inline constexpr int kNoPickedCell = -99999999;

struct NcPaneState {
    int state = 0;
    int currentLine = 0; // the line shown while running
    int pickedLine = 0;  // NC line of the picked cell; negative when stored negated
    std::string lineText;
};

extern NcPaneState gNcPaneState;
// 1: the position panes show ToolPosition (program coordinates); 0 it plus
// TotalWorkOffset under letters with "m". Toggled by clicks on the panes.
extern int gPositionPanesProgramCoords;
// 1: the picked-point panes show the stored point; 0 it plus TotalWorkOffset.
extern int gPickPanesProgramCoords;

// One pane: the border by flags, then the text with what follows one tab
// centred and what follows a second tab right-aligned.
void DrawStatusText(Canvas& dc, const PaneRect& rect, const std::string& text, int flags);

// Makes the pane font (13 high, or as the command line gives it); 1.
int CreatePaneFont(int commandLineHeight);

void DrawStopModePanes();
// The raised button of an offset table: kDCodePane, kHCodePane or kWorkCoordPane.
void DrawOffsetTablePane(int pane);
void DrawAxisLetterPanes();
// The position panes; without force only the axes the current move changes.
// Returns 1.
int DrawPositionPanes(int force);
void DrawCoordKindPanes();
void DrawMeasurePanes();
// One pane drawn raised with the text, on the canvas of a view-draw bracket.
void DrawRaisedPane(int pane, const std::string& text);

// A length as whole controller increments (UNIT), rounded half away from 0.
int RoundScaled(double length);
// A coordinate or measurement right-aligned in the format of the UNIT.
std::string FormatByUnit(double value);

// The records of this file back to their start values.
void ResetStatusPanes();

// The NC-line panes show a running line (state 2): its number and its text,
// decoded like a setting file's text and without its line end.
void SetNcPaneRunningLine(int line, const char* text);
// The line the reader has just read: its line within the subprogram file on a
// subprogram level, else its main-file line.
void SetNcPaneReadLine();
