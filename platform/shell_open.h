// Opening a file with the program the desktop associates with it: xdg-open
// is started with the path as its only argument (no shell is involved), and
// the caller does not wait for it. Tests replace the opener.
#pragma once

#include <string>

using FileOpener = int (*)(const std::string& path);

// 1 when the opener was started, 0 when not (no path, or no xdg-open).
int OpenWithAssociatedProgram(const std::string& path);
// Replaces the opener; nullptr restores xdg-open.
void SetFileOpener(FileOpener opener);
