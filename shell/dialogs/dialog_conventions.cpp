/*
 * Swaps in English texts at dialog start and runs templates modally, reducing the result to
 * confirmed or not where callers need no more.
 */
#include "shell/dialogs/dialog_conventions.h"

#include "resources/dialog_templates.h"
#include "workpiece/shell_services.h"

void InitDialogTexts(WindowHandle dialog, const char* englishCaption, const DialogText* texts,
                     size_t count, bool topmost) {
    if (gRunState.englishMode) {
        SetWindowTitle(dialog, englishCaption);
        for (size_t i = 0; i < count; ++i)
            SetDialogItemText(dialog, texts[i].id, texts[i].english);
    }
    if (topmost) MakeDialogTopmost(dialog);
}

int RunDialogTemplate(int templateId, WindowHandle owner, DialogProc proc) {
    // A dialog ending with 2 yields 0 here; use RunDialogTemplateAnswer where other results
    // matter.
    return RunDialogTemplateAnswer(templateId, owner, proc) == 1 ? 1 : 0;
}

int RunDialogTemplateAnswer(int templateId, WindowHandle owner, DialogProc proc) {
    const DialogTemplate* t = LoadDialogTemplate(templateId);
    return t ? int(RunModalDialog(*t, owner, proc, 0)) : 0;
}
