// Dialogs as Qt widgets under Qt's offscreen platform: a template becomes
// widgets with its ids and texts, a click on the OK widget ends the modal
// loop with the procedure's result while timers fire, dialog 222 shows the
// progress of long work, and Qt's file and colour dialogs answer the
// choosers; the tool panel paints its magazine. The dialogs are written as
// PNG files to look at.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/colour_resources.h"
#include "display/status_panes.h"
#include "display/tool_window.h"
#include "engine/active_tool.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/ui.h"
#include "platform/ui_backend.h"
#include "resources/colour_dialog_ids.h"
#include "resources/dialog_templates.h"
#include "resources/more_dialog_templates.h"
#include "resources/workpiece_dialog_templates.h"
#include "settings/ini_settings.h"
#include "settings/setting_file_watch.h"
#include "settings/tool_table.h"
#include "shell/dialogs/colour_dialog.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/dialogs/nc_option_dialogs.h"
#include "shell/dialogs/offset_table_dialogs.h"
#include "shell/dialogs/settings_dialogs.h"
#include "shell/dialogs/surface_dialogs.h"
#include "shell/dialogs/tool_panel_dialog.h"
#include "shell/dialogs/workpiece_definition_dialogs.h"
#include "shell/dialogs/workpiece_edit_dialogs.h"
#include "shell/dialogs/xyz_cut_dialog.h"
#include "shell/progress.h"
#include "tests/qt/qt_test_support.h"
#include "workpiece/shell_services.h"

namespace {

using namespace qttest;

constexpr int kEdit = 100;
constexpr int kCheck = 101;
constexpr int kTimerId = 3;

// Counts the sample dialog's timer messages. SetUp sets it to zero, so the modal test counts only
// its own ticks.
int gTicks = 0;

// The order of the controls matters: the tests read QtDialogControls by position, with the check
// box at index 1 and the static text at index 2. The edit starts empty here and gets "12.500" from
// SampleProc when the dialog is initialised.
DialogTemplate SampleTemplate() {
    DialogTemplate t;
    t.id = 600;
    t.caption = "見本";
    t.rect = {20, 20, 150, 70};
    t.controls = {
        {kEdit, ControlKind::edit, "", {6, 6, 80, 12}, 0},
        {kCheck, ControlKind::checkBox, "工具有効刃", {6, 22, 100, 10}, 0},
        {102, ControlKind::staticText, "Pitch", {90, 6, 50, 12}, 0},
        {kDialogOk, ControlKind::defaultButton, "&OK", {30, 50, 50, 14}, 0},
        {kDialogCancel, ControlKind::pushButton, "&CANCEL", {90, 50, 50, 14}, 0},
    };
    return t;
}

// Serves both the modeless and the modal sample. It returns 1 for messages it has handled and 0
// for the rest.
intptr_t SampleProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t) {
    if (message == kDialogInit) {
        SetDialogItemText(dialog, kEdit, "12.500");
        SetTimerRecord(dialog, kTimerId, 50);
        return 1;
    }
    if (message == Message::timer) {
        ++gTicks;
        return 1;
    }
    if (message == Message::command && LowWord(wparam) == kDialogOk) {
        // The result tells which way the dialog ended and how the box stood: OK gives 40 with the
        // box clear and 41 with it checked, while CANCEL gives 0.
        EndDialogRecord(dialog, 40 + IsDialogButtonChecked(dialog, kCheck));
        return 1;
    }
    if (message == Message::command && LowWord(wparam) == kDialogCancel) {
        EndDialogRecord(dialog, 0);
        return 1;
    }
    return 0;
}

intptr_t MainProc(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam) {
    return DefaultWindowProc(window, message, wparam, lparam);
}

// Writes the dialog's widget as a PNG file in the test's output folder.
void WriteDialogPng(WindowHandle dialog, const std::string& name) {
    MemoryBitmap shown;
    // A fatal assertion leaves only this helper, not the test that called it. A failed render is
    // still recorded as a failure, and no file is written for it.
    ASSERT_EQ(RenderQtDialog(dialog, &shown), 1);
    WriteBitmapPng(shown, ::testing::TempDir() + name);
}

class QtDialogsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { StartOffscreenQtBackend(); }
    // Each test starts with empty window, dialog and file dialog state, then gets a new main
    // window to own its dialogs. The run state reset also drops the language chosen by the test
    // before.
    void SetUp() override {
        ResetUi();
        ResetDialogs();
        ResetFileDialogs();
        gRunState = RunState{};
        gTicks = 0;
        main = CreateWindowRecord("VELMOR", "VELMOR", MainProc);
        ShowWindowRecord(main, kShowNormal);
    }
    void TearDown() override {
        ResetDialogs();
        ResetUi();
        gRunState = RunState{};
    }
    WindowHandle main = kNoWindow;
};

TEST_F(QtDialogsTest, ATemplateBecomesWidgetsWithItsIdsAndTexts) {
    const WindowHandle dialog = CreateModelessDialog(SampleTemplate(), main, SampleProc, 0);
    ShowWindowRecord(dialog, kShowNormal);
    std::string caption;
    EXPECT_EQ(QtDialogVisible(dialog, &caption), 1);
    EXPECT_EQ(caption, "見本");
    // Listed in template order. The edit already shows the text set during initialisation, and the
    // unchecked box shows its bare label.
    const std::vector<std::pair<int, std::string>> expected = {
        {kEdit, "12.500"}, {kCheck, "工具有効刃"}, {102, "Pitch"}, {1, "&OK"}, {2, "&CANCEL"}};
    EXPECT_EQ(QtDialogControls(dialog), expected);
    // The model's changes reach the widgets.
    CheckDialogButton(dialog, kCheck, 1);
    SetDialogItemText(dialog, 102, "Pitch:0.5");
    SetWindowTitle(dialog, "Sample");
    // A checked box is reported with " [x]" after its label, so the list reveals the check state
    // as well as the text.
    EXPECT_EQ(QtDialogControls(dialog)[1].second, "工具有効刃 [x]");
    EXPECT_EQ(QtDialogControls(dialog)[2].second, "Pitch:0.5");
    QtDialogVisible(dialog, &caption);
    EXPECT_EQ(caption, "Sample");
    WriteDialogPng(dialog, "qt_sample_dialog.png");
    DestroyWindowRecord(dialog);
    // Once the window is destroyed, its handle yields an empty list rather than the old controls.
    EXPECT_TRUE(QtDialogControls(dialog).empty());
}

TEST_F(QtDialogsTest, ClicksOnTheWidgetsEndTheModalLoopWithTheProceduresResult) {
    // Clicks are queued beforehand because RunModalDialog does not return until the dialog ends.
    // The box is clicked at 150 ms and OK at 400 ms, so the box is already checked when OK reads
    // it and the result is 40 + 1 = 41.
    QueueQtDialogClick(600, kCheck, 150);
    QueueQtDialogClick(600, kDialogOk, 400);
    const int64_t start = NowMilliseconds();
    EXPECT_EQ(RunModalDialog(SampleTemplate(), main, SampleProc, 0), 41);
    // The dialog's timer kept firing meanwhile.
    EXPECT_GE(gTicks, 4);
    EXPECT_GE(NowMilliseconds() - start, 350);
    EXPECT_TRUE(ListModalDialogs().empty());
}

TEST_F(QtDialogsTest, Dialog222ShowsProgressDuringALongOperation) {
    gRunState.noDisplay = 0;
    gRunState.englishMode = 1;
    // The total is 2000 steps. Of the two captions, English mode selects the second one.
    OpenProgress(main, kProgressCount, 2000, nullptr, "計算", "Checking of Difference");
    const WindowHandle dialog = gProgressState.window;
    std::string caption;
    ASSERT_EQ(QtDialogVisible(dialog, &caption), 1);
    EXPECT_EQ(caption, "Checking of Difference");
    std::vector<int> seen;
    // Ten slices of 150 steps make 1500 of 2000. The bar counts in thousandths: the first slice
    // gives 150 / 2000 = 75 and the last gives 750, which the text control shows as 75.0%.
    for (int slice = 0; slice < 10; ++slice) {
        for (int i = 0; i < 150; ++i)
            StepProgress();
        UpdateProgress();
        // The work never returns to a message loop, so this poll after each update is the only
        // place where the test itself gives Qt a turn.
        PollInput();
        seen.push_back(QtDialogBarValue(dialog, kProgressBarId));
        if (slice == 5) WriteDialogPng(dialog, "qt_progress_dialog.png");
    }
    EXPECT_EQ(seen.front(), 75);
    EXPECT_EQ(seen.back(), 750);
    // Every slice must move the bar forward; a bar that caught up only at the end would pass the
    // two checks above but fail here.
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen[i], seen[i - 1]);
    EXPECT_EQ(QtDialogControls(dialog)[1].second, " 75.0%");
    CloseProgress();
    EXPECT_EQ(QtDialogVisible(dialog, nullptr), 0);
}

TEST_F(QtDialogsTest, QtsFileDialogAnswersTheWorkpieceOpen) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("velmor_qtdlg_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string part = (folder / "part.stl").string();
    std::ofstream(part) << "solid x\nendsolid x\n";
    // The upper-case name tests the filter's case handling, and notes.txt in the same folder must
    // be left out of the listing.
    std::ofstream(folder / "PART2.STL") << "solid y\nendsolid y\n";
    std::ofstream(folder / "notes.txt") << "x\n";
    gRunState.englishMode = 1;
    // The index counts from 1, so 2 is "STL Format(*.STL)", the second of the three filters
    // checked below.
    gFileDialogMemory.openIndex[kOpenWorkpiece] = 2; // starts on the STL filter
    std::string start = folder.string(), path;
    std::vector<std::string> listed;
    // The probe runs at 600 ms and the answer comes at 800 ms, so the listing is taken while the
    // dialog is still open. Both are queued before OpenFileDialog blocks.
    QueueQtFileDialogProbe(600, &listed);
    QueueQtFileDialogAnswer(part, 2, 800);
    EXPECT_EQ(OpenFileDialog(main, kOpenWorkpiece, start, path), 1);
    EXPECT_EQ(path, part);
    EXPECT_EQ(start, folder.string());
    // The kind follows the filter given with the answer, 2 for STL.
    EXPECT_EQ(gWorkpieceFileKind, 2);
    // The pattern *.STL matches without regard to case.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"PART2.STL", "part.stl"}));
    EXPECT_EQ(LastQtFileDialogFilters(),
              (std::vector<std::string>{"ZOZ(*.ZOZ)", "STL Format(*.STL)", "MODEL(*.ZOZ *.STL)"}));
    // Cancelled: nothing changes.
    QueueQtFileDialogAnswer("", 0, 200);
    EXPECT_EQ(OpenFileDialog(main, kOpenWorkpiece, start, path), 0);
    // The path variable still holds the earlier choice, which shows that cancelling did not
    // overwrite it.
    EXPECT_EQ(path, part);
    std::filesystem::remove_all(folder);
}

TEST_F(QtDialogsTest, TheColourDialogPicksThroughQtsColourDialog) {
    ResetColourResources();
    const uint32_t before = gColourTable.colours[5];
    // Pen 5's button and the work colour's swatch open Qt's chooser, which
    // is answered; then OK.
    QueueQtDialogClick(kColourDialogId, 1044, 200);
    QueueQtColourDialogAnswer(0x0000AA, 600);
    QueueQtDialogClick(kColourDialogId, 1027, 1000);
    QueueQtColourDialogAnswer(0x00CC00, 1400);
    QueueQtDialogClick(kColourDialogId, kDialogOk, 1800);
    const DialogTemplate* t = LoadDialogTemplate(kColourDialogId);
    EXPECT_EQ(RunModalDialog(*t, main, ColourDialogProc, 0), 1);
    EXPECT_EQ(gColourTable.colours[5], 0x0000AAu);
    EXPECT_EQ(gColourTable.colours[kColourWork], 0x00CC00u);
    // Makes sure that pen 5 did not already have the answered colour, in which case the check on
    // it would prove nothing.
    EXPECT_NE(before, 0x0000AAu);

    // Its widgets, in English, with the swatches in their colours.
    gRunState.englishMode = 1;
    const WindowHandle dialog = CreateModelessDialog(*t, main, ColourDialogProc, 0);
    ShowWindowRecord(dialog, kShowNormal);
    // Stays false when no control has id 1044, so a missing button fails the test just as a wrong
    // label does.
    bool found = false;
    for (const auto& [id, text] : QtDialogControls(dialog))
        if (id == 1044) found = text == "<- Pen5(&5)";
    EXPECT_TRUE(found);
    WriteDialogPng(dialog, "qt_colour_dialog.png");
    DestroyWindowRecord(dialog);
    ResetColourResources();
}

// The later dialogs as widgets, in English, written to look at: the tabbed
// D-code table, the optimisation dialog with its greyed choices and the
// palette.
TEST_F(QtDialogsTest, TheTableOptimisationAndPaletteDialogsBecomeWidgets) {
    gRunState.englishMode = 1;
    struct Case {
        int templateId;
        DialogProc proc;
        const char* png;
    };
    // One row for each dialog: its template, the procedure that fills it and the picture to write.
    // A new dialog needs only a new row, provided LoadMoreDialogTemplate knows its id.
    const Case cases[] = {
        {kOffsetTableDialogId, OffsetTableProc, "qt_offset_table_dialog.png"},
        {kWorkCoordinateDialogId, WorkCoordinateProc, "qt_work_coordinate_dialog.png"},
        {kOptimizeNcDialogId, OptimizeNcProc, "qt_optimize_nc_dialog.png"},
        {kVersionDialogId, VersionInfoProc, "qt_version_dialog.png"},
        {kCommandPaletteDialogId, CommandPaletteProc, "qt_command_palette.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.png);
        const WindowHandle dialog =
            CreateModelessDialog(*LoadMoreDialogTemplate(c.templateId), main, c.proc, 0);
        ASSERT_NE(dialog, kNoWindow);
        ShowWindowRecord(dialog, kShowNormal);
        std::string caption;
        EXPECT_EQ(QtDialogVisible(dialog, &caption), 1);
        EXPECT_FALSE(QtDialogControls(dialog).empty());
        WriteDialogPng(dialog, c.png);
        // Each dialog is destroyed before the next is made, so only one of them exists at a time.
        DestroyWindowRecord(dialog);
    }
}

TEST_F(QtDialogsTest, TheWorkpieceDialogsShowTheirControls) {
    struct Case {
        int templateId;
        DialogProc proc;
        int probe; // a control that must be a widget
        const char* png;
    };
    const Case cases[] = {
        {kDefineTwoPointsDialogId, DefineWorkByTwoPointsProc, kDefinePointButton,
         "qt_define_two_points.png"},
        {kDefineByOriginDialogId, DefineWorkByOriginProc, 1382, "qt_define_by_origin.png"},
        {kXyzCutDialogId, XyzCutProc, kCutEdgeIds[0].bar, "qt_xyz_cut.png"},
        {kThinWorkDialogId, ThinWorkProc, kThinDmeSizeEdit, "qt_thin.png"},
        {kEmphasisDialogId, EmphasisProc, kPenkiSwatch, "qt_emphasis.png"},
    };
    ResetColourResources();
    // Runs all five dialogs in Japanese and then in English. The language is set before the dialog
    // is created, and the file prefix keeps the second round from overwriting the first, giving
    // ten pictures.
    for (int english = 0; english < 2; ++english) {
        gRunState.englishMode = english;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.templateId);
            const WindowHandle dialog =
                CreateModelessDialog(*LoadDialogTemplate(c.templateId), main, c.proc, 0);
            ASSERT_NE(dialog, kNoWindow);
            ShowWindowRecord(dialog, kShowNormal);
            const auto controls = QtDialogControls(dialog);
            // Searches by id rather than by position, so controls may be added or reordered in a
            // template without breaking the test.
            EXPECT_TRUE(std::any_of(controls.begin(), controls.end(), [&c](const auto& control) {
                return control.first == c.probe;
            }));
            WriteDialogPng(dialog, std::string(english ? "en_" : "ja_") + c.png);
            DestroyWindowRecord(dialog);
        }
    }
}

// The tool panel paints the sample tool file's magazine on its widget under
// its three buttons; a press on ">>" and a wheel turn come through Qt's own
// events.
TEST_F(QtDialogsTest, TheToolPanelShowsTheMagazineAndBrowsesWithQtsMouseAndWheel) {
    // The tool table, panel and tool window keep global state that the fixture's SetUp does not
    // name, so it is reset here and again at the end of the test.
    ResetToolTable();
    ResetToolPanelState();
    ResetToolPanel();
    ResetToolWindow();
    ASSERT_EQ(AllocToolTable(kDefaultMaxMagazine), 1);
    // Resolves the ".." parts into a plain absolute path. The call throws if the sample file does
    // not exist, so a wrong test data folder shows up here.
    gSettingFilePaths.toolFile =
        std::filesystem::canonical(std::string(VELMOR_TEST_DATA) + "/../../samples/sample.ttl")
            .string();
    ReadToolFile();
    // Without a loaded tool file there is no magazine to paint or browse, so the test stops here.
    ASSERT_EQ(gSettingFileWatch.toolStatus, 1);
    CreateGdiResources(0);
    CreatePaneFont(0);
    for (const int english : {0, 1}) {
        SCOPED_TRACE(english);
        gRunState.englishMode = english;
        // Each language starts again at tool 2, so a single step forward is recognised as tool 3.
        gPanelToolNumber = 2;
        // Emptied so that a title left by the first language cannot pass for the new panel's first
        // paint, which is what the wait below looks for.
        gToolPanelTitle.clear();
        const WindowHandle panel = CreateToolPanel(main);
        ASSERT_NE(panel, kNoWindow);
        ShowWindowRecord(panel, kShowNormal);
        // The first paint comes through the loop.
        ASSERT_TRUE(PumpUntil([] { return !gToolPanelTitle.empty(); }));
        std::string caption;
        EXPECT_EQ(QtDialogVisible(panel, &caption), 1);
        EXPECT_NE(caption.find("sample.ttl"), std::string::npos) << caption;
        const auto controls = QtDialogControls(panel);
        ASSERT_EQ(controls.size(), 3u);
        EXPECT_EQ(controls[0].second, english ? "1-st" : "先頭");

        MemoryBitmap shown;
        ASSERT_EQ(RenderQtDialog(panel, &shown), 1);
        EXPECT_EQ(shown.width, 760);
        EXPECT_EQ(shown.height, 240);
        // The picture's black background with the tool's white outline on it.
        const UiRect& picture = gToolPanelLayout.picture;
        EXPECT_EQ(shown.pixels[size_t(10 * shown.width + 10)], 0xFF000000u);
        int whites = 0;
        // Each white pixel adds one. The lower bound of 100 shows that an outline was drawn
        // without fixing its exact shape, which a small change in drawing would alter.
        for (int y = picture.top; y < picture.bottom; ++y)
            for (int x = picture.left; x < picture.right; ++x)
                whites += shown.pixels[size_t(y * shown.width + x)] == 0xFFFFFFFFu;
        EXPECT_GT(whites, 100);
        WriteDialogPng(panel, english ? "qt_tool_panel_en.png" : "qt_tool_panel_ja.png");

        // ">>" pressed and let go, then a wheel notch back.
        const UiRect& forward = gToolPanelState.forwardArrow;
        // The middle of the arrow's rectangle, so the press lands inside it whatever its size.
        const int x = (forward.left + forward.right) / 2, y = (forward.top + forward.bottom) / 2;
        ASSERT_EQ(SendQtLeftMouse(panel, Message::leftButtonDown, x, y), 1);
        ASSERT_TRUE(PumpUntil([] { return gPanelToolNumber == 3; }));
        ASSERT_EQ(SendQtLeftMouse(panel, Message::leftButtonUp, x, y), 1);
        // The arrow repeats through a timer while it is held, so the number may run past 3 before
        // the release takes effect. Waiting until the timer is disarmed gives a number that no
        // longer moves.
        ASSERT_TRUE(PumpUntil([&] { return IsTimerArmed(panel, kToolPanelRepeatTimer) == 0; }));
        // Read only now, after the repeat has stopped. If the number stands at 4, for example, the
        // wheel notch of -120 must bring it to 3.
        const int afterRelease = gPanelToolNumber;
        ASSERT_EQ(SendQtWheel(panel, 100, 100, -120), 1);
        ASSERT_TRUE(PumpUntil([&] { return gPanelToolNumber == afterRelease - 1; }));
        DestroyWindowRecord(panel);
    }
    ResetToolPanel();
    ResetToolWindow();
    ResetToolTable();
    ResetActiveTool();
    ResetColourResources();
}

} // namespace
