// Dialog templates as data. Places and sizes are our own; ids, kinds, styles
// and texts are the program's.
#include "resources/dialog_templates.h"

#include "resources/colour_dialog_ids.h"
#include "resources/dialog_template_builder.h"
#include "resources/more_dialog_templates.h"
#include "resources/workpiece_dialog_templates.h"

namespace {

using dialog_template_builder::Begin;

// Colour dialog: two columns of twelve rows, each a swatch and the button
// that picks its colour, the tool-top check box and OK and CANCEL below.
DialogTemplate MakeColourDialog() {
    DialogTemplate t = Begin(kColourDialogId, "色の設定", kDialogModalFrame | kDialogCentred);
    constexpr int kRowHeight = 15, kSwatchWidth = 24, kButtonWidth = 92, kColumnWidth = 124;
    int row = 0;
    for (const ColourDialogRow& r : kColourDialogRows) {
        const int x = 6 + (row / 12) * kColumnWidth;
        const int y = 6 + (row % 12) * kRowHeight;
        t.controls.push_back(
            {r.swatchId, ControlKind::staticText, "", {x, y, kSwatchWidth, 12}, kControlSwatch});
        t.controls.push_back({r.buttonId,
                              ControlKind::pushButton,
                              r.japanese,
                              {x + kSwatchWidth + 4, y, kButtonWidth, 12},
                              0});
        ++row;
    }
    const int bottom = 6 + 12 * kRowHeight + 4;
    t.controls.push_back({kColourToolTopModeBox,
                          ControlKind::checkBox,
                          "工具有効刃をペン番号色で表示",
                          {6, bottom, 160, 10},
                          0});
    t.controls.push_back(
        {kDialogOk, ControlKind::defaultButton, "&OK", {140, bottom + 16, 50, 14}, 0});
    t.controls.push_back(
        {kDialogCancel, ControlKind::pushButton, "&CANCEL", {196, bottom + 16, 50, 14}, 0});
    t.rect = {0, 0, 6 + 2 * kColumnWidth, bottom + 36};
    return t;
}

// Progress dialog: a smooth bordered bar and the centred percentage.
DialogTemplate MakeProgressDialog() {
    DialogTemplate t = Begin(kProgressDialogId, "", kDialogModalFrame);
    t.rect = {0, 0, 78, 17};
    t.controls = {
        {kProgressBarId, ControlKind::progressBar, "", {1, 0, 53, 17}, 0},
        {kProgressTextId, ControlKind::staticText, "", {56, 0, 21, 17}, kControlCentred},
    };
    return t;
}

const DialogTemplate kColourDialog = MakeColourDialog();
const DialogTemplate kProgressDialog = MakeProgressDialog();

} // namespace

const DialogTemplate* LoadDialogTemplate(int id) {
    switch (id) {
    case kColourDialogId:
        return &kColourDialog;
    case kProgressDialogId:
        return &kProgressDialog;
    default:
        break;
    }
    if (const DialogTemplate* t = LoadMoreDialogTemplate(id)) return t;
    return LoadWorkpieceDialogTemplate(id);
}
