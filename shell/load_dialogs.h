// Stand-ins for the modal dialogs of the workpiece load and the optimising
// run that are not built yet: the axis-swing (235) and reverse-setting (159)
// dialogs answer Cancel (0) unless a test has put in an answer hook; the
// optimisation dialog (227), which only edits settings, answers OK with the
// settings unchanged.
#pragma once

#include "platform/ui.h"

using LoadDialogAnswer = int (*)();

struct DialogStandIns {
    LoadDialogAnswer rotaryMethod = nullptr;   // may set gAxisSwing's axis, centre, angle
    LoadDialogAnswer reverseSetting = nullptr; // may set gReverseSettings
    LoadDialogAnswer optimizeNc = nullptr;     // may change the [Optimize] settings
};

extern DialogStandIns gDialogStandIns;

// 1 GO, 0 Cancel.
int ShowRotaryMethodDialog(WindowHandle owner);
int ShowReverseSettingDialog(WindowHandle owner);
// 1 OK (the run goes on), any other value ends the optimising command.
int ShowOptimizeNcDialog(WindowHandle owner);

// The hooks off.
void ResetDialogStandIns();
