// Replacing files through a uniquely named sibling and one rename.
#include "platform/file_replace.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Mode of a new file as open() with 0666 would give it under the umask.
mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return mode_t(0666) & ~mask;
}

// The file that a write to path would change: a symbolic link's target, so
// that the link itself stays.
std::string ResolveTarget(const char* path) {
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path, resolved)) return resolved;
    }
    return path;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int BeginFileReplacement(const char* path, FileReplacement& replacement) {
    replacement = FileReplacement{};
    if (path == nullptr || *path == '\0') {
        errno = ENOENT;
        return 0;
    }
    replacement.targetPath = ResolveTarget(path);
    struct stat st;
    const bool exists = stat(replacement.targetPath.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return 0;
    }
    const mode_t mode = exists ? mode_t(st.st_mode & 07777) : NewFileMode();

    // A hidden sibling of a name that no other writer can have.
    std::string pattern =
        FolderOf(replacement.targetPath) + "/." + NameOf(replacement.targetPath) + ".XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return 0;
    if (fchmod(fd, mode) != 0 || (replacement.stream = fdopen(fd, "wb")) == nullptr) {
        const int error = errno;
        close(fd);
        unlink(pattern.c_str());
        errno = error;
        return 0;
    }
    replacement.tempPath = pattern;
    return 1;
}

int CommitFileReplacement(FileReplacement& replacement) {
    if (replacement.stream == nullptr) {
        errno = EBADF;
        return 0;
    }
    FILE* stream = replacement.stream;
    replacement.stream = nullptr;
    int error = 0;
    errno = 0;
    if (std::fflush(stream) != 0 || std::ferror(stream)) error = errno ? errno : EIO;
    if (error == 0 && fsync(fileno(stream)) != 0) error = errno;
    if (std::fclose(stream) != 0 && error == 0) error = errno;
    if (error == 0 && rename(replacement.tempPath.c_str(), replacement.targetPath.c_str()) != 0)
        error = errno;
    if (error != 0) {
        unlink(replacement.tempPath.c_str());
        errno = error;
        return 0;
    }
    return 1;
}

void AbandonFileReplacement(FileReplacement& replacement) {
    const int error = errno;
    if (replacement.stream) {
        std::fclose(replacement.stream);
        replacement.stream = nullptr;
    }
    if (!replacement.tempPath.empty()) unlink(replacement.tempPath.c_str());
    errno = error;
}

int ReplaceFileContents(const char* path, const void* data, size_t size) {
    FileReplacement replacement;
    if (!BeginFileReplacement(path, replacement)) return 0;
    if (size > 0 && std::fwrite(data, 1, size, replacement.stream) != size) {
        if (errno == 0) errno = EIO;
        AbandonFileReplacement(replacement);
        return 0;
    }
    return CommitFileReplacement(replacement);
}
