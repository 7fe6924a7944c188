// WAV images in memory: the PCM data and its format found inside a RIFF
// "WAVE" file's bytes, and a RIFF image made from 16-bit samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct WaveFormat {
    int channels = 0;      // 1 or 2
    int rate = 0;          // frames a second
    int bitsPerSample = 0; // 8 (unsigned) or 16 (signed, little-endian)
};

// The samples of an image: a view into its bytes, whole frames only.
struct WaveView {
    WaveFormat format;
    const uint8_t* data = nullptr;
    size_t bytes = 0;
    size_t frames = 0;
};

// Finds the "fmt " and "data" chunks of a RIFF WAVE image. 1 with the view
// filled; 0 for anything else: not RIFF WAVE, not PCM, 8 or 16 bits and 1 or
// 2 channels, a rate outside 1000-192000, or no data. A data chunk that runs
// past the end of the image is cut at the end.
int ParseWaveImage(std::span<const uint8_t> image, WaveView& view);

// A RIFF WAVE image of 16-bit samples (interleaved when channels is 2).
std::vector<uint8_t> MakeWaveImage(int channels, int rate, std::span<const int16_t> samples);
