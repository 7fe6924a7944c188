// The workpiece load commands (32784 plain, 32785 reversed or pressed, 32850
// with an axis swing) for ZOZ, DMFZ, STL and loader plug-in files, and the
// save command (32786) for ZOZ, DMFZ, STL, VRML and saver plug-in files.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui.h"

// The loaded workpiece's file name without folder and extension.
extern std::string gWorkpieceName;

// 32784, 32785, 32850. Returns 0, or 1 when the command line's file is
// missing or an STL model is refused.
intptr_t OnLoadWorkpiece(WindowHandle window, int command);
// The command line's STL or VRML file was not written (logged, exit code -1).
inline constexpr intptr_t kSaveNotWritten = -2;

// 32786; lparam 0 through the save dialog, 1-9 the command line's output kind.
// Returns 0, or kSaveNotWritten.
intptr_t OnSaveWorkpiece(WindowHandle window, intptr_t lparam);
