// The sound bank: its loading from the current folder or the program
// folder, its lookup by sound name for the player, its freeing, and the
// sound command.
#include "shell/sounds.h"

#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "platform/sound.h"
#include "platform/text_file.h"
#include "settings/ini_settings.h"
#include "shell/main_window.h"
#include "shell/menu_state.h"
#include "workpiece/shell_services.h"

SoundBank gSoundBank;

namespace {

// The whole file into the slot; false (the slot empty) when it does not open
// or cannot be read whole.
bool ReadSoundFile(const std::string& path, std::vector<uint8_t>& slot) {
    slot.clear();
    FILE* file = OpenRegularFileForReading(path.c_str());
    if (file == nullptr) return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    ok = size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        try {
            slot.assign(size_t(size), 0);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (ok && size > 0) ok = std::fread(slot.data(), 1, slot.size(), file) == slot.size();
    std::fclose(file);
    if (!ok) slot = std::vector<uint8_t>();
    return true; // it opened: the program folder is not tried
}

// The slot of a sound name ("cutting1" is "cutting1.wav").
std::span<const uint8_t> SoundImageOfName(const std::string& name) {
    for (int i = 0; i < kSoundSlotCount; ++i) {
        const std::string_view file = kSoundFileNames[size_t(i)];
        if (file.size() == name.size() + 4 && file.starts_with(name) && file.ends_with(".wav"))
            return gSoundBank.slots[size_t(i)];
    }
    return {};
}

} // namespace

void LoadSounds() {
    SoundBank& bank = gSoundBank;
    // 1-2. Only once, and only with sound on.
    if (!gIniSettings.sound || bank.soundsLoaded == 1) return;
    bank.soundsLoaded = 1;
    SetSoundImageLookup(SoundImageOfName);
    // 3-4. Each file from the current folder, else from the program folder.
    for (int i = 0; i < kSoundSlotCount; ++i) {
        const std::string name = kSoundFileNames[size_t(i)];
        std::vector<uint8_t>& slot = bank.slots[size_t(i)];
        if (ReadSoundFile(name, slot)) continue;
        const std::string& folder = gSettingFilePaths.programFolder;
        if (!folder.empty()) ReadSoundFile(folder + name, slot);
    }
}

void FreeSounds() {
    SoundBank& bank = gSoundBank;
    if (bank.soundsLoaded != 1) return;
    // Nothing may go on playing from a freed slot.
    StopSoundAndRelease();
    for (std::vector<uint8_t>& slot : bank.slots)
        slot = std::vector<uint8_t>();
}

intptr_t OnSoundCommand(WindowHandle window) {
    gIniSettings.sound = gIniSettings.sound ? 0 : 1;
    if (gIniSettings.sound)
        LoadSounds();
    else
        StopAllSounds();
    (void)window;
    UpdateMenuChecks(MenuHandle(gMainWindowHandles.mainMenu));
    return 0;
}

void ResetSounds() {
    StopSoundAndRelease();
    gSoundBank = SoundBank{};
    SetSoundImageLookup(nullptr);
}
