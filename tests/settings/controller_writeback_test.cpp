// Writing the offsets back into the controller file: round trips on the
// dialect files (LF and CR LF), the line rules, the kept mode and backup, and
// the failures that must change nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/unprivileged_child.h"
#include "nc/nc_records.h"
#include "platform/file_times.h"
#include "platform/message_box.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "settings/setting_file_watch.h"
#include "workpiece/shell_services.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps every CR and LF as stored, which the byte comparisons depend on. A file that
// can't be opened gives an empty string, the same as an empty file, so the tests check absence
// with fs::exists.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces whatever the file held. The stream closes when the function returns, so the bytes are
// on their way to the file before the code under test opens it; a failed write isn't reported
// here.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Expects text with bare LF. "A\nB" becomes "A\r\nB", and a last line without an end gets none;
// text that already has CR LF would end up with a doubled CR.
std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Hands out a reference to the global settings, so an assignment in a test changes the very memory
// the write-back takes its values from.
OffsetMemory& Memory() {
    return gControllerSettings.offsetMemory;
}
// The index is the entry number itself: 1 stands for G54, 2 for G55, and 0 for EXOFS. A negative n
// would turn into a huge index through the cast.
Vec3& Work(int n) {
    return gControllerSettings.workOffsetTable.entries[size_t(n)];
}

// Gives each test its own temporary folder and freshly reset globals. The settings, run state,
// file watch and message log are all process-wide, so without the resets one test's offsets or
// messages would show up in the next.
class ControllerWriteBackTest : public testing::Test {
  protected:
    void SetUp() override {
        // Must be a writable array, because mkdtemp replaces the X characters in place with the
        // name it chose.
        char pattern[] = "/tmp/velmor_wb_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ResetAll();
        ctl_ = dir_ + "/test.ctl";
        gSettingFilePaths.controllerFile = ctl_;
        // Set after ResetAll, which replaces the whole run state. The failure tests search the
        // messages for English text.
        gRunState.englishMode = 1;
    }
    void TearDown() override {
        std::error_code ignored;
        // The read-only folder test takes away write permission, and remove_all couldn't delete
        // the contents without it. The error_code forms keep a failed cleanup from throwing.
        fs::permissions(dir_, fs::perms::owner_all, ignored);
        fs::remove_all(dir_, ignored);
        ResetAll();
        gSettingFilePaths.controllerFile.clear();
    }
    // Leaves the controller file path alone, so the round-trip loop can call it between cases and
    // needs to set only the English mode again.
    static void ResetAll() {
        ResetControllerSettings();
        ResetNcRecords();
        gRunState = RunState{};
        gSettingFileWatch = SettingFileWatch{};
        ResetMessageBoxes();
    }
    std::string Fixture(const std::string& name) const {
        return ReadBytes(std::string(VELMOR_TEST_DATA) + "/settings/controller/" + name);
    }
    // Streamed into assertions, so that a failing write-back shows what it reported.
    std::string Messages() const {
        std::string all;
        for (const MessageBoxShown& box : gMessageBoxLog.shown)
            all += box.text + "\n";
        return all;
    }

    std::string dir_, ctl_;
};

// One round trip: a dialect file is read, memory is changed, one write-back
// runs. The file must be the old one with only the named lines replaced (an
// empty replacement drops the line) and the appended lines at its end.
struct RoundTrip {
    const char* name;
    const char* fixture;
    // Runs after the file has been read and returns the write-back's own result, where 1 means
    // success.
    std::function<int()> changeAndWrite;
    // Lines are given without their line end and in LF form. A line whose values didn't change is
    // listed too when the write-back puts it into its own number format.
    std::vector<std::pair<std::string, std::string>> replaced; // old line, new line
    std::string appended;
};

TEST_F(ControllerWriteBackTest, RoundTripsOnTheDialectFilesKeepEveryOtherByte) {
    const std::vector<RoundTrip> cases = {
        {"FANUC D: a changed entry in place, a new one appended",
         "fanuc.ctl",
         [] {
             // Only the geometry changes. The wear of 0.1 comes from the file and must survive,
             // giving 6.500000,0.100000.
             Memory().dGeometry[1] = 6.5f;
             Memory().dGeometry[3] = 2.5f;
             return WriteBackToolOffsets(0);
         },
         {{"MEMORY D01= 5.0,0.1", "MEMORY D01= 6.500000,0.100000"}},
         "MEMORY D03= 2.500000,0.000000\n"},
        {"FANUC H: a number not in the file",
         "fanuc.ctl",
         [] {
             // H01 isn't touched here, yet its line is expected as 100.000000,-0.020000: lines of
             // the written kind are reformatted even when their values stay the same.
             Memory().hGeometry[12] = 40.0f;
             return WriteBackToolOffsets(1);
         },
         {{"MEMORY H01= 100.0,-0.02", "MEMORY H01= 100.000000,-0.020000"}},
         "MEMORY H12= 40.000000,0.000000\n"},
        {"FANUC work: G5 lines stay G5, new G54-G59 entries in G5, others in WK",
         "fanuc.ctl",
         [] {
             // Entries 1 to 6 map to G54 to G59, so 2 replaces the G55 line and 3 is appended as
             // G56. Entry 8 lies past that range and becomes WK8.
             Work(2) = Vec3{1, 2, 3};
             Work(3) = Vec3{0, 0, -7.25};
             Work(8) = Vec3{4, 5, 6};
             Work(0) = Vec3{9, 9, 9}; // EXOFS is never rewritten
             return WriteBackWorkOffsets();
         },
         {{"MEMORY G54= (10.0,0.0,0.0)", "MEMORY G54= (10.000000,0.000000,0.000000)"},
          {"MEMORY G55= (0.0,20.0,-5.0)", "MEMORY G55= (1.000000,2.000000,3.000000)"}},
         "MEMORY G56= (0.000000,0.000000,-7.250000)\n"
         "MEMORY WK8= (4.000000,5.000000,6.000000)\n"},
        {"OSP work: a zero entry drops its line, a new entry 1-6 is written as WK",
         "osp.ctl",
         [] {
             Work(2) = Vec3{};
             Work(3) = Vec3{7, 8, 9};
             return WriteBackWorkOffsets();
         },
         {{"MEMORY WK1= (10.0,0.0,0.0)", "MEMORY WK1= (10.000000,0.000000,0.000000)"},
          {"MEMORY WK2= (0.0,5.0,0.0)", ""}},
         "MEMORY WK3= (7.000000,8.000000,9.000000)\n"},
        {"HEIDENHAIN D: blank-separated wear, number without a leading zero",
         "heidenhain.ctl",
         [] {
             Memory().dGeometry[2] = 4.5f;
             return WriteBackToolOffsets(0);
         },
         {{"MEMORY D2 = 4.0 0.05", "MEMORY D02= 4.500000,0.050000"}},
         ""},
    };
    for (bool crlf : {false, true}) {
        for (const RoundTrip& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (crlf ? " (CR LF)" : " (LF)"));
            // The cases share the globals, so offsets and messages of the previous one must go
            // before the next file is read.
            ResetAll();
            gRunState.englishMode = 1;
            const std::string original = crlf ? WithCrLf(Fixture(c.fixture)) : Fixture(c.fixture);
            WriteBytes(ctl_, original);
            // Memory has to be filled from the file first. The write-back drops lines whose entry
            // is zero, so unread entries would lose theirs.
            ASSERT_EQ(ReadControllerFile(), 1);

            ASSERT_EQ(c.changeAndWrite(), 1) << Messages();

            // Built in LF form and converted only at the end, which lets one table of replacements
            // serve both line-end styles.
            std::string expected = Fixture(c.fixture);
            for (const auto& [from, to] : c.replaced) {
                const size_t at = expected.find(from + "\n");
                ASSERT_NE(at, std::string::npos) << from;
                // The extra 1 covers the LF. For the 25 characters of the WK2 line, 26 are
                // removed, so an empty replacement leaves no blank line behind.
                expected.replace(at, from.size() + 1, to.empty() ? "" : to + "\n");
            }
            expected += c.appended;
            if (crlf) expected = WithCrLf(expected);
            EXPECT_EQ(ReadBytes(ctl_), expected);
            EXPECT_EQ(ReadBytes(ctl_ + ".bak"), original);
            EXPECT_FALSE(fs::exists(ctl_ + ".new"));
            EXPECT_TRUE(gMessageBoxLog.shown.empty()) << Messages();
            // The watcher keeps the time of the system's own write.
            EXPECT_EQ(gSettingFileWatch.controllerTime, FileWriteTimeNs(ctl_));

            // Read back, the file gives what memory held.
            const OffsetMemory written = Memory();
            const WorkOffsetTable work = gControllerSettings.workOffsetTable;
            ASSERT_EQ(ReadControllerFile(), 1);
            // Exact comparison works because the values used fit in six decimals. Something like
            // 0.1234567 would come back as 0.123457 and fail.
            EXPECT_EQ(Memory().dGeometry, written.dGeometry);
            EXPECT_EQ(Memory().dWear, written.dWear);
            EXPECT_EQ(Memory().hGeometry, written.hGeometry);
            EXPECT_EQ(Memory().hWear, written.hWear);
            // Starts at 1 because entry 0 isn't written back: the FANUC work case leaves 9,9,9 in
            // memory that the file never receives.
            for (int n = 1; n < kWorkOffsetEntries; ++n) {
                EXPECT_EQ(Work(n).x, work.entries[size_t(n)].x) << n;
                EXPECT_EQ(Work(n).y, work.entries[size_t(n)].y) << n;
                EXPECT_EQ(Work(n).z, work.entries[size_t(n)].z) << n;
            }
        }
    }
}

// The last line has no line end, so one must be added before D11 is appended, or the two would run
// together. The lower-case d04 line counts as a D entry, while the D1000 line stays as it is.
TEST_F(ControllerWriteBackTest, LineRulesOfTheOneValueTypeAndAFileWithoutAFinalLineEnd) {
    const std::string original = "TOOL OFFSET MEMORY = A\n"
                                 "MEMORY D03= 2.000000\n"
                                 "memory d04=1.0 ; note\n"
                                 "MEMORY D1000= 5.0\n"
                                 "MEMORY H03= 7.0\n"
                                 "MEMORY F1= 300\n"
                                 "# \x8d\x48\x8b\xef\n" // Shift-JIS bytes stay as they are
                                 "MEMORY REF-PT1= 0,0,300";
    WriteBytes(ctl_, original);
    // Set explicitly so the expected mode doesn't depend on the umask in force when the file was
    // created.
    ASSERT_EQ(chmod(ctl_.c_str(), 0640), 0);
    ASSERT_EQ(ReadControllerFile(), 1);
    ASSERT_EQ(gControllerSettings.offsetMemoryType, 1);
    Memory().dGeometry[3] = 0.0f; // dropped
    Memory().dGeometry[4] = 1.5f; // rewritten, the comment after it lost
    Memory().dWear[5] = 0.25f;    // type A writes no wear: nothing for 5
    Memory().dGeometry[11] = -3.0f;
    Memory().hGeometry[3] = 99.0f; // another kind: the H line stays

    ASSERT_EQ(WriteBackToolOffsets(0), 1) << Messages();
    EXPECT_EQ(ReadBytes(ctl_), "TOOL OFFSET MEMORY = A\n"
                               "MEMORY D04= 1.500000\n"
                               "MEMORY D1000= 5.0\n"
                               "MEMORY H03= 7.0\n"
                               "MEMORY F1= 300\n"
                               "# \x8d\x48\x8b\xef\n"
                               "MEMORY REF-PT1= 0,0,300\n"
                               "MEMORY D11= -3.000000\n");
    struct stat info {};
    ASSERT_EQ(stat(ctl_.c_str(), &info), 0);
    // The mask removes the file type bits and leaves only the permission bits to compare.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    ASSERT_EQ(stat((ctl_ + ".bak").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadBytes(ctl_ + ".bak"), original);
}

// With this type a line is dropped only when geometry and wear are both zero. D07 has geometry 0
// and wear 0.1, so it stays.
TEST_F(ControllerWriteBackTest, GeometryAndWearTypesWriteAnEntryWithOnlyWear) {
    WriteBytes(ctl_, "TOOL OFFSET MEMORY = C\nMEMORY D07= 1.0,0.0\n");
    ASSERT_EQ(ReadControllerFile(), 1);
    Memory().dGeometry[7] = 0.0f;
    Memory().dWear[7] = 0.1f;
    ASSERT_EQ(WriteBackToolOffsets(0), 1);
    EXPECT_EQ(ReadBytes(ctl_), "TOOL OFFSET MEMORY = C\nMEMORY D07= 0.000000,0.100000\n");
}

TEST_F(ControllerWriteBackTest, AStaleNewCopyOrALinkInItsPlaceIsReplacedNotFollowed) {
    const std::string elsewhere = dir_ + "/elsewhere.txt";
    WriteBytes(elsewhere, "keep me");
    // Writing through the link would overwrite elsewhere.txt, which is why its content is checked
    // afterwards.
    fs::create_symlink(elsewhere, ctl_ + ".new");
    WriteBytes(ctl_, "MEMORY D01= 1.0,0.0\n");
    ASSERT_EQ(ReadControllerFile(), 1);
    Memory().dGeometry[1] = 2.0f;
    ASSERT_EQ(WriteBackToolOffsets(0), 1) << Messages();
    EXPECT_EQ(ReadBytes(ctl_), "MEMORY D01= 2.000000,0.000000\n");
    EXPECT_EQ(ReadBytes(elsewhere), "keep me");
    // symlink_status looks at the link itself, so even a link with no target would be noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(ctl_ + ".new")));
}

TEST_F(ControllerWriteBackTest, AMissingControllerFileIsReportedAndNothingIsMade) {
    ASSERT_EQ(ReadControllerFile(), -1);
    // Clears the log after the failed read, so that the two messages counted below come from the
    // two write-backs.
    ClearMessageBoxes();
    Memory().dGeometry[1] = 2.0f;
    EXPECT_EQ(WriteBackToolOffsets(0), kWriteBackNotRead);
    EXPECT_EQ(WriteBackWorkOffsets(), kWriteBackNotRead);
    // An assertion that stops the test, since the next lines index into the log.
    ASSERT_EQ(gMessageBoxLog.shown.size(), 2u);
    EXPECT_NE(gMessageBoxLog.shown[0].text.find("could not be read"), std::string::npos);
    EXPECT_NE(gMessageBoxLog.shown[0].text.find(ctl_), std::string::npos);
    EXPECT_FALSE(fs::exists(ctl_));
    EXPECT_FALSE(fs::exists(ctl_ + ".new"));
    EXPECT_FALSE(fs::exists(ctl_ + ".bak"));
}

TEST_F(ControllerWriteBackTest, AReadOnlyFolderReportsTheFailureAndChangesNothing) {
    const std::string original = Fixture("fanuc.ctl");
    WriteBytes(ctl_, original);
    // An older backup with different content shows whether a failed write-back replaces it before
    // giving up.
    WriteBytes(ctl_ + ".bak", "the backup before");
    ASSERT_EQ(ReadControllerFile(), 1);
    const int64_t recorded = gSettingFileWatch.controllerTime;
    const std::string folder = dir_;
    const std::string ctl = ctl_;
    // Root ignores folder permissions, so the failure can only be provoked without those rights.
    // Results are collected through c, and the return value carries them to the test.
    EXPECT_TRUE(unprivileged::RunUnprivileged(folder, [&](unprivileged::ChildChecks& c) {
        // With read and execute only, files in the folder can be listed and opened, but none
        // created, renamed or removed. The existing file's own mode is unchanged, so the content
        // checks below still matter.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        Memory().dGeometry[1] = 7.0f;
        Work(1) = Vec3{1, 1, 1};
        c.Check(WriteBackToolOffsets(0) == kWriteBackNotReplaced, "the tool write-back failed");
        c.Check(WriteBackWorkOffsets() == kWriteBackNotReplaced, "the work write-back failed");
        c.Check(gMessageBoxLog.shown.size() == 2, "both failures were reported");
        // The empty test comes first so that shown[0] isn't read from an empty log.
        c.Check(!gMessageBoxLog.shown.empty() && gMessageBoxLog.shown[0].text.find(
                                                     "could not be rewritten") != std::string::npos,
                "the report says the file stays");
        c.Check(gSettingFileWatch.controllerTime == recorded, "the recorded time stays");
        c.Check(ReadBytes(ctl) == original, "the controller file is as it was");
        c.Check(ReadBytes(ctl + ".bak") == "the backup before", "the backup is as it was");
        c.Check(!fs::exists(ctl + ".new"), "no new copy is left");
        std::error_code error;
        // The two entries are the controller file and its backup. This also catches a leftover
        // under some other name, and a folder that can't be listed counts as 0 and fails.
        c.Check(std::distance(fs::directory_iterator(folder, error), fs::directory_iterator()) == 2,
                "no other file was left in the folder");
    }));
    EXPECT_EQ(ReadBytes(ctl_), original);
    EXPECT_EQ(ReadBytes(ctl_ + ".bak"), "the backup before");
}

} // namespace
