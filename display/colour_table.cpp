// The display's colour table, the working copy that the colour dialog and the
// colour file edit, the two colour modes, and the status-pane rectangles.
// ApplyColourChanges takes new values into the table and remakes the pens and
// ramps made from them.
#include "display/colour_resources.h"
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

// Each changed colour is stored and what is made from it remade: its pen or
// pens, or its ramp where the colour mode gives the colour a ramp. A changed
// tool-top colour also becomes the effective tool-top colour when the tool top
// has its own colour (in pen mode the next tool activation compares and takes
// the pen's colour).
void ApplyColourChanges() {
    GdiResources& r = gGdiResources;
    for (int i = 0; i < kColourWorkingSetSize; ++i) {
        const int index = kWorkingSetColourIndex[i];
        const uint32_t colour = gColourWorkingSet.colours[i];
        if (gColourTable.colours[index] == colour) continue;
        gColourTable.colours[index] = colour;
        switch (index) {
        case kColourWork:
            r.workPen = MakePen(kPenSolid, 1, colour);
            CreateShadeBrushes(kRampWork, colour);
            break;
        case 1:
        case 2:
        case 3:
            if (gColourMode == 0) CreateShadeBrushes(RampOfColourIndex(index), colour);
            break;
        case 4:
        case 5:
        case 6:
        case 7:
            CreateShadeBrushes(RampOfColourIndex(index), colour);
            break;
        case kColourUpCut:
        case kColourDownCut:
        case kColourVerticalCut:
            if (gColourMode == 1) {
                const int ramp = index == kColourUpCut ? 1 : index == kColourDownCut ? 2 : 3;
                CreateShadeBrushes(RampOfColourIndex(ramp), colour);
            }
            break;
        case kColourPaint:
            CreateShadeBrushes(kRampPaint, colour);
            break;
        case kColourWork2:
            CreateShadeBrushes(kRampWork2, colour);
            break;
        case kColourToolTop:
            if (gToolTopColourMode == 1) RemakeEffectiveToolTopPen();
            break;
        case kColourToolSide:
            r.toolSidePen = MakePen(kPenSolid, 1, colour);
            break;
        case kColourArbor:
            r.arborPen = MakePen(kPenSolid, 1, colour);
            break;
        case kColourAttachment:
            r.attachmentPen = MakePen(kPenSolid, 1, colour);
            break;
        case kColourTopPath:
        case kColourControlPath:
        case kColourCutPath: {
            CanvasPen* pens = index == kColourTopPath       ? r.topPathPens
                              : index == kColourControlPath ? r.controlPathPens
                                                            : r.cutPathPens;
            pens[0] = MakePen(kPenSolid, 1, colour);
            pens[1] = MakePen(kPenDot, 1, colour);
            pens[2] = MakePen(kPenDashDot, 1, colour);
            break;
        }
        case kColourConstruction:
            r.constructionPen = MakePen(kPenSolid, 1, colour);
            break;
        case kColourPlus:
            r.plusPen = MakePen(kPenSolid, 1, colour);
            break;
        case kColourMinus:
            r.minusPen = MakePen(kPenSolid, 1, colour);
            break;
        case kColourBackground:
            r.backgroundBrush = MakeSolidBrush(colour);
            break;
        default:
            break;
        }
    }
}

void ResetColourTable() {
    gColourTable = ColourTable{};
    gColourWorkingSet = ColourWorkingSet{};
    gColourMode = 0;
    gToolTopColourMode = 1;
    gStatusPaneRects = StatusPaneRects{};
    ResetColourResources();
}
