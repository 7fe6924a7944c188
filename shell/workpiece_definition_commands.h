// Stock definition without a file: by two corner points (32787, dialog 148)
// and by sizes placed against the work-coordinate origin (32901, dialog 275).
// Both make a flat grid of the chosen pitch and place the control point by
// "NEW CONTROL POINT", which they write to the INI file.
#pragma once

#include <cstdint>

#include "platform/ui.h"

inline constexpr int kCmdDefineTwoPoints = 32787;
inline constexpr int kCmdDefineByOrigin = 32901;

// 0 when defined or cancelled; kCommandFailed with the reason noted when the
// grid could not be made (the previous workpiece stays as it was).
intptr_t OnDefineWorkByTwoPoints(WindowHandle window);
intptr_t OnDefineWorkByOrigin(WindowHandle window);
