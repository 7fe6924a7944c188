// The print command through Qt's print support under the offscreen platform:
// a machined block is printed through Qt's print dialog into the PDF file of
// the default set-up (the system has no printer), the page is turned into a
// PNG file with pdftoppm (kept in display_artifacts/ to look at), and the
// page must show the view's own surface colours where the view has them.
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "display/view_frame.h"
#include "platform/printer.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_printer.h"
#include "shell/print_commands.h"
#include "tests/display/display_test_support.h"
#include "tests/qt/qt_test_support.h"

namespace {

using namespace displaytest;
using namespace qttest;

struct RgbImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(int x, int y) const {
        return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    }
};

bool ReadPng(const std::string& path, RgbImage* out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    out->width = int(image.width);
    out->height = int(image.height);
    out->rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
}

bool ProgramOnPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string paths = path ? path : "";
    size_t start = 0;
    while (start <= paths.size()) {
        const size_t end = std::min(paths.find(':', start), paths.size());
        const std::filesystem::path candidate =
            std::filesystem::path(paths.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1; // inclusive
    void Add(int x, int y) {
        left = std::min(left, x), top = std::min(top, y);
        right = std::max(right, x), bottom = std::max(bottom, y);
    }
    bool Empty() const { return right < left; }
};

intptr_t MainProc(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam) {
    return DefaultWindowProc(window, message, wparam, lparam);
}

class QtPrintTest : public SurfaceTest {
  protected:
    static void SetUpTestSuite() { StartOffscreenQtBackend(); }
    void SetUp() override {
        SurfaceTest::SetUp();
        ResetUi();
        ResetPrintCommands();
        window = CreateWindowRecord("VELMOR", "VELMOR", MainProc);
        ShowWindowRecord(window, kShowNormal);
    }
    void TearDown() override {
        ReleasePrintSetup();
        ResetUi();
        SurfaceTest::TearDown();
    }
    WindowHandle window = kNoWindow;
};

TEST_F(QtPrintTest, AMachinedBlockPrintsToAPdfPageInItsSurfaceColours) {
    if (!ProgramOnPath("pdftoppm")) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    // A block with a pocket and a slot, drawn at full detail.
    UsePixels(800, 600);
    MakeStock(301, 201, 0.2, 0.0, 20.0);
    gIniSettings.optimizeDrawingState = 0;
    LookAt(315, 45);
    UseCutterTool(1, 10.0f, 0, 1);
    for (int pass = 0; pass <= 5; ++pass)
        CutLine(Vec3{12.0, 12.0 + pass * 4.0, 15.0}, Vec3{32.0, 12.0 + pass * 4.0, 15.0}, 0.2);
    UseCutterTool(2, 6.0f, 1, 2);
    CutLine(Vec3{40.0, 6.0, 17.0}, Vec3{54.0, 34.0, 17.0}, 0.2);
    RenderFull();

    // Printed from a folder of its own: the default set-up's file goes there.
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("velmor_print_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    MemoryBitmap dialog;
    QueueQtPrintDialogAnswer(1, 300, &dialog);
    const intptr_t answer = OnPrintView(window);
    std::filesystem::current_path(before);
    ASSERT_EQ(answer, 0);
    EXPECT_EQ(gPrintSetup.setup.orientation, kOrientationLandscape);
    const std::filesystem::path pdf = folder / "VELMOR2000.pdf";
    ASSERT_TRUE(std::filesystem::is_regular_file(pdf));
    EXPECT_EQ(gPrintSetup.setup.outputFile, pdf.string());

    // The page at 96 pixels an inch, the screen's own size; the print dialog
    // as it was shown beside it.
    const std::filesystem::path artefacts =
        std::filesystem::path(VELMOR_BINARY_DIR) / "display_artifacts";
    std::filesystem::create_directories(artefacts);
    ASSERT_GT(dialog.width, 0);
    WriteBitmapPng(dialog, (artefacts / "print_dialog.png").string());
    const std::filesystem::path page = artefacts / "printed_page";
    const std::string command =
        "pdftoppm -r 96 -png -singlefile '" + pdf.string() + "' '" + page.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    RgbImage printed;
    ASSERT_TRUE(ReadPng(page.string() + ".png", &printed));
    EXPECT_GT(printed.width, printed.height); // landscape

    // Where the view's drawing is, in the view and on the page.
    const uint32_t background = ColourToPixel(gColourTable.colours[kColourBackground]);
    Box inView, onPage;
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x)
            if (PixelAt(bitmap, x, y) != background) inView.Add(x, y);
    for (int y = 0; y < printed.height; ++y)
        for (int x = 0; x < printed.width; ++x) {
            const uint8_t* p = printed.At(x, y);
            if (p[0] + p[1] + p[2] < 3 * 235) onPage.Add(x, y);
        }
    ASSERT_FALSE(inView.Empty());
    ASSERT_FALSE(onPage.Empty());
    const double scaleX = double(onPage.right - onPage.left) / (inView.right - inView.left);
    const double scaleY = double(onPage.bottom - onPage.top) / (inView.bottom - inView.top);
    EXPECT_NEAR(scaleX, 1.0, 0.02);
    EXPECT_NEAR(scaleY, 1.0, 0.02);

    // Points inside even areas of the surface: the page has their colours.
    int sampled = 0, matched = 0;
    std::vector<uint32_t> colours;
    for (int y = inView.top + 4; y <= inView.bottom - 4; y += 9)
        for (int x = inView.left + 4; x <= inView.right - 4; x += 9) {
            const uint32_t c = PixelAt(bitmap, x, y);
            if (c == background) continue;
            bool even = true;
            for (int dy = -3; dy <= 3 && even; ++dy)
                for (int dx = -3; dx <= 3 && even; ++dx)
                    even = PixelAt(bitmap, x + dx, y + dy) == c;
            if (!even) continue;
            const int px = onPage.left + int((x - inView.left) * scaleX + 0.5);
            const int py = onPage.top + int((y - inView.top) * scaleY + 0.5);
            const uint8_t* p = printed.At(px, py);
            const int dr = std::abs(int(p[0]) - int((c >> 16) & 0xFF));
            const int dg = std::abs(int(p[1]) - int((c >> 8) & 0xFF));
            const int db = std::abs(int(p[2]) - int(c & 0xFF));
            ++sampled;
            if (std::max({dr, dg, db}) <= 24) ++matched;
            if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
        }
    EXPECT_GT(sampled, 200);
    EXPECT_GE(colours.size(), 3u); // the top, the pocket floor, the walls and slot
    EXPECT_GE(matched * 100, sampled * 97) << matched << " of " << sampled;
}

// The port itself: a PDF file that cannot be made fails the document, and
// an abandoned document leaves no file behind.
TEST_F(QtPrintTest, APdfThatCannotBeWrittenFailsAndAnAbandonedOneIsRemoved) {
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) /
                                         ("velmor_print_port_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    MemoryBitmap image;
    ASSERT_EQ(CreateMemoryBitmap(image, 40, 30), 1);

    const PrinterSetup missing{"", kOrientationLandscape, 1, (folder / "no/such.pdf").string()};
    PrinterHandle printer = OpenPrinter(missing);
    ASSERT_NE(printer, 0u);
    EXPECT_EQ(PrinterRasterCaps(printer), kRasterCopy | kRasterStretch);
    int x = 0, y = 0;
    EXPECT_EQ(PrinterPixelsPerInch(printer, &x, &y), 1);
    EXPECT_GE(x, 300);
    EXPECT_EQ(StartPrintDocument(printer, "VELMOR2000"), 0);
    ClosePrinter(printer);

    const std::filesystem::path pdf = folder / "abandoned.pdf";
    printer = OpenPrinter(PrinterSetup{"", kOrientationPortrait, 1, pdf.string()});
    ASSERT_NE(printer, 0u);
    ASSERT_EQ(StartPrintDocument(printer, "VELMOR2000"), 1);
    ASSERT_EQ(StartPrintPage(printer), 1);
    EXPECT_EQ(DrawPrintImage(printer, image, UiRect{0, 0, 400, 300}), 1);
    AbortPrintDocument(printer);
    ClosePrinter(printer);
    EXPECT_FALSE(std::filesystem::exists(pdf));
    std::filesystem::remove_all(folder);
}

} // namespace
