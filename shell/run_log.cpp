// The run log "velmor.log" of unattended work, with its time stamp, and the
// opener of text output files that creates a missing folder and can tell the
// user that a file cannot be written.
#include "shell/run_log.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "settings/ini_settings.h"
#include "settings/paths.h"
#include "workpiece/shell_services.h"

RunLog gRunLog;

namespace {

const char kRunLogName[] = "velmor.log";
// The separator before the path is the full-width colon (U+FF1A).
const char kStampFormat[] = "%04d/%02d/%02d %02d:%02d:%02d\xEF\xBC\x9A%s";

int SystemLocalTime(std::tm& out) {
    const std::time_t now = std::time(nullptr);
    return ::localtime_r(&now, &out) != nullptr ? 1 : 0;
}

LocalTimeSource gLocalTimeSource = SystemLocalTime;

// Where the last stamp's line begins: the log file and the offset in it.
struct StampedLine {
    std::string path;
    long start = -1; // -1: no stamp written
};

StampedLine gStampedLine;

// True for a path written for Windows: a drive ("C:") or a "\" separator
// (a CP932 trail byte of the same code does not count). Such a path is not
// found here; writing it would make a stray file in the current directory.
bool IsWindowsPath(const std::string& path) {
    if (path.size() >= 2 && path[1] == ':') return true;
    const bool cp932 = !IsValidUtf8(path);
    for (size_t i = 0; i < path.size(); ++i) {
        if (cp932 && IsCp932LeadByte(static_cast<unsigned char>(path[i]))) {
            ++i;
        } else if (path[i] == '\\') {
            return true;
        }
    }
    return false;
}

} // namespace

void SetLogTimeSource(LocalTimeSource source) {
    gLocalTimeSource = source != nullptr ? source : SystemLocalTime;
}

void ResetRunLog() {
    if (gRunLog.file != nullptr) std::fclose(gRunLog.file);
    gRunLog = RunLog{};
    gLocalTimeSource = SystemLocalTime;
    gStampedLine = StampedLine{};
}

FILE* OpenOutputFile(int append, const char* path, const char* folder, int showMessage) {
    const std::string target = path != nullptr ? path : "";
    const std::string folderText = folder != nullptr ? folder : "";
    const char* mode = append ? "a" : "w";
    const bool windowsPath = IsWindowsPath(target);

    // 1. Open as asked.
    FILE* file = nullptr;
    int error = ENOENT;
    if (!windowsPath) {
        file = OpenStream(target.c_str(), mode);
        if (file != nullptr) return file;
        error = errno;
    }
    // 2. A missing folder: make it (one level) and try once more.
    if (!windowsPath && error == ENOENT && !folderText.empty() && !IsWindowsPath(folderText)) {
        ::mkdir(folderText.c_str(), 0777);
        file = OpenStream(target.c_str(), mode);
        if (file != nullptr) return file;
    }
    // 3. Tell the user when asked to.
    if (showMessage) {
        ShowTopmostMessage("書き込み保護されています", "Write protect", target.c_str(),
                           kMessageBoxOk);
    }
    return nullptr;
}

FILE* OpenRunLog() {
    if (gRunLog.file != nullptr) return gRunLog.file; // kept open for a run
    gRunLog.path = JoinPath(gIniSettings.targetLogDir, kRunLogName);
    gRunLog.file = OpenOutputFile(1, gRunLog.path.c_str(), gIniSettings.targetLogDir.c_str(), 0);
    return gRunLog.file;
}

void WriteLogStamp(const char* path) {
    if (gRunLog.file == nullptr) return;
    std::tm now{};
    if (!gLocalTimeSource(now)) return;
    // The line starts at the end of the file (the log is appended to).
    std::fflush(gRunLog.file);
    struct stat info {};
    gStampedLine.path = gRunLog.path;
    gStampedLine.start = ::fstat(fileno(gRunLog.file), &info) == 0 ? long(info.st_size) : -1;
    std::fprintf(gRunLog.file, kStampFormat, now.tm_year + 1900, now.tm_mon + 1, now.tm_mday,
                 now.tm_hour, now.tm_min, now.tm_sec, path != nullptr ? path : "");
    // On disk at once, so that a run that is killed keeps its stamp.
    std::fflush(gRunLog.file);
}

std::string RunLogLineSoFar() {
    if (gStampedLine.start < 0) return "";
    if (gRunLog.file != nullptr) std::fflush(gRunLog.file);
    FILE* in = OpenStream(gStampedLine.path.c_str(), "rb");
    if (in == nullptr) return "";
    std::string line;
    if (std::fseek(in, gStampedLine.start, SEEK_SET) == 0) {
        char buffer[512];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
            line.append(buffer, n);
    }
    std::fclose(in);
    const size_t end = line.find('\n');
    if (end != std::string::npos) line.resize(end);
    return line;
}

void WriteRunLogEntry(const char* path, const char* text) {
    FILE* log = OpenRunLog();
    if (log == nullptr) return;
    WriteLogStamp(path);
    std::fputs(text, log);
    CloseRunLog();
}

void CloseRunLog() {
    if (gRunLog.file == nullptr) return;
    std::fclose(gRunLog.file);
    gRunLog.file = nullptr;
}
