// The interpreter's records: start values after a reset, the NC buffers, the
// memory subprogram index and the plane selection.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "nc/nc_records.h"
#include "settings/controller_settings.h"
#include "workpiece/nc_services.h"

namespace {

// Checks the interpreter's global records directly, without reading an NC program. The fixture
// resets the records and the controller settings before and after a test, because both are shared
// by the whole process. The reset tests put leftovers into the records and look for the start
// values afterwards, the buffer tests separate what FreeNcBuffers clears from what it keeps, and
// the plane tests feed SelectPlane through the plane table and read the result from gCurrentMove.
class NcRecordsTest : public testing::Test {
  protected:
    void SetUp() override {
        ResetNcRecords();
        ResetControllerSettings();
    }
    void TearDown() override {
        ResetNcRecords();
        ResetControllerSettings();
    }
};

// Values that a run leaves behind, put on every record the reset covers.
void DirtyEveryRecord() {
    // Each value here differs from the start value, otherwise the check after the reset would pass
    // without the reset doing its work. A field added to the check needs a leftover here too.
    gNcErrorCode = kNcErrorOverOffset;
    gTotalWorkOffset = Vec3{1, 2, 3};
    gNcReaderState.mainLine = 40;
    // The leftovers sit in level 3, not in the first one, so a reset that clears just the
    // outermost level is noticed.
    gNcReaderState.level = 3;
    gNcReaderState.levels[3].name = "O1234";
    gNcReaderState.levels[3].lineCounter = 9;
    gNcReaderState.lineText[0] = 'G';
    gNcReaderState.memoryCopy.assign(8, 'x');
    gNcReaderState.programFolder = "/tmp/";
    gPreReadBuffer.count = 5;
    gPreReadBuffer.lines[4][0] = 'X';
    gNcModalState.mWord = 30;
    gNcModalState.repeatCount = 7;
    gNcModalState.cycleCode = 81;
    gNcModalState.arcSpec = 2;
    // Zero is the leftover in this case, since the start value is 1.
    gNcModalState.startCodeState = 0;
    gNcModalState.endState = 2;
    // An entry deep in the table, like step 998 of the cycle list below, shows that the reset
    // reaches beyond the first entries.
    gNcModalState.localShiftTable[200].z = 4.0;
    gNcModalState.rotationCos[1] = 0.5;
    gNcModalState.axisScale[2] = 3.0;
    gCurrentMove.motion = kMoveArcCw;
    // A reversed plane, to see the sign go as well as the number.
    gCurrentMove.planeCode = -19;
    gCurrentMove.toolAxis = 0;
    gCurrentMove.transformedEnd[1] = 5.0;
    gRapidSplitList.count = 3;
    gCycleStepList.count = 999;
    gCycleStepList.steps[998].end[2] = 1.0;
    gToolAxisQueue.next = 2;
    gReferenceReturn.kind = kReferenceGo;
    gReferenceReturn.phase = 1;
    gLocalShift.set = 1;
    gArcSwapPending = 1;
    gLineConsumed = 1;
}

TEST_F(NcRecordsTest, ResetRestoresEveryStartValue) {
    DirtyEveryRecord();
    ResetNcRecords();
    EXPECT_EQ(gNcErrorCode, kNcErrorNone);
    EXPECT_EQ(gTotalWorkOffset.x, 0.0);
    EXPECT_EQ(gTotalWorkOffset.z, 0.0);
    EXPECT_EQ(gNcReaderState.mainLine, 0);
    EXPECT_EQ(gNcReaderState.level, 0);
    EXPECT_TRUE(gNcReaderState.levels[3].name.empty());
    EXPECT_EQ(gNcReaderState.levels[3].lineCounter, 0);
    EXPECT_EQ(gNcReaderState.lineText[0], '\0');
    EXPECT_TRUE(gNcReaderState.memoryCopy.empty());
    EXPECT_TRUE(gNcReaderState.programFolder.empty());
    EXPECT_EQ(gPreReadBuffer.count, 0);
    EXPECT_EQ(gPreReadBuffer.lines[4][0], '\0');
    // Start values that are not zero.
    EXPECT_EQ(gNcModalState.mWord, -1);
    EXPECT_EQ(gNcModalState.repeatCount, 1);
    EXPECT_EQ(gNcModalState.cycleCode, kNoCycle);
    // Not touched by DirtyEveryRecord, like workIndex, scaleFactor and the two plane axes: these
    // lines confirm the start value itself, not its return after a change.
    EXPECT_EQ(gNcModalState.heidenhainCycleCode, kNoCycle);
    EXPECT_EQ(gNcModalState.arcSpec, 1);
    EXPECT_EQ(gNcModalState.startCodeState, 1);
    EXPECT_EQ(gNcModalState.endState, 0);
    EXPECT_EQ(gNcModalState.workIndex, 1);
    EXPECT_EQ(gNcModalState.localShiftTable[200].z, 0.0);
    EXPECT_EQ(gNcModalState.rotationCos[1], 1.0);
    EXPECT_EQ(gNcModalState.axisScale[2], 1.0);
    EXPECT_EQ(gNcModalState.scaleFactor, 1.0);
    EXPECT_EQ(gCurrentMove.motion, kMoveRapid);
    // Plane 17 and the axes 0, 1 and 2 belong together, as SelectPlane would set them; changing
    // one start value without the others would leave a move with mismatched axes.
    EXPECT_EQ(gCurrentMove.planeCode, 17);
    EXPECT_EQ(gCurrentMove.planeAxis1, 0);
    EXPECT_EQ(gCurrentMove.planeAxis2, 1);
    EXPECT_EQ(gCurrentMove.toolAxis, 2);
    EXPECT_EQ(gCurrentMove.transformedEnd[1], 0.0);
    EXPECT_EQ(gRapidSplitList.count, 0);
    EXPECT_EQ(gCycleStepList.count, 0);
    EXPECT_EQ(gCycleStepList.steps[998].end[2], 0.0);
    EXPECT_EQ(gToolAxisQueue.next, 0);
    EXPECT_EQ(gReferenceReturn.kind, kReferenceNone);
    EXPECT_EQ(gReferenceReturn.phase, 0);
    EXPECT_EQ(gLocalShift.set, 0);
    EXPECT_EQ(gArcSwapPending, 0);
    EXPECT_EQ(gLineConsumed, 0);
}

TEST_F(NcRecordsTest, ResetClosesOpenFiles) {
    gNcReaderState.ncFile = std::tmpfile();
    // level stays 0 while files are open at levels 1 and 4, so the reset has to go through the
    // levels themselves and cannot rely on the current level.
    gNcReaderState.levels[1].file = std::tmpfile();
    gNcReaderState.levels[4].file = std::tmpfile();
    ASSERT_NE(gNcReaderState.ncFile, nullptr);
    // The records own the handles and the reset closes them. The test must not close them again.
    ResetNcRecords();
    EXPECT_EQ(gNcReaderState.ncFile, nullptr);
    EXPECT_EQ(gNcReaderState.levels[1].file, nullptr);
    EXPECT_EQ(gNcReaderState.levels[4].file, nullptr);
}

TEST_F(NcRecordsTest, FreeNcBuffersClearsLevelsButLeavesTheMainFile) {
    FILE* mainFile = std::tmpfile();
    ASSERT_NE(mainFile, nullptr);
    gNcReaderState.ncFile = mainFile;
    gNcReaderState.mainLine = 12;
    gNcReaderState.memoryCopy.assign(100, 'x');
    // Fills the index vectors first, so that finding them empty later means something.
    AllocNcSubprogramIndex();
    gNcReaderState.subprogramCount = 4;
    gNcReaderState.subprogramPath = "/tmp/O0002";
    gNcReaderState.level = 2;
    // A level in the memory copy has no file, so the first value is null and the others are
    // leftovers. Level 2 is the other kind, with a file that has to be closed.
    gNcReaderState.levels[1] = {nullptr, 1, 3, 40, 17, "O0002"};
    gNcReaderState.levels[2].file = std::tmpfile();
    gNcReaderState.levels[2].name = "SUB";
    FreeNcBuffers();
    EXPECT_TRUE(gNcReaderState.memoryCopy.empty());
    EXPECT_TRUE(gNcReaderState.subprogramNumbers.empty());
    EXPECT_TRUE(gNcReaderState.subprogramOffsets.empty());
    EXPECT_TRUE(gNcReaderState.subprogramStartLines.empty());
    EXPECT_EQ(gNcReaderState.subprogramCount, 0);
    EXPECT_TRUE(gNcReaderState.subprogramPath.empty());
    EXPECT_EQ(gNcReaderState.level, 0);
    for (const SubprogramLevel& level : gNcReaderState.levels) {
        EXPECT_EQ(level.file, nullptr);
        EXPECT_EQ(level.inMemory, 0);
        EXPECT_EQ(level.readOffset, 0);
        EXPECT_EQ(level.lineCounter, 0);
        EXPECT_TRUE(level.name.empty());
    }
    // The main file stays open with its line counter, so reading can go on after the buffers are
    // freed. TearDown closes it.
    EXPECT_EQ(gNcReaderState.ncFile, mainFile);
    EXPECT_EQ(gNcReaderState.mainLine, 12);
}

TEST_F(NcRecordsTest, SubprogramIndexIsAllocatedOnce) {
    EXPECT_TRUE(gNcReaderState.subprogramNumbers.empty());
    AllocNcSubprogramIndex();
    ASSERT_EQ(gNcReaderState.subprogramNumbers.size(), size_t(kSubprogramIndexSize));
    ASSERT_EQ(gNcReaderState.subprogramOffsets.size(), size_t(kSubprogramIndexSize));
    ASSERT_EQ(gNcReaderState.subprogramStartLines.size(), size_t(kSubprogramIndexSize));
    gNcReaderState.subprogramNumbers[999] = 2;
    gNcReaderState.subprogramStartLines[0] = 4;
    // The second call finds the vectors in place and leaves them alone; filling them anew would
    // lose the subprograms already indexed.
    AllocNcSubprogramIndex();
    EXPECT_EQ(gNcReaderState.subprogramNumbers[999], 2);
    EXPECT_EQ(gNcReaderState.subprogramStartLines[0], 4);
}

struct SelectCase {
    // The entries answer requests for 17, 18 and 19 in that order; a negative entry means the
    // plane is reversed.
    std::array<int, 3> planeTable;
    int planeCode; // requested, as stored in CurrentMove
    int code, axis1, axis2, toolAxis;
};

// In the table -17, -19, -18 a request for 18 takes the second entry, -19, and gets the axes 1, 2
// and 0 of plane 19. The sign stays in the code and does not change the axes. An unknown code such
// as 42 ends at 19 with the plain table.
const SelectCase kSelectCases[] = {
    {{17, 18, 19}, 17, 17, 0, 1, 2},
    {{17, 18, 19}, 18, 18, 2, 0, 1},
    {{17, 18, 19}, 19, 19, 1, 2, 0},
    {{17, 18, 19}, 42, 19, 1, 2, 0},
    // X and Y swapped on the machine: every plane is reversed.
    {{-17, -19, -18}, 17, -17, 0, 1, 2},
    {{-17, -19, -18}, 18, -19, 1, 2, 0},
    {{-17, -19, -18}, 19, -18, 2, 0, 1},
};

TEST_F(NcRecordsTest, SelectPlaneSetsTheMoveAxes) {
    for (const SelectCase& row : kSelectCases) {
        gControllerSettings.axisAssignment.planeTable = row.planeTable;
        // planeCode is both the request and the result, so it is set again for each row.
        gCurrentMove.planeCode = row.planeCode;
        SelectPlane();
        EXPECT_EQ(gCurrentMove.planeCode, row.code) << row.planeCode;
        EXPECT_EQ(gCurrentMove.planeAxis1, row.axis1) << row.planeCode;
        EXPECT_EQ(gCurrentMove.planeAxis2, row.axis2) << row.planeCode;
        EXPECT_EQ(gCurrentMove.toolAxis, row.toolAxis) << row.planeCode;
    }
}

// A reversed plane stores a negative code; selecting again keeps the plane.
TEST_F(NcRecordsTest, SelectPlaneAgainKeepsTheSelectedPlane) {
    const std::array<int, 3> kTables[] = {{17, 18, 19}, {-17, -18, -19}, {-17, -19, -18}};
    for (const std::array<int, 3>& table : kTables) {
        gControllerSettings.axisAssignment.planeTable = table;
        for (int requested : {17, 18, 19}) {
            gCurrentMove.planeCode = requested;
            SelectPlane();
            // With the last table a request for 18 stores -19, which a second call would take as a
            // request for another entry. Repeating is therefore tested where the plane maps to
            // itself: for three planes in each of the first two tables, and for 17 alone in the
            // last.
            if (std::abs(gCurrentMove.planeCode) != requested) continue; // moved to another plane
            int first = gCurrentMove.planeCode;
            int toolAxis = gCurrentMove.toolAxis;
            // Runs on the stored code, which is negative for a reversed plane: -18 must be looked
            // up as 18 and give -18 again.
            SelectPlane();
            EXPECT_EQ(gCurrentMove.planeCode, first) << requested << " in " << table[0];
            EXPECT_EQ(gCurrentMove.toolAxis, toolAxis) << requested << " in " << table[0];
        }
    }
}

} // namespace
