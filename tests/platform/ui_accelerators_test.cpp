// Accelerator translation: characters typed with Alt, plain characters and
// key codes with their modifiers become the table's commands.
#include <gtest/gtest.h>

#include <vector>

#include "platform/accelerators.h"
#include "platform/key_state.h"
#include "platform/ui.h"

namespace {

// Holds the wparam of each command message that reaches CommandRecorder. SetUp clears it, and so
// does each case in the loop, so a size of 1 means that the current case alone sent one command.
std::vector<uintptr_t> gCommands;

intptr_t CommandRecorder(WindowHandle, Message message, uintptr_t wparam, intptr_t) {
    if (message == Message::command) gCommands.push_back(wparam);
    return 0;
}

class AcceleratorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetUi();
        ResetKeyState();
        gCommands.clear();
        window = CreateWindowRecord("A", "", CommandRecorder);
    }
    void TearDown() override {
        ResetUi();
        ResetKeyState();
    }
    WindowHandle window = kNoWindow;
};

TEST_F(AcceleratorTest, MatchingMessagesBecomeCommandsAndOthersPassThrough) {
    // Two entries match on a character, one of them with Alt, and the third matches on a key code
    // with Control. The cases vary one condition at a time, so 'g' gives 200 as a plain character
    // but nothing as a system character.
    const AcceleratorTable table = {1,
                                    {{kAcceleratorAlt, '?', 104},
                                     {0, 'g', 200},
                                     {kAcceleratorVirtualKey | kAcceleratorControl, 'S', 300}}};
    const struct {
        Message message;
        uintptr_t key;
        bool control;
        int command; // 0: not translated
    } cases[] = {
        {Message::systemCharacter, '?', false, 104},
        {Message::character, '?', false, 0}, // without Alt
        {Message::systemCharacter, '/', false, 0},
        {Message::character, 'g', false, 200},
        {Message::systemCharacter, 'g', false, 0},
        {Message::keyDown, 'S', true, 300},
        {Message::keyDown, 'S', false, 0}, // Ctrl not down
        {Message::keyUp, 'S', true, 0},
        {Message::command, 104, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        gCommands.clear();
        // The key state is global and outlasts a case, so it is set both ways: without the 0, the
        // Control of the 'S' case that gives 300 would still be down in the next one, which
        // expects no command.
        SetKeyDown(kKeyControl, c.control ? 1 : 0);
        const int translated =
            TranslateAcceleratorRecord(window, &table, QueuedMessage{window, c.message, c.key, 0});
        EXPECT_EQ(translated, c.command ? 1 : 0);
        // No message is pumped before this check, so the command must have reached the window
        // procedure by the time the translation returns.
        if (c.command) {
            ASSERT_EQ(gCommands.size(), 1u);
            EXPECT_EQ(LowWord(gCommands[0]), c.command);
            EXPECT_EQ(uintptr_t(HighWord(gCommands[0])), kCommandFromAccelerator);
        } else {
            EXPECT_TRUE(gCommands.empty());
        }
    }
    // This message matches the first entry, so the zeros below come only from the null table and
    // the absent window.
    const QueuedMessage alt{window, Message::systemCharacter, '?', 0};
    EXPECT_EQ(TranslateAcceleratorRecord(window, nullptr, alt), 0);
    EXPECT_EQ(TranslateAcceleratorRecord(kNoWindow, &table, alt), 0);
}

} // namespace
