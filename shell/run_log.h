// The run log's clock hook and reset. The log itself (RunLog, OpenRunLog,
// WriteLogStamp, CloseRunLog) and OpenOutputFile are declared in
// workpiece/shell_services.h.
#pragma once

#include <ctime>

// Fills the local calendar time; returns 1, or 0 when there is none.
using LocalTimeSource = int (*)(std::tm& out);

// The clock of the log stamps; nullptr restores the system's local time.
void SetLogTimeSource(LocalTimeSource source);

// One entry: the stamp naming path, then text; the log is closed after it.
// Nothing is written when the log does not open.
void WriteRunLogEntry(const char* path, const char* text);

// Closes an open log and restores the record and the clock.
void ResetRunLog();
