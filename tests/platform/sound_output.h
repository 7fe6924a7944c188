// The sound tests' output: ALSA's file output into a raw file of a temporary
// folder, so that what the player played can be read back as samples.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound.h"
#include "platform/wave.h"

namespace sound_test {

constexpr int kRate = 22050;

// Samples start, start+1, ... (wrapping at 16 bits), so that every sample
// tells where in its sound it stands.
inline std::vector<int16_t> Ramp(double seconds, int start) {
    std::vector<int16_t> samples(size_t(seconds * kRate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(start + int(i));
    return samples;
}

inline std::vector<uint8_t> Image(const std::vector<int16_t>& samples) {
    return MakeWaveImage(1, kRate, samples);
}

class SoundOutput {
  public:
    SoundOutput() {
        char pattern[] = "/tmp/velmor_sound_XXXXXX";
        const char* made = ::mkdtemp(pattern);
        folder_ = made ? made : "";
        // A fresh name for each output: a device of a new name is opened anew.
        path_ = folder_ + "/played.raw";
        SetSoundDevice("file:FILE=" + path_ + ",FORMAT=raw");
    }
    ~SoundOutput() {
        StopSoundAndRelease();
        SetSoundDevice("default");
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    const std::string& Folder() const { return folder_; }

    // The samples written so far.
    std::vector<int16_t> Played() const {
        std::ifstream in(path_, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
        std::vector<int16_t> samples(bytes.size() / 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = int16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
        return samples;
    }
    size_t PlayedCount() const {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(path_, error);
        return error ? 0 : size_t(bytes / 2);
    }
    // Waits until more than `count` samples have been played; false when
    // that has not happened within 10 s.
    bool WaitForMoreThan(size_t count) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (PlayedCount() <= count) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // The count after a pause long enough for a sound still playing to add
    // a few periods.
    size_t CountAfterPause() const {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return PlayedCount();
    }
    // Waits until the output stops growing (no new samples for 300 ms);
    // false when it still grows after 10 s.
    bool WaitUntilQuiet() const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        size_t count = PlayedCount();
        while (std::chrono::steady_clock::now() < until) {
            const size_t now = CountAfterPause();
            if (now == count) return true;
            count = now;
        }
        return false;
    }

  private:
    std::string folder_;
    std::string path_;
};

} // namespace sound_test
