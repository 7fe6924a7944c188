// The tool panel headless: its layout, browsing through the pot ring with
// the arrow keys (and their timer's repetition), the step zones, the wheel
// and "1-st"; the activate button; the paused-run rule; the buttons'
// language and commands; and command 32816 with the close box.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "display/colour_resources.h"
#include "display/status_panes.h"
#include "display/tool_window.h"
#include "engine/active_tool.h"
#include "nc/nc_records.h"
#include "platform/sound.h"
#include "resources/resource_tables.h"
#include "resources/tool_panel_template.h"
#include "shell/dialogs/tool_panel_dialog.h"
#include "shell/menu_state.h"
#include "tests/shell/run_test_support.h"
#include "tests/shell/shell_test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kHighest = 20;
// Tools with a MAGAZINE line; the others are empty pots.
constexpr int kDefinedTools[] = {1, 2, 3, 5, 20};

std::vector<uintptr_t> gOwnerCommands;

// The main window's commands go through its procedure (with the run guard);
// everything else is the default.
intptr_t OwnerProc(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam) {
    if (message == Message::command) {
        gOwnerCommands.push_back(wparam);
        return MainWindowProc(window, message, wparam, lparam);
    }
    return DefaultWindowProc(window, message, wparam, lparam);
}

void DefineTool(int t) {
    ToolRecord& r = gToolTable.tools[size_t(t)];
    r = ToolRecord{};
    r.defined = 1;
    r.type = kToolBall;
    r.diameter = 4.0f + float(t);
    r.fluteLength = 20.0f;
    DeriveToolShape(&r);
    gToolTable.lengths[size_t(t)] = ToolLengthRecord{};
    gToolTable.lengths[size_t(t)].kind = 1;
    gToolTable.lengths[size_t(t)].values[0] = 50.0f;
    gToolTable.pen[size_t(t)] = 1;
}

// The tool each paint of the pots showed on the activate button: every pot
// draws one two-digit number, the button's is the sixth of eleven.
std::vector<int> ButtonTools(const CanvasRecording& rec) {
    std::vector<int> numbers;
    for (const CanvasCall& c : rec.calls)
        if (c.op == CanvasOp::textInRect && c.text.size() == 2 && std::isdigit(c.text[0]) &&
            std::isdigit(c.text[1]))
            numbers.push_back(std::stoi(c.text));
    std::vector<int> shown;
    for (size_t i = 5; i < numbers.size(); i += 11)
        shown.push_back(numbers[i]);
    return shown;
}

bool Drew(const CanvasRecording& rec, const std::string& text) {
    for (const CanvasCall& c : rec.calls)
        if (c.text == text) return true;
    return false;
}

int CentreX(const UiRect& r) {
    return (r.left + r.right) / 2;
}
int CentreY(const UiRect& r) {
    return (r.top + r.bottom) / 2;
}

class ToolPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        shell_test::ResetAll();
        ResetToolPanel();
        ResetToolWindow();
        ClearSoundCalls();
        UseFakeClock(0);
        gRunState.noDisplay = 0;
        ASSERT_EQ(AllocToolTable(kHighest), 1);
        gToolTable.highestTool = kHighest;
        for (int t : kDefinedTools)
            DefineTool(t);
        CreateGdiResources(0);
        CreatePaneFont(0);
        SetActiveToolNumber(1);
        ActivateTool(1, 1, 0.0);
        gSettingFilePaths.toolFile = "tools.ttl";
        gToolPanelState.recording = &recording;
        gOwnerCommands.clear();
        main = CreateWindowRecord("VELMOR", "VELMOR", OwnerProc);
        gMainWindowHandles.mainWindow = main;
        gMainWindowHandles.mainMenu = LoadMenuResource(kMainMenuResource);
        panel = CreateToolPanel(main);
        ASSERT_NE(panel, kNoWindow);
        gMainWindowHandles.toolPanel = panel;
        ShowWindowRecord(panel, kShowNormal);
        SendMessageTo(panel, Message::paint, 0, 0);
        recording.calls.clear();
    }
    void TearDown() override {
        if (IsWindowRecord(panel)) DestroyWindowRecord(panel);
        ResetToolPanel();
        ResetToolWindow();
        UseRealClock();
        shell_test::ResetAll();
    }

    void Press(int x, int y) { SendMessageTo(panel, Message::leftButtonDown, 1, PackWords(x, y)); }
    void Release(int x, int y) { SendMessageTo(panel, Message::leftButtonUp, 0, PackWords(x, y)); }
    void Click(const UiRect& r) {
        Press(CentreX(r), CentreY(r));
        Release(CentreX(r), CentreY(r));
    }
    void Turn(int delta) {
        SendMessageTo(panel, Message::wheel, uintptr_t(PackWords(0, delta)), 0);
    }
    // The fake clock moved in steps of 10 ms, the due messages dispatched.
    static void RunFor(int ms) {
        for (int t = 0; t < ms; t += 10) {
            AdvanceFakeClock(10);
            QueuedMessage m;
            while (PeekAndRemoveMessage(&m))
                DispatchMessageRecord(m);
        }
    }
    static void Show(int n) {
        gPanelToolNumber = n;
        gToolPanelState.browsedTool = 0;
    }

    WindowHandle main = kNoWindow, panel = kNoWindow;
    CanvasRecording recording;
};

// The rectangles of a 760 x 240 client (R / 11 = 69, B / 12 = 20): the
// template's own size, and a smaller one.
TEST_F(ToolPanelTest, TheLayoutFollowsTheClientSize) {
    UiRect client;
    GetClientRectRecord(panel, &client);
    EXPECT_EQ(client.right - client.left, 760);
    EXPECT_EQ(client.bottom - client.top, 240);
    struct Case {
        int width, height;
        UiRect picture, upper1, lower1, upper5, back, forward, button;
    };
    const Case cases[] = {
        {760,
         240,
         {5, 5, 155, 235},
         {407, 5, 475, 100},
         {407, 140, 475, 235},
         {687, 5, 755, 100},
         {411, 103, 471, 138},
         {481, 103, 541, 138},
         {337, 73, 405, 168}},
        // w 50, q 15, h 90, t 75, u 105
        {550,
         180,
         {5, 5, 115, 175},
         {292, 5, 341, 75},
         {292, 105, 341, 175},
         {496, 5, 545, 75},
         {296, 78, 337, 103},
         {347, 78, 388, 103},
         {241, 55, 290, 125}},
    };
    auto same = [](const UiRect& a, const UiRect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        LayOutToolPanel(c.width, c.height);
        const ToolPanelLayout& l = gToolPanelLayout;
        EXPECT_TRUE(same(l.picture, c.picture));
        EXPECT_TRUE(same(l.stepZones[0], c.upper1));
        EXPECT_TRUE(same(l.stepZones[5], c.lower1));
        EXPECT_TRUE(same(l.stepZones[4], c.upper5));
        EXPECT_TRUE(same(gToolPanelState.backArrow, c.back));
        EXPECT_TRUE(same(gToolPanelState.forwardArrow, c.forward));
        EXPECT_TRUE(same(l.activateButton, c.button));
    }
}

// Every way of browsing goes round the ring of highestTool pots, and the
// interpreter's modal tool follows the shown tool.
TEST_F(ToolPanelTest, BrowsingGoesPastTheLastPotBackToTheFirstAndBackwards) {
    const ToolPanelLayout& l = gToolPanelLayout;
    const ToolPanelState& p = gToolPanelState;
    struct Case {
        const char* name;
        int start;
        std::function<void()> act;
        int shown;
    };
    const Case cases[] = {
        {">> on the last", 20, [&] { Click(p.forwardArrow); }, 1},
        {"<< on the first", 1, [&] { Click(p.backArrow); }, 20},
        {">> in the middle", 7, [&] { Click(p.forwardArrow); }, 8},
        {"wheel +360", 3, [&] { Turn(360); }, 6},
        {"wheel +60", 3, [&] { Turn(60); }, 4},
        {"wheel -60", 3, [&] { Turn(-60); }, 2},
        {"wheel +360 from 19", 19, [&] { Turn(360); }, 1},
        {"wheel -240 from 1", 1, [&] { Turn(-240); }, 20},
        {"upper zone 3 from 2", 2, [&] { Click(l.stepZones[2]); }, 19},
        {"lower zone 2 from 19", 19, [&] { Click(l.stepZones[6]); }, 1},
        {"lower zone 5 from 10", 10, [&] { Click(l.stepZones[9]); }, 15},
        {"the middle band between the rows", 10,
         [&] { Press(CentreX(l.stepZones[9]), p.middleTop + 2); }, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show(c.start);
        gNcModalState.modalTool = 0;
        c.act();
        EXPECT_EQ(gPanelToolNumber, c.shown);
        EXPECT_EQ(ToolPanelShownTool(), c.shown);
        EXPECT_EQ(gNcModalState.modalTool, c.shown == c.start ? 0 : c.shown);
    }
    // A zone steps one tool at a time, 100 ms after each.
    Show(2);
    recording.calls.clear();
    const int64_t slept = FakeClockSleptMilliseconds();
    Click(l.stepZones[2]);
    EXPECT_EQ(ButtonTools(recording), (std::vector<int>{1, 20, 19}));
    EXPECT_EQ(FakeClockSleptMilliseconds() - slept, 300);
}

// "1-st" goes the shorter way round, one pot at a time, 50 ms between moves.
TEST_F(ToolPanelTest, FirstGoesToToolOneTheShorterWayRound) {
    struct Case {
        int start;
        std::vector<int> shown;
    };
    const Case cases[] = {
        {15, {16, 17, 18, 19, 20, 1}},
        {5, {4, 3, 2, 1}},
        // Ten moves either way: forward, as highestTool - n < n.
        {11, {12, 13, 14, 15, 16, 17, 18, 19, 20, 1}},
        {10, {9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        Show(c.start);
        gNcModalState.modalTool = 0;
        recording.calls.clear();
        const int64_t slept = FakeClockSleptMilliseconds();
        ClickDialogItem(panel, kPanelFirstButton);
        EXPECT_EQ(ButtonTools(recording), c.shown);
        EXPECT_EQ(gPanelToolNumber, 1);
        EXPECT_EQ(gNcModalState.modalTool, c.shown.empty() ? 0 : 1);
        EXPECT_EQ(FakeClockSleptMilliseconds() - slept,
                  c.shown.empty() ? 0 : 50 * int64_t(c.shown.size() - 1));
    }
}

// A held arrow steps at once, then after six short ticks once every 50 ms;
// sliding off it or letting go stops the repetition at once.
TEST_F(ToolPanelTest, AHeldArrowRepeatsOnItsTimerUntilReleasedOrLeft) {
    const ToolPanelState& p = gToolPanelState;
    Show(1);
    Press(CentreX(p.forwardArrow), CentreY(p.forwardArrow));
    EXPECT_EQ(gPanelToolNumber, 2);
    EXPECT_EQ(IsTimerArmed(panel, kToolPanelRepeatTimer), 1);
    EXPECT_TRUE(Drew(recording, "\t>>\t"));
    RunFor(100); // five ticks of 10 ms, the sixth re-arms at 50 ms
    EXPECT_EQ(gPanelToolNumber, 2);
    RunFor(10);
    EXPECT_EQ(gPanelToolNumber, 3);
    RunFor(100);
    EXPECT_EQ(gPanelToolNumber, 5);
    // A paint while the arrow is held draws nothing.
    recording.calls.clear();
    InvalidateWindowRect(panel, nullptr, 1);
    UpdateWindowRecord(panel);
    EXPECT_TRUE(recording.calls.empty());
    // Sliding off the arrow.
    SendMessageTo(panel, Message::mouseMove, 1, PackWords(p.forwardArrow.right + 3, 120));
    EXPECT_EQ(IsTimerArmed(panel, kToolPanelRepeatTimer), 0);
    EXPECT_EQ(p.direction, 0);
    RunFor(200);
    EXPECT_EQ(gPanelToolNumber, 5);

    // "<<" held through the wrap from 1 to 20, then let go.
    Show(2);
    Press(CentreX(p.backArrow), CentreY(p.backArrow));
    RunFor(160);
    EXPECT_EQ(gPanelToolNumber, 19); // 1 at once, 20 and 19 repeated
    Release(CentreX(p.backArrow), CentreY(p.backArrow));
    EXPECT_EQ(IsTimerArmed(panel, kToolPanelRepeatTimer), 0);
    RunFor(200);
    EXPECT_EQ(gPanelToolNumber, 19);
    // The count never runs away: past 1000 it goes back to 200, still repeating.
    gToolPanelState.direction = 1;
    gToolPanelState.ticks = 1001;
    SendMessageTo(panel, Message::timer, kToolPanelRepeatTimer, 0);
    EXPECT_EQ(gToolPanelState.ticks, 200);
    EXPECT_EQ(gPanelToolNumber, 20);
}

// The wheel is ignored while the main window drags or a plug-in tool is
// active; an old wheel driver's roll becomes a wheel turn.
TEST_F(ToolPanelTest, TheWheelWaitsForTheMainWindowsDragAndTakesTheOldDriversRoll) {
    Show(3);
    gTimerInputState.viewDragActive = 1;
    Turn(120);
    EXPECT_EQ(gPanelToolNumber, 3);
    gTimerInputState.viewDragActive = 0;
    gPluginToolActive = 1;
    Turn(120);
    Click(gToolPanelState.forwardArrow);
    ClickDialogItem(panel, kPanelFirstButton);
    EXPECT_EQ(gPanelToolNumber, 3);
    gPluginToolActive = 0;

    gWheelSupport.wheelMode = 1;
    gWheelSupport.rollMessage = RegisterMessageName("MSWHEEL_ROLLMSG");
    SendMessageTo(panel, gWheelSupport.rollMessage, uintptr_t(uint16_t(-240)), 0);
    RunFor(10);
    EXPECT_EQ(gPanelToolNumber, 1);
}

// The activate button makes the shown tool the active tool, with the tool
// change sound; nothing for an empty pot, the active tool or during a run.
TEST_F(ToolPanelTest, TheActivateButtonMakesTheShownToolActive) {
    const UiRect& button = gToolPanelLayout.activateButton;
    gIniSettings.sound = 1;
    Show(3);
    recording.calls.clear();
    Click(button);
    EXPECT_EQ(gActiveTool.toolNumber, 3);
    EXPECT_EQ(gActiveTool.tool.diameter, 7.0f);
    ASSERT_FALSE(SoundCalls().empty());
    EXPECT_EQ(SoundCalls().back().name, "toolchg");
    EXPECT_EQ(SoundCalls().back().how, kSoundToEnd);
    // The picture and the pots again: the button's pot is now "Used".
    EXPECT_TRUE(Drew(recording, "使用中"));

    struct Case {
        const char* name;
        int shown, paused, running, plugin;
    };
    const Case refused[] = {
        {"an empty pot", 4, 0, 0, 0},     {"the active tool", 3, 0, 0, 0},
        {"a paused run", 5, 1, 0, 0},     {"a working run", 5, 0, 1, 0},
        {"a plug-in's tool", 5, 0, 0, 1},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        Show(c.shown);
        gRunState.runPaused = c.paused;
        gRunState.runMode = c.running;
        gPluginToolActive = c.plugin;
        ClearSoundCalls();
        Click(button);
        EXPECT_EQ(gActiveTool.toolNumber, 3);
        EXPECT_TRUE(SoundCalls().empty());
        gRunState.runPaused = gRunState.runMode = gPluginToolActive = 0;
    }
    // A click on the picture cycles its mode.
    for (int mode : {1, 2, 0}) {
        Click(gToolPanelLayout.picture);
        EXPECT_EQ(gToolPanelViewMode, mode);
    }
}

// While a run is paused the panel browses a number of its own: the run's
// PanelToolNumber and modal tool stay, and the tool file is not changed.
TEST_F(ToolPanelTest, APausedRunsToolIsNeverRewrittenFromThePanel) {
    const ToolPanelState& p = gToolPanelState;
    gPanelToolNumber = 3;
    gNcModalState.modalTool = 7;
    gRunState.runPaused = 1;
    gRunState.runMode = 0;
    Click(p.forwardArrow);
    Turn(240);
    Click(gToolPanelLayout.stepZones[5]);
    EXPECT_EQ(ToolPanelShownTool(), 7);
    ClickDialogItem(panel, kPanelFirstButton);
    EXPECT_EQ(ToolPanelShownTool(), 1);
    Click(p.backArrow);
    EXPECT_EQ(ToolPanelShownTool(), 20);
    Click(gToolPanelLayout.activateButton);
    EXPECT_EQ(gActiveTool.toolNumber, 1);
    // The pots were painted around the browsed tool.
    recording.calls.clear();
    Turn(-120);
    EXPECT_EQ(ButtonTools(recording), std::vector<int>{19});
    EXPECT_EQ(gPanelToolNumber, 3);
    EXPECT_EQ(gNcModalState.modalTool, 7);

    // "Change" goes through the main window's run guard: no file dialog.
    ClickDialogItem(panel, kPanelChangeButton);
    EXPECT_EQ(gOwnerCommands, std::vector<uintptr_t>{32781});
    EXPECT_TRUE(ShownFileDialogs().empty());

    // A tool change of the run shows the run's tool again.
    gPanelToolNumber = 5;
    EXPECT_EQ(ToolPanelShownTool(), 5);
    Turn(120);
    EXPECT_EQ(ToolPanelShownTool(), 6);
    // When the run is over the panel shows PanelToolNumber.
    gRunState.runPaused = 0;
    EXPECT_EQ(ToolPanelShownTool(), 5);
    Turn(120);
    EXPECT_EQ(gPanelToolNumber, 6);
    EXPECT_EQ(gNcModalState.modalTool, 6);
}

// The buttons and the painted texts in the chosen language.
TEST_F(ToolPanelTest, TheTextsAreInTheChosenLanguage) {
    struct Case {
        int english;
        const char *first, *editor, *change, *ready, *arbor;
    };
    const Case cases[] = {
        {0, "先頭", "編集", "変更", "待機中", "(保持具定義無し)"},
        {1, "1-st", "Editor", "Change", "Ready", "(None Arbor)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        gRunState.englishMode = c.english;
        DestroyWindowRecord(panel);
        panel = CreateToolPanel(main);
        ShowWindowRecord(panel, kShowNormal);
        Show(2);
        recording.calls.clear();
        gRunState.toolPanelMode = 0;
        SendMessageTo(panel, Message::paint, 0, 0);
        EXPECT_EQ(GetDialogItemText(panel, kPanelFirstButton), c.first);
        EXPECT_EQ(GetDialogItemText(panel, kPanelEditorButton), c.editor);
        EXPECT_EQ(GetDialogItemText(panel, kPanelChangeButton), c.change);
        EXPECT_TRUE(Drew(recording, c.ready));
        EXPECT_TRUE(Drew(recording, "\t<<\t"));
        EXPECT_NE(GetWindowTitle(panel).find(c.arbor), std::string::npos) << GetWindowTitle(panel);
        EXPECT_NE(GetWindowTitle(panel).find(" in tools.ttl"), std::string::npos);
    }
}

// A partial paint request paints the pots only and is used up.
TEST_F(ToolPanelTest, APaintRequestPaintsItsPartOnce) {
    Show(2);
    gRunState.toolPanelMode = 2;
    SendMessageTo(panel, Message::paint, 0, 0);
    EXPECT_EQ(gRunState.toolPanelMode, 0);
    EXPECT_EQ(ButtonTools(recording), std::vector<int>{2});
    EXPECT_FALSE(Drew(recording, "\t>>\t"));
    recording.calls.clear();
    SendMessageTo(panel, Message::paint, 0, 0);
    EXPECT_TRUE(Drew(recording, "\t>>\t"));
    // The painting reached the panel's own surface: the picture is black.
    MemoryBitmap* surface = GetWindowSurface(panel);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->pixels[size_t(10 * surface->width + 10)], ColourToPixel(0));
}

// "Editor" opens the tool file in the tool-file editor, an argument vector
// with the path whole; nothing while a plug-in's tool is active.
TEST_F(ToolPanelTest, TheEditorButtonOpensTheToolFileInItsEditor) {
    shell_test::TempFolder folder;
    const std::string record = folder.File("arguments.txt");
    const std::string script = folder.File("editor");
    shell_test::WriteFile(script,
                          "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                              record + ".tmp\"\nmv \"" + record + ".tmp\" \"" + record + "\"\n");
    ::chmod(script.c_str(), 0700);
    gIniSettings.execTtlEditor = script;
    gSettingFilePaths.toolFile = folder.File("my tools; it's.ttl");
    gPluginToolActive = 1;
    ClickDialogItem(panel, kPanelEditorButton);
    gPluginToolActive = 0;
    ClickDialogItem(panel, kPanelEditorButton);
    for (int i = 0; i < 1000 && !fs::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(shell_test::ReadFile(record), gSettingFilePaths.toolFile + "\n");
}

// "Change" chooses another tool file through the main window's command: the
// file is read and the panel shows its tools.
TEST_F(ToolPanelTest, TheChangeButtonReadsTheChosenToolFile) {
    gIniSettings.viewT = 1;
    const std::string sample = std::string(VELMOR_TEST_DATA) + "/../../samples/sample.ttl";
    ScriptFileDialog({1, fs::canonical(sample).string(), 0});
    ClickDialogItem(panel, kPanelChangeButton);
    EXPECT_EQ(gOwnerCommands, std::vector<uintptr_t>{32781});
    ASSERT_EQ(ShownFileDialogs().size(), 1u);
    EXPECT_EQ(gSettingFileWatch.toolStatus, 1);
    EXPECT_EQ(gSettingFilePaths.toolFile, fs::canonical(sample).string());
    EXPECT_NE(GetWindowTitle(panel).find("sample.ttl"), std::string::npos);
}

// Command 32816 opens the panel beside the main window and closes it; the
// close box closes it for good.
TEST_F(ToolPanelTest, TheToolPanelCommandOpensAndClosesThePanel) {
    DestroyWindowRecord(panel);
    EXPECT_EQ(gMainWindowHandles.toolPanel, 0u);
    gIniSettings.viewT = 0;
    SendMessageTo(main, Message::command, kCmdShowToolPanel, 0);
    const WindowHandle opened = WindowHandle(gMainWindowHandles.toolPanel);
    ASSERT_TRUE(IsDialogRecord(opened));
    EXPECT_EQ(GetDialogTemplateId(opened), 214);
    EXPECT_EQ(IsWindowVisibleRecord(opened), 1);
    EXPECT_EQ(gIniSettings.viewT, 1);
    SendMessageTo(main, Message::command, kCmdShowToolPanel, 0);
    EXPECT_EQ(IsWindowRecord(opened), 0);
    EXPECT_EQ(gIniSettings.viewT, 0);

    SendMessageTo(main, Message::command, kCmdShowToolPanel, 0);
    panel = WindowHandle(gMainWindowHandles.toolPanel);
    MenuHandle holder = kNoMenu;
    int position = 0;
    ASSERT_EQ(FindMenuItem(gMainWindowHandles.mainMenu, kCmdShowToolPanel, kMenuByCommand, &holder,
                           &position),
              1);
    MenuItem item;
    GetMenuItemAt(holder, position, &item);
    EXPECT_TRUE(item.flags & kMenuItemChecked);
    SendMessageTo(panel, Message::close, 0, 0);
    EXPECT_EQ(IsWindowRecord(panel), 0);
    EXPECT_EQ(gMainWindowHandles.toolPanel, 0u);
    EXPECT_EQ(gIniSettings.viewT, 0);
    GetMenuItemAt(holder, position, &item);
    EXPECT_FALSE(item.flags & kMenuItemChecked);
}

// With "VIEW_T" the main window makes the panel at its creation and shows it
// at its first resize left of the palette, painted.
TEST(ToolPanelStartTest, TheMainWindowMakesThePanelWhenViewTAsks) {
    shell_test::ResetAll();
    ResetToolPanel();
    ResetToolWindow();
    ASSERT_EQ(AllocToolTable(kHighest), 1);
    gToolTable.highestTool = kHighest;
    DefineTool(1);
    gMainWindowServices.paintView = [](WindowHandle window) {
        return ValidateWindowRecord(window);
    };
    gMainWindowHandles.className = "VELMOR";
    gRunState.noDisplay = 0;
    gIniSettings.viewT = 1;
    gIniSettings.viewP = 1;
    gIniSettings.windowShow = kShowNormal;
    RegisterMainClass(1);
    ASSERT_EQ(CreateMainWindow(1, kShowNormal), 1);
    const WindowHandle main = WindowHandle(gMainWindowHandles.mainWindow);
    const WindowHandle panel = WindowHandle(gMainWindowHandles.toolPanel);
    ASSERT_EQ(GetDialogTemplateId(panel), kToolPanelDialog);
    QueuedMessage m;
    for (int guard = 0; guard < 1000 && PeekAndRemoveMessage(&m); ++guard)
        DispatchMessageRecord(m);
    EXPECT_EQ(IsWindowVisibleRecord(panel), 1);
    EXPECT_NE(GetWindowTitle(panel).find("ボールエンドミル"), std::string::npos)
        << GetWindowTitle(panel);
    UiRect outer, placed, palette;
    GetWindowRectRecord(main, &outer);
    GetWindowRectRecord(panel, &placed);
    GetWindowRectRecord(WindowHandle(gMainWindowHandles.paletteDialog), &palette);
    // On the main window's bottom edge (less its frame), beside the palette.
    EXPECT_NEAR(placed.bottom, outer.bottom, kFrameSide);
    EXPECT_EQ(placed.right, palette.left);
    DestroyWindowRecord(main);
    EXPECT_EQ(IsWindowRecord(panel), 0);
    EXPECT_EQ(gMainWindowHandles.toolPanel, 0u);
    ResetToolPanel();
    ResetToolWindow();
    shell_test::ResetAll();
}

// A real run paused at M00: whatever the panel does meanwhile, the run goes on
// with the tools its own blocks chose.
std::vector<int> gRunActiveTools;
void LogActiveTool(void*) {
    gRunActiveTools.push_back(gActiveTool.toolNumber);
}

class ToolPanelRunTest : public run_test::RunControllerFixture {};

TEST_F(ToolPanelRunTest, BrowsingDuringAPauseChangesNoToolOfTheRun) {
    struct Case {
        const char* what;
        int type;
        const char* blocks;
        std::vector<int> active;
    };
    const Case cases[] = {
        {"DIRECT", kToolChangeDirect, "T5|G1 X1. F100|M00|G1 X2.", {5, 5}},
        {"WAIT2 loads the selected tool at M06",
         kToolChangeWait2,
         "T5|G1 X1. F100|M00|M06|G1 X2.",
         {1, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartClean();
        gMachineSettings.toolChangeType = c.type;
        gRunActiveTools.clear();
        gRunHooks.onMove = LogActiveTool;
        gRunState.stopMode = 1;
        Run(c.blocks, kCmdRealMachining);
        ASSERT_EQ(gRunState.runPaused, 1);
        const WindowHandle panel = CreateToolPanel(window_);
        ASSERT_NE(panel, kNoWindow);
        const ToolPanelState& p = gToolPanelState;
        const UiRect& forward = p.forwardArrow;
        SendMessageTo(panel, Message::wheel, uintptr_t(PackWords(0, 240)), 0);
        SendMessageTo(panel, Message::leftButtonDown, 1,
                      PackWords(CentreX(forward), CentreY(forward)));
        SendMessageTo(panel, Message::leftButtonUp, 0, 0);
        const UiRect& button = gToolPanelLayout.activateButton;
        SendMessageTo(panel, Message::leftButtonDown, 1,
                      PackWords(CentreX(button), CentreY(button)));
        EXPECT_EQ(ToolPanelShownTool(), 8);
        EXPECT_EQ(gPanelToolNumber, 5);
        Command(kCmdRealMachining);
        EXPECT_EQ(gRunState.runPaused, 0);
        EXPECT_EQ(gRunState.runMode, 0);
        EXPECT_EQ(gRunActiveTools, c.active);
        DestroyWindowRecord(panel);
    }
    gRunHooks.onMove = nullptr;
}

} // namespace
