// Writing a file in place of another without ever leaving it half written:
// the bytes go to a new file in the target's folder, which is flushed to
// disk and renamed over the target only when every step succeeded. Until
// then the old file stays as it was. Where the file system allows it the new
// file has no name until the commit (O_TMPFILE), so a process killed while
// writing leaves nothing behind; elsewhere it is a hidden sibling of a
// unique name.
#pragma once

#include <cstdio>
#include <string>

struct FileReplacement {
    FILE* stream = nullptr; // the new file, open for binary writing
    std::string tempPath;   // its name until the commit; empty while it has none
    std::string targetPath; // the file it replaces (a symbolic link's target)
    int anonymous = 0;      // 1: made with O_TMPFILE, linked in at the commit
};

// Test hook: nonzero makes every replacement use a named sibling, as on file
// systems without O_TMPFILE.
extern int gFileReplaceNamedOnly;

// Creates the new file next to path. It takes the mode of the file it
// replaces, or the usual mode of a new file. A target that exists but is no
// regular file (a device, a FIFO) is refused with EINVAL: renaming over it
// would remove it. Returns 1, or 0 with errno set.
int BeginFileReplacement(const char* path, FileReplacement& replacement);

// Flushes, syncs and closes the new file and renames it over the target.
// Returns 1, or 0 with errno of the failed step; the new file is removed
// then and the target is untouched.
int CommitFileReplacement(FileReplacement& replacement);

// Closes and removes the new file; the target is untouched. Keeps errno.
void AbandonFileReplacement(FileReplacement& replacement);

// Writes size bytes as the whole new content of path through a replacement.
// Returns 1, or 0 with errno set (the old file then stays).
int ReplaceFileContents(const char* path, const void* data, size_t size);

// Replaces the file at path (a symbolic link's target) by data through the
// sibling named with newSuffix, and keeps oldData, the content it had, under
// the sibling named with backupSuffix. The new copy and the backup are
// written whole with the file's mode and synced before anything is renamed;
// then the new copy is renamed over the file and the backup over the old
// backup, each in one step. Returns 1; 0 with errno when a step before the
// first rename failed (the file and the old backup are then as they were and
// the new copy is gone); -1 with errno when only the backup could not be put
// in place (the file has its new content, the old backup stays).
int ReplaceFileKeepingBackup(const char* path, const void* data, size_t size, const void* oldData,
                             size_t oldSize, const char* newSuffix, const char* backupSuffix);
