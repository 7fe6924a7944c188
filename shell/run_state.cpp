// The run state, the tool positions and the other process-wide records of the
// main window that the core reads.
#include "workpiece/shell_services.h"

RunState gRunState;
StepMeasure gStepMeasure;
Vec3 gToolPosition;
Vec3 gPreviousToolPosition;
Vec3 gCutPosition;
WatchPoint gWatchPoint;
int32_t gWatchPointCut = 0;
MainWindowHandles gMainWindowHandles;
std::string gNcProgramPath;
std::string gWorkpiecePath;
std::string gReferenceModelPath;
std::string gMergeModelPath;
int gProcessorCount = 1;
