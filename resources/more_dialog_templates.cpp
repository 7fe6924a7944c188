// Templates of the later dialogs as data. Places and sizes are our own; ids,
// kinds, styles and texts are the program's.
#include "resources/more_dialog_templates.h"

#include <cstdio>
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

const DialogTemplate kOffsetTableDialog = MakeOffsetTableDialog();
const DialogTemplate kWorkCoordinateDialog = MakeWorkCoordinateDialog();

} // namespace

const DialogTemplate* LoadMoreDialogTemplate(int id) {
    switch (id) {
    case kOffsetTableDialogId:
        return &kOffsetTableDialog;
    case kWorkCoordinateDialogId:
        return &kWorkCoordinateDialog;
    default:
        return nullptr;
    }
}
