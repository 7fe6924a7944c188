// The C locale handle and the formatted writes in it.
#include "platform/c_locale.h"

locale_t CLocale() {
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
    return cLocale;
}

void VPrintCLocale(FILE* file, const char* format, va_list args) {
    if (file == nullptr) return;
    const locale_t c = CLocale();
    // uselocale changes only the calling thread and returns the locale it replaced. A zero handle
    // in previous means that no switch took place, so the restoring step is skipped.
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

std::string FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the copy for the writing pass has to be taken before it.
    va_copy(again, args);
    const int n = VFormatCLocale(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (n > 0) {
        text.resize(size_t(n));
        // vsnprintf counts the terminator in its capacity but not in its result, hence n + 1; the
        // extra zero lands on the string's own terminator.
        VFormatCLocale(text.data(), size_t(n) + 1, format, again);
    }
    va_end(again);
    return text;
}
