// A real machining run of the velmor program with "SOUND" on: its sounds go
// to ALSA's default device, which the test's ALSA configuration sends into a
// raw file, so the run's soundtrack can be read back; and the same run with
// no sound device at all is silent and says nothing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/app/velmor_process.h"

namespace {

using velmor_process::Outcome;
using velmor_process::ReadFile;
using velmor_process::RunVelmor;
using velmor_process::WriteFile;

namespace fs = std::filesystem;

const char kSlotProgram[] = "%\n"
                            "T1 M06\n"
                            "G90 G00 X5. Y10. Z5.\n"
                            "G01 Z-2. F500\n"
                            "X15.\n"
                            "G00 Z5.\n"
                            "M30\n"
                            "%\n";

constexpr size_t kWaveHeaderBytes = 44; // the files the build makes

// The samples of a sound file the build made beside the program.
std::string ProgramSound(const char* name) {
    return ReadFile(std::string(VELMOR_BINARY_DIR) + "/" + name).substr(kWaveHeaderBytes);
}

class SoundE2eTest : public velmor_process::FolderTest {
  protected:
    void SetUp() override {
        FolderTest::SetUp();
        if (HasFatalFailure()) return;
        velmor_process::WriteSettingSet(
            folder, "[Table]\nTOOL_TABLE=tools.ttl\nCONTROLLER_TABLE=ctl.ctl\n"
                    "MACHINE_TABLE=mach.mtl\n[OUTPUTdata]\nTarget_LOGdir=\nTarget_LENGTHdir=\n"
                    "[Define]\nPITCH(WORK)=0.5\nPITCH(MOVE)=0.25\nCONTROL POINT=(0,0,50)\n"
                    "PROGRESS BAR=NO\nSOUND=ON\nthreadnc=1\n");
        WriteFile(folder + "/slot.nc", kSlotProgram);
        const char* home = ::getenv("HOME");
        if (home != nullptr) previousHome = home;
        // ALSA reads the user's configuration from the home folder.
        fs::create_directory(folder + "/home");
        ::setenv("HOME", (folder + "/home").c_str(), 1);
    }
    void TearDown() override {
        if (previousHome.empty())
            ::unsetenv("HOME");
        else
            ::setenv("HOME", previousHome.c_str(), 1);
        FolderTest::TearDown();
    }
    Outcome Run() { return RunVelmor(folder, {"-X2", "-D(20,20,10,0,0,-10)", "slot.nc"}); }

    std::string previousHome;
};

TEST_F(SoundE2eTest, RunPlaysItsSoundsAndEndsWithTheToolChangeSound) {
    const std::string soundtrack = folder + "/soundtrack.raw";
    WriteFile(folder + "/home/.asoundrc",
              "pcm.!default { type file slave.pcm null file \"" + soundtrack + "\" format raw }\n");
    const Outcome out = Run();
    ASSERT_EQ(out.exitCode, 0) << out.errors;
    EXPECT_EQ(out.errors, "");
    const std::string played = ReadFile(soundtrack);
    // The first paint, the tool change and the clean end each played the
    // tool-change sound to its end (the stock's set-up sound, cut short,
    // among the first ones); between them only the loops of the tool in the
    // air and in the material went out (as far as each got before the next
    // sound).
    const std::string toolChange = ProgramSound("toolchg.wav");
    const std::string workset = ProgramSound("workset.wav");
    ASSERT_GE(played.size(), 3 * toolChange.size());
    EXPECT_EQ(played.substr(0, toolChange.size()), toolChange);
    EXPECT_EQ(played.substr(played.size() - toolChange.size()), toolChange);
    size_t start = 0;
    int toolChanges = 0;
    for (;;) {
        if (played.compare(start, toolChange.size(), toolChange) == 0) {
            start += toolChange.size();
            ++toolChanges;
        } else if (played.compare(start, 64, workset, 0, 64) == 0) {
            // Played without waiting: as far as it got before the next sound.
            size_t n = 0;
            while (n < workset.size() && start + n < played.size() &&
                   played[start + n] == workset[n])
                ++n;
            start += n;
        } else {
            break;
        }
    }
    EXPECT_EQ(toolChanges, 2); // the first paint and the tool change
    ASSERT_LT(start + toolChange.size(), played.size());
    const std::string between = played.substr(start, played.size() - start - toolChange.size());
    const std::string air = ProgramSound("aircut1.wav"), cut = ProgramSound("cutting1.wav");
    const size_t opening = std::min<size_t>(between.size(), 64);
    EXPECT_TRUE(between.compare(0, opening, air, 0, opening) == 0 ||
                between.compare(0, opening, cut, 0, opening) == 0);
}

TEST_F(SoundE2eTest, WithoutASoundDeviceTheRunIsSilentAndSaysNothing) {
    // As on a machine without a sound card: the default device names a card
    // that is not there, which ALSA would complain about on its own.
    WriteFile(folder + "/home/.asoundrc", "defaults.pcm.card 97\ndefaults.ctl.card 97\n");
    const Outcome out = Run();
    ASSERT_EQ(out.exitCode, 0) << out.errors;
    EXPECT_EQ(out.errors, "");
}

} // namespace
