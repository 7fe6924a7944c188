// Shared pieces of the shell's tests: a temporary folder with small files, a
// reset of every record the start-up, the window and the command line touch,
// and a one-line summary of the command line's request.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "display/colour_resources.h"
#include "engine/interference_records.h"
#include "nc/nc_handover.h"
#include "nc/nc_records.h"
#include "platform/clock.h"
#include "platform/key_state.h"
#include "platform/message_box.h"
#include "platform/ui.h"
#include "plugins/plugin_host.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "settings/machine_settings.h"
#include "settings/setting_file_watch.h"
#include "settings/tool_table.h"
#include "shell/command_dispatch.h"
#include "shell/command_line.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/main_window.h"
#include "shell/run_log.h"
#include "shell/startup.h"
#include "shell/system_info.h"
#include "workpiece/display_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace shell_test {

inline void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The menu item of the command, wherever it lies in the menu's drop-downs;
// an empty item when there is none.
inline MenuItem ItemWith(MenuHandle menu, int command) {
    MenuHandle holder = kNoMenu;
    int position = 0;
    MenuItem item;
    if (FindMenuItem(menu, command, kMenuByCommand, &holder, &position))
        GetMenuItemAt(holder, position, &item);
    return item;
}

// A folder of its own under /tmp, removed at the end.
struct TempFolder {
    std::string path;
    TempFolder() {
        char pattern[] = "/tmp/velmor_shell_XXXXXX";
        const char* made = ::mkdtemp(pattern);
        path = made ? made : "";
    }
    ~TempFolder() {
        std::error_code error;
        if (!path.empty()) std::filesystem::remove_all(path, error);
    }
    std::string File(const std::string& name) const { return path + "/" + name; }
};

// Every record the shell's tests touch, back to its start values.
inline void ResetAll() {
    ResetShellServices(); // the run state, the UI, message boxes, keys, the clock
    ResetRunLog();
    ResetSettings();
    ResetControllerSettings();
    ResetMachineSettings();
    ResetToolTable();
    ResetPluginHost();
    ResetWorkpieceGrid();
    ResetColourTable();
    ResetCommandLine();
    ResetMainWindow();
    ResetStartup();
    ResetSystemInfo();
    ResetToolPanelState();
    ResetFileDialogs();
    gSettingFileWatch = SettingFileWatch{};
    gStatusPaneRects = StatusPaneRects{};
    gViewState = ViewState{};
    gDisplayMesh = DisplayMesh{};
    gNcProgramPath.clear();
    gWorkpiecePath.clear();
    gReferenceModelPath.clear();
    gMergeModelPath.clear();
    gNcErrorCode = 0;
    gInterferenceStopFlags = InterferenceStopFlags{};
    gRadiusOffsetAlarm = 0;
    ClearCommandFailure();
    gProcessorCount = 1;
    gToolPosition = Vec3{};
    // The pane font and the font library the window's creation made.
    ResetColourResources();
    ResetFonts();
}

// The request as one line of its fields that are not at their start values.
inline std::string Summary() {
    const CommandLineRequest& r = gCommandLineRequest;
    const RunState& run = gRunState;
    std::ostringstream s;
    auto flag = [&](const char* name, int v) {
        if (v) s << name << ' ';
    };
    auto value = [&](const char* name, int v) {
        if (v) s << name << '=' << v << ' ';
    };
    if (run.batchLevel != -1) s << "level=" << run.batchLevel << ' ';
    flag("noDisplay", run.noDisplay);
    flag("exitOnAbort", run.exitOnAbort);
    value("nc", r.ncGiven);
    value("work", r.workpieceGiven);
    value("report", r.reportRequest);
    flag("reportAfter", r.reportAfter);
    flag("noOpenOut", r.noOpenOutputs);
    flag("noOpenRep", r.noOpenReports);
    flag("fast", r.fastEngine);
    value("sim", r.simulatorSlot);
    value("offset", r.offsetRequest);
    value("merge", r.mergeRequest);
    value("move", r.moveRequest);
    value("rotate", r.rotateRequest);
    value("paint", r.paintRequest);
    value("penStrip", r.penStripRequest);
    value("modifier", r.modifierRequest);
    value("difference", r.differenceRequest);
    if (r.outputKind) s << "out=" << r.outputKind << ':' << r.outputPath << ' ';
    value("start", r.batchStartPending);
    value("refusal", gBatchState.refusal);
    std::string text = s.str();
    if (!text.empty()) text.pop_back();
    return text;
}

// Replaces every "$D" of the text by the folder.
inline std::string InFolder(std::string text, const std::string& folder) {
    for (size_t at = text.find("$D"); at != std::string::npos; at = text.find("$D", at))
        text.replace(at, 2, folder);
    return text;
}

} // namespace shell_test
