// The seam between the dialog model and what shows it. The model keeps every
// control's state; a back end builds widgets from the template, follows the
// changes the model reports and hands the user's actions back through the
// user-action calls of platform/dialogs.h. Only platform/ includes this.
#pragma once

#include "platform/dialogs.h"

struct DialogBackend {
    // The dialog window exists in the model with its controls (before init).
    void (*dialogCreated)(WindowHandle dialog, const DialogTemplate& dialogTemplate);
    void (*dialogDestroyed)(WindowHandle dialog);
    // A control's text, check, enabling, visibility, items, range or position
    // changed in the model.
    void (*controlChanged)(WindowHandle dialog, int id);
    // The dialog is to stay above the windows that are not topmost.
    void (*topmost)(WindowHandle dialog);
    // The dialog is to be painted again (swatch colours asked anew).
    void (*redraw)(WindowHandle dialog);
    // The choosers, modal, with their own loops; 1 confirmed, 0 cancelled.
    int (*fileDialog)(const FileDialogRequest& request, FileDialogResult* result);
    int (*colourDialog)(WindowHandle owner, uint32_t initial, CustomColourSet& custom,
                        uint32_t* chosen);
};

// Installs the back end (nullptr: headless).
void SetDialogBackend(const DialogBackend* backend);
const DialogBackend* GetDialogBackend();
