// The dialog model, headless: templates become controls, procedures get the
// dialog messages, modal loops keep timers going, scripts act for the user.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/dialogs.h"

namespace {

constexpr int kEdit = 100;
constexpr int kCheck = 101;
// The radio ids run consecutively because CheckRadioButtonRange is given A and C as the two ends
// of a range and B as the button to check in it.
constexpr int kRadioA = 102;
constexpr int kRadioB = 103;
constexpr int kRadioC = 104;
constexpr int kList = 105;
constexpr int kTab = 106;
constexpr int kSpin = 107;
constexpr int kTimerId = 9;

// Every test builds its dialog from this one template, so its numbers are repeated in the
// expectations: id 500, the caption, and a size of 160 x 100 units that becomes 240 x 150 pixels.
DialogTemplate SampleTemplate() {
    DialogTemplate t;
    t.id = 500;
    t.caption = "見本";
    t.rect = {0, 0, 160, 100};
    t.style = kDialogCentred | kDialogModalFrame;
    // The order of the controls matters. The edit comes first because a test expects its text at
    // index 0 of the recorded texts. A group runs from a radio button with kControlGroup to the
    // next one that has it, so A and B form one group and C starts another.
    t.controls = {
        {kEdit, ControlKind::edit, "", {4, 4, 60, 12}, 0},
        {kCheck, ControlKind::checkBox, "check", {4, 20, 60, 10}, 0},
        {kRadioA, ControlKind::radioButton, "A", {4, 32, 30, 10}, kControlGroup},
        {kRadioB, ControlKind::radioButton, "B", {34, 32, 30, 10}, 0},
        {kRadioC, ControlKind::radioButton, "C", {64, 32, 30, 10}, kControlGroup},
        {kList, ControlKind::listBox, "", {4, 44, 60, 30}, 0},
        {kTab, ControlKind::tab, "", {70, 44, 60, 30}, 0},
        {kSpin, ControlKind::spin, "", {70, 4, 10, 12}, 0},
        {kDialogOk, ControlKind::defaultButton, "&OK", {4, 80, 40, 14}, 0},
        {kDialogCancel, ControlKind::pushButton, "&CANCEL", {50, 80, 40, 14}, 0},
    };
    return t;
}

// What the procedures saw, together with switches that tell SampleProc what to refuse. Tests set
// the switches before they run a dialog, and one that runs several dialogs assigns a fresh ProcLog
// in between, or the old events would still be there.
struct ProcLog {
    std::vector<std::string> events;
    int timerTicks = 0;
    // Counted by MainProc, apart from the dialog's own ticks, so a test can tell which window's
    // timer fired.
    int mainTimerTicks = 0;
    intptr_t initParameter = 0;
    // Stays empty until an OK is accepted; a refused OK leaves it alone.
    std::string confirmedText;
    int refuseEmpty = 0; // OK refused while the edit is empty
    // Nonzero makes SampleProc log the cancel command but leave the dialog open.
    int refuseCancel = 0;
    // Returned as the answer to a tab-changing notification, where nonzero keeps the current page.
    int refuseTab = 0;
};

// A dialog procedure is a plain function with no room for test state, so the log has to be global.
ProcLog gLog;

// Returns 1 for a message it handled and 0 for the rest, except for notifications, where the
// return value is the answer itself. Tests that need more wrap it: their own procedure records
// something first and then forwards the message here.
intptr_t SampleProc(WindowHandle dialog, Message message, uintptr_t wparam, intptr_t lparam) {
    if (message == kDialogInit) {
        gLog.initParameter = lparam;
        // Filling the controls from code must not be reported back as user input: the tests
        // compare the whole event list, and it holds no entry for these calls.
        SetDialogItemText(dialog, kEdit, "start");
        AddDialogListItem(dialog, kList, "one");
        AddDialogListItem(dialog, kList, "two");
        AddDialogListItem(dialog, kTab, "page 1");
        AddDialogListItem(dialog, kTab, "page 2");
        SetDialogListSelection(dialog, kTab, 0);
        // From 5 in the range 0 to 10, a step of 1 gives 6, and a further step of 9 would give 15
        // but is held at 10.
        SetDialogItemRange(dialog, kSpin, 0, 10);
        SetDialogItemPosition(dialog, kSpin, 5);
        SetTimerRecord(dialog, kTimerId, 100);
        return 1;
    }
    if (message == Message::timer && wparam == kTimerId) {
        ++gLog.timerTicks;
        return 1;
    }
    if (message == kDialogNotify) {
        // For this message lparam carries a pointer to the notification. Its id and code are
        // copied into a string at once, so the log keeps no pointer.
        const auto* n = reinterpret_cast<const DialogNotification*>(lparam);
        gLog.events.push_back("notify " + std::to_string(n->id) + " " + std::to_string(n->code));
        // Just the changing notification can be refused; the changed one comes when the page has
        // already moved, and it gets 0 like the others.
        return n->code == kNotifyTabChanging ? gLog.refuseTab : 0;
    }
    if (message == kDialogVScroll) {
        // Here lparam is the id of the spin control and the high word of wparam its new position,
        // so moving from 5 to 6 logs "scroll 107 6".
        gLog.events.push_back("scroll " + std::to_string(lparam) + " " +
                              std::to_string(HighWord(wparam)));
        return 1;
    }
    if (message == Message::command) {
        // The control id and the notification code share wparam. A changed edit sends 768 * 65536
        // + 100 = 50331748, which splits into id 100 and code 768; a click on a button has code 0.
        const int id = LowWord(wparam), code = HighWord(wparam);
        gLog.events.push_back("command " + std::to_string(id) + " " + std::to_string(code));
        if (id == kDialogOk) {
            // Returning 1 only says that the command was handled. The dialog stays open because
            // EndDialogRecord was not called.
            if (gLog.refuseEmpty && GetDialogItemText(dialog, kEdit).empty()) return 1;
            gLog.confirmedText = GetDialogItemText(dialog, kEdit);
            // The value given here, not the one the procedure returns, is what RunModalDialog
            // hands to its caller: 1 for OK, 0 for cancel.
            EndDialogRecord(dialog, 1);
            return 1;
        }
        // With refuseCancel set the command falls through to the return below, already logged but
        // without ending the dialog.
        if (id == kDialogCancel && !gLog.refuseCancel) {
            EndDialogRecord(dialog, 0);
            return 1;
        }
        return 1;
    }
    return 0;
}

// Counts a timer message whatever its id and leaves everything else to the default handling.
intptr_t MainProc(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam) {
    if (message == Message::timer) {
        ++gLog.mainTimerTicks;
        return 0;
    }
    return DefaultWindowProc(window, message, wparam, lparam);
}

class DialogsTest : public ::testing::Test {
  protected:
    // Windows, dialogs and the log are process-wide, so each test starts by clearing them. The
    // fake clock is in place before a test sets its first timer, which makes tick counts exact.
    void SetUp() override {
        ResetUi();
        ResetDialogs();
        gLog = ProcLog{};
        UseFakeClock(1000);
        main = CreateWindowRecord("main", "VELMOR", MainProc);
        ShowWindowRecord(main, kShowNormal);
    }
    // The real clock is put back last, so that tests of other fixtures in the same process do not
    // run on the fake one.
    void TearDown() override {
        ResetDialogs();
        ResetUi();
        UseRealClock();
    }
    WindowHandle main = kNoWindow;
};

// These helpers fill the four fields of an action: kind, control id, text and a number. The number
// is milliseconds for a wait, an index for a pick and a step for a spin.
DialogAction Click(int id) {
    return {DialogActionKind::click, id, "", 0};
}
DialogAction Type(int id, const std::string& text) {
    return {DialogActionKind::type, id, text, 0};
}
DialogAction Wait(int ms) {
    return {DialogActionKind::wait, 0, "", ms};
}

TEST_F(DialogsTest, ScriptedModalDialogTypesConfirmsAndRecordsTheTexts) {
    // This script names the template it is meant for. The other tests use 0, which a dialog of
    // template 500 accepts as well.
    ScriptDialog({500, {Type(kEdit, "12.5"), Click(kDialogOk)}});
    EXPECT_EQ(RunModalDialog(SampleTemplate(), main, SampleProc, 77), 1);
    EXPECT_EQ(gLog.initParameter, 77);
    EXPECT_EQ(gLog.confirmedText, "12.5");
    // An assertion rather than an expectation, since the next line reads element 0.
    ASSERT_EQ(ShownDialogs().size(), 1u);
    const DialogShown& shown = ShownDialogs()[0];
    EXPECT_EQ(shown.templateId, 500);
    EXPECT_EQ(shown.caption, "見本");
    EXPECT_EQ(shown.result, 1);
    EXPECT_EQ(shown.texts[0], std::make_pair(kEdit, std::string("12.5")));
    // Typing reaches the procedure as set-focus and edit-changed commands.
    const std::vector<std::string> expected = {"command 100 256", "command 100 768", "command 1 0"};
    // Comparing the whole list also proves that nothing else was sent, neither during the
    // initialisation nor for a second focus change.
    EXPECT_EQ(gLog.events, expected);
    // The dialog window is gone and the owner is enabled again.
    EXPECT_TRUE(ListModalDialogs().empty());
    EXPECT_EQ(IsWindowEnabledRecord(main), 1);
}

TEST_F(DialogsTest, TimersOfTheDialogAndTheMainWindowFireWhileTheModalDialogIsOpen) {
    SetTimerRecord(main, 1, 200);
    // The wait ends halfway between two ticks, 50 ms after the one at 400 and 50 ms before the
    // dialog's next at 500, so the counts do not hang on how a tick exactly at the end is treated.
    ScriptDialog({0, {Wait(450), Click(kDialogOk)}});
    EXPECT_EQ(RunModalDialog(SampleTemplate(), main, SampleProc, 0), 1);
    EXPECT_EQ(gLog.timerTicks, 4);     // 100, 200, 300, 400 ms
    EXPECT_EQ(gLog.mainTimerTicks, 2); // 200, 400 ms
}

TEST_F(DialogsTest, OwnerIsDisabledWhileTheModalDialogRuns) {
    // A static member of a local struct is an ordinary function, which keeps the procedure next to
    // its test and still lets it be passed as a pointer.
    struct Probe {
        static intptr_t Proc(WindowHandle dialog, Message message, uintptr_t wparam,
                             intptr_t lparam) {
            if (message == Message::command && LowWord(wparam) == kDialogOk) {
                // Recorded before the message is forwarded, because SampleProc ends the dialog on
                // OK and the state to check is that of the open dialog.
                gLog.events.push_back(
                    "owner enabled " +
                    std::to_string(IsWindowEnabledRecord(WindowHandle(GetWindowOwner(dialog)))));
                gLog.events.push_back("modal " + std::to_string(ListModalDialogs().size()));
            }
            return SampleProc(dialog, message, wparam, lparam);
        }
    };
    ScriptDialog({0, {Click(kDialogOk)}});
    RunModalDialog(SampleTemplate(), main, Probe::Proc, 0);
    ASSERT_GE(gLog.events.size(), 2u);
    EXPECT_EQ(gLog.events[0], "owner enabled 0");
    EXPECT_EQ(gLog.events[1], "modal 1");
}

TEST_F(DialogsTest, UnattendedDialogsAreCancelled) {
    // Nobody is there to close these dialogs, so the modal loop must end by itself with result 0.
    // The last case is the strictest: the procedure ignores the cancel, and the loop has to finish
    // all the same.
    const struct {
        const char* name;
        int scripted; // a script that runs out without confirming
        int refuseCancel;
    } cases[] = {{"no script", 0, 0}, {"script runs out", 1, 0}, {"procedure refuses", 0, 1}};
    for (const auto& c : cases) {
        // SetUp runs once per test, not once per case, so the log is cleared here. The switch is
        // set afterwards because the assignment resets it too.
        gLog = ProcLog{};
        gLog.refuseCancel = c.refuseCancel;
        if (c.scripted) ScriptDialog({0, {Type(kEdit, "x")}});
        EXPECT_EQ(RunModalDialog(SampleTemplate(), main, SampleProc, 0), 0) << c.name;
        EXPECT_TRUE(ListModalDialogs().empty()) << c.name;
    }
}

TEST_F(DialogsTest, RefusedOkKeepsTheDialogOpenUntilAValueIsGiven) {
    gLog.refuseEmpty = 1;
    // The initialisation puts "start" into the edit, so typing an empty text has to replace it for
    // the first OK to be refused. If that OK were accepted, the confirmed text would be empty
    // instead of "3".
    ScriptDialog({0, {Type(kEdit, ""), Click(kDialogOk), Type(kEdit, "3"), Click(kDialogOk)}});
    EXPECT_EQ(RunModalDialog(SampleTemplate(), main, SampleProc, 0), 1);
    EXPECT_EQ(gLog.confirmedText, "3");
}

TEST_F(DialogsTest, ClicksOnChecksAndRadioButtonsAndKeys) {
    struct Seen {
        static intptr_t Proc(WindowHandle dialog, Message message, uintptr_t wparam,
                             intptr_t lparam) {
            if (message == Message::command && LowWord(wparam) == kDialogOk) {
                // The digits are the check box, A, B and C in that order. They are logged before
                // SampleProc adds its own entry for OK, so this is the last event but one.
                gLog.events.push_back("checks " +
                                      std::to_string(IsDialogButtonChecked(dialog, kCheck)) +
                                      std::to_string(IsDialogButtonChecked(dialog, kRadioA)) +
                                      std::to_string(IsDialogButtonChecked(dialog, kRadioB)) +
                                      std::to_string(IsDialogButtonChecked(dialog, kRadioC)));
            }
            return SampleProc(dialog, message, wparam, lparam);
        }
    };
    // B's click clears A (its group) but not C (a group of its own); Enter confirms.
    ScriptDialog({0,
                  {Click(kCheck),
                   Click(kRadioC),
                   Click(kRadioA),
                   Click(kRadioB),
                   {DialogActionKind::enter, 0, "", 0}}});
    EXPECT_EQ(RunModalDialog(SampleTemplate(), main, Seen::Proc, 0), 1);
    EXPECT_EQ(gLog.events.back(), "command 1 0");
    // The check box gives 1, C gives 1, A is set and then cleared by B, and B gives 1, hence
    // "1011".
    EXPECT_EQ(gLog.events[gLog.events.size() - 2], "checks 1011");

    // Esc cancels; a disabled OK takes no Enter.
    struct DisabledOk {
        static intptr_t Proc(WindowHandle dialog, Message message, uintptr_t wparam,
                             intptr_t lparam) {
            if (message == kDialogInit) EnableDialogItem(dialog, kDialogOk, 0);
            return SampleProc(dialog, message, wparam, lparam);
        }
    };
    gLog = ProcLog{};
    // Neither Enter nor the direct click may reach the procedure while OK is disabled, so the one
    // event left is the cancel that Esc sends, with id 2 and code 0.
    ScriptDialog({0,
                  {{DialogActionKind::enter, 0, "", 0},
                   Click(kDialogOk),
                   {DialogActionKind::escape, 0, "", 0}}});
    EXPECT_EQ(RunModalDialog(SampleTemplate(), main, DisabledOk::Proc, 0), 0);
    EXPECT_EQ(gLog.events, std::vector<std::string>{"command 2 0"});
}

TEST_F(DialogsTest, ListsTabsAndSpinsNotifyTheProcedure) {
    struct Seen {
        static intptr_t Proc(WindowHandle dialog, Message message, uintptr_t wparam,
                             intptr_t lparam) {
            if (message == Message::command && LowWord(wparam) == kDialogOk)
                gLog.events.push_back("state " +
                                      std::to_string(GetDialogListSelection(dialog, kList)) + " " +
                                      std::to_string(GetDialogListSelection(dialog, kTab)) + " " +
                                      std::to_string(GetDialogItemPosition(dialog, kSpin)));
            return SampleProc(dialog, message, wparam, lparam);
        }
    };
    ScriptDialog({0,
                  {{DialogActionKind::pick, kList, "", 1},
                   {DialogActionKind::pick, kTab, "", 1},
                   {DialogActionKind::spin, kSpin, "", 1},
                   {DialogActionKind::spin, kSpin, "", 9}, // clamped to the range
                   Click(kDialogOk)}});
    RunModalDialog(SampleTemplate(), main, Seen::Proc, 0);
    // A list pick is a command with code 1. A tab pick sends two notifications, -552 before the
    // change and -551 after it. A spin sends -722 and then a scroll with the new position: 6, then
    // 10 after the clamp.
    const std::vector<std::string> expected = {
        "command 105 1",   "notify 106 -552", "notify 106 -551", "notify 107 -722", "scroll 107 6",
        "notify 107 -722", "scroll 107 10",   "state 1 1 10",    "command 1 0"};
    EXPECT_EQ(gLog.events, expected);

    // A refused tab change keeps the page.
    gLog = ProcLog{};
    // Set after the reset above, which would otherwise clear it again.
    gLog.refuseTab = 1;
    struct Page {
        static intptr_t Proc(WindowHandle dialog, Message message, uintptr_t wparam,
                             intptr_t lparam) {
            if (message == Message::command && LowWord(wparam) == kDialogOk)
                gLog.events.push_back("page " +
                                      std::to_string(GetDialogListSelection(dialog, kTab)));
            return SampleProc(dialog, message, wparam, lparam);
        }
    };
    ScriptDialog({0, {{DialogActionKind::pick, kTab, "", 1}, Click(kDialogOk)}});
    RunModalDialog(SampleTemplate(), main, Page::Proc, 0);
    // Entry 0 is the -552 notification. The refusal means no -551 follows, so the page is already
    // at entry 1; had the change gone through, -551 would stand there.
    EXPECT_EQ(gLog.events[1], "page 0");
}

TEST_F(DialogsTest, ControlOperationsOnAModelessDialog) {
    // Returns at once with the handle and runs no loop, so no script is needed and the test works
    // on the controls directly.
    const WindowHandle dialog = CreateModelessDialog(SampleTemplate(), main, SampleProc, 0);
    ASSERT_NE(dialog, kNoWindow);
    EXPECT_EQ(IsDialogRecord(dialog), 1);
    EXPECT_EQ(GetDialogTemplateId(dialog), 500);
    EXPECT_EQ(IsWindowEnabledRecord(main), 1); // modeless: the owner stays enabled
    // The client area is the template's: 160 x 100 units are 240 x 150 pixels.
    UiRect client;
    GetClientRectRecord(dialog, &client);
    EXPECT_EQ(client.right - client.left, 240);
    EXPECT_EQ(client.bottom - client.top, 150);
    EXPECT_EQ(GetDialogItemText(dialog, kEdit), "start");
    EXPECT_EQ(GetDialogItemText(dialog, kCheck), "check");

    // Texts are cut by bytes, never inside a character.
    SetDialogItemText(dialog, kEdit, "12345678901234567890123456789");
    // The limit counts bytes of text with no place set aside for a terminator: 24 of the 29 digits
    // come back.
    EXPECT_EQ(GetDialogItemText(dialog, kEdit, 24), "123456789012345678901234");
    SetDialogItemText(dialog, kEdit, "ab見");
    // The kanji takes three bytes in UTF-8, so the text has five. A limit of 4 leaves two bytes
    // for it, and it is dropped whole.
    EXPECT_EQ(GetDialogItemText(dialog, kEdit, 4), "ab");

    CheckRadioButtonRange(dialog, kRadioA, kRadioC, kRadioB);
    EXPECT_EQ(IsDialogButtonChecked(dialog, kRadioA), 0);
    EXPECT_EQ(IsDialogButtonChecked(dialog, kRadioB), 1);
    EnableDialogItem(dialog, kCheck, 0);
    ClickDialogItem(dialog, kCheck); // a disabled control takes no click
    EXPECT_EQ(IsDialogButtonChecked(dialog, kCheck), 0);
    EXPECT_EQ(IsDialogItemEnabled(dialog, kCheck), 0);
    ShowDialogItem(dialog, kList, 0);
    EXPECT_EQ(IsDialogItemVisible(dialog, kList), 0);
    // Hiding the list does not touch its items; both from the initialisation are still there.
    EXPECT_EQ(GetDialogListCount(dialog, kList), 2);
    EXPECT_EQ(GetDialogListItem(dialog, kList, 1), "two");
    ClearDialogListItems(dialog, kList);
    EXPECT_EQ(GetDialogListCount(dialog, kList), 0);
    // An id that the template does not have is answered with 0 and is no fatal error.
    EXPECT_EQ(HasDialogItem(dialog, 999), 0);
    EXPECT_EQ(SetDialogItemText(dialog, 999, "x"), 0);

    // The focus moves with kill- and set-focus for edits.
    gLog.events.clear();
    SetDialogFocus(dialog, kEdit);
    SetDialogFocus(dialog, kCheck);
    // Entering the edit sends 256 and leaving it sends 512. The check box that takes the focus
    // logs nothing.
    EXPECT_EQ(gLog.events, (std::vector<std::string>{"command 100 256", "command 100 512"}));

    // Its timer runs in the main loop; ending hides it, the owner's end destroys it.
    AdvanceFakeClock(100);
    // A modeless dialog has no loop of its own. Its 100 ms timer, now due once, reaches the
    // procedure only when this loop fetches and dispatches the message.
    QueuedMessage m;
    while (PeekAndRemoveMessage(&m))
        DispatchMessageRecord(m);
    EXPECT_EQ(gLog.timerTicks, 1);
    EXPECT_EQ(IsWindowVisibleRecord(dialog), 0);
    // The dialog was created hidden, so it is shown first; otherwise the check that ending hides
    // it would prove nothing.
    ShowWindowRecord(dialog, kShowNormal);
    EndDialogRecord(dialog, 0);
    EXPECT_EQ(IsWindowVisibleRecord(dialog), 0);
    EXPECT_EQ(IsDialogRecord(dialog), 1);
    DestroyWindowRecord(main);
    EXPECT_EQ(IsDialogRecord(dialog), 0);
}

TEST_F(DialogsTest, StaticColourQueriesAndCloseBecomesCancel) {
    struct Colours {
        static intptr_t Proc(WindowHandle dialog, Message message, uintptr_t wparam,
                             intptr_t lparam) {
            // The control is identified by its id in wparam. Other controls fall through to
            // SampleProc, whose 0 means that no colour was given.
            if (message == kDialogStaticColour && wparam == kCheck)
                return DialogColourAnswer(0x123456);
            return SampleProc(dialog, message, wparam, lparam);
        }
    };
    const WindowHandle dialog = CreateModelessDialog(SampleTemplate(), main, Colours::Proc, 0);
    EXPECT_EQ(QueryStaticColour(dialog, kCheck), DialogColourAnswer(0x123456));
    EXPECT_EQ(QueryStaticColour(dialog, kEdit), 0);
    gLog.events.clear();
    // The close arrives at the procedure as a command with id 2 and code 0. SampleProc then ends
    // the dialog, and the record of a modeless one survives that.
    SendMessageTo(dialog, Message::close, 0, 0);
    EXPECT_EQ(gLog.events, std::vector<std::string>{"command 2 0"});
    EXPECT_EQ(IsDialogRecord(dialog), 1); // close does not destroy a dialog
}

TEST_F(DialogsTest, NestedModalDialogsEndInnermostFirst) {
    struct Outer {
        static intptr_t Proc(WindowHandle dialog, Message message, uintptr_t wparam,
                             intptr_t lparam) {
            if (message == Message::command && LowWord(wparam) == kCheck) {
                // The inner dialog runs inside the outer one's procedure and has it as owner. The
                // call returns only when the inner one has ended, so the next lines see the outer
                // dialog enabled again.
                const intptr_t inner = RunModalDialog(SampleTemplate(), dialog, SampleProc, 0);
                gLog.events.push_back("inner " + std::to_string(inner));
                gLog.events.push_back("outer enabled " +
                                      std::to_string(IsWindowEnabledRecord(dialog)));
                return 1;
            }
            return SampleProc(dialog, message, wparam, lparam);
        }
    };
    // Scripts are taken in the order in which dialogs open, so the outer one's must be queued
    // first.
    ScriptDialog({0, {Click(kCheck), Click(kDialogOk)}}); // the outer one
    ScriptDialog({0, {Type(kEdit, "inner"), Click(kDialogOk)}});
    EXPECT_EQ(RunModalDialog(SampleTemplate(), main, Outer::Proc, 0), 1);
    EXPECT_NE(std::find(gLog.events.begin(), gLog.events.end(), "inner 1"), gLog.events.end());
    EXPECT_NE(std::find(gLog.events.begin(), gLog.events.end(), "outer enabled 1"),
              gLog.events.end());
    EXPECT_EQ(ShownDialogs().size(), 2u);
}

TEST_F(DialogsTest, FileAndColourChoosersAnswerFromTheScript) {
    const std::string existing = ::testing::TempDir() + "dialogs_test_file.zoz";
    std::ofstream(existing) << "x";
    FileDialogRequest open;
    open.title = "ZOZ";
    // The length is explicit because the constructor would otherwise stop at the first null. Both
    // pairs with their nulls take 11 + 6 + 4 + 6 = 27 bytes.
    open.filter = std::string("ZOZ(*.ZOZ)\0*.ZOZ\0STL\0*.STL\0\0", 27);
    open.filterIndex = 2;
    open.flags = kFileMustExist;
    const struct {
        FileDialogAnswer answer;
        int result;
        int index;
    } cases[] = {
        {{1, existing, 0}, 1, 2}, // the request's own index
        {{1, existing, 1}, 1, 1}, // the user picks another filter
        {{0, existing, 0}, 0, 0}, // cancel
    };
    for (const auto& c : cases) {
        ScriptFileDialog(c.answer);
        FileDialogResult result;
        EXPECT_EQ(RunFileDialog(open, &result), c.result) << c.answer.path;
        if (c.result) {
            EXPECT_EQ(result.path, existing);
            EXPECT_EQ(result.filterIndex, c.index);
        }
    }
    FileDialogResult none;
    EXPECT_EQ(RunFileDialog(open, &none), 0); // unscripted: cancelled
    // Three scripted runs and the one without a script; cancelled choosers are recorded too.
    EXPECT_EQ(ShownFileDialogs().size(), 4u);
    const auto pairs = SplitFileFilter(open.filter);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[1].first, "STL");
    EXPECT_EQ(pairs[1].second, "*.STL");
    std::remove(existing.c_str());

    CustomColourSet custom{};
    uint32_t colour = 0;
    ScriptColourDialog({1, 0x00FF8040});
    EXPECT_EQ(RunColourDialog(main, 0x10, custom, &colour), 1);
    EXPECT_EQ(colour, 0xFF8040u);
    ScriptColourDialog({0, 0});
    EXPECT_EQ(RunColourDialog(main, 0x10, custom, &colour), 0);
    EXPECT_EQ(RunColourDialog(main, 0x10, custom, &colour), 0);
    // Neither the scripted cancel nor the run without a script writes to the output: it keeps the
    // earlier choice and does not take the initial 0x10 either.
    EXPECT_EQ(colour, 0xFF8040u);
    EXPECT_EQ(ShownColourDialogs(), 3u);
}

} // namespace
