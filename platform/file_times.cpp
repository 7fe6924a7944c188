// Last-write times through stat.
#include "platform/file_times.h"

#include <sys/stat.h>

// Follows symbolic links to the file, then joins whole seconds and nanoseconds into one count.
int64_t FileWriteTimeNs(const std::string& path) {
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0) return 0;
    return int64_t(info.st_mtim.tv_sec) * 1000000000 + int64_t(info.st_mtim.tv_nsec);
}
