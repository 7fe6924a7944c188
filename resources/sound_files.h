// The sound bank's files, in slot order. The program's own sounds are made
// under these names at build time (resources/sounds/).
#pragma once

#include <array>

inline constexpr int kSoundSlotCount = 20;

inline constexpr std::array<const char*, kSoundSlotCount> kSoundFileNames = {
    "aircut1.wav", "cutting1.wav", "grinder1.wav", "grinder2.wav", "grindoff.wav",
    "hake.wav",    "hera1.wav",    "hera2.wav",    "heraoku.wav",  "kanoku.wav",
    "paper.wav",   "paperoku.wav", "pi.wav",       "pokin.wav",    "toolchg.wav",
    "press.wav",   "touch.wav",    "welding.wav",  "weldoku.wav",  "workset.wav",
};
