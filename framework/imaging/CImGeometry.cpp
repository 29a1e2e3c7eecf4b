#include "CImGeometry.h"

#include <cstring>
#include <utility>

void CImGeometry::FlipH(const View& v)
{
    for (unsigned long y = 0; y < v.height; ++y) {
        uint32_t* row = v.Words(y);
        for (unsigned long l = 0, r = v.width - 1; l < r; ++l, --r)
            std::swap(row[l], row[r]);
    }
}

void CImGeometry::FlipV(const View& v)
{
    if (v.height < 2)
        return;
    for (unsigned long t = 0, b = v.height - 1; t < b; ++t, --b) {
        uint32_t* top = v.Words(t);
        uint32_t* bottom = v.Words(b);
        for (unsigned long x = 0; x < v.width; ++x)
            std::swap(top[x], bottom[x]);
    }
}

void CImGeometry::Rotate180(const View& v)
{
    if (v.Empty())
        return;
    for (unsigned long t = 0, b = v.height - 1; t < b; ++t, --b) {
        uint32_t* top = v.Words(t);
        uint32_t* bottom = v.Words(b);
        for (unsigned long x = 0; x < v.width; ++x)
            std::swap(top[x], bottom[v.width - 1 - x]);
    }
    if (v.height % 2)
        FlipH(View(v.Row(v.height / 2), v.bytesPerRow, v.width, 1));
}

void CImGeometry::Transpose(const View& s, uint32_t* out)
{
    // Tiles keep both the reads and the writes within a few cache lines.
    constexpr unsigned long kTile = 32;
    const unsigned long stride = s.height;
    for (unsigned long y0 = 0; y0 < s.height; y0 += kTile) {
        const unsigned long y1 = y0 + kTile < s.height ? y0 + kTile : s.height;
        for (unsigned long x0 = 0; x0 < s.width; x0 += kTile) {
            const unsigned long x1 = x0 + kTile < s.width ? x0 + kTile : s.width;
            for (unsigned long y = y0; y < y1; ++y) {
                const uint32_t* row = s.Words(y);
                for (unsigned long x = x0; x < x1; ++x)
                    out[x * stride + y] = row[x];
            }
        }
    }
}

void CImGeometry::PackRows(char* base, const View& area)
{
    const unsigned long packed = area.width * 4;
    for (unsigned long y = 0; y < area.height; ++y)
        std::memmove(base + y * packed, area.Row(y), packed);
}
