// The tool's drawing outline and tool-top pen. Until the tool is drawn the
// outline is in its drawing-off form: it returns at once.
#include "display/colour_resources.h"
#include "engine/display_tool_services.h"

void RemakeToolTopPen(uint32_t colour) {
    gGdiResources.toolTopPen = MakePen(kPenSolid, 1, colour);
}
void BuildToolOutline(ArborRecord) {}
