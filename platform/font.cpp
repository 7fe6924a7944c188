// Font records over fontconfig and FreeType: the face list of a request, the
// sizes and metrics in whole pixels, and the glyph cache.
#include "platform/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

namespace {

// Faces of fontconfig's sorted list kept as fallbacks for missing characters.
constexpr int kMaxFallbackFaces = 24;
// From this requested weight upwards, CollectFaces checks whether the primary face is too light
// and must have its outlines thickened.
constexpr int kFontWeightDemiBold = 600;

// A candidate face, noted by file and index so that the list can be built without opening anything
// in FreeType. CloseFaces releases the two raw pointers, so a list has to pass through it before
// it is dropped.
struct FaceEntry {
    std::string file;
    int index = 0;
    std::string family;
    FcCharSet* charset = nullptr; // owned copy
    FT_Face face = nullptr;       // opened when first needed
    int opened = 0;               // 1 tried (face may still be null)
};

struct FontRecord {
    int inUse = 0;
    int emPixels = 0;
    int embolden = 0;
    FontMetrics metrics;
    std::vector<FaceEntry> faces; // [0] the primary face
    // Keyed by code point. Each image sits behind its own pointer, so addresses handed out by
    // GetGlyphImage stay good when the map grows.
    std::unordered_map<uint64_t, std::unique_ptr<GlyphImage>> glyphs;
};

// State shared by all the functions that take a handle. A deleted font leaves its slot in place
// until it is reused or ResetFonts clears the list: erasing it would shift the index, and so the
// handle, of every later font.
struct FontLibrary {
    FT_Library library = nullptr;
    int fontconfigReady = 0;
    std::vector<std::unique_ptr<FontRecord>> fonts; // handle = index + 1
    FontHandle defaultFont = kNoFont;
};

FontLibrary gFontLibrary;

// Starts each library on first use. The two are remembered separately, so after a FreeType failure
// the next call retries FreeType alone.
int EnsureLibrary() {
    FontLibrary& lib = gFontLibrary;
    if (!lib.fontconfigReady) {
        if (!FcInit()) return 0;
        lib.fontconfigReady = 1;
    }
    if (lib.library == nullptr && FT_Init_FreeType(&lib.library) != 0) {
        lib.library = nullptr;
        return 0;
    }
    return 1;
}

FontRecord* FindFont(FontHandle font) {
    FontLibrary& lib = gFontLibrary;
    // Handles start at 1, so 0 and negative values are turned away before the subtraction; with
    // three slots, handle 3 reads index 2 and handle 4 is refused.
    if (font <= 0 || size_t(font) > lib.fonts.size()) return nullptr;
    FontRecord* record = lib.fonts[size_t(font) - 1].get();
    return record && record->inUse ? record : nullptr;
}

// Empties the record but leaves inUse to the caller. It must run while FreeType and fontconfig are
// still up, since both release calls go to them.
void CloseFaces(FontRecord& record) {
    for (FaceEntry& entry : record.faces) {
        if (entry.face) FT_Done_Face(entry.face);
        if (entry.charset) FcCharSetDestroy(entry.charset);
        entry.face = nullptr;
        entry.charset = nullptr;
    }
    record.faces.clear();
    record.glyphs.clear();
}

// Opens the entry's face at the font's em size; null when FreeType cannot.
FT_Face OpenFace(FontRecord& record, FaceEntry& entry) {
    if (entry.opened) return entry.face;
    // Marked before the attempt, so a file that FreeType cannot open costs one try and not one for
    // every character looked up. The em size must already be set by SizeFont.
    entry.opened = 1;
    FT_Face face = nullptr;
    if (FT_New_Face(gFontLibrary.library, entry.file.c_str(), entry.index, &face) != 0)
        return nullptr;
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(record.emPixels)) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    entry.face = face;
    return face;
}

// The face list of a request, best first, from fontconfig's sorted set.
void CollectFaces(const FontRequest& request, FontRecord& record) {
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return;
    if (!request.faceName.empty())
        FcPatternAddString(pattern, FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(request.faceName.c_str()));
    if (request.japanese)
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    // Added after the requested name, so it ranks behind it, and it is the only family given when
    // the request names none.
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(request.weight));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // The FcTrue asks for a trimmed list: faces that add no characters to those before them are
    // dropped, which leaves the limited places to faces that widen the coverage.
    FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    if (set != nullptr) {
        for (int i = 0; i < set->nfont && int(record.faces.size()) < kMaxFallbackFaces; ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
            FaceEntry entry;
            entry.file = reinterpret_cast<const char*>(file);
            FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &entry.index);
            FcChar8* family = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
                entry.family = reinterpret_cast<const char*>(family);
            FcCharSet* charset = nullptr;
            // The set found here belongs to the pattern, so the entry takes its own reference, to
            // outlive the font set destroyed below.
            if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &charset) == FcResultMatch)
                entry.charset = FcCharSetCopy(charset);
            // Only the first face kept, the primary, decides this. A request of 700 answered by a
            // regular face of 400 is emboldened; one answered by a face of 600 or more is drawn as
            // it is.
            if (record.faces.empty()) {
                int weight = 0;
                if (FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight) == FcResultMatch &&
                    request.weight >= kFontWeightDemiBold &&
                    weight < FcWeightFromOpenType(kFontWeightDemiBold))
                    record.embolden = 1;
            }
            record.faces.push_back(std::move(entry));
        }
        FcFontSetDestroy(set);
    }
    FcPatternDestroy(pattern);
}

// Sizes the font: a cell height maps to the em through the primary face's
// ascender and descender, so the cell is exactly the height asked for.
int SizeFont(const FontRequest& request, FontRecord& record) {
    FaceEntry& primary = record.faces[0];
    // A separate face is opened just to read the design units: OpenFace needs emPixels, which is
    // not known until the end of this function.
    FT_Face probe = nullptr;
    if (FT_New_Face(gFontLibrary.library, primary.file.c_str(), primary.index, &probe) != 0)
        return 0;
    const double unitsPerEm = probe->units_per_EM > 0 ? probe->units_per_EM : 1000.0;
    double ascender = probe->ascender, descender = -double(probe->descender);
    // A face without usable vertical metrics gets a split of 80 to 20 per cent, which also keeps
    // the divisions below from dividing by zero.
    if (ascender + descender <= 0.0) {
        ascender = 0.8 * unitsPerEm;
        descender = 0.2 * unitsPerEm;
    }
    FT_Done_Face(probe);

    const int height = std::clamp(request.height, -kMaxFontHeight, kMaxFontHeight);
    FontMetrics& m = record.metrics;
    if (height < 0) {
        // The em is given and the cell follows. With 2048 units per em, ascender 1900 and
        // descender 500, a height of -16 gives em 16, ascent 15, descent 4 and a cell of 19.
        record.emPixels = -height;
        m.ascent = int(std::lround(ascender * record.emPixels / unitsPerEm));
        m.descent = int(std::lround(descender * record.emPixels / unitsPerEm));
    } else {
        const int cell = height == 0 ? kDefaultFontCellHeight : height;
        // The cell is given and the em follows. For the same face a height of 16 gives 16 * 2048 /
        // 2400, rounded to em 14. The lower limit of 1 keeps tiny cells from asking FreeType for
        // size 0.
        record.emPixels = std::max(1, int(std::lround(cell * unitsPerEm / (ascender + descender))));
        m.ascent = int(std::lround(ascender * cell / (ascender + descender)));
        // Taken as the remainder, not rounded by itself, so that the two parts always add up to
        // the cell: 13 + 3 = 16 in the example.
        m.descent = cell - m.ascent;
    }
    m.height = m.ascent + m.descent;
    m.internalLeading = std::max(0, m.height - record.emPixels);
    return 1;
}

// The face entry that draws the character: the first of the list whose
// character set holds it, else the primary face (its missing-glyph box).
int FaceIndexForChar(FontRecord& record, char32_t character) {
    for (size_t i = 0; i < record.faces.size(); ++i) {
        FaceEntry& entry = record.faces[i];
        // The character set is asked first because it needs no open file; faces that lack the
        // character are passed over without being loaded. An entry without a set goes on to the
        // check of the face itself.
        if (entry.charset && !FcCharSetHasChar(entry.charset, FcChar32(character))) continue;
        FT_Face face = OpenFace(record, entry);
        if (face && FT_Get_Char_Index(face, FT_ULong(character)) != 0) return int(i);
    }
    return 0;
}

// Returns the cached image or renders and caches a new one. When loading or rendering fails, the
// blank image with zero advance is cached too, so the failure is not repeated on each draw.
GlyphImage* LoadGlyph(FontRecord& record, char32_t character) {
    const uint64_t key = uint64_t(character);
    auto found = record.glyphs.find(key);
    if (found != record.glyphs.end()) return found->second.get();

    auto image = std::make_unique<GlyphImage>();
    const int faceIndex = FaceIndexForChar(record, character);
    FT_Face face = OpenFace(record, record.faces[size_t(faceIndex)]);
    if (face != nullptr && FT_Load_Char(face, FT_ULong(character), FT_LOAD_DEFAULT) == 0) {
        FT_GlyphSlot slot = face->glyph;
        // The strength is in 1/64 pixel: em 64 gives 128, or two pixels, and the minimum of 64
        // keeps small sizes at one full pixel.
        if (record.embolden && slot->format == FT_GLYPH_FORMAT_OUTLINE)
            FT_Outline_Embolden(&slot->outline, std::max<FT_Pos>(64, record.emPixels * 2));
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& bitmap = slot->bitmap;
            // Advances are also in 1/64 pixel; adding 32 before the shift rounds to the nearest,
            // so 486 (about 7.6 pixels) becomes 8.
            image->advance = int((slot->advance.x + 32) >> 6);
            image->left = slot->bitmap_left;
            image->top = slot->bitmap_top;
            image->width = int(bitmap.width);
            image->rows = int(bitmap.rows);
            image->coverage.resize(size_t(image->width) * size_t(image->rows));
            // Copied row by row because FreeType's rows are pitch bytes apart, which can differ
            // from the width, while coverage holds them without gaps.
            for (int row = 0; row < image->rows; ++row) {
                const unsigned char* src =
                    bitmap.buffer + std::ptrdiff_t(row) * std::ptrdiff_t(bitmap.pitch);
                std::copy_n(src, image->width,
                            image->coverage.begin() + std::ptrdiff_t(row) * image->width);
            }
        }
    }
    GlyphImage* result = image.get();
    record.glyphs.emplace(key, std::move(image));
    return result;
}

bool IsControlChar(char32_t character) {
    return character < 0x20 || character == 0x7F;
}

} // namespace

// Needs pos below the text's size, as the lead byte is read unchecked. Every path moves pos
// forward, so a caller's loop ends on malformed text too.
char32_t NextUtf8Char(std::string_view text, size_t& pos) {
    constexpr char32_t kReplacement = 0xFFFD;
    const auto byte = [&](size_t i) { return uint8_t(text[i]); };
    const uint8_t lead = byte(pos);
    int length = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // The lead byte gives the length and the top bits. C0 and C1 could only begin overlong
        // forms and F5 upwards only values beyond Unicode, so they fall to the last branch.
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        ++pos;
        return kReplacement;
    }
    if (pos + size_t(length) > text.size()) {
        ++pos;
        return kReplacement;
    }
    for (int i = 1; i < length; ++i) {
        const uint8_t next = byte(pos + size_t(i));
        if ((next & 0xC0) != 0x80) {
            // Only the lead is skipped, so a good character right after a broken sequence
            // survives: E3 41 gives U+FFFD and then "A".
            ++pos;
            return kReplacement;
        }
        // Each following byte adds six bits: E3 81 82 goes from 3 to 0xC1 to 0x3042.
        value = (value << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not characters.
    const char32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += size_t(length);
    return value;
}

// The order matters: the faces are collected first, the primary is measured for the em, and only
// then can it be opened at that size. The record enters the shared list once all of this has
// succeeded.
FontHandle CreateFontRecord(const FontRequest& request) {
    if (!EnsureLibrary()) return kNoFont;
    auto record = std::make_unique<FontRecord>();
    record->inUse = 1;
    CollectFaces(request, *record);
    if (record->faces.empty() || !SizeFont(request, *record)) {
        CloseFaces(*record);
        return kNoFont;
    }
    if (OpenFace(*record, record->faces[0]) == nullptr) {
        CloseFaces(*record);
        return kNoFont;
    }
    FontMetrics& m = record->metrics;
    FT_Face primary = record->faces[0].face;
    m.maxWidth = int((primary->size->metrics.max_advance + 32) >> 6);
    if (const GlyphImage* x = LoadGlyph(*record, U'x')) m.averageWidth = x->advance;

    FontLibrary& lib = gFontLibrary;
    // The first free slot is taken before the list grows, so the handle of a deleted font can come
    // to name a newer one.
    for (size_t i = 0; i < lib.fonts.size(); ++i) {
        if (!lib.fonts[i] || !lib.fonts[i]->inUse) {
            lib.fonts[i] = std::move(record);
            return FontHandle(i + 1);
        }
    }
    lib.fonts.push_back(std::move(record));
    return FontHandle(lib.fonts.size());
}

void DeleteFontRecord(FontHandle font) {
    FontRecord* record = FindFont(font);
    if (record == nullptr) return;
    CloseFaces(*record);
    record->inUse = 0;
}

int GetFontMetrics(FontHandle font, FontMetrics* out) {
    const FontRecord* record = FindFont(font);
    if (record == nullptr || out == nullptr) return 0;
    *out = record->metrics;
    return 1;
}

std::string GetFontFaceName(FontHandle font) {
    const FontRecord* record = FindFont(font);
    // Reading the first face needs no check: a record that FindFont returns was created with at
    // least one.
    return record ? record->faces[0].family : std::string();
}

std::string GetFontFaceNameForChar(FontHandle font, char32_t character) {
    FontRecord* record = FindFont(font);
    if (record == nullptr) return std::string();
    return record->faces[size_t(FaceIndexForChar(*record, character))].family;
}

const GlyphImage* GetGlyphImage(FontHandle font, char32_t character) {
    FontRecord* record = FindFont(font);
    if (record == nullptr || IsControlChar(character)) return nullptr;
    return LoadGlyph(*record, character);
}

int GetCharAdvance(FontHandle font, char32_t character) {
    const GlyphImage* image = GetGlyphImage(font, character);
    return image ? image->advance : 0;
}

// Adds whole-pixel advances without kerning. Control characters count as 0, so a line break adds
// neither width nor height, and empty text still has the cell height. Either output may be null.
int MeasureText(FontHandle font, std::string_view utf8, int* width, int* height) {
    FontRecord* record = FindFont(font);
    int w = 0;
    if (record != nullptr) {
        for (size_t pos = 0; pos < utf8.size();)
            w += GetCharAdvance(font, NextUtf8Char(utf8, pos));
    }
    if (width) *width = w;
    if (height) *height = record ? record->metrics.height : 0;
    return record ? 1 : 0;
}

FontHandle GetDefaultFont() {
    FontLibrary& lib = gFontLibrary;
    // A failed creation stores kNoFont, so the next call tries again.
    if (FindFont(lib.defaultFont) == nullptr) lib.defaultFont = CreateFontRecord(FontRequest{});
    return lib.defaultFont;
}

void ResetFonts() {
    FontLibrary& lib = gFontLibrary;
    lib.defaultFont = kNoFont;
    // Faces and character sets are released before the libraries they came from are shut down.
    // Handles given out earlier are void afterwards, and numbering starts again at 1.
    for (auto& record : lib.fonts)
        if (record) CloseFaces(*record);
    lib.fonts.clear();
    if (lib.library) FT_Done_FreeType(lib.library);
    lib.library = nullptr;
    // Fontconfig's configuration and caches go too; the next font reads them again.
    if (lib.fontconfigReady) FcFini();
    lib.fontconfigReady = 0;
}
