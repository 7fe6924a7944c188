// The XYZ cut dialog (216): the Z cut level and minimum, the two lowering
// switches and up to four rectangle edges kept on the grid lines of the
// workpiece. It edits a copy and writes gXyzCutSettings only on an OK whose
// Z levels are in order.
#pragma once

#include <cstdint>

#include "platform/dialogs.h"

intptr_t XyzCutProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam);
// Puts every edge in use on a grid line within the grid and one pitch from
// its opposite edge, rewriting the fields that change.
void SnapCutRectangle(WindowHandle dialog);
// "It cannot enlarge." over the owner.
void ShowCannotEnlarge(WindowHandle owner);
// Dialog 216 on the current grid: 1 OK (gXyzCutSettings written), 0 Cancel.
int RunXyzCutDialog(WindowHandle owner);
