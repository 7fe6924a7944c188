// The setting-file scanners: where each leaves the position, what it reads
// as a number, and when it reads nothing.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "settings/text_scanners.h"

namespace {

struct NumberCase {
    const char* line;
    int start;
    double value;
    int pos; // position afterwards
};

// ScanFloat and ScanDouble find the same place and read the same text.
const NumberCase kNumberCases[] = {
    {"  =12.5\n", 0, 12.5, 3}, // blanks and "=" passed over, position on the 1
    {"abc", 0, 0.0, 0},        // no number character, no newline: stays
    {"abc\n", 0, 0.0, 3},      // the newline reads as 0
    {"x+5\n", 0, 5.0, 2},      // a leading plus is passed over
    {"1e3\n", 0, 1000.0, 0},   // exponent
    {"-2.5E-1,", 0, -0.25, 0}, // sign, point and signed exponent
    {"1.5e\n", 0, 1.5, 0},     // an "e" without digits is no exponent
    {"7e+\n", 0, 7.0, 0},      //
    {".5", 0, 0.5, 0},         //
    {"-.5", 0, -0.5, 0},       //
    {"5.", 0, 5.0, 0},         //
    {"-x\n", 0, 0.0, 0},       // a lone minus reads as 0, yet the position moves
    {".\n", 0, 0.0, 0},        //
    {"0x1A", 0, 0.0, 0},       // no hexadecimal
    {"-inf\n", 0, 0.0, 0},     // no words
    {"nan 3", 0, 3.0, 4},      // "nan" holds no number character
    {"12abc", 0, 12.0, 0},     //
    {"1,2\n", 1, 2.0, 2},      // from a later position
    {"007.25", 0, 7.25, 0},    //
    {"DIA 1 2\n", 5, 2.0, 6},  //
};

TEST(TextScanners, ScanDoubleFindsAndReadsNumbers) {
    for (const NumberCase& c : kNumberCases) {
        int pos = c.start;
        double value = -99.0;
        ScanDouble(pos, c.line, value);
        EXPECT_DOUBLE_EQ(value, c.value) << c.line;
        EXPECT_EQ(pos, c.pos) << c.line;
    }
}

TEST(TextScanners, ScanFloatFindsAndReadsNumbers) {
    for (const NumberCase& c : kNumberCases) {
        int pos = c.start;
        float value = -99.0f;
        ScanFloat(pos, c.line, value);
        EXPECT_FLOAT_EQ(value, static_cast<float>(c.value)) << c.line;
        EXPECT_EQ(pos, c.pos) << c.line;
    }
}

TEST(TextScanners, DoubleKeepsItsPrecisionAndFloatOverflowsToInfinity) {
    int pos = 0;
    double d = 0.0;
    ScanDouble(pos, "0.1\n", d);
    EXPECT_EQ(d, 0.1);
    pos = 0;
    ScanDouble(pos, "123456789.125\n", d);
    EXPECT_EQ(d, 123456789.125);

    float f = 0.0f;
    pos = 0;
    ScanFloat(pos, "1e39\n", f);
    EXPECT_TRUE(std::isinf(f) && f > 0.0f);
    pos = 0;
    ScanFloat(pos, "-1e39\n", f);
    EXPECT_TRUE(std::isinf(f) && f < 0.0f);
    pos = 0;
    ScanDouble(pos, "1e400\n", d);
    EXPECT_TRUE(std::isinf(d));
}

TEST(TextScanners, NumbersIgnoreTheUserLocale) {
    const char* locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"};
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    const char* chosen = nullptr;
    for (const char* name : locales) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            chosen = name;
            break;
        }
    }
    if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma installed";
    int pos = 0;
    double value = 0.0;
    ScanDouble(pos, "1.5,2\n", value);
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_EQ(value, 1.5);
}

struct CommaCase {
    const char* line;
    int start;
    double value;
    int pos;
};

TEST(TextScanners, AfterCommaReadsTheNumberBehindTheNextComma) {
    const CommaCase cases[] = {
        {"1,2", 0, 2.0, 2},         //
        {"1 2\n", 0, 0.0, 0},       // no comma: 0 and no move
        {"1,2,3\n", 2, 3.0, 4},     // the next comma from the position
        {"1, -4.5\n", 0, -4.5, 3},  //
        {"1,,3\n", 0, 3.0, 3},      // an empty value is passed over
        {"5,abc", 0, 0.0, 1},       // on the comma, nothing after it
        {"5,\n", 0, 0.0, 2},        // the newline after the comma
        {"A=1 B=2,7\n", 0, 7.0, 8}, // the comma is sought anywhere to the right
    };
    for (const CommaCase& c : cases) {
        int pos = c.start;
        double d = -99.0;
        ScanDoubleAfterComma(pos, c.line, d);
        EXPECT_DOUBLE_EQ(d, c.value) << c.line;
        EXPECT_EQ(pos, c.pos) << c.line;
        pos = c.start;
        float f = -99.0f;
        ScanFloatAfterComma(pos, c.line, f);
        EXPECT_FLOAT_EQ(f, static_cast<float>(c.value)) << c.line;
        EXPECT_EQ(pos, c.pos) << c.line;
    }
}

TEST(TextScanners, AfterSemicolonOnlyWithoutACommaBeforeTheNumber) {
    const CommaCase cases[] = {
        {"1;2\n", 0, 2.0, 2},      //
        {"1,;2\n", 0, 0.0, 0},     // comma before the semicolon
        {"1;,2\n", 0, 0.0, 0},     // comma between the semicolon and the number
        {"1;2,3\n", 0, 2.0, 2},    // a comma behind the number does not matter
        {"1 2\n", 0, 0.0, 0},      // no semicolon
        {"1;abc\n", 0, 0.0, 0},    // no number after it (the newline is none)
        {"1,2;3\n", 2, 3.0, 4},    // from a position behind the comma
        {"1; -0.5\n", 0, -0.5, 3}, //
    };
    for (const CommaCase& c : cases) {
        int pos = c.start;
        float value = -99.0f; // replaced by 0 first
        ScanFloatAfterSemicolon(pos, c.line, value);
        EXPECT_FLOAT_EQ(value, static_cast<float>(c.value)) << c.line;
        EXPECT_EQ(pos, c.pos) << c.line;
    }
}

TEST(TextScanners, SkipBlanks) {
    struct SkipCase {
        const char* line;
        int start;
        int plain; // after SkipBlanksEquals
        int wide;  // after SkipBlanksWide
    };
    const SkipCase cases[] = {
        {"  = =x", 0, 5, 5},             //
        {"\tx", 0, 0, 1},                // tabs only for the wide form
        {"\x81\x40=\x81\x40x", 0, 0, 5}, // full-width spaces
        {"\x81\x41x", 0, 0, 0},          // another double-byte character
        {" \x81", 0, 1, 1},              // a lone lead byte at the end
        {"", 0, 0, 0},                   //
        {"ab  c", 2, 4, 4},              //
    };
    for (const SkipCase& c : cases) {
        int pos = c.start;
        SkipBlanksEquals(pos, c.line);
        EXPECT_EQ(pos, c.plain) << c.line;
        pos = c.start;
        SkipBlanksWide(pos, c.line);
        EXPECT_EQ(pos, c.wide) << c.line;
    }
}

TEST(TextScanners, ScanQuotedName) {
    struct QuotedCase {
        const char* line;
        int start;
        int found;
        const char* name;
        int pos;
    };
    const QuotedCase cases[] = {
        {"T1 \"End mill\" 5\n", 0, 1, "End mill", 12}, // on the closing quote
        {"\"\"\n", 0, 1, "", 1},                       // an empty name is a name
        {"\"a\" \"b\"\n", 3, 1, "b", 6},               // from the position on
        {"\"\x95\x5C\"\n", 0, 1, "\x95\x5C", 3},       // bytes kept as they are
        {"abc def\n", 0, 0, "", 3},                    // to the next blank
        {"abc\tdef\n", 0, 0, "", 3},                   // or tab
        {"abc\n", 0, 0, "", 4},                        // or the end of the line
        {"x \"open only\n", 0, 0, "", 7},              // from the lone quote
        {"\"a\" b\n", 1, 0, "", 3},                    // only a closing quote left
    };
    for (const QuotedCase& c : cases) {
        int pos = c.start;
        std::string name = "previous";
        EXPECT_EQ(ScanQuotedName(pos, c.line, name), c.found) << c.line;
        EXPECT_EQ(name, c.name) << c.line;
        EXPECT_EQ(pos, c.pos) << c.line;
    }
}

} // namespace
