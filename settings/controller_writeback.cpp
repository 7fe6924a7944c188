// Writing the tool offsets and work offsets of memory back into the
// controller file: its MEMORY lines of the kind are rewritten where they
// stand, every other byte is copied, the entries the file did not hold are
// appended, and the file is replaced through its ".new" copy, the previous
// file being kept as ".bak".
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <string>
#include <vector>

#include "platform/c_locale.h"
#include "platform/file_replace.h"
#include "platform/file_times.h"
#include "platform/message_box.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "settings/setting_file_watch.h"
#include "settings/text_scanners.h"
#include "workpiece/shell_services.h"

namespace {

constexpr int kMaxLineLength = 1023; // the part of a line that is read, as the reader does
constexpr char kMessageCaption[] = "VELMOR2000";
constexpr char kNewSuffix[] = ".new";
constexpr char kBackupSuffix[] = ".bak";
constexpr int kG5DigitToEntry = 3; // G54 .. G59 are entries 1 .. 6
constexpr int kLastG5Entry = 6;

// One line of the file: its bytes without the line end, and the end itself
// ("\r\n", "\n", or empty for a last line without one).
struct FileLine {
    std::string text;
    std::string end;
};

std::vector<FileLine> SplitLines(const std::string& bytes) {
    std::vector<FileLine> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t feed = bytes.find('\n', start);
        FileLine line;
        if (feed == std::string::npos) {
            line.text = bytes.substr(start);
            start = bytes.size();
        } else {
            size_t textEnd = feed;
            if (textEnd > start && bytes[textEnd - 1] == '\r') --textEnd;
            line.text = bytes.substr(start, textEnd - start);
            line.end = bytes.substr(textEnd, feed + 1 - textEnd);
            start = feed + 1;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// The line end the appended lines take: the file's first one, else LF.
std::string FileLineEnd(const std::vector<FileLine>& lines) {
    for (const FileLine& line : lines)
        if (!line.end.empty()) return line.end;
    return "\n";
}

__attribute__((format(printf, 1, 2))) std::string FormatInCLocale(const char* format, ...) {
    const locale_t previous = uselocale(CLocale());
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        text.resize(size_t(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(size_t(length));
    }
    va_end(again);
    uselocale(previous);
    return text;
}

// The bytes of the whole file; 0 when it does not open or cannot be read.
int ReadWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (file == nullptr) return 0;
    char buffer[8192];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed ? 0 : 1;
}

// The line as the reader scans it: cut to the length read, with the line
// end that the scanners read as 0.
std::string ScanText(const FileLine& line) {
    std::string scan = line.text.substr(0, kMaxLineLength);
    scan += '\n';
    return scan;
}

// The position of the sub-key of a MEMORY line, or -1 for any other line.
int MemorySubKey(const char* line) {
    if (!MatchWord(line, "MEMORY")) return -1;
    int pos = int(std::strlen("MEMORY"));
    SkipBlanksEquals(pos, line);
    return pos;
}

// The table index of the next number at or right of pos, as the reader takes
// it: its integer part when that lies in [low, high], else -1.
int NextIndex(const char* line, int pos, int low, int high) {
    double value = 0.0;
    ScanDouble(pos, line, value);
    if (!(value >= low && value < high + 1.0)) return -1;
    return int(value);
}

// The MEMORY line of offset n of the kind (0 D, 1 H), or "" when the entry is
// all 0 and is dropped from the file.
std::string ToolOffsetLine(int kind, int n, const std::string& end) {
    const OffsetMemory& memory = gControllerSettings.offsetMemory;
    const char letter = kind == 0 ? 'D' : 'H';
    const float geometry = kind == 0 ? memory.dGeometry[size_t(n)] : memory.hGeometry[size_t(n)];
    const float wear = kind == 0 ? memory.dWear[size_t(n)] : memory.hWear[size_t(n)];
    if (gControllerSettings.offsetMemoryType == 1) {
        if (geometry == 0.0f) return "";
        return FormatInCLocale("MEMORY %c%02d= %f", letter, n, double(geometry)) + end;
    }
    if (geometry == 0.0f && wear == 0.0f) return "";
    return FormatInCLocale("MEMORY %c%02d= %f,%f", letter, n, double(geometry), double(wear)) + end;
}

// The MEMORY line of work entry n in the WK or the G5 form, or "" when all
// three values are 0.
std::string WorkOffsetLine(int n, bool g5Form, const std::string& end) {
    const Vec3& v = gControllerSettings.workOffsetTable.entries[size_t(n)];
    if (v.x == 0.0 && v.y == 0.0 && v.z == 0.0) return "";
    if (g5Form)
        return FormatInCLocale("MEMORY G5%d= (%f,%f,%f)", n + kG5DigitToEntry, v.x, v.y, v.z) + end;
    return FormatInCLocale("MEMORY WK%d= (%f,%f,%f)", n, v.x, v.y, v.z) + end;
}

// Before appended lines a last line without a line end gets one.
void EndLastLine(std::string& text, const std::string& end) {
    if (!text.empty() && text.back() != '\n') text += end;
}

void ReportWriteBack(const char* english, const char* japanese, const std::string& path,
                     int error) {
    const std::string reason = error != 0 ? std::string("\n(") + std::strerror(error) + ")" : "";
    const std::string e = english + ("\n" + path) + reason;
    const std::string j = japanese + ("\n" + path) + reason;
    ShowTopmostMessage(j.c_str(), e.c_str(), kMessageCaption,
                       kMessageBoxOk | kMessageBoxIconWarning);
}

// Steps 4 and 5: the new text in place of the file, the old one as its
// backup, and the file's new time for the watcher.
int ReplaceControllerFile(const std::string& path, const std::string& newText,
                          const std::string& oldBytes) {
    const int replaced =
        ReplaceFileKeepingBackup(path.c_str(), newText.data(), newText.size(), oldBytes.data(),
                                 oldBytes.size(), kNewSuffix, kBackupSuffix);
    if (replaced == 0) {
        ReportWriteBack("The CTL-file could not be rewritten; it stays as it was.",
                        "コントローラー定義ファイルを書き換えられませんでした。元のままです。",
                        path, errno);
        return kWriteBackNotReplaced;
    }
    gSettingFileWatch.controllerTime = FileWriteTimeNs(path);
    if (replaced < 0) {
        ReportWriteBack(
            "The CTL-file was rewritten, but its backup could not be kept.",
            "コントローラー定義ファイルを書き換えましたが、バックアップを残せませんでした。", path,
            errno);
        return kWriteBackNoBackup;
    }
    return 1;
}

// Step 1: the file's bytes; a file that cannot be read is reported.
int ReadControllerBytes(const std::string& path, std::string& bytes) {
    if (ReadWholeFile(path, bytes)) return 1;
    ReportWriteBack("The CTL-file could not be read; the offsets were not written.",
                    "コントローラー定義ファイルを読めないため、オフセットを書き込めませんでした。",
                    path, errno);
    return 0;
}

} // namespace

int WriteBackToolOffsets(int kind) {
    const std::string path = gSettingFilePaths.controllerFile;
    const char letter[2] = {kind == 0 ? 'D' : 'H', '\0'};

    // 1. The file as it is now; the seen-flags start clear.
    std::string oldBytes;
    if (!ReadControllerBytes(path, oldBytes)) return kWriteBackNotRead;
    std::vector<char> seen(kOffsetMemorySize, 0);

    // 2. Every line copied, the MEMORY lines of the kind rewritten from memory.
    const std::vector<FileLine> lines = SplitLines(oldBytes);
    const std::string end = FileLineEnd(lines);
    std::string text;
    text.reserve(oldBytes.size());
    for (const FileLine& line : lines) {
        const std::string scan = ScanText(line);
        const int key = MemorySubKey(scan.c_str());
        const int n = (key >= 0 && MatchWord(scan.c_str() + key, letter))
                          ? NextIndex(scan.c_str(), key + 1, 0, kOffsetMemorySize - 1)
                          : -1;
        if (n < 0) {
            text += line.text + line.end;
            continue;
        }
        text += ToolOffsetLine(kind, n, line.end);
        seen[size_t(n)] = 1;
    }

    // 3. The numbers the file did not hold, in ascending order.
    std::string appended;
    for (int n = 1; n < kOffsetMemorySize; ++n)
        if (!seen[size_t(n)]) appended += ToolOffsetLine(kind, n, end);
    if (!appended.empty()) {
        EndLastLine(text, end);
        text += appended;
    }

    // 4-5.
    return ReplaceControllerFile(path, text, oldBytes);
}

int WriteBackWorkOffsets() {
    const std::string path = gSettingFilePaths.controllerFile;

    std::string oldBytes;
    if (!ReadControllerBytes(path, oldBytes)) return kWriteBackNotRead;
    std::vector<char> seen(kWorkOffsetEntries, 0);

    // The WK and G5 lines rewritten in their own form; EXOFS and the rest copied.
    const std::vector<FileLine> lines = SplitLines(oldBytes);
    const std::string end = FileLineEnd(lines);
    std::string text;
    text.reserve(oldBytes.size());
    for (const FileLine& line : lines) {
        const std::string scan = ScanText(line);
        const char* s = scan.c_str();
        const int key = MemorySubKey(s);
        int entry = -1;
        bool g5Form = false;
        if (key >= 0 && !MatchWord(s + key, "EXOFS")) {
            if (MatchWord(s + key, "WK")) {
                entry = NextIndex(s, key + 2, 1, kWorkOffsetEntries - 1);
            } else if (MatchWord(s + key, "G5")) {
                const int digit =
                    NextIndex(s, key + 2, 1 + kG5DigitToEntry, kLastG5Entry + kG5DigitToEntry);
                entry = digit < 0 ? -1 : digit - kG5DigitToEntry;
                g5Form = true;
            }
        }
        if (entry < 0) {
            text += line.text + line.end;
            continue;
        }
        text += WorkOffsetLine(entry, g5Form, line.end);
        seen[size_t(entry)] = 1;
    }

    // The entries the file did not hold; G54 to G59 in their G5 form for the
    // FANUC type.
    const bool fanuc = gControllerSettings.dialect == kDialectFanuc;
    std::string appended;
    for (int n = 1; n < kWorkOffsetEntries; ++n)
        if (!seen[size_t(n)]) appended += WorkOffsetLine(n, fanuc && n <= kLastG5Entry, end);
    if (!appended.empty()) {
        EndLastLine(text, end);
        text += appended;
    }

    return ReplaceControllerFile(path, text, oldBytes);
}
