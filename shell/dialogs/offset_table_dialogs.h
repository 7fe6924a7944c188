// The controller's offset tables: the D or H offsets (dialog 234) and the
// work coordinate systems (dialog 263), edited page by page on a working
// copy and, while the write-back switch is on, written back into the
// controller file when OK changed them.
#pragma once

#include <cstdint>

#include "platform/dialogs.h"

// Commands that open them.
constexpr int kCmdDCodeTable = 32841;
constexpr int kCmdHCodeTable = 32842;
constexpr int kCmdWorkCoordinateTable = 32884;

struct OffsetTableState {
    int kind = 0;          // OffsetTableKind: 0 D codes, 1 H codes; set by the opener
    int writeBackFlag = 0; // WriteBackOffsetsFlag: kept until the program ends
};

extern OffsetTableState gOffsetTableState;

intptr_t OffsetTableProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam);
intptr_t WorkCoordinateProc(WindowHandle dialog, Message message, uintptr_t wparam,
                            intptr_t lparam);

// The dialogs of the table commands (kind 0 the D codes, 1 the H codes);
// the dialog's answer.
int RunOffsetTableDialog(WindowHandle owner, int kind);
int RunWorkCoordinateDialog(WindowHandle owner);
