// Templates of the offset-table, block-skip, optimisation, settings,
// information and palette dialogs, and their control ids.
#pragma once

#include "platform/dialogs.h"

constexpr int kOffsetTableDialogId = 234;
constexpr int kWorkCoordinateDialogId = 263;

// Controls shared by the two offset tables.
constexpr int kOffsetTabControl = 1070;
constexpr int kWriteBackBox = 1131;

// Dialog 234: 20 rows, each a number label, a geometry and a wear edit.
constexpr int kOffsetRows = 20;
constexpr int kOffsetRowLabelBase = 1070; // + row 1..20
constexpr int kOffsetGeometryBase = 1090; // + row
constexpr int kOffsetWearBase = 1110;     // + row
constexpr int kOffsetGeometryHeadLeft = 1194, kOffsetGeometryHeadRight = 1196;
constexpr int kOffsetWearHeadLeft = 1195, kOffsetWearHeadRight = 1197;

// Dialog 263: 10 rows, each a name label and X, Y, Z edits.
constexpr int kWorkRows = 10;
constexpr int kWorkTitleLabel = 1320;
constexpr int kWorkNumberHead = 1321;
constexpr int kWorkAxisHeadBase = 1189; // X, Y, Z
constexpr int kWorkRowLabelBase = 1279; // + row 1..10
constexpr int kWorkEditBase = 1290;     // + 3 (row - 1) + axis

constexpr int kOptimizeNcDialogId = 227;
constexpr int kBlockSkipDialogId = 236;

// Dialog 236: box 1168 + n switches skip level n.
constexpr int kBlockSkipBoxBase = 1168;

// Dialog 227.
constexpr int kOptCutNotChange = 1060, kOptCutFeed = 1061, kOptCutEscape = 1062;
constexpr int kOptAirNotChange = 1055, kOptAirEscape = 1054, kOptAirMaxOptimised = 1057,
              kOptAirMaxMachine = 1056;
constexpr int kEscapeHeightLabel = 1262, kEscapeHeightEdit = 1261;
constexpr int kCutDataGroup = 1233, kCutDataName = 1257, kCutDataAutoBox = 1259;
constexpr int kCutDataNo = 1067, kCutDataText = 1068, kCutDataTextOpen = 1069,
              kCutDataBinary = 1073, kCutDataBinaryOpen = 1074;
constexpr int kOptNcGroup = 1234, kOptNcName = 1258, kOptNcAutoBox = 1260;
constexpr int kOptNcNo = 1070, kOptNcWrite = 1071, kOptNcWriteOpen = 1072;
constexpr int kCutPathGroup = 1231, kAircutPathGroup = 1232;

constexpr int kResizeWorkDialogId = 127;
constexpr int kExpandRateDialogId = 162;
constexpr int kToolParameterDialogId = 137;
constexpr int kInitialConditionDialogId = 207;
constexpr int kVersionDialogId = 103;
constexpr int kControlOriginDialogId = 225;
constexpr int kCommandPaletteDialogId = 226;

// Dialog 127.
constexpr int kResizeGroup = 123, kResizeNo = 124, kResizeYes = 126;
// Dialog 162.
constexpr int kExpandRateLabel = 1198, kExpandRateEdit = 164;
// Dialog 137: label 1216 + k and edit 129 + k for the eight hand-tool sizes.
constexpr int kToolParameterLabelBase = 1216, kToolParameterEditBase = 129;
constexpr int kToolParameterCount = 8;
// Dialog 207.
constexpr int kInitialWindowGroup = 1200, kInitialColourGroup = 1201;
constexpr int kInitialDisplayBox = 209, kInitialPaletteBox = 210, kInitialToolPanelBox = 213,
              kInitialWorkColourBox = 211, kInitialToolColourBox = 214, kInitialLineColourBox = 215,
              kInitialBackgroundBox = 212;
// Dialog 103.
constexpr int kVersionProduct = 1088, kVersionIcon = 1182, kVersionRevision = 1177,
              kVersionOs = 1089, kVersionWheel = 1087, kVersionWorkSize = 1279,
              kVersionPhysicalTotal = 1274, kVersionPhysicalFree = 1275,
              kVersionVirtualTotal = 1276, kVersionVirtualFree = 1277, kVersionWindowCount = 1278;
// Dialog 225.
constexpr int kOriginHead = 1192, kOriginVerdict = 1049, kOriginFoot = 1193;
constexpr int kOriginAxisLabelBase = 1189; // X, Y, Z
constexpr int kOriginValueBase = 1050;     // X, Y, Z
// Dialog 226: the button ids, in the order of the palette's labels.
constexpr int kPaletteButtonCount = 20;
constexpr int kPaletteButtonIds[kPaletteButtonCount] = {165, 184, 223, 218, 222, 175, 176,
                                                        177, 178, 217, 214, 215, 216, 219,
                                                        224, 182, 183, 185, 221, 220};

// The template of that number among these dialogs, or nullptr.
const DialogTemplate* LoadMoreDialogTemplate(int id);
