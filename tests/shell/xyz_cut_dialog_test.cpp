// The XYZ cut dialog (216), driven headless: the fields at the opening,
// the edges snapped to the grid lines when the dialog paints or confirms,
// the arrow steps with "It cannot enlarge.", the switches, the refused Z
// levels and Cancel.
#include <gtest/gtest.h>

#include <string>

#include "dialog_test_support.h"
#include "platform/dialogs.h"
#include "platform/message_box.h"
#include "resources/resource_ids.h"
#include "resources/workpiece_dialog_templates.h"
#include "shell/dialogs/xyz_cut_dialog.h"
#include "shell/workpiece_edit_commands.h"
#include "shell_test_support.h"
#include "workpiece/grid_transforms.h"
#include "workpiece/workpiece_grid.h"

namespace {

using namespace dialog_test;

constexpr int kXMax = 0, kYMax = 1, kXMin = 2;

class XyzCutDialogTest : public WorkpieceDialogTest {
  protected:
    void ResetModule() override { ResetGridTransforms(); }
    // A grid from (0, 0, -10) to (xMax, yMax, 5) at the pitch.
    void Grid(double xMax, double yMax, double pitch) {
        ASSERT_EQ(DefineStockGrid(Vec3{0, 0, -10}, Vec3{xMax, yMax, 5}, pitch), 1);
    }
    void Open() { WorkpieceDialogTest::Open(kXyzCutDialogId, XyzCutProc); }
    std::string Field(int e) { return GetDialogItemText(dialog_, kCutEdgeIds[e].edit); }
    void MoveMouse() { SendMessageTo(dialog_, Message::mouseMove, 0, 0); }
    void Arrow(int e, int code) {
        SendMessageTo(dialog_, kDialogVScroll, uintptr_t(code), intptr_t(kCutEdgeIds[e].bar));
    }
};

TEST_F(XyzCutDialogTest, OpeningShowsTheGridAndEveryEdgeOff) {
    Grid(100, 40, 0.5);
    gXyzCutSettings.cutAboveToFloor = 1;
    Open();
    EXPECT_EQ(GetDialogItemText(dialog_, kCutUpperEdit), "     5.00000");
    EXPECT_EQ(GetDialogItemText(dialog_, kCutLowerEdit), "   -10.00000");
    EXPECT_EQ(Field(kXMax), "  100.000");
    EXPECT_EQ(Field(kYMax), "   40.000");
    EXPECT_EQ(Field(kXMin), "    0.000");
    for (const CutEdgeIds& ids : kCutEdgeIds) {
        EXPECT_EQ(IsDialogButtonChecked(dialog_, ids.box), 0);
        EXPECT_EQ(IsDialogItemEnabled(dialog_, ids.edit), 0);
        EXPECT_EQ(IsDialogItemEnabled(dialog_, ids.bar), 0);
    }
    EXPECT_EQ(IsDialogButtonChecked(dialog_, kCutToFloorBox), 0);
    EXPECT_EQ(IsDialogTopmost(dialog_), 1);
    EXPECT_EQ(GetWindowTitle(dialog_), "XYZ-Cut");
}

TEST_F(XyzCutDialogTest, TypedEdgesSnapToTheGridWhenTheMouseMoves) {
    struct Case {
        int edge;
        const char* typed;
        const char* shown;
    };
    // Pitch 0.5 to 100; XMIN against an XMAX of 10.
    const Case cases[] = {
        {kXMax, "37.6", "   37.500"}, {kXMax, "37.8", "   38.000"}, {kXMax, "120", "  100.000"},
        {kXMax, "-4", "   10.500"},   {kXMin, "9.7", "    9.500"},  {kXMin, "9.9", "    9.500"},
        {kXMin, "-3", "    0.000"},   {kXMin, "4.26", "    4.500"},
    };
    Grid(100, 40, 0.5);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + std::to_string(c.edge));
        Open();
        if (c.edge == kXMin) {
            ClickDialogItem(dialog_, kCutEdgeIds[kXMax].box);
            TypeDialogItemText(dialog_, kCutEdgeIds[kXMax].edit, "10");
        } else {
            ClickDialogItem(dialog_, kCutEdgeIds[kXMin].box);
            TypeDialogItemText(dialog_, kCutEdgeIds[kXMin].edit, "10");
            MoveMouse();
        }
        ClickDialogItem(dialog_, kCutEdgeIds[c.edge].box);
        TypeDialogItemText(dialog_, kCutEdgeIds[c.edge].edit, c.typed);
        MoveMouse();
        EXPECT_EQ(Field(c.edge), c.shown);
        DestroyWindowRecord(dialog_);
        dialog_ = kNoWindow;
    }
}

TEST_F(XyzCutDialogTest, ArrowsStepByAPitchAndRefuseToEnlarge) {
    Grid(10, 10, 1.0);
    Open();
    // An edge not in use takes no step.
    Arrow(kXMax, kScrollLineDown);
    EXPECT_EQ(Field(kXMax), "   10.000");
    ClickDialogItem(dialog_, kCutEdgeIds[kXMax].box);
    Arrow(kXMax, kScrollLineUp);
    EXPECT_EQ(Messages(), std::vector<std::string>{"It cannot enlarge."});
    EXPECT_EQ(Field(kXMax), "   10.000");
    Arrow(kXMax, kScrollLineDown);
    EXPECT_EQ(Field(kXMax), "    9.000");
    Arrow(kXMax, kScrollThumbPosition); // other codes are ignored
    EXPECT_EQ(Field(kXMax), "    9.000");
    // XMIN: down beyond the grid refused, up stops one pitch from XMAX.
    ClickDialogItem(dialog_, kCutEdgeIds[kXMin].box);
    Arrow(kXMin, kScrollLineDown);
    EXPECT_EQ(gMessageBoxLog.shown.size(), 2u);
    for (int i = 0; i < 12; ++i)
        Arrow(kXMin, kScrollLineUp);
    EXPECT_EQ(Field(kXMin), "    8.000");
    EXPECT_EQ(gMessageBoxLog.shown.size(), 2u);
    // The spin steps of the bar do the same: up outward on XMAX.
    StepDialogSpin(dialog_, kCutEdgeIds[kXMax].bar, 1);
    EXPECT_EQ(Field(kXMax), "   10.000");
    // Switching XMIN off restores the grid's edge and greys field and bar.
    ClickDialogItem(dialog_, kCutEdgeIds[kXMin].box);
    EXPECT_EQ(Field(kXMin), "    0.000");
    EXPECT_EQ(IsDialogItemEnabled(dialog_, kCutEdgeIds[kXMin].edit), 0);
    EXPECT_EQ(IsDialogItemEnabled(dialog_, kCutEdgeIds[kXMin].bar), 0);
}

TEST_F(XyzCutDialogTest, OkWritesTheSettingsCancelAndRefusedLevelsLeaveThem) {
    Grid(20, 10, 1.0);
    gXyzCutSettings = XyzCutSettings{};
    const XyzCutSettings before = gXyzCutSettings;
    auto same = [&before] {
        const XyzCutSettings& s = gXyzCutSettings;
        return s.upperZ == before.upperZ && s.lowerZ == before.lowerZ && s.xmax == before.xmax &&
               s.cutAboveToFloor == before.cutAboveToFloor;
    };
    // Cancel after edits.
    ScriptDialog({kXyzCutDialogId,
                  {Type(kCutUpperEdit, "1"), Click(kCutToFloorBox), Click(kCutEdgeIds[kXMax].box),
                   Type(kCutEdgeIds[kXMax].edit, "7"), Click(kDialogCancel)}});
    EXPECT_EQ(RunXyzCutDialog(main_), 0);
    EXPECT_TRUE(same());
    // The upper Z below the lower Z: the message, and the dialog stays.
    ScriptDialog({kXyzCutDialogId, {Type(kCutUpperEdit, "-20"), Click(kDialogOk)}});
    EXPECT_EQ(RunXyzCutDialog(main_), 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{"The Z-Cut value is below the Z-Min value."});
    EXPECT_TRUE(same());
    // OK snaps the typed edge and writes everything.
    ScriptDialog({kXyzCutDialogId,
                  {Type(kCutUpperEdit, "1.5"), Type(kCutLowerEdit, "-4"), Click(kCutToFloorBox),
                   Click(kCutFloorFollowsBox), Click(kCutEdgeIds[kXMax].box),
                   Type(kCutEdgeIds[kXMax].edit, "7.4"), Click(kDialogOk)}});
    EXPECT_EQ(RunXyzCutDialog(main_), 1);
    const XyzCutSettings& s = gXyzCutSettings;
    EXPECT_FLOAT_EQ(s.upperZ, 1.5f);
    EXPECT_FLOAT_EQ(s.lowerZ, -4.0f);
    EXPECT_EQ(s.cutAboveToFloor, 1);
    EXPECT_EQ(s.floorCellsToLower, 1);
    EXPECT_DOUBLE_EQ(s.xmax, 7.0);
    EXPECT_DOUBLE_EQ(s.xmin, 0.0);
    EXPECT_DOUBLE_EQ(s.ymax, 10.0);
    // The command crops by them; its Cancel changes nothing.
    ScriptDialog(
        {kXyzCutDialogId,
         {Click(kCutEdgeIds[kXMax].box), Type(kCutEdgeIds[kXMax].edit, "7.4"), Click(kDialogOk)}});
    EXPECT_EQ(OnWorkpieceEditCommand(main_, kCmdXyzCut, 0), 0);
    EXPECT_EQ(gWorkpieceGrid.nx, 8);
    ScriptDialog({kXyzCutDialogId, {Click(kCutEdgeIds[kXMax].box), Click(kDialogCancel)}});
    EXPECT_EQ(OnWorkpieceEditCommand(main_, kCmdXyzCut, 0), 0);
    EXPECT_EQ(gWorkpieceGrid.nx, 8);
}

TEST_F(XyzCutDialogTest, TextsFollowTheLanguage) {
    Grid(10, 10, 1.0);
    gRunState.englishMode = 0;
    Open();
    EXPECT_EQ(GetWindowTitle(dialog_), "XYZ値カット");
    EXPECT_EQ(GetDialogItemText(dialog_, kCutToFloorBox), "カット部を最下点まで下げる");
    ClickDialogItem(dialog_, kCutEdgeIds[kXMax].box);
    Arrow(kXMax, kScrollLineUp);
    EXPECT_EQ(Messages(), std::vector<std::string>{"大きくすることは出来ません"});
    EXPECT_EQ(gMessageBoxLog.shown.back().caption, "VELMOR2000");
}

} // namespace
