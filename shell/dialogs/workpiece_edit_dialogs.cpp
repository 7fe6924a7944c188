// Dialogs 223, 224, 235, 159, 201, 273 and 274.
#include "shell/dialogs/workpiece_edit_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/message_box.h"
#include "resources/dialog_templates.h"
#include "resources/workpiece_dialog_templates.h"
#include "settings/ini_settings.h"
#include "shell/dialogs/dialog_conventions.h"
#include "shell/dialogs/dialog_fields.h"
#include "shell/dialogs/file_dialogs.h"
#include "workpiece/grid_offset.h"
#include "workpiece/grid_transforms.h"
#include "workpiece/io/axis_swing.h"
#include "workpiece/reference_model.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

// Runs seven modal dialogs that edit the settings of workpiece operations, and computes the file
// sizes shown by the thinning one. On the init message a procedure loads its settings into a
// file-level working copy and fills the controls from it. Button messages then change the copy and
// refresh the controls, while most typed numbers are read only when the dialog is confirmed.
// Because the copy lives between messages, init must come first; it also discards what a cancelled
// run left behind. Six procedures hand their store step to EndOnButton; the thinning one ends
// itself, since it checks its input and owns a timer.
constexpr const char* kEditFormat = "%8.3f";
// The same id starts the timer, picks out its message and stops it; the three uses must agree.
constexpr uintptr_t kThinTimer = 1;
// The field is polled and the size estimate redone about ten times a second while the thinning
// dialog is open.
constexpr int kThinTimerMs = 100;

// --- 223 ----------------------------------------------------------------------

int gRotateMirrorCopy = 1;

// Kinds run from 1 to 5 and the button table from 0 to 4, hence the k - 1. All five buttons are
// set on each call, so the previous mark is cleared; a kind outside 1 to 5 leaves them all
// unchecked.
void CheckRotateMirror(WindowHandle dialog) {
    for (int k = 1; k <= 5; ++k)
        CheckDialogButton(dialog, kRotateMirrorButtons[k - 1], gRotateMirrorCopy == k);
}

// --- 224 ----------------------------------------------------------------------

int gMoveModeCopy = kMoveRelative;

// Opens the fields of the chosen mode and greys the others. The greyed fields keep their text, so
// switching back and forth loses nothing typed.
void EnableMoveFields(WindowHandle dialog) {
    for (int a = 0; a < 3; ++a) {
        EnableDialogItem(dialog, kMoveDeltaEdits[a], gMoveModeCopy == kMoveRelative);
        EnableDialogItem(dialog, kMoveOriginEdits[a], gMoveModeCopy != kMoveRelative);
    }
}

// --- 235 ----------------------------------------------------------------------

int gSwingAxisCopy = 0;

// A swing about an axis does not depend on the centre's coordinate along that axis, so this field
// is greyed. With axis 0 (X) the X centre is closed while Y and Z stay open.
void ShowSwingAxis(WindowHandle dialog) {
    for (int a = 0; a < 3; ++a) {
        CheckDialogButton(dialog, kSwingAxisButtons[a], gSwingAxisCopy == a);
        EnableDialogItem(dialog, kSwingCentreEdits[a], gSwingAxisCopy != a);
    }
}

// --- 159 ----------------------------------------------------------------------

ReverseSettings gReverseCopy;

// Maps a box index to its flag in the working copy, so that init and the toggle share one order.
// The order must match kReverseKeepBoxes, and i must be 0 to 2, as it is not checked.
int32_t* ReverseKeep(int i) {
    int32_t* keeps[3] = {&gReverseCopy.keepPaint, &gReverseCopy.keepPenColour,
                         &gReverseCopy.keepDirection};
    return keeps[i];
}

// --- 201 ----------------------------------------------------------------------

OffsetSettings gOffsetCopy;

// Redraws all the choices from the copy, so it has to run after each change to it. It changes
// controls only, never the copy.
void ShowOffsetChoices(WindowHandle dialog) {
    const OffsetSettings& c = gOffsetCopy;
    CheckDialogButton(dialog, kOffsetNormalButton, c.kind == kOffsetNormal);
    CheckDialogButton(dialog, kOffsetZButton, c.kind == kOffsetUniformZ);
    CheckDialogButton(dialog, kOffsetHorizontalButton, c.kind == kOffsetHorizontal);
    CheckDialogButton(dialog, kOffsetPaintOnlyBox, c.flaggedOnly);
    CheckDialogButton(dialog, kOffsetSpreadBox, c.spreadToAll);
    // Spreading is offered only together with the paint-only choice, and not for the uniform Z
    // offset.
    EnableDialogItem(dialog, kOffsetSpreadBox, c.flaggedOnly && c.kind != kOffsetUniformZ);
}

// --- 273 ----------------------------------------------------------------------

int gMergeKindCopy = 1;

// --- 274 ----------------------------------------------------------------------

struct ThinCopy {
    int factor = 2;
    // 1 is "Add" and 0 is "Cut": whether one more line is kept at the far end when the thinning
    // step does not land on it.
    int addX = 1, addY = 1;
};
// The defaults serve only until init overwrites them with the stored settings.
ThinCopy gThinCopy;

void ShowThinEnds(WindowHandle dialog) {
    CheckRadioButtonRange(dialog, kThinXAdd, kThinXCut, gThinCopy.addX ? kThinXAdd : kThinXCut);
    CheckRadioButtonRange(dialog, kThinYAdd, kThinYCut, gThinCopy.addY ? kThinYAdd : kThinYCut);
}

// The timer reads this field back into the copy, so code that changes the factor must also write
// it here, or the next tick restores the old number.
void ShowThinFactor(WindowHandle dialog) {
    SetDialogItemText(dialog, kThinCountEdit, std::to_string(gThinCopy.factor));
}

// The separators go into the same buffer, so it needs spare room: 19 digits, 6 separators, a sign
// and the terminator take 27 of the 40 characters.
std::string Bytes(int64_t n) {
    char text[40];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(n));
    InsertThousandsSeparators(text);
    return std::string(text) + " Bytes";
}

// The tick: the factor from the field (1 below 2) and the two estimates.
void ShowThinEstimate(WindowHandle dialog) {
    int found = 0;
    const int typed = GetDlgItemInteger(dialog, kThinCountEdit, &found);
    // Only the copy takes the replacement 1. The field stays as typed, so a tick does not
    // overwrite a number that is still being entered.
    gThinCopy.factor = typed < 2 ? 1 : typed;
    // The end choices come from the buttons themselves, which ShowThinEnds keeps in step with the
    // copy.
    const ThinEstimate e =
        EstimateThinnedSizes(gThinCopy.factor, IsDialogButtonChecked(dialog, kThinXAdd),
                             IsDialogButtonChecked(dialog, kThinYAdd));
    SetDialogItemText(dialog, kThinZozSizeEdit, Bytes(e.zozBytes));
    SetDialogItemText(dialog, kThinDmeSizeEdit, Bytes(e.dmeBytes));
}

} // namespace

// Counts the grid lines that remain on each axis after keeping every k-th, then multiplies by the
// bytes per cell or node and adds a fixed part. It only reads the grid and the save level, so it
// can be called at any time without changing the workpiece.
ThinEstimate EstimateThinnedSizes(int k, int addXEdge, int addYEdge) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    // Zero or a negative factor counts as 1, which keeps the divisions below valid.
    k = std::max(k, 1);
    auto count = [k](int64_t last, int add) {
        int64_t n = last / k + 1;
        if (add && (n - 1) * k < last) n = last / k + 2;
        // At least two lines remain on an axis: last = 2 with k = 5 and "Cut" would leave only
        // one.
        return std::max<int64_t>(n, 2);
    };
    const int64_t cols = count(g.lastCol, addXEdge);
    const int64_t rows = count(g.lastRow, addYEdge);
    const int level = gIniSettings.saveLevel;
    // The cell size follows the save level in the settings: 4 bytes at level 1, 5 at level 2 and 9
    // at any other.
    const int64_t perCell = level == 1 ? 4 : level == 2 ? 5 : 9;
    const double height = g.topZ - g.origin.z;
    // For a height of 25 and k = 4 this is ceil(6.25) + 1 = 8 layers. A height of 0 would give 1
    // and is raised to 2.
    const int64_t layers = std::max<int64_t>(int64_t(std::ceil(height / k)) + 1, 2);
    ThinEstimate e;
    // The counts are 64-bit, so the products are too: 50000 by 50000 cells at 9 bytes make 22.5
    // billion, beyond a 32-bit integer.
    e.zozBytes = cols * rows * perCell + 168;
    // The three products are the node counts of the top face and of one side face along each
    // horizontal axis.
    e.dmeBytes = (cols * rows + rows * layers + cols * layers) * 30 + 152;
    return e;
}

// Offers five exclusive choices. A click changes gRotateMirrorCopy and redraws the marks;
// gRotateMirrorKind changes only in the step given to EndOnButton.
intptr_t RotateMirrorProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam) {
    (void)lparam;
    if (message == kDialogInit) {
        static constexpr DialogText kEnglish[] = {{1040, "90(Deg)"},
                                                  {1041, "180(Deg)"},
                                                  {1042, "-90(Deg)"},
                                                  {1038, "X-Mirror"},
                                                  {1039, "Y-Mirror"}};
        InitDialogTexts(dialog, "Rotation and Mirror", kEnglish);
        gRotateMirrorCopy = gRotateMirrorKind;
        CheckRotateMirror(dialog);
        return 1;
    }
    if (message != Message::command) return 0;
    const int id = LowWord(wparam);
    // The position of the button in the table gives the kind, so reordering kRotateMirrorButtons
    // would change what is stored.
    for (int k = 1; k <= 5; ++k)
        if (kRotateMirrorButtons[k - 1] == id) {
            gRotateMirrorCopy = k;
            CheckRotateMirror(dialog);
            return 1;
        }
    return EndOnButton(dialog, id, [&] { gRotateMirrorKind = gRotateMirrorCopy; });
}

// Edits either a shift or a target position for the workpiece. The two sets of fields are filled
// together at init, and the mode decides which one can be edited and which one is stored.
intptr_t MoveWorkProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam) {
    (void)lparam;
    MoveSettings& m = gMoveSettings;
    if (message == kDialogInit) {
        static constexpr DialogText kEnglish[] = {
            {kMoveShiftButton, "Shift"},       {1224, "X-Move"}, {1225, "Y-Move"}, {1226, "Z-Move"},
            {kMovePositionButton, "Position"}, {1227, "MIN-X"},  {1228, "MIN-Y"},  {1229, "MIN-Z"}};
        InitDialogTexts(dialog, "Move", kEnglish);
        const WorkpieceGrid& g = gWorkpieceGrid;
        // Any stored mode other than relative is taken as absolute, so one of the two radio
        // buttons is always marked.
        gMoveModeCopy = m.mode == kMoveRelative ? kMoveRelative : kMoveAbsolute;
        CheckRadioButtonRange(dialog, kMoveShiftButton, kMovePositionButton,
                              gMoveModeCopy == kMoveRelative ? kMoveShiftButton
                                                             : kMovePositionButton);
        const double delta[3] = {m.delta.x, m.delta.y, m.delta.z};
        // The position fields start from where the grid lies now, not from the newOrigin of an
        // earlier run. Switching to "Position" therefore starts from the present place, rounded to
        // three decimals by the format.
        const double origin[3] = {g.origin.x, g.origin.y, g.origin.z};
        for (int a = 0; a < 3; ++a) {
            SetDlgItemDouble(dialog, kMoveDeltaEdits[a], kEditFormat, delta[a]);
            SetDlgItemDouble(dialog, kMoveOriginEdits[a], kEditFormat, origin[a]);
        }
        EnableMoveFields(dialog);
        return 1;
    }
    if (message != Message::command) return 0;
    const int id = LowWord(wparam);
    if (id == kMoveShiftButton || id == kMovePositionButton) {
        gMoveModeCopy = id == kMoveShiftButton ? kMoveRelative : kMoveAbsolute;
        CheckRadioButtonRange(dialog, kMoveShiftButton, kMovePositionButton, id);
        EnableMoveFields(dialog);
        return 1;
    }
    return EndOnButton(dialog, id, [&] {
        // Only the fields of the chosen mode are read. The other vector in the settings keeps its
        // earlier value.
        const int* edits = gMoveModeCopy == kMoveRelative ? kMoveDeltaEdits : kMoveOriginEdits;
        const Vec3 v{GetDlgItemDouble(dialog, edits[0]), GetDlgItemDouble(dialog, edits[1]),
                     GetDlgItemDouble(dialog, edits[2])};
        (gMoveModeCopy == kMoveRelative ? m.delta : m.newOrigin) = v;
        m.mode = gMoveModeCopy;
    });
}

// Edits the axis, centre and angle of the swing. The axis lives in gSwingAxisCopy while the dialog
// is open; centre and angle stay in their fields until the store step reads them.
intptr_t RotaryMethodProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam) {
    (void)lparam;
    AxisSwing& s = gAxisSwing;
    if (message == kDialogInit) {
        static constexpr DialogText kEnglish[] = {
            {1209, "Axis(&A)"},  {1141, "X"},    {1142, "Y"},          {1143, "Z"},
            {1210, "Center"},    {1213, "X :"},  {1214, "Y :"},        {1215, "Z :"},
            {1211, "Angle(&D)"}, {1212, "Deg)"}, {kDialogOk, "GO(&O)"}};
        InitDialogTexts(dialog, "Rotary Method", kEnglish);
        // A stored axis outside 0 to 2 falls back to X, as the value is used as a button index.
        gSwingAxisCopy = s.axis >= 0 && s.axis <= 2 ? s.axis : 0;
        // A ZOZ or a plug-in's file swings about X or Y only.
        if (gWorkpieceFileKind == 1 || gWorkpieceFileKind > 5) {
            ShowDialogItem(dialog, kSwingAxisButtons[2], 0);
            EnableDialogItem(dialog, kSwingAxisButtons[2], 0);
            // The Z button is hidden here, so a stored Z would leave no visible choice; X takes
            // its place.
            if (gSwingAxisCopy == 2) gSwingAxisCopy = 0;
        }
        // Must follow the correction above, so that the mark and the greyed centre field show the
        // corrected axis.
        ShowSwingAxis(dialog);
        const double centre[3] = {s.centre.x, s.centre.y, s.centre.z};
        for (int a = 0; a < 3; ++a)
            SetDlgItemDouble(dialog, kSwingCentreEdits[a], kEditFormat, centre[a]);
        SetDlgItemDouble(dialog, kSwingAngleEdit, kEditFormat, s.angle);
        return 1;
    }
    if (message != Message::command) return 0;
    const int id = LowWord(wparam);
    for (int a = 0; a < 3; ++a)
        if (kSwingAxisButtons[a] == id) {
            gSwingAxisCopy = a;
            ShowSwingAxis(dialog);
            return 1;
        }
    return EndOnButton(dialog, id, [&] {
        // Narrows a typed number to float and widens it again, so 0.1 is stored as about
        // 0.10000000149.
        auto single = [dialog](int field) {
            // Held in a float so that the value is rounded to single precision.
            const volatile float value = float(GetDlgItemDouble(dialog, field));
            return double(value);
        };
        s.axis = gSwingAxisCopy;
        // All three coordinates are read, including the greyed one along the swing axis, which
        // still holds the value shown at init or typed before.
        s.centre = Vec3{single(kSwingCentreEdits[0]), single(kSwingCentreEdits[1]),
                        single(kSwingCentreEdits[2])};
        s.angle = single(kSwingAngleEdit);
    });
}

// Edits the reverse direction and three keep flags in gReverseCopy. The direction buttons exclude
// each other, while each flag toggles on its own.
intptr_t ReverseSettingProc(WindowHandle dialog, Message message, uintptr_t wparam,
                            intptr_t lparam) {
    (void)lparam;
    if (message == kDialogInit) {
        static constexpr DialogText kEnglish[] = {
            {160, "Direction"},   {kReverseXButton, "X(&X)"}, {kReverseYButton, "Y(&Y)"},
            {1330, "Keep penki"}, {1331, "Keep pen color"},   {1332, "Keep cut-direction"},
            {kDialogOk, "GO(&G)"}};
        InitDialogTexts(dialog, "Reverse Setting", kEnglish);
        gReverseCopy = gReverseSettings;
        // Direction 1 is X and 2 is Y. Any other stored value marks neither button and remains
        // until one is clicked.
        CheckDialogButton(dialog, kReverseXButton, gReverseCopy.direction == 1);
        CheckDialogButton(dialog, kReverseYButton, gReverseCopy.direction == 2);
        for (int i = 0; i < 3; ++i) {
            // Greying a box does not clear it: the flag still shows its stored value, and the
            // store step writes it back unchanged.
            CheckDialogButton(dialog, kReverseKeepBoxes[i], *ReverseKeep(i));
            // An STL file carries no colours.
            if (gWorkpieceFileKind == 2) EnableDialogItem(dialog, kReverseKeepBoxes[i], 0);
        }
        return 1;
    }
    if (message != Message::command) return 0;
    const int id = LowWord(wparam);
    if (id == kReverseXButton || id == kReverseYButton) {
        gReverseCopy.direction = id == kReverseXButton ? 1 : 2;
        CheckRadioButtonRange(dialog, kReverseXButton, kReverseYButton, id);
        return 1;
    }
    // The toggle relies on each flag being 0 or 1, as 1 - x swaps just these two values.
    for (int i = 0; i < 3; ++i)
        if (kReverseKeepBoxes[i] == id) {
            *ReverseKeep(i) = 1 - *ReverseKeep(i);
            CheckDialogButton(dialog, id, *ReverseKeep(i));
            return 1;
        }
    return EndOnButton(dialog, id, [&] {
        // The members are stored one by one, so a member added to ReverseSettings has to be added
        // here before this dialog can store it.
        ReverseSettings& r = gReverseSettings;
        r.direction = gReverseCopy.direction;
        r.keepPaint = gReverseCopy.keepPaint;
        r.keepPenColour = gReverseCopy.keepPenColour;
        r.keepDirection = gReverseCopy.keepDirection;
    });
}

// Edits the kind, amount and two options of the offset. Each choice changes gOffsetCopy and is
// followed by one redraw at the end, because one choice can alter which others are open.
intptr_t OffsetWorkProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam) {
    (void)lparam;
    // A reference to the file-level copy, so that changes last from one message to the next; a
    // local object would lose them.
    OffsetSettings& c = gOffsetCopy;
    if (message == kDialogInit) {
        static constexpr DialogText kEnglish[] = {{203, "Offset Direction"},
                                                  {kOffsetNormalButton, "Normal(&N)"},
                                                  {kOffsetZButton, "Z-Axis(&Z)"},
                                                  {kOffsetHorizontalButton, "Horizon(&H)"},
                                                  {1230, "Offset Value:"},
                                                  {kOffsetPaintOnlyBox, "Only Paint Part"},
                                                  {kOffsetSpreadBox, "Obscure on Boundary"},
                                                  {kDialogOk, "GO(&G)"}};
        InitDialogTexts(dialog, "Offset", kEnglish);
        c = gOffsetSettings;
        // The normal offset needs the undo copy of the grid.
        if (!gWorkpieceGrid.keepUndo) {
            // This also replaces a stored horizontal choice, although that button stays open and
            // can be picked again. The settings keep their old kind until the dialog is confirmed.
            c.kind = kOffsetUniformZ;
            EnableDialogItem(dialog, kOffsetNormalButton, 0);
        }
        SetDlgItemDouble(dialog, kOffsetAmountEdit, kEditFormat, c.amount);
        // Runs after the kind may have been forced to Z, so that the marks show the kind in force.
        ShowOffsetChoices(dialog);
        return 1;
    }
    if (message != Message::command) return 0;
    const int id = LowWord(wparam);
    switch (id) {
    case kOffsetNormalButton:
        c.kind = kOffsetNormal;
        break;
    case kOffsetZButton:
        c.kind = kOffsetUniformZ;
        break;
    case kOffsetHorizontalButton:
        c.kind = kOffsetHorizontal;
        break;
    case kOffsetPaintOnlyBox:
        c.flaggedOnly = 1 - c.flaggedOnly;
        // Without the paint-only choice the spread box is greyed, so its flag is cleared here;
        // otherwise it would stay set with no way to switch it off.
        if (!c.flaggedOnly) c.spreadToAll = 0;
        break;
    case kOffsetSpreadBox:
        c.spreadToAll = 1 - c.spreadToAll;
        break;
    default:
        // Returns at once, past the redraw below, because the dialog may have been ended by this
        // button.
        return EndOnButton(dialog, id, [&] {
            // The amount is read only now, at single precision. The whole copy then replaces the
            // settings, so a kind forced to Z at init is stored as well.
            c.amount = float(GetDlgItemDouble(dialog, kOffsetAmountEdit));
            gOffsetSettings = c;
        });
    }
    ShowOffsetChoices(dialog);
    return 1;
}

// Chooses which surface wins in a merge: mergeKind is 1 for the higher and -1 for the lower. Any
// other stored value marks neither button and is stored back unless one is clicked.
intptr_t MergeWorkProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam) {
    (void)lparam;
    if (message == kDialogInit) {
        static constexpr DialogText kEnglish[] = {{kMergeHigherButton, "Higher"},
                                                  {kMergeLowerButton, "Lower"}};
        InitDialogTexts(dialog, "Merge Work", kEnglish, false);
        gMergeKindCopy = gReferenceModel.mergeKind;
        CheckDialogButton(dialog, kMergeHigherButton, gMergeKindCopy == 1);
        CheckDialogButton(dialog, kMergeLowerButton, gMergeKindCopy == -1);
        return 1;
    }
    if (message != Message::command) return 0;
    const int id = LowWord(wparam);
    if (id == kMergeHigherButton || id == kMergeLowerButton) {
        gMergeKindCopy = id == kMergeHigherButton ? 1 : -1;
        CheckRadioButtonRange(dialog, kMergeHigherButton, kMergeLowerButton, id);
        return 1;
    }
    return EndOnButton(dialog, id, [&] { gReferenceModel.mergeKind = gMergeKindCopy; });
}

// Edits the thinning factor and the end choices, and shows the resulting sizes while the user
// types. The factor can come from typing, picked up by the timer, or from the spin bar through
// step; both meet in gThinCopy.factor.
intptr_t ThinWorkProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam) {
    IniSettings& ini = gIniSettings;
    if (message == kDialogInit) {
        static constexpr DialogText kEnglish[] = {{1343, "Thin Count : "}, {1344, "End Condition"},
                                                  {1347, "X-End"},         {kThinXAdd, "Add"},
                                                  {kThinXCut, "Cut"},      {1348, "Y-End"},
                                                  {kThinYAdd, "Add"},      {kThinYCut, "Cut"},
                                                  {1345, "ZOZ Size ="},    {1346, "DME Size >"}};
        InitDialogTexts(dialog, "Thin", kEnglish, false);
        // The stored end flags are brought to 1 or 0.
        gThinCopy = ThinCopy{ini.thinCount, ini.thinXEdge ? 1 : 0, ini.thinYEdge ? 1 : 0};
        ShowThinFactor(dialog);
        ShowThinEnds(dialog);
        // Started after the field is filled, because each tick reads the factor from it.
        SetTimerRecord(dialog, kThinTimer, kThinTimerMs);
        return 1;
    }
    if (message == Message::timer && wparam == kThinTimer) {
        ShowThinEstimate(dialog);
        return 1;
    }
    // Both spin messages end here. The factor never steps down below 2 and has no upper limit.
    // After 0 is typed, the tick leaves 1 in the copy, so a step up gives 2 and a step down leaves
    // 1.
    auto step = [dialog](bool up) {
        if (up)
            ++gThinCopy.factor;
        else if (gThinCopy.factor > 2)
            --gThinCopy.factor;
        ShowThinFactor(dialog);
    };
    // The bar is recognised by comparing lparam with its control id. Scroll codes other than the
    // two line steps are accepted without effect.
    if (message == kDialogVScroll && int(lparam) == kThinBar) {
        const int code = LowWord(wparam);
        if (code == kScrollLineUp || code == kScrollLineDown) step(code == kScrollLineUp);
        return 1;
    }
    if (message == kDialogNotify) {
        const auto* n = reinterpret_cast<const DialogNotification*>(lparam);
        if (!n || n->id != kThinBar || n->code != kNotifySpinDelta) return 0;
        // Only the sign of the delta counts: 1 and 3 both raise the factor by one.
        if (n->delta != 0) step(n->delta > 0);
        return 1;
    }
    if (message != Message::command) return 0;
    const int id = LowWord(wparam);
    switch (id) {
    case kThinXAdd:
    case kThinXCut:
        gThinCopy.addX = id == kThinXAdd;
        ShowThinEnds(dialog);
        return 1;
    case kThinYAdd:
    case kThinYCut:
        gThinCopy.addY = id == kThinYAdd;
        ShowThinEnds(dialog);
        return 1;
    case kDialogOk: {
        int found = 0;
        // Read again from the field rather than from the copy, which may lag behind the typing by
        // one timer interval.
        const int k = GetDlgItemInteger(dialog, kThinCountEdit, &found);
        // A missing number or one below 2 stores nothing. After the message the factor is reset to
        // 2 and the dialog stays open, with its timer still running.
        if (!found || k < 2) {
            ShowMessageBox(dialog, "2以上の値を設定して下さい。", "間引き数エラー",
                           kMessageBoxOk | kMessageBoxTopmost);
            gThinCopy.factor = 2;
            ShowThinFactor(dialog);
            return 1;
        }
        ini.thinCount = k;
        ini.thinXEdge = gThinCopy.addX;
        ini.thinYEdge = gThinCopy.addY;
        // Each way out stops the timer before the dialog ends, so that no tick works on a dialog
        // that is gone. A new way out has to do the same.
        KillTimerRecord(dialog, kThinTimer);
        EndDialogRecord(dialog, 1);
        return 1;
    }
    case kDialogCancel:
        KillTimerRecord(dialog, kThinTimer);
        EndDialogRecord(dialog, 0);
        return 1;
    default:
        return 0;
    }
}

// The dialogs only store settings and leave the grid alone, so the caller has to carry out the
// operation when the result is 1.
int RunRotateMirrorDialog(WindowHandle owner) {
    return RunDialogTemplate(kRotateMirrorDialogId, owner, RotateMirrorProc);
}
int RunMoveWorkDialog(WindowHandle owner) {
    return RunDialogTemplate(kMoveWorkDialogId, owner, MoveWorkProc);
}
int RunRotaryMethodDialog(WindowHandle owner) {
    return RunDialogTemplate(kRotaryMethodDialogId, owner, RotaryMethodProc);
}
int RunReverseSettingDialog(WindowHandle owner) {
    return RunDialogTemplate(kReverseSettingDialogId, owner, ReverseSettingProc);
}
int RunOffsetWorkDialog(WindowHandle owner) {
    return RunDialogTemplate(kOffsetWorkDialogId, owner, OffsetWorkProc);
}
int RunMergeWorkDialog(WindowHandle owner) {
    return RunDialogTemplate(kMergeWorkDialogId, owner, MergeWorkProc);
}
int RunThinWorkDialog(WindowHandle owner) {
    return RunDialogTemplate(kThinWorkDialogId, owner, ThinWorkProc);
}
