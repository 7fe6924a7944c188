// Topmost messages: the language, the recorded box, and the run log in batch
// and log mode.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/message_box.h"
#include "platform/ui.h"
#include "workpiece/shell_services.h"

namespace {

// Sends messages through ShowTopmostMessage and checks where each one lands: in gMessageBoxLog as
// a recorded box, or in the file of gRunLog when a log is open for the run. The fixture resets the
// shell services around each test and creates the main window that owns the boxes. A test sets
// language and log state first, makes the call, then reads the box or the log text.
class MessagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetShellServices();
        gMainWindowHandles.mainWindow = CreateWindowRecord("VELMOR", "", nullptr);
    }
    void TearDown() override { ResetShellServices(); }

    static std::string ReadLog() {
        std::string text;
        // Writing left the position at the end of the file, so it goes back to the start first;
        // the file must be open.
        std::rewind(gRunLog.file);
        for (int c; (c = std::fgetc(gRunLog.file)) != EOF;)
            text += char(c);
        return text;
    }
};

TEST_F(MessagesTest, TextFollowsTheLanguageAndTheBoxIsTopmostOverTheMainWindow) {
    const struct {
        int english;
        const char* text;
    } cases[] = {{0, "書き込み保護されています"}, {1, "Write protect"}};
    for (const auto& c : cases) {
        ResetMessageBoxes();
        gRunState.englishMode = c.english;
        EXPECT_EQ(ShowTopmostMessage("書き込み保護されています", "Write protect", "/tmp/a.txt", 0),
                  kMessageBoxAnswerOk);
        // An assertion, since shown[0] below needs an element.
        ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
        const MessageBoxShown& box = gMessageBoxLog.shown[0];
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.caption, "/tmp/a.txt");
        EXPECT_EQ(box.owner, gMainWindowHandles.mainWindow);
        EXPECT_NE(box.flags & kMessageBoxTopmost, 0u);
    }
}

TEST_F(MessagesTest, QuestionsKeepTheirButtonsAndTakeTheScriptedAnswer) {
    gRunState.englishMode = 1;
    ScriptMessageBoxAnswer(kMessageBoxAnswerYes);
    EXPECT_EQ(ShowTopmostMessage("j", "Is the most suitable work set?", "/tmp/p.nc",
                                 kMessageBoxYesNo | kMessageBoxIconQuestion),
              kMessageBoxAnswerYes);
    ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
    EXPECT_EQ(gMessageBoxLog.shown[0].flags & kMessageBoxButtonMask, kMessageBoxYesNo);
    EXPECT_EQ(gMessageBoxLog.shown[0].flags & kMessageBoxIconMask, kMessageBoxIconQuestion);
}

TEST_F(MessagesTest, MissingTextsShowEmpty) {
    gRunState.englishMode = 1;
    // English mode picks the null text, not "j"; null text and null caption both arrive as empty
    // strings.
    ShowTopmostMessage("j", nullptr, nullptr, 0);
    ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
    EXPECT_EQ(gMessageBoxLog.shown[0].text, "");
    EXPECT_EQ(gMessageBoxLog.shown[0].caption, "");
}

TEST_F(MessagesTest, LogModeWritesOntoTheRunsLineInsteadOfABox) {
    gRunState.englishMode = 1;
    gRunLog.file = std::tmpfile();
    ASSERT_NE(gRunLog.file, nullptr);
    gRunLog.openForRun = 1;
    EXPECT_EQ(ShowTopmostMessage("j", "Write protect", "/tmp/a.txt", 0), kMessageBoxAnswerOk);
    // CR and LF each become a blank, hence the two blanks in the expected line; the empty caption
    // adds no separator.
    EXPECT_EQ(ShowTopmostMessage("j", "two\r\nlines", "", 0), kMessageBoxAnswerOk);
    // With no box to ask in, a Yes/No question is answered No.
    EXPECT_EQ(ShowTopmostMessage("j", "Define?", "Q", kMessageBoxYesNo), kMessageBoxAnswerNo);
    EXPECT_TRUE(gMessageBoxLog.shown.empty());
    // On the run's line, after what is there, each after a separator.
    EXPECT_EQ(ReadLog(), " - /tmp/a.txt - Write protect - two  lines - Q - Define?");
}

TEST_F(MessagesTest, BoxWhenTheLogIsNotOpenForTheRun) {
    FILE* file = std::tmpfile();
    // Each case lacks one of the two conditions for logging: the flag or the file.
    const struct {
        FILE* file;
        int openForRun;
    } cases[] = {{file, 0}, {nullptr, 1}};
    for (const auto& c : cases) {
        ResetMessageBoxes();
        gRunLog.file = c.file;
        gRunLog.openForRun = c.openForRun;
        ShowTopmostMessage("j", "e", "c", 0);
        EXPECT_EQ(gMessageBoxLog.shown.size(), 1u);
    }
    // The last case left a null file, so the first one is put back to show that nothing was
    // written to it.
    gRunLog.file = file;
    gRunLog.openForRun = 0;
    EXPECT_EQ(ReadLog(), "");
}

} // namespace
