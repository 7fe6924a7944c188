// The path, number and file helpers: path splitting with drives, both
// separators and double-byte names, the bounded C-locale number format, the
// ending test of the plug-in lists, and the program's file open.
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/text_encoding.h"
#include "workpiece/shell_services.h"

namespace {

// One path with the results expected for both values of the flag.
struct NameCase {
    const char* path;
    const char* name;     // flag 0
    const char* fullName; // flag 1: with the extension
};

// The name starts after the last separator or drive colon, and flag 0 cuts it at its last dot:
// "PART.1.NC" gives "PART.1" and ".INI" gives nothing. A backslash code that is the second half of
// a double-byte character must not count as a separator.
TEST(FileHelpers, FileNameOfPath) {
    const NameCase cases[] = {
        {"C:\\NC DATA\\PART.1.NC", "PART.1", "PART.1.NC"},
        {"C:\\V1.2\\PART", "PART", "PART"}, // the dot lies in a folder name
        {"..\\.INI", "", ".INI"},
        {"C:PART1.NC", "PART1", "PART1.NC"},
        {"PART1.NC", "PART1", "PART1.NC"},
        {"/home/nc/a.zoz", "a", "a.zoz"},
        {"a/b\\c.d", "c", "c.d"}, // both separators
        {"dir/", "", ""},
        {"", "", ""},
        {"C:", "", ""},
        // CP932: the second byte of 表 (0x95 0x5C) is the code of "\".
        {"C:\\NC\\\x95\x5C.NC", "\x95\x5C", "\x95\x5C.NC"},
        {"C:\\\x95\x5C\\\x95\x5C", "\x95\x5C", "\x95\x5C"},
        {"D:\\\xB1\xB2.NC", "\xB1\xB2", "\xB1\xB2.NC"}, // half-width katakana
        // UTF-8 names are split at their bytes as they are.
        {"/nc/データ/表.nc", "表", "表.nc"},
    };
    for (const NameCase& c : cases) {
        char out[256];
        // The filler makes a missing terminator visible, also for an empty path, where the result
        // must still be written as an empty string.
        std::memset(out, 'x', sizeof out);
        FileNameOfPath(c.path, 0, out);
        EXPECT_STREQ(out, c.name) << c.path;
        FileNameOfPath(c.path, 1, out);
        EXPECT_STREQ(out, c.fullName) << c.path;
    }
}

// The directory keeps its closing separator or drive colon, so directory and full name joined give
// the path again: "C:" and "PART1.NC". DirectoryPart of the file dialogs drops the separator
// instead.
TEST(FileHelpers, DirectoryOfPath) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\NC\\PART1.NC", "C:\\NC\\"},
        {"PART1.NC", ""},
        {"C:PART1.NC", "C:"},
        {"D:/work/a.zoz", "D:/work/"}, // the slash stays as written
        {"/home/nc/a.zoz", "/home/nc/"},
        {"..\\.INI", "..\\"},
        {"", ""},
        {"C:\\NC\\\x95\x5C.NC", "C:\\NC\\"},
        {"C:\\\x95\x5C\\a.NC", "C:\\\x95\x5C\\"},
        {"\x95\x5C", ""}, // a lone double-byte name holds no separator
    };
    for (const auto& [path, directory] : cases) {
        char out[256];
        DirectoryOfPath(path, out);
        EXPECT_STREQ(out, directory) << path;
    }
}

// The callers' buffers hold 256 bytes, which leaves 255 for text. Both halves of this path are
// longer than that.
TEST(FileHelpers, PathPartsFitA256ByteBuffer) {
    // Parts longer than 255 bytes are cut, never split inside a character.
    std::string longFolder(300, 'd');
    std::string longName;
    for (int i = 0; i < 200; ++i)
        longName += "\xC3\xA9"; // é, two bytes
    const std::string path = "C:/" + longFolder + "/" + longName + ".NC";
    // Four bytes more than the functions may use; the one at index 256 shows a write past the end.
    char guarded[260];
    std::memset(guarded, '#', sizeof guarded);
    DirectoryOfPath(path.c_str(), guarded);
    // The whole directory would be 3 + 300 + 1 = 304 bytes. It is plain ASCII, so the cut can fall
    // exactly at 255.
    EXPECT_EQ(std::strlen(guarded), 255u);
    EXPECT_EQ(guarded[256], '#');
    std::memset(guarded, '#', sizeof guarded);
    FileNameOfPath(path.c_str(), 0, guarded);
    // The stem has 400 bytes in two-byte characters. 255 would halve one of them, so the cut falls
    // back to 127 whole characters, 254 bytes.
    EXPECT_EQ(std::strlen(guarded), 254u);
    EXPECT_TRUE(IsValidUtf8(guarded));
    std::memset(guarded, '#', sizeof guarded);
    FileNameOfPath(path.c_str(), 1, guarded);
    // 126 whole characters and ".NC" make 252 + 3 = 255, an odd length that two-byte characters
    // alone cannot give.
    EXPECT_EQ(std::strlen(guarded), 255u);
    EXPECT_EQ(guarded[256], '#');
}

// A format is accepted when it holds exactly one floating-point conversion, and "%%" does not
// count as one. Otherwise the text is empty and the result is 0.
TEST(FileHelpers, FormatDouble) {
    struct FormatCase {
        size_t capacity;
        const char* format;
        double value;
        std::string text;
    };
    // The double nearest to 1e30, written out in full. Capacity 25 keeps its first 24 digits.
    const std::string big = "1000000000000000019884624838656.000000";
    const FormatCase cases[] = {
        {256, "=%6.2f", 3.14159, "=  3.14"},
        {256, "\t\t%9.3f", -1.5, "\t\t   -1.500"},
        {256, "\tPitch:%5.3f\t", 0.25, "\tPitch:0.250\t"},
        {256, "%f (Cubic m)", 2.0, "2.000000 (Cubic m)"},
        {256, "100%% %5.1f", 2.5, "100%   2.5"},
        {25, "%f", 1e30, big.substr(0, 24)}, // cut: 24 characters and the NUL
        {1, "%f", 5.0, ""},
        {256, "%s", 1.0, ""},    // not a number conversion
        {256, "%f %f", 1.0, ""}, // two conversions
        {256, "%d", 1.0, ""},    //
        {256, "%*f", 1.0, ""},   // a width argument
        {256, "plain", 1.0, ""}, // no conversion
    };
    for (const FormatCase& c : cases) {
        char buffer[256];
        std::memset(buffer, '#', sizeof buffer);
        const int written = FormatDouble(buffer, c.capacity, c.format, c.value);
        EXPECT_EQ(std::string(buffer), c.text) << c.format;
        // The result is the length really written, after the cut; snprintf would return the uncut
        // length.
        EXPECT_EQ(written, static_cast<int>(c.text.size())) << c.format;
        // The byte just behind the stated capacity must keep its filler. At capacity 256 that
        // index would lie outside the array.
        if (c.capacity < sizeof buffer) {
            EXPECT_EQ(buffer[c.capacity], '#') << c.format;
        }
    }
    char untouched = '#';
    // With capacity 0 there is no room even for the terminator, so the byte must stay as it is.
    EXPECT_EQ(FormatDouble(&untouched, 0, "%f", 1.0), 0);
    EXPECT_EQ(untouched, '#');
}

TEST(FileHelpers, FormatDoubleWritesAPointInAnyLocale) {
    const char* locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"};
    // Copied into a string, because later setlocale calls may overwrite the text the returned
    // pointer refers to.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    const char* chosen = nullptr;
    for (const char* name : locales) {
        // A successful call also switches the locale, so the loop stops with the comma locale in
        // force. A failed call changes nothing, which leaves nothing to restore when the test is
        // skipped.
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            chosen = name;
            break;
        }
    }
    if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma installed";
    char buffer[32];
    FormatDouble(buffer, sizeof buffer, "%5.2f", 1.5);
    // Put back before the check, so that the rest of the program runs with its former number
    // format.
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_STREQ(buffer, " 1.50");
}

// The endings are split at semicolons and one match is enough. A comma is no separator, so
// ".stl,b" is a single ending.
TEST(FileHelpers, EndsWithExtension) {
    struct EndingCase {
        const char* endings;
        const char* name;
        int result;
    };
    const EndingCase cases[] = {
        {".ABC;.XYZ", "PART.xyz", 1}, // without regard to case
        {".ABC;.XYZ", "PART.XY", 0},
        {".ABC;.XYZ", "PART.abc", 1},
        {".ABC", "PARTABC", 0}, // a plain suffix test
        {"ABC", "PARTABC", 1},
        {"ABC", "PART.abc", 1},
        {".LONGNAME", "A.B", 0}, // longer than the name
        {".ABC;", "ANY", 1},     // an empty item matches every name
        {"", "ANY", 1},
        {".A;;.B", "X.C", 1},
        {".stl,b", "PART.STL,B", 1},
    };
    for (const EndingCase& c : cases)
        EXPECT_EQ(EndsWithExtension(c.name, c.endings), c.result) << c.endings << " " << c.name;
    // A null list matches nothing, although an empty one matches every name.
    EXPECT_EQ(EndsWithExtension("PART.ABC", nullptr), 0);
    EXPECT_EQ(EndsWithExtension(nullptr, ".ABC"), 0);
}

// A temporary folder per test, removed with its contents afterwards, so the tests cannot meet each
// other's files.
class OpenStreamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array, because mkdtemp puts the folder's real name in place of the six X's.
        char pattern[] = "/tmp/velmor_open_stream_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string dir_;
};

TEST_F(OpenStreamTest, MissingFolderFailsAsPathNotFound) {
    // Cleared first, so that ENOENT can only come from the open below.
    errno = 0;
    EXPECT_EQ(OpenStream((dir_ + "/missing/a.txt").c_str(), "w"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(OpenStream(nullptr, "w"), nullptr);
}

TEST_F(OpenStreamTest, CanOpenForReadingOnlyAnExistingFile) {
    const std::string path = dir_ + "/a.nc";
    // The unnamed stream closes at the end of the statement, so the file is complete before it is
    // tested.
    std::ofstream(path) << "G0X0\n";
    EXPECT_EQ(CanOpenForReading(path.c_str()), 1);
    EXPECT_EQ(CanOpenForReading((dir_ + "/missing.nc").c_str()), 0);
    EXPECT_EQ(CanOpenForReading(nullptr), 0);
}

TEST_F(OpenStreamTest, WrittenLinesEndWithLf) {
    const std::string path = dir_ + "/a.txt";
    FILE* file = OpenStream(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("A\nB\n", file);
    std::fclose(file);
    // Append mode on the closed file: the third line must follow the first two instead of
    // replacing them.
    file = OpenStream(path.c_str(), "a");
    ASSERT_NE(file, nullptr);
    std::fputs("C\n", file);
    std::fclose(file);
    // Read in binary, so that the bytes are compared exactly as they lie in the file.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "A\nB\nC\n");
}

} // namespace
