// The tool panel's shown tool and view mode, and the tool number named on the
// command line; read and written by the tool-file reader.
#include "workpiece/shell_services.h"

int32_t gPanelToolNumber = 1;
int32_t gToolPanelViewMode = 0;
int32_t gCommandLineToolNumber = 0;

void ResetToolPanelState() {
    gPanelToolNumber = 1;
    gToolPanelViewMode = 0;
    gCommandLineToolNumber = 0;
}
