// The display's colour table, the working copy that the colour dialog and the
// colour file edit, the two colour modes, and the status-pane rectangles.
// Pens and shade brushes do not exist yet: ApplyColourChanges only takes the
// new values into the table.
#include "workpiece/display_services.h"

ColourTable gColourTable;
ColourWorkingSet gColourWorkingSet;
int gColourMode = 0;
int gToolTopColourMode = 1;
StatusPaneRects gStatusPaneRects;

void CopyColoursToWorkingSet() {
    for (int i = 0; i < kColourWorkingSetSize; ++i)
        gColourWorkingSet.colours[i] = gColourTable.colours[kWorkingSetColourIndex[i]];
}

void CopyWorkingSetToColours() {
    for (int i = 0; i < kColourWorkingSetSize; ++i)
        gColourTable.colours[kWorkingSetColourIndex[i]] = gColourWorkingSet.colours[i];
}

// Each changed colour is stored; a changed tool-top colour also becomes the
// effective tool-top colour when the tool top has its own colour (in pen mode
// the next tool activation compares and takes the pen's colour).
void ApplyColourChanges() {
    for (int i = 0; i < kColourWorkingSetSize; ++i) {
        const int index = kWorkingSetColourIndex[i];
        const uint32_t colour = gColourWorkingSet.colours[i];
        if (gColourTable.colours[index] == colour) continue;
        gColourTable.colours[index] = colour;
        if (index == kColourToolTop && gToolTopColourMode == 1)
            gColourTable.colours[kColourEffectiveToolTop] = colour;
    }
}

void ResetColourTable() {
    gColourTable = ColourTable{};
    gColourWorkingSet = ColourWorkingSet{};
    gColourMode = 0;
    gToolTopColourMode = 1;
    gStatusPaneRects = StatusPaneRects{};
}
