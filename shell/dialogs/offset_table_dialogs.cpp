// Dialogs 234 and 263. A page is filled from the working copy when the
// dialog opens and when another page is chosen, and read into it on every
// tab notification and on OK; a repaint never refills it, so that a value
// typed but not yet read is not lost.
#include "shell/dialogs/offset_table_dialogs.h"

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "display/status_panes.h"
#include "resources/more_dialog_templates.h"
#include "settings/controller_settings.h"
#include "shell/dialogs/dialog_conventions.h"
#include "shell/dialogs/dialog_fields.h"
#include "shell/system_info.h"
#include "workpiece/shell_services.h"

// Edits the D or H offset table and the workpiece coordinate table page by page. Opening a dialog
// copies the live controller values to the heap; tab changes move values between the fields and
// that copy, and OK stores it in the live settings. If the write-back box is set and a value
// differs, the controller file is to be updated too. The copy exists only while its dialog is
// open, and the message procedures answer 0 when it is missing. Both dialogs share one write-back
// flag, which outlives them.
OffsetTableState gOffsetTableState;

namespace {

constexpr int kOffsetTabs = 50; // 20 numbers each; the last ends at 999
constexpr int kWorkTabs = 20;   // 10 systems each
// Offset numbers index the arrays directly and start at 1, so element 0 is not shown.
constexpr int kLastOffsetNumber = kOffsetMemorySize - 1;

// A format with a single conversion ignores b. The text is cut at 31 characters.
std::string Format(const char* format, int a, int b = 0) {
    char text[32];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

void OnWriteBackBox(WindowHandle dialog) {
    // Takes effect at once and is not part of a working copy, so Cancel does not undo it.
    gOffsetTableState.writeBackFlag = 1 - gOffsetTableState.writeBackFlag;
    CheckDialogButton(dialog, kWriteBackBox, gOffsetTableState.writeBackFlag);
}

// ---- Dialog 234 ----

struct OffsetWorkingCopy {
    // The tables are held whole, so values typed on a page the user has left are kept until OK or
    // Cancel.
    std::array<float, kOffsetMemorySize> geometry{};
    std::array<float, kOffsetMemorySize> wear{};
    int tab = 0;
};

// InitOffsetTable makes it and EndOffsetTable frees it. The page functions dereference it without
// a test, so they may run only in between.
std::unique_ptr<OffsetWorkingCopy> gOffsetCopy;

// Gives a reference into the live settings, so a write through it changes them directly. Kind 0
// means D, any other value H.
std::array<float, kOffsetMemorySize>& LiveGeometry() {
    OffsetMemory& m = gControllerSettings.offsetMemory;
    return gOffsetTableState.kind == 0 ? m.dGeometry : m.hGeometry;
}

std::array<float, kOffsetMemorySize>& LiveWear() {
    OffsetMemory& m = gControllerSettings.offsetMemory;
    return gOffsetTableState.kind == 0 ? m.dWear : m.hWear;
}

// Without separate wear values the wear fields are greyed, and OK neither compares nor stores
// them.
bool HasWear() {
    return gControllerSettings.offsetMemoryType > 1;
}

void FillOffsetPage(WindowHandle dialog) {
    const OffsetWorkingCopy& w = *gOffsetCopy;
    for (int r = 1; r <= kOffsetRows; ++r) {
        // Tab 2, row 5 is number 20 * 2 + 5 = 45, labelled D45 or H45.
        const int n = kOffsetRows * w.tab + r;
        const int label = kOffsetRowLabelBase + r, geometry = kOffsetGeometryBase + r,
                  wear = kOffsetWearBase + r;
        // Reached on the last page: tab 49, row 20 would be number 1000, past the end of the
        // arrays.
        if (n > kLastOffsetNumber) {
            for (int id : {label, geometry, wear}) {
                SetDialogItemText(dialog, id, "");
                EnableDialogItem(dialog, id, 0);
            }
            continue;
        }
        // The last page may have disabled this row, so a fill has to enable it again.
        EnableDialogItem(dialog, label, 1);
        EnableDialogItem(dialog, geometry, 1);
        SetDialogItemText(dialog, label,
                          Format(gOffsetTableState.kind == 0 ? "D%02d" : "H%02d", n));
        SetDlgItemDouble(dialog, geometry, "%9.3f", w.geometry[size_t(n)]);
        if (HasWear()) SetDlgItemDouble(dialog, wear, "%9.3f", w.wear[size_t(n)]);
        EnableDialogItem(dialog, wear, HasWear() ? 1 : 0);
    }
}

void ReadOffsetPage(WindowHandle dialog) {
    OffsetWorkingCopy& w = *gOffsetCopy;
    for (int r = 1; r <= kOffsetRows; ++r) {
        // w.tab must still name the page on screen, or the values would be stored under other
        // numbers.
        const int n = kOffsetRows * w.tab + r;
        if (n > kLastOffsetNumber) continue;
        w.geometry[size_t(n)] = float(GetDlgItemDouble(dialog, kOffsetGeometryBase + r));
        if (HasWear()) w.wear[size_t(n)] = float(GetDlgItemDouble(dialog, kOffsetWearBase + r));
    }
}

void InitOffsetTable(WindowHandle dialog) {
    ApplyDialogTheme(dialog);
    const bool english = gRunState.englishMode != 0;
    const int kind = gOffsetTableState.kind;
    // Outside English mode the texts of the dialog template stay.
    if (english) {
        for (int id : {kOffsetGeometryHeadLeft, kOffsetGeometryHeadRight})
            SetDialogItemText(dialog, id, "Offset");
        for (int id : {kOffsetWearHeadLeft, kOffsetWearHeadRight})
            SetDialogItemText(dialog, id, "Wear");
        SetDialogItemText(dialog, kWriteBackBox, "Modify CTL-File");
    }
    MakeDialogTopmost(dialog);
    gOffsetCopy = std::make_unique<OffsetWorkingCopy>();
    gOffsetCopy->geometry = LiveGeometry();
    gOffsetCopy->wear = LiveWear();
    if (kind == 0)
        SetWindowTitle(dialog, english ? "Setting of D-CODE" : "工具径補正値(D-CODE)設定");
    else
        SetWindowTitle(dialog, english ? "Setting of H-CODE" : "工具長補正値(H-CODE)設定");
    ClearDialogListItems(dialog, kOffsetTabControl);
    // Tabs are named by their first number: 01, 21, 41, 61, 81, then 101 and on to 981.
    for (int i = 0; i < kOffsetTabs; ++i)
        AddDialogListItem(dialog, kOffsetTabControl, Format(i < 5 ? "%02d" : "%d", 20 * i + 1));
    SetDialogListSelection(dialog, kOffsetTabControl, 0);
    CheckDialogButton(dialog, kWriteBackBox, gOffsetTableState.writeBackFlag);
    FillOffsetPage(dialog);
}

void EndOffsetTable(WindowHandle dialog, int result) {
    // From here on OffsetTableProc answers 0 to messages that still arrive while the dialog
    // closes.
    gOffsetCopy.reset();
    EndDialogRecord(dialog, result);
}

void OkOffsetTable(WindowHandle dialog) {
    // The page on screen may hold values typed since the last tab notification.
    ReadOffsetPage(dialog);
    const OffsetWorkingCopy& w = *gOffsetCopy;
    std::array<float, kOffsetMemorySize>& geometry = LiveGeometry();
    std::array<float, kOffsetMemorySize>& wear = LiveWear();
    bool changed = false;
    // The comparison has to come before the store below, which makes both sides equal. With the
    // box off it is skipped and changed stays false, so no write-back follows.
    if (gOffsetTableState.writeBackFlag == 1) {
        for (int n = 1; n <= kLastOffsetNumber && !changed; ++n)
            changed = w.geometry[size_t(n)] != geometry[size_t(n)] ||
                      (HasWear() && w.wear[size_t(n)] != wear[size_t(n)]);
    }
    // The write-back call is given the table kind but no values, so the live arrays have to be up
    // to date before it.
    geometry = w.geometry;
    if (HasWear()) wear = w.wear;
    // A failed write-back reports itself; memory holds the new values.
    if (changed) WriteBackToolOffsets(gOffsetTableState.kind);
    // Frees the copy that w refers to, so it comes last.
    EndOffsetTable(dialog, 1);
}

// ---- Dialog 263 ----

struct WorkWorkingCopy {
    // System n is element n; element 0 is neither shown nor stored back.
    std::array<Vec3, kWorkOffsetEntries> rows{};
    int tab = 0;
};

std::unique_ptr<WorkWorkingCopy> gWorkCopy;

// The reference lets callers read and write a component by number. Any axis other than 0 and 1
// means z.
double& Coordinate(Vec3& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// Each row has three fields with consecutive ids for x, y and z. With tab 1 and id base + 7, 7 / 3
// is 2, so the number is 10 + 2 + 1 = 13; callers take 7 % 3 = 1 for the axis, which is y.
int WorkNumber(int id) {
    return kWorkRows * gWorkCopy->tab + (id - kWorkEditBase) / 3 + 1;
}

void FillWorkPage(WindowHandle dialog) {
    const int t = gWorkCopy->tab;
    for (int r = 1; r <= kWorkRows; ++r) {
        const int n = kWorkRows * t + r;
        const int label = kWorkRowLabelBase + r;
        EnableDialogItem(dialog, label, 1);
        // The first six systems are G54 to G59, later ones count from P1. Row 1 of the first page
        // shows 1(G54), row 7 shows 7(P1), and the first row of the next page shows 11(P5).
        if (gControllerSettings.dialect == kDialectFanuc)
            SetDialogItemText(dialog, label,
                              t == 0 && r <= 6 ? Format("%d(G5%d)", r, r + 3)
                                               : Format("%d(P%d)", n, n - 6));
        else
            SetDialogItemText(dialog, label, Format("%d", n));
        for (int axis = 0; axis < 3; ++axis)
            SetDlgItemDouble(dialog, kWorkEditBase + 3 * (r - 1) + axis, "%10.3f",
                             Coordinate(gWorkCopy->rows[size_t(n)], axis));
    }
}

using FieldReader = double (*)(WindowHandle, int);

void ReadWorkPage(WindowHandle dialog, FieldReader read) {
    // WorkNumber works from the copy's tab, so this too must run before the tab is changed.
    for (int id = kWorkEditBase; id < kWorkEditBase + 3 * kWorkRows; ++id)
        Coordinate(gWorkCopy->rows[size_t(WorkNumber(id))], (id - kWorkEditBase) % 3) =
            read(dialog, id);
}

void InitWorkCoordinate(WindowHandle dialog) {
    ApplyDialogTheme(dialog);
    for (int axis = 0; axis < 3; ++axis)
        SetDialogItemText(
            dialog, kWorkAxisHeadBase + axis,
            std::string(1, gControllerSettings.axisAssignment.axisLetter[size_t(axis)]) + " ");
    static constexpr DialogText kEnglish[] = {{kWorkTitleLabel, "Workpiece Coordnate"},
                                              {kWorkNumberHead, "No"},
                                              {kWriteBackBox, "Modify CTL-File"}};
    InitDialogTexts(dialog, "Setting of Workpiece Coordinate", kEnglish, false);
    gWorkCopy = std::make_unique<WorkWorkingCopy>();
    gWorkCopy->rows = gControllerSettings.workOffsetTable.entries;
    ClearDialogListItems(dialog, kOffsetTabControl);
    for (int i = 0; i < kWorkTabs; ++i)
        AddDialogListItem(dialog, kOffsetTabControl, Format("%d", kWorkRows * i + 1));
    SetDialogListSelection(dialog, kOffsetTabControl, 0);
    CheckDialogButton(dialog, kWriteBackBox, gOffsetTableState.writeBackFlag);
    FillWorkPage(dialog);
}

void EndWorkCoordinate(WindowHandle dialog, int result) {
    gWorkCopy.reset();
    EndDialogRecord(dialog, result);
}

void OkWorkCoordinate(WindowHandle dialog) {
    // A field still being edited is evaluated as if it had been left, so
    // that OK never takes 7 from a typed 7-2.
    ReadWorkPage(dialog, GetDlgItemExpression);
    std::array<Vec3, kWorkOffsetEntries>& live = gControllerSettings.workOffsetTable.entries;
    bool changed = false;
    // As with the offsets, differences are looked for before the live table is overwritten. The
    // comparison is exact, and the or keeps a difference found on an earlier axis.
    if (gOffsetTableState.writeBackFlag == 1) {
        for (int n = 1; n < kWorkOffsetEntries && !changed; ++n)
            for (int axis = 0; axis < 3; ++axis)
                changed = changed || Coordinate(gWorkCopy->rows[size_t(n)], axis) !=
                                         Coordinate(live[size_t(n)], axis);
    }
    // Starts at 1, so the live entry 0 keeps its value.
    for (int n = 1; n < kWorkOffsetEntries; ++n)
        live[size_t(n)] = gWorkCopy->rows[size_t(n)];
    if (changed) WriteBackWorkOffsets();
    EndWorkCoordinate(dialog, 1);
}

// The tab control's notifications: the page is read; a new selection is
// then filled.
template <typename Copy>
void OnTabNotify(WindowHandle dialog, const DialogNotification& n, Copy& copy,
                 void (*read)(WindowHandle), void (*fill)(WindowHandle)) {
    // Reading comes first because copy.tab still names the old page. Going from tab 0 to tab 2 in
    // dialog 234 stores the fields as numbers 1 to 20 and then shows 41 to 60; in the other order
    // the old values would overwrite 41 to 60.
    read(dialog);
    if (n.code != kNotifyTabChanged) return;
    copy.tab = GetDialogListSelection(dialog, kOffsetTabControl);
    // A negative selection would give indices before the start of the table, so it counts as the
    // first page.
    if (copy.tab < 0) copy.tab = 0;
    fill(dialog);
}

} // namespace

intptr_t OffsetTableProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam) {
    if (message == kDialogInit) {
        InitOffsetTable(dialog);
        return 1;
    }
    // A message may arrive before the init message or after the copy is freed; the code below
    // dereferences the copy.
    if (!gOffsetCopy) return 0;
    if (message == kDialogNotify) {
        const auto* n = reinterpret_cast<const DialogNotification*>(lparam);
        if (!n || n->id != kOffsetTabControl) return 0;
        OnTabNotify(dialog, *n, *gOffsetCopy, ReadOffsetPage, FillOffsetPage);
        return 0; // the change is never refused
    }
    if (message != Message::command) return 0;
    switch (LowWord(wparam)) {
    case kWriteBackBox:
        OnWriteBackBox(dialog);
        return 1;
    case kDialogOk:
        OkOffsetTable(dialog);
        return 1;
    case kDialogCancel:
        EndOffsetTable(dialog, 0);
        return 1;
    default:
        return 0;
    }
}

intptr_t WorkCoordinateProc(WindowHandle dialog, Message message, uintptr_t wparam,
                            intptr_t lparam) {
    if (message == kDialogInit) {
        InitWorkCoordinate(dialog);
        return 1;
    }
    if (!gWorkCopy) return 0;
    if (message == kDialogNotify) {
        const auto* n = reinterpret_cast<const DialogNotification*>(lparam);
        if (!n || n->id != kOffsetTabControl) return 0;
        // OnTabNotify takes a plain function pointer with one argument. A lambda without captures
        // converts to that and supplies the field reader.
        OnTabNotify(
            dialog, *n, *gWorkCopy, [](WindowHandle d) { ReadWorkPage(d, GetDlgItemExpression); },
            FillWorkPage);
        return 0;
    }
    if (message != Message::command) return 0;
    const int id = LowWord(wparam);
    const int code = HighWord(wparam);
    if (id >= kWorkEditBase && id < kWorkEditBase + 3 * kWorkRows) {
        // The field is evaluated only when it is left, so a half-typed expression is not replaced
        // while the user is typing.
        if (code != kNotifyKillFocus) return 0;
        double& value =
            Coordinate(gWorkCopy->rows[size_t(WorkNumber(id))], (id - kWorkEditBase) % 3);
        // A typed 7-2 is stored as 5 and shown as 5.000, so the user sees the result before
        // pressing OK.
        value = GetDlgItemExpression(dialog, id);
        SetDlgItemDouble(dialog, id, "%10.3f", value);
        return 1;
    }
    switch (id) {
    case kWriteBackBox:
        OnWriteBackBox(dialog);
        return 1;
    case kDialogOk:
        OkWorkCoordinate(dialog);
        return 1;
    case kDialogCancel:
        EndWorkCoordinate(dialog, 0);
        return 1;
    default:
        return 0;
    }
}

int RunOffsetTableDialog(WindowHandle owner, int kind) {
    // Set before the dialog runs, since InitOffsetTable picks the table and the title by it.
    gOffsetTableState.kind = kind;
    return RunDialogTemplateAnswer(kOffsetTableDialogId, owner, OffsetTableProc);
}

int RunWorkCoordinateDialog(WindowHandle owner) {
    return RunDialogTemplateAnswer(kWorkCoordinateDialogId, owner, WorkCoordinateProc);
}
