// The one test of whether a run is under way, which everything that could
// change the grid, the tool tables or the run state asks first.
#include "workpiece/shell_services.h"

int IsRunInProgress() {
    return (gRunState.runMode > 0 || gRunState.runPaused) ? 1 : 0;
}
