// The workpiece load commands (32784 plain, 32785 reversed or pressed, 32850
// with an axis swing) for ZOZ, DMFZ, STL and loader plug-in files, and the
// save command (32786) for ZOZ, DMFZ, STL, VRML and saver plug-in files.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui.h"

// The loaded workpiece's file name without folder and extension.
extern std::string gWorkpieceName;

// 32784, 32785, 32850. Returns 0 when loaded (or cancelled), 1 when the
// command line's file is missing, kCommandFailed or kNotActive (STL) with the
// reason noted when no workpiece was loaded.
intptr_t OnLoadWorkpiece(WindowHandle window, int command);
// 32786; lparam 0 through the save dialog, 1-9 the command line's output kind.
// Returns 0 when saved (or cancelled), kCommandFailed or kNotActive (STL and
// VRML) with the reason noted when nothing was saved.
intptr_t OnSaveWorkpiece(WindowHandle window, intptr_t lparam);
