// The tool panel's template as data: a painted client of 760 x 240 pixels
// with the three buttons under the parameter column. Places and sizes are
// our own; ids and texts are the program's.
#include "resources/tool_panel_template.h"

#include "resources/dialog_template_builder.h"

namespace {

DialogTemplate MakeToolPanelTemplate() {
    // Painted, placed and shown by its opener.
    DialogTemplate t = dialog_template_builder::Begin(kToolPanelDialog, "工具表示", kDialogPainted);
    t.rect = {0, 0, 507, 160};
    t.controls = {
        {kPanelFirstButton, ControlKind::pushButton, "先頭", {108, 141, 34, 14}, 0},
        {kPanelEditorButton, ControlKind::pushButton, "編集", {144, 141, 34, 14}, 0},
        {kPanelChangeButton, ControlKind::pushButton, "変更", {180, 141, 34, 14}, 0},
    };
    return t;
}

const DialogTemplate kToolPanelTemplate = MakeToolPanelTemplate();

} // namespace

const DialogTemplate& ToolPanelTemplate() {
    return kToolPanelTemplate;
}
