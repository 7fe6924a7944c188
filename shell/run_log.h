// The run log's clock hook and reset. The log itself (RunLog, OpenRunLog,
// WriteLogStamp, CloseRunLog) and OpenOutputFile are declared in
// workpiece/shell_services.h.
#pragma once

#include <ctime>
#include <string>

// Fills the local calendar time; returns 1, or 0 when there is none.
using LocalTimeSource = int (*)(std::tm& out);

// The clock of the log stamps; nullptr restores the system's local time.
void SetLogTimeSource(LocalTimeSource source);

// One entry: the stamp naming path, then text; the log is closed after it.
// Nothing is written when the log does not open.
void WriteRunLogEntry(const char* path, const char* text);

// The log line begun by the last stamp as it stands in the file (the stamp,
// the path and what followed, without the line end); "" when no stamp was
// written or the log cannot be read back.
std::string RunLogLineSoFar();

// Closes an open log and restores the record and the clock.
void ResetRunLog();
