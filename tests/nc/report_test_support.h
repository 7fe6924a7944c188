// Shared set-up of the alarm and report tests: every record they read back to
// its start, a temporary current folder per test (the reports are written
// into the current folder), and small helpers to read files and set lines.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/active_tool.h"
#include "engine/cutter.h"
#include "engine/interference_records.h"
#include "nc/alarms.h"
#include "nc/nc_error_texts.h"
#include "nc/nc_handover.h"
#include "nc/nc_records.h"
#include "nc/run_reports.h"
#include "platform/message_box.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "settings/machine_settings.h"
#include "settings/tool_table.h"
#include "shell/run_log.h"
#include "workpiece/shell_services.h"

namespace report_test {

namespace fs = std::filesystem;

// What the report hooks were asked to do.
struct HookCalls {
    std::vector<std::string> opened; // paths handed to the shell
    std::vector<std::string> sounds; // system sounds played
};

inline HookCalls gHookCalls;

inline void RecordOpen(uintptr_t, const char* path) {
    gHookCalls.opened.push_back(path);
}

inline void RecordSound(const char* name) {
    gHookCalls.sounds.push_back(name);
}

inline void ResetAllRecords() {
    ResetRunReports();
    ResetInterferenceRecords();
    ResetShellServices(); // run state, run log, message boxes, UI
    ResetRunLog();
    ResetSettings();
    ResetControllerSettings();
    ResetMachineSettings();
    ResetNcRecords();
    ResetNcErrorDetail();
    ResetNcHandoverState();
    ResetCutter();
    ResetActiveTool();
    ResetToolTable();
    gCommandLineRequest = CommandLineRequest{};
    gNcProgramPath.clear();
    gHookCalls = HookCalls{};
}

// Puts text (a line feed is added when it has none) into the reader's line.
inline void SetLineText(const std::string& text) {
    std::string line = text;
    if (line.empty() || line.back() != '\n') line += '\n';
    ASSERT_LT(line.size(), size_t(kNcLineCapacity));
    std::memcpy(gNcReaderState.lineText, line.c_str(), line.size() + 1);
}

// The block being executed: main-file line and text.
inline void SetMainLine(int line, const std::string& text) {
    gNcReaderState.level = 0;
    gNcReaderState.mainLine = line;
    SetLineText(text);
}

// The block being executed inside subprogram level 1.
inline void SetSubprogramLine(const std::string& name, int line, const std::string& text) {
    gNcReaderState.level = 1;
    gNcReaderState.levels[1].name = name;
    gNcReaderState.levels[1].lineCounter = line;
    SetLineText(text);
}

inline std::string ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Each test runs in a fresh temporary folder that is its current folder.
class ReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = fs::current_path();
        char pattern[] = "/tmp/velmor_reports_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        fs::current_path(folder_);
        ResetAllRecords();
        gReportServices.openWithShell = RecordOpen;
        gReportServices.playSystemSound = RecordSound;
    }

    void TearDown() override {
        ResetAllRecords();
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    fs::path previous_;
    fs::path folder_;
};

} // namespace report_test
