// The INI profile reader and writer: lookup rules, integers, in-place
// rewrites that keep every other byte, line ends, and refused writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/ini_profile.h"
#include "tests/platform/unprivileged_child.h"

namespace {

// Binary mode brings "\r\n" and bytes above 0x7F back unchanged. A file that cannot be opened
// gives an empty string, not a failure.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Truncation makes each case start from its own content alone. The stream closes on return, so the
// bytes are in the file before the code under test opens it.
void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// Replaces every "\n" by the given line end.
std::string WithEnds(std::string text, const std::string& end) {
    // With "\r\n" as the end, "a\nb" becomes "a\r\nb"; text for "\n" is already right.
    if (end == "\n") return text;
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += end;
        else
            out += c;
    }
    return out;
}

// Each test works in a fresh folder of its own. SetUp only composes path_ and creates no file
// there, so a test that writes first also tests creation.
class IniProfileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/velmor_ini_profile_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/test.ini";
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string dir_, path_;
};

// Table appears twice, the second time in lower case with blanks inside the brackets. TOOL_TABLE
// stands in both blocks and Later only in the second, which separates "first occurrence wins" from
// "only the first block is searched". The second byte of Bytes is a backslash, which has to come
// back as a plain byte.
const char* const kLookupFile = "orphan=before any section\n"
                                "; a comment line\n"
                                "[Table]\n"
                                "TOOL_TABLE = atc.ttl\n"
                                "Empty=\n"
                                "Quoted = \"  spaced value  \"\n"
                                "Single='x'\n"
                                "Mismatch=\"abc'\n"
                                "NoEquals\n"
                                "key with spaces = v1\n"
                                "Bytes=\x95\x5C\n"
                                "[ table ]\n"
                                "TOOL_TABLE=second.ttl\n"
                                "Later=from the second block\n"
                                "[Other]\n"
                                "TOOL_TABLE=other.ttl\n"
                                "inline = value ; not a comment\n"
                                "\t Tabbed\t=\t tabbed value \t\n";

// Every lookup passes "<default>" as its default, so an expected "" means the key was found with
// an empty value, and "<default>" means it was not found.
struct LookupCase {
    const char* section;
    const char* key;
    const char* expected;
};

TEST_F(IniProfileTest, LookupRulesOnLfAndCrLfFiles) {
    const LookupCase cases[] = {
        {"Table", "TOOL_TABLE", "atc.ttl"}, // first occurrence wins
        {"TABLE", "tool_table", "atc.ttl"}, // sections and keys without case
        {"Table", "Empty", ""},             // empty value is not the default
        {"Table", "Missing", "<default>"},
        {"Missing", "TOOL_TABLE", "<default>"},
        {"Table", "Quoted", "  spaced value  "}, // outer quotes removed, inner blanks kept
        {"Table", "Single", "x"},
        {"Table", "Mismatch", "\"abc'"}, // quotes of two kinds stay
        {"Table", "NoEquals", "<default>"},
        {"Table", "key with spaces", "v1"},
        {"Table", "Bytes", "\x95\x5C"}, // bytes as in the file
        {"Table", "Later", "from the second block"},
        {"Other", "TOOL_TABLE", "other.ttl"},
        {"Other", "inline", "value ; not a comment"},
        {"Other", "Tabbed", "tabbed value"},
        {"", "orphan", "<default>"},
    };
    // On the CR LF copy a reader that cut lines at "\n" alone would return "atc.ttl\r", so the
    // same expectations also prove that the "\r" is dropped.
    for (const char* end : {"\n", "\r\n"}) {
        WriteFile(path_, WithEnds(kLookupFile, end));
        for (const LookupCase& c : cases)
            EXPECT_EQ(ReadProfileText(c.section, c.key, "<default>", path_.c_str()), c.expected)
                << "[" << c.section << "] " << c.key << " with line end size " << strlen(end);
    }
}

TEST_F(IniProfileTest, MissingFileGivesDefaults) {
    EXPECT_EQ(ReadProfileText("A", "b", "dflt", (dir_ + "/none.ini").c_str()), "dflt");
    EXPECT_EQ(ReadProfileInt("A", "b", -7, (dir_ + "/none.ini").c_str()), -7);
}

TEST_F(IniProfileTest, IntegersReadLikeTheProfileFunctions) {
    struct Case {
        const char* value;
        int expected;
    };
    // Digits are read up to the first other character: "12abc" gives 12, and "0x10" gives 0
    // because the x ends it. A value without digits gives 0, not the default. Values beyond int
    // are held at its limits, and outer quotes are gone before the number is read.
    const Case cases[] = {
        {"12", 12},
        {"-5", -5},
        {"+7", 7},
        {"12abc", 12},
        {"abc", 0},
        {"0x10", 0},
        {"-", 0},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"  42  ", 42},
        {"\"17\"", 17},
    };
    // The default 99 is no case's expected value, so a wrong fall back to it cannot pass unseen.
    for (const Case& c : cases) {
        WriteFile(path_, std::string("[S]\nk=") + c.value + "\n");
        EXPECT_EQ(ReadProfileInt("S", "k", 99, path_.c_str()), c.expected) << c.value;
    }
    WriteFile(path_, "[S]\nk=\n");
    EXPECT_EQ(ReadProfileInt("S", "k", 99, path_.c_str()), 99); // empty value: the default
    EXPECT_EQ(ReadProfileInt("S", "missing", -1, path_.c_str()), -1);
}

// Both before and after go through WithEnds, so one case serves files of either line end.
struct WriteCase {
    const char* name;
    const char* before; // "\n" stands for the file's line end
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

TEST_F(IniProfileTest, WritesChangeOnlyTheirLineAndKeepTheLineEnd) {
    // A found key keeps its indent and spelling, but the blanks around "=" go: "  Key = old value"
    // becomes "  Key=new". A new key goes after the last filled line of its section, ahead of the
    // blank line that separates the next one. A key that stands only in a repeated block is
    // changed there, not added to the first block. A new section is set off by a blank line.
    const WriteCase cases[] = {
        {"replace in place", "; head\n[A]\nk=1\n; note\n[B]\nk=2\n", "a", "K", "9",
         "; head\n[A]\nk=9\n; note\n[B]\nk=2\n"},
        {"indent and spelling kept", "[A]\n  Key = old value\n", "A", "KEY", "new",
         "[A]\n  Key=new\n"},
        {"missing key at the end of its section", "[A]\nx=1\n\n[B]\ny=2\n", "A", "z", "3",
         "[A]\nx=1\nz=3\n\n[B]\ny=2\n"},
        {"missing key in an empty section", "[A]\n[B]\ny=2\n", "A", "z", "3",
         "[A]\nz=3\n[B]\ny=2\n"},
        {"missing section at the end", "[A]\nx=1\n", "C", "k", "v", "[A]\nx=1\n\n[C]\nk=v\n"},
        {"last line without a line end", "[A]\nx=1", "A", "y", "2", "[A]\nx=1\ny=2\n"},
        {"key found in a repeated section", "[A]\nx=1\n[B]\n[a]\ny=2\n", "A", "y", "5",
         "[A]\nx=1\n[B]\n[a]\ny=5\n"},
        {"bytes of other lines kept", "[A]\nname=\x95\x5C\nx=1\n", "A", "x", "2",
         "[A]\nname=\x95\x5C\nx=2\n"},
    };
    for (const char* end : {"\n", "\r\n"}) {
        for (const WriteCase& c : cases) {
            WriteFile(path_, WithEnds(c.before, end));
            ASSERT_EQ(WriteProfileText(c.section, c.key, c.value, path_.c_str()), 1) << c.name;
            // The whole file is compared, so a change to any other line fails the case too.
            EXPECT_EQ(ReadFile(path_), WithEnds(c.after, end))
                << c.name << ", end size " << strlen(end);
            // Reading the value back shows that the writer and the reader agree on where the key
            // stands.
            EXPECT_EQ(ReadProfileText(c.section, c.key, "<none>", path_.c_str()), c.value)
                << c.name;
        }
    }
}

TEST_F(IniProfileTest, MixedLineEndsAreKeptLineByLine) {
    // The line of y keeps its own "\r\n" and the line of x its "\n". The added z gets "\r\n", as
    // the first and last lines have.
    WriteFile(path_, "[A]\r\nx=1\ny=2\r\n");
    ASSERT_EQ(WriteProfileText("A", "y", "3", path_.c_str()), 1);
    ASSERT_EQ(WriteProfileText("A", "z", "4", path_.c_str()), 1);
    EXPECT_EQ(ReadFile(path_), "[A]\r\nx=1\ny=3\r\nz=4\r\n");
}

TEST_F(IniProfileTest, NewFileIsCreatedWithLf) {
    // The first write makes the file, the section and the key; the second joins the existing
    // section; the third adds a section. The blank line comes only between sections, not at the
    // top of the new file.
    ASSERT_EQ(WriteProfileText("Save", "X", "10", path_.c_str()), 1);
    ASSERT_EQ(WriteProfileText("Save", "Y", "20", path_.c_str()), 1);
    ASSERT_EQ(WriteProfileText("Define", "K", "v", path_.c_str()), 1);
    EXPECT_EQ(ReadFile(path_), "[Save]\nX=10\nY=20\n\n[Define]\nK=v\n");
    EXPECT_EQ(ReadProfileInt("save", "y", 0, path_.c_str()), 20);
}

TEST_F(IniProfileTest, WritesThatWouldBreakTheFileAreRefused) {
    const std::string before = "[A]\nx=1\n";
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Each of these would change the structure or read back as something else. A line break in the
    // value would add lines of its own, "x=y" would read as key x with the value "y=1", "A]" would
    // end the header early, and ";x" or "[x" would turn the line into a comment or a header.
    const Case cases[] = {
        {"A", "x", "1\n[B]\nevil=1"},
        {"A", "x", "1\r"},
        {"A", "x=y", "1"},
        {"A", "", "1"},
        {"A]", "x", "1"},
        {"", "x", "1"},
        {"A", "a\nb", "1"},
        {"A", ";x", "1"},
        {"A", "[x", "1"},
    };
    for (const Case& c : cases) {
        WriteFile(path_, before);
        EXPECT_EQ(WriteProfileText(c.section, c.key, c.value, path_.c_str()), 0) << c.key;
        EXPECT_EQ(ReadFile(path_), before);
    }
}

TEST_F(IniProfileTest, FailedWritesLeaveNothingBehind) {
    // The writer does not create missing folders; it reports 0.
    EXPECT_EQ(WriteProfileText("A", "x", "1", (dir_ + "/no/such/folder/x.ini").c_str()), 0);
    WriteFile(path_, "[A]\nx=1\n");
    // The folder stays writable, so replacing the file by a rename would still be possible. The
    // expected refusal shows that the file's own permission counts.
    chmod(path_.c_str(), 0444);
    if (geteuid() != 0) { // root may write a read-only file
        EXPECT_EQ(WriteProfileText("A", "x", "2", path_.c_str()), 0);
        EXPECT_EQ(ReadFile(path_), "[A]\nx=1\n");
    }
    // No temporary file is left in the folder.
    const std::string listing = dir_ + "/listing.txt";
    // The shell creates listing.txt before ls runs, so the listing names itself. The -A option
    // also shows names that begin with a dot, as a temporary file's might.
    const std::string cmd = "ls -A '" + dir_ + "' > '" + listing + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(ReadFile(listing), "listing.txt\ntest.ini\n");
}

TEST_F(IniProfileTest, WritableFileInAFolderThatTakesNoNewFile) {
    WriteFile(path_, "[A]\nx=1\n");
    // Folder permissions do not hold back root, so the check would prove nothing with root's
    // rights. Mode 0555 forbids new entries in the folder but leaves the file itself writable, so
    // a writer that needs a temporary file beside it cannot succeed.
    EXPECT_TRUE(unprivileged::RunUnprivileged(dir_, [&](unprivileged::ChildChecks& c) {
        c.Check(chmod(dir_.c_str(), 0555) == 0, "the folder is made read-only");
        c.Check(WriteProfileText("A", "x", "2", path_.c_str()) == 1,
                "the file is written in place");
        // Removing a file needs write permission on its folder, so without this TearDown could not
        // delete it.
        c.Check(chmod(dir_.c_str(), 0755) == 0, "the folder is made writable again");
    }));
    EXPECT_EQ(ReadFile(path_), "[A]\nx=2\n");
}

TEST_F(IniProfileTest, RewriteKeepsPermissionsAndSymbolicLinks) {
    WriteFile(path_, "[A]\nx=1\n");
    chmod(path_.c_str(), 0600);
    const std::string link = dir_ + "/link.ini";
    ASSERT_EQ(symlink(path_.c_str(), link.c_str()), 0);
    // The write goes through the link. A rename onto the link's own path would replace the link by
    // a plain file and leave x=1 in the target.
    ASSERT_EQ(WriteProfileText("A", "x", "2", link.c_str()), 1);
    struct stat info {};
    // lstat describes the link itself, where stat would follow it to the file.
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(stat(path_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFile(path_), "[A]\nx=2\n");
}

} // namespace
