// The dialog stand-in of the optimising run: OK, or a test's answer.
#include "shell/load_dialogs.h"

DialogStandIns gDialogStandIns;

int ShowOptimizeNcDialog(WindowHandle owner) {
    (void)owner;
    return gDialogStandIns.optimizeNc ? gDialogStandIns.optimizeNc() : 1;
}

void ResetDialogStandIns() {
    gDialogStandIns = DialogStandIns{};
}
