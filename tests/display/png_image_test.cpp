// The view image: a canvas rectangle written as an RGB PNG and read back with
// libpng, the capture of a rectangle partly outside the buffer, and the
// failures that leave no file behind.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/png_image.h"
#include "platform/canvas.h"
#include "platform/font.h"

namespace {

namespace fs = std::filesystem;

struct PngFile {
    int ok = 0;
    uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0, compression = 0, filter = 0, interlace = 0;
    std::vector<uint8_t> rgb; // rows top to bottom
};

uint32_t BigEndian(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The header straight from the file's bytes, the pixels through libpng.
PngFile ReadPng(const std::string& path) {
    PngFile png;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    if (bytes.size() < 33 || std::string(bytes.begin() + 12, bytes.begin() + 16) != "IHDR")
        return png;
    png.width = BigEndian(bytes, 16);
    png.height = BigEndian(bytes, 20);
    png.bitDepth = bytes[24];
    png.colourType = bytes[25];
    png.compression = bytes[26];
    png.filter = bytes[27];
    png.interlace = bytes[28];
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return png;
    image.format = PNG_FORMAT_RGB;
    png.rgb.resize(PNG_IMAGE_SIZE(image));
    png.ok = png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr) ? 1 : 0;
    return png;
}

class PngImageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A folder of each test's own: CTest runs the tests side by side.
        folder = fs::path(VELMOR_BINARY_DIR) /
                 (std::string("png_image_test_") +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        ResetFonts();
        fs::remove_all(folder);
    }
    std::string PathOf(const char* name) const { return (folder / name).string(); }

    fs::path folder;
};

TEST_F(PngImageTest, ACaptureIsWrittenAsRgbRowsTopToBottom) {
    // A 10 x 5 capture out of a bigger canvas: every pixel a colour of its own.
    MemoryBitmap bitmap;
    ASSERT_EQ(CreateMemoryBitmap(bitmap, 40, 30), 1);
    Canvas canvas;
    AttachCanvas(canvas, bitmap);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            SetPixelColour(canvas, x, y, MakeColour(x * 6, y * 8, 200 - x));
    const std::string path = PathOf("capture.png");
    ASSERT_NE(SaveWindowAsPng(path.c_str(), &canvas, 7, 3, 10, 5), 0);
    const PngFile png = ReadPng(path);
    ASSERT_EQ(png.ok, 1);
    EXPECT_EQ(png.width, 10u);
    EXPECT_EQ(png.height, 5u);
    EXPECT_EQ(png.bitDepth, 8);
    EXPECT_EQ(png.colourType, 2); // truecolour RGB
    EXPECT_EQ(png.compression, 0);
    EXPECT_EQ(png.filter, 0);
    EXPECT_EQ(png.interlace, 0);
    ASSERT_EQ(png.rgb.size(), 10u * 5 * 3);
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 10; ++col) {
            const uint8_t* p = &png.rgb[size_t(row * 10 + col) * 3];
            const int x = 7 + col, y = 3 + row;
            EXPECT_EQ(p[0], x * 6);
            EXPECT_EQ(p[1], y * 8);
            EXPECT_EQ(p[2], 200 - x);
        }
}

TEST_F(PngImageTest, ARectanglePartlyOutsideTheBufferWritesThePartInside) {
    MemoryBitmap bitmap;
    ASSERT_EQ(CreateMemoryBitmap(bitmap, 20, 10), 1);
    Canvas canvas;
    AttachCanvas(canvas, bitmap);
    FillRect(canvas, UiRect{0, 0, 20, 10}, MakeSolidBrush(MakeColour(1, 2, 3)));
    const std::string path = PathOf("part.png");
    ASSERT_NE(SaveWindowAsPng(path.c_str(), &canvas, 15, -4, 1000000000, 8), 0);
    const PngFile png = ReadPng(path);
    ASSERT_EQ(png.ok, 1);
    EXPECT_EQ(png.width, 5u);
    EXPECT_EQ(png.height, 4u);
    EXPECT_EQ(png.rgb[0], 1);
    EXPECT_EQ(png.rgb[1], 2);
    EXPECT_EQ(png.rgb[2], 3);
    // Wholly outside, or no canvas: nothing is written.
    const std::string none = PathOf("none.png");
    EXPECT_EQ(SaveWindowAsPng(none.c_str(), &canvas, 20, 0, 5, 5), 0);
    EXPECT_EQ(SaveWindowAsPng(none.c_str(), &canvas, 0, 0, -5, 5), 0);
    EXPECT_EQ(SaveWindowAsPng(none.c_str(), nullptr, 0, 0, 5, 5), 0);
    EXPECT_FALSE(fs::exists(none));
}

TEST_F(PngImageTest, AFileThatCannotBeMadeOrAFailedWriteLeavesNoFile) {
    std::vector<uint8_t> row(30, 0x7F);
    std::vector<const uint8_t*> rows(5, row.data());
    // A folder that does not exist.
    const std::string missing = PathOf("no/such/folder/view.png");
    EXPECT_EQ(WritePngFile(missing.c_str(), rows.data(), 10, 5), 0);
    EXPECT_FALSE(fs::exists(missing));
    // Sizes out of range are refused before the file is made.
    const std::string sized = PathOf("sized.png");
    EXPECT_EQ(WritePngFile(sized.c_str(), rows.data(), 0, 5), 0);
    EXPECT_EQ(WritePngFile(sized.c_str(), rows.data(), kMaxPngSide + 1, 5), 0);
    EXPECT_FALSE(fs::exists(sized));

    // A write that fails half way (the file size limit is reached): the
    // partial file is removed. Run in a child so the limit stays there.
    const std::string partial = PathOf("partial.png");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{2048, 2048};
        setrlimit(RLIMIT_FSIZE, &limit);
        // Noise does not compress: the file would be about 30 kB.
        constexpr int kSide = 100;
        std::vector<uint8_t> noise(size_t(kSide) * kSide * 3);
        uint32_t state = 12345;
        for (uint8_t& b : noise) {
            state = state * 1103515245u + 12345u;
            b = uint8_t(state >> 24);
        }
        std::vector<const uint8_t*> noiseRows(kSide);
        for (int i = 0; i < kSide; ++i)
            noiseRows[size_t(i)] = &noise[size_t(i) * kSide * 3];
        const int result = WritePngFile(partial.c_str(), noiseRows.data(), kSide, kSide);
        _exit(result == 0 && !fs::exists(partial) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fs::exists(partial));
}

// Shapes, pen styles and English and Japanese text drawn on a canvas and
// written as a PNG: the file reads back with the canvas's pixels. The image
// is kept in the build folder to be looked at.
TEST_F(PngImageTest, ADrawingReadsBackPixelForPixel) {
    constexpr int kWidth = 480, kHeight = 240;
    MemoryBitmap bitmap;
    ASSERT_EQ(CreateMemoryBitmap(bitmap, kWidth, kHeight), 1);
    Canvas canvas;
    AttachCanvas(canvas, bitmap);
    FillRect(canvas, UiRect{0, 0, kWidth, kHeight}, MakeSolidBrush(MakeColour(255, 255, 255)));

    // A grid of shaded cells, a triangle fan, an ellipse and an arc.
    SelectPen(canvas, NullPen());
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 8; ++i) {
            const CanvasPoint cell[] = {{10 + i * 12 + j * 3, 10 + j * 12},
                                        {22 + i * 12 + j * 3, 10 + j * 12},
                                        {25 + i * 12 + j * 3, 22 + j * 12},
                                        {13 + i * 12 + j * 3, 22 + j * 12}};
            SelectBrush(canvas, MakeSolidBrush(MakeColour(50 + i * 25, 50 + j * 30, 255)));
            Polygon(canvas, cell, 4);
        }
    SelectPen(canvas, MakePen(kPenSolid, 1, MakeColour(0, 0, 0)));
    SelectBrush(canvas, MakeSolidBrush(MakeColour(255, 127, 0)));
    DrawEllipse(canvas, 150, 10, 230, 60);
    SelectPen(canvas, MakePen(kPenSolid, 2, MakeColour(0, 128, 0)));
    DrawArc(canvas, 240, 10, 301, 71, 270, 10, 240, 40);
    const CanvasPoint star[] = {{350, 10}, {376, 75}, {308, 35}, {392, 35}, {324, 75}};
    SelectPen(canvas, MakePen(kPenSolid, 1, MakeColour(255, 0, 0)));
    SelectBrush(canvas, MakeSolidBrush(MakeColour(255, 255, 0)));
    Polygon(canvas, star, 5);

    // The pen styles, widths 1 and 2, opaque and transparent gaps.
    SetBackColour(canvas, MakeColour(200, 200, 255));
    const int styles[] = {kPenSolid, kPenDash, kPenDot, kPenDashDot};
    for (int s = 0; s < 4; ++s)
        for (int w = 1; w <= 2; ++w) {
            SetBackMode(canvas, w == 1 ? kBackgroundOpaque : kBackgroundTransparent);
            SelectPen(canvas, MakePen(styles[s], w, MakeColour(255, 0, 0)));
            const int y = 95 + s * 10 + (w - 1) * 5;
            MoveTo(canvas, 10, y);
            LineTo(canvas, 200, y + (w - 1) * 3);
        }

    // Text: English and Japanese, on a pane-like background.
    SetBackMode(canvas, kBackgroundOpaque);
    SetBackColour(canvas, MakeColour(230, 230, 230));
    SetTextColour(canvas, MakeColour(0, 0, 0));
    const FontHandle font = CreateFontRecord(FontRequest{"", 20, kFontWeightNormal, 1});
    SelectFont(canvas, font);
    DrawText(canvas, 10, 150, "VELMOR 加工シミュレーション");
    const FontHandle small = CreateFontRecord(FontRequest{"DejaVu Sans", 13});
    SelectFont(canvas, small);
    SetBackMode(canvas, kBackgroundTransparent);
    SetTextColour(canvas, MakeColour(0, 0, 255));
    DrawTabAlignedText(canvas, UiRect{10, 185, 470, 200}, "Pitch:\t精度:0.100\tMax-X");
    SetTextColour(canvas, MakeColour(255, 0, 255));
    DrawTextInRect(canvas, UiRect{220, 90, 470, 140}, "Control Point 制御点座標値",
                   kTextCentre | kTextVCentre);

    const std::string keep = std::string(VELMOR_BINARY_DIR) + "/canvas_sample.png";
    ASSERT_NE(SaveWindowAsPng(keep.c_str(), &canvas, 0, 0, kWidth, kHeight), 0);
    const PngFile png = ReadPng(keep);
    ASSERT_EQ(png.ok, 1);
    ASSERT_EQ(png.width, uint32_t(kWidth));
    ASSERT_EQ(png.height, uint32_t(kHeight));
    int differing = 0, inked = 0;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        const uint32_t colour = PixelToColour(bitmap.pixels[size_t(i)]);
        const uint8_t* p = &png.rgb[size_t(i) * 3];
        differing += MakeColour(p[0], p[1], p[2]) != colour;
        inked += colour != MakeColour(255, 255, 255);
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(inked, kWidth * kHeight / 10);
}

} // namespace
