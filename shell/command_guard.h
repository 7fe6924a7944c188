// The one run guard of the main window's commands: every command belongs to
// a class, and a table says for each class whether it may run while the
// program is idle, while a run works (the command came through the message
// pump of the run), while a run is paused, and while other long work (the
// workpiece offset) pumps messages. The grid, the tool tables and the run
// state never change under a run.
#pragma once

#include <cstdint>

enum class CommandClass : int {
    anyTime,    // display switches, windows, help, version, save level, mouse modes
    runSetting, // stop and check modes: they may change between blocks
    runStart,   // the runs: while paused they resume it
    exit,       // 105: a paused run is ended first
    atStop,     // dialogs and commands that only read the grid, the reference
                // model or change settings no run holds
    idleOnly,   // change the grid, the tool tables, the NC program or the run state
    unclaimed,  // no command of the program: the default window procedure
};

enum class GuardState : int { idle, running, paused, pumping };

inline constexpr int kCommandClassCount = 7;
inline constexpr int kGuardStateCount = 4;

CommandClass ClassOfCommand(int command);
// The state the program is in now: a paused run, a working run, an offset
// that pumps messages, or idle.
GuardState CurrentGuardState();
// 1 when a command of the class may run in that state.
int IsCommandClassAllowed(CommandClass commandClass, GuardState state);
// 1 when the command may run now.
int IsCommandAllowedNow(int command);
// The answer of a command that the guard refused, with its reason noted
// (kCommandFailed of shell/command_dispatch.h).
intptr_t RefuseCommandNow(int command);
