// The sound player: one thread that takes the latest play request and writes
// its samples to an ALSA PCM device in periods, looping when asked, and
// breaks off at once when a newer request arrives. A device that takes
// samples faster than it plays them (ALSA's null and file outputs) is held to
// the clock, so a sound lasts as long there as it sounds on a card. ALSA's
// own error messages are silenced: with no device the program says nothing.
#include <alsa/asoundlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/sound.h"
#include "platform/wave.h"

namespace {

using Clock = std::chrono::steady_clock;

// The device's buffer: short, so a new sound cuts in quickly.
constexpr unsigned kLatencyMicroseconds = 100000;
// Frames written at a time when the device gives no period.
constexpr snd_pcm_uframes_t kDefaultPeriodFrames = 512;
// Writes in a row that may fail before the sound is given up.
constexpr int kMaxWriteFailures = 8;

struct PlayRequest {
    uint64_t serial = 0;
    WaveView view; // no frames: a stop
    bool loop = false;
};

struct OpenDevice {
    snd_pcm_t* pcm = nullptr;
    std::string name;
    WaveFormat format;
    snd_pcm_uframes_t bufferFrames = 0;
    snd_pcm_uframes_t periodFrames = 0;
};

void Quiet(const char*, int, const char*, int, const char*, ...) {}

class Player {
  public:
    ~Player() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    // Hands the request to the player; with wait, returns when it has been
    // played to its end or replaced.
    void Post(const WaveView& view, bool loop, bool wait) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Nothing has played yet: a stop has nothing to stop.
        if (!thread_.joinable() && view.frames == 0) return;
        if (!thread_.joinable()) {
            snd_lib_error_set_handler(Quiet);
            thread_ = std::thread([this] { Run(); });
        }
        pending_ = PlayRequest{++posted_, view, loop};
        hasPending_ = true;
        const uint64_t serial = posted_;
        changed_.notify_all();
        if (wait) changed_.wait(lock, [&] { return done_ >= serial; });
    }

    void SetDevice(const std::string& device) {
        std::lock_guard<std::mutex> lock(mutex_);
        deviceName_ = device;
    }

  private:
    void Run() {
        OpenDevice device;
        for (;;) {
            PlayRequest request;
            std::string name;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return hasPending_ || quit_; });
                if (quit_) break;
                request = pending_;
                hasPending_ = false;
                name = deviceName_;
            }
            if (device.pcm != nullptr && device.name != name) Close(device);
            if (request.view.frames == 0) {
                if (device.pcm != nullptr) {
                    snd_pcm_drop(device.pcm);
                    snd_pcm_prepare(device.pcm);
                }
            } else if (Ready(device, name, request.view.format)) {
                Play(device, request);
            }
            Finish(request.serial);
        }
        Close(device);
    }

    void Finish(uint64_t serial) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = std::max(done_, serial);
        }
        changed_.notify_all();
    }

    bool Interrupted() {
        std::lock_guard<std::mutex> lock(mutex_);
        return hasPending_ || quit_;
    }

    // Waits until the time point or a new request; true when one came.
    bool WaitUntil(Clock::time_point until) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_until(lock, until, [&] { return hasPending_ || quit_; });
    }

    static void Close(OpenDevice& device) {
        if (device.pcm != nullptr) snd_pcm_close(device.pcm);
        device = OpenDevice{};
    }

    // The device open in the image's format; false when there is none.
    static bool Ready(OpenDevice& device, const std::string& name, const WaveFormat& format) {
        if (device.pcm != nullptr && device.format.channels == format.channels &&
            device.format.rate == format.rate &&
            device.format.bitsPerSample == format.bitsPerSample)
            return true;
        Close(device);
        snd_pcm_t* pcm = nullptr;
        // Opened without blocking, so a device held by another program does
        // not hang the player; written with blocking.
        if (snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
            return false;
        const snd_pcm_format_t sampleFormat =
            format.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
        if (snd_pcm_nonblock(pcm, 0) < 0 ||
            snd_pcm_set_params(pcm, sampleFormat, SND_PCM_ACCESS_RW_INTERLEAVED,
                               unsigned(format.channels), unsigned(format.rate), 1,
                               kLatencyMicroseconds) < 0) {
            snd_pcm_close(pcm);
            return false;
        }
        device.pcm = pcm;
        device.name = name;
        device.format = format;
        if (snd_pcm_get_params(pcm, &device.bufferFrames, &device.periodFrames) < 0 ||
            device.periodFrames == 0) {
            device.periodFrames = kDefaultPeriodFrames;
            device.bufferFrames = 2 * kDefaultPeriodFrames;
        }
        return true;
    }

    // Writes the request's samples until they end (once) or a new request
    // arrives; a new request drops what the device still holds.
    void Play(OpenDevice& device, const PlayRequest& request) {
        const WaveView& view = request.view;
        const size_t frameBytes =
            size_t(view.format.channels) * size_t(view.format.bitsPerSample / 8);
        const double rate = view.format.rate;
        const Clock::time_point start = Clock::now();
        auto timeOf = [&](uint64_t frames) {
            return start + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(double(frames) / rate));
        };
        uint64_t written = 0;
        size_t at = 0;
        int failures = 0;
        for (;;) {
            if (at == view.frames) {
                if (!request.loop) break;
                at = 0;
            }
            // Held to the clock: never more than the buffer ahead of it.
            if (written > device.bufferFrames && WaitUntil(timeOf(written - device.bufferFrames)))
                return Drop(device);
            if (Interrupted()) return Drop(device);
            const size_t count = std::min<size_t>(device.periodFrames, view.frames - at);
            snd_pcm_sframes_t n = snd_pcm_writei(device.pcm, view.data + at * frameBytes, count);
            if (n <= 0) {
                // An underrun or a suspend is recovered; anything else, or
                // a device that keeps failing, ends the sound and the
                // device is opened afresh next time.
                if (++failures > kMaxWriteFailures ||
                    (n < 0 && snd_pcm_recover(device.pcm, int(n), 1) < 0))
                    return Close(device);
                continue;
            }
            failures = 0;
            if (snd_pcm_state(device.pcm) == SND_PCM_STATE_PREPARED) snd_pcm_start(device.pcm);
            at += size_t(n);
            written += uint64_t(n);
        }
        // The end: wait (interruptibly) for the last samples to be played.
        if (WaitUntil(timeOf(written))) return Drop(device);
        snd_pcm_drain(device.pcm);
        snd_pcm_prepare(device.pcm);
    }

    static void Drop(OpenDevice& device) {
        snd_pcm_drop(device.pcm);
        snd_pcm_prepare(device.pcm);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
    PlayRequest pending_;
    bool hasPending_ = false;
    bool quit_ = false;
    uint64_t posted_ = 0, done_ = 0;
    std::string deviceName_ = "default";
};

// The process that made the player: a child made by fork has no player
// thread, and its sounds are silent.
pid_t gPlayerProcess = ::getpid();

Player& ThePlayer() {
    static Player player;
    return player;
}

} // namespace

void PlayWaveImage(std::span<const uint8_t> image, int how) {
    if (::getpid() != gPlayerProcess) return;
    WaveView view;
    if (ParseWaveImage(image, view) != 1) view = WaveView{};
    ThePlayer().Post(view, how == kSoundLooping, how == kSoundToEnd);
}

void StopSoundAndRelease() {
    if (::getpid() != gPlayerProcess) return;
    ThePlayer().Post(WaveView{}, false, true);
}

void SetSoundDevice(const std::string& device) {
    ThePlayer().SetDevice(device);
}
