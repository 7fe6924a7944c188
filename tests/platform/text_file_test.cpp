// Line reading: CR LF and LF line ends, a last line without a line end, and
// bytes kept as they are; only regular files open for reading.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/text_encoding.h"
#include "platform/text_file.h"

namespace {

class TextFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/velmor_text_file_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Write(const std::string& bytes) {
        const std::string path = dir_ + "/lines.txt";
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string dir_;
};

TEST_F(TextFileTest, LinesWithoutTheirLineEnds) {
    using Lines = std::vector<std::string>;
    struct LineCase {
        std::string bytes;
        Lines lines;
    };
    const LineCase cases[] = {
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb\nc", {"a", "b", "c"}}, // mixed; a last line without LF counts
        {"", {}},
        {"\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\r\n", {"a\r"}}, // only the CR before the LF goes
        {"a\rb\n", {"a\rb"}}, // a lone CR is no line end
        {"a\r", {"a"}},       // a CR LF cut before its LF
        {std::string("x\0y\n", 4), {std::string("x\0y", 3)}},
        {"\x95\x5C\n", {"\x95\x5C"}}, // bytes as they are
        {std::string(5000, 'z') + "\n", {std::string(5000, 'z')}},
    };
    for (const LineCase& c : cases) {
        Lines lines{"stale"};
        EXPECT_EQ(ReadTextFileLines(Write(c.bytes), lines), 1);
        EXPECT_EQ(lines, c.lines) << c.bytes;
    }
}

TEST_F(TextFileTest, ReadTextLineEndsWithZeroAndAnEmptyLine) {
    FILE* file = std::fopen(Write("one\r\n").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::string line;
    EXPECT_EQ(ReadTextLine(file, line), 1);
    EXPECT_EQ(line, "one");
    EXPECT_EQ(ReadTextLine(file, line), 0);
    EXPECT_EQ(line, "");
    EXPECT_EQ(ReadTextLine(file, line), 0);
    std::fclose(file);
    EXPECT_EQ(ReadTextLine(nullptr, line), 0);
}

TEST_F(TextFileTest, FileThatDoesNotOpen) {
    std::vector<std::string> lines{"stale"};
    EXPECT_EQ(ReadTextFileLines(dir_ + "/missing.txt", lines), 0);
    EXPECT_TRUE(lines.empty());
    lines = {"stale"};
    EXPECT_EQ(ReadTextFileLines(dir_, lines), 0); // a folder
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(ReadTextFileLines("", lines), 0);
}

TEST_F(TextFileTest, OnlyRegularFilesOpenForReading) {
    // A FIFO without a writer would block the open; a device would never end.
    const std::string fifo = dir_ + "/program.nc";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        int error; // 0: opens
    };
    const Case cases[] = {
        {Write("G00 X1\n"), 0}, {fifo, EINVAL},           {"/dev/zero", EINVAL},
        {dir_, EISDIR},         {dir_ + "/none", ENOENT}, {"", ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        errno = 0;
        FILE* file = OpenRegularFileForReading(c.path.c_str());
        EXPECT_EQ(file != nullptr, c.error == 0);
        if (file) {
            // Reads block again once opened.
            EXPECT_EQ(::fcntl(fileno(file), F_GETFL) & O_NONBLOCK, 0);
            std::fclose(file);
        } else {
            EXPECT_EQ(errno, c.error);
        }
    }
    std::vector<std::string> lines{"stale"};
    EXPECT_EQ(ReadTextFileLines(fifo, lines), 0);
    EXPECT_TRUE(lines.empty());
}

TEST_F(TextFileTest, ShiftJisFixtureReadsAndDecodes) {
    std::vector<std::string> lines;
    ASSERT_EQ(ReadTextFileLines(std::string(VELMOR_TEST_DATA) + "/platform/cp932_lines.txt", lines),
              1);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(DecodeSettingText(lines[0]), "TOOL 表");
    EXPECT_EQ(DecodeSettingText(lines[1]), "ｱｲｳ");
    EXPECT_EQ(DecodeSettingText(lines[2]), "\u3000end");
}

} // namespace
