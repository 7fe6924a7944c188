// Shared libraries loaded by absolute path (never through the search path or
// the working folder), their symbols, and the folder of the running program.
#pragma once

#include <string>

// Loads the library at an absolute path with every symbol bound at once.
// Returns its handle, or nullptr when the path is not absolute or the file
// is not a loadable library.
void* OpenLibraryAtPath(const std::string& absolutePath);
// The address of an exported symbol, or nullptr.
void* FindLibrarySymbol(void* library, const char* name);
// Releases a handle of OpenLibraryAtPath; nullptr is ignored.
void CloseLibrary(void* library);
// The folder of the running executable with a trailing "/", or "" when the
// system does not tell.
std::string ExecutableFolder();
