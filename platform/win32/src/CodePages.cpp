#include "win32/Win32CodePages.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

struct Range {
    BYTE low;
    BYTE high;
};

struct DoubleByte {
    UINT codePage;
    Range lead[2];
    Range trail[3];
};

// Ranges of the four double-byte code pages; an empty range has low > high.
constexpr DoubleByte kDoubleByte[] = {
    {932, {{0x81, 0x9F}, {0xE0, 0xFC}}, {{0x40, 0x7E}, {0x80, 0xFC}, {1, 0}}},
    {936, {{0x81, 0xFE}, {1, 0}}, {{0x40, 0x7E}, {0x80, 0xFE}, {1, 0}}},
    {949, {{0x81, 0xFE}, {1, 0}}, {{0x41, 0x5A}, {0x61, 0x7A}, {0x81, 0xFE}}},
    {950, {{0x81, 0xFE}, {1, 0}}, {{0x40, 0x7E}, {0xA1, 0xFE}, {1, 0}}},
};

const DoubleByte* Find(UINT codePage)
{
    for (const DoubleByte& d : kDoubleByte)
        if (d.codePage == codePage)
            return &d;
    return nullptr;
}

template <size_t N>
bool In(const Range (&ranges)[N], unsigned int value)
{
    for (const Range& r : ranges)
        if (value >= r.low && value <= r.high)
            return true;
    return false;
}

// The single-byte code pages the layer knows besides the double-byte ones.
bool Known(UINT codePage)
{
    switch (codePage) {
    case 437: case 850: case 1250: case 1251: case 1252: case 10000: return true;
    default: return Find(codePage) != nullptr;
    }
}

std::atomic<UINT> gMbcp{0};

}  // namespace

UINT GetACP()
{
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    const char* locale = nullptr;
    for (const char* name : names) {
        const char* v = std::getenv(name);
        if (v && *v) {
            locale = v;
            break;
        }
    }
    if (!locale)
        return 1252;
    if (std::strncmp(locale, "ja", 2) == 0)
        return 932;
    if (std::strncmp(locale, "ko", 2) == 0)
        return 949;
    if (std::strncmp(locale, "zh_TW", 5) == 0 || std::strncmp(locale, "zh_HK", 5) == 0)
        return 950;
    if (std::strncmp(locale, "zh", 2) == 0)
        return 936;
    return 1252;
}

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE value)
{
    const DoubleByte* d = Find(codePage ? codePage : GetACP());
    return d && In(d->lead, value);
}

BOOL IsDBCSLeadByte(BYTE value) { return IsDBCSLeadByteEx(0, value); }

int _setmbcp(int codePage)
{
    UINT cp = codePage == _MB_CP_ANSI ? GetACP() : UINT(codePage);
    if (codePage == _MB_CP_SBCS) {
        gMbcp = 0;
        return 0;
    }
    if (codePage < 0 && codePage != _MB_CP_ANSI)
        return -1;
    if (!Known(cp))
        return -1;
    gMbcp = cp;
    return 0;
}

int _getmbcp() { return int(gMbcp.load()); }

int _ismbblead(unsigned int value)
{
    const DoubleByte* d = Find(gMbcp);
    return d && value <= 0xFF && In(d->lead, value) ? 1 : 0;
}

int _ismbbtrail(unsigned int value)
{
    const DoubleByte* d = Find(gMbcp);
    return d && value <= 0xFF && In(d->trail, value) ? 1 : 0;
}
