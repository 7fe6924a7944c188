// The plug-in host against small fixture libraries copied into a temporary
// folder under the names the host looks for: slot filling, entry-point
// resolution, INIT with its menu items and refusals, texts cut at their
// buffers, FREE, release, and the machine name handed to the sync plug-in.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/dynamic_library.h"
#include "plugins/plugin_host.h"
#include "settings/ini_settings.h"
#include "settings/machine_settings.h"
#include "settings/setting_file_watch.h"
#include "workpiece/shell_services.h"

namespace {

namespace fs = std::filesystem;

// Loads small libraries under plug-in file names and checks what the host keeps in gPluginTables
// at each stage. A test copies libraries into its own folder with Lay, names that folder in
// libraryFolder, then calls LoadPlugins, InitPlugins, FreePlugins and UnloadPlugins in that order,
// as far as it needs. The results are also judged from outside: dladdr tells which file an entry
// point came from, dlopen whether a file is still loaded, and the fixture's call log what was
// called. Tables, settings and run state are globals, so they are reset between tests.
enum class Source { good, underscore, refusing, broken };

// The broken source comes from the test data folder, the others from the folder of the built
// fixtures.
std::string SourcePath(Source source) {
    switch (source) {
    case Source::good:
        return std::string(VELMOR_PLUGIN_FIXTURE_DIR) + "/libvelmor_fixture_good.so";
    case Source::underscore:
        return std::string(VELMOR_PLUGIN_FIXTURE_DIR) + "/libvelmor_fixture_underscore.so";
    case Source::refusing:
        return std::string(VELMOR_PLUGIN_FIXTURE_DIR) + "/libvelmor_fixture_refusing.so";
    case Source::broken:
        return std::string(VELMOR_TEST_DATA) + "/plugins/libbroken.so";
    }
    // Stands after the switch, which has no default, so a compiler can warn when a new Source has
    // no case.
    return "";
}

using FolderLayout = std::vector<std::pair<std::string, Source>>;

// The file name of the library that holds a resolved entry point.
std::string LibraryFileOf(const void* entry) {
    Dl_info info{};
    // An empty slot has a null entry point and gives "", the same text SlotExpectation uses for an
    // empty slot. dladdr answers 0 for an address that lies in no loaded library.
    if (entry == nullptr || dladdr(entry, &info) == 0 || info.dli_fname == nullptr) return "";
    return fs::path(info.dli_fname).filename().string();
}

// The exported name of a resolved entry point.
std::string SymbolNameOf(const void* entry) {
    Dl_info info{};
    // dladdr can find the library and still no symbol for the address, so the name is tested
    // separately.
    if (entry == nullptr || dladdr(entry, &info) == 0 || info.dli_sname == nullptr) return "";
    return info.dli_sname;
}

// Entry points have many signatures, and the template brings them to one pointer type that dladdr
// and the comparisons can take. The cast from a function pointer relies on the platform allowing
// it, as POSIX systems do.
template <class Fn> const void* Address(Fn* entry) {
    return reinterpret_cast<const void*>(entry);
}

// The fixture's record of the calls made into one loaded copy.
std::string CallLog(void* library) {
    using LogFn = const char* (*)();
    // Looked up through the library's own handle, so two loaded copies do not answer for each
    // other.
    auto log = reinterpret_cast<LogFn>(FindLibrarySymbol(library, "FixtureCallLog"));
    return log != nullptr ? std::string(log()) : std::string("(no log)");
}

// Lists the reader's entry points by hand. One added to ReaderPlugin must be added here too, or
// the refusal test will not notice if it stays set.
std::vector<const void*> ReaderEntries(const ReaderPlugin& p) {
    return {Address(p.VLREADSUFFIX),     Address(p.VLREADINIT),       Address(p.VLREADKIND),
            Address(p.VLREADPATHCOLOR),  Address(p.VLREADTOTALBLOCK), Address(p.VLREADOPEN),
            Address(p.VLREADTOOL),       Address(p.VLREADTOOLLEN),    Address(p.VLREADARBOR),
            Address(p.VLREADSTARTPOINT), Address(p.VLREADPATH),       Address(p.VLREADCLOSE),
            Address(p.VLREADFREE)};
}

class PluginHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetPluginHost();
        // English is the default for these tests, so they can compare names with plain English
        // texts.
        gRunState.englishMode = 1;
        // mkdtemp writes the chosen name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/velmor_plugins_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        gPluginTables.libraryFolder = folder_;
    }
    void TearDown() override {
        ResetPluginHost();
        ResetMachineSettings();
        gRunState = RunState{};
        gSettingFilePaths = SettingFilePaths{};
        gIniSettings = IniSettings{};
        // With an error code given, remove_all reports a failure there and does not throw out of
        // TearDown.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Copies the file for each name. The dynamic loader treats one file as one library however
    // often it is opened, so separate copies are what give each name its own handle and its own
    // call log.
    void Lay(const FolderLayout& layout) {
        for (const auto& [name, source] : layout)
            fs::copy_file(SourcePath(source), Path(name), fs::copy_options::overwrite_existing);
    }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    // 1 while the file is loaded into the process.
    int IsLoaded(const std::string& name) const {
        // RTLD_NOLOAD loads nothing: it answers a handle if the file is already in the process,
        // and null if not.
        void* handle = dlopen(Path(name).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle == nullptr) return 0;
        // A successful dlopen adds a reference even with RTLD_NOLOAD. Without this call the check
        // itself would keep the library loaded.
        dlclose(handle);
        return 1;
    }
    std::string WriteFile(const std::string& name, const std::string& text) const {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned. Binary mode keeps the line ends as given.
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    }

    std::string folder_;
};

// Which library file ended up in which slot.
struct SlotExpectation {
    const char* kind; // "reader", "loader", "modifier"
    int slot;
    const char* file; // "" for an empty slot
};

struct LoadCase {
    const char* label;
    FolderLayout layout;
    int readers, simulators, loaders, modifiers, savers;
    // Each 0 or 1, since these kinds hold a single library and the test compares just whether it
    // is loaded.
    int commentTool, editor, sync;
    std::vector<SlotExpectation> slots;
    std::vector<std::string> released; // files that must not stay loaded
};

// Identifies a slot's library by one entry point of its kind, so the fixture laid under that name
// has to export it.
std::string SlotFile(const SlotExpectation& e) {
    if (std::string(e.kind) == "reader")
        return LibraryFileOf(Address(gPluginTables.reader[e.slot].VLREADSUFFIX));
    if (std::string(e.kind) == "loader")
        return LibraryFileOf(Address(gPluginTables.loader[e.slot].VLLOADSUFFIX));
    if (std::string(e.kind) == "modifier")
        return LibraryFileOf(Address(gPluginTables.modifier[e.slot].VLMODMENUITEM));
    // Matches no expected file name, so a row with a mistyped kind fails.
    return "?";
}

TEST_F(PluginHostTest, LoadFillsSlotsInNameOrder) {
    // The eight numbers in a row follow LoadCase: readers, simulators, loaders, modifiers, savers,
    // then comment tool, editor and sync. Slots fill without gaps, so libvlread2.so on its own
    // lands in slot 0, not slot 2. A file that cannot be used takes no slot either: with
    // libvlload.so turned down, libvlload1.so gets slot 0.
    const LoadCase cases[] = {
        {"only vlread2",
         {{"libvlread2.so", Source::good}},
         1,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         {{"reader", 0, "libvlread2.so"}, {"reader", 1, ""}},
         {}},
        {"a file that is not a library is skipped",
         {{"libvlread.so", Source::broken}, {"libvlread3.so", Source::good}},
         1,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         {{"reader", 0, "libvlread3.so"}},
         {}},
        {"four readers fill the three slots",
         {{"libvlread.so", Source::good},
          {"libvlread1.so", Source::good},
          {"libvlread2.so", Source::good},
          {"libvlread3.so", Source::good}},
         3,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         {{"reader", 0, "libvlread.so"},
          {"reader", 1, "libvlread1.so"},
          {"reader", 2, "libvlread2.so"}},
         {"libvlread3.so"}},
        {"a loader without LOADWORK is released and the next name takes slot 0",
         {{"libvlload.so", Source::refusing}, {"libvlload1.so", Source::good}},
         0,
         0,
         1,
         0,
         0,
         0,
         0,
         0,
         {{"loader", 0, "libvlload1.so"}},
         {"libvlload.so"}},
        {"a library without the kind's probe is released",
         {{"libvleditor.so", Source::refusing},
          {"libvavorud.so", Source::refusing},
          {"libvlsync.so", Source::refusing}},
         0,
         0,
         0,
         0,
         0,
         1,
         0,
         1,
         {},
         {"libvleditor.so"}},
        {"every kind from the full library",
         {{"libvlread.so", Source::good},
          {"libvlsim.so", Source::good},
          {"libvlload.so", Source::good},
          {"libzaviz.so", Source::good},
          {"libvlsave.so", Source::good},
          {"libvavorud.so", Source::good},
          {"libvleditor.so", Source::good},
          {"libvlsync.so", Source::good}},
         1,
         1,
         1,
         1,
         1,
         1,
         1,
         1,
         {{"modifier", 0, "libzaviz.so"}},
         {}},
        {"nothing in the folder", {}, 0, 0, 0, 0, 0, 0, 0, 0, {}, {}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Reset before the folder is emptied, so a row starts with neither the tables nor the
        // files of the row before.
        ResetPluginHost();
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(folder_))
            fs::remove(entry.path(), ignored);
        // Set after the reset, so the value is in place when LoadPlugins reads it.
        gPluginTables.libraryFolder = folder_;
        Lay(c.layout);

        LoadPlugins();

        const PluginTables& t = gPluginTables;
        EXPECT_EQ(t.readerCount, c.readers);
        EXPECT_EQ(t.simulatorCount, c.simulators);
        EXPECT_EQ(t.loaderCount, c.loaders);
        EXPECT_EQ(t.modifierCount, c.modifiers);
        EXPECT_EQ(t.saverCount, c.savers);
        EXPECT_EQ(t.commentTool.library != nullptr, c.commentTool != 0);
        EXPECT_EQ(t.editor.library != nullptr, c.editor != 0);
        EXPECT_EQ(t.sync.library != nullptr, c.sync != 0);
        // Checks just the slots a row lists; the counts above cover the rest.
        for (const SlotExpectation& e : c.slots)
            EXPECT_EQ(SlotFile(e), e.file) << e.kind << " " << e.slot;
        // Turning a library down has to close it too. A host that merely left it out of the tables
        // would pass the counts and fail here.
        for (const std::string& file : c.released)
            EXPECT_EQ(IsLoaded(file), 0) << file;
    }
}

TEST_F(PluginHostTest, ModifierRecordsTheSlotOfEachLibraryName) {
    Lay({{"libzaviz1.so", Source::good}, {"libzaviz3.so", Source::good}});
    LoadPlugins();
    EXPECT_EQ(gPluginTables.modifierCount, 2);
    // The table is indexed by file name and holds the slot plus one, with 0 for a name that was
    // not loaded. libzaviz1.so went to slot 0 and gives 1; libzaviz3.so went to slot 1 and gives
    // 2.
    const int32_t expected[kPluginNamesPerKind] = {0, 1, 0, 2};
    for (int n = 0; n < kPluginNamesPerKind; ++n)
        EXPECT_EQ(gPluginTables.modifierNameSlot[n], expected[n]) << n;
}

TEST_F(PluginHostTest, EntryPointsResolveToTheLibrarysOwnExports) {
    Lay({{"libvlread.so", Source::good}, {"libvlsim.so", Source::underscore}});
    LoadPlugins();
    // Stops the test here if nothing was loaded, because the code below calls through this slot's
    // pointers.
    ASSERT_EQ(gPluginTables.readerCount, 1);
    const ReaderPlugin& reader = gPluginTables.reader[0];
    // Exported ones are found; the others stay null.
    EXPECT_NE(reader.VLREADPATH, nullptr);
    EXPECT_NE(reader.VLREADOPEN, nullptr);
    EXPECT_NE(reader.VLREADFREE, nullptr);
    EXPECT_EQ(reader.VLREADTOTALBLOCK, nullptr);
    EXPECT_EQ(reader.VLREADTOOL, nullptr);
    EXPECT_EQ(reader.VLREADSTARTPOINT, nullptr);
    // The pointer calls the plug-in.
    int32_t block = 0, type = -1, plane = 17, colour = 0, more = 1;
    double point[3] = {}, end[3] = {}, centre[3] = {}, feed = 0.0;
    char extra[kVlExtraSize] = {};
    reader.VLREADPATH(&block, &type, point, end, centre, &plane, &feed, extra, &colour, &more);
    EXPECT_EQ(block, 7);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(end[2], 3.0);
    EXPECT_EQ(more, 0);

    // A library whose entry points all carry "_" keeps them in that form.
    ASSERT_EQ(gPluginTables.simulatorCount, 1);
    const SimulatorPlugin& sim = gPluginTables.simulator[0];
    // The struct member has the plain name in either case, so dladdr is asked for the exported
    // name to show which form was found.
    EXPECT_EQ(SymbolNameOf(Address(sim.VLSIMMENUITEM)), "_VLSIMMENUITEM");
    EXPECT_EQ(SymbolNameOf(Address(sim.VLSIMGETWORK)), "_VLSIMGETWORK");
    EXPECT_EQ(SymbolNameOf(Address(sim.VLSIMCUTWORK)), "_VLSIMCUTWORK");
    EXPECT_EQ(SymbolNameOf(Address(sim.VLSIMFREE)), "_VLSIMFREE");
    // Exported in neither form, so it stays null like the missing reader entries above.
    EXPECT_EQ(sim.VLSIMINIT, nullptr);
}

TEST_F(PluginHostTest, TextsAreCutAtTheirBuffersAndTerminated) {
    Lay({{"libvlread.so", Source::good},
         {"libvlload.so", Source::good},
         {"libvlsave.so", Source::good}});
    LoadPlugins();
    // The names are filled in by InitPlugins, while the suffixes are already there after
    // LoadPlugins.
    InitPlugins(1, 2, 1);
    const PluginTables& t = gPluginTables;
    struct TextCase {
        const char* label;
        std::string actual, expected;
    };
    // The expected loader name is 49 characters long, since the last of the fifty bytes goes to
    // the terminating zero. A text that fits, such as "zz", comes through whole.
    const TextCase cases[] = {
        {"suffix longer than its buffer", t.reader[0].suffix, "nc;tap;cn"},
        {"suffix without a terminating zero", t.loader[0].suffix, "abcdefghi"},
        {"short suffix", t.saver[0].suffix, "zz"},
        {"name longer than its buffer", t.loader[0].name,
         std::string("Loader whose name runs well past the fifty bytes of its buffer")
             .substr(0, 49)},
        {"short name", t.saver[0].name, "Fixture saver"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.label;
    // More colours than the ten the record holds.
    EXPECT_EQ(t.reader[0].pathColours.count, kVlPathColours);
    // Index 9 is the last place in the record, so this shows it was filled to the end while the
    // surplus colours were dropped.
    EXPECT_EQ(t.reader[0].pathColours.colours[9], 0x19u);

    // Five bytes with no zero among them. PluginText keeps the last place for the terminator, so
    // four characters remain.
    const char raw[5] = {'a', 'b', 'c', 'd', 'e'};
    EXPECT_EQ(PluginText(raw, sizeof raw), "abcd");
    // Here the text ends at its own zero, before the size limit is reached.
    EXPECT_EQ(PluginText("ab\0cd", 5), "ab");
    EXPECT_EQ(PluginText(nullptr, 10), "");
}

struct LanguageCase {
    int englishFlag;
    const char* reader;
    const char* sim0;
    const char* sim1;
    const char* sim2;
    const char* comment;
};

TEST_F(PluginHostTest, InitNamesThePluginsAndInsertsTheirMenuItems) {
    Lay({{"libvlread.so", Source::good},
         {"libvlsim.so", Source::good},
         {"libvlsim1.so", Source::good},
         {"libvlsim2.so", Source::good},
         {"libzaviz2.so", Source::good},
         {"libvavorud.so", Source::good},
         {"libvlsync.so", Source::good}});
    // The simulators in slots 0 and 1 get a key hint, F8 and F9, and the one in slot 2 gets none.
    // The hint is added to the plug-in's name in both languages.
    const LanguageCase cases[] = {
        {1, "Fixture NC reader", "Fixture simulator or F8", "Fixture simulator or F9",
         "Fixture simulator", "Disable vavorud.dll(&N)"},
        {0, "フィクスチャ読込", "フィクスチャ加工 or F8キー", "フィクスチャ加工 or F9キー",
         "フィクスチャ加工", "vavorud.dllの無効化(&N)"},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.englishFlag);
        ResetPluginHost();
        gPluginTables.libraryFolder = folder_;
        // The language reaches the plug-ins by two ways, this global and the last argument of
        // InitPlugins, so the test sets both to the same value.
        gRunState.englishMode = c.englishFlag;
        LoadPlugins();
        EXPECT_EQ(InitPlugins(1, 2, c.englishFlag), 1);

        const PluginTables& t = gPluginTables;
        EXPECT_EQ(t.reader[0].name, c.reader);
        EXPECT_EQ(t.simulator[0].name, c.sim0);
        EXPECT_EQ(t.simulator[1].name, c.sim1);
        EXPECT_EQ(t.simulator[2].name, c.sim2);
        EXPECT_NE(t.sync.library, nullptr);
        // The fields are submenu, position, command id, text and enabled. A simulator's position
        // and id both grow with its slot: slot 2 gives 6 + 2 = 8 and 32941 + 2 = 32943. The
        // comment tool's item is the one that starts enabled.
        const PluginMenuItem expected[] = {
            {2, 6, 32941, c.sim0, 0},    {2, 7, 32942, c.sim1, 0},
            {2, 8, 32943, c.sim2, 0},    {1, 13, 32911, "Fixture modifier", 0},
            {3, 0, 32931, c.comment, 1},
        };
        // Stops on a wrong count, so the loop below cannot index past the end of menuItems.
        ASSERT_EQ(t.menuItems.size(), std::size(expected));
        for (size_t i = 0; i < std::size(expected); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(t.menuItems[i].submenu, expected[i].submenu);
            EXPECT_EQ(t.menuItems[i].position, expected[i].position);
            EXPECT_EQ(t.menuItems[i].commandId, expected[i].commandId);
            EXPECT_EQ(t.menuItems[i].text, expected[i].text);
            EXPECT_EQ(t.menuItems[i].enabled, expected[i].enabled);
        }
    }
}

TEST_F(PluginHostTest, MissingInitCountsAsOk) {
    Lay({{"libvlread.so", Source::underscore}});
    LoadPlugins();
    ASSERT_EQ(gPluginTables.readerCount, 1);
    // Confirms the premise: this reader really lacks an INIT, so the checks below test that case
    // and not a successful call.
    ASSERT_EQ(gPluginTables.reader[0].VLREADINIT, nullptr);
    InitPlugins(1, 2, 1);
    // A missing INIT is no refusal: the library stays loaded and is still asked for its name.
    EXPECT_NE(gPluginTables.reader[0].library, nullptr);
    EXPECT_EQ(gPluginTables.reader[0].name, "Fixture NC reader");
}

TEST_F(PluginHostTest, RefusedInitUnloadsTheLibraryAndClearsItsSlot) {
    // Refusing and working libraries are mixed, so the test can see that a refusal in slot 0
    // leaves slot 1 of the same kind alone.
    Lay({{"libvlread.so", Source::refusing},
         {"libvlread1.so", Source::good},
         {"libvlsim.so", Source::refusing},
         {"libvlsim1.so", Source::good},
         {"libzaviz.so", Source::refusing},
         {"libvlsave.so", Source::refusing},
         {"libvavorud.so", Source::refusing},
         {"libvlsync.so", Source::refusing}});
    LoadPlugins();
    // A reference to the global tables, so the checks after InitPlugins see the changed state and
    // not a copy.
    const PluginTables& t = gPluginTables;
    // These four checks fix the state before INIT. Without them, the empty values later could mean
    // that the slot was never filled.
    ASSERT_EQ(t.readerCount, 2);
    ASSERT_EQ(t.reader[0].suffix, "ref");
    ASSERT_EQ(t.reader[0].pathColours.count, 2);
    ASSERT_EQ(t.modifierNameSlot[0], 1);

    InitPlugins(1, 2, 1);

    // The reader slot keeps its place, empty: no handle, no entry point, no
    // file type, no name, no colours.
    EXPECT_EQ(t.readerCount, 2);
    EXPECT_EQ(t.reader[0].library, nullptr);
    // A pointer left behind would lead into a library that is no longer loaded, so the whole set
    // is checked.
    for (const void* entry : ReaderEntries(t.reader[0]))
        EXPECT_EQ(entry, nullptr);
    EXPECT_EQ(t.reader[0].suffix, "");
    EXPECT_EQ(t.reader[0].name, "");
    EXPECT_EQ(t.reader[0].pathColours.count, 0);
    EXPECT_EQ(IsLoaded("libvlread.so"), 0);
    // The next slot is untouched.
    EXPECT_NE(t.reader[1].library, nullptr);
    EXPECT_EQ(t.reader[1].suffix, "nc;tap;cn");
    EXPECT_EQ(t.reader[1].name, "Fixture NC reader");

    // Every other kind: released, cleared, and no menu item of its own.
    EXPECT_EQ(t.simulator[0].library, nullptr);
    EXPECT_EQ(t.simulator[0].VLSIMMENUITEM, nullptr);
    EXPECT_EQ(t.simulator[0].VLSIMCUTWORK, nullptr);
    EXPECT_EQ(t.simulator[0].name, "");
    EXPECT_EQ(t.modifier[0].library, nullptr);
    EXPECT_EQ(t.modifier[0].VLMODMODWORK, nullptr);
    // Goes from 1, for slot 0, back to 0, the value for a name without a library.
    EXPECT_EQ(t.modifierNameSlot[0], 0);
    EXPECT_EQ(t.saver[0].library, nullptr);
    EXPECT_EQ(t.saver[0].VLSAVESAVEWORK, nullptr);
    EXPECT_EQ(t.saver[0].suffix, "");
    EXPECT_EQ(t.commentTool.library, nullptr);
    EXPECT_EQ(t.commentTool.VAVORUDTOOL, nullptr);
    EXPECT_EQ(t.sync.library, nullptr);
    EXPECT_EQ(t.sync.VLSYNCPUT, nullptr);
    for (const char* file :
         {"libvlsim.so", "libzaviz.so", "libvlsave.so", "libvavorud.so", "libvlsync.so"})
        EXPECT_EQ(IsLoaded(file), 0) << file;
    ASSERT_EQ(t.menuItems.size(), 1u);
    // The item of the second simulator. It keeps slot 1 and with it the id 32941 + 1 and the F9
    // hint; the emptied slot 0 does not move it up.
    EXPECT_EQ(t.menuItems[0].commandId, 32942);
    EXPECT_EQ(t.menuItems[0].text, "Fixture simulator or F9");

    // FREE and release leave the emptied slots alone.
    FreePlugins();
    UnloadPlugins();
    EXPECT_EQ(IsLoaded("libvlread1.so"), 0);
}

TEST_F(PluginHostTest, FreeCallsEachFreeOnceAndUnloadReleasesEverything) {
    const FolderLayout layout = {{"libvlread.so", Source::good},   {"libvlsim.so", Source::good},
                                 {"libvlload.so", Source::good},   {"libzaviz.so", Source::good},
                                 {"libvlsave.so", Source::good},   {"libvavorud.so", Source::good},
                                 {"libvleditor.so", Source::good}, {"libvlsync.so", Source::good}};
    Lay(layout);
    LoadPlugins();
    InitPlugins(1, 2, 1);
    // FreePlugins calls the FREE entry points but leaves the libraries loaded, which is why their
    // logs can still be read below. After UnloadPlugins there would be no handle left to ask.
    FreePlugins();

    const PluginTables& t = gPluginTables;
    struct LogCase {
        const char* label;
        void* library;
        const char* expected;
    };
    // A log covers loading, INIT and FREE in call order. The reader shows the stages: suffix and
    // colours while loading, then INIT, then its kind, then FREE. The editor's log is empty
    // because the host calls nothing in it on this path.
    const LogCase cases[] = {
        {"reader", t.reader[0].library,
         "VLREADSUFFIX VLREADPATHCOLOR VLREADINIT VLREADKIND VLREADFREE"},
        {"simulator", t.simulator[0].library, "VLSIMINIT VLSIMMENUITEM VLSIMFREE"},
        {"loader", t.loader[0].library, "VLLOADSUFFIX VLLOADINIT VLLOADKIND VLLOADFREE"},
        {"modifier", t.modifier[0].library, "VLMODINIT VLMODMENUITEM VLMODFREE"},
        {"saver", t.saver[0].library, "VLSAVESUFFIX VLSAVEINIT VLSAVEKIND VLSAVEFREE"},
        {"comment tool", t.commentTool.library, "VAVORUDINIT VAVORUDFREE"},
        {"editor", t.editor.library, ""},
        {"sync", t.sync.library, "VLSYNCINIT VLSYNCFREE"},
    };
    for (const LogCase& c : cases) {
        ASSERT_NE(c.library, nullptr) << c.label;
        EXPECT_EQ(CallLog(c.library), c.expected) << c.label;
    }

    UnloadPlugins();
    // The counts are added up, so a single comparison shows that none of the five is left above
    // zero.
    EXPECT_EQ(t.readerCount + t.simulatorCount + t.loaderCount + t.modifierCount + t.saverCount, 0);
    EXPECT_EQ(t.reader[0].library, nullptr);
    EXPECT_EQ(t.reader[0].VLREADPATH, nullptr);
    EXPECT_EQ(t.editor.VLEDITORFINDWINDOW, nullptr);
    EXPECT_TRUE(t.menuItems.empty());
    for (const auto& [file, source] : layout)
        EXPECT_EQ(IsLoaded(file), 0) << file;
}

TEST_F(PluginHostTest, LibrariesComeOnlyFromAnAbsoluteFolder) {
    Lay({{"libvlread.so", Source::good}});
    // The working folder holds the library, but a relative folder is never used.
    const fs::path before = fs::current_path();
    // The working folder belongs to the whole process. It is put back below, before TearDown
    // deletes this folder and before other tests run.
    fs::current_path(folder_);
    // The first two name the folder that holds the library, so a host that accepted them would
    // load it and the count would be 1.
    for (const char* relative : {".", "./", "sub/.."}) {
        SCOPED_TRACE(relative);
        ResetPluginHost();
        gPluginTables.libraryFolder = relative;
        // Both folder settings are made relative, so neither can supply an absolute path for the
        // other.
        gSettingFilePaths.programFolder = relative;
        LoadPlugins();
        EXPECT_EQ(gPluginTables.readerCount, 0);
    }
    fs::current_path(before);
    // The same folder given absolutely loads it.
    ResetPluginHost();
    // The trailing slash is part of the test: the host has to build a usable path from this form
    // too.
    gPluginTables.libraryFolder = folder_ + "/";
    LoadPlugins();
    EXPECT_EQ(gPluginTables.readerCount, 1);
}

TEST_F(PluginHostTest, DisablingTheEditorReleasesItAndRereadsItsOption) {
    struct OptionCase {
        const char* label;
        const char* ini;
        const char* expected;
    };
    // The first file sets EXEC_OPTION in its section and that text is expected back unchanged. The
    // second has no such key, so the default "%1" is expected.
    const OptionCase cases[] = {
        {"option in the INI file", "[ExecEditor]\nEXEC_OPTION=-l%2 %1\n", "-l%2 %1"},
        {"no option", "[Define]\nSOUND=OFF\n", "%1"},
    };
    Lay({{"libvleditor.so", Source::good}});
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.label);
        ResetPluginHost();
        gPluginTables.libraryFolder = folder_;
        gSettingFilePaths.iniFile = WriteFile("velmor.ini", c.ini);
        // Equals neither expected text, so a row passes only if the option was really read again.
        gIniSettings.execOption = "from the plug-in";
        LoadPlugins();
        // Confirms that the editor was loaded, since an empty slot would satisfy the checks after
        // DisableEditorPlugin without any work done.
        ASSERT_NE(gPluginTables.editor.library, nullptr);
        ASSERT_NE(gPluginTables.editor.VLEDITORJUMP, nullptr);

        DisableEditorPlugin();

        const EditorPlugin& e = gPluginTables.editor;
        EXPECT_EQ(e.library, nullptr);
        // Lists the editor's entry points by hand; one added to EditorPlugin belongs here too.
        for (const void* entry :
             {Address(e.VLEDITORFINDWINDOW), Address(e.VLEDITOREXECPROGRAM),
              Address(e.VLEDITOREXECOPTION), Address(e.VLEDITORTOP), Address(e.VLEDITORDOWN),
              Address(e.VLEDITORDOWN2), Address(e.VLEDITORJUMP), Address(e.VLEDITORJUMP2),
              Address(e.VLEDITOREXIT)})
            EXPECT_EQ(entry, nullptr);
        EXPECT_EQ(IsLoaded("libvleditor.so"), 0);
        EXPECT_EQ(gIniSettings.execOption, c.expected);
    }
}

TEST_F(PluginHostTest, MachineNameGoesToTheSyncPlugin) {
    struct NameCase {
        const char* label;
        int withSync;
        const char* file;
        // With a name and a plug-in this is the fixture's own answer, 0 or 2. The value 1 stands
        // both when the file has no NAME line and when there is no plug-in to ask.
        int32_t answer;
        // Null where no library is loaded whose log could be read.
        const char* log;
    };
    // The name may follow a blank or an equals sign, and a blank inside it is kept, so "NAME = HMC
    // 2" hands over "HMC 2".
    const NameCase cases[] = {
        {"known machine", 1, "NAME VMC-500\n", 0, "VLSYNCINIT VLSYNCGETNAME VMC-500"},
        {"other machine", 1, "NAME = HMC 2\n", 2, "VLSYNCINIT VLSYNCGETNAME HMC 2"},
        {"no NAME line", 1, "RAPID(X) 20000\n", 1, "VLSYNCINIT"},
        {"no sync plug-in", 0, "NAME VMC-500\n", 1, nullptr},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.label);
        ResetPluginHost();
        ResetMachineSettings();
        std::error_code ignored;
        // Removes the copy from the row before, because the last row needs a folder without it.
        fs::remove(Path("libvlsync.so"), ignored);
        if (c.withSync) Lay({{"libvlsync.so", Source::good}});
        gPluginTables.libraryFolder = folder_;
        LoadPlugins();
        // Runs before the machine file is read, so the log begins with VLSYNCINIT and the name
        // follows it.
        InitPlugins(1, 2, 1);
        gSettingFilePaths.machineFile = WriteFile("machine.mtl", c.file);

        // Reading the file is also what passes the name on; the test makes no separate call to the
        // plug-in.
        ReadMachineFile();

        // Expected in every row, so the file counts as read whatever the plug-in answers and even
        // without one.
        EXPECT_EQ(gSettingFileWatch.machineStatus, 1);
        EXPECT_EQ(gSyncMachineAnswer, c.answer);
        if (c.log != nullptr) {
            // In the row without a NAME line the log ends after VLSYNCINIT, which shows that the
            // plug-in was not asked at all.
            EXPECT_EQ(CallLog(gPluginTables.sync.library), c.log);
        }
    }
}

} // namespace
