// The run log and the output opener: where the log goes, the folder that is
// made for it, appending, the stamp, the "Write protect" and missing-folder
// boxes, outputs put in place only when written whole, and failed writes of
// outputs and of the log itself shown and noted.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/message_box.h"
#include "settings/ini_settings.h"
#include "shell/run_log.h"
#include "workpiece/shell_services.h"

namespace {

// Month, day, hour, minute and second all have one digit, so a stamp that dropped its zero padding
// would show: the expected text is 2025/02/03 09:05:07.
int FixedTime(std::tm& out) {
    out = std::tm{};
    // A tm counts years from 1900, so this stores 125; months count from 0, so February is 1.
    out.tm_year = 2025 - 1900;
    out.tm_mon = 1; // February
    out.tm_mday = 3;
    out.tm_hour = 9;
    out.tm_min = 5;
    out.tm_sec = 7;
    return 1;
}

// Reads in binary so that bytes are compared exactly. A missing file gives an empty string,
// because the iterator over an unopened stream is already at its end;
// OutputFileModesAndMissingFolder relies on that.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives each test its own temporary folder and resets the global settings, services and log on
// both sides of the test, so no state passes from one test to the next.
class RunLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetShellServices();
        ResetRunLog();
        gIniSettings = IniSettings{};
        // mkdtemp overwrites the X's in place with the name it picked, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/velmor_run_log_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        previous_ = std::filesystem::current_path();
    }
    void TearDown() override {
        ResetRunLog();
        // Some tests move into the temporary folder. Go back before it is deleted, or the process
        // would be left in a directory that no longer exists and later path lookups would fail.
        std::filesystem::current_path(previous_);
        // Owner rights are added back first, since remove_all cannot list or empty a folder it may
        // not read, write and enter.
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add);
        std::filesystem::remove_all(dir_);
        gIniSettings = IniSettings{};
        ResetShellServices();
    }

    std::string dir_;
    std::filesystem::path previous_;
};

TEST_F(RunLogTest, EmptyFolderSettingPutsTheLogInTheCurrentDirectory) {
    // With an empty setting the log path is relative, so the test moves into its own folder to
    // keep the log out of the directory it was started from.
    std::filesystem::current_path(dir_);
    WriteRunLogEntry("a.nc", " - x\n");
    EXPECT_EQ(gRunLog.path, "velmor.log");
    // The entry leaves no open handle behind: the log is closed again once the line is written.
    EXPECT_EQ(gRunLog.file, nullptr);
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/velmor.log"));
}

TEST_F(RunLogTest, LogFolder) {
    struct FolderCase {
        const char* why;
        std::string folder; // under the test folder
        std::string log;    // expected log path, "" when none is written
    };
    const FolderCase cases[] = {
        {"existing folder", "/", "/velmor.log"},
        {"missing folder is made", "/logs", "/logs/velmor.log"},
        {"missing folder with a trailing separator", "/logs2/", "/logs2/velmor.log"},
        {"missing parent: silent failure", "/no/logs", ""},
    };
    for (const FolderCase& c : cases) {
        ClearMessageBoxes();
        gIniSettings.targetLogDir = dir_ + c.folder;
        WriteRunLogEntry("a.nc", " - x\n");
        // Only the last folder level is made. For "/no/logs" the parent "/no" is absent, and it
        // must still be absent afterwards.
        if (c.log.empty()) {
            EXPECT_FALSE(std::filesystem::exists(dir_ + "/no")) << c.why;
        } else {
            EXPECT_EQ(gRunLog.path, dir_ + c.log) << c.why;
            EXPECT_NE(ReadFile(dir_ + c.log).find(" - x\n"), std::string::npos) << c.why;
        }
        // Holds for the failing row too: a log folder that cannot be made raises no box.
        EXPECT_TRUE(gMessageBoxLog.shown.empty()) << c.why;
    }
}

TEST_F(RunLogTest, WindowsFolderWritesNoStrayFile) {
    std::filesystem::current_path(dir_);
    // On a POSIX system a backslash is an ordinary character in a file name, so a plain open of
    // this path could create a file with that whole text as its name in the current directory. The
    // empty-folder checks catch that.
    gIniSettings.targetLogDir = "C:\\logs\\";
    WriteRunLogEntry("a.nc", " - x\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
    EXPECT_TRUE(gMessageBoxLog.shown.empty());

    gRunState.englishMode = 1;
    EXPECT_EQ(OpenOutputFile(0, "C:\\out\\r.txt", "C:\\out\\", 1), nullptr);
    // A drive letter without a separator, and with no folder text, must be refused as well.
    EXPECT_EQ(OpenOutputFile(0, "C:r.txt", "", 1), nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
    ASSERT_EQ(gMessageBoxLog.shown.size(), 2u);
    EXPECT_EQ(gMessageBoxLog.shown[0].text, "The folder does not exist.");
    EXPECT_EQ(gMessageBoxLog.shown[0].caption, "C:\\out\\r.txt");
}

TEST_F(RunLogTest, EntriesAppendWithTheStamp) {
    SetLogTimeSource(FixedTime);
    gIniSettings.targetLogDir = dir_;
    // The temporary stream is destroyed at the end of this statement, so the old line is on disk
    // before the log is opened.
    std::ofstream(dir_ + "/velmor.log", std::ios::binary) << "earlier\n";
    WriteRunLogEntry("C:\\NC\\A.NC", " - The NC data does not exist.\n");
    WriteRunLogEntry("/work/b.zoz", " - The Work data does not exist.\n");
    // The stamp and name come from the log, while the " - " and the newline come from the caller's
    // text. The colon after the time is the full-width one, unlike those inside it.
    EXPECT_EQ(ReadFile(dir_ + "/velmor.log"),
              "earlier\n"
              "2025/02/03 09:05:07：C:\\NC\\A.NC - The NC data does not exist.\n"
              "2025/02/03 09:05:07：/work/b.zoz - The Work data does not exist.\n");
}

TEST_F(RunLogTest, ClosedLogTakesNothing) {
    WriteLogStamp("a.nc"); // never opened
    CloseRunLog();
    EXPECT_EQ(gRunLog.file, nullptr);
}

// A second open hands back the handle already held, so a single close is enough.
TEST_F(RunLogTest, OpenLogIsKeptWhenOpenedAgain) {
    gIniSettings.targetLogDir = dir_;
    FILE* first = OpenRunLog();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(OpenRunLog(), first);
    CloseRunLog();
}

TEST_F(RunLogTest, OutputFileModesAndMissingFolder) {
    struct OutputCase {
        const char* why;
        int append;
        std::string folder; // under the test folder
        std::string before; // content before, "" for no file
        std::string after;
    };
    const OutputCase cases[] = {
        {"write truncates", 0, "/out", "old\n", "new\n"},
        {"append keeps", 1, "/out", "old\n", "old\nnew\n"},
        {"missing folder is made (write)", 0, "/made", "", "new\n"},
        {"missing folder is made (append)", 1, "/made2", "", "new\n"},
    };
    // Only "/out" exists beforehand; the other folders have to be made by the opener from its
    // folder argument.
    std::filesystem::create_directory(dir_ + "/out");
    for (const OutputCase& c : cases) {
        const std::string path = dir_ + c.folder + "/report.txt";
        if (!c.before.empty()) std::ofstream(path, std::ios::binary) << c.before;
        FILE* file = OpenOutputFile(c.append, path.c_str(), (dir_ + c.folder).c_str(), 1);
        ASSERT_NE(file, nullptr) << c.why;
        std::fputs("new\n", file);
        // A file written anew shows up whole at its close, not before.
        if (!c.append) {
            // The flush pushes the bytes out of the stdio buffer. If the opener wrote straight to
            // the path, "new\n" would be readable here instead of the earlier content.
            std::fflush(file);
            EXPECT_EQ(ReadFile(path), c.before) << c.why;
        }
        EXPECT_EQ(CloseOutputFile(file), 1) << c.why;
        EXPECT_EQ(ReadFile(path), c.after) << c.why;
    }
    EXPECT_TRUE(gMessageBoxLog.shown.empty());
    EXPECT_EQ(gRunState.outputFailed, 0);
    // Nothing but the reports is left in the folders.
    for (const char* folder : {"/out", "/made", "/made2"}) {
        // A leftover working file would raise the count to 2. Two rows share "/out" but write the
        // same report name, so it also holds one entry.
        int entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir_ + folder)) {
            (void)entry;
            ++entries;
        }
        EXPECT_EQ(entries, 1) << folder;
    }
}

TEST_F(RunLogTest, TwoWritersOfOneOutputLeaveOneWholeFile) {
    const std::string path = dir_ + "/OPTNC.NC";
    FILE* first = OpenOutputFile(0, path.c_str(), "", 1);
    FILE* second = OpenOutputFile(0, path.c_str(), "", 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The long text is more than a usual stdio buffer holds, so part of it is written before the
    // close. If both writers shared one working file, the short text and the a's would mix;
    // instead the last close decides the content.
    const std::string a(20000, 'a'), b = "short\n";
    std::fputs(a.c_str(), first);
    std::fputs(b.c_str(), second);
    EXPECT_EQ(CloseOutputFile(second), 1);
    EXPECT_EQ(ReadFile(path), b);
    EXPECT_EQ(CloseOutputFile(first), 1);
    EXPECT_EQ(ReadFile(path), a);
}

TEST_F(RunLogTest, FailedOutputsAreShownNotedAndKeepTheOldFile) {
    gRunState.englishMode = 1;
    const std::string report = dir_ + "/verify.txt";
    struct FailCase {
        const char* why;
        std::string path;
        int append;
    };
    const FailCase cases[] = {
        {"a file written anew", report, 0},
        {"a device written in place", "/dev/full", 0},
        {"a device appended to", "/dev/full", 1},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.why);
        // Put back for each row, so the check at the end of the row shows that a failed output
        // left the old report alone.
        std::ofstream(report, std::ios::binary) << "old report\n";
        ClearMessageBoxes();
        gRunState.outputFailed = 0;
        FILE* file = OpenOutputFile(c.append, c.path.c_str(), "", 1);
        ASSERT_NE(file, nullptr);
        std::fputs("new report\n", file);
        // The write that fails: /dev/full is full; the new file loses its descriptor.
        if (c.path == report) ::close(fileno(file));
        EXPECT_EQ(CloseOutputFile(file), 0);
        EXPECT_EQ(gRunState.outputFailed, 1);
        ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
        EXPECT_EQ(gMessageBoxLog.shown[0].text, "Write Error");
        EXPECT_EQ(gMessageBoxLog.shown[0].caption, c.path);
        EXPECT_EQ(ReadFile(report), "old report\n");
    }
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        (void)entry;
        ++entries;
    }
    // Only the old report remains, so the failed new file was removed and not left beside it.
    EXPECT_EQ(entries, 1);
}

TEST_F(RunLogTest, FailedWritesOfTheLogGoToStderrAndAreNoted) {
    gIniSettings.targetLogDir = dir_;
    // Through the link the log opens normally, but its writes fail because the device always
    // reports no space left.
    ASSERT_EQ(::symlink("/dev/full", (dir_ + "/velmor.log").c_str()), 0);
    testing::internal::CaptureStderr();
    WriteRunLogEntry("a.nc", " - x\n");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors, dir_ + "/velmor.log: Write Error\n");
    EXPECT_EQ(gRunState.outputFailed, 1);
    // Unlike a failed output, a failed log write is noted and sent to stderr without a box.
    EXPECT_TRUE(gMessageBoxLog.shown.empty());
}

TEST_F(RunLogTest, AFifoInAnOutputsPlaceIsRefusedWithoutWaiting) {
    const std::string fifo = dir_ + "/OPTNC.NC";
    // Opening a FIFO for writing normally blocks until a reader appears. There is none here, so an
    // opener that waited would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const int append : {0, 1}) {
        SCOPED_TRACE(append);
        EXPECT_EQ(OpenOutputFile(append, fifo.c_str(), "", 0), nullptr);
    }
    // The FIFO must still be there, not replaced by a regular file.
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
}

TEST_F(RunLogTest, MissingFolderIsReportedAsMissing) {
    // The folder's parent is missing too, so the folder cannot be made.
    const std::string folder = dir_ + "/missing/out";
    const std::string path = folder + "/report.txt";
    const struct {
        int english;
        const char* text;
    } cases[] = {{1, "The folder does not exist."}, {0, "フォルダが存在しません"}};
    for (const auto& c : cases) {
        gRunState.englishMode = c.english;
        ClearMessageBoxes();
        EXPECT_EQ(OpenOutputFile(0, path.c_str(), folder.c_str(), 1), nullptr);
        ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
        EXPECT_EQ(gMessageBoxLog.shown[0].text, c.text);
        EXPECT_EQ(gMessageBoxLog.shown[0].caption, path);
        EXPECT_EQ(gRunState.outputFailed, 1);
    }
}

// Without folder text the opener makes nothing, even though here only one level is missing.
TEST_F(RunLogTest, MissingFolderWithoutFolderTextIsNotMade) {
    const std::string path = dir_ + "/missing/report.txt";
    EXPECT_EQ(OpenOutputFile(0, path.c_str(), "", 0), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/missing"));
}

TEST_F(RunLogTest, UnwritableFileShowsWriteProtectWhenAsked) {
    // A read-only file; a folder in the file's place fails even for root.
    const std::string readOnly = dir_ + "/read_only.txt";
    std::ofstream(readOnly) << "keep\n";
    ::chmod(readOnly.c_str(), 0444);
    // Opening a directory for writing fails whatever the user's rights, so these rows run even
    // where the read-only row is skipped.
    const std::string folder = dir_ + "/a_folder.txt";
    std::filesystem::create_directory(folder);

    struct ProtectCase {
        std::string path;
        int english;
        const char* text;
    };
    const ProtectCase cases[] = {
        {readOnly, 1, "Write protect"},
        {folder, 1, "Write protect"},
        {folder, 0, "書き込み保護されています"},
    };
    for (const ProtectCase& c : cases) {
        if (c.path == readOnly) {
            // Root ignores the 0444 mode, so if this open succeeds the row cannot fail as intended
            // and is skipped. Append mode keeps the probe from truncating the content checked at
            // the end.
            FILE* probe = std::fopen(readOnly.c_str(), "a");
            if (probe != nullptr) { // running with the right to write anything
                std::fclose(probe);
                continue;
            }
        }
        gRunState.englishMode = c.english;
        ClearMessageBoxes();
        // The last argument decides whether a refusal is shown: 0 returns null silently, 1 returns
        // null with one box.
        EXPECT_EQ(OpenOutputFile(0, c.path.c_str(), dir_.c_str(), 0), nullptr) << c.path;
        EXPECT_TRUE(gMessageBoxLog.shown.empty()) << c.path; // not asked
        EXPECT_EQ(OpenOutputFile(0, c.path.c_str(), dir_.c_str(), 1), nullptr) << c.path;
        ASSERT_EQ(gMessageBoxLog.shown.size(), 1u) << c.path;
        EXPECT_EQ(gMessageBoxLog.shown[0].text, c.text);
        EXPECT_EQ(gMessageBoxLog.shown[0].caption, c.path);
    }
    EXPECT_EQ(ReadFile(readOnly), "keep\n");
}

} // namespace
