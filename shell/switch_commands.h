// The main window's small commands: the display and setting switches, the
// check and stop modes, the save and data-keeping levels, the colour mode,
// the comment-tool switch, the choice of the tool, controller and machine
// files, the dialogs that only need a pane or the view redrawn afterwards,
// the command palette and tool panel, help and exit.
#pragma once

#include <cstdint>

#include "geometry/vec3.h"
#include "platform/ui.h"

// The dialogs these commands open, which other parts of the program supply.
// Each answers 1 for OK (its settings written), 0 for Cancel, or kNotActive
// while the dialog does not exist; the command then answers kNotActive and
// changes nothing.
using CommandDialog = int (*)(WindowHandle owner);

struct CommandDialogs {
    CommandDialog pitch; // 139: edits "PITCH(WORK)"
    // 155: edits the working copy of the control point.
    int (*controlPoint)(WindowHandle owner, Vec3& workingCopy);
    // 234: the D-code (kind 0) or H-code (kind 1) table.
    int (*offsetTable)(WindowHandle owner, int kind);
    CommandDialog workCoordinate;    // 263
    CommandDialog discoloration;     // 217: the discoloration levels
    CommandDialog versionInfo;       // 103
    CommandDialog resizeWork;        // 127
    CommandDialog toolParameter;     // 137
    CommandDialog initialCondition;  // 207
    CommandDialog expandRate;        // 162
    CommandDialog optionalBlockSkip; // 236
};

extern CommandDialogs gCommandDialogs;
// Every entry at its stand-in that answers kNotActive.
CommandDialogs DefaultCommandDialogs();

// The tool at ToolPosition over the view with the axis triad, when a
// workpiece exists, "TOOL DISPLAY" is on and drawing is on.
void RedrawToolOverView(WindowHandle window);

// 1 for the commands handled here.
int IsSwitchCommand(int command);
// Runs one of them: 0 done (or nothing to do, or Cancel); kNotActive when a
// dialog or window it needs does not exist; kCommandFailed with the reason
// noted when it could not do its work.
intptr_t OnSwitchCommand(WindowHandle window, int command, intptr_t lparam);

void ResetSwitchCommands();
