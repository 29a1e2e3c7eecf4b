// The per-pixel channel rules of the image, over blocks the caller has held
// and clipped. In the two-block forms d is the destination and s the source,
// both of d's width and height.
//
// The grey of a pixel is (77 R + 151 G + 28 B) >> 8. Levels run 0..256; the
// plain scaling writes alpha 0, the RGB forms keep the destination's alpha.
#pragma once

#include "CImRowView.h"

class CImChannels {
public:
    using View = CImRowView;

    static void SetIVs(const View& d, uint32_t v);
    static void SetIVsRGB(const View& d, uint32_t v);
    static void SetIVsA(const View& d, unsigned char a);
    static void SetIVsR(const View& d, unsigned char c);
    static void SetIVsG(const View& d, unsigned char c);
    static void SetIVsB(const View& d, unsigned char c);
    // ((c * level) >> 8) & 0xFF per colour channel.
    static void ScaleIVs(const View& d, unsigned long level);
    static void ScaleIVsRGB(const View& d, unsigned long level);
    static void NegateIVsA(const View& d);
    static void NegateIVsRGB(const View& d);
    static void DesaturateIVs(const View& d);

    static void CopyIVs(const View& d, const View& s);
    static void CopyIVsRGB(const View& d, const View& s);
    static void CopyIVsA(const View& d, const View& s);
    static void SwapIVs(const View& d, const View& s);
    static void SwapIVsRGB(const View& d, const View& s);
    // By the source's blue byte m: (c * m + 255) >> 8 per colour channel.
    static void ScaleIVs(const View& d, const View& s);
    static void ScaleIVsRGB(const View& d, const View& s);
    static void NegateIVsA(const View& d, const View& s);
    static void NegateIVsRGB(const View& d, const View& s);
    static void DesaturateIVs(const View& d, const View& s);

    static uint32_t Grey(uint32_t v)
    {
        return (77 * ((v >> 16) & 0xFF) + 151 * ((v >> 8) & 0xFF) + 28 * (v & 0xFF)) >> 8;
    }
};
