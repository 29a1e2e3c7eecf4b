#include "elements/CMacRoman.h"

#include <array>

namespace {

// Apple's published mapping of Mac OS Roman, bytes 0x80 to 0xFF (0xDB is the
// euro sign, 0xF0 the Apple logo in the private use area).
constexpr std::array<char16_t, 128> kHigh = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,  // 80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,  // 88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,  // 90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,  // 98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,  // A0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,  // A8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,  // B0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,  // B8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,  // C0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,  // C8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,  // D0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,  // D8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,  // E0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,  // E8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,  // F0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,  // F8
};

}  // namespace

char32_t CMacRoman::ToUnicode(unsigned char mac)
{
    return mac < 0x80 ? char32_t(mac) : char32_t(kHigh[mac - 0x80]);
}

int CMacRoman::FromUnicode(char32_t code)
{
    if (code < 0x80)
        return int(code);
    // 128 entries: a scan costs less than keeping a second table in step.
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (char32_t(kHigh[i]) == code)
            return int(0x80 + i);
    return -1;
}

void CMacRoman::AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

bool CMacRoman::DecodeUtf8(std::string_view text, size_t& pos, char32_t& code)
{
    if (pos >= text.size())
        return false;
    unsigned char lead = static_cast<unsigned char>(text[pos]);
    size_t length;
    char32_t value;
    char32_t least;
    if (lead < 0x80) {
        code = lead;
        ++pos;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        least = 0x10000;
    } else {
        return false;
    }
    if (text.size() - pos < length)
        return false;
    for (size_t i = 1; i < length; ++i) {
        unsigned char next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80)
            return false;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    code = value;
    pos += length;
    return true;
}

std::string CMacRoman::MacToUtf8(std::string_view mac)
{
    std::string out;
    out.reserve(mac.size());
    for (char c : mac)
        AppendUtf8(out, ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

bool CMacRoman::Utf8ToMac(std::string_view utf8, std::string& mac, size_t* failedAt)
{
    mac.clear();
    size_t pos = 0;
    while (pos < utf8.size()) {
        size_t at = pos;
        char32_t code;
        int byte = -1;
        if (DecodeUtf8(utf8, pos, code))
            byte = FromUnicode(code);
        if (byte < 0) {
            if (failedAt)
                *failedAt = at;
            return false;
        }
        mac += char(byte);
    }
    return true;
}
