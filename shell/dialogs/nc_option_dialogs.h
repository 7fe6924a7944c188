// How an NC program is read and what the optimising run writes: the
// optional block skip switches (dialog 236) and the optimisation settings
// with their live output names (dialog 227).
#pragma once

#include <cstdint>

#include "platform/dialogs.h"

constexpr int kCmdBlockSkip = 32852;

intptr_t OptionalBlockSkipProc(WindowHandle dialog, Message message, uintptr_t wparam,
                               intptr_t lparam);
intptr_t OptimizeNcProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam);

// The block skip command's dialog; its answer.
int RunBlockSkipDialog(WindowHandle owner);

// Dialog 227 of the optimising run: 1 GO (the run goes on), any other value
// ends the optimising command.
int ShowOptimizeNcDialog(WindowHandle owner);
