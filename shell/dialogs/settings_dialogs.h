// The small settings dialogs (automatic resize 127, zoom step 162, hand-tool
// sizes 137, start-up state 207), the information dialogs (version and
// environment 103, control origin 225) and the command palette (226).
#pragma once

#include <cstdint>
#include <string>

#include "platform/dialogs.h"

constexpr int kCmdExpandRate = 32812;

intptr_t ResizeWorkProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam);
intptr_t ExpandRateProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam);
intptr_t ToolParameterProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam);
intptr_t InitialConditionProc(WindowHandle dialog, Message message, uintptr_t wparam,
                              intptr_t lparam);
intptr_t VersionInfoProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam);
intptr_t ControlOriginInfoProc(WindowHandle dialog, Message message, uintptr_t wparam,
                               intptr_t lparam);
// lparam of its creation: the main window, which receives the keys.
intptr_t CommandPaletteProc(WindowHandle dialog, Message message, uintptr_t wparam,
                            intptr_t lparam);

// A count of kilobytes as the version dialog shows it: whole, with
// thousands separators, in 64 bits.
std::string FormatKilobytes(uint64_t kilobytes);
// The work size: the grid's bytes in KB, or "undefined " for none.
std::string FormatWorkSize(uint64_t bytes);

// The dialogs of the commands 122, 32812, 128, 208 and 104; their answer.
int RunResizeWorkDialog(WindowHandle owner);
int RunExpandRateDialog(WindowHandle owner);
int RunToolParameterDialog(WindowHandle owner);
int RunInitialConditionDialog(WindowHandle owner);
int RunVersionInfoDialog(WindowHandle owner);
// The palette, modeless beside the main window; kNoWindow on failure.
WindowHandle CreateCommandPalette(WindowHandle owner);
// The control-origin pop-up, modeless (its opener shows and destroys it).
WindowHandle CreateControlOriginPopup(WindowHandle owner);
