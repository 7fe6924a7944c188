// WAV images: the RIFF chunk walk that finds the PCM format and data, and
// the writer of 16-bit images.
#include "platform/wave.h"

#include <cstring>

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr size_t kRiffHeaderBytes = 12; // "RIFF", size, "WAVE"
constexpr size_t kChunkHeaderBytes = 8; // id, size
constexpr size_t kFormatBytes = 16;     // the PCM "fmt " body
constexpr int kMinRate = 1000, kMaxRate = 192000;

// Building the value from single bytes gives the same result on any host byte order and needs no
// alignment. Widening each byte first keeps the shift by 24 out of signed int.
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void PutId(std::vector<uint8_t>& out, const char* id) {
    out.insert(out.end(), id, id + 4);
}

} // namespace

// The view is cleared first, so a failed parse leaves it empty. On success it points into the
// image, whose bytes must outlive it. The RIFF size field is not consulted; the span's size sets
// the bounds.
int ParseWaveImage(std::span<const uint8_t> image, WaveView& view) {
    view = WaveView{};
    const uint8_t* p = image.data();
    const size_t size = image.size();
    if (size < kRiffHeaderBytes || std::memcmp(p, "RIFF", 4) != 0 ||
        std::memcmp(p + 8, "WAVE", 4) != 0)
        return 0;
    WaveFormat format;
    bool haveFormat = false;
    size_t at = kRiffHeaderBytes;
    // at never passes size, so the unsigned subtraction cannot wrap.
    while (size - at >= kChunkHeaderBytes) {
        const uint8_t* chunk = p + at;
        const size_t body = at + kChunkHeaderBytes;
        const size_t length = Le32(chunk + 4);
        const size_t available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < kFormatBytes || available < kFormatBytes) return 0;
            const uint8_t* f = p + body;
            if (Le16(f) != kFormatPcm) return 0;
            format.channels = Le16(f + 2);
            // A stored rate above the int range turns negative here and fails the kMinRate test
            // below.
            format.rate = int(Le32(f + 4));
            format.bitsPerSample = Le16(f + 14);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The format must precede the data, because the frame size depends on it. The first
            // data chunk settles the result.
            if (!haveFormat) return 0;
            if (format.channels < 1 || format.channels > 2) return 0;
            if (format.bitsPerSample != 8 && format.bitsPerSample != 16) return 0;
            if (format.rate < kMinRate || format.rate > kMaxRate) return 0;
            const size_t frameBytes = size_t(format.channels) * size_t(format.bitsPerSample / 8);
            const size_t bytes = length < available ? length : available;
            view.format = format;
            view.data = p + body;
            // Division drops a partial last frame: 10 bytes of 16-bit stereo, at 4 bytes a frame,
            // give 2 frames and 8 bytes.
            view.frames = bytes / frameBytes;
            view.bytes = view.frames * frameBytes;
            if (view.frames == 0) {
                view = WaveView{};
                return 0;
            }
            return 1;
        }
        // Chunks are padded to an even length.
        const size_t step = length + (length & 1);
        // Comparing with what is left, before advancing, keeps at within the image. A length of 5
        // steps by 6, so an odd chunk without its pad byte ends the parse.
        if (step > available) return 0;
        at = body + step;
    }
    return 0;
}

std::vector<uint8_t> MakeWaveImage(int channels, int rate, std::span<const int16_t> samples) {
    const uint32_t dataBytes = uint32_t(samples.size() * sizeof(int16_t));
    std::vector<uint8_t> out;
    out.reserve(kRiffHeaderBytes + 2 * kChunkHeaderBytes + kFormatBytes + dataBytes);
    PutId(out, "RIFF");
    // Counts everything after this field: 36 bytes plus the data. For 100 samples that is 236, in
    // an image of 244 bytes.
    Put32(out, uint32_t(4 + 2 * kChunkHeaderBytes + kFormatBytes) + dataBytes);
    PutId(out, "WAVE");
    PutId(out, "fmt ");
    Put32(out, kFormatBytes);
    Put16(out, kFormatPcm);
    Put16(out, uint16_t(channels));
    Put32(out, uint32_t(rate));
    Put32(out, uint32_t(rate * channels * 2)); // bytes a second
    Put16(out, uint16_t(channels * 2));        // bytes a frame
    Put16(out, 16);
    PutId(out, "data");
    // 16-bit samples make this length even, so no pad byte follows.
    Put32(out, dataBytes);
    for (int16_t s : samples)
        Put16(out, uint16_t(s));
    return out;
}
