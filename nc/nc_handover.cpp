// The calls from the reader and the interpreter into the later NC stages.
// The work offsets, scaling, NURBS, cutter radius compensation, the PRE READ
// look-ahead and the plug-in tool definitions forward to their stages.
#include "nc/nc_handover.h"

#include "engine/plugin_tools.h"
#include "nc/coordinate_transforms.h"
#include "nc/nc_reader.h"
#include "nc/nc_records.h"
#include "nc/nurbs_moves.h"
#include "plugins/plugin_host.h"
#include "workpiece/nc_services.h"
#include "workpiece/shell_services.h"
#include "nc/preread_lookahead.h"
#include "nc/radius_compensation.h"
#include "settings/controller_settings.h"

// Adapts the later stages to one calling style: stages without a result are answered with 1, bool
// flags become 0 or 1, and the remaining results pass through unchanged. The PRE READ setting is
// looked up on each call that depends on it, so one setting decides who starts the offset path and
// whether the look-ahead is asked at all. The flags are shared globals; the compensation state,
// for one, decides whether a path counts as active.
int gCompensationState = 0;
int gCornerArcRequest = 0;
int gRadiusOffsetAlarm = 0;
int gLookaheadActive = 0;
double gLengthOffsetKept = 0.0;
int gPreScanMode = 0;

void ResetNcHandoverState() {
    gCompensationState = 0;
    gCornerArcRequest = 0;
    gRadiusOffsetAlarm = 0;
    gLookaheadActive = 0;
    gLengthOffsetKept = 0.0;
    gPreScanMode = 0;
    // The whole record is replaced by a fresh one, so no field survives from an earlier run.
    gRadiusCompensation = RadiusCompensation{};
    ResetPreReadLookahead();
}

int InitWorkOffsets() {
    StartRunWorkOffsets();
    return 1;
}

int ScaleAxisValue(int slot, double& value) {
    // The argument is read before the result overwrites it; calling twice would scale twice.
    value = ScaledAxisValue(slot, value);
    return 1;
}

int ReadNurbsBlocks(int position, char knotLetter) {
    return ReadNurbsCurve(position, knotLetter);
}

int ResetCompensationRecords() {
    ResetRadiusCompensation();
    ResetPreReadLookahead();
    return 1;
}

int NextMovePreRead() {
    return NextMovePreReadLookahead();
}

int IsOffsetPathActive() {
    // Pending states count too: 5, with a cancel element still to come, gives 1 just like 1.
    return gCompensationState > 0 ? 1 : 0;
}

int ContinueOffsetPath() {
    return ContinueCompensatedPath();
}

int StartOffsetPath() {
    // With PRE READ the look-ahead starts the offset path itself.
    if (gControllerSettings.preRead != 0) return kNcNotActive;
    return StartCompensatedPath();
}

int FinishOffsetPath() {
    return HandOutHeldElementAtEnd();
}

int PushMoveHistory() {
    ShiftMoveHistory();
    return 1;
}

int IsStopTestDeferred() {
    // Without PRE READ the look-ahead is not consulted, so nothing it still holds can delay the
    // stop test.
    return gControllerSettings.preRead != 0 ? IsStopTestDeferredByLookahead() : 0;
}

int IsMoveHeldByLookahead() {
    return gControllerSettings.preRead != 0 ? IsMoveHeldByLookaheadQueue() : 0;
}

int ReadToolFromCommentLine() {
    // The argument selects the overload that takes the line; without it this function would call
    // itself.
    return ::ReadToolFromCommentLine(gNcReaderState.lineText);
}

int ClearCommentToolStatuses() {
    ClearCommentToolStatus();
    return 1;
}

int IsCommentToolSlotKept() {
    return gCommentToolSlotKept ? 1 : 0;
}

int ReadToolFromReaderPlugin() {
    double start[3] = {0.0, 0.0, 0.0};
    int hasStart = 0;
    const int result =
        ::ReadToolFromReaderPlugin(gReaderPluginIndex, gNcProgramPath.c_str(), start, &hasStart);
    // The start point is applied whatever the result is, even when the tool was refused.
    if (hasStart) {
        // The run starts at the plug-in's point.
        const Vec3 point{start[0], start[1], start[2]};
        // Every record of the position must agree, or the first move would begin somewhere else.
        // Start and end are set equal, so a point of (0, 0, 50) leaves a current move of zero
        // length there, both before and after transformation.
        gNcModalState.startPoint = point;
        gToolPosition = point;
        gPreviousToolPosition = point;
        CurrentMove& move = gCurrentMove;
        for (size_t k = 0; k < 3; ++k) {
            gNcModalState.programmedPosition[k] = start[k];
            move.start[k] = move.end[k] = start[k];
            move.transformedStart[k] = move.transformedEnd[k] = start[k];
        }
    }
    return result;
}
