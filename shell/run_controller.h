// The run controller: the run commands (32774-32778, 32831) that start a run
// or resume the paused one, the block and step loops, the tool change, the
// pause with timer 5, the resume, the Esc end and the end steps of a run.
#pragma once

#include <cstdint>

#include "platform/ui.h"

// The handler of the run commands: starts a run in the command's mode, or
// resumes the paused run in it. Returns 0.
intptr_t OnRunCommand(WindowHandle window, int command);
// Timer 5 of a paused run: blinks the panes and releases a waiting run.
int RunTimerTick(WindowHandle window);
// The Esc end of a paused run; byEscKey 1 for the Esc key, 0 for the ESC pane.
int EndPausedRun(WindowHandle window, int byEscKey);
// GO: resumes the paused run (the G key or the GO pane).
int ResumePausedRun(WindowHandle window);
