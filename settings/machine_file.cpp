// The machine definition file (".MTL"): each line is matched, from its first
// character and without regard to case, against the keywords in their fixed
// order (a longer keyword before its prefix) and its value is taken into
// gMachineSettings. Times, rates and accelerations are taken only inside
// their sensible ranges, indexes only inside their tables; a refused value
// is reported with the file and line.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_times.h"
#include "platform/text_encoding.h"
#include "plugins/plugin_host.h"
#include "settings/ini_settings.h"
#include "settings/machine_settings.h"
#include "settings/setting_file_problems.h"
#include "settings/setting_file_watch.h"
#include "settings/setting_lines.h"
#include "settings/text_scanners.h"
#include "workpiece/shell_services.h"

MachineSettings gMachineSettings;

namespace {

constexpr const char* kMessageCaption = "VELMOR2000";
// Fixed columns of the format (0-based).
constexpr int kNameColumn = 5;              // "NAME" value from the sixth character
constexpr int kAtcTypeColumn = 9;           // "ATC TYPE" value from the tenth character
constexpr int kIniColumn = 4;               // "INI" value from the fifth character
constexpr int kIniNumberOffset = 10;        // "ATTACHMENT" and its blank after that
constexpr int kAttachmentNumberColumn = 11; // ATTACHMENT n: n at the twelfth character
constexpr int kAttachmentShapeColumn = 13;  // the shape word from the fourteenth
// The T-word split divides T by 10 to the power of its second number.
constexpr int kMaxSplitDigits = 9;

// NOTE: the ranges a machine value is taken from. Outside them a value is a
// slip of the pen (a lost decimal point, an exponent) that would make the
// time estimate meaningless or overflow its sums, or a feed of 0 in the
// optimised program; the earlier value stays.
struct ValueRange {
    float lowest, highest;
};
constexpr ValueRange kToolChangeSeconds = {0.0f, 3600.0f};
constexpr ValueRange kRateMillimetresPerMinute = {1.0f, 1000000.0f}; // rapids and feeds
constexpr ValueRange kAccelerationG = {0.001f, 10.0f};

enum class MachineKey {
    name,
    atcType,
    toolChangeTime,
    rapid,
    rapidAcceleration,
    maximumFeed,
    maximumFeedAll,
    acceleration,
    ini,
    attachment
};

struct MachineKeyword {
    const char* word;
    MachineKey key;
    int axis;
};

// In the order the lines are tested: the first keyword that matches over its
// own length decides the line.
const MachineKeyword kKeywords[] = {
    {"NAME", MachineKey::name, 0},
    {"ATC TYPE", MachineKey::atcType, 0},
    {"TOOL CHANGE TIME", MachineKey::toolChangeTime, 0},
    {"RAPID(X)", MachineKey::rapid, 0},
    {"RAPID(Y)", MachineKey::rapid, 1},
    {"RAPID(Z)", MachineKey::rapid, 2},
    {"RAPID ACCELERATION(X)", MachineKey::rapidAcceleration, 0},
    {"RAPID ACCELERATION(Y)", MachineKey::rapidAcceleration, 1},
    {"RAPID ACCELERATION(Z)", MachineKey::rapidAcceleration, 2},
    {"MAXIMUM FEEDRATE(X)", MachineKey::maximumFeed, 0},
    {"MAXIMUM FEEDRATE(Y)", MachineKey::maximumFeed, 1},
    {"MAXIMUM FEEDRATE(Z)", MachineKey::maximumFeed, 2},
    {"MAXIMUM FEEDRATE", MachineKey::maximumFeedAll, 0},
    {"ACCELERATION(X)", MachineKey::acceleration, 0},
    {"ACCELERATION(Y)", MachineKey::acceleration, 1},
    {"ACCELERATION(Z)", MachineKey::acceleration, 2},
    {"MAXIMUM ACCELERATION(X)", MachineKey::acceleration, 0},
    {"MAXIMUM ACCELERATION(Y)", MachineKey::acceleration, 1},
    {"MAXIMUM ACCELERATION(Z)", MachineKey::acceleration, 2},
    {"INI", MachineKey::ini, 0},
    {"ATTACHMENT", MachineKey::attachment, 0},
};

// State of one machine-file read.
struct MachineFileRead {
    std::string path;
    int lineNumber = 0; // 1-based line of the file
    int iniLine = 0;    // line of the last INI line
    std::vector<SettingFileProblem> problems;
};

int LineLength(const char* line) {
    return int(std::strlen(line));
}

// A fixed column, never past the line's terminating NUL.
int ColumnWithin(const char* line, int column) {
    return std::min(column, LineLength(line));
}

// The integer at pos as the C library's atoi reads it (blanks skipped, an
// optional sign, the digits), in the C locale and clamped to the int range.
// found := 0 when no digit follows.
int ReadIntAt(const char* line, int pos, int& found) {
    found = 0;
    int length = LineLength(line);
    if (pos < 0 || pos >= length) return 0;
    const char* p = line + pos;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long value = 0;
    while (*p >= '0' && *p <= '9') {
        found = 1;
        if (value <= INT_MAX) value = value * 10 + (*p - '0');
        ++p;
    }
    if (negative) value = -value;
    return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

void AddProblem(MachineFileRead& read, int line, const std::string& english,
                const std::string& japanese) {
    const std::string where = read.path + "(" + std::to_string(line) + "): ";
    read.problems.push_back({line, where + english, where + japanese});
}

std::string FormatValue(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// One message for all problems of a read.
void ShowMachineFileProblems(const MachineFileRead& read) {
    ShowSettingFileProblems(read.problems,
                            "The MTL-file has errors:", "機械定義ファイルに誤りがあります:", 0);
}

// NAME: the rest of the line after the blanks and "=", handed to the sync
// plug-in when it asks for it.
void ReadNameLine(const char* line) {
    int pos = ColumnWithin(line, kNameColumn);
    SkipBlanksEquals(pos, line);
    std::string name(line + pos);
    if (!name.empty() && name.back() == '\n') name.pop_back();
    name = DecodeSettingText(name);
    CutUtf8(name, kMachineNameLimit);
    gMachineSettings.name = name;

    const SyncPlugin& sync = gPluginTables.sync;
    if (sync.library != nullptr && sync.VLSYNCGETNAME != nullptr) {
        char text[kMachineNameLimit + 1] = {};
        std::memcpy(text, name.data(), name.size());
        int32_t value = gSyncMachineAnswer;
        sync.VLSYNCGETNAME(text, &value);
        gSyncMachineAnswer = value;
    }
}

// ATC TYPE: DIRECT (optionally "DIRECT Ta,b", the T-word split), WAIT2, WAIT.
void ReadAtcTypeLine(MachineFileRead& read, const char* line) {
    MachineSettings& m = gMachineSettings;
    int pos = ColumnWithin(line, kAtcTypeColumn);
    SkipBlanksEquals(pos, line);
    const char* word = line + pos;
    if (MatchWord(word, "DIRECT")) {
        m.toolChangeType = kToolChangeDirect;
        const int length = LineLength(line);
        const int tPos = pos + 7; // "DIRECT", one character, then T
        if (tPos < length && word[6] != '\n' && (line[tPos] == 'T' || line[tPos] == 't')) {
            int foundFirst = 0, foundSecond = 0;
            const int first = ReadIntAt(line, tPos + 1, foundFirst);
            const char* comma = std::strchr(line + tPos + 1, ',');
            const int second =
                comma != nullptr ? ReadIntAt(line, int(comma - line) + 1, foundSecond) : 0;
            if (!foundFirst || !foundSecond || first < 0 || second < 0 ||
                second > kMaxSplitDigits) {
                AddProblem(read, read.lineNumber,
                           "ATC TYPE DIRECT T needs two numbers a,b with b from 0 to 9; the T "
                           "word is not split.",
                           "ATC TYPE DIRECT T には a,b の二つの数 (b は 0 から 9) "
                           "が必要です。T ワードは分けません。");
                return;
            }
            m.tWordSplit = 4;
            m.tWordSplitFirst = first;
            m.tWordSplitSecond = second;
        }
    } else if (MatchWord(word, "WAIT2")) {
        m.toolChangeType = kToolChangeWait2;
    } else if (MatchWord(word, "WAIT")) {
        m.toolChangeType = kToolChangeWait;
    } else {
        m.toolChangeType = kToolChangeDirect;
    }
}

// A value taken only inside its range; the fields keep their values else.
int TakeInRange(MachineFileRead& read, const char* keyword, float value, ValueRange range,
                float* fields, int count = 1) {
    if (value >= range.lowest && value <= range.highest) {
        for (int k = 0; k < count; ++k)
            fields[k] = value;
        return 1;
    }
    const std::string text = std::string(keyword) + " " + FormatValue(value);
    char lowest[32], highest[32];
    std::snprintf(lowest, sizeof lowest, "%.10g", double(range.lowest));
    std::snprintf(highest, sizeof highest, "%.10g", double(range.highest));
    AddProblem(read, read.lineNumber,
               text + " is not from " + lowest + " to " + highest + "; not used.",
               text + " は " + lowest + " から " + highest + " の範囲外なので使いません。");
    return 0;
}

// ATTACHMENT n [SQUARE w,l,w,l...]: lists number n and, with SQUARE, defines
// record n. Returns 0 when the list is full and reading must end.
int ReadAttachmentLine(MachineFileRead& read, const char* line) {
    MachineSettings& m = gMachineSettings;
    if (m.attachmentCount >= kAttachmentListLimit) return 0;
    int found = 0;
    const int n = ReadIntAt(line, kAttachmentNumberColumn, found);
    if (!found || n < 0 || n >= kAttachmentRecordCount) {
        const std::string value = found ? std::to_string(n) : std::string("(none)");
        AddProblem(read, read.lineNumber,
                   "ATTACHMENT number " + value + " is not from 0 to 9; the line is ignored.",
                   "ATTACHMENT の番号 " + value + " は 0 から 9 ではないので無視します。");
        return 1;
    }
    m.attachmentNumbers[m.attachmentCount++] = n;

    int pos = ColumnWithin(line, kAttachmentShapeColumn);
    SkipBlanksEquals(pos, line);
    if (!MatchWord(line + pos, "SQUARE")) return 1;
    AttachmentRecord& record = m.attachments[n];
    record.defined = 1;
    record.shape = 0;
    pos += 6;
    int steps = 0;
    for (; steps < kAttachmentStepLimit; ++steps) {
        float width = 0.0f, length = 0.0f;
        if (steps == 0)
            ScanFloat(pos, line, width);
        else
            ScanFloatAfterComma(pos, line, width);
        if (width == 0.0f) break;
        ScanFloatAfterComma(pos, line, length);
        record.stepWidths[steps] = width;
        record.stepLengths[steps] = length;
    }
    record.stepCount = steps;
    return 1;
}

// One line of the file; returns 0 when reading must end.
int ReadMachineLine(MachineFileRead& read, const char* line) {
    MachineSettings& m = gMachineSettings;
    for (const MachineKeyword& keyword : kKeywords) {
        if (!MatchWord(line, keyword.word)) continue;
        // Numbers start one character behind the keyword.
        int pos = ColumnWithin(line, int(std::strlen(keyword.word)) + 1);
        float value = 0.0f;
        switch (keyword.key) {
        case MachineKey::name:
            ReadNameLine(line);
            break;
        case MachineKey::atcType:
            ReadAtcTypeLine(read, line);
            break;
        case MachineKey::toolChangeTime:
            ScanFloat(pos, line, value);
            TakeInRange(read, keyword.word, value, kToolChangeSeconds, &m.toolChangeTime);
            break;
        case MachineKey::rapid:
            ScanFloat(pos, line, value);
            TakeInRange(read, keyword.word, value, kRateMillimetresPerMinute,
                        &m.rapidRate[keyword.axis]);
            break;
        case MachineKey::rapidAcceleration:
            ScanFloat(pos, line, value);
            TakeInRange(read, keyword.word, value, kAccelerationG,
                        &m.rapidAcceleration[keyword.axis]);
            break;
        case MachineKey::maximumFeed:
            ScanFloat(pos, line, value);
            TakeInRange(read, keyword.word, value, kRateMillimetresPerMinute,
                        &m.maximumFeed[keyword.axis]);
            break;
        case MachineKey::maximumFeedAll:
            ScanFloat(pos, line, value);
            TakeInRange(read, keyword.word, value, kRateMillimetresPerMinute, m.maximumFeed, 3);
            break;
        case MachineKey::acceleration:
            ScanFloat(pos, line, value);
            TakeInRange(read, keyword.word, value, kAccelerationG, &m.acceleration[keyword.axis]);
            break;
        case MachineKey::ini: {
            int iniPos = ColumnWithin(line, kIniColumn);
            SkipBlanksEquals(iniPos, line);
            int found = 0;
            m.mountedAttachment = ReadIntAt(line, iniPos + kIniNumberOffset, found);
            read.iniLine = read.lineNumber;
            break;
        }
        case MachineKey::attachment:
            return ReadAttachmentLine(read, line);
        }
        return 1;
    }
    return 1;
}

} // namespace

void ReadMachineFile() {
    MachineSettings& m = gMachineSettings;
    MachineFileRead read;
    read.path = gSettingFilePaths.machineFile;

    // Step 1: the tool change goes back to DIRECT; the file's time.
    m.toolChangeType = kToolChangeDirect;
    m.tWordSplit = m.tWordSplitFirst = m.tWordSplitSecond = 0;
    gSettingFileWatch.machineTime = FileWriteTimeNs(read.path);

    // Step 2: open; a missing file keeps every other value.
    std::vector<SettingLine> lines;
    if (!ReadSettingLines(read.path, lines)) {
        gSettingFileWatch.machineStatus = -1;
        const std::string english = "The MTL-file is not found.\n" + read.path;
        const std::string japanese = "機械定義ファイルが見つかりません。\n" + read.path;
        ShowTopmostMessage(japanese.c_str(), english.c_str(), kMessageCaption, 0);
        return;
    }

    // Step 3: read; the attachment list starts empty.
    gSettingFileWatch.machineStatus = 1;
    m.attachmentCount = 0;
    m.mountedAttachment = 0;

    // Step 4: the lines; an eleventh ATTACHMENT line ends the reading.
    for (const SettingLine& line : lines) {
        read.lineNumber = line.lineNumber;
        if (!ReadMachineLine(read, line.text.c_str())) break;
    }

    // The mounted attachment must name one of the listed attachments.
    if (m.mountedAttachment < 0 || m.mountedAttachment > m.attachmentCount) {
        AddProblem(read, read.iniLine,
                   "INI ATTACHMENT " + std::to_string(m.mountedAttachment) + " is not one of the " +
                       std::to_string(m.attachmentCount) +
                       " ATTACHMENT lines; no attachment is mounted.",
                   "INI ATTACHMENT " + std::to_string(m.mountedAttachment) + " は " +
                       std::to_string(m.attachmentCount) +
                       " 個の ATTACHMENT 行のどれでもないので、アタッチメントなしとします。");
        m.mountedAttachment = 0;
    }
    ShowMachineFileProblems(read);
}

void ResetMachineSettings() {
    gMachineSettings = MachineSettings{};
}
