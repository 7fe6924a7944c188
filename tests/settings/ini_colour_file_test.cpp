// The colour file and the colour table's working copy: which key sets which
// colour, prefixes, the separator, pieces of long lines, a missing file, and
// a whole set written to a file and read back.
#include <string>

#include "ini_test_support.h"
#include "settings/colour_file.h"

using namespace ini_test;

namespace {

uint32_t Rgb(int r, int g, int b) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
}

class ColourFileTest : public IniTest {};

// Every colour-file key with the table entry it sets.
struct KeyEntry {
    const char* key;
    int entry;
};
const KeyEntry kFileKeys[] = {
    {"WORK COLOR", kColourWork},
    {"WORK COLOR2", kColourWork2},
    {"PEN1 COLOR", 1},
    {"PEN2 COLOR", 2},
    {"PEN3 COLOR", 3},
    {"PEN4 COLOR", 4},
    {"PEN5 COLOR", 5},
    {"PEN6 COLOR", 6},
    {"PEN7 COLOR", 7},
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
};

// The working-set slot of a table entry.
int Slot(int entry) {
    for (int i = 0; i < kColourWorkingSetSize; ++i)
        if (kWorkingSetColourIndex[i] == entry) return i;
    return -1;
}

uint32_t Working(int entry) {
    return gColourWorkingSet.colours[Slot(entry)];
}

TEST_F(ColourFileTest, WorkingSetOrderAndCopies) {
    // Working set: work, pens 1-7, second work colour, paint, vertical, up,
    // down, tool top, tool side, arbor, attachment, the three paths,
    // construction, plus, minus, background.
    const int expectedOrder[kColourWorkingSetSize] = {
        0, 1, 2, 3, 4, 5, 6, 7, 12, 11, 8, 9, 10, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    for (int i = 0; i < kColourTableSize; ++i)
        gColourTable.colours[i] = uint32_t(1000 + i);
    CopyColoursToWorkingSet();
    for (int i = 0; i < kColourWorkingSetSize; ++i)
        EXPECT_EQ(gColourWorkingSet.colours[i], uint32_t(1000 + expectedOrder[i])) << i;
    for (int i = 0; i < kColourWorkingSetSize; ++i)
        gColourWorkingSet.colours[i] = uint32_t(i);
    CopyWorkingSetToColours();
    for (int i = 0; i < kColourWorkingSetSize; ++i)
        EXPECT_EQ(gColourTable.colours[expectedOrder[i]], uint32_t(i)) << i;
    EXPECT_EQ(gColourTable.colours[kColourEffectiveToolTop], 1014u); // no working-set entry
}

TEST_F(ColourFileTest, ApplyTakesChangedColoursAndTheToolTopByItsMode) {
    CopyColoursToWorkingSet();
    gColourWorkingSet.colours[Slot(5)] = Rgb(1, 2, 3);
    gColourWorkingSet.colours[Slot(kColourToolTop)] = Rgb(4, 5, 6);
    gToolTopColourMode = 0; // the pen colour: the next tool activation decides
    const uint32_t effective = gColourTable.colours[kColourEffectiveToolTop];
    ApplyColourChanges();
    EXPECT_EQ(gColourTable.colours[5], Rgb(1, 2, 3));
    EXPECT_EQ(gColourTable.colours[kColourToolTop], Rgb(4, 5, 6));
    EXPECT_EQ(gColourTable.colours[kColourEffectiveToolTop], effective);

    gToolTopColourMode = 1;
    gColourWorkingSet.colours[Slot(kColourToolTop)] = Rgb(7, 8, 9);
    ApplyColourChanges();
    EXPECT_EQ(gColourTable.colours[kColourEffectiveToolTop], Rgb(7, 8, 9));
}

TEST_F(ColourFileTest, OnlyLineSetsPenThreeAndLeavesTheRest) {
    const ColourTable before = gColourTable;
    ASSERT_EQ(ReadColourFile(DataPath("colour/pen3.ctc").c_str()), 1);
    for (int i = 0; i < kColourTableSize; ++i) {
        if (i == kColourEffectiveToolTop) continue;
        const uint32_t expected = i == 3 ? Rgb(255, 0, 0) : before.colours[i];
        EXPECT_EQ(Working(i), expected) << i;
    }
    // The table itself changes only when the caller copies the working set.
    EXPECT_EQ(gColourTable.colours[3], before.colours[3]);
}

TEST_F(ColourFileTest, KeysSeparatorsAndLaterLinesOnACrLfFile) {
    gColourTable.colours[kColourControlPath] = Rgb(50, 60, 70);
    gColourTable.colours[kColourBackground] = Rgb(200, 200, 200);
    ASSERT_EQ(ReadColourFile(DataPath("colour/mixed_crlf.ctc").c_str()), 1);
    EXPECT_EQ(Working(kColourWork2), Rgb(255, 255, 255));               // "work color2=white"
    EXPECT_EQ(Working(kColourWork), gColourTable.colours[kColourWork]); // not its prefix
    EXPECT_EQ(Working(kColourCutPath), Rgb(10, 20, 30));
    EXPECT_EQ(Working(kColourControlPath), Rgb(50, 60, 70)); // a different key
    EXPECT_EQ(Working(1), Rgb(255, 20, 0));                  // 300,20,-4 clamped
    EXPECT_EQ(Working(kColourBackground), 0u);      // "BACKGROUND 1,2,3" ignored, then black
    EXPECT_EQ(Working(kColourMinus), Rgb(5, 6, 7)); // the later line wins
}

TEST_F(ColourFileTest, LinesAreMatchedFromTheirStartOnly) {
    struct Case {
        const char* line;
        int entry;
        uint32_t expected; // 0xFFFFFFFF: unchanged
    };
    const Case cases[] = {
        {"PEN2 COLOR=(1,2,3)", 2, Rgb(1, 2, 3)},
        {"pen2 color (1,2,3)", 2, Rgb(1, 2, 3)},
        {" PEN2 COLOR=(1,2,3)", 2, 0xFFFFFFFFu}, // a blank before the key
        {"PEN2 COLOR", 2, 0u},                   // no colour text: black
        {"PEN2 COLOR=", 2, 0u},
        {"PEN2 COLORS=(9,9,9)", 2, Rgb(9, 9, 9)}, // any one character is the separator
        {"; PEN2 COLOR=(1,2,3)", 2, 0xFFFFFFFFu},
        {"BACKGROUND=(1,2,3)", kColourBackground, 0xFFFFFFFFu},
        {"TOOL-TOP COLOR=(1,2,3)", kColourToolTop, Rgb(1, 2, 3)},
        {"TOOL-TOP COLOR MODE=PEN", kColourToolTop, 0u},
    };
    for (const Case& c : cases) {
        ResetEverything();
        const uint32_t before = gColourTable.colours[c.entry];
        WriteFile(Path("one.ctc"), std::string(c.line) + "\n");
        ASSERT_EQ(ReadColourFile(Path("one.ctc").c_str()), 1);
        EXPECT_EQ(Working(c.entry), c.expected == 0xFFFFFFFFu ? before : c.expected) << c.line;
    }
}

TEST_F(ColourFileTest, LongLinesAreTakenInPieces) {
    // A key after 255 bytes begins a piece of its own.
    std::string line(255, 'x');
    line += "PEN4 COLOR=(4,4,4)";
    WriteFile(Path("long.ctc"), line + "\nPEN5 COLOR=(5,5,5)\n");
    ASSERT_EQ(ReadColourFile(Path("long.ctc").c_str()), 1);
    EXPECT_EQ(Working(4), Rgb(4, 4, 4));
    EXPECT_EQ(Working(5), Rgb(5, 5, 5));
}

TEST_F(ColourFileTest, MissingFileLeavesTheWorkingSetAlone) {
    for (int i = 0; i < kColourWorkingSetSize; ++i)
        gColourWorkingSet.colours[i] = 7;
    EXPECT_EQ(ReadColourFile(Path("absent.ctc").c_str()), 0);
    for (int i = 0; i < kColourWorkingSetSize; ++i)
        EXPECT_EQ(gColourWorkingSet.colours[i], 7u);
    EXPECT_TRUE(ShownTexts().empty());
}

TEST_F(ColourFileTest, WholeSetRoundTrip) {
    // Write every key with its own colour, read it back.
    std::string text = "; every colour of the set\n";
    int k = 0;
    for (const KeyEntry& e : kFileKeys) {
        text += std::string(e.key) + "=(" + std::to_string(10 * k) + "," + std::to_string(k) + "," +
                std::to_string(255 - k) + ")\n";
        ++k;
    }
    WriteFile(Path("set.ctc"), text);
    ASSERT_EQ(ReadColourFile(Path("set.ctc").c_str()), 1);
    k = 0;
    for (const KeyEntry& e : kFileKeys) {
        EXPECT_EQ(Working(e.entry), Rgb(10 * k, k, 255 - k)) << e.key;
        ++k;
    }
    CopyWorkingSetToColours();
    EXPECT_EQ(gColourTable.colours[kColourBackground], Rgb(230, 23, 232));
}

} // namespace
