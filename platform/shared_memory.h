// Named shared memory with the lifetime of the Windows page-file mappings: a
// block lasts while any instance has it open; the same names with a leading
// slash as POSIX shared memory objects.
#pragma once

#include <cstddef>
#include <string>

struct SharedBlock {
    void* data = nullptr;
    size_t size = 0;
    int fd = -1;
    std::string name; // POSIX object name, with its leading slash
};
