// Dialogs 236 and 227: choices on a working copy, copied back on OK (GO).
#include "shell/dialogs/nc_option_dialogs.h"

#include <array>
#include <cstdint>

#include "nc/optimized_output.h"
#include "resources/more_dialog_templates.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "shell/dialogs/dialog_conventions.h"
#include "shell/dialogs/dialog_fields.h"
#include "workpiece/shell_services.h"

namespace {

// ---- Dialog 236 ----

std::array<uint8_t, kBlockSkipSwitchCount> gSkipWorking{};

// Switches are numbered from 1, so element 0 has no box. The boxes are all set from the working
// copy, not just the one clicked.
void ShowSkipBoxes(WindowHandle dialog) {
    for (int n = 1; n < kBlockSkipSwitchCount; ++n)
        CheckDialogButton(dialog, kBlockSkipBoxBase + n, gSkipWorking[size_t(n)] ? 1 : 0);
}

// ---- Dialog 227 ----

struct OptimizeWorking {
    // The four choices hold positions in the radio arrays below; the two name modes are 0 or 1 and
    // drive the auto-naming boxes. The escape height is not held here: it stays in its edit field
    // until GO.
    int optCut = 0, optAircut = 0, cutData = 0, cutDataNameMode = 0, optNc = 0, optNcNameMode = 0;
};

// Overwritten whenever the dialog opens, so what Cancel leaves behind has no effect.
OptimizeWorking gOptWorking;

// A button's position is the value stored in the settings: kOptCutEscape is 2. Reordering an array
// would change the meaning of the values the settings already hold.
constexpr int kCutRadios[] = {kOptCutNotChange, kOptCutFeed, kOptCutEscape};
constexpr int kAirRadios[] = {kOptAirNotChange, kOptAirEscape, kOptAirMaxOptimised,
                              kOptAirMaxMachine};
// Value 0 must stay the No button here and in the next array, since the two enabling rules take
// any other value as output switched on.
constexpr int kCutDataRadios[] = {kCutDataNo, kCutDataText, kCutDataTextOpen, kCutDataBinary,
                                  kCutDataBinaryOpen};
constexpr int kOptNcRadios[] = {kOptNcNo, kOptNcWrite, kOptNcWriteOpen};

// The value of a radio button of the group, or -1.
template <size_t N> int RadioValue(const int (&group)[N], int id) {
    for (size_t i = 0; i < N; ++i)
        if (group[i] == id) return int(i);
    // Zero is a valid choice, so an id outside the group needs a negative answer.
    return -1;
}

template <size_t N> void CheckRadio(WindowHandle dialog, const int (&group)[N], int value) {
    // Each button is set on its own, which also clears the one chosen before. A value outside the
    // group leaves them all unchecked.
    for (size_t i = 0; i < N; ++i)
        CheckDialogButton(dialog, group[i], int(i) == value ? 1 : 0);
}

void ShowRadios(WindowHandle dialog) {
    const OptimizeWorking& w = gOptWorking;
    CheckRadio(dialog, kCutRadios, w.optCut);
    CheckRadio(dialog, kAirRadios, w.optAircut);
    CheckRadio(dialog, kCutDataRadios, w.cutData);
    CheckRadio(dialog, kOptNcRadios, w.optNc);
}

void ShowNames(WindowHandle dialog) {
    // The cut-data name is made from the output choice as well as the naming mode, the NC name
    // from its mode alone.
    SetDialogItemText(dialog, kCutDataName,
                      CutDataFileName(gOptWorking.cutDataNameMode, gOptWorking.cutData));
    SetDialogItemText(dialog, kOptNcName, OptimizedNcFileName(gOptWorking.optNcNameMode));
}

// The two outputs cannot both be switched off.
void ApplyOptNcRule(WindowHandle dialog) {
    // With the optimised NC output off, its path choices, escape height and name are greyed, and
    // so is the No button of the cut data. With optNc 0 and cutData 1, the user can switch among
    // the four cut-data outputs but not to No.
    const int on = gOptWorking.optNc != 0 ? 1 : 0;
    for (int id : kCutRadios)
        EnableDialogItem(dialog, id, on);
    for (int id : kAirRadios)
        EnableDialogItem(dialog, id, on);
    for (int id : {kEscapeHeightEdit, kEscapeHeightLabel, kOptNcName, kOptNcAutoBox, kCutDataNo})
        EnableDialogItem(dialog, id, on);
    if (on) SetDialogItemText(dialog, kOptNcName, OptimizedNcFileName(gOptWorking.optNcNameMode));
}

void ApplyCutDataRule(WindowHandle dialog) {
    // The counterpart of ApplyOptNcRule: with the cut data off, the No button of the NC group is
    // greyed. Each rule disables a button in the other group, so both have to run when the dialog
    // opens.
    const int on = gOptWorking.cutData != 0 ? 1 : 0;
    for (int id : {kCutDataName, kCutDataAutoBox, kOptNcNo})
        EnableDialogItem(dialog, id, on);
    if (on)
        SetDialogItemText(dialog, kCutDataName,
                          CutDataFileName(gOptWorking.cutDataNameMode, gOptWorking.cutData));
}

void InitOptimizeNc(WindowHandle dialog) {
    const IniSettings& ini = gIniSettings;
    // The values follow the member order of OptimizeWorking. All six are plain numbers, so a
    // swapped pair would pass unnoticed by the compiler.
    gOptWorking = {ini.optCut,          ini.optAircut, ini.cutData,
                   ini.cutDataNameMode, ini.optNc,     ini.optNcNameMode};
    static constexpr DialogText kEnglish[] = {
        {kCutPathGroup, "Cut Path"},
        {kOptCutNotChange, "Not Change"},
        {kOptCutFeed, "Optimize F"},
        {kOptCutEscape, "Escape(Special usage)"},
        {kAircutPathGroup, "Aircut Path"},
        {kOptAirNotChange, "Not Change"},
        {kOptAirEscape, "Escape"},
        {kOptAirMaxOptimised, "Max Optimize F"},
        {kOptAirMaxMachine, "Max Machine F"},
        {kEscapeHeightLabel, "Escape-H"},
        {kCutDataGroup, "Cut-Data"},
        {kCutDataAutoBox, "Auto Naming"},
        {kCutDataNo, "No"},
        {kCutDataText, "Output"},
        {kCutDataTextOpen, "Output+Open"},
        {kCutDataBinary, "Binary File"},
        {kCutDataBinaryOpen, "Binary+Open"},
        {kOptNcGroup, "Optimized NC-Data"},
        {kOptNcAutoBox, "Auto Naming"},
        {kOptNcNo, "No"},
        {kOptNcWrite, "Output"},
        {kOptNcWriteOpen, "Output+Open"},
        {kDialogOk, "GO(&G)"},
    };
    InitDialogTexts(dialog, "Optimize NC-Data", kEnglish, false);
    ShowNames(dialog);
    MakeDialogTopmost(dialog);
    ShowRadios(dialog);
    CheckDialogButton(dialog, kCutDataAutoBox, gOptWorking.cutDataNameMode ? 1 : 0);
    CheckDialogButton(dialog, kOptNcAutoBox, gOptWorking.optNcNameMode ? 1 : 0);
    // Comes straight from the settings, as the working copy has no escape height.
    SetDlgItemDouble(dialog, kEscapeHeightEdit, "%8.3f", ini.escapeHeight);
    ApplyOptNcRule(dialog);
    ApplyCutDataRule(dialog);
}

// A command of dialog 227 other than GO and Cancel; 1 when it was one of its
// choices.
int OnOptimizeChoice(WindowHandle dialog, int id) {
    OptimizeWorking& w = gOptWorking;
    // The first group that contains the id takes it; value then holds the button's position.
    int value = -1;
    if ((value = RadioValue(kCutRadios, id)) >= 0) {
        w.optCut = value;
    } else if ((value = RadioValue(kAirRadios, id)) >= 0) {
        w.optAircut = value;
    } else if ((value = RadioValue(kCutDataRadios, id)) >= 0) {
        w.cutData = value;
        // The rule reads gOptWorking, to which w refers, so the new value has to be stored before
        // this call.
        ApplyCutDataRule(dialog);
    } else if ((value = RadioValue(kOptNcRadios, id)) >= 0) {
        w.optNc = value;
        ApplyOptNcRule(dialog);
    } else if (id == kCutDataAutoBox) {
        // Flips between 0 and 1 and relies on the mode being one of the two: 1 - 1 is 0, 1 - 0 is
        // 1.
        w.cutDataNameMode = 1 - w.cutDataNameMode;
        CheckDialogButton(dialog, id, w.cutDataNameMode);
        SetDialogItemText(dialog, kCutDataName, CutDataFileName(w.cutDataNameMode, w.cutData));
    } else if (id == kOptNcAutoBox) {
        w.optNcNameMode = 1 - w.optNcNameMode;
        CheckDialogButton(dialog, id, w.optNcNameMode);
        SetDialogItemText(dialog, kOptNcName, OptimizedNcFileName(w.optNcNameMode));
    } else {
        return 0;
    }
    return 1;
}

void GoOptimizeNc(WindowHandle dialog) {
    IniSettings& ini = gIniSettings;
    // Read from the field while the dialog still exists, that is before EndDialogRecord.
    ini.escapeHeight = float(GetDlgItemDouble(dialog, kEscapeHeightEdit));
    const OptimizeWorking& w = gOptWorking;
    ini.optCut = w.optCut;
    ini.optAircut = w.optAircut;
    ini.cutData = w.cutData;
    ini.cutDataNameMode = w.cutDataNameMode;
    ini.optNc = w.optNc;
    ini.optNcNameMode = w.optNcNameMode;
    EndDialogRecord(dialog, 1);
}

} // namespace

intptr_t OptionalBlockSkipProc(WindowHandle dialog, Message message, uintptr_t wparam,
                               intptr_t lparam) {
    (void)lparam;
    if (message == kDialogInit) {
        InitDialogTexts(dialog, "Optional Block Skip", nullptr, 0);
        gSkipWorking = gControllerSettings.blockSkipSwitches;
        ShowSkipBoxes(dialog);
        return 1;
    }
    if (message != Message::command) return 0;
    const int id = LowWord(wparam);
    // Box n has the id base + n. The base itself is excluded, as it would stand for element 0,
    // which has no box.
    if (id > kBlockSkipBoxBase && id < kBlockSkipBoxBase + kBlockSkipSwitchCount) {
        uint8_t& element = gSkipWorking[size_t(id - kBlockSkipBoxBase)];
        element = element ? 0 : 1;
        ShowSkipBoxes(dialog);
        return 1;
    }
    return EndOnButton(dialog, id, [] {
        ControllerSettings& c = gControllerSettings;
        c.blockSkipSwitches = gSkipWorking;
        // Derived from the switches on each store: with only switch 3 set it becomes 1, with none
        // set it stays 0. Element 0 does not count.
        c.blockSkipActive = 0;
        for (int n = 1; n < kBlockSkipSwitchCount; ++n)
            if (gSkipWorking[size_t(n)]) c.blockSkipActive = 1;
    });
}

intptr_t OptimizeNcProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam) {
    (void)lparam;
    if (message == kDialogInit) {
        InitOptimizeNc(dialog);
        return 1;
    }
    if (message != Message::command) return 0;
    const int id = LowWord(wparam);
    // GO and Cancel are tested before the notification code, so they work whatever the high word
    // holds.
    if (id == kDialogOk) {
        GoOptimizeNc(dialog);
        return 1;
    }
    if (id == kDialogCancel) {
        EndDialogRecord(dialog, 0);
        return 1;
    }
    // Other notifications, such as those of a field being edited, must not count as a choice: the
    // name boxes would flip a second time.
    const int handled = HighWord(wparam) == kNotifyClicked ? OnOptimizeChoice(dialog, id) : 0;
    // The radio buttons always show the working copy.
    ShowRadios(dialog);
    return handled;
}

int RunBlockSkipDialog(WindowHandle owner) {
    return RunDialogTemplateAnswer(kBlockSkipDialogId, owner, OptionalBlockSkipProc);
}

int ShowOptimizeNcDialog(WindowHandle owner) {
    // Cancel ends the dialog with 0 and leaves the settings as they were.
    return RunDialogTemplateAnswer(kOptimizeNcDialogId, owner, OptimizeNcProc);
}
