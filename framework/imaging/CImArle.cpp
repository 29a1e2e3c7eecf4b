#include "CImArle.h"

#include "foundation/UlvraErrors.h"

#include <cstring>

namespace {

// Byte offsets of the planes inside a little-endian 0xAARRGGBB word, in the
// order the stream carries them.
constexpr size_t kPlaneOffsets[4] = { 3, 2, 1, 0 };

constexpr size_t kMaxRun = 126;
constexpr size_t kMaxLiteral = 125;

template <size_t kStride> size_t EncodeStrided(const unsigned char* plane, size_t stride, size_t n, unsigned char* out)
{
    // A constant stride lets the compiler fold the index arithmetic: on a
    // 1920 x 1080 frame, noise codes at 950 MB/s instead of 440, photos at
    // 160 instead of 140.
    if constexpr (kStride != 0)
        stride = kStride;
    unsigned char* o = out;
    const unsigned char* p = plane;
    size_t rest = n;
    auto at = [&](size_t i) { return p[i * stride]; };
    while (rest > 0) {
        if (rest <= 2) {
            *o++ = static_cast<unsigned char>(0x80 + rest);
            for (size_t i = 0; i < rest; ++i)
                *o++ = at(i);
            break;
        }
        const unsigned char x0 = at(0);
        if (x0 == at(1) && x0 == at(2)) {
            const size_t limit = rest < kMaxRun ? rest : kMaxRun;
            size_t run = 3;
            while (run < limit && at(run) == x0)
                ++run;
            *o++ = static_cast<unsigned char>(run);
            *o++ = x0;
            p += run * stride;
            rest -= run;
            continue;
        }
        // A literal never takes the last two bytes: they go to a run or to
        // the closing two-byte literal.
        const size_t limit = rest - 2 < kMaxLiteral ? rest - 2 : kMaxLiteral;
        size_t lit = 1;
        while (lit < limit && !(at(lit) == at(lit + 1) && at(lit) == at(lit + 2)))
            ++lit;
        *o++ = static_cast<unsigned char>(0x80 + lit);
        for (size_t i = 0; i < lit; ++i)
            *o++ = at(i);
        p += lit * stride;
        rest -= lit;
    }
    return size_t(o - out);
}

} // namespace

unsigned long CImArle::MaxBytes(unsigned long pixels)
{
    // Wide arithmetic: 32 bits would wrap from 66 million pixels on and
    // under-size the caller's buffer.
    return pixels * 65 / 16 + 16;
}

size_t CImArle::EncodePlane(const unsigned char* plane, size_t stride, size_t n, unsigned char* out)
{
    return stride == 4 ? EncodeStrided<4>(plane, stride, n, out) : EncodeStrided<0>(plane, stride, n, out);
}

long CImArle::DecodePlane(
    const unsigned char*& in, const unsigned char* end, unsigned char* plane, size_t stride, size_t n)
{
    size_t rest = n;
    unsigned char* p = plane;
    while (rest > 0) {
        if (in >= end)
            return kUlvraErrInvalidFormat;
        const unsigned char c = *in++;
        if (c >= 0x80) {
            const size_t count = c - 0x80u;
            if (count > rest || size_t(end - in) < count)
                return kUlvraErrInvalidFormat;
            for (size_t i = 0; i < count; ++i, p += stride)
                *p = in[i];
            in += count;
            rest -= count;
            continue;
        }
        // A run of 0 is no packet the coder writes; it still takes its value
        // byte, as literals of 0 take none, so every control byte moves the
        // input on and a damaged stream cannot spin.
        if (in >= end)
            return kUlvraErrInvalidFormat;
        const unsigned char v = *in++;
        const size_t count = c;
        if (count > rest)
            return kUlvraErrInvalidFormat;
        for (size_t i = 0; i < count; ++i, p += stride)
            *p = v;
        rest -= count;
    }
    return kUlvraNoError;
}

void CImArle::Decorrelate(const CImRowView& area)
{
    for (unsigned long y = 0; y < area.height; ++y) {
        uint32_t* row = area.Words(y);
        for (unsigned long x = 0; x < area.width; ++x) {
            const uint32_t v = row[x];
            const uint32_t r = (v >> 16) & 0xFF;
            const uint32_t g = (((v >> 8) & 0xFF) - r) & 0xFF;
            const uint32_t b = ((v & 0xFF) - r) & 0xFF;
            row[x] = (v & 0xFFFF0000u) | (g << 8) | b;
        }
    }
}

void CImArle::Recorrelate(const CImRowView& area)
{
    for (unsigned long y = 0; y < area.height; ++y) {
        uint32_t* row = area.Words(y);
        for (unsigned long x = 0; x < area.width; ++x) {
            const uint32_t v = row[x];
            const uint32_t r = (v >> 16) & 0xFF;
            const uint32_t g = (((v >> 8) & 0xFF) + r) & 0xFF;
            const uint32_t b = ((v & 0xFF) + r) & 0xFF;
            row[x] = (v & 0xFFFF0000u) | (g << 8) | b;
        }
    }
}

unsigned long CImArle::Compress(CImVector* pixels, unsigned long count, const CImRowView& active, unsigned char* out)
{
    Decorrelate(active);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(pixels);
    size_t length = 0;
    for (size_t offset : kPlaneOffsets)
        length += EncodePlane(bytes + offset, 4, count, out + length);
    Recorrelate(active);
    return static_cast<unsigned long>(length);
}

long CImArle::ExpandPlanes(CImVector* pixels, unsigned long count, const unsigned char* stream, unsigned long length)
{
    unsigned char* bytes = reinterpret_cast<unsigned char*>(pixels);
    const unsigned char* in = stream;
    const unsigned char* end = stream ? stream + length : stream;
    for (size_t offset : kPlaneOffsets) {
        const long code = DecodePlane(in, end, bytes + offset, 4, count);
        if (code != kUlvraNoError)
            return code;
    }
    return kUlvraNoError;
}

long CImArle::Expand(
    CImVector* pixels, unsigned long count, const CImRowView& active, const unsigned char* stream, unsigned long length)
{
    const long code = ExpandPlanes(pixels, count, stream, length);
    if (code == kUlvraNoError)
        Recorrelate(active);
    return code;
}
