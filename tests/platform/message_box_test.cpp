// Headless message boxes: recorded, answered from the script or by the safe
// default, or handed to the sink.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/message_box.h"

namespace {

std::vector<std::string> gSunk;

// The caption is put first, the reverse of the parameter order, so the expected string shows which
// argument arrived where.
void Sink(const std::string& text, const std::string& caption) {
    gSunk.push_back(caption + "|" + text);
}

class MessageBoxTest : public ::testing::Test {
  protected:
    // The log, the script and the sink outlive a single test, so they are reset before and after
    // each one.
    void SetUp() override {
        ResetMessageBoxes();
        gSunk.clear();
    }
    void TearDown() override { ResetMessageBoxes(); }
};

TEST_F(MessageBoxTest, UnscriptedAnswersNeverAgree) {
    // Without a script an OK box answers OK and a yes/no box answers No. Icon and topmost flags do
    // not change that.
    const struct {
        unsigned flags;
        int answer;
    } cases[] = {
        {kMessageBoxOk, kMessageBoxAnswerOk},
        {kMessageBoxOk | kMessageBoxIconError | kMessageBoxTopmost, kMessageBoxAnswerOk},
        {kMessageBoxYesNo, kMessageBoxAnswerNo},
        {kMessageBoxYesNo | kMessageBoxIconQuestion | kMessageBoxTopmost, kMessageBoxAnswerNo},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShowMessageBox(3, "text", "caption", c.flags), c.answer) << c.flags;
    // This has to stop the test on failure, since the lines below index up to shown[3].
    ASSERT_EQ(gMessageBoxLog.shown.size(), 4u);
    EXPECT_EQ(gMessageBoxLog.shown[3].flags,
              kMessageBoxYesNo | kMessageBoxIconQuestion | kMessageBoxTopmost);
    EXPECT_EQ(gMessageBoxLog.shown[0].owner, 3u);
    EXPECT_EQ(gMessageBoxLog.shown[0].text, "text");
    EXPECT_EQ(gMessageBoxLog.shown[0].caption, "caption");
}

TEST_F(MessageBoxTest, ScriptAnswersInOrderThenDefaultsReturn) {
    // Each box takes one answer from the front of the script. The third box finds it empty and
    // falls back to No.
    ScriptMessageBoxAnswer(kMessageBoxAnswerYes);
    ScriptMessageBoxAnswer(kMessageBoxAnswerNo);
    EXPECT_EQ(ShowMessageBox(0, "a", "", kMessageBoxYesNo), kMessageBoxAnswerYes);
    EXPECT_EQ(ShowMessageBox(0, "b", "", kMessageBoxYesNo), kMessageBoxAnswerNo);
    EXPECT_EQ(ShowMessageBox(0, "c", "", kMessageBoxYesNo), kMessageBoxAnswerNo);
    ASSERT_EQ(gMessageBoxLog.shown.size(), 3u);
    EXPECT_EQ(gMessageBoxLog.shown[0].answer, kMessageBoxAnswerYes);

    // This Yes is still waiting when the boxes are cleared. Clearing drops waiting answers along
    // with the record, or box "d" would answer Yes.
    ScriptMessageBoxAnswer(kMessageBoxAnswerYes);
    ClearMessageBoxes();
    EXPECT_TRUE(gMessageBoxLog.shown.empty());
    EXPECT_EQ(ShowMessageBox(0, "d", "", kMessageBoxYesNo), kMessageBoxAnswerNo);
}

TEST_F(MessageBoxTest, SinkTakesBoxesInsteadOfTheRecord) {
    SetMessageBoxSink(Sink);
    // The sink returns nothing, so the answer still comes from the script while a sink is set.
    ScriptMessageBoxAnswer(kMessageBoxAnswerYes);
    EXPECT_EQ(ShowMessageBox(0, "Write protect", "/tmp/x.txt", kMessageBoxYesNo),
              kMessageBoxAnswerYes);
    EXPECT_TRUE(gMessageBoxLog.shown.empty());
    ASSERT_EQ(gSunk.size(), 1u);
    EXPECT_EQ(gSunk[0], "/tmp/x.txt|Write protect");
    ClearMessageBoxes(); // the sink stays
    ShowMessageBox(0, "again", "", kMessageBoxOk);
    EXPECT_EQ(gSunk.size(), 2u);
    // A null sink brings recording back. The log then holds one box, as the two shown before went
    // to the sink alone.
    SetMessageBoxSink(nullptr);
    ShowMessageBox(0, "recorded", "", kMessageBoxOk);
    EXPECT_EQ(gMessageBoxLog.shown.size(), 1u);
}

} // namespace
