// Files dropped on the main window: sorted by the ending of their names, at
// most one of each kind, taken in the order machine, controller, tool,
// colour, workpiece (or with Ctrl the reference model) and NC program, each
// through the command the menu runs.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui.h"

// The name of the dropped file being taken (at most 255 bytes).
extern std::string gDroppedPath;
// 1 while a drop's handling has loaded a workpiece.
extern int gWorkpieceDropped;

// The dropFiles message: wparam is the drop. Always finishes the drop; a
// drop that arrives while another is handled is refused. 0.
intptr_t OnMainWindowDrop(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam);

void ResetDroppedFiles();
