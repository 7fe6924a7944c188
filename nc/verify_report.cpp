// The verify report: the template "verify_form.def" copied line by line with
// its "$" keywords replaced, or the fixed summary when there is no template.
// Lengths and times are printed rounded (truncated after adding 0.5); totals
// are the sums of the rounded G00 and non-G00 parts.
#include "nc/verify_report.h"
#include "platform/c_locale.h"

#include <locale.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <limits>

#include "nc/nc_words.h"
#include "nc/prescan.h"
#include "nc/run_reports.h"
#include "platform/text_encoding.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "settings/machine_settings.h"
#include "settings/paths.h"
#include "settings/text_scanners.h"
#include "settings/tool_table.h"
#include "workpiece/grid_transforms.h"
#include "workpiece/shell_services.h"
#include "workpiece/workpiece_grid.h"

namespace {

// A fixed name is kFixedStem plus the suffix, an automatic one the program's name plus kAutoInfix
// plus the suffix. Both constants end in the dot, so the suffix from the settings holds only the
// extension.
const char kFixedStem[] = "verify.";
const char kAutoInfix[] = "_verify.";
constexpr int kNamingAuto = 2;   // "NAMING MODE(VERIFY)" AUTO
constexpr int kCreateAppend = 1; // "CREATE MODE(VERIFY)" APPEND
constexpr size_t kSuffixLimit = 15;
constexpr size_t kNameMax = 255;    // longest file-name component (bytes)
constexpr int kTemplateLine = 1024; // a template line of 1023 characters and its NUL
constexpr double kRapidFeedNotSet = 999999999.0;
constexpr int kLastOffsetNumber = 999; // D and H numbers listed
constexpr int kLastCode = 199;         // G and M codes listed
constexpr int kFirstWorkCode = 54;     // G54..G59 listed by $GCODEW
constexpr int kLastWorkCode = 59;
constexpr int kLastWkNumber = 200;
constexpr int kToolWideFormat = 100;               // tool numbers from 100 take three columns
// This is 2^32, the first size that no longer fits the 32-bit unsigned used for the padded form;
// cast to it, a file of exactly this size would print as 0.
constexpr uint64_t kLargeFileSize = 4294967296ull; // from 4 GiB the size is written unpadded

// Formatted output in the C locale; formats are literals of this file.
__attribute__((format(printf, 2, 3))) void Print(FILE* file, const char* format, ...) {
    va_list args;
    va_start(args, format);
    VPrintCLocale(file, format, args);
    va_end(args);
}

// NOTE: lengths and times are whole numbers in doubles, exact below 2^53; a
// value that is not a number, infinite or beyond that cannot be shown and
// prints as a field of "*" (a time as " **:**:**").
constexpr double kLargestShown = 9007199254740992.0;

// A length or time as printed: truncated after adding 0.5; NaN when it cannot
// be shown. Sums of two such values are shown or refused by PrintWhole.
double Rounded(double x) {
    // 12.5 becomes 13 and 12.4 becomes 12. Comparing the truncated value also refuses NaN, since
    // any comparison with NaN is false, so NaN and infinity both leave as NaN.
    const double t = std::trunc(x + 0.5);
    return std::fabs(t) < kLargestShown ? t : std::numeric_limits<double>::quiet_NaN();
}

// False for NaN as well as for values that are too large. PrintWhole and PrintHms ask this before
// converting to long long, because converting a NaN or an out-of-range double is undefined.
bool Shown(double whole) {
    return std::fabs(whole) < kLargestShown;
}

// A whole length or time right-aligned in width characters ("%7d" and the like).
void PrintWhole(FILE* file, int width, double whole) {
    // The width is a minimum: a longer number is written in full and pushes the rest of the line
    // to the right. A value that cannot be shown fills exactly the width, so width 7 gives seven
    // "*".
    if (Shown(whole))
        Print(file, "%*lld", width, static_cast<long long>(whole));
    else
        Print(file, "%s", std::string(size_t(width), '*').c_str());
}

// A feed or speed as printed: truncated.
int Truncated(double x) {
    // NaN has to be caught first: it would fail both limit tests below and reach the cast, which
    // is undefined for it. Values beyond the int range stop at the nearest limit, and 1999.9 gives
    // 1999.
    if (std::isnan(x)) return 0;
    const double t = std::trunc(x);
    if (t >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (t <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(t);
}

// The suffix becomes part of a file name, so both kinds of path separator turn into "_": "a/b"
// gives "a_b" and cannot lead into another folder. Both naming modes use it.
std::string SafeSuffix() {
    std::string s = CutWholeCharacters(gIniSettings.verifySuffix, kSuffixLimit);
    std::replace(s.begin(), s.end(), '/', '_');
    std::replace(s.begin(), s.end(), '\\', '_');
    return s;
}

// Every keyword, in the order they are tried: longer forms before their
// prefixes.
enum class Field {
    // The order of trial is decided by kKeywords, not by the order of these values. A new value
    // needs a row in that table and a case in ReplaceKeyword; without the case its keyword would
    // be consumed and nothing printed.
    dCodes,
    hCodes,
    tCodes,
    workCodes,
    gCodes,
    mCodes,
    ncPath,
    toolPath,
    controllerPath,
    machinePath,
    lengthRapid,
    lengthFeed,
    lengthG00,
    lengthOther,
    lengthTotal,
    stageInfo,
    stageSummary,
    secondsRapid,
    secondsFeed,
    secondsG00,
    secondsOther,
    secondsTotal,
    hmsRapid,
    hmsFeed,
    hmsG00,
    hmsOther,
    hmsTotal,
    cutMaxLessExofs,
    cutMax,
    allMaxLessExofs,
    allMax,
    maxSpindle,
    cutMinLessExofs,
    cutMin,
    allMinLessExofs,
    allMin,
    maxFeedBelowRapid,
    maxFeed,
    minFeed,
    rapidFeedrate,
    machineRapid,
    fileSize,
    lineCount,
    exofs,
    g5Offset,
    wkOffset,
    volume,
};

// One row of the table: the text to match, including its "$", and what replaces it. Keywords
// without an axis carry 0, which their case does not read.
struct Keyword {
    const char* text;
    Field field;
    int axis; // extents and machine rapids: 0 X, 1 Y, 2 Z
};

// ReplaceKeyword takes the first row that matches, so a keyword must stand before every shorter
// one it begins with. With "$MAXX" ahead of "$MAXX2", the text "$MAXX2" would print the overall
// maximum followed by a stray "2".
const Keyword kKeywords[] = {
    {"$DCODE", Field::dCodes, 0},
    {"$HCODE", Field::hCodes, 0},
    {"$TCODE", Field::tCodes, 0},
    {"$GCODEW", Field::workCodes, 0},
    {"$GCODE", Field::gCodes, 0},
    {"$MCODE", Field::mCodes, 0},
    {"$NC", Field::ncPath, 0},
    {"$TTL", Field::toolPath, 0},
    {"$CTL", Field::controllerPath, 0},
    {"$MTL", Field::machinePath, 0},
    {"$LENR", Field::lengthRapid, 0},
    {"$LENF", Field::lengthFeed, 0},
    {"$LEN1", Field::lengthG00, 0},
    {"$LEN2", Field::lengthOther, 0},
    {"$LEN", Field::lengthTotal, 0},
    {"$EP_INFO", Field::stageInfo, 0},
    {"$EP_SUMMERY", Field::stageSummary, 0},
    {"$TIMER", Field::secondsRapid, 0},
    {"$TIMEF", Field::secondsFeed, 0},
    {"$TIME1", Field::secondsG00, 0},
    {"$TIME2", Field::secondsOther, 0},
    {"$TIME", Field::secondsTotal, 0},
    {"$TIMR", Field::hmsRapid, 0},
    {"$TIMF", Field::hmsFeed, 0},
    {"$TIM1", Field::hmsG00, 0},
    {"$TIM2", Field::hmsOther, 0},
    {"$TIM", Field::hmsTotal, 0},
    {"$MAXX2E", Field::cutMaxLessExofs, 0},
    {"$MAXY2E", Field::cutMaxLessExofs, 1},
    {"$MAXZ2E", Field::cutMaxLessExofs, 2},
    {"$MAXX2", Field::cutMax, 0},
    {"$MAXY2", Field::cutMax, 1},
    {"$MAXZ2", Field::cutMax, 2},
    {"$MAXXE", Field::allMaxLessExofs, 0},
    {"$MAXYE", Field::allMaxLessExofs, 1},
    {"$MAXZE", Field::allMaxLessExofs, 2},
    {"$MAXX", Field::allMax, 0},
    {"$MAXY", Field::allMax, 1},
    {"$MAXZ", Field::allMax, 2},
    {"$MAXS", Field::maxSpindle, 0},
    {"$MINX2E", Field::cutMinLessExofs, 0},
    {"$MINY2E", Field::cutMinLessExofs, 1},
    {"$MINZ2E", Field::cutMinLessExofs, 2},
    {"$MINX2", Field::cutMin, 0},
    {"$MINY2", Field::cutMin, 1},
    {"$MINZ2", Field::cutMin, 2},
    {"$MINXE", Field::allMinLessExofs, 0},
    {"$MINYE", Field::allMinLessExofs, 1},
    {"$MINZE", Field::allMinLessExofs, 2},
    {"$MINX", Field::allMin, 0},
    {"$MINY", Field::allMin, 1},
    {"$MINZ", Field::allMin, 2},
    {"$MAXF2", Field::maxFeedBelowRapid, 0},
    {"$MAXF", Field::maxFeed, 0},
    {"$MINF", Field::minFeed, 0},
    {"$RAPIDFEEDRATE", Field::rapidFeedrate, 0},
    {"$RAPIDFX", Field::machineRapid, 0},
    {"$RAPIDFY", Field::machineRapid, 1},
    {"$RAPIDFZ", Field::machineRapid, 2},
    {"$SIZE", Field::fileSize, 0},
    {"$LINES", Field::lineCount, 0},
    {"$EXOFS", Field::exofs, 0},
    {"$G5", Field::g5Offset, 0},
    {"$WK", Field::wkOffset, 0},
    {"$VOLUME", Field::volume, 0},
};

// A carriage return does not count, because WriteTemplateLine has already turned a closing CR LF
// into LF. The keyword code uses this test to avoid stepping over the NUL or swallowing the line
// feed.
bool IsLineEnd(char c) {
    return c == '\0' || c == '\n';
}

// Lets the X, Y and Z rows of the table share one case each; any axis other than 0 and 1 yields z.
double Coordinate(const Vec3& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// Used for $EXOFS, $G5 and $WK alike. Each number takes at least nine columns, so offsets printed
// below one another line up.
void PrintOffset(FILE* file, const Vec3& v) {
    Print(file, "(%9.3f,%9.3f,%9.3f)", v.x, v.y, v.z);
}

// The NC file's size in bytes; 0 when it cannot be read.
uint64_t NcFileSize() {
    // The size is asked for when the report is written, so it is that of the file on disk at that
    // moment. A file that has gone prints as 0 and does not stop the report.
    struct stat info {};
    if (::stat(gNcProgramPath.c_str(), &info) != 0) return 0;
    return uint64_t(info.st_size);
}

// The stage prefix of $EP_INFO and $EP_SUMMERY.
void PrintStagePrefix(FILE* file, int stage, int tool) {
    // Both forms have the same width: "T%3d |" and "T%02d  |" are six characters each, so tool 5
    // ("T05  |") and tool 120 ("T120 |") keep the columns aligned.
    if (tool >= kToolWideFormat)
        Print(file, "%3d | T%3d |", stage, tool);
    else
        Print(file, "%3d | T%02d  |", stage, tool);
}

// Writes one line per stage: number, tool and time, with the feed length and the whole length in
// between when summary is set. Each stage ends its own line, so whatever follows the keyword in
// the template starts on a new one; with no stages nothing is written.
void PrintStages(FILE* file, bool summary) {
    const NcStatistics& s = gNcStatistics;
    // The count is clamped to the capacity so that a larger or negative value cannot lead the loop
    // outside the stage records.
    const int stages = std::clamp(s.stageCount, 0, kStageCapacity);
    for (int stage = 1; stage <= stages; ++stage) {
        // Stages are printed from 1 but stored from 0.
        const int i = stage - 1;
        PrintStagePrefix(file, stage, s.stageTool[i]);
        if (summary) {
            std::fputc(' ', file);
            PrintWhole(file, 8, Rounded(s.stageFeedLength[i]));
            std::fputs(" | ", file);
            PrintWhole(file, 8, Rounded(s.stageLength[i]));
            std::fputs(" |", file);
        }
        // PrintHms begins with a space of its own, which is why the prefix and the summary columns
        // end directly in "|".
        PrintHms(file, Rounded(s.stageTime[i]));
        std::fputc('\n', file);
    }
}

// What one report needs besides the records: its own copy of the G map, from
// which $GCODEW takes the work-coordinate codes.
struct ReportContext {
    // Borrowed: WriteVerifyReport opens and closes this stream.
    FILE* out = nullptr;
    // One copy serves all lines of a template, so what $GCODEW removes stays removed for the lines
    // below, while gNcStatistics keeps the full map for the next report.
    std::array<uint8_t, kCodeUsageSize> gUsage{};
};

// Replaces the keyword at p (a "$") and returns the characters consumed; 0
// when no keyword starts there.
size_t ReplaceKeyword(ReportContext& context, const char* p) {
    FILE* out = context.out;
    const NcStatistics& s = gNcStatistics;
    const ControllerSettings& controller = gControllerSettings;
    // Entry 0 of the offset table is what $EXOFS prints and what the extent keywords ending in "E"
    // subtract: a maximum of 150 with an offset of 100 prints as 50.000.
    const Vec3& exofs = controller.workOffsetTable.entries[0];
    for (const Keyword& keyword : kKeywords) {
        // For the other dialects "$GCODEW" falls through to the "$GCODE" row: the full list is
        // printed and the "W" stays in the line as plain text.
        if (keyword.field == Field::workCodes && controller.dialect != kDialectFanuc) continue;
        if (!MatchWord(p, keyword.text)) continue;
        size_t consumed = std::strlen(keyword.text);
        const int a = keyword.axis;
        // The parts are rounded before they are added, so a printed total equals the sum of the
        // printed parts: 10.4 and 5.4 give 10, 5 and 15, although 15.8 by itself would round to
        // 16. If one part cannot be shown, its NaN carries into the total, which then prints as
        // "*" too.
        const double g00Length = Rounded(s.g00Length), otherLength = Rounded(s.nonG00Length);
        const double g00Time = Rounded(s.g00Time), otherTime = Rounded(s.nonG00Time);
        switch (keyword.field) {
        case Field::dCodes:
            PrintCodeList(out, 1, kLastOffsetNumber, s.dUsage);
            break;
        case Field::hCodes:
            PrintCodeList(out, 1, kLastOffsetNumber, s.hUsage);
            break;
        case Field::tCodes:
            // The upper end comes from the tool table; PrintCodeList cuts it to the size of the
            // map.
            PrintCodeList(out, 1, gToolTable.highestTool, gToolTable.toolUsed);
            break;
        case Field::workCodes:
            PrintCodeList(out, kFirstWorkCode, kLastWorkCode, context.gUsage);
            // The work-coordinate codes are taken out after being listed, so a later $GCODE does
            // not repeat them and a second $GCODEW prints "None". A $GCODE placed earlier in the
            // template still includes them.
            std::fill(context.gUsage.begin() + kFirstWorkCode,
                      context.gUsage.begin() + kLastWorkCode + 1, uint8_t{0});
            break;
        case Field::gCodes:
            PrintCodeList(out, 0, kLastCode, context.gUsage);
            break;
        case Field::mCodes:
            PrintCodeList(out, 0, kLastCode, s.mUsage);
            break;
        case Field::ncPath:
            std::fputs(gNcProgramPath.c_str(), out);
            break;
        case Field::toolPath:
            std::fputs(gSettingFilePaths.toolFile.c_str(), out);
            break;
        case Field::controllerPath:
            std::fputs(gSettingFilePaths.controllerFile.c_str(), out);
            break;
        case Field::machinePath:
            std::fputs(gSettingFilePaths.machineFile.c_str(), out);
            break;
        case Field::lengthRapid:
            PrintWhole(out, 7, Rounded(s.rapidLength));
            break;
        case Field::lengthFeed:
            PrintWhole(out, 7, Rounded(s.feedLength));
            break;
        case Field::lengthG00:
            PrintWhole(out, 7, g00Length);
            break;
        case Field::lengthOther:
            PrintWhole(out, 7, otherLength);
            break;
        case Field::lengthTotal:
            PrintWhole(out, 7, g00Length + otherLength);
            break;
        case Field::stageInfo:
            // A template line holding only this keyword gives one line per stage and then an empty
            // one, from the template's own line end.
            PrintStages(out, false);
            break;
        case Field::stageSummary:
            PrintStages(out, true);
            break;
        case Field::secondsRapid:
            PrintWhole(out, 7, Rounded(s.rapidTime));
            break;
        case Field::secondsFeed:
            PrintWhole(out, 7, Rounded(s.feedTime));
            break;
        case Field::secondsG00:
            PrintWhole(out, 7, g00Time);
            break;
        case Field::secondsOther:
            PrintWhole(out, 7, otherTime);
            break;
        case Field::secondsTotal:
            PrintWhole(out, 7, g00Time + otherTime);
            break;
        case Field::hmsRapid:
            PrintHms(out, Rounded(s.rapidTime));
            break;
        case Field::hmsFeed:
            PrintHms(out, Rounded(s.feedTime));
            break;
        case Field::hmsG00:
            PrintHms(out, g00Time);
            break;
        case Field::hmsOther:
            PrintHms(out, otherTime);
            break;
        case Field::hmsTotal:
            PrintHms(out, g00Time + otherTime);
            break;
        case Field::cutMaxLessExofs:
            Print(out, "%9.3f", s.cutMax[a] - Coordinate(exofs, a));
            break;
        case Field::cutMax:
            Print(out, "%9.3f", s.cutMax[a]);
            break;
        case Field::allMaxLessExofs:
            Print(out, "%9.3f", s.allMax[a] - Coordinate(exofs, a));
            break;
        case Field::allMax:
            Print(out, "%9.3f", s.allMax[a]);
            break;
        case Field::maxSpindle:
            Print(out, "%8d", Truncated(s.maxSpindleSpeed));
            break;
        case Field::cutMinLessExofs:
            Print(out, "%9.3f", s.cutMin[a] - Coordinate(exofs, a));
            break;
        case Field::cutMin:
            Print(out, "%9.3f", s.cutMin[a]);
            break;
        case Field::allMinLessExofs:
            Print(out, "%9.3f", s.allMin[a] - Coordinate(exofs, a));
            break;
        case Field::allMin:
            Print(out, "%9.3f", s.allMin[a]);
            break;
        case Field::maxFeedBelowRapid:
            Print(out, "%7d", Truncated(s.maxFeedBelowRapid));
            break;
        case Field::maxFeed:
            Print(out, "%7d", Truncated(s.maxFeed));
            break;
        case Field::minFeed:
            Print(out, "%7d", Truncated(s.minFeed));
            break;
        case Field::rapidFeedrate:
            // The setting is compared exactly with the "not set" value, and only that value prints
            // "NO", which is not padded to seven columns as the number is.
            if (gIniSettings.rapidFeedrate == kRapidFeedNotSet)
                std::fputs("NO", out);
            else
                Print(out, "%7d", Truncated(gIniSettings.rapidFeedrate));
            break;
        case Field::machineRapid:
            Print(out, "%7d", Truncated(gMachineSettings.rapidRate[a]));
            break;
        case Field::fileSize: {
            const uint64_t size = NcFileSize();
            if (size < kLargeFileSize)
                Print(out, "%9u", unsigned(size));
            else
                Print(out, "%llu", static_cast<unsigned long long>(size));
            break;
        }
        case Field::lineCount:
            Print(out, "%8d", s.lineCount);
            break;
        case Field::exofs:
            PrintOffset(out, exofs);
            break;
        case Field::g5Offset: {
            // The digit after "$G5" is consumed; G54..G59 are entries 1..6.
            const char digit = p[consumed];
            // Without a digit the bare "$G5" disappears and the text after it is kept.
            if (!IsDigit(digit)) break;
            ++consumed;
            const int n = digit - '0';
            // G54 reads entry 1 (4 - 3) and G59 entry 6 (9 - 3). For digits 0 to 3 the keyword and
            // its digit are consumed but nothing is printed, as the index would be 0 or negative.
            if (n >= 4) PrintOffset(out, controller.workOffsetTable.entries[n - 3]);
            break;
        }
        case Field::wkOffset: {
            // Two characters after "$WK" carry the number (WK01 for WK1).
            int n = 0, digits = 0;
            // Both characters are consumed whether or not they are digits, but never the line end.
            // "$WK12" reads 12, while "$WK1 " reads 1 and takes the space with it.
            for (int i = 0; i < 2 && !IsLineEnd(p[consumed]); ++i) {
                const char c = p[consumed++];
                // A digit counts only if all characters before it were digits. In "$WKA5" the "A"
                // leaves digits at 0, so the 5 is ignored and no offset is printed.
                if (digits == i && IsDigit(c)) {
                    n = n * 10 + (c - '0');
                    ++digits;
                }
            }
            if (digits > 0 && n <= kLastWkNumber)
                PrintOffset(out, controller.workOffsetTable.entries[n]);
            break;
        }
        case Field::volume:
            // The volume is worked out only when the template asks for it, and again at each
            // occurrence. The call has to come before the print, which reads its result from
            // gRemovedVolume.
            ComputeRemovedVolume();
            Print(out, "%.3f", gRemovedVolume);
            break;
        }
        // Reached for every matched keyword, even one that printed nothing, so the caller can tell
        // "replaced by nothing" from "unknown", which returns 0.
        return consumed;
    }
    return 0;
}

// Copies one template line with its keywords replaced.
void WriteTemplateLine(ReportContext& context, char* line) {
    // Lines end with LF in the report, whatever the template had.
    const size_t length = std::strlen(line);
    // The length test keeps the index from going below zero on a line of fewer than two
    // characters.
    if (length >= 2 && line[length - 2] == '\r' && line[length - 1] == '\n') {
        line[length - 2] = '\n';
        line[length - 1] = '\0';
    }
    const char* p = line;
    // Alternates between copying plain text up to the next "$" and handing that "$" to
    // ReplaceKeyword. Replacement text goes straight to the output and is not scanned again, so a
    // "$" inside a file path is printed as it is.
    while (*p != '\0') {
        const char* dollar = std::strchr(p, '$');
        if (dollar == nullptr) {
            std::fputs(p, context.out);
            return;
        }
        std::fwrite(p, 1, size_t(dollar - p), context.out);
        const size_t consumed = ReplaceKeyword(context, dollar);
        if (consumed > 0) {
            p = dollar + consumed;
        } else {
            // An unknown "$" goes with the character after it, but never
            // with the line end.
            p = dollar + 1;
            // Neither character is written: "$X5" leaves "5", and "$$NC" leaves "NC", because the
            // second "$" is skipped with the first. A "$" right before the line feed vanishes
            // alone, so the line still ends.
            if (!IsLineEnd(*p)) ++p;
        }
    }
}

// The short summary written when there is no template.
void WriteFixedSummary(FILE* out) {
    const NcStatistics& s = gNcStatistics;
    const AxisAssignment& axes = gControllerSettings.axisAssignment;
    const bool english = gRunState.englishMode != 0;
    // The extents are stored by axis slot, so the controller's assignment decides which slot is
    // printed under X, Y and Z.
    const int x = axes.programXSlot, y = axes.programYSlot, z = axes.programZSlot;
    // The lengths and the total time follow the rule of the template report: each part is rounded
    // first, then added.
    const double g00Length = Rounded(s.g00Length), otherLength = Rounded(s.nonG00Length);
    const double total = Rounded(s.g00Time) + Rounded(s.nonG00Time);
    const char* path = gNcProgramPath.c_str();
    if (english) {
        Print(out, "<<< \"%s\" Cutting Information >>>\n", path);
        std::fputs("\xE2\x80\xBB:\"verify_form.def\" is not found.\n", out);
        // Labels and numbers are written separately so that PrintWhole can put "*" in place of a
        // value that cannot be shown.
        std::fputs("Length of Rapid Path:", out);
        PrintWhole(out, 7, g00Length);
        std::fputs("\nLength of Feed Path:", out);
        PrintWhole(out, 7, otherLength);
        std::fputs("\nTime:", out);
        PrintWhole(out, 7, total);
        std::fputc('\n', out);
        Print(out, "Maximum X:%9.3f ,Y:%9.3f ,Z:%9.3f\n", s.allMax[x], s.allMax[y], s.allMax[z]);
        Print(out, "Minimum X:%9.3f ,Y:%9.3f ,Z:%9.3f\n", s.allMin[x], s.allMin[y], s.allMin[z]);
        return;
    }
    Print(out, "<<< \"%s\" の加工情報出力 >>>\n", path);
    std::fputs("\xE2\x80\xBB:\"verify_form.def\"が見つかりません。一部適当に出力しておきます。\n",
               out);
    std::fputs("早送り長さ:", out);
    PrintWhole(out, 7, g00Length);
    std::fputs("\n切削送り長さ:", out);
    PrintWhole(out, 7, otherLength);
    std::fputs("\n全加工時間:", out);
    PrintWhole(out, 7, total);
    std::fputc('\n', out);
    Print(out, "最大 X:%9.3f ,Y:%9.3f ,Z:%9.3f\n", s.allMax[x], s.allMax[y], s.allMax[z]);
    Print(out, "最小 X:%9.3f ,Y:%9.3f ,Z:%9.3f\n", s.allMin[x], s.allMin[y], s.allMin[z]);
}

// Tries the bare name first, which the system resolves against the current folder, then the
// program's folder, so a template next to the job takes precedence over the shared one. A null
// result makes WriteVerifyReport write the fixed summary; otherwise the caller closes the stream.
FILE* OpenTemplate() {
    FILE* file = OpenStream(kVerifyTemplateName, "r");
    if (file != nullptr) return file;
    const std::string inProgramFolder =
        JoinPath(gSettingFilePaths.programFolder, kVerifyTemplateName);
    return OpenStream(inProgramFolder.c_str(), "r");
}

} // namespace

// With fixed naming the report lies in the configured folder as "verify." plus the suffix. With
// automatic naming it lies beside the NC program: suffix "txt" turns "O1000.nc" into
// "O1000_verify.txt".
std::string VerifyReportFileName() {
    const IniSettings& ini = gIniSettings;
    const std::string suffix = SafeSuffix();
    if (ini.namingModeVerify != kNamingAuto)
        return JoinPath(ini.targetVerifyDir, std::string(kFixedStem) + suffix);
    // The program's folder as it is; its name without the last extension.
    char folder[256] = {};
    char name[256] = {};
    DirectoryOfPath(gNcProgramPath.c_str(), folder);
    FileNameOfPath(gNcProgramPath.c_str(), 0, name);
    // Only the program's name is shortened, so infix and suffix survive whole. With the suffix
    // "txt" the name may keep 255 - 8 - 3 = 244. The suffix is limited to 15, so this unsigned
    // subtraction stays at 232 or more and cannot wrap.
    const size_t room = kNameMax - std::strlen(kAutoInfix) - suffix.size();
    // The folder is joined without adding a separator, so it must already end in one.
    return std::string(folder) + CutWholeCharacters(name, room) + kAutoInfix + suffix;
}

// Returns 1 when the report was written and closed, 0 when it could not be opened or completed. A
// missing template is not a failure. The statistics must be filled before the call, as they are
// only read here.
int WriteVerifyReport(uintptr_t window, int noOpen) {
    const IniSettings& ini = gIniSettings;
    // 1. The report file.
    const std::string path = VerifyReportFileName();
    // An automatic name already carries its folder, so OpenOutputFile then gets an empty folder
    // instead of the target one.
    const bool automatic = ini.namingModeVerify == kNamingAuto;
    FILE* out = OpenOutputFile(ini.createModeVerify == kCreateAppend ? 1 : 0, path.c_str(),
                               automatic ? "" : ini.targetVerifyDir.c_str(), 1);
    // Nothing else is open yet, so leaving here needs no clean-up.
    if (out == nullptr) return 0;

    // 2. The template, or the fixed summary without one.
    FILE* form = OpenTemplate();
    if (form == nullptr) {
        WriteFixedSummary(out);
    } else {
        ReportContext context;
        context.out = out;
        // Taken afresh for each report, since $GCODEW changes the copy.
        context.gUsage = gNcStatistics.gUsage;
        char line[kTemplateLine];
        // A line longer than the buffer arrives in pieces of up to 1023 characters, each treated
        // as a line of its own, so a keyword is recognised only when it lies within one piece.
        while (std::fgets(line, sizeof line, form) != nullptr)
            WriteTemplateLine(context, line);
        std::fclose(form);
    }
    // Put in place only when written whole; a failure has been shown.
    if (!CloseOutputFile(out)) return 0;

    // 3. Shown with its associated program unless asked not to.
    if (!noOpen && gReportServices.openWithShell != nullptr)
        gReportServices.openWithShell(window, path.c_str());
    // The report counts as written even when noOpen is set or no shell hook is registered.
    return 1;
}

// Writes the used numbers from first to last, separated by commas and with at least two digits,
// such as "05,54,100", or "None" when there are none.
void PrintCodeList(FILE* file, int first, int last, std::span<const uint8_t> usage) {
    // Both ends are cut to the map, so callers may pass a range larger than it. An empty map makes
    // last -1 and the loop does not run.
    last = std::min(last, int(usage.size()) - 1);
    first = std::max(first, 0);
    int listed = 0;
    for (int i = first; i <= last; ++i) {
        // Only the value 1 marks a code as used; any other value leaves it out.
        if (usage[size_t(i)] != 1) continue;
        if (listed > 0) std::fputc(',', file);
        Print(file, "%02d", i);
        ++listed;
    }
    if (listed == 0) std::fputs("None", file);
}

// Expects seconds already passed through Rounded; a fraction would be cut off. The output starts
// with a space, and 3725 prints as " 01:02:05".
void PrintHms(FILE* file, double seconds) {
    // Has to come before the conversion below, which is undefined for NaN or a value too large for
    // long long.
    if (!Shown(seconds)) {
        std::fputs(" **:**:**", file);
        return;
    }
    // A negative time is shown as zero, which also keeps the remainders below from turning
    // negative.
    const long long whole = std::max(static_cast<long long>(seconds), 0LL);
    const long long hours = whole / 3600;
    // The whole minutes without those already counted as hours: 3725 / 60 is 62, and 62 % 60
    // leaves 2.
    const int minutes = int(whole / 60 % 60);
    const int rest = int(whole % 60);
    // From 100 hours on the field grows to hold every digit, so 360000 seconds print as "
    // 100:00:00", one column wider than usual.
    if (hours >= 100)
        Print(file, " %lld:%02d:%02d", hours, minutes, rest);
    else
        Print(file, " %02lld:%02d:%02d", hours, minutes, rest);
}
