// Replacing a file through a new sibling and a rename: the old file stays
// whole until the commit, keeps its mode and links, and no new file is left
// behind by a failure.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_replace.h"
#include "tests/platform/unprivileged_child.h"

namespace {

namespace fs = std::filesystem;

class FileReplaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/velmor_file_replace_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Names in the folder besides the expected ones.
    int CountEntries() const {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            (void)entry;
            ++n;
        }
        return n;
    }
    std::string dir_;
};

TEST_F(FileReplaceTest, OldFileStaysUntilCommitAndKeepsItsMode) {
    const std::string target = Path("work.zoz");
    Write(target, "old contents");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);

    FileReplacement r;
    ASSERT_EQ(BeginFileReplacement(target.c_str(), r), 1);
    EXPECT_NE(r.tempPath, target);
    EXPECT_EQ(fs::path(r.tempPath).parent_path(), fs::path(dir_));
    ASSERT_EQ(std::fputs("new", r.stream) >= 0, true);
    std::fflush(r.stream);
    EXPECT_EQ(Read(target), "old contents");
    ASSERT_EQ(CommitFileReplacement(r), 1);

    EXPECT_EQ(Read(target), "new");
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(CountEntries(), 1);
}

TEST_F(FileReplaceTest, AbandonLeavesTheOldFileAndNoNewOne) {
    const std::string target = Path("work.dmfz");
    Write(target, "old");
    FileReplacement r;
    ASSERT_EQ(BeginFileReplacement(target.c_str(), r), 1);
    std::fputs("half written", r.stream);
    errno = ENOSPC;
    AbandonFileReplacement(r);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(Read(target), "old");
    EXPECT_EQ(CountEntries(), 1);
}

TEST_F(FileReplaceTest, TwoReplacementsOfOneFileUseDifferentNames) {
    const std::string target = Path("same.zoz");
    FileReplacement a, b;
    ASSERT_EQ(BeginFileReplacement(target.c_str(), a), 1);
    ASSERT_EQ(BeginFileReplacement(target.c_str(), b), 1);
    EXPECT_NE(a.tempPath, b.tempPath);
    std::fputs("a", a.stream);
    std::fputs("b", b.stream);
    ASSERT_EQ(CommitFileReplacement(a), 1);
    ASSERT_EQ(CommitFileReplacement(b), 1);
    EXPECT_EQ(Read(target), "b");
    EXPECT_EQ(CountEntries(), 1);
}

TEST_F(FileReplaceTest, ALinkKeepsPointingAtTheReplacedFile) {
    const std::string real = Path("real.zoz");
    const std::string link = Path("link.zoz");
    Write(real, "old");
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    ASSERT_EQ(ReplaceFileContents(link.c_str(), "new", 3), 1);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(real), "new");
}

TEST_F(FileReplaceTest, TargetsThatCannotBeWritten) {
    fs::create_directory(Path("folder"));
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"a folder", Path("folder")},
        {"a missing folder", Path("missing/work.zoz")},
        {"an empty name", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReplaceFileContents(c.path.c_str(), "x", 1), 0);
        EXPECT_NE(errno, 0);
    }
    EXPECT_TRUE(fs::is_directory(Path("folder")));
    EXPECT_EQ(CountEntries(), 1);
}

TEST_F(FileReplaceTest, ReadOnlyFolderKeepsTheOldFile) {
    const std::string target = Path("work.zoz");
    Write(target, "old");
    EXPECT_TRUE(unprivileged::RunUnprivileged(dir_, [&](unprivileged::ChildChecks& c) {
        fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
        c.Check(ReplaceFileContents(target.c_str(), "new", 3) == 0, "the replace was refused");
        c.Check(Read(target) == "old", "the old file is kept");
    }));
    EXPECT_EQ(Read(target), "old");
}

} // namespace
