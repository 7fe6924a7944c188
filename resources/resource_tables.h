// The resources the program carries as data: its strings, its accelerator
// tables and its menus.
#pragma once

#include <string>

#include "platform/accelerators.h"

// The string resource of that number; empty when there is none.
std::string LoadStringResource(int id);
// The accelerator table of that number, or nullptr.
const AcceleratorTable* LoadAcceleratorResource(int id);
// Builds the menu bar of that resource in the message model; kNoMenu for an
// unknown one. The loader the window model calls for a class's menu.
MenuHandle LoadMenuResource(int id);
