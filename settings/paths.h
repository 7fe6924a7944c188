// Joining setting-file folders with names, and finding a data file in the
// setting folder, the current directory or the program's folder.
#pragma once

#include <string>

// The name alone when the folder is empty; else the folder, a "/" unless the
// folder already ends with "/" or "\", and the name.
std::string JoinPath(const std::string& folder, const std::string& name);

// 1 when the path names a file that opens for reading (a folder does not count).
int OpensForReading(const std::string& path);

// Where a data file named in the settings is read from. A name that holds a
// path separator is taken against the current directory. Otherwise the first
// that opens for reading of: the folder joined with the name, the name in the
// current directory; else the program's folder joined with the name, whether
// that exists or not.
std::string ResolveDataFile(const std::string& folder, const std::string& name);
