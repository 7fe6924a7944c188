// The small scanners of setting-file lines. Positions are byte indexes into a
// NUL-terminated line; numbers are converted in the C locale, whatever the
// user's locale, and only in the plain decimal form (no hex, inf or nan).
#include "settings/text_scanners.h"
#include "platform/c_locale.h"

#include <locale.h>
#include <stdlib.h>

#include <cfloat>
#include <cstring>
#include <limits>

namespace {

const char kNumberStart[] = "1234567890-.";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsNumberStart(char c) {
    return c != '\0' && std::strchr(kNumberStart, c) != nullptr;
}

// Index of the first character at or right of pos that can start a number
// (or the newline when withNewline); -1 when none.
int FindNumberStart(int pos, const char* line, bool withNewline) {
    for (int i = pos; line[i] != '\0'; ++i) {
        if (IsNumberStart(line[i]) || (withNewline && line[i] == '\n')) return i;
    }
    return -1;
}

// A double narrowed to float; values beyond the float range become infinite.
float NarrowToFloat(double value) {
    if (value > FLT_MAX) return std::numeric_limits<float>::infinity();
    if (value < -FLT_MAX) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

int FindChar(int pos, const char* line, char c) {
    const char* found = std::strchr(line + pos, c);
    return found != nullptr ? static_cast<int>(found - line) : -1;
}

} // namespace

double ConvertDecimal(const char* text) {
    // Step 1: take the longest prefix of that form.
    int end = 0;
    if (text[end] == '-' || text[end] == '+') ++end;
    int digits = 0;
    while (IsDigit(text[end]))
        ++end, ++digits;
    if (text[end] == '.') {
        ++end;
        while (IsDigit(text[end]))
            ++end, ++digits;
    }
    if (digits == 0) return 0.0;
    if (text[end] == 'e' || text[end] == 'E') {
        int e = end + 1;
        if (text[e] == '-' || text[e] == '+') ++e;
        if (IsDigit(text[e])) {
            while (IsDigit(text[e]))
                ++e;
            end = e;
        }
    }
    // Step 2: convert that prefix alone in the C locale.
    const locale_t cLocale = CLocale();
    const std::string number(text, static_cast<size_t>(end));
    return ::strtod_l(number.c_str(), nullptr, cLocale);
}

void SkipBlanksEquals(int& pos, const char* line) {
    while (line[pos] == ' ' || line[pos] == '=')
        ++pos;
}

void SkipBlanksWide(int& pos, const char* line) {
    for (;;) {
        const char c = line[pos];
        if (c == ' ' || c == '\t' || c == '=') {
            ++pos;
        } else if (static_cast<unsigned char>(c) == 0x81 &&
                   static_cast<unsigned char>(line[pos + 1]) == 0x40) {
            pos += 2; // full-width space of the Japanese code page
        } else {
            return;
        }
    }
}

void ScanDouble(int& pos, const char* line, double& value) {
    const int start = FindNumberStart(pos, line, true);
    if (start < 0) {
        value = 0.0;
        return;
    }
    pos = start;
    value = ConvertDecimal(line + start);
}

void ScanFloat(int& pos, const char* line, float& value) {
    double wide = 0.0;
    ScanDouble(pos, line, wide);
    value = NarrowToFloat(wide);
}

void ScanDoubleAfterComma(int& pos, const char* line, double& value) {
    const int comma = FindChar(pos, line, ',');
    if (comma < 0) {
        value = 0.0;
        return;
    }
    pos = comma;
    ScanDouble(pos, line, value);
}

void ScanFloatAfterComma(int& pos, const char* line, float& value) {
    double wide = 0.0;
    ScanDoubleAfterComma(pos, line, wide);
    value = NarrowToFloat(wide);
}

void ScanFloatAfterSemicolon(int& pos, const char* line, float& value) {
    value = 0.0f;
    const int semicolon = FindChar(pos, line, ';');
    if (semicolon < 0) return;
    const int number = FindNumberStart(semicolon + 1, line, false);
    if (number < 0) return;
    for (int i = pos; i < number; ++i) {
        if (line[i] == ',') return; // the number belongs to a later value
    }
    pos = number;
    value = NarrowToFloat(ConvertDecimal(line + number));
}

int ScanQuotedName(int& pos, const char* line, std::string& name) {
    name.clear();
    const int open = FindChar(pos, line, '"');
    const int close = open >= 0 ? FindChar(open + 1, line, '"') : -1;
    if (close >= 0) {
        name.assign(line + open + 1, static_cast<size_t>(close - open - 1));
        pos = close;
        return 1;
    }
    // No quoted text: pass over the word at the point reached (the lone
    // opening quote when there is one) to the next blank or tab.
    int i = open >= 0 ? open : pos;
    while (line[i] != '\0' && line[i] != ' ' && line[i] != '\t')
        ++i;
    pos = i;
    return 0;
}

int MatchWord(const char* text, const char* word) {
    for (; *word; ++text, ++word) {
        char a = *text, b = *word;
        if (a >= 'a' && a <= 'z') a = char(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z') b = char(b - 'a' + 'A');
        if (a != b) return 0;
    }
    return 1;
}
