// Makes the program's own sound files at build time: each of the sound
// bank's twenty sounds is synthesised here from tones, filtered noise and
// envelopes, and written as a 16-bit mono WAV file into the folder given as
// the only argument (the program folder of the build).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "platform/wave.h"
#include "resources/sound_files.h"

namespace {

constexpr int kRate = 22050;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A deterministic white-noise source in [-1, 1], so every build makes the
// same files.
struct Noise {
    uint32_t state = 0x9E3779B9u;
    double Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return double(state) / 2147483647.5 - 1.0;
    }
};

// One-pole low-pass at the cut-off frequency.
struct LowPass {
    double a = 0, y = 0;
    explicit LowPass(double cutoff) : a(1.0 - std::exp(-kTwoPi * cutoff / kRate)) {}
    double operator()(double x) { return y += a * (x - y); }
};

// Low-pass minus its input's low part: a rough band between the two.
struct BandPass {
    LowPass low, high;
    BandPass(double from, double to) : low(to), high(from) {}
    double operator()(double x) {
        const double l = low(x);
        return l - high(l);
    }
};

// A sine whose frequency may change from sample to sample.
struct Tone {
    double phase = 0;
    double operator()(double frequency) {
        phase += kTwoPi * frequency / kRate;
        if (phase > kTwoPi) phase -= kTwoPi;
        return std::sin(phase);
    }
};

// Rises over `attack` seconds, then falls exponentially with time constant `decay`.
double Strike(double t, double attack, double decay) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

// Fades in and out over `edge` seconds at both ends of a sound `length` long.
double Ends(double t, double length, double edge) {
    return std::clamp(std::min(t, length - t) / edge, 0.0, 1.0);
}

using Voice = std::function<double(double t)>;

// Samples of `seconds`, from the voice's value at each time, scaled to 16
// bits; the last 10 ms fade out, so that no sound ends with a click.
std::vector<int16_t> Render(double seconds, double gain, const Voice& voice) {
    const int frames = int(seconds * kRate);
    std::vector<int16_t> out(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        const double fade = std::min(1.0, (seconds - t) / 0.01);
        const double v = std::clamp(gain * fade * voice(t), -1.0, 1.0);
        out[size_t(i)] = int16_t(std::lround(v * 32000.0));
    }
    return out;
}

// A sound that loops: `seconds` of the voice whose first 50 ms are cross-faded
// with the 50 ms that follow the end, so the loop joins without a click.
std::vector<int16_t> RenderLoop(double seconds, double gain, const Voice& voice) {
    constexpr double kJoin = 0.05;
    const int frames = int(seconds * kRate), join = int(kJoin * kRate);
    std::vector<double> v(static_cast<size_t>(frames + join));
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = gain * voice(double(i) / kRate);
    std::vector<int16_t> out(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        double x = v[size_t(i)];
        if (i < join) {
            const double w = double(i) / join;
            x = w * x + (1.0 - w) * v[size_t(frames + i)];
        }
        out[size_t(i)] = int16_t(std::lround(std::clamp(x, -1.0, 1.0) * 32000.0));
    }
    return out;
}

// The sounds that are also played in a loop (the run's, the grinder's, the
// spatula's, the welding's) keep every modulation to whole cycles of their
// length.
std::vector<int16_t> AirCut() {
    Noise noise;
    LowPass air(700);
    Tone hum;
    return RenderLoop(0.6, 0.5, [=](double t) mutable {
        const double swell = 0.75 + 0.25 * std::sin(kTwoPi * t / 0.3);
        return swell * (0.8 * air(noise.Next()) + 0.15 * hum(180));
    });
}

std::vector<int16_t> Cutting() {
    Noise noise;
    BandPass chips(900, 4000);
    Tone spindle, second;
    return RenderLoop(0.6, 0.7, [=](double t) mutable {
        const double teeth = 0.6 + 0.4 * std::sin(kTwoPi * 40 * t); // tooth passing
        return teeth * (0.35 * spindle(1400) + 0.15 * second(2800) + 0.9 * chips(noise.Next()));
    });
}

std::vector<int16_t> GrinderHeld() {
    Noise noise;
    BandPass grit(2000, 8000);
    Tone wheel, upper;
    return RenderLoop(0.5, 0.6, [=](double t) mutable {
        const double wobble = 0.85 + 0.15 * std::sin(kTwoPi * 10 * t);
        return wobble * (0.4 * wheel(3000) + 0.15 * upper(6000) + 0.5 * grit(noise.Next()));
    });
}

std::vector<int16_t> Grinding() {
    Noise noise;
    BandPass sparks(1500, 9000);
    Tone wheel;
    return RenderLoop(0.8, 0.7, [=](double t) mutable {
        const double bite = 0.8 + 0.2 * std::sin(kTwoPi * 5 * t);
        return bite * (0.35 * wheel(2900) + 1.1 * sparks(noise.Next()));
    });
}

std::vector<int16_t> GrinderOff() {
    Tone wheel, upper;
    return Render(0.6, 0.6, [=](double t) mutable {
        const double f = 300 + 2700 * std::exp(-t / 0.18); // spinning down
        return Strike(t, 0.005, 0.25) * (0.7 * wheel(f) + 0.3 * upper(2 * f));
    });
}

std::vector<int16_t> Brush() {
    Noise noise;
    BandPass bristles(600, 3500);
    return Render(0.6, 0.9, [=](double t) mutable {
        const double stroke = std::pow(std::sin(std::numbers::pi * t / 0.2), 2); // three strokes
        return stroke * bristles(noise.Next());
    });
}

std::vector<int16_t> SpatulaOn() {
    Noise noise;
    BandPass scrape(1500, 6000);
    Tone click;
    return Render(0.15, 0.8, [=](double t) mutable {
        return Strike(t, 0.001, 0.01) * click(1800) +
               Strike(t - 0.02, 0.01, 0.05) * scrape(noise.Next());
    });
}

std::vector<int16_t> SpatulaWorking() {
    Noise noise;
    BandPass scrape(1800, 7000);
    return RenderLoop(0.5, 1.0, [=](double t) mutable {
        const double rough = 0.55 + 0.45 * std::sin(kTwoPi * 24 * t);
        return rough * scrape(noise.Next());
    });
}

std::vector<int16_t> SpatulaDown() {
    Tone a, b;
    return Render(0.15, 0.7, [=](double t) mutable {
        return Strike(t, 0.001, 0.03) * (0.6 * a(900) + 0.4 * b(1310));
    });
}

std::vector<int16_t> BrushDown() {
    Noise noise;
    LowPass puff(1200);
    Tone tap;
    return Render(0.15, 0.7, [=](double t) mutable {
        return Strike(t, 0.002, 0.04) * (0.6 * tap(400) + 0.8 * puff(noise.Next()));
    });
}

std::vector<int16_t> Sandpaper() {
    Noise noise;
    BandPass rasp(2500, 10000);
    return Render(0.5, 1.0, [=](double t) mutable {
        const double rub = std::fabs(std::sin(kTwoPi * 4 * t)); // back and forth
        return Ends(t, 0.5, 0.02) * rub * rasp(noise.Next());
    });
}

std::vector<int16_t> SandpaperDown() {
    Noise noise;
    LowPass thud(2000);
    return Render(0.12, 0.8,
                  [=](double t) mutable { return Strike(t, 0.001, 0.025) * thud(noise.Next()); });
}

std::vector<int16_t> Beep() {
    Tone tone;
    return Render(0.08, 0.5, [=](double t) mutable { return Ends(t, 0.08, 0.005) * tone(2000); });
}

std::vector<int16_t> Bell() {
    Tone low, high;
    return Render(0.4, 0.6, [=](double t) mutable {
        return 0.6 * Strike(t, 0.002, 0.06) * low(660) +
               0.6 * Strike(t - 0.09, 0.002, 0.12) * high(1320);
    });
}

std::vector<int16_t> ToolChange() {
    Noise noise;
    LowPass body(900);
    BandPass air(2000, 8000);
    Tone clunk, clunk2;
    return Render(0.45, 0.8, [=](double t) mutable {
        const double n = noise.Next();
        return Strike(t, 0.002, 0.04) * (0.6 * clunk(150) + 0.6 * body(n)) +
               0.25 * Ends(t - 0.06, 0.22, 0.03) * air(n) +
               Strike(t - 0.3, 0.002, 0.04) * 0.6 * clunk2(210);
    });
}

std::vector<int16_t> Press() {
    Noise noise;
    LowPass body(400);
    Tone thump;
    return Render(0.35, 0.9, [=](double t) mutable {
        return Strike(t, 0.003, 0.08) *
               (0.8 * thump(40 + 80 * std::exp(-t / 0.05)) + 0.5 * body(noise.Next()));
    });
}

std::vector<int16_t> Touch() {
    Tone tick;
    return Render(0.05, 0.6,
                  [=](double t) mutable { return Strike(t, 0.0005, 0.008) * tick(3000); });
}

std::vector<int16_t> Welding() {
    Noise noise, sparks;
    BandPass crackle(1000, 9000);
    Tone buzz;
    return RenderLoop(0.6, 0.6, [=](double) mutable {
        const double pop = sparks.Next() > 0.97 ? 1.0 : 0.0; // random crackles
        return (0.25 * buzz(100) * (0.5 + 0.5 * noise.Next()) +
                crackle(1.2 * pop + 0.3 * noise.Next()));
    });
}

std::vector<int16_t> WeldingEnd() {
    Noise noise, sparks;
    BandPass crackle(1000, 9000);
    return Render(0.2, 0.8, [=](double t) mutable {
        const double pop = sparks.Next() > 0.97 ? 1.0 : 0.0;
        return Strike(t, 0.002, 0.06) * crackle(1.2 * pop + 0.3 * noise.Next());
    });
}

std::vector<int16_t> WorkSet() {
    Tone first, second;
    return Render(0.25, 0.5, [=](double t) mutable {
        return Strike(t, 0.003, 0.05) * first(880) + Strike(t - 0.08, 0.003, 0.07) * second(1175);
    });
}

// In the order of the bank's slots.
std::vector<int16_t> (*const kSounds[kSoundSlotCount])() = {
    AirCut,         Cutting,     GrinderHeld, Grinding,  GrinderOff,    Brush,   SpatulaOn,
    SpatulaWorking, SpatulaDown, BrushDown,   Sandpaper, SandpaperDown, Beep,    Bell,
    ToolChange,     Press,       Touch,       Welding,   WeldingEnd,    WorkSet,
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    for (int i = 0; i < kSoundSlotCount; ++i) {
        const std::string path = folder + "/" + kSoundFileNames[size_t(i)];
        const std::vector<uint8_t> image = MakeWaveImage(1, kRate, kSounds[i]());
        FILE* out = std::fopen(path.c_str(), "wb");
        bool ok = out != nullptr;
        if (ok) ok = std::fwrite(image.data(), 1, image.size(), out) == image.size();
        if (out != nullptr && std::fclose(out) != 0) ok = false;
        if (!ok) {
            std::fprintf(stderr, "%s: cannot write\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
