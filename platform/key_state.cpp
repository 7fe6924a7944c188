// Key state table; atomic so that a polling loop may read it beside the back end.
#include "platform/key_state.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace {

std::array<std::atomic<uint8_t>, kKeyCount> gKeysDown{};

} // namespace

int IsKeyDown(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= kKeyCount) return 0;
    return gKeysDown[size_t(virtualKey)].load() ? 1 : 0;
}

void SetKeyDown(int virtualKey, int down) {
    if (virtualKey < 0 || virtualKey >= kKeyCount) return;
    gKeysDown[size_t(virtualKey)].store(down ? 1 : 0);
}

void ResetKeyState() {
    for (std::atomic<uint8_t>& key : gKeysDown)
        key.store(0);
}
