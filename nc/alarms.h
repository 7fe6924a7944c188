// The alarms of a run: their texts in both languages, shown in a message box
// or written to the run log, and the decision whether an interfering position
// ends the run or lets it pause before the next block.
#pragma once

#include <cstdint>
#include <string>

#include "engine/interference_records.h"

// Alarm codes of the run; interpreter errors are kNcAlarmBase + NcErrorCode.
enum RunAlarm : int {
    kAlarmRapid = 1,         // material cut by a rapid move
    kAlarmArbor = 2,         // arbor interfered
    kAlarmFluteLength = 3,   // cut above the effective flute length
    kAlarmChip = 4,          // cut by the non-cutting centre of the bottom
    kAlarmTaper = 5,         // the holder's taper interfered
    kAlarmTooFast = 6,       // cut at or above "RAPID FEEDRATE"
    kAlarmOverload = 7,      // a load limit of kind 1 or 2 exceeded
    kAlarmAttachment = 8,    // the machine attachment interfered
    kAlarmSpindleStop = 9,   // material cut with the spindle stopped
    kAlarmSpindleRange = 10, // spindle speed outside the "SPINDLE CHECK" range
};

// The text of an alarm code in English (english 1) or Japanese; forLog 1 gives
// the run-log form where it differs from the message box's. Returns 1 with the
// text, 0 for a code that has none.
int FormatAlarmText(int code, int english, int forLog, std::string& text);

// Shows the alarm of the code: with toLog 0 in a topmost message box owned by
// the window, with the alarm text as caption and the NC path as text; with
// toLog set as a run-log entry (ReportAlarmText). A code without a text does
// nothing. toLog is the run log's open-for-this-run flag.
void ShowAlarm(uintptr_t window, int toLog, const char* ncPath, int code);

// Picks the text by englishMode. toLog 0: the message box above. toLog set:
// "(%d) - " with the main-file line, then the text as it is (never a format),
// without a line end, to the run log; nothing when the log is not open.
void ReportAlarmText(uintptr_t window, int toLog, const char* ncPath, const char* english,
                     const char* japanese);

// What the rapid check sees in the current move: 0 not a rapid, 1 a G00 move,
// 2 a feed at or above "RAPID FEEDRATE".
int RapidMoveKind();
// What the spindle check sees at the current position: 0 nothing, 1 material
// cut with the spindle stopped, 2 below and 3 above the speed range (spindle
// clockwise, range given).
int SpindleCheckKind();

// 1 when a check in its abort mode fired at the current position.
int HasAbortCheckHit();

// Fills reasons (kStopReasonCount bytes, cleared first) with the words of the
// checks in their pause mode that fire at the current position; the holder
// gives one word at most (taper before attachment before arbor). Returns the
// number of words; changes nothing else.
int CollectPauseReasons(uint8_t* reasons);

// After a position in the interference state: records the pause reasons in
// InterferenceStopFlags (and the pending state) and returns 0 when the run may
// go on and pause after the move, 1 when it must end now: no check pauses, an
// overload is pending, a check in its abort mode fired, or nothing pausing
// fired.
int EvaluateStopChecks();
