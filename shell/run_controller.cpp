// Placeholder bodies of the run controller until it is built.
#include "shell/main_window.h"
#include "shell/run_controller.h"

intptr_t OnRunCommand(WindowHandle window, int command) {
    (void)window;
    (void)command;
    return 0;
}

int RunTimerTick(WindowHandle window) {
    (void)window;
    return kNotActive;
}

int EndPausedRun(WindowHandle window, int byEscKey) {
    (void)window;
    (void)byEscKey;
    return kNotActive;
}

int ResumePausedRun(WindowHandle window) {
    (void)window;
    return kNotActive;
}
