// The dialog stand-ins of the workpiece load and the optimising run: Cancel
// (OK for the optimisation dialog), or a test's answer.
#include "shell/load_dialogs.h"

DialogStandIns gDialogStandIns;

int ShowRotaryMethodDialog(WindowHandle owner) {
    (void)owner;
    return gDialogStandIns.rotaryMethod ? gDialogStandIns.rotaryMethod() : 0;
}

int ShowReverseSettingDialog(WindowHandle owner) {
    (void)owner;
    return gDialogStandIns.reverseSetting ? gDialogStandIns.reverseSetting() : 0;
}

int ShowOptimizeNcDialog(WindowHandle owner) {
    (void)owner;
    return gDialogStandIns.optimizeNc ? gDialogStandIns.optimizeNc() : 1;
}

void ResetDialogStandIns() {
    gDialogStandIns = DialogStandIns{};
}
