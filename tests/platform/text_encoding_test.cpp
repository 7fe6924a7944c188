// UTF-8 validation and CP932 decoding, with the bytes that trip up naive
// code: a trail byte of 0x5C, half-width katakana, unmapped and cut-off pairs.
#include <gtest/gtest.h>

#include <string>

#include "platform/text_encoding.h"

namespace {

TEST(TextEncoding, IsValidUtf8) {
    struct Utf8Case {
        std::string bytes;
        bool valid;
    };
    const Utf8Case cases[] = {
        {"", true},
        {"abc", true},
        {"表", true},                // E8 A1 A8
        {"\xF0\x9F\x98\x80", true},  // four bytes
        {"\xEF\xBF\xBD", true},      // U+FFFD
        {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
        {"\xC0\xAF", false},         // overlong "/"
        {"\xE0\x80\xAF", false},     // overlong
        {"\xF0\x80\x80\xAF", false}, // overlong
        {"\xED\xA0\x80", false},     // surrogate
        {"\xF4\x90\x80\x80", false}, // beyond U+10FFFF
        {"\xF5\x80\x80\x80", false}, //
        {"\xE8\xA1", false},         // cut off
        {"\xE8\xA1x", false},        //
        {"\x80", false},             // lone continuation
        {"\x95\x5C", false},         // CP932 表
        {"\xB1\xB2", false},         // CP932 half-width katakana
        {std::string("a\0b", 3), true},
    };
    for (const Utf8Case& c : cases)
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(TextEncoding, DecodeCp932) {
    struct DecodeCase {
        std::string cp932;
        std::string utf8;
    };
    const DecodeCase cases[] = {
        {"\x95\x5C", "表"},
        {"C:\\\x95\x5C\\a.nc", "C:\\表\\a.nc"}, // the trail byte is no backslash
        {"\xB1\xB2\xDF", "ｱｲﾟ"},                // half-width katakana
        {"\x81\x40", "\u3000"},                 // full-width space
        {"\x87\x40", "①"},                      // a code-page extension
        {"abc\\~", "abc\\~"},                   // ASCII as it is
        {"", ""},
        {"\x85\x40", "\uFFFD"}, // an unmapped pair goes whole
        {"\x95", "\uFFFD"},     // a lead byte cut off
        {"\x95\x5Cx\x85\x40y\xFDz", "表x\uFFFDy\uFFFDz"},
        {"\x80\xA0\xFF", "\uFFFD\uFFFD\uFFFD"}, //
        {"\x95\x0A", "\uFFFD\n"},               // a line end is no trail byte
    };
    for (const DecodeCase& c : cases)
        EXPECT_EQ(DecodeCp932ToUtf8(c.cp932), c.utf8) << c.cp932;
}

TEST(TextEncoding, DecodeCp932LongerThanOneBuffer) {
    std::string cp932, utf8;
    for (int i = 0; i < 1000; ++i) {
        cp932 += "\x95\x5C"
                 "a";
        utf8 += "表a";
    }
    cp932 += "\x85\x40";
    utf8 += "\uFFFD";
    EXPECT_EQ(DecodeCp932ToUtf8(cp932), utf8);
}

TEST(TextEncoding, DecodeSettingText) {
    const std::pair<std::string, std::string> cases[] = {
        {"Ball 10", "Ball 10"},     // ASCII
        {"表 ｱ", "表 ｱ"},           // UTF-8 stays
        {"\x95\x5C \xB1", "表 ｱ"},  // CP932 is decoded
        {"\xEF\xBF\xBD", "\uFFFD"}, // valid UTF-8, even a replacement
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(DecodeSettingText(in), out) << in;
}

} // namespace
