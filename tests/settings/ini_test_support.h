// Shared pieces of the INI tests: a temporary folder that is the current
// directory while a test reads settings, file helpers, and a reset of every
// record the INI reader writes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "plugins/plugin_host.h"
#include "settings/ini_settings.h"
#include "settings/tool_table.h"
#include "workpiece/display_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace ini_test {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline std::string DataPath(const std::string& relative) {
    return std::string(VELMOR_TEST_DATA) + "/settings/" + relative;
}

// Every record the INI reader and writer touch, back to its start values.
inline void ResetEverything() {
    ResetSettings();
    ResetColourTable();
    ResetShellServices();
    ResetMessageBoxes();
    ResetWorkpieceGrid();
    ResetToolTable();
    ResetPluginHost();
    gViewState = ViewState{};
    gCommandLineRequest = CommandLineRequest{};
    gReferenceModelPath.clear();
    gToolPosition = Vec3{};
    gProcessorCount = 1;
    gRunState.englishMode = 1; // messages are checked in English
}

// Messages shown since the last reset.
inline std::vector<std::string> ShownTexts() {
    std::vector<std::string> texts;
    for (const MessageBoxShown& box : gMessageBoxLog.shown)
        texts.push_back(box.text);
    return texts;
}

// A test that reads settings from its own temporary folder, which is the
// current directory while the test runs.
class IniTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/velmor_ini_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd_ = cwd;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        ResetEverything();
    }
    void TearDown() override {
        ResetEverything();
        ASSERT_EQ(chdir(oldCwd_.c_str()), 0);
        std::error_code error;
        std::filesystem::remove_all(dir_, error);
        ASSERT_FALSE(error) << error.message();
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // Writes velmor.ini into the folder and reads the settings.
    void ReadIni(const std::string& content) {
        WriteFile(Path("velmor.ini"), content);
        ReadSettings();
    }
    std::string dir_, oldCwd_;
};

} // namespace ini_test
