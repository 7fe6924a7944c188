// Last-write times of files, as nanoseconds since the epoch.
#pragma once

#include <cstdint>
#include <string>

// 0 when the path is empty or cannot be examined.
int64_t FileWriteTimeNs(const std::string& path);
