// Fonts for the canvas: faces found by fontconfig and drawn through FreeType.
// A font is asked for by face name, height and weight; the nearest face that
// fontconfig offers stands in for a missing one, and characters the face
// lacks (kana and kanji in a Latin face) come from the next face of
// fontconfig's list that has them. Glyphs are rendered once and kept with the
// font. Window thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using FontHandle = int32_t;
constexpr FontHandle kNoFont = 0;

constexpr int kFontWeightNormal = 400;
constexpr int kFontWeightBold = 700;
// A height of 0 asks for the default cell height.
constexpr int kDefaultFontCellHeight = 16;
// Heights beyond this many pixels are clamped.
constexpr int kMaxFontHeight = 1000;

// height > 0: the cell height (ascent + descent) in pixels; height < 0: the
// character height (the em) in pixels; 0: the default. A font for Japanese
// text prefers faces that cover Japanese when no face name is given or the
// named one is missing.
struct FontRequest {
    std::string faceName;
    int height = 0;
    int weight = kFontWeightNormal;
    int japanese = 0;
};

struct FontMetrics {
    int height = 0; // ascent + descent
    int ascent = 0; // baseline below the cell top
    int descent = 0;
    int internalLeading = 0; // height less the em
    int averageWidth = 0;    // advance of "x"
    int maxWidth = 0;        // widest advance of the primary face
};

// A rendered glyph: 8-bit coverage, width x rows, placed with its top-left
// at (pen x + left, baseline - top).
struct GlyphImage {
    int advance = 0;
    int left = 0, top = 0;
    int width = 0, rows = 0;
    std::vector<uint8_t> coverage;
};

// The font, or kNoFont when fontconfig offers no face that FreeType opens.
FontHandle CreateFontRecord(const FontRequest& request);
void DeleteFontRecord(FontHandle font);
// 1 with the metrics, 0 for no font.
int GetFontMetrics(FontHandle font, FontMetrics* out);
// The family name of the face the request matched ("" for no font).
std::string GetFontFaceName(FontHandle font);
// The family name of the face that draws the character.
std::string GetFontFaceNameForChar(FontHandle font, char32_t character);
// Whole-pixel advance of the character (0 for control characters).
int GetCharAdvance(FontHandle font, char32_t character);
// The glyph of the character, or nullptr for no font or a control character.
// Valid until the font is deleted.
const GlyphImage* GetGlyphImage(FontHandle font, char32_t character);
// Width (sum of the advances) and height (the cell height) of a UTF-8 text
// on one line: 1, or 0 for no font (both set to 0).
int MeasureText(FontHandle font, std::string_view utf8, int* width, int* height);

// The next character of a UTF-8 text at pos, moving pos past it; a byte that
// does not start a valid sequence gives U+FFFD and moves one byte.
char32_t NextUtf8Char(std::string_view text, size_t& pos);

// A font of the default request, made when first asked for; what a canvas
// with no font selected draws with.
FontHandle GetDefaultFont();

// Deletes every font and closes FreeType and fontconfig.
void ResetFonts();
