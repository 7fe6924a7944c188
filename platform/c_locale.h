// Numbers in the C locale, whatever the user's locale: the one locale handle
// and formatted writes that use it.
#pragma once

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>
#include <string>

// The process-wide C locale (made once).
locale_t CLocale();
// vfprintf / fprintf in the C locale; nothing for a null stream.
__attribute__((format(printf, 2, 0))) void VPrintCLocale(FILE* file, const char* format,
                                                         va_list args);
__attribute__((format(printf, 2, 3))) void PrintCLocale(FILE* file, const char* format, ...);
// vsnprintf in the C locale; returns what vsnprintf returns.
__attribute__((format(printf, 3, 0))) int VFormatCLocale(char* buffer, size_t capacity,
                                                         const char* format, va_list args);
// The formatted text in the C locale as a string of whatever length it needs
// (empty when the format fails).
__attribute__((format(printf, 1, 2))) std::string FormatText(const char* format, ...);
