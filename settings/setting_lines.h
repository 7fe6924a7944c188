// Setting files split into lines as their readers see them: CR LF or LF ends
// a line, every line keeps one "\n", and a line longer than the format's
// line buffer is taken as several lines.
#pragma once

#include <string>
#include <vector>

// NOTE: the formats read lines through a buffer of 1024 bytes, so a longer
// line is taken as several lines of at most 1023 characters.
inline constexpr size_t kSettingLineChunk = 1023;

struct SettingLine {
    std::string text; // ends with "\n" unless a longer line goes on in the next piece
    int lineNumber;   // 1-based line of the file the piece belongs to
};

// Reads the file into lines. Returns 1 when it opened, 0 when the path is
// empty, does not open or names a folder (lines is then empty).
int ReadSettingLines(const std::string& path, std::vector<SettingLine>& lines);
