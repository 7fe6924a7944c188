// The hand tools on a stock seen from straight above, driven by the cursor
// on the headless back end: the brush and the spatula paint and scrape along
// their path, welding raises a circle, the grinder levels to its start
// height, and the strokes are written as NC.
#include <gtest/gtest.h>

#include <string>

#include "display/hand_tools.h"
#include "display/mouse_navigation.h"
#include "shell/run_log.h"
#include "tests/display/cursor_window.h"
#include "tests/display/display_test_support.h"
#include "tests/shell/shell_test_support.h"
#include "workpiece/stroke_path.h"

namespace {

using namespace displaytest;

class HandToolsTest : public SurfaceTest {
  protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        cursorWindow.Open("HandToolsTest", 0, 0, 1000, 700);
        window = cursorWindow.window;
        UseRecording(800, 600);
        MakeStock(21, 11, 1.0, 0.0, 10.0);
        LookAt(0.0f, 0.0f, 0);
        ResetHandTools();
    }
    void TearDown() override {
        cursorWindow.Close();
        gViewFrame.windowCanvas = nullptr;
        ResetHandTools();
        SurfaceTest::TearDown();
    }
    // The cursor to the screen point of grid point (col, row).
    void Over(int col, int row) {
        const int64_t k = int64_t(row) * gWorkpieceGrid.nx + col;
        cursorWindow.MoveTo(gGridScreenPoints.points[k],
                            gGridScreenPoints.points[gWorkpieceGrid.cellCount + k]);
    }
    void OffTheGrid() { cursorWindow.MoveTo(2, 2); }
    static bool Painted(int col, int row) {
        return (gWorkpieceGrid.attributes[row * gWorkpieceGrid.nx + col] & 1) != 0;
    }
    static float& H(int col, int row) { return gWorkpieceGrid.heights[row * gWorkpieceGrid.nx + col]; }
    CursorWindow cursorWindow;
    WindowHandle window = kNoWindow;
};

TEST_F(HandToolsTest, TheBrushPaintsItsSquareAndEveryCellAlongItsPath) {
    gRunState.handToolMode = kModeBrush;
    Over(5, 5);
    ApplyPaintStroke(window, 1.0f); // e = 0: the cell alone
    for (int row = 4; row <= 6; ++row)
        for (int col = 4; col <= 6; ++col)
            EXPECT_EQ(Painted(col, row), col == 5 && row == 5) << col << "," << row;
    EXPECT_EQ(gStrokePath.count, 1);
    EXPECT_EQ(gWorkpieceGrid.markLevel, 2);
    // Five cells to the right in one move, 3 wide: every cell on the way.
    Over(10, 5);
    ApplyPaintStroke(window, 3.0f);
    for (int col = 5; col <= 11; ++col) {
        EXPECT_TRUE(Painted(col, 4)) << col;
        EXPECT_TRUE(Painted(col, 6)) << col;
    }
    EXPECT_FALSE(Painted(12, 5));
    EXPECT_FALSE(Painted(4, 4));
    EXPECT_EQ(gStrokePath.count, 2);
    // Off the grid the last point goes pen-up.
    OffTheGrid();
    ApplyPaintStroke(window, 1.0f);
    EXPECT_EQ(gStrokePath.penDown[1], 0);
    EXPECT_EQ(gStrokePath.count, 2);

    // The spatula: the first press only starts; pulled up the screen it
    // scrapes, pushed down it does not.
    gRunState.handToolMode = kModeSpatula;
    Over(8, 5);
    ApplyPaintStroke(window, 1.0f);
    EXPECT_TRUE(Painted(8, 5));
    gHandStrokeFlags.spatulaActive = 1;
    ApplyPaintStroke(window, 1.0f);
    EXPECT_EQ(Painted(8, 5), !(gPickState.previousCursor[1] >= gPickState.cursor[1]));
}

TEST_F(HandToolsTest, WeldingRaisesACircleAndTheGrinderLevelsToItsStart) {
    Over(10, 5);
    ApplyHandFinishStroke(window, kHandWelding, 0.5f, 5.0f);
    const struct {
        int dc, dr;
        bool raised;
    } cells[] = {{0, 0, true}, {2, 0, true}, {2, 1, true}, {1, 2, true}, {2, 2, false},
                 {0, 3, false}, {3, 0, false}};
    for (const auto& c : cells)
        EXPECT_FLOAT_EQ(H(10 + c.dc, 5 + c.dr), c.raised ? 10.5f : 10.0f) << c.dc << "," << c.dr;
    EXPECT_FLOAT_EQ(gWorkpieceGrid.topZ, 10.5f);
    EXPECT_EQ(gRunState.cutSoundState, 0); // the alarm shading ends with the weld
    EXPECT_FLOAT_EQ(gStrokePath.points[0][2], 10.5f);

    // Grinder: a flat start at 10 sets the level 9; a bump of 9.5 on the way
    // is cut to it, a peak of 12 is left.
    ResetStrokePath();
    H(5, 2) = 9.5f;
    H(6, 2) = 12.0f;
    Over(2, 2);
    ApplyHandFinishStroke(window, kHandGrinder, -1.0f, 1.0f);
    EXPECT_FLOAT_EQ(gGrinderLevel, 9.0f);
    EXPECT_FLOAT_EQ(H(2, 2), 9.0f);
    Over(6, 2);
    ApplyHandFinishStroke(window, kHandGrinder, -1.0f, 1.0f);
    for (int col = 3; col <= 5; ++col) // the flat and the bump: down to the start's level
        EXPECT_FLOAT_EQ(H(col, 2), 9.0f) << col;
    EXPECT_FLOAT_EQ(H(6, 2), 12.0f);
    // Sandpaper: the cell alone, a little lower.
    Over(15, 8);
    ApplyHandFinishStroke(window, kHandPaper, -0.1f, 1.0f);
    EXPECT_FLOAT_EQ(H(15, 8), 9.9f);
    EXPECT_FLOAT_EQ(H(16, 8), 10.0f);
}

TEST_F(HandToolsTest, ThePathStartsAgainAfterTenThousandPoints) {
    gRunState.handToolMode = kModeBrush;
    gStrokePath.count = kStrokePathCapacity - 1;
    Over(3, 3);
    ApplyPaintStroke(window, 1.0f);
    EXPECT_EQ(gStrokePath.count, 0);
    EXPECT_EQ(gStrokePath.lastCell[0], -1);
    Over(4, 3);
    ApplyPaintStroke(window, 1.0f);
    EXPECT_EQ(gStrokePath.count, 1);
}

TEST_F(HandToolsTest, TheStrokesAreWrittenAsNc) {
    shell_test::TempFolder folder;
    gControllerSettings.unit = 1000;
    gControllerSettings.endOfRecord = '%';
    gToolPosition = Vec3{0, 0, 50};
    StrokePath& s = gStrokePath;
    s.count = 1;
    s.points[0][0] = 1.0f, s.points[0][1] = 2.0f, s.points[0][2] = -0.5f;
    s.penDown[0] = 1;
    const std::string one = folder.File("one.nc");
    ASSERT_EQ(WriteStrokeNc(one.c_str()), 1);
    EXPECT_EQ(shell_test::ReadFile(one),
              "%\nG92X0Y0Z50000\nG00X1000Y2000\nZ4500\nG01X1000Y2000Z-500\nG00Z50000\nX0Y0\n%\n");
    // Pen up after the first point: up to the start height, over, down.
    s.count = 2;
    s.penDown[0] = 0;
    s.points[1][0] = 3.0f, s.points[1][1] = 4.0f, s.points[1][2] = 0.0f;
    gControllerSettings.endOfRecord = ' ';
    ASSERT_EQ(WriteStrokeNc(one.c_str()), 1);
    EXPECT_EQ(shell_test::ReadFile(one),
              "G92X0Y0Z50000\nG00X1000Y2000\nZ4500\nG01X1000Y2000Z-500\n"
              "G00Z50000\nX3000Y4000\nZ5000\nG01X3000Y4000Z0\nG00Z50000\nX0Y0\n");
    // A file that cannot be written is reported, not lost silently.
    gRunState.outputFailed = 0;
    EXPECT_EQ(WriteStrokeNc(folder.File("no/such/folder/x.nc").c_str()), 0);
    EXPECT_EQ(gRunState.outputFailed, 1);
    s.count = 0;
    EXPECT_EQ(WriteStrokeNc(one.c_str()), 0);
}

} // namespace
