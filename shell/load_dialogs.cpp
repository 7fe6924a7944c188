// The dialog stand-ins of the workpiece load: Cancel, or a test's answer.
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

void ResetDialogStandIns() {
    gDialogStandIns = DialogStandIns{};
}
