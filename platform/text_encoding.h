// Text encodings of the files the program reads. Inside the program all text
// is UTF-8; a setting file's text that is not valid UTF-8 is Shift-JIS (CP932)
// and is decoded here.
#pragma once

#include <string>
#include <string_view>

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF). The empty text is valid.
bool IsValidUtf8(std::string_view text);

// CP932 bytes as UTF-8. A byte or pair that CP932 does not map becomes U+FFFD.
std::string DecodeCp932ToUtf8(std::string_view text);

// Valid UTF-8 as it is; anything else decoded as CP932.
std::string DecodeSettingText(std::string_view text);

// A lead byte of a CP932 double-byte character.
bool IsCp932LeadByte(unsigned char b);
// The longest prefix of at most maxBytes that splits no character (of CP932
// when cp932 is set, else of UTF-8).
size_t WholeCharacterPrefix(std::string_view text, size_t maxBytes, bool cp932);
// The text cut to at most maxBytes without splitting a character: UTF-8, or
// CP932 when the text is not valid UTF-8.
std::string CutWholeCharacters(std::string text, size_t maxBytes);
// Cuts a UTF-8 text to at most maxBytes without splitting a character.
void CutUtf8(std::string& text, size_t maxBytes);
