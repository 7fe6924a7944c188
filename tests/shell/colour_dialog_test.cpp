// The colour dialog (218), driven headless: texts by language, the chooser
// per button and swatch, the swatches' colours, OK and Cancel, the tool-top
// switch, and the colour command's repaint.
#include <gtest/gtest.h>

#include <string>

#include "display/colour_resources.h"
#include "display/view_frame.h"
#include "platform/dialogs.h"
#include "resources/colour_dialog_ids.h"
#include "resources/dialog_templates.h"
#include "shell/dialogs/colour_dialog.h"
#include "shell_test_support.h"

namespace {

// The button and the swatch of pen 5 lead to one working colour: a pick through either ends up in
// entry 5 of the table once OK is clicked.
constexpr int kPen5Button = 1044;
constexpr int kPen5Swatch = 1041;
constexpr int kWorkSwatch = 1027;
constexpr int kBackgroundButton = 1026;

DialogAction Click(int id) {
    return {DialogActionKind::click, id, "", 0};
}

// Gives each test a reset set of globals and a shown main window that owns the dialogs. Tests
// queue chooser answers and dialog clicks first, then run the dialog, then read the globals and
// the log of shown dialogs.
class ColourDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        shell_test::ResetAll();
        ResetColourResources();
        for (uint32_t& c : gCustomColours)
            c = 0xFFFFFF;
        main = CreateWindowRecord("VELMOR", "VELMOR", DefaultWindowProc);
        ShowWindowRecord(main, kShowNormal);
    }
    void TearDown() override {
        ResetColourResources();
        shell_test::ResetAll();
    }
    // Reads the dialog shown last, so a dialog must have been run before: back() on an empty list
    // is undefined. An id without a text gives "?", which fails the comparison with a readable
    // value.
    static std::string ShownText(int id) {
        for (const auto& [control, text] : ShownDialogs().back().texts)
            if (control == id) return text;
        return "?";
    }
    // The result is what the dialog ended with: 1 after OK, 0 after Cancel. The template is
    // dereferenced unchecked, which is why the first test asserts that it loads.
    intptr_t Run() {
        return RunModalDialog(*LoadDialogTemplate(kColourDialogId), main, ColourDialogProc, 0);
    }
    WindowHandle main = kNoWindow;
};

TEST_F(ColourDialogTest, TemplateHoldsEveryRowAndTheTextsFollowTheLanguage) {
    const DialogTemplate* t = LoadDialogTemplate(kColourDialogId);
    ASSERT_NE(t, nullptr);
    // Two controls for each working colour, plus three that are not counted by colour.
    EXPECT_EQ(t->controls.size(), 2u * kColourWorkingSetSize + 3);
    // The language is set before the dialog is run, and each pass queues its own script. Ending
    // with Cancel keeps the passes from changing the colour table.
    for (int english = 0; english < 2; ++english) {
        gRunState.englishMode = english;
        ScriptDialog({kColourDialogId, {Click(kDialogCancel)}});
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(ShownDialogs().back().caption, english ? "Setting of Color" : "色の設定");
        for (const ColourDialogRow& r : kColourDialogRows)
            EXPECT_EQ(ShownText(r.buttonId), english ? r.english : r.japanese) << r.buttonId;
        EXPECT_EQ(ShownText(kColourToolTopModeBox),
                  english ? "Tool-Top is painted in Pen-color" : "工具有効刃をペン番号色で表示");
    }
}

TEST_F(ColourDialogTest, ChosenColoursAreAppliedOnOkOnly) {
    // A copy, not a reference, since the live table is compared with it after both runs.
    const ColourTable before = gColourTable;
    // Cancel after several picks leaves the table as it was.
    ScriptColourDialog({1, 0x112233});
    ScriptColourDialog({1, 0x445566});
    // Chooser answers are used up in the order they were queued, one for each click that opens a
    // chooser: 0x112233 goes to pen 5 and 0x445566 to the work colour.
    ScriptDialog({kColourDialogId, {Click(kPen5Button), Click(kWorkSwatch), Click(kDialogCancel)}});
    EXPECT_EQ(Run(), 0);
    for (int i = 0; i < kColourTableSize; ++i)
        EXPECT_EQ(gColourTable.colours[i], before.colours[i]) << i;

    // A cancelled chooser changes nothing; a confirmed one through the button
    // or the swatch is applied on OK.
    ScriptColourDialog({1, 0x0000AA});
    // The leading 0 makes this chooser end as cancelled. It answers the background button, so
    // 0x777777 must not reach the table.
    ScriptColourDialog({0, 0x777777});
    ScriptColourDialog({1, 0x00BB00});
    ScriptDialog(
        {kColourDialogId,
         {Click(kPen5Button), Click(kBackgroundButton), Click(kWorkSwatch), Click(kDialogOk)}});
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(gColourTable.colours[5], 0x0000AAu);
    EXPECT_EQ(gColourTable.colours[kColourWork], 0x00BB00u);
    EXPECT_EQ(gColourTable.colours[kColourBackground], before.colours[kColourBackground]);
    // The count runs on over both dialogs: two choosers before the Cancel and three before the OK.
    // The cancelled chooser counts too.
    EXPECT_EQ(ShownColourDialogs(), 5u);
}

TEST_F(ColourDialogTest, SwatchesAnswerTheirWorkingColour) {
    // A modeless dialog stays open between calls, so its swatches can be queried before and after
    // a pick. A modal run would return only after its script had closed it.
    const WindowHandle dialog =
        CreateModelessDialog(*LoadDialogTemplate(kColourDialogId), main, ColourDialogProc, 0);
    ASSERT_NE(dialog, kNoWindow);
    EXPECT_EQ(QueryStaticColour(dialog, kWorkSwatch), DialogColourAnswer(gColourTable.colours[0]));
    ScriptColourDialog({1, 0xABCDEF});
    ClickDialogItem(dialog, kPen5Swatch);
    // No OK has been clicked, so the swatch must answer from the dialog's working colours and not
    // from the table.
    EXPECT_EQ(QueryStaticColour(dialog, kPen5Swatch), DialogColourAnswer(0xABCDEF));
    EXPECT_EQ(QueryStaticColour(dialog, kColourToolTopModeBox), 0); // no swatch
    EXPECT_EQ(IsDialogTopmost(dialog), 1);
    // No scripted OK or Cancel closes this dialog, so the test destroys it itself.
    DestroyWindowRecord(dialog);
}

TEST_F(ColourDialogTest, ToolTopSwitchFollowsTheCheckBoxAndAppliesOnOk) {
    struct Case {
        int mode;
        int clicks;
        int cancel;
        int expectedMode;
    };
    // Each click flips the mode inside the dialog. Two clicks go 0, 1, 0 and OK stores 0; one
    // click followed by Cancel reaches 1 in the dialog but leaves the global at 0.
    const Case cases[] = {{0, 1, 0, 1}, {1, 1, 0, 0}, {0, 2, 0, 0}, {0, 1, 1, 0}};
    for (const Case& c : cases) {
        // The digits are mode, clicks and cancel: the last case is traced as 11, the second as
        // 110.
        SCOPED_TRACE(c.mode * 100 + c.clicks * 10 + c.cancel);
        gToolTopColourMode = c.mode;
        // A static member function fits where a plain dialog procedure is expected. It cannot use
        // the test's local variables, so it reads the mode from the dialog's global state.
        struct Probe {
            static intptr_t Proc(WindowHandle d, Message m, uintptr_t w, intptr_t l) {
                // The real procedure runs first, so the checks see the controls as it leaves them
                // after the message.
                const intptr_t answer = ColourDialogProc(d, m, w, l);
                if (m == kDialogInit ||
                    (m == Message::command && LowWord(w) == kColourToolTopModeBox)) {
                    // The box is checked for mode 0, the tool-top button enabled for mode 1.
                    const int mode = gColourDialogState.dialogToolTopMode;
                    EXPECT_EQ(IsDialogButtonChecked(d, kColourToolTopModeBox), mode == 0 ? 1 : 0);
                    EXPECT_EQ(IsDialogItemEnabled(d, kColourToolTopButton), mode == 1 ? 1 : 0);
                }
                return answer;
            }
        };
        DialogScript script{kColourDialogId, {}};
        for (int i = 0; i < c.clicks; ++i)
            script.actions.push_back(Click(kColourToolTopModeBox));
        script.actions.push_back(Click(c.cancel ? kDialogCancel : kDialogOk));
        ScriptDialog(script);
        RunModalDialog(*LoadDialogTemplate(kColourDialogId), main, Probe::Proc, 0);
        EXPECT_EQ(gToolTopColourMode, c.expectedMode);
        if (c.expectedMode == 1) {
            EXPECT_EQ(gColourTable.colours[kColourEffectiveToolTop],
                      gColourTable.colours[kColourToolTop]);
        }
    }
}

TEST_F(ColourDialogTest, TheColourCommandRepaintsTheViewOnOk) {
    gIniSettings.sound = 0;
    // The flag and the window's invalid area are cleared first, so what is found later comes from
    // the command alone.
    gViewRedrawFlags.fullRender = 0;
    ValidateWindowRecord(main);
    ScriptDialog({kColourDialogId, {Click(kDialogCancel)}});
    EXPECT_EQ(OnColourCommand(main), 0);
    EXPECT_EQ(gViewRedrawFlags.fullRender, 0);
    ScriptDialog({kColourDialogId, {Click(kDialogOk)}});
    // The command returns 0 for OK and Cancel alike; only the render flag tells them apart.
    EXPECT_EQ(OnColourCommand(main), 0);
    EXPECT_EQ(gViewRedrawFlags.fullRender, 1);
    EXPECT_EQ(IsWindowInvalid(main), 0); // painted at once
}

} // namespace
