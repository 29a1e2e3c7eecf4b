#include "CImResample.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

using View = CImRowView;

void FillRun(uint32_t* d, uint32_t v, unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i)
        d[i] = v;
}

// Replicates each source pixel into a k x k block.
template <unsigned long k> void BlockUp(const View& s, const View& d)
{
    for (unsigned long y = 0; y < s.height; ++y) {
        const uint32_t* src = s.Words(y);
        uint32_t* dst = d.Words(y * k);
        for (unsigned long x = 0; x < s.width; ++x)
            FillRun(dst + x * k, src[x], k);
        for (unsigned long i = 1; i < k; ++i)
            std::memcpy(d.Words(y * k + i), dst, d.width * 4);
    }
}

template <unsigned long k> void BlockDown(const View& s, const View& d)
{
    for (unsigned long y = 0; y < d.height; ++y) {
        const uint32_t* src = s.Words(y * k);
        uint32_t* dst = d.Words(y);
        for (unsigned long x = 0; x < d.width; ++x)
            dst[x] = src[x * k];
    }
}

// Per column of rows top .. top + e - 1: blue and red, green and alpha
// summed in two 16-bit lanes of a word each.
void SumColumnLanes(const View& s, unsigned long top, unsigned long e, uint32_t* rb, uint32_t* ag)
{
    const uint32_t* p = s.Words(top);
    for (unsigned long i = 0; i < s.width; ++i) {
        rb[i] = p[i] & 0x00FF00FFu;
        ag[i] = (p[i] >> 8) & 0x00FF00FFu;
    }
    for (unsigned long j = 1; j < e; ++j) {
        p = s.Words(top + j);
        for (unsigned long i = 0; i < s.width; ++i) {
            rb[i] += p[i] & 0x00FF00FFu;
            ag[i] += (p[i] >> 8) & 0x00FF00FFu;
        }
    }
}

// The box's channel sums divided by its area: one multiplication by a
// reciprocal, or a division for boxes too large for it.
inline uint32_t DivideBox(unsigned long long a, unsigned long long r, unsigned long long gr, unsigned long long b,
    bool reciprocal, unsigned long long g, unsigned long long area)
{
    if (reciprocal) {
        a = (a * g) >> 24;
        r = (r * g) >> 24;
        gr = (gr * g) >> 24;
        b = (b * g) >> 24;
    } else {
        a /= area;
        r /= area;
        gr /= area;
        b /= area;
    }
    return uint32_t((a << 24) | (r << 16) | (gr << 8) | b);
}

} // namespace

unsigned char CImResample::Resample(const View& s, const View& d, long filter)
{
    if (s.Empty() || d.Empty())
        return 1;
    // Equal sizes copy whatever the filter.
    if (d.width == s.width && d.height == s.height) {
        Copy(s, d);
        return 1;
    }
    if (filter != 0 && filter != 1)
        return 0;
    const bool shrinking = d.width < s.width || d.height < s.height;
    if (filter == 0) {
        if (shrinking)
            NearestDown(s, d);
        else
            NearestUp(s, d);
    } else {
        if (shrinking)
            BilinearDown(s, d);
        else
            BilinearUp(s, d);
    }
    return 1;
}

void CImResample::Copy(const View& s, const View& d)
{
    for (unsigned long y = 0; y < d.height; ++y)
        std::memcpy(d.Words(y), s.Words(y), d.width * 4);
}

void CImResample::NearestDown(const View& s, const View& d)
{
    if (d.width * 2 == s.width && d.height * 2 == s.height)
        return NearestDown2x(s, d);
    if (d.width * 4 == s.width && d.height * 4 == s.height)
        return NearestDown4x(s, d);
    NearestDownGeneral(s, d);
}

void CImResample::NearestDown2x(const View& s, const View& d) { BlockDown<2>(s, d); }
void CImResample::NearestDown4x(const View& s, const View& d) { BlockDown<4>(s, d); }

void CImResample::NearestDownGeneral(const View& s, const View& d)
{
    // Column x is floor(x sW / dW): the integer step plus an error term that
    // carries one more column whenever it reaches dW.
    const unsigned long step = s.width / d.width;
    const unsigned long rest = s.width % d.width;
    for (unsigned long y = 0; y < d.height; ++y) {
        const uint32_t* src = s.Words(static_cast<unsigned long>((unsigned long long)y * s.height / d.height));
        uint32_t* dst = d.Words(y);
        unsigned long sx = 0;
        unsigned long err = 0;
        for (unsigned long x = 0; x < d.width; ++x) {
            dst[x] = src[sx];
            sx += step;
            err += rest;
            if (err >= d.width) {
                ++sx;
                err -= d.width;
            }
        }
    }
}

void CImResample::NearestUp(const View& s, const View& d)
{
    if (d.width == s.width * 2 && d.height == s.height * 2)
        return NearestUp2x(s, d);
    if (d.width == s.width * 4 && d.height == s.height * 4)
        return NearestUp4x(s, d);
    NearestUpGeneral(s, d);
}

void CImResample::NearestUp2x(const View& s, const View& d) { BlockUp<2>(s, d); }
void CImResample::NearestUp4x(const View& s, const View& d) { BlockUp<4>(s, d); }

void CImResample::NearestUpGeneral(const View& s, const View& d)
{
    // Source pixel x covers columns floor(x dW / sW) .. floor((x + 1) dW / sW).
    const unsigned long run = d.width / s.width;
    const unsigned long rest = d.width % s.width;
    unsigned long last = ~0ul;
    for (unsigned long y = 0; y < d.height; ++y) {
        const unsigned long sy
            = d.height > 1 ? static_cast<unsigned long>((unsigned long long)y * (s.height - 1) / (d.height - 1)) : 0;
        uint32_t* dst = d.Words(y);
        if (sy == last) {
            std::memcpy(dst, d.Words(y - 1), d.width * 4);
            continue;
        }
        last = sy;
        const uint32_t* src = s.Words(sy);
        unsigned long dx = 0;
        unsigned long err = 0;
        for (unsigned long x = 0; x < s.width; ++x) {
            unsigned long n = run;
            err += rest;
            if (err >= s.width) {
                ++n;
                err -= s.width;
            }
            FillRun(dst + dx, src[x], n);
            dx += n;
        }
    }
}

void CImResample::BilinearDown(const View& s, const View& d)
{
    const unsigned long f = s.width / d.width;
    const unsigned long e = s.height / d.height;
    if ((f < e ? f : e) <= 1)
        return BilinearUp(s, d);

    // The boxes spread from the first source pixel to the last.
    const unsigned long long stepX = d.width > 1 ? ((unsigned long long)(s.width - f) << 16) / (d.width - 1) : 0;
    const unsigned long long stepY = d.height > 1 ? ((unsigned long long)(s.height - e) << 16) / (d.height - 1) : 0;
    const unsigned long long area = (unsigned long long)f * e;
    // One multiplication by a reciprocal instead of a division per channel;
    // boxes too large for the reciprocal (above 16 million pixels) divide.
    const bool reciprocal = area <= 0x01010101ull;
    const unsigned long long g = reciprocal ? 0x01010101ull / area : 0;
    const bool lanes = area <= 256;

    // Two channels per 32-bit word: 256 pixels of 255 fit a 16-bit lane.
    // The box rows are first summed down each column (a loop the compiler
    // vectorises), then f column sums make a box: the same sums as adding
    // the box pixel by pixel, at a fraction of the work (a thumbnail's 4 x 4
    // boxes: 3% of its time before).
    std::unique_ptr<uint32_t[]> columns(lanes ? new (std::nothrow) uint32_t[2 * s.width] : nullptr);
    uint32_t* rbColumns = columns.get();
    uint32_t* agColumns = rbColumns ? rbColumns + s.width : nullptr;

    for (unsigned long y = 0; y < d.height; ++y) {
        const unsigned long top = static_cast<unsigned long>((y * stepY) >> 16);
        uint32_t* dst = d.Words(y);
        if (rbColumns) {
            SumColumnLanes(s, top, e, rbColumns, agColumns);
            for (unsigned long x = 0; x < d.width; ++x) {
                const unsigned long left = static_cast<unsigned long>((x * stepX) >> 16);
                uint32_t ag = 0, rb = 0;
                for (unsigned long i = 0; i < f; ++i) {
                    rb += rbColumns[left + i];
                    ag += agColumns[left + i];
                }
                dst[x] = DivideBox(ag >> 16, rb >> 16, ag & 0xFFFF, rb & 0xFFFF, reciprocal, g, area);
            }
            continue;
        }
        for (unsigned long x = 0; x < d.width; ++x) {
            const unsigned long left = static_cast<unsigned long>((x * stepX) >> 16);
            unsigned long long a = 0, r = 0, gr = 0, b = 0;
            if (lanes) {
                uint32_t ag = 0, rb = 0;
                for (unsigned long j = 0; j < e; ++j) {
                    const uint32_t* p = s.Words(top + j) + left;
                    for (unsigned long i = 0; i < f; ++i) {
                        rb += p[i] & 0x00FF00FFu;
                        ag += (p[i] >> 8) & 0x00FF00FFu;
                    }
                }
                a = ag >> 16;
                gr = ag & 0xFFFF;
                r = rb >> 16;
                b = rb & 0xFFFF;
            } else {
                for (unsigned long j = 0; j < e; ++j) {
                    const uint32_t* p = s.Words(top + j) + left;
                    for (unsigned long i = 0; i < f; ++i) {
                        const uint32_t v = p[i];
                        a += v >> 24;
                        r += (v >> 16) & 0xFF;
                        gr += (v >> 8) & 0xFF;
                        b += v & 0xFF;
                    }
                }
            }
            dst[x] = DivideBox(a, r, gr, b, reciprocal, g, area);
        }
    }
}

void CImResample::BilinearUp(const View& s, const View& d)
{
    // sW * 65536 - 65537 keeps the last position just below the last source
    // pixel, so that its right and lower neighbours exist. A single source
    // column or row has no neighbour: it is its own.
    const unsigned long long stepX
        = (d.width > 1 && s.width > 1) ? (((unsigned long long)s.width << 16) - 65537) / (d.width - 1) : 0;
    const unsigned long long stepY
        = (d.height > 1 && s.height > 1) ? (((unsigned long long)s.height << 16) - 65537) / (d.height - 1) : 0;
    const unsigned long nextX = s.width > 1 ? 1 : 0;
    const unsigned long nextY = s.height > 1 ? 1 : 0;

    for (unsigned long y = 0; y < d.height; ++y) {
        const unsigned long long Y = y * stepY;
        const unsigned long y0 = static_cast<unsigned long>(Y >> 16);
        const uint32_t fy = uint32_t(Y >> 8) & 0xFF;
        const uint32_t* r0 = s.Words(y0);
        const uint32_t* r1 = s.Words(y0 + nextY);
        uint32_t* dst = d.Words(y);
        for (unsigned long x = 0; x < d.width; ++x) {
            const unsigned long long X = x * stepX;
            const unsigned long x0 = static_cast<unsigned long>(X >> 16);
            const uint32_t fx = uint32_t(X >> 8) & 0xFF;
            const uint32_t top = Lerp(r0[x0], r0[x0 + nextX], fx);
            const uint32_t bottom = Lerp(r1[x0], r1[x0 + nextX], fx);
            dst[x] = Lerp(top, bottom, fy);
        }
    }
}
