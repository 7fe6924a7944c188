// The shade ramps, the objects made from the colour table, their remaking per
// changed colour and per colour mode, and the cursors.
#include <gtest/gtest.h>

#include <cstdint>

#include "display/colour_resources.h"
#include "engine/active_tool.h"
#include "platform/canvas.h"
#include "platform/ui.h"
#include "plugins/plugin_host.h"
#include "settings/ini_settings.h"
#include "workpiece/display_services.h"
#include "workpiece/shell_services.h"

namespace {

// Each test follows one path: it sets global colour, tool or plugin state, has CreateGdiResources
// build the brushes, pens and cursors from it, then reads the results from gShadeBrushTable and
// gGdiResources. Later changes go through the working set or SwitchColourMode, which remake the
// objects that depend on them. All of this state is process-wide, so the fixture resets it before
// and after each test; otherwise a colour or mode left by one test would change the values the
// next one expects.
class ColourResourcesTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }
    static void ResetAll() {
        ResetColourTable();
        ResetActiveTool();
        ResetPluginHost();
        ResetShellServices();
        ResetSettings();
    }
    // The index is a ramp's first entry plus an offset from 0 to 49; offset 25 holds the ramp's
    // own colour, which is why so many checks add 25.
    static uint32_t Brush(int index) { return gShadeBrushTable.brushes[index].colour; }
    // Sets a colour through the working set, as the colour dialog does.
    static void ChangeColour(int tableIndex, uint32_t colour) {
        // The copy comes first so that the other entries match the current table and only the
        // chosen colour differs when the changes are applied. An index that is not in
        // kWorkingSetColourIndex changes nothing.
        CopyColoursToWorkingSet();
        for (int i = 0; i < kColourWorkingSetSize; ++i)
            if (kWorkingSetColourIndex[i] == tableIndex) gColourWorkingSet.colours[i] = colour;
        ApplyColourChanges();
    }
};

TEST_F(ColourResourcesTest, RampRunsFromShadowThroughTheColourToWhite) {
    // The shadow half fits a factor of 0.4 + 0.6 * i / 25 with the fraction cut off. Brush 0 gives
    // 127 * 0.4 = 50 and 255 * 0.4 = 102; brush 24 has the factor 0.976 and gives 123 and 248.
    CreateShadeBrushes(0, MakeColour(127, 127, 255));
    EXPECT_EQ(Brush(0), MakeColour(50, 50, 102));
    EXPECT_EQ(Brush(24), MakeColour(123, 123, 248));
    EXPECT_EQ(Brush(25), MakeColour(127, 127, 255));
    EXPECT_EQ(Brush(49), MakeColour(255, 255, 255));
    EXPECT_EQ(gShadeBrushTable.brushes[25].pixel, ColourToPixel(MakeColour(127, 127, 255)));

    // Black: 25 black brushes, then a linear ramp up to white.
    CreateShadeBrushes(100, 0);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(Brush(100 + i), 0u) << i;
    for (int i = 26; i < 50; ++i) {
        // The fraction is cut off, not rounded: i = 26 gives 10.625, so 10, and i = 31 gives
        // 63.75, so 63.
        const int v = int(255.0 * ((i - 25) * (1.0 / 24.0)));
        EXPECT_EQ(Brush(100 + i), MakeColour(v, v, v)) << i;
        // The three channels of a grey are equal, so the low byte alone shows that each brush is
        // brighter than the one before.
        EXPECT_GT(Brush(100 + i) & 0xFF, Brush(99 + i) & 0xFF) << i;
    }
    // The rest of the table is untouched; a range past the table is refused.
    EXPECT_EQ(gShadeBrushTable.brushes[50].colour, CanvasBrush{}.colour);
    CreateShadeBrushes(kShadeBrushCount - 10, 0x123456);
    EXPECT_NE(Brush(kShadeBrushCount - 1), 0x123456u);
}

TEST_F(ColourResourcesTest, RampsFollowTheColourMode) {
    const uint32_t* c = gColourTable.colours;
    // The ramps at 100, 150 and 200 take their colours from pens 1 to 3 in mode 0, and from the
    // up-cut, down-cut and vertical-cut colours in mode 1.
    struct {
        int mode;
        int ramp2, ramp3, ramp4;
    } const cases[] = {
        {0, 1, 2, 3},
        {1, kColourUpCut, kColourDownCut, kColourVerticalCut},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.mode);
        gColourMode = k.mode;
        ASSERT_EQ(CreateGdiResources(0), 1);
        EXPECT_EQ(Brush(kRampWork + 25), c[kColourWork]);
        EXPECT_EQ(Brush(kRampWork2 + 25), c[kColourWork2]);
        EXPECT_EQ(Brush(100 + 25), c[k.ramp2]);
        EXPECT_EQ(Brush(150 + 25), c[k.ramp3]);
        EXPECT_EQ(Brush(200 + 25), c[k.ramp4]);
        // Pens 4 to 7 have ramps of their own that do not depend on the mode, so the same check
        // holds in both cases.
        for (int pen = 4; pen <= 7; ++pen)
            EXPECT_EQ(Brush(RampOfColourIndex(pen) + 25), c[pen]) << pen;
        EXPECT_EQ(Brush(kRampPaint + 25), c[kColourPaint]);
        // The alarm ramp is compared with a fixed red, not with an entry of the colour table.
        EXPECT_EQ(Brush(kRampAlarm + 25), MakeColour(255, 0, 0));
        EXPECT_EQ(gGdiResources.backgroundBrush.colour, c[kColourBackground]);
        EXPECT_EQ(gGdiResources.workPen.colour, c[kColourWork]);
        EXPECT_EQ(gGdiResources.nullPen.style, kPenNull);
        EXPECT_EQ(gGdiResources.redDotWidePen.width, 2);
        EXPECT_EQ(gGdiResources.cutPathPens[2].style, kPenDashDot);
    }
}

TEST_F(ColourResourcesTest, ToolTopPenFollowsItsMode) {
    // In mode 0 the tool top takes the colour of the active tool's pen, here 3, and
    // CreateGdiResources also writes it to the kColourEffectiveToolTop entry. In mode 1 it takes
    // its own entry, and a change to that entry reaches the pen without another full creation.
    gActiveTool.penIndex = 3;
    gToolTopColourMode = 0;
    CreateGdiResources(0);
    EXPECT_EQ(gGdiResources.toolTopPen.colour, gColourTable.colours[3]);
    EXPECT_EQ(gColourTable.colours[kColourEffectiveToolTop], gColourTable.colours[3]);
    gToolTopColourMode = 1;
    CreateGdiResources(0);
    EXPECT_EQ(gGdiResources.toolTopPen.colour, gColourTable.colours[kColourToolTop]);
    ChangeColour(kColourToolTop, 0x010203);
    EXPECT_EQ(gGdiResources.toolTopPen.colour, 0x010203u);
}

TEST_F(ColourResourcesTest, PluginPathPensForEachKeptSlotColour) {
    // With a reader count of 1 only slot 0 gets pens; slot 1 keeps a count of 0 although it lists
    // three colours.
    gPluginTables.readerCount = 1;
    gPluginTables.reader[0].pathColours.count = 2;
    gPluginTables.reader[0].pathColours.colours[1] = 0x00AA00;
    gPluginTables.reader[1].pathColours.count = 3; // slot not kept
    CreateGdiResources(0);
    EXPECT_EQ(gGdiResources.pluginPathPenCount[0], 2);
    EXPECT_EQ(gGdiResources.pluginPathPenCount[1], 0);
    EXPECT_EQ(gGdiResources.pluginPathPens[0][1][1].colour, 0x00AA00u);
    EXPECT_EQ(gGdiResources.pluginPathPens[0][1][1].style, kPenDot);
}

TEST_F(ColourResourcesTest, ChangedColourRemakesOnlyWhatIsMadeFromIt) {
    const uint32_t kNew = MakeColour(10, 20, 30);
    // The mode decides whether a pen colour feeds a ramp. Pen 2 feeds the ramp at 150 in mode 0,
    // but in mode 1 that ramp comes from the down-cut colour, so changing pen 2 must leave every
    // brush alone.
    struct {
        const char* name;
        int mode, index;
        int changedRamp; // -1: no ramp changes
    } const cases[] = {
        {"pen 5 in direction mode", 1, 5, 300},
        {"pen 2 in direction mode", 1, 2, -1},
        {"pen 2 in pen mode", 0, 2, 150},
        {"up-cut in pen mode", 0, kColourUpCut, -1},
        {"up-cut in direction mode", 1, kColourUpCut, 100},
        {"vertical cut in direction mode", 1, kColourVerticalCut, 200},
        {"paint", 0, kColourPaint, kRampPaint},
        {"second work colour", 0, kColourWork2, kRampWork2},
        {"work colour", 1, kColourWork, kRampWork},
        {"background", 0, kColourBackground, -1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Restores the colours changed by the previous case, so that each case starts from the
        // default table.
        ResetColourTable();
        gColourMode = k.mode;
        CreateGdiResources(0);
        const ShadeBrushTable before = gShadeBrushTable;
        ChangeColour(k.index, kNew);
        EXPECT_EQ(gColourTable.colours[k.index], kNew);
        for (int i = 0; i < kShadeBrushCount; ++i) {
            // The test for -1 is needed: without it the range would run from -1 to 48, and brushes
            // 0 to 48 would go unchecked in the cases where no ramp may change.
            const bool inRamp = k.changedRamp >= 0 && i >= k.changedRamp && i < k.changedRamp + 50;
            if (!inRamp) {
                EXPECT_EQ(Brush(i), before.brushes[i].colour) << i;
            }
        }
        if (k.changedRamp >= 0) {
            EXPECT_EQ(Brush(k.changedRamp + 25), kNew);
        }
    }
    // This relies on the background being the last case; a case added after it would reset the
    // table and recreate the brush in the default colour.
    EXPECT_EQ(gGdiResources.backgroundBrush.colour, kNew);
}

TEST_F(ColourResourcesTest, SameColourAgainLeavesEverything) {
    CreateGdiResources(0);
    gShadeBrushTable.brushes[0].colour = 0xABCDEF; // a mark a remake would wipe
    gGdiResources.workPen.width = 2;
    // Passes the colour the table already holds, so applying finds no difference and both
    // hand-made marks survive.
    ChangeColour(kColourWork, gColourTable.colours[kColourWork]);
    EXPECT_EQ(Brush(0), 0xABCDEFu);
    EXPECT_EQ(gGdiResources.workPen.width, 2);
}

TEST_F(ColourResourcesTest, ModeSwitchRebuildsTheThreeModeRamps) {
    CreateGdiResources(0);
    ChangeColour(2, MakeColour(1, 2, 3)); // pen 2 in pen mode: ramp 3
    // Written straight into the table, so no ramp is remade here; the new colour reaches the ramp
    // at 150 only when the mode switch rebuilds it. Switching back must then find pen 2's changed
    // colour in the table.
    gColourTable.colours[kColourDownCut] = MakeColour(9, 9, 9);
    ASSERT_EQ(SwitchColourMode(1), 1);
    EXPECT_EQ(gColourMode, 1);
    EXPECT_EQ(Brush(150 + 25), MakeColour(9, 9, 9));
    ASSERT_EQ(SwitchColourMode(0), 1);
    EXPECT_EQ(Brush(150 + 25), MakeColour(1, 2, 3));
}

TEST_F(ColourResourcesTest, DeleteLeavesNullBrushesAndKeepsCursors) {
    CreateGdiResources(0);
    ASSERT_EQ(DeleteGdiResources(), 1);
    EXPECT_EQ(gShadeBrushTable.brushes[123].null, 1);
    EXPECT_EQ(gGdiResources.backgroundBrush.null, 1);
    EXPECT_EQ(gGdiResources.created, 0);
    EXPECT_EQ(gGdiResources.cursors[kCursorRotate].resourceId, 247);
}

TEST_F(ColourResourcesTest, CursorsCarryTheirPicturesAndHotSpots) {
    CreateGdiResources(0);
    struct {
        int id, resource, hotX, hotY;
    } const cases[] = {
        {kCursorMoving, 238, 1, 1},          {kCursorHourglass, 239, 16, 16},
        {kCursorPointingHand, 240, 3, 13},   {kCursorGrinder, 241, 15, 30},
        {kCursorGrinderSparks, 242, 15, 30}, {kCursorMoveCross, 243, 15, 15},
        {kCursorSpatula, 244, 15, 0},        {kCursorMoveArrows, 245, 15, 15},
        {kCursorPaper, 246, 16, 6},          {kCursorRotate, 247, 15, 15},
        {kCursorBallShank, 248, 15, 31},     {kCursorTorch, 249, 1, 30},
        {kCursorZoomBox, 250, 0, 0},         {kCursorZoomNorthWest, 251, 0, 0},
        {kCursorZoomSouthEast, 252, 31, 31}, {kCursorZoomNorthEast, 253, 31, 0},
        {kCursorZoomSouthWest, 254, 0, 31},  {kCursorBrush, 255, 15, 31},
        {kCursorLamp, 257, 15, 15},          {kCursorLighting, 258, 1, 1},
        {kCursorHandRight, 265, 16, 16},     {kCursorHandUp, 266, 16, 6},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.resource);
        const CursorShape& shape = gGdiResources.cursors[k.id];
        EXPECT_EQ(shape.resourceId, k.resource);
        EXPECT_EQ(shape.hotX, k.hotX);
        EXPECT_EQ(shape.hotY, k.hotY);
        int black = 0;
        for (int y = 0; y < kCursorSide; ++y) {
            // Each row is a set of bits, so the bit count adds up the black pixels; the total
            // checked below shows that the picture is not blank.
            black += __builtin_popcount(shape.image[y]);
            EXPECT_EQ(shape.image[y] & ~shape.mask[y], 0u) << y; // black is opaque
        }
        EXPECT_GT(black, 10);
    }
    // The plain arrow has no picture resource of its own, so its id stays 0.
    EXPECT_EQ(gGdiResources.cursors[kCursorArrow].resourceId, 0);
}

TEST_F(ColourResourcesTest, ModeCursorAndCustomColours) {
    CreateGdiResources(0);
    SetCursorHandle(kCursorZoomBox);
    SetModeCursor();
    EXPECT_EQ(gCurrentCursor, kCursorArrow);
    EXPECT_EQ(GetCursorShapeRecord(), kCursorShapeArrow); // the window shows it
    // The flag stays set for both hand tool modes that follow: 11 selects the moving cursor, which
    // the window shows as the size-all shape, and 3 selects the lighting cursor.
    gDragCursorShown = 1;
    gRunState.handToolMode = 11;
    SetModeCursor();
    EXPECT_EQ(gCurrentCursor, kCursorMoving);
    EXPECT_EQ(GetCursorShapeRecord(), kCursorShapeSizeAll);
    gRunState.handToolMode = 3;
    SetModeCursor();
    EXPECT_EQ(gCurrentCursor, kCursorLighting);

    ResetCustomColours();
    for (uint32_t colour : gCustomColours)
        EXPECT_EQ(colour, 0xFFFFFFu);
}

} // namespace
