// The main window's commands by identifier. Commands that are not built yet
// answer kNotActive with the reason noted, so that the batch driver never
// takes them for work done.
#include "shell/command_dispatch.h"
#include "shell/editor_link.h"
#include "shell/simulator_run.h"

#include "shell/command_guard.h"

#include "resources/resource_ids.h"
#include "shell/dialogs/colour_dialog.h"
#include "shell/main_window.h"
#include "shell/nc_selection.h"
#include "shell/print_commands.h"
#include "shell/run_controller.h"
#include "shell/sounds.h"
#include "shell/switch_commands.h"
#include "shell/workpiece_commands.h"
#include "shell/workpiece_definition_commands.h"
#include "shell/workpiece_edit_commands.h"
#include "workpiece/grid_offset.h"
#include "workpiece/workpiece_grid.h"

// Routes each main-window command through a fixed series of gates to one handler and passes the
// handler's answer back to the sender. The run guard comes first, then the check for a workpiece,
// then the edit and switch groups, then the single identifiers and the plug-in ranges. A command
// that did not do its work leaves its reason in gCommandFailure, which is shared with the guard
// and the handlers, so a reason is valid only until the next one is noted or cleared.
CommandFailure gCommandFailure;

namespace {

// Workpiece edit commands without an identifier of their own in the resources.
constexpr int kCmdPrintView = 32815;
constexpr int kCmdSaveImage = 32889;

// The names that the reasons of commands not done give.
struct CommandName {
    int command;
    const char* english;
    const char* japanese;
};

// Searched by AnswerEdit for the subject of its sentences. An edit command without a row here is
// reported as the workpiece-modifier plug-in, so a new one needs its own row. The English text
// opens the sentence and therefore starts with a capital.
constexpr CommandName kCommandNames[] = {
    {kCmdOffsetWork, "The workpiece operation \"offset\"", "被切削材のオフセット"},
    {kCmdPaintAll, "The workpiece operation \"paint\"", "被切削材のペンキの全面塗り"},
    {kCmdRemovePaint, "The workpiece operation \"remove paint\"", "被切削材のペンキをはがす操作"},
    {kCmdXyzCut, "The workpiece operation \"XYZ cut\"", "被切削材のXYZ値カット"},
    {kCmdStripPen, "The workpiece operation \"strip pen colour\"",
     "被切削材のペンの色をはがす操作"},
    {kCmdCuttingVolume, "The removed volume", "除去体積算出"},
    {kCmdRotateMirror, "The workpiece operation \"rotate/mirror\"", "被切削材の回転／ミラー"},
    {kCmdMoveWork, "The workpiece operation \"move\"", "被切削材の移動"},
    {kCmdDesignateReference, "The reference model", "基準形状指定"},
    {kCmdDifferencePaint, "The workpiece operation \"difference paint\"", "被切削材の差分塗り"},
    {kCmdEmphasiseMarks, "The pen and paint emphasis", "ペン/ペンキの強調表示"},
    {kCmdMergeWork, "The workpiece operation \"merge\"", "被切削材のマージ"},
    {kCmdThinWork, "The thinning", "間引き"},
};

// The workpiece operations of the batch, which need a workpiece.
constexpr int kWorkpieceOperations[] = {kCmdOffsetWork, kCmdPaintAll,        kCmdRemovePaint,
                                        kCmdStripPen,   kCmdRotateMirror,    kCmdMoveWork,
                                        kCmdMergeWork,  kCmdDifferencePaint, kCmdSaveWork};

// The base itself is excluded: the batch driver adds the request value to it, so requests 1 to 3
// give base + 1 to base + 3, and 0 means no request. ClassOfCommand tests the same range and has
// to change with this one.
bool IsModifierCommand(int command) {
    return command > kCmdModifierBase && command <= kCmdModifierBase + 3;
}

// Slots count from 1, so the base number alone is no simulator command. The same limits stand in
// ClassOfCommand.
bool IsSimulatorCommand(int command) {
    return command > kCmdSimulatorBase && command <= kCmdSimulatorBase + 3;
}

intptr_t AnswerNotActive(const std::string& english, const std::string& japanese) {
    return NoteCommandFailure(kNotActive, english + " is not active.",
                              japanese + "はまだ使えません。");
}

// The answer of an edit command, with the reason of one not done noted
// unless the command noted its own.
intptr_t AnswerEdit(int command, intptr_t answer) {
    // A reason already present is taken as the command's own and kept, since it is more exact than
    // the general sentence built below. This holds only if the text was empty when the command
    // started; a leftover reason would be reported for the wrong command.
    if (answer == 0 || !gCommandFailure.english.empty()) return answer;
    std::string english = "The workpiece-modifier plug-in", japanese = "被切削材変形プラグイン";
    for (const CommandName& n : kCommandNames)
        if (n.command == command) english = n.english, japanese = n.japanese;
    if (answer == kNotActive) return AnswerNotActive(english, japanese);
    // Whatever other nonzero answer the handler gave becomes kCommandFailed here, so a handler
    // returning 1 without a reason reaches the sender as -2.
    return NoteCommandFailure(kCommandFailed, english + " cannot be done.",
                              japanese + "ができません。");
}

} // namespace

// Handing the answer back lets a caller note the reason and return in one statement. Both texts
// are replaced together, so the languages cannot describe different failures.
intptr_t NoteCommandFailure(intptr_t answer, const std::string& english,
                            const std::string& japanese) {
    gCommandFailure.english = english;
    gCommandFailure.japanese = japanese;
    return answer;
}

void ClearCommandFailure() {
    gCommandFailure = CommandFailure{};
}

// Saving is in the list although it leaves the grid as it is, because without a workpiece there is
// nothing to write.
int CommandNeedsWorkpiece(int command) {
    for (int c : kWorkpieceOperations)
        if (c == command) return 1;
    return IsModifierCommand(command) ? 1 : 0;
}

intptr_t OnMainWindowCommand(WindowHandle window, Message message, uintptr_t wparam,
                             intptr_t lparam) {
    // Only the low word of a WM_COMMAND wparam is the identifier; the high word tells a menu from
    // an accelerator or carries a control's notification code.
    const int command = LowWord(wparam);
    // The run guard, for commands that reach here without the window procedure.
    if (!IsCommandAllowedNow(command)) return RefuseCommandNow(command);
    // An operation on the workpiece without one does nothing.
    if (CommandNeedsWorkpiece(command) && gWorkpieceGrid.surfaceState == 0)
        return NoteCommandFailure(kCommandFailed, "There is no workpiece to work on.",
                                  "被切削材がありません。");
    // Both group tests run before the switch, so an identifier claimed by either group never
    // reaches a case label below, even if one exists for it.
    if (IsWorkpieceEditCommand(command))
        return AnswerEdit(command, OnWorkpieceEditCommand(window, command, lparam));
    if (IsSwitchCommand(command)) return OnSwitchCommand(window, command, lparam);
    switch (command) {
    case kCmdDefineTwoPoints:
        return OnDefineWorkByTwoPoints(window);
    case kCmdDefineByOrigin:
        return OnDefineWorkByOrigin(window);
    // Where several identifiers share a handler, the command is passed along so that the handler
    // can tell them apart.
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
    case kCmdFastSkipMachining:
    case kCmdFastMachineAndShow:
        return OnRunCommand(window, command);
    case kCmdLoadWork:
    case kCmdLoadReversed:
    case kCmdLoadAxisSwing:
        return OnLoadWorkpiece(window, command);
    case kCmdSaveWork:
        // The lparam carries the output kind when the batch driver sends this command.
        return OnSaveWorkpiece(window, lparam);
    case kCmdSound:
        return OnSoundCommand(window);
    case kCmdColourDialog:
        return OnColourCommand(window);
    case kCmdOpenInEditor:
        return OnOpenInEditorCommand(window);
    case kCmdPrintView:
        return OnPrintView(window);
    case kCmdSaveImage:
        return OnSaveViewImage(window);
    default:
        break;
    }
    // Reached only by modifier numbers that IsWorkpieceEditCommand did not claim. Answering
    // kNotActive rather than falling through keeps the batch driver from reading the default
    // procedure's answer as success.
    if (IsModifierCommand(command))
        return AnswerNotActive("The workpiece-modifier plug-in", "被切削材変形プラグイン");
    if (IsSimulatorCommand(command)) return OnSimulatorRunCommand(window, command);
    // The original wparam goes on, not the extracted command, so the high word is not lost.
    return DefaultWindowProc(window, message, wparam, lparam);
}
