// Our own reader and writer of INI ("private profile") files, with the
// semantics the setting readers rely on: sections and keys compared without
// regard to case, the first occurrence wins, values trimmed and one pair of
// outer quotes removed, no inline comments; a missing key gives the default.
// Files are read as bytes on every call, so a key written is read back at once.
#pragma once

#include <string>

// The value of [section] key in the file, or the default when the file, the
// section or the key is missing (a key line without "=" counts as missing).
// A key present with an empty value gives "".
std::string ReadProfileText(const char* section, const char* key, const char* defaultValue,
                            const char* path);

// [section] key read as an integer: an optional sign and the leading decimal
// digits; a value that does not start with a number gives 0; a missing key or
// an empty value gives the default. Values beyond the int range are clamped.
int ReadProfileInt(const char* section, const char* key, int defaultValue, const char* path);

// Sets [section] key to the value: the first occurrence of the key is
// rewritten in place, a missing key is added at the end of its section and a
// missing section at the end of the file. Every other line keeps its bytes and
// its line end; added lines take the file's line end (LF in a new file).
// Returns 1 when written; 0 when the file cannot be read or written, or when
// the section, key or value would break the line structure (line breaks, a
// "]" in the section, a "=" in the key, an empty key or section).
int WriteProfileText(const char* section, const char* key, const char* value, const char* path);
