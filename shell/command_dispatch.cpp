#include "shell/command_dispatch.h"

#include "resources/resource_ids.h"
#include "shell/main_window.h"
#include "shell/nc_selection.h"
#include "shell/run_controller.h"
#include "shell/workpiece_commands.h"
#include "shell/workpiece_edit_commands.h"
#include "workpiece/grid_offset.h"
#include "workpiece/workpiece_grid.h"

namespace {

// The workpiece operations of the batch, whose commands are not built yet.
constexpr int kWorkpieceOperations[] = {kCmdOffsetWork,   kCmdPaintAll,        kCmdRemovePaint,
                                        kCmdStripPen,     kCmdRotateMirror,    kCmdMoveWork,
                                        kCmdMergeWork,    kCmdDifferencePaint, kCmdSaveWork};

bool IsModifierCommand(int command) {
    return command > kCmdModifierBase && command <= kCmdModifierBase + 3;
}

bool IsSimulatorCommand(int command) {
    return command > kCmdSimulatorBase && command <= kCmdSimulatorBase + 3;
}

} // namespace

int CommandNeedsWorkpiece(int command) {
    for (int c : kWorkpieceOperations)
        if (c == command) return 1;
    return IsModifierCommand(command) ? 1 : 0;
}

intptr_t OnMainWindowCommand(WindowHandle window, Message message, uintptr_t wparam,
                             intptr_t lparam) {
    const int command = LowWord(wparam);
    // An operation on the workpiece without one does nothing.
    if (CommandNeedsWorkpiece(command) && gWorkpieceGrid.surfaceState == 0) return 0;
    // Nothing may change the grid under a workpiece offset that pumps messages.
    if (gOffsetPoolState.busy && !IsCommandAllowedDuringRun(command)) return 0;
    if (IsWorkpieceEditCommand(command)) return OnWorkpieceEditCommand(window, command, lparam);
    switch (command) {
    case kCmdSelectNc:
    case kCmdSelectNcAndWork:
        return OnSelectNcProgram(window, command);
    case kCmdVerifyReport:
        return OnVerifyReport(window, lparam);
    case kCmdRealMachining:
    case kCmdSkipMachining:
    case kCmdMachineAndShow:
    case kCmdToolTipPath:
    case kCmdControlPointPath:
    case kCmdOptimisingRun:
        return OnRunCommand(window, command);
    case kCmdLoadWork:
    case kCmdLoadReversed:
    case kCmdLoadAxisSwing:
        return OnLoadWorkpiece(window, command);
    case kCmdSaveWork:
        return OnSaveWorkpiece(window, lparam);
    // The fast engine, the simulator plug-ins and the workpiece operations
    // are not built yet.
    case kCmdFastSkipMachining:
    case kCmdFastMachineAndShow:
    case kCmdOffsetWork:
    case kCmdPaintAll:
    case kCmdRemovePaint:
    case kCmdStripPen:
    case kCmdRotateMirror:
    case kCmdMoveWork:
    case kCmdMergeWork:
    case kCmdDifferencePaint:
        return 0;
    default:
        if (IsModifierCommand(command) || IsSimulatorCommand(command)) return 0;
        return DefaultWindowProc(window, message, wparam, lparam);
    }
}
