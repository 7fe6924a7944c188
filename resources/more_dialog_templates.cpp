// Templates of the later dialogs as data. Places and sizes are our own; ids,
// kinds, styles and texts are the program's.
#include "resources/more_dialog_templates.h"

#include <cstdio>
#include <initializer_list>
#include <string>

#include "resources/dialog_template_builder.h"

namespace {

using dialog_template_builder::Add;

// A centred modal template of the size.
DialogTemplate Begin(int id, const char* caption, int width, int height) {
    // Both default flags go in here. The two makers that need another style overwrite t.style
    // after this call.
    DialogTemplate t =
        dialog_template_builder::Begin(id, caption, kDialogModalFrame | kDialogCentred);
    // The size has to be in the rect before AddOkCancel runs, because that reads t.rect.width. The
    // origin stays 0, 0.
    t.rect = {0, 0, width, height};
    return t;
}

// OK and CANCEL at the right, 6 units in from the template's edge.
void AddOkCancel(DialogTemplate& t, int y, const char* okText = "&OK") {
    // Only x depends on the template: the 316-wide dialog 234 puts the pair at x 204, the 236-wide
    // dialog 236 at x 124.
    dialog_template_builder::AddOkCancel(t, t.rect.width - 112, y, okText);
}

// Dialog 234: a tab control over two column pairs of ten rows.
DialogTemplate MakeOffsetTableDialog() {
    DialogTemplate t = Begin(kOffsetTableDialogId, "工具径補正値(D-CODE)設定", 316, 212);
    Add(t, kOffsetTabControl, ControlKind::tab, "", {4, 4, 308, 176});
    // The column pairs start at x 10 and 154. The heads use the same +30 and +84 offsets as the
    // edits below, so change both places together.
    for (int column = 0; column < 2; ++column) {
        const int x = 10 + column * 144;
        Add(t, column == 0 ? kOffsetGeometryHeadLeft : kOffsetGeometryHeadRight,
            ControlKind::staticText, "補正値", {x + 30, 22, 50, 8});
        Add(t, column == 0 ? kOffsetWearHeadLeft : kOffsetWearHeadRight, ControlKind::staticText,
            "磨耗値", {x + 84, 22, 50, 8});
    }
    // Rows count from 1 because the control ids are base + row, while the position uses row - 1.
    // Row 10 lands at x 10, y 160, and row 11 starts the right-hand pair at x 154, y 34.
    for (int row = 1; row <= kOffsetRows; ++row) {
        const int x = 10 + ((row - 1) / 10) * 144;
        const int y = 34 + ((row - 1) % 10) * 14;
        char label[8];
        std::snprintf(label, sizeof label, "D%02d", row);
        // The id blocks touch: labels take 1071-1090, geometry edits 1091-1110 and wear edits
        // 1111-1130, with the tab control at 1070 and the write-back box at 1131. A 21st row would
        // give its label 1091, the id of the first geometry edit, so kOffsetRows can't grow
        // without moving the bases.
        Add(t, kOffsetRowLabelBase + row, ControlKind::staticText, label, {x, y + 2, 28, 8});
        Add(t, kOffsetGeometryBase + row, ControlKind::edit, "", {x + 30, y, 50, 12});
        Add(t, kOffsetWearBase + row, ControlKind::edit, "", {x + 84, y, 50, 12});
    }
    Add(t, kWriteBackBox, ControlKind::checkBox, "コントローラー定義ファイルに反映",
        {8, 190, 150, 10});
    AddOkCancel(t, 190);
    return t;
}

// Dialog 263: a tab control over ten rows of three coordinates.
DialogTemplate MakeWorkCoordinateDialog() {
    DialogTemplate t = Begin(kWorkCoordinateDialogId, "ワーク座標系の設定", 290, 220);
    Add(t, kOffsetTabControl, ControlKind::tab, "", {4, 4, 282, 184});
    Add(t, kWorkTitleLabel, ControlKind::staticText, "ワーク座標系", {10, 22, 120, 8});
    Add(t, kWorkNumberHead, ControlKind::staticText, "番号", {10, 34, 50, 8});
    const char* axes[3] = {"X", "Y", "Z"};
    // Heads and edits share x = 70 + 60 * axis, that is 70, 130 and 190, and the width 56, so each
    // centred letter stands over its column.
    for (int axis = 0; axis < 3; ++axis)
        Add(t, kWorkAxisHeadBase + axis, ControlKind::staticText, axes[axis],
            {70 + axis * 60, 34, 56, 8}, kControlCentred);
    for (int row = 1; row <= kWorkRows; ++row) {
        const int y = 46 + (row - 1) * 14;
        // The row names are blank in the template. Their ids run from 1280 to 1289, right below
        // the first edit's 1290, so an eleventh row would collide with it.
        Add(t, kWorkRowLabelBase + row, ControlKind::staticText, "", {10, y + 2, 56, 8});
        // The edits are numbered row by row: row 1 has 1290-1292 and row 10 has 1317-1319, just
        // under the title label's 1320. To get back from an id, take id - 1290; dividing by 3
        // gives row - 1 and the remainder gives the axis.
        for (int axis = 0; axis < 3; ++axis)
            Add(t, kWorkEditBase + 3 * (row - 1) + axis, ControlKind::edit, "",
                {70 + axis * 60, y, 56, 12});
    }
    Add(t, kWriteBackBox, ControlKind::checkBox, "コントローラー定義ファイルに反映",
        {8, 198, 140, 10});
    AddOkCancel(t, 198);
    return t;
}

// Dialog 236: nine check boxes in a row.
DialogTemplate MakeBlockSkipDialog() {
    DialogTemplate t = Begin(kBlockSkipDialogId, "オプショナルブロックスキップ", 236, 46);
    // Level 1 stands outside the loop because its longer text needs a box 36 wide instead of 22.
    Add(t, kBlockSkipBoxBase + 1, ControlKind::checkBox, "/ or /1", {6, 8, 36, 10});
    // Box n has id 1168 + n and x = 44 + 23 * (n - 2), so level 9 is id 1177 at x 205 and ends at
    // 227, inside the width of 236.
    for (int n = 2; n <= 9; ++n)
        Add(t, kBlockSkipBoxBase + n, ControlKind::checkBox, "/" + std::to_string(n),
            {44 + (n - 2) * 23, 8, 22, 10});
    AddOkCancel(t, 26);
    return t;
}

// A column of radio buttons, the first starting their group.
void AddRadios(DialogTemplate& t, int x, int y,
               std::initializer_list<std::pair<int, const char*>> radios) {
    uint32_t style = kControlGroup;
    for (const auto& [id, text] : radios) {
        Add(t, id, ControlKind::radioButton, text, {x, y, 110, 10}, style);
        // Only the first button carries the group flag. If the later ones kept it, each would
        // start a group of its own and they would no longer exclude one another.
        style = 0;
        y += 12;
    }
}

// Dialog 227: the two path groups and the escape height on the left, the
// two outputs with their names on the right.
DialogTemplate MakeOptimizeNcDialog() {
    DialogTemplate t = Begin(kOptimizeNcDialogId, "NCデータ最適化", 270, 196);
    Add(t, kCutPathGroup, ControlKind::groupBox, "切削部", {4, 4, 126, 50});
    // Dialog 227 calls AddRadios four times, and each call opens a new group, so the four choices
    // are independent of one another.
    AddRadios(t, 10, 16,
              {{kOptCutNotChange, "そのまま"},
               {kOptCutFeed, "送り速度（Ｆ値）を最適化"},
               {kOptCutEscape, "逃げ動作に変換(特殊用途)"}});
    Add(t, kAircutPathGroup, ControlKind::groupBox, "空転部", {4, 58, 126, 62});
    // Screen order follows this list, not the ids, which run 1055, 1054, 1057, 1056. Map a choice
    // by its named id, not by its distance from the first.
    AddRadios(t, 10, 70,
              {{kOptAirNotChange, "そのまま"},
               {kOptAirEscape, "逃げ動作に変換"},
               {kOptAirMaxOptimised, "最適化最高速で"},
               {kOptAirMaxMachine, "マシン最高速で"}});
    Add(t, kEscapeHeightLabel, ControlKind::staticText, "回避高さ", {10, 128, 50, 8});
    Add(t, kEscapeHeightEdit, ControlKind::edit, "", {62, 126, 60, 12});
    Add(t, kCutDataGroup, ControlKind::groupBox, "切削モニタリングデータ", {136, 4, 130, 98});
    Add(t, kCutDataName, ControlKind::staticText, "", {142, 16, 118, 8});
    Add(t, kCutDataAutoBox, ControlKind::checkBox, "自動ネーミング", {142, 26, 110, 10});
    // These ids are not one run: 1067-1069 are followed by 1073 and 1074, and the numbers between
    // belong to the radios of the optimised NC data below. A range test from first to last would
    // catch both groups.
    AddRadios(t, 142, 38,
              {{kCutDataNo, "出力しない"},
               {kCutDataText, "出力する"},
               {kCutDataTextOpen, "出力して開く"},
               {kCutDataBinary, "バイナリ出力"},
               {kCutDataBinaryOpen, "バイナリ出力して開く"}});
    Add(t, kOptNcGroup, ControlKind::groupBox, "最適化ＮＣデータ", {136, 106, 130, 62});
    Add(t, kOptNcName, ControlKind::staticText, "", {142, 118, 118, 8});
    Add(t, kOptNcAutoBox, ControlKind::checkBox, "自動ネーミング", {142, 128, 110, 10});
    AddRadios(
        t, 142, 140,
        {{kOptNcNo, "出力しない"}, {kOptNcWrite, "出力する"}, {kOptNcWriteOpen, "出力して開く"}});
    AddOkCancel(t, 176, "実行(&G)");
    return t;
}

// Dialog 127: a no/yes choice. It places its two buttons itself, one above the other at x 114,
// instead of calling AddOkCancel; 114 + 50 leaves the same 6 units to the edge of 170.
DialogTemplate MakeResizeWorkDialog() {
    DialogTemplate t = Begin(kResizeWorkDialogId, "画面サイズ変更時のサイズ調整", 170, 64);
    Add(t, kResizeGroup, ControlKind::groupBox, "自動サイズ調整", {6, 4, 100, 40});
    // The group flag belongs on the first radio button only; the second joins its group by
    // following without it.
    Add(t, kResizeNo, ControlKind::radioButton, "しない(&N)", {14, 16, 80, 10}, kControlGroup);
    Add(t, kResizeYes, ControlKind::radioButton, "する(&Y)", {14, 28, 80, 10});
    Add(t, kDialogOk, ControlKind::defaultButton, "&OK", {114, 8, 50, 14});
    Add(t, kDialogCancel, ControlKind::pushButton, "&CANCEL", {114, 26, 50, 14});
    return t;
}

// Dialog 162: a single labelled edit above the OK and CANCEL row.
DialogTemplate MakeExpandRateDialog() {
    DialogTemplate t = Begin(kExpandRateDialogId, "拡大／縮小率の設定", 200, 44);
    // The label is added directly before its edit. In Windows dialogs a label's & key moves the
    // focus to the next control that can take it, so the order matters.
    Add(t, kExpandRateLabel, ControlKind::staticText, "拡大／縮小率  EXPAND RATE (&R)：",
        {6, 8, 130, 8});
    Add(t, kExpandRateEdit, ControlKind::edit, "", {138, 6, 56, 12});
    AddOkCancel(t, 24);
    return t;
}

// Dialog 137: eight label and edit pairs made from one table. The index k ties them together:
// entry 0 is label 1216 with edit 129, entry 7 is label 1223 with edit 136.
DialogTemplate MakeToolParameterDialog() {
    DialogTemplate t = Begin(kToolParameterDialogId, "各パラメータの設定", 230, 140);
    // The order of the texts decides which edit each one describes. A text too many does not
    // compile, but a missing one leaves a null pointer at the end of the array.
    const char* labels[kToolParameterCount] = {
        "溶接盛り高さ    [WELDING(HEIGHT)] (&Y)：",
        "溶接盛り幅       [WELDING(DEPTH)] (&U)：",
        "グラインダー深さ[GRINDER(DEPTH)] (&G)：",
        "グラインダー幅   [GRINDER(WIDTH)] (&I)：",
        "ペーパー深さ          [PAPER(DEPTH)] (&F)：",
        "ペーパー幅            [PAPER(WIDTH)] (&E)：",
        "ペンキ幅             [BRUSH(WIDTH)] (&K)：",
        "へら幅                  [HERA(WIDTH)] (&R)：",
    };
    // Rows are 14 units apart, so the last edit covers y 104 to 116, just above the buttons at
    // 120. A ninth row would run into them.
    for (int k = 0; k < kToolParameterCount; ++k) {
        Add(t, kToolParameterLabelBase + k, ControlKind::staticText, labels[k],
            {6, 8 + 14 * k, 160, 8});
        Add(t, kToolParameterEditBase + k, ControlKind::edit, "", {168, 6 + 14 * k, 56, 12});
    }
    AddOkCancel(t, 120);
    return t;
}

// Dialog 207: independent check boxes in two group boxes. Their ids do not follow the screen order
// (209, 210, 213 on the left, then 211, 214, 215, 212), so address them by name and not by
// counting.
DialogTemplate MakeInitialConditionDialog() {
    DialogTemplate t = Begin(kInitialConditionDialogId, "起動時の状態設定", 250, 110);
    Add(t, kInitialWindowGroup, ControlKind::groupBox, "起動時のウィンドウの状態", {6, 4, 116, 56});
    Add(t, kInitialDisplayBox, ControlKind::checkBox, "前回のウィンドウ位置とサイズを反映",
        {12, 16, 106, 10});
    Add(t, kInitialPaletteBox, ControlKind::checkBox, "コマンドメニューを表示", {12, 30, 106, 10});
    Add(t, kInitialToolPanelBox, ControlKind::checkBox, "工具表示ダイアログを表示",
        {12, 44, 106, 10});
    Add(t, kInitialColourGroup, ControlKind::groupBox, "色設定の保存", {128, 4, 116, 70});
    Add(t, kInitialWorkColourBox, ControlKind::checkBox, "被切削材関連色", {134, 16, 106, 10});
    Add(t, kInitialToolColourBox, ControlKind::checkBox, "工具関連色", {134, 30, 106, 10});
    Add(t, kInitialLineColourBox, ControlKind::checkBox, "線表示関連色", {134, 44, 106, 10});
    Add(t, kInitialBackgroundBox, ControlKind::checkBox, "背景色", {134, 58, 106, 10});
    AddOkCancel(t, 90);
    return t;
}

// Dialog 103: fixed captions beside value fields whose text is mostly empty here and has to be set
// by control id. The named ids mark the fields; the captions have plain numbers.
DialogTemplate MakeVersionDialog() {
    DialogTemplate t = Begin(kVersionDialogId, "バージョン/環境情報", 240, 150);
    Add(t, kVersionIcon, ControlKind::staticText, "", {6, 6, 20, 20});
    Add(t, kVersionProduct, ControlKind::staticText, "", {32, 6, 200, 8});
    Add(t, kVersionRevision, ControlKind::staticText, "Revision 1.0", {32, 16, 200, 8});
    Add(t, kVersionOs, ControlKind::staticText, "", {32, 26, 200, 8});
    Add(t, kVersionWheel, ControlKind::staticText, "（No Wheel）", {32, 36, 200, 8});
    // The captions use 1300 to 1307. Dialog 263 uses the same numbers for edits, so an id
    // identifies a control only together with its dialog.
    Add(t, 1300, ControlKind::groupBox, "Memory", {6, 48, 228, 46});
    // Heads and values share x and width and are right-aligned, so the figures line up under their
    // head. The two single values further down also end at x 150, the right edge of this column.
    Add(t, 1301, ControlKind::staticText, "Total(KB)", {80, 58, 70, 8}, kControlRight);
    Add(t, 1302, ControlKind::staticText, "Free(KB)", {156, 58, 70, 8}, kControlRight);
    Add(t, 1303, ControlKind::staticText, "Physical", {12, 68, 60, 8});
    Add(t, kVersionPhysicalTotal, ControlKind::staticText, "", {80, 68, 70, 8}, kControlRight);
    Add(t, kVersionPhysicalFree, ControlKind::staticText, "", {156, 68, 70, 8}, kControlRight);
    Add(t, 1304, ControlKind::staticText, "Virtual", {12, 80, 60, 8});
    Add(t, kVersionVirtualTotal, ControlKind::staticText, "", {80, 80, 70, 8}, kControlRight);
    Add(t, kVersionVirtualFree, ControlKind::staticText, "", {156, 80, 70, 8}, kControlRight);
    Add(t, 1305, ControlKind::staticText, "Top Level Windows", {12, 100, 80, 8});
    Add(t, kVersionWindowCount, ControlKind::staticText, "", {96, 100, 54, 8}, kControlRight);
    Add(t, 1306, ControlKind::staticText, "Work Size", {12, 112, 80, 8});
    Add(t, kVersionWorkSize, ControlKind::staticText, "", {96, 112, 54, 8}, kControlRight);
    Add(t, 1307, ControlKind::staticText, "(KB)", {152, 112, 30, 8});
    AddOkCancel(t, 130);
    return t;
}

// Dialog 225: three axis values with a sentence above and a note below. It has no caption and no
// buttons.
DialogTemplate MakeControlOriginDialog() {
    DialogTemplate t = Begin(kControlOriginDialogId, "", 150, 76);
    // Replaces the style set by Begin, which drops the centred flag and keeps the frame.
    t.style = kDialogModalFrame;
    Add(t, kOriginHead, ControlKind::staticText, "現在の制御座標系の原点位置は、", {6, 4, 140, 8});
    Add(t, kOriginVerdict, ControlKind::staticText, "機械座標系と同一です。", {6, 14, 140, 8});
    const char* axes[3] = {"Ｘ値＝", "Ｙ値＝", "Ｚ値＝"};
    // Axis 0 to 2 gives label ids 1189-1191 and value ids 1050-1052, at y 26, 36 and 46.
    for (int axis = 0; axis < 3; ++axis) {
        Add(t, kOriginAxisLabelBase + axis, ControlKind::staticText, axes[axis],
            {12, 26 + 10 * axis, 30, 8});
        Add(t, kOriginValueBase + axis, ControlKind::staticText, "", {44, 26 + 10 * axis, 60, 8},
            kControlRight);
    }
    Add(t, kOriginFoot, ControlKind::staticText, "※機械座標系での位置", {6, 60, 140, 8});
    return t;
}

// Dialog 226: the built-in labels stand in the template; the palette sets
// the labels of PaletteLabels when it opens.
DialogTemplate MakeCommandPaletteDialog() {
    // The height follows the button count: 4 + 13 * 20 = 264. The last button starts at y 249 and
    // ends at 261.
    DialogTemplate t = Begin(kCommandPaletteDialogId, "メニュー", 40, 4 + 13 * kPaletteButtonCount);
    // Clears both flags from Begin, so the palette is neither framed as a modal dialog nor
    // centred.
    t.style = 0;
    // Runs parallel to kPaletteButtonIds: entry 0 goes with id 165 and entry 19 with id 220.
    // Reordering one list alone would put a text on another button's command.
    const char* labels[kPaletteButtonCount] = {
        "初期(&R)", "最大(&F)", "ｽﾞｰﾑ(&Z)", "拡大(&W)", "縮小(&S)", "第１(&1)", "第２(&2)",
        "第３(&3)", "第４(&4)", "-15 (&5)", "+15 (&6)", "後ろ(&7)", " XZ (&8)", " YZ (&9)",
        " XY (&0)", "上側(&U)", "下側(&D)", "描画(&P)", "戻す(&C)", "保存(&B)"};
    for (int k = 0; k < kPaletteButtonCount; ++k)
        Add(t, kPaletteButtonIds[k], ControlKind::pushButton, labels[k], {2, 2 + 13 * k, 36, 12});
    return t;
}

// The templates are built once, during static initialisation, and stay constant afterwards. A
// static initialiser in another source file must not rely on them, since the order between files
// is not fixed.
const DialogTemplate kOffsetTableDialog = MakeOffsetTableDialog();
const DialogTemplate kWorkCoordinateDialog = MakeWorkCoordinateDialog();
const DialogTemplate kBlockSkipDialog = MakeBlockSkipDialog();
const DialogTemplate kOptimizeNcDialog = MakeOptimizeNcDialog();
const DialogTemplate kResizeWorkDialog = MakeResizeWorkDialog();
const DialogTemplate kExpandRateDialog = MakeExpandRateDialog();
const DialogTemplate kToolParameterDialog = MakeToolParameterDialog();
const DialogTemplate kInitialConditionDialog = MakeInitialConditionDialog();
const DialogTemplate kVersionDialog = MakeVersionDialog();
const DialogTemplate kControlOriginDialog = MakeControlOriginDialog();
const DialogTemplate kCommandPaletteDialog = MakeCommandPaletteDialog();

} // namespace

// Returns a pointer to one of the shared constants above, valid while the program runs; the caller
// must not free it. A new dialog needs its maker, its constant and a case here.
const DialogTemplate* LoadMoreDialogTemplate(int id) {
    switch (id) {
    case kOffsetTableDialogId:
        return &kOffsetTableDialog;
    case kWorkCoordinateDialogId:
        return &kWorkCoordinateDialog;
    case kBlockSkipDialogId:
        return &kBlockSkipDialog;
    case kOptimizeNcDialogId:
        return &kOptimizeNcDialog;
    case kResizeWorkDialogId:
        return &kResizeWorkDialog;
    case kExpandRateDialogId:
        return &kExpandRateDialog;
    case kToolParameterDialogId:
        return &kToolParameterDialog;
    case kInitialConditionDialogId:
        return &kInitialConditionDialog;
    case kVersionDialogId:
        return &kVersionDialog;
    case kControlOriginDialogId:
        return &kControlOriginDialog;
    case kCommandPaletteDialogId:
        return &kCommandPaletteDialog;
    default:
        // An id not listed here, such as the tool panel's 214, ends up here, so callers have to
        // test the result before using it.
        return nullptr;
    }
}
