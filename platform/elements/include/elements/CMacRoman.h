// The Mac character set (Mac OS Roman) that the element layer keeps its texts
// in. Resource files are UTF-8; texts are converted on load and back on save,
// so that callers that expect Mac characters get them byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CMacRoman {
public:
    // The Unicode code point of a Mac Roman byte. 0x00 to 0x7F are ASCII.
    static char32_t ToUnicode(unsigned char mac);

    // The Mac Roman byte of a code point, or -1 when the set has none.
    static int FromUnicode(char32_t code);

    // Appends the UTF-8 form of a code point (a valid scalar value).
    static void AppendUtf8(std::string& out, char32_t code);

    // Decodes one UTF-8 sequence at text[pos]: the code point, and pos moved
    // past it. Overlong forms, surrogates, values above U+10FFFF and cut
    // sequences give false and leave pos alone.
    static bool DecodeUtf8(std::string_view text, size_t& pos, char32_t& code);

    // Whole-text conversions. MacToUtf8 never fails; Utf8ToMac gives false at
    // the first invalid sequence or character without a Mac form, with its
    // byte offset in *failedAt.
    static std::string MacToUtf8(std::string_view mac);
    static bool Utf8ToMac(std::string_view utf8, std::string& mac, size_t* failedAt = nullptr);
};
