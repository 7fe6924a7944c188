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

// The template of that number among these dialogs, or nullptr.
const DialogTemplate* LoadMoreDialogTemplate(int id);
