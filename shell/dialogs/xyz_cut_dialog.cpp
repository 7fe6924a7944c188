// Dialog 216.
#include "shell/dialogs/xyz_cut_dialog.h"

#include <cmath>

#include "platform/message_box.h"
#include "resources/dialog_templates.h"
#include "resources/workpiece_dialog_templates.h"
#include "shell/dialogs/dialog_conventions.h"
#include "shell/dialogs/dialog_fields.h"
#include "workpiece/grid_transforms.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

// Lets the user choose a cutting rectangle and two Z levels, held in gCutCopy until OK. The four
// edges share one index order across the copy, the grid and the control table. Init switches all
// edges off and sets them to the grid's extent; a check box opens an edge, which can then be typed
// or stepped by its arrows. Typed edges enter the copy only through SnapCutRectangle, which runs
// on paint, on mouse movement and on OK. OK then checks the order of the Z levels before the copy
// replaces gXyzCutSettings.
constexpr const char* kZFormat = "%12.5f";
constexpr const char* kEdgeFormat = "%9.3f";

// Edge indices in the order of kCutEdgeIds.
constexpr int kXMax = 0, kYMax = 1, kXMin = 2, kYMin = 3;

struct XyzCutDialogCopy {
    XyzCutSettings settings;
    // Indexed like the edges. An edge that is off holds the grid's own edge and is skipped by
    // snapping and stepping.
    int edgeOn[4] = {0, 0, 0, 0};
};
XyzCutDialogCopy gCutCopy;

// Returns a reference into the copy, so it serves for reading and writing. The order must match
// kXMax to kYMin; e must be 0 to 3.
double& Edge(int e) {
    XyzCutSettings& s = gCutCopy.settings;
    double* edges[4] = {&s.xmax, &s.ymax, &s.xmin, &s.ymin};
    return *edges[e];
}

// The grid's own edge.
double GridEdge(int e) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    const double edges[4] = {g.gridMax[0], g.gridMax[1], g.origin.x, g.origin.y};
    return edges[e];
}

// The origin of the edge's axis; the opposite edge.
double AxisOrigin(int e) {
    return e == kXMax || e == kXMin ? gWorkpieceGrid.origin.x : gWorkpieceGrid.origin.y;
}
int Opposite(int e) {
    // Works because each maximum lies two places before its minimum: 0 and 2 are X, 1 and 3 are Y.
    // For e = 3 it gives 5 % 4 = 1.
    return (e + 2) % 4;
}

void ShowEdge(WindowHandle dialog, int e) {
    SetDlgItemDouble(dialog, kCutEdgeIds[e].edit, kEdgeFormat, Edge(e));
}

void EnableEdge(WindowHandle dialog, int e, int on) {
    EnableDialogItem(dialog, kCutEdgeIds[e].edit, on);
    EnableDialogItem(dialog, kCutEdgeIds[e].bar, on);
}

void InitDialog(WindowHandle dialog) {
    static constexpr DialogText kEnglish[] = {{1202, "Z-Cut VALUE"},
                                              {kCutToFloorBox, "Cut-Part to Bottom"},
                                              {1204, "Z-Min VALUE"},
                                              {kCutFloorFollowsBox, "Bottom-Part to Minimum"}};
    InitDialogTexts(dialog, "XYZ-Cut", kEnglish);
    const WorkpieceGrid& g = gWorkpieceGrid;
    // Each run starts afresh: the choices of an earlier run in gXyzCutSettings are not shown
    // again.
    gCutCopy = XyzCutDialogCopy{};
    XyzCutSettings& s = gCutCopy.settings;
    s.upperZ = float(g.topZ);
    s.lowerZ = float(g.origin.z);
    for (int e = 0; e < 4; ++e) {
        Edge(e) = GridEdge(e);
        ShowEdge(dialog, e);
        CheckDialogButton(dialog, kCutEdgeIds[e].box, 0);
        EnableEdge(dialog, e, 0);
    }
    SetDlgItemDouble(dialog, kCutUpperEdit, kZFormat, s.upperZ);
    SetDlgItemDouble(dialog, kCutLowerEdit, kZFormat, s.lowerZ);
    CheckDialogButton(dialog, kCutToFloorBox, 0);
    CheckDialogButton(dialog, kCutFloorFollowsBox, 0);
}

// Switching an edge off drops its value and returns it to the grid's edge. Switching it on starts
// from that same value, so the rectangle does not jump.
void FlipEdge(WindowHandle dialog, int e) {
    gCutCopy.edgeOn[e] = 1 - gCutCopy.edgeOn[e];
    CheckDialogButton(dialog, kCutEdgeIds[e].box, gCutCopy.edgeOn[e]);
    if (!gCutCopy.edgeOn[e]) {
        Edge(e) = GridEdge(e);
        ShowEdge(dialog, e);
    }
    EnableEdge(dialog, e, gCutCopy.edgeOn[e]);
}

// One arrow step of an edge in use: outward beyond the grid is refused with
// the message, inward to one pitch from the opposite edge stops.
void StepEdge(WindowHandle dialog, int e, bool up) {
    if (!gCutCopy.edgeOn[e]) return;
    const double p = gWorkpieceGrid.pitch;
    double& v = Edge(e);
    const double other = Edge(Opposite(e));
    const bool isMax = e == kXMax || e == kYMax;
    // Up is outward for a maximum and down is outward for a minimum.
    const bool outward = isMax == up;
    if (outward) {
        if (isMax ? v >= GridEdge(e) : v <= GridEdge(e)) {
            ShowCannotEnlarge(dialog);
            return;
        }
        v += isMax ? p : -p;
    } else {
        // The strict test keeps one pitch between the edges. With xmin = 0 and a pitch of 0.5,
        // xmax goes from 1.0 to 0.5; there 0.5 < 0.5 fails and it stays.
        if (isMax ? !(other + p < v) : !(v < other - p)) return;
        v += isMax ? -p : p;
    }
    ShowEdge(dialog, e);
}

// Gives -1 for any other control, which callers must test before using the result as an index.
int EdgeOfBar(int id) {
    for (int e = 0; e < 4; ++e)
        if (kCutEdgeIds[e].bar == id) return e;
    return -1;
}

void ReadZLevels(WindowHandle dialog) {
    gCutCopy.settings.upperZ = float(GetDlgItemDouble(dialog, kCutUpperEdit));
    gCutCopy.settings.lowerZ = float(GetDlgItemDouble(dialog, kCutLowerEdit));
}

// Stores the choices and ends the dialog only if the Z levels are in order; otherwise it stays
// open with the entries as they are. Equal levels are accepted.
void Confirm(WindowHandle dialog) {
    // An edge may have been typed since the last paint, so the copy is brought up to date before
    // it is stored.
    SnapCutRectangle(dialog);
    ReadZLevels(dialog);
    const XyzCutSettings& s = gCutCopy.settings;
    if (s.upperZ < s.lowerZ) {
        ShowMessageBox(dialog,
                       gRunState.englishMode ? "The Z-Cut value is below the Z-Min value."
                                             : "Ｚ値カットレベルがＺ最小値より下です。",
                       "VELMOR2000", kMessageBoxOk | kMessageBoxTopmost);
        return;
    }
    gXyzCutSettings = s;
    EndDialogRecord(dialog, 1);
}

} // namespace

// Takes each edge in use from its field, rounds it to a grid line and keeps it inside the grid and
// at least one pitch from the opposite edge. The maxima come first, so the minima are held against
// the maxima just corrected.
void SnapCutRectangle(WindowHandle dialog) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    const double p = g.pitch;
    for (int e = 0; e < 4; ++e) {
        if (!gCutCopy.edgeOn[e]) continue;
        const double v = GetDlgItemDouble(dialog, kCutEdgeIds[e].edit);
        const double other = Edge(Opposite(e));
        const double origin = AxisOrigin(e);
        // With origin 10, pitch 0.5 and v = 11.3 this is trunc(2.6 + 0.5) = 3 steps, so 11.5.
        // Adding 0.5 rounds to the nearest line only from the origin upward; a lower v takes one
        // of the limits below instead.
        double result = origin + p * std::trunc((v - origin) / p + 0.5);
        if (e == kXMax || e == kYMax) {
            // The limits are tested on the typed value and replace the rounded one. With xmin = 4
            // and a pitch of 0.5, a typed xmax of 3 becomes 4.5.
            if (v > GridEdge(e))
                result = GridEdge(e);
            else if (v < other + p)
                result = other + p;
        } else {
            if (v < GridEdge(e))
                result = GridEdge(e);
            else if (v > other - p)
                result = other - p;
        }
        Edge(e) = result;
        // A field whose value already lies on the grid is not rewritten, so its text is left alone
        // on repeated paints.
        if (result != v) ShowEdge(dialog, e);
    }
}

void ShowCannotEnlarge(WindowHandle owner) {
    ShowMessageBox(owner,
                   gRunState.englishMode ? "It cannot enlarge." : "大きくすることは出来ません",
                   "VELMOR2000", kMessageBoxOk | kMessageBoxTopmost);
}

intptr_t XyzCutProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam) {
    if (message == kDialogInit) {
        InitDialog(dialog);
        return 1;
    }
    // Every paint puts typed edges on the grid; a mouse movement asks for one.
    if (message == Message::paint || message == Message::mouseMove) {
        SnapCutRectangle(dialog);
        // Returns 0 so that the message still gets its normal handling after the snap.
        return 0;
    }
    if (message == kDialogVScroll) {
        const int e = EdgeOfBar(int(lparam));
        const int code = LowWord(wparam);
        if (e >= 0 && (code == kScrollLineUp || code == kScrollLineDown))
            StepEdge(dialog, e, code == kScrollLineUp);
        return 1;
    }
    if (message == kDialogNotify) {
        const auto* n = reinterpret_cast<const DialogNotification*>(lparam);
        // A missing notification or one from another control gives -1 and is left unhandled.
        const int e = n ? EdgeOfBar(n->id) : -1;
        if (e < 0 || n->code != kNotifySpinDelta) return 0;
        if (n->delta != 0) StepEdge(dialog, e, n->delta > 0);
        return 1; // the bar keeps no position of its own
    }
    if (message != Message::command) return 0;
    const int id = LowWord(wparam);
    for (int e = 0; e < 4; ++e)
        if (kCutEdgeIds[e].box == id) {
            FlipEdge(dialog, e);
            return 1;
        }
    switch (id) {
    case kCutUpperEdit:
    case kCutLowerEdit:
        // The Z levels follow each change of text and are not snapped to the pitch. Other
        // notifications of these two fields are accepted without effect.
        if (HighWord(wparam) == kNotifyEditChanged) ReadZLevels(dialog);
        return 1;
    case kCutToFloorBox:
        gCutCopy.settings.cutAboveToFloor = 1 - gCutCopy.settings.cutAboveToFloor;
        CheckDialogButton(dialog, id, gCutCopy.settings.cutAboveToFloor);
        return 1;
    case kCutFloorFollowsBox:
        gCutCopy.settings.floorCellsToLower = 1 - gCutCopy.settings.floorCellsToLower;
        CheckDialogButton(dialog, id, gCutCopy.settings.floorCellsToLower);
        return 1;
    case kDialogOk:
        Confirm(dialog);
        return 1;
    case kDialogCancel:
        EndDialogRecord(dialog, 0);
        return 1;
    default:
        return 0;
    }
}

// After a result of 1 the choices are in gXyzCutSettings; the cut itself is not made here.
int RunXyzCutDialog(WindowHandle owner) {
    return RunDialogTemplate(kXyzCutDialogId, owner, XyzCutProc);
}
