// Dialogs 127, 162, 137, 207, 103, 225 and the command palette 226.
#include "shell/dialogs/settings_dialogs.h"

#include <array>
#include <cinttypes>
#include <cstdio>

#include "display/view_transform.h"
#include "resources/more_dialog_templates.h"
#include "resources/resource_ids.h"
#include "settings/ini_settings.h"
#include "shell/command_dispatch.h"
#include "shell/dialogs/dialog_conventions.h"
#include "shell/dialogs/dialog_fields.h"
#include "shell/main_window.h"
#include "shell/menu_state.h"
#include "shell/menu_texts.h"
#include "shell/startup.h"
#include "shell/system_info.h"
#include "workpiece/nc_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

// Runs the small settings dialogs, two information windows and the command palette through one
// message procedure per dialog. At kDialogInit a procedure writes its texts and current values
// into the controls. The resize and start-up dialogs keep clicks in gResizeWorking and
// gInitialWorking, and copy them to gIniSettings from the commit step they hand to EndOnButton;
// the zoom and tool dialogs read their edit fields at that same point. The version dialog
// refreshes itself from a timer, and the palette turns button clicks into key messages for its
// owner window.
void SetTexts(WindowHandle dialog, std::initializer_list<std::pair<int, const char*>> texts) {
    for (const auto& [id, text] : texts)
        SetDialogItemText(dialog, id, text);
}

// ---- 127 ----

int gResizeWorking = 0;

// Draws both buttons from gResizeWorking, so choosing one clears the other. A value other than 0
// or 1 leaves both unchecked.
void ShowResize(WindowHandle dialog) {
    CheckDialogButton(dialog, kResizeNo, gResizeWorking == 0 ? 1 : 0);
    CheckDialogButton(dialog, kResizeYes, gResizeWorking == 1 ? 1 : 0);
}

// ---- 137 ----

float* ToolParameter(int k) {
    IniSettings& ini = gIniSettings;
    // The position in this list is the shared index k: the label at kToolParameterLabelBase + k,
    // the edit at kToolParameterEditBase + k and the English text k belong to the same entry, so
    // they must be reordered together. For example, k = 2 is grinderDepth. The pointer leads into
    // gIniSettings itself, so one accessor serves both loading and storing. k must lie in 0 to
    // kToolParameterCount - 1.
    float* values[kToolParameterCount] = {&ini.weldingHeight, &ini.weldingWidth, &ini.grinderDepth,
                                          &ini.grinderWidth,  &ini.paperDepth,   &ini.paperWidth,
                                          &ini.brushWidth,    &ini.heraWidth};
    return values[k];
}

// ---- 207 ----

struct InitialBox {
    int id;
    // A pointer to member names the field without an object; gIniSettings.*setting then reaches it
    // for reading and for writing.
    int IniSettings::*setting;
};

// One row joins a check box to the setting it edits, and the row number is also the index into
// gInitialWorking. The count, the working array and the loops below follow from the table, so a
// further box needs a row here besides its control and text.
constexpr InitialBox kInitialBoxes[] = {
    {kInitialDisplayBox, &IniSettings::saveDisplay},
    {kInitialPaletteBox, &IniSettings::viewP},
    {kInitialToolPanelBox, &IniSettings::viewT},
    {kInitialWorkColourBox, &IniSettings::saveWorkColour},
    {kInitialToolColourBox, &IniSettings::saveToolColour},
    {kInitialLineColourBox, &IniSettings::saveLineColour},
    {kInitialBackgroundBox, &IniSettings::saveBackground},
};
constexpr size_t kInitialBoxCount = sizeof kInitialBoxes / sizeof kInitialBoxes[0];

std::array<int, kInitialBoxCount> gInitialWorking{};

// Draws from the working copy and does not read the controls. A value other than 1 shows as
// unchecked: a stored 2 appears off, a first click makes it 1, and OK without a click writes the 2
// back as it was.
void ShowInitialBoxes(WindowHandle dialog) {
    for (size_t k = 0; k < kInitialBoxCount; ++k)
        CheckDialogButton(dialog, kInitialBoxes[k].id, gInitialWorking[k] == 1 ? 1 : 0);
}

// ---- 103 ----

constexpr uintptr_t kVersionTimer = 1;
constexpr int kVersionTimerPeriod = 1000;

// The free figures and the window count, refreshed each second.
void ShowVersionFreeFigures(WindowHandle dialog) {
    // Zeroed first, so an entry that is not filled in reads 0. Entries 1 and 3 are the free
    // amounts; the matching totals, 0 and 2, do not need refreshing and are written once by
    // InitVersion.
    double figures[6] = {};
    GetMemoryFigures(figures);
    SetDialogItemText(dialog, kVersionPhysicalFree, FormatKilobytes(uint64_t(figures[1])));
    SetDialogItemText(dialog, kVersionVirtualFree, FormatKilobytes(uint64_t(figures[3])));
    char count[16];
    std::snprintf(count, sizeof count, "%d", WriteTopLevelWindows(GetWindowOwner(dialog), 0));
    SetDialogItemText(dialog, kVersionWindowCount, count);
}

void InitVersion(WindowHandle dialog) {
    if (gRunState.englishMode) SetWindowTitle(dialog, "Version/Environment");
    MakeDialogTopmost(dialog);
    SetDialogItemText(dialog, kVersionProduct, "VELMOR2000 NC Verifier");
    SetDialogItemText(dialog, kVersionOs, "OS: Windows " + gOsDescription.osName);
    // Any other wheelMode leaves this control as the template made it.
    if (gWheelSupport.wheelMode == 1)
        SetDialogItemText(dialog, kVersionWheel, "(Wheel Type/98)");
    else if (gWheelSupport.wheelMode == 2)
        SetDialogItemText(dialog, kVersionWheel, "(Wheel Type/NT)");
    SetDialogItemText(dialog, kVersionWorkSize, FormatWorkSize(CountGridMemoryBytes()));
    double figures[6] = {};
    GetMemoryFigures(figures);
    SetDialogItemText(dialog, kVersionPhysicalTotal, FormatKilobytes(uint64_t(figures[0])));
    SetDialogItemText(dialog, kVersionVirtualTotal, FormatKilobytes(uint64_t(figures[2])));
    // Filled once directly, because the first timer tick comes a full period later and the free
    // figures would be missing until then.
    ShowVersionFreeFigures(dialog);
    SetTimerRecord(dialog, kVersionTimer, kVersionTimerPeriod);
}

// ---- 226 ----

struct PaletteButton {
    int id;
    char key;
    int noCell; // sets the picker's one-shot flag
};

// The click lookup compares ids, so the row order does not matter to it; the captions are placed
// separately through kPaletteButtonIds. The keys are upper-case letters and digits, whose
// character codes equal the Windows virtual-key codes, so they can be sent as the keyDown
// parameter unchanged. C and B are the two rows that leave the picker flag alone.
constexpr PaletteButton kPaletteButtons[kPaletteButtonCount] = {
    {165, 'R', 1}, {184, 'F', 1}, {223, 'Z', 1}, {218, 'W', 1}, {222, 'S', 1},
    {175, '1', 1}, {176, '2', 1}, {177, '3', 1}, {178, '4', 1}, {217, '5', 1},
    {214, '6', 1}, {215, '7', 1}, {216, '8', 1}, {219, '9', 1}, {224, '0', 1},
    {182, 'U', 1}, {183, 'D', 1}, {185, 'P', 1}, {221, 'C', 0}, {220, 'B', 0},
};

WindowHandle PaletteMainWindow(WindowHandle palette) {
    return GetWindowOwner(palette);
}

} // namespace

std::string FormatKilobytes(uint64_t kilobytes) {
    char text[40];
    // A 64-bit count has at most 20 digits; with 6 separators and the terminator it needs 27
    // bytes, so the buffer leaves room for InsertThousandsSeparators to lengthen the text in
    // place.
    std::snprintf(text, sizeof text, "%" PRIu64, kilobytes);
    InsertThousandsSeparators(text);
    return text;
}

// Rounds down to whole kilobytes: 1536 bytes give "1", and 1 to 1023 bytes give "0", which is
// distinct from the text for zero bytes.
std::string FormatWorkSize(uint64_t bytes) {
    return bytes == 0 ? "undefined " : FormatKilobytes(bytes / 1024);
}

intptr_t ResizeWorkProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam) {
    (void)lparam;
    if (message == kDialogInit) {
        static constexpr DialogText kEnglish[] = {
            {kResizeGroup, "Auto Resize Work"}, {kResizeNo, "No(&N)"}, {kResizeYes, "Yes(&Y)"}};
        InitDialogTexts(dialog, "Resize Work by Resizing Window", kEnglish);
        // Clicks change this copy; updateMode itself is written in the commit step at the end, so
        // a dialog left without it changes nothing.
        gResizeWorking = gIniSettings.updateMode;
        ShowResize(dialog);
        return 1;
    }
    if (message != Message::command) return 0;
    const int id = LowWord(wparam);
    if (id == kResizeNo || id == kResizeYes) {
        gResizeWorking = id == kResizeYes ? 1 : 0;
        ShowResize(dialog);
        return 1;
    }
    return EndOnButton(dialog, id, [] { gIniSettings.updateMode = gResizeWorking; });
}

intptr_t ExpandRateProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam) {
    (void)lparam;
    if (message == kDialogInit) {
        static constexpr DialogText kEnglish[] = {{kExpandRateLabel, "Expand Rate :"}};
        InitDialogTexts(dialog, "Expand Rate", kEnglish);
        // The field holds two decimals and is also the source when storing, so a rate of 1.234
        // appears as 1.23 and is 1.23 after OK.
        SetDlgItemDouble(dialog, kExpandRateEdit, "%4.2f", gIniSettings.expandRate);
        return 1;
    }
    if (message != Message::command) return 0;
    return EndOnButton(dialog, LowWord(wparam), [dialog] {
        gIniSettings.expandRate = GetDlgItemDouble(dialog, kExpandRateEdit);
    });
}

intptr_t ToolParameterProc(WindowHandle dialog, Message message, uintptr_t wparam,
                           intptr_t lparam) {
    (void)lparam;
    if (message == kDialogInit) {
        if (gRunState.englishMode) {
            SetWindowTitle(dialog, "Tool Parameter");
            const char* english[kToolParameterCount] = {
                "Welding Height(&Y):", "Welding Depth(&U):", "Grinder Depth(&G):",
                "Grinder Width(&I):",  "Sander Depth(&F):",  "Sander Width(&E):",
                "Brush Width(&K):",    "Hera Width(&R):"};
            for (int k = 0; k < kToolParameterCount; ++k)
                SetDialogItemText(dialog, kToolParameterLabelBase + k, english[k]);
        }
        MakeDialogTopmost(dialog);
        for (int k = 0; k < kToolParameterCount; ++k)
            SetDlgItemDouble(dialog, kToolParameterEditBase + k, "%4.2f", *ToolParameter(k));
        return 1;
    }
    if (message != Message::command) return 0;
    return EndOnButton(dialog, LowWord(wparam), [dialog] {
        // The fields are read as double and narrowed to float, the type the tool sizes are kept
        // in. As with the zoom rate, the stored value is what the field's text says.
        for (int k = 0; k < kToolParameterCount; ++k)
            *ToolParameter(k) = float(GetDlgItemDouble(dialog, kToolParameterEditBase + k));
    });
}

intptr_t InitialConditionProc(WindowHandle dialog, Message message, uintptr_t wparam,
                              intptr_t lparam) {
    (void)lparam;
    if (message == kDialogInit) {
        static constexpr DialogText kEnglish[] = {
            {kInitialWindowGroup, "Window"},       {kInitialDisplayBox, "Position and Size"},
            {kInitialPaletteBox, "Command Menu"},  {kInitialToolPanelBox, "Tool Dialog"},
            {kInitialColourGroup, "Save Color"},   {kInitialWorkColourBox, "Work Color"},
            {kInitialToolColourBox, "Tool Color"}, {kInitialLineColourBox, "Line Color"},
            {kInitialBackgroundBox, "Background"}};
        InitDialogTexts(dialog, "Initial Condition", kEnglish);
        // The copy must be loaded before ShowInitialBoxes, which draws from it and would otherwise
        // show the state of the previous opening.
        for (size_t k = 0; k < kInitialBoxCount; ++k)
            gInitialWorking[k] = gIniSettings.*kInitialBoxes[k].setting;
        ShowInitialBoxes(dialog);
        return 1;
    }
    if (message != Message::command) return 0;
    const int id = LowWord(wparam);
    for (size_t k = 0; k < kInitialBoxCount; ++k) {
        if (kInitialBoxes[k].id != id) continue;
        // The toggle is made in the copy and then drawn: 1 becomes 0, and any other value becomes
        // 1.
        gInitialWorking[k] = gInitialWorking[k] == 1 ? 0 : 1;
        ShowInitialBoxes(dialog);
        return 1;
    }
    // The palette and the tool panel are not shown or hidden here.
    return EndOnButton(dialog, id, [] {
        // All rows are stored together, changed or not; until this point the clicks have touched
        // gInitialWorking alone.
        for (size_t k = 0; k < kInitialBoxCount; ++k)
            gIniSettings.*kInitialBoxes[k].setting = gInitialWorking[k];
    });
}

intptr_t VersionInfoProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam) {
    (void)lparam;
    if (message == kDialogInit) {
        InitVersion(dialog);
        return 1;
    }
    // The timer id is compared too, so a tick of another timer falls through and is answered 0.
    if (message == Message::timer && wparam == kVersionTimer) {
        ShowVersionFreeFigures(dialog);
        return 1;
    }
    if (message != Message::command) return 0;
    const int id = LowWord(wparam);
    if (id != kDialogOk && id != kDialogCancel) return 0;
    // The timer is stopped before the dialog ends, so that no later tick makes
    // ShowVersionFreeFigures write into a closed dialog. OK and Cancel share this path, and the
    // answer is the id of the one pressed.
    KillTimerRecord(dialog, kVersionTimer);
    EndDialogRecord(dialog, id);
    return 1;
}

// Reads gTotalWorkOffset once, at initialisation; an offset changed while the pop-up is open does
// not appear in it.
intptr_t ControlOriginInfoProc(WindowHandle dialog, Message message, uintptr_t wparam,
                               intptr_t lparam) {
    (void)lparam;
    const bool english = gRunState.englishMode != 0;
    if (message == kDialogInit) {
        if (english)
            SetTexts(dialog, {{kOriginHead, "Control Basis Point is"},
                              {kOriginVerdict, "same as Machine Basis Point."},
                              {kOriginAxisLabelBase, "X :"},
                              {kOriginAxisLabelBase + 1, "Y :"},
                              {kOriginAxisLabelBase + 2, "Z :"},
                              {kOriginFoot, "in Machine Coordinate."}});
        const Vec3& o = gTotalWorkOffset;
        const double values[3] = {o.x, o.y, o.z};
        for (int axis = 0; axis < 3; ++axis)
            SetDlgItemDouble(dialog, kOriginValueBase + axis, "%9.3f", values[axis]);
        // The verdict uses the exact values while the fields show three decimals: an offset of
        // 0.0004 reads 0.000 and still counts as different. With three zeros the verdict set by
        // SetTexts, or the template's own in Japanese mode, stays. The test has to follow
        // SetTexts, which would overwrite its result.
        if (o.x != 0.0 || o.y != 0.0 || o.z != 0.0)
            SetDialogItemText(dialog, kOriginVerdict,
                              english ? "different from Machine One."
                                      : "下記のようにズレがあります");
        MakeDialogTopmost(dialog);
        return 1;
    }
    // A press or a release of the left or right button closes the pop-up. The OK and Cancel ids
    // below cover Enter and Escape, which Windows dialogs deliver as those commands.
    const bool mouse = message == Message::leftButtonDown || message == Message::leftButtonUp ||
                       message == Message::rightButtonDown || message == Message::rightButtonUp;
    const bool key = message == Message::command &&
                     (LowWord(wparam) == kDialogOk || LowWord(wparam) == kDialogCancel);
    if (!mouse && !key) return 0;
    EndDialogRecord(dialog, 0); // hides it
    return 1;
}

intptr_t CommandPaletteProc(WindowHandle dialog, Message message, uintptr_t wparam,
                            intptr_t lparam) {
    (void)lparam;
    if (message == kDialogInit) {
        SetWindowTitle(dialog, gPaletteLabels.texts[0]);
        // Entry 0 is the window title, so button k takes entry k + 1, and the label table must
        // hold kPaletteButtonCount + 1 texts.
        for (int k = 0; k < kPaletteButtonCount; ++k)
            SetDialogItemText(dialog, kPaletteButtonIds[k], gPaletteLabels.texts[size_t(k + 1)]);
        return 1;
    }
    const WindowHandle main = PaletteMainWindow(dialog);
    // Moving the palette gives it the focus; handing that back keeps the keyboard working in the
    // main window. The answer 0 lets the default handling of the move go on.
    if (message == Message::move) {
        SetFocusRecord(main);
        return 0;
    }
    if (message != Message::command) return 0;
    if (wparam == kDialogOk) { // Enter
        SetFocusRecord(main);
        return 1;
    }
    // A plain click: the whole parameter is the button id.
    for (const PaletteButton& b : kPaletteButtons) {
        // A notification with a code in the high word matches no row: 0x000100A5 has button 165 in
        // its low word but is not equal to 165.
        if (wparam != uintptr_t(b.id)) continue;
        // Set before the key goes out, so that the main window's key handling already finds the
        // flag.
        if (b.noCell) gPickState.skipNextPick = 1;
        SendMessageTo(main, Message::keyDown, uintptr_t(b.key), 0);
        return 1;
    }
    return 0;
}

int RunResizeWorkDialog(WindowHandle owner) {
    return RunDialogTemplateAnswer(kResizeWorkDialogId, owner, ResizeWorkProc);
}
int RunExpandRateDialog(WindowHandle owner) {
    return RunDialogTemplateAnswer(kExpandRateDialogId, owner, ExpandRateProc);
}
int RunToolParameterDialog(WindowHandle owner) {
    return RunDialogTemplateAnswer(kToolParameterDialogId, owner, ToolParameterProc);
}
int RunInitialConditionDialog(WindowHandle owner) {
    return RunDialogTemplateAnswer(kInitialConditionDialogId, owner, InitialConditionProc);
}
int RunVersionInfoDialog(WindowHandle owner) {
    return RunDialogTemplateAnswer(kVersionDialogId, owner, VersionInfoProc);
}

// The creation parameter is 0; the palette finds the window that receives its keys through
// GetWindowOwner, so the owner given here decides where they go.
WindowHandle CreateCommandPalette(WindowHandle owner) {
    return CreateModelessDialog(*LoadMoreDialogTemplate(kCommandPaletteDialogId), owner,
                                CommandPaletteProc, 0);
}

// The offset is read at initialisation, so gTotalWorkOffset must be up to date before this call.
WindowHandle CreateControlOriginPopup(WindowHandle owner) {
    return CreateModelessDialog(*LoadMoreDialogTemplate(kControlOriginDialogId), owner,
                                ControlOriginInfoProc, 0);
}
