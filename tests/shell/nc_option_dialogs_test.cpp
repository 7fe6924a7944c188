// The block skip (236) and NC optimisation (227) dialogs, driven headless:
// what OK writes and Cancel keeps, the enabling rules of the two outputs and
// the output names that follow the NC program's name and the choices.
#include <gtest/gtest.h>

#include <string>

#include "platform/dialogs.h"
#include "resources/more_dialog_templates.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "shell/dialogs/nc_option_dialogs.h"
#include "shell_test_support.h"

namespace {

// Opens two option dialogs, clicks their controls and compares the controls and the global
// settings afterwards. Modal runs queue their clicks with ScriptDialog before the dialog opens;
// modeless runs click one item at a time, so the state between clicks can be read. Settings are
// filled in before a dialog opens, because its controls start from them. The fixture keeps the
// handle of the open modeless dialog for its helpers and for the cleanup.
DialogAction Click(int id) {
    return {DialogActionKind::click, id, "", 0};
}

class NcOptionDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        shell_test::ResetAll();
        ResetDialogs();
        main = CreateWindowRecord("VELMOR", "VELMOR", DefaultWindowProc);
        ShowWindowRecord(main, kShowNormal);
    }
    void TearDown() override {
        // Destroys a dialog that a test left open or that a failed assertion left behind. Tests
        // that destroy it themselves set the handle back to kNoWindow, which skips this.
        if (dialog != kNoWindow) DestroyWindowRecord(dialog);
        ResetDialogs();
        shell_test::ResetAll();
    }
    // Returns at once because the dialog is modeless. Text and Enabled read the handle stored
    // here, so they need this call, or another assignment to dialog, first.
    WindowHandle OpenOptimize() {
        dialog = CreateModelessDialog(*LoadMoreDialogTemplate(kOptimizeNcDialogId), main,
                                      OptimizeNcProc, 0);
        return dialog;
    }
    std::string Text(int id) const { return GetDialogItemText(dialog, id); }
    int Enabled(int id) const { return IsDialogItemEnabled(dialog, id); }
    WindowHandle main = kNoWindow;
    WindowHandle dialog = kNoWindow;
};

TEST_F(NcOptionDialogTest, BlockSkipOkSetsTheSwitchesAndTheActiveFlagCancelKeepsThem) {
    // The clicks toggle boxes, starting from the switches set in the loop. ok picks the closing
    // button and is also the dialog result expected.
    struct Case {
        const char* what;
        std::vector<int> clicks;
        int ok;
        std::array<uint8_t, kBlockSkipSwitchCount> expected;
        uint8_t active;
    };
    // Start: /2 and /9 on.
    const Case cases[] = {
        {"only /5 on",
         {kBlockSkipBoxBase + 2, kBlockSkipBoxBase + 9, kBlockSkipBoxBase + 5},
         1,
         {0, 0, 0, 0, 0, 1, 0, 0, 0, 0},
         1},
        {"everything off", {kBlockSkipBoxBase + 2, kBlockSkipBoxBase + 9}, 1, {}, 0},
        {"\"/ or /1\" is level 1", {kBlockSkipBoxBase + 1}, 1, {0, 1, 1, 0, 0, 0, 0, 0, 0, 1}, 1},
        {"Cancel",
         {kBlockSkipBoxBase + 2, kBlockSkipBoxBase + 4},
         0,
         {0, 0, 1, 0, 0, 0, 0, 0, 0, 1},
         1},
    };
    // The active flag follows the switches: from 2 and 9 on, clicking 2, 9 and 5 leaves only 5 and
    // the flag at 1, while clicking just 2 and 9 leaves none and the flag at 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again in each round, since an OK in the round before has changed the switches and
        // perhaps the flag.
        gControllerSettings.blockSkipSwitches = {0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
        gControllerSettings.blockSkipActive = 1;
        DialogScript script{kBlockSkipDialogId, {}};
        for (int id : c.clicks)
            script.actions.push_back(Click(id));
        script.actions.push_back(Click(c.ok ? kDialogOk : kDialogCancel));
        ScriptDialog(script);
        // The command returns 0 for OK and Cancel alike, so the button's effect is read from the
        // dialog record and the settings.
        EXPECT_EQ(OnMainWindowCommand(main, Message::command, kCmdBlockSkip, 0), 0);
        EXPECT_EQ(ShownDialogs().back().result, c.ok);
        EXPECT_EQ(gControllerSettings.blockSkipSwitches, c.expected);
        EXPECT_EQ(gControllerSettings.blockSkipActive, c.active);
    }
    // The boxes show the switches; only the caption changes with the language.
    gRunState.englishMode = 1;
    // The last case was cancelled, so the dialog opens on the start values, with boxes 2 and 9
    // checked.
    dialog = CreateModelessDialog(*LoadMoreDialogTemplate(kBlockSkipDialogId), main,
                                  OptionalBlockSkipProc, 0);
    EXPECT_EQ(GetWindowTitle(dialog), "Optional Block Skip");
    EXPECT_EQ(IsDialogTopmost(dialog), 1);
    EXPECT_EQ(Text(kBlockSkipBoxBase + 1), "/ or /1");
    EXPECT_EQ(IsDialogButtonChecked(dialog, kBlockSkipBoxBase + 2), 1);
    EXPECT_EQ(IsDialogButtonChecked(dialog, kBlockSkipBoxBase + 9), 1);
    EXPECT_EQ(IsDialogButtonChecked(dialog, kBlockSkipBoxBase + 5), 0);
}

TEST_F(NcOptionDialogTest, OptimizeOpensOnTheSettingsAndAppliesBothEnablingRules) {
    struct Case {
        int optNc, cutData;
    };
    // These controls describe the optimised NC output and are enabled only while that output is
    // on.
    const int pathControls[] = {kOptCutNotChange,  kOptCutFeed,       kOptCutEscape,
                                kOptAirNotChange,  kOptAirEscape,     kOptAirMaxOptimised,
                                kOptAirMaxMachine, kEscapeHeightEdit, kEscapeHeightLabel,
                                kOptNcName,        kOptNcAutoBox};
    // Each output is off once, and both are on once. With {0, 1} the path controls and kCutDataNo
    // are greyed, while kOptNcNo and the cut data name stay enabled.
    for (const Case c : {Case{0, 1}, Case{1, 0}, Case{2, 4}}) {
        SCOPED_TRACE(std::to_string(c.optNc) + " " + std::to_string(c.cutData));
        gIniSettings.optNc = c.optNc;
        gIniSettings.cutData = c.cutData;
        gIniSettings.optCut = 2;
        gIniSettings.optAircut = 3;
        gIniSettings.escapeHeight = 12.5f;
        OpenOptimize();
        EXPECT_EQ(IsDialogTopmost(dialog), 1);
        // The height is right-aligned in eight characters with three decimals, which puts two
        // blanks before 12.500.
        EXPECT_EQ(Text(kEscapeHeightEdit), "  12.500");
        EXPECT_EQ(IsDialogButtonChecked(dialog, kOptCutEscape), 1);
        EXPECT_EQ(IsDialogButtonChecked(dialog, kOptAirMaxMachine), 1);
        // The buttons for optNc have consecutive ids, so the setting is the offset from kOptNcNo.
        EXPECT_EQ(IsDialogButtonChecked(dialog, kOptNcNo + c.optNc), 1);
        EXPECT_EQ(IsDialogButtonChecked(dialog, kCutDataText), c.cutData == 1);
        EXPECT_EQ(IsDialogButtonChecked(dialog, kCutDataBinaryOpen), c.cutData == 4);
        const int ncOn = c.optNc != 0, cutOn = c.cutData != 0;
        for (int id : pathControls)
            EXPECT_EQ(Enabled(id), ncOn) << id;
        // The rule crosses over: the "No" button of one output depends on the other output being
        // on. This is what keeps one of them on.
        EXPECT_EQ(Enabled(kCutDataNo), ncOn);
        EXPECT_EQ(Enabled(kCutDataName), cutOn);
        EXPECT_EQ(Enabled(kCutDataAutoBox), cutOn);
        EXPECT_EQ(Enabled(kOptNcNo), cutOn);
        DestroyWindowRecord(dialog);
        dialog = kNoWindow;
    }
}

TEST_F(NcOptionDialogTest, TheTwoOutputsCannotBothBeSwitchedOff) {
    gIniSettings.optNc = 1;
    gIniSettings.cutData = 1;
    OpenOptimize();
    // Cut data is now the only output left, so its own "No" button is locked.
    ClickDialogItem(dialog, kOptNcNo);
    EXPECT_EQ(Enabled(kCutDataNo), 0);
    EXPECT_EQ(Enabled(kOptCutFeed), 0);
    ClickDialogItem(dialog, kCutDataNo); // greyed: no effect
    EXPECT_EQ(IsDialogButtonChecked(dialog, kCutDataText), 1);
    EXPECT_EQ(IsDialogButtonChecked(dialog, kCutDataNo), 0);
    // Switching the NC output on again unlocks kCutDataNo, and the same click as before now takes
    // effect.
    ClickDialogItem(dialog, kOptNcWriteOpen);
    EXPECT_EQ(Enabled(kCutDataNo), 1);
    ClickDialogItem(dialog, kCutDataNo);
    EXPECT_EQ(Enabled(kOptNcNo), 0);
    EXPECT_EQ(Enabled(kCutDataName), 0);
    ClickDialogItem(dialog, kDialogOk);
    EXPECT_EQ(gIniSettings.optNc, 2);
    EXPECT_EQ(gIniSettings.cutData, 0);
}

TEST_F(NcOptionDialogTest, OutputNamesFollowTheNcProgramAndTheChoices) {
    // The names are those expected after the click, and each step builds on the ones before it.
    struct Step {
        int click; // 0: the opening
        const char* cutName;
        const char* ncName;
    };
    struct Case {
        const char* program;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"/data/nc/PART.NC",
         {{0, "CUTDATA.TXT", "OPTNC.NC"},
          {kCutDataBinary, "CUTDATA.BIN", "OPTNC.NC"},
          {kCutDataAutoBox, "PART.BIN", "OPTNC.NC"},
          {kCutDataTextOpen, "PART.TXT", "OPTNC.NC"},
          {kOptNcAutoBox, "PART.TXT", "PART.ONC"},
          {kCutDataAutoBox, "CUTDATA.TXT", "PART.ONC"}}},
        {"/work/jobs/bracket-2.nc",
         {{0, "CUTDATA.TXT", "OPTNC.NC"},
          {kOptNcAutoBox, "CUTDATA.TXT", "bracket-2.ONC"},
          {kCutDataAutoBox, "bracket-2.TXT", "bracket-2.ONC"},
          {kCutDataBinaryOpen, "bracket-2.BIN", "bracket-2.ONC"}}},
    };
    // The auto box picks the stem and the format picks the ending. For PART.NC, binary gives
    // CUTDATA.BIN, the box makes it PART.BIN, text with open makes it PART.TXT, and a second click
    // on the box returns to CUTDATA.TXT.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        gNcProgramPath = c.program;
        gIniSettings.cutData = 1;
        gIniSettings.optNc = 1;
        OpenOptimize();
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.click);
            if (s.click) ClickDialogItem(dialog, s.click);
            EXPECT_EQ(Text(kCutDataName), s.cutName);
            EXPECT_EQ(Text(kOptNcName), s.ncName);
        }
        // Closed without OK, so the box clicked in this case is not stored and the next case opens
        // on the fixed names again.
        DestroyWindowRecord(dialog);
        dialog = kNoWindow;
    }
}

TEST_F(NcOptionDialogTest, GoWritesTheSixChoicesAndTheHeightOnlyCancelNothing) {
    gIniSettings.optCut = 1;
    gIniSettings.optAircut = 1;
    gIniSettings.cutData = 2;
    gIniSettings.optNc = 2;
    const IniSettings before = gIniSettings;
    // Both runs share these clicks, so the closing button is the only difference between them.
    const std::vector<DialogAction> clicks = {
        Click(kOptCutNotChange),
        Click(kOptAirMaxOptimised),
        Click(kCutDataBinary),
        Click(kCutDataAutoBox),
        Click(kOptNcWrite),
        Click(kOptNcAutoBox),
        {DialogActionKind::type, kEscapeHeightEdit, "7.25", 0}};
    DialogScript cancel{kOptimizeNcDialogId, clicks};
    cancel.actions.push_back(Click(kDialogCancel));
    ScriptDialog(cancel);
    EXPECT_EQ(ShowOptimizeNcDialog(main), 0);
    // Comparing the whole structure also catches a change to a setting that no click concerns.
    EXPECT_TRUE(gIniSettings == before);

    DialogScript go{kOptimizeNcDialogId, clicks};
    go.actions.push_back(Click(kDialogOk));
    ScriptDialog(go);
    EXPECT_EQ(ShowOptimizeNcDialog(main), 1);
    // Built from the old settings, so a write to a field outside the seven below fails the
    // comparison.
    IniSettings expected = before;
    expected.optCut = 0;
    expected.optAircut = 2;
    expected.cutData = 3;
    expected.cutDataNameMode = 1;
    expected.optNc = 1;
    expected.optNcNameMode = 1;
    // 7.25 is exact in binary, so the typed text and this constant compare equal as floats.
    expected.escapeHeight = 7.25f;
    EXPECT_TRUE(gIniSettings == expected);
    // Unscripted, the dialog is cancelled: the run never starts unasked.
    EXPECT_EQ(ShowOptimizeNcDialog(main), 0);
}

TEST_F(NcOptionDialogTest, OptimizeTextsFollowTheLanguage) {
    for (int english = 0; english < 2; ++english) {
        // Set before the dialog opens, and each language gets a newly opened dialog.
        gRunState.englishMode = english;
        OpenOptimize();
        EXPECT_EQ(GetWindowTitle(dialog), english ? "Optimize NC-Data" : "NCデータ最適化");
        EXPECT_EQ(Text(kDialogOk), english ? "GO(&G)" : "実行(&G)");
        EXPECT_EQ(Text(kOptCutEscape),
                  english ? "Escape(Special usage)" : "逃げ動作に変換(特殊用途)");
        EXPECT_EQ(Text(kCutDataBinaryOpen), english ? "Binary+Open" : "バイナリ出力して開く");
        EXPECT_EQ(Text(kOptNcGroup), english ? "Optimized NC-Data" : "最適化ＮＣデータ");
        DestroyWindowRecord(dialog);
        dialog = kNoWindow;
    }
}

} // namespace
