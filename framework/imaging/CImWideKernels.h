// The row kernels that come in one form per vector width (SSE2, AVX2,
// AVX-512), chosen at run time by CImSimd. Each does the leading pixels of a
// row that fill whole vectors, or the whole row, and returns how many it did;
// the caller does the rest with the plain rule, so every form gives the plain
// results bit for bit. Pixels are 0xAARRGGBB words; lerp(d, s, w) = d + floor((s - d) * w /
// 256), which the vector forms compute as (s * w + d * (256 - w)) >> 8 in
// 16-bit lanes, exact for 0 <= w <= 256.
//
// The AVX2 and AVX-512 forms live in files built for those instruction sets.
// They include nothing but the intrinsics and this header, which holds no
// code, so that no function built with the wider instructions can be shared
// with (and so run by) the code built for plain x86-64.
#pragma once

#include <cstddef>
#include <cstdint>

struct CImWideKernels {
    // The vector width in pixels; a row shorter than it is all plain.
    size_t pixels;

    // out = (lerp(a, b, level) & mask) | (a & keep), level 0..256.
    size_t (*lerp)(uint32_t* out, const uint32_t* a, const uint32_t* b, size_t n, uint32_t level, uint32_t mask,
                   uint32_t keep);
    // d = (lerp(d, colour, level) & mask) | (d & keep), level 0..256.
    size_t (*lerpColour)(uint32_t* d, size_t n, uint32_t colour, uint32_t level, uint32_t mask, uint32_t keep);
    // d = lerp(d, s, w) on all four channels, w = A(s), or A(s) + (A(s) >> 7)
    // when spread is set.
    size_t (*byAlpha)(uint32_t* d, const uint32_t* s, size_t n, int spread);
    // d = lerp(d, (s * level) >> 8, A(s)) on all four channels, level 0..256.
    size_t (*scaledByAlpha)(uint32_t* d, const uint32_t* s, size_t n, uint32_t level);
    // d = lerp(d, s, (A(s) * level) >> 8) on all four channels, level 0..256.
    size_t (*scaledAlpha)(uint32_t* d, const uint32_t* s, size_t n, uint32_t level);

    // The blur's wide lanes (blue, green, red, alpha; 16 bits each) back to
    // pixels by dividing colour by alpha: alpha A16 >> 8, colour
    // ((q * C16 + 0x700000) >> 23) & 0xFF in 32 bits with q = reciprocal[A16].
    size_t (*divideOut)(const uint16_t* lanes, uint32_t* out, size_t n, const uint32_t* reciprocal);
    // Pixels to wide lanes by an encoding: 0 premultiplied (colour C * A,
    // alpha A * 257), 1 expanded (c * 257), 2 colour only (alpha lane 0),
    // 3 alpha only (colour lanes 0).
    size_t (*toLanes)(const uint32_t* p, uint16_t* lanes, size_t n, int encoding);
    // Lanes back by their high bytes: p = (p & keep) | (high bytes & ~keep).
    size_t (*fromLanesHigh)(const uint16_t* lanes, uint32_t* p, size_t n, uint32_t keep);
    // new[m] = (old[m - e] + 2 * old[m] + old[m + e] + 2) >> 2 for m from lo
    // while whole vectors fit below hi; returns where it stopped.
    size_t (*quarter)(const uint16_t* old, uint16_t* nw, size_t lo, size_t hi, size_t e);

    // all &= p[i] and any |= p[i] over the leading pixels (a reader asking
    // whether a row's alpha is uniform before writing over it).
    size_t (*andOr)(const uint32_t* p, size_t n, uint32_t* all, uint32_t* any);
};

extern const CImWideKernels kCImWideSSE2;
extern const CImWideKernels kCImWideAVX2;
extern const CImWideKernels kCImWideAVX512;
