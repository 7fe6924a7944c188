// The calls from the reader and the interpreter into the later NC stages.
// The work offsets, scaling and NURBS forward to their stages; compensation,
// PRE READ and plug-in tool definitions still answer kNcNotActive and leave
// every record as it is; a compensation asked for is noted, so that the run
// refuses to go on without it.
#include "nc/nc_handover.h"

#include "nc/coordinate_transforms.h"
#include "nc/nurbs_moves.h"

int gCompensationState = 0;
int gCornerArcRequest = 0;
int gRadiusOffsetAlarm = 0;
int gLookaheadActive = 0;
double gLengthOffsetKept = 0.0;
int gPreScanMode = 0;
int gNotActiveStage = kNcStageNone;

void ResetNcHandoverState() {
    gCompensationState = 0;
    gCornerArcRequest = 0;
    gRadiusOffsetAlarm = 0;
    gLookaheadActive = 0;
    gLengthOffsetKept = 0.0;
    gPreScanMode = 0;
    gNotActiveStage = kNcStageNone;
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
    return kNcNotActive;
}

int NextMovePreRead() {
    return kNcNotActive;
}

int IsOffsetPathActive() {
    return kNcNotActive;
}

int ContinueOffsetPath() {
    return kNcNotActive;
}

int StartOffsetPath() {
    if (gNotActiveStage == kNcStageNone) gNotActiveStage = kNcStageCompensation;
    return kNcNotActive;
}

int PushMoveHistory() {
    return kNcNotActive;
}

int IsStopTestDeferred() {
    return kNcNotActive;
}

int IsMoveHeldByLookahead() {
    return kNcNotActive;
}

int ReadToolFromCommentLine() {
    return kNcNotActive;
}

int ClearCommentToolStatuses() {
    return kNcNotActive;
}

int IsCommentToolSlotKept() {
    return kNcNotActive;
}

int ReadToolFromReaderPlugin() {
    return kNcNotActive;
}
