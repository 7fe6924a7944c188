// The scanners of NC words: the number behind an address letter under the
// controller's unit and decimal-point rules, comments, blanks, and the tool
// lookup by name. A position is a byte offset into a NUL-terminated line that
// normally ends in a line feed; no scanner reads past the NUL.
#pragma once

#include <cstdint>

// Characters of a number word that are read; the rest of a longer word is not.
constexpr int kNcNumberTextLimit = 79;

// The run's decimal modes (NcModalState.decimalMode, from DECIMAL POINT).
constexpr int kDecimalModeNone = 0;   // NO
constexpr int kDecimalModeUnit = 1;   // the last coordinate word had no point
constexpr int kDecimalModeMilli = 2;  // the last coordinate word had a point
constexpr int kDecimalModeNormal = 3; // NORMAL: every number as written

// Character classes of NC text: ASCII only, other bytes are none of them.
inline bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
inline char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Index of the line feed or of the NUL that ends the line.
int NcLineEnd(const char* line);
// End of the number word that starts at pos: the next letter (either case),
// "(", line feed or NUL.
int NcWordEnd(int pos, const char* line);
// 1 when the number word at pos holds a decimal point (within the read limit).
int NcWordHasPoint(int pos, const char* line);

// The integer at pos (saturated to the int range); pos moves to the next
// letter, "(" or line feed, or to the end of the line when that is pos itself.
void ScanIntWord(int& pos, const char* line, int& result);
// pos moves past the next ")", or to the end of the line when there is none.
void SkipComment(int& pos, const char* line);
// Passes blanks and tabs after place; returns the place of the next character
// when it is expected, else -1.
int SkipBlanksExpect(int place, const char* line, char expected);
// With a point the number as written, else times 0.001. pos does not move.
void ScanNumberMilli(int& pos, const char* line, double& result);
// As written under DECIMAL POINT NORMAL or with a point, else times 0.001.
void ScanNumberMilliUnlessDecimal(int& pos, const char* line, double& result);
// With a point as written, else divided by divisor. pos does not move.
void ScanNumberDivided(int divisor, int& pos, const char* line, double& result);
// A coordinate: unless the decimal mode is NORMAL the word sets it (a point:
// millimetres, none: UNIT increments). pos moves past the number.
void ScanCoordinate(int& pos, const char* line, double& result);
// The number as written; pos moves past it.
void ScanReal(int& pos, const char* line, double& result);

// Single precision as the offset tables and reference points keep a value;
// beyond the float range the largest value, NaN as 0.
float ToFloat(double value);

// The first tool number 1..MaxMagazine whose record is defined and whose name
// has that length and equals name without regard to case; 0 when none.
int FindToolByName(const char* name, int length);
