// Numbers in the C locale, whatever the user's locale: the one locale handle
// and formatted writes that use it.
#pragma once

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>

// The process-wide C locale (made once).
locale_t CLocale();
// vfprintf / fprintf in the C locale; nothing for a null stream.
__attribute__((format(printf, 2, 0))) void VPrintCLocale(FILE* file, const char* format,
                                                         va_list args);
__attribute__((format(printf, 2, 3))) void PrintCLocale(FILE* file, const char* format, ...);
// vsnprintf in the C locale; returns what vsnprintf returns.
__attribute__((format(printf, 3, 0))) int VFormatCLocale(char* buffer, size_t capacity,
                                                         const char* format, va_list args);
