// The NC word scanners: integers, the unit and decimal-point rules of the
// number scanners, the read limit of a word, comments, blanks and tool names.
#include "nc_test_support.h"

#include <climits>

namespace {

using nc_test::NcTest;

struct IntCase {
    const char* line;
    int start;
    int value;
    int endPos;
};

TEST_F(NcTest, ScanIntWordReadsTheIntegerAndMovesToTheNextWord) {
    const IntCase cases[] = {
        {"G01X10\n", 1, 1, 3},
        {"G 01 X\n", 1, 1, 5},              // blanks belong to the word
        {"N-5(c)\n", 1, -5, 3},             // stops at the comment
        {"M30\n", 1, 30, 3},                // stops at the line feed
        {"GX10\n", 1, 0, 4},                // no digits: the rest of the line is passed over
        {"T99999999999\n", 1, INT_MAX, 12}, // saturates
        {"T-99999999999\n", 1, INT_MIN, 13},
        {"G1.5Y\n", 1, 1, 4},
    };
    for (const IntCase& c : cases) {
        int pos = c.start;
        int value = 12345;
        ScanIntWord(pos, c.line, value);
        EXPECT_EQ(value, c.value) << c.line;
        EXPECT_EQ(pos, c.endPos) << c.line;
    }
}

struct NumberCase {
    const char* line;
    int decimalPoint; // DECIMAL POINT of the run
    double value;
    int decimalModeAfter;
};

TEST_F(NcTest, ScanCoordinateFollowsUnitAndDecimalPoint) {
    gControllerSettings.unit = 1000;
    const NumberCase cases[] = {
        {"X1000Y\n", 0, 1.0, kDecimalModeUnit},
        {"X1.5Y\n", 0, 1.5, kDecimalModeMilli},
        {"X-250\n", 0, -0.25, kDecimalModeUnit},
        {"X.5\n", 0, 0.5, kDecimalModeMilli},
        {"X5.\n", 0, 5.0, kDecimalModeMilli},
        {"X+2.\n", 0, 2.0, kDecimalModeMilli},
        {"X 12. Y\n", 0, 12.0, kDecimalModeMilli},
        {"X--5\n", 0, 0.0, kDecimalModeUnit}, // a second sign is no number
        {"X(1.)\n", 0, 0.0, kDecimalModeUnit},
        {"X1000\n", kDecimalModeNormal, 1000.0, kDecimalModeNormal},
        {"X1.5\n", kDecimalModeNormal, 1.5, kDecimalModeNormal},
    };
    for (const NumberCase& c : cases) {
        gNcModalState.decimalMode = c.decimalPoint;
        int pos = 1;
        double value = -1.0;
        ScanCoordinate(pos, c.line, value);
        EXPECT_DOUBLE_EQ(value, c.value) << c.line;
        EXPECT_EQ(gNcModalState.decimalMode, c.decimalModeAfter) << c.line;
    }
}

TEST_F(NcTest, ScanCoordinateUsesTheControllerUnit) {
    gControllerSettings.unit = 10000;
    int pos = 1;
    double value = 0.0;
    ScanCoordinate(pos, "X12345\n", value);
    EXPECT_DOUBLE_EQ(value, 1.2345);
    EXPECT_EQ(pos, 6); // past the number
}

TEST_F(NcTest, MilliDividedAndRealScanners) {
    struct Case {
        const char* line;
        double milli, divided, real;
    };
    const Case cases[] = {
        {"P500\n", 0.5, 0.25, 500.0},
        {"P1.5\n", 1.5, 1.5, 1.5},
        {"P2000 X\n", 2.0, 1.0, 2000.0},
        {"P\n", 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        double value = -1.0;
        int pos = 1;
        ScanNumberMilli(pos, c.line, value);
        EXPECT_DOUBLE_EQ(value, c.milli) << c.line;
        EXPECT_EQ(pos, 1) << "ScanNumberMilli does not move";
        ScanNumberDivided(2000, pos, c.line, value);
        EXPECT_DOUBLE_EQ(value, c.divided) << c.line;
        ScanReal(pos, c.line, value);
        EXPECT_DOUBLE_EQ(value, c.real) << c.line;
    }
}

TEST_F(NcTest, MilliUnlessDecimalKeepsNumbersUnderNormal) {
    double value = 0.0;
    int pos = 1;
    gNcModalState.decimalMode = kDecimalModeNone;
    ScanNumberMilliUnlessDecimal(pos, "P3\n", value);
    EXPECT_DOUBLE_EQ(value, 0.003);
    gNcModalState.decimalMode = kDecimalModeNormal;
    ScanNumberMilliUnlessDecimal(pos, "P3\n", value);
    EXPECT_DOUBLE_EQ(value, 3.0);
}

TEST_F(NcTest, OnlyTheFirst79CharactersOfAWordAreRead) {
    // 79 characters: "1" and 78 zeros; an 80th "5" is not read.
    std::string digits = "1" + std::string(78, '0');
    std::string line = "X" + digits + "5\n";
    double value = 0.0;
    int pos = 1;
    ScanReal(pos, line.c_str(), value);
    EXPECT_DOUBLE_EQ(value, 1e78);
    // A point behind the limit does not count.
    line = "X" + std::string(79, '1') + ".\n";
    EXPECT_EQ(NcWordHasPoint(1, line.c_str()), 0);
}

TEST_F(NcTest, CommentsAndBlanks) {
    int pos = 2;
    SkipComment(pos, "X(abc)Y\n");
    EXPECT_EQ(pos, 6);
    pos = 0;
    SkipComment(pos, "(open\n");
    EXPECT_EQ(pos, 6); // no ")": to the end of the line
    EXPECT_EQ(SkipBlanksExpect(0, "T \t=5\n", '='), 3);
    EXPECT_EQ(SkipBlanksExpect(0, "T 5\n", '='), -1);
    EXPECT_EQ(SkipBlanksExpect(0, "T", '='), -1);
}

TEST_F(NcTest, FindToolByNameComparesWholeNamesWithoutCase) {
    ASSERT_EQ(AllocToolTable(5), 1);
    gToolTable.tools[2].defined = 1;
    gToolTable.tools[2].name = "Ball6";
    gToolTable.tools[3].defined = 0;
    gToolTable.tools[3].name = "FLAT10";
    gToolTable.tools[4].defined = 1;
    gToolTable.tools[4].name = "BALL6";
    EXPECT_EQ(FindToolByName("BALL6", 5), 2);
    EXPECT_EQ(FindToolByName("ball6x", 5), 2); // length decides
    EXPECT_EQ(FindToolByName("BALL", 4), 0);
    EXPECT_EQ(FindToolByName("FLAT10", 6), 0); // undefined record
}

} // namespace
