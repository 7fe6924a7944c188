// What the plug-in host uses of the main window: its keyboard focus and the
// insertion of the plug-ins' menu items. Declared here, below the shell;
// defined in shell/.
#pragma once

#include <cstdint>

// Gives the window the keyboard focus.
void GiveKeyboardFocus(uintptr_t window);
// Inserts a command item with the text at the position of submenu `submenu`
// (index in the main menu bar) of the menu; enabled 0 inserts it greyed.
void InsertPluginMenuItem(uintptr_t menu, int submenu, int position, int commandId,
                          const char* text, int enabled);
