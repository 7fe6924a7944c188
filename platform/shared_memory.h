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

// Longest block name accepted (without the leading slash).
inline constexpr size_t kMaxSharedBlockNameLength = 64;

// Result codes of OpenSharedBlock besides 1 (opened) and 0 (system failure).
inline constexpr int kSharedBlockBadName = -1;    // empty, too long or unsafe characters
inline constexpr int kSharedBlockTooSmall = -2;   // an open block of that name is smaller
inline constexpr int kSharedBlockNotPrivate = -3; // owned by another user or open to others

// 1 when the name may be used: letters, digits, '_', '-' and '.', not starting
// with '.', 1 to kMaxSharedBlockNameLength characters.
int IsSafeSharedBlockName(const std::string& name);

// Opens the block of that name (given without the leading slash) with at least
// size bytes and maps the first size bytes read-write into block. When another
// holder has it open, its contents are shared; otherwise (new, or left behind
// by a holder that died) it is made afresh, zeroed, with owner-only access.
// Returns 1, or 0 / a kSharedBlock code with a message in *error (when given).
int OpenSharedBlock(const std::string& name, size_t size, SharedBlock& block, std::string* error);

// Unmaps and closes the block; the last holder to close removes the name.
void CloseSharedBlock(SharedBlock& block);
