// VRML 2.0 files of the workpiece: the shared header with the work colour,
// and the ElevationGrid of the heights alone (save type 6). The faces of
// type 5 are written by the STL export (stl_writer.h).
#pragma once

#include "workpiece/io/stl_writer.h"

// "#VRML V2.0 utf8" and the shape's appearance with the "WORK COLOR".
bool WriteVrmlHeader(ExportStream& out);

// Type 6 to the command line's outputPath: nx x ny heights from row ny - 1
// down to row 0 at the grid pitch, starting at 0, 0 (the origin is not
// written). 1, or a kExport code of stl_writer.h.
int WriteVrmlElevationGrid();
int WriteVrmlElevationGridFile(const char* path);
