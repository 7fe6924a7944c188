// SaveSettings and its formats: numbers, the stock definitions, the colour
// groups under their switches, the placement, and the round trip through a
// file whose other keys, comments and line ends stay.
#include <cmath>
#include <string>

#include "ini_test_support.h"
#include "platform/ini_profile.h"

using namespace ini_test;

namespace {

// Checks what SaveSettings writes to velmor.ini and what the readers take back from it. Two tests
// call the format functions directly; the others put a velmor.ini into a temporary folder, change
// the global records, save, and look at the file key by key or as raw text. The window position
// comes from gTestPlacement, which TestPlacement hands over through gWindowPlacementQuery, so no
// real window is needed. The records are global, so cases that read a second time reset them
// first; otherwise an old value could pass for one read from the file.
WindowPlacement gTestPlacement;

std::string ReadProfileTextOrNone(const char* section, const char* key, const char* ini) {
    return ReadProfileText(section, key, "<none>", ini);
}

// Ignores the window it is asked about and returns 1 on each call; a test picks the answer by
// setting gTestPlacement before it saves.
int TestPlacement(uintptr_t, WindowPlacement& placement) {
    placement = gTestPlacement;
    return 1;
}

class IniWriterTest : public IniTest {
  protected:
    void SetUp() override {
        // The base class goes first: it resets the global records, and the query is installed on
        // top of that clean state.
        IniTest::SetUp();
        gWindowPlacementQuery = TestPlacement;
        gTestPlacement = WindowPlacement{};
    }
    void TearDown() override {
        // Removes the pointer to the test function before the base class resets the rest, so later
        // tests do not get this placement.
        gWindowPlacementQuery = nullptr;
        IniTest::TearDown();
    }
};

// At most six decimals are kept and trailing zeros are dropped: 123.4567891 becomes 123.456789 and
// 1.0000004 becomes 1. A value that rounds to zero loses its sign, so -0.0000004 gives "0" and not
// "-0".
TEST(IniFormats, FormatNumber) {
    struct Case {
        double x;
        const char* expected;
    };
    const Case cases[] = {
        {0.5, "0.5"},
        {-12.25, "-12.25"},
        {30.0, "30"},
        {-30.0, "-30"},
        {0.0, "0"},
        {-0.0, "0"},
        {50.5, "50.5"},
        {0.1 + 0.2, "0.3"},
        {1.0000004, "1"},
        {0.0000004, "0"},
        {-0.0000004, "0"},
        {123.4567891, "123.456789"},
        {3e9, "3000000000"}, // beyond the int range: still whole
        {-1e20, "-100000000000000000000"},
        {12345678901.5, "12345678901.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumber(c.x), c.expected) << c.expected;
    // The largest double is written whole, digit by digit.
    const std::string huge = FormatNumber(1.7976931348623157e308);
    // 1.797...e308 has 308 digits after the leading one, so 309 in all, with no exponent, point or
    // decimals.
    EXPECT_EQ(huge.size(), 309u);
    EXPECT_EQ(huge.substr(0, 6), "179769");
}

TEST(IniFormats, StockDefinitions) {
    ResetEverything();
    // INITIAL SIZE holds the lower corner and then the lengths, not the upper corner: Z runs from
    // -30 to 0, so the last number is 0 - (-30) = 30.
    gWorkpieceGrid.boxMin = Vec3{0, 0, -30};
    gWorkpieceGrid.boxMax = Vec3{100, 50.5, 0};
    EXPECT_EQ(FormatInitialSize(), "(0,0,-30,100,50.5,30)");

    // The side codes are per axis: -1 is LEFT on the first, 0 is CENTER on the second and 1 is TOP
    // on the third. Each word is followed by the three numbers of its axis.
    gIniSettings.initialSize2Side[0] = -1;
    gIniSettings.initialSize2Side[1] = 0;
    gIniSettings.initialSize2Side[2] = 1;
    const double values[3][3] = {{100, 1.5, 0}, {80, 0, 2}, {30.25, 0, 0}};
    std::copy(&values[0][0], &values[0][0] + 9, &gIniSettings.initialSize2[0][0]);
    const std::string text = FormatInitialSize2();
    EXPECT_EQ(text, "(LEFT,100,1.5,0,CENTER,80,0,2,TOP,30.25,0,0)");
    // The reader takes both forms back.
    double box[6];
    // The return value is the count of numbers read, and box[4] is the Y length, 50.5.
    EXPECT_EQ(ParseInitialSize(FormatInitialSize().c_str(), box), 6);
    EXPECT_EQ(box[4], 50.5);
    // 9 is not a side code, so an axis the parser left untouched would show up in the comparison
    // below.
    int sides[3] = {9, 9, 9};
    double back[3][3] = {};
    EXPECT_EQ(ParseInitialSize2(text.c_str(), sides, back), 3);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(sides[axis], gIniSettings.initialSize2Side[axis]) << axis;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(back[axis][k], values[axis][k]) << axis << k;
    }
    // The same code gives another word on another axis: 1 is BACK on the second axis and RIGHT on
    // the first, while -1 is BOTTOM on the third.
    gIniSettings.initialSize2Side[1] = 1;
    EXPECT_NE(FormatInitialSize2().find(",BACK,"), std::string::npos);
    gIniSettings.initialSize2Side[0] = 1;
    gIniSettings.initialSize2Side[2] = -1;
    EXPECT_EQ(FormatInitialSize2().substr(0, 7), "(RIGHT,");
    EXPECT_NE(FormatInitialSize2().find(",BOTTOM,"), std::string::npos);
    // This test has no fixture to clean up after it, so it resets the global records itself.
    ResetEverything();
}

TEST_F(IniWriterTest, WithEverySwitchOffOnlyTheSwitchesAndTheStockAreWritten) {
    // An empty file leaves the switches at 0. The save still writes each switch, so the user finds
    // the keys to edit, and both stock lines. INITIAL SIZE follows the box set here, while INITIAL
    // SIZE2 comes from its own start values.
    ReadIni("");
    gWorkpieceGrid.boxMin = Vec3{0, 0, -30};
    gWorkpieceGrid.boxMax = Vec3{100, 50.5, 0};
    SaveSettings(0);
    EXPECT_EQ(ReadFile(Path("velmor.ini")),
              "[Save]\n"
              "DISPLAY=0\n"
              "VIEW_P=0\n"
              "VIEW_T=0\n"
              "WORK COLOR=0\n"
              "TOOL COLOR=0\n"
              "LINE COLOR=0\n"
              "BACKGROUND=0\n"
              "\n"
              "[DMFdata]\n"
              "INITIAL SIZE=(0,0,-30,100,50.5,30)\n"
              "INITIAL SIZE2=(LEFT,100,0,0,FRONT,200,0,0,BOTTOM,50,0,0)\n");
}

// Each row turns on one switch in [Save] and names a key that must appear and one that must not
// appear in [Define]. LINE COLOR counts as on for 5 and -1, but WORK COLOR=2 leaves its group off.
TEST_F(IniWriterTest, ColourGroupsFollowTheirSwitches) {
    struct Case {
        const char* switches;
        const char* writtenKey;
        const char* notWrittenKey;
    };
    const Case cases[] = {
        {"WORK COLOR=1", "PEN3 COLOR", "TOOL-SIDE COLOR"},
        {"WORK COLOR=1", "WORK COLOR2", "BACKGROUND"},
        {"TOOL COLOR=1", "ATTACHMENT COLOR", "PEN3 COLOR"},
        {"TOOL COLOR=1", "TOOL-TOP COLOR MODE", "MINUS COLOR"},
        {"LINE COLOR=5", "MINUS COLOR", "ARBOR COLOR"},
        {"LINE COLOR=-1", "CONSTRUCTION COLOR", "WORK COLOR"},
        {"BACKGROUND=1", "BACKGROUND", "PLUS COLOR"},
        {"WORK COLOR=2", "LINE COLOR", "PEN1 COLOR"}, // only 1 switches the group on
    };
    for (const Case& c : cases) {
        ResetEverything();
        ReadIni(std::string("[Save]\n") + c.switches + "\n");
        SaveSettings(0);
        const char* ini = gSettingFilePaths.iniFile.c_str();
        // In the last row LINE COLOR is the switch in [Save], not a colour. It is written even
        // when the groups are off, which proves that the save ran.
        const std::string written = std::string(c.writtenKey) == "LINE COLOR"
                                        ? ReadProfileTextOrNone("Save", c.writtenKey, ini)
                                        : ReadProfileTextOrNone("Define", c.writtenKey, ini);
        EXPECT_NE(written, "<none>") << c.switches << " " << c.writtenKey;
        EXPECT_EQ(ReadProfileTextOrNone("Define", c.notWrittenKey, ini), "<none>")
            << c.switches << " " << c.notWrittenKey;
    }
}

TEST_F(IniWriterTest, ColoursAreWrittenAsTheirThreeBytes) {
    ReadIni("[Save]\nWORK COLOR=1\nTOOL COLOR=1\n");
    gColourTable.colours[3] = 0xC0C0C0; // pen 3: 192,192,192
    // The lowest byte is written first: 0x030201 gives (1,2,3).
    gColourTable.colours[kColourWork2] = 0x030201;
    gToolTopColourMode = 0;
    SaveSettings(0);
    const char* ini = gSettingFilePaths.iniFile.c_str();
    EXPECT_EQ(ReadProfileText("Define", "PEN3 COLOR", "", ini), "(192,192,192)");
    EXPECT_EQ(ReadProfileText("Define", "WORK COLOR2", "", ini), "(1,2,3)");
    EXPECT_EQ(ReadProfileText("Define", "TOOL-TOP COLOR MODE", "", ini), "PEN COLOR");
    // "PEN COLOR" reads back as the pen mode.
    ResetEverything();
    // Calls ReadSettings directly because ReadIni would overwrite the file that was just saved.
    ReadSettings();
    EXPECT_EQ(gToolTopColourMode, 0);
    EXPECT_EQ(gColourTable.colours[3], 0xC0C0C0u);
}

TEST_F(IniWriterTest, PlacementIsWrittenOnlyForAWindowThatIsNotMinimised) {
    ReadIni("[Save]\nDISPLAY=1\nX=1\nY=2\nHEIGHT=3\nWIDE=4\nSHOW=1\n");
    // The second field marks the window as minimised, so neither the keys in the file nor windowX
    // in memory may change.
    gTestPlacement = WindowPlacement{1, 1, 10, 20, 110, 220};
    SaveSettings(0);
    const char* ini = gSettingFilePaths.iniFile.c_str();
    EXPECT_EQ(ReadProfileInt("Save", "X", 0, ini), 1);
    EXPECT_EQ(ReadProfileInt("Save", "WIDE", 0, ini), 4);
    EXPECT_EQ(gIniSettings.windowX, 1);

    gTestPlacement = WindowPlacement{3, 0, 10, 20, 110, 220};
    SaveSettings(0);
    EXPECT_EQ(ReadProfileInt("Save", "SHOW", 0, ini), 3);
    EXPECT_EQ(ReadProfileInt("Save", "X", 0, ini), 10);
    EXPECT_EQ(ReadProfileInt("Save", "Y", 0, ini), 20);
    // The placement holds edges, while the file holds sizes: 220 - 20 = 200 high and 110 - 10 =
    // 100 wide.
    EXPECT_EQ(ReadProfileInt("Save", "HEIGHT", 0, ini), 200);
    EXPECT_EQ(ReadProfileInt("Save", "WIDE", 0, ini), 100);
    EXPECT_EQ(gIniSettings.windowWide, 100);
    EXPECT_EQ(gIniSettings.windowShow, 3);

    // DISPLAY 0: the placement keys stay as they are.
    gIniSettings.saveDisplay = 0;
    gTestPlacement = WindowPlacement{1, 0, 0, 0, 5, 5};
    SaveSettings(0);
    EXPECT_EQ(ReadProfileInt("Save", "X", 0, ini), 10);
    // The fallback is 9, so a 0 must come from the file.
    EXPECT_EQ(ReadProfileInt("Save", "DISPLAY", 9, ini), 0);
}

TEST_F(IniWriterTest, DrawingOffWritesNothing) {
    ReadIni("[Save]\nDISPLAY=1\n");
    const std::string before = ReadFile(Path("velmor.ini"));
    gRunState.noDisplay = 1;
    SaveSettings(0);
    // A save with drawing on would add the other switches and the stock lines, so equal text shows
    // that the file was not written.
    EXPECT_EQ(ReadFile(Path("velmor.ini")), before);
}

TEST_F(IniWriterTest, RoundTripKeepsValuesOtherKeysCommentsAndLineEnds) {
    for (const char* fixture : {"ini/complete.ini", "ini/complete_crlf.ini"}) {
        ResetEverything();
        // The fixture's text is copied into the temporary folder, so the save changes the copy and
        // not the test data.
        ReadIni(ReadFile(DataPath(fixture)));
        gTestPlacement = WindowPlacement{3, 0, 100, 50, 900, 650}; // the values as read
        const ColourTable colours = gColourTable;
        const Vec3 boxMin = gWorkpieceGrid.boxMin, boxMax = gWorkpieceGrid.boxMax;
        const IniSettings before = gIniSettings;
        SaveSettings(0);

        const std::string text = ReadFile(Path("velmor.ini"));
        const bool crlf = std::string(fixture).find("crlf") != std::string::npos;
        size_t lf = 0, crlfCount = 0;
        // Sorts each line end by the character before it; a file must keep one kind throughout, so
        // the count of the other kind has to be 0.
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n') (i > 0 && text[i - 1] == '\r') ? ++crlfCount : ++lf;
        EXPECT_EQ(crlf ? lf : crlfCount, 0u) << fixture;
        EXPECT_NE(text.find("; Comment lines and unknown keys are kept"), std::string::npos);
        EXPECT_NE(text.find("CUSTOM KEY=kept as it is"), std::string::npos);
        // Rewritten in place: no section or stock key is added a second time.
        for (const char* once :
             {"[Save]", "[Define]", "[DMFdata]", "INITIAL SIZE=", "PEN3 COLOR="}) {
            // The "=" in the searched keys matters: "INITIAL SIZE=" does not match the INITIAL
            // SIZE2 line.
            const size_t first = text.find(once);
            EXPECT_NE(first, std::string::npos) << once;
            EXPECT_EQ(text.find(once, first + 1), std::string::npos) << once << " " << fixture;
        }

        ResetEverything();
        gWindowPlacementQuery = TestPlacement;
        ReadSettings();
        for (int i = 0; i < kColourTableSize; ++i)
            EXPECT_EQ(gColourTable.colours[i], colours.colours[i]) << i << " " << fixture;
        EXPECT_EQ(gWorkpieceGrid.boxMin.z, boxMin.z);
        EXPECT_EQ(gWorkpieceGrid.boxMax.y, boxMax.y);
        EXPECT_EQ(gIniSettings.windowX, before.windowX);
        EXPECT_EQ(gIniSettings.windowHeight, before.windowHeight);
        EXPECT_EQ(gIniSettings.windowShow, before.windowShow);
        EXPECT_EQ(gIniSettings.saveLineColour, before.saveLineColour);
        EXPECT_EQ(gIniSettings.viewT, before.viewT);
        EXPECT_EQ(gToolTopColourMode, 0);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(gIniSettings.initialSize2Side[axis], before.initialSize2Side[axis]);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(gIniSettings.initialSize2[axis][k], before.initialSize2[axis][k]);
        }
    }
}

} // namespace
