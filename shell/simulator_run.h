// The simulator plug-in run: commands 32941-32943 run the program through
// the simulator plug-in of slot 0, 1 or 2, which cuts the workpiece grid.
#pragma once

#include <cstdint>

#include "platform/ui.h"

// The command's answer: 0 when the run went through; kCommandFailed without
// a workpiece or a plug-in in the slot, when the plug-in declined or stopped
// it with an alarm, when the program ended with an alarm, or while a run is
// paused; kNotActive for a NURBS move.
intptr_t OnSimulatorRunCommand(WindowHandle window, int command);

// Back to the start values (tests).
void ResetSimulatorRun();
