// INI files read and written as bytes. A file is split into lines that keep
// their own line ends, so a rewrite changes only the line it touches (or adds
// lines) and leaves every other byte as it was. Writes go through a temporary
// file in the same folder that replaces the original, so a failed write does
// not leave half a file behind.
#include "platform/ini_profile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/file_replace.h"
#include "platform/text_file.h"

namespace {

struct ProfileLine {
    std::string_view text; // without its line end
    std::string_view end;  // "\r\n", "\n", or "" for a last line without one
};

int ReadWholeFile(const char* path, std::string& content) {
    content.clear();
    FILE* file = OpenRegularFileForReading(path);
    if (!file) return 0;
    char buffer[8192];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        content.append(buffer, n);
    const int ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

std::vector<ProfileLine> SplitLines(std::string_view content) {
    std::vector<ProfileLine> lines;
    size_t pos = 0;
    while (pos < content.size()) {
        size_t nl = content.find('\n', pos);
        if (nl == std::string_view::npos) {
            lines.push_back({content.substr(pos), {}});
            break;
        }
        size_t textEnd = nl;
        if (textEnd > pos && content[textEnd - 1] == '\r') --textEnd;
        lines.push_back(
            {content.substr(pos, textEnd - pos), content.substr(textEnd, nl + 1 - textEnd)});
        pos = nl + 1;
    }
    return lines;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// The line's text as a section header: 1 with the trimmed name, else 0. A
// UTF-8 byte-order mark before the first line's "[" is passed over.
int SectionName(std::string_view text, bool firstLine, std::string_view& name) {
    if (firstLine && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    text = Trim(text);
    if (text.empty() || text.front() != '[') return 0;
    text.remove_prefix(1);
    const size_t close = text.find(']');
    name = Trim(close == std::string_view::npos ? text : text.substr(0, close));
    return 1;
}

// The line's text as a key line: 1 with the trimmed key and whether it has a
// "=" (and the trimmed value after it); 0 for blank and comment lines.
int KeyLine(std::string_view text, std::string_view& key, bool& hasValue, std::string_view& value) {
    text = Trim(text);
    if (text.empty() || text.front() == ';') return 0;
    const size_t eq = text.find('=');
    hasValue = eq != std::string_view::npos;
    key = Trim(hasValue ? text.substr(0, eq) : text);
    value = hasValue ? Trim(text.substr(eq + 1)) : std::string_view{};
    return 1;
}

// Where a section and a key sit in the lines: the first section of that name
// and the first line of the key in any section of that name.
struct KeyPlace {
    int firstSection = -1;    // line of the first "[section]"
    int lastLineOfFirst = -1; // last non-blank line of that section (its header at least)
    int keyLine = -1;
    bool hasValue = false;
    std::string_view value;
};

KeyPlace FindKey(const std::vector<ProfileLine>& lines, std::string_view section,
                 std::string_view key) {
    KeyPlace place;
    bool inSection = false, inFirst = false;
    for (int i = 0; i < int(lines.size()); ++i) {
        std::string_view name;
        if (SectionName(lines[i].text, i == 0, name)) {
            inSection = EqualsNoCase(name, section);
            inFirst = inSection && place.firstSection < 0;
            if (inFirst) {
                place.firstSection = i;
                place.lastLineOfFirst = i;
            }
            continue;
        }
        if (inFirst && !Trim(lines[i].text).empty()) place.lastLineOfFirst = i;
        if (!inSection || place.keyLine >= 0) continue;
        std::string_view k, v;
        bool hasValue = false;
        if (KeyLine(lines[i].text, k, hasValue, v) && EqualsNoCase(k, key)) {
            place.keyLine = i;
            place.hasValue = hasValue;
            place.value = v;
        }
    }
    return place;
}

std::string StripOuterQuotes(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

bool HasLineBreak(const char* s) {
    return std::strchr(s, '\n') || std::strchr(s, '\r');
}

// Writes the content over the file itself: for a writable file in a folder
// where no temporary file can be made.
int WriteInPlace(const char* path, const std::string& content) {
    FILE* file = std::fopen(path, "wb");
    if (!file) return 0;
    const bool ok = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    return (std::fclose(file) == 0 && ok) ? 1 : 0;
}

// Writes the content to a new file beside the path and renames it into the
// path's place (platform/file_replace.h), keeping the old file's permission
// bits and symbolic link; a writable file in a folder that takes no new file
// is written in place. 1 on success.
int ReplaceFile(const char* path, const std::string& content) {
    struct stat info {};
    const bool exists = ::stat(path, &info) == 0;
    if (exists && ::access(path, W_OK) != 0) return 0;
    FileReplacement replacement;
    if (!BeginFileReplacement(path, replacement)) return exists ? WriteInPlace(path, content) : 0;
    if (!content.empty() &&
        std::fwrite(content.data(), 1, content.size(), replacement.stream) != content.size()) {
        AbandonFileReplacement(replacement);
        return 0;
    }
    return CommitFileReplacement(replacement);
}

} // namespace

std::string ReadProfileText(const char* section, const char* key, const char* defaultValue,
                            const char* path) {
    const char* fallback = defaultValue ? defaultValue : "";
    std::string content;
    if (!section || !key || !path || !ReadWholeFile(path, content)) return fallback;
    const std::vector<ProfileLine> lines = SplitLines(content);
    const KeyPlace place = FindKey(lines, section, key);
    if (place.keyLine < 0 || !place.hasValue) return fallback;
    return StripOuterQuotes(place.value);
}

int ReadProfileInt(const char* section, const char* key, int defaultValue, const char* path) {
    const std::string text = ReadProfileText(section, key, "", path);
    if (text.empty()) return defaultValue;
    size_t i = 0;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 1LL + INT_MAX) value = 1LL + INT_MAX; // saturate; clamped below
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return int(value);
}

int WriteProfileText(const char* section, const char* key, const char* value, const char* path) {
    if (!section || !key || !value || !path) return 0;
    const std::string_view sectionName = Trim(section), keyName = Trim(key);
    if (sectionName.empty() || keyName.empty() || HasLineBreak(section) || HasLineBreak(key) ||
        HasLineBreak(value) || sectionName.find(']') != std::string_view::npos ||
        keyName.find('=') != std::string_view::npos || keyName.front() == ';' ||
        keyName.front() == '[')
        return 0;

    std::string content;
    if (!ReadWholeFile(path, content)) {
        if (errno != ENOENT) return 0;
        content.clear();
    }
    std::vector<ProfileLine> lines = SplitLines(content);
    // Added lines take the line end of the file's first line.
    std::string_view lineEnd = "\n";
    for (const ProfileLine& line : lines)
        if (!line.end.empty()) {
            lineEnd = line.end;
            break;
        }
    const std::string lineEndText(lineEnd);

    const KeyPlace place = FindKey(lines, sectionName, keyName);
    std::string out;
    out.reserve(content.size() + keyName.size() + std::strlen(value) + sectionName.size() + 8);
    auto appendLine = [&](const ProfileLine& line) {
        out.append(line.text);
        out.append(line.end);
    };
    const std::string newKeyLine = std::string(keyName) + "=" + value;

    if (place.keyLine >= 0) {
        // Rewrite the key's line, keeping the key as the file spells it.
        for (int i = 0; i < int(lines.size()); ++i) {
            if (i != place.keyLine) {
                appendLine(lines[i]);
                continue;
            }
            std::string_view k, v;
            bool hasValue = false;
            KeyLine(lines[i].text, k, hasValue, v);
            const size_t lead = size_t(k.data() - lines[i].text.data());
            out.append(lines[i].text.substr(0, lead));
            out.append(k);
            out.append("=");
            out.append(value);
            out.append(lines[i].end);
        }
    } else if (place.firstSection >= 0) {
        // Add the key after the last non-blank line of the first such section.
        for (int i = 0; i < int(lines.size()); ++i) {
            appendLine(lines[i]);
            if (i == place.lastLineOfFirst) {
                if (lines[i].end.empty()) out.append(lineEndText);
                out.append(newKeyLine);
                out.append(lineEndText);
            }
        }
    } else {
        // Add the section at the end of the file, after a blank line.
        for (const ProfileLine& line : lines)
            appendLine(line);
        if (!lines.empty()) {
            if (lines.back().end.empty()) out.append(lineEndText);
            if (!Trim(lines.back().text).empty()) out.append(lineEndText);
        }
        out.append("[");
        out.append(sectionName);
        out.append("]");
        out.append(lineEndText);
        out.append(newKeyLine);
        out.append(lineEndText);
    }
    return ReplaceFile(path, out);
}
