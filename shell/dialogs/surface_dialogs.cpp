// Dialogs 220, 219, 272, 217 and 271.
#include "shell/dialogs/surface_dialogs.h"

#include <cstdio>
#include <string>

#include "display/view_transform.h"
#include "platform/message_box.h"
#include "resources/dialog_templates.h"
#include "resources/workpiece_dialog_templates.h"
#include "settings/ini_settings.h"
#include "shell/dialogs/dialog_conventions.h"
#include "shell/dialogs/dialog_fields.h"
#include "shell/workpiece_edit_commands.h"
#include "workpiece/display_services.h"
#include "workpiece/grid_transforms.h"
#include "workpiece/shell_services.h"

namespace {

// Runs five dialogs about the machined surface: one reports the removed volume, one picks the pen
// strip to clear, and three edit the emphasis, discolouring and difference-paint settings. The
// editing procedures load a file-level copy at kDialogInit, let clicks change and redraw that
// copy, and store it with the edit fields on OK, so Cancel leaves the settings as they were. The
// clear dialog instead leaves its choice in gPenStripChoice and ends with 1. The surface itself is
// not changed here; the Run functions hand back the dialog's answer.
constexpr int kPaintColour = 99;

bool English() {
    return gRunState.englishMode != 0;
}

// The pen (1-7) of a pen button or swatch, 0 for neither.
int PenOfControl(int id) {
    // Both tables run in pen order, so index 0 is pen 1 and a hit at index 2 gives 3. A swatch
    // counts like its button, which makes the coloured field clickable too. Since 0 is not a pen,
    // callers can use it as the test for "no pen control".
    for (int i = 0; i < 7; ++i)
        if (kPenButtons[i] == id || kPenSwatches[i] == id) return i + 1;
    return 0;
}

// The swatch colours of dialogs 219 and 272; 0 for a control that is none.
intptr_t SwatchColour(int id) {
    // The pen colours lie one after another in the colour table from kColourPen1, in the same
    // order as kPenSwatches. Both procedures that call this return its result directly as the
    // answer to kDialogStaticColour, so a 0 leaves the control to its default colours.
    for (int i = 0; i < 7; ++i)
        if (kPenSwatches[i] == id) return DialogColourAnswer(gColourTable.colours[kColourPen1 + i]);
    if (id == kPenkiSwatch) return DialogColourAnswer(gColourTable.colours[kColourPaint]);
    return 0;
}

// --- 272 ----------------------------------------------------------------------

int gEmphasisColourCopy = kPaintColour;

// Redraws the eight boxes as one exclusive group. The copy holds a pen from 1 to 7 or
// kPaintColour, and since these values do not overlap, one box at most is checked: a copy of 3
// checks kPenButtons[2] and clears the rest.
void CheckEmphasisColour(WindowHandle dialog) {
    for (int i = 0; i < 7; ++i)
        CheckDialogButton(dialog, kPenButtons[i], gEmphasisColourCopy == i + 1);
    CheckDialogButton(dialog, kPenkiBox, gEmphasisColourCopy == kPaintColour);
}

// --- 217 ----------------------------------------------------------------------

int gDiscolorationModeCopy = 0;

// The mode, 0 or 1, is passed straight on as the enable flag, so the level fields and their pick
// buttons are usable just while the mode is on. The fields keep their text when disabled.
void EnableDiscoloration(WindowHandle dialog) {
    for (int id : {kDiscolorationUpperEdit, kDiscolorationLowerEdit, kDiscolorationUpperPick,
                   kDiscolorationLowerPick})
        EnableDialogItem(dialog, id, gDiscolorationModeCopy);
}

// --- 271 ----------------------------------------------------------------------

struct DifferenceCopy {
    // area is a sign, 1 or -1, while the other members are 0 or 1. The values here last until the
    // first opening, when DifferencePaintProc replaces the whole copy from the settings.
    int area = 1, direction = 0, penColouring = 0, keepSameColour = 1;
};
DifferenceCopy gDifferenceCopy;

// Called after loading and after each accepted choice, so the controls follow the copy. The pen
// number can be edited just while pen colouring is chosen, which is also when OK checks it.
void ShowDifferenceChoices(WindowHandle dialog) {
    const DifferenceCopy& c = gDifferenceCopy;
    CheckRadioButtonRange(dialog, kDifferencePlus, kDifferenceMinus,
                          c.area == -1 ? kDifferenceMinus : kDifferencePlus);
    CheckRadioButtonRange(dialog, kDifferenceHeight, kDifferenceNormal,
                          c.direction ? kDifferenceNormal : kDifferenceHeight);
    CheckRadioButtonRange(dialog, kDifferencePenki, kDifferencePen,
                          c.penColouring ? kDifferencePen : kDifferencePenki);
    CheckDialogButton(dialog, kDifferenceKeepBox, c.keepSameColour == 0);
    EnableDialogItem(dialog, kDifferencePenEdit, c.penColouring);
}

} // namespace

intptr_t CuttingVolumeProc(WindowHandle dialog, Message message, uintptr_t wparam,
                           intptr_t lparam) {
    (void)lparam;
    if (message == kDialogInit) {
        static constexpr DialogText kEnglish[] = {
            {1206, "Volume:"}, {1207, "+ :Increase"}, {1208, "- :Decrease"}, {kDialogOk, "OK(&O)"}};
        InitDialogTexts(dialog, "Cutting Volume", kEnglish);
        // Unit and format are chosen together, because the format carries the unit's name. It must
        // contain a single floating-point conversion, as it is given one value.
        const char* format = nullptr;
        double value = gRemovedVolume;
        if (gIniSettings.volumeUnitM3) {
            format = English() ? "%f (Cubic m)" : "%f (立方m)";
            // A metre is 1000 mm, so a cubic metre is 1e9 cubic mm: 2500000 becomes 0.0025 and is
            // shown as 0.002500. With six decimals, a volume of 400 cubic mm shows as 0.000000.
            value *= 1e-9;
        } else {
            format = English() ? "%.3f (Cubic mm)" : "%.3f (立法mm)";
        }
        SetDlgItemDouble(dialog, kVolumeText, format, value);
        return 1;
    }
    if (message == Message::close) {
        EndDialogRecord(dialog, 0);
        return 1;
    }
    if (message != Message::command) return 0;
    // Any command ends this dialog, since it has nothing to edit; OK gives 1 and the others 0.
    EndDialogRecord(dialog, LowWord(wparam) == kDialogOk ? 1 : 0);
    return 1;
}

intptr_t ClearPenkiProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam) {
    (void)lparam;
    if (message == kDialogInit) {
        static constexpr DialogText kEnglish[] = {
            {1020, "Pen1(&1)"}, {1021, "Pen2(&2)"}, {1022, "Pen3(&3)"}, {1047, "Pen4(&4)"},
            {1044, "Pen5(&5)"}, {1045, "Pen6(&6)"}, {1046, "Pen7(&7)"}, {1024, "Clear All(&A)"}};
        InitDialogTexts(dialog, "Clear Penki", kEnglish);
        return 1;
    }
    if (message == kDialogStaticColour) return SwatchColour(int(wparam));
    if (message != Message::command) return 0;
    const int id = LowWord(wparam);
    // Clear All takes 8, the number after the seven pens, so gPenStripChoice ranges from 1 to 8
    // and 0 remains free to mean that the control is no choice.
    const int pen = id == kClearAllButton ? 8 : PenOfControl(id);
    if (pen != 0) {
        // A click on a pen or on its swatch both chooses and closes, with no separate OK. Cancel
        // does not reset gPenStripChoice, so its value belongs to this dialog just when the answer
        // is 1.
        gPenStripChoice = pen;
        EndDialogRecord(dialog, 1);
        return 1;
    }
    if (id == kDialogCancel) {
        EndDialogRecord(dialog, 0);
        return 1;
    }
    return 0;
}

intptr_t EmphasisProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam) {
    (void)lparam;
    if (message == kDialogInit) {
        static constexpr DialogText kEnglish[] = {
            {1020, "Pen1(&1)"}, {1021, "Pen2(&2)"},       {1022, "Pen3(&3)"},
            {1047, "Pen4(&4)"}, {1044, "Pen5(&5)"},       {1045, "Pen6(&6)"},
            {1046, "Pen7(&7)"}, {kPenkiBox, "Penki(&P)"}, {1340, "Width : "}};
        InitDialogTexts(dialog, "Emphasis Pen or Penki Color", kEnglish);
        // The colour goes through the copy because it is chosen by clicks; the width needs none,
        // as its edit field holds it until OK.
        gEmphasisColourCopy = gEmphasisSettings.colour;
        SetDlgItemDouble(dialog, kEmphasisWidthEdit, "%8.3f", gEmphasisSettings.width);
        CheckEmphasisColour(dialog);
        return 1;
    }
    if (message == kDialogStaticColour) return SwatchColour(int(wparam));
    if (message != Message::command) return 0;
    const int id = LowWord(wparam);
    // OK and Cancel are dealt with first; a nonzero result means the id was taken and must not
    // reach the colour handling below.
    if (EndOnButton(dialog, id, [dialog] {
            gEmphasisSettings.colour = gEmphasisColourCopy;
            gEmphasisSettings.width = GetDlgItemDouble(dialog, kEmphasisWidthEdit);
        }))
        return 1;
    const int pen = PenOfControl(id);
    // Other commands, such as notifications from the width field, leave the copy alone. They still
    // come to the redraw below, which then shows the same choice again.
    if (pen != 0) gEmphasisColourCopy = pen;
    if (id == kPenkiBox || id == kPenkiSwatch) gEmphasisColourCopy = kPaintColour;
    CheckEmphasisColour(dialog);
    return 1;
}

intptr_t DiscolorationProc(WindowHandle dialog, Message message, uintptr_t wparam,
                           intptr_t lparam) {
    (void)lparam;
    IniSettings& ini = gIniSettings;
    if (message == kDialogInit) {
        static constexpr DialogText kEnglish[] = {{kDiscolorationModeBox, "Discoloration Mode"},
                                                  {1204, "Upper Level"},
                                                  {1205, "Lower Level"},
                                                  {kDiscolorationUpperPick, "from Measured Data"},
                                                  {kDiscolorationLowerPick, "from Measured Data"}};
        InitDialogTexts(dialog, "Discoloration Region in Work", kEnglish);
        // Reduced to 0 or 1 because the box toggles with 1 - value: a stored 5 becomes 1 and then
        // 0, whereas 1 - 5 would give -4.
        gDiscolorationModeCopy = ini.discolorationMode ? 1 : 0;
        CheckDialogButton(dialog, kDiscolorationModeBox, gDiscolorationModeCopy);
        SetDlgItemDouble(dialog, kDiscolorationUpperEdit, "%9.3f", ini.discolorationUpperLevel);
        SetDlgItemDouble(dialog, kDiscolorationLowerEdit, "%9.3f", ini.discolorationLowerLevel);
        EnableDiscoloration(dialog);
        return 1;
    }
    if (message != Message::command) return 0;
    const int id = LowWord(wparam);
    switch (id) {
    case kDiscolorationModeBox:
        gDiscolorationModeCopy = 1 - gDiscolorationModeCopy;
        CheckDialogButton(dialog, id, gDiscolorationModeCopy);
        EnableDiscoloration(dialog);
        return 1;
    case kDiscolorationUpperPick:
    case kDiscolorationLowerPick:
        // Both pick buttons take the third coordinate of the last picked point, its Z, and differ
        // just in the field they fill. The value is narrowed to float as OK does with the levels,
        // and nothing is stored until then.
        SetDlgItemDouble(dialog,
                         id == kDiscolorationUpperPick ? kDiscolorationUpperEdit
                                                       : kDiscolorationLowerEdit,
                         "%9.3f", double(float(gPickState.lastPickedPoint[2])));
        return 1;
    case kDialogOk: {
        // Both levels go into locals first, so a refusal leaves the settings untouched and the
        // dialog open for correction. Upper 3.5 with lower 4.0 is refused; equal levels are
        // accepted. The comparison and the storing take place with the mode off as well.
        const float upper = float(GetDlgItemDouble(dialog, kDiscolorationUpperEdit));
        const float lower = float(GetDlgItemDouble(dialog, kDiscolorationLowerEdit));
        if (upper < lower) {
            ShowMessageBox(dialog,
                           English() ? "The upper level is below the lower level."
                                     : "変色範囲の上限Ｚ値が下限Ｚ値より下です。",
                           "VELMOR2000", kMessageBoxOk | kMessageBoxTopmost);
            return 1;
        }
        ini.discolorationMode = gDiscolorationModeCopy;
        ini.discolorationUpperLevel = upper;
        ini.discolorationLowerLevel = lower;
        EndDialogRecord(dialog, 1);
        return 1;
    }
    case kDialogCancel:
        EndDialogRecord(dialog, 0);
        return 1;
    default:
        return 0;
    }
}

intptr_t DifferencePaintProc(WindowHandle dialog, Message message, uintptr_t wparam,
                             intptr_t lparam) {
    (void)lparam;
    IniSettings& ini = gIniSettings;
    if (message == kDialogInit) {
        static constexpr DialogText kEnglish[] = {{1327, "Area"},
                                                  {kDifferencePlus, "Plus"},
                                                  {kDifferenceMinus, "Minus"},
                                                  {1328, "Difference Margin"},
                                                  {1329, "Check Direction"},
                                                  {kDifferenceHeight, "Height"},
                                                  {kDifferenceNormal, "Normal"},
                                                  {1330, "Color"},
                                                  {kDifferencePenki, "Penki"},
                                                  {kDifferencePen, "Pen"},
                                                  {kDifferenceKeepBox, "Keep Original Color"},
                                                  {1340, "Width : "}};
        InitDialogTexts(dialog, "Penki of Difference", kEnglish, false);
        // The stored values are brought into the ranges the copy relies on: an area other than -1
        // counts as 1, and any nonzero flag becomes 1, so that 1 - keepSameColour stays within 0
        // and 1.
        gDifferenceCopy = DifferenceCopy{
            ini.differenceArea == -1 ? -1 : 1, ini.differenceDirection ? 1 : 0,
            ini.differencePenColouring ? 1 : 0, ini.differenceKeepSameColour ? 1 : 0};
        SetDlgItemDouble(dialog, kDifferenceMarginEdit, "%8.3f", ini.differenceMargin);
        SetDialogItemText(dialog, kDifferencePenEdit, std::to_string(ini.differencePen));
        SetDlgItemDouble(dialog, kDifferenceWidthEdit, "%8.3f", ini.differenceOffset);
        ShowDifferenceChoices(dialog);
        return 1;
    }
    if (message != Message::command) return 0;
    DifferenceCopy& c = gDifferenceCopy;
    const int id = LowWord(wparam);
    // Choices end in break and reach the common redraw after the switch. OK, Cancel and unknown
    // ids return directly, so typing in the edit fields does not cause a redraw.
    switch (id) {
    case kDifferencePlus:
    case kDifferenceMinus:
        c.area = id == kDifferencePlus ? 1 : -1;
        break;
    case kDifferenceHeight:
    case kDifferenceNormal:
        c.direction = id == kDifferenceNormal ? 1 : 0;
        break;
    case kDifferencePenki:
    case kDifferencePen:
        c.penColouring = id == kDifferencePen ? 1 : 0;
        break;
    case kDifferenceKeepBox:
        c.keepSameColour = 1 - c.keepSameColour;
        break;
    case kDialogOk: {
        int found = 0;
        const int pen = GetDlgItemInteger(dialog, kDifferencePenEdit, &found);
        // The pen number matters when pen colouring is chosen, so text that is no number, or one
        // such as 0 or 8, is refused just then. The test stands before the first assignment; after
        // a refusal no setting has changed and the dialog stays open.
        if (c.penColouring && (!found || pen < 1 || pen > 7)) {
            ShowMessageBox(dialog, "Pen No = 1-7", "Warning", kMessageBoxOk | kMessageBoxTopmost);
            return 1;
        }
        ini.differencePen = pen;
        ini.differenceArea = c.area;
        ini.differenceMargin = GetDlgItemDouble(dialog, kDifferenceMarginEdit);
        ini.differencePenColouring = c.penColouring;
        ini.differenceDirection = c.direction;
        // The field labelled as the width is the one behind differenceOffset, both here and when
        // the dialog is filled.
        ini.differenceOffset = GetDlgItemDouble(dialog, kDifferenceWidthEdit);
        ini.differenceKeepSameColour = c.keepSameColour;
        EndDialogRecord(dialog, 1);
        return 1;
    }
    case kDialogCancel:
        EndDialogRecord(dialog, 0);
        return 1;
    default:
        return 0;
    }
    ShowDifferenceChoices(dialog);
    return 1;
}

int RunCuttingVolumeDialog(WindowHandle owner) {
    return RunDialogTemplate(kCuttingVolumeDialogId, owner, CuttingVolumeProc);
}
// An answer of 1 means gPenStripChoice has been set by this run; after 0 it still holds an earlier
// value.
int RunClearPenkiDialog(WindowHandle owner) {
    return RunDialogTemplate(kClearPenkiDialogId, owner, ClearPenkiProc);
}
int RunEmphasisDialog(WindowHandle owner) {
    return RunDialogTemplate(kEmphasisDialogId, owner, EmphasisProc);
}
// The answer is 1 when the mode and both levels have been stored, and 0 when the dialog was
// cancelled.
int RunDiscolorationDialog(WindowHandle owner) {
    return RunDialogTemplate(kDiscolorationDialogId, owner, DiscolorationProc);
}
int RunDifferencePaintDialog(WindowHandle owner) {
    return RunDialogTemplate(kDifferencePaintDialogId, owner, DifferencePaintProc);
}
