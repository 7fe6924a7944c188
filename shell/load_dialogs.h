// Stand-in for the optimisation dialog (227) of the optimising run, which is
// not built yet: it only edits settings and answers OK with them unchanged
// unless a test has put in an answer hook.
#pragma once

#include "platform/ui.h"

using LoadDialogAnswer = int (*)();

struct DialogStandIns {
    LoadDialogAnswer optimizeNc = nullptr; // may change the [Optimize] settings
};

extern DialogStandIns gDialogStandIns;

// 1 OK (the run goes on), any other value ends the optimising command.
int ShowOptimizeNcDialog(WindowHandle owner);

// The hooks off.
void ResetDialogStandIns();
