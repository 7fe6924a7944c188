// The colour file reader. A line that begins with one of the keys below
// (compared without regard to case over the key's length) sets that colour of
// the working set from the text one character after the key. Lines are taken
// in pieces of at most 255 bytes, as the file format has always been read.
#include "settings/colour_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/text_file.h"
#include "settings/ini_settings.h"
#include "settings/text_scanners.h"
#include "workpiece/display_services.h"

namespace {

struct ColourFileKey {
    const char* key;
    int entry; // ColourTable index
};

// Tried in this order, so "WORK COLOR2" is recognised before "WORK COLOR".
constexpr ColourFileKey kColourFileKeys[] = {
    {"WORK COLOR2", kColourWork2},
    {"WORK COLOR", kColourWork},
    {"UP-CUT COLOR", kColourUpCut},
    {"DOWN-CUT COLOR", kColourDownCut},
    {"VERTICAL-CUT COLOR", kColourVerticalCut},
    {"PENKI COLOR", kColourPaint},
    {"TOOL-TOP COLOR", kColourToolTop},
    {"TOOL-SIDE COLOR", kColourToolSide},
    {"ARBOR COLOR", kColourArbor},
    {"ATTACHMENT COLOR", kColourAttachment},
    {"TOP-PATH COLOR", kColourTopPath},
    {"CUT-PATH COLOR", kColourCutPath},
    {"CONTROL-PATH COLOR", kColourControlPath},
    {"CONSTRUCTION COLOR", kColourConstruction},
    {"PLUS COLOR", kColourPlus},
    {"MINUS COLOR", kColourMinus},
    {"BACKGROUND COLOR", kColourBackground},
    {"PEN7 COLOR", 7},
    {"PEN6 COLOR", 6},
    {"PEN5 COLOR", 5},
    {"PEN4 COLOR", 4},
    {"PEN3 COLOR", 3},
    {"PEN2 COLOR", 2},
    {"PEN1 COLOR", 1},
};

constexpr int kLinePieceBytes = 256; // 255 bytes and the terminator

int WorkingSetSlot(int entry) {
    for (int i = 0; i < kColourWorkingSetSize; ++i)
        if (kWorkingSetColourIndex[i] == entry) return i;
    return -1;
}

} // namespace

int ReadColourFile(const char* path) {
    FILE* file = OpenRegularFileForReading(path);
    if (!file) return 0;
    CopyColoursToWorkingSet();
    char piece[kLinePieceBytes];
    while (std::fgets(piece, sizeof piece, file)) {
        // The piece without its line end; trailing blanks are not part of
        // the colour text either.
        size_t n = std::strlen(piece);
        while (n > 0 && (piece[n - 1] == '\n' || piece[n - 1] == '\r' || piece[n - 1] == ' ' ||
                         piece[n - 1] == '\t'))
            piece[--n] = '\0';
        for (const ColourFileKey& k : kColourFileKeys) {
            if (!MatchWord(piece, k.key)) continue;
            // The colour text starts one character after the key (the
            // separator); a line that ends with the key has an empty text.
            const size_t keyLength = std::strlen(k.key);
            const char* text = keyLength < n ? piece + keyLength + 1 : piece + n;
            const int slot = WorkingSetSlot(k.entry);
            if (slot >= 0) gColourWorkingSet.colours[slot] = ParseColour(text);
            break;
        }
    }
    std::fclose(file);
    return 1;
}
