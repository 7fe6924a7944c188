// The run guard over every command, and the small commands: each group
// switches its setting and the menu mark follows; the colour mode remakes its
// ramps; the setting files take a dropped file without a dialog; the dialogs
// other parts supply answer "not active" until they exist.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "display/colour_resources.h"
#include "display/png_image.h"
#include "display/status_panes.h"
#include "display/view_frame.h"
#include "engine/plugin_tools.h"
#include "platform/message_box.h"
#include "platform/shell_open.h"
#include "resources/resource_ids.h"
#include "resources/resource_tables.h"
#include "shell/command_guard.h"
#include "shell/menu_state.h"
#include "shell/progress.h"
#include "shell/startup.h"
#include "shell/switch_commands.h"
#include "shell/workpiece_edit_commands.h"
#include "shell_test_support.h"
#include "workpiece/grid_offset.h"

namespace {

using shell_test::ItemWith;

// Looks the item up afresh in the menu held by gMainWindowHandles on each call, so a check made
// after Send sees the flags that the command left behind.
bool Checked(int command) {
    return (ItemWith(MenuHandle(gMainWindowHandles.mainMenu), command).flags & kMenuItemChecked) !=
           0;
}

bool Greyed(int command) {
    return (ItemWith(MenuHandle(gMainWindowHandles.mainMenu), command).flags & kMenuItemGrayed) !=
           0;
}

// Every command item of the menu and its drop-downs.
void CollectCommands(MenuHandle menu, std::set<int>& out) {
    // Walks the tree depth first. The set drops repeats, so an id that stands in two drop-downs is
    // recorded once.
    const int count = GetMenuItemCountRecord(menu);
    for (int p = 0; p < count; ++p) {
        MenuItem item;
        GetMenuItemAt(menu, p, &item);
        const MenuHandle sub = GetSubMenuRecord(menu, p);
        // An item that opens a drop-down is descended into and its own id is not recorded. Plain
        // items with id 0 carry no command and are left out, so the table check does not ask for a
        // row for them.
        if (sub != kNoMenu)
            CollectCommands(sub, out);
        else if (item.commandId != 0)
            out.insert(item.commandId);
    }
}

// Drives a command through the main window's own handler, as a menu choice would, and hands back
// its answer: 0, kCommandFailed or kNotActive in these tests. The failure record is cleared first,
// so a text found in gCommandFailure afterwards belongs to this command and not to an earlier one.
intptr_t Send(int command, WindowHandle window = kNoWindow) {
    ClearCommandFailure();
    return OnMainWindowCommand(window, Message::command, uintptr_t(command), 0);
}

// The settings, the run state, the grid and the window handles are globals shared by all tests of
// the program. The fixture therefore resets them on both sides of each test, and every test starts
// idle, without a workpiece and with a newly loaded menu.
class SwitchCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        shell_test::ResetAll();
        ResetSwitchCommands();
        ResetWorkpieceEditCommands();
        ResetGridOffset();
        // The flag and the menu are set after the resets, so that no reset can undo them. The one
        // test that draws sets noDisplay back to 0 itself.
        gRunState.noDisplay = 1;
        gMainWindowHandles.mainMenu = LoadMenuResource(kMainMenuResource);
    }
    void TearDown() override {
        ResetSwitchCommands();
        ResetWorkpieceEditCommands();
        ResetGridOffset();
        // Takes out the recorder that the help test installs, so that no later test writes into
        // its list.
        SetFileOpener(nullptr);
        shell_test::ResetAll();
    }
    // Defines a small block from (0, 0, -10) to (4, 4, 0) with pitch 1.0, which the pitch test
    // relies on. The ASSERT leaves only this helper when it fails; the calling test goes on.
    static void Block() { ASSERT_EQ(DefineStockGrid(Vec3{0, 0, -10}, Vec3{4, 4, 0}, 1.0), 1); }
};

// --- The run guard -------------------------------------------------------------

// Allowed in the states idle, running, paused and pumping (an offset works).
struct GuardRow {
    int command;
    // One character for each state, with the state number as index and '1' for allowed. "1010"
    // allows a command when idle (0) and paused (2), and refuses it while running (1) and pumping
    // (3).
    const char* allowed;
};

// A new menu item needs a row here, because the test below looks up every command of the menu
// resource in this table. The reverse is not checked, so a row may name an id that the menu lacks.
constexpr GuardRow kGuardRows[] = {
    // Display switches, windows, help, version, save levels: at any time.
    {104, "1111"},
    {801, "1111"},
    {213, "1111"},
    {32816, "1111"},
    {32883, "1111"},
    {32828, "1111"},
    {32829, "1111"},
    {32840, "1111"},
    {32796, "1111"},
    {32798, "1111"},
    {32800, "1111"},
    {32872, "1111"},
    {32879, "1111"},
    {32794, "1111"},
    {32843, "1111"},
    {32844, "1111"},
    {32891, "1111"},
    {32892, "1111"},
    {32864, "1111"},
    {32865, "1111"},
    {32866, "1111"},
    {248, "1111"},
    {257, "1111"},
    {261, "1111"},
    // Stop and check modes change between blocks.
    {32853, "1111"},
    {32854, "1111"},
    {32855, "1111"},
    {32856, "1111"},
    {32857, "1111"},
    {32837, "1111"},
    {32833, "1111"},
    {32897, "1111"},
    {32838, "1111"},
    {32874, "1111"},
    {32880, "1111"},
    {32839, "1111"},
    {32898, "1111"},
    {32845, "1111"},
    {32847, "1111"},
    {32846, "1111"},
    {32899, "1111"},
    {32875, "1111"},
    {32876, "1111"},
    {32877, "1111"},
    {32900, "1111"},
    // The runs start when idle and resume a pause.
    {32774, "1010"},
    {32775, "1010"},
    {32776, "1010"},
    {32777, "1010"},
    {32778, "1010"},
    {32831, "1010"},
    {32881, "1010"},
    {32882, "1010"},
    {32941, "1010"},
    {32943, "1010"},
    // Exit ends a paused run first.
    {105, "1010"},
    // Dialogs and commands that only read the grid: idle or at a pause.
    {32779, "1010"},
    {32819, "1010"},
    {122, "1010"},
    {128, "1010"},
    {208, "1010"},
    {32812, "1010"},
    {32842, "1010"},
    {32884, "1010"},
    {32852, "1010"},
    {32786, "1010"},
    {32815, "1010"},
    {32889, "1010"},
    {32822, "1010"},
    {32793, "1010"},
    {32813, "1010"},
    {32851, "1010"},
    // The grid, the tool tables, the NC program and the run state: idle only.
    {138, "1000"},
    {154, "1000"},
    {32771, "1000"},
    {32772, "1000"},
    {32773, "1000"},
    {32781, "1000"},
    {32782, "1000"},
    {32783, "1000"},
    {32784, "1000"},
    {32785, "1000"},
    {32787, "1000"},
    {32901, "1000"},
    {32788, "1000"},
    {32789, "1000"},
    {32790, "1000"},
    {32817, "1000"},
    {32820, "1000"},
    {32826, "1000"},
    {32827, "1000"},
    {32850, "1000"},
    {32893, "1000"},
    {32894, "1000"},
    {32895, "1000"},
    {32896, "1000"},
    {32841, "1000"},
    {32867, "1000"},
    {32868, "1000"},
    {32869, "1000"},
    {32870, "1000"},
    {32911, "1000"},
    {32913, "1000"},
    {32931, "1000"},
    // No command of the program: the default procedure, at any time.
    {40000, "1111"},
};

// Puts the globals that the guard reads into one of the four states. All three fields are written
// each time, so nothing remains of the state before: 1 gives runMode 3 unpaused, 2 gives runMode 3
// with runPaused 1, 3 gives runMode 0 with the offset pool busy, and 0 clears them all.
void EnterState(int state) {
    gRunState.runMode = state == 1 || state == 2 ? 3 : 0;
    gRunState.runPaused = state == 2 ? 1 : 0;
    gOffsetPoolState.busy = state == 3 ? 1 : 0;
}

TEST_F(SwitchCommandsTest, TheRunGuardTableOverEveryCommand) {
    // The order must match the state numbers of EnterState and the character positions in
    // GuardRow::allowed. A further state needs an entry here, a branch there and one more
    // character in each row.
    const GuardState states[] = {GuardState::idle, GuardState::running, GuardState::paused,
                                 GuardState::pumping};
    for (const GuardRow& row : kGuardRows) {
        for (int s = 0; s < kGuardStateCount; ++s) {
            SCOPED_TRACE(std::to_string(row.command) + " in state " + std::to_string(s));
            EnterState(s);
            // Confirms that the fields set by EnterState really amount to the state meant, before
            // the permission for that state is judged.
            EXPECT_EQ(CurrentGuardState(), states[s]);
            EXPECT_EQ(IsCommandAllowedNow(row.command), row.allowed[s] == '1' ? 1 : 0);
            // A refused command says so, with its reason, and does nothing.
            if (row.allowed[s] == '0') {
                // Only refused commands are sent. An allowed one would really run, opening dialogs
                // or starting a run, so for those the guard's answer alone is checked.
                EXPECT_EQ(Send(row.command), kCommandFailed);
                EXPECT_FALSE(gCommandFailure.english.empty());
            }
        }
    }
    // The loop ends in the pumping state; the run state goes back to idle before the menu is
    // examined.
    EnterState(0);
    // The table covers every item of the menu, and every item has a class.
    std::set<int> menuCommands;
    // Loads a second copy from the resource, so the comparison covers the menu as it is defined
    // and not the one a command may have changed.
    CollectCommands(LoadMenuResource(kMainMenuResource), menuCommands);
    std::set<int> rows;
    for (const GuardRow& row : kGuardRows)
        rows.insert(row.command);
    for (int command : menuCommands) {
        EXPECT_TRUE(rows.count(command)) << command;
        EXPECT_NE(ClassOfCommand(command), CommandClass::unclaimed) << command;
    }
}

// What a paused run greys in the menu, the guard refuses while paused.
TEST_F(SwitchCommandsTest, TheGuardRefusesWhatAPausedRunGreys) {
    // The paused state must be set before the menu is greyed, so that the menu and the guard are
    // compared in the same state.
    EnterState(2);
    ASSERT_EQ(DisableMenusWhileBusy(), 1);
    std::set<int> menuCommands;
    CollectCommands(MenuHandle(gMainWindowHandles.mainMenu), menuCommands);
    const MenuHandle bar = MenuHandle(gMainWindowHandles.mainMenu);
    // Positions count from 0, so this is the fourth drop-down of the bar. Its commands are
    // collected apart because they must be refused during a pause even when the items themselves
    // carry no grey flag.
    const MenuHandle settingFiles = GetSubMenuRecord(bar, 3);
    std::set<int> settingFileCommands;
    CollectCommands(settingFiles, settingFileCommands);
    int greyed = 0;
    for (int command : menuCommands) {
        if (!Greyed(command) && !settingFileCommands.count(command)) continue;
        // For these ids a grey flag says nothing about the pause. The runs 32774 to 32778, for
        // example, have the row "1010" and are allowed while paused, so expecting a refusal would
        // fail.
        if (command == kCmdVerifyReport || (command >= 32774 && command <= 32778) ||
            command == 32786 || command == 32815 || command == 32889 || command == 32831 ||
            command == 32881 || command == 32882 || command == 32813 || command == 32893 ||
            command == 32896 || command == 32822 || command == 32820 || command == 32894 ||
            command == 32851 || command == 32789 || command == 32790)
            continue; // greyed by the resource until a workpiece or a program exists
        ++greyed;
        EXPECT_EQ(IsCommandAllowedNow(command), 0) << command;
    }
    // Guards against an empty pass: if the greying stopped working, the loop would skip nearly
    // everything and report no error.
    EXPECT_GE(greyed, 14);
    EnterState(0);
}

// --- Switches --------------------------------------------------------------------

TEST_F(SwitchCommandsTest, EachSwitchFlipsItsSettingAndTheMarkFollows) {
    struct Case {
        int command;
        // A pointer to member lets one loop read and compare a different setting for each command.
        int IniSettings::*field;
    };
    const Case cases[] = {
        {kCmdPathWhileCutting, &IniSettings::pathStart},
        {kCmdPathInResult, &IniSettings::pathResult},
        {kCmdPathPoints, &IniSettings::constructionPoint},
        {kCmdBoundaryBox, &IniSettings::boundaryBox},
        {kCmdAxisMarkers, &IniSettings::basicAxis},
        {kCmdProgressBar, &IniSettings::progressBar},
        {kCmdMeshMode, &IniSettings::meshMode},
        {kCmdSound, &IniSettings::sound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The reference follows the live setting across both sends, while the copy below keeps the
        // value from before the first one.
        int& value = gIniSettings.*(c.field);
        const int before = value;
        EXPECT_EQ(Send(c.command), 0);
        // Any value other than 0 becomes 0, and 0 becomes 1. The second send must restore the
        // value exactly, so the loop counts on a setting that starts as 0 or 1.
        EXPECT_EQ(value, before ? 0 : 1);
        EXPECT_EQ(Checked(c.command), value != 0);
        EXPECT_EQ(Send(c.command), 0);
        EXPECT_EQ(value, before);
        EXPECT_EQ(Checked(c.command), value != 0);
    }
}

TEST_F(SwitchCommandsTest, TheProgressSwitchClosesAnOpenProgressDisplay) {
    // The setting has to start at 1, so that the one send below switches it off while a progress
    // display is open.
    gIniSettings.progressBar = 1;
    OpenProgress(0, 1, 10, "", "テスト", "Test");
    // The title shows that the display really was opened; without this the checks after the send
    // could pass on a display that never existed.
    ASSERT_EQ(gProgressState.title.empty(), false);
    EXPECT_EQ(Send(kCmdProgressBar), 0);
    EXPECT_EQ(gIniSettings.progressBar, 0);
    EXPECT_EQ(gProgressState.window, kNoWindow);
    EXPECT_EQ(gProgressState.terminal, 0);
}

// "YES" goes back to what was read at start-up when that was "NO_OLD".
TEST_F(SwitchCommandsTest, TheDisplayAccuracySwitchReturnsToTheValueReadAtStartUp) {
    // Each row gives the value read at start-up and the state expected after the first and the
    // second send. A start at 0 or 1 goes to 2 and back to itself, so 1 gives 2 and then 1, not 0.
    // A start at 2 goes to 0 and returns to 2.
    const struct {
        int read;
        int first, second;
    } cases[] = {{1, 2, 1}, {0, 2, 0}, {2, 0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        gIniSettings.optimizeDrawing = c.read;
        // optimizeDrawingState is the value in use and the one that the command changes;
        // optimizeDrawing keeps what was read, and the way back is taken from it. Both start
        // equal, as after a start-up.
        gIniSettings.optimizeDrawingState = c.read;
        EXPECT_EQ(Send(kCmdOptimizeDrawing), 0);
        EXPECT_EQ(gIniSettings.optimizeDrawingState, c.first);
        // Only state 2 sets the mark; 0 and 1 both show the item unmarked.
        EXPECT_EQ(Checked(kCmdOptimizeDrawing), c.first == 2);
        EXPECT_EQ(Send(kCmdOptimizeDrawing), 0);
        EXPECT_EQ(gIniSettings.optimizeDrawingState, c.second);
        EXPECT_EQ(Checked(kCmdOptimizeDrawing), c.second == 2);
    }
}

// Without the comment-tool plug-in its item's id is nobody's command.
TEST_F(SwitchCommandsTest, TheCommentToolIdWithoutItsPlugInChangesNothing) {
    // Starts at 1 so that an unwanted flip would show as 0. The id passes through the handler like
    // one that belongs to no command: the answer is 0 and no failure text is left.
    gCommentToolEnabled = 1;
    EXPECT_EQ(IsSwitchCommand(kCommentToolMenuId), 0);
    EXPECT_EQ(Send(kCommentToolMenuId), 0);
    EXPECT_EQ(gCommentToolEnabled, 1);
    EXPECT_TRUE(gCommandFailure.english.empty());
}

// --- Modes and levels ------------------------------------------------------------

TEST_F(SwitchCommandsTest, CheckModesSetTheirFieldAndTheirRadioMark) {
    struct Case {
        int command;
        int RunState::*field;
        int value;
        // The pauseCheckActive value expected afterwards. It is 1 only for the highest mode of
        // each of the four groups, such as 2 for the rapid check and 4 for the holder check.
        int pauses;
    };
    // The ids do not follow the order of the values: 32847 sets flute mode 1 and 32846 sets mode
    // 2. A mode therefore cannot be worked out by subtracting a first id, as it can for the stop
    // modes.
    const Case cases[] = {
        {32837, &RunState::rapidCheckMode, 0, 0},
        {32833, &RunState::rapidCheckMode, 1, 0},
        {32897, &RunState::rapidCheckMode, 2, 1},
        {32838, &RunState::holderCheckMode, 0, 0},
        {32874, &RunState::holderCheckMode, 1, 0},
        {32880, &RunState::holderCheckMode, 2, 0},
        {32839, &RunState::holderCheckMode, 3, 0},
        {32898, &RunState::holderCheckMode, 4, 1},
        {32845, &RunState::fluteLengthCheckMode, 0, 0},
        {32847, &RunState::fluteLengthCheckMode, 1, 0},
        {32846, &RunState::fluteLengthCheckMode, 2, 0},
        {32899, &RunState::fluteLengthCheckMode, 3, 1},
        {32875, &RunState::chipCheckMode, 0, 0},
        {32876, &RunState::chipCheckMode, 1, 0},
        {32877, &RunState::chipCheckMode, 2, 0},
        {32900, &RunState::chipCheckMode, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // All four modes go back to 0 before each case, so that pauseCheckActive answers for this
        // command alone and not for a pausing mode chosen in the case before.
        gRunState.rapidCheckMode = gRunState.holderCheckMode = 0;
        gRunState.fluteLengthCheckMode = gRunState.chipCheckMode = 0;
        EXPECT_EQ(Send(c.command), 0);
        EXPECT_EQ(gRunState.*(c.field), c.value);
        EXPECT_TRUE(Checked(c.command));
        EXPECT_EQ(gIniSettings.pauseCheckActive, c.pauses);
        // The others of its group are cleared.
        for (const Case& other : cases) {
            // Commands that write the same field form one radio group, so comparing the member
            // pointers finds the group without a separate group number.
            if (other.field == c.field && other.command != c.command) {
                EXPECT_FALSE(Checked(other.command)) << other.command;
            }
        }
    }
}

TEST_F(SwitchCommandsTest, StopModesAndSaveLevelsTakeTheirItemsNumber) {
    for (int command = kCmdStopModeFirst; command <= kCmdStopModeLast; ++command) {
        EXPECT_EQ(Send(command), 0);
        // The mode is the distance from the first id, so the first item gives 0.
        EXPECT_EQ(gRunState.stopMode, command - kCmdStopModeFirst);
        for (int other = kCmdStopModeFirst; other <= kCmdStopModeLast; ++other)
            EXPECT_EQ(Checked(other), other == command) << command << " " << other;
    }
    for (int command = 32864; command <= 32866; ++command) {
        EXPECT_EQ(Send(command), 0);
        // Save levels count from 1, unlike the stop modes: 32864 - 32863 = 1, and 32866 gives 3.
        EXPECT_EQ(gIniSettings.saveLevel, command - 32863);
        for (int other = 32864; other <= 32866; ++other)
            EXPECT_EQ(Checked(other), other == command) << command << " " << other;
    }
}

TEST_F(SwitchCommandsTest, DataKeepingLevelsSetTheGridsKeepingAndTheVolumeItem) {
    const struct {
        // 32867 comes last on purpose for the check below: it leaves both keepings at 1, and the
        // refused 32870 would have set both to 0.
        int command, keepUndo, keepLines, mouseModeEleven;
    } cases[] = {{32868, 1, 0, 1}, {32869, 0, 1, 0}, {32870, 0, 0, 1}, {32867, 1, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Each case starts from hand tool mode 3, so a change to 11 can be told from a mode left
        // alone. The change comes with the two levels that keep no line numbers, 32868 and 32870;
        // the others must leave the 3.
        gRunState.handToolMode = 3;
        EXPECT_EQ(Send(c.command), 0);
        EXPECT_EQ(gWorkpieceGrid.keepUndo, c.keepUndo);
        EXPECT_EQ(gWorkpieceGrid.keepLineNumbers, c.keepLines);
        EXPECT_EQ(gRunState.handToolMode, c.mouseModeEleven ? 11 : 3);
        // The volume item can be used only while undo data is kept, so it is greyed for 32869 and
        // 32870.
        EXPECT_EQ(Greyed(kCmdCuttingVolume), c.keepUndo == 0);
        for (int other = 32867; other <= 32870; ++other)
            EXPECT_EQ(Checked(other), other == c.command) << other;
    }
    // Under an existing grid the level stays (its submenu is greyed).
    Block();
    // The refusal comes from the command itself, not from the greyed menu, because Send goes past
    // the menu. Both keepings must still hold what 32867 set.
    EXPECT_EQ(Send(32870), kCommandFailed);
    EXPECT_EQ(gWorkpieceGrid.keepUndo, 1);
    EXPECT_EQ(gWorkpieceGrid.keepLineNumbers, 1);
}

// The three ramps from 100 come from the pens or the cutting directions.
TEST_F(SwitchCommandsTest, TheColourModeRemakesItsRampsAndActsOnlyOnAChange) {
    // The brushes have to exist before the ramps can be read; the colour command then rewrites
    // entries of that same table.
    CreateGdiResources(0);
    Block();
    EnableLoadedCommands();
    const ColourTable& t = gColourTable;
    // Reads the one brush of a ramp that carries the unshaded colour, which can be compared
    // directly with the colour table. The ramps start at 100, 150 and 200.
    auto rampColour = [](int first) {
        return gShadeBrushTable.brushes[first + kShadeBaseLevel].colour;
    };
    ASSERT_EQ(gColourMode, 0);
    EXPECT_EQ(rampColour(100), t.colours[kColourPen1]);
    // Already by pen: nothing happens.
    EXPECT_EQ(Send(kCmdColourByPen), 0);
    EXPECT_EQ(gColourMode, 0);
    // Choosing the mode already in use succeeds but must not ask for a full render of the picture.
    EXPECT_EQ(gViewRedrawFlags.fullRender, 0);
    EXPECT_EQ(Send(kCmdColourByDirection), 0);
    EXPECT_EQ(gColourMode, 1);
    EXPECT_EQ(rampColour(100), t.colours[kColourUpCut]);
    EXPECT_EQ(rampColour(150), t.colours[kColourDownCut]);
    EXPECT_EQ(rampColour(200), t.colours[kColourVerticalCut]);
    EXPECT_EQ(gViewRedrawFlags.fullRender, 1);
    EXPECT_TRUE(Checked(kCmdColourByDirection));
    EXPECT_FALSE(Checked(kCmdColourByPen));
    EXPECT_TRUE(Greyed(kCmdStripPen)); // no pen colour to strip by direction
    // The flag stays up after the change, since nothing renders in this test. It is lowered by
    // hand so that the repeated choice can be seen not to raise it again.
    gViewRedrawFlags.fullRender = 0;
    EXPECT_EQ(Send(kCmdColourByDirection), 0);
    EXPECT_EQ(gViewRedrawFlags.fullRender, 0);
    EXPECT_EQ(Send(kCmdColourByPen), 0);
    // By pen the three ramps take successive pens, so the second ramp, from 150, gets the pen
    // after kColourPen1 instead of the down-cut colour.
    EXPECT_EQ(rampColour(150), t.colours[kColourPen1 + 1]);
    EXPECT_TRUE(Checked(kCmdColourByPen));
    EXPECT_FALSE(Greyed(kCmdStripPen));
}

TEST_F(SwitchCommandsTest, DifferenceModesActOnlyOnAChange) {
    // Starts in the temporary mode, value 0, so the first send asks for what is already set. The
    // marks are looked at only after a real change, to 1 and back to 0.
    gIniSettings.differenceMode = 0;
    EXPECT_EQ(Send(kCmdDifferenceTemporary), 0);
    EXPECT_EQ(gIniSettings.differenceMode, 0);
    EXPECT_EQ(Send(kCmdDifferenceAlways), 0);
    EXPECT_EQ(gIniSettings.differenceMode, 1);
    EXPECT_TRUE(Checked(kCmdDifferenceAlways));
    EXPECT_FALSE(Checked(kCmdDifferenceTemporary));
    EXPECT_EQ(Send(kCmdDifferenceTemporary), 0);
    EXPECT_EQ(gIniSettings.differenceMode, 0);
    EXPECT_TRUE(Checked(kCmdDifferenceTemporary));
}

// --- Setting files -----------------------------------------------------------------

TEST_F(SwitchCommandsTest, ADroppedToolFileIsReadWithoutADialogAndTheNextCommandAsks) {
    const std::string samples = std::string(VELMOR_TEST_DATA) + "/../../samples/";
    // A drop is passed on in two parts: the path stands in the setting file paths and the pending
    // flag says that it is to be read. Both must be set before the command is sent.
    gSettingFilePaths.toolFile = samples + "sample.ttl";
    gDroppedFilePending = 1;
    EXPECT_EQ(Send(32781), 0);
    // The flag serves a single command. If it stayed at 1, the next choice from the menu would
    // read the same file again without asking.
    EXPECT_EQ(gDroppedFilePending, 0);
    EXPECT_TRUE(ShownFileDialogs().empty());
    EXPECT_FALSE(gToolTable.tools.empty());
    // Without a drop the dialog asks; Cancel reads nothing.
    gToolTable.tools.clear();
    EXPECT_EQ(Send(32781), 0);
    ASSERT_EQ(ShownFileDialogs().size(), 1u);
    EXPECT_TRUE(gToolTable.tools.empty());
    // The controller and machine files follow the same rule.
    const struct {
        int command;
        std::string SettingFilePaths::*path;
        const char* file;
    } cases[] = {{32782, &SettingFilePaths::controllerFile, "sample.ctl"},
                 {32783, &SettingFilePaths::machineFile, "sample.mtl"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // The log of shown dialogs grows through the whole test, so the count is compared with the
        // one taken here. The controller case goes from 1 to 2 and the machine case from 2 to 3.
        const size_t shown = ShownFileDialogs().size();
        gSettingFilePaths.*(c.path) = samples + c.file;
        gDroppedFilePending = 1;
        EXPECT_EQ(Send(c.command), 0);
        EXPECT_EQ(gDroppedFilePending, 0);
        EXPECT_EQ(ShownFileDialogs().size(), shown);
        // Queues one OK answer with the path for the next dialog; the drop has been used up by
        // now, so this send must ask.
        ScriptFileDialog({1, samples + c.file, 1});
        EXPECT_EQ(Send(c.command), 0);
        EXPECT_EQ(ShownFileDialogs().size(), shown + 1);
        EXPECT_EQ(gSettingFilePaths.*(c.path), samples + c.file);
    }
}

// --- Dialog commands -----------------------------------------------------------------

int gDialogAnswer = 1;
// The test dialogs are plain functions and take their answer from these globals: 1 for OK, 0 for
// Cancel. The fixture does not reset them, so a test has to set them before it sends a command.
double gDialogPitch = 0.0;
// This dialog writes its result straight into the settings, and only on OK. The command then has
// to work out from workPitch whether anything changed.
int PitchDialog(WindowHandle) {
    if (gDialogAnswer == 1) gIniSettings.workPitch = gDialogPitch;
    return gDialogAnswer;
}
// This dialog gets a copy to edit, and the command must carry the copy over to the tool position
// when the answer is OK.
int ControlPointDialog(WindowHandle, Vec3& copy) {
    if (gDialogAnswer == 1) copy = Vec3{1, 2, 3};
    return gDialogAnswer;
}

TEST_F(SwitchCommandsTest, ThePitchGoesToAGridOnlyBeforeAWorkpieceExists) {
    gCommandDialogs.pitch = PitchDialog;
    gDialogAnswer = 1;
    gDialogPitch = 0.5;
    EXPECT_EQ(Send(kCmdPitch), 0);
    EXPECT_DOUBLE_EQ(gWorkpieceGrid.pitch, 0.5);
    // The cell area must be kept in step with the pitch: 0.5 * 0.5 = 0.25.
    EXPECT_DOUBLE_EQ(gWorkpieceGrid.cellArea, 0.25);
    EXPECT_TRUE(gMessageBoxLog.shown.empty());
    // With a workpiece an unchanged pitch says nothing; a changed one waits
    // for the next definition.
    Block();
    // Equal to the pitch of the block, though the last dialog gave 0.5: what counts as unchanged
    // is measured against the existing grid.
    gDialogPitch = 1.0;
    EXPECT_EQ(Send(kCmdPitch), 0);
    EXPECT_TRUE(gMessageBoxLog.shown.empty());
    gDialogPitch = 0.25;
    EXPECT_EQ(Send(kCmdPitch), 0);
    // The new 0.25 stays in the settings only. Changing the pitch of a filled grid would no longer
    // fit the cells already laid out, so the grid keeps 1.0 and one message tells the user.
    EXPECT_DOUBLE_EQ(gWorkpieceGrid.pitch, 1.0);
    ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
    EXPECT_EQ(gMessageBoxLog.shown[0].caption, "VELMOR2000");
    EXPECT_EQ(gMessageBoxLog.shown[0].text, "被切削材の精度は、再定義時に反映されます。");
}

TEST_F(SwitchCommandsTest, TheControlPointTakesTheDialogsCopyOnlyOnOk) {
    gCommandDialogs.controlPoint = ControlPointDialog;
    gToolPosition = Vec3{7, 8, 9};
    // Cancel is tried first, while the position still holds 7, 8, 9, and it is not a failure: the
    // command answers 0.
    gDialogAnswer = 0;
    EXPECT_EQ(Send(kCmdControlPoint), 0);
    EXPECT_EQ(gToolPosition.x, 7.0);
    gDialogAnswer = 1;
    EXPECT_EQ(Send(kCmdControlPoint), 0);
    EXPECT_EQ(gToolPosition.x, 1.0);
    EXPECT_EQ(gToolPosition.z, 3.0);
}

// The dialogs and windows of other parts answer "not active" until they exist,
// and the command changes nothing.
TEST_F(SwitchCommandsTest, CommandsWhoseDialogIsMissingAnswerNotActive) {
    // A tool panel that cannot be made.
    gMainWindowServices.createToolPanel = [](WindowHandle) { return kNoWindow; };
    const int commands[] = {kCmdShowToolPanel};
    for (int command : commands) {
        SCOPED_TRACE(command);
        // kNotActive is an answer of its own, and it comes with a text for the user, unlike a
        // plain 0.
        EXPECT_EQ(Send(command), kNotActive);
        EXPECT_NE(gCommandFailure.english.find("not active"), std::string::npos);
    }
    // The setting must stay 0, or the program would go on as if a panel were on the screen.
    EXPECT_EQ(gIniSettings.viewT, 0);
}

// --- Help, the tool key and exit -------------------------------------------------------

std::vector<std::string> gOpened;
// Records every path, even one it then refuses. An empty path is answered with 0, which stands for
// a file that could not be opened.
int RecordOpen(const std::string& path) {
    gOpened.push_back(path);
    return path.empty() ? 0 : 1;
}

TEST_F(SwitchCommandsTest, HelpOpensTheHelpFileAndAFailureIsNoSuccess) {
    // The list is a global and outlives a test, so it is emptied before it is counted.
    gOpened.clear();
    SetFileOpener(RecordOpen);
    gSettingFilePaths.helpFile = "/opt/velmor/HELP/index.htm";
    EXPECT_EQ(Send(kCmdHelp), 0);
    ASSERT_EQ(gOpened.size(), 1u);
    EXPECT_EQ(gOpened[0], "/opt/velmor/HELP/index.htm");
    gSettingFilePaths.helpFile.clear();
    // With no help file set, the command must report kCommandFailed and show no message box of its
    // own.
    EXPECT_EQ(Send(kCmdHelp), kCommandFailed);
    EXPECT_TRUE(gMessageBoxLog.shown.empty());
}

// Adds nothing to the default handling, so whatever happens to a window of this class comes from
// the command or from the default procedure.
intptr_t PlainProc(WindowHandle w, Message m, uintptr_t wp, intptr_t lp) {
    return DefaultWindowProc(w, m, wp, lp);
}

TEST_F(SwitchCommandsTest, TheToolDisplayItemPostsTheTKeyAndExitDestroysTheWindow) {
    const WindowHandle w = CreateWindowRecord("switch-test", "t", PlainProc);
    ASSERT_NE(w, kNoWindow);
    EXPECT_EQ(Send(kCmdToolDisplay, w), 0);
    QueuedMessage m;
    // The key is posted and not handled at once, so it has to be fetched from the queue here.
    ASSERT_EQ(PeekAndRemoveMessage(&m), 1);
    EXPECT_EQ(m.message, Message::keyDown);
    // 0x54 is the code of the T key, so the menu item and the key end in the same handling.
    EXPECT_EQ(m.wparam, 0x54u);
    EXPECT_EQ(Send(kCmdExit, w), 0);
    EXPECT_EQ(IsWindowRecord(w), 0);
}

} // namespace

// --- Drawing on: the panes the commands redraw -------------------------------------------

int CancelDialog(WindowHandle) {
    // These cancelling dialogs return 0 and change nothing, so a pane that is redrawn afterwards
    // was redrawn by the command itself. From here on the helpers stand outside the unnamed
    // namespace, so their names must stay unique in the whole test program.
    return 0;
}
int CancelControlPoint(WindowHandle, Vec3&) {
    return 0;
}
int CancelOffsetTable(WindowHandle, int) {
    return 0;
}

// How many pixels of the pane differ from its first pixel.
int MarkedPixels(int pane) {
    const PaneRect& r = gStatusPaneRects.panes[pane];
    const Canvas& c = gViewFrame.windowSurfaceCanvas;
    // The reference pixel lies one in from the corner, so a border in another colour is counted as
    // marked. A pane of one colour gives 0. The right and bottom edges are exclusive.
    const uint32_t first = GetPixelValue(c, r.left + 1, r.top + 1);
    int marked = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            marked += GetPixelValue(c, x, y) != first ? 1 : 0;
    return marked;
}

TEST_F(SwitchCommandsTest, DialogCommandsRedrawTheirPanesRaisedEvenOnCancel) {
    // Undoes the fixture's setting, because this test needs a window surface that is really drawn
    // on.
    gRunState.noDisplay = 0;
    gRunState.englishMode = 1;
    gIniSettings.saveDisplay = 1;
    gIniSettings.windowX = 0;
    gIniSettings.windowY = 0;
    gIniSettings.windowWide = 400;
    gIniSettings.windowHeight = 300;
    gIniSettings.windowShow = kShowNormal;
    gMainWindowHandles.className = "VELMOR";
    // The pane layout is filled in by hand and must stand before the window is made, since its
    // first paint already uses it.
    PaneRect* p = gStatusPaneRects.panes;
    p[kLeftColumnPane] = PaneRect{0, 0, 140, 300};
    p[kNcLabelPane] = PaneRect{140, 0, 220, 15};
    p[kControlPointPane] = PaneRect{2, 20, 138, 38};
    p[kDCodePane] = PaneRect{2, 40, 68, 58};
    p[kHCodePane] = PaneRect{72, 40, 138, 58};
    p[kWorkCoordPane] = PaneRect{2, 60, 138, 78};
    p[kM01Pane] = PaneRect{2, 80, 68, 98};
    p[kSinglePane] = PaneRect{72, 80, 138, 98};
    p[kDefinePane] = PaneRect{2, 100, 68, 118};
    p[kNonStopPane] = PaneRect{72, 100, 138, 118};
    p[kWorkValuePane] = PaneRect{2, 130, 138, 148};
    // The class has to be registered under the name set above before a window of it can be
    // created.
    RegisterMainClass(1);
    ASSERT_EQ(CreateMainWindow(1, kShowNormal), 1);
    const WindowHandle w = WindowHandle(gMainWindowHandles.mainWindow);
    gCommandDialogs.pitch = CancelDialog;
    gCommandDialogs.controlPoint = CancelControlPoint;
    gCommandDialogs.offsetTable = CancelOffsetTable;
    gCommandDialogs.workCoordinate = CancelDialog;
    const int panes[] = {kControlPointPane, kDCodePane,  kHCodePane,  kWorkCoordPane,
                         kWorkValuePane,    kSinglePane, kNonStopPane};
    // The first paint drew the panes: wipe them.
    CanvasBrush grey;
    grey.colour = 0x808080;
    grey.pixel = ColourToPixel(grey.colour);
    // The wiped area covers all seven panes; the lowest, the work value, ends at 148, within the
    // 150 filled here.
    FillRect(gViewFrame.windowSurfaceCanvas, UiRect{0, 0, 140, 150}, grey);
    // Proves that the wipe reached each pane, so that marks found later come from the commands.
    for (int pane : panes)
        EXPECT_EQ(MarkedPixels(pane), 0) << pane;
    // Six commands have to bring back seven panes, so at least one of them redraws more than one.
    for (int command : {kCmdControlPoint, 32841, 32842, 32884, kCmdPitch, 32856})
        EXPECT_EQ(Send(command, w), 0) << command;
    // Asks only for clear signs of drawing and not for an exact picture: the smallest panes
    // measure 66 by 18, which is 1188 pixels, and more than 20 must differ.
    for (int pane : panes)
        EXPECT_GT(MarkedPixels(pane), 20) << pane;
    const Canvas& c = gViewFrame.windowSurfaceCanvas;
    // Saves the redrawn area as a picture. The path is fixed, so the test needs a writable /tmp.
    EXPECT_EQ(SaveWindowAsPng("/tmp/velmor_switch_panes.png", &c, 0, 0, 140, 150), 1);
    DestroyWindowRecord(w);
}

// Makes a panel of 120 by 90. The two sides differ, so that a mix-up of width and height would
// show in the frame metrics.
WindowHandle MakePanel(WindowHandle) {
    const WindowHandle panel = CreateWindowRecord("panel", "tool panel", PlainProc);
    SetWindowPosition(panel, kNoWindow, 0, 0, 120, 90, 0);
    return panel;
}

// The palette and the tool panel follow "VIEW_P" and "VIEW_T" and their marks.
TEST_F(SwitchCommandsTest, ThePaletteAndTheToolPanelComeAndGoWithTheirMarks) {
    const WindowHandle w = CreateWindowRecord("switch-test", "t", PlainProc);
    SetWindowPosition(w, kNoWindow, 100, 100, 800, 600, 0);
    const WindowHandle palette = CreateWindowRecord("palette", "palette", PlainProc);
    // The palette exists before the command, which only shows and hides it. The tool panel further
    // down is made by the service when it is switched on and destroyed when it is switched off.
    gMainWindowHandles.paletteDialog = palette;
    EXPECT_EQ(Send(kCmdShowPalette, w), 0);
    EXPECT_EQ(gIniSettings.viewP, 1);
    EXPECT_TRUE(Checked(kCmdShowPalette));
    EXPECT_EQ(IsWindowVisibleRecord(palette), 1);
    EXPECT_EQ(Send(kCmdShowPalette, w), 0);
    EXPECT_EQ(gIniSettings.viewP, 0);
    EXPECT_FALSE(Checked(kCmdShowPalette));
    EXPECT_EQ(IsWindowVisibleRecord(palette), 0);
    EXPECT_EQ(IsWindowRecord(palette), 1); // hidden, not destroyed

    gMainWindowServices.createToolPanel = MakePanel;
    EXPECT_EQ(Send(kCmdShowToolPanel, w), 0);
    // Keeps a copy of the handle, because the second send sets the stored one to 0 and the old
    // window must still be asked after.
    const WindowHandle panel = WindowHandle(gMainWindowHandles.toolPanel);
    EXPECT_EQ(IsWindowRecord(panel), 1);
    EXPECT_EQ(IsWindowVisibleRecord(panel), 1);
    EXPECT_EQ(gIniSettings.viewT, 1);
    EXPECT_TRUE(Checked(kCmdShowToolPanel));
    EXPECT_EQ(gFrameMetrics.toolPanelWidth, 120);
    EXPECT_EQ(gFrameMetrics.toolPanelHeight, 90);
    EXPECT_EQ(Send(kCmdShowToolPanel, w), 0);
    EXPECT_EQ(IsWindowRecord(panel), 0);
    // The stored handle must be cleared together with the window; otherwise later code would
    // address a window that is gone.
    EXPECT_EQ(gMainWindowHandles.toolPanel, 0u);
    EXPECT_EQ(gIniSettings.viewT, 0);
    EXPECT_FALSE(Checked(kCmdShowToolPanel));
}

// With the plug-in its switch flips the use; the mark is set while it is off,
// and switching it off takes the tool file's tools back.
TEST_F(SwitchCommandsTest, TheCommentToolSwitchMarksItsUseSwitchedOff) {
    static int fakeLibrary = 0;
    // A library pointer that is not null marks the plug-in as present. The variable is static, so
    // its address stays valid, and nothing reads it as a real library.
    gPluginTables.commentTool.library = &fakeLibrary; // no entry points: nothing is called
    MenuItem item;
    item.commandId = kCommentToolMenuId;
    item.text = "Comment tools";
    // Position 5 is the sixth drop-down. The item is added by hand so that there is something to
    // carry the mark that Checked looks for.
    ASSERT_EQ(AppendMenuItem(GetSubMenuRecord(MenuHandle(gMainWindowHandles.mainMenu), 5), item),
              1);
    const std::string samples = std::string(VELMOR_TEST_DATA) + "/../../samples/";
    gSettingFilePaths.toolFile = samples + "sample.ttl";
    gCommentToolEnabled = 1;
    // Switching off reads the tool file again. The pending drop lets that happen without a dialog,
    // and the read uses it up.
    gDroppedFilePending = 1;
    EXPECT_EQ(Send(kCommentToolMenuId), 0);
    EXPECT_EQ(gCommentToolEnabled, 0);
    // The mark runs the other way round from the other switches: it is set while
    // gCommentToolEnabled is 0.
    EXPECT_TRUE(Checked(kCommentToolMenuId));
    EXPECT_FALSE(gToolTable.tools.empty());
    EXPECT_EQ(gDroppedFilePending, 0);
    EXPECT_EQ(Send(kCommentToolMenuId), 0);
    EXPECT_EQ(gCommentToolEnabled, 1);
    EXPECT_FALSE(Checked(kCommentToolMenuId));
    // Taken back before the fixture's reset, so that no later code takes this address for a loaded
    // library.
    gPluginTables.commentTool.library = nullptr;
}
