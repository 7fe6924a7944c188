// The NC word scanners. Numbers are read in the C locale by std::from_chars;
// a word's text ends at the next letter, "(" or line feed, so exponents,
// hexadecimal forms and "inf" never reach the parser.
#include "nc/nc_words.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cstring>

#include "nc/nc_records.h"
#include "settings/controller_settings.h"
#include "settings/tool_table.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// End of the text that is read of a word at pos that ends at wordEnd.
int ReadLimit(int pos, int wordEnd) {
    return wordEnd - pos > kNcNumberTextLimit ? pos + kNcNumberTextLimit : wordEnd;
}

// End of the text that is read of the word at pos.
int NumberTextEnd(int pos, const char* line) {
    return ReadLimit(pos, NcWordEnd(pos, line));
}

// Passes the blanks and the one sign that may open a number in [pos, end);
// returns the place behind them.
int SkipBlanksAndSign(int pos, int end, const char* line, bool& negative) {
    int p = pos;
    while (p < end && IsBlank(line[p]))
        ++p;
    negative = false;
    if (p < end && (line[p] == '+' || line[p] == '-')) {
        negative = line[p] == '-';
        ++p;
    }
    return p;
}

// The number at the start of [pos, end) as strtod would read it: blanks, a
// sign, digits with at most one point. Returns the index behind it, or pos
// when there is no number (value 0).
int ParseNumber(int pos, int end, const char* line, double& value) {
    value = 0.0;
    bool negative = false;
    int p = SkipBlanksAndSign(pos, end, line, negative);
    // from_chars takes a sign of its own; a second sign is no number.
    if (p >= end || line[p] == '+' || line[p] == '-') return pos;
    const char* first = line + p;
    auto [last, error] = std::from_chars(first, line + end, value, std::chars_format::fixed);
    if (error != std::errc() && error != std::errc::result_out_of_range) {
        value = 0.0;
        return pos;
    }
    if (negative) value = -value;
    return static_cast<int>(last - line);
}

// [pos, end) holds a decimal point.
bool HasPoint(int pos, int end, const char* line) {
    return std::memchr(line + pos, '.', static_cast<size_t>(end > pos ? end - pos : 0)) != nullptr;
}

} // namespace

int NcLineEnd(const char* line) {
    int end = 0;
    while (line[end] != '\0' && line[end] != '\n')
        ++end;
    return end;
}

int NcWordEnd(int pos, const char* line) {
    while (line[pos] != '\0' && line[pos] != '\n' && line[pos] != '(' && !IsLetter(line[pos]))
        ++pos;
    return pos;
}

int NcWordHasPoint(int pos, const char* line) {
    return HasPoint(pos, NumberTextEnd(pos, line), line) ? 1 : 0;
}

void ScanIntWord(int& pos, const char* line, int& result) {
    const int wordEnd = NcWordEnd(pos, line);
    const int end = ReadLimit(pos, wordEnd);
    bool negative = false;
    int p = SkipBlanksAndSign(pos, end, line, negative);
    // Saturate instead of overflowing on a long digit run.
    long long value = 0;
    for (; p < end && IsDigit(line[p]); ++p) {
        if (value < static_cast<long long>(INT_MAX) + 1) value = value * 10 + (line[p] - '0');
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    result = static_cast<int>(value);
    pos = wordEnd != pos ? wordEnd : NcLineEnd(line);
}

void SkipComment(int& pos, const char* line) {
    const char* close = std::strchr(line + pos, ')');
    pos = close != nullptr ? static_cast<int>(close - line) + 1
                           : pos + static_cast<int>(std::strlen(line + pos));
}

int SkipBlanksExpect(int place, const char* line, char expected) {
    if (line[place] == '\0') return -1;
    int p = place + 1;
    while (line[p] == ' ' || line[p] == '\t')
        ++p;
    return (line[p] == expected && expected != '\0') ? p : -1;
}

void ScanNumberMilli(int& pos, const char* line, double& result) {
    const int end = NumberTextEnd(pos, line);
    ParseNumber(pos, end, line, result);
    if (!HasPoint(pos, end, line)) result *= 0.001;
}

void ScanNumberMilliUnlessDecimal(int& pos, const char* line, double& result) {
    const int end = NumberTextEnd(pos, line);
    ParseNumber(pos, end, line, result);
    if (gNcModalState.decimalMode != kDecimalModeNormal && !HasPoint(pos, end, line))
        result *= 0.001;
}

void ScanNumberDivided(int divisor, int& pos, const char* line, double& result) {
    const int end = NumberTextEnd(pos, line);
    ParseNumber(pos, end, line, result);
    if (!HasPoint(pos, end, line) && divisor != 0) result /= divisor;
}

void ScanCoordinate(int& pos, const char* line, double& result) {
    const int end = NumberTextEnd(pos, line);
    const int next = ParseNumber(pos, end, line, result);
    int& mode = gNcModalState.decimalMode;
    if (mode != kDecimalModeNormal)
        mode = HasPoint(pos, end, line) ? kDecimalModeMilli : kDecimalModeUnit;
    if (mode == kDecimalModeUnit && gControllerSettings.unit != 0)
        result /= gControllerSettings.unit;
    pos = next;
}

void ScanReal(int& pos, const char* line, double& result) {
    pos = ParseNumber(pos, NumberTextEnd(pos, line), line, result);
}

float ToFloat(double value) {
    if (!(value == value)) return 0.0f;
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

int FindToolByName(const char* name, int length) {
    const std::vector<ToolRecord>& tools = gToolTable.tools;
    for (size_t number = 1; number < tools.size(); ++number) {
        const ToolRecord& tool = tools[number];
        if (tool.defined == 0 || tool.name.size() != static_cast<size_t>(length)) continue;
        bool same = true;
        for (int k = 0; k < length && same; ++k)
            same = AsciiUpper(tool.name[k]) == AsciiUpper(name[k]);
        if (same) return static_cast<int>(number);
    }
    return 0;
}
