// Dialogs 148, 275, 139 and 155.
#include "shell/dialogs/workpiece_definition_dialogs.h"

#include <cstdio>
#include <string>

#include "display/status_panes.h"
#include "platform/ini_profile.h"
#include "platform/message_box.h"
#include "resources/dialog_templates.h"
#include "resources/workpiece_dialog_templates.h"
#include "settings/controller_settings.h"
#include "settings/engine_services.h"
#include "settings/ini_settings.h"
#include "shell/dialogs/dialog_conventions.h"
#include "shell/dialogs/dialog_fields.h"
#include "shell/system_info.h"
#include "workpiece/display_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

// Lets the user define the stock by two corner points or by an origin with sizes and margins, and
// opens smaller dialogs from either for the pitch and the control point. The procedures fill their
// controls from global state on init, hold radio and check box choices in file-wide copies, and
// leave numbers in the edit fields until OK. OK in the definition and pitch dialogs stores only
// after its checks pass. The smaller dialogs commit on their own OK, so cancelling the outer
// dialog afterwards does not undo them.
Vec3 gControlPointWorkingCopy;

namespace {

constexpr const char* kEditFormat = "%8.3f";
constexpr const char* kPitchFormat = "%5.3f";

bool English() {
    return gRunState.englishMode != 0;
}

// --- The definition dialogs' shared rows -------------------------------------

// The dialog's copies: the control-point choice and the three sides of 275.
struct DefineDialogCopy {
    int newControlPoint = 0;
    int sides[3] = {-1, -1, -1};
};
// One copy serves both definition dialogs. InitSharedRows reloads the control-point choice for
// either one, while the sides are loaded only by the origin dialog.
DefineDialogCopy gDefineCopy;

constexpr DialogText kSharedEnglish[] = {
    {kDefinePitchLabel, "Pitch :"},
    {kDefineDetailButton, "Detail"},
    {kDefinePointGroup, "Initial Control Point(Saved)"},
    {kDefinePointBoxTop, "XY-min,Z-max"},
    {kDefinePointCurrent, "Current Position"},
    {kDefinePointSpecify, "Specify"},
    {kDefinePointButton, "Control Point"},
};

// The format must hold exactly three floating-point conversions, because the three coordinates are
// passed unconditionally. Text beyond 127 characters is cut by snprintf, not written past the
// buffer.
std::string FormatPoint(const char* format, const double p[3]) {
    char text[128];
    std::snprintf(text, sizeof text, format, p[0], p[1], p[2]);
    return text;
}

// Called on init and again after the pitch dialog, since that dialog can change both the value and
// the automatic flag. With an automatic pitch the field still shows the value but cannot be
// edited.
void ShowPitchField(WindowHandle dialog) {
    SetDlgItemDouble(dialog, kDefinePitchEdit, kPitchFormat, gIniSettings.workPitch);
    EnableDialogItem(dialog, kDefinePitchEdit, gIniSettings.autoPitch ? 0 : 1);
}

// The choice 0, 1 or 2 is an offset from the first radio button, so the three ids must stay
// consecutive and in this order: choice 2 checks kDefinePointSpecify.
void ShowPointChoice(WindowHandle dialog) {
    CheckRadioButtonRange(dialog, kDefinePointBoxTop, kDefinePointSpecify,
                          kDefinePointBoxTop + gDefineCopy.newControlPoint);
}

void InitSharedRows(WindowHandle dialog) {
    if (English())
        for (const DialogText& t : kSharedEnglish)
            SetDialogItemText(dialog, t.id, t.english);
    MakeDialogTopmost(dialog);
    ShowPitchField(dialog);
    const int choice = gIniSettings.newControlPoint;
    // A stored choice outside 0 to 2 falls back to 0; otherwise ShowPointChoice would compute the
    // id of a control outside the radio group. For example 3 becomes 0, and OK then stores that 0.
    gDefineCopy.newControlPoint = choice >= 0 && choice <= 2 ? choice : 0;
    ShowPointChoice(dialog);
    SetDialogItemText(dialog, kDefinePointLabel,
                      FormatPoint("( %.3f, %.3f, %.3f )", gIniSettings.specifiedPoint));
}

// "Control Point": the specified point edited, shown and saved at once.
void EditSpecifiedPoint(WindowHandle dialog) {
    // Points straight into the settings, so the assignments below take effect at once and do not
    // wait for the definition dialog's OK.
    double* s = gIniSettings.specifiedPoint;
    Vec3 point{s[0], s[1], s[2]};
    if (EditControlPoint(dialog, &point) != 1) return;
    s[0] = point.x, s[1] = point.y, s[2] = point.z;
    // This text goes to both the label and the settings file, so the file gets three decimals
    // while memory keeps the full value: 1.23456 is written as 1.235.
    const std::string text = FormatPoint("(%.3f,%.3f,%.3f)", s);
    SetDialogItemText(dialog, kDefinePointLabel, text);
    // With no settings file path the point is still changed in memory, just not written out.
    if (!gSettingFilePaths.iniFile.empty())
        WriteProfileText("Define", "SPECIFIED POINT", text.c_str(),
                         gSettingFilePaths.iniFile.c_str());
}

// "Detail": the pitch dialog; without a workpiece the grid takes its pitch.
void EditPitch(WindowHandle dialog) {
    if (RunWorkpieceDialog(kPitchDialogId, dialog, PitchSettingProc) == 1) {
        WorkpieceGrid& g = gWorkpieceGrid;
        // Only with surfaceState 0 does the grid follow the new pitch here; otherwise the pitch is
        // changed in the settings alone and the grid keeps its own.
        if (g.surfaceState == 0) {
            g.pitch = gIniSettings.workPitch;
            // cellArea is derived from pitch and has to be updated with it: a pitch of 0.5 gives
            // 0.25. The active tool is then activated again with the new pitch.
            g.cellArea = g.pitch * g.pitch;
            ActivateTool(ActiveToolNumber(), 0, g.pitch);
        }
        ShowPitchField(dialog);
    }
    // Runs after Cancel too. The pane shows the grid's pitch, so it can differ from the pitch
    // field when the grid did not take the new value.
    DrawPitchPane();
}

// The commands both definition dialogs share; 1 when handled.
int SharedCommand(WindowHandle dialog, int id) {
    switch (id) {
    case kDefinePointBoxTop:
    case kDefinePointCurrent:
    case kDefinePointSpecify:
        // The reverse of ShowPointChoice: the button's offset from the first id is the choice. It
        // stays in the copy until the dialog's OK.
        gDefineCopy.newControlPoint = id - kDefinePointBoxTop;
        ShowPointChoice(dialog);
        return 1;
    case kDefinePointButton:
        EditSpecifiedPoint(dialog);
        return 1;
    case kDefineDetailButton:
        EditPitch(dialog);
        return 1;
    case kDialogCancel:
        EndDialogRecord(dialog, 0);
        return 1;
    default:
        return 0;
    }
}

// The pitch of field 140 when the dialog's OK may take it: 1, or 0 after
// the warning. An automatic pitch is not the user's to check here.
int ReadPitchField(WindowHandle dialog, double* pitch) {
    *pitch = GetDlgItemDouble(dialog, kDefinePitchEdit);
    // The field's value has already been handed out, and both callers store it as the work pitch
    // even when it is automatic.
    if (gIniSettings.autoPitch) return 1;
    // Only the work pitch is in question here; 0.0 passes as the moving pitch because CheckPitches
    // rejects just negative ones.
    return CheckPitches(*pitch, 0.0);
}

// --- The pitch dialog -----------------------------------------------------------

struct PitchDialogCopy {
    int autoWork = 0;
    int autoMove = 0;
};
// Holds the two check boxes as strictly 0 or 1, which the toggling by 1 - x in PitchSettingProc
// relies on.
PitchDialogCopy gPitchCopy;

// Enables the fields that match the two boxes. An automatic work pitch swaps the work field for
// the limit and minimum fields; an automatic moving pitch swaps the moving field for the ratio
// field. The marks appear only in Japanese, and the moving pitch gets one only when both boxes are
// on.
void ApplyPitchRules(WindowHandle dialog) {
    const int autoWork = gPitchCopy.autoWork, autoMove = gPitchCopy.autoMove;
    EnableDialogItem(dialog, kPitchWorkEdit, !autoWork);
    EnableDialogItem(dialog, kPitchLimitEdit, autoWork);
    EnableDialogItem(dialog, kPitchMinimumEdit, autoWork);
    const bool marks = autoWork && !English();
    SetDialogItemText(dialog, kPitchWorkMark, marks ? "(仮)" : "");
    SetDialogItemText(dialog, kPitchMoveMark, marks && autoMove ? "(仮)" : "");
    EnableDialogItem(dialog, kPitchMoveEdit, !autoMove);
    EnableDialogItem(dialog, kPitchRatioEdit, autoMove);
}

// Works from the text now in the fields, not from the settings, so the product follows typing:
// work 0.5 and ratio 2 show 1.000. ConfirmPitchDialog later reads the moving pitch back from this
// field.
void ShowMoveProduct(WindowHandle dialog) {
    SetDlgItemDouble(dialog, kPitchMoveEdit, kPitchFormat,
                     GetDlgItemDouble(dialog, kPitchWorkEdit) *
                         GetDlgItemDouble(dialog, kPitchRatioEdit));
}

void InitPitchDialog(WindowHandle dialog) {
    static constexpr DialogText kEnglish[] = {
        {1236, "Work Pitch(&D) :"},
        {kPitchAutoWorkBox, "Auto Setting(&W)"},
        {1238, "( Maximum(&N) :"},
        {1240, "Under ,"},
        {1241, "Minimum Pitch(&E) :"},
        {1237, "Moving Pitch(&T) :"},
        {kPitchAutoMoveBox, "Auto Setting(&M)"},
        {1239, "( Rate per Work Pitch(&R) :"},
    };
    InitDialogTexts(dialog, "Setting of Pitch", kEnglish);
    const IniSettings& ini = gIniSettings;
    // Turns any nonzero setting into 1 before the boxes and ApplyPitchRules use the copy.
    gPitchCopy = PitchDialogCopy{ini.autoPitch ? 1 : 0, ini.autoMovePitch ? 1 : 0};
    SetDlgItemDouble(dialog, kPitchWorkEdit, kPitchFormat, ini.workPitch);
    char limit[32];
    std::snprintf(limit, sizeof limit, "%10d", ini.autoPitchLimit);
    SetDialogItemText(dialog, kPitchLimitEdit, limit);
    SetDlgItemDouble(dialog, kPitchMinimumEdit, kPitchFormat, ini.minimumPitch);
    SetDlgItemDouble(dialog, kPitchMoveEdit, kPitchFormat, ini.movePitch);
    SetDlgItemDouble(dialog, kPitchRatioEdit, kPitchFormat, ini.movePitchFactor);
    CheckDialogButton(dialog, kPitchAutoWorkBox, gPitchCopy.autoWork);
    CheckDialogButton(dialog, kPitchAutoMoveBox, gPitchCopy.autoMove);
    ApplyPitchRules(dialog);
}

void ConfirmPitchDialog(WindowHandle dialog) {
    const int limit = GetDlgItemInteger(dialog, kPitchLimitEdit);
    const double work = GetDlgItemDouble(dialog, kPitchWorkEdit);
    const double minimum = GetDlgItemDouble(dialog, kPitchMinimumEdit);
    const double move = GetDlgItemDouble(dialog, kPitchMoveEdit);
    // A failed check leaves the dialog open with the user's entries, and since nothing has been
    // stored yet, the settings remain as they were.
    if (!CheckPitches(work, move)) return;
    IniSettings& ini = gIniSettings;
    ini.workPitch = work;
    ini.minimumPitch = minimum;
    ini.movePitch = move;
    ini.autoPitchLimit = limit;
    // The ratio is kept in a double but rounded to float precision, so 0.1 is stored as about
    // 0.1000000015. Comparing it with a double literal may therefore fail.
    ini.movePitchFactor = double(float(GetDlgItemDouble(dialog, kPitchRatioEdit)));
    ini.autoPitch = gPitchCopy.autoWork;
    ini.autoMovePitch = gPitchCopy.autoMove;
    EndDialogRecord(dialog, 1);
}

} // namespace

// --- Shared checks and helpers ---------------------------------------------------

int CheckStockBox(const Vec3& boxMin, const Vec3& boxMax) {
    static constexpr const char* kJapanese[3] = {"X値の最大最小が逆転しています",
                                                 "Y値の最大最小が逆転しています",
                                                 "Z値の最大最小が逆転しています"};
    static constexpr const char* kEnglish[3] = {
        "The maximum and the minimum of X value are reversed.",
        "The maximum and the minimum of Y value are reversed.",
        "The maximum and the minimum of Z value are reversed."};
    const double lo[3] = {boxMin.x, boxMin.y, boxMin.z};
    const double hi[3] = {boxMax.x, boxMax.y, boxMax.z};
    for (int a = 0; a < 3; ++a) {
        // Equal values fail as well, so a box without thickness is refused.
        if (hi[a] > lo[a]) continue;
        ShowTopmostMessage(kJapanese[a], kEnglish[a], "VELMOR2000", kMessageBoxOk);
        return 0;
    }
    return 1;
}

// The work pitch must be above zero, while a moving pitch of exactly 0.0 is accepted. Returns 1
// when both pass, or 0 after the warning.
int CheckPitches(double workPitch, double movePitch) {
    if (workPitch > 0.0 && movePitch >= 0.0) return 1;
    ShowTopmostMessage("ピッチが0.0以下になっています。", "The pitch is 0.0 or less.",
                       English() ? "Warning" : "警告", kMessageBoxOk);
    return 0;
}

// Draws the grid's pitch, not the one in the settings, and does nothing without a display or a
// main window. The pane must be drawn between BeginViewDraw and EndViewDraw.
void DrawPitchPane() {
    const WindowHandle main = gMainWindowHandles.mainWindow;
    if (gRunState.noDisplay || main == kNoWindow) return;
    char text[64];
    std::snprintf(text, sizeof text, English() ? "\tPitch:%5.3f\t" : "\t精度:%5.3f\t",
                  gWorkpieceGrid.pitch);
    BeginViewDraw(uintptr_t(main));
    DrawRaisedPane(kWorkValuePane, text);
    EndViewDraw(uintptr_t(main));
}

// No start value can be passed to the procedure, which is why the dialogs exchange data through
// globals.
intptr_t RunWorkpieceDialog(int templateId, WindowHandle owner, DialogProc proc) {
    return RunDialogTemplate(templateId, owner, proc);
}

// The caller's point is copied to the global, edited there by ControlPointProc and copied back
// only on result 1; on 0 it is unchanged. As there is one working copy, two such dialogs must not
// be open at once.
int EditControlPoint(WindowHandle owner, Vec3* point) {
    gControlPointWorkingCopy = *point;
    if (RunWorkpieceDialog(kControlPointDialogId, owner, ControlPointProc) != 1) return 0;
    *point = gControlPointWorkingCopy;
    return 1;
}

// --- The procedures ----------------------------------------------------------------

intptr_t DefineWorkByTwoPointsProc(WindowHandle dialog, Message message, uintptr_t wparam,
                                   intptr_t lparam) {
    (void)lparam;
    const WorkpieceGrid& g = gWorkpieceGrid;
    if (message == kDialogInit) {
        static constexpr DialogText kEnglish[] = {{1183, "XMAX :"}, {1184, "YMAX :"},
                                                  {1185, "ZMAX :"}, {1186, "XMIN :"},
                                                  {1187, "YMIN :"}, {1188, "ZMIN :"}};
        InitDialogTexts(dialog, "Define Work by 2-Points", kEnglish, false);
        InitSharedRows(dialog);
        const double hi[3] = {g.boxMax.x, g.boxMax.y, g.boxMax.z};
        const double lo[3] = {g.boxMin.x, g.boxMin.y, g.boxMin.z};
        for (int a = 0; a < 3; ++a) {
            // The three edit ids of each corner must be consecutive in the order X, Y, Z, both
            // here and where OK reads them.
            SetDlgItemDouble(dialog, kTwoPointsMaxEdit + a, kEditFormat, hi[a]);
            SetDlgItemDouble(dialog, kTwoPointsMinEdit + a, kEditFormat, lo[a]);
        }
        return 1;
    }
    if (message != Message::command) return 0;
    const int id = LowWord(wparam);
    if (id != kDialogOk) return SharedCommand(dialog, id);
    auto field = [dialog](int id) { return GetDlgItemDouble(dialog, id); };
    const Vec3 lo{field(kTwoPointsMinEdit), field(kTwoPointsMinEdit + 1),
                  field(kTwoPointsMinEdit + 2)};
    const Vec3 hi{field(kTwoPointsMaxEdit), field(kTwoPointsMaxEdit + 1),
                  field(kTwoPointsMaxEdit + 2)};
    double pitch = 0.0;
    // The box is checked first, so only one warning appears at a time. Returning 1 without ending
    // the dialog keeps it open for correction, with nothing stored.
    if (!CheckStockBox(lo, hi) || !ReadPitchField(dialog, &pitch)) return 1;
    // This dialog writes the box straight into the grid, unlike the origin dialog, which stores
    // its values in the settings only.
    gWorkpieceGrid.boxMin = lo;
    gWorkpieceGrid.boxMax = hi;
    gIniSettings.workPitch = pitch;
    gIniSettings.newControlPoint = gDefineCopy.newControlPoint;
    EndDialogRecord(dialog, 1);
    return 1;
}

intptr_t DefineWorkByOriginProc(WindowHandle dialog, Message message, uintptr_t wparam,
                                intptr_t lparam) {
    (void)lparam;
    IniSettings& ini = gIniSettings;
    if (message == kDialogInit) {
        static constexpr DialogText kEnglish[] = {
            {1353, "X Position and Width"},
            {1354, "Left"},
            {1355, "Center"},
            {1356, "Right"},
            {1357, "Width:"},
            {1359, "Left Margin:"},
            {1361, "Right Margin:"},
            {1363, "Y Position and Width"},
            {1364, "Front"},
            {1365, "Center"},
            {1366, "Back"},
            {1367, "Width:"},
            {1369, "Front Margin:"},
            {1371, "Back Margin:"},
            {1373, "Z Position and Height"},
            {1374, "Bottom"},
            {1375, "Center"},
            {1376, "Top"},
            {1377, "Height:"},
            {1379, "Bottom Margin:"},
            {1381, "Top Margin:"},
        };
        InitDialogTexts(dialog, "Define Work by Origin Point", kEnglish, false);
        InitSharedRows(dialog);
        for (int a = 0; a < 3; ++a) {
            const OriginAxisIds& ids = kOriginAxisIds[a];
            gDefineCopy.sides[a] = ini.initialSize2Side[a];
            const int side = gDefineCopy.sides[a];
            // Sides run from -1 to 1 and the button array from 0 to 2, hence side + 1: side -1
            // checks sides[0]. Any other stored value checks no button and is written back
            // unchanged on OK unless the user picks a side.
            if (side >= -1 && side <= 1)
                CheckRadioButtonRange(dialog, ids.sides[0], ids.sides[2], ids.sides[side + 1]);
            SetDlgItemDouble(dialog, ids.size, kEditFormat, ini.initialSize2[a][0]);
            SetDlgItemDouble(dialog, ids.first, kEditFormat, ini.initialSize2[a][1]);
            SetDlgItemDouble(dialog, ids.second, kEditFormat, ini.initialSize2[a][2]);
        }
        return 1;
    }
    if (message != Message::command) return 0;
    const int id = LowWord(wparam);
    // The nine side buttons are looked up before the shared commands; a match changes only the
    // copy, with s - 1 undoing the shift used on init.
    for (int a = 0; a < 3; ++a) {
        const OriginAxisIds& ids = kOriginAxisIds[a];
        for (int s = 0; s < 3; ++s) {
            if (ids.sides[s] != id) continue;
            gDefineCopy.sides[a] = s - 1;
            CheckRadioButtonRange(dialog, ids.sides[0], ids.sides[2], id);
            return 1;
        }
    }
    if (id != kDialogOk) return SharedCommand(dialog, id);
    double pitch = 0.0;
    // The pitch is read and checked before the loop stores anything, so a refused pitch leaves all
    // three axes' settings untouched.
    if (!ReadPitchField(dialog, &pitch)) return 1;
    for (int a = 0; a < 3; ++a) {
        const OriginAxisIds& ids = kOriginAxisIds[a];
        ini.initialSize2Side[a] = gDefineCopy.sides[a];
        // Each axis row holds the size, then the first and second margin, in the same order in
        // which init reads them.
        ini.initialSize2[a][0] = GetDlgItemDouble(dialog, ids.size);
        ini.initialSize2[a][1] = GetDlgItemDouble(dialog, ids.first);
        ini.initialSize2[a][2] = GetDlgItemDouble(dialog, ids.second);
    }
    ini.workPitch = pitch;
    ini.newControlPoint = gDefineCopy.newControlPoint;
    EndDialogRecord(dialog, 1);
    return 1;
}

intptr_t PitchSettingProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam) {
    (void)lparam;
    if (message == kDialogInit) {
        InitPitchDialog(dialog);
        return 1;
    }
    if (message != Message::command) return 0;
    const int id = LowWord(wparam);
    const int code = HighWord(wparam);
    switch (id) {
    case kPitchAutoWorkBox:
        gPitchCopy.autoWork = 1 - gPitchCopy.autoWork;
        CheckDialogButton(dialog, id, gPitchCopy.autoWork);
        ApplyPitchRules(dialog);
        return 1;
    case kPitchAutoMoveBox:
        gPitchCopy.autoMove = 1 - gPitchCopy.autoMove;
        CheckDialogButton(dialog, id, gPitchCopy.autoMove);
        SetDialogItemText(dialog, kPitchMoveMark, "");
        ApplyPitchRules(dialog);
        // Switching the box on replaces the moving pitch with the product at once; switching it
        // off leaves the last number in the field as a start for editing.
        if (gPitchCopy.autoMove) ShowMoveProduct(dialog);
        return 1;
    case kPitchWorkEdit:
    case kPitchRatioEdit:
        // Only a change of text recomputes the product, and only in automatic mode. The product
        // goes to the moving-pitch field, which is not handled here, so the update does not
        // trigger itself.
        if (code == kNotifyEditChanged && gPitchCopy.autoMove) ShowMoveProduct(dialog);
        return 1;
    case kDialogOk:
        ConfirmPitchDialog(dialog);
        return 1;
    case kDialogCancel:
        EndDialogRecord(dialog, 0);
        return 1;
    default:
        return 0;
    }
}

intptr_t ControlPointProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam) {
    (void)lparam;
    // A reference to the global copy that EditControlPoint filled beforehand, so this procedure
    // must be run through that function.
    Vec3& p = gControlPointWorkingCopy;
    if (message == kDialogInit) {
        ApplyDialogTheme(dialog);
        if (English()) SetWindowTitle(dialog, "Control Point");
        MakeDialogTopmost(dialog);
        const auto& letters = gControllerSettings.axisAssignment.axisLetter;
        const double values[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a) {
            // The labels take their letters from the controller's axis assignment, so they may
            // differ from X, Y and Z, while the values keep the x, y, z order.
            SetDialogItemText(dialog, kControlPointLabel + a,
                              std::string(1, letters[size_t(a)]) + " :");
            SetDlgItemDouble(dialog, kControlPointEdit + a, "%9.3f", values[a]);
        }
        return 1;
    }
    if (message != Message::command) return 0;
    return EndOnButton(dialog, LowWord(wparam), [&] {
        // Replaces the whole working copy from the three consecutive edit fields; the caller's
        // point follows only when EditControlPoint gets result 1.
        p = Vec3{GetDlgItemDouble(dialog, kControlPointEdit),
                 GetDlgItemDouble(dialog, kControlPointEdit + 1),
                 GetDlgItemDouble(dialog, kControlPointEdit + 2)};
    });
}
