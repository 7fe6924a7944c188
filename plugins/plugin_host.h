// The plug-in host: PluginTables holds, per plug-in kind and slot, the loaded
// library and its entry points (null when the library does not export one),
// with the texts the plug-ins filled. LoadPlugins at start-up, InitPlugins
// when the main window exists, FreePlugins when it is destroyed,
// UnloadPlugins after the message loop. Window thread only.
//
// Callers test an entry point for null before they call it; a slot whose
// library was released keeps its place with every pointer null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/plugin_interface.h"

inline constexpr int kPluginSlots = 3;        // slots of each slotted kind
inline constexpr int kPluginNamesPerKind = 4; // library names tried per slotted kind
// Menu items of the plug-ins: submenus of the main menu, positions, ids.
inline constexpr int kModifierSubmenu = 1;
inline constexpr int kModifierMenuPosition = 13;
inline constexpr int kModifierMenuIdBase = 32911;
inline constexpr int kSimulatorSubmenu = 2;
inline constexpr int kSimulatorMenuPosition = 6;
inline constexpr int kSimulatorMenuIdBase = 32941;
inline constexpr int kCommentToolSubmenu = 3;
inline constexpr int kCommentToolMenuPosition = 0;
inline constexpr int kCommentToolMenuId = 32931;

// PluginPathColours of one reader slot.
struct PluginPathColours {
    int32_t count = 0; // 0..10
    VlColour colours[kVlPathColours] = {};
    int32_t lastIndex = 0; // colour index of the last path element
};

// Each slot record: the library handle, the entry points named as exported,
// and the texts: `suffix` is the slot's PluginSuffix (at most 9 bytes),
// `name` its PluginName (at most 49 bytes).
struct ReaderPlugin {
    void* library = nullptr;
    VLREADSUFFIX_FN* VLREADSUFFIX = nullptr;
    VLREADINIT_FN* VLREADINIT = nullptr;
    VLREADKIND_FN* VLREADKIND = nullptr;
    VLREADPATHCOLOR_FN* VLREADPATHCOLOR = nullptr;
    VLREADTOTALBLOCK_FN* VLREADTOTALBLOCK = nullptr;
    VLREADOPEN_FN* VLREADOPEN = nullptr;
    VLREADTOOL_FN* VLREADTOOL = nullptr;
    VLREADTOOLLEN_FN* VLREADTOOLLEN = nullptr;
    VLREADARBOR_FN* VLREADARBOR = nullptr;
    VLREADSTARTPOINT_FN* VLREADSTARTPOINT = nullptr;
    VLREADPATH_FN* VLREADPATH = nullptr;
    VLREADCLOSE_FN* VLREADCLOSE = nullptr;
    VLREADFREE_FN* VLREADFREE = nullptr;
    std::string suffix;
    std::string name;
    PluginPathColours pathColours;
};

struct SimulatorPlugin {
    void* library = nullptr;
    VLSIMMENUITEM_FN* VLSIMMENUITEM = nullptr;
    VLSIMINIT_FN* VLSIMINIT = nullptr;
    VLSIMPARAMETER_FN* VLSIMPARAMETER = nullptr;
    VLSIMPATHTYPE_FN* VLSIMPATHTYPE = nullptr;
    VLSIMGETWORK_FN* VLSIMGETWORK = nullptr;
    VLSIMSTART_FN* VLSIMSTART = nullptr;
    VLSIMGETTOOL_FN* VLSIMGETTOOL = nullptr;
    VLSIMGETTOOLLEN_FN* VLSIMGETTOOLLEN = nullptr;
    VLSIMGETARBOR_FN* VLSIMGETARBOR = nullptr;
    VLSIMCUTWORK_FN* VLSIMCUTWORK = nullptr;
    VLSIMEND_FN* VLSIMEND = nullptr;
    VLSIMFREE_FN* VLSIMFREE = nullptr;
    std::string name; // menu text, with the key text of slots 0 and 1
};

struct LoaderPlugin {
    void* library = nullptr;
    VLLOADSUFFIX_FN* VLLOADSUFFIX = nullptr;
    VLLOADINIT_FN* VLLOADINIT = nullptr;
    VLLOADKIND_FN* VLLOADKIND = nullptr;
    VLLOADPARAMETER_FN* VLLOADPARAMETER = nullptr;
    VLLOADSTARTPOINT_FN* VLLOADSTARTPOINT = nullptr;
    VLLOADGETWORKSIZE_FN* VLLOADGETWORKSIZE = nullptr;
    VLLOADLOADWORK_FN* VLLOADLOADWORK = nullptr;
    VLLOADFREE_FN* VLLOADFREE = nullptr;
    std::string suffix;
    std::string name;
};

struct ModifierPlugin {
    void* library = nullptr;
    VLMODMENUITEM_FN* VLMODMENUITEM = nullptr;
    VLMODINIT_FN* VLMODINIT = nullptr;
    VLMODPARAMETER_FN* VLMODPARAMETER = nullptr;
    VLMODGETBASICMODEL_FN* VLMODGETBASICMODEL = nullptr;
    VLMODMODWORK_FN* VLMODMODWORK = nullptr;
    VLMODFREE_FN* VLMODFREE = nullptr;
    std::string name; // menu text
};

struct SaverPlugin {
    void* library = nullptr;
    VLSAVESUFFIX_FN* VLSAVESUFFIX = nullptr;
    VLSAVEINIT_FN* VLSAVEINIT = nullptr;
    VLSAVEKIND_FN* VLSAVEKIND = nullptr;
    VLSAVEPARAMETER_FN* VLSAVEPARAMETER = nullptr;
    VLSAVEGETBASICMODEL_FN* VLSAVEGETBASICMODEL = nullptr;
    VLSAVEGETSAVELEVEL_FN* VLSAVEGETSAVELEVEL = nullptr;
    VLSAVESAVEWORK_FN* VLSAVESAVEWORK = nullptr;
    VLSAVEFREE_FN* VLSAVEFREE = nullptr;
    std::string suffix;
    std::string name;
};

struct CommentToolPlugin {
    void* library = nullptr;
    VAVORUDTOOL_FN* VAVORUDTOOL = nullptr;
    VAVORUDTOOLF_FN* VAVORUDTOOLF = nullptr;
    VAVORUDINIT_FN* VAVORUDINIT = nullptr;
    VAVORUDTOOLLEN_FN* VAVORUDTOOLLEN = nullptr;
    VAVORUDTOOLLENF_FN* VAVORUDTOOLLENF = nullptr;
    VAVORUDARBOR_FN* VAVORUDARBOR = nullptr;
    VAVORUDARBORF_FN* VAVORUDARBORF = nullptr;
    VAVORUDFREE_FN* VAVORUDFREE = nullptr;
};

struct EditorPlugin {
    void* library = nullptr;
    VLEDITORFINDWINDOW_FN* VLEDITORFINDWINDOW = nullptr;
    VLEDITOREXECPROGRAM_FN* VLEDITOREXECPROGRAM = nullptr;
    VLEDITOREXECOPTION_FN* VLEDITOREXECOPTION = nullptr;
    VLEDITORTOP_FN* VLEDITORTOP = nullptr;
    VLEDITORDOWN_FN* VLEDITORDOWN = nullptr;
    VLEDITORDOWN2_FN* VLEDITORDOWN2 = nullptr;
    VLEDITORJUMP_FN* VLEDITORJUMP = nullptr;
    VLEDITORJUMP2_FN* VLEDITORJUMP2 = nullptr;
    VLEDITOREXIT_FN* VLEDITOREXIT = nullptr;
};

struct SyncPlugin {
    void* library = nullptr;
    VLSYNCINIT_FN* VLSYNCINIT = nullptr;
    VLSYNCGETNAME_FN* VLSYNCGETNAME = nullptr;
    VLSYNCGET_FN* VLSYNCGET = nullptr;
    VLSYNCPUT_FN* VLSYNCPUT = nullptr;
    VLSYNCFREE_FN* VLSYNCFREE = nullptr;
};

// A menu item that InitPlugins put into the main menu.
struct PluginMenuItem {
    int32_t submenu = 0;
    int32_t position = 0;
    int32_t commandId = 0;
    std::string text;
    int32_t enabled = 0;
};

struct PluginTables {
    ReaderPlugin reader[kPluginSlots];
    int32_t readerCount = 0; // kept slots 0..readerCount-1
    SimulatorPlugin simulator[kPluginSlots];
    int32_t simulatorCount = 0;
    LoaderPlugin loader[kPluginSlots];
    int32_t loaderCount = 0;
    ModifierPlugin modifier[kPluginSlots];
    int32_t modifierCount = 0;
    // Per library name "zaviz", "zaviz1".."zaviz3": the slot it filled plus 1; 0 none.
    int32_t modifierNameSlot[kPluginNamesPerKind] = {};
    SaverPlugin saver[kPluginSlots];
    int32_t saverCount = 0;
    CommentToolPlugin commentTool;
    EditorPlugin editor;
    SyncPlugin sync;
    std::vector<PluginMenuItem> menuItems;
    // Folder the libraries are loaded from; empty: the program's folder.
    // Tests point it at a folder of their own. Must be absolute.
    std::string libraryFolder;
};

extern PluginTables gPluginTables;
extern int32_t gPluginStatus;      // PluginStatus: status out-parameter, 0 stop
extern int32_t gReaderPluginIndex; // ReaderPluginIndex: reader slot of the NC file, -1 built-in
extern int32_t gSyncMachineAnswer; // SyncMachineAnswer: VLSYNCGETNAME's answer, initially 1

// Loads the libraries of every kind from the program's folder and resolves
// their entry points; then fills the readers' suffixes and path colours and
// the loaders' and savers' suffixes.
void LoadPlugins();
// Runs every loaded plug-in's INIT (a missing INIT counts as ok), releases a
// library that answers 0, fills the KIND and MENUITEM texts and inserts the
// menu items. englishFlag 1 English texts, 0 Japanese. Returns 1.
int InitPlugins(uintptr_t mainWindow, uintptr_t mainMenu, int englishFlag);
// Calls FREE of every loaded plug-in.
void FreePlugins();
// Releases every library and clears every entry point and text.
void UnloadPlugins();
// Releases the editor library and clears its entry points.
void DisableEditorPlugin();

// A text a plug-in wrote into a buffer of bufferSize bytes: the bytes up to
// the first zero, at most bufferSize - 1 of them.
std::string PluginText(const char* buffer, size_t bufferSize);

// Releases every library and puts every plug-in record back to its start
// values, the library folder included. For tests.
void ResetPluginHost();
