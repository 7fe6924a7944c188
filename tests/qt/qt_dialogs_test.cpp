// Dialogs as Qt widgets under Qt's offscreen platform: a template becomes
// widgets with its ids and texts, a click on the OK widget ends the modal
// loop with the procedure's result while timers fire, dialog 222 shows the
// progress of long work, and Qt's file and colour dialogs answer the
// choosers. The dialogs are written as PNG files to look at.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/colour_resources.h"
#include "display/png_image.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/ui.h"
#include "resources/colour_dialog_ids.h"
#include "resources/dialog_templates.h"
#include "resources/more_dialog_templates.h"
#include "resources/workpiece_dialog_templates.h"
#include "shell/dialogs/colour_dialog.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/dialogs/nc_option_dialogs.h"
#include "shell/dialogs/offset_table_dialogs.h"
#include "shell/dialogs/settings_dialogs.h"
#include "shell/dialogs/surface_dialogs.h"
#include "shell/dialogs/workpiece_definition_dialogs.h"
#include "shell/dialogs/workpiece_edit_dialogs.h"
#include "shell/dialogs/xyz_cut_dialog.h"
#include "shell/progress.h"
#include "workpiece/shell_services.h"

namespace {

constexpr int kEdit = 100;
constexpr int kCheck = 101;
constexpr int kTimerId = 3;

int gTicks = 0;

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
    ASSERT_EQ(RenderQtDialog(dialog, &shown), 1);
    std::vector<uint8_t> rgb(size_t(shown.width) * size_t(shown.height) * 3);
    std::vector<const uint8_t*> rows;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            const uint32_t p = shown.pixels[size_t(y) * size_t(shown.width) + size_t(x)];
            uint8_t* out = &rgb[(size_t(y) * size_t(shown.width) + size_t(x)) * 3];
            out[0] = uint8_t(p >> 16);
            out[1] = uint8_t(p >> 8);
            out[2] = uint8_t(p);
        }
        rows.push_back(&rgb[size_t(y) * size_t(shown.width) * 3]);
    }
    const std::string path = ::testing::TempDir() + name;
    EXPECT_EQ(WritePngFile(path.c_str(), rows.data(), shown.width, shown.height), 1);
}

class QtDialogsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ASSERT_EQ(StartQtBackend(), 1);
    }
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
    const std::vector<std::pair<int, std::string>> expected = {
        {kEdit, "12.500"}, {kCheck, "工具有効刃"}, {102, "Pitch"}, {1, "&OK"}, {2, "&CANCEL"}};
    EXPECT_EQ(QtDialogControls(dialog), expected);
    // The model's changes reach the widgets.
    CheckDialogButton(dialog, kCheck, 1);
    SetDialogItemText(dialog, 102, "Pitch:0.5");
    SetWindowTitle(dialog, "Sample");
    EXPECT_EQ(QtDialogControls(dialog)[1].second, "工具有効刃 [x]");
    EXPECT_EQ(QtDialogControls(dialog)[2].second, "Pitch:0.5");
    QtDialogVisible(dialog, &caption);
    EXPECT_EQ(caption, "Sample");
    WriteDialogPng(dialog, "qt_sample_dialog.png");
    DestroyWindowRecord(dialog);
    EXPECT_TRUE(QtDialogControls(dialog).empty());
}

TEST_F(QtDialogsTest, ClicksOnTheWidgetsEndTheModalLoopWithTheProceduresResult) {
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
    OpenProgress(main, kProgressCount, 2000, nullptr, "計算", "Checking of Difference");
    const WindowHandle dialog = gProgressState.window;
    std::string caption;
    ASSERT_EQ(QtDialogVisible(dialog, &caption), 1);
    EXPECT_EQ(caption, "Checking of Difference");
    std::vector<int> seen;
    for (int slice = 0; slice < 10; ++slice) {
        for (int i = 0; i < 150; ++i)
            StepProgress();
        UpdateProgress();
        PollInput();
        seen.push_back(QtDialogBarValue(dialog, kProgressBarId));
        if (slice == 5) WriteDialogPng(dialog, "qt_progress_dialog.png");
    }
    EXPECT_EQ(seen.front(), 75);
    EXPECT_EQ(seen.back(), 750);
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
    std::ofstream(folder / "PART2.STL") << "solid y\nendsolid y\n";
    std::ofstream(folder / "notes.txt") << "x\n";
    gRunState.englishMode = 1;
    gFileDialogMemory.openIndex[kOpenWorkpiece] = 2; // starts on the STL filter
    std::string start = folder.string(), path;
    std::vector<std::string> listed;
    QueueQtFileDialogProbe(600, &listed);
    QueueQtFileDialogAnswer(part, 2, 800);
    EXPECT_EQ(OpenFileDialog(main, kOpenWorkpiece, start, path), 1);
    EXPECT_EQ(path, part);
    EXPECT_EQ(start, folder.string());
    EXPECT_EQ(gWorkpieceFileKind, 2);
    // The pattern *.STL matches without regard to case.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"PART2.STL", "part.stl"}));
    EXPECT_EQ(LastQtFileDialogFilters(),
              (std::vector<std::string>{"ZOZ(*.ZOZ)", "STL Format(*.STL)", "MODEL(*.ZOZ *.STL)"}));
    // Cancelled: nothing changes.
    QueueQtFileDialogAnswer("", 0, 200);
    EXPECT_EQ(OpenFileDialog(main, kOpenWorkpiece, start, path), 0);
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
    EXPECT_NE(before, 0x0000AAu);

    // Its widgets, in English, with the swatches in their colours.
    gRunState.englishMode = 1;
    const WindowHandle dialog = CreateModelessDialog(*t, main, ColourDialogProc, 0);
    ShowWindowRecord(dialog, kShowNormal);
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
    for (int english = 0; english < 2; ++english) {
        gRunState.englishMode = english;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.templateId);
            const WindowHandle dialog =
                CreateModelessDialog(*LoadDialogTemplate(c.templateId), main, c.proc, 0);
            ASSERT_NE(dialog, kNoWindow);
            ShowWindowRecord(dialog, kShowNormal);
            const auto controls = QtDialogControls(dialog);
            EXPECT_TRUE(std::any_of(controls.begin(), controls.end(), [&c](const auto& control) {
                return control.first == c.probe;
            }));
            WriteDialogPng(dialog, std::string(english ? "en_" : "ja_") + c.png);
            DestroyWindowRecord(dialog);
        }
    }
}

} // namespace
