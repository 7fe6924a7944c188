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

// The edit dialogs.
constexpr int kRotateMirrorDialogId = 223;
constexpr int kMoveWorkDialogId = 224;
constexpr int kRotaryMethodDialogId = 235;
constexpr int kReverseSettingDialogId = 159;
constexpr int kOffsetWorkDialogId = 201;
constexpr int kMergeWorkDialogId = 273;
constexpr int kThinWorkDialogId = 274;

// Dialog 223: the buttons of kinds 1-5.
constexpr int kRotateMirrorButtons[5] = {1040, 1041, 1042, 1038, 1039};
// Dialog 224.
constexpr int kMoveShiftButton = 1043;
constexpr int kMovePositionButton = 1044;
constexpr int kMoveDeltaEdits[3] = {1045, 1046, 1047};
constexpr int kMoveOriginEdits[3] = {1048, 1050, 1049};
// Dialog 235.
constexpr int kSwingAxisButtons[3] = {1141, 1142, 1143};
constexpr int kSwingCentreEdits[3] = {1146, 1147, 1149};
constexpr int kSwingAngleEdit = 1148;
// Dialog 159.
constexpr int kReverseXButton = 161;
constexpr int kReverseYButton = 162;
constexpr int kReverseKeepBoxes[3] = {1330, 1331, 1332};
// Dialog 201.
constexpr int kOffsetNormalButton = 204;
constexpr int kOffsetZButton = 205;
constexpr int kOffsetHorizontalButton = 207;
constexpr int kOffsetAmountEdit = 206;
constexpr int kOffsetPaintOnlyBox = 1264;
constexpr int kOffsetSpreadBox = 1265;
// Dialog 273.
constexpr int kMergeHigherButton = 1342;
constexpr int kMergeLowerButton = 1343;
// Dialog 274.
constexpr int kThinCountEdit = 1000;
constexpr int kThinBar = 1349;
constexpr int kThinXAdd = 1004, kThinXCut = 1005, kThinYAdd = 1006, kThinYCut = 1007;
constexpr int kThinZozSizeEdit = 1008;
constexpr int kThinDmeSizeEdit = 1009;

// The surface colour and volume dialogs.
constexpr int kCuttingVolumeDialogId = 220;
constexpr int kClearPenkiDialogId = 219;
constexpr int kEmphasisDialogId = 272;
constexpr int kDiscolorationDialogId = 217;
constexpr int kDifferencePaintDialogId = 271;

// Dialog 220: the volume label.
constexpr int kVolumeText = 1036;
// Dialogs 219 and 272: per pen 1-7 the button (or check box) and its swatch.
constexpr int kPenButtons[7] = {1020, 1021, 1022, 1047, 1044, 1045, 1046};
constexpr int kPenSwatches[7] = {1030, 1031, 1032, 1040, 1041, 1042, 1043};
constexpr int kClearAllButton = 1024;
constexpr int kPenkiBox = 1025;
constexpr int kPenkiSwatch = 1029;
constexpr int kEmphasisWidthEdit = 1341;
// Dialog 217.
constexpr int kDiscolorationModeBox = 1017;
constexpr int kDiscolorationUpperEdit = 1019;
constexpr int kDiscolorationLowerEdit = 1018;
constexpr int kDiscolorationUpperPick = 1169;
constexpr int kDiscolorationLowerPick = 1170;
// Dialog 271.
constexpr int kDifferencePlus = 1322, kDifferenceMinus = 1323;
constexpr int kDifferenceMarginEdit = 1324;
constexpr int kDifferenceHeight = 1325, kDifferenceNormal = 1326;
constexpr int kDifferencePenki = 1336, kDifferencePen = 1337;
constexpr int kDifferencePenEdit = 1338;
constexpr int kDifferenceKeepBox = 1352;
constexpr int kDifferenceWidthEdit = 1341;

// The template of one of these dialogs, or nullptr.
const DialogTemplate* LoadWorkpieceDialogTemplate(int id);
