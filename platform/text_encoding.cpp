// UTF-8 validation and CP932 decoding through the C library's iconv. Each
// thread keeps its own conversion handle, so decoding is safe from workers.
#include "platform/text_encoding.h"

#include <iconv.h>

#include <cerrno>

namespace {

// Checks whether bytes are UTF-8, turns CP932 bytes into UTF-8, and shortens text without
// splitting a character. Setting text is tried as UTF-8 first and decoded as CP932 only when that
// check fails; the cutting functions choose their character widths by the same check or assume
// UTF-8. Decoding reuses one converter per thread, so its shift state is reset before each text
// and after each replaced character.
const char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

bool IsCp932Trail(unsigned char b) {
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

// A handle of -1 is iconv_open's failure value and selects the ASCII-only fallback. Copying is
// deleted because two owners would close the same handle.
struct Cp932Converter {
    iconv_t handle = reinterpret_cast<iconv_t>(-1);
    Cp932Converter() { handle = ::iconv_open("UTF-8", "CP932"); }
    ~Cp932Converter() {
        if (handle != reinterpret_cast<iconv_t>(-1)) ::iconv_close(handle);
    }
    Cp932Converter(const Cp932Converter&) = delete;
    Cp932Converter& operator=(const Cp932Converter&) = delete;
};

// Without iconv: ASCII passes, every other byte is replaced.
std::string DecodeAsciiOnly(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x80) {
            out += c;
        } else {
            out += kReplacement;
        }
    }
    return out;
}

} // namespace

bool IsValidUtf8(std::string_view text) {
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        // Length of the sequence and the range of its second byte, which
        // rules out overlong forms, surrogates and code points past U+10FFFF.
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            // For example, E0 80 80 would spell U+0000 in three bytes; its second byte 0x80 is
            // below 0xA0, so it is refused.
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // Refuses a sequence cut off by the end of the text, and keeps the reads below within
        // bounds.
        if (i + length > n) return false;
        const unsigned char second = static_cast<unsigned char>(text[i + 1]);
        if (second < low || second > high) return false;
        for (size_t k = 2; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

std::string DecodeCp932ToUtf8(std::string_view text) {
    thread_local Cp932Converter converter;
    if (converter.handle == reinterpret_cast<iconv_t>(-1)) return DecodeAsciiOnly(text);
    ::iconv(converter.handle, nullptr, nullptr, nullptr, nullptr);

    std::string out;
    char buffer[512];
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t result = ::iconv(converter.handle, &in, &inLeft, &outPtr, &outLeft);
        // Saved at once, because the append below may allocate and change errno.
        const int error = errno;
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (result != static_cast<size_t>(-1)) break;
        // The buffer filled up; iconv has already advanced in and inLeft, so the next pass resumes
        // there.
        if (error == E2BIG) continue;
        // An unmapped or cut-off character: replace it and go on after it, a
        // lead byte taking its trail byte with it.
        out += kReplacement;
        const unsigned char b = static_cast<unsigned char>(*in);
        // With 0x81 0x20 only the lead byte is skipped, since 0x20 is no trail byte, and the blank
        // survives.
        size_t skip = 1;
        if (IsCp932LeadByte(b) && inLeft >= 2 && IsCp932Trail(static_cast<unsigned char>(in[1])))
            skip = 2;
        // An unexpected error gives up the rest of the text, which also ends the loop.
        if (error != EILSEQ && error != EINVAL) skip = inLeft;
        in += skip;
        inLeft -= skip;
        ::iconv(converter.handle, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

std::string DecodeSettingText(std::string_view text) {
    if (IsValidUtf8(text)) return std::string(text);
    return DecodeCp932ToUtf8(text);
}

bool IsCp932LeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

size_t WholeCharacterPrefix(std::string_view text, size_t maxBytes, bool cp932) {
    if (text.size() <= maxBytes) return text.size();
    size_t n = 0;
    if (cp932) {
        // Walks from the start, because a CP932 trail byte can look like a lead byte and stepping
        // back would be ambiguous.
        while (n < maxBytes) {
            const size_t width = IsCp932LeadByte(static_cast<unsigned char>(text[n])) ? 2 : 1;
            if (n + width > maxBytes) break;
            n += width;
        }
    } else {
        n = maxBytes;
        // text[n] is the first byte left out; while it continues a character, the cut moves back.
        // C3 A9 C3 A9 with maxBytes 3 gives 2.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    return n;
}

std::string CutWholeCharacters(std::string text, size_t maxBytes) {
    // The encoding is judged on the whole text, before the cut.
    text.resize(WholeCharacterPrefix(text, maxBytes, !IsValidUtf8(text)));
    return text;
}

void CutUtf8(std::string& text, size_t maxBytes) {
    text.resize(WholeCharacterPrefix(text, maxBytes, false));
}
