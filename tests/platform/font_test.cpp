// Fonts and text on the canvas: cell heights and metrics, text extents, the
// Japanese face and the fallback for characters a face lacks, placement in a
// rectangle and the tab-aligned form, the background modes, UTF-8 decoding.
#include <gtest/gtest.h>

#include <string>

#include "platform/canvas.h"
#include "platform/font.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFu;
constexpr uint32_t kBlack = 0x000000u;

class FontTest : public ::testing::Test {
  protected:
    void TearDown() override { ResetFonts(); }

    // A white canvas with the font selected, black text.
    void Prepare(FontHandle font, int width = 300, int height = 40) {
        ASSERT_EQ(CreateMemoryBitmap(bitmap, width, height), 1);
        AttachCanvas(canvas, bitmap);
        FillRect(canvas, UiRect{0, 0, width, height}, MakeSolidBrush(kWhite));
        SelectFont(canvas, font);
        SetTextColour(canvas, kBlack);
        SetBackMode(canvas, kBackgroundTransparent);
    }
    // Pixels that are not the background, and their column range.
    int Inked(int* minX = nullptr, int* maxX = nullptr) const {
        int n = 0, lo = 1 << 30, hi = -1;
        for (int y = 0; y < bitmap.height; ++y)
            for (int x = 0; x < bitmap.width; ++x)
                if (PixelToColour(bitmap.pixels[size_t(y) * bitmap.width + x]) != kWhite) {
                    ++n;
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
        if (minX) *minX = lo;
        if (maxX) *maxX = hi;
        return n;
    }

    MemoryBitmap bitmap;
    Canvas canvas;
};

TEST_F(FontTest, ACellHeightIsKeptExactlyAndTheEmHeightGivesTheCharacterSize) {
    for (int height : {13, 16, 24, 40}) {
        const FontHandle font = CreateFontRecord(FontRequest{"DejaVu Sans", height});
        ASSERT_NE(font, kNoFont);
        FontMetrics m;
        ASSERT_EQ(GetFontMetrics(font, &m), 1);
        EXPECT_EQ(m.height, height);
        EXPECT_EQ(m.ascent + m.descent, height);
        EXPECT_GT(m.ascent, m.descent);
        EXPECT_GE(m.internalLeading, 0);
        EXPECT_LT(m.internalLeading, height / 2 + 1);
        EXPECT_GT(m.averageWidth, 0);
        EXPECT_GE(m.maxWidth, m.averageWidth);
    }
    // A negative height is the em: the cell is its height plus the leading.
    const FontHandle em = CreateFontRecord(FontRequest{"DejaVu Sans", -20});
    FontMetrics m;
    ASSERT_EQ(GetFontMetrics(em, &m), 1);
    EXPECT_EQ(m.height - m.internalLeading, 20);
    // Heights from outside are clamped; no font answers nothing.
    const FontHandle huge = CreateFontRecord(FontRequest{"DejaVu Sans", 2000000000});
    ASSERT_EQ(GetFontMetrics(huge, &m), 1);
    EXPECT_EQ(m.height, kMaxFontHeight);
    EXPECT_EQ(GetFontMetrics(kNoFont, &m), 0);
    int w = 5, h = 5;
    EXPECT_EQ(MeasureText(kNoFont, "abc", &w, &h), 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST_F(FontTest, TheTextExtentGrowsWithTheString) {
    const FontHandle font = CreateFontRecord(FontRequest{"", 16});
    int previous = 0;
    for (const char* text :
         {"", "V", "VE", "VEL", "VELMOR", "VELMOR 加工", "VELMOR 加工シミュレーション"}) {
        int width = -1, height = -1;
        ASSERT_EQ(MeasureText(font, text, &width, &height), 1);
        EXPECT_EQ(height, 16);
        if (*text) {
            EXPECT_GT(width, previous) << text;
        }
        previous = width;
    }
    // The extent is the sum of the advances.
    EXPECT_EQ(GetCharAdvance(font, U'A') + GetCharAdvance(font, U'B'), [&] {
        int w = 0;
        MeasureText(font, "AB", &w, nullptr);
        return w;
    }());
    // A full-width character is wider than a Latin one.
    EXPECT_GT(GetCharAdvance(font, U'加'), GetCharAdvance(font, U'i'));
}

TEST_F(FontTest, JapaneseTextDrawsGlyphsWithTheCjkFont) {
    // A Japanese font without a face name is a CJK face (IPAGothic from the
    // installed packages), which draws kana and kanji itself.
    const FontHandle japanese = CreateFontRecord(FontRequest{"", 16, kFontWeightNormal, 1});
    ASSERT_NE(japanese, kNoFont);
    const std::string cjkFace = GetFontFaceName(japanese);
    EXPECT_NE(cjkFace, "DejaVu Sans");
    EXPECT_EQ(GetFontFaceNameForChar(japanese, U'加'), cjkFace);
    EXPECT_EQ(GetFontFaceNameForChar(japanese, U'シ'), cjkFace);
    Prepare(japanese);
    DrawText(canvas, 2, 2, "加工シミュレーション");
    EXPECT_GT(Inked(), 100);

    // A Latin face draws kana and kanji from the CJK face it falls back to.
    const FontHandle latin = CreateFontRecord(FontRequest{"DejaVu Sans", 16});
    EXPECT_EQ(GetFontFaceName(latin), "DejaVu Sans");
    EXPECT_EQ(GetFontFaceNameForChar(latin, U'A'), "DejaVu Sans");
    EXPECT_EQ(GetFontFaceNameForChar(latin, U'加'), cjkFace);
    Prepare(latin);
    DrawText(canvas, 2, 2, "加工");
    EXPECT_GT(Inked(), 40);
}

TEST_F(FontTest, AMissingFaceFallsBackToOneThatDrawsText) {
    const FontHandle font = CreateFontRecord(FontRequest{"No Such Face At All", 16});
    ASSERT_NE(font, kNoFont);
    EXPECT_FALSE(GetFontFaceName(font).empty());
    Prepare(font);
    DrawText(canvas, 2, 2, "Text");
    EXPECT_GT(Inked(), 20);
    // No font selected: the default font draws.
    Prepare(kNoFont);
    DrawText(canvas, 2, 2, "Text");
    EXPECT_GT(Inked(), 20);
    // A bold request draws more ink than a normal one.
    const FontHandle normal = CreateFontRecord(FontRequest{"IPAGothic", 20});
    const FontHandle bold = CreateFontRecord(FontRequest{"IPAGothic", 20, kFontWeightBold});
    Prepare(normal);
    DrawText(canvas, 2, 2, "WWWW");
    const int normalInk = Inked();
    Prepare(bold);
    DrawText(canvas, 2, 2, "WWWW");
    EXPECT_GT(Inked(), normalInk);
}

TEST_F(FontTest, TextIsPlacedInItsRectangleAndClippedToIt) {
    const FontHandle font = CreateFontRecord(FontRequest{"DejaVu Sans", 14});
    int width = 0;
    MeasureText(font, "Go", &width, nullptr);
    const UiRect rect{20, 5, 220, 35};
    struct Case {
        const char* name;
        int format;
        const char* text;
        bool tabbed;
        int centre; // expected middle column of the ink
    };
    const Case cases[] = {
        {"left", kTextLeft | kTextVCentre, "Go", false, 20 + width / 2},
        {"centre", kTextCentre | kTextVCentre, "Go", false, 120},
        {"right", kTextRight | kTextVCentre, "Go", false, 220 - width / 2},
        {"tab left", 0, "Go", true, 20 + width / 2},
        {"tab centre", 0, "\tGo", true, 120},
        {"tab right", 0, "\t\tGo", true, 220 - width / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(font);
        if (c.tabbed)
            DrawTabAlignedText(canvas, rect, c.text);
        else
            DrawTextInRect(canvas, rect, c.text, c.format);
        int lo = 0, hi = 0;
        ASSERT_GT(Inked(&lo, &hi), 10);
        EXPECT_NEAR((lo + hi) / 2, c.centre, 3);
        EXPECT_GE(lo, rect.left);
        EXPECT_LT(hi, rect.right);
    }
    // Three parts at once; nothing leaves a narrow rectangle.
    Prepare(font);
    DrawTabAlignedText(canvas, UiRect{0, 0, 300, 40}, "L\tC\tR");
    int lo = 0, hi = 0;
    Inked(&lo, &hi);
    EXPECT_LT(lo, 12);
    EXPECT_GT(hi, 288);
    Prepare(font);
    DrawTextInRect(canvas, UiRect{10, 0, 30, 40}, "A long text that does not fit", kTextLeft);
    Inked(&lo, &hi);
    EXPECT_GE(lo, 10);
    EXPECT_LT(hi, 30);
}

TEST_F(FontTest, AnOpaqueBackgroundFillsTheTextCell) {
    const FontHandle font = CreateFontRecord(FontRequest{"DejaVu Sans", 16});
    int width = 0;
    MeasureText(font, "ab", &width, nullptr);
    Prepare(font);
    SetBackMode(canvas, kBackgroundOpaque);
    SetBackColour(canvas, 0x00FF00u);
    DrawText(canvas, 10, 4, "ab");
    EXPECT_EQ(PixelToColour(GetPixelValue(canvas, 10, 4)), 0x00FF00u);
    EXPECT_EQ(PixelToColour(GetPixelValue(canvas, 10 + width - 1, 4 + 15)), 0x00FF00u);
    EXPECT_EQ(PixelToColour(GetPixelValue(canvas, 10 + width, 4)), kWhite);
    EXPECT_EQ(PixelToColour(GetPixelValue(canvas, 10, 4 + 16)), kWhite);
    // Transparent: the ink only.
    Prepare(font);
    DrawText(canvas, 10, 4, "ab");
    EXPECT_EQ(PixelToColour(GetPixelValue(canvas, 10, 4)), kWhite);
}

TEST(Utf8Test, CharactersAreDecodedAndBadBytesReplaced) {
    struct Case {
        std::string text;
        std::u32string expected;
    };
    const Case cases[] = {
        {"Az", U"Az"},
        {"加工", U"加工"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"a\xFF"
         "b",
         U"a\uFFFDb"},
        {"\xC0\xAF", U"\uFFFD\uFFFD"},           // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"}, // surrogate
        {"\xE5\x8A", U"\uFFFD\uFFFD"},           // cut short
    };
    for (const Case& c : cases) {
        std::u32string got;
        for (size_t pos = 0; pos < c.text.size();)
            got += NextUtf8Char(c.text, pos);
        EXPECT_EQ(got, c.expected) << c.text;
    }
}

} // namespace
