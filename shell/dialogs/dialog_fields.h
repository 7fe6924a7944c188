// Numbers in dialog edit fields: formatting into the shared dialog text
// buffer, reading a field's leading number by one strict grammar (blanks, a
// sign, digits, a point, an exponent; no hexadecimal, "nan" or "inf"), the
// one-operator evaluator and thousands separators for large counts.
#pragma once

#include <array>
#include <string>

#include "platform/ui.h"

// The 32-byte text buffer the field functions and several dialogs share; a
// longer text is cut at 31 characters. Valid only until the next use.
constexpr size_t kDialogTextBufferSize = 32;
extern std::array<char, kDialogTextBufferSize> gDialogTextBuffer;

// A field is read as at most this many characters.
constexpr int kFieldReadChars = 24;

// The number the text begins with by the field grammar; 0.0 when it begins
// with none. A value beyond the double range saturates at the largest double
// of its sign; one too small to hold becomes 0.0. length (optional) receives
// the characters the number took, 0 when none.
double ReadFieldNumber(const char* text, size_t* length = nullptr);
// The whole number the text begins with (blanks, a sign, digits), saturated
// at the int range; 0 with *found 0 when the text begins with none.
int ReadFieldInteger(const char* text, int* found = nullptr);

// Formats the value into the buffer with a one-%f format and sets the text.
void SetDlgItemDouble(WindowHandle dialog, int id, const char* format, double value);
// The leading number of the field's first 24 characters; 0.0 when none.
double GetDlgItemDouble(WindowHandle dialog, int id);
// The field's first 24 characters, evaluated by EvalSimpleExpression.
double GetDlgItemExpression(WindowHandle dialog, int id);
// The field's first 24 characters as a whole number, saturated; 0 when none.
int GetDlgItemInteger(WindowHandle dialog, int id, int* found = nullptr);

// One operator, left to right: "a+b", "a-b", "a*b", "a/b" (a division by 0.0
// leaves a). 1 with the result in *out when the text holds an operator after
// its first number, else 0 with the leading number in *out.
int EvalSimpleExpression(const char* text, double* out);

// "1234567" becomes "1,234,567" in place; the buffer must hold the longer
// text (at most 13 characters for the 10 digits of an int).
void InsertThousandsSeparators(char* text);
