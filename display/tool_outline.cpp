// The tool's drawing outline and tool-top pen. Until the display draws they
// are in their drawing-off form: each returns at once.
#include "engine/display_tool_services.h"

void RemakeToolTopPen(uint32_t) {}
void BuildToolOutline(ArborRecord) {}
