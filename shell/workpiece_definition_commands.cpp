// Commands 32787 and 32901.
#include "shell/workpiece_definition_commands.h"

#include "display/status_panes.h"
#include "display/view_frame.h"
#include "nc/nc_handover.h"
#include "nc/nc_records.h"
#include "platform/ini_profile.h"
#include "platform/message_box.h"
#include "platform/sound.h"
#include "resources/workpiece_dialog_templates.h"
#include "settings/controller_settings.h"
#include "settings/engine_services.h"
#include "settings/ini_settings.h"
#include "shell/command_dispatch.h"
#include "shell/dialogs/workpiece_definition_dialogs.h"
#include "shell/grid_pitch.h"
#include "shell/main_window.h"
#include "shell/menu_state.h"
#include "shell/workpiece_edit_commands.h"
#include "workpiece/display_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/stroke_path.h"
#include "workpiece/workpiece_grid.h"

namespace {

// The work label pane, raised.
void DrawWorkLabelPane(WindowHandle window) {
    if (gRunState.noDisplay) return;
    BeginViewDraw(uintptr_t(window));
    DrawRaisedPane(kWorkLabelPane, gRunState.englishMode ? "\tWork\t" : "\t被切削材\t");
    EndViewDraw(uintptr_t(window));
}

// What a definition changes before its grid exists, kept so that a refused
// grid leaves the old workpiece as it was.
struct KeptSizes {
    // Only the box and the three pitches are kept. Tool, strokes and control point change only
    // once the grid exists, so they need no copy.
    Vec3 boxMin, boxMax;
    double pitch, workPitch, movePitch;
};

KeptSizes KeepSizes() {
    const WorkpieceGrid& g = gWorkpieceGrid;
    return {g.boxMin, g.boxMax, g.pitch, gIniSettings.workPitch, gIniSettings.movePitch};
}

void RestoreSizes(const KeptSizes& k) {
    WorkpieceGrid& g = gWorkpieceGrid;
    g.boxMin = k.boxMin;
    g.boxMax = k.boxMax;
    g.pitch = k.pitch;
    gIniSettings.workPitch = k.workPitch;
    gIniSettings.movePitch = k.movePitch;
}

// The grid of the box at the grid pitch; 1, or 0 after the memory message
// (the old workpiece stays unless the allocation itself failed).
int MakeStockGrid(WindowHandle window, const Vec3& boxMin, const Vec3& boxMax,
                  const KeptSizes& kept) {
    // This stays off even when the grid is then refused.
    SwitchOffDifferenceDisplay();
    const int defined = DefineStockGrid(boxMin, boxMax, gWorkpieceGrid.pitch);
    if (defined == 1) {
        ActivateTool(ActiveToolNumber(), 0, gWorkpieceGrid.pitch);
        // With the count at zero, the command that writes hand strokes as NC finds none until new
        // ones are drawn.
        gStrokePath.count = 0;
        return 1;
    }
    // The old sizes are put back only while arrays still exist for them to describe; after a
    // failed allocation the sizes of the refused box remain.
    if (gWorkpieceGrid.arraysAllocated) RestoreSizes(kept);
    ShowTopmostMessage("Memory over! Try again!", "Memory over! Try again!", "Work Size",
                       kMessageBoxOk);
    DrawWorkLabelPane(window);
    ClearView();
    return 0;
}

// The control point by "NEW CONTROL POINT", which is written to the INI file.
void PlaceNewControlPoint() {
    // Call this only after MakeStockGrid has succeeded, because topZ and origin must already be
    // those of the new grid.
    const IniSettings& ini = gIniSettings;
    const WorkpieceGrid& g = gWorkpieceGrid;
    const char* word = "BOX-TOP";
    if (ini.newControlPoint == 1) {
        word = "CURRENT";
        // X and Y stay, and Z is only ever raised: with the top at 50, a tool at 30 goes to 50 and
        // one at 80 stays.
        if (gToolPosition.z < g.topZ) gToolPosition.z = g.topZ;
    } else if (ini.newControlPoint == 2) {
        word = "SPECIFY";
        // The specified point is taken as it is, without comparing its Z with the stock top.
        gToolPosition = Vec3{ini.specifiedPoint[0], ini.specifiedPoint[1], ini.specifiedPoint[2]};
    } else {
        gToolPosition = Vec3{g.origin.x, g.origin.y, g.topZ};
    }
    if (!gSettingFilePaths.iniFile.empty())
        WriteProfileText("Define", "NEW CONTROL POINT", word, gSettingFilePaths.iniFile.c_str());
    // The new stock comes from no file, so the path of the earlier workpiece must not stay
    // attached to it.
    gWorkpiecePath.clear();
    gRunState.abortPosition = gToolPosition;
}

void ShowNewWorkpiece(WindowHandle window) {
    if (gRunState.noDisplay) return;
    SetViewAngles();
    CallService(gMainWindowServices.fitViewToStock);
    CallService(gMainWindowServices.projectGrid);
    // The flag has to be set before the window is invalidated and updated, so that this repaint is
    // a full one.
    gViewRedrawFlags.fullRender = 1;
    InvalidateWindowRect(window, nullptr, 1);
    UpdateWindowRecord(window);
    if (gIniSettings.sound) PlaySoundNamed("workset", kSoundAsync);
}

intptr_t Refused() {
    return NoteCommandFailure(kCommandFailed, "The stock does not fit in the memory available.",
                              "被切削材が使えるメモリに収まりません。");
}

} // namespace

intptr_t OnDefineWorkByTwoPoints(WindowHandle window) {
    WorkpieceGrid& g = gWorkpieceGrid;
    // The sizes are copied before the dialog runs because the new corners arrive in the grid's own
    // boxMin and boxMax.
    const KeptSizes kept = KeepSizes();
    intptr_t answer = 0;
    // The dialog refuses a reversed box itself; the box is checked again
    // for a dialog that was answered otherwise.
    if (RunWorkpieceDialog(kDefineTwoPointsDialogId, window, DefineWorkByTwoPointsProc) == 1) {
        if (!CheckStockBox(g.boxMin, g.boxMax)) {
            // A box that fails the check is undone and answered with 0, the same as a cancel; only
            // a refused grid reports failure.
            RestoreSizes(kept);
        } else {
            CallService(gMainWindowServices.setWaitCursor);
            EnableLoadedCommands();
            ChooseGridPitch();
            // MakeStockGrid takes its corners by reference, so copies keep them fixed while the
            // grid's own box may be rewritten.
            const Vec3 boxMin = g.boxMin, boxMax = g.boxMax;
            if (MakeStockGrid(window, boxMin, boxMax, kept)) {
                PlaceNewControlPoint();
                InitWorkOffsets();
                ShowNewWorkpiece(window);
                if (gMainWindowServices.updateMenuChecks)
                    gMainWindowServices.updateMenuChecks(MenuHandle(gMainWindowHandles.mainMenu));
            } else {
                answer = Refused();
            }
        }
    }
    DrawWorkLabelPane(window);
    return answer;
}

intptr_t OnDefineWorkByOrigin(WindowHandle window) {
    if (RunWorkpieceDialog(kDefineByOriginDialogId, window, DefineWorkByOriginProc) != 1) return 0;
    WorkpieceGrid& g = gWorkpieceGrid;
    const IniSettings& ini = gIniSettings;
    const KeptSizes kept = KeepSizes();
    CallService(gMainWindowServices.setWaitCursor);
    EnableLoadedCommands();

    // The pitch for the box with its margins.
    const double(&s)[3][3] = ini.initialSize2;
    // Each row holds the size, the margin on the low side and the margin on the high side: 100, 5
    // and 10 give an extent of 115.
    const double extentX = s[0][0] + s[0][1] + s[0][2];
    const double extentY = s[1][0] + s[1][1] + s[1][2];
    // This box is provisional, standing at the present lower corner; the final corners are worked
    // out below.
    g.boxMax = Vec3{g.boxMin.x + extentX, g.boxMin.y + extentY, g.boxMax.z};
    ChooseGridPitch();

    // The origin by the sides, moved by the work offsets, less the first margins.
    double origin[3] = {g.origin.x, g.origin.y, g.origin.z};
    // For a size of 100 the low face lies at 0 for side -1, at -50 for side 0 (centred) and at
    // -100 for side 1. Another value keeps the grid's present origin on that axis.
    for (int a = 0; a < 3; ++a) {
        const int side = ini.initialSize2Side[a];
        if (side == -1) origin[a] = 0.0;
        if (side == 0) origin[a] = -s[a][0] / 2.0;
        if (side == 1) origin[a] = -s[a][0];
    }
    const auto& offsets = gControllerSettings.workOffsetTable.entries;
    // Entry 0 applies to every definition and the selected entry is added to it: 10 and 200 shift
    // by 210. Index 0 is not added twice, and an index outside the table leaves entry 0 alone.
    Vec3 shift = offsets[0];
    const int entry = gNcModalState.workIndex;
    if (entry > 0 && entry < kWorkOffsetEntries) {
        const Vec3& e = offsets[size_t(entry)];
        shift = Vec3{shift.x + e.x, shift.y + e.y, shift.z + e.z};
    }
    // With size 100, margins 5 and 10, side 0 and a shift of 210, X starts at -50 + 210 - 5 = 155
    // and ends at 155 + 115 = 270.
    const Vec3 boxMin{origin[0] + shift.x - s[0][1], origin[1] + shift.y - s[1][1],
                      origin[2] + shift.z - s[2][1]};
    // The bottom margin lowers the whole block: its height is height + top margin.
    const Vec3 boxMax{boxMin.x + extentX, boxMin.y + extentY, boxMin.z + s[2][0] + s[2][2]};
    if (!CheckStockBox(boxMin, boxMax)) {
        RestoreSizes(kept);
        return 0;
    }
    if (!MakeStockGrid(window, boxMin, boxMax, kept)) return Refused();
    PlaceNewControlPoint();
    ShowNewWorkpiece(window);
    return 0;
}
