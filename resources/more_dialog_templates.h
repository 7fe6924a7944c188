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

// The template of that number among these dialogs, or nullptr.
const DialogTemplate* LoadMoreDialogTemplate(int id);
