// The small scanners every setting-file reader walks its lines with. Each
// takes the scan position (an index into the line, moved in place), the line
// (NUL-terminated) and, where it reads something, the place of the result.
#pragma once

#include <string>

// The number at the very start of the text, in the C locale: an optional
// sign, digits around an optional point (at least one digit), an optional
// exponent; 0 when the text does not begin so. No hex, inf or nan.
double ConvertDecimal(const char* text);

void SkipBlanksEquals(int& pos, const char* line);
// Also skips tabs and the full-width space of the Japanese code page (0x81 0x40).
void SkipBlanksWide(int& pos, const char* line);
// Next number at or right of pos: moves to its first character of
// "1234567890-." (or the newline, which reads as 0); 0 and no move when none.
void ScanFloat(int& pos, const char* line, float& value);
void ScanDouble(int& pos, const char* line, double& value);
// The number after the next "," anywhere to the right; 0 and no move when none.
void ScanFloatAfterComma(int& pos, const char* line, float& value);
void ScanDoubleAfterComma(int& pos, const char* line, double& value);
// The number after the next ";", taken only when no "," lies before it.
void ScanFloatAfterSemicolon(int& pos, const char* line, float& value);
// Text between the next two double quotes: returns 1 with the name and the
// position on the closing quote; else 0, an empty name and the position moved
// to the next blank or tab (or the end of the line), counted from a lone
// opening quote when there is one, else from pos.
int ScanQuotedName(int& pos, const char* line, std::string& name);

// 1 when the text begins with the word, compared without regard to case over
// the word's length.
int MatchWord(const char* text, const char* word);
