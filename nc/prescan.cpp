// The pre-scan's statistics record: its start values, the code maps that the
// block interpreter marks, the tool stages and the extents.
#include "nc/prescan.h"

#include <algorithm>

#include "nc/machining_time.h"
#include "nc/nc_handover.h"
#include "settings/tool_table.h"

NcStatistics gNcStatistics;
int gPreScanRunning = 0;

void InitNcStatistics(int currentTool) {
    gNcStatistics = NcStatistics{};
    gNcStatistics.stageTool[0] = currentTool;
    std::fill(gToolTable.toolUsed.begin(), gToolTable.toolUsed.end(), uint8_t{0});
}

int MarkUsedCode(char letter, int value) {
    if (!gPreScanRunning || !gPreScanMode) return 0;
    if (value < 0 || value >= kCodeUsageSize) return 0;
    NcStatistics& stats = gNcStatistics;
    switch (letter) {
    case 'G':
        stats.gUsage[value] = 1;
        return 1;
    case 'M':
        stats.mUsage[value] = 1;
        return 1;
    default:
        return 0;
    }
}

int CurrentStageIndex() {
    return std::clamp(gNcStatistics.stageCount, 1, kStageCapacity) - 1;
}

void WidenExtents(const SlotTriple& point, int cutting) {
    NcStatistics& stats = gNcStatistics;
    for (int axis = 0; axis < 3; ++axis) {
        stats.allMax[axis] = std::max(stats.allMax[axis], point[axis]);
        stats.allMin[axis] = std::min(stats.allMin[axis], point[axis]);
        if (!cutting) continue;
        stats.cutMax[axis] = std::max(stats.cutMax[axis], point[axis]);
        stats.cutMin[axis] = std::min(stats.cutMin[axis], point[axis]);
    }
}

void ResetPreScan() {
    gNcStatistics = NcStatistics{};
    gPreScanRunning = 0;
    gMoveTimeState = MoveTimeState{};
}
