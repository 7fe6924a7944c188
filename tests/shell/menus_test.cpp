// Menu resource 109, the English message file, the checks that follow the
// settings, the greying of a paused run, the enabling of the workpiece
// commands and the plug-ins' menu items.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "plugins/shell_menu_services.h"
#include "resources/resource_ids.h"
#include "resources/resource_tables.h"
#include "shell/menu_state.h"
#include "shell/menu_texts.h"
#include "shell_test_support.h"

namespace {

using shell_test::ItemWith;
using shell_test::TempFolder;
using shell_test::WriteFile;

// ItemWith finds an item by command id at any depth: the tests pass ids such as 32853, which sits
// in the stop-mode submenu two levels below the bar.
bool Checked(MenuHandle menu, int command) {
    return (ItemWith(menu, command).flags & kMenuItemChecked) != 0;
}

bool Greyed(MenuHandle menu, int command) {
    return (ItemWith(menu, command).flags & kMenuItemGrayed) != 0;
}

// Reads by position, which also reaches drop-down and submenu titles, where there is no command id
// to look up. Positions count from 0 and include separators.
std::string Text(MenuHandle menu, int position) {
    MenuItem item;
    GetMenuItemAt(menu, position, &item);
    return item.text;
}

// Gives each test a freshly loaded menu, since the functions under test change its texts and flags
// in place. The state they read is global, so it is reset on both sides of every test.
class MenusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        shell_test::ResetAll();
        char cwd[4096];
        // An empty string records that getcwd failed, and TearDown then leaves the working folder
        // alone.
        saved = getcwd(cwd, sizeof cwd) ? cwd : "";
        menu = LoadMenuResource(kMainMenuResource);
        // EnableLoadedCommands, DisableMenusWhileBusy, EnableMenusAfterRun and SetMenuItemEnabled
        // take no menu argument, so they can reach this menu only through the global handle.
        // Without this line they would have nothing to act on.
        gMainWindowHandles.mainMenu = menu;
    }
    void TearDown() override {
        // Goes back before the fixture's members are destroyed, so the process is no longer inside
        // the temporary folder when folder's destructor runs.
        if (!saved.empty()) (void)chdir(saved.c_str());
        shell_test::ResetAll();
    }
    // Opens a message file of that text from a folder of its own.
    void OpenMessages(const std::string& text) {
        WriteFile(folder.File("velmor.mes"), text);
        // OpenMessageFile takes no path and looks in the working folder, so the test has to move
        // there first. A failed ASSERT in this helper leaves only the helper; the calling test
        // carries on.
        ASSERT_EQ(chdir(folder.path.c_str()), 0);
        ASSERT_EQ(OpenMessageFile(), 1);
        EXPECT_EQ(gRunState.englishMode, 1);
    }
    TempFolder folder;
    std::string saved;
    MenuHandle menu = kNoMenu;
};

TEST_F(MenusTest, TheResourceHasEightDropDownsWithTheirItemsAndStartsTheRunCommandsGreyed) {
    ASSERT_EQ(GetMenuItemCountRecord(menu), 8);
    EXPECT_EQ(Text(menu, 0), "NCデータ(&N)");
    EXPECT_EQ(Text(menu, 7), "ヘルプ(&H)");
    const MenuHandle nc = GetSubMenuRecord(menu, 0);
    ASSERT_EQ(GetMenuItemCountRecord(nc), 6);
    EXPECT_EQ(ItemWith(menu, kCmdExit).text, "終了（&X）");
    // A separator is fetched by position because it has no command id of its own.
    MenuItem separator;
    GetMenuItemAt(nc, 4, &separator);
    EXPECT_EQ(separator.flags, kMenuItemSeparator);
    // The machining menu's stop-mode submenu sits at position 11; the
    // offsets item at 19, where a paused run greys it.
    const MenuHandle run = GetSubMenuRecord(menu, 2);
    const MenuHandle stop = GetSubMenuRecord(run, 11);
    ASSERT_NE(stop, kNoMenu);
    EXPECT_EQ(GetMenuItemCountRecord(stop), 6);
    MenuItem offsets;
    GetMenuItemAt(run, 19, &offsets);
    EXPECT_EQ(offsets.commandId, 32841);
    const MenuHandle options = GetSubMenuRecord(menu, 5);
    EXPECT_EQ(Text(options, 5), "被切削材データ保持レベル(&L)");
    // These ids are greyed by the resource itself, before any enabling call has run; the next list
    // is usable from the start.
    for (int id : {32773, 32774, 32786, 32815, 32831, 32882})
        EXPECT_TRUE(Greyed(menu, id)) << id;
    for (int id : {32771, 32784, 105, 32794})
        EXPECT_FALSE(Greyed(menu, id)) << id;
    EXPECT_EQ(LoadMenuResource(110), kNoMenu);
}

TEST_F(MenusTest, TheMessageFileRenamesTitlesItemsAndSubmenuItemsInOrder) {
    // The menu part in the order of the walk, with comments and blank lines
    // between, then the palette part.
    std::string text = "# English texts\n[File]\n Open\r\n\n Open for Work\n";
    OpenMessages(text);
    // Reads the open file to its end, fills the menu first and the palette labels second, then
    // closes the file. The order of lines in the file is therefore the only link between a text
    // and its item.
    ApplyEnglishTexts(menu);
    EXPECT_EQ(Text(menu, 0), "File");
    EXPECT_EQ(ItemWith(menu, kCmdSelectNc).text, "Open");
    EXPECT_EQ(ItemWith(menu, kCmdSelectNcAndWork).text, "Open for Work");
    // The file ended: every further item takes the text left in the buffer,
    // and keeps its greying and its drop-down.
    EXPECT_EQ(ItemWith(menu, kCmdVerifyReport).text, "Open for Work");
    EXPECT_TRUE(Greyed(menu, kCmdVerifyReport));
    EXPECT_EQ(Text(menu, 7), "Open for Work");
    EXPECT_NE(GetSubMenuRecord(menu, 7), kNoMenu);
    EXPECT_EQ(gPaletteLabels.texts[0], "Open for"); // 8 bytes for the caption
    EXPECT_EQ(gPaletteLabels.texts[1], "Open(&R)"); // four bytes and the mnemonic
    // The file holds no such text: the tool parameter labels are built in and depend only on
    // English mode. Label 17 stays Japanese even then.
    EXPECT_EQ(gToolParamLabels.texts[0], "Dia ");
    EXPECT_EQ(gToolParamLabels.texts[8], "TopR");
    EXPECT_EQ(gToolParamLabels.texts[17], "内高");
    // The file is closed: reading gives nothing more.
    std::string line;
    EXPECT_EQ(ReadMessageLine(line), 0);
}

TEST_F(MenusTest, AWholeMessageFileReachesTheLastItemAndThePalette) {
    // One entry per item of the walk: count them from the resource itself.
    std::string text;
    int entries = 0;
    const int titles = GetMenuItemCountRecord(menu);
    // This walk must match the one in ApplyEnglishTexts: a title, then its items in order, with a
    // submenu's items straight after the submenu's own title. One entry too many or too few would
    // shift every later text, palette included.
    for (int p = 0; p < titles; ++p) {
        text += "[T" + std::to_string(p) + "]\n";
        const MenuHandle dropDown = GetSubMenuRecord(menu, p);
        for (int i = 0; i < GetMenuItemCountRecord(dropDown); ++i) {
            MenuItem item;
            GetMenuItemAt(dropDown, i, &item);
            // Separators take no entry from the file.
            if (item.flags & kMenuItemSeparator) continue;
            text += " I" + std::to_string(entries++) + "\n";
            if (item.flags & kMenuItemPopup)
                for (int k = 0; k < GetMenuItemCountRecord(item.popup); ++k) {
                    MenuItem sub;
                    GetMenuItemAt(item.popup, k, &sub);
                    // k counts positions, not entries, so a separator leaves a gap in the numbers.
                    // The stop submenu has six items, which makes its last one "Level 5".
                    if (!(sub.flags & kMenuItemSeparator))
                        text += "  Level " + std::to_string(k) + "\n";
                }
        }
    }
    // The caption keeps 8 bytes, so this line becomes "MenuCapt".
    text += "MenuCaptionTooLong\n";
    // Twenty button texts of exactly four bytes, padded with spaces where shorter. With the
    // caption at index 0, word n lands in label n + 1: "-15 " is word 9 and appears in label 10.
    const char* words[] = {"Init", "Fit ", "Zoom", "Big ", "Smal", "1st ", "2nd ",
                           "3rd ", "4th ", "-15 ", "+15 ", "Back", " XZ ", " YZ ",
                           " XY ", "Top ", "Bot ", "Draw", "Undo", "Save"};
    // The tail must be cut off after four bytes, before the mnemonic is added: "Initxyz" becomes
    // "Init(&R)".
    for (const char* w : words)
        text += std::string(w) + "xyz\n";
    OpenMessages(text);
    ApplyEnglishTexts(menu);
    EXPECT_EQ(Text(menu, 7), "T7");
    // Only the first letter is compared, since the number behind it depends on how many items the
    // resource has.
    EXPECT_EQ(ItemWith(menu, kCmdVersionInfo).text.substr(0, 1), "I");
    EXPECT_EQ(ItemWith(menu, 32853).text, "Level 5"); // the stop submenu's last item
    const MenuHandle options = GetSubMenuRecord(menu, 5);
    EXPECT_EQ(Text(options, 5).substr(0, 1), "I"); // a submenu's title
    EXPECT_EQ(gPaletteLabels.texts[0], "MenuCapt");
    EXPECT_EQ(gPaletteLabels.texts[1], "Init(&R)");
    EXPECT_EQ(gPaletteLabels.texts[10], "-15 (&5)");
    EXPECT_EQ(gPaletteLabels.texts[20], "Save(&B)");
}

TEST_F(MenusTest, TheShippedEnglishFileHasOneEntryForEveryItemAndThenThePalette) {
    // Read before OpenMessages changes the working folder, so that a relative test data path still
    // resolves.
    const std::string shipped =
        shell_test::ReadFile(std::string(VELMOR_TEST_DATA) + "/../../samples/english/velmor.mes");
    ASSERT_FALSE(shipped.empty());
    OpenMessages(shipped);
    ApplyEnglishTexts(menu);
    EXPECT_EQ(Text(menu, 0), "&NC Data");
    EXPECT_EQ(Text(menu, 7), "&Help");
    EXPECT_EQ(ItemWith(menu, kCmdExit).text, "E&xit");
    EXPECT_EQ(ItemWith(menu, 32853).text, "&Non-stop");
    EXPECT_EQ(ItemWith(menu, 32870).text, "&4: C Key Off, NC Search Off (50% Less Memory)");
    // The last item took the last menu entry, so the palette lines follow.
    EXPECT_EQ(ItemWith(menu, kCmdVersionInfo).text, "&About/Environment");
    EXPECT_EQ(gPaletteLabels.texts[0], "Menu");
    EXPECT_EQ(gPaletteLabels.texts[1], "Init(&R)");
    EXPECT_EQ(gPaletteLabels.texts[13], " XZ (&8)");
    EXPECT_EQ(gPaletteLabels.texts[20], "Save(&B)");
    EXPECT_TRUE(Greyed(menu, kCmdVerifyReport)); // the greying stays
}

TEST_F(MenusTest, WithoutAMessageFileEverythingStaysJapanese) {
    // The temporary folder is new and holds no message file, so opening fails and English mode
    // stays 0.
    ASSERT_EQ(chdir(folder.path.c_str()), 0);
    EXPECT_EQ(OpenMessageFile(), 0);
    EXPECT_EQ(gRunState.englishMode, 0);
    // Still worth calling without a file: the palette and tool labels are then filled with their
    // Japanese texts.
    ApplyEnglishTexts(menu);
    EXPECT_EQ(Text(menu, 0), "NCデータ(&N)");
    EXPECT_EQ(gPaletteLabels.texts[0], "メニュー");
    EXPECT_EQ(gPaletteLabels.texts[1], "初期(&R)");
    EXPECT_EQ(gToolParamLabels.texts[0], "直径");
}

TEST_F(MenusTest, EntryLinesAreReadByTheirFormAndLongLinesComeAsTwo) {
    const std::string longLine(100, 'x');
    OpenMessages("#c\n[Menu]\n One\n  Two\nnot an entry\n" + longLine + "\n");
    std::string entry;
    // The result is the entry's level, taken from the line's form: 1 for brackets, 2 for one
    // leading space, 3 for two. The "#c" line before it is skipped.
    EXPECT_EQ(ReadMenuEntry(entry), 1);
    EXPECT_EQ(entry, "Menu");
    EXPECT_EQ(ReadMenuEntry(entry), 2);
    EXPECT_EQ(entry, "One");
    EXPECT_EQ(ReadMenuEntry(entry), 3);
    EXPECT_EQ(entry, "Two");
    std::string line;
    // Unlike ReadMenuEntry, this returns the line as it stands, newline included.
    EXPECT_EQ(ReadMessageLine(line), 1);
    EXPECT_EQ(line, "not an entry\n");
    EXPECT_EQ(ReadMessageLine(line), 1);
    // One read gives at most 79 characters, so the line of 100 comes as 79 and then 21 with the
    // newline. A caller must not take one read for one line.
    EXPECT_EQ(line, std::string(79, 'x'));
    EXPECT_EQ(ReadMessageLine(line), 1);
    EXPECT_EQ(line, std::string(21, 'x') + "\n");
    EXPECT_EQ(ReadMessageLine(line), 0);
    EXPECT_EQ(line, std::string(21, 'x') + "\n"); // the end keeps the last line
    // Closed by hand, because ApplyEnglishTexts, which otherwise does it, is not called here.
    CloseMessageFile();
}

TEST_F(MenusTest, ChecksFollowTheSettingsAndModes) {
    IniSettings& ini = gIniSettings;
    RunState& run = gRunState;
    ini.sound = 1;
    ini.pathStart = 0;
    ini.meshMode = 1;
    ini.saveLevel = 2;
    ini.differenceMode = 1;
    run.stopMode = 4;
    run.holderCheckMode = 4;
    run.fluteLengthCheckMode = 1;
    run.chipCheckMode = 7; // any other value is the last item
    gColourMode = 1;
    gWorkpieceGrid.keepUndo = 1;
    gWorkpieceGrid.keepLineNumbers = 0;
    ASSERT_EQ(UpdateMenuChecks(menu), 1);
    EXPECT_TRUE(Checked(menu, kCmdSound));
    EXPECT_FALSE(Checked(menu, kCmdPathWhileCutting));
    EXPECT_TRUE(Checked(menu, kCmdMeshMode));
    EXPECT_TRUE(Checked(menu, 32857));
    // The stop modes exclude one another: mode 4 checks 32857 and must leave the other four clear.
    for (int id = 32853; id <= 32856; ++id)
        EXPECT_FALSE(Checked(menu, id)) << id;
    EXPECT_TRUE(Checked(menu, 32898));
    EXPECT_FALSE(Checked(menu, 32838));
    EXPECT_TRUE(Checked(menu, 32847));
    EXPECT_TRUE(Checked(menu, 32900));
    EXPECT_EQ(gIniSettings.pauseCheckActive, 1); // holder mode 4 pauses
    EXPECT_TRUE(Checked(menu, kCmdColourByDirection));
    EXPECT_FALSE(Checked(menu, kCmdColourByPen));
    EXPECT_TRUE(Greyed(menu, kCmdColourByPen)); // no colour modes under the mesh
    EXPECT_TRUE(Checked(menu, 32865));
    EXPECT_TRUE(Checked(menu, 32868));
    EXPECT_TRUE(Checked(menu, kCmdDifferenceAlways));

    // A rapid mode outside 0-2 leaves the rapid marks alone.
    run.rapidCheckMode = 1;
    UpdateMenuChecks(menu);
    EXPECT_TRUE(Checked(menu, 32833));
    // The check on 32833 from mode 1 survives because the menu itself holds it; an unknown mode
    // neither sets nor clears a mark.
    run.rapidCheckMode = 9;
    run.holderCheckMode = 0;
    ini.meshMode = 0;
    UpdateMenuChecks(menu);
    EXPECT_TRUE(Checked(menu, 32833));
    // UpdateMenuChecks also writes this setting, in both directions: leaving holder mode 4 clears
    // it at the next call.
    EXPECT_EQ(gIniSettings.pauseCheckActive, 0);
    EXPECT_FALSE(Greyed(menu, kCmdColourByPen));
}

TEST_F(MenusTest, TheDataKeepingLevelIsGreyedUnderAGridAndStaysSo) {
    const MenuHandle options = GetSubMenuRecord(menu, 5);
    // The level item is a submenu title, so it is read by position, and anew at each call.
    auto levelGreyed = [&] {
        MenuItem item;
        GetMenuItemAt(options, 5, &item);
        return (item.flags & kMenuItemGrayed) != 0;
    };
    UpdateMenuChecks(menu);
    EXPECT_FALSE(levelGreyed());
    gWorkpieceGrid.surfaceState = 1;
    UpdateMenuChecks(menu);
    EXPECT_TRUE(levelGreyed());
    // Clearing the state does not bring the item back: a later UpdateMenuChecks leaves the greying
    // in place.
    gWorkpieceGrid.surfaceState = 0;
    UpdateMenuChecks(menu);
    EXPECT_TRUE(levelGreyed());
}

TEST_F(MenusTest, APausedRunGreysTheChangingItemsAndTheEndEnablesThemAgain) {
    // Needed because 32786 starts greyed in the resource, and the test below expects it to stay
    // usable during the pause.
    EnableLoadedCommands(); // a workpiece exists
    gRunState.runMode = 1;
    gRunState.runPaused = 1;
    ASSERT_EQ(DisableMenusWhileBusy(), 1);
    for (int id : {32771, 32772, 32773, 32784, 32850, 32785, 32787, 32895, 32826, 32827, 32788,
                   32817, 32841})
        EXPECT_TRUE(Greyed(menu, id)) << id;
    for (int id : {105, 32786, 32896, 32883, 32794})
        EXPECT_FALSE(Greyed(menu, id)) << id;
    // The drop-down's title on the menu bar is greyed, which closes the whole menu at once.
    MenuItem settingFiles;
    GetMenuItemAt(menu, 3, &settingFiles);
    EXPECT_TRUE(settingFiles.flags & kMenuItemGrayed);
    GetMenuItemAt(menu, 4, &settingFiles);
    EXPECT_FALSE(settingFiles.flags & kMenuItemGrayed); // the display menu stays

    gRunState.runMode = 0;
    gRunState.runPaused = 0;
    ASSERT_EQ(EnableMenusAfterRun(), 1);
    for (int id : {32771, 32772, 32784, 32895, 32841})
        EXPECT_FALSE(Greyed(menu, id)) << id;
    // Without a run there is nothing to grey.
    EXPECT_EQ(DisableMenusWhileBusy(), 0);
    EXPECT_FALSE(Greyed(menu, 32771));
}

TEST_F(MenusTest, AWorkpieceEnablesItsCommandsByColourModeUndoAndReference) {
    gColourMode = 1;
    gWorkpieceGrid.keepUndo = 0;
    ASSERT_EQ(EnableLoadedCommands(), 1);
    for (int id : {32786, 32895, 32826, 32827, 32788, 32817, 32896, 32789, 32790, 32894, 32851,
                   32815, 32889})
        EXPECT_FALSE(Greyed(menu, id)) << id;
    EXPECT_TRUE(Greyed(menu, kCmdStripPen));
    EXPECT_TRUE(Greyed(menu, kCmdCuttingVolume));
    EXPECT_TRUE(Greyed(menu, kCmdDifferencePaint)); // no reference model
    gColourMode = 0;
    gWorkpieceGrid.keepUndo = 1;
    // The test creates no such file: a path that is set is enough to enable the difference
    // command.
    gReferenceModelPath = "/tmp/ref.stl";
    EnableLoadedCommands();
    EXPECT_FALSE(Greyed(menu, kCmdStripPen));
    EXPECT_FALSE(Greyed(menu, kCmdCuttingVolume));
    EXPECT_FALSE(Greyed(menu, kCmdDifferencePaint));
    EXPECT_EQ(SetMenuItemEnabled(kCmdDifferencePaint, 0), 1);
    EXPECT_TRUE(Greyed(menu, kCmdDifferencePaint));
    // An id that is not in the menu gives 0 instead of 1.
    EXPECT_EQ(SetMenuItemEnabled(4242, 1), 0);
}

TEST_F(MenusTest, PlugInItemsGoIntoTheirDropDownsAndMoveWhatFollows) {
    // The arguments are the drop-down, the position in it, the id, the text and the enabled state;
    // 0 inserts the item greyed. Position 13 pushes kCmdThinWork to 14.
    InsertPluginMenuItem(menu, 1, 13, 32911, "Modifier A", 0);
    // Inserting at 6 moves the offsets item from 19 to 20, so greying at a fixed position 19 would
    // now hit its neighbour.
    InsertPluginMenuItem(menu, 2, 6, 32941, "Simulator A or F8", 0);
    const MenuHandle work = GetSubMenuRecord(menu, 1);
    const MenuHandle run = GetSubMenuRecord(menu, 2);
    MenuItem item;
    GetMenuItemAt(work, 13, &item);
    EXPECT_EQ(item.commandId, 32911);
    EXPECT_TRUE(item.flags & kMenuItemGrayed);
    GetMenuItemAt(work, 14, &item);
    EXPECT_EQ(item.commandId, kCmdThinWork);
    GetMenuItemAt(run, 6, &item);
    EXPECT_EQ(item.text, "Simulator A or F8");
    // The paused run greys the modifier item and still finds the offsets.
    EnableLoadedCommands();
    gPluginTables.modifierCount = 1;
    // The paused flag alone is enough for the greying; runMode is not set here.
    gRunState.runPaused = 1;
    DisableMenusWhileBusy();
    EXPECT_TRUE(Greyed(menu, 32841));
    EXPECT_TRUE(Greyed(menu, 32911));
    EXPECT_FALSE(Greyed(menu, kCmdThinWork));
}

} // namespace
