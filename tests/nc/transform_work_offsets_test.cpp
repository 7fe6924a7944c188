// Work coordinates, local shifts, machine coordinates, G92 and the G10 data
// setting: programs in, the moves in workpiece coordinates out.
#include <gtest/gtest.h>

#include "nc/coordinate_transforms.h"
#include "settings/controller_settings.h"
#include "tests/nc/move_test_support.h"

namespace {

using move_test::MoveTest;
using move_test::ProgramCase;

// Replaces all three axes of the entry, so an axis given as 0 clears an earlier value.
void SetEntry(int entry, double x, double y, double z) {
    gControllerSettings.workOffsetTable.entries[size_t(entry)] = Vec3{x, y, z};
}

// EXOFS (1, 0, 0), WK1 (10, 0, 0), WK2 (20, 0, 0), G59 (0, 50, 0), WK7
// (70, 0, 0), WK8 (100, 0, 0).
void FanucTable() {
    // Entry 0 is added to the selected entry in the Fanuc cases: G54 X5 lands at 1 + 10 + 5 = 16.
    SetEntry(0, 1, 0, 0);
    SetEntry(1, 10, 0, 0);
    SetEntry(2, 20, 0, 0);
    SetEntry(6, 0, 50, 0);
    SetEntry(7, 70, 0, 0);
    SetEntry(8, 100, 0, 0);
}

// The same table under the OSP dialect.
void OspTable() {
    // The dialect changes how the same numbers combine: X5 lands at 6 here, not at 16.
    FanucTable();
    gControllerSettings.dialect = kDialectOsp;
    gControllerSettings.ospProduct = 1;
}

void G92MoveMode() {
    gControllerSettings.g92Mode = 1;
}

void LengthOffset50() {
    gControllerSettings.offsetMemory.hGeometry[1] = 50.0f;
}

void LengthOffset50AndG55() {
    LengthOffset50();
    // A Z offset for G55, so that the case changes the tool axis's work offset between G43 and
    // G92.
    SetEntry(2, 0, 0, 3);
}

class WorkOffsetTest : public MoveTest {};

// Selecting a system makes no move but changes the program position. At machine X 16, G55 has its
// origin at 1 + 20 = 21, so the tool stands at X -5: absolute X5 goes to 26, incremental X1 to 17.
// G53 leaves the active system in force, so the next X5 returns to 16.
TEST_F(WorkOffsetTest, WorkCoordinatesKeepTheToolWhereItStands) {
    RunCases({
        {"the run starts in G54 with EXOFS", FanucTable, "G0 X5.", {"0:16,0,0"}},
        {"G55 re-expresses the current point",
         FanucTable,
         "G0 X5.|G55|G0 X5.",
         {"0:16,0,0", "0:26,0,0"}},
        {"incremental words go on from the re-expressed point",
         FanucTable,
         "G0 X5.|G55|G91 G0 X1.",
         {"0:16,0,0", "0:17,0,0"}},
        {"G59 is entry 6", FanucTable, "G59|G0 X0 Y0", {"0:1,50,0"}},
        {"G54.1 P2 is entry 8", FanucTable, "G54.1 P2|G0 X0", {"0:101,0,0"}},
        {"G54 P2 is entry 8 too", FanucTable, "G54 P2|G0 X0", {"0:101,0,0"}},
        {"G54.1 without P is entry 7", FanucTable, "G54.1|G0 X0", {"0:71,0,0"}},
        {"G53 words are machine coordinates",
         FanucTable,
         "G0 X5.|G53 X50.|G0 X5.",
         {"0:16,0,0", "0:50,0,0", "0:16,0,0"}},
    });
}

// Without a selected entry X5 lands at 1 + 5 = 6. G15 H2 replaces that origin by entry 2, giving
// 20 + 5 = 25. G16 H2 instead adds the external offset and the entry to the move: 6 + 1 + 20 = 27.
TEST_F(WorkOffsetTest, OtherDialectsStartAtTheExternalOffset) {
    RunCases({
        {"OSP starts at EXOFS", OspTable, "G0 X5.", {"0:6,0,0"}},
        {"G15 H2 switches to entry 2 without EXOFS",
         OspTable,
         "G0 X5.|G15 H2|G0 X5.",
         {"0:6,0,0", "0:25,0,0"}},
        {"G16 H2 moves the named axes by the offset and the entry",
         OspTable,
         "G16 H2 X5.",
         {"0:27,0,0"}},
        {"G53 is a machine coordinate in OSP as well", OspTable, "G53 X50.", {"0:50,0,0"}},
    });
}

// G52 X10 moves the G54 origin from 11 to 21, so X5 lands at 26. Under G91 the shifts 10 and 5 add
// up to 15. A shift made in G54 must not reach G55, where X0 stays at 21, and must still be there
// on return: 11 + 5 = 16.
TEST_F(WorkOffsetTest, LocalShiftsMoveTheSystemNotTheTool) {
    RunCases({
        {"G52 shifts the active system",
         FanucTable,
         "G0 X5.|G52 X10.|G0 X5.",
         {"0:16,0,0", "0:26,0,0"}},
        {"G52 under G91 adds to the shift",
         FanucTable,
         "G52 X10.|G91 G52 X5.|G90 G0 X0",
         {"0:26,0,0"}},
        {"incremental words after G52",
         FanucTable,
         "G0 X5.|G52 X10.|G91 G0 X1.",
         {"0:16,0,0", "0:17,0,0"}},
        {"the shift belongs to its work entry",
         FanucTable,
         "G52 X5.|G55|G0 X0|G54|G0 X0",
         {"0:21,0,0", "0:16,0,0"}},
        {"G52 X0 cancels", FanucTable, "G52 X10.|G0 X0|G52 X0|G0 X0", {"0:21,0,0", "0:11,0,0"}},
    });
}

// In the normal mode G92 X0 at X 30 makes 30 the origin, so X10 goes to 40; another at 40 sends X5
// to 45. In the other mode the first G92 sets the position to its words, so X10 goes to 10, and
// later ones shift. A length offset must be counted once: Z10 stands at 60, and after G92 Z0, Z5
// gives 65.
TEST_F(WorkOffsetTest, G92GivesTheToolPositionTheProgrammedCoordinates) {
    RunCases({
        {"NORMAL shifts the offset", nullptr, "G0 X30.|G92 X0|G0 X10.", {"0:30,0,0", "0:40,0,0"}},
        {"the shift accumulates",
         nullptr,
         "G0 X30.|G92 X0|G0 X10.|G92 X0|G0 X5.",
         {"0:30,0,0", "0:40,0,0", "0:45,0,0"}},
        {"axes the block does not name keep their coordinates",
         nullptr,
         "G0 X30. Y7.|G92 X0|G0 Y1.",
         {"0:30,7,0", "0:30,1,0"}},
        {"a G92 block never moves the tool", nullptr, "G0 X30.|G92 X100.", {"0:30,0,0"}},
        {"MOVE: the first G92 takes the tool to its point",
         G92MoveMode,
         "G0 X30.|G92 X0|G0 X10.",
         {"0:30,0,0", "0:10,0,0"},
         false},
        {"MOVE: a second G92 shifts",
         G92MoveMode,
         "G92 X0|G0 X30.|G92 X0|G0 X10.",
         {"0:30,0,0", "0:40,0,0"}},
        {"the length offset stays part of the tool position",
         LengthOffset50,
         "G43 H1 G0 Z10.|G92 Z0|G0 Z5.",
         {"0:0,0,60", "0:0,0,65"}},
        {"after a work-coordinate change under a length offset",
         LengthOffset50AndG55,
         "G43 H1 G0 Z10.|G55|G92 Z0|G0 Z5.",
         {"0:0,0,60", "0:0,0,65"}},
        {"an unnamed tool axis keeps its length offset",
         LengthOffset50,
         "G43 H1 G0 X1. Z10.|G92 X0|G0 X2.",
         {"0:1,0,60", "0:3,0,60"}},
    });
}

// The block counts as the first G92 even though a move came before it, and its words become the
// start point.
TEST_F(MoveTest, TheFirstG92SetsTheStartPoint) {
    gControllerSettings.g92Mode = 1;
    ASSERT_EQ(Run("G0 X30.|G92 X5. Y6.|G0 X0"), 1);
    EXPECT_EQ(gNcModalState.firstG92Seen, 1);
    EXPECT_DOUBLE_EQ(gNcModalState.startPoint.x, 5.0);
    EXPECT_DOUBLE_EQ(gNcModalState.startPoint.y, 6.0);
}

// Changing the active entry acts on the next move without a new selection: 1 + 20 + 5 = 26. In the
// last case G52 X1 puts the origin at 12 and G92 at X 42 moves it there; raising entry 1 from 10
// to 20 adds 10, so X5 lands at 42 + 10 + 5 = 57.
TEST_F(WorkOffsetTest, G10L2SetsTheWorkOffsetTheProgramGives) {
    RunCases({
        {"the active entry: the next move lands in the new system",
         FanucTable,
         "G0 X5.|G10 L2 P1 X20.|G0 X5.",
         {"0:16,0,0", "0:26,0,0"}},
        {"another entry waits for its selection",
         FanucTable,
         "G10 L2 P2 X30.|G0 X5.|G55|G0 X5.",
         {"0:16,0,0", "0:36,0,0"}},
        {"EXOFS changes every system", FanucTable, "G10 L2 P0 X3.|G0 X0", {"0:13,0,0"}},
        {"L20 P1 is entry 7", FanucTable, "G10 L20 P1 X7.|G54.1 P1|G0 X0", {"0:8,0,0"}},
        {"under G91 the value adds to the entry",
         FanucTable,
         "G91 G10 L2 P1 X5.|G90 G0 X0",
         {"0:16,0,0"}},
        {"with a G52 and a G92 in force",
         FanucTable,
         "G52 X1.|G0 X30.|G92 X0|G10 L2 P1 X20.|G0 X5.",
         {"0:42,0,0", "0:57,0,0"}},
    });
    // Checks that the last case's G10 value is written to the settings table itself. A case added
    // after it may change this number.
    EXPECT_DOUBLE_EQ(gControllerSettings.workOffsetTable.entries[1].x, 20.0);
}

// Type 1 ignores L and writes both geometry values. Type 2 lets L10 or L11 choose geometry or
// wear, for H and D together. Type 3 keeps four separate values, where L1 acts as L11.
TEST_F(MoveTest, G10RWritesTheOffsetMemoryByItsType) {
    struct Case {
        int type;
        const char* block;
        float hGeometry, hWear, dGeometry, dWear;
    };
    const Case cases[] = {
        {1, "G10 P3 R2.5", 2.5f, 0, 2.5f, 0},     {1, "G10 L11 P3 R2.5", 2.5f, 0, 2.5f, 0},
        {2, "G10 L10 P3 R2.5", 2.5f, 0, 2.5f, 0}, {2, "G10 L11 P3 R2.5", 0, 2.5f, 0, 2.5f},
        {3, "G10 L10 P3 R2.5", 2.5f, 0, 0, 0},    {3, "G10 L11 P3 R2.5", 0, 2.5f, 0, 0},
        {3, "G10 L1 P3 R2.5", 0, 2.5f, 0, 0},     {3, "G10 L12 P3 R2.5", 0, 0, 2.5f, 0},
        {3, "G10 L13 P3 R2.5", 0, 0, 0, 2.5f},    {3, "G91 G10 L10 P3 R2.5", 3.5f, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Each case needs empty offset memory, or a 2.5 left by an earlier case would show in a
        // column expected to be 0.
        ResetRunRecords();
        gIniSettings.movePitch = 1.0;
        gControllerSettings.offsetMemoryType = c.type;
        // The incremental case needs a value to add to: 1.0 + 2.5 = 3.5.
        if (std::string(c.block).find("G91") != std::string::npos)
            gControllerSettings.offsetMemory.hGeometry[3] = 1.0f;
        ASSERT_EQ(Run(c.block), 1);
        const OffsetMemory& m = gControllerSettings.offsetMemory;
        SCOPED_TRACE(std::to_string(c.type) + " " + c.block);
        EXPECT_FLOAT_EQ(m.hGeometry[3], c.hGeometry);
        EXPECT_FLOAT_EQ(m.hWear[3], c.hWear);
        EXPECT_FLOAT_EQ(m.dGeometry[3], c.dGeometry);
        EXPECT_FLOAT_EQ(m.dWear[3], c.dWear);
    }
}

} // namespace
