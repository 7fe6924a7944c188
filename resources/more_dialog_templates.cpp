// Templates of the later dialogs as data. Places and sizes are our own; ids,
// kinds, styles and texts are the program's.
#include "resources/more_dialog_templates.h"

#include <cstdio>
#include <initializer_list>
#include <string>

namespace {

constexpr const char* kDialogFont = "ＭＳ Ｐゴシック";

DialogTemplate Begin(int id, const char* caption, int width, int height) {
    DialogTemplate t;
    t.id = id;
    t.caption = caption;
    t.style = kDialogModalFrame | kDialogCentred;
    t.font = kDialogFont;
    t.fontPoints = 9;
    t.rect = {0, 0, width, height};
    return t;
}

void Add(DialogTemplate& t, int id, ControlKind kind, const std::string& text, DialogUnits rect,
         uint32_t style = 0) {
    t.controls.push_back({id, kind, text, rect, style});
}

void AddOkCancel(DialogTemplate& t, int y, const char* okText = "&OK") {
    const int right = t.rect.width - 6;
    Add(t, kDialogOk, ControlKind::defaultButton, okText, {right - 106, y, 50, 14});
    Add(t, kDialogCancel, ControlKind::pushButton, "&CANCEL", {right - 50, y, 50, 14});
}

// Dialog 234: a tab control over two column pairs of ten rows.
DialogTemplate MakeOffsetTableDialog() {
    DialogTemplate t = Begin(kOffsetTableDialogId, "工具径補正値(D-CODE)設定", 300, 212);
    Add(t, kOffsetTabControl, ControlKind::tab, "", {4, 4, 292, 176});
    for (int column = 0; column < 2; ++column) {
        const int x = 10 + column * 144;
        Add(t, column == 0 ? kOffsetGeometryHeadLeft : kOffsetGeometryHeadRight,
            ControlKind::staticText, "補正値", {x + 30, 22, 50, 8});
        Add(t, column == 0 ? kOffsetWearHeadLeft : kOffsetWearHeadRight, ControlKind::staticText,
            "磨耗値", {x + 84, 22, 50, 8});
    }
    for (int row = 1; row <= kOffsetRows; ++row) {
        const int x = 10 + ((row - 1) / 10) * 144;
        const int y = 34 + ((row - 1) % 10) * 14;
        char label[8];
        std::snprintf(label, sizeof label, "D%02d", row);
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
    DialogTemplate t = Begin(kWorkCoordinateDialogId, "ワーク座標系の設定", 260, 220);
    Add(t, kOffsetTabControl, ControlKind::tab, "", {4, 4, 252, 184});
    Add(t, kWorkTitleLabel, ControlKind::staticText, "ワーク座標系", {10, 22, 80, 8});
    Add(t, kWorkNumberHead, ControlKind::staticText, "番号", {10, 34, 50, 8});
    const char* axes[3] = {"X", "Y", "Z"};
    for (int axis = 0; axis < 3; ++axis)
        Add(t, kWorkAxisHeadBase + axis, ControlKind::staticText, axes[axis],
            {70 + axis * 60, 34, 56, 8}, kControlCentred);
    for (int row = 1; row <= kWorkRows; ++row) {
        const int y = 46 + (row - 1) * 14;
        Add(t, kWorkRowLabelBase + row, ControlKind::staticText, "", {10, y + 2, 56, 8});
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
    Add(t, kBlockSkipBoxBase + 1, ControlKind::checkBox, "/ or /1", {6, 8, 36, 10});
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
        style = 0;
        y += 12;
    }
}

// Dialog 227: the two path groups and the escape height on the left, the
// two outputs with their names on the right.
DialogTemplate MakeOptimizeNcDialog() {
    DialogTemplate t = Begin(kOptimizeNcDialogId, "NCデータ最適化", 270, 196);
    Add(t, kCutPathGroup, ControlKind::groupBox, "切削部", {4, 4, 126, 50});
    AddRadios(t, 10, 16,
              {{kOptCutNotChange, "そのまま"},
               {kOptCutFeed, "送り速度（Ｆ値）を最適化"},
               {kOptCutEscape, "逃げ動作に変換(特殊用途)"}});
    Add(t, kAircutPathGroup, ControlKind::groupBox, "空転部", {4, 58, 126, 62});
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

const DialogTemplate kOffsetTableDialog = MakeOffsetTableDialog();
const DialogTemplate kWorkCoordinateDialog = MakeWorkCoordinateDialog();
const DialogTemplate kBlockSkipDialog = MakeBlockSkipDialog();
const DialogTemplate kOptimizeNcDialog = MakeOptimizeNcDialog();

} // namespace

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
    default:
        return nullptr;
    }
}
