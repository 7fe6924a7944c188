// The file, path and text helpers every subsystem calls: the program's file
// open, a C-locale number format, the name and folder parts of a path, and
// the suffix test of the plug-in ending lists.
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/c_locale.h"
#include "platform/text_encoding.h"
#include "platform/text_file.h"
#include "workpiece/shell_services.h"

namespace {

// Every path part, and every path helper's output, fits a 256-byte buffer.
constexpr size_t kMaxPathPart = 255;

// Cuts text to at most maxBytes without splitting a character (of UTF-8, or
// of CP932 when cp932 is set).
void CutWhole(std::string& text, size_t maxBytes, bool cp932) {
    text.resize(WholeCharacterPrefix(text, maxBytes, cp932));
}

struct PathParts {
    std::string drive, directory, name, extension;
    bool cp932 = false;
};

// The path split into drive ("C:"), directory (up to and including the last
// "/" or "\"), name and extension (from the last dot of the name part).
PathParts SplitPath(const char* path) {
    PathParts parts;
    const std::string text = path != nullptr ? path : "";
    const size_t n = text.size();
    // A path that is not UTF-8 is CP932: a lead byte hides its trail byte,
    // which may be the code of "\".
    parts.cp932 = !IsValidUtf8(text);

    // 1. Drive.
    size_t start = 0;
    if (n >= 2 && text[1] == ':') {
        parts.drive = text.substr(0, 2);
        start = 2;
    }
    // 2. The last separator and the last dot.
    size_t nameStart = start;
    size_t lastDot = std::string::npos;
    for (size_t i = start; i < n; ++i) {
        const char c = text[i];
        if (parts.cp932 && IsCp932LeadByte(static_cast<unsigned char>(c))) {
            ++i; // the trail byte
        } else if (c == '\\' || c == '/') {
            nameStart = i + 1;
        } else if (c == '.') {
            lastDot = i;
        }
    }
    nameStart = std::min(nameStart, n);
    // 3. Directory; 4. name and extension.
    parts.directory = text.substr(start, nameStart - start);
    if (lastDot != std::string::npos && lastDot >= nameStart) {
        parts.name = text.substr(nameStart, lastDot - nameStart);
        parts.extension = text.substr(lastDot);
    } else {
        parts.name = text.substr(nameStart);
    }
    // 5. Each part cut to the path limit.
    CutWhole(parts.drive, kMaxPathPart, parts.cp932);
    CutWhole(parts.directory, kMaxPathPart, parts.cp932);
    CutWhole(parts.name, kMaxPathPart, parts.cp932);
    CutWhole(parts.extension, kMaxPathPart, parts.cp932);
    return parts;
}

void WriteOut(std::string text, bool cp932, char* out) {
    if (out == nullptr) return;
    CutWhole(text, kMaxPathPart, cp932);
    std::memcpy(out, text.c_str(), text.size() + 1);
}

// True when format holds exactly one conversion of a double (%f with optional
// flags, width and precision; also e and g) besides literal text and "%%".
bool IsSingleDoubleFormat(const char* format) {
    int conversions = 0;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr)
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9')
                ++p;
        }
        if (*p == 'l') ++p;
        if (*p == '\0' || std::strchr("fFeEgG", *p) == nullptr) return false;
        ++conversions;
    }
    return conversions == 1;
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

FILE* OpenStream(const char* path, const char* mode) {
    if (path == nullptr || mode == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    // Reading takes regular files only: a FIFO or a device would hang the run.
    if (mode[0] == 'r' && std::strchr(mode, '+') == nullptr) return OpenRegularFileForReading(path);
    return std::fopen(path, mode);
}

int CanOpenForReading(const char* path) {
    FILE* file = OpenStream(path, "rb");
    if (file == nullptr) return 0;
    std::fclose(file);
    return 1;
}

int FormatDouble(char* buffer, size_t capacity, const char* format, double value) {
    if (buffer == nullptr || capacity == 0) return 0;
    buffer[0] = '\0';
    if (format == nullptr || !IsSingleDoubleFormat(format)) return 0;
    const locale_t cLocale = CLocale();
    const locale_t previous = ::uselocale(cLocale);
    const int written = std::snprintf(buffer, capacity, format, value);
    ::uselocale(previous);
    if (written < 0) {
        buffer[0] = '\0';
        return 0;
    }
    return static_cast<int>(std::min(static_cast<size_t>(written), capacity - 1));
}

void FileNameOfPath(const char* path, int withExtension, char* out) {
    const PathParts parts = SplitPath(path);
    WriteOut(withExtension ? parts.name + parts.extension : parts.name, parts.cp932, out);
}

void DirectoryOfPath(const char* path, char* out) {
    const PathParts parts = SplitPath(path);
    WriteOut(parts.drive + parts.directory, parts.cp932, out);
}

int EndsWithExtension(const char* fileName, const char* endings) {
    if (fileName == nullptr || endings == nullptr) return 0;
    const std::string_view name(fileName);
    const std::string_view list(endings);
    size_t itemStart = 0;
    for (;;) {
        const size_t itemEnd = std::min(list.find(';', itemStart), list.size());
        const std::string_view item = list.substr(itemStart, itemEnd - itemStart);
        // An empty item matches every name.
        if (item.size() <= name.size()) {
            const std::string_view tail = name.substr(name.size() - item.size());
            if (std::equal(item.begin(), item.end(), tail.begin(),
                           [](char a, char b) { return AsciiLower(a) == AsciiLower(b); }))
                return 1;
        }
        if (itemEnd >= list.size()) return 0;
        itemStart = itemEnd + 1;
    }
}
