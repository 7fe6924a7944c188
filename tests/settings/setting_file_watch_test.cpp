// The setting-file watcher: changed files by their times (set with utimensat,
// never by waiting), one announcement per change, a deleted or missing file
// told once, the start-folder rule, a paused run, and the quiet write-back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "nc/nc_records.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/sound.h"
#include "platform/ui.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "settings/machine_settings.h"
#include "settings/setting_file_watch.h"
#include "settings/tool_table.h"
#include "workpiece/shell_services.h"

namespace {

namespace fs = std::filesystem;

// Runs CheckSettingFilesChanged on copies of fixture files in a temporary start folder and watches
// it through the recorded message boxes and sound calls, the window title and two paint counters.
// SetUp gives the files one common write time, creates a main window and a tool panel, reads the
// files once and then clears the recorders. A test moves a write time with SetWriteTime, calls the
// check and compares what was recorded. MainProc and PanelProc fill the counters, and Forget sets
// them back to zero between steps.
int gMainPaints = 0; // with the background erased
int gPanelPaints = 0;

// Counts a paint only when BeginPaintRecord reports an erased background, so a repaint that keeps
// the background does not pass for the full redraw expected after a CTL change.
intptr_t MainProc(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam) {
    if (message == Message::paint) {
        PaintRecord paint;
        BeginPaintRecord(window, &paint);
        if (paint.erase) ++gMainPaints;
        EndPaintRecord(window, paint);
        return 0;
    }
    return DefaultWindowProc(window, message, wparam, lparam);
}

// Counts each paint message. It opens no paint record, so it validates the window itself; a window
// left invalid could be painted again for the same change and raise the count above 1.
intptr_t PanelProc(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam) {
    if (message == Message::paint) {
        ++gPanelPaints;
        ValidateWindowRecord(window);
        return 0;
    }
    return DefaultWindowProc(window, message, wparam, lparam);
}

// Binary mode keeps the line ends as they are stored. A fixture that cannot be opened gives an
// empty string, with no failure at this point.
std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(VELMOR_TEST_DATA) + "/settings/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The stream closes on return and the file then carries the current time, so a known write time
// has to be set after this call, not before it.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The file's last-write time, to the nanosecond.
void SetWriteTime(const std::string& path, int64_t seconds, long nanoseconds = 0) {
    // utimensat takes the access time first and the write time second. Seconds 1000000001 with
    // nanoseconds 500 give a write time half a microsecond after that full second.
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Each test starts with four files of equal time that have been read with status 1, sound on,
// English messages and a fake clock. The check works with busy at 1, and a test that sets it to 2
// is turned away.
class SettingFileWatchTest : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/velmor_watch_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        saved_ = fs::current_path();
        // The current directory has to be the start folder, else CheckSettingFilesChanged returns
        // 0 and looks at no file.
        fs::current_path(dir_);
        ResetAll();
        UseFakeClock(5000);

        SettingFilePaths& p = gSettingFilePaths;
        p.startDirectory = dir_ + "/";
        p.toolFile = dir_ + "/tools.ttl";
        p.controllerFile = dir_ + "/test.ctl";
        p.machineFile = dir_ + "/test.mtl";
        WriteBytes(p.toolFile, Fixture("tools/lf.ttl"));
        // This file is not entered in gSettingFilePaths here. It is reached by reading the tool
        // file, which is why arborStatus can be 1 further down.
        WriteBytes(dir_ + "/lf_arbor.atl", Fixture("tools/lf_arbor.atl"));
        WriteBytes(p.controllerFile, Fixture("controller/fanuc.ctl"));
        WriteBytes(p.machineFile, Fixture("machine/full.mtl"));
        // The common time lies before those the tests set, which start at 1000000001, so a change
        // does not depend on when the copies were written.
        for (const std::string& file :
             {p.toolFile, dir_ + "/lf_arbor.atl", p.controllerFile, p.machineFile})
            SetWriteTime(file, 1000000000);

        WindowClass main;
        main.name = "WatchTestMain";
        main.proc = MainProc;
        ASSERT_EQ(RegisterWindowClass(main), 1);
        window_ = CreateWindowRecord("WatchTestMain", "", MainProc);
        gMainWindowHandles.mainWindow = window_;
        // The panel uses the same class name but its own procedure, which keeps its paints apart
        // from those of the main window.
        gMainWindowHandles.toolPanel = CreateWindowRecord("WatchTestMain", "", PanelProc);
        ShowWindowRecord(window_, kShowNormal);
        // Showing a window can leave it waiting for a paint; validating it keeps that paint out of
        // the counts.
        ValidateWindowRecord(window_);

        ReadAll();
        // These statuses prove that the files were really found. With a file missing from the
        // start, a later quiet check would say nothing about unchanged times.
        ASSERT_EQ(gSettingFileWatch.toolStatus, 1);
        ASSERT_EQ(gSettingFileWatch.arborStatus, 1);
        ASSERT_EQ(gSettingFileWatch.controllerStatus, 1);
        ASSERT_EQ(gSettingFileWatch.machineStatus, 1);
        gSettingFileWatch.busy = 1;
        Forget();
    }
    void TearDown() override {
        fs::current_path(saved_);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
        ResetAll();
        UseRealClock();
    }
    // Runs before and after each test because all this state is global. The language and the sound
    // switch are set after the resets, which would otherwise undo them; the tests compare English
    // texts and expect sound calls.
    static void ResetAll() {
        ResetShellServices();
        ResetSettings();
        ResetControllerSettings();
        ResetMachineSettings();
        ResetNcRecords();
        ResetToolTable();
        ResetToolPanelState();
        gSettingFileWatch = SettingFileWatch{};
        gRunState = RunState{};
        gRunState.englishMode = 1;
        gIniSettings.sound = 1;
        ResetMessageBoxes();
        ClearSoundCalls();
    }
    // The table is allocated first because ReadToolFile fills its rows.
    void ReadAll() {
        ASSERT_EQ(AllocToolTable(kDefaultMaxMagazine), 1);
        ReadToolFile();
        ReadControllerFile();
        ReadMachineFile();
    }
    // The title is emptied too, so a title found later must have been composed by the check.
    void Forget() {
        ClearMessageBoxes();
        ClearSoundCalls();
        gMainPaints = 0;
        gPanelPaints = 0;
        SetWindowTitle(window_, "");
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const MessageBoxShown& box : gMessageBoxLog.shown)
            texts.push_back(box.text);
        return texts;
    }
    // The play mode is joined to the name, so one string such as "toolchg async" checks both.
    std::vector<std::string> Sounds() const {
        std::vector<std::string> names;
        for (const SoundCall& call : SoundCalls())
            names.push_back(call.name + (call.how == kSoundAsync ? " async" : " other"));
        return names;
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
    fs::path saved_;
    WindowHandle window_ = kNoWindow;
};

TEST_F(SettingFileWatchTest, UnchangedFilesAreQuiet) {
    EXPECT_EQ(CheckSettingFilesChanged(window_), 1);
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(Sounds().empty());
    // With busy back at 1 the next check is not locked out.
    EXPECT_EQ(gSettingFileWatch.busy, 1);
}

// Each watched file: its message, its sound and what is painted again.
struct ChangeCase {
    const char* file;
    const char* message;
    const char* sound;
    int panelPaints;
    int mainPaints;
    // Whether the window title is no longer empty after the check.
    bool titleComposed;
};

TEST_F(SettingFileWatchTest, EachChangedFileIsAnnouncedAndReadAgainOnce) {
    const ChangeCase cases[] = {
        {"tools.ttl", "Because the TTL-file has been update, it reads.", "toolchg async", 1, 0,
         true},
        {"lf_arbor.atl", "Because the ATL-file has been update, it reads.", "toolchg async", 1, 0,
         true},
        {"test.ctl", "Because the CTL-file has been update, it reads.", "workset async", 0, 1,
         false},
        {"test.mtl", "Because the MTL-file has been update, it reads.", "workset async", 1, 0,
         true},
    };
    // Each case takes the next second, 1000000101 to 1000000104, so its file differs from the time
    // recorded in SetUp.
    int64_t second = 1000000100;
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.file);
        SetWriteTime(Path(c.file), ++second);
        Forget();
        ASSERT_EQ(CheckSettingFilesChanged(window_), 1);
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
        ASSERT_FALSE(gMessageBoxLog.shown.empty());
        EXPECT_EQ(gMessageBoxLog.shown[0].caption, "VELMOR2000");
        EXPECT_NE(gMessageBoxLog.shown[0].flags & kMessageBoxTopmost, 0u);
        EXPECT_EQ(Sounds(), std::vector<std::string>{c.sound});
        EXPECT_EQ(gPanelPaints, c.panelPaints);
        EXPECT_EQ(gMainPaints, c.mainPaints);
        EXPECT_EQ(!GetWindowTitle(window_).empty(), c.titleComposed);
        EXPECT_EQ(gSettingFileWatch.busy, 1);

        // The re-read recorded the new time: the next check is quiet.
        Forget();
        EXPECT_EQ(CheckSettingFilesChanged(window_), 1);
        EXPECT_TRUE(Messages().empty());
        EXPECT_TRUE(Sounds().empty());
    }
}

TEST_F(SettingFileWatchTest, AChangedToolFileIsReadAgainAndEachSaveAnnouncedOnce) {
    std::string text = Fixture("tools/lf.ttl");
    const std::string from = "MAGAZINE1 BALL 10,40";
    text.replace(text.find(from), from.size(), "MAGAZINE1 BALL 12,40");
    WriteBytes(Path("tools.ttl"), text);
    // The next save differs from this one by a single nanosecond, so a comparison in whole seconds
    // would miss it.
    SetWriteTime(Path("tools.ttl"), 1000000001, 500);
    ASSERT_EQ(gToolTable.tools[1].diameter, 10.0f);

    CheckSettingFilesChanged(window_);
    EXPECT_EQ(gToolTable.tools[1].diameter, 12.0f);
    EXPECT_EQ(Messages().size(), 1u);
    CheckSettingFilesChanged(window_);
    EXPECT_EQ(Messages().size(), 1u);

    // Saved again (a nanosecond later): one more message.
    SetWriteTime(Path("tools.ttl"), 1000000001, 501);
    CheckSettingFilesChanged(window_);
    CheckSettingFilesChanged(window_);
    EXPECT_EQ(Messages().size(), 2u);
    // With sound off nothing is played.
    gIniSettings.sound = 0;
    SetWriteTime(Path("tools.ttl"), 1000000002);
    // The two announcements above have left their sound calls; without this the empty list
    // expected below would fail.
    ClearSoundCalls();
    CheckSettingFilesChanged(window_);
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(SettingFileWatchTest, ToolAndMachineFileChangedGiveTwoMessagesToolFirst) {
    // The machine file is touched first, so the order of the messages comes from the check and not
    // from the order of the changes.
    SetWriteTime(Path("test.mtl"), 1000000005);
    SetWriteTime(Path("tools.ttl"), 1000000005);
    CheckSettingFilesChanged(window_);
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"Because the TTL-file has been update, it reads.",
                                        "Because the MTL-file has been update, it reads."}));
}

TEST_F(SettingFileWatchTest, ADeletedFileIsToldOnceByItsReader) {
    struct DeleteCase {
        const char* file;
        const char* missing;
        // A pointer to the member lets one loop look at the status that belongs to each file.
        int32_t SettingFileWatch::*status;
    };
    const DeleteCase cases[] = {
        {"tools.ttl", "The TTL-file is not found.", &SettingFileWatch::toolStatus},
        {"test.ctl", "The CTL-file is not found.", &SettingFileWatch::controllerStatus},
        {"test.mtl", "The MTL-file is not found.", &SettingFileWatch::machineStatus},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(fs::remove(Path(c.file)));
        Forget();
        // Three checks together may give one message, and they must leave the status at 0.
        for (int i = 0; i < 3; ++i)
            CheckSettingFilesChanged(window_);
        const std::vector<std::string> shown = Messages();
        ASSERT_EQ(shown.size(), 1u) << (shown.empty() ? "" : shown.back());
        // rfind with position 0 matches only at the start, so the text must begin with these words
        // and may continue freely.
        EXPECT_EQ(shown[0].rfind(c.missing, 0), 0u) << shown[0];
        EXPECT_EQ(gSettingFileWatch.*c.status, 0);
    }
}

TEST_F(SettingFileWatchTest, AFileMissingAtStartUpIsNotToldAgain) {
    fs::remove(Path("test.ctl"));
    ReadControllerFile();
    ASSERT_EQ(gSettingFileWatch.controllerStatus, -1);
    ASSERT_EQ(Messages().size(), 1u); // the reader's own "not found"
    Forget();
    // The status goes from -1 to 0 without a message, as the reader has already told of the
    // missing file.
    CheckSettingFilesChanged(window_);
    CheckSettingFilesChanged(window_);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(gSettingFileWatch.controllerStatus, 0);
}

TEST_F(SettingFileWatchTest, OutsideTheStartFolderNothingIsChecked) {
    SetWriteTime(Path("tools.ttl"), 1000000009);
    fs::create_directory(Path("other"));
    // A folder below the start folder already counts as outside.
    fs::current_path(Path("other"));
    EXPECT_EQ(CheckSettingFilesChanged(window_), 0);
    EXPECT_TRUE(Messages().empty());
    // The change is not lost while the check is refused: its new time is still noticed after the
    // return to the start folder.
    fs::current_path(dir_);
    EXPECT_EQ(CheckSettingFilesChanged(window_), 1);
    EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(SettingFileWatchTest, UnderAPausedRunTheReReadWaitsUntilTheRunHasEnded) {
    std::string text = Fixture("controller/fanuc.ctl");
    // The pattern is 15 characters long and only its digit changes, so the rest of the file stays
    // in place.
    text.replace(text.find("MEMORY D01= 5.0"), 15, "MEMORY D01= 8.0");
    WriteBytes(Path("test.ctl"), text);
    SetWriteTime(Path("test.ctl"), 1000000020);
    SetWriteTime(Path("tools.ttl"), 1000000020);
    gRunState.runMode = 1;
    gRunState.runPaused = 1;
    // The refused checks return 0 and must leave the recorded times alone, or the changes could
    // not be found after the run.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(CheckSettingFilesChanged(window_), 0);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(gControllerSettings.offsetMemory.dGeometry[1], 5.0f);
    EXPECT_EQ(gSettingFileWatch.busy, 1);

    // The run ends: both files are read now, once.
    gRunState.runMode = 0;
    gRunState.runPaused = 0;
    EXPECT_EQ(CheckSettingFilesChanged(window_), 1);
    CheckSettingFilesChanged(window_);
    EXPECT_EQ(gControllerSettings.offsetMemory.dGeometry[1], 8.0f);
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"Because the TTL-file has been update, it reads.",
                                        "Because the CTL-file has been update, it reads."}));
}

TEST_F(SettingFileWatchTest, TheWatcherDoesNotEnterItself) {
    SetWriteTime(Path("tools.ttl"), 1000000030);
    // With busy at 2 the check returns 0 without a message, although the tool file has a new time.
    gSettingFileWatch.busy = 2;
    EXPECT_EQ(CheckSettingFilesChanged(window_), 0);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(SettingFileWatchTest, TheSystemsOwnWriteBackIsNotAnnounced) {
    gControllerSettings.offsetMemory.dGeometry[2] = 3.0f;
    // Writing gives a file a new time. The check stays quiet only if the recorded time matches the
    // file again afterwards.
    ASSERT_EQ(WriteBackToolOffsets(0), 1);
    ASSERT_EQ(WriteBackWorkOffsets(), 1);
    CheckSettingFilesChanged(window_);
    EXPECT_TRUE(Messages().empty());
}

} // namespace
