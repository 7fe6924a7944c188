// Shared set-up of the run controller's tests: every record a run touches
// back to its start, a headless window whose procedure hands run commands
// and timer 5 to the controller, a flat stock with end mills, and the
// delivery of posted messages as the message loop would.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/active_tool.h"
#include "engine/cutter.h"
#include "engine/interference_records.h"
#include "engine/worker_pool.h"
#include "nc/block_interpreter.h"
#include "nc/coordinate_transforms.h"
#include "nc/move_generator.h"
#include "nc/nc_handover.h"
#include "nc/nc_reader.h"
#include "nc/nc_records.h"
#include "nc/nurbs_moves.h"
#include "nc/run_reports.h"
#include "platform/clock.h"
#include "platform/key_state.h"
#include "platform/message_box.h"
#include "platform/sound.h"
#include "platform/ui.h"
#include "plugins/plugin_host.h"
#include "resources/resource_ids.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "settings/machine_settings.h"
#include "settings/tool_table.h"
#include "shell/main_window.h"
#include "shell/run_controller.h"
#include "shell/run_log.h"
#include "tests/nc/run_records.h"
#include "workpiece/display_services.h"
#include "workpiece/nc_services.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace run_test {

namespace fs = std::filesystem;

constexpr int kTools = 20;
constexpr float kStockTop = 10.0f;

inline intptr_t RunTestWindowProc(WindowHandle window, Message message, uintptr_t wparam,
                                  intptr_t lparam) {
    if (message == Message::command) return OnRunCommand(window, LowWord(wparam));
    if (message == Message::timer && wparam == kRunTimer) return RunTimerTick(window);
    return DefaultWindowProc(window, message, wparam, lparam);
}

// Every record a run reads or writes, back to its start; drawing off, the
// fake clock, a table of kTools tools.
inline void ResetRunTestRecords() {
    ResetEveryRunRecord(kTools);
    UseFakeClock(0);
}

// A tool of the type (kToolFlat, kToolBall, ...) with a flute length of 50.
inline void DefineMill(int number, int type, float diameter) {
    ToolRecord& tool = gToolTable.tools[size_t(number)];
    tool = ToolRecord{};
    tool.defined = 1;
    tool.type = type;
    tool.diameter = diameter;
    tool.fluteLength = 50.0f;
    DeriveToolShape(&tool);
    gToolTable.pen[size_t(number)] = 1;
}

inline void DefineEndMill(int number, float diameter) {
    DefineMill(number, kToolFlat, diameter);
}

inline int LoadTool(int number) {
    SetActiveToolNumber(number);
    gPanelToolNumber = number;
    if (ActivateTool(number, 1, 0.0) != 1) return 0;
    if (ActivateTool(number, 0, gWorkpieceGrid.pitch) != 1) return 0;
    ComputeClearanceMargins();
    return 1;
}

// Blocks separated by "|" as the lines of a program.
inline std::string ProgramText(const std::string& blocks) {
    std::string text;
    for (char c : blocks)
        text += c == '|' ? '\n' : c;
    return text + "\n";
}

// The grid's heights, attributes and line numbers as one byte image.
inline std::vector<uint8_t> GridImage() {
    const WorkpieceGrid& g = gWorkpieceGrid;
    const size_t cells = size_t(g.cellCount);
    std::vector<uint8_t> image(cells * (sizeof(float) + 1 + sizeof(int32_t)));
    uint8_t* at = image.data();
    std::memcpy(at, g.heights, cells * sizeof(float));
    at += cells * sizeof(float);
    std::memcpy(at, g.attributes, cells);
    at += cells;
    if (g.lineNumbers != nullptr) std::memcpy(at, g.lineNumbers, cells * sizeof(int32_t));
    return image;
}

// The undo copy: the height buffer of the letter that is not current.
inline std::vector<float> UndoHeights() {
    const WorkpieceGrid& g = gWorkpieceGrid;
    const float* other = g.heights == g.heightsA ? g.heightsB : g.heightsA;
    if (other == nullptr) return {};
    return std::vector<float>(other, other + g.cellCount);
}

inline float HeightAt(double x, double y) {
    const WorkpieceGrid& g = gWorkpieceGrid;
    const int i = int((x - g.origin.x) / g.pitch + 0.5);
    const int j = int((y - g.origin.y) / g.pitch + 0.5);
    return g.heights[j * g.nx + i];
}

// A fresh temporary folder that is the current folder while the fixture
// lives (the run's reports are written there); the old one is restored.
class RunControllerFixture : public testing::Test {
  protected:
    void SetUp() override {
        previous_ = fs::current_path();
        char pattern[] = "/tmp/velmor_run_ctl_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        fs::current_path(folder_);
        StartClean();
    }
    void TearDown() override {
        if (window_ != kNoWindow) DestroyWindowRecord(window_);
        window_ = kNoWindow;
        ResetRunTestRecords();
        UseRealClock();
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Stock 40 x 20 x 10 at pitch 0.5, a 6 mm end mill (tool 1) active, and
    // more end mills as tools 2, 5 and 7; the tool starts at (0, 0, 50).
    void StartClean() {
        if (window_ != kNoWindow) DestroyWindowRecord(window_);
        ResetRunTestRecords();
        gIniSettings.movePitch = 0.5;
        gIniSettings.targetLengthDir = folder_.string();
        gIniSettings.targetLogDir = folder_.string();
        ASSERT_EQ(DefineStockGrid(Vec3{0, 0, 0}, Vec3{40, 20, kStockTop}, 0.5), 1);
        DefineEndMill(1, 6.0f);
        DefineEndMill(2, 10.0f);
        DefineEndMill(5, 4.0f);
        DefineEndMill(7, 8.0f);
        ASSERT_EQ(LoadTool(1), 1);
        gToolPosition = Vec3{0, 0, 50};
        window_ = CreateWindowRecord("VelmorRunTest", "", RunTestWindowProc);
        ASSERT_NE(window_, kNoWindow);
        gMainWindowHandles.mainWindow = window_;
    }

    void WriteProgram(const std::string& blocks) {
        path_ = (folder_ / "program.nc").string();
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const std::string text = ProgramText(blocks);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        gNcProgramPath = path_;
    }

    // The run command through the window procedure, as the menu sends it.
    intptr_t Command(int command) {
        return SendMessageTo(window_, Message::command, uintptr_t(command), 0);
    }

    // Writes the program and runs it with the command.
    intptr_t Run(const std::string& blocks, int command) {
        WriteProgram(blocks);
        return Command(command);
    }

    // Hands every posted message to its window; returns how many.
    int DeliverPosted() {
        int delivered = 0;
        QueuedMessage message;
        while (QueuedMessageCount() > 0 && PeekAndRemoveMessage(&message)) {
            DispatchMessageRecord(message);
            ++delivered;
        }
        return delivered;
    }

    // The G key: resume and deliver the posted resume command.
    void Go() {
        ASSERT_EQ(ResumePausedRun(window_), 1);
        DeliverPosted();
    }

    fs::path previous_;
    fs::path folder_;
    std::string path_;
    WindowHandle window_ = kNoWindow;
};

} // namespace run_test
