// Reading setting and NC text files as bytes, a line at a time. Lines may end
// with CR LF or LF; the last line counts even without a line end.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Opens path for binary reading only when it is a regular file: a FIFO would
// block the open and a device would never end. nullptr otherwise, with errno
// set (EISDIR for a folder, EINVAL for any other file that is not regular).
FILE* OpenRegularFileForReading(const char* path);

// Reads the next line into `line`, without its LF and a CR before it.
// Returns 1 while lines come, 0 at the end of the file (line then empty).
int ReadTextLine(FILE* file, std::string& line);

// Every line of the file (as ReadTextLine gives them). Returns 1, or 0 when
// the file does not open for reading (lines then empty).
int ReadTextFileLines(const std::string& path, std::vector<std::string>& lines);
