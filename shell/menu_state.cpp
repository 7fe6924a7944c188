#include "shell/menu_state.h"

#include "shell/main_window.h"

int EnableLoadedCommands() {
    return kNotActive;
}

int EnableProgramCommands() {
    return kNotActive;
}

int DisableMenusWhileBusy() {
    return kNotActive;
}

int EnableMenusAfterRun() {
    return kNotActive;
}

int SetMenuItemEnabled(int command, int enabled) {
    (void)command;
    (void)enabled;
    return kNotActive;
}
