// Joining folders with names, and the search order of a data file: the
// setting folder, the current directory, then the program's folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "settings/ini_settings.h"
#include "settings/paths.h"

namespace {

// Checks JoinPath with a table of folder and name pairs, and ResolveDataFile with real files in a
// temporary folder. The fixture makes that folder the current directory, creates "folder" and
// "program" in it and sets programFolder to the second, so each place of the search can be filled
// or left empty. The current directory and gSettingFilePaths belong to the whole process, so
// TearDown puts the first back and resets the second.
TEST(Paths, JoinPath) {
    struct JoinCase {
        const char* folder;
        const char* name;
        const char* joined;
    };
    const JoinCase cases[] = {
        {"", "a.tdf", "a.tdf"},                     // the name alone
        {"tools", "a.tdf", "tools/a.tdf"},          //
        {"tools/", "a.tdf", "tools/a.tdf"},         // no second separator
        {"/", "a.tdf", "/a.tdf"},                   //
        {"C:\\data\\", "a.tdf", "C:\\data\\a.tdf"}, // a Windows folder as written
        {"C:\\data", "a.tdf", "C:\\data/a.tdf"},    //
        {"tools", "", "tools/"},                    //
    };
    for (const JoinCase& c : cases)
        EXPECT_EQ(JoinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

class ResolveDataFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/velmor_paths_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(pattern);
        // The results are compared as text, so with /tmp behind a symbolic link the pattern itself
        // would not match the path that the process reports.
        dir_ = std::filesystem::current_path().string(); // as getcwd spells it
        ASSERT_EQ(::mkdir("folder", 0755), 0);
        ASSERT_EQ(::mkdir("program", 0755), 0);
        gSettingFilePaths = SettingFilePaths{};
        gSettingFilePaths.programFolder = dir_ + "/program/";
    }
    void TearDown() override {
        // The folder is left before it is removed; otherwise the process would stand in a deleted
        // directory and later relative paths would fail.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
        gSettingFilePaths = SettingFilePaths{};
    }
    static void Touch(const std::string& path) { std::ofstream(path) << "x\n"; }

    std::filesystem::path previous_;
    std::string dir_;
};

TEST_F(ResolveDataFileTest, NameWithSeparatorIsTakenAgainstTheCurrentDirectory) {
    // A lookup that dropped the "sub" part of the name would find this file and return
    // folder/a.tdf.
    Touch("folder/a.tdf");
    EXPECT_EQ(ResolveDataFile("folder", "sub/a.tdf"), dir_ + "/sub/a.tdf"); // need not exist
    EXPECT_EQ(ResolveDataFile("folder", "sub\\a.tdf"), dir_ + "/sub\\a.tdf");
    EXPECT_EQ(ResolveDataFile("folder", "/etc/a.tdf"), "/etc/a.tdf");
}

TEST_F(ResolveDataFileTest, SearchOrder) {
    struct OrderCase {
        const char* why;
        bool inFolder, inCurrent;
        std::string folder;
        std::string expected; // relative to the test folder unless absolute
    };
    const OrderCase cases[] = {
        {"setting folder first", true, true, "folder", "folder/a.tdf"},
        {"then the current directory", false, true, "folder", "/a.tdf"},
        {"then the program folder", false, false, "folder", "/program/a.tdf"},
        {"empty folder: the name as it is", true, true, "", "a.tdf"},
        {"a Windows folder is not found", false, true, "C:\\data\\", "/a.tdf"},
        {"a Windows folder, nothing else", false, false, "C:\\data\\", "/program/a.tdf"},
    };
    for (const OrderCase& c : cases) {
        // Both files go first, so that a case does not find those of the case before. Removing a
        // file that is not there is no error.
        std::filesystem::remove("folder/a.tdf");
        std::filesystem::remove("a.tdf");
        if (c.inFolder) Touch("folder/a.tdf");
        if (c.inCurrent) Touch("a.tdf");
        // A leading slash asks for the full path: "/a.tdf" becomes dir_ + "/a.tdf", while
        // "folder/a.tdf" and "a.tdf" are compared as they stand.
        const std::string expected = c.expected[0] == '/' ? dir_ + c.expected : c.expected;
        EXPECT_EQ(ResolveDataFile(c.folder, "a.tdf"), expected) << c.why;
    }
}

TEST_F(ResolveDataFileTest, AFolderOfThatNameDoesNotCount) {
    // A test for mere existence would accept this directory and stop the search in the setting
    // folder.
    ASSERT_EQ(::mkdir("folder/a.tdf", 0755), 0);
    Touch("a.tdf");
    EXPECT_EQ(ResolveDataFile("folder", "a.tdf"), dir_ + "/a.tdf");
}

} // namespace
