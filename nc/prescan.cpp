// The pre-scan: one pass of the NC program through the move generator and
// the coordinate transforms, cutting nothing, that fills NcStatistics with
// the extents, lengths, feeds, used codes and the machining-time estimate.
#include "nc/prescan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/active_tool.h"
#include "geometry/arc_bounds.h"
#include "nc/block_interpreter.h"
#include "nc/coordinate_transforms.h"
#include "nc/machining_time.h"
#include "nc/move_generator.h"
#include "nc/nc_handover.h"
#include "nc/nc_reader.h"
#include "nc/nurbs_moves.h"
#include "nc/run_reports.h"
#include "plugins/plugin_host.h"
#include "settings/controller_settings.h"
#include "settings/engine_services.h"
#include "settings/ini_settings.h"
#include "settings/machine_settings.h"
#include "settings/tool_table.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

NcStatistics gNcStatistics;
int gPreScanRunning = 0;

namespace {

// Canned cycles that dwell at the bottom of each feed into the hole.
bool IsDwellingCycle(int cycleCode) {
    return cycleCode == 76 || cycleCode == 82 || cycleCode == 88 || cycleCode == 89;
}

bool IsRapidFeed(double feed) {
    return feed >= gIniSettings.rapidFeedrate;
}

SlotTriple Travel(const CurrentMove& move) {
    return {move.transformedEnd[0] - move.transformedStart[0],
            move.transformedEnd[1] - move.transformedStart[1],
            move.transformedEnd[2] - move.transformedStart[2]};
}

double Length(const SlotTriple& v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

Vec3 ToVec3(const SlotTriple& p) {
    return {p[0], p[1], p[2]};
}

// A transformed point in workpiece coordinates, Z less the tool's length
// shift: the point the extents take.
SlotTriple WorkpiecePoint(double x, double y, double z) {
    return {x + gTotalWorkOffset.x, y + gTotalWorkOffset.y,
            z + gTotalWorkOffset.z - double(gActiveTool.lengthShift)};
}

SlotTriple WorkpiecePoint(const SlotTriple& p) {
    return WorkpiecePoint(p[0], p[1], p[2]);
}

void ActivatePreScanTool(int toolNumber) {
    SetActiveToolNumber(toolNumber);
    ActivateTool(toolNumber, 0, gWorkpieceGrid.pitch);
}

// Step 4: the tool change of the block, as the run makes it. A change adds
// the tool change time and, when the current stage has taken time, starts
// the next stage.
void ChangePreScanTool(int gather) {
    const ToolChangeRequest request = ResolveToolChange();
    NcStatistics& stats = gNcStatistics;
    if (request.loadTool != 0) {
        ActivatePreScanTool(request.loadTool);
        if (gather) {
            const double seconds = double(gMachineSettings.toolChangeTime);
            stats.g00Time += seconds;
            stats.rapidTime += seconds;
            if (stats.stageTime[CurrentStageIndex()] > 0.0 && stats.stageCount < kStageCapacity)
                ++stats.stageCount;
        }
    }
    if (gather) stats.stageTool[CurrentStageIndex()] = ActiveToolNumber();
}

// Step 5: moves that the pre-scan passes over untransformed.
bool IsPassedOver(const NcModalState& modal, const CurrentMove& move) {
    if (modal.gWord == 92 || modal.gWord == 68) return true;
    if (modal.rotationState != 2) return false;
    if ((move.motion == kMoveRapid || move.motion == kMoveLine) && move.produced == 0) return true;
    return IsArcMotion(move.motion) && move.arcLength == 0.0;
}

// Step 6: the block of a kept G49 still moves with the tool length it
// cancelled; its transformed move takes the kept offset on the length-offset
// axis, as in the run, so that the next move starts where the run has the
// tool. The move itself is not counted.
void KeepLengthOffsetOfG49(CurrentMove& move) {
    if (gLengthOffsetKept == 0.0) return;
    const int slot = LengthOffsetSlot();
    move.start[slot] += gLengthOffsetKept;
    move.end[slot] += gLengthOffsetKept;
    move.transformedStart[slot] += gLengthOffsetKept;
    move.transformedEnd[slot] += gLengthOffsetKept;
    gLengthOffsetKept = 0.0;
}

// Step 8: a dwell ends the pending move at rest and counts its time.
void CountDwell(const NcModalState& modal, const CurrentMove& move) {
    NcStatistics& stats = gNcStatistics;
    FlushPendingMoveTime();
    if (move.motion == kMoveRapid) {
        stats.g00Time += modal.dwellTime;
        stats.rapidTime += modal.dwellTime;
    } else {
        stats.nonG00Time += modal.dwellTime;
        stats.feedTime += modal.dwellTime;
    }
    stats.stageTime[CurrentStageIndex()] += modal.dwellTime;
}

// Step 9: D, H and T numbers in use. Numbers outside the maps are not marked.
void MarkUsedNumbers(const NcModalState& modal) {
    NcStatistics& stats = gNcStatistics;
    if (modal.dNumber > 0 && modal.dNumber < kOffsetUsageSize) stats.dUsage[modal.dNumber] = 1;
    if (modal.hNumber > 0 && modal.hNumber < kOffsetUsageSize) stats.hUsage[modal.hNumber] = 1;
    std::vector<uint8_t>& used = gToolTable.toolUsed;
    if (modal.toolCall > 0 && size_t(modal.toolCall) < used.size()) used[modal.toolCall] = 1;
}

// Step 10: a rapid, timed along its dominant axis at that axis's rapid rate.
void CountRapid(const SlotTriple& travel, double length) {
    NcStatistics& stats = gNcStatistics;
    const MachineSettings& machine = gMachineSettings;
    FlushPendingMoveTime();
    stats.g00Length += length;
    stats.rapidLength += length;
    stats.stageLength[CurrentStageIndex()] += length;
    const int axis = DominantTravelAxis(travel);
    const double seconds = MoveTimeTrapezoid(std::fabs(travel[axis]), 0.0,
                                             double(machine.rapidRate[axis]) / kSecondsPerMinute,
                                             0.0, double(machine.rapidAcceleration[axis]));
    stats.g00Time += seconds;
    stats.rapidTime += seconds;
    stats.stageTime[CurrentStageIndex()] += seconds;
}

// Step 11: largest and smallest feed of the feed moves.
void CountFeed(double feed) {
    if (!(feed > 0.0)) return;
    NcStatistics& stats = gNcStatistics;
    stats.maxFeed = std::max(stats.maxFeed, feed);
    if (!IsRapidFeed(feed)) stats.maxFeedBelowRapid = std::max(stats.maxFeedBelowRapid, feed);
    stats.minFeed = std::min(stats.minFeed, feed);
}

// Step 12 for an arc: its bounding box in the plane, start and end along the
// plane's normal.
void WidenByArc(const CurrentMove& move, int cutting) {
    Vec3 low, high;
    ArcBounds(move.planeAxis1, move.planeAxis2, move.toolAxis, move.motion,
              ToVec3(move.transformedStart), ToVec3(move.transformedEnd),
              ToVec3(move.transformedCentre), move.startRadius, move.sweep, low, high);
    WidenExtents(WorkpiecePoint(low.x, low.y, low.z), cutting);
    WidenExtents(WorkpiecePoint(high.x, high.y, high.z), cutting);
}

// Step 12 for a curve: every control point (transformed in place). The
// points carry no tool-length offset of their own.
void WidenByNurbsPoints(const NcModalState& modal, const CurrentMove& move, int cutting) {
    const NurbsBuffers& nurbs = gNurbsBuffers;
    const int slot = LengthOffsetSlot();
    const size_t count = std::min(
        {size_t(std::max(nurbs.pointCount, 0)), nurbs.x.size(), nurbs.y.size(), nurbs.z.size()});
    for (size_t i = 0; i < count; ++i) {
        SlotTriple p{nurbs.x[i], nurbs.y[i], nurbs.z[i]};
        if (modal.lengthSign != 0) p[slot] += move.lengthOffset;
        WidenExtents(WorkpiecePoint(p), cutting);
    }
}

// Steps 9 to 12 for one transformed move.
void CountMove(int gather) {
    const NcModalState& modal = gNcModalState;
    const CurrentMove& move = gCurrentMove;
    NcStatistics& stats = gNcStatistics;
    if (gather) MarkUsedNumbers(modal);
    const int cutting = move.motion != kMoveRapid && !IsRapidFeed(move.feed);
    const SlotTriple travel = Travel(move);
    switch (move.motion) {
    case kMoveRapid: {
        const double length = Length(travel);
        if (length == 0.0) return;
        if (gather) CountRapid(travel, length);
        WidenExtents(WorkpiecePoint(move.transformedEnd), 0);
        return;
    }
    case kMoveLine: {
        const double length = Length(travel);
        if (length == 0.0) return;
        if (gather) {
            AccumulateMoveTime(length, travel, travel);
            CountFeed(move.feed);
            if (IsDwellingCycle(modal.cycleCode) &&
                move.transformedEnd[2] < move.transformedStart[2]) {
                stats.nonG00Time += modal.dwellTime;
                stats.feedTime += modal.dwellTime;
                stats.stageTime[CurrentStageIndex()] += modal.dwellTime;
            }
        }
        WidenExtents(WorkpiecePoint(move.transformedEnd), cutting);
        return;
    }
    case kMoveArcCw:
    case kMoveArcCcw: {
        const int axis = ToolAxisSlot();
        const double h = travel[axis];
        const double length = std::sqrt(move.arcLength * move.arcLength + h * h);
        if (!(length > 0.0)) return;
        if (gather) {
            AccumulateMoveTime(length, SlotTriple{}, SlotTriple{});
            CountFeed(move.feed);
        }
        WidenByArc(move, cutting);
        return;
    }
    case kMoveNurbs: {
        // A curve is counted by the call that read it; a later call that
        // hands out no new move leaves the curve's motion in place.
        if (move.produced != 1) return;
        const double length = NurbsTotalLength();
        if (!(length > 0.0)) return;
        if (gather) {
            AccumulateMoveTime(length, SlotTriple{}, SlotTriple{});
            CountFeed(move.feed);
        }
        WidenByNurbsPoints(modal, move, cutting);
        return;
    }
    default:
        return;
    }
}

// Step 13's closing of the sources: subprogram files, the main file, the
// reader plug-in's data.
void CloseSources(int plugin) {
    NcReaderState& reader = gNcReaderState;
    for (SubprogramLevel& level : reader.levels) {
        if (level.file != nullptr) std::fclose(level.file);
        level = SubprogramLevel{};
    }
    reader.level = 0;
    if (reader.ncFile != nullptr) {
        std::fclose(reader.ncFile);
        reader.ncFile = nullptr;
    }
    if (plugin && gReaderPluginIndex < kPluginSlots) {
        const ReaderPlugin& slot = gPluginTables.reader[gReaderPluginIndex];
        if (slot.VLREADCLOSE != nullptr) slot.VLREADCLOSE();
    }
}

} // namespace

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

int RunNcPreScan(uintptr_t window) {
    NcModalState& modal = gNcModalState;
    CurrentMove& move = gCurrentMove;
    NcReaderState& reader = gNcReaderState;
    const int gather = gPreScanMode != 0;
    const int plugin = gReaderPluginIndex >= 0;

    // 1. The pre-scan flag, the memory copy, the tools to restore, the start
    // values and the progress display.
    gPreScanRunning = 1;
    if (gControllerSettings.runTypeMemory) LoadNcProgram();
    const int rememberedTool = ActiveToolNumber();
    const int rememberedSelection = gPanelToolNumber;
    InitNcStatistics(rememberedTool);
    ResetMoveTime();
    const int progress = gIniSettings.progressBar;
    if (progress) OpenRunProgress(window, gNcProgramPath.c_str(), "データチェック", "Check Data");

    // 2. The interpreter's start state and the program's source. A file left
    // open by an earlier pass is closed first.
    ResetNcState();
    if (!plugin) {
        if (reader.ncFile != nullptr) std::fclose(reader.ncFile);
        reader.ncFile = OpenStream(gNcProgramPath.c_str(), "rb");
        if (reader.ncFile == nullptr) {
            if (progress) CloseRunProgress();
            gPreScanRunning = 0;
            return kPreScanNoFile;
        }
    } else {
        ReadToolFromReaderPlugin(); // the reader opens the program and hands over its tool
    }

    // 3.-12. One elementary move after the other.
    while (modal.endState <= 1) {
        NextMove();
        if (gNcErrorCode > 0) break;
        if (gather)
            gNcStatistics.maxSpindleSpeed =
                std::max(gNcStatistics.maxSpindleSpeed, double(modal.sWord));
        if (modal.startCodeState == 0 || gLineConsumed == 1 || IsMoveHeldByLookahead() == 1)
            continue;
        if (modal.modalTool != 0) ChangePreScanTool(gather);
        if (IsPassedOver(modal, move)) continue;
        TransformCurrentMove();
        if (move.motion == kMoveNurbs && move.produced == 1) TransformNurbsPoints();
        const int kept = modal.g49Pending == 1;
        if (kept) KeepLengthOffsetOfG49(move);
        if (modal.g49Pending == 2) modal.g49Pending = 0;
        if (progress && reader.level == 0) UpdateRunProgress();
        gToolPosition = ToVec3(move.transformedEnd);
        if (gNcErrorCode > 0) break;
        if (kept) continue;
        if (modal.dwellInBlock) {
            if (gather) CountDwell(modal, move);
            // Counted once: a later call that reads no block keeps the flag.
            modal.dwellInBlock = 0;
            continue;
        }
        CountMove(gather);
    }

    // 13. End: the start code, the sources, the tools, the open move time,
    // the curve buffers, the line count, the progress display and the alarm
    // report.
    if (modal.startCodeState == 0) gNcErrorCode = kNcErrorStartCode;
    CloseSources(plugin);
    if (!gPluginToolActive && !gCommentToolDefined) {
        ActivatePreScanTool(rememberedTool);
        gPanelToolNumber = rememberedSelection;
    }
    if (gather) FlushPendingMoveTime();
    ResetMoveTime();
    if (gNurbsBuffers.allocated) FreeNurbsBuffers();
    gNcStatistics.lineCount = reader.mainLine;
    if (progress) CloseRunProgress();
    CloseAlarmReport();
    gPreScanRunning = 0;
    return kPreScanDone;
}

void ResetPreScan() {
    gNcStatistics = NcStatistics{};
    gPreScanRunning = 0;
    gMoveTimeState = MoveTimeState{};
}
