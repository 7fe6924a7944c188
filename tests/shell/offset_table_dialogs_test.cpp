// The controller offset tables (dialogs 234 and 263), driven headless: the
// pages and their labels, what OK and Cancel copy, the pages kept over a
// repaint, the expression of a field left, and the write-back into the
// controller file with every other byte kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/dialogs.h"
#include "platform/message_box.h"
#include "resources/more_dialog_templates.h"
#include "settings/controller_settings.h"
#include "shell/dialogs/offset_table_dialogs.h"
#include "shell_test_support.h"

namespace {

namespace fs = std::filesystem;

// Row r of a page is the control at base + r with r counted from 1, so kGeometry + 1 is the top
// offset field and kWear + 19 the last wear field but one.
constexpr int kGeometry = kOffsetGeometryBase, kWear = kOffsetWearBase;

// Each row takes three consecutive ids. Rows count from 1 and axes from 0, so WorkEdit(2, 1), the
// Y field of row 2, is kWorkEditBase + 4.
int WorkEdit(int row, int axis) {
    return kWorkEditBase + 3 * (row - 1) + axis;
}

// A reference to the live tables: tests seed them through it before a dialog opens and read
// through it what OK has copied.
OffsetMemory& Memory() {
    return gControllerSettings.offsetMemory;
}
// n is the number shown in the row label, so Work(1) belongs to the first row of the first tab,
// the row labelled G54 in the Fanuc dialect.
Vec3& Work(int n) {
    return gControllerSettings.workOffsetTable.entries[size_t(n)];
}

// Dialogs, settings and the write-back switch are process-wide, so the fixture resets them both
// before and after each test. A test normally seeds the settings, calls Open, drives the controls
// by id, clicks OK or Cancel and then looks at the live tables. The dialog record outlives the
// click, which is why tests that open several dialogs destroy each one themselves.
class OffsetTableDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        shell_test::ResetAll();
        ResetDialogs();
        // The state outlives a dialog on purpose, switch included, so without this reset a test
        // that leaves write-back on would change the next one.
        gOffsetTableState = OffsetTableState{};
        main = CreateWindowRecord("VELMOR", "VELMOR", DefaultWindowProc);
        ShowWindowRecord(main, kShowNormal);
    }
    void TearDown() override {
        // A test that destroys its dialog and opens no other has to set the handle back to
        // kNoWindow, or the same record would be destroyed twice here.
        if (dialog != kNoWindow) DestroyWindowRecord(dialog);
        gOffsetTableState = OffsetTableState{};
        // The path leads into this test's temporary folder. Left set, it would be the target of a
        // later test's write-back.
        gSettingFilePaths.controllerFile.clear();
        ResetDialogs();
        shell_test::ResetAll();
    }
    // The dialog made modeless, so that a test can act on it step by step.
    WindowHandle Open(int templateId, int kind = 0) {
        // Both kinds share one template, and the caption and row labels are already those of the
        // kind when Open returns, so kind has to be set before the dialog is created: 0 gives the
        // D table, 1 the H table.
        gOffsetTableState.kind = kind;
        dialog = CreateModelessDialog(
            *LoadMoreDialogTemplate(templateId), main,
            templateId == kOffsetTableDialogId ? OffsetTableProc : WorkCoordinateProc, 0);
        return dialog;
    }
    std::string Text(int id) const { return GetDialogItemText(dialog, id); }
    std::string Title() const { return GetWindowTitle(dialog); }
    // A controller file from the FANUC fixture in a folder of its own.
    std::string WriteController() {
        // The tests work on a copy, so that a write-back leaves the shared fixture as it is. The
        // text is returned for byte-for-byte comparison.
        const std::string original =
            shell_test::ReadFile(std::string(VELMOR_TEST_DATA) + "/settings/controller/fanuc.ctl");
        ctl = folder.path + "/test.ctl";
        shell_test::WriteFile(ctl, original);
        gSettingFilePaths.controllerFile = ctl;
        // Reading fills the live tables from the file. The dialogs then start from the file's
        // values, and an OK without an edit has nothing to write.
        EXPECT_EQ(ReadControllerFile(), 1);
        return original;
    }
    WindowHandle main = kNoWindow;
    WindowHandle dialog = kNoWindow;
    shell_test::TempFolder folder;
    std::string ctl;
};

TEST_F(OffsetTableDialogTest, CaptionsTabsAndRowLabelsFollowKindAndLanguage) {
    struct Case {
        int kind, english;
        const char* caption;
        const char* firstLabel;
    };
    const Case cases[] = {
        {0, 0, "工具径補正値(D-CODE)設定", "D01"},
        {1, 0, "工具長補正値(H-CODE)設定", "H01"},
        {0, 1, "Setting of D-CODE", "D01"},
        {1, 1, "Setting of H-CODE", "H01"},
    };
    // Language is set before Open because the texts are checked straight after creation, with no
    // repaint between.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        gRunState.englishMode = c.english;
        Open(kOffsetTableDialogId, c.kind);
        EXPECT_EQ(Title(), c.caption);
        EXPECT_EQ(IsDialogTopmost(dialog), 1);
        EXPECT_EQ(Text(kOffsetRowLabelBase + 1), c.firstLabel);
        EXPECT_EQ(Text(kOffsetGeometryHeadLeft), c.english ? "Offset" : "補正値");
        EXPECT_EQ(Text(kOffsetWearHeadRight), c.english ? "Wear" : "磨耗値");
        EXPECT_EQ(Text(kWriteBackBox),
                  c.english ? "Modify CTL-File" : "コントローラー定義ファイルに反映");
        // Tab t starts at number 20 * t + 1: tab 4 gives 81 and tab 49 gives 981. Numbers below
        // 100 are padded to two digits.
        ASSERT_EQ(GetDialogListCount(dialog, kOffsetTabControl), 50);
        EXPECT_EQ(GetDialogListItem(dialog, kOffsetTabControl, 0), "01");
        EXPECT_EQ(GetDialogListItem(dialog, kOffsetTabControl, 4), "81");
        EXPECT_EQ(GetDialogListItem(dialog, kOffsetTabControl, 5), "101");
        EXPECT_EQ(GetDialogListItem(dialog, kOffsetTabControl, 49), "981");
        DestroyWindowRecord(dialog);
        dialog = kNoWindow;
    }
}

// Tab 49 would run from 981 to 1000, but the tables end at 999. Row 20 therefore has no entry: it
// must be blank and disabled, and OK must not read it.
TEST_F(OffsetTableDialogTest, LastPageShowsToNineHundredNinetyNineAndOkReadsOnlyThose) {
    Memory().dGeometry[981] = 1.25f;
    Memory().dWear[999] = -0.5f;
    Open(kOffsetTableDialogId, 0);
    PickDialogListItem(dialog, kOffsetTabControl, 49);
    EXPECT_EQ(Text(kOffsetRowLabelBase + 1), "D981");
    // Fields of this dialog are formatted to nine characters with three decimals.
    EXPECT_EQ(Text(kGeometry + 1), "    1.250");
    EXPECT_EQ(Text(kOffsetRowLabelBase + 19), "D999");
    EXPECT_EQ(Text(kWear + 19), "   -0.500");
    for (int id : {kOffsetRowLabelBase + 20, kGeometry + 20, kWear + 20}) {
        EXPECT_EQ(Text(id), "") << id;
        EXPECT_EQ(IsDialogItemEnabled(dialog, id), 0) << id;
    }
    TypeDialogItemText(dialog, kGeometry + 19, "7.5");
    ClickDialogItem(dialog, kDialogOk);
    // Only row 19 was typed in. The other two checks show that OK carries over the untouched
    // values of the page unchanged.
    EXPECT_FLOAT_EQ(Memory().dGeometry[999], 7.5f);
    EXPECT_FLOAT_EQ(Memory().dGeometry[981], 1.25f);
    EXPECT_FLOAT_EQ(Memory().dWear[999], -0.5f);
    // Back on another tab, row 20 is enabled again.
    DestroyWindowRecord(dialog);
    Open(kOffsetTableDialogId, 0);
    // The last page has to be shown first, since only that disables row 20. Tab 48 then ends at 20
    // * 48 + 20 = 980.
    PickDialogListItem(dialog, kOffsetTabControl, 49);
    PickDialogListItem(dialog, kOffsetTabControl, 48);
    EXPECT_EQ(Text(kOffsetRowLabelBase + 20), "D980");
    EXPECT_EQ(IsDialogItemEnabled(dialog, kGeometry + 20), 1);
    EXPECT_EQ(IsDialogItemEnabled(dialog, kWear + 20), 1);
}

TEST_F(OffsetTableDialogTest, TypedValuesSurviveRepaintAndPageChangesAndOkCopiesOnlyTheKind) {
    Open(kOffsetTableDialogId, 1);
    TypeDialogItemText(dialog, kGeometry + 3, "100+5"); // a plain field reads its leading number
    TypeDialogItemText(dialog, kWear + 3, "-0.02");
    // A repaint must not reload the fields from the stored pages, or the text being typed would be
    // lost.
    RedrawDialog(dialog);
    EXPECT_EQ(Text(kGeometry + 3), "100+5");
    PickDialogListItem(dialog, kOffsetTabControl, 2); // 41 .. 60
    EXPECT_EQ(Text(kOffsetRowLabelBase + 2), "H42");
    TypeDialogItemText(dialog, kGeometry + 2, "33");
    PickDialogListItem(dialog, kOffsetTabControl, 0);
    // Leaving the page parsed the text, and coming back shows the parsed value formatted, no
    // longer the text as typed.
    EXPECT_EQ(Text(kGeometry + 3), "  100.000");
    // Nothing is live before OK.
    EXPECT_EQ(Memory().hGeometry[3], 0.0f);
    // OK takes both the page on view and those visited before: H42 was typed on a page that is now
    // hidden.
    ClickDialogItem(dialog, kDialogOk);
    EXPECT_FLOAT_EQ(Memory().hGeometry[3], 100.0f);
    EXPECT_FLOAT_EQ(Memory().hWear[3], -0.02f);
    EXPECT_FLOAT_EQ(Memory().hGeometry[42], 33.0f);
    // The D tables were all zero after the reset, so any other value would mean that OK had copied
    // the wrong kind.
    for (int n = 0; n < kOffsetMemorySize; ++n) {
        EXPECT_EQ(Memory().dGeometry[size_t(n)], 0.0f);
        EXPECT_EQ(Memory().dWear[size_t(n)], 0.0f);
    }
}

TEST_F(OffsetTableDialogTest, CancelCopiesNothingButKeepsTheWriteBackSwitch) {
    WriteController();
    // Copies by value, taken before the dialogs open, to compare with the live tables afterwards.
    const OffsetMemory before = Memory();
    const WorkOffsetTable work = gControllerSettings.workOffsetTable;
    for (int templateId : {kOffsetTableDialogId, kWorkCoordinateDialogId}) {
        Open(templateId, 0);
        const int first = templateId == kOffsetTableDialogId ? kGeometry + 1 : WorkEdit(1, 0);
        TypeDialogItemText(dialog, first, "55");
        // The page change moves the typed 55 into the dialog's own pages, so Cancel has to drop a
        // value already taken in, not just text in a field.
        PickDialogListItem(dialog, kOffsetTabControl, 1);
        ClickDialogItem(dialog, kWriteBackBox);
        ClickDialogItem(dialog, kDialogCancel);
        DestroyWindowRecord(dialog);
        dialog = kNoWindow;
        // The click toggles the switch. The first dialog turns it from 0 to 1, and the second
        // opens with 1 and turns it back to 0, both kept in spite of Cancel.
        EXPECT_EQ(gOffsetTableState.writeBackFlag, templateId == kOffsetTableDialogId ? 1 : 0);
    }
    EXPECT_EQ(Memory().dGeometry, before.dGeometry);
    for (int n = 0; n < kWorkOffsetEntries; ++n)
        EXPECT_EQ(Work(n).x, work.entries[size_t(n)].x) << n;
    EXPECT_FALSE(fs::exists(ctl + ".bak"));
    // The next dialog opens with the switch as it was left.
    gOffsetTableState.writeBackFlag = 1;
    Open(kWorkCoordinateDialogId);
    EXPECT_EQ(IsDialogButtonChecked(dialog, kWriteBackBox), 1);
}

TEST_F(OffsetTableDialogTest, OneValueMemoryDisablesWearAndOkLeavesTheWearTable) {
    gControllerSettings.offsetMemoryType = 1;
    // A nonzero wear value, so that an OK which copied the disabled column as zero would be
    // noticed.
    Memory().dWear[2] = 0.25f;
    Open(kOffsetTableDialogId, 0);
    for (int r = 1; r <= kOffsetRows; ++r)
        EXPECT_EQ(IsDialogItemEnabled(dialog, kWear + r), 0) << r;
    TypeDialogItemText(dialog, kGeometry + 2, "4");
    ClickDialogItem(dialog, kDialogOk);
    EXPECT_FLOAT_EQ(Memory().dGeometry[2], 4.0f);
    EXPECT_FLOAT_EQ(Memory().dWear[2], 0.25f);
}

TEST_F(OffsetTableDialogTest, WorkCoordinateLabelsByDialectAndAxisHeads) {
    struct Case {
        int dialect;
        int tab;
        std::array<const char*, 10> labels;
    };
    // Fanuc rows 1 to 6 are named G54 to G59 and later ones P(n - 6), so row 191 is P185 and row
    // 200 is P194. The other two dialects show the bare number. An empty string marks a label that
    // is not compared.
    const Case cases[] = {
        {kDialectFanuc,
         0,
         {"1(G54)", "2(G55)", "3(G56)", "4(G57)", "5(G58)", "6(G59)", "7(P1)", "8(P2)", "9(P3)",
          "10(P4)"}},
        {kDialectFanuc,
         1,
         {"11(P5)", "12(P6)", "13(P7)", "14(P8)", "15(P9)", "16(P10)", "17(P11)", "18(P12)",
          "19(P13)", "20(P14)"}},
        {kDialectFanuc, 19, {"191(P185)", "", "", "", "", "", "", "", "", "200(P194)"}},
        {kDialectOsp, 0, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        {kDialectHeidenhain, 1, {"11", "12", "13", "14", "15", "16", "17", "18", "19", "20"}},
    };
    gControllerSettings.axisAssignment.axisLetter = {'U', 'V', 'W'};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dialect) + " tab " + std::to_string(c.tab));
        gControllerSettings.dialect = c.dialect;
        Open(kWorkCoordinateDialogId);
        EXPECT_EQ(IsDialogTopmost(dialog), 0);
        EXPECT_EQ(Text(kWorkAxisHeadBase + 2), "W ");
        // Twenty tabs of ten rows make 200 entries, so tab 19 starts at 191.
        ASSERT_EQ(GetDialogListCount(dialog, kOffsetTabControl), 20);
        EXPECT_EQ(GetDialogListItem(dialog, kOffsetTabControl, 19), "191");
        if (c.tab != 0) PickDialogListItem(dialog, kOffsetTabControl, c.tab);
        for (int r = 1; r <= kWorkRows; ++r) {
            if (*c.labels[size_t(r - 1)] != '\0') {
                EXPECT_EQ(Text(kWorkRowLabelBase + r), c.labels[size_t(r - 1)]) << r;
            }
        }
        DestroyWindowRecord(dialog);
        dialog = kNoWindow;
    }
}

TEST_F(OffsetTableDialogTest, WorkFieldsEvaluateWhenLeftOnPageChangeAndOnOk) {
    Open(kWorkCoordinateDialogId);
    // The field needs the focus first, because its expression is evaluated when the focus moves
    // away.
    SetDialogFocus(dialog, WorkEdit(1, 0));
    TypeDialogItemText(dialog, WorkEdit(1, 0), "10*2");
    SetDialogFocus(dialog, WorkEdit(1, 1));
    // Work fields are ten characters wide, one more than those of the tool offsets.
    EXPECT_EQ(Text(WorkEdit(1, 0)), "    20.000");
    // Unlike the tool offset fields, which read "100+5" as 100, these work out the whole
    // expression, here 125.5.
    TypeDialogItemText(dialog, WorkEdit(2, 2), "100+25.5");
    PickDialogListItem(dialog, kOffsetTabControl, 1);
    PickDialogListItem(dialog, kOffsetTabControl, 0);
    EXPECT_EQ(Text(WorkEdit(2, 2)), "   125.500");
    TypeDialogItemText(dialog, WorkEdit(3, 1), "7-2"); // still being edited at OK
    // A repaint is not leaving the field: the expression stays as typed until OK evaluates it to
    // 5.
    RedrawDialog(dialog);
    EXPECT_EQ(Text(WorkEdit(3, 1)), "7-2");
    ClickDialogItem(dialog, kDialogOk);
    EXPECT_EQ(Work(1).x, 20.0);
    EXPECT_EQ(Work(2).z, 125.5);
    EXPECT_EQ(Work(3).y, 5.0);
}

TEST_F(OffsetTableDialogTest, RoundTripWritesTheEditedOffsetsIntoTheControllerFile) {
    const std::string original = WriteController();
    const float wear1 = Memory().dWear[1];
    // With the switch off nothing is written.
    Open(kOffsetTableDialogId, 0);
    TypeDialogItemText(dialog, kGeometry + 1, "6.5");
    ClickDialogItem(dialog, kDialogOk);
    DestroyWindowRecord(dialog);
    EXPECT_EQ(shell_test::ReadFile(ctl), original);
    EXPECT_FLOAT_EQ(Memory().dGeometry[1], 6.5f);
    // Back to the file's own value. Otherwise memory would differ from the file and the next step
    // would not be a case without changes.
    Memory().dGeometry[1] = 5.0f;
    // Switch on, no value changed: the file stays untouched.
    Open(kOffsetTableDialogId, 0);
    // Clicked only once: the switch stays on for the dialogs opened later in this test.
    ClickDialogItem(dialog, kWriteBackBox);
    ClickDialogItem(dialog, kDialogOk);
    DestroyWindowRecord(dialog);
    EXPECT_FALSE(fs::exists(ctl + ".bak"));
    EXPECT_EQ(shell_test::ReadFile(ctl), original);
    // One tool offset and one work offset changed.
    Open(kOffsetTableDialogId, 0);
    TypeDialogItemText(dialog, kGeometry + 1, "6.5");
    ClickDialogItem(dialog, kDialogOk);
    DestroyWindowRecord(dialog);
    Open(kWorkCoordinateDialogId);
    TypeDialogItemText(dialog, WorkEdit(2, 1), "25");
    ClickDialogItem(dialog, kDialogOk);
    EXPECT_TRUE(gMessageBoxLog.shown.empty());

    // A rewritten line gets six decimals. The G54 line is rewritten too although its values are
    // the same, while everything outside these three lines must match the original byte for byte.
    std::string expected = original;
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"MEMORY D01= 5.0,0.1\n",
                                              "MEMORY D01= 6.500000,0.100000\n"},
          {"MEMORY G55= (0.0,20.0,-5.0)\n", "MEMORY G55= (0.000000,25.000000,-5.000000)\n"},
          {"MEMORY G54= (10.0,0.0,0.0)\n", "MEMORY G54= (10.000000,0.000000,0.000000)\n"}}) {
        const size_t at = expected.find(from);
        // Stops here if the fixture lacks the line, since replace at npos would throw.
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    }
    EXPECT_EQ(shell_test::ReadFile(ctl), expected);
    // The backup holds the file before the last write-back.
    std::string afterTool = original;
    // 20 is the length of the searched line with its newline. Each write-back replaces the backup,
    // so after two of them it holds the result of the first, with D01 changed but G55 not yet.
    afterTool.replace(afterTool.find("MEMORY D01= 5.0,0.1\n"), 20,
                      "MEMORY D01= 6.500000,0.100000\n");
    EXPECT_EQ(shell_test::ReadFile(ctl + ".bak"), afterTool);
    // Reading the file again shows that the rewritten lines are still understood and that the wear
    // value came through the new format unchanged.
    ASSERT_EQ(ReadControllerFile(), 1);
    EXPECT_FLOAT_EQ(Memory().dGeometry[1], 6.5f);
    EXPECT_FLOAT_EQ(Memory().dWear[1], wear1);
    EXPECT_EQ(Work(2).y, 25.0);
}

TEST_F(OffsetTableDialogTest, FailedWriteBackIsReportedAndMemoryKeepsTheValues) {
    gRunState.englishMode = 1;
    // A path in an existing folder but with no file there, so the write-back fails on reading the
    // old contents.
    gSettingFilePaths.controllerFile = folder.path + "/missing.ctl";
    gOffsetTableState.writeBackFlag = 1;
    Open(kOffsetTableDialogId, 0);
    // The edit is needed: with no value changed, OK would have nothing to write back.
    TypeDialogItemText(dialog, kGeometry + 4, "2");
    ClickDialogItem(dialog, kDialogOk);
    ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
    EXPECT_NE(gMessageBoxLog.shown[0].text.find("could not be read"), std::string::npos);
    EXPECT_FLOAT_EQ(Memory().dGeometry[4], 2.0f);
    // A failed write-back must not leave a new file behind.
    EXPECT_FALSE(fs::exists(folder.path + "/missing.ctl"));
}

TEST_F(OffsetTableDialogTest, CommandsRunTheModalDialogs) {
    Memory().hGeometry[1] = 3.0f;
    // The script is queued before the command, because a modal dialog runs to its end inside the
    // command call.
    ScriptDialog({kOffsetTableDialogId,
                  {{DialogActionKind::type, kGeometry + 1, "9", 0},
                   {DialogActionKind::click, kDialogOk, "", 0}}});
    EXPECT_EQ(OnMainWindowCommand(main, Message::command, kCmdHCodeTable, 0), 0);
    EXPECT_FLOAT_EQ(Memory().hGeometry[1], 9.0f);
    EXPECT_EQ(ShownDialogs().back().caption, "工具長補正値(H-CODE)設定");
    // This script has no click on OK, so the dialog ends with result 0 and the typed -3 is
    // dropped.
    ScriptDialog({kWorkCoordinateDialogId, {{DialogActionKind::type, WorkEdit(1, 2), "-3", 0}}});
    EXPECT_EQ(OnMainWindowCommand(main, Message::command, kCmdWorkCoordinateTable, 0), 0);
    EXPECT_EQ(ShownDialogs().back().result, 0);
    EXPECT_EQ(Work(1).z, 0.0);
}

} // namespace
