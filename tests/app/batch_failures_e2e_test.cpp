// Unattended work that velmor cannot do, started as a user starts it: every
// command, stage and tool that is not built yet, and every save that fails,
// ends the batch with exit code 255, one run-log line that gives the reason
// after the path, the same line on the error stream, and no output file. A
// run that is killed keeps the stamp of its log line.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/velmor_process.h"

namespace {

using velmor_process::Outcome;
using velmor_process::ReadFile;
using velmor_process::RunVelmor;
using velmor_process::WriteFile;

namespace fs = std::filesystem;

const char kStock[] = "-D(20,20,10,0,0,-10)";
const char kTools[] = "I1\nMAGAZINE1 FLAT 4,20\nLENGTH 50\n";
const char kController[] = "PRODUCT = FANUC\nUNIT = 1/1000\n";
const char kSlotProgram[] =
    "%\nT1 M06\nG90 G00 X5. Y10. Z5.\nG01 Z-2. F500\nX15.\nG00 Z5.\nM30\n%\n";

class BatchFailuresTest : public velmor_process::FolderTest {
  protected:
    void SetUp() override {
        FolderTest::SetUp();
        if (HasFatalFailure()) return;
        WriteFile(
            Path("velmor.ini"),
            "[Table]\nTOOL_TABLE=tools.ttl\nCONTROLLER_TABLE=ctl.ctl\nMACHINE_TABLE=mach.mtl\n"
            "[OUTPUTdata]\nTarget_LOGdir=\n[Optimize]\nOPT-NC=NO\nCUT-DATA=NO\n"
            "[Define]\nPITCH(WORK)=0.5\nPITCH(MOVE)=0.25\nCONTROL POINT=(0,0,50)\n"
            "PROGRESS BAR=NO\nSOUND=OFF\nthreadnc=1\n");
        WriteFile(Path("mach.mtl"), "NAME TEST\nATC TYPE DIRECT\n");
        WriteFile(Path("slot.nc"), kSlotProgram);
        WriteFile(Path("m.stl"), "solid m\nendsolid m\n");
        fs::create_directory(Path("adir.zoz")); // a file that cannot be written
        Settings(kTools, kController);
        // A workpiece for the operations: the stock converted to a file.
        const Outcome made_work = RunVelmor(folder, {kStock, "-O", "work.zoz"});
        ASSERT_EQ(made_work.exitCode, 0) << made_work.errors;
        ASSERT_TRUE(fs::is_regular_file(Path("work.zoz")));
    }
    void Settings(const std::string& tools, const std::string& controller) {
        WriteFile(Path("tools.ttl"), tools);
        WriteFile(Path("ctl.ctl"), controller);
    }
};

TEST_F(BatchFailuresTest, WorkNotDoneEndsWithCode255ALogLineAStderrLineAndNoOutput) {
    const std::string slot = Path("slot.nc");
    const std::string work = Path("work.zoz");
    const struct {
        std::vector<std::string> args;
        const char* tools;      // nullptr: the flat end mill
        const char* controller; // nullptr: the plain controller
        std::string path;       // the path the log line names
        const char* reason;     // after " - "
        const char* output;     // must not exist as a file afterwards
    } cases[] = {
        // Commands whose plug-in is not there, or that are not built.
        {{"-X6s1", kStock, "slot.nc", "-O", "out.zoz"},
         nullptr,
         nullptr,
         slot,
         "スロット1のシミュレータプラグインがありません。",
         "out.zoz"},
        // A merge model that does not open, a difference without a reference.
        {{"-D", "work.zoz", "-XAH", "nothing.zoz", "-O", "out.zoz"},
         nullptr,
         nullptr,
         work,
         "を読み込めません。",
         "out.zoz"},
        {{"-D", "work.zoz", "-XD0.1HP", "-O", "out.zoz"},
         nullptr,
         nullptr,
         work,
         "基準形状が指定されていません。",
         "out.zoz"},
        // An STL model without facets.
        {{"-D", "m.stl", "-O", "out.zoz"},
         nullptr,
         nullptr,
         Path("m.stl"),
         "を読み込めません。",
         "out.zoz"},
        // Saves that fail.
        {{"-X6", kStock, "slot.nc", "-O", "missing/folder/x.zoz"},
         nullptr,
         nullptr,
         slot,
         "フォルダがありません。",
         "missing/folder/x.zoz"},
        {{"-X6", kStock, "slot.nc", "-O", "adir.zoz"},
         nullptr,
         nullptr,
         slot,
         "書き込みに失敗しました。",
         "adir.zoz"},
        {{"-D", "work.zoz", "-O", Path("missing/x.zoz")},
         nullptr,
         nullptr,
         work,
         "フォルダがありません。",
         "missing/x.zoz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason + std::string(" / ") + c.args[0]);
        Settings(c.tools ? c.tools : kTools, c.controller ? c.controller : kController);
        fs::remove(Path("velmor.log"));
        const Outcome out = RunVelmor(folder, c.args);
        EXPECT_EQ(out.exitCode, 255) << out.errors;
        // One line: the stamp with the path, the reason after a separator,
        // one line end.
        const std::string log = ReadFile(Path("velmor.log"));
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        const size_t stamp = log.find("：" + c.path);
        ASSERT_NE(stamp, std::string::npos) << log;
        const size_t reason = log.find(c.reason, stamp);
        ASSERT_NE(reason, std::string::npos) << log;
        EXPECT_NE(log.substr(stamp, reason - stamp).find(" - "), std::string::npos) << log;
        EXPECT_EQ(log.back(), '\n');
        // The same line on the error stream.
        const std::string line = log.substr(0, log.size() - 1);
        EXPECT_NE(out.errors.find("velmor: " + line), std::string::npos) << out.errors;
        // No output claimed.
        EXPECT_FALSE(fs::is_regular_file(Path(c.output))) << c.output;
    }
}

TEST_F(BatchFailuresTest, AKilledRunKeepsItsStampInTheLog) {
    // A program long enough to be killed while it runs.
    std::string program = "%\nT1 M06\nG90 G00 X0. Y0. Z5.\nG01 Z-1. F500\n";
    for (int k = 0; k < 4000; ++k)
        program += k % 2 ? "X0. Y20.\n" : "X20. Y0.\n";
    program += "M30\n%\n";
    WriteFile(Path("long.nc"), program);
    WriteFile(Path("velmor.ini"), ReadFile(Path("velmor.ini")) + "PITCH(MOVE)=0.01\n");

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        const std::string program_path = std::string(VELMOR_BINARY_DIR) + "/velmor";
        ::execl(program_path.c_str(), program_path.c_str(), "-X6", kStock, "long.nc", "-O",
                "long.zoz", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Wait for the stamp while the run goes on, then kill the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool running = true, stamped = false;
    while (std::chrono::steady_clock::now() < deadline) {
        stamped = ReadFile(Path("velmor.log")).find("：" + Path("long.nc")) != std::string::npos;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            running = false;
            break;
        }
        if (stamped) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ASSERT_TRUE(running) << "the run ended before it could be killed";
    EXPECT_TRUE(stamped) << ReadFile(Path("velmor.log"));
    EXPECT_FALSE(fs::exists(Path("long.zoz")));
}

} // namespace
