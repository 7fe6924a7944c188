// Workpiece dialog templates as data. Places and sizes are our own; ids,
// kinds, styles and texts are the program's.
#include "resources/workpiece_dialog_templates.h"

#include "resources/dialog_template_builder.h"

namespace {

using namespace dialog_template_builder;

// The pitch row and the control-point group of both definition dialogs,
// starting at y.
int AddDefinitionRows(DialogTemplate& t, int y) {
    // Labels sit 2 units lower than the edit beside them, so that their text lines up with the
    // text inside the 12-unit box. The other dialogs below keep the same offset, so move a label
    // and its edit together.
    Add(t, kDefinePitchLabel, ControlKind::staticText, "被切削材の精度 :", {8, y + 2, 70, 10});
    Add(t, kDefinePitchEdit, ControlKind::edit, "", {80, y, 50, 12});
    Add(t, kDefineDetailButton, ControlKind::pushButton, "詳細設定", {136, y, 50, 13});
    // From here y is the top of the group box, and the group's own controls are placed relative to
    // it. A change to the height of the pitch row therefore needs only this step adjusted.
    y += 18;
    Add(t, kDefinePointGroup, ControlKind::groupBox, "初期制御点座標値（保存）", {6, y, 200, 62});
    // kControlGroup goes on the first radio button of a set only. The two that follow carry no
    // flag and so belong to this one's choice; flagging one of them would split the three.
    Add(t, kDefinePointBoxTop, ControlKind::radioButton, "XY最小Ｚ最大位置", {12, y + 12, 90, 10},
        kControlGroup);
    Add(t, kDefinePointCurrent, ControlKind::radioButton, "現在の位置", {12, y + 24, 90, 10});
    Add(t, kDefinePointSpecify, ControlKind::radioButton, "指定位置", {12, y + 36, 90, 10});
    Add(t, kDefinePointButton, ControlKind::pushButton, "座標値設定と保存", {108, y + 34, 90, 13});
    // Added with an empty text and almost the full width of the group, so it shows nothing until a
    // text is set at run time.
    Add(t, kDefinePointLabel, ControlKind::staticText, "", {12, y + 48, 186, 10});
    // The group box ends at y + 62, which leaves 6 units of space below it. With the 18 units of
    // the pitch row, a caller gets back its own start plus 86: 100 in gives 186 out.
    return y + 68;
}

// Stacks the maximum rows, the minimum rows and the shared definition rows by carrying y
// downwards, so the dialog's height follows from its contents.
DialogTemplate MakeTwoPointsDialog() {
    DialogTemplate t = Begin(kDefineTwoPointsDialogId, "２点指示による被切削材の定義",
                             kDialogModalFrame | kDialogCentred);
    const char* maxLabels[3] = {
        "X座標値の最大値    :", "Y座標値の最大値    :", "Z座標値の最大値    :"};
    const char* minLabels[3] = {
        "X座標値の最小値    :", "Y座標値の最小値    :", "Z座標値の最小値    :"};
    int y = 6;
    // The loop advances y as well as the axis: the maximum rows lie at 6, 21 and 36, and y leaves
    // as 51, where the minimum rows begin.
    for (int a = 0; a < 3; ++a, y += 15) {
        Add(t, 1183 + a, ControlKind::staticText, maxLabels[a], {8, y + 2, 80, 10});
        // The edit ids are the base plus the axis, which works only while the X, Y and Z ids stay
        // consecutive: 145, 146, 147 here and 142, 143, 144 for the minimum.
        Add(t, kTwoPointsMaxEdit + a, ControlKind::edit, "", {90, y, 60, 12});
    }
    for (int a = 0; a < 3; ++a, y += 15) {
        Add(t, 1186 + a, ControlKind::staticText, minLabels[a], {8, y + 2, 80, 10});
        Add(t, kTwoPointsMinEdit + a, ControlKind::edit, "", {90, y, 60, 12});
    }
    // The minimum rows leave y at 96; 4 units of space put the definition rows at 100, and the
    // call returns 186 for the button row.
    y = AddDefinitionRows(t, y + 4);
    AddOkCancel(t, 96, y);
    // The height is the top of the button row plus 20, here 206. The other dialogs in this unit
    // follow the same rule with written-out numbers, so moving their buttons means changing the
    // height too.
    t.rect = {0, 0, 212, y + 20};
    return t;
}

// Builds one group box per axis by pairing a row of kOriginAxisIds with the row of texts of the
// same index, then appends the shared definition rows.
DialogTemplate MakeByOriginDialog() {
    // Not centred on its owner.
    DialogTemplate t =
        Begin(kDefineByOriginDialogId, "ワーク座標原点基準による被切削材定義", kDialogModalFrame);
    // The texts of one axis, in step with the fields of OriginAxisIds: the three sides run from
    // the low end through the centre to the high end, and first and second are the margins at the
    // low and high end.
    struct AxisTexts {
        const char* group;
        const char* sides[3];
        const char* size;
        const char* first;
        const char* second;
    };
    // The rows must stay in the order X, Y, Z of kOriginAxisIds. Swapping two rows in one table
    // alone would put one axis's captions on another axis's controls.
    const AxisTexts texts[3] = {
        {"X軸方向の位置と幅", {"左端", "中心", "右端"}, "幅：", "左端マージン：", "右端マージン："},
        {"Y軸方向の位置と幅", {"前端", "中心", "後端"}, "幅：", "前端マージン：", "後端マージン："},
        {"Z軸方向の位置と高さ",
         {"底面", "中心", "上面"},
         "高さ：",
         "底面マージン：",
         "上面マージン："},
    };
    int y = 6;
    for (int a = 0; a < 3; ++a) {
        const OriginAxisIds& ids = kOriginAxisIds[a];
        const AxisTexts& tx = texts[a];
        Add(t, ids.group, ControlKind::groupBox, tx.group, {6, y, 200, 70});
        // The sides stand 60 units apart, at x 12, 72 and 132. Flagging the first of each axis
        // keeps the three axes as separate choices; otherwise the nine buttons would form one set.
        for (int s = 0; s < 3; ++s)
            Add(t, ids.sides[s], ControlKind::radioButton, tx.sides[s],
                {12 + s * 60, y + 12, 56, 10}, s == 0 ? kControlGroup : 0);
        Add(t, ids.sizeLabel, ControlKind::staticText, tx.size, {12, y + 26, 70, 10});
        Add(t, ids.size, ControlKind::edit, "", {84, y + 24, 60, 12});
        Add(t, ids.firstLabel, ControlKind::staticText, tx.first, {12, y + 40, 70, 10});
        Add(t, ids.first, ControlKind::edit, "", {84, y + 38, 60, 12});
        Add(t, ids.secondLabel, ControlKind::staticText, tx.second, {12, y + 54, 70, 10});
        Add(t, ids.second, ControlKind::edit, "", {84, y + 52, 60, 12});
        // Each box is 70 high and the step is 74, so the boxes start at 6, 80 and 154 with 4 units
        // between them. y ends at 228, the definition rows return 314, and the dialog becomes 334
        // high.
        y += 74;
    }
    y = AddDefinitionRows(t, y);
    AddOkCancel(t, 96, y);
    t.rect = {0, 0, 212, y + 20};
    return t;
}

// Places two pitches, each followed by its automatic setting and the indented fields that go with
// it. The letters after & all differ within this dialog, so a new text needs a letter not yet
// taken.
DialogTemplate MakePitchDialog() {
    DialogTemplate t = Begin(kPitchDialogId, "ピッチの設定", kDialogModalFrame | kDialogCentred);
    // Ids need to be unique only within one dialog: 1236 is also kDefinePitchLabel in the
    // definition dialogs, and 142 is both kPitchMinimumEdit here and the X minimum edit of dialog
    // 148.
    Add(t, 1236, ControlKind::staticText, "被切削材の精度   [PITCH(WORK)] (&D)：", {8, 8, 150, 10});
    Add(t, kPitchWorkEdit, ControlKind::edit, "", {160, 6, 40, 12});
    // An empty text just right of the edit, with its twin beside the move pitch; both stay blank
    // until they are given a text at run time.
    Add(t, kPitchWorkMark, ControlKind::staticText, "", {202, 8, 20, 10});
    Add(t, kPitchAutoWorkBox, ControlKind::checkBox, "精度の自動設定(&W)", {16, 22, 100, 10});
    Add(t, 1238, ControlKind::staticText, "（　全格子点数(&N)：", {24, 36, 80, 10});
    Add(t, kPitchLimitEdit, ControlKind::edit, "", {106, 34, 50, 12});
    Add(t, 1240, ControlKind::staticText, "以下　、", {158, 36, 40, 10});
    Add(t, 1241, ControlKind::staticText, "最小精度[MINIMUM PITCH(WORK)] (&E)：",
        {24, 50, 134, 10});
    Add(t, kPitchMinimumEdit, ControlKind::edit, "", {160, 48, 40, 12});
    Add(t, 1237, ControlKind::staticText, "工具の移動ピッチ[PITCH(MOVE)] (&T)：", {8, 70, 150, 10});
    Add(t, kPitchMoveEdit, ControlKind::edit, "", {160, 68, 40, 12});
    Add(t, kPitchMoveMark, ControlKind::staticText, "", {202, 70, 20, 10});
    Add(t, kPitchAutoMoveBox, ControlKind::checkBox, "移動ピッチの自動設定(&M)", {16, 84, 110, 10});
    Add(t, 1239, ControlKind::staticText, "（　被切削材精度との比率(&R)：", {24, 98, 134, 10});
    Add(t, kPitchRatioEdit, ControlKind::edit, "", {160, 96, 40, 12});
    AddOkCancel(t, 116, 118);
    t.rect = {0, 0, 228, 138};
    return t;
}

// Three label and edit rows 15 units apart, with both ids counted from a base. The last edit ends
// at 48, and the buttons follow at 54.
DialogTemplate MakeControlPointDialog() {
    DialogTemplate t =
        Begin(kControlPointDialogId, "制御点座標値の設定", kDialogModalFrame | kDialogCentred);
    const char* labels[3] = {"Ｘ座標値    :", "Ｙ座標値    :", "Ｚ座標値    :"};
    for (int a = 0; a < 3; ++a) {
        Add(t, kControlPointLabel + a, ControlKind::staticText, labels[a], {8, 8 + a * 15, 50, 10});
        Add(t, kControlPointEdit + a, ControlKind::edit, "", {60, 6 + a * 15, 60, 12});
    }
    AddOkCancel(t, 8, 54);
    t.rect = {0, 0, 128, 74};
    return t;
}

DialogTemplate MakeXyzCutDialog() {
    DialogTemplate t = Begin(kXyzCutDialogId, "XYZ値カット", kDialogModalFrame | kDialogCentred);
    Add(t, 1202, ControlKind::staticText, "Ｚ値カットレベル", {8, 8, 70, 10});
    Add(t, kCutUpperEdit, ControlKind::edit, "", {80, 6, 60, 12});
    Add(t, kCutToFloorBox, ControlKind::checkBox, "カット部を最下点まで下げる", {16, 22, 130, 10});
    Add(t, 1204, ControlKind::staticText, "Ｚ最小値", {8, 38, 70, 10});
    Add(t, kCutLowerEdit, ControlKind::edit, "", {80, 36, 60, 12});
    Add(t, kCutFloorFollowsBox, ControlKind::checkBox, "下げる場合、底面を追従させる",
        {16, 52, 130, 10});
    // The names must keep the order of kCutEdgeIds. For e = 2, "XMIN" goes to y 102 with box 1257,
    // edit 1015 and bar 1251; the edit ids are not consecutive, so the table is needed instead of
    // a base plus e.
    const char* names[4] = {"XMAX", "YMAX", "XMIN", "YMIN"};
    for (int e = 0; e < 4; ++e) {
        const int y = 70 + e * 16;
        Add(t, kCutEdgeIds[e].box, ControlKind::checkBox, names[e], {8, y + 2, 40, 10});
        // The edit and its bar start disabled while the check box beside them does not, so an edge
        // takes no value until code enables the pair. Treat the two alike, or one would accept
        // input without the other.
        Add(t, kCutEdgeIds[e].edit, ControlKind::edit, "", {50, y, 60, 12}, kControlDisabled);
        Add(t, kCutEdgeIds[e].bar, ControlKind::spin, "", {112, y, 8, 12}, kControlDisabled);
    }
    AddOkCancel(t, 30, 136);
    t.rect = {0, 0, 150, 156};
    return t;
}

DialogTemplate MakeRotateMirrorDialog() {
    DialogTemplate t =
        Begin(kRotateMirrorDialogId, "回転／ミラー", kDialogModalFrame | kDialogCentred);
    const char* texts[5] = {"９０度回転", "１８０度回転", "－９０度回転", "Ｘ方向ミラー",
                            "Ｙ方向ミラー"};
    // Position in the list and id order differ: i = 3 is the X mirror with id 1038, although the
    // rotations before it are 1040 to 1042. Texts must therefore follow kRotateMirrorButtons, not
    // ascending ids.
    for (int i = 0; i < 5; ++i)
        Add(t, kRotateMirrorButtons[i], ControlKind::radioButton, texts[i],
            {10, 8 + i * 13, 80, 10}, i == 0 ? kControlGroup : 0);
    AddOkCancel(t, 8, 78);
    t.rect = {0, 0, 120, 98};
    return t;
}

DialogTemplate MakeMoveWorkDialog() {
    DialogTemplate t = Begin(kMoveWorkDialogId, "移動", kDialogModalFrame | kDialogCentred);
    // Opens a set of two choices, each heading its own block of three edits.
    Add(t, kMoveShiftButton, ControlKind::radioButton, "移動量指定", {8, 6, 80, 10}, kControlGroup);
    const char* deltas[3] = {"Ｘ軸移動量", "Ｙ軸移動量", "Ｚ軸移動量"};
    for (int a = 0; a < 3; ++a) {
        Add(t, 1224 + a, ControlKind::staticText, deltas[a], {16, 20 + a * 14, 50, 10});
        Add(t, kMoveDeltaEdits[a], ControlKind::edit, "", {70, 18 + a * 14, 60, 12});
    }
    // Carries no kControlGroup although seven controls separate it from the first choice: it still
    // belongs to that set, and a flag here would let both choices be selected at once.
    Add(t, kMovePositionButton, ControlKind::radioButton, "最小位置指定", {8, 64, 80, 10});
    const char* mins[3] = {"Ｘ軸最小値", "Ｙ軸最小値", "Ｚ軸最小値"};
    for (int a = 0; a < 3; ++a) {
        Add(t, 1227 + a, ControlKind::staticText, mins[a], {16, 78 + a * 14, 50, 10});
        // The ids come from the table because they are not in axis order: X is 1048, Y is 1050 and
        // Z is 1049. Counting up from the first would swap Y and Z.
        Add(t, kMoveOriginEdits[a], ControlKind::edit, "", {70, 76 + a * 14, 60, 12});
    }
    AddOkCancel(t, 24, 122);
    t.rect = {0, 0, 140, 142};
    return t;
}

// Lays out a choice of axis, the centre of that axis and the angle. The three axis buttons form
// one set, flagged at the first.
DialogTemplate MakeRotaryMethodDialog() {
    DialogTemplate t = Begin(kRotaryMethodDialogId, "振り指定", kDialogModalFrame | kDialogCentred);
    Add(t, 1209, ControlKind::groupBox, "軸指定(&A)", {6, 4, 150, 24});
    const char* axes[3] = {"Ｘ軸", "Ｙ軸", "Z軸"};
    for (int a = 0; a < 3; ++a)
        Add(t, kSwingAxisButtons[a], ControlKind::radioButton, axes[a], {12 + a * 45, 14, 40, 10},
            a == 0 ? kControlGroup : 0);
    Add(t, 1210, ControlKind::groupBox, "軸中心", {6, 32, 150, 54});
    const char* labels[3] = {"Ｘ値(&X)：", "Ｙ値(&Y)：", "Ｚ値(&Z)："};
    const int labelIds[3] = {1213, 1214, 1215};
    for (int a = 0; a < 3; ++a) {
        Add(t, labelIds[a], ControlKind::staticText, labels[a], {12, 44 + a * 14, 50, 10});
        // The centre ids skip a number: Z is 1149, because 1148 is the angle edit. A base plus the
        // axis would hit the angle for Z.
        Add(t, kSwingCentreEdits[a], ControlKind::edit, "", {66, 42 + a * 14, 60, 12});
    }
    Add(t, 1211, ControlKind::staticText, "振り角(&D)：", {12, 94, 50, 10});
    Add(t, kSwingAngleEdit, ControlKind::edit, "", {66, 92, 60, 12});
    Add(t, 1212, ControlKind::staticText, "度", {130, 94, 20, 10});
    // The last argument supplies a caption of its own, as in the reverse and offset dialogs; the
    // remaining calls leave it to the helper's default.
    AddOkCancel(t, 30, 112, "実行(&G)");
    t.rect = {0, 0, 162, 132};
    return t;
}

DialogTemplate MakeReverseSettingDialog() {
    DialogTemplate t =
        Begin(kReverseSettingDialogId, "反転（プレス）設定", kDialogModalFrame | kDialogCentred);
    Add(t, 160, ControlKind::groupBox, "方向", {6, 4, 120, 24});
    Add(t, kReverseXButton, ControlKind::radioButton, "Ｘ方向(&X)", {12, 14, 50, 10},
        kControlGroup);
    Add(t, kReverseYButton, ControlKind::radioButton, "Ｙ方向(&Y)", {66, 14, 50, 10});
    // These are check boxes, so what to keep can be combined freely, while the two directions
    // above exclude each other. The texts pair with kReverseKeepBoxes by index.
    const char* keeps[3] = {"ペンキ部を残す", "ペン番号色を残す", "切削方向色を残す"};
    for (int i = 0; i < 3; ++i)
        Add(t, kReverseKeepBoxes[i], ControlKind::checkBox, keeps[i], {12, 34 + i * 13, 100, 10});
    AddOkCancel(t, 14, 78, "実行(&G)");
    t.rect = {0, 0, 132, 98};
    return t;
}

DialogTemplate MakeOffsetWorkDialog() {
    DialogTemplate t =
        Begin(kOffsetWorkDialogId, "ワークのオフセット", kDialogModalFrame | kDialogCentred);
    Add(t, 203, ControlKind::groupBox, "オフセットの方向", {6, 4, 160, 24});
    Add(t, kOffsetNormalButton, ControlKind::radioButton, "法線方向(&N)", {12, 14, 50, 10},
        kControlGroup);
    Add(t, kOffsetZButton, ControlKind::radioButton, "Ｚ軸方向(&Z)", {64, 14, 50, 10});
    // Two units narrower than its neighbours, so that it ends at 164, inside the group box's right
    // edge at 166. Its id is 207, as 206 belongs to the amount edit.
    Add(t, kOffsetHorizontalButton, ControlKind::radioButton, "水平方向(&H)", {116, 14, 48, 10});
    Add(t, 1230, ControlKind::staticText, "オフセット値 :", {12, 36, 60, 10});
    Add(t, kOffsetAmountEdit, ControlKind::edit, "", {76, 34, 60, 12});
    Add(t, kOffsetPaintOnlyBox, ControlKind::checkBox, "ペンキ塗装部のみ対象", {12, 52, 120, 10});
    Add(t, kOffsetSpreadBox, ControlKind::checkBox, "境界部外側にも影響させる", {12, 64, 120, 10});
    AddOkCancel(t, 54, 82, "実行(&G)");
    t.rect = {0, 0, 172, 102};
    return t;
}

DialogTemplate MakeMergeWorkDialog() {
    // Not centred on its owner.
    DialogTemplate t = Begin(kMergeWorkDialogId, "マージ処理", kDialogModalFrame);
    // The two merge rules exclude each other: this button opens the set and the next one joins it.
    Add(t, kMergeHigherButton, ControlKind::radioButton, "高いほう優先", {10, 8, 80, 10},
        kControlGroup);
    Add(t, kMergeLowerButton, ControlKind::radioButton, "低いほう優先", {10, 22, 80, 10});
    AddOkCancel(t, 8, 40);
    t.rect = {0, 0, 120, 60};
    return t;
}

DialogTemplate MakeThinWorkDialog() {
    // Not centred on its owner.
    DialogTemplate t = Begin(kThinWorkDialogId, "間引き", kDialogModalFrame);
    Add(t, 1343, ControlKind::staticText, "間引き数：", {8, 8, 50, 10});
    Add(t, kThinCountEdit, ControlKind::edit, "", {60, 6, 40, 12});
    // The spin control sits directly against the edit, from x 102 where the edit ends at 100.
    // Nothing in this template ties the two together beyond their places.
    Add(t, kThinBar, ControlKind::spin, "", {102, 6, 8, 12});
    Add(t, 1344, ControlKind::groupBox, "間引き後の終端調整", {6, 22, 150, 40});
    Add(t, 1347, ControlKind::staticText, "X方向終端:", {12, 34, 50, 10});
    Add(t, kThinXAdd, ControlKind::radioButton, "付加", {64, 34, 40, 10}, kControlGroup);
    Add(t, kThinXCut, ControlKind::radioButton, "カット", {106, 34, 40, 10});
    Add(t, 1348, ControlKind::staticText, "Y方向終端:", {12, 48, 50, 10});
    // A second kControlGroup starts a new set, so the Y end is chosen independently of the X end.
    // Without it the four buttons would be one choice and picking a Y option would clear the X
    // option.
    Add(t, kThinYAdd, ControlKind::radioButton, "付加", {64, 48, 40, 10}, kControlGroup);
    Add(t, kThinYCut, ControlKind::radioButton, "カット", {106, 48, 40, 10});
    Add(t, 1345, ControlKind::staticText, "ZOZサイズ =", {8, 70, 50, 10});
    // Read-only, like the DME size below: the edits display figures set by code and take no
    // typing.
    Add(t, kThinZozSizeEdit, ControlKind::edit, "", {60, 68, 96, 12}, kControlReadOnly);
    Add(t, 1346, ControlKind::staticText, "DMEサイズ >", {8, 84, 50, 10});
    Add(t, kThinDmeSizeEdit, ControlKind::edit, "", {60, 82, 96, 12}, kControlReadOnly);
    AddOkCancel(t, 50, 102);
    t.rect = {0, 0, 162, 122};
    return t;
}

// A dialog that only reports: it has a single OK button, added directly because AddOkCancel would
// bring a Cancel as well. The two notes tell the user that a positive value is an increase and a
// negative one a decrease.
DialogTemplate MakeCuttingVolumeDialog() {
    DialogTemplate t =
        Begin(kCuttingVolumeDialogId, "除去体積算出", kDialogModalFrame | kDialogCentred);
    Add(t, 1206, ControlKind::staticText, "差分：", {8, 8, 30, 10});
    Add(t, kVolumeText, ControlKind::staticText, "", {40, 8, 120, 10});
    Add(t, 1207, ControlKind::staticText, "※＋値は、増加分", {8, 22, 100, 10});
    Add(t, 1208, ControlKind::staticText, "※－値は、減少分", {8, 34, 100, 10});
    Add(t, kDialogOk, ControlKind::defaultButton, "&OK", {60, 50, 50, 14});
    t.rect = {0, 0, 170, 70};
    return t;
}

// Full-width digits, used by the clear dialog alone; the emphasis dialog has its own texts with
// half-width digits. The index is the pen number less one, as in kPenButtons and kPenSwatches.
const char* const kPenTexts[7] = {"ペン１(&1)", "ペン２(&2)", "ペン３(&3)", "ペン４(&4)",
                                  "ペン５(&5)", "ペン６(&6)", "ペン７(&7)"};

DialogTemplate MakeClearPenkiDialog() {
    DialogTemplate t =
        Begin(kClearPenkiDialogId, "はがすペンの色を指定", kDialogModalFrame | kDialogCentred);
    // Each pen is a row of a button and a swatch sharing an index. The ids jump after the third
    // pen: pen 4 is button 1047 and swatch 1040, so take them from the tables.
    for (int i = 0; i < 7; ++i) {
        Add(t, kPenButtons[i], ControlKind::pushButton, kPenTexts[i], {8, 6 + i * 15, 60, 13});
        Add(t, kPenSwatches[i], ControlKind::staticText, "", {72, 6 + i * 15, 24, 13},
            kControlSwatch);
    }
    Add(t, kClearAllButton, ControlKind::pushButton, "全てはがす(&A)", {8, 114, 88, 13});
    // The dialog has no OK button; apart from this Cancel, its buttons are the seven pens and the
    // one for all of them.
    Add(t, kDialogCancel, ControlKind::pushButton, "&CANCEL", {8, 132, 88, 14});
    t.rect = {0, 0, 104, 152};
    return t;
}

DialogTemplate MakeEmphasisDialog() {
    // Not centred on its owner.
    DialogTemplate t = Begin(kEmphasisDialogId, "ペン/ペンキの強調表示", kDialogModalFrame);
    const char* texts[7] = {"ペン1(&1)", "ペン2(&2)", "ペン3(&3)", "ペン4(&4)",
                            "ペン5(&5)", "ペン6(&6)", "ペン7(&7)"};
    // The same ids as in the clear dialog, but as check boxes, so several pens can be ticked
    // together. Changing kPenButtons or kPenSwatches affects both dialogs.
    for (int i = 0; i < 7; ++i) {
        Add(t, kPenButtons[i], ControlKind::checkBox, texts[i], {8, 6 + i * 14, 60, 10});
        Add(t, kPenSwatches[i], ControlKind::staticText, "", {72, 6 + i * 14, 24, 10},
            kControlSwatch);
    }
    // Continues the pen rows as an eighth: 6 + 7 * 14 = 104. A change of row pitch in the loop has
    // to be carried over here by hand.
    Add(t, kPenkiBox, ControlKind::checkBox, "ペンキ(&P)", {8, 104, 60, 10});
    Add(t, kPenkiSwatch, ControlKind::staticText, "", {72, 104, 24, 10}, kControlSwatch);
    Add(t, 1340, ControlKind::staticText, "強調範囲:", {8, 122, 40, 10});
    Add(t, kEmphasisWidthEdit, ControlKind::edit, "", {50, 120, 50, 12});
    AddOkCancel(t, 4, 138);
    t.rect = {0, 0, 116, 158};
    return t;
}

DialogTemplate MakeDiscolorationDialog() {
    DialogTemplate t =
        Begin(kDiscolorationDialogId, "被切削材変色域の指定", kDialogModalFrame | kDialogCentred);
    Add(t, kDiscolorationModeBox, ControlKind::checkBox, "変色域を指定する", {8, 6, 100, 10});
    Add(t, 1204, ControlKind::staticText, "変色範囲の上限Ｚ値", {8, 22, 80, 10});
    // Id 1019 is the upper edit here but kCutLowerEdit in the XYZ cut dialog, so use the constants
    // of the dialog at hand. No field here is flagged disabled, whatever the state of the mode
    // box.
    Add(t, kDiscolorationUpperEdit, ControlKind::edit, "", {90, 20, 50, 12});
    Add(t, kDiscolorationUpperPick, ControlKind::pushButton, "← 計測値より設定", {144, 20, 70, 13});
    Add(t, 1205, ControlKind::staticText, "変色範囲の下限Ｚ値", {8, 38, 80, 10});
    Add(t, kDiscolorationLowerEdit, ControlKind::edit, "", {90, 36, 50, 12});
    Add(t, kDiscolorationLowerPick, ControlKind::pushButton, "← 計測値より設定", {144, 36, 70, 13});
    AddOkCancel(t, 60, 56);
    t.rect = {0, 0, 222, 76};
    return t;
}

// Holds three independent two-way choices, for side, checking direction and colour. Each has its
// own group box and a kControlGroup on its first button, which keeps the choices apart.
DialogTemplate MakeDifferencePaintDialog() {
    DialogTemplate t =
        Begin(kDifferencePaintDialogId, "差分塗り", kDialogModalFrame | kDialogCentred);
    Add(t, 1327, ControlKind::groupBox, "塗る場所", {6, 4, 150, 24});
    Add(t, kDifferencePlus, ControlKind::radioButton, "プラス側", {12, 14, 60, 10}, kControlGroup);
    Add(t, kDifferenceMinus, ControlKind::radioButton, "マイナス側", {76, 14, 60, 10});
    Add(t, 1328, ControlKind::staticText, "指定値を越える差分を対象", {8, 34, 100, 10});
    Add(t, kDifferenceMarginEdit, ControlKind::edit, "", {110, 32, 46, 12});
    Add(t, 1329, ControlKind::groupBox, "チェック方向", {6, 48, 150, 24});
    Add(t, kDifferenceHeight, ControlKind::radioButton, "高さ", {12, 58, 60, 10}, kControlGroup);
    Add(t, kDifferenceNormal, ControlKind::radioButton, "法線", {76, 58, 60, 10});
    Add(t, 1330, ControlKind::groupBox, "色", {6, 76, 150, 24});
    Add(t, kDifferencePenki, ControlKind::radioButton, "ペンキ", {12, 86, 40, 10}, kControlGroup);
    Add(t, kDifferencePen, ControlKind::radioButton, "ペン", {56, 86, 30, 10});
    // This text, the edit and the closing bracket form one line after the pen button, reading "ペン
    // : No( )" with the number typed between the brackets. Shifting one piece means shifting the
    // others.
    Add(t, 1339, ControlKind::staticText, " : No(", {88, 86, 24, 10});
    Add(t, kDifferencePenEdit, ControlKind::edit, "", {114, 84, 20, 12});
    Add(t, 1351, ControlKind::staticText, ")", {136, 86, 8, 10});
    Add(t, kDifferenceKeepBox, ControlKind::checkBox, "元の同色部分は維持", {8, 106, 100, 10});
    Add(t, 1340, ControlKind::staticText, "強調範囲:", {8, 122, 40, 10});
    Add(t, kDifferenceWidthEdit, ControlKind::edit, "", {50, 120, 50, 12});
    // Both buttons are added here with their own captions, yet under the usual kDialogOk and
    // kDialogCancel ids, with OK as the default button.
    Add(t, kDialogOk, ControlKind::defaultButton, "OK(&O)", {40, 140, 50, 14});
    Add(t, kDialogCancel, ControlKind::pushButton, "CANCEL(&C)", {96, 140, 50, 14});
    t.rect = {0, 0, 162, 160};
    return t;
}

// The templates are built once during static initialisation, in this order, and stay constant
// afterwards. Static initialisers in other translation units have no guaranteed order relative to
// these, so they must not rely on the lookup below.
const DialogTemplate kTwoPoints = MakeTwoPointsDialog();
const DialogTemplate kByOrigin = MakeByOriginDialog();
const DialogTemplate kPitch = MakePitchDialog();
const DialogTemplate kControlPoint = MakeControlPointDialog();
const DialogTemplate kXyzCut = MakeXyzCutDialog();
const DialogTemplate kRotateMirror = MakeRotateMirrorDialog();
const DialogTemplate kMoveWork = MakeMoveWorkDialog();
const DialogTemplate kRotaryMethod = MakeRotaryMethodDialog();
const DialogTemplate kReverseSetting = MakeReverseSettingDialog();
const DialogTemplate kOffsetWork = MakeOffsetWorkDialog();
const DialogTemplate kMergeWork = MakeMergeWorkDialog();
const DialogTemplate kThinWork = MakeThinWorkDialog();
const DialogTemplate kCuttingVolume = MakeCuttingVolumeDialog();
const DialogTemplate kClearPenki = MakeClearPenkiDialog();
const DialogTemplate kEmphasis = MakeEmphasisDialog();
const DialogTemplate kDiscoloration = MakeDiscolorationDialog();
const DialogTemplate kDifferencePaint = MakeDifferencePaintDialog();

} // namespace

// Searches the list by id and returns a pointer to a template that lives as long as the program;
// the caller must not free it.
const DialogTemplate* LoadWorkpieceDialogTemplate(int id) {
    // A new dialog needs an entry in this list as well as its constant above, otherwise its id is
    // not found. The ids are all different; if two were equal, the earlier entry would win.
    for (const DialogTemplate* t :
         {&kTwoPoints, &kByOrigin, &kPitch, &kControlPoint, &kXyzCut, &kRotateMirror, &kMoveWork,
          &kRotaryMethod, &kReverseSetting, &kOffsetWork, &kMergeWork, &kThinWork, &kCuttingVolume,
          &kClearPenki, &kEmphasis, &kDiscoloration, &kDifferencePaint})
        if (t->id == id) return t;
    // Reached for an id outside the list, such as 214 of the tool panel, so callers have to check
    // the result before using it.
    return nullptr;
}
