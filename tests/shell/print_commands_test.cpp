// The print and image commands on the headless back end: the headless
// printer records every document, page and image, the file dialog and the
// message boxes are scripted. A 800 x 600 view of a machined block is painted
// through the paint cycle, thinned unless a case asks otherwise.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "display/colour_resources.h"
#include "display/view_frame.h"
#include "platform/dialogs.h"
#include "platform/message_box.h"
#include "platform/printer.h"
#include "resources/resource_ids.h"
#include "settings/ini_settings.h"
#include "shell/command_dispatch.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/main_window.h"
#include "shell/print_commands.h"
#include "shell/workpiece_commands.h"
#include "tests/display/display_test_support.h"
#include "tests/shell/shell_test_support.h"

namespace {

constexpr int kPrint = 32815;
constexpr int kSaveImage = 32889;

intptr_t PaintingProc(WindowHandle w, Message m, uintptr_t wp, intptr_t lp) {
    if (m == Message::paint) return PaintView(w);
    return DefaultWindowProc(w, m, wp, lp);
}

class PrintCommandsTest : public displaytest::SurfaceTest {
  protected:
    void SetUp() override {
        displaytest::SurfaceTest::SetUp();
        ResetDialogs();
        ResetHeadlessPrinter();
        ResetPrintCommands();
        ClearCommandFailure();
        ResetFileDialogs();
        gWorkpieceName.clear();
        window = CreateWindowRecord("PrintCommandsTest", "", PaintingProc);
        ASSERT_NE(window, kNoWindow);
        SetWindowPosition(window, kNoWindow, 0, 0, 1000, 700, 0);
        ShowWindowRecord(window, kShowNormal);
        UsePixels(800, 600);
        displaytest::MakeStock(201, 151, 0.2, 0.0, 20.0); // 40 x 30 x 20
        displaytest::UseCutterTool(1, 6.0f, 1, 2);
        displaytest::CutLine(Vec3{8.0, 8.0, 17.0}, Vec3{32.0, 22.0, 17.0}, 0.2);
        gIniSettings.optimizeDrawingState = 2;
        gIniSettings.optimizeDots = 12.0f;
        displaytest::LookAt(315, 45);
        UpdateDisplayStep(1);
        Paint();
        ASSERT_GE(gDisplayMesh.lastRenderedStep, 2); // the view is thinned
        gRunState.englishMode = 1;
    }
    void TearDown() override {
        ReleasePrintSetup();
        ResetHeadlessPrinter();
        ResetDialogs();
        DestroyWindowRecord(window);
        gWorkpieceName.clear();
        displaytest::SurfaceTest::TearDown();
    }
    // A paint of the view alone with a full render.
    void Paint() {
        gViewRedrawFlags.viewOnly = 1;
        gViewRedrawFlags.fullRender = 1;
        InvalidateWindowRect(window, nullptr, 0);
        UpdateWindowRecord(window);
    }
    intptr_t Send(int command) {
        ClearCommandFailure();
        return OnMainWindowCommand(window, Message::command, uintptr_t(command), 0);
    }
    static void PrinterAnswers(PrintDialogAnswer answer) {
        gHeadlessPrinter.hasDefault = 1;
        gHeadlessPrinter.dialogAnswers.push_back(answer);
    }
    WindowHandle window = kNoWindow;
};

TEST_F(PrintCommandsTest, CopiesArePagesEachTheWholeViewScaledToThePrinter) {
    PrinterAnswers({1, 3, "", 0});
    gHeadlessPrinter.pixelsPerInchX = gHeadlessPrinter.pixelsPerInchY = 600;
    EXPECT_EQ(Send(kPrint), 0);
    ASSERT_EQ(gHeadlessPrinter.documents.size(), 1u);
    const PrintedDocument& document = gHeadlessPrinter.documents[0];
    EXPECT_EQ(document.name, "VELMOR2000");
    EXPECT_EQ(document.ended, 1);
    EXPECT_EQ(document.setup.orientation, kOrientationLandscape);
    ASSERT_EQ(document.pages.size(), 3u);
    for (const auto& page : document.pages) {
        ASSERT_EQ(page.size(), 1u);
        const PrintedImage& image = page[0];
        EXPECT_EQ(image.width, 800);
        EXPECT_EQ(image.height, 600);
        // 600 printer pixels an inch over the screen's 96.
        EXPECT_EQ(image.target.left, 0);
        EXPECT_EQ(image.target.top, 0);
        EXPECT_EQ(image.target.right, 5000);
        EXPECT_EQ(image.target.bottom, 3750);
        // The whole view as the back buffer holds it, with the overlays.
        EXPECT_EQ(image.pixels, bitmap.pixels);
    }
    EXPECT_TRUE(gMessageBoxLog.shown.empty());
    // One device, kept until the program ends.
    EXPECT_EQ(gHeadlessPrinter.openDevices, 1);
    EXPECT_EQ(gMainWindowServices.releasePrintSetup(), 1);
    EXPECT_EQ(gHeadlessPrinter.openDevices, 0);
    EXPECT_EQ(gPrintSetup.kept, 0);
}

TEST_F(PrintCommandsTest, LaterPrintsStartFromTheSetUpLastConfirmed) {
    PrinterAnswers({1, 2, "Plotter", 0});
    EXPECT_EQ(Send(kPrint), 0);
    // The default set-up changes on the system: the kept one is used.
    gHeadlessPrinter.defaultSetup.printerName = "Other";
    gHeadlessPrinter.dialogAnswers.push_back({0, 0, "", 0}); // Cancel
    gHeadlessPrinter.dialogAnswers.push_back({1, 0, "", kOrientationPortrait});
    EXPECT_EQ(Send(kPrint), 0); // Cancel is no failure
    EXPECT_TRUE(gCommandFailure.english.empty());
    EXPECT_EQ(Send(kPrint), 0);
    const auto& shown = gHeadlessPrinter.dialogsShown;
    ASSERT_EQ(shown.size(), 3u);
    // The first dialog: the default printer turned to landscape.
    EXPECT_EQ(shown[0].printerName, "Headless Printer");
    EXPECT_EQ(shown[0].orientation, kOrientationLandscape);
    EXPECT_EQ(shown[0].copies, 1);
    // Then the printer, orientation and copies chosen the first time, also
    // after a cancelled dialog.
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(shown[i].printerName, "Plotter");
        EXPECT_EQ(shown[i].orientation, kOrientationLandscape);
        EXPECT_EQ(shown[i].copies, 2);
    }
    ASSERT_EQ(gHeadlessPrinter.documents.size(), 2u);
    EXPECT_EQ(gHeadlessPrinter.documents[1].setup.orientation, kOrientationPortrait);
    EXPECT_EQ(gHeadlessPrinter.documents[1].pages.size(), 2u);
    // The device of an earlier print went before the dialog made a new one.
    EXPECT_EQ(gHeadlessPrinter.openDevices, 1);
    EXPECT_TRUE(gMessageBoxLog.shown.empty());
}

// Every way a print can fail is shown in a box and answers kCommandFailed.
TEST_F(PrintCommandsTest, AFailedPrintIsShownAndNeverSuccess) {
    struct Case {
        const char* name;
        void (*arrange)();
        const char* text;
        const char* caption;
    };
    const Case cases[] = {
        {"no printer", [] { gHeadlessPrinter.hasDefault = 0; }, "No printer is available.",
         "Print"},
        {"no images", [] { gHeadlessPrinter.rasterCaps = 0; }, "Cannot Print Raster Images",
         "Error"},
        {"no device", [] { gHeadlessPrinter.failOpen = 1; },
         "The view could not be printed on Headless Printer.", "Print"},
        {"document refused", [] { gHeadlessPrinter.failStartDocument = 1; },
         "The view could not be printed on Headless Printer.", "Print"},
        {"second page fails", [] { gHeadlessPrinter.failPage = 1; },
         "The view could not be printed on Headless Printer.", "Print"},
        {"file not written",
         [] {
             gHeadlessPrinter.defaultSetup = {"", kOrientationPortrait, 1, "/tmp/out.pdf"};
             gHeadlessPrinter.failEndDocument = 1;
         },
         "The print file /tmp/out.pdf cannot be written.", "Print"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReleasePrintSetup();
        ResetHeadlessPrinter();
        ClearMessageBoxes();
        PrinterAnswers({1, 2, "", 0});
        c.arrange();
        EXPECT_EQ(Send(kPrint), kCommandFailed);
        EXPECT_EQ(gCommandFailure.english, c.text);
        ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
        EXPECT_EQ(gMessageBoxLog.shown[0].text, c.text);
        EXPECT_EQ(gMessageBoxLog.shown[0].caption, c.caption);
        EXPECT_TRUE(gMessageBoxLog.shown[0].flags & kMessageBoxTopmost);
        for (const PrintedDocument& d : gHeadlessPrinter.documents)
            EXPECT_NE(d.ended, 1);
        // The next paint renders the back buffer again.
        EXPECT_EQ(gViewRedrawFlags.fullRender, 1);
    }
    // In Japanese.
    ReleasePrintSetup();
    ResetHeadlessPrinter();
    ClearMessageBoxes();
    gRunState.englishMode = 0;
    EXPECT_EQ(Send(kPrint), kCommandFailed);
    ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
    EXPECT_EQ(gMessageBoxLog.shown[0].text, "プリンタがありません。");
    EXPECT_EQ(gMessageBoxLog.shown[0].caption, "印刷");
}

// With "DISPLAY GUIDANCE" at its default a thinned view is drawn at full
// detail without a question before it is printed or saved, and the next
// paint draws it thinned again.
TEST_F(PrintCommandsTest, AThinnedViewIsTakenAtFullDetailAndThinnedAgainAtTheNextPaint) {
    shell_test::TempFolder folder;
    const int thinned = gDisplayMesh.lastRenderedStep;
    const std::vector<uint32_t> thinnedPixels = bitmap.pixels;
    for (int command : {kPrint, kSaveImage}) {
        SCOPED_TRACE(command);
        ResetHeadlessPrinter();
        PrinterAnswers({1, 1, "", 0});
        ScriptFileDialog({1, folder.File("view.png"), 0});
        EXPECT_EQ(Send(command), 0);
        EXPECT_TRUE(gMessageBoxLog.shown.empty());
        EXPECT_EQ(gDisplayMesh.lastRenderedStep, 1);
        EXPECT_EQ(gDisplayMesh.step, thinned);
        EXPECT_NE(bitmap.pixels, thinnedPixels);
        if (command == kPrint) {
            ASSERT_EQ(gHeadlessPrinter.documents.size(), 1u);
            EXPECT_EQ(gHeadlessPrinter.documents[0].pages[0][0].pixels, bitmap.pixels);
        }
        Paint();
        EXPECT_EQ(gDisplayMesh.lastRenderedStep, thinned);
    }
    // "NO": the thinned view as it is.
    gIniSettings.displayGuidance = 0;
    ResetHeadlessPrinter();
    PrinterAnswers({1, 1, "", 0});
    EXPECT_EQ(Send(kPrint), 0);
    EXPECT_EQ(gDisplayMesh.lastRenderedStep, thinned);
}

TEST_F(PrintCommandsTest, TheImageIsProposedAsTheWorkpieceThenAsThePathJustUsed) {
    shell_test::TempFolder folder;
    gSettingFilePaths.workpieceDialogFolder = folder.path;
    gWorkpieceName = "block";
    const std::string first = folder.File("first.png");
    ScriptFileDialog({1, first, 0});
    ScriptFileDialog({1, folder.File("second.png"), 0});
    EXPECT_EQ(Send(kSaveImage), 0);
    EXPECT_EQ(Send(kSaveImage), 0);
    const auto& shown = ShownFileDialogs();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].fileName, "block");
    EXPECT_EQ(shown[0].folder, folder.path);
    EXPECT_EQ(shown[1].fileName, first);
    EXPECT_EQ(gWorkpieceName, folder.File("second.png"));
    // An 800 x 600 PNG of the view.
    const std::string png = shell_test::ReadFile(first);
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    auto be32 = [&](size_t at) {
        return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
               (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
    };
    EXPECT_EQ(be32(16), 800u);
    EXPECT_EQ(be32(20), 600u);
    EXPECT_TRUE(gMessageBoxLog.shown.empty());
    // Cancel writes nothing and is no failure.
    EXPECT_EQ(Send(kSaveImage), 0);
    EXPECT_TRUE(gCommandFailure.english.empty());
    EXPECT_EQ(gWorkpieceName, folder.File("second.png"));
}

TEST_F(PrintCommandsTest, AnImageThatCannotBeWrittenIsShownAndNeverSuccess) {
    shell_test::TempFolder folder;
    const std::string path = folder.File("missing/view.png");
    ScriptFileDialog({1, path, 0});
    EXPECT_EQ(Send(kSaveImage), kCommandFailed);
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
    EXPECT_EQ(gMessageBoxLog.shown[0].text, "The image file " + path + " cannot be written.");
    EXPECT_EQ(gMessageBoxLog.shown[0].caption, "Save Image");
    EXPECT_EQ(gCommandFailure.english, "The image file " + path + " cannot be written.");
    gRunState.englishMode = 0;
    ClearMessageBoxes();
    ScriptFileDialog({1, path, 0});
    EXPECT_EQ(Send(kSaveImage), kCommandFailed);
    ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
    EXPECT_EQ(gMessageBoxLog.shown[0].text, "画像ファイル " + path + " に書き込めません。");
    EXPECT_EQ(gMessageBoxLog.shown[0].caption, "画像保存");
}

} // namespace
