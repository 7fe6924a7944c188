// Accelerator tables: key and character combinations that become commands
// before a message is dispatched.
#pragma once

#include <vector>

#include "platform/ui.h"

// Entry flags. Without kAcceleratorVirtualKey the key is a character: with
// kAcceleratorAlt it matches the characters typed with Alt held
// (systemCharacter), without it the plain characters. With
// kAcceleratorVirtualKey it is a key code whose key-down message matches when
// exactly the flagged modifier keys are down.
constexpr unsigned kAcceleratorVirtualKey = 0x01;
constexpr unsigned kAcceleratorShift = 0x04;
constexpr unsigned kAcceleratorControl = 0x08;
constexpr unsigned kAcceleratorAlt = 0x10;

struct AcceleratorEntry {
    unsigned flags = 0;
    int key = 0;     // character or key code
    int command = 0; // the command id sent
};

struct AcceleratorTable {
    int id = 0;
    std::vector<AcceleratorEntry> entries;
};

// The high word of a command's wparam when it came from an accelerator.
constexpr uintptr_t kCommandFromAccelerator = 1;

// When the message matches an entry of the table, sends the window the
// command (wparam: the command id, high word 1) and returns 1; otherwise, for
// no table or no window, returns 0 and the caller dispatches the message.
int TranslateAcceleratorRecord(WindowHandle window, const AcceleratorTable* table,
                               const QueuedMessage& message);
