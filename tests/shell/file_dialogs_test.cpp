// The file dialogs: titles and filters of every caller's row in both
// languages with the plug-ins' entries, the remembered filters, the written
// back folders and the OK button's text of special loads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "plugins/plugin_host.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/system_info.h"
#include "workpiece/grid_transforms.h"
#include "workpiece/io/axis_swing.h"
#include "workpiece/shell_services.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Only the address is used: a non-null library pointer is what marks a plug-in slot as filled, so
// an int will do.
int gLibrary = 0; // stands for a loaded plug-in library

// The request builders read their language, system version, plug-in tables and special-load flags
// from globals. Clearing runs before and after a test, so fake plug-ins or a remembered filter
// cannot leak into the next one or into other tests of the same program.
class FileDialogsTest : public ::testing::Test {
  protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear() {
        gPluginTables = PluginTables{}; // fake handles: never unloaded
        ResetDialogs();
        ResetFileDialogs();
        // englishMode and vistaOrLater live in these two structs; left changed, they would alter
        // the labels and the way names and patterns are passed in a later test.
        gRunState = RunState{};
        gDesktopFlags = DesktopFlags{};
        // Either of these flags, left set, renames the OK button and adds hook flags to an open
        // request, which would break the exact comparison in FlagsOfTheThreeWrappers.
        gAxisSwing.flag = 0;
        gReverseSettings.flag = 0;
    }
    // Fills two loaders, one saver and one reader. The suffixes come as single endings and as
    // lists, so that ".LT1;.LT2" has to arrive in the filter as "*.LT1;*.LT2".
    static void LoadPluginsOfEveryKind() {
        gPluginTables.loader[0] = {};
        gPluginTables.loader[0].library = &gLibrary;
        gPluginTables.loader[0].name = "Loader One";
        gPluginTables.loader[0].suffix = ".LD1";
        gPluginTables.loader[1].library = &gLibrary;
        gPluginTables.loader[1].name = "Loader Two";
        gPluginTables.loader[1].suffix = ".LT1;.LT2";
        gPluginTables.loaderCount = 2;
        gPluginTables.saver[0].library = &gLibrary;
        gPluginTables.saver[0].name = "Saver";
        gPluginTables.saver[0].suffix = ".SV";
        gPluginTables.saverCount = 1;
        gPluginTables.reader[0].library = &gLibrary;
        gPluginTables.reader[0].name = "Reader";
        gPluginTables.reader[0].suffix = ".RD;.RE";
        gPluginTables.readerCount = 1;
    }
};

// Label and pattern of each entry, in filter order. Positions count from 1, so the preselected
// index 3 is the combined ZOZ and STL entry.
const Pairs kModelEnglish = {
    {"ZOZ(*.ZOZ)", "*.ZOZ"}, {"STL Format(*.STL)", "*.STL"}, {"MODEL(*.ZOZ;*.STL)", "*.ZOZ;*.STL"}};
// Same order as the English list, because the filter index and the file kind taken from it go by
// position and not by label.
const Pairs kModelJapanese = {{"ZOZﾌｧｲﾙ(*.ZOZ)", "*.ZOZ"},
                              {"STLﾌｫｰﾏｯﾄ(*.STL)", "*.STL"},
                              {"形状ﾌｧｲﾙ(*.ZOZ;*.STL)", "*.ZOZ;*.STL"}};
// A plug-in's label is its bare name, with no pattern in brackets. The entries follow the slot
// order of the loader table.
const Pairs kLoaders = {{"Loader One", "*.LD1"}, {"Loader Two", "*.LT1;*.LT2"}};
// The position here is also the save format: choosing entry 4 sets gSaveFileKind to 4. Moving an
// entry would change what a remembered index means.
const Pairs kWorkSaveEnglish = {{"ZOZ(*.ZOZ)", "*.ZOZ"},
                                {"STL Format/Text(*.STL)", "*.STL"},
                                {"STL Format/Binary/Intel(*.STL)", "*.STL"},
                                {"STL Format/Binary/Motolora系(*.STL)", "*.STL"},
                                {"VRML2.0/Facet(*.WRL)", "*.WRL"},
                                {"VRML2.0/Points(*.WRL)", "*.WRL"}};
const Pairs kWorkSaveJapanese = {
    {"被切削材定義ﾌｧｲﾙ(*.ZOZ)", "*.ZOZ"},       {"STLﾌｫｰﾏｯﾄ/ﾃｷｽﾄ(*.STL)", "*.STL"},
    {"STLﾌｫｰﾏｯﾄ/ﾊﾞｲﾅﾘ/ｲﾝﾃﾙ系(*.STL)", "*.STL"}, {"STLﾌｫｰﾏｯﾄ/ﾊﾞｲﾅﾘ/ﾓﾄﾛｰﾗ系(*.STL)", "*.STL"},
    {"VRML2.0/多面体出力(*.WRL)", "*.WRL"},     {"VRML2.0/格子点出力(*.WRL)", "*.WRL"}};

// The first list is taken by value, so the shared constants stay as they are and the plug-in
// entries land behind the built-in ones.
Pairs Joined(Pairs a, const Pairs& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Builds requests without showing a dialog, in one pass without plug-ins and one with them. The
// rows hold the lists of the second pass; the first pass takes the plug-in entries out before
// comparing.
TEST_F(FileDialogsTest, EveryCallersRowBuildsItsTitleAndFilterInBothLanguages) {
    enum Wrapper { kOpen, kSave, kNc };
    const struct {
        Wrapper wrapper;
        // Goes to the open and save builders. The NC builder takes no kind, so its rows hold 0.
        int kind;
        int english;
        const char* title;
        Pairs pairs; // with every kind of plug-in loaded
        // Counted from 1 for the open and save rows; the NC rows expect 0.
        int index;
    } rows[] = {
        {kOpen, kOpenToolFile, 1, "TTL", {{"TTL(*.TTL)", "*.TTL"}}, 1},
        {kOpen, kOpenToolFile, 0, "工具設定ファイル", {{"工具設定ﾌｧｲﾙ(*.TTL)", "*.TTL"}}, 1},
        {kOpen, kOpenControllerFile, 1, "CTL", {{"CTL(*.CTL)", "*.CTL"}}, 1},
        {kOpen,
         kOpenControllerFile,
         0,
         "コントローラ定義ファイル",
         {{"ｺﾝﾄﾛ-ﾗ定義ﾌｧｲﾙ(*.CTL)", "*.CTL"}},
         1},
        {kOpen, kOpenWorkpiece, 1, "ZOZ", Joined(kModelEnglish, kLoaders), 3},
        {kOpen, kOpenWorkpiece, 0, "被切削材定義ファイル", Joined(kModelJapanese, kLoaders), 3},
        {kOpen, kOpenMachineFile, 1, "MTL", {{"MTL(*.MTL)", "*.MTL"}}, 1},
        {kOpen, kOpenMachineFile, 0, "機械定義ファイル", {{"機械定義ﾌｧｲﾙ(*.MTL)", "*.MTL"}}, 1},
        {kOpen, kOpenReferenceModel, 1, "Basis Model", Joined(kModelEnglish, kLoaders), 3},
        {kOpen, kOpenReferenceModel, 0, "基準形状ファイル", Joined(kModelJapanese, kLoaders), 3},
        {kSave, kSaveWorkpieceFile, 1, "Save Work", Joined(kWorkSaveEnglish, {{"Saver", "*.SV"}}),
         1},
        {kSave, kSaveWorkpieceFile, 0, "形状データを保存",
         Joined(kWorkSaveJapanese, {{"Saver", "*.SV"}}), 1},
        {kSave, kSaveNcOutput, 1, "Save NC-data", {{"NC-data File(*.NC)", "*.NC"}}, 1},
        {kSave, kSaveNcOutput, 0, "NCデータを保存", {{"出力NCﾃﾞ-ﾀﾌｧｲﾙ(*.NC)", "*.NC"}}, 1},
        {kSave, kSaveViewImage, 1, "Save Image", {{"Image File(*.PNG)", "*.PNG"}}, 1},
        {kSave, kSaveViewImage, 0, "画像保存", {{"画像ﾌｧｲﾙ(*.PNG)", "*.PNG"}}, 1},
        {kNc,
         0,
         1,
         "NC DATA FILE",
         {{"user specified files(*.NC)", "*.NC"},
          {"NC-File(*.NC)", "*.NC"},
          {"All(*.*)", "*.*"},
          {"Reader", "*.RD;*.RE"}},
         0},
        {kNc,
         0,
         0,
         "NCデータファイル",
         {{"ユーザー指定(*.NC)", "*.NC"},
          {"NCファイル(*.NC)", "*.NC"},
          {"すべてのﾌｧｲﾙ(*.*)", "*.*"},
          {"Reader", "*.RD;*.RE"}},
         0},
    };
    // The NC rows depend on this: with 0 the user's pattern would go to customFilter and be
    // missing from the list they expect.
    gDesktopFlags.vistaOrLater = 1;
    // The pass without plug-ins has to come first, since nothing inside the loop empties the
    // tables again.
    for (int plugins = 0; plugins < 2; ++plugins) {
        if (plugins) LoadPluginsOfEveryKind();
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.title) + (plugins ? " with plug-ins" : ""));
            // Set before the build, because the labels are chosen while the request is built.
            gRunState.englishMode = row.english;
            // The owner 7 and the folder are arbitrary values that must reach the request
            // unchanged. "*.NC" is the user's pattern, so it shows up both in the first NC label
            // and as its pattern.
            const FileDialogRequest r =
                row.wrapper == kOpen   ? BuildOpenFileRequest(7, row.kind, "/data")
                : row.wrapper == kSave ? BuildSaveFileRequest(7, row.kind, "/data", "")
                                       : BuildNcFileRequest(7, "/data", "*.NC");
            EXPECT_EQ(r.title, row.title);
            EXPECT_EQ(r.folder, "/data");
            EXPECT_EQ(r.owner, 7u);
            // The same index holds in both passes: plug-in entries are added at the end and do not
            // shift the built-in ones.
            EXPECT_EQ(r.filterIndex, row.index);
            EXPECT_EQ(r.save, row.wrapper == kSave ? 1 : 0);
            // Without plug-ins the plug-in entries are missing.
            Pairs expected = row.pairs;
            if (!plugins)
                std::erase_if(expected, [](const auto& p) {
                    // Searching backwards from position 0 can match only at the start of the
                    // label, so this removes "Loader One" and "Loader Two" and leaves the built-in
                    // labels alone.
                    return p.first == "Reader" || p.first == "Saver" ||
                           p.first.rfind("Loader", 0) == 0;
                });
            // Comparing the whole lists checks the order of the entries as well as their text.
            EXPECT_EQ(SplitFileFilter(r.filter), expected);
            // The filter ends with exactly one empty string.
            ASSERT_GE(r.filter.size(), 2u);
            // One NUL closes the last pattern and the second is the empty string that ends the
            // list, as in "*.NC" followed by two NULs.
            EXPECT_EQ(r.filter.substr(r.filter.size() - 2), std::string(2, '\0'));
            // The byte before the two NULs must still be text; a third NUL would mean a second
            // empty string.
            EXPECT_NE(r.filter[r.filter.size() - 3], '\0');
        }
    }
}

// Exact equality needs no special load flagged and no save name with a dot, since those can add
// hook flags. An open asks for an existing file, a save asks before overwriting.
TEST_F(FileDialogsTest, FlagsOfTheThreeWrappers) {
    EXPECT_EQ(BuildOpenFileRequest(0, kOpenWorkpiece, "").flags,
              kFileExplorer | kFileMustExist | kFileNoChangeDir | kFileHideReadOnly);
    EXPECT_EQ(BuildSaveFileRequest(0, kSaveNcOutput, "", "").flags,
              kFileExplorer | kFileOverwritePrompt | kFileNoChangeDir | kFileHideReadOnly);
    // Unlike the other two, the NC request goes without kFileExplorer.
    EXPECT_EQ(BuildNcFileRequest(0, "", "*.NC").flags,
              kFileMustExist | kFileNoChangeDir | kFileHideReadOnly);
}

TEST_F(FileDialogsTest, FilterHelpers) {
    EXPECT_EQ(ExtensionsToFilter(".ABC"), "*.ABC");
    EXPECT_EQ(ExtensionsToFilter(".A;.B"), "*.A;*.B");
    // "*.A;*.B" is seven characters, so the result carries no NUL of its own.
    EXPECT_EQ(ExtensionsToFilter(".A;.B").size(), 7u);
    // The first ending gets its star whether or not it starts with a dot. After a semicolon a star
    // is put in only before a dot, which is why the B of the next case stays bare.
    EXPECT_EQ(ExtensionsToFilter("ABC"), "*ABC");
    EXPECT_EQ(ExtensionsToFilter(".A;B"), "*.A;B");

    // The base lengths stop before the last pattern's NUL.
    gRunState.englishMode = 1;
    // The three entries take 17, 24 and 30 bytes with their NULs, 71 in all once the last
    // pattern's NUL is left out.
    EXPECT_EQ(FilterBaseLength(BuildOpenFileRequest(0, kOpenWorkpiece, "").filter), 71u);
    // 180 bytes: the "系" of one label takes three bytes in UTF-8.
    EXPECT_EQ(FilterBaseLength(BuildSaveFileRequest(0, kSaveWorkpieceFile, "", "").filter), 180u);

    // Slots without a library are passed over.
    const void* handles[3] = {&gLibrary, nullptr, &gLibrary};
    // Names and suffixes run parallel to the handles: slot 1 has a null handle, so "B" must not
    // appear although its texts are filled in.
    const std::string names[3] = {"A", "B", "C"};
    const std::string suffixes[3] = {".A", ".B", ".C1;.C2"};
    // The explicit length 7 keeps the embedded NULs. The base length is 5 here, the end of "*.X",
    // so new entries start there and the closing NULs move to the new end.
    const std::string base("X\0*.X\0\0", 7);
    // sizeof counts the NUL the compiler adds to a literal; taking 1 off leaves just the two that
    // are written out.
    EXPECT_EQ(AppendPluginFilters(FilterBaseLength(base), 3, handles, names, suffixes, base),
              std::string("X\0*.X\0A\0*.A\0C\0*.C1;*.C2\0\0",
                          sizeof("X\0*.X\0A\0*.A\0C\0*.C1;*.C2\0\0") - 1));
    // The count limits the slots that are read: with 1 the filled slot 2 is ignored.
    EXPECT_EQ(AppendPluginFilters(FilterBaseLength(base), 1, handles, names, suffixes, base),
              std::string("X\0*.X\0A\0*.A\0\0", sizeof("X\0*.X\0A\0*.A\0\0") - 1));

    // The separator before the name is dropped, except that a root keeps its slash. With mixed
    // separators the last one counts, whichever kind it is.
    const struct {
        const char* path;
        const char* folder;
    } dirs[] = {{"D:\\WORK\\SUB\\A.ZOZ", "D:\\WORK\\SUB"},
                {"C:\\PART1.NC", "C:"},
                {"/home/u/nc/PART.NC", "/home/u/nc"},
                {"/PART.NC", "/"},
                {"PART.NC", ""},
                {"a/b\\c.zoz", "a/b"}};
    for (const auto& d : dirs) {
        // A non-empty start value shows that a path without a separator really empties the folder
        // instead of leaving it alone.
        std::string folder = "unchanged";
        DirectoryPart(d.path, folder);
        EXPECT_EQ(folder, d.folder) << d.path;
    }
}

// The steps build on each other: later checks read the kinds, folders and filter indexes that
// earlier dialogs left behind, so their order matters.
TEST_F(FileDialogsTest, ChosenFilesFoldersAndFiltersAreWrittenBackAndRemembered) {
    std::string folder = "/start", path;
    // A workpiece open remembers its filter and sets the file kind.
    ScriptFileDialog({1, "/w/sub/PART.STL", 2});
    // A scripted answer holds the result, the chosen path and the filter index. Index 2 is the STL
    // entry and becomes the file kind.
    EXPECT_EQ(OpenFileDialog(0, kOpenWorkpiece, folder, path), 1);
    EXPECT_EQ(path, "/w/sub/PART.STL");
    EXPECT_EQ(folder, "/w/sub");
    EXPECT_EQ(gWorkpieceFileKind, 2);
    // A workpiece open that has remembered nothing starts at 3; after the answer it starts at 2.
    EXPECT_EQ(BuildOpenFileRequest(0, kOpenWorkpiece, folder).filterIndex, 2);
    // The file-name field of an open dialog starts empty.
    EXPECT_EQ(ShownFileDialogs()[0].fileName, "");
    // The dialog was shown with the folder as it stood before the write-back, although the
    // variable already holds "/w/sub".
    EXPECT_EQ(ShownFileDialogs()[0].folder, "/start");

    // A tool-file open writes its folder back but keeps its filter index.
    std::string toolFolder = "/t", toolPath;
    ScriptFileDialog({1, "/tools/a.ttl", 1});
    EXPECT_EQ(OpenFileDialog(0, kOpenToolFile, toolFolder, toolPath), 1);
    EXPECT_EQ(toolFolder, "/tools");
    // The tool dialog answered with index 1, so a 2 here proves that it leaves the workpiece kind
    // alone.
    EXPECT_EQ(gWorkpieceFileKind, 2);

    // The fourth entry of the workpiece save: STL binary big-endian, and the
    // next workpiece save starts there; the image save keeps its own entry.
    std::string savePath = "PART";
    ScriptFileDialog({1, "/out/PART.STL", 4});
    EXPECT_EQ(SaveFileDialog(0, kSaveWorkpieceFile, folder, savePath), 1);
    // Shown dialogs are added at the end, so the newest is taken from the back.
    EXPECT_EQ(ShownFileDialogs().back().fileName, "PART"); // the name last used
    EXPECT_EQ(gSaveFileKind, 4);
    EXPECT_EQ(folder, "/out");
    EXPECT_EQ(BuildSaveFileRequest(0, kSaveWorkpieceFile, folder, "").filterIndex, 4);
    EXPECT_EQ(BuildSaveFileRequest(0, kSaveViewImage, folder, "").filterIndex, 1);

    // Cancelling the reference-model dialog changes nothing.
    std::string referencePath = "basic.zoz", referenceFolder = "/ref";
    // Set to 2 while the cancelled answer carries index 1, so that a wrong write would show.
    gReferenceModelFileKind = 2;
    ScriptFileDialog({0, "/x/y.zoz", 1});
    EXPECT_EQ(OpenFileDialog(0, kOpenReferenceModel, referenceFolder, referencePath), 0);
    EXPECT_EQ(referencePath, "basic.zoz");
    EXPECT_EQ(referenceFolder, "/ref");
    EXPECT_EQ(gReferenceModelFileKind, 2);
    // Still the starting index 3, although the workpiece open now remembers 2: the two dialogs do
    // not share a memory.
    EXPECT_EQ(BuildOpenFileRequest(0, kOpenReferenceModel, "").filterIndex, 3);
    // Confirming it sets the reference model's kind.
    ScriptFileDialog({1, "/x/y.zoz", 1});
    EXPECT_EQ(OpenFileDialog(0, kOpenReferenceModel, referenceFolder, referencePath), 1);
    EXPECT_EQ(gReferenceModelFileKind, 1);
    // The reference model has a kind of its own; confirming it with 1 must not touch the
    // workpiece's 2.
    EXPECT_EQ(gWorkpieceFileKind, 2);

    // The NC dialog: the chosen path replaces the pattern.
    std::string ncFolder = "/nc", pattern = "*.NC";
    ScriptFileDialog({1, "/nc/jobs/P1.NC", 0});
    // The second string works both ways: it goes in as the pattern to list and comes back as the
    // chosen path.
    EXPECT_EQ(OpenNcFileDialog(0, ncFolder, pattern), 1);
    EXPECT_EQ(pattern, "/nc/jobs/P1.NC");
    EXPECT_EQ(ncFolder, "/nc/jobs");
    // Unanswered: cancelled, nothing written.
    pattern = "*.NC";
    // The earlier answers are used up, so this dialog finds none. The pattern was put back first
    // because the confirmed call had replaced it with a path.
    EXPECT_EQ(OpenNcFileDialog(0, ncFolder, pattern), 0);
    EXPECT_EQ(pattern, "*.NC");
}

// One special load at a time in both languages, then all four together to fix their precedence:
// axis swing comes before the others.
TEST_F(FileDialogsTest, SpecialLoadsRenameTheOkButton) {
    const struct {
        int axisSwing, reverse, reference, merge, english;
        const char* okText;
    } cases[] = {
        {0, 0, 0, 0, 1, ""},
        {1, 0, 0, 0, 1, "&GO"},
        {1, 0, 0, 0, 0, "これを振る"},
        {0, 1, 0, 0, 1, "&Reverse"},
        {0, 1, 0, 0, 0, "これを反転"},
        {0, 0, 1, 0, 1, "&OK"},
        {0, 0, 1, 0, 0, "これを基準に"},
        {0, 0, 0, 1, 1, "&Merge"},
        {0, 0, 0, 1, 0, "これをマージ"},
        {1, 1, 1, 1, 1, "&GO"}, // the first flag in order wins
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.okText);
        // All four flags are written for each case, so nothing carries over from the case before.
        gAxisSwing.flag = c.axisSwing;
        gReverseSettings.flag = c.reverse;
        gFileDialogOperations = {c.reference, c.merge};
        gRunState.englishMode = c.english;
        const FileDialogRequest r = BuildOpenFileRequest(0, kOpenWorkpiece, "");
        EXPECT_EQ(r.okText, c.okText);
        const bool hooked = c.axisSwing || c.reverse || c.reference || c.merge;
        // Either of the two flags satisfies the mask, so a special load needs at least one of them
        // and a plain load must have neither.
        EXPECT_EQ((r.flags & (kFileEnableHook | kFileEnableSizing)) != 0, hooked);
    }
}

TEST_F(FileDialogsTest, OlderSystemsGetTheInitialNameAndThePatternThroughOtherWays) {
    // Before Vista a save name with a dot reaches the field through the hook.
    gDesktopFlags.vistaOrLater = 0;
    // The same name is built for both system versions. Only the older one needs the hook, and only
    // because of the dot: "PART" goes without it.
    FileDialogRequest r = BuildSaveFileRequest(0, kSaveWorkpieceFile, "", "PART.ZOZ");
    EXPECT_EQ(r.fileName, "PART.ZOZ");
    EXPECT_NE(r.flags & kFileEnableHook, 0u);
    // Building the request alone leaves no initial name pending.
    EXPECT_EQ(gFileDialogMemory.pendingFlag, 0);
    r = BuildSaveFileRequest(0, kSaveWorkpieceFile, "", "PART");
    EXPECT_EQ(r.fileName, "PART");
    EXPECT_EQ(r.flags & kFileEnableHook, 0u);
    gDesktopFlags.vistaOrLater = 1;
    r = BuildSaveFileRequest(0, kSaveWorkpieceFile, "", "PART.ZOZ");
    EXPECT_EQ(r.fileName, "PART.ZOZ");
    EXPECT_EQ(r.flags & kFileEnableHook, 0u);

    // Before Vista the NC pattern is the custom filter, not a list entry.
    gDesktopFlags.vistaOrLater = 0;
    gRunState.englishMode = 1;
    r = BuildNcFileRequest(0, "", "*.TAP");
    // 20 characters of label and 5 of pattern, each with its NUL, make the 27 bytes.
    EXPECT_EQ(r.customFilter, std::string("user specified files\0*.TAP\0", 27));
    // The user's entry is absent from the list here, which leaves the two fixed ones, as no
    // plug-in is loaded.
    EXPECT_EQ(SplitFileFilter(r.filter), (Pairs{{"NC-File(*.NC)", "*.NC"}, {"All(*.*)", "*.*"}}));
    EXPECT_EQ(r.filterIndex, 0);
    // A long pattern stands twice in the modern list, whole.
    gDesktopFlags.vistaOrLater = 1;
    // 257 characters are too many for a 256-byte buffer, so a fixed buffer of that size on the way
    // would cut the pattern.
    const std::string pattern(257, 'P');
    r = BuildNcFileRequest(0, "", pattern);
    EXPECT_EQ(SplitFileFilter(r.filter)[0].second, pattern);
}

} // namespace
