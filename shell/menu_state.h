// The main menu's enabled and checked items. The window model has no menus
// yet, so these answer kNotActive (shell/main_window.h) and change nothing.
#pragma once

// Enables the commands a workpiece makes usable.
int EnableLoadedCommands();
// Enables the commands a selected NC program makes usable.
int EnableProgramCommands();
// Greys the items that would change the workpiece, the settings or the NC
// selection while a run is paused.
int DisableMenusWhileBusy();
// Enables them again.
int EnableMenusAfterRun();
// Enables or greys one item.
int SetMenuItemEnabled(int command, int enabled);
