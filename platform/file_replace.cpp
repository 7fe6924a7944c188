// Replacing files through an unnamed or a uniquely named sibling and one rename.
#include "platform/file_replace.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

int gFileReplaceNamedOnly = 0;

namespace {

// Attempts at a free name for the link of an anonymous file.
constexpr int kLinkNameTries = 100;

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

// The hidden sibling's name stem: "." and the target's name.
std::string HiddenStem(const std::string& target) {
    return FolderOf(target) + "/." + NameOf(target) + ".";
}

// An unnamed file in the folder, or -1 when the file system has none (the
// caller then makes a named sibling). The link at the commit goes through
// /proc/self/fd, which must be there.
int OpenAnonymousFile(const std::string& folder, mode_t mode) {
    if (gFileReplaceNamedOnly || ::access("/proc/self/fd", X_OK) != 0) return -1;
    return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

// Gives the anonymous file of fd a unique hidden name beside the target.
// Returns 1, or 0 with errno set.
int LinkAnonymousFile(int fd, FileReplacement& replacement) {
    const std::string source = "/proc/self/fd/" + std::to_string(fd);
    std::random_device seed;
    std::mt19937_64 random((uint64_t(seed()) << 32) ^ uint64_t(::getpid()));
    for (int attempt = 0; attempt < kLinkNameTries; ++attempt) {
        const std::string name =
            HiddenStem(replacement.targetPath) + std::to_string(random() % 1000000000000ull);
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            replacement.tempPath = name;
            return 1;
        }
        if (errno != EEXIST) return 0;
    }
    errno = EEXIST;
    return 0;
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
    if (exists && !S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return 0;
    }
    const mode_t mode = exists ? mode_t(st.st_mode & 07777) : NewFileMode();

    // An unnamed file where the file system has them, else a hidden sibling
    // of a name that no other writer can have.
    std::string pattern;
    int fd = OpenAnonymousFile(FolderOf(replacement.targetPath), mode);
    if (fd >= 0) {
        replacement.anonymous = 1;
    } else {
        // Whatever kept the unnamed file back, the named way tells its own error.
        pattern = HiddenStem(replacement.targetPath) + "XXXXXX";
        fd = mkstemp(pattern.data());
        if (fd < 0) return 0;
    }
    if (fchmod(fd, mode) != 0 || (replacement.stream = fdopen(fd, "wb")) == nullptr) {
        const int error = errno;
        close(fd);
        if (!pattern.empty()) unlink(pattern.c_str());
        replacement = FileReplacement{};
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
    // An unnamed file gets its name while it is still open.
    if (error == 0 && replacement.anonymous && !LinkAnonymousFile(fileno(stream), replacement))
        error = errno;
    if (std::fclose(stream) != 0 && error == 0) error = errno;
    if (error == 0 && rename(replacement.tempPath.c_str(), replacement.targetPath.c_str()) != 0)
        error = errno;
    if (error != 0) {
        if (!replacement.tempPath.empty()) unlink(replacement.tempPath.c_str());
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

namespace {

// Writes size bytes to fd and syncs them; 1, or 0 with errno set.
int WriteAllAndSync(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return 0;
        }
        done += size_t(n);
    }
    return fsync(fd) == 0 ? 1 : 0;
}

// Closes fd, keeping errno.
void CloseKeepingErrno(int fd) {
    const int error = errno;
    close(fd);
    errno = error;
}

} // namespace

int ReplaceFileKeepingBackup(const char* path, const void* data, size_t size, const void* oldData,
                             size_t oldSize, const char* newSuffix, const char* backupSuffix) {
    if (path == nullptr || *path == '\0') {
        errno = ENOENT;
        return 0;
    }
    const std::string target = ResolveTarget(path);
    struct stat st;
    if (stat(target.c_str(), &st) != 0) return 0;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return 0;
    }
    const mode_t mode = mode_t(st.st_mode & 07777);
    const std::string newPath = target + newSuffix;
    const std::string backupPath = target + backupSuffix;
    struct stat backup;
    if (stat(backupPath.c_str(), &backup) == 0 && S_ISDIR(backup.st_mode)) {
        errno = EISDIR;
        return 0;
    }

    // The new copy under its own name; a stale one (or a link planted in its
    // place) is removed first, and O_EXCL never follows a link.
    if (unlink(newPath.c_str()) != 0 && errno != ENOENT) return 0;
    const int newFd = open(newPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (newFd < 0) return 0;
    if (fchmod(newFd, mode) != 0 || !WriteAllAndSync(newFd, data, size)) {
        CloseKeepingErrno(newFd);
        const int error = errno;
        unlink(newPath.c_str());
        errno = error;
        return 0;
    }
    if (close(newFd) != 0) {
        const int error = errno;
        unlink(newPath.c_str());
        errno = error;
        return 0;
    }

    // The backup beside it, under a unique name until it is put in place.
    std::string backupTemp = FolderOf(target) + "/." + NameOf(target) + ".XXXXXX";
    const int backupFd = mkstemp(backupTemp.data());
    int written = 0;
    if (backupFd >= 0) {
        written = fchmod(backupFd, mode) == 0 && WriteAllAndSync(backupFd, oldData, oldSize);
        if (!written)
            CloseKeepingErrno(backupFd);
        else if (close(backupFd) != 0)
            written = 0;
    }
    if (!written) {
        const int error = errno;
        if (backupFd >= 0) unlink(backupTemp.c_str());
        unlink(newPath.c_str());
        errno = error;
        return 0;
    }

    // The two renames: the file first, so that a failure keeps both as they were.
    if (rename(newPath.c_str(), target.c_str()) != 0) {
        const int error = errno;
        unlink(newPath.c_str());
        unlink(backupTemp.c_str());
        errno = error;
        return 0;
    }
    if (rename(backupTemp.c_str(), backupPath.c_str()) != 0) {
        const int error = errno;
        unlink(backupTemp.c_str());
        errno = error;
        return -1;
    }
    return 1;
}
