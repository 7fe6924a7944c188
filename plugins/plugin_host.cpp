// The plug-in host: loading the libraries of each kind into their slots,
// resolving the entry points, INIT with the menu items, FREE and release.
// Libraries are loaded only by absolute path from the program's folder.
#include "plugins/plugin_host.h"

#include <cstring>
#include <utility>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/ini_profile.h"
#include "plugins/shell_menu_services.h"
#include "settings/ini_settings.h"
#include "workpiece/shell_services.h"

PluginTables gPluginTables;
int32_t gPluginStatus = 0;
int32_t gReaderPluginIndex = -1;
int32_t gSyncMachineAnswer = 1;

namespace {

// Plug-ins write their texts into scratch buffers this large, so a plug-in
// that writes past the buffer size it was given lands in our slack and is
// then cut at that size.
constexpr size_t kTextScratchSize = 4096;
// Slack for the colour list of VLREADPATHCOLOR.
constexpr int kColourScratchCount = 256;
constexpr size_t kEditorTextLimit = 255; // [ExecEditor] texts

const char* const kReaderNames[kPluginNamesPerKind] = {"vlread", "vlread1", "vlread2", "vlread3"};
const char* const kSimulatorNames[kPluginNamesPerKind] = {"vlsim", "vlsim1", "vlsim2", "vlsim3"};
const char* const kLoaderNames[kPluginNamesPerKind] = {"vlload", "vlload1", "vlload2", "vlload3"};
const char* const kModifierNames[kPluginNamesPerKind] = {"zaviz", "zaviz1", "zaviz2", "zaviz3"};
const char* const kSaverNames[kPluginNamesPerKind] = {"vlsave", "vlsave1", "vlsave2", "vlsave3"};

// The folder the libraries come from, with a trailing "/", or "" when no
// absolute folder is known (then nothing is loaded).
std::string PluginFolder() {
    std::string folder = gPluginTables.libraryFolder;
    if (folder.empty()) folder = gSettingFilePaths.programFolder;
    if (folder.empty() || folder[0] != '/') folder = ExecutableFolder();
    if (folder.empty() || folder[0] != '/') return "";
    if (folder.back() != '/') folder += '/';
    return folder;
}

void* OpenPluginLibrary(const std::string& folder, const char* name) {
    if (folder.empty()) return nullptr;
    return OpenLibraryAtPath(folder + "lib" + name + ".so");
}

// The entry points of one library, all in the form of its probe: the plain
// name (prefix "") or the name with a leading "_".
struct EntryLookup {
    void* library;
    const char* prefix;
};

void* FindEntry(void* library, const char* prefix, const char* name) {
    std::string symbol = std::string(prefix) + name;
    return FindLibrarySymbol(library, symbol.c_str());
}

template <class Fn> void ResolveEntry(Fn*& entry, const EntryLookup& lookup, const char* name) {
    entry = reinterpret_cast<Fn*>(FindEntry(lookup.library, lookup.prefix, name));
}

// Resolves slot.NAME from the exported symbol of the same name.
#define VL_RESOLVE(slot, lookup, NAME) ResolveEntry((slot).NAME, (lookup), #NAME)

// "" when one of the probes exists with its plain name, "_" when one exists
// with a leading "_", nullptr when none does. probe2 may be nullptr.
const char* ProbePrefix(void* library, const char* probe1, const char* probe2) {
    for (const char* prefix : {"", "_"}) {
        if (FindEntry(library, prefix, probe1) != nullptr) return prefix;
        if (probe2 != nullptr && FindEntry(library, prefix, probe2) != nullptr) return prefix;
    }
    return nullptr;
}

// Per kind: resolve every entry point; 1 when the kind's required ones exist.
int ResolveReader(ReaderPlugin& p, const EntryLookup& l) {
    VL_RESOLVE(p, l, VLREADSUFFIX);
    VL_RESOLVE(p, l, VLREADINIT);
    VL_RESOLVE(p, l, VLREADKIND);
    VL_RESOLVE(p, l, VLREADPATHCOLOR);
    VL_RESOLVE(p, l, VLREADTOTALBLOCK);
    VL_RESOLVE(p, l, VLREADOPEN);
    VL_RESOLVE(p, l, VLREADTOOL);
    VL_RESOLVE(p, l, VLREADTOOLLEN);
    VL_RESOLVE(p, l, VLREADARBOR);
    VL_RESOLVE(p, l, VLREADSTARTPOINT);
    VL_RESOLVE(p, l, VLREADPATH);
    VL_RESOLVE(p, l, VLREADCLOSE);
    VL_RESOLVE(p, l, VLREADFREE);
    return p.VLREADSUFFIX && p.VLREADKIND && p.VLREADPATH;
}

int ResolveSimulator(SimulatorPlugin& p, const EntryLookup& l) {
    VL_RESOLVE(p, l, VLSIMMENUITEM);
    VL_RESOLVE(p, l, VLSIMINIT);
    VL_RESOLVE(p, l, VLSIMPARAMETER);
    VL_RESOLVE(p, l, VLSIMPATHTYPE);
    VL_RESOLVE(p, l, VLSIMGETWORK);
    VL_RESOLVE(p, l, VLSIMSTART);
    VL_RESOLVE(p, l, VLSIMGETTOOL);
    VL_RESOLVE(p, l, VLSIMGETTOOLLEN);
    VL_RESOLVE(p, l, VLSIMGETARBOR);
    VL_RESOLVE(p, l, VLSIMCUTWORK);
    VL_RESOLVE(p, l, VLSIMEND);
    VL_RESOLVE(p, l, VLSIMFREE);
    return p.VLSIMMENUITEM && p.VLSIMGETWORK && p.VLSIMCUTWORK;
}

int ResolveLoader(LoaderPlugin& p, const EntryLookup& l) {
    VL_RESOLVE(p, l, VLLOADSUFFIX);
    VL_RESOLVE(p, l, VLLOADINIT);
    VL_RESOLVE(p, l, VLLOADKIND);
    VL_RESOLVE(p, l, VLLOADPARAMETER);
    VL_RESOLVE(p, l, VLLOADSTARTPOINT);
    VL_RESOLVE(p, l, VLLOADGETWORKSIZE);
    VL_RESOLVE(p, l, VLLOADLOADWORK);
    VL_RESOLVE(p, l, VLLOADFREE);
    return p.VLLOADSUFFIX && p.VLLOADKIND && p.VLLOADGETWORKSIZE && p.VLLOADLOADWORK;
}

int ResolveModifier(ModifierPlugin& p, const EntryLookup& l) {
    VL_RESOLVE(p, l, VLMODMENUITEM);
    VL_RESOLVE(p, l, VLMODINIT);
    VL_RESOLVE(p, l, VLMODPARAMETER);
    VL_RESOLVE(p, l, VLMODGETBASICMODEL);
    VL_RESOLVE(p, l, VLMODMODWORK);
    VL_RESOLVE(p, l, VLMODFREE);
    return p.VLMODMENUITEM && p.VLMODMODWORK;
}

int ResolveSaver(SaverPlugin& p, const EntryLookup& l) {
    VL_RESOLVE(p, l, VLSAVESUFFIX);
    VL_RESOLVE(p, l, VLSAVEINIT);
    VL_RESOLVE(p, l, VLSAVEKIND);
    VL_RESOLVE(p, l, VLSAVEPARAMETER);
    VL_RESOLVE(p, l, VLSAVEGETBASICMODEL);
    VL_RESOLVE(p, l, VLSAVEGETSAVELEVEL);
    VL_RESOLVE(p, l, VLSAVESAVEWORK);
    VL_RESOLVE(p, l, VLSAVEFREE);
    return p.VLSAVESUFFIX && p.VLSAVEKIND && p.VLSAVESAVEWORK;
}

int ResolveCommentTool(CommentToolPlugin& p, const EntryLookup& l) {
    VL_RESOLVE(p, l, VAVORUDTOOL);
    VL_RESOLVE(p, l, VAVORUDTOOLF);
    VL_RESOLVE(p, l, VAVORUDINIT);
    VL_RESOLVE(p, l, VAVORUDTOOLLEN);
    VL_RESOLVE(p, l, VAVORUDTOOLLENF);
    VL_RESOLVE(p, l, VAVORUDARBOR);
    VL_RESOLVE(p, l, VAVORUDARBORF);
    VL_RESOLVE(p, l, VAVORUDFREE);
    return p.VAVORUDTOOL || p.VAVORUDTOOLF;
}

int ResolveEditor(EditorPlugin& p, const EntryLookup& l) {
    VL_RESOLVE(p, l, VLEDITORFINDWINDOW);
    VL_RESOLVE(p, l, VLEDITOREXECPROGRAM);
    VL_RESOLVE(p, l, VLEDITOREXECOPTION);
    VL_RESOLVE(p, l, VLEDITORTOP);
    VL_RESOLVE(p, l, VLEDITORDOWN);
    VL_RESOLVE(p, l, VLEDITORDOWN2);
    VL_RESOLVE(p, l, VLEDITORJUMP);
    VL_RESOLVE(p, l, VLEDITORJUMP2);
    VL_RESOLVE(p, l, VLEDITOREXIT);
    return p.VLEDITORFINDWINDOW != nullptr;
}

int ResolveSync(SyncPlugin& p, const EntryLookup& l) {
    VL_RESOLVE(p, l, VLSYNCINIT);
    VL_RESOLVE(p, l, VLSYNCGETNAME);
    VL_RESOLVE(p, l, VLSYNCGET);
    VL_RESOLVE(p, l, VLSYNCPUT);
    VL_RESOLVE(p, l, VLSYNCFREE);
    return p.VLSYNCGET || p.VLSYNCPUT;
}

#undef VL_RESOLVE

// Fills the slots of one slotted kind from its four library names, in order:
// a name that does not load, lacks the probe or a required entry point is
// released and the next name is tried in the same slot. nameSlot, when
// given, receives per name the slot number plus 1. Returns the kept count.
template <class Slot>
int32_t LoadSlottedKind(const std::string& folder, Slot (&slots)[kPluginSlots],
                        const char* const (&names)[kPluginNamesPerKind], const char* probe,
                        int (*resolve)(Slot&, const EntryLookup&), int32_t* nameSlot) {
    int32_t s = 0;
    for (int n = 0; n < kPluginNamesPerKind && s < kPluginSlots; ++n) {
        void* library = OpenPluginLibrary(folder, names[n]);
        if (library == nullptr) continue;
        const char* prefix = ProbePrefix(library, probe, nullptr);
        Slot slot;
        slot.library = library;
        if (prefix == nullptr || !resolve(slot, EntryLookup{library, prefix})) {
            CloseLibrary(library);
            continue;
        }
        slots[s] = std::move(slot);
        ++s;
        if (nameSlot != nullptr) nameSlot[n] = s;
    }
    return s;
}

// Loads one single-slot kind; the record stays empty when the library does
// not load or lacks its probe.
template <class Single>
void LoadSingleKind(const std::string& folder, Single& single, const char* name, const char* probe1,
                    const char* probe2, int (*resolve)(Single&, const EntryLookup&)) {
    single = Single{};
    void* library = OpenPluginLibrary(folder, name);
    if (library == nullptr) return;
    const char* prefix = ProbePrefix(library, probe1, probe2);
    Single loaded;
    loaded.library = library;
    if (prefix == nullptr || !resolve(loaded, EntryLookup{library, prefix})) {
        CloseLibrary(library);
        return;
    }
    single = std::move(loaded);
}

// Releases a slot's library and clears the slot: handle, every entry point
// and every text, so nothing can call into the released code.
template <class Slot> void ReleaseSlot(Slot& slot) {
    CloseLibrary(slot.library);
    slot = Slot{};
}

template <class Fn> std::string CallSuffix(Fn* entry) {
    std::vector<char> scratch(kTextScratchSize, '\0');
    entry(scratch.data());
    return PluginText(scratch.data(), kVlSuffixSize);
}

template <class Fn> std::string CallNamed(Fn* entry, int englishFlag) {
    std::vector<char> scratch(kTextScratchSize, '\0');
    int32_t flag = englishFlag;
    entry(&flag, scratch.data());
    return PluginText(scratch.data(), kVlNameSize);
}

void CallPathColours(ReaderPlugin& p) {
    std::vector<VlColour> scratch(kColourScratchCount, 0);
    int32_t count = 0;
    p.VLREADPATHCOLOR(&count, scratch.data());
    if (count < 0) count = 0;
    if (count > kVlPathColours) count = kVlPathColours;
    p.pathColours.count = count;
    for (int i = 0; i < kVlPathColours; ++i)
        p.pathColours.colours[i] = scratch[i];
}

// INIT of a slot's library (a missing INIT counts as ok). A library that
// answers 0 is released. Returns 1 when the slot keeps a library.
template <class Slot, class Fn> int InitSlot(Slot& slot, Fn* init) {
    if (slot.library == nullptr) return 0;
    int32_t ok = 1;
    if (init != nullptr) init(&ok);
    if (ok != 0) return 1;
    ReleaseSlot(slot);
    return 0;
}

// FREE of every kept slot of a kind that has a library and a FREE.
template <class Slot, class Fn>
void FreeSlots(Slot (&slots)[kPluginSlots], int32_t count, Fn* Slot::*free) {
    for (int s = 0; s < count; ++s)
        if (slots[s].library != nullptr && slots[s].*free != nullptr) (slots[s].*free)();
}

void AddMenuItem(uintptr_t menu, int submenu, int position, int commandId, const std::string& text,
                 int enabled) {
    InsertPluginMenuItem(menu, submenu, position, commandId, text.c_str(), enabled);
    gPluginTables.menuItems.push_back(PluginMenuItem{submenu, position, commandId, text, enabled});
}

} // namespace

std::string PluginText(const char* buffer, size_t bufferSize) {
    if (buffer == nullptr || bufferSize == 0) return "";
    size_t n = 0;
    while (n + 1 < bufferSize && buffer[n] != '\0')
        ++n;
    return std::string(buffer, n);
}

void LoadPlugins() {
    const std::string folder = PluginFolder();
    PluginTables& t = gPluginTables;
    // Step 1: the slotted kinds, each from its four names.
    t.readerCount =
        LoadSlottedKind(folder, t.reader, kReaderNames, "VLREADSUFFIX", ResolveReader, nullptr);
    t.simulatorCount = LoadSlottedKind(folder, t.simulator, kSimulatorNames, "VLSIMMENUITEM",
                                       ResolveSimulator, nullptr);
    t.loaderCount =
        LoadSlottedKind(folder, t.loader, kLoaderNames, "VLLOADSUFFIX", ResolveLoader, nullptr);
    t.modifierCount = LoadSlottedKind(folder, t.modifier, kModifierNames, "VLMODMENUITEM",
                                      ResolveModifier, t.modifierNameSlot);
    t.saverCount =
        LoadSlottedKind(folder, t.saver, kSaverNames, "VLSAVESUFFIX", ResolveSaver, nullptr);
    // Step 2: the single kinds.
    LoadSingleKind(folder, t.commentTool, "vavorud", "VAVORUDTOOL", "VAVORUDTOOLF",
                   ResolveCommentTool);
    LoadSingleKind(folder, t.editor, "vleditor", "VLEDITORFINDWINDOW", nullptr, ResolveEditor);
    LoadSingleKind(folder, t.sync, "vlsync", "VLSYNCGET", "VLSYNCPUT", ResolveSync);
    // Step 3: the file types and path colours of the kept slots.
    for (int s = 0; s < t.readerCount; ++s) {
        ReaderPlugin& p = t.reader[s];
        if (p.library == nullptr) continue;
        p.suffix = CallSuffix(p.VLREADSUFFIX);
        if (p.VLREADPATHCOLOR != nullptr) CallPathColours(p);
    }
    for (int s = 0; s < t.loaderCount; ++s) {
        LoaderPlugin& p = t.loader[s];
        if (p.library != nullptr) p.suffix = CallSuffix(p.VLLOADSUFFIX);
    }
    for (int s = 0; s < t.saverCount; ++s) {
        SaverPlugin& p = t.saver[s];
        if (p.library != nullptr) p.suffix = CallSuffix(p.VLSAVESUFFIX);
    }
}

int InitPlugins(uintptr_t mainWindow, uintptr_t mainMenu, int englishFlag) {
    PluginTables& t = gPluginTables;
    GiveKeyboardFocus(mainWindow);
    // Readers: INIT, then the KIND name.
    for (int s = 0; s < t.readerCount; ++s) {
        ReaderPlugin& p = t.reader[s];
        if (InitSlot(p, p.VLREADINIT)) p.name = CallNamed(p.VLREADKIND, englishFlag);
    }
    // Simulators: INIT, the menu text with its key text, a greyed item.
    for (int s = 0; s < t.simulatorCount; ++s) {
        SimulatorPlugin& p = t.simulator[s];
        if (!InitSlot(p, p.VLSIMINIT)) continue;
        std::string text = CallNamed(p.VLSIMMENUITEM, englishFlag);
        std::string keyText;
        if (s == 0) keyText = englishFlag == 1 ? " or F8" : " or F8キー";
        if (s == 1) keyText = englishFlag == 1 ? " or F9" : " or F9キー";
        // The whole menu text stays within the name's buffer size.
        const size_t room = kVlNameSize - 1 - keyText.size();
        if (text.size() > room) text.resize(room);
        p.name = text + keyText;
        AddMenuItem(mainMenu, kSimulatorSubmenu, kSimulatorMenuPosition + s,
                    kSimulatorMenuIdBase + s, p.name, 0);
    }
    // Loaders: INIT, the KIND name.
    for (int s = 0; s < t.loaderCount; ++s) {
        LoaderPlugin& p = t.loader[s];
        if (InitSlot(p, p.VLLOADINIT)) p.name = CallNamed(p.VLLOADKIND, englishFlag);
    }
    // Modifiers: INIT, the menu text, a greyed item.
    for (int s = 0; s < t.modifierCount; ++s) {
        ModifierPlugin& p = t.modifier[s];
        if (!InitSlot(p, p.VLMODINIT)) {
            // The library name no longer leads to a loaded slot.
            for (int32_t& nameSlot : t.modifierNameSlot)
                if (nameSlot == s + 1) nameSlot = 0;
            continue;
        }
        p.name = CallNamed(p.VLMODMENUITEM, englishFlag);
        AddMenuItem(mainMenu, kModifierSubmenu, kModifierMenuPosition + s, kModifierMenuIdBase + s,
                    p.name, 0);
    }
    // Savers: INIT, the KIND name.
    for (int s = 0; s < t.saverCount; ++s) {
        SaverPlugin& p = t.saver[s];
        if (InitSlot(p, p.VLSAVEINIT)) p.name = CallNamed(p.VLSAVEKIND, englishFlag);
    }
    // Comment tool: INIT, then its enabled item (in the language of EnglishMode).
    if (InitSlot(t.commentTool, t.commentTool.VAVORUDINIT)) {
        const char* text =
            gRunState.englishMode != 0 ? "Disable vavorud.dll(&N)" : "vavorud.dllの無効化(&N)";
        AddMenuItem(mainMenu, kCommentToolSubmenu, kCommentToolMenuPosition, kCommentToolMenuId,
                    text, 1);
    }
    // Sync: INIT only.
    InitSlot(t.sync, t.sync.VLSYNCINIT);
    return 1;
}

void FreePlugins() {
    PluginTables& t = gPluginTables;
    FreeSlots(t.reader, t.readerCount, &ReaderPlugin::VLREADFREE);
    FreeSlots(t.simulator, t.simulatorCount, &SimulatorPlugin::VLSIMFREE);
    FreeSlots(t.loader, t.loaderCount, &LoaderPlugin::VLLOADFREE);
    FreeSlots(t.modifier, t.modifierCount, &ModifierPlugin::VLMODFREE);
    FreeSlots(t.saver, t.saverCount, &SaverPlugin::VLSAVEFREE);
    if (t.commentTool.library && t.commentTool.VAVORUDFREE) t.commentTool.VAVORUDFREE();
    if (t.sync.library && t.sync.VLSYNCFREE) t.sync.VLSYNCFREE();
}

void UnloadPlugins() {
    PluginTables& t = gPluginTables;
    for (ReaderPlugin& p : t.reader)
        ReleaseSlot(p);
    for (SimulatorPlugin& p : t.simulator)
        ReleaseSlot(p);
    for (LoaderPlugin& p : t.loader)
        ReleaseSlot(p);
    for (ModifierPlugin& p : t.modifier)
        ReleaseSlot(p);
    for (SaverPlugin& p : t.saver)
        ReleaseSlot(p);
    ReleaseSlot(t.commentTool);
    ReleaseSlot(t.editor);
    ReleaseSlot(t.sync);
    t.readerCount = t.simulatorCount = t.loaderCount = t.modifierCount = t.saverCount = 0;
    for (int32_t& nameSlot : t.modifierNameSlot)
        nameSlot = 0;
    t.menuItems.clear();
}

void DisableEditorPlugin() {
    ReleaseSlot(gPluginTables.editor);
    // The editor program is driven directly again, with its own option text.
    std::string option =
        ReadProfileText("ExecEditor", "EXEC_OPTION", "%1", gSettingFilePaths.iniFile.c_str());
    if (option.size() > kEditorTextLimit) option.resize(kEditorTextLimit);
    gIniSettings.execOption = option;
}

void ResetPluginHost() {
    UnloadPlugins();
    gPluginTables = PluginTables{};
    gPluginStatus = 0;
    gReaderPluginIndex = -1;
    gSyncMachineAnswer = 1;
}
