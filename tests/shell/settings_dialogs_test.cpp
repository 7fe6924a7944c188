// The settings (127, 162, 137, 207), information (103, 225) and palette (226)
// dialogs, driven headless: OK writes the settings each names and nothing
// else, Cancel nothing; the figures of the version dialog, the verdict of
// the control-origin pop-up and the keys the palette sends.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "display/view_transform.h"
#include "platform/dialogs.h"
#include "resources/more_dialog_templates.h"
#include "resources/resource_ids.h"
#include "settings/ini_settings.h"
#include "shell/dialogs/settings_dialogs.h"
#include "shell/menu_texts.h"
#include "shell/startup.h"
#include "shell_test_support.h"
#include "workpiece/nc_services.h"

namespace {

// A click needs only the control's id, so its text stays empty and its last member 0. Actions run
// in list order, which the "Yes then No" case below relies on.
DialogAction Click(int id) {
    return {DialogActionKind::click, id, "", 0};
}
DialogAction Type(int id, const char* text) {
    return {DialogActionKind::type, id, text, 0};
}

// What the main window received while the palette ran.
struct KeySeen {
    // The message's wparam, which the palette test compares with a character code such as 'P'.
    uintptr_t key;
    // The flag as it stood when the key arrived, copied before the procedure clears it.
    int skipNextPick;
};
// Global because a window procedure has no access to the fixture; SetUp empties it, and the
// palette test empties it again before each click.
std::vector<KeySeen> gKeysSeen;

// Stands in for the main window: it swallows key presses after recording them and leaves every
// other message to the default procedure. A command message sent to this window would therefore
// not reach the shell's handler.
intptr_t RecordingMainProc(WindowHandle window, Message message, uintptr_t wparam,
                           intptr_t lparam) {
    if (message == Message::keyDown) {
        gKeysSeen.push_back({wparam, gPickState.skipNextPick});
        gPickState.skipNextPick = 0; // the pick takes the flag
        return 0;
    }
    return DefaultWindowProc(window, message, wparam, lparam);
}

class SettingsDialogTest : public ::testing::Test {
  protected:
    // The window is created last because ResetAll puts the UI back to its start as well.
    void SetUp() override {
        shell_test::ResetAll();
        ResetDialogs();
        gKeysSeen.clear();
        gPickState = PickState{};
        main = CreateWindowRecord("VELMOR", "VELMOR", RecordingMainProc);
        ShowWindowRecord(main, kShowNormal);
    }
    void TearDown() override {
        ResetDialogs();
        gPickState = PickState{};
        gTotalWorkOffset = Vec3{};
        ResetMenuTexts();
        shell_test::ResetAll();
    }
    // Looks only at the dialog shown last, so at least one must have been shown. A control that is
    // not in the record gives "?" rather than an empty string, so a missing control cannot pass
    // for an empty one.
    static std::string ShownText(int id) {
        for (const auto& [control, text] : ShownDialogs().back().texts)
            if (control == id) return text;
        return "?";
    }
    // Calls the shell's handler directly, since RecordingMainProc does not dispatch commands.
    intptr_t Command(int command) {
        return OnMainWindowCommand(main, Message::command, uintptr_t(command), 0);
    }
    WindowHandle main = kNoWindow;
};

TEST_F(SettingsDialogTest, OkWritesTheNamedSettingsOnlyAndCancelNothing) {
    struct Case {
        const char* what;
        int command, templateId;
        std::vector<DialogAction> actions;
        // Edits a copy of the settings taken before the dialog ran; an empty body means that even
        // OK must leave them as they were.
        std::function<void(IniSettings&)> expect;
    };
    const std::vector<Case> cases = {
        {"resize: Yes",
         kCmdResizeWork,
         kResizeWorkDialogId,
         {Click(kResizeYes)},
         [](IniSettings& s) { s.updateMode = 1; }},
        {"resize: Yes then No",
         kCmdResizeWork,
         kResizeWorkDialogId,
         {Click(kResizeYes), Click(kResizeNo)},
         [](IniSettings&) {}},
        {"expand rate",
         kCmdExpandRate,
         kExpandRateDialogId,
         {Type(kExpandRateEdit, "2.5")},
         [](IniSettings& s) { s.expandRate = 2.5; }},
        {"expand rate: empty field stores 0.0",
         kCmdExpandRate,
         kExpandRateDialogId,
         {Type(kExpandRateEdit, "")},
         [](IniSettings& s) { s.expandRate = 0.0; }},
        {"hand tools: two sizes",
         kCmdToolParameter,
         kToolParameterDialogId,
         {Type(kToolParameterEditBase, "0.75"), Type(kToolParameterEditBase + 7, "2")},
         [](IniSettings& s) {
             // Offset 0 from the edit base is this field and offset 7 the next one. Both 0.75 and
             // 2 are exact as floats, so the exact comparison further down holds.
             s.weldingHeight = 0.75f;
             s.heraWidth = 2.0f;
         }},
        {"initial condition: tool dialog off, background on",
         kCmdInitialCondition,
         kInitialConditionDialogId,
         {Click(kInitialToolPanelBox), Click(kInitialBackgroundBox)},
         [](IniSettings& s) {
             s.viewT = 0;
             s.saveBackground = 1;
         }},
    };
    for (const Case& c : cases) {
        // Cancel runs first, then OK, with the same edits and from freshly reset settings, so
        // neither pass can lean on what the other wrote.
        for (int ok : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (ok ? " OK" : " Cancel"));
            ResetSettings();
            // Set before the snapshot so that the tool panel box opens ticked and the scripted
            // click takes it to 0.
            gIniSettings.viewT = 1;
            const IniSettings before = gIniSettings;
            DialogScript script{c.templateId, c.actions};
            // The closing button has to be the last action, after all the edits.
            script.actions.push_back(Click(ok ? kDialogOk : kDialogCancel));
            // Must precede the command: the dialog opens, plays its script and closes before
            // Command returns.
            ScriptDialog(script);
            EXPECT_EQ(Command(c.command), 0);
            EXPECT_EQ(ShownDialogs().back().templateId, c.templateId);
            EXPECT_EQ(ShownDialogs().back().result, ok);
            IniSettings expected = before;
            if (ok) c.expect(expected);
            // Comparing the whole record also catches a write to a setting the case does not name.
            EXPECT_TRUE(gIniSettings == expected);
        }
    }
}

TEST_F(SettingsDialogTest, DialogsShowTheSettingsInTheirLanguage) {
    gIniSettings.updateMode = 1;
    gIniSettings.expandRate = 3.0;
    gIniSettings.grinderWidth = 2.5f;
    gIniSettings.saveLineColour = 1;
    // 0 is Japanese and 1 English. Both passes expect the same figures, so opening and closing the
    // dialogs in the first must not alter the settings.
    for (int english = 0; english < 2; ++english) {
        gRunState.englishMode = english;
        ScriptDialog({kResizeWorkDialogId, {}});
        Command(kCmdResizeWork);
        EXPECT_EQ(ShownDialogs().back().caption,
                  english ? "Resize Work by Resizing Window" : "画面サイズ変更時のサイズ調整");
        EXPECT_EQ(ShownText(kResizeYes), english ? "Yes(&Y)" : "する(&Y)");
        Command(kCmdExpandRate);
        // The edit field shows two decimals: 3.0 becomes "3.00", and the width 2.5 below becomes
        // "2.50".
        EXPECT_EQ(ShownText(kExpandRateEdit), "3.00");
        EXPECT_EQ(ShownText(kExpandRateLabel),
                  english ? "Expand Rate :" : "拡大／縮小率  EXPAND RATE (&R)：");
        Command(kCmdToolParameter);
        EXPECT_EQ(ShownText(kToolParameterEditBase + 3), "2.50");
        EXPECT_EQ(ShownText(kToolParameterLabelBase + 4),
                  english ? "Sander Depth(&F):" : "ペーパー深さ          [PAPER(DEPTH)] (&F)：");
        Command(kCmdInitialCondition);
        EXPECT_EQ(ShownDialogs().back().caption,
                  english ? "Initial Condition" : "起動時の状態設定");
        EXPECT_EQ(ShownText(kInitialToolColourBox), english ? "Tool Color" : "工具関連色");
    }
    // The check marks follow the settings.
    const WindowHandle d = CreateModelessDialog(*LoadMoreDialogTemplate(kInitialConditionDialogId),
                                                main, InitialConditionProc, 0);
    // Modeless, so the boxes can be read and clicked while the dialog is open. The line colour was
    // set to 1 above; saveDisplay still has its start value.
    EXPECT_EQ(IsDialogButtonChecked(d, kInitialLineColourBox), 1);
    EXPECT_EQ(IsDialogButtonChecked(d, kInitialDisplayBox), 0);
    EXPECT_EQ(IsDialogTopmost(d), 1);
    ClickDialogItem(d, kInitialDisplayBox);
    EXPECT_EQ(IsDialogButtonChecked(d, kInitialDisplayBox), 1);
    // The click changes only the check mark; the setting is written on OK, which this dialog never
    // gets.
    EXPECT_EQ(gIniSettings.saveDisplay, 0);
    DestroyWindowRecord(d);
}

TEST_F(SettingsDialogTest, InitialConditionLeavesAnOpenPaletteOpen) {
    // With the setting at 1 the palette box opens ticked, so the single click below clears it.
    // Only the stored setting follows; the window itself is shown and hidden by the palette
    // command.
    gIniSettings.viewP = 1;
    const WindowHandle palette = CreateCommandPalette(main);
    ShowWindowRecord(palette, kShowNormal);
    ScriptDialog({kInitialConditionDialogId, {Click(kInitialPaletteBox), Click(kDialogOk)}});
    Command(kCmdInitialCondition);
    EXPECT_EQ(gIniSettings.viewP, 0);
    EXPECT_EQ(IsWindowVisibleRecord(palette), 1);
    DestroyWindowRecord(palette);
}

TEST_F(SettingsDialogTest, VersionDialogFiguresAndItsClosingButton) {
    EXPECT_EQ(FormatWorkSize(0), "undefined ");
    // The size is divided by 1024 before grouping: 10240000 / 1024 = 10000. A size of 0 gives the
    // word instead of a number.
    EXPECT_EQ(FormatWorkSize(10240000), "10,000");
    // Takes a figure already in KB, so nothing is divided; below 1000 there is no comma.
    EXPECT_EQ(FormatKilobytes(999), "999");
    // Beyond 32 bits: 5 TB of memory in KB.
    EXPECT_EQ(FormatKilobytes(5368709120ull), "5,368,709,120");
    // The largest unsigned 64-bit value makes seven groups, and the inner group "073" shows that
    // leading zeros are kept.
    EXPECT_EQ(FormatKilobytes(18446744073709551615ull), "18,446,744,073,709,551,615");

    struct Case {
        // The id of the button that closes the dialog, which is also the result expected from it.
        int wheelMode, button;
        const char* wheel;
    };
    for (const Case c :
         {Case{0, kDialogOk, "（No Wheel）"}, Case{1, kDialogCancel, "(Wheel Type/98)"},
          Case{2, kDialogOk, "(Wheel Type/NT)"}}) {
        SCOPED_TRACE(c.wheelMode);
        gWheelSupport.wheelMode = c.wheelMode;
        gOsDescription.osName = "Debian 12";
        ScriptDialog({kVersionDialogId, {Click(c.button)}});
        EXPECT_EQ(Command(kCmdVersionInfo), 0);
        EXPECT_EQ(ShownDialogs().back().result, c.button);
        EXPECT_EQ(ShownText(kVersionWheel), c.wheel);
        EXPECT_EQ(ShownText(kVersionOs), "OS: Windows Debian 12");
        // SetUp leaves no workpiece defined, so the size is 0 and the text is the one
        // FormatWorkSize(0) gives.
        EXPECT_EQ(ShownText(kVersionWorkSize), "undefined ");
        // Searching backwards from position 0 tests for a prefix only, so the rest of the product
        // line may change freely.
        EXPECT_EQ(ShownText(kVersionProduct).rfind("VELMOR2000 ", 0), 0u);
        const std::string total = ShownText(kVersionPhysicalTotal);
        EXPECT_FALSE(total.empty());
        // The amount of memory depends on the machine, so only digits and commas are checked. The
        // "?" of a missing control fails here too.
        EXPECT_EQ(total.find_first_not_of("0123456789,"), std::string::npos) << total;
    }
    gWheelSupport = WheelSupport{};
    // The timer refreshes the free figures each second and ends with the dialog.
    const WindowHandle d =
        CreateModelessDialog(*LoadMoreDialogTemplate(kVersionDialogId), main, VersionInfoProc, 0);
    EXPECT_EQ(IsDialogTopmost(d), 1);
    EXPECT_EQ(IsTimerArmed(d, 1), 1);
    // Emptied first, so that any text found after the tick must have been written by the timer
    // handler. The tick is sent by hand, without waiting a second.
    SetDialogItemText(d, kVersionWindowCount, "");
    SendMessageTo(d, Message::timer, 1, 0);
    EXPECT_NE(GetDialogItemText(d, kVersionWindowCount), "");
    ClickDialogItem(d, kDialogCancel);
    // Asked before the window is destroyed, so it is the click on Cancel that stopped the timer.
    EXPECT_EQ(IsTimerArmed(d, 1), 0);
    DestroyWindowRecord(d);
}

TEST_F(SettingsDialogTest, ControlOriginPopupSaysWhetherTheOriginsDifferAndClosesOnAClick) {
    struct Case {
        Vec3 offset;
        int english;
        const char* verdict;
        const char* z;
    };
    // Values are padded to nine characters with three decimals, as in "  -50.000". The last case
    // shows that 0.001 on X alone already counts as a difference although Z still reads zero.
    const Case cases[] = {
        {{0, 0, 0}, 1, "same as Machine Basis Point.", "    0.000"},
        {{0, 0, -50}, 1, "different from Machine One.", "  -50.000"},
        {{0, 0, 0}, 0, "機械座標系と同一です。", "    0.000"},
        {{0.001, 0, 0}, 0, "下記のようにズレがあります", "    0.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verdict);
        // Offset and language are set before the pop-up is created, because its texts are checked
        // without any later refresh.
        gTotalWorkOffset = c.offset;
        gRunState.englishMode = c.english;
        const WindowHandle d = CreateControlOriginPopup(main);
        ShowWindowRecord(d, kShowNormal);
        EXPECT_EQ(GetDialogItemText(d, kOriginVerdict), c.verdict);
        // Offset 2 from the value base is Z, while the label checked next is the one at offset 0,
        // X.
        EXPECT_EQ(GetDialogItemText(d, kOriginValueBase + 2), c.z);
        EXPECT_EQ(GetDialogItemText(d, kOriginAxisLabelBase), c.english ? "X :" : "Ｘ値＝");
        EXPECT_EQ(IsDialogTopmost(d), 1);
        SendMessageTo(d, Message::rightButtonUp, 0, 0);
        EXPECT_EQ(IsWindowVisibleRecord(d), 0);
        DestroyWindowRecord(d);
    }
}

TEST_F(SettingsDialogTest, PaletteTakesItsLabelsAndSendsItsKeysAtOnce) {
    // Set before the palette is created, which is when it takes its labels. Text 0 is the title
    // and text 18 the label of button 185; button 220 is not given one here and shows its default.
    gPaletteLabels.texts[0] = "MenuCapt";
    gPaletteLabels.texts[18] = "Draw(&P)";
    const WindowHandle palette = CreateCommandPalette(main);
    ASSERT_NE(palette, kNoWindow);
    EXPECT_EQ(GetWindowTitle(palette), "MenuCapt");
    EXPECT_EQ(GetDialogItemText(palette, 185), "Draw(&P)");
    EXPECT_EQ(GetDialogItemText(palette, 220), "保存(&B)");
    EXPECT_EQ(IsDialogTopmost(palette), 0);

    struct Case {
        int id;
        char key;
        // The skipNextPick value the main window must find when the key arrives: 1 for P, R, 0 and
        // 5, but 0 for B and C.
        int noCell;
    };
    for (const Case c : {Case{185, 'P', 1}, Case{220, 'B', 0}, Case{221, 'C', 0}, Case{165, 'R', 1},
                         Case{224, '0', 1}, Case{217, '5', 1}}) {
        SCOPED_TRACE(c.id);
        gKeysSeen.clear();
        ClickDialogItem(palette, c.id);
        // Synchronous: the key has been handled when the click returns.
        ASSERT_EQ(gKeysSeen.size(), 1u);
        EXPECT_EQ(gKeysSeen[0].key, uintptr_t(c.key));
        // The recording procedure clears the flag after each key; otherwise the 1 left by button
        // 185 would still be there when button 220 expects 0.
        EXPECT_EQ(gKeysSeen[0].skipNextPick, c.noCell);
    }
    // A notification other than a plain click sends nothing; Enter gives the
    // focus back to the main window.
    gKeysSeen.clear();
    // The low word carries the control id and the high word the notification code, so this is
    // button 185 reporting that it gained the focus.
    SendMessageTo(palette, Message::command, uintptr_t(185) | (uintptr_t(kNotifySetFocus) << 16),
                  0);
    EXPECT_TRUE(gKeysSeen.empty());
    // The palette takes the focus first, so that finding it on the main window afterwards is the
    // work of the key.
    SetFocusRecord(palette);
    PressDialogKey(palette, 1);
    EXPECT_EQ(GetFocusRecord(), main);
    DestroyWindowRecord(palette);
}

TEST_F(SettingsDialogTest, PaletteCommandShowsItAtItsPlaceAndHidesIt) {
    // Puts the main window's right edge at 100 + 800 = 900 and its bottom at 50 + 600 = 650. With
    // a palette of 60 x 280, the expected corner is (840, 370) plus paletteShift - sideFrame on
    // both axes.
    SetWindowPosition(main, kNoWindow, 100, 50, 800, 600, 0);
    gFrameMetrics.paletteWidth = 60;
    gFrameMetrics.paletteHeight = 280;
    gIniSettings.viewP = 0;
    EXPECT_EQ(Command(kCmdShowPalette), 0);
    // The command creates the palette and leaves its handle here, so it can be read only after the
    // first command.
    const WindowHandle palette = gMainWindowHandles.paletteDialog;
    ASSERT_NE(palette, kNoWindow);
    EXPECT_EQ(gIniSettings.viewP, 1);
    EXPECT_EQ(IsWindowVisibleRecord(palette), 1);
    // Showing the palette must not take the focus from the main window.
    EXPECT_EQ(GetFocusRecord(), main);
    UiRect outer, placed;
    GetWindowRectRecord(main, &outer);
    GetWindowRectRecord(palette, &placed);
    const FrameMetrics& f = gFrameMetrics;
    EXPECT_EQ(placed.left, outer.right - 60 + (f.paletteShift - f.sideFrame));
    EXPECT_EQ(placed.top, outer.bottom - 280 + (f.paletteShift - f.sideFrame));
    // The same command a second time hides the palette and clears the setting, but keeps the
    // window, so its rectangle can still be read.
    EXPECT_EQ(Command(kCmdShowPalette), 0);
    EXPECT_EQ(gIniSettings.viewP, 0);
    EXPECT_EQ(IsWindowVisibleRecord(palette), 0);
    GetWindowRectRecord(palette, &outer);
    EXPECT_EQ(outer.left, placed.left); // hidden where it stood
    DestroyWindowRecord(palette);
    // The handle is cleared along with the window so that no later code finds a destroyed palette
    // through it.
    gMainWindowHandles.paletteDialog = kNoWindow;
}

} // namespace
