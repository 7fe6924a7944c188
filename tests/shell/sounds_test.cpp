// The sound bank: where its files are read from and when, the sound command
// that switches "SOUND", plays of the bank's sounds through ALSA's file
// output, and the program's own sound files made by the build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sound.h"
#include "platform/wave.h"
#include "resources/resource_ids.h"
#include "resources/sound_files.h"
#include "shell/sounds.h"
#include "shell_test_support.h"
#include "tests/platform/sound_output.h"

namespace {

namespace fs = std::filesystem;
using shell_test::WriteFile;

constexpr int kAirCut = 0, kGrinder2 = 3, kPi = 12, kToolChange = 14;

// The fixture's sound of a slot: 50 ms of one sample value that names the
// slot and the version of the file.
std::vector<int16_t> SlotSamples(int slot, int version) {
    return std::vector<int16_t>(size_t(sound_test::kRate / 20),
                                int16_t(100 * (slot + 1) + version));
}
std::string SlotFile(int slot, int version) {
    const std::vector<uint8_t> image = sound_test::Image(SlotSamples(slot, version));
    return std::string(image.begin(), image.end());
}
std::vector<uint8_t> SlotBytes(int slot, int version) {
    return sound_test::Image(SlotSamples(slot, version));
}

intptr_t SoundCommand() {
    return OnMainWindowCommand(kNoWindow, Message::command, kCmdSound, 0);
}

// The current folder and the program folder of their own.
class SoundBankTest : public ::testing::Test {
  protected:
    void SetUp() override {
        shell_test::ResetAll();
        ResetSounds();
        ClearSoundCalls();
        previous_ = fs::current_path();
        here_ = folder_.File("here");
        program_ = folder_.File("program");
        fs::create_directory(here_);
        fs::create_directory(program_);
        fs::current_path(here_);
        gSettingFilePaths.programFolder = program_ + "/";
    }
    void TearDown() override {
        ResetSounds();
        ClearSoundCalls();
        fs::current_path(previous_);
        shell_test::ResetAll();
    }
    // Every slot's file into the folder.
    void WriteAll(const std::string& folder, int version) {
        for (int i = 0; i < kSoundSlotCount; ++i)
            WriteFile(folder + "/" + kSoundFileNames[size_t(i)], SlotFile(i, version));
    }

    shell_test::TempFolder folder_;
    fs::path previous_;
    std::string here_, program_;
};

TEST_F(SoundBankTest, NothingIsReadWithSoundOff) {
    WriteAll(here_, 1);
    gIniSettings.sound = 0;
    LoadSounds();
    EXPECT_EQ(gSoundBank.soundsLoaded, 0);
    for (const std::vector<uint8_t>& slot : gSoundBank.slots)
        EXPECT_TRUE(slot.empty());
}

TEST_F(SoundBankTest, CurrentFolderFirstThenProgramFolder) {
    const struct {
        int slot;
        bool here, program;
        int expectedVersion; // 0: the slot stays empty
    } cases[] = {
        {0, true, false, 1},  {1, false, true, 2},  {2, true, true, 1},
        {3, false, false, 0}, {19, false, true, 2},
    };
    for (const auto& c : cases) {
        if (c.here) WriteFile(here_ + "/" + kSoundFileNames[size_t(c.slot)], SlotFile(c.slot, 1));
        if (c.program)
            WriteFile(program_ + "/" + kSoundFileNames[size_t(c.slot)], SlotFile(c.slot, 2));
    }
    gIniSettings.sound = 1;
    LoadSounds();
    EXPECT_EQ(gSoundBank.soundsLoaded, 1);
    for (const auto& c : cases) {
        const std::vector<uint8_t>& slot = gSoundBank.slots[size_t(c.slot)];
        if (c.expectedVersion == 0)
            EXPECT_TRUE(slot.empty()) << c.slot;
        else
            EXPECT_EQ(slot, SlotBytes(c.slot, c.expectedVersion)) << c.slot;
    }
}

// 32794 flips "SOUND": on reads the files (the first time only), off stops
// the sound.
TEST_F(SoundBankTest, SoundCommandSwitchesLoadsOnceAndStops) {
    WriteAll(here_, 1);
    gIniSettings.sound = 0;
    LoadSounds(); // the start-up with sound off
    EXPECT_EQ(SoundCommand(), 0);
    EXPECT_EQ(gIniSettings.sound, 1);
    EXPECT_EQ(gSoundBank.slots[kToolChange], SlotBytes(kToolChange, 1));

    WriteAll(here_, 2);
    ClearSoundCalls();
    EXPECT_EQ(SoundCommand(), 0);
    EXPECT_EQ(gIniSettings.sound, 0);
    ASSERT_EQ(SoundCalls().size(), 1u);
    EXPECT_EQ(SoundCalls()[0].name, "");
    EXPECT_EQ(SoundCommand(), 0);
    EXPECT_EQ(gIniSettings.sound, 1);
    // Switched on again: what was read stays, nothing is read again.
    for (int i = 0; i < kSoundSlotCount; ++i)
        EXPECT_EQ(gSoundBank.slots[size_t(i)], SlotBytes(i, 1)) << i;
}

// Whether the played samples are all the slot's fixture value.
bool AllOf(const std::vector<int16_t>& played, int slot) {
    const int16_t value = SlotSamples(slot, 1)[0];
    return !played.empty() &&
           std::all_of(played.begin(), played.end(), [&](int16_t s) { return s == value; });
}

TEST_F(SoundBankTest, BankSoundsPlayAndStop) {
    WriteAll(here_, 1);
    fs::remove(here_ + "/" + kSoundFileNames[kPi]);
    gIniSettings.sound = 1;
    LoadSounds();
    const size_t loopLength = SlotSamples(kAirCut, 1).size();
    {
        // Switching sound off ends the loop.
        sound_test::SoundOutput out;
        PlaySoundNamed("aircut1", kSoundLooping);
        ASSERT_TRUE(out.WaitForMoreThan(2 * loopLength));
        EXPECT_EQ(SoundCommand(), 0);
        EXPECT_TRUE(out.WaitUntilQuiet());
        EXPECT_TRUE(AllOf(out.Played(), kAirCut));
    }
    {
        // A sound whose file was missing plays nothing and stops the loop.
        sound_test::SoundOutput out;
        EXPECT_EQ(SoundCommand(), 0);
        PlaySoundNamed("aircut1", kSoundLooping);
        ASSERT_TRUE(out.WaitForMoreThan(2 * loopLength));
        PlaySoundNamed("pi", kSoundToEnd);
        const size_t stopped = out.PlayedCount();
        EXPECT_EQ(out.CountAfterPause(), stopped);
        EXPECT_TRUE(AllOf(out.Played(), kAirCut));
    }
    {
        // A sound to its end, then the bank freed under a looping sound:
        // the loop ends with it.
        sound_test::SoundOutput out;
        PlaySoundNamed("grinder2", kSoundToEnd);
        EXPECT_TRUE(AllOf(out.Played(), kGrinder2));
        EXPECT_EQ(out.PlayedCount(), SlotSamples(kGrinder2, 1).size());
    }
    {
        sound_test::SoundOutput out;
        PlaySoundNamed("aircut1", kSoundLooping);
        ASSERT_TRUE(out.WaitForMoreThan(2 * loopLength));
        FreeSounds();
        const size_t stopped = out.PlayedCount();
        EXPECT_EQ(out.CountAfterPause(), stopped);
        for (const std::vector<uint8_t>& slot : gSoundBank.slots)
            EXPECT_TRUE(slot.empty());
        EXPECT_EQ(gSoundBank.soundsLoaded, 1);
    }
}

// The sounds the build made beside the program: short 16-bit mono sounds,
// audible and not clipped, each of its own.
TEST(ProgramSoundsTest, EveryBankFileIsAShortSoundOfItsOwn) {
    std::vector<std::vector<int16_t>> sounds;
    for (const char* name : kSoundFileNames) {
        const std::string file = shell_test::ReadFile(std::string(VELMOR_BINARY_DIR) + "/" + name);
        const std::vector<uint8_t> image(file.begin(), file.end());
        WaveView view;
        ASSERT_EQ(ParseWaveImage(image, view), 1) << name;
        EXPECT_EQ(view.format.channels, 1) << name;
        EXPECT_EQ(view.format.bitsPerSample, 16) << name;
        const double seconds = double(view.frames) / view.format.rate;
        EXPECT_GE(seconds, 0.04) << name;
        EXPECT_LE(seconds, 1.0) << name;
        std::vector<int16_t> samples(view.frames);
        std::memcpy(samples.data(), view.data, view.bytes);
        int peak = 0;
        for (int16_t s : samples)
            peak = std::max(peak, std::abs(int(s)));
        EXPECT_GT(peak, 4000) << name;
        EXPECT_LT(peak, 32000) << name;
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), samples), 0) << name;
        sounds.push_back(samples);
    }
}

} // namespace
