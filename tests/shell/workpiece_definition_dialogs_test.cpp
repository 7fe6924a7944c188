// The workpiece definition dialogs (148, 275), the pitch (139) and the
// control point (155), driven headless, and the definition commands they
// serve: OK writes exactly the records named, a refused value leaves
// everything and shows its message, Cancel changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "dialog_test_support.h"
#include "platform/dialogs.h"
#include "platform/ini_profile.h"
#include "platform/message_box.h"
#include "resources/workpiece_dialog_templates.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "shell/command_dispatch.h"
#include "shell/dialogs/workpiece_definition_dialogs.h"
#include "shell/workpiece_definition_commands.h"
#include "shell_test_support.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

using namespace dialog_test;

// The six corner fields of dialog 148, in the order max x, y, z, min x, y, z.
std::vector<DialogAction> Box(double x0, double y0, double z0, double x1, double y1, double z1) {
    // std::to_string prints six decimals, so a pitch-sized fraction such as 0.5 goes in as
    // "0.500000". The arguments run from minimum to maximum while the fields are filled maximum
    // first, and the y and z fields are reached as the x id plus 1 and plus 2, so those ids have
    // to stay consecutive.
    auto t = [](double v) { return std::to_string(v); };
    return {Type(kTwoPointsMaxEdit, t(x1)),     Type(kTwoPointsMaxEdit + 1, t(y1)),
            Type(kTwoPointsMaxEdit + 2, t(z1)), Type(kTwoPointsMinEdit, t(x0)),
            Type(kTwoPointsMinEdit + 1, t(y0)), Type(kTwoPointsMinEdit + 2, t(z0))};
}

// Takes the first list by value, so the action lists kept in a const case table stay intact when a
// test extends them. The added actions run last, which is what lets a test fill the box first and
// press OK at the end.
std::vector<DialogAction> Then(std::vector<DialogAction> a, std::initializer_list<DialogAction> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Every test starts from a work pitch of 1.0 and its own settings file, so a changed pitch or a
// written key can be put down to the command under test.
class WorkpieceDefinitionTest : public WorkpieceDialogTest {
  protected:
    // The base set-up runs first, since the two settings below must be what the test finally sees.
    // The file holds an empty section, so a key that reads back non-empty was written during the
    // test.
    void SetUp() override {
        WorkpieceDialogTest::SetUp();
        gIniSettings.workPitch = 1.0;
        gSettingFilePaths.iniFile = dir_.path + "/velmor.ini";
        shell_test::WriteFile(gSettingFilePaths.iniFile, "[Define]\n");
    }
    // The default is an empty string, so a key that was never written reads as "". The refusal
    // test relies on this to show that nothing was saved.
    std::string Ini(const char* key) {
        return ReadProfileText("Define", key, "", gSettingFilePaths.iniFile.c_str());
    }
    // A 4 x 3 mm block at pitch 1 standing for the workpiece of before.
    void OldWorkpiece() {
        // Nodes stand on both edges, so 4 mm at pitch 1 gives nx = 4 / 1 + 1 = 5, the number later
        // tests look for. A failed ASSERT here leaves only this helper, not the test that called
        // it.
        ASSERT_EQ(DefineStockGrid(Vec3{0, 0, 0}, Vec3{4, 3, 5}, 1.0), 1);
        // A marker set after the definition: a test that still finds 1 here knows the old grid was
        // not built anew.
        gWorkpieceGrid.surfaceState = 1;
    }
    shell_test::TempFolder dir_;
};

// Runs the whole command once for each choice of control point. The grid is not reset between
// passes, so the second and third also show that a new stock replaces an existing one.
TEST_F(WorkpieceDefinitionTest, TwoPointsOkDefinesTheStockAndPlacesTheControlPoint) {
    struct Case {
        int choice; // radio button clicked
        Vec3 expected;
        const char* word;
    };
    // The box runs from (-10, -5, -8) to (30, 15, 2). Box top therefore means minimum x, minimum y
    // and maximum z, which is (-10, -5, 2); the current point is the tool position set in the
    // loop.
    const Case cases[] = {
        {kDefinePointBoxTop, Vec3{-10, -5, 2}, "BOX-TOP"},
        {kDefinePointCurrent, Vec3{7, 8, 9}, "CURRENT"}, // 9 already above the top
        {kDefinePointSpecify, Vec3{1, 2, 100}, "SPECIFY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // Set again in every pass because the command moves the tool: after the first pass it
        // stands at (-10, -5, 2), and the CURRENT case would start from there.
        gToolPosition = Vec3{7, 8, 9};
        // Only x and y are given here. The z of 100 expected for SPECIFY comes from the settings
        // as they stand when the test begins.
        gIniSettings.specifiedPoint[0] = 1, gIniSettings.specifiedPoint[1] = 2;
        ScriptDialog({kDefineTwoPointsDialogId,
                      Then(Box(-10, -5, -8, 30, 15, 2),
                           {Type(kDefinePitchEdit, "0.5"), Click(c.choice), kOk})});
        EXPECT_EQ(OnMainWindowCommand(main_, Message::command, kCmdDefineTwoPoints, 0), 0);
        const WorkpieceGrid& g = gWorkpieceGrid;
        // 40 mm at pitch 0.5 gives 80 steps and 81 nodes; 20 mm in y gives 41.
        EXPECT_EQ(g.nx, 81);
        EXPECT_EQ(g.ny, 41);
        EXPECT_DOUBLE_EQ(g.pitch, 0.5);
        EXPECT_DOUBLE_EQ(g.origin.z, -8.0);
        EXPECT_DOUBLE_EQ(g.topZ, 2.0);
        EXPECT_DOUBLE_EQ(g.boxMax.x, 30.0);
        // The choice is stored as the distance from the first radio button, so box top is 0.
        // Renumbering the radio ids would change what is saved.
        EXPECT_EQ(gIniSettings.newControlPoint, c.choice - kDefinePointBoxTop);
        EXPECT_DOUBLE_EQ(gToolPosition.x, c.expected.x);
        EXPECT_DOUBLE_EQ(gToolPosition.y, c.expected.y);
        EXPECT_DOUBLE_EQ(gToolPosition.z, c.expected.z);
        EXPECT_DOUBLE_EQ(gRunState.abortPosition.z, c.expected.z);
        EXPECT_EQ(Ini("NEW CONTROL POINT"), c.word);
        EXPECT_TRUE(gWorkpiecePath.empty());
        EXPECT_TRUE(gMessageBoxLog.shown.empty());
    }
}

// Each case types a bad value, also picks another control point, and presses OK. The checks then
// cover the grid, the settings, the tool and the file, since a refusal must come before any of
// them is touched.
TEST_F(WorkpieceDefinitionTest, RefusedBoxOrPitchLeavesEverythingAndShowsItsMessage) {
    struct Case {
        std::vector<DialogAction> actions;
        const char* message;
    };
    // The first box is reversed in both x and z, yet only the X message is expected, so the check
    // stops at the first bad axis. The second and third have equal limits, y 10 to 10 and z 5 to
    // 5: a box of no thickness counts as reversed.
    const Case cases[] = {
        {Box(5, 0, 5, 1, 10, 1), "The maximum and the minimum of X value are reversed."},
        {Box(0, 10, 0, 10, 10, 5), "The maximum and the minimum of Y value are reversed."},
        {Box(0, 0, 5, 10, 10, 5), "The maximum and the minimum of Z value are reversed."},
        {Then(Box(0, 0, 0, 10, 10, 5), {Type(kDefinePitchEdit, "0")}), "The pitch is 0.0 or less."},
        {Then(Box(0, 0, 0, 10, 10, 5), {Type(kDefinePitchEdit, "-1")}),
         "The pitch is 0.0 or less."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ResetWorkpieceGrid();
        OldWorkpiece();
        // The check below compares the whole message log, so messages from the previous case have
        // to go first.
        ClearMessageBoxes();
        gIniSettings.newControlPoint = 0;
        gToolPosition = Vec3{1, 1, 50};
        // OK is refused and the dialog stays; with the script spent it is cancelled.
        ScriptDialog(
            {kDefineTwoPointsDialogId, Then(c.actions, {Click(kDefinePointCurrent), kOk})});
        EXPECT_EQ(OnDefineWorkByTwoPoints(main_), 0);
        EXPECT_EQ(ShownDialogs().back().result, 0);
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
        const WorkpieceGrid& g = gWorkpieceGrid;
        EXPECT_EQ(g.nx, 5);
        EXPECT_DOUBLE_EQ(g.boxMax.x, 4.0);
        EXPECT_DOUBLE_EQ(g.boxMin.z, 0.0);
        EXPECT_EQ(g.surfaceState, 1);
        EXPECT_DOUBLE_EQ(gIniSettings.workPitch, 1.0);
        // The current point was clicked before OK, yet the stored choice is still 0: the radio
        // button alone writes nothing to the settings.
        EXPECT_EQ(gIniSettings.newControlPoint, 0);
        EXPECT_DOUBLE_EQ(gToolPosition.z, 50.0);
        EXPECT_EQ(Ini("NEW CONTROL POINT"), "");
    }
}

// Unlike a refused value, this input passes the dialog and fails while the grid is being made. The
// command then returns kCommandFailed instead of 0, and the old grid and the old pitch must both
// survive.
TEST_F(WorkpieceDefinitionTest, AStockBeyondTheMemoryKeepsTheOldWorkpiece) {
    OldWorkpiece();
    // Makes the grid see almost no memory. The stock asked for has 500 / 0.1 + 1 = 5001 nodes a
    // side, about 25 million in all.
    gGridAvailableMemoryOverride = 1;
    ScriptDialog({kDefineTwoPointsDialogId,
                  Then(Box(0, 0, 0, 500, 500, 5), {Type(kDefinePitchEdit, "0.1"), kOk})});
    EXPECT_EQ(OnDefineWorkByTwoPoints(main_), kCommandFailed);
    // The override is a global, so it is put back as soon as the command returns.
    gGridAvailableMemoryOverride = -1;
    EXPECT_EQ(Messages(), std::vector<std::string>{"Memory over! Try again!"});
    const WorkpieceGrid& g = gWorkpieceGrid;
    EXPECT_EQ(g.nx, 5);
    EXPECT_DOUBLE_EQ(g.pitch, 1.0);
    EXPECT_DOUBLE_EQ(g.boxMax.x, 4.0);
    EXPECT_DOUBLE_EQ(gIniSettings.workPitch, 1.0);
    EXPECT_EQ(g.surfaceState, 1);
}

// The control point sub-dialog commits on its own OK, independently of the definition dialog that
// opened it. Cancelling the outer dialog drops the typed box and the radio choice but keeps the
// confirmed point.
TEST_F(WorkpieceDefinitionTest, CancelChangesNothingButAConfirmedPointIsSavedAtOnce) {
    OldWorkpiece();
    gIniSettings.newControlPoint = 0;
    // The control point sub-dialog, confirmed, then the definition cancelled.
    ScriptDialog({kDefineTwoPointsDialogId,
                  Then(Box(0, 0, 0, 50, 50, 5),
                       {Click(kDefinePointCurrent), Click(kDefinePointButton), kCancel})});
    ScriptDialog({kControlPointDialogId,
                  {Type(kControlPointEdit, "10"), Type(kControlPointEdit + 1, "20"),
                   Type(kControlPointEdit + 2, "30"), kOk}});
    EXPECT_EQ(OnDefineWorkByTwoPoints(main_), 0);
    EXPECT_EQ(gIniSettings.newControlPoint, 0);
    EXPECT_EQ(gWorkpieceGrid.nx, 5);
    EXPECT_DOUBLE_EQ(gWorkpieceGrid.boxMax.x, 4.0);
    EXPECT_EQ(Ini("SPECIFIED POINT"), "(10.000,20.000,30.000)");
    // The label is written without blanks right after the sub-dialog is confirmed, but with blanks
    // when the dialog is opened again, as checked further down. Both forms are fixed by this test.
    EXPECT_EQ(Shown(kDefinePointLabel), "(10.000,20.000,30.000)");
    EXPECT_DOUBLE_EQ(gIniSettings.specifiedPoint[2], 30.0);

    // A cancelled control point changes nothing either.
    ScriptDialog({kDefineTwoPointsDialogId, {Click(kDefinePointButton), kCancel}});
    ScriptDialog({kControlPointDialogId, {Type(kControlPointEdit, "99"), kCancel}});
    EXPECT_EQ(OnDefineWorkByTwoPoints(main_), 0);
    EXPECT_DOUBLE_EQ(gIniSettings.specifiedPoint[0], 10.0);
    EXPECT_EQ(Shown(kDefinePointLabel), "( 10.000, 20.000, 30.000 )");
    EXPECT_TRUE(gMessageBoxLog.shown.empty());
}

// EditControlPoint reads and writes through the pointer: only y is typed, so x has to come back as
// 1.5. The letters differ from X, Y and Z to show that the labels follow the controller settings,
// in both languages.
TEST_F(WorkpieceDefinitionTest, ControlPointDialogShowsTheAxisLettersAndTheCaption) {
    gControllerSettings.axisAssignment.axisLetter = {'U', 'V', 'W'};
    for (int english = 0; english < 2; ++english) {
        gRunState.englishMode = english;
        Vec3 point{1.5, -2, 3};
        ScriptDialog({kControlPointDialogId, {Type(kControlPointEdit + 1, "7.25"), kOk}});
        EXPECT_EQ(EditControlPoint(main_, &point), 1);
        EXPECT_DOUBLE_EQ(point.y, 7.25);
        EXPECT_DOUBLE_EQ(point.x, 1.5);
        EXPECT_EQ(ShownDialogs().back().caption, english ? "Control Point" : "制御点座標値の設定");
        EXPECT_EQ(Shown(kControlPointLabel), "U :");
        EXPECT_EQ(Shown(kControlPointLabel + 2), "W :");
        // Three decimals, padded on the left to nine characters.
        EXPECT_EQ(Shown(kControlPointEdit), "    1.500");
    }
}

// The steps build on one another: settings stored by one are the starting values of the next, and
// the message log is never cleared. Their order matters.
TEST_F(WorkpieceDefinitionTest, PitchDialogStoresOnValidOkOnly) {
    IniSettings& ini = gIniSettings;
    ini.autoMovePitch = 1;
    ini.movePitchFactor = 2.0;
    // Typing with the automatic move pitch shows the product.
    ScriptDialog({kPitchDialogId, {Type(kPitchWorkEdit, "0.5"), kCancel}});
    EXPECT_EQ(RunWorkpieceDialog(kPitchDialogId, main_, PitchSettingProc), 0);
    EXPECT_EQ(Shown(kPitchMoveEdit), "1.000");
    EXPECT_DOUBLE_EQ(ini.workPitch, 1.0);

    // A work pitch of 0 is refused and the dialog stays.
    ScriptDialog({kPitchDialogId, {Type(kPitchWorkEdit, "0"), kOk}});
    EXPECT_EQ(RunWorkpieceDialog(kPitchDialogId, main_, PitchSettingProc), 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{"The pitch is 0.0 or less."});
    EXPECT_EQ(gMessageBoxLog.shown.back().caption, "Warning");
    EXPECT_DOUBLE_EQ(ini.workPitch, 1.0);

    // Switches flipped and Cancel: the flags stay.
    ScriptDialog({kPitchDialogId, {Click(kPitchAutoWorkBox), Click(kPitchAutoMoveBox), kCancel}});
    EXPECT_EQ(RunWorkpieceDialog(kPitchDialogId, main_, PitchSettingProc), 0);
    EXPECT_EQ(ini.autoPitch, 0);
    EXPECT_EQ(ini.autoMovePitch, 1);

    // A valid OK stores every value; a disabled field takes no typing.
    ScriptDialog(
        {kPitchDialogId,
         {Click(kPitchAutoWorkBox), Type(kPitchLimitEdit, "5000"), Type(kPitchMinimumEdit, "0.05"),
          Type(kPitchMoveEdit, "9"), Type(kPitchRatioEdit, "0.3"), kOk}});
    EXPECT_EQ(RunWorkpieceDialog(kPitchDialogId, main_, PitchSettingProc), 1);
    EXPECT_EQ(ini.autoPitch, 1);
    EXPECT_EQ(ini.autoMovePitch, 1);
    EXPECT_EQ(ini.autoPitchLimit, 5000);
    EXPECT_DOUBLE_EQ(ini.minimumPitch, 0.05);
    EXPECT_DOUBLE_EQ(ini.movePitch, 0.3);
    // The factor passes through a float, so it is compared with 0.3f widened to double; plain 0.3
    // would not match. The move pitch above does equal 0.3.
    EXPECT_DOUBLE_EQ(ini.movePitchFactor, double(0.3f));

    // A move pitch of 0 is accepted.
    ScriptDialog({kPitchDialogId, {Click(kPitchAutoMoveBox), Type(kPitchMoveEdit, "0"), kOk}});
    EXPECT_EQ(RunWorkpieceDialog(kPitchDialogId, main_, PitchSettingProc), 1);
    EXPECT_EQ(ini.autoMovePitch, 0);
    EXPECT_DOUBLE_EQ(ini.movePitch, 0.0);
    // The one message is from the refused work pitch earlier, so accepting 0 here added none.
    EXPECT_EQ(gMessageBoxLog.shown.size(), 1u);
}

// An automatic switch disables the value it computes and enables the limits it works with; turning
// it off does the reverse and clears the mark.
TEST_F(WorkpieceDefinitionTest, PitchDialogEnablesByTheSwitchesAndMarksOnlyInJapanese) {
    for (int english = 0; english < 2; ++english) {
        gRunState.englishMode = english;
        gIniSettings.autoPitch = 1;
        gIniSettings.autoMovePitch = 1;
        // Modeless, so the items can be inspected and clicked while the dialog is open. The test
        // owns the window and must destroy it in each pass.
        const WindowHandle d = CreateModelessDialog(*LoadWorkpieceDialogTemplate(kPitchDialogId),
                                                    main_, PitchSettingProc, 0);
        ASSERT_NE(d, kNoWindow);
        EXPECT_EQ(IsDialogItemEnabled(d, kPitchWorkEdit), 0);
        EXPECT_EQ(IsDialogItemEnabled(d, kPitchLimitEdit), 1);
        EXPECT_EQ(IsDialogItemEnabled(d, kPitchMoveEdit), 0);
        EXPECT_EQ(GetDialogItemText(d, kPitchWorkMark), english ? "" : "(仮)");
        EXPECT_EQ(GetDialogItemText(d, kPitchMoveMark), english ? "" : "(仮)");
        ClickDialogItem(d, kPitchAutoWorkBox);
        EXPECT_EQ(IsDialogItemEnabled(d, kPitchWorkEdit), 1);
        EXPECT_EQ(IsDialogItemEnabled(d, kPitchMinimumEdit), 0);
        EXPECT_EQ(GetDialogItemText(d, kPitchWorkMark), "");
        DestroyWindowRecord(d);
    }
}

// The pitch dialog's own OK stores the work pitch even though the definition is cancelled
// afterwards. The grid pitch follows only when there is no workpiece, because the nodes of an
// existing one are already spaced at 1.0.
TEST_F(WorkpieceDefinitionTest, DetailSetsTheGridPitchOnlyWithoutAWorkpiece) {
    for (int existing = 0; existing < 2; ++existing) {
        SCOPED_TRACE(existing);
        ResetWorkpieceGrid();
        gIniSettings.workPitch = 1.0;
        if (existing) OldWorkpiece();
        ScriptDialog({kDefineTwoPointsDialogId, {Click(kDefineDetailButton), kCancel}});
        ScriptDialog({kPitchDialogId, {Type(kPitchWorkEdit, "0.25"), kOk}});
        EXPECT_EQ(OnDefineWorkByTwoPoints(main_), 0);
        EXPECT_DOUBLE_EQ(gIniSettings.workPitch, 0.25);
        EXPECT_DOUBLE_EQ(gWorkpieceGrid.pitch, existing ? 1.0 : 0.25);
        // The definition dialog's own pitch field is refreshed once the pitch dialog closes with
        // OK.
        EXPECT_EQ(Shown(kDefinePitchEdit), "0.250");
    }
}

// Each axis uses a different side button, so the three ways of placing the box against the origin
// are covered in one run. The work offset (1, 2, 3) is added afterwards.
TEST_F(WorkpieceDefinitionTest, ByOriginPlacesTheBoxBySidesMarginsAndOffsets) {
    IniSettings& ini = gIniSettings;
    gControllerSettings.workOffsetTable.entries[0] = Vec3{1, 2, 3};
    const OriginAxisIds& x = kOriginAxisIds[0];
    const OriginAxisIds& y = kOriginAxisIds[1];
    const OriginAxisIds& z = kOriginAxisIds[2];
    ScriptDialog({kDefineByOriginDialogId,
                  {Click(x.sides[1]), Type(x.size, "100"), Type(x.first, "5"), Type(x.second, "5"),
                   Click(y.sides[2]), Type(y.size, "40"), Type(y.first, "0"), Type(y.second, "0"),
                   Click(z.sides[0]), Type(z.size, "20"), Type(z.first, "2"), Type(z.second, "1"),
                   Type(kDefinePitchEdit, "1"), kOk}});
    EXPECT_EQ(OnMainWindowCommand(main_, Message::command, kCmdDefineByOrigin, 0), 0);
    const WorkpieceGrid& g = gWorkpieceGrid;
    // x is centred: half of 100 plus the margin of 5 gives -55, and the offset makes it -54. y
    // ends at the origin, so it starts at -40, or -38 with the offset.
    EXPECT_DOUBLE_EQ(g.origin.x, -55.0 + 1);
    EXPECT_DOUBLE_EQ(g.origin.y, -40.0 + 2);
    EXPECT_DOUBLE_EQ(g.origin.z, -2.0 + 3);
    // The margins count towards the stock: 5 + 100 + 5 = 110 mm at pitch 1 gives 111 nodes.
    EXPECT_EQ(g.nx, 111);
    EXPECT_EQ(g.ny, 41);
    EXPECT_DOUBLE_EQ(g.topZ, g.origin.z + 21.0);
    EXPECT_DOUBLE_EQ(g.boxMax.x, g.gridMax[0]);
    // The side is stored as the button's index minus one: sides[1] gives 0 and sides[2] gives 1.
    // In initialSize2 the first index is the axis; the second is 0 for the size and 1 for the
    // first margin.
    EXPECT_EQ(ini.initialSize2Side[0], 0);
    EXPECT_EQ(ini.initialSize2Side[1], 1);
    EXPECT_DOUBLE_EQ(ini.initialSize2[2][1], 2.0);
    EXPECT_DOUBLE_EQ(gToolPosition.z, g.topZ);
    EXPECT_EQ(Ini("NEW CONTROL POINT"), "BOX-TOP");

    // Cancel after changed sides and sizes leaves the settings as they were.
    ScriptDialog({kDefineByOriginDialogId,
                  {Click(x.sides[2]), Type(x.size, "7"), Click(kDefinePointSpecify), kCancel}});
    EXPECT_EQ(OnDefineWorkByOrigin(main_), 0);
    EXPECT_EQ(ini.initialSize2Side[0], 0);
    EXPECT_DOUBLE_EQ(ini.initialSize2[0][0], 100.0);
    EXPECT_EQ(ini.newControlPoint, 0);
    // g refers to the global grid, so it shows the state after the cancelled command, not a copy
    // from before.
    EXPECT_EQ(g.nx, 111);
    // A zero pitch is refused.
    ScriptDialog({kDefineByOriginDialogId, {Type(x.size, "7"), Type(kDefinePitchEdit, "0"), kOk}});
    EXPECT_EQ(OnDefineWorkByOrigin(main_), 0);
    // The size of 7 was valid but arrived with a refused pitch, so it is not stored either: all
    // values are taken together or none.
    EXPECT_DOUBLE_EQ(ini.initialSize2[0][0], 100.0);
    EXPECT_EQ(Messages(), std::vector<std::string>{"The pitch is 0.0 or less."});
}

TEST_F(WorkpieceDefinitionTest, DefinitionDialogsShowTheirTextsByLanguage) {
    struct Case {
        int templateId;
        DialogProc proc;
        const char* english;
        const char* japanese;
    };
    const Case cases[] = {
        {kDefineTwoPointsDialogId, DefineWorkByTwoPointsProc, "Define Work by 2-Points",
         "２点指示による被切削材の定義"},
        {kDefineByOriginDialogId, DefineWorkByOriginProc, "Define Work by Origin Point",
         "ワーク座標原点基準による被切削材定義"},
        {kPitchDialogId, PitchSettingProc, "Setting of Pitch", "ピッチの設定"},
    };
    for (const Case& c : cases)
        for (int english = 0; english < 2; ++english) {
            // Puts both loop variables in one number: template 148 traces as 1480 in Japanese and
            // 1481 in English.
            SCOPED_TRACE(c.templateId * 10 + english);
            gRunState.englishMode = english;
            ScriptDialog({c.templateId, {kCancel}});
            EXPECT_EQ(RunWorkpieceDialog(c.templateId, main_, c.proc), 0);
            EXPECT_EQ(ShownDialogs().back().caption, english ? c.english : c.japanese);
            // The pitch dialog has no control point choice, so only the two definition dialogs are
            // checked for its text.
            if (c.templateId != kPitchDialogId) {
                EXPECT_EQ(Shown(kDefinePointBoxTop), english ? "XY-min,Z-max" : "XY最小Ｚ最大位置");
            }
        }
}

} // namespace
