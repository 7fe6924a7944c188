// What ActivateTool uses of the display: the tool-top pen and the drawing
// outline of the active tool. Declared here, below the display (the calls
// take setting records that workpiece/ cannot name); defined in display/.
// With drawing off both return at once.
#pragma once

#include <cstdint>

#include "settings/tool_table.h"

// Deletes the tool-top pen and makes it again, solid, width 1, in the colour
// (a COLORREF word).
void RemakeToolTopPen(uint32_t colour);
// Rebuilds the drawing outline of the active tool from ActiveTool, the true
// shape of ToolEnvelope and the given arbor record (the unwidened one of the
// tool table).
void BuildToolOutline(ArborRecord arbor);
