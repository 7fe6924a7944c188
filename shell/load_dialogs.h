// Stand-ins for the modal dialogs of the workpiece load that are not built
// yet: the axis-swing (235) and reverse-setting (159) dialogs answer Cancel
// (0) unless a test has put in an answer hook. The optimisation dialog (227)
// is the real one (shell/dialogs/nc_option_dialogs.cpp).
#pragma once

#include "platform/ui.h"

using LoadDialogAnswer = int (*)();

struct DialogStandIns {
    LoadDialogAnswer rotaryMethod = nullptr;   // may set gAxisSwing's axis, centre, angle
    LoadDialogAnswer reverseSetting = nullptr; // may set gReverseSettings
};

extern DialogStandIns gDialogStandIns;

// 1 GO, 0 Cancel.
int ShowRotaryMethodDialog(WindowHandle owner);
int ShowReverseSettingDialog(WindowHandle owner);
// Dialog 227: 1 GO (the run goes on), any other value ends the optimising
// command.
int ShowOptimizeNcDialog(WindowHandle owner);

// The hooks off.
void ResetDialogStandIns();
