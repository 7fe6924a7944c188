// The progress display in dialog 222, in the owner window's title and on a
// terminal, the slow message pump and the detail-display question.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "display/view_frame.h"
#include "nc/nc_records.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/message_box.h"
#include "platform/ui.h"
#include "resources/colour_dialog_ids.h"
#include "settings/ini_settings.h"
#include "shell/main_window.h"
#include "shell/progress.h"
#include "shell/system_info.h"
#include "workpiece/shell_services.h"

namespace {

// Messages the owner window received, in dispatch order. SetUp empties the list before it creates
// the owner, so RecordingProc leaves out the create message; otherwise it would sit in front of
// whatever a test posts and upset the size checks of the pump tests.
std::vector<Message> gDispatched;

intptr_t RecordingProc(WindowHandle, Message message, uintptr_t, intptr_t) {
    if (message != Message::create) gDispatched.push_back(message);
    return 0;
}

// Standard error on a raw pseudo-terminal or on a pipe while a test writes
// to it; Finish puts it back and returns the bytes written.
class ErrorStreamCapture {
  public:
    // Sends descriptor 2 itself elsewhere, so output through stdio and through direct writes is
    // both caught. Nothing reads the other end until Finish, so what a test writes must fit into
    // the buffer of the pipe or pseudo-terminal, or the writer blocks.
    explicit ErrorStreamCapture(bool terminal) {
        if (terminal) {
            ok_ = openpty(&reader_, &writer_, nullptr, nullptr, nullptr) == 0;
            termios raw{};
            if (ok_ && tcgetattr(writer_, &raw) == 0) {
                cfmakeraw(&raw); // no LF to CR LF on the way through
                tcsetattr(writer_, TCSANOW, &raw);
            }
        } else {
            int fds[2];
            ok_ = pipe(fds) == 0;
            reader_ = fds[0];
            writer_ = fds[1];
        }
        // Text still buffered by stdio belongs to the old standard error. Flushing it before dup2
        // keeps it out of the captured bytes.
        std::fflush(stderr);
        saved_ = dup(2);
        if (ok_) dup2(writer_, 2);
    }
    ~ErrorStreamCapture() { Finish(); }
    bool ok() const { return ok_; }
    // May be called more than once: the first call restores descriptor 2 and sets saved_ to -1,
    // later calls return the stored bytes. The destructor relies on this after a test has already
    // called it.
    std::string Finish() {
        if (saved_ < 0) return bytes_;
        // Pushes the test's own buffered output out ahead of the marker, which bypasses stdio.
        // Without the flush that text could follow the marker and be cut off.
        std::fflush(stderr);
        // A marker after the test's bytes: reading stops once it came through.
        const char kMarker[] = "\x01end\x01";
        if (ok_ && write(2, kMarker, sizeof kMarker - 1) < 0) ok_ = false;
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
        close(writer_);
        std::string all;
        char buffer[256];
        pollfd wait{reader_, POLLIN, 0};
        // A read may deliver part of the marker, so the search covers everything gathered so far
        // and not the last chunk. The poll limit of 2000 ms ends the loop if the marker never
        // arrives.
        while (ok_ && all.find(kMarker) == std::string::npos && poll(&wait, 1, 2000) > 0) {
            const ssize_t n = read(reader_, buffer, sizeof buffer);
            if (n <= 0) break;
            all.append(buffer, size_t(n));
        }
        close(reader_);
        const size_t marker = all.find(kMarker);
        bytes_ = marker == std::string::npos ? all : all.substr(0, marker);
        return bytes_;
    }

  private:
    bool ok_ = false;
    int reader_ = -1, writer_ = -1, saved_ = -1;
    std::string bytes_;
};

class ProgressTest : public ::testing::Test {
  protected:
    // The order matters: resetting the shell services destroys window records and clears the run
    // state, so the owner and noDisplay are set after it. The fake clock makes every elapsed time
    // in the tests exact.
    void SetUp() override {
        ResetShellServices();
        ResetSettings();
        gDispatched.clear();
        UseFakeClock(100000);
        owner = CreateWindowRecord("VELMOR", "VELMOR2000", RecordingProc);
        gRunState.noDisplay = 1; // title mode unless a test draws
    }
    void TearDown() override {
        ResetShellServices();
        ResetSettings();
        ResetNcRecords();
    }
    std::string Title() const { return GetWindowTitle(owner); }
    // Passes one caption for both languages, so tests using this helper do not depend on
    // englishMode.
    void OpenCount(uint32_t total, const char* caption = "Cap") {
        OpenProgress(owner, kProgressCount, total, nullptr, caption, caption);
    }
    WindowHandle owner = kNoWindow;
};

// The share is rounded to a whole per mille and printed five characters wide: 2 of 3 is 666.67,
// becomes 667 and shows as 66.7%, while 1 of 1000 shows as two blanks and 0.1%.
TEST_F(ProgressTest, ShowsOneDecimalOfThePerMilleValue) {
    const struct {
        uint32_t total, counter;
        const char* title;
    } cases[] = {
        {3, 1, "Cap: 33.3%"},    {3, 2, "Cap: 66.7%"}, {3, 3, "Cap:100.0%"},
        {1000, 1, "Cap:  0.1%"}, {0, 1, "Cap:100.0%"}, // a count of 0 counts as 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Each case opens the display again without closing it, so this also relies on opening to
        // reset the counter and put the bare caption back into the title.
        OpenCount(c.total);
        EXPECT_EQ(Title(), "Cap");
        AddProgress(int(c.counter));
        UpdateProgress();
        EXPECT_EQ(Title(), c.title);
    }
}

TEST_F(ProgressTest, FileSizeIsTheTotalAndAnEmptyFileCountsOne) {
    char dir[] = "/tmp/velmor_progress_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string empty = std::string(dir) + "/empty.nc";
    const std::string ten = std::string(dir) + "/ten.nc";
    std::fclose(std::fopen(empty.c_str(), "wb"));
    FILE* f = std::fopen(ten.c_str(), "wb");
    std::fputs("G0X1Y2Z3\n\n", f);
    std::fclose(f);

    // The total is the file's length in bytes: eight characters and two line feeds give 10. An
    // empty file and a missing one both give 1, so the total never becomes 0.
    const struct {
        std::string path;
        uint32_t total;
    } cases[] = {{empty, 1}, {ten, 10}, {std::string(dir) + "/missing.nc", 1}};
    for (const auto& c : cases) {
        OpenRunProgress(owner, c.path.c_str(), "J", "E");
        EXPECT_EQ(gProgressState.total, c.total) << c.path;
    }
    std::remove(empty.c_str());
    std::remove(ten.c_str());
    rmdir(dir);
}

// A progressName from the settings wins over both captions. When it is empty, englishMode picks
// between the last two arguments of OpenProgress, the Japanese caption coming first and the
// English one second.
TEST_F(ProgressTest, TitleTakesTheCaptionWholeInTheChosenLanguage) {
    const struct {
        int english;
        const char* progressName;
        const char* title;
    } cases[] = {
        {1, "", "Checking of Difference:  0.0%"},
        {0, "", "差分チェック中:  0.0%"},
        {1, "JOB-7", "JOB-7:  0.0%"},
    };
    for (const auto& c : cases) {
        gRunState.englishMode = c.english;
        gIniSettings.progressName = c.progressName;
        OpenProgress(owner, kProgressCount, 10, nullptr, "差分チェック中",
                     "Checking of Difference");
        UpdateProgress();
        EXPECT_EQ(Title(), c.title);
    }
}

TEST_F(ProgressTest, ZeroIsShownOnceAndNonGrowthChangesNothing) {
    OpenCount(100);
    UpdateProgress();
    EXPECT_EQ(Title(), "Cap:  0.0%");
    // A foreign title serves as a detector: if the next update wrote anything, this text would be
    // gone.
    SetWindowTitle(owner, "other");
    UpdateProgress();
    EXPECT_EQ(Title(), "other");

    AddProgress(50);
    UpdateProgress();
    EXPECT_EQ(Title(), "Cap: 50.0%");
    SetWindowTitle(owner, "other");
    UpdateProgress(); // the same value
    AddProgress(-20);
    UpdateProgress(); // stepped back
    EXPECT_EQ(Title(), "other");
    // The value is kept in per mille. The counter now stands at 30 of 100, yet the 500 shown last
    // remains the mark that later values have to exceed.
    EXPECT_EQ(gProgressState.lastShown, 500);
}

// With a total of 1000 the counter equals the per mille value, so the numbers added below can be
// read directly as growth of the display.
TEST_F(ProgressTest, FastGrowthWaitsForTheStepButJumpsAndTheEndRefreshAtOnce) {
    OpenCount(1000);
    StepProgress();
    UpdateProgress(); // refreshes 10 ms after opening: the step grows to 70
    EXPECT_EQ(Title(), "Cap:  0.1%");
    EXPECT_GT(gProgressState.step, 1);

    AddProgress(99); // 100 per mille: a small jump, not refreshed
    UpdateProgress();
    EXPECT_EQ(Title(), "Cap:  0.1%");
    AddProgress(300); // 100 to 400: refreshed whatever the step
    UpdateProgress();
    EXPECT_EQ(Title(), "Cap: 40.0%");
    // The jump is measured from the value at the previous update, not from the one last shown.
    // Measured from the 400 in the title, 800 would be a jump of 400 and would refresh; measured
    // from 600 it is 200, which is not above the limit.
    for (int add : {200, 200, 199}) { // 600, 800, 999: no jump above 200
        AddProgress(add);
        UpdateProgress();
        EXPECT_EQ(Title(), "Cap: 40.0%");
    }
    StepProgress(); // 1000
    UpdateProgress();
    EXPECT_EQ(Title(), "Cap:100.0%");
}

// Opening the display and one refresh each sleep 10 ms, giving 10 and then 20. The fake clock
// counts the sleeps, so the sum is exact.
TEST_F(ProgressTest, TitleRefreshesSleepSoTheTitleIsDrawn) {
    const int64_t before = FakeClockSleptMilliseconds();
    OpenCount(10);
    EXPECT_EQ(FakeClockSleptMilliseconds() - before, 10);
    StepProgress();
    UpdateProgress();
    EXPECT_EQ(FakeClockSleptMilliseconds() - before, 20);
}

// Four threads each add 5000 times 2, which makes 40000. One lost increment would leave the
// counter short and the title below 100%. The display itself is updated from the test's thread
// after the joins.
TEST_F(ProgressTest, CounterTakesAddsFromManyThreads) {
    OpenCount(40000);
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([] {
            for (int i = 0; i < 5000; ++i) {
                StepProgress();
                AddProgress(1);
            }
        });
    for (std::thread& w : workers)
        w.join();
    EXPECT_EQ(GetProgress(), 40000u);
    UpdateProgress();
    EXPECT_EQ(Title(), "Cap:100.0%");
    OpenCount(5); // opening starts again at 0
    EXPECT_EQ(GetProgress(), 0u);
}

TEST_F(ProgressTest, WithDrawingOffATerminalSeesOneUpdatingLine) {
    char dir[] = "/tmp/velmor_progress_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string program = std::string(dir) + "/ten.nc";
    FILE* f = std::fopen(program.c_str(), "wb");
    std::fputs("G0X1Y2Z3\n\n", f); // 10 bytes: the total
    std::fclose(f);
    gRunState.noDisplay = 1;
    gRunState.englishMode = 1;

    // Standard error is redirected before the display opens, so the opening already finds a
    // terminal there.
    ErrorStreamCapture capture(true);
    ASSERT_TRUE(capture.ok());
    OpenRunProgress(owner, program.c_str(), "加工中", "Cutting");
    gNcReaderState.mainLine = 120;
    AddProgress(5);
    // Elapsed time runs from the opening. The 1500 ms and the short sleep print as 1.5 s; another
    // 1000 ms and a second sleep print as 2.5 s.
    AdvanceFakeClock(1500);
    UpdateProgress();
    gNcReaderState.mainLine = 7;
    AddProgress(5);
    AdvanceFakeClock(1000);
    UpdateProgress();
    CloseProgress();
    const std::string written = capture.Finish();
    // The title sleeps 10 ms after each refresh; a shorter line clears the
    // rest of the longer one; closing writes the final line and ends it.
    EXPECT_EQ(written, "\rCutting  50.0%  block 120  1.5 s"
                       "\rCutting 100.0%  block 7  2.5 s  "
                       "\rCutting 100.0%  block 7  2.5 s\n");
    EXPECT_EQ(Title(), "Cutting:100.0%");
    std::remove(program.c_str());
    rmdir(dir);
}

// A block number is set in every case to show that a plain count leaves it out, unlike a run's
// display. The terminal line needs both drawing off and a terminal on standard error.
TEST_F(ProgressTest, TheTerminalLineOfOtherWorkHasNoBlockAndNothingGoesElsewhere) {
    const struct {
        int noDisplay;
        bool terminal;
        const char* written;
    } cases[] = {
        {1, true, "\rCap  25.0%  0.0 s\rCap  25.0%  0.0 s\n"},
        {1, false, ""}, // stderr is a file or a pipe
        {0, true, ""},  // drawing on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        gRunState.noDisplay = c.noDisplay;
        gNcReaderState.mainLine = 9;
        ErrorStreamCapture capture(c.terminal);
        ASSERT_TRUE(capture.ok());
        OpenCount(4);
        StepProgress();
        UpdateProgress();
        CloseProgress();
        EXPECT_EQ(capture.Finish(), c.written);
        // With drawing on, the owner's title is not written. The last case therefore finds the
        // 25.0% left by the case before it, and depends on coming after a case with drawing off.
        EXPECT_EQ(Title(), "Cap: 25.0%");
    }
}

// A turn needs more than 3000 ms since the last one and takes a single message in posting order,
// so the command goes first and the paint message stays queued. Taking a turn restarts the wait.
TEST_F(ProgressTest, PumpTakesOneMessageEveryThreeSeconds) {
    gMessagePump.lastTurn = NowMilliseconds();
    PostMessageTo(owner, Message::command, 1, 0);
    PostMessageTo(owner, Message::paint, 0, 0);

    AdvanceFakeClock(2000);
    PumpMessagesSlowly();
    EXPECT_EQ(QueuedMessageCount(), 2u);
    AdvanceFakeClock(1000); // exactly 3 seconds: still waits
    PumpMessagesSlowly();
    EXPECT_EQ(QueuedMessageCount(), 2u);
    AdvanceFakeClock(1000); // 4 seconds
    PumpMessagesSlowly();
    EXPECT_EQ(QueuedMessageCount(), 1u);
    ASSERT_EQ(gDispatched.size(), 1u);
    EXPECT_EQ(gDispatched[0], Message::command);
    PumpMessagesSlowly(); // at once again: nothing
    EXPECT_EQ(QueuedMessageCount(), 1u);
}

// Dropped means taken off the queue without reaching the window procedure, hence an empty queue in
// each case whatever was dispatched. The 4000 ms advance lets every case have its turn.
TEST_F(ProgressTest, PumpDropsTimersAndEverythingUnderTheOldInputMethod) {
    const struct {
        Message message;
        int imeOld;
        bool dispatched;
    } cases[] = {
        {Message::timer, 0, false},
        {Message::command, 0, true},
        {Message::command, 1, false},
        {Message::timer, 1, false},
    };
    for (const auto& c : cases) {
        gDispatched.clear();
        gIniSettings.imeVersionOld = c.imeOld;
        PostMessageTo(owner, c.message, 5, 0);
        AdvanceFakeClock(4000);
        PumpMessagesSlowly();
        EXPECT_EQ(QueuedMessageCount(), 0u);
        EXPECT_EQ(gDispatched.size(), c.dispatched ? 1u : 0u);
    }
}

// Guidance 2 answers yes and 0 answers no without a question; 1 shows a Yes/No box. A scripted
// value of 0 stands for no answer prepared, which counts as No.
TEST_F(ProgressTest, DetailDisplayAsksOnlyWhenGuidanceSaysSo) {
    const struct {
        int guidance, english, scripted;
        int result;
        const char* text;
        const char* caption;
    } cases[] = {
        {2, 1, 0, 1, nullptr, nullptr},
        {0, 1, 0, 0, nullptr, nullptr},
        {1, 1, kMessageBoxAnswerYes, 1, "Detail Display?", "Skip Displaying"},
        {1, 1, 0, 0, "Detail Display?", "Skip Displaying"}, // unanswered is No
        {1, 0, kMessageBoxAnswerYes, 1, "精度を上げても良いですか？", "現在表示が間引かれています"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guidance);
        ResetMessageBoxes();
        gIniSettings.displayGuidance = c.guidance;
        gRunState.englishMode = c.english;
        if (c.scripted) ScriptMessageBoxAnswer(c.scripted);
        EXPECT_EQ(AskDetailDisplay(owner), c.result);
        if (!c.text) {
            EXPECT_TRUE(gMessageBoxLog.shown.empty());
            continue;
        }
        ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
        const MessageBoxShown& box = gMessageBoxLog.shown[0];
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.caption, c.caption);
        EXPECT_EQ(box.owner, owner);
        EXPECT_EQ(box.flags & kMessageBoxButtonMask, kMessageBoxYesNo);
        EXPECT_NE(box.flags & kMessageBoxTopmost, 0u);
    }
}

// Each value is set away from its default first, so a field the reset misses would show. Note that
// batchLevel returns to -1 and not to 0, and that the owner window goes too.
TEST_F(ProgressTest, ResetShellServicesClearsRunStateWindowsAndRunLog) {
    gRunState.runMode = 3;
    gRunState.batchLevel = 5;
    gToolPosition = Vec3{1, 2, 3};
    gWatchPointCut = 1;
    gRunLog.file = std::tmpfile();
    gRunLog.openForRun = 1;
    ShowMessageBox(owner, "x", "y", 0);
    ResetShellServices();
    EXPECT_EQ(gRunState.runMode, 0);
    EXPECT_EQ(gRunState.batchLevel, -1);
    EXPECT_EQ(gToolPosition.z, 0.0);
    EXPECT_EQ(gWatchPointCut, 0);
    EXPECT_EQ(gRunLog.file, nullptr);
    EXPECT_EQ(gRunLog.openForRun, 0);
    EXPECT_TRUE(gMessageBoxLog.shown.empty());
    EXPECT_EQ(IsWindowRecord(owner), 0);
}

// --- Dialog 222, with drawing on ------------------------------------------------

class ProgressDialogTest : public ProgressTest {
  protected:
    // The base class turns drawing off, so it is turned on after the base SetUp. The view's offset
    // of 10, 30 in an owner at 100, 50 puts the expected dialog corner at 110, 80.
    void SetUp() override {
        ProgressTest::SetUp();
        gRunState.noDisplay = 0;
        gViewFrame = ViewFrame{};
        gViewFrame.viewLeft = 10;
        gViewFrame.viewTop = 30;
        SetWindowPosition(owner, kNoWindow, 100, 50, 800, 600, kPosNoZOrder);
    }
    void TearDown() override {
        gViewFrame = ViewFrame{};
        gDesktopFlags = DesktopFlags{};
        gFrameMetrics = FrameMetrics{};
        ProgressTest::TearDown();
    }
    WindowHandle Dialog() const { return gProgressState.window; }
    std::string Text() const { return GetDialogItemText(Dialog(), kProgressTextId); }
    int Bar() const { return GetDialogItemPosition(Dialog(), kProgressBarId); }
};

TEST_F(ProgressDialogTest, OpensAtTheViewsCornerWithTheCaptionOfTheLanguage) {
    gIniSettings.progressName = "NAME"; // the title's caption only
    gRunState.englishMode = 1;
    OpenProgress(owner, kProgressCount, 3, nullptr, "検査", "Checking of Difference");
    ASSERT_EQ(IsDialogRecord(Dialog()), 1);
    EXPECT_EQ(GetDialogTemplateId(Dialog()), 222);
    EXPECT_EQ(GetWindowOwner(Dialog()), owner);
    EXPECT_EQ(GetWindowTitle(Dialog()), "Checking of Difference");
    EXPECT_EQ(Title(), "VELMOR2000"); // the owner's title stays
    EXPECT_EQ(IsWindowVisibleRecord(Dialog()), 1);
    UiRect rect;
    GetWindowRectRecord(Dialog(), &rect);
    EXPECT_EQ(rect.left, 110);
    EXPECT_EQ(rect.top, 80);
    int low = -1, high = -1;
    GetDialogItemRange(Dialog(), kProgressBarId, &low, &high);
    EXPECT_EQ(low, 0);
    // The bar's upper end is 1001 although the largest value shown is 1000.
    EXPECT_EQ(high, 1001);
    CloseProgress();

    // With desktop composition the corner moves in by half the side frame;
    // PlaceProgress follows a moved owner.
    gDesktopFlags.compositionOn = 1;
    gFrameMetrics.sideFrame = 8;
    gRunState.englishMode = 0;
    OpenProgress(owner, kProgressCount, 3, nullptr, "検査", "Checking");
    EXPECT_EQ(GetWindowTitle(Dialog()), "検査");
    GetWindowRectRecord(Dialog(), &rect);
    EXPECT_EQ(rect.left, 114);
    EXPECT_EQ(rect.top, 84);
    SetWindowPosition(owner, kNoWindow, 200, 60, 800, 600, kPosNoZOrder);
    // Hidden first, to show that PlaceProgress makes the dialog visible again as well as moving
    // it.
    ShowWindowRecord(Dialog(), kShowHide);
    PlaceProgress(owner);
    GetWindowRectRecord(Dialog(), &rect);
    EXPECT_EQ(rect.left, 214);
    EXPECT_EQ(rect.top, 94);
    EXPECT_EQ(IsWindowVisibleRecord(Dialog()), 1);
}

// Bar and text come from the same per mille value, 333 and 33.3% for 1 of 3. The step back takes
// the counter to 0, so adding 3 reaches the total exactly.
TEST_F(ProgressDialogTest, ShowsTheCounterOnlyWhenItGrows) {
    OpenCount(3);
    UpdateProgress();
    EXPECT_EQ(Text(), "  0.0%");
    EXPECT_EQ(Bar(), 0);
    StepProgress();
    UpdateProgress();
    EXPECT_EQ(Text(), " 33.3%");
    EXPECT_EQ(Bar(), 333);
    // Stepped back: nothing changes.
    AddProgress(-1);
    UpdateProgress();
    EXPECT_EQ(Text(), " 33.3%");
    EXPECT_EQ(Bar(), 333);
    AddProgress(3);
    UpdateProgress();
    EXPECT_EQ(Text(), "100.0%");
    EXPECT_EQ(Bar(), 1000);
}

TEST_F(ProgressDialogTest, EscHidesTheDialogWhileTheWorkGoesOnAndCloseDestroysIt) {
    OpenCount(10);
    // The handle is copied because it is still needed after CloseProgress, to ask whether the
    // dialog record is gone.
    const WindowHandle dialog = Dialog();
    PressDialogKey(dialog, 0);
    EXPECT_EQ(IsWindowVisibleRecord(dialog), 0);
    EXPECT_EQ(IsDialogRecord(dialog), 1);
    AddProgress(5);
    UpdateProgress(); // reaches the hidden dialog
    EXPECT_EQ(Text(), " 50.0%");
    CloseProgress();
    EXPECT_EQ(IsDialogRecord(dialog), 0);
    EXPECT_EQ(IsWindowRecord(dialog), 0);
    PlaceProgress(owner); // no dialog: nothing
    // With the dialog closed an update does nothing; it does not fall back to the owner's title.
    UpdateProgress();
    EXPECT_EQ(Title(), "VELMOR2000");
}

// Each slice adds 4 times 125, or 500 of 4000, which is 125 per mille. Every slice shows at once,
// although the title display would hold back growth this small; the dialog has no such delay here.
TEST_F(ProgressDialogTest, ShowsProgressDuringALongOperation) {
    // A long operation on the window thread: workers step the counter, the
    // window thread updates the display between slices.
    OpenProgress(owner, kProgressCount, 4000, nullptr, "処理", "Work");
    std::vector<int> shown;
    for (int slice = 0; slice < 8; ++slice) {
        std::vector<std::thread> workers;
        for (int t = 0; t < 4; ++t)
            workers.emplace_back([] {
                for (int i = 0; i < 125; ++i)
                    StepProgress();
            });
        for (std::thread& w : workers)
            w.join();
        UpdateProgress();
        shown.push_back(Bar());
    }
    EXPECT_EQ(shown, (std::vector<int>{125, 250, 375, 500, 625, 750, 875, 1000}));
    EXPECT_EQ(Text(), "100.0%");
    CloseProgress();
}

} // namespace
