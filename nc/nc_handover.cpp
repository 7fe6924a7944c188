// The calls from the reader and the interpreter into the later NC stages.
// The work offsets, scaling, NURBS, cutter radius compensation and the
// PRE READ look-ahead forward to their stages; plug-in tool definitions
// still answer kNcNotActive and leave every record as it is.
#include "nc/nc_handover.h"

#include "nc/coordinate_transforms.h"
#include "nc/nurbs_moves.h"
#include "nc/preread_lookahead.h"
#include "nc/radius_compensation.h"
#include "settings/controller_settings.h"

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
    gRadiusCompensation = RadiusCompensation{};
    ResetPreReadLookahead();
}

int InitWorkOffsets() {
    StartRunWorkOffsets();
    return 1;
}

int ScaleAxisValue(int slot, double& value) {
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
    return gCompensationState > 0 ? 1 : 0;
}

int ContinueOffsetPath() {
    return ContinueCompensatedPath();
}

int StartOffsetPath() {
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
    return gControllerSettings.preRead != 0 ? IsStopTestDeferredByLookahead() : 0;
}

int IsMoveHeldByLookahead() {
    return gControllerSettings.preRead != 0 ? IsMoveHeldByLookaheadQueue() : 0;
}

int ReadToolFromCommentLine() {
    return kNcNotActive;
}

int ClearCommentToolStatuses() {
    return kNcNotActive;
}

int IsCommentToolSlotKept() {
    return 0; // no whole-file definition keeps the slot
}

int ReadToolFromReaderPlugin() {
    return kNcNotActive;
}
