// Named shared memory over POSIX shm_open + mmap. Every holder of a block keeps
// a shared lock on byte 0 of the object (open-file-description locks, so two
// opens in one process count as two holders); byte 1 is a guard taken briefly
// around opening and closing. A holder that finds byte 0 free is alone: the
// block is new or left by a holder that died, and is made afresh. The holder
// that closes last removes the name.
#include "platform/shared_memory.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr off_t kLiveByte = 0;  // shared by every holder
constexpr off_t kGuardByte = 1; // exclusive while a holder opens or closes
constexpr int kOpenAttempts = 8;

// Sets, changes or clears the lock on one byte; wait blocks until it is had.
int LockByte(int fd, short type, off_t byte, bool wait) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    int result;
    do {
        result = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
    } while (result == -1 && errno == EINTR);
    return result;
}

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

std::string SystemError(const char* what, const std::string& name) {
    return std::string("Shared memory \"") + name + "\": " + what + " failed (" +
           std::strerror(errno) + ")";
}

// With the guard held: removes the name when no other holder is left, then
// closes the descriptor (which drops every lock of this open).
void ReleaseGuarded(int fd, const std::string& posixName) {
    if (LockByte(fd, F_WRLCK, kLiveByte, false) == 0) {
        struct stat st;
        // An object already unlinked (nlink 0) no longer owns the name.
        if (fstat(fd, &st) == 0 && st.st_nlink > 0) shm_unlink(posixName.c_str());
    }
    close(fd);
}

} // namespace

int IsSafeSharedBlockName(const std::string& name) {
    if (name.empty() || name.size() > kMaxSharedBlockNameLength) return 0;
    if (name[0] == '.') return 0;
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-' || c == '.';
        if (!ok) return 0;
    }
    return 1;
}

int OpenSharedBlock(const std::string& name, size_t size, SharedBlock& block, std::string* error) {
    if (block.fd >= 0 || block.data) CloseSharedBlock(block);
    if (!IsSafeSharedBlockName(name)) {
        SetError(error, "Shared memory name \"" + name +
                            "\" is refused: use only letters, digits, '_', '-' and '.' (not "
                            "first), at most " +
                            std::to_string(kMaxSharedBlockNameLength) + " characters");
        return kSharedBlockBadName;
    }
    if (size == 0) {
        SetError(error, "Shared memory \"" + name + "\": no size given");
        return 0;
    }
    const std::string posixName = "/" + name;

    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        // 1. Open or create the object; the mode applies only when created.
        int fd = shm_open(posixName.c_str(), O_RDWR | O_CREAT, S_IRUSR | S_IWUSR);
        if (fd < 0) {
            SetError(error, SystemError("shm_open", name));
            return 0;
        }
        // 2. Hold the guard while the holders are examined.
        if (LockByte(fd, F_WRLCK, kGuardByte, true) != 0) {
            SetError(error, SystemError("locking", name));
            close(fd);
            return 0;
        }
        struct stat st;
        if (fstat(fd, &st) != 0) {
            SetError(error, SystemError("fstat", name));
            close(fd);
            return 0;
        }
        // The last holder removed it between our open and the guard: start over.
        if (st.st_nlink == 0) {
            close(fd);
            continue;
        }
        if (st.st_uid != geteuid()) {
            SetError(error, "Shared memory \"" + name + "\" belongs to another user");
            close(fd);
            return kSharedBlockNotPrivate;
        }

        // 3. Alone: new, or left behind by a holder that died. Make it afresh.
        if (LockByte(fd, F_WRLCK, kLiveByte, false) == 0) {
            if (ftruncate(fd, 0) != 0 || ftruncate(fd, off_t(size)) != 0 ||
                fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
                SetError(error, SystemError("sizing", name));
                ReleaseGuarded(fd, posixName);
                return 0;
            }
            LockByte(fd, F_RDLCK, kLiveByte, false); // atomic change to shared
        } else if (errno == EAGAIN || errno == EACCES) {
            // 4. Other holders: share theirs when it is private and large enough.
            if (st.st_mode & (S_IRWXG | S_IRWXO)) {
                SetError(error, "Shared memory \"" + name + "\" is open to other users");
                close(fd);
                return kSharedBlockNotPrivate;
            }
            if (uint64_t(st.st_size) < uint64_t(size)) {
                SetError(error, "Shared memory \"" + name + "\" holds " +
                                    std::to_string(st.st_size) + " bytes, " + std::to_string(size) +
                                    " needed: another instance uses a smaller grid");
                close(fd);
                return kSharedBlockTooSmall;
            }
            if (LockByte(fd, F_RDLCK, kLiveByte, false) != 0) {
                SetError(error, SystemError("locking", name));
                close(fd);
                return 0;
            }
        } else {
            SetError(error, SystemError("locking", name));
            close(fd);
            return 0;
        }

        // 5. Map the part asked for.
        void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED) {
            SetError(error, SystemError("mmap", name));
            ReleaseGuarded(fd, posixName);
            return 0;
        }
        LockByte(fd, F_UNLCK, kGuardByte, false);
        block.data = data;
        block.size = size;
        block.fd = fd;
        block.name = posixName;
        return 1;
    }
    SetError(error, "Shared memory \"" + name + "\" was removed again and again while opening");
    return 0;
}

void CloseSharedBlock(SharedBlock& block) {
    if (block.data) munmap(block.data, block.size);
    if (block.fd >= 0) {
        LockByte(block.fd, F_WRLCK, kGuardByte, true);
        ReleaseGuarded(block.fd, block.name);
    }
    block = SharedBlock{};
}
