// The NC program selection (32771, and 32772 which also defines the most
// suitable workpiece from the program's extents) and the verify report
// command (32773).
#pragma once

#include <cstdint>

#include "platform/ui.h"

// 0 no program selected yet, 1 after the first selection, 2 after a later one.
extern int gNcSelectionState;

// 32771 and 32772. Returns 0, or 1 when the command line's program is missing.
intptr_t OnSelectNcProgram(WindowHandle window, int command);
// 32773; lparam 1: the report is written but not opened. Returns 0.
intptr_t OnVerifyReport(WindowHandle window, intptr_t lparam);

// gNcSelectionState back to 0.
void ResetNcSelection();
