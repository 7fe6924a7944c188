// Dialog 218. The swatches ask for their working colour; a button or a
// click on a swatch opens the platform colour chooser on it.
#include "shell/dialogs/colour_dialog.h"

#include "display/colour_resources.h"
#include "display/view_frame.h"
#include "platform/sound.h"
#include "resources/colour_dialog_ids.h"
#include "resources/dialog_templates.h"
#include "settings/ini_settings.h"
#include "shell/dialogs/dialog_conventions.h"
#include "workpiece/shell_services.h"

// Holds the tool-top switch while the dialog is open. InitDialog overwrites the start value from
// gToolTopColourMode, and only OK writes it back.
ColourDialogState gColourDialogState;

namespace {

// The working-set entry of a ColourTable index.
int WorkingIndex(int colourIndex) {
    // Searches kWorkingSetColourIndex backwards from value to position: if entry 3 holds colour
    // index 7, then 7 gives 3. Callers must test for -1 before indexing the working set.
    for (int i = 0; i < kColourWorkingSetSize; ++i)
        if (kWorkingSetColourIndex[i] == colourIndex) return i;
    return -1;
}

// The row whose button or swatch has the id, or nullptr.
const ColourDialogRow* RowOfControl(int id) {
    for (const ColourDialogRow& r : kColourDialogRows)
        if (r.buttonId == id || r.swatchId == id) return &r;
    return nullptr;
}

void ShowToolTopMode(WindowHandle dialog) {
    // Mode 0 ticks the box and disables the tool top's own colour button, since the pen colour is
    // used then; mode 1 clears the box and enables the button.
    const int mode = gColourDialogState.dialogToolTopMode;
    CheckDialogButton(dialog, kColourToolTopModeBox, mode == 0 ? 1 : 0);
    EnableDialogItem(dialog, kColourToolTopButton, mode == 1 ? 1 : 0);
}

void InitDialog(WindowHandle dialog) {
    if (gRunState.englishMode) {
        SetWindowTitle(dialog, "Setting of Color");
        for (const ColourDialogRow& r : kColourDialogRows)
            SetDialogItemText(dialog, r.buttonId, r.english);
        SetDialogItemText(dialog, kColourToolTopModeBox, "Tool-Top is painted in Pen-color");
    }
    MakeDialogTopmost(dialog);
    // The swatches take their colours from the working set, so it has to be filled here, before
    // they are first painted.
    CopyColoursToWorkingSet();
    gColourDialogState.dialogToolTopMode = gToolTopColourMode;
    ShowToolTopMode(dialog);
}

// Opens the chooser on the working colour; a confirmed colour is stored and
// the dialog repainted at once.
void PickColour(WindowHandle dialog, const ColourDialogRow& row) {
    const int w = WorkingIndex(row.colourIndex);
    if (w < 0) return;
    CustomColourSet custom;
    for (int i = 0; i < kCustomColourCount; ++i)
        custom[size_t(i)] = gCustomColours[i];
    // The chooser works on a local copy of the custom colours, which is copied back before the
    // result is tested; they therefore survive a cancelled choice, while the working colour does
    // not change.
    uint32_t chosen = 0;
    const int ok = RunColourDialog(dialog, gColourWorkingSet.colours[w], custom, &chosen);
    // The chooser's custom colours are kept as it leaves them.
    for (int i = 0; i < kCustomColourCount; ++i)
        gCustomColours[i] = custom[size_t(i)];
    if (ok != 1) return;
    gColourWorkingSet.colours[w] = chosen;
    // Repainting makes each swatch send kDialogStaticColour again, which picks up the new colour.
    RedrawDialog(dialog);
}

} // namespace

intptr_t ColourDialogProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam) {
    (void)lparam;
    if (message == kDialogInit) {
        InitDialog(dialog);
        return 1;
    }
    if (message == kDialogStaticColour) {
        for (const ColourDialogRow& r : kColourDialogRows) {
            // For this message wparam is compared whole as the control id; a control that is no
            // row's swatch gets 0.
            if (r.swatchId != int(wparam)) continue;
            const int w = WorkingIndex(r.colourIndex);
            return w < 0 ? 0 : DialogColourAnswer(gColourWorkingSet.colours[w]);
        }
        return 0;
    }
    if (message != Message::command) return 0;
    const int id = LowWord(wparam);
    switch (id) {
    case kColourToolTopModeBox:
        // Flips between 0 and 1, so the mode must hold no other value.
        gColourDialogState.dialogToolTopMode = 1 - gColourDialogState.dialogToolTopMode;
        ShowToolTopMode(dialog);
        return 1;
    case kDialogOk:
        // Until here edits touched only the working set and the dialog's mode, so Cancel has
        // nothing to undo. The tool-top pen is remade only when the mode differs.
        ApplyColourChanges();
        if (gColourDialogState.dialogToolTopMode != gToolTopColourMode) {
            gToolTopColourMode = gColourDialogState.dialogToolTopMode;
            RemakeEffectiveToolTopPen();
        }
        EndDialogRecord(dialog, 1);
        return 1;
    case kDialogCancel:
        EndDialogRecord(dialog, 0);
        return 1;
    default:
        if (const ColourDialogRow* row = RowOfControl(id)) {
            PickColour(dialog, *row);
            return 1;
        }
        return 0;
    }
}

intptr_t OnColourCommand(WindowHandle window) {
    // Cancel and a missing template both give 0 and leave the view as it was.
    if (!RunDialogTemplate(kColourDialogId, window, ColourDialogProc)) return 0;
    // Set before the window is invalidated and updated, so that the repaint finds the request for
    // a full render.
    gViewRedrawFlags.fullRender = 1;
    InvalidateWindowRect(window, nullptr, 1);
    UpdateWindowRecord(window);
    if (gIniSettings.sound) PlaySoundNamed("workset", kSoundAsync);
    return 0;
}
