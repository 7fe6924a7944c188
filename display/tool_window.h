// The tool panel's painting: the side picture of a tool fitted into a
// rectangle, its parameter column and the panel title, and the eleven pots of
// the magazine around the activate button. Every paint recomputes from the
// tool table; each shown tool is made active in turn and the current tool is
// made active again at the end. Window thread only; nothing with drawing off.
#pragma once

#include <array>
#include <string>

#include "platform/canvas.h"
#include "settings/tool_table.h"

// The parameter labels, four characters each (the English message file
// overwrites some of them).
inline constexpr int kToolParamLabelCount = 19;
struct ToolParamLabels {
    std::array<std::string, kToolParamLabelCount> texts;
};
extern ToolParamLabels gToolParamLabels;
// The built-in (Japanese) labels back.
void ResetToolParamLabels();

// Where the panel puts its parts (written by the panel's layout).
inline constexpr int kPanelStepZones = 10;
struct ToolPanelLayout {
    UiRect picture;
    UiRect stepZones[kPanelStepZones]; // upper 1..5, then lower 1..5
    UiRect activateButton;
};
extern ToolPanelLayout gToolPanelLayout;
// The panel's tool (gPanelToolNumber) and picture mode (gToolPanelViewMode:
// 0 whole tool, 1 tool and holder, 2 tip only) are kept with the shell's
// services.
// The panel's title as the last parameter column made it.
extern std::string gToolPanelTitle;

// An arc point list: pixels relative to the tool tip, x right, y up.
inline constexpr int kArcPointCapacity = 41;
struct ArcPoint {
    int x = 0, y = 0;
};

void BuildProfileArcPoints(double diameter, double radialAxis, double axialAxis, int* count,
                           ArcPoint* points, double scale);
void BuildNeckArcPoints(double cornerRadius, int* count, ArcPoint* points, double scale);
void BuildBallArcPoints(int kind, int* count, ArcPoint* points, double scale);
void DrawProfile(Canvas& dc, int x, int y, int count, const ArcPoint* points);
void DrawProfileMirrored(Canvas& dc, int x, int y, int count, const ArcPoint* points);

// The side picture of one tool; the caller has made it the active tool.
void DrawToolProfile(Canvas& dc, const UiRect& rect, int toolNumber, const ToolRecord& tool,
                     const ToolLengthRecord& length, const ArborRecord& arbor, float lengthShift,
                     int penIndex);
// The parameter column right of the picture rectangle, and the panel title.
void DrawToolParams(Canvas& dc, const UiRect& picture, int toolNumber, const ToolRecord& tool,
                    const ToolLengthRecord& length, const ArborRecord& arbor);
// Part 1 and 3: picture, parameters and pots; part 2: the pots only.
void PaintToolWindow(Canvas& dc, int part);

void ResetToolWindow();
