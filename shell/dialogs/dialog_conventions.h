// What the dialog procedures share: the English texts that replace the
// template's when EnglishMode is set, OK and Cancel, and running a template
// modally.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dialogs.h"

struct DialogText {
    int id;
    const char* english;
};

// With EnglishMode the caption and the listed control texts become English;
// then the dialog is made topmost when asked.
void InitDialogTexts(WindowHandle dialog, const char* englishCaption, const DialogText* texts,
                     size_t count, bool topmost = true);
template <size_t N>
void InitDialogTexts(WindowHandle dialog, const char* englishCaption, const DialogText (&texts)[N],
                     bool topmost = true) {
    InitDialogTexts(dialog, englishCaption, texts, N, topmost);
}

// OK applies the working copy and ends the dialog with 1, Cancel ends it with
// 0; 1 when the id was one of them, else 0.
template <typename Apply> int EndOnButton(WindowHandle dialog, int id, Apply apply) {
    if (id == kDialogOk) {
        apply();
        EndDialogRecord(dialog, 1);
        return 1;
    }
    if (id == kDialogCancel) {
        EndDialogRecord(dialog, 0);
        return 1;
    }
    return 0;
}

// Runs the template of the id modally on the procedure: 1 for result 1, else
// 0 (Cancel, or no such template).
int RunDialogTemplate(int templateId, WindowHandle owner, DialogProc proc);
// The same, answering the dialog's own result (0 for no such template).
int RunDialogTemplateAnswer(int templateId, WindowHandle owner, DialogProc proc);
