// Channel arithmetic shared by the imaging kernels, on 0xAARRGGBB words.
#pragma once

#include <cstdint>

namespace pixelmath {

// lerp(d, s, f) = d + floor((s - d) * f / 256) on all four channels at once,
// exact for 0 <= f <= 256: it equals (s * f + d * (256 - f)) >> 8, and two
// channels share a word without a carry crossing between them.
inline uint32_t Lerp4(uint32_t d, uint32_t s, uint32_t f)
{
    const uint32_t g = 256 - f;
    const uint32_t rb = (((s & 0x00FF00FF) * f + (d & 0x00FF00FF) * g) >> 8) & 0x00FF00FF;
    const uint32_t ag = (((s >> 8) & 0x00FF00FF) * f + ((d >> 8) & 0x00FF00FF) * g) & 0xFF00FF00;
    return rb | ag;
}

// The same rule for any weight: a weight above 256 extrapolates, and only the
// low 8 bits of each channel are kept.
inline uint32_t LerpC(uint32_t d, uint32_t s, uint32_t f)
{
    const int64_t delta = (int64_t(s) - int64_t(d)) * int64_t(f);
    return uint32_t(int64_t(d) + (delta >> 8)) & 0xFF;
}
inline uint32_t LerpAny4(uint32_t d, uint32_t s, uint32_t f)
{
    if (f <= 256)
        return Lerp4(d, s, f);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= LerpC((d >> shift) & 0xFF, (s >> shift) & 0xFF, f) << shift;
    return out;
}

// (a * b + 255) >> 8 per colour channel of a, with b's matching channel.
inline uint32_t MulC(uint32_t a, uint32_t b) { return (a * b + 255) >> 8; }

// (c * level) >> 8 per channel, low 8 bits kept; all four channels.
inline uint32_t Scale4(uint32_t v, uint32_t level)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= uint32_t((uint64_t((v >> shift) & 0xFF) * level) >> 8 & 0xFF) << shift;
    return out;
}

constexpr uint32_t kAlpha = 0xFF000000;
constexpr uint32_t kColour = 0x00FFFFFF;

inline uint32_t Alpha(uint32_t v) { return v >> 24; }

}  // namespace pixelmath
