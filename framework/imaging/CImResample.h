// The resampling kernels: a source block scaled into a destination block,
// both held and clipped by the caller and neither empty.
//
// Nearest neighbour shrinks by dest (x, y) = source (x sW / dW, y sH / dH) and
// enlarges by dividing columns into equal runs from the left while spreading
// rows so that the last row lands on the last source row; exact factors 2 and
// 4 replicate blocks. The box kernel averages f x e boxes spread from the
// first to the last source pixel; the interpolating kernel blends the four
// neighbours of a 16.16 position.
//
// A source or destination one pixel wide or high repeats the single source
// column or row, and a single destination column or row takes the first.
#pragma once

#include "CImRowView.h"

class CImResample {
public:
    using View = CImRowView;

    // Picks the kernel: equal sizes copy; otherwise filter 0 nearest, 1
    // bilinear (the box when shrinking by 2 or more both ways), shrinking in
    // either direction counting as shrinking. Gives 1, or 0 for the bicubic
    // filter 2 (not provided) and any other value, leaving d as it was.
    static unsigned char Resample(const View& s, const View& d, long filter);

    // Same size.
    static void Copy(const View& s, const View& d);

    // Shrinking in either direction: picks the 2x or 4x path when both
    // directions shrink by that exact factor.
    static void NearestDown(const View& s, const View& d);
    static void NearestDown2x(const View& s, const View& d);
    static void NearestDown4x(const View& s, const View& d);
    static void NearestDownGeneral(const View& s, const View& d);

    // Enlarging in both directions.
    static void NearestUp(const View& s, const View& d);
    static void NearestUp2x(const View& s, const View& d);
    static void NearestUp4x(const View& s, const View& d);
    static void NearestUpGeneral(const View& s, const View& d);

    // Box average; hands over to BilinearUp when the box is 1 wide or high.
    static void BilinearDown(const View& s, const View& d);
    static void BilinearUp(const View& s, const View& d);

    // a + floor((b - a) f / 256) per channel, alpha included (f 0..255).
    static uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f)
    {
        const uint32_t ag = ((a >> 8) & 0x00FF00FF) * (256 - f) + ((b >> 8) & 0x00FF00FF) * f;
        const uint32_t rb = (a & 0x00FF00FF) * (256 - f) + (b & 0x00FF00FF) * f;
        return (ag & 0xFF00FF00u) | ((rb >> 8) & 0x00FF00FF);
    }
};
