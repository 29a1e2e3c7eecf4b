#include "shell/LabelFitting.h"

#include <elements/CTxElement.h>

#include <foundation/CIntlSupport.h>

#include <cstring>

namespace {

// The byte length of the character at p (0 at the terminator).
long CharBytes(const char* p)
{
    if (!p || !*p)
        return 0;
    if (!CIntlSupport::IsKanji())
        return 1;
    const char* next = CIntlSupport::CharNextA(const_cast<char*>(p));
    return next > p ? long(next - p) : 1;
}

// The bytes of the first n characters.
long BytesOfChars(const char* text, long n)
{
    long bytes = 0;
    for (long i = 0; i < n; ++i) {
        const long b = CharBytes(text + bytes);
        if (b == 0)
            break;
        bytes += b;
    }
    return bytes;
}

// text cut to what the buffers hold, at a character boundary.
void Bounded(char* out, const char* text)
{
    long bytes = 0;
    while (text[bytes]) {
        const long b = CharBytes(text + bytes);
        if (bytes + b > kLabelBufferSize - 1)
            break;
        bytes += b;
    }
    std::memcpy(out, text, size_t(bytes));
    out[bytes] = 0;
}

template <typename Cut>
long Fit(const CTxElement* element, char* dst, const char* text, long width, Cut cut)
{
    if (!dst)
        return 0;
    char whole[kLabelBufferSize];
    Bounded(whole, text ? text : "");
    long n = CharCount(whole);
    if (!element || MeasuredTextWidth(element, whole) <= width) {
        std::memcpy(dst, whole, std::strlen(whole) + 1);
        return n;
    }
    char candidate[kLabelBufferSize] = {};
    do {
        --n;
        cut(candidate, whole, n);
    } while (n > 0 && MeasuredTextWidth(element, candidate) > width);
    std::memcpy(dst, candidate, std::strlen(candidate) + 1);
    return n;
}

}  // namespace

long CharCount(const char* text)
{
    if (!text)
        return 0;
    long n = 0;
    for (long at = 0; text[at]; at += CharBytes(text + at))
        ++n;
    return n;
}

void CopyChars(char* dst, const char* src, long n)
{
    if (!dst)
        return;
    const long bytes = src && n > 0 ? BytesOfChars(src, n) : 0;
    if (bytes)
        std::memmove(dst, src, size_t(bytes));
    dst[bytes] = 0;
}

void CopyTruncatedAtWord(char* dst, const char* src, long n)
{
    if (!dst)
        return;
    if (n < 0)
        n = 0;
    std::memset(dst, 0, size_t(n) + 1);
    if (!src || n == 0)
        return;
    if (CharCount(src) <= n) {
        CopyChars(dst, src, n);
        return;
    }
    // The last character kept, and the last blank among those kept.
    const long lastAt = BytesOfChars(src, n - 1);
    if (src[lastAt] == ' ') {
        CopyChars(dst, src, n);
        return;
    }
    long blank = -1;
    long at = 0;
    for (long i = 0; i < n; ++i) {
        if (src[at] == ' ')
            blank = i;
        at += CharBytes(src + at);
    }
    CopyChars(dst, src, blank >= 0 ? blank : n);
}

long MeasuredTextWidth(const CTxElement* element, const char* text)
{
    if (!element)
        return 0;
    const CiRect b = element->FoStyle().Bounds(text ? text : "", C2Vector(0, 0));
    return long(float(b.right - b.left) + float(element->TextOrigin().x));
}

long FitTextToWidth(const CTxElement* element, char* dst, const char* text, long width)
{
    return Fit(element, dst, text, width, [](char* d, const char* s, long n) { CopyTruncatedAtWord(d, s, n); });
}

long FitTextToWidthByChar(const CTxElement* element, char* dst, const char* text, long width)
{
    return Fit(element, dst, text, width, [](char* d, const char* s, long n) { CopyChars(d, s, n); });
}
