// The display's process-wide records that the core reads and writes.
#include "display/view_frame.h"
#include "workpiece/display_services.h"

ViewState gViewState;
GridScreenPoints gGridScreenPoints;
ViewPolygonPoints gViewPolygonPoints;
DirtyRect gDirtyRect;
DisplayMesh gDisplayMesh;
ViewRedrawFlags gViewRedrawFlags;
