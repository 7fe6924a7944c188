// Replacing a file through a new sibling and a rename: the old file stays
// whole until the commit, keeps its mode and links, and no new file is left
// behind by a failure, nor by a writer killed before its commit.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/file_replace.h"
#include "tests/platform/unprivileged_child.h"

namespace {

namespace fs = std::filesystem;

class FileReplaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp overwrites the six X characters
        // in place.
        char pattern[] = "/tmp/velmor_file_replace_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // A test may have taken the write permission from the folder, and without it the entries
        // could not be removed.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    static void Write(const std::string& path, const std::string& bytes) {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file when the function returns.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Names in the folder besides the expected ones.
    int CountEntries() const {
        // The target counts as well, so a folder holding just the replaced file gives 1, and a
        // leftover new file would make it 2.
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
    // Both ways: an unnamed new file where the file system has them, and a named sibling.
    for (const int namedOnly : {0, 1}) {
        SCOPED_TRACE(namedOnly);
        gFileReplaceNamedOnly = namedOnly;
        const std::string target = Path("work.zoz");
        Write(target, "old contents");
        // A mode that a new file would hardly get by itself: a umask of 022 gives 0644. Finding
        // 0640 after the commit shows that it was carried over.
        ASSERT_EQ(chmod(target.c_str(), 0640), 0);

        FileReplacement r;
        ASSERT_EQ(BeginFileReplacement(target.c_str(), r), 1);
        if (r.anonymous) {
            EXPECT_TRUE(r.tempPath.empty());
            EXPECT_EQ(CountEntries(), 1);
        } else {
            EXPECT_NE(r.tempPath, target);
            // The sibling must be in the target's folder, since a rename cannot cross file
            // systems.
            EXPECT_EQ(fs::path(r.tempPath).parent_path(), fs::path(dir_));
        }
        if (namedOnly) {
            EXPECT_EQ(r.anonymous, 0);
        }
        ASSERT_EQ(std::fputs("new", r.stream) >= 0, true);
        // Pushes the bytes out of the stream buffer, so the next check sees the target at a moment
        // when the new contents are really written elsewhere.
        std::fflush(r.stream);
        EXPECT_EQ(Read(target), "old contents");
        ASSERT_EQ(CommitFileReplacement(r), 1);

        EXPECT_EQ(Read(target), "new");
        struct stat st;
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        // The mask drops the file type bits, which st_mode holds besides the permissions.
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(CountEntries(), 1);
    }
    // The switch is global, so left at 1 it would force named siblings on the tests that follow.
    gFileReplaceNamedOnly = 0;
}

TEST_F(FileReplaceTest, AWriterKilledBeforeItsCommitLeavesNothingBehind) {
    // Only an unnamed file vanishes with its process; a named sibling would outlive the kill. This
    // trial finds out which kind the folder gets and is given up before the folder is used.
    FileReplacement probe;
    ASSERT_EQ(BeginFileReplacement(Path("probe").c_str(), probe), 1);
    const bool anonymous = probe.anonymous != 0;
    AbandonFileReplacement(probe);
    if (!anonymous) GTEST_SKIP() << "the file system of " << dir_ << " has no O_TMPFILE";

    const std::string target = Path("work.zoz");
    Write(target, "old");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        FileReplacement r;
        if (BeginFileReplacement(target.c_str(), r) != 1) _exit(1);
        std::fputs("half written", r.stream);
        std::fflush(r.stream);
        // SIGKILL cannot be caught, so no destructor or exit handler gets to clean up. If raise
        // failed, the child would leave through _exit and never return into the test runner.
        raise(SIGKILL);
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Tells the kill from an ordinary exit with 1 or 2, which would mean that the child never got
    // to the intended point.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Read(target), "old");
    EXPECT_EQ(CountEntries(), 1);
}

TEST_F(FileReplaceTest, AbandonLeavesTheOldFileAndNoNewOne) {
    const std::string target = Path("work.dmfz");
    Write(target, "old");
    FileReplacement r;
    ASSERT_EQ(BeginFileReplacement(target.c_str(), r), 1);
    std::fputs("half written", r.stream);
    // Stands for the failed write that makes a caller give up. Abandoning makes system calls of
    // its own, yet must leave this error for the caller to report.
    errno = ENOSPC;
    AbandonFileReplacement(r);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(Read(target), "old");
    EXPECT_EQ(CountEntries(), 1);
}

TEST_F(FileReplaceTest, TwoReplacementsOfOneFileUseDifferentNames) {
    for (const int namedOnly : {0, 1}) {
        SCOPED_TRACE(namedOnly);
        gFileReplaceNamedOnly = namedOnly;
        const std::string target = Path("same.zoz");
        // Both are open at the same time, as with two writers saving one file. In the first round
        // the target does not exist yet, which must work too.
        FileReplacement a, b;
        ASSERT_EQ(BeginFileReplacement(target.c_str(), a), 1);
        ASSERT_EQ(BeginFileReplacement(target.c_str(), b), 1);
        if (!a.anonymous) {
            EXPECT_NE(a.tempPath, b.tempPath);
        }
        std::fputs("a", a.stream);
        std::fputs("b", b.stream);
        ASSERT_EQ(CommitFileReplacement(a), 1);
        ASSERT_EQ(CommitFileReplacement(b), 1);
        // Each commit replaces the whole file, so the later one wins.
        EXPECT_EQ(Read(target), "b");
        EXPECT_EQ(CountEntries(), 1);
    }
    gFileReplaceNamedOnly = 0;
}

TEST_F(FileReplaceTest, ALinkKeepsPointingAtTheReplacedFile) {
    const std::string real = Path("real.zoz");
    const std::string link = Path("link.zoz");
    Write(real, "old");
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    ASSERT_EQ(ReplaceFileContents(link.c_str(), "new", 3), 1);
    // A rename onto the link's own name would turn it into a regular file and leave the real one
    // old, so the link has to be followed first.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(real), "new");
}

TEST_F(FileReplaceTest, TargetsThatCannotBeWritten) {
    fs::create_directory(Path("folder"));
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string path;
        int error;
    } cases[] = {
        {"a folder", Path("folder"), EISDIR},
        {"a missing folder", Path("missing/work.zoz"), ENOENT},
        {"an empty name", "", ENOENT},
        {"a FIFO", Path("fifo"), EINVAL}, // renaming over it would remove it
    };
    for (const int namedOnly : {0, 1}) {
        gFileReplaceNamedOnly = namedOnly;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(ReplaceFileContents(c.path.c_str(), "x", 1), 0);
            // The reason must be the same with and without unnamed files, so callers can report it
            // without knowing which way was used.
            EXPECT_EQ(errno, c.error);
        }
    }
    gFileReplaceNamedOnly = 0;
    EXPECT_TRUE(fs::is_directory(Path("folder")));
    EXPECT_EQ(fs::status(Path("fifo")).type(), fs::file_type::fifo);
    // Just the folder and the FIFO: the refused attempts left no new file in either mode.
    EXPECT_EQ(CountEntries(), 2);
}

TEST_F(FileReplaceTest, ReadOnlyFolderKeepsTheOldFile) {
    const std::string target = Path("work.zoz");
    Write(target, "old");
    // Root is not bound by permission bits, so the refusal can only be seen without its
    // privileges.
    EXPECT_TRUE(unprivileged::RunUnprivileged(dir_, [&](unprivileged::ChildChecks& c) {
        // Without write permission on the folder no name can be created or renamed in it, even
        // though the file itself is writable.
        fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
        c.Check(ReplaceFileContents(target.c_str(), "new", 3) == 0, "the replace was refused");
        c.Check(Read(target) == "old", "the old file is kept");
    }));
    EXPECT_EQ(Read(target), "old");
}

} // namespace
