// The main window's commands: WM_COMMAND by its identifier to the command's
// handler. Identifiers no command claims go to the default window procedure.
#pragma once

#include <cstdint>

#include "platform/ui.h"

intptr_t OnMainWindowCommand(WindowHandle window, Message message, uintptr_t wparam,
                             intptr_t lparam);
// 1 for the commands that change the workpiece grid and so need one.
int CommandNeedsWorkpiece(int command);
