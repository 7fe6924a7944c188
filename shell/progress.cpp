// One progress display shared by all long work, shown in dialog 222 or, with
// drawing off, in the owner window's title; and the pump that long work calls
// to keep the window alive. Also the reset of the shell's services for tests.
#include "shell/progress.h"
#include "shell/run_log.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "display/view_frame.h"
#include "nc/nc_records.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/key_state.h"
#include "platform/message_box.h"
#include "platform/terminal.h"
#include "platform/ui.h"
#include "resources/colour_dialog_ids.h"
#include "resources/dialog_templates.h"
#include "settings/ini_settings.h"
#include "shell/main_window.h"
#include "shell/system_info.h"
#include "workpiece/shell_services.h"

ProgressState gProgressState;
MessagePump gMessagePump;

namespace {

constexpr int kPerMilleFull = 1000;
constexpr int kJumpRefresh = 200;       // a jump of more per mille refreshes at once
constexpr int64_t kRefreshPeriod = 700; // ms between title refreshes the step aims at
constexpr int64_t kPumpPeriod = 3000;   // ms between two pump turns
constexpr int kTitleDrawSleeps = 10;    // 1 ms sleeps that let the title be drawn

// Size in bytes of the file at the path, at least 1; 1 when it cannot be read.
uint32_t FileSizeTotal(const char* path) {
    if (!path || !*path) return 1;
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size == 0) return 1;
    return static_cast<uint32_t>(std::min<uintmax_t>(size, UINT32_MAX));
}

// "%5.1f" of perMille / 10, from integers so that no locale enters.
std::string FormatPercent(int perMille) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%3d.%d%%", perMille / 10, perMille % 10);
    return buffer;
}

// The terminal line: "stage  33.3%  block 120  4.2 s", rewritten in place
// after a carriage return; spaces clear what a longer line left.
void ShowTerminalLine(int perMille) {
    ProgressState& p = gProgressState;
    if (!p.terminal) return;
    std::string line = p.title;
    line += ' ';
    line += FormatPercent(perMille);
    if (p.showBlock) {
        line += "  block ";
        line += std::to_string(gNcReaderState.mainLine);
    }
    const int64_t tenths = std::max<int64_t>(0, NowMilliseconds() - p.openClock) / 100;
    line += "  ";
    line += std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
    const size_t length = line.size();
    if (length < p.lineLength) line.append(p.lineLength - length, ' ');
    p.lineLength = length;
    std::fputc('\r', stderr);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void ShowTitle(int perMille) {
    ProgressState& p = gProgressState;
    p.text = p.title + ":" + FormatPercent(perMille);
    SetWindowTitle(p.window, p.text);
    ShowTerminalLine(perMille);
}

void SleepForTitle() {
    for (int i = 0; i < kTitleDrawSleeps; ++i)
        SleepMilliseconds(1);
}

int CurrentPerMille() {
    const ProgressState& p = gProgressState;
    const uint32_t counter = static_cast<uint32_t>(p.counter.load());
    return static_cast<int>(counter * p.factor + 0.5);
}

// The bar's range: one more than the full per-mille value.
constexpr int kProgressBarTop = 1001;
// The bar is set to this and back to 0 so that the empty bar is drawn.
constexpr int kProgressBarNudge = 10;
constexpr int kProgressShow = 1;
constexpr int kProgressEscape = 2;

// The top-left of the view in screen pixels, moved in by half the side frame
// when desktop composition is on.
void ProgressPosition(WindowHandle owner, int* x, int* y) {
    UiRect window, client;
    int left = gViewFrame.viewLeft, top = gViewFrame.viewTop;
    if (gDesktopFlags.compositionOn) {
        left += gFrameMetrics.sideFrame / 2;
        top += gFrameMetrics.sideFrame / 2;
    }
    if (GetWindowRectRecord(owner, &window) && GetClientRectRecord(owner, &client)) {
        const int side = ((window.right - window.left) - client.right) / 2;
        const int above = (window.bottom - window.top) - client.bottom - side;
        left += window.left + side;
        top += window.top + above;
    }
    *x = left;
    *y = top;
}

bool DialogOpen() {
    return !gRunState.noDisplay && IsDialogRecord(gProgressState.window);
}

} // namespace

void OpenProgress(uintptr_t owner, int kind, uint32_t count, const char* path,
                  const char* captionJapanese, const char* captionEnglish) {
    ProgressState& p = gProgressState;

    // 1. Total by kind. No reader plug-in is active and no program is held
    // in memory, so their kinds count one unit.
    switch (kind) {
    case kProgressCount:
        p.total = std::max<uint32_t>(count, 1);
        break;
    case kProgressReaderBlocks:
    case kProgressHeldProgram:
        p.total = 1;
        break;
    default:
        p.total = FileSizeTotal(path);
        break;
    }

    // 2. Nothing done yet.
    p.counter.store(0);
    p.zeroShown = 0;

    const char* caption = gRunState.englishMode ? captionEnglish : captionJapanese;
    p.terminal = 0;
    p.showBlock = 0;
    p.lineLength = 0;

    // 4. Drawing on: dialog 222 at the view's corner, captioned in the
    // current language ("PROGRESS NAME" is for the title only).
    if (!gRunState.noDisplay) {
        p.window = kNoWindow;
        p.title = caption ? caption : "";
        const DialogTemplate* t = LoadDialogTemplate(kProgressDialogId);
        if (!t) return;
        DialogTemplate dialogTemplate = *t;
        dialogTemplate.caption = p.title;
        ProgressPosition(owner, &p.positionX, &p.positionY);
        p.window = CreateModelessDialog(dialogTemplate, owner, ProgressProc, 0);
        PlaceProgress(owner);
        return;
    }

    // 3. Title mode: "PROGRESS NAME" or the caller's caption in the owner's title.
    p.window = owner;
    p.title = !gIniSettings.progressName.empty() ? gIniSettings.progressName
                                                 : std::string(caption ? caption : "");
    p.factor = double(kPerMilleFull) / p.total;
    p.text = p.title;
    SetWindowTitle(p.window, p.title);
    SleepForTitle();
    p.step = 1;
    p.lastShown = 0;
    p.stepCount = 0;
    p.lastClock = NowMilliseconds();
    // A terminal watching a run with drawing off sees the line as well.
    p.terminal = IsTerminal(kStandardErrorFd) ? 1 : 0;
    p.openClock = p.lastClock;
}

void PlaceProgress(WindowHandle owner) {
    ProgressState& p = gProgressState;
    if (!DialogOpen()) return;
    ProgressPosition(owner, &p.positionX, &p.positionY);
    SetWindowPosition(p.window, kNoWindow, p.positionX, p.positionY, 0, 0,
                      kPosNoSize | kPosNoZOrder);
    ShowWindowRecord(p.window, kShowShow);
}

intptr_t ProgressProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam) {
    (void)lparam;
    ProgressState& p = gProgressState;
    if (message == kDialogInit) {
        SetDialogItemRange(dialog, kProgressBarId, 0, kProgressBarTop);
        SetDialogItemStep(dialog, kProgressBarId, 1);
        p.lastShown = 0;
        p.factor = double(kPerMilleFull) / p.total;
        return 1;
    }
    if (message != Message::command) return 0;
    switch (LowWord(wparam)) {
    case kProgressShow: {
        const int perMille = CurrentPerMille();
        if (perMille == 0 && !p.zeroShown) {
            SetDialogItemText(dialog, kProgressTextId, FormatPercent(0));
            SetDialogItemPosition(dialog, kProgressBarId, kProgressBarNudge);
            SetDialogItemPosition(dialog, kProgressBarId, 0);
            p.zeroShown = 1;
        } else if (perMille > p.lastShown) {
            SetDialogItemPosition(dialog, kProgressBarId, perMille);
            SetDialogItemText(dialog, kProgressTextId, FormatPercent(perMille));
            p.lastShown = perMille;
        }
        return 1;
    }
    case kProgressEscape:
        // Hidden; the work goes on and CloseProgress destroys it.
        EndDialogRecord(dialog, 0);
        return 1;
    default:
        return 0;
    }
}

// The built-in reader over the NC file: the file's size is the total.
void OpenRunProgress(uintptr_t owner, const char* ncPath, const char* captionJapanese,
                     const char* captionEnglish) {
    OpenProgress(owner, kProgressFileSize, 0, ncPath, captionJapanese, captionEnglish);
    gProgressState.showBlock = 1;
}

void AddProgress(int n) {
    gProgressState.counter.fetch_add(n);
}

void StepProgress() {
    gProgressState.counter.fetch_add(1);
}

uint32_t GetProgress() {
    return static_cast<uint32_t>(gProgressState.counter.load());
}

// Drawing on: the dialog shows the counter. Drawing off: refreshes the title
// when the per-mille value grew, about every 700 ms.
void UpdateProgress() {
    ProgressState& p = gProgressState;
    if (!gRunState.noDisplay) {
        if (IsDialogRecord(p.window)) SendMessageTo(p.window, Message::command, kProgressShow, 0);
        return;
    }
    const int perMille = CurrentPerMille();

    // 2. The first update at 0 shows 0.0% once.
    if (perMille == 0 && !p.zeroShown) {
        ShowTitle(0);
        p.zeroShown = 1;
        return;
    }
    // 3. No growth, no change.
    if (perMille <= p.lastShown) return;

    // 4. Refresh every step-th growth, on a large jump and at the end; the
    // step follows the rate of growth so that refreshes come about every 700 ms.
    ++p.stepCount;
    if (p.stepCount == p.step || perMille - p.lastShown > kJumpRefresh ||
        perMille >= kPerMilleFull) {
        ShowTitle(perMille);
        SleepForTitle();
        p.stepCount = 0;
        const int64_t now = NowMilliseconds();
        const int64_t next =
            int64_t(p.step) * kRefreshPeriod / std::max<int64_t>(1, now - p.lastClock);
        p.step = static_cast<int>(std::clamp<int64_t>(next, 1, INT32_MAX));
        p.lastClock = now;
    }
    // 5. Remember the value even when the title was not refreshed.
    p.lastShown = perMille;
}

// No reader plug-in without a block count is ever active here.
void UpdateRunProgress() {
    UpdateProgress();
}

// Drawing on: the dialog goes. Drawing off: the title keeps its last text
// until its owner next sets it; a terminal line is written once more with the
// final count and ended.
void CloseProgress() {
    ProgressState& p = gProgressState;
    if (!gRunState.noDisplay) {
        if (IsDialogRecord(p.window)) DestroyWindowRecord(p.window);
        p.window = kNoWindow;
        return;
    }
    if (!p.terminal) return;
    if (p.lineLength > 0) {
        ShowTerminalLine(CurrentPerMille());
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
    p.terminal = 0;
    p.lineLength = 0;
}

void CloseRunProgress() {
    CloseProgress();
}

// At most one waiting message every 3 seconds: a timer message, or any
// message under the old input method, is dropped instead of dispatched.
void PumpMessagesSlowly() {
    MessagePump& pump = gMessagePump;
    const int64_t now = NowMilliseconds();
    const int64_t elapsed = now - pump.lastTurn;
    if (elapsed >= 0 && elapsed <= kPumpPeriod) return;
    // The reading is taken before dispatching, so that a pump call from inside
    // the dispatched message waits its 3 seconds too.
    pump.lastTurn = now;
    if (!PeekAndRemoveMessage(&pump.message)) return;
    if (pump.message.message != Message::timer && !gIniSettings.imeVersionOld)
        DispatchMessageRecord(pump.message);
}

int AskDetailDisplay(WindowHandle owner) {
    switch (gIniSettings.displayGuidance) {
    case 0:
        return 0;
    case 1: {
        const bool english = gRunState.englishMode != 0;
        const int answer =
            ShowMessageBox(owner, english ? "Detail Display?" : "精度を上げても良いですか？",
                           english ? "Skip Displaying" : "現在表示が間引かれています",
                           kMessageBoxYesNo | kMessageBoxIconQuestion | kMessageBoxTopmost);
        return answer == kMessageBoxAnswerYes ? 1 : 0;
    }
    default:
        return 1;
    }
}

void ResetProgress() {
    ProgressState& p = gProgressState;
    p.window = kNoWindow;
    p.positionX = p.positionY = 0;
    p.total = 1;
    p.counter.store(0);
    p.factor = double(kPerMilleFull);
    p.lastShown = 0;
    p.zeroShown = 0;
    p.title.clear();
    p.text.clear();
    p.stepCount = 0;
    p.step = 1;
    p.lastClock = 0;
    p.terminal = 0;
    p.showBlock = 0;
    p.openClock = 0;
    p.lineLength = 0;
    gMessagePump = MessagePump{};
}

// The shell's records back at their start values; an open run log is closed.
void ResetShellServices() {
    ResetProgress();
    gRunState = RunState{};
    gStepMeasure = StepMeasure{};
    gToolPosition = Vec3{};
    gPreviousToolPosition = Vec3{};
    gCutPosition = Vec3{};
    gWatchPoint = WatchPoint{};
    gWatchPointCut = 0;
    ResetRunLog();
    gMainWindowHandles = MainWindowHandles{};
    ResetMessageBoxes();
    ResetUi();
    ResetDialogs();
    ResetKeyState();
    UseRealClock();
}
