// Line reading over stdio streams opened in binary mode.
#include "platform/text_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Drops the CR that stood before the line end.
void DropCarriageReturn(std::string& line) {
    // One CR at most goes, and only at the end: "ab\r\r" becomes "ab\r", and a CR inside the line
    // stays.
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

} // namespace

FILE* OpenRegularFileForReading(const char* path) {
    if (path == nullptr || *path == '\0') {
        errno = ENOENT;
        return nullptr;
    }
    // Without O_NONBLOCK the open of a FIFO waits for a writer.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat info {};
    int error = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (!S_ISREG(info.st_mode))
        error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
    // On success the stream owns the descriptor and fclose closes both, so the close below belongs
    // to the failure path alone.
    FILE* file = error == 0 ? ::fdopen(fd, "rb") : nullptr;
    if (file == nullptr) {
        if (error == 0) error = errno;
        ::close(fd);
        // close can change errno, so the first error is kept aside and put back for the caller.
        errno = error;
    }
    return file;
}

int ReadTextLine(FILE* file, std::string& line) {
    line.clear();
    if (file == nullptr) return 0;
    ::flockfile(file);
    int c = 0;
    // Tells an empty line from the end of the file: a lone LF returns 1 with an empty line, while
    // EOF as the first read returns 0. A last line without LF has set it too, so that line still
    // counts.
    bool any = false;
    while ((c = ::getc_unlocked(file)) != EOF) {
        any = true;
        if (c == '\n') break;
        line += static_cast<char>(c);
    }
    ::funlockfile(file);
    if (!any) return 0;
    DropCarriageReturn(line);
    return 1;
}

int ReadTextFileLines(const std::string& path, std::vector<std::string>& lines) {
    lines.clear();
    FILE* file = OpenRegularFileForReading(path.c_str());
    if (file == nullptr) return 0;
    std::string line;
    while (ReadTextLine(file, line) == 1)
        lines.push_back(line);
    std::fclose(file);
    return 1;
}
