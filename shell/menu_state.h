// The main menu's marks and greying: the checks and radio marks that follow
// the settings, the commands a workpiece or an NC program makes usable, and
// the items a paused run greys. Each works on the main window's menu.
#pragma once

#include "platform/ui.h"

// The checks and radio marks from the settings; PauseCheckSelected from the
// check modes; the data-keeping submenu greyed under an existing grid. 1, or
// 0 for no menu.
int UpdateMenuChecks(MenuHandle menu);
// Enables the commands a workpiece makes usable.
int EnableLoadedCommands();
// Greys the items that would change the workpiece, the settings or the NC
// selection while a run is paused; only while the run guard says a run is
// under way.
int DisableMenusWhileBusy();
// Enables them again (a resume or the end of the run).
int EnableMenusAfterRun();
// Enables or greys one item of the main menu; 1, or 0 when it has no such item.
int SetMenuItemEnabled(int command, int enabled);
