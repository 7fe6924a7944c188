// The run guard's table and the class of each command.
#include "shell/command_guard.h"

#include <algorithm>
#include <iterator>

#include "resources/resource_ids.h"
#include "shell/command_dispatch.h"
#include "workpiece/grid_offset.h"
#include "workpiece/shell_services.h"

namespace {

// Rows by CommandClass, columns by GuardState: idle, running, paused, pumping.
constexpr int kGuardTable[kCommandClassCount][kGuardStateCount] = {
    {1, 1, 1, 1}, // anyTime
    {1, 1, 1, 1}, // runSetting
    {1, 0, 1, 0}, // runStart: a paused run resumes; nothing starts under other work
    {1, 0, 1, 0}, // exit: a paused run is ended first; the close box stops a working one
    {1, 0, 1, 0}, // atStop
    {1, 0, 0, 0}, // idleOnly
    {1, 1, 1, 1}, // unclaimed
};

// Commands here are let through in all four states, so a handler listed here must cope with being
// called while a run or an offset is at work.
constexpr int kAnyTime[] = {kCmdVersionInfo,
                            kCmdHelp,
                            kCmdShowPalette,
                            kCmdShowToolPanel,
                            kCmdToolDisplay,
                            kCmdAxisMarkers,
                            kCmdProgressBar,
                            kCmdBoundaryBox,
                            kCmdPathWhileCutting,
                            kCmdPathInResult,
                            kCmdPathPoints,
                            kCmdMeshMode,
                            kCmdOptimizeDrawing,
                            kCmdSound,
                            kCmdColourByPen,
                            kCmdColourByDirection,
                            kCmdDifferenceTemporary,
                            kCmdDifferenceAlways,
                            32864,
                            32865,
                            32866,
                            kCmdHandToolExtra};

// The same eight identifiers that OnMainWindowCommand sends to OnRunCommand. A start missing here
// would end up as unclaimed and be let through in the middle of another run.
constexpr int kRunStarts[] = {kCmdRealMachining,     kCmdSkipMachining,     kCmdMachineAndShow,
                              kCmdToolTipPath,       kCmdControlPointPath,  kCmdOptimisingRun,
                              kCmdFastSkipMachining, kCmdFastMachineAndShow};

// Allowed when idle and when paused, refused while a run or an offset is working. The numbers
// 32815 and 32889 are the ones command_dispatch.cpp names kCmdPrintView and kCmdSaveImage.
constexpr int kAtStop[] = {kCmdColourDialog,
                           32819,
                           kCmdResizeWork,
                           kCmdToolParameter,
                           kCmdInitialCondition,
                           32812,
                           32842,
                           32884,
                           32852,
                           kCmdSaveWork,
                           32815,
                           32889,
                           kCmdCuttingVolume,
                           32793,
                           32813,
                           kCmdDesignateReference};

// Refused even during a pause. A paused run can resume, and loading another workpiece, selecting
// another NC program or reshaping the grid in between would change what it goes on with.
constexpr int kIdleOnly[] = {kCmdPitch,
                             kCmdControlPoint,
                             kCmdSelectNc,
                             kCmdSelectNcAndWork,
                             kCmdVerifyReport,
                             32781,
                             32782,
                             32783,
                             kCmdLoadWork,
                             kCmdLoadReversed,
                             32787,
                             32901,
                             kCmdOffsetWork,
                             kCmdPaintAll,
                             kCmdRemovePaint,
                             kCmdXyzCut,
                             kCmdStripPen,
                             kCmdRotateMirror,
                             kCmdMoveWork,
                             kCmdLoadAxisSwing,
                             kCmdDifferencePaint,
                             kCmdEmphasiseMarks,
                             kCmdMergeWork,
                             kCmdThinWork,
                             32841,
                             32867,
                             32868,
                             32869,
                             32870,
                             32931};

// The array length is deduced from the argument, so a list can grow without a count to maintain.
// The search is linear and needs no sorted order.
template <size_t N> bool In(const int (&list)[N], int command) {
    return std::find(std::begin(list), std::end(list), command) != std::end(list);
}

} // namespace

// The first match decides, so an identifier that stood in two lists would take the class tested
// earlier. Moving a command to another class means removing it from its old list too.
CommandClass ClassOfCommand(int command) {
    if (In(kAnyTime, command)) return CommandClass::anyTime;
    // Both ends belong to this range, unlike the simulator and modifier ranges below, which leave
    // out their base.
    if (command >= kCmdHandToolFirst && command <= kCmdHandToolLast) return CommandClass::anyTime;
    if (command >= kCmdStopModeFirst && command <= kCmdStopModeLast)
        return CommandClass::runSetting;
    if (In(kCheckModeCommands, command)) return CommandClass::runSetting;
    if (In(kRunStarts, command)) return CommandClass::runStart;
    if (command > kCmdSimulatorBase && command <= kCmdSimulatorBase + 3)
        return CommandClass::runStart;
    if (command == kCmdExit) return CommandClass::exit;
    if (In(kAtStop, command)) return CommandClass::atStop;
    if (In(kIdleOnly, command)) return CommandClass::idleOnly;
    if (command > kCmdModifierBase && command <= kCmdModifierBase + 3)
        return CommandClass::idleOnly;
    // The row for this class is all ones, so an identifier nobody listed is allowed in every
    // state. A new command that must wait for a run has to be added to one of the lists above.
    return CommandClass::unclaimed;
}

GuardState CurrentGuardState() {
    // Tested before the running state, so that a run both paused and still in progress counts as
    // paused. Otherwise the run-start commands that resume it would be refused.
    if (gRunState.runPaused) return GuardState::paused;
    if (IsRunInProgress()) return GuardState::running;
    // Comes last, so a busy offset is reported only when no run is paused or in progress.
    if (gOffsetPoolState.busy) return GuardState::pumping;
    return GuardState::idle;
}

int IsCommandClassAllowed(CommandClass commandClass, GuardState state) {
    // The enumerator values serve as indexes, so their order must match the rows and columns of
    // the table. Saving, for instance, is atStop, whose row 1, 0, 1, 0 gives 0 while running and 1
    // while paused.
    return kGuardTable[int(commandClass)][int(state)];
}

// The state is read afresh on each call; an answer of 1 holds only until a run or an offset
// starts.
int IsCommandAllowedNow(int command) {
    return IsCommandClassAllowed(ClassOfCommand(command), CurrentGuardState());
}

intptr_t RefuseCommandNow(int command) {
    (void)command;
    // The state is read again here instead of being handed over from the check, so the reason
    // matches the refusal only when this follows the check directly.
    switch (CurrentGuardState()) {
    case GuardState::paused:
        return NoteCommandFailure(kCommandFailed, "The command waits for the paused run to end.",
                                  "一時停止中の加工が終わるまで使えません。");
    case GuardState::running:
        return NoteCommandFailure(kCommandFailed, "A run is working.", "加工中です。");
    case GuardState::pumping:
        return NoteCommandFailure(kCommandFailed, "A workpiece offset is working.",
                                  "被切削材のオフセット中です。");
    // The idle column is 1 for each class, so a refusal does not start from this state. Should the
    // work have ended since the check, the command still answers kCommandFailed, but no reason is
    // noted.
    case GuardState::idle:
        break;
    }
    return kCommandFailed;
}
