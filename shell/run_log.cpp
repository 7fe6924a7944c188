// The run log "velmor.log" of unattended work, with its time stamp, and the
// opener of text output files that creates a missing folder and can tell the
// user that a file cannot be written. A file written anew is only put in
// place of its target when it was written whole; every failed output is
// shown and noted for the end of the batch.
#include "shell/run_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_replace.h"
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
// An open stream of OpenOutputFile: the replacement of a file written anew
// (its stream is the new file), or an appended file written in place.
struct OpenOutput {
    FILE* stream = nullptr;
    std::string path;
    int replaced = 0;
    FileReplacement replacement;
};

std::vector<OpenOutput> gOpenOutputs;
// Reports may be opened and closed from more than one thread.
std::mutex gOpenOutputsMutex;

void ListOutput(OpenOutput output) {
    const std::lock_guard<std::mutex> lock(gOpenOutputsMutex);
    gOpenOutputs.push_back(std::move(output));
}

// Opens path to be written anew. A file that exists must be writable; a
// character device (such as /dev/null) is written in place; a folder, a FIFO
// (whose open would wait for a reader) or a socket is refused. nullptr with
// errno set when it cannot be written.
FILE* OpenReplacement(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            if (!S_ISCHR(st.st_mode)) {
                errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
                return nullptr;
            }
            FILE* file = OpenStream(path.c_str(), "w");
            if (file != nullptr) ListOutput(OpenOutput{file, path, 0, {}});
            return file;
        }
        // The rename would replace a write-protected file.
        if (::access(path.c_str(), W_OK) != 0) return nullptr;
    }
    OpenOutput output;
    if (!BeginFileReplacement(path.c_str(), output.replacement)) return nullptr;
    output.stream = output.replacement.stream;
    output.path = path;
    output.replaced = 1;
    FILE* file = output.stream;
    ListOutput(std::move(output));
    return file;
}

// Flushes and closes a stream, or commits its replacement. 1 when every write
// and the close succeeded. path receives the output's name when known.
int FinishOutput(FILE* file, std::string& path) {
    OpenOutput output;
    {
        const std::lock_guard<std::mutex> lock(gOpenOutputsMutex);
        const auto found = std::find_if(gOpenOutputs.begin(), gOpenOutputs.end(),
                                        [file](const OpenOutput& o) { return o.stream == file; });
        if (found != gOpenOutputs.end()) {
            output = std::move(*found);
            gOpenOutputs.erase(found);
        }
    }
    if (output.stream != nullptr) {
        path = output.path;
        if (output.replaced) return CommitFileReplacement(output.replacement);
    }
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    const bool closed = std::fclose(file) == 0;
    return flushed && closed ? 1 : 0;
}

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
    // Other outputs still open are closed by their owners' resets.
    if (gRunLog.file != nullptr) {
        std::string path;
        FinishOutput(gRunLog.file, path);
    }
    gRunLog = RunLog{};
    gLocalTimeSource = SystemLocalTime;
    gStampedLine = StampedLine{};
}

FILE* OpenOutputFile(int append, const char* path, const char* folder, int showMessage) {
    const std::string target = path != nullptr ? path : "";
    const std::string folderText = folder != nullptr ? folder : "";
    const char* mode = append ? "a" : "w";
    const bool windowsPath = IsWindowsPath(target);

    // 1. Open as asked: an appended file in place, a new one beside its target.
    auto open = [&]() -> FILE* {
        if (!append) return OpenReplacement(target);
        // A FIFO's open would wait for a reader.
        struct stat st {};
        if (::stat(target.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
            errno = EINVAL;
            return nullptr;
        }
        FILE* file = OpenStream(target.c_str(), mode);
        if (file != nullptr) ListOutput(OpenOutput{file, target, 0, {}});
        return file;
    };
    FILE* file = nullptr;
    int error = ENOENT;
    if (!windowsPath) {
        file = open();
        if (file != nullptr) return file;
        error = errno;
    }
    // 2. A missing folder: make it (one level) and try once more.
    if (!windowsPath && error == ENOENT && !folderText.empty() && !IsWindowsPath(folderText)) {
        ::mkdir(folderText.c_str(), 0777);
        file = open();
        if (file != nullptr) return file;
        error = errno;
    }
    // 3. Tell the user when asked to: a missing folder as missing, anything
    // else as write-protected.
    if (showMessage) {
        gRunState.outputFailed = 1;
        if (error == ENOENT)
            ShowTopmostMessage("フォルダが存在しません", "The folder does not exist.",
                               target.c_str(), kMessageBoxOk);
        else
            ShowTopmostMessage("書き込み保護されています", "Write protect", target.c_str(),
                               kMessageBoxOk);
    }
    return nullptr;
}

int CloseOutputFile(FILE* file) {
    if (file == nullptr) return 1;
    std::string path;
    if (FinishOutput(file, path)) return 1;
    gRunState.outputFailed = 1;
    ShowTopmostMessage("書き込みエラー", "Write Error", path.c_str(), kMessageBoxOk);
    return 0;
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
    FILE* file = gRunLog.file;
    gRunLog.file = nullptr;
    std::string path;
    if (FinishOutput(file, path)) return;
    // The log cannot tell its own failure.
    gRunState.outputFailed = 1;
    std::fprintf(stderr, "%s: Write Error\n", gRunLog.path.c_str());
}
