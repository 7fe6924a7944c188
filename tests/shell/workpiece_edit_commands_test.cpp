// The workpiece edit commands: what they do without a workpiece, the
// command line's offset codes, the undo copy each saves or not, the dialog
// stand-ins, the quarter turn of the command line, the refusals, the pen
// strip, the reference model's commands, and a modifier plug-in's sizes.
#include <gtest/gtest.h>

#include "platform/dialogs.h"
#include "resources/workpiece_dialog_templates.h"

#include <vector>

#include "platform/message_box.h"
#include "resources/resource_ids.h"
#include "shell/command_dispatch.h"
#include "shell/command_line.h"
#include "shell/main_window.h"
#include "shell/workpiece_edit_commands.h"
#include "shell_test_support.h"
#include "workpiece/grid_offset.h"
#include "workpiece/grid_transforms.h"
#include "workpiece/reference_model.h"
#include "workpiece/stroke_path.h"

namespace {

class WorkpieceEditCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        shell_test::ResetAll();
        ResetGridOffset();
        ResetGridTransforms();
        ResetWorkpieceEditCommands();
        gRunState.noDisplay = 1;
        gIniSettings.progressBar = 0;
    }
    void TearDown() override {
        ResetWorkpieceEditCommands();
        ResetGridTransforms();
        ResetGridOffset();
        shell_test::ResetAll();
    }
    // A block of nx by ny points at pitch 1 from (0, 0), floor -10, top 0.
    static void Block(int nx, int ny) {
        ASSERT_EQ(DefineStockGrid(Vec3{0, 0, -10}, Vec3{nx - 1.0, ny - 1.0, 0}, 1.0), 1);
    }
    static float& H(int col, int row) {
        return gWorkpieceGrid.heights[row * gWorkpieceGrid.nx + col];
    }
    static uint8_t& A(int col, int row) {
        return gWorkpieceGrid.attributes[row * gWorkpieceGrid.nx + col];
    }
    static intptr_t Run(int command, intptr_t lparam) {
        return OnWorkpieceEditCommand(kNoWindow, command, lparam);
    }
};

TEST_F(WorkpieceEditCommandsTest, WithoutAWorkpieceNothingHappens) {
    const int commands[] = {kCmdOffsetWork, kCmdXyzCut,        kCmdRotateMirror,    kCmdMoveWork,
                            kCmdThinWork,   kCmdMergeWork,     kCmdPaintAll,        kCmdRemovePaint,
                            kCmdStripPen,   kCmdCuttingVolume, kCmdModifierBase + 1};
    for (int command : commands) {
        SCOPED_TRACE(command);
        EXPECT_EQ(IsWorkpieceEditCommand(command), 1);
        EXPECT_EQ(Run(command, 1), 0);
        EXPECT_EQ(gWorkpieceGrid.surfaceState, 0);
    }
}

TEST_F(WorkpieceEditCommandsTest, TheOffsetCodesChooseKindAndCells) {
    struct Case {
        intptr_t code;
        int32_t kind, flaggedOnly, spreadToAll;
    };
    const Case cases[] = {{1, 1, 0, 0},  {2, 1, 1, 0},  {3, 1, 1, 1},  {11, 2, 0, 1},
                          {12, 2, 1, 1}, {21, 3, 0, 0}, {22, 3, 1, 0}, {23, 3, 1, 1}};
    Block(4, 4);
    gIniSettings.offsetValue = 0.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        gOffsetSettings.spreadToAll = 1; // the uniform codes keep it
        EXPECT_EQ(Run(kCmdOffsetWork, c.code), 0);
        EXPECT_EQ(gOffsetSettings.kind, c.kind);
        EXPECT_EQ(gOffsetSettings.flaggedOnly, c.flaggedOnly);
        EXPECT_EQ(gOffsetSettings.spreadToAll, c.spreadToAll);
        EXPECT_FLOAT_EQ(gOffsetSettings.amount, 0.5f);
    }
    EXPECT_EQ(Run(kCmdOffsetWork, 4), kEditRefused);
}

TEST_F(WorkpieceEditCommandsTest, TheOffsetOfABlockShiftsItAndTheUndoKeyBringsItBack) {
    Block(5, 4);
    gIniSettings.offsetValue = 2.0;
    // A disc offset of a flat block and an amount of 0 do nothing.
    EXPECT_EQ(Run(kCmdOffsetWork, 21), 0);
    EXPECT_FLOAT_EQ(H(2, 2), 0.0f);
    gIniSettings.offsetValue = 0.0;
    EXPECT_EQ(Run(kCmdOffsetWork, 1), 0);
    EXPECT_FLOAT_EQ(H(2, 2), 0.0f);
    // A ball offset of a block is a uniform shift.
    gIniSettings.offsetValue = 2.0;
    EXPECT_EQ(Run(kCmdOffsetWork, 1), 0);
    for (int k = 0; k < gWorkpieceGrid.cellCount; ++k)
        ASSERT_FLOAT_EQ(gWorkpieceGrid.heights[k], 2.0f);
    EXPECT_DOUBLE_EQ(gWorkpieceGrid.topZ, 2.0);
    SwapUndoState();
    EXPECT_FLOAT_EQ(H(2, 2), 0.0f);
}

TEST_F(WorkpieceEditCommandsTest, TheBallOffsetOfASurfaceRollsTheBallOverIt) {
    Block(9, 9);
    H(4, 4) = 3.0f;
    gWorkpieceGrid.surfaceState = 2;
    gIniSettings.offsetValue = 1.0;
    gIniSettings.progressBar = 1;
    EXPECT_EQ(Run(kCmdOffsetWork, 1), 0);
    EXPECT_FLOAT_EQ(H(4, 4), 4.0f);
    EXPECT_FLOAT_EQ(H(4, 5), 3.0f); // the ball's rim over the neighbour
    EXPECT_FLOAT_EQ(H(0, 0), 1.0f);
    EXPECT_EQ(gOffsetPoolState.busy, 0);
}

TEST_F(WorkpieceEditCommandsTest, PaintingSavesNoUndoCopyAndAMoveByTheDialogSavesTwo) {
    Block(3, 3);
    EXPECT_EQ(Run(kCmdPaintAll, 0), 0);
    for (int k = 0; k < gWorkpieceGrid.cellCount; ++k)
        ASSERT_EQ(gWorkpieceGrid.attributes[k] & kAttrPaintMark, kAttrPaintMark);
    EXPECT_EQ(gWorkpieceGrid.markLevel, 1);
    SwapUndoState(); // back to the definition: no paint was saved
    EXPECT_EQ(A(1, 1), 0);
    SwapUndoState();
    EXPECT_EQ(Run(kCmdRemovePaint, 0), 0);
    EXPECT_EQ(A(1, 1), 0);
    EXPECT_EQ(gWorkpieceGrid.markLevel, 0);

    // The command line's move: the undo key returns to the place before it.
    gCommandLineValues.moveAmount[2] = 5.0;
    EXPECT_EQ(Run(kCmdMoveWork, kMoveRelative), 0);
    EXPECT_DOUBLE_EQ(gWorkpieceGrid.origin.z, -5.0);
    SwapUndoState();
    EXPECT_DOUBLE_EQ(gWorkpieceGrid.origin.z, -10.0);

    // The dialog's move saves the moved state again.
    ScriptDialog({kMoveWorkDialogId,
                  {{DialogActionKind::click, kMovePositionButton, "", 0},
                   {DialogActionKind::type, kMoveOriginEdits[0], "3", 0},
                   {DialogActionKind::type, kMoveOriginEdits[1], "4", 0},
                   {DialogActionKind::type, kMoveOriginEdits[2], "0", 0},
                   {DialogActionKind::click, kDialogOk, "", 0}}});
    EXPECT_EQ(Run(kCmdMoveWork, 0), 0);
    EXPECT_DOUBLE_EQ(gWorkpieceGrid.origin.x, 3.0);
    SwapUndoState();
    EXPECT_DOUBLE_EQ(gWorkpieceGrid.origin.x, 3.0);
    EXPECT_FLOAT_EQ(H(0, 0), 10.0f);
}

TEST_F(WorkpieceEditCommandsTest, CancelledDialogsChangeNothing) {
    // Unscripted, every dialog is cancelled.
    const int commands[] = {kCmdOffsetWork,    kCmdRotateMirror, kCmdMoveWork,      kCmdThinWork,
                            kCmdCuttingVolume, kCmdStripPen,     kCmdEmphasiseMarks};
    gRunState.noDisplay = 0;
    for (int command : commands) {
        SCOPED_TRACE(command);
        ResetWorkpieceGrid();
        Block(6, 4);
        A(0, 0) = 0x03;
        EXPECT_EQ(Run(command, 0), 0);
        EXPECT_EQ(A(0, 0), 0x03);
        EXPECT_EQ(gWorkpieceGrid.nx, 6);
        EXPECT_FLOAT_EQ(H(0, 0), 0.0f);
        ResetWorkpieceEditCommands();
    }
}

TEST_F(WorkpieceEditCommandsTest, TheXyzCutCropsOrCutsInZ) {
    Block(11, 11);
    auto type = [](int id, const char* text) {
        return DialogAction{DialogActionKind::type, id, text, 0};
    };
    auto click = [](int id) { return DialogAction{DialogActionKind::click, id, "", 0}; };
    // No edge in use: the Z range only.
    ScriptDialog({kXyzCutDialogId, {type(kCutUpperEdit, "-2"), click(kDialogOk)}});
    EXPECT_EQ(Run(kCmdXyzCut, 0), 0);
    EXPECT_EQ(gWorkpieceGrid.nx, 11);
    EXPECT_FLOAT_EQ(H(5, 5), -2.0f);
    EXPECT_DOUBLE_EQ(gWorkpieceGrid.topZ, -2.0);
    // A rectangle inside crops.
    ScriptDialog({kXyzCutDialogId,
                  {click(kCutEdgeIds[2].box), type(kCutEdgeIds[2].edit, "2"),
                   click(kCutEdgeIds[3].box), type(kCutEdgeIds[3].edit, "3"),
                   click(kCutEdgeIds[0].box), type(kCutEdgeIds[0].edit, "6"), click(kDialogOk)}});
    EXPECT_EQ(Run(kCmdXyzCut, 0), 0);
    EXPECT_EQ(gWorkpieceGrid.nx, 5);
    EXPECT_EQ(gWorkpieceGrid.ny, 8);
    EXPECT_DOUBLE_EQ(gWorkpieceGrid.origin.x, 2.0);
    SwapUndoState();
    EXPECT_EQ(gWorkpieceGrid.nx, 11);
}

TEST_F(WorkpieceEditCommandsTest, TheCommandLinesQuarterTurnExchangesTheSizesOnce) {
    Block(20, 10);
    H(19, 0) = -3.0f;
    EXPECT_EQ(Run(kCmdRotateMirror, kRotateMinus90), 0);
    const WorkpieceGrid& g = gWorkpieceGrid;
    EXPECT_EQ(g.nx, 10);
    EXPECT_EQ(g.ny, 20);
    EXPECT_EQ(g.lastCol, 9);
    EXPECT_EQ(g.lastRow, 19);
    EXPECT_DOUBLE_EQ(g.gridMax[0], g.origin.x + 9);
    EXPECT_DOUBLE_EQ(g.boxMax.y, g.origin.y + 19);
    EXPECT_FLOAT_EQ(H(0, 0), -3.0f); // old column 19, row 0
    EXPECT_EQ(Run(kCmdRotateMirror, 6), kEditRefused);

    // Memory too short for the turned rows: a message, and nothing changes.
    ResetWorkpieceGrid();
    Block(3, 8);
    gGridAllocFailCountdown = 0;
    EXPECT_EQ(Run(kCmdRotateMirror, kRotatePlus90), kEditRefused);
    EXPECT_EQ(gWorkpieceGrid.nx, 3);
    ASSERT_FALSE(gMessageBoxLog.shown.empty());
    EXPECT_EQ(gMessageBoxLog.shown.back().text, "Memory over! Try again!");
    EXPECT_EQ(gMessageBoxLog.shown.back().caption, "Work Size");
}

TEST_F(WorkpieceEditCommandsTest, ThinningRefreshesTheDerivedSizes) {
    Block(11, 6);
    gIniSettings.thinCount = 5;
    gIniSettings.thinYEdge = 1;
    ScriptDialog({kThinWorkDialogId, {{DialogActionKind::click, kDialogOk, "", 0}}});
    EXPECT_EQ(Run(kCmdThinWork, 0), 0);
    const WorkpieceGrid& g = gWorkpieceGrid;
    EXPECT_EQ(g.nx, 3);
    EXPECT_EQ(g.ny, 2); // rows 0 and 5: the last row is on the step, no edge row
    EXPECT_EQ(g.cellCount, 6);
    EXPECT_DOUBLE_EQ(g.cellArea, 25.0);
    EXPECT_DOUBLE_EQ(gIniSettings.workPitch, 5.0);
    EXPECT_DOUBLE_EQ(g.gridCoords[2], 10.0);
}

TEST_F(WorkpieceEditCommandsTest, TheHandStrokesAreWrittenToTheChosenNcFile) {
    shell_test::TempFolder folder;
    Block(11, 6);
    gToolPosition = Vec3{0, 0, 50};
    StrokePath& s = gStrokePath;
    // No strokes: said, and nothing asked.
    s.count = 0;
    EXPECT_EQ(Run(kCmdStrokesToNc, 0), kCommandFailed);
    ASSERT_FALSE(gMessageBoxLog.shown.empty());
    EXPECT_TRUE(ShownFileDialogs().empty());
    s.count = 1;
    s.points[0][0] = 1.0f, s.points[0][1] = 2.0f, s.points[0][2] = -0.5f;
    s.penDown[0] = 1;
    // Cancel writes nothing; OK writes the file and keeps its name.
    ScriptFileDialog({0, "", 0});
    EXPECT_EQ(Run(kCmdStrokesToNc, 0), 0);
    const std::string path = folder.File("strokes.nc");
    ScriptFileDialog({1, path, 0});
    EXPECT_EQ(Run(kCmdStrokesToNc, 0), 0);
    EXPECT_NE(shell_test::ReadFile(path).find("G01X1000Y2000Z-500"), std::string::npos);
    EXPECT_EQ(gNcOutputFileName, path);
    // A file that cannot be written is a failure.
    ScriptFileDialog({1, folder.File("no/such/folder/x.nc"), 0});
    EXPECT_EQ(Run(kCmdStrokesToNc, 0), kCommandFailed);
}

TEST_F(WorkpieceEditCommandsTest, AStrippedPenLeavesTheOtherBits) {
    Block(3, 2);
    A(0, 0) = uint8_t(kPenCodes[3] | 0x31);
    A(1, 0) = uint8_t(kPenCodes[2] | 0x01);
    EXPECT_EQ(Run(kCmdStripPen, 3), 0);
    EXPECT_EQ(A(0, 0), 0x31);
    EXPECT_EQ(A(1, 0), kPenCodes[2] | 0x01);
    EXPECT_EQ(Run(kCmdStripPen, 8), 0);
    EXPECT_EQ(A(1, 0), 0x01);
    EXPECT_EQ(Run(kCmdStripPen, 9), kEditRefused);
}

TEST_F(WorkpieceEditCommandsTest, ModelCommandsWithoutTheirModelChangeNothing) {
    Block(4, 4);
    H(1, 1) = -1.0f;
    SaveUndoState();
    H(1, 1) = -2.0f;
    // A merge model that does not open, a difference paint without a
    // reference model: failed, with their reasons, the grid and its undo
    // copy as they were.
    gMergeModelPath = "/nonexistent/model.zoz";
    ClearCommandFailure();
    EXPECT_EQ(Run(kCmdMergeWork, 1), kCommandFailed);
    EXPECT_NE(gCommandFailure.english.find("merge model"), std::string::npos);
    ClearCommandFailure();
    EXPECT_EQ(Run(kCmdDifferencePaint, 0), kCommandFailed);
    EXPECT_NE(gCommandFailure.english.find("No reference model"), std::string::npos);
    EXPECT_FLOAT_EQ(H(1, 1), -2.0f);
    // The removed volume is figured from the undo copy.
    EXPECT_EQ(Run(kCmdCuttingVolume, 0), 0);
    EXPECT_DOUBLE_EQ(gRemovedVolume, -1.0);
    // An emphasis colour that is neither a pen nor the paint is refused.
    EXPECT_EQ(Run(kCmdEmphasiseMarks, 8), kEditRefused);
}

TEST_F(WorkpieceEditCommandsTest, DifferencePaintMarksAndSpreadsWithTheUndoCopySaved) {
    Block(9, 9);
    ASSERT_EQ(AllocReferenceHeights(), 1);
    for (int k = 0; k < 81; ++k)
        gWorkpieceGrid.referenceHeights[k] = 0.0f;
    H(4, 4) = 0.5f; // material left at the middle
    gWorkpieceGrid.surfaceState = 2;
    IniSettings& s = gIniSettings;
    s.differenceArea = 1;
    s.differenceMargin = 0.1;
    s.differenceDirection = 0;
    s.differencePenColouring = 1;
    s.differencePen = 3;
    s.differenceOffset = 1.0;
    EXPECT_EQ(Run(kCmdDifferencePaint, 0), 0);
    // The middle and, spread by 1 mm, its four neighbours at the same height
    // within the sphere: the middle is 0.5 up, so the neighbours at 1 mm lie
    // beyond it.
    EXPECT_EQ((A(4, 4) >> 1) & 7, 3);
    EXPECT_EQ(A(4, 5), 0);
    EXPECT_EQ(gWorkpieceGrid.markLevel, 2);
    // The undo copy holds the grid before the marks.
    SwapUndoState();
    EXPECT_EQ(A(4, 4), 0);
}

TEST_F(WorkpieceEditCommandsTest, TheDifferenceModeCommandsActOnlyFromTheOtherMode) {
    struct Case {
        int command, before, after;
    };
    const Case cases[] = {{kCmdDifferenceTemporary, 1, 0},
                          {kCmdDifferenceTemporary, 0, 0},
                          {kCmdDifferenceAlways, 0, 1},
                          {kCmdDifferenceAlways, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        gIniSettings.differenceMode = c.before;
        EXPECT_EQ(IsWorkpieceEditCommand(c.command), 1);
        EXPECT_EQ(Run(c.command, 0), 0); // no workpiece needed
        EXPECT_EQ(gIniSettings.differenceMode, c.after);
    }
}

TEST_F(WorkpieceEditCommandsTest, EmphasisSpreadsTheCommandLinesColourAndSavesTheUndoCopy) {
    Block(5, 5);
    A(2, 2) = kAttrPaintMark;
    gEmphasisSettings.width = 1.0;
    EXPECT_EQ(Run(kCmdEmphasiseMarks, 99), 0);
    EXPECT_EQ(A(2, 3) & kAttrPaintMark, kAttrPaintMark);
    EXPECT_EQ(A(3, 3) & kAttrPaintMark, 0); // 1.41 away
    SwapUndoState();
    EXPECT_EQ(A(2, 3), 0);
}

// A modifier that lowers every cell and hands back sizes of its own.
int32_t gModifierNx = 0;
void LowerEveryCell(double*, double*, double*, int32_t* nx, int32_t* ny, float* heights, uint8_t*,
                    int32_t*, int32_t*) {
    for (int32_t k = 0; k < *nx * *ny; ++k)
        heights[k] -= 1.0f;
    *nx = gModifierNx;
}

TEST_F(WorkpieceEditCommandsTest, AModifierPlugInsSizesAreTakenOnlyWhenTheGridHoldsThem) {
    gPluginTables.modifier[0].VLMODMODWORK = LowerEveryCell;
    gPluginTables.modifierCount = 1;
    struct Case {
        int32_t handedBack, expected;
    };
    for (const Case& c : {Case{2, 2}, Case{400, 4}}) {
        SCOPED_TRACE(c.handedBack);
        ResetWorkpieceGrid();
        Block(4, 3);
        gModifierNx = c.handedBack;
        EXPECT_EQ(Run(kCmdModifierBase + 1, 0), 0);
        EXPECT_EQ(gWorkpieceGrid.nx, c.expected);
        EXPECT_EQ(gWorkpieceGrid.cellCount, c.expected * 3);
        EXPECT_FLOAT_EQ(H(0, 0), -1.0f);
        EXPECT_EQ(gWorkpieceGrid.surfaceState, 1);
    }
}

} // namespace
