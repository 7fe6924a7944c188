// The setting-file watcher: the tool, default arbor, controller and machine
// files are compared by their last-write times with the times their readers
// recorded; a changed one is announced and read again.
#include "settings/setting_file_watch.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/clock.h"
#include "platform/file_times.h"
#include "platform/message_box.h"
#include "platform/sound.h"
#include "plugins/plugin_host.h"
#include "settings/controller_settings.h"
#include "settings/engine_services.h"
#include "settings/ini_settings.h"
#include "settings/machine_settings.h"
#include "settings/tool_table.h"
#include "workpiece/display_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

constexpr char kMessageCaption[] = "VELMOR2000";

// The current folder is the start folder (recorded with a trailing "/"). A
// file dialog may have moved it; relative setting paths would then name
// other files.
bool InStartDirectory() {
    std::string start = gSettingFilePaths.startDirectory;
    if (start.size() > 1 && start.back() == '/') start.pop_back();
    std::error_code error;
    const std::string current = std::filesystem::current_path(error).string();
    return !error && !start.empty() && current == start;
}

// A sound of the bank, when "SOUND" is on, then a zero sleep.
void PlayWatcherSound(const char* name) {
    if (!gIniSettings.sound) return;
    PlaySoundNamed(name, kSoundAsync);
    SleepMilliseconds(0);
}

void PaintToolPanel() {
    const WindowHandle panel = WindowHandle(gMainWindowHandles.toolPanel);
    if (IsWindowRecord(panel)) SendMessageTo(panel, Message::paint, 0, 0);
}

// The tool at ToolPosition with the axis triad, when a workpiece exists and
// "TOOL DISPLAY" is on.
void RedrawToolAndTriad(WindowHandle window) {
    if (gWorkpieceGrid.surfaceState <= 0 || !gIniSettings.toolDisplay) return;
    const double at[3] = {gToolPosition.x, gToolPosition.y, gToolPosition.z};
    BeginViewDraw(window);
    RedrawTool(nullptr, nullptr, at);
    DrawAxisTriad(nullptr);
    EndViewDraw(window);
}

void ReReadToolFile(WindowHandle window) {
    ReadToolFile();
    ComposeWindowTitle(window);
    PlayWatcherSound("toolchg");
    PaintToolPanel();
    RedrawToolAndTriad(window);
}

void ReReadArborFile(WindowHandle window) {
    ReadToolFile();
    ComposeWindowTitle(window);
    PlayWatcherSound("toolchg");
    PaintToolPanel();
}

void ReReadControllerFile(WindowHandle window) {
    ReadControllerFile();
    PlayWatcherSound("workset");
    InvalidateWindowRect(window, nullptr, 1);
    UpdateWindowRecord(window);
}

void ReReadMachineFile(WindowHandle window) {
    ReadMachineFile();
    const int tool = ActiveToolNumber();
    ActivateTool(tool, 1, 0.0);
    ActivateTool(tool, 0, gWorkpieceGrid.pitch);
    if (gPluginTables.sync.library != nullptr) {
        BeginViewDraw(window);
        DrawStatusPanel();
        EndViewDraw(window);
    }
    ComposeWindowTitle(window);
    PlayWatcherSound("workset");
    PaintToolPanel();
    RedrawToolAndTriad(window);
}

struct WatchedFile {
    int32_t SettingFileWatch::*status;
    int64_t SettingFileWatch::*time;
    std::string SettingFilePaths::*path;
    const char* changedEnglish;
    const char* changedJapanese;
    void (*reRead)(WindowHandle window);
    bool failureWatched; // the default arbor file's failure is not the watcher's
};

// In the order they are checked.
const WatchedFile kWatchedFiles[] = {
    {&SettingFileWatch::toolStatus, &SettingFileWatch::toolTime, &SettingFilePaths::toolFile,
     "Because the TTL-file has been update, it reads.",
     "工具設定ファイルが更新されているので読み込みます。", ReReadToolFile, true},
    {&SettingFileWatch::arborStatus, &SettingFileWatch::arborTime,
     &SettingFilePaths::defaultArborFile, "Because the ATL-file has been update, it reads.",
     "アーバー定義ファイルが更新されているので読み込みます。", ReReadArborFile, false},
    {&SettingFileWatch::controllerStatus, &SettingFileWatch::controllerTime,
     &SettingFilePaths::controllerFile, "Because the CTL-file has been update, it reads.",
     "コントローラー定義ファイルが更新されているので読み込みます。", ReReadControllerFile, true},
    {&SettingFileWatch::machineStatus, &SettingFileWatch::machineTime,
     &SettingFilePaths::machineFile, "Because the MTL-file has been update, it reads.",
     "機械定義ファイルが更新されているので読み込みます。", ReReadMachineFile, true},
};

} // namespace

int CheckSettingFilesChanged(WindowHandle window) {
    SettingFileWatch& watch = gSettingFileWatch;
    // 1. Not from inside itself (its message boxes dispatch messages), not
    // outside the start folder, and not under a run: a re-read would free
    // the NC buffers, the tool tables or the active tool the run holds.
    if (watch.busy == 2 || !InStartDirectory() || IsRunInProgress()) return 0;
    // 2.
    watch.busy = 2;
    // 3. Each file in turn; a re-read records the file's new time itself.
    for (const WatchedFile& file : kWatchedFiles) {
        int32_t& status = watch.*file.status;
        if (status == -1 && file.failureWatched) {
            // Its reader showed "not found" when the read failed.
            status = 0;
            continue;
        }
        if (status != 1) continue;
        const int64_t now = FileWriteTimeNs(gSettingFilePaths.*file.path);
        if (now == watch.*file.time) continue;
        // A file that has gone is read again without the update message: its
        // reader reports it missing.
        if (now != 0)
            ShowTopmostMessage(file.changedJapanese, file.changedEnglish, kMessageCaption,
                               kMessageBoxOk);
        file.reRead(window);
    }
    // 5.
    watch.busy = 1;
    return 1;
}
