// The plug-in host's services of the main window: the keyboard focus and the
// plug-ins' menu items, inserted into the main menu's drop-downs.
#include "plugins/shell_menu_services.h"

#include "platform/ui.h"

void GiveKeyboardFocus(uintptr_t window) {
    SetFocusRecord(WindowHandle(window));
}

void InsertPluginMenuItem(uintptr_t menu, int submenu, int position, int commandId,
                          const char* text, int enabled) {
    const MenuHandle dropDown = GetSubMenuRecord(MenuHandle(menu), submenu);
    if (dropDown == kNoMenu) return;
    MenuItem item;
    item.commandId = commandId;
    item.text = text ? text : "";
    item.flags = enabled ? 0 : kMenuItemGrayed;
    InsertMenuItemRecord(dropDown, position, kMenuByPosition, item);
}
