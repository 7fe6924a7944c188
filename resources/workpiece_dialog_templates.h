// Templates of the workpiece dialogs: the two definitions (148, 275), the
// pitch (139), the control point (155) and the XYZ cut (216).
#pragma once

#include "platform/dialogs.h"

constexpr int kDefineTwoPointsDialogId = 148;
constexpr int kDefineByOriginDialogId = 275;
constexpr int kPitchDialogId = 139;
constexpr int kControlPointDialogId = 155;
constexpr int kXyzCutDialogId = 216;

// Controls shared by the two definition dialogs.
constexpr int kDefinePitchLabel = 1236;
constexpr int kDefinePitchEdit = 140;
constexpr int kDefineDetailButton = 1350;
constexpr int kDefinePointGroup = 1241;
constexpr int kDefinePointBoxTop = 1242;
constexpr int kDefinePointCurrent = 1243;
constexpr int kDefinePointSpecify = 1244;
constexpr int kDefinePointButton = 1245;
constexpr int kDefinePointLabel = 1246;

// Dialog 148: labels 1183-1188, edits max 145-147 and min 142-144.
constexpr int kTwoPointsMaxEdit = 145; // x, y, z at 145..147
constexpr int kTwoPointsMinEdit = 142; // x, y, z at 142..144

// Dialog 275, per axis X, Y, Z: group, three sides, and label/edit pairs of
// size, first and second margin.
struct OriginAxisIds {
    int group, sides[3], sizeLabel, size, firstLabel, first, secondLabel, second;
};
constexpr OriginAxisIds kOriginAxisIds[3] = {
    {1353, {1354, 1355, 1356}, 1357, 1358, 1359, 1360, 1361, 1362},
    {1363, {1364, 1365, 1366}, 1367, 1368, 1369, 1370, 1371, 1372},
    {1373, {1374, 1375, 1376}, 1377, 1378, 1379, 1380, 1381, 1382},
};

// Dialog 139.
constexpr int kPitchWorkEdit = 140;
constexpr int kPitchAutoWorkBox = 1171;
constexpr int kPitchLimitEdit = 1172;
constexpr int kPitchMinimumEdit = 142;
constexpr int kPitchMoveEdit = 141;
constexpr int kPitchAutoMoveBox = 1173;
constexpr int kPitchRatioEdit = 1174;
constexpr int kPitchWorkMark = 1175;
constexpr int kPitchMoveMark = 1176;

// Dialog 155: labels 1189-1191, edits 156-158.
constexpr int kControlPointLabel = 1189;
constexpr int kControlPointEdit = 156;

// Dialog 216.
constexpr int kCutUpperEdit = 1014;
constexpr int kCutLowerEdit = 1019;
constexpr int kCutToFloorBox = 1181;
constexpr int kCutFloorFollowsBox = 1182;
// Edges in the order XMAX, YMAX, XMIN, YMIN: check box, edit, scroll bar.
struct CutEdgeIds {
    int box, edit, bar;
};
constexpr CutEdgeIds kCutEdgeIds[4] = {
    {1255, 1016, 1253}, {1256, 1018, 1254}, {1257, 1015, 1251}, {1258, 1017, 1252}};

// The template of one of these dialogs, or nullptr.
const DialogTemplate* LoadWorkpieceDialogTemplate(int id);
