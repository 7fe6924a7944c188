// The named plays: each call is kept for the tests, then the bank's image of
// the name (or the system alarm's tone) goes to the player.
#include "platform/sound.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/wave.h"

namespace {

constexpr size_t kKeptCalls = 1000;

std::vector<SoundCall>& Calls() {
    static std::vector<SoundCall> calls;
    return calls;
}

void Keep(const std::string& name, int how) {
    std::vector<SoundCall>& calls = Calls();
    if (calls.size() >= kKeptCalls) calls.erase(calls.begin());
    calls.push_back(SoundCall{name, how});
}

SoundImageLookup gLookup = nullptr;

// The system alarm: two falling tones of a quarter second together.
const std::vector<uint8_t>& SystemHandImage() {
    static const std::vector<uint8_t> image = [] {
        constexpr int kRate = 22050;
        constexpr double kToneSeconds = 0.12;
        constexpr double kTones[] = {1046.5, 784.0};
        std::vector<int16_t> samples;
        const int toneFrames = int(kToneSeconds * kRate);
        for (double frequency : kTones) {
            for (int i = 0; i < toneFrames; ++i) {
                const double t = double(i) / kRate;
                // A short attack and a linear fall, so the tone does not click.
                const double envelope =
                    std::min(1.0, i / (0.005 * kRate)) * (1.0 - double(i) / toneFrames);
                samples.push_back(
                    int16_t(12000.0 * envelope * std::sin(2.0 * std::numbers::pi * frequency * t)));
            }
        }
        return MakeWaveImage(1, kRate, samples);
    }();
    return image;
}

} // namespace

void SetSoundImageLookup(SoundImageLookup lookup) {
    gLookup = lookup;
}

void PlaySoundNamed(const std::string& name, int how) {
    Keep(name, how);
    if (name == kSystemHandSound) {
        PlayWaveImage(SystemHandImage(), how);
        return;
    }
    PlayWaveImage(gLookup != nullptr ? gLookup(name) : std::span<const uint8_t>(), how);
}

void StopAllSounds() {
    Keep(std::string(), kSoundToEnd);
    PlayWaveImage({}, kSoundAsync);
}

const std::vector<SoundCall>& SoundCalls() {
    return Calls();
}

void ClearSoundCalls() {
    Calls().clear();
}
