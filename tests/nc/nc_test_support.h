// Shared set-up of the NC front-end tests: every record the reader and the
// interpreter touch back to its start, a temporary folder per test, and
// blocks run through the interpreter as the move generator runs them.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/active_tool.h"
#include "nc/block_interpreter.h"
#include "nc/nc_error_texts.h"
#include "nc/nc_handover.h"
#include "nc/nc_reader.h"
#include "nc/nc_records.h"
#include "nc/nc_words.h"
#include "plugins/plugin_host.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "settings/machine_settings.h"
#include "settings/tool_table.h"
#include "workpiece/shell_services.h"

namespace nc_test {

namespace fs = std::filesystem;

inline void ResetEverything() {
    ResetNcRecords();
    ResetControllerSettings();
    ResetNcReader();
    ResetBlockInterpreter();
    ResetNcHandoverState();
    ResetToolTable();
    ResetMachineSettings();
    ResetActiveTool();
    ResetPluginHost();
    gReaderPluginIndex = -1;
    ResetShellServices(); // run state, positions, progress
    gNcProgramPath.clear();
    gIniSettings.progressBar = 0;
}

// The block words reset before each block, as the move generator does.
inline void BeginBlockWords() {
    NcModalState& modal = gNcModalState;
    modal.gWord = 0;
    modal.mWord = -1;
    modal.nWord = modal.oWord = modal.sWord = 0;
    modal.toolCall = 0;
    modal.repeatCount = 1;
    gCurrentMove.sweep = 0.0;
    gCurrentMove.arcLength = 0.0;
    gCurrentMove.xGiven = gCurrentMove.yGiven = gCurrentMove.zGiven = 0;
    gCurrentMove.produced = 0;
}

// Puts text (a line feed is added when it has none) into lineText.
inline void SetLine(const std::string& text) {
    std::string line = text;
    if (line.empty() || line.back() != '\n') line += '\n';
    ASSERT_LT(line.size(), size_t(kNcLineCapacity));
    std::memcpy(gNcReaderState.lineText, line.c_str(), line.size() + 1);
}

// Interprets one block.
inline void RunBlock(const std::string& text) {
    BeginBlockWords();
    SetLine(text);
    InterpretBlock();
}

// Interprets blocks separated by "|" in order.
inline void RunBlocks(const std::string& blocks) {
    size_t start = 0;
    for (;;) {
        size_t bar = blocks.find('|', start);
        RunBlock(blocks.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return;
        start = bar + 1;
    }
}

inline void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A fresh temporary folder, removed at the end of the test.
class TempFolder {
  public:
    TempFolder() {
        char pattern[] = "/tmp/velmor_nc_XXXXXX";
        if (mkdtemp(pattern) != nullptr) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }
    // The folder with its trailing separator, as programFolder holds it.
    std::string folder() const { return path_.string() + "/"; }

  private:
    fs::path path_;
};

// Records the editor calls the reader makes.
struct EditorCalls {
    std::string log; // "J12 " for a jump to line 12, "M13 " for a move to 13
    int windowFound = 1;
    int lineJumps = 1;
};

inline EditorCalls gEditorCalls;

inline void InstallEditor() {
    gEditorCalls = EditorCalls{};
    gEditorServices.linkState = [](int* kind, int* found, int* jumps) {
        *kind = 1;
        *found = gEditorCalls.windowFound;
        *jumps = gEditorCalls.lineJumps;
    };
    gEditorServices.jumpToLine = [](int, int line, int) {
        gEditorCalls.log += "J" + std::to_string(line) + " ";
    };
    gEditorServices.moveToLine = [](int, int line) {
        gEditorCalls.log += "M" + std::to_string(line) + " ";
    };
}

class NcTest : public testing::Test {
  protected:
    void SetUp() override { ResetEverything(); }
    void TearDown() override { ResetEverything(); }
};

} // namespace nc_test
