// Placeholder bodies of the NC selection until it is built.
#include "shell/nc_selection.h"

int gNcSelectionState = 0;

intptr_t OnSelectNcProgram(WindowHandle window, int command) {
    (void)window;
    (void)command;
    return 0;
}

intptr_t OnVerifyReport(WindowHandle window, intptr_t lparam) {
    (void)window;
    (void)lparam;
    return 0;
}
