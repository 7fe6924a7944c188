// The plug-in host's services of the main window. The menus of the window
// model do not exist yet, so these do nothing for now; the host keeps the
// items it asked for in gPluginTables.menuItems.
#include "plugins/shell_menu_services.h"

void GiveKeyboardFocus(uintptr_t window) {
    (void)window;
}

void InsertPluginMenuItem(uintptr_t menu, int submenu, int position, int commandId,
                          const char* text, int enabled) {
    (void)menu;
    (void)submenu;
    (void)position;
    (void)commandId;
    (void)text;
    (void)enabled;
}
