// The interpreter's process-wide records, their start values, and the few
// services the controller-file reader needs of them.
#include "nc/nc_records.h"

#include <cassert>

#include "settings/nc_record_services.h"

// Keeps one global instance of each interpreter record and puts them back to their start values by
// assigning default-constructed ones. The reader state holds plain FILE pointers, so open files
// are closed before those pointers are overwritten.
Vec3 gTotalWorkOffset;

int gNcErrorCode = kNcErrorNone;
NcReaderState gNcReaderState;
PreReadBuffer gPreReadBuffer;
NcModalState gNcModalState;
CurrentMove gCurrentMove;
RapidSplitList gRapidSplitList;
CycleStepList gCycleStepList;
ToolAxisQueue gToolAxisQueue;
ReferenceReturn gReferenceReturn;
LocalShift gLocalShift;
int gArcSwapPending = 0;
int gLineConsumed = 0;

// Clearing each entry also nulls its file pointer, so a repeated call closes nothing twice. The
// current level number is left to the callers.
static void CloseSubprogramLevels() {
    for (SubprogramLevel& level : gNcReaderState.levels) {
        if (level.file != nullptr) std::fclose(level.file);
        level = SubprogramLevel{};
    }
}

void ResetNcRecords() {
    CloseSubprogramLevels();
    // The assignment below would otherwise lose the open handle.
    if (gNcReaderState.ncFile != nullptr) std::fclose(gNcReaderState.ncFile);
    gNcReaderState = NcReaderState{};
    gPreReadBuffer = PreReadBuffer{};
    gNcModalState = NcModalState{};
    gCurrentMove = CurrentMove{};
    gRapidSplitList = RapidSplitList{};
    gCycleStepList = CycleStepList{};
    gToolAxisQueue = ToolAxisQueue{};
    gReferenceReturn = ReferenceReturn{};
    gLocalShift = LocalShift{};
    gTotalWorkOffset = Vec3{};
    gNcErrorCode = kNcErrorNone;
    gArcSwapPending = 0;
    gLineConsumed = 0;
}

// Unlike ResetNcRecords, this leaves the main NC file open and the modal state as it is.
void FreeNcBuffers() {
    NcReaderState& reader = gNcReaderState;
    // A subprogram file still open would be lost with its level: close it.
    CloseSubprogramLevels();
    // Swapping with an empty temporary gives the storage back; clear() would keep the capacity.
    std::vector<char>().swap(reader.memoryCopy);
    std::vector<int>().swap(reader.subprogramNumbers);
    std::vector<int64_t>().swap(reader.subprogramOffsets);
    std::vector<int>().swap(reader.subprogramStartLines);
    reader.subprogramPath.clear();
    reader.subprogramCount = 0;
    reader.level = 0;
}

void AllocNcSubprogramIndex() {
    NcReaderState& reader = gNcReaderState;
    // An index already at full size keeps its old entries; subprogramCount alone tells which are
    // valid, so LoadNcProgram zeroes it after this call.
    if (reader.subprogramNumbers.size() == kSubprogramIndexSize) return;
    reader.subprogramNumbers.assign(kSubprogramIndexSize, 0);
    reader.subprogramOffsets.assign(kSubprogramIndexSize, 0);
    reader.subprogramStartLines.assign(kSubprogramIndexSize, 0);
}

void SelectPlane() {
    int axis1 = 0, axis2 = 1, toolAxis = 2;
    // The mapped code replaces the programmed one, so a second call would map the result again.
    gCurrentMove.planeCode = MapPlaneToMachine(gCurrentMove.planeCode, axis1, axis2, toolAxis);
    gCurrentMove.planeAxis1 = axis1;
    gCurrentMove.planeAxis2 = axis2;
    gCurrentMove.toolAxis = toolAxis;
}

// Stores the code only; the plane and tool axes stay as they were until SelectPlane runs.
void SetCurrentPlaneCode(int planeCode) {
    gCurrentMove.planeCode = planeCode;
}

void SetNcWorkIndex(int workIndex) {
    // The caller must keep to this range, as the check vanishes when NDEBUG is defined.
    assert(workIndex >= 0 && workIndex < kWorkOffsetEntries);
    gNcModalState.workIndex = workIndex;
}

void ClearNcLocalShifts() {
    gNcModalState.localShiftTable.fill(Vec3{});
}
