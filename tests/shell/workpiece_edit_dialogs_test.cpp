// The workpiece edit dialogs, driven headless: OK (GO) stores exactly the
// settings of each dialog, Cancel leaves them, the thinning refuses a factor
// below 2 and estimates the thinned sizes.
#include <gtest/gtest.h>

#include <string>

#include "dialog_test_support.h"
#include "platform/dialogs.h"
#include "platform/message_box.h"
#include "resources/workpiece_dialog_templates.h"
#include "settings/ini_settings.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/dialogs/workpiece_edit_dialogs.h"
#include "shell_test_support.h"
#include "workpiece/grid_offset.h"
#include "workpiece/grid_transforms.h"
#include "workpiece/io/axis_swing.h"
#include "workpiece/reference_model.h"
#include "workpiece/workpiece_grid.h"

namespace {

using namespace dialog_test;

// Each test starts from a fresh stock grid. The Run calls play a script to its end and return 1
// for OK or 0 for Cancel, while Open leaves the dialog standing in dialog_ so that its items can
// be read and clicked.
class WorkpieceEditDialogsTest : public WorkpieceDialogTest {
  protected:
    void SetUp() override {
        WorkpieceDialogTest::SetUp();
        ResetAxisSwing();
        ResetReferenceModel();
        gWorkpieceFileKind = 0;
        // 101 by 51 points at pitch 1, with an origin off zero on all three axes, so a field
        // filled from the grid can't be mistaken for an empty one.
        ASSERT_EQ(DefineStockGrid(Vec3{2, 3, -10}, Vec3{102, 53, 5}, 1.0), 1);
    }
    void ResetModule() override {
        ResetGridTransforms();
        // Assigning a value-initialised struct puts back every field at once, including one added
        // to OffsetSettings later.
        gOffsetSettings = OffsetSettings{};
    }
};

TEST_F(WorkpieceEditDialogsTest, RotateMirrorAndMergeStoreTheChoiceOnOkOnly) {
    gRotateMirrorKind = 2;
    ScriptDialog({kRotateMirrorDialogId, {Click(kRotateMirrorButtons[4]), kCancel}});
    EXPECT_EQ(RunRotateMirrorDialog(main_), 0);
    EXPECT_EQ(gRotateMirrorKind, 2);
    ScriptDialog({kRotateMirrorDialogId, {Click(kRotateMirrorButtons[3]), kOk}});
    EXPECT_EQ(RunRotateMirrorDialog(main_), 1);
    // The stored kind is the button's index plus one: index 3 gives 4. The cancelled run clicked
    // index 4, so a leaked choice would have shown as 5.
    EXPECT_EQ(gRotateMirrorKind, 4);
    EXPECT_EQ(ShownDialogs().back().caption, "Rotation and Mirror");

    ScriptDialog({kMergeWorkDialogId, {Click(kMergeLowerButton), kCancel}});
    EXPECT_EQ(RunMergeWorkDialog(main_), 0);
    EXPECT_EQ(gReferenceModel.mergeKind, 1);
    ScriptDialog({kMergeWorkDialogId, {Click(kMergeLowerButton), kOk}});
    EXPECT_EQ(RunMergeWorkDialog(main_), 1);
    EXPECT_EQ(gReferenceModel.mergeKind, -1);
    // Opened again after OK, the dialog must show the stored -1 as the lower button, which checks
    // the way from setting to control as well.
    Open(kMergeWorkDialogId, MergeWorkProc);
    EXPECT_EQ(IsDialogTopmost(dialog_), 0);
    EXPECT_EQ(IsDialogButtonChecked(dialog_, kMergeLowerButton), 1);
}

TEST_F(WorkpieceEditDialogsTest, MoveReadsTheFieldsOfItsMode) {
    gMoveSettings.delta = Vec3{1, 1, 1};
    // Position mode with the fields unchanged: the current origin and floor.
    ScriptDialog({kMoveWorkDialogId, {Click(kMovePositionButton), kOk}});
    EXPECT_EQ(RunMoveWorkDialog(main_), 1);
    EXPECT_EQ(gMoveSettings.mode, kMoveAbsolute);
    EXPECT_DOUBLE_EQ(gMoveSettings.newOrigin.x, 2.0);
    EXPECT_DOUBLE_EQ(gMoveSettings.newOrigin.y, 3.0);
    EXPECT_DOUBLE_EQ(gMoveSettings.newOrigin.z, -10.0);
    // Position mode leaves the delta alone, so the 1 set at the start survives this OK.
    EXPECT_DOUBLE_EQ(gMoveSettings.delta.x, 1.0);
    // The mode switched and Cancel: nothing changes.
    ScriptDialog(
        {kMoveWorkDialogId, {Click(kMoveShiftButton), Type(kMoveDeltaEdits[0], "9"), kCancel}});
    EXPECT_EQ(RunMoveWorkDialog(main_), 0);
    EXPECT_EQ(gMoveSettings.mode, kMoveAbsolute);
    EXPECT_DOUBLE_EQ(gMoveSettings.delta.x, 1.0);
    // Shift: the delta, the position fields greyed.
    ScriptDialog(
        {kMoveWorkDialogId, {Click(kMoveShiftButton), Type(kMoveDeltaEdits[2], "-2.5"), kOk}});
    EXPECT_EQ(RunMoveWorkDialog(main_), 1);
    EXPECT_EQ(gMoveSettings.mode, kMoveRelative);
    EXPECT_DOUBLE_EQ(gMoveSettings.delta.z, -2.5);
    // The stored mode is now the shift, so a newly opened dialog greys the position fields with no
    // click on a mode button.
    Open(kMoveWorkDialogId, MoveWorkProc);
    EXPECT_EQ(IsDialogItemEnabled(dialog_, kMoveOriginEdits[0]), 0);
    EXPECT_EQ(IsDialogItemEnabled(dialog_, kMoveDeltaEdits[0]), 1);
}

TEST_F(WorkpieceEditDialogsTest, RotaryMethodHasNoZAxisForAZozFile) {
    struct Case {
        int fileKind;
        int zShown;
        int storedAxis;
    };
    // Kinds 1 and 6 hide the Z button and turn a stored axis 2 into 0; kind 2 shows it and keeps
    // the 2.
    const Case cases[] = {{1, 0, 0}, {6, 0, 0}, {2, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileKind);
        gWorkpieceFileKind = c.fileKind;
        // Set again on every pass, because OK in the pass before may have stored 0.
        gAxisSwing.axis = 2;
        ScriptDialog({kRotaryMethodDialogId,
                      {Type(kSwingCentreEdits[1], "1.1"), Type(kSwingAngleEdit, "30"), kOk}});
        EXPECT_EQ(RunRotaryMethodDialog(main_), 1);
        EXPECT_EQ(gAxisSwing.axis, c.storedAxis);
        // The typed centre goes through a float: 1.1f widened to double is about 1.10000002, too
        // far from 1.1 for EXPECT_DOUBLE_EQ. The angle 30 is exact in a float, so it needs no such
        // cast.
        EXPECT_DOUBLE_EQ(gAxisSwing.centre.y, double(1.1f));
        EXPECT_DOUBLE_EQ(gAxisSwing.angle, 30.0);
        Open(kRotaryMethodDialogId, RotaryMethodProc);
        EXPECT_EQ(IsDialogItemVisible(dialog_, kSwingAxisButtons[2]), c.zShown);
        // The centre of the chosen axis is greyed.
        EXPECT_EQ(IsDialogItemEnabled(dialog_, kSwingCentreEdits[c.storedAxis]), 0);
        // The greying follows the click at once, before OK: the field of axis 1 goes grey and that
        // of axis 0 is usable again.
        ClickDialogItem(dialog_, kSwingAxisButtons[1]);
        EXPECT_EQ(IsDialogItemEnabled(dialog_, kSwingCentreEdits[1]), 0);
        EXPECT_EQ(IsDialogItemEnabled(dialog_, kSwingCentreEdits[0]), 1);
        DestroyWindowRecord(dialog_);
        dialog_ = kNoWindow;
    }
    ScriptDialog({kRotaryMethodDialogId, {Click(kSwingAxisButtons[1]), kCancel}});
    EXPECT_EQ(RunRotaryMethodDialog(main_), 0);
    // The last pass, kind 2, left the axis at 2; the cancelled click on button 1 must not replace
    // it.
    EXPECT_EQ(gAxisSwing.axis, 2);
}

TEST_F(WorkpieceEditDialogsTest, ReverseSettingStoresAllFourOnGo) {
    // One keep switch starts on and the others off, so the clicks below test both ways: the first
    // box goes from 0 to 1, the second from 1 to 0, and the unclicked third stays 0.
    gReverseSettings.keepPenColour = 1;
    ScriptDialog(
        {kReverseSettingDialogId, {Click(kReverseYButton), Click(kReverseKeepBoxes[0]), kCancel}});
    EXPECT_EQ(RunReverseSettingDialog(main_), 0);
    EXPECT_EQ(gReverseSettings.direction, 1);
    EXPECT_EQ(gReverseSettings.keepPaint, 0);
    ScriptDialog(
        {kReverseSettingDialogId,
         {Click(kReverseYButton), Click(kReverseKeepBoxes[0]), Click(kReverseKeepBoxes[1]), kOk}});
    EXPECT_EQ(RunReverseSettingDialog(main_), 1);
    EXPECT_EQ(gReverseSettings.direction, 2);
    EXPECT_EQ(gReverseSettings.keepPaint, 1);
    EXPECT_EQ(gReverseSettings.keepPenColour, 0);
    EXPECT_EQ(gReverseSettings.keepDirection, 0);
    EXPECT_EQ(Shown(kDialogOk), "GO(&G)");
    // An STL file: the keep boxes greyed, their marks kept.
    gWorkpieceFileKind = 2;
    Open(kReverseSettingDialogId, ReverseSettingProc);
    EXPECT_EQ(IsDialogItemEnabled(dialog_, kReverseKeepBoxes[0]), 0);
    EXPECT_EQ(IsDialogButtonChecked(dialog_, kReverseKeepBoxes[0]), 1);
}

TEST_F(WorkpieceEditDialogsTest, OffsetKeepsItsSwitchesUntilGo) {
    OffsetSettings& s = gOffsetSettings;
    s.kind = kOffsetHorizontal;
    s.flaggedOnly = 1;
    s.spreadToAll = 1;
    // Only Paint Part off clears the boundary switch, but Cancel keeps both.
    ScriptDialog({kOffsetWorkDialogId, {Click(kOffsetPaintOnlyBox), kCancel}});
    EXPECT_EQ(RunOffsetWorkDialog(main_), 0);
    EXPECT_EQ(s.flaggedOnly, 1);
    EXPECT_EQ(s.spreadToAll, 1);
    ScriptDialog({kOffsetWorkDialogId,
                  {Click(kOffsetPaintOnlyBox), Click(kOffsetNormalButton),
                   Type(kOffsetAmountEdit, "-1.25"), kOk}});
    EXPECT_EQ(RunOffsetWorkDialog(main_), 1);
    EXPECT_EQ(s.kind, kOffsetNormal);
    // The script clicks only the paint box, yet both switches end at 0: turning it off takes the
    // boundary switch with it.
    EXPECT_EQ(s.flaggedOnly, 0);
    EXPECT_EQ(s.spreadToAll, 0);
    EXPECT_FLOAT_EQ(s.amount, -1.25f);
    // Without undo copies the normal offset is greyed and Z is taken.
    gWorkpieceGrid.keepUndo = 0;
    // The last OK stored 0 here. With the paint switch on again, the kind alone decides whether
    // the boundary box is usable: grey for Z, enabled for horizontal.
    s.flaggedOnly = 1;
    Open(kOffsetWorkDialogId, OffsetWorkProc);
    EXPECT_EQ(IsDialogItemEnabled(dialog_, kOffsetNormalButton), 0);
    EXPECT_EQ(IsDialogButtonChecked(dialog_, kOffsetZButton), 1);
    EXPECT_EQ(IsDialogItemEnabled(dialog_, kOffsetSpreadBox), 0);
    ClickDialogItem(dialog_, kOffsetHorizontalButton);
    EXPECT_EQ(IsDialogItemEnabled(dialog_, kOffsetSpreadBox), 1);
    ClickDialogItem(dialog_, kOffsetZButton);
    // OK is clicked on the open dialog with no Run call around it, so the dialog procedure itself
    // stores the kind.
    ClickDialogItem(dialog_, kDialogOk);
    EXPECT_EQ(s.kind, kOffsetUniformZ);
}

TEST_F(WorkpieceEditDialogsTest, ThinEstimatesTheSizesAndRefusesAFactorBelowTwo) {
    ResetWorkpieceGrid();
    ASSERT_EQ(DefineStockGrid(Vec3{0, 0, 0}, Vec3{100, 50, 9}, 1.0), 1); // 101 x 51
    gIniSettings.saveLevel = 1;
    gIniSettings.thinCount = 3;
    gIniSettings.thinXEdge = gIniSettings.thinYEdge = 1;
    Open(kThinWorkDialogId, ThinWorkProc);
    // The estimates are brought up to date by the timer message, so a tick must come between a
    // change and the check of its size text.
    auto tick = [this] { SendMessageTo(dialog_, Message::timer, 1, 0); };
    tick();
    // Every third column of 0..100 gives 34 and the kept end column 100 makes 35; rows 0..50 give
    // 17 and 18 with row 50. 35 * 18 = 630 points at 4 bytes, plus 168, is 2,688.
    EXPECT_EQ(GetDialogItemText(dialog_, kThinZozSizeEdit), "2,688 Bytes");
    ClickDialogItem(dialog_, kThinXCut);
    ClickDialogItem(dialog_, kThinYCut);
    tick();
    EXPECT_EQ(GetDialogItemText(dialog_, kThinZozSizeEdit), "2,480 Bytes");
    // layers ceil(9 / 3) + 1 = 4: (34*17 + 17*4 + 34*4) * 30 + 152.
    EXPECT_EQ(GetDialogItemText(dialog_, kThinDmeSizeEdit), "23,612 Bytes");
    // The bar steps the factor, not below 2.
    SendMessageTo(dialog_, kDialogVScroll, kScrollLineUp, kThinBar);
    EXPECT_EQ(GetDialogItemText(dialog_, kThinCountEdit), "4");
    // From 4 two steps reach 2; the other three must leave it there.
    for (int i = 0; i < 5; ++i)
        SendMessageTo(dialog_, kDialogVScroll, kScrollLineDown, kThinBar);
    EXPECT_EQ(GetDialogItemText(dialog_, kThinCountEdit), "2");
    // 1 typed: the unthinned estimate; OK refuses it and resets the field.
    TypeDialogItemText(dialog_, kThinCountEdit, "1");
    tick();
    // All 101 * 51 = 5151 points: 5151 * 4 + 168 = 20,772.
    EXPECT_EQ(GetDialogItemText(dialog_, kThinZozSizeEdit), "20,772 Bytes");
    ClickDialogItem(dialog_, kDialogOk);
    ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
    EXPECT_EQ(gMessageBoxLog.shown[0].text, "2以上の値を設定して下さい。");
    EXPECT_EQ(gMessageBoxLog.shown[0].caption, "間引き数エラー");
    // The field goes to the lowest allowed factor, not back to the stored 3. The refusal stores
    // nothing, so the X end switched off above is still 1 in the settings.
    EXPECT_EQ(GetDialogItemText(dialog_, kThinCountEdit), "2");
    EXPECT_EQ(gIniSettings.thinCount, 3);
    EXPECT_EQ(gIniSettings.thinXEdge, 1);
    DestroyWindowRecord(dialog_);
    dialog_ = kNoWindow;

    // Cancel stores nothing; OK stores the factor and the ends.
    ScriptDialog({kThinWorkDialogId, {Type(kThinCountEdit, "7"), Click(kThinXCut), kCancel}});
    EXPECT_EQ(RunThinWorkDialog(main_), 0);
    EXPECT_EQ(gIniSettings.thinCount, 3);
    ScriptDialog({kThinWorkDialogId, {Type(kThinCountEdit, "7"), Click(kThinXCut), kOk}});
    EXPECT_EQ(RunThinWorkDialog(main_), 1);
    EXPECT_EQ(gIniSettings.thinCount, 7);
    EXPECT_EQ(gIniSettings.thinXEdge, 0);
    // Only the X end was clicked, so the Y end keeps its 1: the two ends are stored separately.
    EXPECT_EQ(gIniSettings.thinYEdge, 1);
}

} // namespace
