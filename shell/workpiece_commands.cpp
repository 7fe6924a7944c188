// Placeholder bodies of the workpiece commands until they are built.
#include "shell/workpiece_commands.h"

std::string gWorkpieceName;

intptr_t OnLoadWorkpiece(WindowHandle window, int command) {
    (void)window;
    (void)command;
    return 0;
}

intptr_t OnSaveWorkpiece(WindowHandle window, intptr_t lparam) {
    (void)window;
    (void)lparam;
    return 0;
}
