// Starting programs: a program with an argument vector (an editor with a file
// and a line), and a file with the program the desktop associates with it
// (xdg-open with the path as its only argument). No shell is involved, so
// blanks, quotes and other marks in an argument reach the program as they
// stand; the caller does not wait for the program. Tests replace the opener.
#pragma once

#include <string>
#include <vector>

using FileOpener = int (*)(const std::string& path);

// Starts the program (a path, or a bare name searched along PATH) with the
// arguments after its own name; 1 when started, 0 when not.
int StartProgram(const std::string& program, const std::vector<std::string>& arguments);

// 1 when the opener was started, 0 when not (no path, or no xdg-open).
int OpenWithAssociatedProgram(const std::string& path);
// Replaces the opener; nullptr restores xdg-open.
void SetFileOpener(FileOpener opener);
