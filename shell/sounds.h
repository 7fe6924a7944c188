// The sound bank: the twenty sound files read whole into memory once, at
// start-up or when sound is first switched on, and played from there by
// name; the sound command that switches "SOUND".
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/ui.h"
#include "resources/sound_files.h"

struct SoundBank {
    // Each slot the whole file, byte for byte, or empty.
    std::array<std::vector<uint8_t>, kSoundSlotCount> slots;
    int soundsLoaded = 0; // 1 from the first load with sound on, never cleared
};

extern SoundBank gSoundBank;

// Fills the bank when "SOUND" is on and it was not filled before. Each file
// is taken from the current folder, else from the program folder; one found
// in neither, or unreadable, leaves its slot empty and is not reported.
void LoadSounds();
// Frees the slots, after stopping any sound that plays from them.
void FreeSounds();
// Command 32794: "SOUND" flipped; on loads the bank, off stops any sound;
// then the menu marks. Answers 0.
intptr_t OnSoundCommand(WindowHandle window);

void ResetSounds();
