// The simulator plug-in run against the recording fixture plug-in
// (tests/plugins/fixtures/simulator_plugin.c): the calls in their order with
// the grid and the tool, whole moves and steps, a status of 0 or below that
// stops the run, and the refusal while a run is paused.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "nc/alarms.h"
#include "platform/dynamic_library.h"
#include "shell/command_dispatch.h"
#include "shell/simulator_run.h"
#include "tests/shell/run_test_support.h"

namespace {

using namespace run_test;

constexpr int kSlot0 = kCmdSimulatorBase + 1;

// A rapid (whole), a plunge of 2 mm (Z only: one step), a line along X
// (whole), a short slope (X and Y move 0.05: steps of the move pitch), a
// rapid up (one step).
const char kSlot[] = "G90 G00 X5. Y10. Z15.|G01 Z8. F500|X15.|X15.05 Y10.05 Z7.|G00 Z15.|M30";

class SimulatorRunTest : public RunControllerFixture {
  protected:
    void SetUp() override {
        RunControllerFixture::SetUp();
        const fs::path libraries = folder_ / "lib";
        fs::create_directory(libraries);
        fs::copy_file(std::string(VELMOR_PLUGIN_FIXTURE_DIR) + "/libvelmor_fixture_simulator.so",
                      libraries / "libvlsim.so");
        Load();
    }
    // The fixture as simulator slot 0 (a clean start unloads it).
    void Load() {
        gPluginTables.libraryFolder = (folder_ / "lib").string();
        LoadPlugins();
        ASSERT_NE(gPluginTables.simulator[0].VLSIMCUTWORK, nullptr);
        StopAt(0, 1);
    }
    void TearDown() override {
        ResetSimulatorRun();
        ResetEveryRunRecord(kTools);
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    void* Library() const { return gPluginTables.simulator[0].library; }
    std::string Calls() const {
        auto log =
            reinterpret_cast<const char* (*)()>(FindLibrarySymbol(Library(), "FixtureCallLog"));
        return log ? log() : "(no log)";
    }
    void StopAt(int n, int status) {
        auto stop =
            reinterpret_cast<void (*)(int, int)>(FindLibrarySymbol(Library(), "FixtureStopAt"));
        ASSERT_NE(stop, nullptr);
        stop(n, status);
    }
    intptr_t Simulate(const std::string& blocks) {
        WriteProgram(blocks);
        return OnSimulatorRunCommand(window_, kSlot0);
    }
};

TEST_F(SimulatorRunTest, ThePluginReceivesTheCallsInOrderAndCutsTheGrid) {
    // Grid 81 x 41 (40 x 20 at 0.5); tool 1 is a flat end mill of diameter
    // 6 (type 2); steps of the move pitch 0.5 go as lines.
    EXPECT_EQ(Simulate(kSlot), 0) << gCommandFailure.english;
    EXPECT_EQ(Calls(), "PARAMETER GETWORK:81x41 START GETTOOL:2:6 GETTOOLLEN "
                       "CUT:1:0:5,10,15 CUT:2:1:5,10,8 CUT:3:1:15,10,8 "
                       "CUT:4:1:15.025,10.025,7.5 CUT:4:1:15.05,10.05,7 CUT:5:1:15.05,10.05,15 "
                       "END");
    // The fixture lowered the cells under the ends of the moves.
    EXPECT_FLOAT_EQ(HeightAt(5.0, 10.0), 8.0f);
    EXPECT_FLOAT_EQ(HeightAt(15.0, 10.0), 7.0f);
    EXPECT_EQ(gWorkpieceGrid.surfaceState, 2);
    EXPECT_EQ(gRunState.runMode, 0);
    EXPECT_EQ(gRunState.alarmCode, 0);
}

// A NURBS move goes to the plug-in as straight steps through the curve's
// step points: a linear curve from X5 to X15 at Y10 Z8 in steps of the move
// pitch (0.5), the last exactly at its end.
TEST_F(SimulatorRunTest, ANurbsMoveIsPassedAsStraightSteps) {
    EXPECT_EQ(Simulate("G90 G00 X5. Y10. Z15.|G01 Z8. F500|G06.2 P2 F500. K0. X5. Y10. Z8. R1.|"
                       "K0. X15. Y10. Z8. R1.|K1.|K1.|G00 Z15.|M30"),
              0)
        << gCommandFailure.english;
    const std::string calls = Calls();
    std::vector<double> xs;
    for (size_t at = calls.find("CUT:"); at != std::string::npos; at = calls.find("CUT:", at + 1)) {
        int block = 0, motion = 0;
        double x = 0, y = 0, z = 0;
        ASSERT_EQ(std::sscanf(calls.c_str() + at, "CUT:%d:%d:%lf,%lf,%lf", &block, &motion, &x, &y,
                              &z),
                  5);
        if (motion == 1 && y == 10.0 && z == 8.0 && x > 5.0) xs.push_back(x);
    }
    ASSERT_GE(xs.size(), 20u) << calls;
    for (size_t k = 1; k < xs.size(); ++k)
        EXPECT_GT(xs[k], xs[k - 1]) << calls;
    EXPECT_DOUBLE_EQ(xs.back(), 15.0);
    EXPECT_FLOAT_EQ(HeightAt(10.0, 10.0), 8.0f);
    EXPECT_FLOAT_EQ(HeightAt(15.0, 10.0), 8.0f);
}

TEST_F(SimulatorRunTest, AToolChangeHandsTheNewToolOver) {
    EXPECT_EQ(Simulate("G90 G00 X5. Y10. Z15.|T5 M06|G00 X6.|M30"), 0) << gCommandFailure.english;
    EXPECT_EQ(Calls(), "PARAMETER GETWORK:81x41 START GETTOOL:2:6 GETTOOLLEN "
                       "CUT:1:0:5,10,15 GETTOOL:2:4 GETTOOLLEN CUT:3:0:6,10,15 END");
    EXPECT_EQ(gActiveTool.toolNumber, 5);
}

TEST_F(SimulatorRunTest, AStatusOfZeroOrBelowStopsTheRun) {
    const struct {
        int status;
        intptr_t answer;
        int alarms;
    } cases[] = {{0, 0, 0}, {-7, kCommandFailed, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        StartClean();
        Load();
        gRunState.englishMode = 1;
        StopAt(2, c.status);
        EXPECT_EQ(Simulate(kSlot), c.answer);
        EXPECT_EQ(Calls(), "PARAMETER GETWORK:81x41 START GETTOOL:2:6 GETTOOLLEN "
                           "CUT:1:0:5,10,15 CUT:2:1:5,10,8 END");
        EXPECT_EQ(gMessageBoxLog.shown.size(), size_t(c.alarms));
        if (c.alarms) {
            std::string text;
            ASSERT_EQ(FormatAlarmText(7, 1, 0, text), 1);
            EXPECT_EQ(gMessageBoxLog.shown[0].caption, text);
            // The tool goes back to where the run started.
            EXPECT_EQ(gToolPosition.z, 50.0);
            EXPECT_NE(gCommandFailure.english.find("alarm 7"), std::string::npos);
        }
        EXPECT_EQ(gRunState.runMode, 0);
    }
}

TEST_F(SimulatorRunTest, IsRefusedWhileARunIsPaused) {
    WriteProgram(kSlot);
    gRunState.runPaused = 1;
    const std::vector<uint8_t> grid = GridImage();
    EXPECT_EQ(OnSimulatorRunCommand(window_, kSlot0), kCommandFailed);
    EXPECT_NE(gCommandFailure.english.find("paused"), std::string::npos);
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(GridImage(), grid);
    gRunState.runPaused = 0;
}

} // namespace
