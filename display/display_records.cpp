// The display's process-wide records that the core reads and writes.
#include "workpiece/display_services.h"

ViewState gViewState;
GridScreenPoints gGridScreenPoints;
ViewPolygonPoints gViewPolygonPoints;
DirtyRect gDirtyRect;
DisplayMesh gDisplayMesh;
