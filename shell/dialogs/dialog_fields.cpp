// The field helpers of every dialog. Numbers are read by our own grammar
// and converted in the C locale, so that no hexadecimal, "nan" or "inf"
// text and no user locale changes what a field means.
#include "shell/dialogs/dialog_fields.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/c_locale.h"
#include "platform/dialogs.h"
#include "workpiece/shell_services.h"

std::array<char, kDialogTextBufferSize> gDialogTextBuffer{};

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A finite value: beyond the double range saturates at the largest double.
double Saturate(double value) {
    if (std::isnan(value)) return 0.0;
    if (std::isinf(value)) return value > 0 ? DBL_MAX : -DBL_MAX;
    return value;
}

// The field's first characters into the shared buffer.
const char* ReadFieldText(WindowHandle dialog, int id) {
    const std::string text = GetDialogItemText(dialog, id, kFieldReadChars);
    const size_t n = std::min(text.size(), kDialogTextBufferSize - 1);
    std::memcpy(gDialogTextBuffer.data(), text.data(), n);
    gDialogTextBuffer[n] = '\0';
    return gDialogTextBuffer.data();
}

} // namespace

double ReadFieldNumber(const char* text, size_t* length) {
    if (length) *length = 0;
    if (text == nullptr) return 0.0;
    // Blanks, a sign, digits with one optional point, an optional exponent
    // that counts only when digits follow it.
    size_t i = 0;
    while (IsBlank(text[i]))
        ++i;
    const size_t start = i;
    if (text[i] == '+' || text[i] == '-') ++i;
    size_t digits = 0;
    while (IsDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (text[i] == '.') {
        ++i;
        while (IsDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) return 0.0;
    if (text[i] == 'e' || text[i] == 'E') {
        size_t j = i + 1;
        if (text[j] == '+' || text[j] == '-') ++j;
        if (IsDigit(text[j])) {
            while (IsDigit(text[j]))
                ++j;
            i = j;
        }
    }
    const std::string number(text + start, i - start);
    errno = 0;
    const double value = strtod_l(number.c_str(), nullptr, CLocale());
    if (length) *length = i;
    return Saturate(value);
}

int ReadFieldInteger(const char* text, int* found) {
    if (found) *found = 0;
    if (text == nullptr) return 0;
    size_t i = 0;
    while (IsBlank(text[i]))
        ++i;
    const bool negative = text[i] == '-';
    if (text[i] == '+' || text[i] == '-') ++i;
    if (!IsDigit(text[i])) return 0;
    int64_t value = 0;
    const int64_t limit = negative ? -int64_t(INT_MIN) : int64_t(INT_MAX);
    for (; IsDigit(text[i]); ++i)
        value = std::min(limit, value * 10 + (text[i] - '0'));
    if (found) *found = 1;
    return int(negative ? -value : value);
}

void SetDlgItemDouble(WindowHandle dialog, int id, const char* format, double value) {
    FormatDouble(gDialogTextBuffer.data(), kDialogTextBufferSize, format, value);
    SetDialogItemText(dialog, id, gDialogTextBuffer.data());
}

double GetDlgItemDouble(WindowHandle dialog, int id) {
    return ReadFieldNumber(ReadFieldText(dialog, id));
}

double GetDlgItemExpression(WindowHandle dialog, int id) {
    double value = 0.0;
    EvalSimpleExpression(ReadFieldText(dialog, id), &value);
    return value;
}

int GetDlgItemInteger(WindowHandle dialog, int id, int* found) {
    return ReadFieldInteger(ReadFieldText(dialog, id), found);
}

int EvalSimpleExpression(const char* text, double* out) {
    double unused = 0.0;
    if (out == nullptr) out = &unused;
    size_t length = 0;
    const double a = ReadFieldNumber(text, &length);
    *out = a;
    if (text == nullptr) return 0;
    // The operator is looked for behind the first number, so that neither
    // its sign nor the sign of its exponent is taken for the operator.
    const char* numeric = std::strpbrk(text, "0123456789-.\n");
    if (numeric == nullptr) return 0;
    const char* from = length > 0 ? text + length : numeric + 1;
    const char* op = std::strpbrk(from, "-+*/");
    if (op == nullptr) return 0;
    const double b = ReadFieldNumber(op + 1);
    switch (*op) {
    case '+':
        *out = Saturate(a + b);
        break;
    case '-':
        *out = Saturate(a - b);
        break;
    case '*':
        *out = Saturate(a * b);
        break;
    default:
        if (b != 0.0) *out = Saturate(a / b);
        break;
    }
    return 1;
}

void InsertThousandsSeparators(char* text) {
    if (text == nullptr) return;
    const size_t n = std::strlen(text);
    // Backwards, with a comma after every third character while more remain.
    std::string reversed;
    for (size_t k = 0; k < n; ++k) {
        reversed.push_back(text[n - 1 - k]);
        if ((k + 1) % 3 == 0 && k + 1 < n) reversed.push_back(',');
    }
    for (size_t k = 0; k < reversed.size(); ++k)
        text[k] = reversed[reversed.size() - 1 - k];
    text[reversed.size()] = '\0';
}
