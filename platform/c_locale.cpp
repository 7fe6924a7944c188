// The C locale handle and the formatted writes in it.
#include "platform/c_locale.h"

locale_t CLocale() {
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
    return cLocale;
}

void VPrintCLocale(FILE* file, const char* format, va_list args) {
    if (file == nullptr) return;
    const locale_t c = CLocale();
    const locale_t previous = c != locale_t(0) ? ::uselocale(c) : locale_t(0);
    std::vfprintf(file, format, args);
    if (previous != locale_t(0)) ::uselocale(previous);
}

void PrintCLocale(FILE* file, const char* format, ...) {
    va_list args;
    va_start(args, format);
    VPrintCLocale(file, format, args);
    va_end(args);
}

int VFormatCLocale(char* buffer, size_t capacity, const char* format, va_list args) {
    const locale_t c = CLocale();
    const locale_t previous = c != locale_t(0) ? ::uselocale(c) : locale_t(0);
    const int n = std::vsnprintf(buffer, capacity, format, args);
    if (previous != locale_t(0)) ::uselocale(previous);
    return n;
}
