// The rules of the per-position cutter: which cells a step visits, the strict
// envelope test, the holder modes, attributes, direction codes and summary,
// line numbers, screen points and the dirty rectangle, the watch point, the
// position itself, and the footprint and marking helpers.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "cutter_test_support.h"

namespace {

using namespace cuttertest;

// The stock top in mm, exactly representable as a float, so an untouched cell can be compared with
// float(kTop) by plain equality.
constexpr double kTop = 10.0;
constexpr double kPitch = 0.125; // binary: every distance below is exact

class CutterRulesTest : public CutterTest {
  protected:
    void SetUp() override {
        CutterTest::SetUp();
        // 80 intervals of 0.125 make 10 mm, and the grid origin is at 0, so an index is the
        // coordinate times 8. Cell (40, 40) is the point (5, 5), which most tests below plunge
        // into.
        MakeGrid(81, 81, kPitch, 0.0, kTop); // 10 by 10 mm
    }
};

// --- Which cells a step visits -------------------------------------------------

struct StepCase {
    const char* name;
    Vec3 from, to;
    // Copied into gMove.motion. The table expects 0 and 1 to trim a level step along one axis,
    // while 2 gets the whole footprint even when its end points are the same.
    int motion;
    // Whether the cell at (x, y) is cut, with R the tool radius.
    std::function<bool(double, double)> cut;
};

// The predicates of kSteps use this radius and the test builds its flat tool with twice it as
// diameter, so the two stay in step when it changes.
constexpr double kR = 2.0;

// The edge belongs to the footprint. Cells lie on eighths and the centres in the table on
// sixteenths, so the squares are exact and a cell at distance 2.0 is reliably inside.
bool Within(double x, double y, double cx, double cy) {
    const double dx = cx - x, dy = cy - y;
    return dx * dx + dy * dy <= kR * kR;
}

// The first four cases are level steps along one axis, where the cells behind the previous centre
// are left out; the rest need the full disc. Each case ends at z 5, which the test relies on for
// its expected height. The centre at -0.0625 is half a pitch outside the grid, so its index
// position is -0.5, where truncation and rounding down give different columns.
const StepCase kSteps[] = {
    {"+X: from the previous centre on",
     {4.0, 5.0, 5.0},
     {4.5, 5.0, 5.0},
     1,
     [](double x, double y) {
         // Between the two centres a strip of full width is cut, and beyond the new centre the
         // disc. Cell (4.0, 7.0) is cut although its squared distance from (4.5, 5) is 4.25, more
         // than 4. Cell (3.5, 5.0) stays although it is only 1.0 away, because it lies behind x
         // 4.0.
         return x >= 4.0 && (x <= 4.5 ? std::fabs(y - 5.0) <= kR : Within(x, y, 4.5, 5.0));
     }},
    {"-X: up to the previous centre",
     {6.0, 5.0, 5.0},
     {5.25, 5.0, 5.0},
     0,
     [](double x, double y) {
         // The mirror image of +X: the strip runs from 5.25 to 6.0 and the disc counts to the left
         // of 5.25. Cells right of 6.0 stay at full height.
         return x <= 6.0 && (x >= 5.25 ? std::fabs(y - 5.0) <= kR : Within(x, y, 5.25, 5.0));
     }},
    {"+Y",
     {5.0, 3.0, 5.0},
     {5.0, 3.375, 5.0},
     1,
     [](double x, double y) {
         return y >= 3.0 && (y <= 3.375 ? std::fabs(x - 5.0) <= kR : Within(x, y, 5.0, 3.375));
     }},
    {"-Y",
     {5.0, 7.0, 5.0},
     {5.0, 6.5, 5.0},
     1,
     [](double x, double y) {
         return y <= 7.0 && (y >= 6.5 ? std::fabs(x - 5.0) <= kR : Within(x, y, 5.0, 6.5));
     }},
    {"diagonal: the whole footprint",
     {4.0, 4.0, 5.0},
     {4.5, 4.25, 5.0},
     1,
     [](double x, double y) { return Within(x, y, 4.5, 4.25); }},
    {"+X with a Z component: the whole footprint",
     {4.0, 5.0, 5.125},
     {4.5, 5.0, 5.0},
     1,
     [](double x, double y) { return Within(x, y, 4.5, 5.0); }},
    {"+X on an arc: the whole footprint",
     {4.0, 5.0, 5.0},
     {4.5, 5.0, 5.0},
     2,
     [](double x, double y) { return Within(x, y, 4.5, 5.0); }},
    {"centre left of the grid",
     {-1.0, 5.0, 6.0},
     {-1.0, 5.0, 5.0},
     1,
     [](double x, double y) { return Within(x, y, -1.0, 5.0); }},
    {"centre just left of the first column",
     {-0.0625, 5.0, 6.0},
     {-0.0625, 5.0, 5.0},
     1,
     [](double x, double y) { return Within(x, y, -0.0625, 5.0); }},
    {"centre right of the grid",
     {11.5, 2.0, 6.0},
     {11.5, 2.0, 5.0},
     1,
     [](double x, double y) { return Within(x, y, 11.5, 2.0); }},
};

// The three kernel modes are held to the same table, so a change to one of them that visits a
// different set of cells fails here with the case and the mode in the trace.
TEST_F(CutterRulesTest, AStepCutsTheCellsOfItsFootprint) {
    for (int kernel : {0, 1, 2}) {
        for (const StepCase& c : kSteps) {
            SCOPED_TRACE(std::string(c.name) + ", kernel mode " + std::to_string(kernel));
            // Fresh stock for each case, since a cell lowered by the previous case would otherwise
            // be taken for one cut by this step.
            ResetWorkpieceGrid();
            MakeGrid(81, 81, kPitch, 0.0, kTop);
            FlatTool(1, float(2.0 * kR));
            UseTool(1);
            gCutKernelMode = kernel;
            gMove.motion = c.motion;
            CutStep(c.from, c.to, 1);
            for (int j = 0; j < 81; ++j)
                for (int i = 0; i < 81; ++i) {
                    // A flat tool leaves its tip height, 5, in each cell it covers. The comparison
                    // covers the entire grid, so a cell cut outside the footprint fails just as a
                    // missed one does.
                    const float expected = c.cut(PointX(i), PointY(j)) ? 5.0f : float(kTop);
                    ASSERT_EQ(HeightAt(i, j), expected) << i << ", " << j;
                }
        }
    }
}

TEST_F(CutterRulesTest, ACellAtTheEnvelopeIsNotCut) {
    BallTool(1, 4.0f);
    UseTool(1);
    const double cx = 5.0, cy = 5.0, z = 8.0;
    // Index 46 is x 5.75 and index 43 is y 5.375, which gives a squared distance of 0.5625 +
    // 0.140625 = 0.703125, well inside the radius of 2.
    const int i = 46, j = 43; // 0.75 and 0.375 from the centre
    const double r2 = 0.75 * 0.75 + 0.375 * 0.375;
    // The height comes from the envelope function itself, because the cases need the exact float
    // the cutter compares with; a hand-worked value could be a few units off. The second argument
    // is the tip plus the ball radius.
    const float envelope = ToolEnvelopeHeight(z, z + 2.0, std::sqrt(r2), r2);
    struct Case {
        const char* name;
        float height;
        bool cut;
    };
    const Case kCases[] = {
        {"exactly at the envelope", envelope, false},
        {"just above it", std::nextafter(envelope, 100.0f), true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The other cells drop to 0, far below the tip at 8, so the material flag can be raised by
        // the chosen cell alone.
        std::fill(gWorkpieceGrid.heights, gWorkpieceGrid.heights + gWorkpieceGrid.cellCount, 0.0f);
        std::fill(gWorkpieceGrid.attributes, gWorkpieceGrid.attributes + gWorkpieceGrid.cellCount,
                  0);
        HeightAt(i, j) = c.height;
        CutStep(Vec3{cx, cy, z + 1.0}, Vec3{cx, cy, z}, 1);
        // Both cases end at the same height, so this cannot tell a cut from a skipped cell. The
        // attribute, cleared to 0 beforehand, and the material flag make the difference.
        EXPECT_EQ(HeightAt(i, j), envelope);
        EXPECT_EQ(AttributeAt(i, j) != 0, c.cut);
        EXPECT_EQ(gCutResultFlags.materialCut, c.cut ? 1 : 0);
    }
}

TEST_F(CutterRulesTest, ATipAboveTheStockCutsNothingAndClearsTheResults) {
    FlatTool(1, 4.0f);
    UseTool(1);
    // This cut leaves a raised flag and a summary of 1 behind. Without it the second step could
    // pass by merely leaving the results as they were.
    CutStep(Vec3{5.0, 5.0, 9.0}, Vec3{5.0, 5.0, 8.0}, 1);
    ASSERT_EQ(gCutResultFlags.materialCut, 1);
    ASSERT_EQ(gCutDirectionSummary, 1);
    const GridState before = CaptureGrid();
    // The tip ends at 10.5, above the stock top of 10, so no cell can be touched, yet the flag
    // must return to 0 and the summary to -1, the value for no cut cell.
    CutStep(Vec3{5.0, 5.0, 8.0}, Vec3{5.5, 5.0, kTop + 0.5}, 1);
    EXPECT_EQ(gCutResultFlags.materialCut, 0);
    EXPECT_EQ(gCutDirectionSummary, -1);
    EXPECT_EQ(FirstDifference(before, CaptureGrid()), -1);
}

// --- The holder ------------------------------------------------------------------

struct HolderCase {
    const char* name;
    int mode;
    bool holderCuts;
};

const HolderCase kHolderModes[] = {
    {"mode 0: the holder is ignored", 0, false},
    {"mode 1: only measured", 1, false},
    {"mode 2: cut with its shape", 2, true},
    {"mode 3: cut and checked", 3, true},
};

TEST_F(CutterRulesTest, MaterialUnderTheHolderIsCutOnlyInTheCuttingModes) {
    for (const HolderCase& c : kHolderModes) {
        SCOPED_TRACE(c.name);
        ResetWorkpieceGrid();
        MakeGrid(321, 321, kPitch, 0.0, kTop); // 40 by 40 mm
        gRunState.holderCheckMode = c.mode;
        FlatTool(1, 10.0f);
        SetLength(1, 2, {50, 4, 2, 0, 0, 30}); // cone from 4 at r 5 to 6 at r 15
        UseTool(1);
        // Confirms that the length record really produced a holder of half its 30 mm diameter;
        // otherwise the cells checked below would not lie where their comments say.
        ASSERT_EQ(gToolEnvelope.holderRadius, 15.0);
        const double cx = 20.0, cy = 20.0, z = 1.0;
        CutStep(Vec3{cx, cy, kTop + 1.0}, Vec3{cx, cy, z}, 1);
        // r = 8: the holder cone at 4 + 3 * 0.2 above the tip.
        const int i = 160 + 64, j = 160;
        EXPECT_EQ(HeightAt(i, j), c.holderCuts ? float(z + 4.0 + 0.6) : float(kTop));
        EXPECT_EQ(HeightAt(160 + 32, j), float(z));     // r = 4: the cutter
        EXPECT_EQ(HeightAt(160 + 130, j), float(kTop)); // r = 16.25: beyond the holder
    }
}

TEST_F(CutterRulesTest, ADeepToolCutsWithItsArborInTheCuttingModes) {
    for (const HolderCase& c : kHolderModes) {
        SCOPED_TRACE(c.name);
        ResetWorkpieceGrid();
        MakeGrid(121, 121, 0.5, 0.0, kTop); // 60 by 60 mm
        gRunState.holderCheckMode = c.mode;
        FlatTool(1, 10.0f);
        SetLength(1, 1, {6});
        // With the tip at 1 the arbor base is at 7, which is 3 below the stock top, so a cell at r
        // 18 is left at 7 where the arbor cuts. The pitch is 0.5 here, so 36 cells are 18 mm and
        // 42 cells are 21 mm.
        SetArbor(1, 0, {40}, {30}); // base 6 above the tip, radius 20
        UseTool(1);
        const double cx = 30.0, cy = 30.0, z = 1.0;
        CutStep(Vec3{cx, cy, kTop + 1.0}, Vec3{cx, cy, z}, 1);
        EXPECT_EQ(HeightAt(60 + 36, 60), c.holderCuts ? float(z + 6.0) : float(kTop)); // r 18
        EXPECT_EQ(HeightAt(60 + 42, 60), float(kTop));                                 // r 21
        EXPECT_EQ(HeightAt(60 + 8, 60), float(z));                                     // r 4
    }
}

// --- Attributes, direction codes and the summary ----------------------------------

TEST_F(CutterRulesTest, ACutReplacesThePenBitsOrTheWholeByteInAFastRun) {
    struct Case {
        const char* name;
        int fastRun;
        uint8_t expected; // of a cell cut by a vertical step with pen 3
    };
    const Case kCases[] = {
        {"run: pen and vertical class, bit 7 kept", 0, uint8_t(0x80 | (3 << 4) | kPenCodes[3])},
        {"fast run: the pen code alone", 1, kPenCodes[3]},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        gRunState.fastRun = c.fastRun;
        FlatTool(1, 4.0f);
        UseTool(1);
        // Starting with all bits set shows which ones a cut clears and which it keeps. The heights
        // are restored as well, because a cell already at 8 is not above the envelope and would
        // not be written in the second case.
        std::fill(gWorkpieceGrid.attributes, gWorkpieceGrid.attributes + gWorkpieceGrid.cellCount,
                  0xFF);
        std::fill(gWorkpieceGrid.heights, gWorkpieceGrid.heights + gWorkpieceGrid.cellCount,
                  float(kTop));
        CutStep(Vec3{5.0, 5.0, 9.0}, Vec3{5.0, 5.0, 8.0}, 1);
        EXPECT_EQ(AttributeAt(40, 40), c.expected);
        EXPECT_EQ(AttributeAt(0, 0), 0xFF);
        // A fast run still cuts but works out no direction, so its summary stays at -1. That value
        // therefore does not prove that nothing was cut; the material flag has to be asked for
        // that.
        EXPECT_EQ(gCutDirectionSummary, c.fastRun ? -1 : 1);
    }
}

TEST_F(CutterRulesTest, EachSideOfTheMotionGetsItsDirection) {
    FlatTool(1, 4.0f);
    UseTool(1);
    // +X at y 5: above the path lies left of the motion (up-cut), below it
    // right (down-cut), on it neither.
    CutStep(Vec3{3.0, 5.0, 5.0}, Vec3{4.0, 5.0, 5.0}, 1);
    // The bits in a cell and the codes in the summary are numbered differently. Up-cut is 1 in the
    // bits and 2 in the summary, down-cut is 2 and 3, vertical is 3 and 1, and general is 0 in
    // both.
    EXPECT_EQ(AttributeAt(36, 48) & kAttrDirectionBits, 1 << 4); // y 6
    EXPECT_EQ(AttributeAt(36, 32) & kAttrDirectionBits, 2 << 4); // y 4
    EXPECT_EQ(AttributeAt(36, 40) & kAttrDirectionBits, 0);      // y 5
    EXPECT_EQ(gCutDirectionSummary, 0);
}

TEST_F(CutterRulesTest, TheSummaryIsTheCodeOfEveryCutCellOrZero) {
    struct Case {
        const char* name;
        // Both bounds are inclusive. From 5.0 to 5.0 keeps the single row 40, while 20.0 to 20.0
        // matches no row of this 10 mm stock.
        double materialFromY, materialToY; // only there the stock stands
        int summary;
    };
    const Case kCases[] = {
        {"material above the path only: up-cut", 5.25, 10.0, 2},
        {"below it only: down-cut", 0.0, 4.75, 3},
        {"on both sides: mixed", 0.0, 10.0, 0},
        {"on the path's line only: general", 5.0, 5.0, 0},
        {"nowhere", 20.0, 20.0, -1},
    };
    FlatTool(1, 4.0f);
    UseTool(1);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (int j = 0; j < 81; ++j)
            for (int i = 0; i < 81; ++i) {
                const double y = PointY(j);
                // Cells outside the band stand at 1, below the tip at 5, so they cannot be cut and
                // add no code. Writing the whole grid also removes the cut of the previous case.
                HeightAt(i, j) = y >= c.materialFromY && y <= c.materialToY ? float(kTop) : 1.0f;
            }
        CutStep(Vec3{3.0, 5.0, 5.0}, Vec3{4.0, 5.0, 5.0}, 1);
        EXPECT_EQ(gCutDirectionSummary, c.summary);
    }
}

// The first code replaces -1, an equal one changes nothing and a different one gives 0, which then
// stays: 2, 3 runs -1, 2, 0. A leading 1 is the exception, as 1, 2, 3 ends at 1.
TEST(CutDirectionSummaryTest, TakesTheCodeUntilTheCodesDisagree) {
    struct Case {
        std::vector<int> codes;
        int summary;
    };
    const Case kCases[] = {
        {{2}, 2},       {{3, 3, 3}, 3}, {{2, 3}, 0},    {{3, 2}, 0},    {{2, 0}, 0},
        {{0, 2, 2}, 0}, {{3, 0}, 0},    {{1, 2, 3}, 1}, {{2, 2, 2}, 2},
    };
    for (const Case& c : kCases) {
        int summary = -1;
        for (int code : c.codes)
            summary = ApplyDirectionCode(summary, code);
        EXPECT_EQ(summary, c.summary) << ::testing::PrintToString(c.codes);
    }
}

// --- Line numbers -----------------------------------------------------------------

TEST_F(CutterRulesTest, ACutCellRemembersItsLine) {
    struct Case {
        const char* name;
        int level, mainLine, block, inserted;
        int32_t expected;
    };
    const Case kCases[] = {
        {"main program: the executed block", 0, 40, 12, 0, 12},
        {"subprogram: the main file's line", 2, 40, 12, 0, 40},
        {"inserted by the radius compensation: negated", 0, 40, 12, 1, -12},
    };
    FlatTool(1, 4.0f);
    UseTool(1);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The cutter gets these facts through ReadTestMove, which copies gMove when called, so
        // they have to be set before CutStep.
        gMove.subprogramLevel = c.level;
        gMove.mainLine = c.mainLine;
        gMove.executedBlock = c.block;
        gMove.insertedMove = c.inserted;
        // Restoring the height makes the cell cuttable again. Left at 8 it would be skipped and
        // would keep the line number of the previous case.
        std::fill(gWorkpieceGrid.heights, gWorkpieceGrid.heights + gWorkpieceGrid.cellCount,
                  float(kTop));
        CutStep(Vec3{5.0, 5.0, 9.0}, Vec3{5.0, 5.0, 8.0}, 1);
        EXPECT_EQ(LineAt(40, 40), c.expected);
        EXPECT_EQ(LineAt(0, 0), 0);
        int32_t stored = 0;
        // The helper, called directly, must give the same number, sign included, as the cell
        // received during the cut.
        StoreLineNumber(&stored);
        EXPECT_EQ(stored, c.expected);
    }
}

TEST_F(CutterRulesTest, NoLineIsStoredWhenTheGridKeepsNone) {
    FlatTool(1, 4.0f);
    UseTool(1);
    // The layer still exists here and the executed block is 7 from the fixture, so a 0 in the cell
    // shows that the flag alone stops the write.
    gWorkpieceGrid.keepLineNumbers = 0; // DATA_LEVEL 2: the layer is left alone
    CutStep(Vec3{5.0, 5.0, 9.0}, Vec3{5.0, 5.0, 8.0}, 1);
    EXPECT_EQ(HeightAt(40, 40), 8.0f);
    EXPECT_EQ(LineAt(40, 40), 0);

    // A grid defined without the layer.
    ResetWorkpieceGrid();
    // The flag has to be cleared before MakeGrid, since DefineStockGrid decides by it whether to
    // create the layer. From here on the pointer is null and LineAt must not be used.
    gWorkpieceGrid.keepLineNumbers = 0;
    MakeGrid(41, 41, kPitch, 0.0, kTop);
    ASSERT_EQ(gWorkpieceGrid.lineNumbers, nullptr);
    CutStep(Vec3{2.5, 2.5, 9.0}, Vec3{2.5, 2.5, 8.0}, 1);
    EXPECT_EQ(HeightAt(20, 20), 8.0f);
}

// --- Screen points, dirty rectangle and watch point ---------------------------------

class CutterDrawingTest : public CutterRulesTest {
  protected:
    void SetUp() override {
        CutterRulesTest::SetUp();
        // Must follow the base SetUp, which turns the display off.
        gRunState.noDisplay = 0;
        gViewState.scale = 20.0;
        gViewState.centre[0] = gViewState.centre[1] = 5.0;
        gViewState.centre[2] = 5.0;
        SetViewAngles();
        gDisplayMesh.step = 4;
        // Zeroed points make an unprojected cell recognisable, and they fix the old position of
        // each mesh point at (0, 0), which the dirty rectangle test counts on.
        for (int k = 0; k < 2 * gWorkpieceGrid.cellCount; ++k)
            gGridScreenPoints.points[k] = 0;
        FlatTool(1, 4.0f);
        UseTool(1);
    }
    int16_t ScreenX(int i, int j) { return gGridScreenPoints.points[j * 81 + i]; }
    // The layer holds all X values first and then all Y values, so the Y of a cell lies cellCount,
    // here 6561, entries after its X. The row length 81 is fixed, so these accessors fit the
    // fixture's grid only.
    int16_t ScreenY(int i, int j) {
        return gGridScreenPoints.points[gWorkpieceGrid.cellCount + j * 81 + i];
    }
};

TEST_F(CutterDrawingTest, LoweredCellsAreProjectedAndWidenTheDirtyRectangle) {
    CutStep(Vec3{5.0, 5.0, 9.0}, Vec3{5.0, 5.0, 8.0}, 1);
    DirtyRect expected;
    for (int j = 0; j < 81; ++j)
        for (int i = 0; i < 81; ++i) {
            if (HeightAt(i, j) == float(kTop)) {
                ASSERT_EQ(ScreenX(i, j), 0);
                ASSERT_EQ(ScreenY(i, j), 0);
                continue;
            }
            int16_t sx = 0, sy = 0;
            // The projection takes coordinates measured from the grid origin and the new height of
            // the cell, 8, not the height before the cut.
            ProjectToScreen(i * kPitch, j * kPitch, 8.0, &sx, &sy);
            ASSERT_EQ(ScreenX(i, j), sx);
            ASSERT_EQ(ScreenY(i, j), sy);
            expected.maxX = std::max(expected.maxX, int32_t(sx));
            expected.maxY = std::max(expected.maxY, int32_t(sy));
            expected.minX = std::min(expected.minX, int32_t(sx));
            expected.minY = std::min(expected.minY, int32_t(sy));
            // With a mesh step of 4, cell (40, 40) is a mesh point and (41, 40) is not. For a mesh
            // point the rectangle must cover both the place it left and the place it moved to.
            const bool mesh = (j % 4 == 0) && (i % 4 == 0);
            if (mesh) { // the old point of a mesh point counts too
                expected.maxX = std::max(expected.maxX, 0);
                expected.maxY = std::max(expected.maxY, 0);
                expected.minX = std::min(expected.minX, 0);
                expected.minY = std::min(expected.minY, 0);
            }
        }
    EXPECT_EQ(gDirtyRect.maxX, expected.maxX);
    EXPECT_EQ(gDirtyRect.maxY, expected.maxY);
    EXPECT_EQ(gDirtyRect.minX, expected.minX);
    EXPECT_EQ(gDirtyRect.minY, expected.minY);
}

TEST_F(CutterDrawingTest, TheRunModeDecidesWhenTheDirtyRectangleStartsAgain) {
    struct Case {
        const char* name;
        int runMode, stepNumber;
        bool restarted, projected;
    };
    const Case kCases[] = {
        {"mode 1: every position", 1, 5, true, true},
        {"mode 2, first step of a move", 2, 1, true, true},
        {"mode 2, a later step", 2, 5, false, true},
        {"mode 3: drawn at the end only", 3, 1, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::fill(gWorkpieceGrid.heights, gWorkpieceGrid.heights + gWorkpieceGrid.cellCount,
                  float(kTop));
        std::fill(gGridScreenPoints.points, gGridScreenPoints.points + 2 * 81 * 81, int16_t(0));
        // The rectangle starts out far wider than the drawn points, so widening cannot alter it. A
        // changed maxX therefore means that it was started again.
        gDirtyRect = DirtyRect{30000, 30000, -30000, -30000};
        CutStep(Vec3{5.0, 5.0, 9.0}, Vec3{5.0, 5.0, 8.0}, c.stepNumber, c.runMode);
        EXPECT_EQ(gDirtyRect.maxX == 30000, !c.restarted);
        EXPECT_EQ(ScreenX(40, 40) != 0 || ScreenY(40, 40) != 0, c.projected);
    }
}

TEST_F(CutterDrawingTest, WithDrawingOffNoScreenPointOrWatchPointChanges) {
    gRunState.noDisplay = 1;
    // The watched cell is the centre of the plunge and is certainly cut, so the 0 expected below
    // comes from the display being off.
    gWatchPoint.index = 40 * 81 + 40;
    CutStep(Vec3{5.0, 5.0, 9.0}, Vec3{5.0, 5.0, 8.0}, 1);
    EXPECT_EQ(HeightAt(40, 40), 8.0f);
    EXPECT_EQ(ScreenX(40, 40), 0);
    EXPECT_EQ(gDirtyRect.maxX, -999999);
    EXPECT_EQ(gWatchPointCut, 0);
}

TEST_F(CutterDrawingTest, CuttingTheWatchPointIsReported) {
    struct Case {
        const char* name;
        int matchHeight;
        float storedHeight;
        int cut;
    };
    const Case kCases[] = {
        {"any cut counts", 0, 3.0f, 1},
        {"a cut from the picked height", 1, float(kTop), 1},
        {"not from another height", 1, 3.0f, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::fill(gWorkpieceGrid.heights, gWorkpieceGrid.heights + gWorkpieceGrid.cellCount,
                  float(kTop));
        // Index 3360 is cell (39, 41), one cell off the centre in each direction. Unequal column
        // and row numbers reveal an index built with the two swapped.
        gWatchPoint.index = 41 * 81 + 39;
        gWatchPoint.matchHeight = c.matchHeight;
        gWatchPoint.height = c.storedHeight;
        // Cleared for each case, or the 1 from an earlier case would hide a missing report, or
        // look like a false one in the last case.
        gWatchPointCut = 0;
        CutStep(Vec3{5.0, 5.0, 9.0}, Vec3{5.0, 5.0, 8.0}, 1);
        EXPECT_EQ(gWatchPointCut, c.cut);
    }
}

// --- The position -------------------------------------------------------------------

TEST_F(CutterRulesTest, ThePositionTakesTheWorkOffsetAndLosesTheLengthShift) {
    FlatTool(1, 2.0f);
    gToolTable.shift[1] = 1.5f;
    UseTool(1);
    // The control point plus this offset gives x 4.5 + 0.5 = 5 and y 5.25 - 0.25 = 5. In z it is 6
    // + 2 = 8, less the tool's shift of 1.5, which leaves the tip at 6.5. CutStep passes the
    // position without the offset, so the cutter has to add it.
    gTotalWorkOffset = Vec3{0.5, -0.25, 2.0};
    CutStep(Vec3{4.5, 5.25, 9.0}, Vec3{4.5, 5.25, 6.0}, 1); // cuts at (5, 5), tip 6.5
    EXPECT_EQ(HeightAt(40, 40), 6.5f);
    EXPECT_EQ(HeightAt(48, 40), 6.5f);        // r 1
    EXPECT_EQ(HeightAt(49, 40), float(kTop)); // r 1.125
    EXPECT_EQ(HeightAt(36, 42), 6.5f);
}

// --- Footprint and marking helpers --------------------------------------------------

TEST(FootprintIndexRangeTest, GivesTheRectangleOfTheFootprint) {
    struct Case {
        const char* name;
        double x, y, radius;
        // The number gives the axis, 1 for X and 2 for Y, and the sign gives the direction of
        // travel; 0 leaves the rectangle untrimmed.
        int trimMode;
        double dx, dy;
        int result;
        int range[4]; // first and last column, first and last row
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Bounds round inward: 5.3 with radius 1 spans 4.3 to 6.3, hence columns 5 to 6. For +X the
    // previous centre is 5.0 - 0.5 = 4.5, so the first column becomes 5 instead of 4. The huge
    // footprint is limited to -1 and 11 before conversion to int; as -1 is no valid index, a
    // caller must still clip the range to the grid.
    const Case kCases[] = {
        {"inside", 5.0, 4.0, 1.0, 0, 0, 0, 1, {4, 6, 3, 5}},
        {"off the pitch", 5.3, 4.7, 1.0, 0, 0, 0, 1, {5, 6, 4, 5}},
        {"+X starts at the previous centre", 5.0, 4.0, 1.0, 1, 0.5, 0, 1, {5, 6, 3, 5}},
        {"-X ends at it", 5.0, 4.0, 1.0, -1, -0.5, 0, 1, {4, 5, 3, 5}},
        {"+Y", 5.0, 4.0, 1.0, 2, 0, 0.5, 1, {4, 6, 4, 5}},
        {"-Y", 5.0, 4.0, 1.0, -2, 0, -0.5, 1, {4, 6, 3, 4}},
        {"partly left and below: unclipped", 0.5, 0.5, 1.0, 0, 0, 0, 1, {0, 1, 0, 1}},
        {"beyond the last column", 12.5, 4.0, 1.0, 0, 0, 0, 0, {}},
        {"before the first column", -1.5, 4.0, 1.0, 0, 0, 0, 0, {}},
        {"beyond the last row", 5.0, 12.5, 1.0, 0, 0, 0, 0, {}},
        {"before the first row", 5.0, -1.5, 1.0, 0, 0, 0, 0, {}},
        {"not a number", nan, 4.0, 1.0, 0, 0, 0, 0, {}},
        {"far beyond int", 1e30, 4.0, 2e30, 0, 0, 0, 1, {-1, 11, -1, 11}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const double position[3] = {c.x, c.y, 0.0};
        int range[4] = {-7, -7, -7, -7};
        const int result = FootprintIndexRange(position, c.radius, 1.0, 11, 11, c.trimMode, c.dx,
                                               c.dy, &range[0], &range[1], &range[2], &range[3]);
        EXPECT_EQ(result, c.result);
        // The range is compared only when a footprint was found. With a result of 0 its contents
        // are left unspecified, so callers have to test the result first.
        if (result != 1 || c.result != 1) continue;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(range[k], c.range[k]) << k;
    }
}

TEST_F(CutterRulesTest, AMarkCoversTheCellAndItsNeighboursInsideTheGrid) {
    struct Case {
        const char* name;
        int i, j, marked;
    };
    const Case kCases[] = {
        {"first corner", 0, 0, 4},  {"last corner", 80, 80, 4}, {"first row", 40, 0, 6},
        {"last column", 80, 40, 6}, {"inside", 40, 40, 9},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Another bit is set in each cell so that the check below can show that marking adds its
        // own bit and disturbs no other. The fill also wipes the marks of the previous case.
        std::fill(gWorkpieceGrid.attributes, gWorkpieceGrid.attributes + gWorkpieceGrid.cellCount,
                  0x40);
        MarkPointAndNeighbours(c.j * 81 + c.i, c.i, c.j);
        int marked = 0;
        for (int k = 0; k < gWorkpieceGrid.cellCount; ++k) {
            const uint8_t a = gWorkpieceGrid.attributes[k];
            ASSERT_EQ(a & 0xFE, 0x40);
            // The mark is bit 0, so adding the masked values counts cells: 2 by 2 at a corner, 2
            // by 3 along an edge and 3 by 3 inside.
            marked += a & kAttrPaintMark;
        }
        EXPECT_EQ(marked, c.marked);
        EXPECT_EQ(AttributeAt(c.i, c.j) & kAttrPaintMark, 1);
    }
}

TEST_F(CutterRulesTest, RadiusOffsetGapsArePaintedWhenTheControllerAsks) {
    struct Case {
        const char* name;
        int penki, alarm;
        bool painted;
    };
    const Case kCases[] = {
        {"PENKI and a gap", 1, 1, true},
        {"a gap without PENKI", 0, 1, false},
        {"PENKI without a gap", 1, 0, false},
    };
    FlatTool(1, 2.0f);
    UseTool(1);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::fill(gWorkpieceGrid.heights, gWorkpieceGrid.heights + gWorkpieceGrid.cellCount,
                  float(kTop));
        std::fill(gWorkpieceGrid.attributes, gWorkpieceGrid.attributes + gWorkpieceGrid.cellCount,
                  0);
        // Set back to 0 because painting raises it to 2, and the later cases must show that they
        // leave it alone.
        gWorkpieceGrid.markLevel = 0;
        gControllerSettings.radiusCheckMark = c.penki;
        gMove.radiusOffsetAlarm = c.alarm;
        CutStep(Vec3{5.0, 5.0, 9.0}, Vec3{5.0, 5.0, 8.0}, 1);
        for (int j = 0; j < 81; ++j)
            for (int i = 0; i < 81; ++i) {
                // A cell is painted when it or a neighbour was cut.
                bool nearCut = false;
                for (int b = std::max(0, j - 1); b <= std::min(80, j + 1); ++b)
                    for (int a = std::max(0, i - 1); a <= std::min(80, i + 1); ++a)
                        nearCut = nearCut || HeightAt(a, b) == 8.0f;
                // Cut cells are recognised by their height of 8, so the footprint is not worked
                // out a second time here. On row 40 the cut ends at column 48, at r 1, and column
                // 49 is painted though it keeps its full height.
                ASSERT_EQ((AttributeAt(i, j) & kAttrPaintMark) != 0, c.painted && nearCut)
                    << i << ", " << j;
            }
        EXPECT_EQ(gWorkpieceGrid.markLevel, c.painted ? 2 : 0);
    }
}

} // namespace
