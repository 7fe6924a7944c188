// Workpiece dialog templates as data. Places and sizes are our own; ids,
// kinds, styles and texts are the program's.
#include "resources/workpiece_dialog_templates.h"

namespace {

constexpr const char* kDialogFont = "ＭＳ Ｐゴシック";

void Add(DialogTemplate& t, int id, ControlKind kind, const char* text, DialogUnits rect,
         uint32_t style = 0) {
    t.controls.push_back({id, kind, text, rect, style});
}

DialogTemplate Begin(int id, const char* caption, uint32_t style) {
    DialogTemplate t;
    t.id = id;
    t.caption = caption;
    t.style = style;
    t.font = kDialogFont;
    t.fontPoints = 9;
    return t;
}

void AddOkCancel(DialogTemplate& t, int x, int y, const char* okText = "&OK") {
    Add(t, kDialogOk, ControlKind::defaultButton, okText, {x, y, 50, 14});
    Add(t, kDialogCancel, ControlKind::pushButton, "&CANCEL", {x + 56, y, 50, 14});
}

// The pitch row and the control-point group of both definition dialogs,
// starting at y.
int AddDefinitionRows(DialogTemplate& t, int y) {
    Add(t, kDefinePitchLabel, ControlKind::staticText, "被切削材の精度 :", {8, y + 2, 70, 10});
    Add(t, kDefinePitchEdit, ControlKind::edit, "", {80, y, 50, 12});
    Add(t, kDefineDetailButton, ControlKind::pushButton, "詳細設定", {136, y, 50, 13});
    y += 18;
    Add(t, kDefinePointGroup, ControlKind::groupBox, "初期制御点座標値（保存）", {6, y, 200, 62});
    Add(t, kDefinePointBoxTop, ControlKind::radioButton, "XY最小Ｚ最大位置", {12, y + 12, 90, 10},
        kControlGroup);
    Add(t, kDefinePointCurrent, ControlKind::radioButton, "現在の位置", {12, y + 24, 90, 10});
    Add(t, kDefinePointSpecify, ControlKind::radioButton, "指定位置", {12, y + 36, 90, 10});
    Add(t, kDefinePointButton, ControlKind::pushButton, "座標値設定と保存", {108, y + 34, 90, 13});
    Add(t, kDefinePointLabel, ControlKind::staticText, "", {12, y + 48, 186, 10});
    return y + 68;
}

DialogTemplate MakeTwoPointsDialog() {
    DialogTemplate t = Begin(kDefineTwoPointsDialogId, "２点指示による被切削材の定義",
                             kDialogModalFrame | kDialogCentred);
    const char* maxLabels[3] = {
        "X座標値の最大値    :", "Y座標値の最大値    :", "Z座標値の最大値    :"};
    const char* minLabels[3] = {
        "X座標値の最小値    :", "Y座標値の最小値    :", "Z座標値の最小値    :"};
    int y = 6;
    for (int a = 0; a < 3; ++a, y += 15) {
        Add(t, 1183 + a, ControlKind::staticText, maxLabels[a], {8, y + 2, 80, 10});
        Add(t, kTwoPointsMaxEdit + a, ControlKind::edit, "", {90, y, 60, 12});
    }
    for (int a = 0; a < 3; ++a, y += 15) {
        Add(t, 1186 + a, ControlKind::staticText, minLabels[a], {8, y + 2, 80, 10});
        Add(t, kTwoPointsMinEdit + a, ControlKind::edit, "", {90, y, 60, 12});
    }
    y = AddDefinitionRows(t, y + 4);
    AddOkCancel(t, 96, y);
    t.rect = {0, 0, 212, y + 20};
    return t;
}

DialogTemplate MakeByOriginDialog() {
    // Not centred on its owner.
    DialogTemplate t =
        Begin(kDefineByOriginDialogId, "ワーク座標原点基準による被切削材定義", kDialogModalFrame);
    struct AxisTexts {
        const char* group;
        const char* sides[3];
        const char* size;
        const char* first;
        const char* second;
    };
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
        Add(t, ids.group, ControlKind::groupBox, tx.group, {6, y, 200, 58});
        for (int s = 0; s < 3; ++s)
            Add(t, ids.sides[s], ControlKind::radioButton, tx.sides[s],
                {12 + s * 40, y + 12, 38, 10}, s == 0 ? kControlGroup : 0);
        Add(t, ids.sizeLabel, ControlKind::staticText, tx.size, {12, y + 26, 70, 10});
        Add(t, ids.size, ControlKind::edit, "", {84, y + 24, 60, 12});
        Add(t, ids.firstLabel, ControlKind::staticText, tx.first, {12, y + 36, 70, 10});
        Add(t, ids.first, ControlKind::edit, "", {84, y + 34, 60, 10});
        Add(t, ids.secondLabel, ControlKind::staticText, tx.second, {12, y + 46, 70, 10});
        Add(t, ids.second, ControlKind::edit, "", {84, y + 44, 60, 10});
        y += 62;
    }
    y = AddDefinitionRows(t, y);
    AddOkCancel(t, 96, y);
    t.rect = {0, 0, 212, y + 20};
    return t;
}

DialogTemplate MakePitchDialog() {
    DialogTemplate t = Begin(kPitchDialogId, "ピッチの設定", kDialogModalFrame | kDialogCentred);
    Add(t, 1236, ControlKind::staticText, "被切削材の精度   [PITCH(WORK)] (&D)：", {8, 8, 150, 10});
    Add(t, kPitchWorkEdit, ControlKind::edit, "", {160, 6, 40, 12});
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
    const char* names[4] = {"XMAX", "YMAX", "XMIN", "YMIN"};
    for (int e = 0; e < 4; ++e) {
        const int y = 70 + e * 16;
        Add(t, kCutEdgeIds[e].box, ControlKind::checkBox, names[e], {8, y + 2, 40, 10});
        Add(t, kCutEdgeIds[e].edit, ControlKind::edit, "", {50, y, 60, 12}, kControlDisabled);
        Add(t, kCutEdgeIds[e].bar, ControlKind::spin, "", {112, y, 8, 12}, kControlDisabled);
    }
    AddOkCancel(t, 30, 136);
    t.rect = {0, 0, 150, 156};
    return t;
}

const DialogTemplate kTwoPoints = MakeTwoPointsDialog();
const DialogTemplate kByOrigin = MakeByOriginDialog();
const DialogTemplate kPitch = MakePitchDialog();
const DialogTemplate kControlPoint = MakeControlPointDialog();
const DialogTemplate kXyzCut = MakeXyzCutDialog();

} // namespace

const DialogTemplate* LoadWorkpieceDialogTemplate(int id) {
    for (const DialogTemplate* t : {&kTwoPoints, &kByOrigin, &kPitch, &kControlPoint, &kXyzCut})
        if (t->id == id) return t;
    return nullptr;
}
