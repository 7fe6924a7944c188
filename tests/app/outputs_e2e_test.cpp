// The outputs of whole batch runs: two optimising runs started at once in one
// folder each leave a complete output, a full file system keeps the old
// optimised program and ends the run with 255, and a FIFO given as the NC
// program ends the run at once instead of hanging it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

const char kIni[] =
    "[Table]\nTOOL_TABLE=tools.ttl\nCONTROLLER_TABLE=ctl.ctl\nMACHINE_TABLE=mach.mtl\n"
    "[OUTPUTdata]\nTarget_LOGdir=\nTarget_LENGTHdir=\nTarget_VERIFYdir=\n"
    "[Optimize]\nOPT-NC=YES\nCUT-DATA=NO\nTarget_OPT-NCdir=\n"
    "[Define]\nPITCH(WORK)=0.5\nPITCH(MOVE)=0.25\nCONTROL POINT=(0,0,50)\n"
    "PROGRESS BAR=NO\nSOUND=OFF\nthreadnc=1\n";

// A short slot.
const char kSlot[] = "%\nT1 M06\nG90 G00 X5. Y10. Z5.\nG01 Z-2. F500\nX15.\nG00 Z5.\nM30\n%\n";

// A zigzag over the stock of rows lines: an optimised program of some length.
std::string Zigzag(int rows) {
    std::string program = "%\nT1 M06\nG90 G00 X2. Y2. Z5.\nG01 Z-1. F800\n";
    for (int row = 0; row < rows; ++row) {
        char line[64];
        const double y = 2.0 + 16.0 * row / rows;
        std::snprintf(line, sizeof line, "X%.3f Y%.3f\n", row % 2 ? 2.0 : 18.0, y);
        program += line;
    }
    return program + "G00 Z5.\nM30\n%\n";
}

class OutputsE2eTest : public velmor_process::FolderTest {
  protected:
    void SetUp() override {
        FolderTest::SetUp();
        if (HasFatalFailure()) return;
        WriteSettings(folder);
    }
    void TearDown() override {
        if (!mounted.empty()) ::umount2(mounted.c_str(), MNT_DETACH);
        FolderTest::TearDown();
    }
    static void WriteSettings(const std::string& into) {
        velmor_process::WriteSettingSet(into, kIni);
    }
    std::string mounted;
};

// Starts velmor in a child of its own, so that two runs overlap.
pid_t StartVelmor(const std::string& in, const std::vector<std::string>& args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const Outcome out = RunVelmor(in, args);
        ::_exit(out.exitCode == -1000 ? 99 : out.exitCode);
    }
    return pid;
}

int WaitForExit(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST_F(OutputsE2eTest, TwoOptimisingRunsAtOnceEachLeaveAWholeOutput) {
    // Both programs write OPTNC.NC and verify.txt of their folder.
    WriteFile(Path("long.nc"), Zigzag(1500));
    WriteFile(Path("slot.nc"), kSlot);
    const std::vector<std::string> longRun = {"-X7", kStock, "long.nc", "-VA"};
    const std::vector<std::string> slotRun = {"-X7", kStock, "slot.nc", "-VA"};
    using Clock = std::chrono::steady_clock;
    const Clock::time_point longStart = Clock::now();
    ASSERT_EQ(RunVelmor(folder, longRun).exitCode, 0);
    const Clock::duration longTime = Clock::now() - longStart;
    const std::string longNc = ReadFile(Path("OPTNC.NC"));
    const std::string longVerify = ReadFile(Path("verify.txt"));
    const Clock::time_point slotStart = Clock::now();
    ASSERT_EQ(RunVelmor(folder, slotRun).exitCode, 0);
    const Clock::duration slotTime = Clock::now() - slotStart;
    const std::string slotNc = ReadFile(Path("OPTNC.NC"));
    const std::string slotVerify = ReadFile(Path("verify.txt"));
    ASSERT_NE(longNc, slotNc);
    ASSERT_GT(longNc.size(), 4096u); // more than one buffer of writes

    // The short run starts, writes and ends while the long one writes: it
    // starts half the difference of their times after the long one.
    const auto delay = std::max(Clock::duration::zero(), (longTime - slotTime) / 2);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const pid_t first = StartVelmor(folder, longRun);
        std::this_thread::sleep_for(delay);
        const pid_t second = StartVelmor(folder, slotRun);
        ASSERT_GT(first, 0);
        ASSERT_GT(second, 0);
        EXPECT_EQ(WaitForExit(first), 0);
        EXPECT_EQ(WaitForExit(second), 0);
        const std::string nc = ReadFile(Path("OPTNC.NC"));
        EXPECT_TRUE(nc == longNc || nc == slotNc) << nc.size() << " bytes";
        const std::string verify = ReadFile(Path("verify.txt"));
        EXPECT_TRUE(verify == longVerify || verify == slotVerify);
    }
    // No new file of a run is left beside its target.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

TEST_F(OutputsE2eTest, AFullFileSystemKeepsTheOldOptimisedProgramAndEndsWith255) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    const std::string small = Path("small");
    ASSERT_TRUE(fs::create_directory(small));
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "this system lets no tmpfs be mounted here";
    mounted = small;
    WriteSettings(small);
    WriteFile(small + "/slot.nc", kSlot);
    ASSERT_EQ(RunVelmor(small, {"-X7", kStock, "slot.nc"}).exitCode, 0);
    const std::string old = ReadFile(small + "/OPTNC.NC");
    ASSERT_FALSE(old.empty());

    // A longer program, then the file system filled to its last byte.
    WriteFile(small + "/slot.nc", Zigzag(300));
    const int filler = ::open((small + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'f');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    while (::write(filler, "f", 1) == 1) {
    }
    ::close(filler);

    const Outcome out = RunVelmor(small, {"-X7", kStock, "slot.nc"});
    EXPECT_EQ(out.exitCode, 255) << out.errors;
    EXPECT_EQ(ReadFile(small + "/OPTNC.NC"), old);
}

TEST_F(OutputsE2eTest, AFifoAsTheNcProgramEndsTheRunAtOnce) {
    ASSERT_EQ(::mkfifo(Path("program.nc").c_str(), 0600), 0);
    const Outcome out = RunVelmor(folder, {"-X7", kStock, "program.nc"}, 20);
    EXPECT_EQ(out.exitCode, 255) << "-1000: the run hung";
    const std::string log = ReadFile(Path("velmor.log"));
    EXPECT_TRUE(log.find("program.nc - NCデータが存在しません") != std::string::npos ||
                log.find("program.nc - The NC data does not exist.") != std::string::npos)
        << log;
}

} // namespace
