// The sound player through ALSA's file output: what it writes is what was
// played, so the tests read back which samples went out in which order.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sound.h"
#include "platform/wave.h"
#include "tests/platform/sound_output.h"

namespace {

using sound_test::Image;
using sound_test::kRate;
using sound_test::Ramp;
using sound_test::SoundOutput;

class SoundPlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetSoundImageLookup(nullptr);
        ClearSoundCalls();
    }
    void TearDown() override {
        SetSoundImageLookup(nullptr);
        ClearSoundCalls();
    }
};

// True when the samples are a prefix of the loop's samples repeated.
bool IsLoopPrefix(const std::vector<int16_t>& played, size_t count,
                  const std::vector<int16_t>& loop) {
    for (size_t i = 0; i < count; ++i)
        if (played[i] != loop[i % loop.size()]) return false;
    return true;
}

TEST_F(SoundPlayerTest, LoopingSoundIsStoppedByTheNextSound) {
    SoundOutput out;
    const std::vector<int16_t> loop = Ramp(0.1, 1000);
    const std::vector<int16_t> next = Ramp(0.2, -20000);
    const std::vector<uint8_t> loopImage = Image(loop), nextImage = Image(next);

    PlayWaveImage(loopImage, kSoundLooping);
    // The loop goes round and round until something else plays.
    ASSERT_TRUE(out.WaitForMoreThan(3 * loop.size()));
    PlayWaveImage(nextImage, kSoundToEnd);

    // Played to its end: the next sound, whole, closes the output, after
    // whole or cut-off rounds of the loop.
    const std::vector<int16_t> played = out.Played();
    ASSERT_GT(played.size(), 3 * loop.size() + next.size());
    const size_t loopPart = played.size() - next.size();
    EXPECT_TRUE(IsLoopPrefix(played, loopPart, loop));
    EXPECT_TRUE(std::equal(next.begin(), next.end(), played.begin() + long(loopPart)));
    // And the loop does not come back.
    EXPECT_EQ(out.CountAfterPause(), played.size());
}

TEST_F(SoundPlayerTest, AsynchronousPlayReturnsWhileTheSoundPlays) {
    SoundOutput out;
    const std::vector<int16_t> longSound = Ramp(4.0, 0);
    const std::vector<uint8_t> image = Image(longSound);

    PlayWaveImage(image, kSoundAsync);
    // Back at once: of four seconds at most the device's buffer is out.
    EXPECT_LT(out.PlayedCount(), longSound.size() / 2);
    ASSERT_TRUE(out.WaitForMoreThan(0));
    // A stop ends it.
    StopAllSounds();
    ASSERT_TRUE(out.WaitUntilQuiet());
    EXPECT_LT(out.PlayedCount(), longSound.size() / 2);
    const std::vector<int16_t> played = out.Played();
    EXPECT_TRUE(std::equal(played.begin(), played.end(), longSound.begin()));
}

TEST_F(SoundPlayerTest, SynchronousPlayReturnsAfterTheWholeSound) {
    SoundOutput out;
    const std::vector<int16_t> samples = Ramp(0.3, 5);
    PlayWaveImage(Image(samples), kSoundToEnd);
    EXPECT_EQ(out.Played(), samples);
}

// An image that is empty or not a WAV file plays nothing: it stops the loop.
TEST_F(SoundPlayerTest, UnplayableImageStopsTheLoop) {
    const std::vector<uint8_t> notWave(100, 'x');
    const std::vector<uint8_t> empty;
    for (const std::vector<uint8_t>* image : {&empty, &notWave}) {
        SoundOutput out;
        const std::vector<int16_t> loop = Ramp(0.05, 300);
        const std::vector<uint8_t> loopImage = Image(loop);
        PlayWaveImage(loopImage, kSoundLooping);
        ASSERT_TRUE(out.WaitForMoreThan(2 * loop.size()));
        PlayWaveImage(*image, kSoundToEnd);
        const std::vector<int16_t> played = out.Played();
        EXPECT_TRUE(IsLoopPrefix(played, played.size(), loop)) << image->size();
        EXPECT_EQ(out.CountAfterPause(), played.size()) << image->size();
    }
}

// The named plays: a bank name through the registered lookup, the system
// alarm from its own tone even without a bank; each call is recorded.
std::vector<uint8_t> gBankImage;
std::span<const uint8_t> BankLookup(const std::string& name) {
    if (name == "toolchg") return gBankImage;
    return {};
}

TEST_F(SoundPlayerTest, NamedSoundsComeFromTheBankOrTheSystemTone) {
    {
        SoundOutput out;
        PlaySoundNamed("toolchg", kSoundToEnd); // no bank: nothing
        EXPECT_EQ(out.PlayedCount(), 0u);
        PlaySoundNamed(kSystemHandSound, kSoundToEnd);
        EXPECT_GT(out.PlayedCount(), size_t(kRate / 10));
    }
    {
        SoundOutput out;
        const std::vector<int16_t> samples = Ramp(0.1, 77);
        gBankImage = Image(samples);
        SetSoundImageLookup(BankLookup);
        PlaySoundNamed("toolchg", kSoundToEnd);
        PlaySoundNamed("pi", kSoundToEnd); // not in the bank: nothing more
        EXPECT_EQ(out.Played(), samples);
        StopSoundAndRelease();
    }
    const std::vector<SoundCall>& calls = SoundCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1].name, kSystemHandSound);
    EXPECT_EQ(calls[3].name, "pi");
    EXPECT_EQ(calls[3].how, kSoundToEnd);
}

// No device: a sound to its end does not wait for its length, and ALSA's
// complaints are not printed.
TEST_F(SoundPlayerTest, WithoutADevicePlaysNothingAndSaysNothing) {
    SetSoundDevice("velmor_no_such_device"); // ALSA would say "Unknown PCM"
    const std::vector<uint8_t> image = Image(Ramp(30.0, 0));
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    PlayWaveImage(image, kSoundToEnd);
    PlayWaveImage(image, kSoundLooping);
    StopSoundAndRelease();
    const auto took = std::chrono::steady_clock::now() - start;
    const std::string said = testing::internal::GetCapturedStderr();
    SetSoundDevice("default");
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_EQ(said, "");
}

// Bytes of a WAV image with the given chunks after "RIFF", size, "WAVE".
std::vector<uint8_t> Riff(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks,
                          const char* form = "WAVE") {
    const std::string head = std::string("RIFF\0\0\0\0", 8) + std::string(form, 4);
    std::vector<uint8_t> out(head.begin(), head.end());
    for (const auto& [id, body] : chunks) {
        out.insert(out.end(), id.begin(), id.end());
        const uint32_t n = uint32_t(body.size());
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(n >> (8 * i)));
        out.insert(out.end(), body.begin(), body.end());
        if (n & 1) out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> Fmt(int format, int channels, int rate, int bits) {
    const int frameBytes = channels * bits / 8;
    std::vector<uint8_t> f;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            f.push_back(uint8_t(v >> (8 * i)));
    };
    put(uint32_t(format), 2);
    put(uint32_t(channels), 2);
    put(uint32_t(rate), 4);
    put(uint32_t(rate * frameBytes), 4);
    put(uint32_t(frameBytes), 2);
    put(uint32_t(bits), 2);
    return f;
}

TEST(WaveImageTest, FindsFormatAndSamples) {
    const std::vector<uint8_t> six(6, 0x80), odd = {1, 2, 3};
    const struct {
        const char* what;
        std::vector<uint8_t> image;
        int ok;
        int channels, rate, bits;
        size_t frames;
    } cases[] = {
        {"16-bit mono", Riff({{"fmt ", Fmt(1, 1, 22050, 16)}, {"data", six}}), 1, 1, 22050, 16, 3},
        {"8-bit stereo", Riff({{"fmt ", Fmt(1, 2, 8000, 8)}, {"data", six}}), 1, 2, 8000, 8, 3},
        {"an odd chunk before, padded",
         Riff({{"LIST", odd}, {"fmt ", Fmt(1, 1, 44100, 16)}, {"data", six}}), 1, 1, 44100, 16, 3},
        {"half a frame at the end", Riff({{"fmt ", Fmt(1, 2, 8000, 16)}, {"data", six}}), 1, 2,
         8000, 16, 1},
        {"not WAVE", Riff({{"fmt ", Fmt(1, 1, 22050, 16)}, {"data", six}}, "AVI "), 0, 0, 0, 0, 0},
        {"float samples", Riff({{"fmt ", Fmt(3, 1, 22050, 32)}, {"data", six}}), 0, 0, 0, 0, 0},
        {"24 bits", Riff({{"fmt ", Fmt(1, 1, 22050, 24)}, {"data", six}}), 0, 0, 0, 0, 0},
        {"three channels", Riff({{"fmt ", Fmt(1, 3, 22050, 16)}, {"data", six}}), 0, 0, 0, 0, 0},
        {"rate 0", Riff({{"fmt ", Fmt(1, 1, 0, 16)}, {"data", six}}), 0, 0, 0, 0, 0},
        {"data before fmt", Riff({{"data", six}, {"fmt ", Fmt(1, 1, 22050, 16)}}), 0, 0, 0, 0, 0},
        {"no data", Riff({{"fmt ", Fmt(1, 1, 22050, 16)}}), 0, 0, 0, 0, 0},
        {"empty data", Riff({{"fmt ", Fmt(1, 1, 22050, 16)}, {"data", {}}}), 0, 0, 0, 0, 0},
        {"short header", {'R', 'I', 'F', 'F', 0, 0}, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        WaveView view;
        EXPECT_EQ(ParseWaveImage(c.image, view), c.ok) << c.what;
        EXPECT_EQ(view.format.channels, c.channels) << c.what;
        EXPECT_EQ(view.format.rate, c.rate) << c.what;
        EXPECT_EQ(view.format.bitsPerSample, c.bits) << c.what;
        EXPECT_EQ(view.frames, c.frames) << c.what;
    }
    // A data chunk whose size runs past the image ends with the image.
    std::vector<uint8_t> cut = Riff({{"fmt ", Fmt(1, 1, 22050, 16)}, {"data", six}});
    cut.resize(cut.size() - 2);
    WaveView view;
    ASSERT_EQ(ParseWaveImage(cut, view), 1);
    EXPECT_EQ(view.frames, 2u);
}

TEST(WaveImageTest, MadeImageReadsBack) {
    const std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 1234};
    const std::vector<uint8_t> image = MakeWaveImage(2, 11025, samples);
    WaveView view;
    ASSERT_EQ(ParseWaveImage(image, view), 1);
    EXPECT_EQ(view.format.channels, 2);
    EXPECT_EQ(view.format.rate, 11025);
    EXPECT_EQ(view.frames, 3u);
    ASSERT_EQ(view.bytes, samples.size() * 2);
    EXPECT_EQ(std::memcmp(view.data, samples.data(), view.bytes), 0); // little-endian host
}

} // namespace
