// The calls from the reader and the interpreter into the later NC stages.
// The transforms, NURBS, pre-scan code maps and alarm reports forward to
// their stages; compensation, PRE READ and plug-in tool definitions still
// answer kNcNotActive and leave every record as it is.
#include "nc/nc_handover.h"

#include "nc/coordinate_transforms.h"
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
    StartRunWorkOffsets();
    return 1;
}

int ScaleAxisValue(int slot, double& value) {
    value = ScaledAxisValue(slot, value);
    return 1;
}

int SelectWorkCoordinate(int workIndex) {
    SelectWorkEntry(workIndex);
    return 1;
}

int SelectOspWorkCoordinate(int workIndex) {
    SelectOspWorkEntry(workIndex);
    return 1;
}

int BeginLocalShift() {
    BeginLocalCoordinates();
    return 1;
}

int ReadCoordinateWord(int slot, int& pos, const char* line) {
    ReadCoordinateSetting(slot, pos, line);
    return 1;
}

int SetWorkOffsetWord(int entry, int slot, int& pos, const char* line) {
    SetWorkOffsetEntry(entry, slot, pos, line);
    return 1;
}

int SetOffsetMemoryWord(int number, int& pos, const char* line) {
    SetOffsetMemoryValue(number, pos, line);
    return 1;
}

int ApplyToolLengthOffset(int sign) {
    SetToolLengthOffset(sign);
    return 1;
}

int BeginScaling() {
    StartScaling();
    return 1;
}

int ReadScaleFactorWord(int slot, int& pos, const char* line) {
    ReadScaleFactor(slot, pos, line);
    return 1;
}

int BeginRotation(int pos, const char* line) {
    StartRotation(pos, line);
    return 1;
}

int EndRotation() {
    StopRotation();
    return 1;
}

int ReadRotationAxisWord(int slot, double value) {
    ChooseRotationAxis(slot, value);
    return 1;
}

int ReadRotationAngleWord(int& pos, const char* line) {
    ReadRotationAngle(pos, line);
    return 1;
}

int CompleteRotation() {
    FinishRotation();
    return 1;
}

int CompleteCoordinateChanges() {
    FinishCoordinateChanges();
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
