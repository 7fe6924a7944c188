// The colour dialog (218): a chooser button and a swatch for each of the 24
// editable colours and the switch that draws the tool top in the pen colour.
// It edits the colour working set and applies it on OK.
#pragma once

#include <cstdint>

#include "platform/dialogs.h"

struct ColourDialogState {
    int dialogToolTopMode = 1; // the dialog's copy of ToolTopColourMode
};

extern ColourDialogState gColourDialogState;

intptr_t ColourDialogProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam);
// The colour command: the dialog, then on OK the whole view repainted and
// the "workset" sound. Returns 0.
intptr_t OnColourCommand(WindowHandle window);
