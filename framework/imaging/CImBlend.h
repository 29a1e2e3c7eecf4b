// The pixel rules of the image blends in their plain form, over blocks that
// the caller has clipped: the overlap of the images after their logical
// origins, each block in its own image's memory, all of the same size.
//
// Each kernel gives the result of the image member of the same name over
// one block: the member's shortcuts that stay within the block (level 0
// changes nothing, level 256 fills or copies or takes another blend) and its
// hand-over to the MMX form while mmx64::hasmmx is on are taken here. The
// member itself only clips, holds and calls one kernel, except for the
// shortcuts that copy over another area, which it must take first:
//   BlendIVs (level, a, b): level 0 CopyIVs (a), level 256 CopyIVs (b), and
//     with the switch on, level 255 and above CopyIVs (b);
//   BlendIVsRGB (level, a, b): level 0 CopyIVsRGB (a);
//   BlendScaledAlphaIVs and BlendScaledAlphaIVsRGB (level, a, b): level 0
//     CopyIVs (a).
// (Called with those levels anyway, a kernel copies over its own block.)
// d is changed in place; in the three-block forms out receives the
// combination of a and b and may be the same block as either.
//
// Levels run 0..256. A level above 256 extrapolates per channel and keeps
// the low 8 bits, as the pixel value's own blends do.
#pragma once

#include "CImPlane.h"

class CImBlend {
public:
    using Plane = CImPlane;
    using Size = unsigned long;

    // Colour mul(d, s) = (d * s + 255) >> 8; alpha 0, or d's in the RGB form.
    static void MultiplyIVs(const Plane& d, const Plane& s, Size width, Size height);
    static void MultiplyIVsRGB(const Plane& d, const Plane& s, Size width, Size height);
    // Truncated quarters and halves of whole words, alpha included.
    static void BlendIVs25(const Plane& d, const Plane& s, Size width, Size height);
    static void BlendIVs50(const Plane& d, const Plane& s, Size width, Size height);
    static void BlendIVs75(const Plane& d, const Plane& s, Size width, Size height);

    // Towards a colour by a level: alpha 0, or d's in the RGB form.
    static void BlendIVs(unsigned long level, const Plane& d, const CImVector& colour, Size width, Size height);
    static void BlendIVsRGB(unsigned long level, const Plane& d, const CImVector& colour, Size width, Size height);

    // By the source's alpha A: all four channels with weight A + (A >> 7), so
    // alpha 255 copies; the RGB form keeps d's alpha and copies colour at 255.
    static void BlendIVs(const Plane& d, const Plane& s, Size width, Size height);
    static void BlendIVsRGB(const Plane& d, const Plane& s, Size width, Size height);

    // By a level: alpha 0, or d's in the RGB form.
    static void BlendIVs(unsigned long level, const Plane& d, const Plane& s, Size width, Size height);
    static void BlendIVsRGB(unsigned long level, const Plane& d, const Plane& s, Size width, Size height);

    // The source's colour scaled by the level, then laid on by its alpha.
    static void BlendScaledIVs(unsigned long level, const Plane& d, const Plane& s, Size width, Size height);
    static void BlendScaledIVsRGB(unsigned long level, const Plane& d, const Plane& s, Size width, Size height);
    // The source's alpha scaled by the level, then laid on by it.
    static void BlendScaledAlphaIVs(unsigned long level, const Plane& d, const Plane& s, Size width, Size height);
    static void BlendScaledAlphaIVsRGB(unsigned long level, const Plane& d, const Plane& s, Size width, Size height);

    // Three blocks: out = a combined with b.
    static void ScaleIVs(const Plane& out, const Plane& a, const Plane& b, Size width, Size height);
    static void ScaleIVsRGB(const Plane& out, const Plane& a, const Plane& b, Size width, Size height);
    static void BlendIVs(const Plane& out, const Plane& a, const Plane& b, Size width, Size height);
    static void BlendIVsRGB(const Plane& out, const Plane& a, const Plane& b, Size width, Size height);
    static void BlendIVs(unsigned long level, const Plane& out, const Plane& a, const Plane& b, Size width,
                         Size height);
    static void BlendIVsRGB(unsigned long level, const Plane& out, const Plane& a, const Plane& b, Size width,
                            Size height);
    static void BlendScaledIVs(unsigned long level, const Plane& out, const Plane& a, const Plane& b, Size width,
                               Size height);
    static void BlendScaledIVsRGB(unsigned long level, const Plane& out, const Plane& a, const Plane& b, Size width,
                                  Size height);
    static void BlendScaledAlphaIVs(unsigned long level, const Plane& out, const Plane& a, const Plane& b, Size width,
                                    Size height);
    static void BlendScaledAlphaIVsRGB(unsigned long level, const Plane& out, const Plane& a, const Plane& b,
                                       Size width, Size height);
};
