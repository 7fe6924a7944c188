// The verify report ("cutting information"): a summary of the NC program
// after the pre-scan. Its layout is the user's template "verify_form.def",
// whose "$" keywords are replaced by values of NcStatistics, the settings and
// the workpiece; without a template a short fixed summary is written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

inline constexpr char kVerifyTemplateName[] = "verify_form.def";

// The report's path: "verify." and "VERIFY SUFFIX" in "Target_VERIFYdir", or
// with "NAMING MODE(VERIFY)" AUTO the NC program's path with its extension
// replaced by "_verify." and the suffix. The name taken from the program is
// bounded so that the file name stays within the file system's limit, and
// the suffix carries no path separator.
std::string VerifyReportFileName();

// Writes the report of the last pre-scan and, when noOpen is 0, opens it with
// its associated program. Returns 1, or 0 when the report cannot be created
// or was not written whole (the message has been shown; the old file stays).
int WriteVerifyReport(uintptr_t window, int noOpen);

// Every number first..last whose entry is 1 as "%02d", separated by ",";
// "None" when there is none.
void PrintCodeList(FILE* file, int first, int last, std::span<const uint8_t> usage);
// " %02d:%02d:%02d" (hours, minutes, seconds), " %d:%02d:%02d" from 100 hours;
// whole seconds, below 0 as 0; " **:**:**" for a time that cannot be shown.
void PrintHms(FILE* file, double seconds);
