// Line reading over stdio streams opened in binary mode.
#include "platform/text_file.h"

#include <sys/stat.h>

namespace {

// Drops the CR that stood before the line end.
void DropCarriageReturn(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

} // namespace

int ReadTextLine(FILE* file, std::string& line) {
    line.clear();
    if (file == nullptr) return 0;
    ::flockfile(file);
    int c = 0;
    bool any = false;
    while ((c = ::getc_unlocked(file)) != EOF) {
        any = true;
        if (c == '\n') break;
        line += static_cast<char>(c);
    }
    ::funlockfile(file);
    if (!any) return 0;
    DropCarriageReturn(line);
    return 1;
}

int ReadTextFileLines(const std::string& path, std::vector<std::string>& lines) {
    lines.clear();
    FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (file == nullptr) return 0;
    struct stat info {};
    if (::fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(file); // a folder opens, but holds no lines
        return 0;
    }
    std::string line;
    while (ReadTextLine(file, line) == 1)
        lines.push_back(line);
    std::fclose(file);
    return 1;
}
