// The calls into the NC stages that are not built yet. Every body answers
// kNcNotActive and leaves every record as it is; the stage that owns a call
// replaces its body.
#include "nc/nc_handover.h"
#include "nc/run_reports.h"

#include "nc/nurbs_moves.h"
#include "nc/prescan.h"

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
}

int InitWorkOffsets() {
    return kNcNotActive;
}

int ScaleAxisValue(int, double&) {
    return kNcNotActive;
}

int SelectWorkCoordinate(int) {
    return kNcNotActive;
}

int SelectOspWorkCoordinate(int) {
    return kNcNotActive;
}

int BeginLocalShift() {
    return kNcNotActive;
}

int ReadCoordinateWord(int, int&, const char*) {
    return kNcNotActive;
}

int SetWorkOffsetWord(int, int, int&, const char*) {
    return kNcNotActive;
}

int SetOffsetMemoryWord(int, int&, const char*) {
    return kNcNotActive;
}

int ApplyToolLengthOffset(int) {
    return kNcNotActive;
}

int BeginScaling() {
    return kNcNotActive;
}

int ReadScaleFactorWord(int, int&, const char*) {
    return kNcNotActive;
}

int BeginRotation(int, const char*) {
    return kNcNotActive;
}

int EndRotation() {
    return kNcNotActive;
}

int ReadRotationAxisWord(int, double) {
    return kNcNotActive;
}

int ReadRotationAngleWord(int&, const char*) {
    return kNcNotActive;
}

int CompleteRotation() {
    return kNcNotActive;
}

int CompleteCoordinateChanges() {
    return kNcNotActive;
}

int ReadNurbsBlocks(int position, char knotLetter) {
    return ReadNurbsCurve(position, knotLetter);
}

int ResetCompensationRecords() {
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

int MarkCodeUsage(char letter, int value) {
    return MarkUsedCode(letter, value);
}

int ClearAlarmStopState() {
    ClearInterferenceStopState();
    return 1;
}

int ResetAlarmReports() {
    PrepareRunReports();
    return 1;
}
