// UpdateMenuChecks, the greying of a paused run and the enabling of the
// workpiece commands, over the main window's menu in the message model.
#include "shell/menu_state.h"

#include <iterator>

#include "engine/plugin_tools.h"
#include "plugins/plugin_host.h"
#include "resources/resource_ids.h"
#include "settings/ini_settings.h"
#include "workpiece/display_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

// Drop-downs of the bar and the positions in them.
constexpr int kNcMenu = 0;
constexpr int kWorkMenu = 1;
constexpr int kRunMenu = 2;
constexpr int kSettingFileMenu = 3;
constexpr int kOptionsMenu = 5;
constexpr int kDataLevelSubmenu = 5; // in the options menu
// What a paused run greys: positions 0-2 of the NC menu, 0-3 and 7-12 of the
// workpiece menu, and the tool-radius offsets of the run menu.
constexpr int kNcBusyItems = 3;
constexpr int kWorkBusyFirst = 4, kWorkBusySecond = 7, kWorkBusyEnd = 13;
constexpr int kCmdRadiusOffsets = 32841;

constexpr int kCmdRapidCheckOff = 32837, kCmdRapidCheckStop = 32833, kCmdRapidCheckPause = 32897;
constexpr int kHolderItems[] = {32838, 32874, 32880, 32839, 32898};
constexpr int kFluteItems[] = {32845, 32847, 32846, 32899};
constexpr int kChipItems[] = {32875, 32876, 32877, 32900};
constexpr int kSaveLevelBase = 32863; // + SAVE_LEVEL 1-3
constexpr int kDataLevelFirst = 32867, kDataLevelLast = 32870;

// The commands a workpiece makes usable, whatever the settings.
constexpr int kLoadedCommands[] = {32786, 32895, 32826, 32827, 32788, 32817,
                                   32896, 32789, 32790, 32894, 32851};
constexpr int kImageCommands[] = {32815, 32889};

MenuHandle MainMenu() {
    return MenuHandle(gMainWindowHandles.mainMenu);
}

void Check(MenuHandle menu, int command, bool on) {
    CheckMenuItemRecord(menu, command, kMenuByCommand | (on ? kMenuItemChecked : 0));
}

void Enable(MenuHandle menu, int item, uint32_t by, bool on) {
    EnableMenuItemRecord(menu, item, by | (on ? 0 : kMenuItemGrayed));
}

// The one of a group that the mode picks, the others cleared; a mode past
// the group's end picks the last.
template <size_t N> void CheckOneOf(MenuHandle menu, const int (&items)[N], int mode) {
    for (int id : items)
        Check(menu, id, false);
    const int index = mode < 0 ? int(N) - 1 : mode < int(N) ? mode : int(N) - 1;
    Check(menu, items[index], true);
}

// Greys or enables the positions a paused run takes away.
int SetBusyItems(bool grey) {
    const MenuHandle menu = MainMenu();
    if (!IsMenuRecord(menu)) return 0;
    const MenuHandle nc = GetSubMenuRecord(menu, kNcMenu);
    const MenuHandle work = GetSubMenuRecord(menu, kWorkMenu);
    for (int p = 0; p < kNcBusyItems; ++p)
        Enable(nc, p, kMenuByPosition, !grey);
    for (int p = 0; p < kWorkBusyFirst; ++p)
        Enable(work, p, kMenuByPosition, !grey);
    const int modifiers = gPluginTables.modifierCount;
    for (int p = kWorkBusySecond; p < kWorkBusyEnd + modifiers; ++p)
        Enable(work, p, kMenuByPosition, !grey);
    // Simulator items inserted before it move the offsets item down: it is
    // found by its id.
    Enable(GetSubMenuRecord(menu, kRunMenu), kCmdRadiusOffsets, kMenuByCommand, !grey);
    Enable(menu, kSettingFileMenu, kMenuByPosition, !grey);
    DrawMenuBarRecord(WindowHandle(gMainWindowHandles.mainWindow));
    return 1;
}

} // namespace

int UpdateMenuChecks(MenuHandle menu) {
    if (!IsMenuRecord(menu)) return 0;
    const IniSettings& ini = gIniSettings;
    const RunState& run = gRunState;
    Check(menu, kCmdSound, ini.sound != 0);
    Check(menu, kCmdPathWhileCutting, ini.pathStart != 0);
    Check(menu, kCmdPathInResult, ini.pathResult != 0);
    Check(menu, kCmdPathPoints, ini.constructionPoint != 0);
    Check(menu, kCmdBoundaryBox, ini.boundaryBox != 0);
    for (int id = kCmdStopModeFirst; id <= kCmdStopModeLast; ++id)
        Check(menu, id, id == kCmdStopModeFirst + run.stopMode);
    // A rapid-check mode outside 0-2 leaves its three marks as they were.
    if (run.rapidCheckMode >= 0 && run.rapidCheckMode <= 2) {
        Check(menu, kCmdRapidCheckOff, run.rapidCheckMode == 0);
        Check(menu, kCmdRapidCheckStop, run.rapidCheckMode == 1);
        Check(menu, kCmdRapidCheckPause, run.rapidCheckMode == 2);
    }
    CheckOneOf(menu, kHolderItems, run.holderCheckMode);
    CheckOneOf(menu, kFluteItems, run.fluteLengthCheckMode);
    CheckOneOf(menu, kChipItems, run.chipCheckMode);
    gIniSettings.pauseCheckActive =
        (run.rapidCheckMode == 2 || run.holderCheckMode == 4 || run.fluteLengthCheckMode == 3 ||
         run.chipCheckMode == 3 || run.spindleCheckMode == 2)
            ? 1
            : 0;
    Check(menu, kCmdOptimizeDrawing, ini.optimizeDrawingState == 2);
    Check(menu, kCmdMeshMode, ini.meshMode != 0);
    // The colour mode, which the mesh display has no use for.
    Check(menu, kCmdColourByPen, gColourMode == 0);
    Check(menu, kCmdColourByDirection, gColourMode != 0);
    Enable(menu, kCmdColourByPen, kMenuByCommand, ini.meshMode == 0);
    Enable(menu, kCmdColourByDirection, kMenuByCommand, ini.meshMode == 0);
    if (gPluginTables.commentTool.library != nullptr)
        Check(MainMenu(), kCommentToolMenuId, gCommentToolEnabled != 1);
    Check(menu, kCmdAxisMarkers, ini.basicAxis != 0);
    Check(menu, kCmdShowPalette, ini.viewP != 0);
    Check(menu, kCmdToolDisplay, ini.toolDisplay != 0);
    Check(menu, kCmdShowToolPanel, ini.viewT != 0);
    Check(menu, kCmdProgressBar, ini.progressBar != 0);
    for (int level = 1; level <= 3; ++level)
        Check(menu, kSaveLevelBase + level, level == ini.saveLevel);
    const WorkpieceGrid& grid = gWorkpieceGrid;
    const int keeping = grid.keepUndo ? (grid.keepLineNumbers ? 32867 : 32868)
                                      : (grid.keepLineNumbers ? 32869 : 32870);
    for (int id = kDataLevelFirst; id <= kDataLevelLast; ++id)
        Check(menu, id, id == keeping);
    // The level cannot change under an existing grid; never enabled here.
    if (grid.surfaceState > 0)
        Enable(GetSubMenuRecord(menu, kOptionsMenu), kDataLevelSubmenu, kMenuByPosition, false);
    Check(menu, kCmdDifferenceTemporary, ini.differenceMode == 0);
    Check(menu, kCmdDifferenceAlways, ini.differenceMode != 0);
    return 1;
}

int EnableLoadedCommands() {
    const MenuHandle menu = MainMenu();
    if (!IsMenuRecord(menu)) return 0;
    for (int id : kLoadedCommands)
        Enable(menu, id, kMenuByCommand, true);
    for (int s = 0; s < kPluginSlots; ++s)
        if (gPluginTables.modifier[s].library != nullptr)
            Enable(menu, kModifierMenuIdBase + s, kMenuByCommand, true);
    Enable(menu, kCmdStripPen, kMenuByCommand, gColourMode == 0);
    Enable(menu, kCmdCuttingVolume, kMenuByCommand, gWorkpieceGrid.keepUndo != 0);
    if (!gReferenceModelPath.empty()) Enable(menu, kCmdDifferencePaint, kMenuByCommand, true);
    for (int id : kImageCommands)
        Enable(menu, id, kMenuByCommand, true);
    return 1;
}

int DisableMenusWhileBusy() {
    if (!IsRunInProgress()) return 0;
    return SetBusyItems(true);
}

int EnableMenusAfterRun() {
    return SetBusyItems(false);
}

int SetMenuItemEnabled(int command, int enabled) {
    const int previous =
        EnableMenuItemRecord(MainMenu(), command, kMenuByCommand | (enabled ? 0 : kMenuItemGrayed));
    return previous < 0 ? 0 : 1;
}
