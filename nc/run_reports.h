// The report files of a run: "interference.txt", or "interference2.txt" when
// the user created that file; the limit files "limitp.txt" and "limitsp.txt";
// "alarm.txt" of the radius compensation; and the required-dimension file
// with its per-tool lines. All lie in the current folder except the
// required-dimension file, and all are opened through OpenOutputFile. A file
// that cannot be opened is reported once per run; its writers then do nothing
// and the run goes on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "geometry/vec3.h"

// Main-window services the reports call, registered by the shell at start-up;
// a hook left unset does nothing.
struct ReportServices {
    // Opens a finished report with its associated program, owned by the window.
    void (*openWithShell)(uintptr_t owner, const char* path) = nullptr;
    // Plays a system sound ("SystemHand") to its end.
    void (*playSystemSound)(const char* name) = nullptr;
};

extern ReportServices gReportServices;

// The open interference report and how this run writes it.
struct InterferenceReport {
    FILE* file = nullptr;       // "interference.txt" or "interference2.txt"
    int detailedMode = 0;       // 1: this run writes "interference2.txt"
    int lastDetailedLine = 0;   // NC line of the last entry header in "interference2.txt"
    int openFailed = 0;         // "interference.txt" failed to open (reported) in this run
    int detailedOpenFailed = 0; // the same for "interference2.txt"
};

extern InterferenceReport gInterferenceReport;

// LimitReport: the limit file of the tools whose limit kind asks for a report.
struct LimitReport {
    FILE* file = nullptr;
    int lineCount = 0; // measure lines written in this run
    int fileKind = 0;  // 1 "limitp.txt", 2 "limitsp.txt"
    int openFailed = 0;
};

extern LimitReport gLimitReport;

// AlarmReportFile: "alarm.txt" of the radius-offset check.
struct AlarmReport {
    FILE* file = nullptr;
    int openFailed = 0;
};

extern AlarmReport gAlarmReport;

// The one required-dimension file of a run.
struct RequiredDimensionFile {
    FILE* file = nullptr;
    std::string path; // as opened; kept after the close for the shell
};

extern RequiredDimensionFile gRequiredDimensionFile;

// --- Interference reports ---------------------------------------------------

// At a position in the interference state while no interference file is
// open: when a check in its pause mode fires there and "interference2.txt"
// exists in the current folder, this run writes that file instead of
// "interference.txt" (truncated, with its header).
void OpenInterference2Report();
// The entry of the current position in "interference2.txt": the NC line when
// it changed, then the pausing words joined by "+" and ":".
void WriteInterference2Line();
// The rest of that entry: "%d/%d:X%fY%fZ%f\n" with the step, the steps of the
// move and the tool position.
void WriteInterference2Step(int step, int steps, const Vec3& position);
// After a move with a non-zero stop state: the entry of "interference.txt"
// (unless this run writes "interference2.txt"), then the reasons cleared, the
// cutting sound state 0, the tool panel repainted, the system sound played
// and the stop state written (2).
void WriteInterferenceLine();
// End of run: writes a pending entry, clears the stop state and the reasons,
// closes the file and opens it with the shell unless drawing is off or the
// command line forbade it.
void CloseInterferenceReport();

// --- Limit reports ----------------------------------------------------------

// Limit kind 11 of the tool opens "limitp.txt", 12 "limitsp.txt" (truncated);
// the line count becomes 0. Other kinds, and an open file, change nothing.
void OpenLimitReport(int toolNumber);
// "T%02d\n" at a change to a tool whose limit kind asks for a report; the
// file is opened first when it is not open.
void WriteLimitToolLine(int toolNumber);
// "%d:X%fY%fZ%f:%f" with the line, the tool position and the measure, then
// "(V)", "(U)", "(D)" or "(A)" for direction codes 1, 2, 3 and any other, and
// a line end; counts the line. The file is opened for the active tool first
// when it is not open.
void WriteLimitMeasureLine(int line, const Vec3& position, double measure, int directionCode);
// Closes the file; the line count and the file kind stay for the caller.
void CloseLimitReport();

// --- Alarm report -----------------------------------------------------------

// One radius-offset entry when "CHECK RADIUS OFFSET" lists them: "alarm.txt"
// is opened with its header on the first entry of the run.
void WriteRadiusOffsetEntry(double radiusOffset);
// End of run and of a pre-scan: clears RadiusOffsetAlarm; closes "alarm.txt"
// and, when drawing is on and the list is to be opened, opens it with the
// shell.
void CloseAlarmReport();

// --- Required dimensions ----------------------------------------------------

// 1 when a check mode computes required dimensions (holder, flute length or
// chip check in mode 1).
int RequiredDimensionsComputed();
// The file name by "NAMING MODE(LENGTH)" and the first computing check, in
// "Target_LENGTHdir"; with automatic naming from the NC program's path.
std::string RequiredDimensionFileName();
// Run start, when a check computes and the run mode is below 4: opens the
// file (appending under "CREATE MODE(LENGTH)" APPEND), writes the NC path as
// its first line, clears RequiredToolDimensions and the tool-moved flag.
// Returns 1 when the file is open, 0 when not.
int OpenRequiredDimensionFile();
// One line for the tool that is leaving, when a check computes, the run mode
// is below 4 and the tool moved; then the dimensions and the flag are
// cleared. operatorStop and alarmCode add the stop warning at the run's end.
void WriteRequiredToolReport(int operatorStop, int alarmCode);
// Closes the file; its path stays for the shell.
void CloseRequiredDimensionFile();

// --- Run lifecycle ----------------------------------------------------------

// The stop state back to none (at every G-code block and at the interpreter's
// reset); the reasons stay.
void ClearInterferenceStopState();
// Start of a run: the stop state and reasons cleared, files left open by an
// earlier run closed without being shown, every open failure forgotten.
void PrepareRunReports();
// Closes every file without showing it and puts every record and hook back
// to its start value, for tests.
void ResetRunReports();
