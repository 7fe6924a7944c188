// From a stock defined through the two-point dialog to a saved file: the
// bundled sample program is machined, the result cut to a box with the XYZ
// cut dialog and saved through the save dialog; the file holds the cut box.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "dialog_test_support.h"
#include "platform/dialogs.h"
#include "resources/workpiece_dialog_templates.h"
#include "run_test_support.h"
#include "shell/workpiece_commands.h"
#include "shell/workpiece_definition_commands.h"
#include "shell/workpiece_edit_commands.h"
#include "workpiece/io/dmfz_file.h"

namespace {

using namespace dialog_test;

using namespace run_test;

class WorkpieceDialogsE2eTest : public RunControllerFixture {};

TEST_F(WorkpieceDialogsE2eTest, DefineMachineCutAndSaveKeepsTheCutBox) {
    // The sample's stock, 100 x 80 x 30 with its top at Z0, by two points.
    ScriptDialog({kDefineTwoPointsDialogId,
                  {Type(kTwoPointsMaxEdit, "100"), Type(kTwoPointsMaxEdit + 1, "80"),
                   Type(kTwoPointsMaxEdit + 2, "0"), Type(kTwoPointsMinEdit, "0"),
                   Type(kTwoPointsMinEdit + 1, "0"), Type(kTwoPointsMinEdit + 2, "-30"),
                   Type(kDefinePitchEdit, "0.5"), Click(kDefinePointBoxTop), Click(kDialogOk)}});
    ASSERT_EQ(OnDefineWorkByTwoPoints(window_), 0);
    const WorkpieceGrid& g = gWorkpieceGrid;
    ASSERT_EQ(g.nx, 201);
    ASSERT_EQ(g.ny, 161);
    ASSERT_DOUBLE_EQ(g.topZ, 0.0);

    // The sample program with its four tools.
    DefineEndMill(1, 10.0f);
    DefineEndMill(2, 6.0f);
    DefineEndMill(3, 12.0f);
    DefineEndMill(4, 8.0f);
    ASSERT_EQ(LoadTool(1), 1);
    gToolPosition = Vec3{0, 0, 50};
    const fs::path sample = fs::path(VELMOR_TEST_DATA) / ".." / ".." / "samples" / "sample.nc";
    fs::copy_file(sample, folder_ / "sample.nc");
    gNcProgramPath = (folder_ / "sample.nc").string();
    ASSERT_EQ(Command(kCmdRealMachining), 0);
    ASSERT_EQ(gRunState.runMode, 0);
    // The face pass took 1 mm off the top; the pocket went deeper.
    EXPECT_NEAR(HeightAt(30, 20), -1.0f, 1e-3);
    EXPECT_NEAR(HeightAt(50, 40), -6.0f, 1e-3);

    // Cut to X 20..80, Y 10..70 and Z -3.
    const CutEdgeIds* e = kCutEdgeIds; // XMAX, YMAX, XMIN, YMIN
    ScriptDialog({kXyzCutDialogId,
                  {Type(kCutUpperEdit, "-3"), Click(e[0].box), Type(e[0].edit, "80.2"),
                   Click(e[1].box), Type(e[1].edit, "70"), Click(e[2].box), Type(e[2].edit, "20"),
                   Click(e[3].box), Type(e[3].edit, "9.9"), Click(kDialogOk)}});
    ASSERT_EQ(OnWorkpieceEditCommand(window_, kCmdXyzCut, 0), 0);

    // Saved through the save dialog as ZOZ.
    const std::string path = (folder_ / "cut.zoz").string();
    ScriptFileDialog({1, path, 1});
    ASSERT_EQ(OnSaveWorkpiece(window_, 0), 0);
    ASSERT_TRUE(fs::exists(path));

    ResetWorkpieceGrid();
    ASSERT_EQ(LoadWorkpieceFile(path.c_str()), 1);
    EXPECT_DOUBLE_EQ(g.pitch, 0.5);
    EXPECT_DOUBLE_EQ(g.origin.x, 20.0);
    EXPECT_DOUBLE_EQ(g.origin.y, 10.0);
    EXPECT_EQ(g.nx, 121);
    EXPECT_EQ(g.ny, 121);
    EXPECT_DOUBLE_EQ(g.gridMax[0], 80.0);
    EXPECT_DOUBLE_EQ(g.gridMax[1], 70.0);
    const float highest = *std::max_element(g.heights, g.heights + g.cellCount);
    EXPECT_FLOAT_EQ(highest, -3.0f);
    EXPECT_NEAR(HeightAt(50, 40), -6.0f, 1e-3);
    EXPECT_FLOAT_EQ(HeightAt(30, 20), -3.0f);
}

} // namespace
