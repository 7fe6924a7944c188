// Sound output. A sound is named by its sound-bank name ("cutting1",
// "aircut1", "toolchg", ...) or by a system sound name ("SystemHand"); the
// bank's WAV image of a name comes from the lookup its owner registers. One
// sound plays at a time for the process, on a player thread that writes the
// image's samples to the ALSA device; a play replaces the sound that is
// playing, looping or not. With no device, or an image that is empty or not
// a WAV file, a play plays nothing (and so acts as a stop) and says nothing.
// Every call is also kept in a record (the last ones, for the tests).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// How a sound is played.
enum SoundPlay : int {
    kSoundToEnd = 0,   // the caller waits until the sound has ended
    kSoundAsync = 1,   // starts and returns
    kSoundLooping = 3, // starts looping and returns (asynchronous)
};

struct SoundCall {
    std::string name; // empty: every sound stopped
    int how = kSoundToEnd;
};

// The system sound of alarms, played from our own tone.
inline constexpr char kSystemHandSound[] = "SystemHand";

// The memory image of a named sound; empty when there is none.
using SoundImageLookup = std::span<const uint8_t> (*)(const std::string& name);
// Registers the lookup of the bank's names (nullptr: no bank, every bank
// sound is silent).
void SetSoundImageLookup(SoundImageLookup lookup);

// Plays the named sound as asked.
void PlaySoundNamed(const std::string& name, int how);
// Stops every sound being played.
void StopAllSounds();
// The calls since the last ClearSoundCalls, oldest first (at most 1000 kept).
const std::vector<SoundCall>& SoundCalls();
void ClearSoundCalls();

// Plays a WAV image from memory. The image must stay valid and unchanged
// until the sound has ended, has been replaced or StopSoundAndRelease has
// returned. An empty or unreadable image stops what is playing.
void PlayWaveImage(std::span<const uint8_t> image, int how);
// Stops what is playing and returns once the player holds no image any
// more; the images may then be freed.
void StopSoundAndRelease();

// The ALSA playback device: "default" at the start. Tests name "null" or
// "file:FILE=<path>,FORMAT=raw" (the samples written to the file). Takes
// effect at the next play.
void SetSoundDevice(const std::string& device);
