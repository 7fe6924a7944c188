// The active tool: its current tool number and the flags the setting readers
// reset. ActivateTool answers 0 ("not active") and changes nothing.
#include "settings/engine_services.h"

namespace {

int gCurrentToolNumber = 1;
int gInterferenceTool = -1;
int gCommentToolDefined = 0;

} // namespace

int ActivateTool(int toolNumber, int redraw, double pitch) {
    (void)toolNumber;
    (void)redraw;
    (void)pitch;
    return 0;
}

void SetActiveToolNumber(int toolNumber) {
    gCurrentToolNumber = toolNumber;
}
int ActiveToolNumber() {
    return gCurrentToolNumber;
}

double ActiveCornerCentreHeight() {
    return 0.0;
}
double ActiveArborTopHeight() {
    return 0.0;
}

void ClearInterferenceTool() {
    gInterferenceTool = -1;
}
void ClearCommentToolDefined() {
    gCommentToolDefined = 0;
}
