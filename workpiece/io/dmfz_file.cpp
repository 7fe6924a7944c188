// DMFZ files over the compression container, and the load and save by name
// with the messages the workpiece commands show.
#include "workpiece/io/dmfz_file.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <vector>

#include "platform/compression.h"
#include "platform/file_replace.h"
#include "platform/text_file.h"
#include "workpiece/io/zoz_file.h"
#include "workpiece/shell_services.h"

namespace {

// Moves workpieces between memory and disk as whole-file buffers. A save picks its format by the
// file ending; a load uses the ending only to refuse a .DMFZ name with plain content. Saving
// builds the full image, compresses it and only then replaces the target, while loading must open
// the file before the opened content is read. The result codes are meant for the two Show
// functions, which turn them into messages.
constexpr const char* kDmfzEnding = ".DMFZ";
// Bytes that IsCompressedFile looks at.
constexpr size_t kProbeBytes = 8;

// The whole file into bytes; false when it cannot be opened or read.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    FILE* file = OpenRegularFileForReading(path);
    if (!file) return false;
    bool read = true;
    // A file too large for memory counts as unreadable; the exception stops here so that the
    // handle is still closed below.
    try {
        uint8_t buffer[1 << 16];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + n);
        // fread gives 0 both at the end and on an error, so ferror tells a complete file from a
        // cut one.
        read = !std::ferror(file);
    } catch (const std::bad_alloc&) {
        read = false;
    }
    std::fclose(file);
    return read;
}

// English-only texts: the same for both languages.
void ShowEnglish(const char* text, const char* caption) {
    ShowTopmostMessage(text, text, caption, 0);
}

} // namespace

int IsCompressionAvailable() {
    return 1;
}

int IsCompressedFile(const char* path) {
    FILE* file = OpenRegularFileForReading(path);
    if (!file) return 0;
    uint8_t probe[kProbeBytes];
    const size_t n = std::fread(probe, 1, sizeof probe, file);
    std::fclose(file);
    // An empty file counts as not compressed; n is tested first because probe holds nothing then.
    return n > 0 && probe[0] == kCompressedFileMark ? 1 : 0;
}

int CompressFile(const char* source, const char* destination) {
    std::vector<uint8_t> data, packed;
    if (!ReadWholeFile(source, data)) return kDmfzFileFailed;
    if (CompressBuffer(data.data(), data.size(), packed) != 1) return kDmfzFileFailed;
    return ReplaceFileContents(destination, packed.data(), packed.size()) ? 1 : kDmfzFileFailed;
}

int DecompressFile(const char* source, const char* destination) {
    std::vector<uint8_t> packed, data;
    if (!ReadWholeFile(source, packed)) return kDmfzFileFailed;
    if (ExpandZozContent(packed.data(), packed.size(), data) != 1) return kDmfzFileFailed;
    return ReplaceFileContents(destination, data.data(), data.size()) ? 1 : kDmfzFileFailed;
}

int SaveDmfzFile(const char* path) {
    // The ZOZ bytes in memory, compressed, then written in place of the old file.
    std::vector<uint8_t> image, packed;
    const int saved = SaveWorkpieceImage(image);
    // Codes of the image step go back unchanged, before path is touched.
    if (saved != 1) return saved;
    if (CompressBuffer(image.data(), image.size(), packed) != 1) return kDmfzCompressFailed;
    // errno is read straight after the failed write, before another call can change it; a shortage
    // of memory or buffers gets its own code, other causes give 0.
    if (!ReplaceFileContents(path, packed.data(), packed.size()))
        return errno == ENOMEM || errno == ENOBUFS ? kZozSaveResourcesShort : 0;
    return 1;
}

int SaveWorkpieceByName(const char* path) {
    if (EndsWithExtension(path, kDmfzEnding)) return SaveDmfzFile(path);
    return SaveWorkpieceFile(path);
}

void ShowWorkpieceSaveResult(int result) {
    switch (result) {
    case 1:
        return;
    case kZozSaveResourcesShort:
        ShowEnglish("Please close some applications and try again!", "Resource Over!");
        return;
    case kDmfzCompressFailed:
        ShowEnglish("Write Error", "Compress ZOZ?");
        return;
    default:
        ShowEnglish("Write Error", "Disk Over?");
        return;
    }
}

int LoadWorkpieceFile(const char* path) {
    // A ".DMFZ" name must hold compressed content.
    if (EndsWithExtension(path, kDmfzEnding) && !IsCompressedFile(path)) {
        // IsCompressedFile also gives 0 for a file that cannot be opened, so a second opening
        // tells kZozCannotOpen from kZozNotCompressed.
        FILE* probe = OpenRegularFileForReading(path);
        if (!probe) return kZozCannotOpen;
        std::fclose(probe);
        return kZozNotCompressed;
    }
    if (!OpenWorkpieceFile(path)) return gZozFileState.openResult;
    return LoadOpenedWorkpiece();
}

void ShowWorkpieceLoadResult(int result, const char* path) {
    switch (result) {
    case 1:
    // Returns as silently as a success, so only the code tells the caller that nothing was loaded.
    case kZozSwingAxisUnsupported:
        return;
    case kZozCannotOpen:
        ShowTopmostMessage(path ? path : "", path ? path : "",
                           gRunState.englishMode ? "The Work data does not exist."
                                                 : "被切削材データが存在しません",
                           0);
        return;
    case kZozNoMemory:
        ShowEnglish("Memory over! Try again!", "Work Size");
        return;
    case kZozDecompressFailed:
        ShowEnglish("Broken Data?", "Compressed ZOZ?");
        return;
    // kZozNotCompressed has no case of its own, so a plain file named .DMFZ is reported here as
    // broken data.
    default:
        ShowEnglish("Broken Data?", "Warning");
        return;
    }
}
