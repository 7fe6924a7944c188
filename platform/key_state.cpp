// Key state table; atomic so that a polling loop may read it beside the back end.
#include "platform/key_state.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace {

std::array<std::atomic<uint8_t>, kKeyCount> gKeysDown{};
// Set when a key goes down, cleared when GetKeyStateBits reads it.
std::array<std::atomic<uint8_t>, kKeyCount> gPressedSince{};

} // namespace

int IsKeyDown(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= kKeyCount) return 0;
    return gKeysDown[size_t(virtualKey)].load() ? 1 : 0;
}

void SetKeyDown(int virtualKey, int down) {
    if (virtualKey < 0 || virtualKey >= kKeyCount) return;
    const uint8_t was = gKeysDown[size_t(virtualKey)].exchange(down ? 1 : 0);
    if (down && !was) gPressedSince[size_t(virtualKey)].store(1);
}

int GetKeyStateBits(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= kKeyCount) return 0;
    const int down = gKeysDown[size_t(virtualKey)].load() ? kKeyStateDown : 0;
    const int since = gPressedSince[size_t(virtualKey)].exchange(0) ? kKeyStatePressedSince : 0;
    return down | since;
}

void ResetKeyState() {
    for (std::atomic<uint8_t>& key : gKeysDown)
        key.store(0);
    for (std::atomic<uint8_t>& key : gPressedSince)
        key.store(0);
}
