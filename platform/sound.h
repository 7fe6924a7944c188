// Sound output. This machine has no sound device: the calls are kept in a
// record (the last ones, for the tests) and nothing is heard. A sound is
// named by its sound-bank name ("cutting1", "aircut1", "toolchg", ...) or
// by a system sound name ("SystemHand").
#pragma once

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

// Plays the named sound as asked.
void PlaySoundNamed(const std::string& name, int how);
// Stops every sound being played.
void StopAllSounds();
// The calls since the last ClearSoundCalls, oldest first (at most 1000 kept).
const std::vector<SoundCall>& SoundCalls();
void ClearSoundCalls();
