#include "CImChannels.h"

#include <cstring>

namespace {

using View = CImRowView;

template <class Op> void Each(const View& d, Op op)
{
    for (unsigned long y = 0; y < d.height; ++y) {
        uint32_t* p = d.Words(y);
        for (unsigned long x = 0; x < d.width; ++x)
            p[x] = op(p[x]);
    }
}

template <class Op> void EachPair(const View& d, const View& s, Op op)
{
    for (unsigned long y = 0; y < d.height; ++y) {
        uint32_t* p = d.Words(y);
        const uint32_t* q = s.Words(y);
        for (unsigned long x = 0; x < d.width; ++x)
            p[x] = op(p[x], q[x]);
    }
}

// Wide products keep a level above 256 defined: only the low 8 bits count.
uint32_t ScaleColour(uint32_t v, unsigned long long level)
{
    const uint32_t r = uint32_t((((v >> 16) & 0xFF) * level) >> 8) & 0xFF;
    const uint32_t g = uint32_t((((v >> 8) & 0xFF) * level) >> 8) & 0xFF;
    const uint32_t b = uint32_t(((v & 0xFF) * level) >> 8) & 0xFF;
    return (r << 16) | (g << 8) | b;
}

uint32_t ScaleBy(uint32_t v, uint32_t m)
{
    const uint32_t r = (((v >> 16) & 0xFF) * m + 255) >> 8;
    const uint32_t g = (((v >> 8) & 0xFF) * m + 255) >> 8;
    const uint32_t b = ((v & 0xFF) * m + 255) >> 8;
    return (r << 16) | (g << 8) | b;
}

uint32_t Desaturated(uint32_t v)
{
    const uint32_t y = CImChannels::Grey(v);
    return (v & 0xFF000000u) | (y << 16) | (y << 8) | y;
}

constexpr uint32_t kAlpha = 0xFF000000u;
constexpr uint32_t kColour = 0x00FFFFFFu;

} // namespace

void CImChannels::SetIVs(const View& d, uint32_t v)
{
    Each(d, [v](uint32_t) { return v; });
}

void CImChannels::SetIVsRGB(const View& d, uint32_t v)
{
    Each(d, [v](uint32_t p) { return (p & kAlpha) | (v & kColour); });
}

void CImChannels::SetIVsA(const View& d, unsigned char a)
{
    const uint32_t bits = uint32_t(a) << 24;
    Each(d, [bits](uint32_t p) { return (p & kColour) | bits; });
}

void CImChannels::SetIVsR(const View& d, unsigned char c)
{
    const uint32_t bits = uint32_t(c) << 16;
    Each(d, [bits](uint32_t p) { return (p & 0xFF00FFFFu) | bits; });
}

void CImChannels::SetIVsG(const View& d, unsigned char c)
{
    const uint32_t bits = uint32_t(c) << 8;
    Each(d, [bits](uint32_t p) { return (p & 0xFFFF00FFu) | bits; });
}

void CImChannels::SetIVsB(const View& d, unsigned char c)
{
    const uint32_t bits = c;
    Each(d, [bits](uint32_t p) { return (p & 0xFFFFFF00u) | bits; });
}

void CImChannels::ScaleIVs(const View& d, unsigned long level)
{
    Each(d, [level](uint32_t p) { return ScaleColour(p, level); });
}

void CImChannels::ScaleIVsRGB(const View& d, unsigned long level)
{
    Each(d, [level](uint32_t p) { return (p & kAlpha) | ScaleColour(p, level); });
}

void CImChannels::NegateIVsA(const View& d)
{
    Each(d, [](uint32_t p) { return p ^ kAlpha; });
}

void CImChannels::NegateIVsRGB(const View& d)
{
    Each(d, [](uint32_t p) { return p ^ kColour; });
}

void CImChannels::DesaturateIVs(const View& d) { Each(d, Desaturated); }

void CImChannels::CopyIVs(const View& d, const View& s)
{
    for (unsigned long y = 0; y < d.height; ++y)
        std::memmove(d.Words(y), s.Words(y), d.width * 4);
}

void CImChannels::CopyIVsRGB(const View& d, const View& s)
{
    EachPair(d, s, [](uint32_t p, uint32_t q) { return (p & kAlpha) | (q & kColour); });
}

void CImChannels::CopyIVsA(const View& d, const View& s)
{
    EachPair(d, s, [](uint32_t p, uint32_t q) { return (q & kAlpha) | (p & kColour); });
}

void CImChannels::SwapIVs(const View& d, const View& s)
{
    for (unsigned long y = 0; y < d.height; ++y) {
        uint32_t* p = d.Words(y);
        uint32_t* q = s.Words(y);
        for (unsigned long x = 0; x < d.width; ++x) {
            const uint32_t t = p[x];
            p[x] = q[x];
            q[x] = t;
        }
    }
}

void CImChannels::SwapIVsRGB(const View& d, const View& s)
{
    for (unsigned long y = 0; y < d.height; ++y) {
        uint32_t* p = d.Words(y);
        uint32_t* q = s.Words(y);
        for (unsigned long x = 0; x < d.width; ++x) {
            const uint32_t t = p[x];
            p[x] = (t & kAlpha) | (q[x] & kColour);
            q[x] = (q[x] & kAlpha) | (t & kColour);
        }
    }
}

void CImChannels::ScaleIVs(const View& d, const View& s)
{
    EachPair(d, s, [](uint32_t p, uint32_t q) { return ScaleBy(p, q & 0xFF); });
}

void CImChannels::ScaleIVsRGB(const View& d, const View& s)
{
    EachPair(d, s, [](uint32_t p, uint32_t q) { return (p & kAlpha) | ScaleBy(p, q & 0xFF); });
}

void CImChannels::NegateIVsA(const View& d, const View& s)
{
    EachPair(d, s, [](uint32_t, uint32_t q) { return q ^ kAlpha; });
}

void CImChannels::NegateIVsRGB(const View& d, const View& s)
{
    EachPair(d, s, [](uint32_t, uint32_t q) { return q ^ kColour; });
}

void CImChannels::DesaturateIVs(const View& d, const View& s)
{
    EachPair(d, s, [](uint32_t, uint32_t q) { return Desaturated(q); });
}
