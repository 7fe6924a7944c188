// The resources the program carries as data: its strings and its
// accelerator tables.
#pragma once

#include <string>

#include "platform/accelerators.h"

// The string resource of that number; empty when there is none.
std::string LoadStringResource(int id);
// The accelerator table of that number, or nullptr.
const AcceleratorTable* LoadAcceleratorResource(int id);
