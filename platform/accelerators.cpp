// Accelerator translation of the headless back end.
#include "platform/accelerators.h"

#include "platform/key_state.h"

namespace {

// Each modifier is compared both ways, so an extra key held blocks the match just as a missing one
// does: an entry flagged with control alone does not match while shift is down too.
bool ModifiersMatch(unsigned flags) {
    return (IsKeyDown(kKeyShift) != 0) == ((flags & kAcceleratorShift) != 0) &&
           (IsKeyDown(kKeyControl) != 0) == ((flags & kAcceleratorControl) != 0) &&
           (IsKeyDown(kKeyAlt) != 0) == ((flags & kAcceleratorAlt) != 0);
}

bool Matches(const AcceleratorEntry& entry, const QueuedMessage& message) {
    const int key = int(message.wparam);
    if (entry.flags & kAcceleratorVirtualKey) {
        const bool keyMessage =
            message.message == Message::keyDown || message.message == Message::systemKeyDown;
        return keyMessage && key == entry.key && ModifiersMatch(entry.flags);
    }
    // A character entry never looks at the shift or control state; its Alt flag only picks which
    // of the two character messages counts.
    const Message wanted =
        (entry.flags & kAcceleratorAlt) ? Message::systemCharacter : Message::character;
    return message.message == wanted && key == entry.key;
}

} // namespace

int TranslateAcceleratorRecord(WindowHandle window, const AcceleratorTable* table,
                               const QueuedMessage& message) {
    if (!table || window == kNoWindow || !IsWindowRecord(window)) return 0;
    // Entries are tried in table order and the first match wins, so a later duplicate never sends
    // its command.
    for (const AcceleratorEntry& entry : table->entries) {
        if (!Matches(entry, message)) continue;
        // The id is cut to 16 bits so that a negative one cannot spill into the high word.
        SendMessageTo(window, Message::command,
                      (kCommandFromAccelerator << 16) | uintptr_t(uint16_t(entry.command)), 0);
        return 1;
    }
    return 0;
}
