// The arithmetic of drop shadows and glows.
//
// A shadow is made in a buffer of 16-bit values (alpha a enters as a * 257)
// over a logical rectangle B: the picture's area moved by the shadow's offset
// and grown by twice the blur radius on every side. CImShadowBuffer runs the
// steps from the picture's alpha to the trimmed, bounded and scaled shadow,
// and lays it into the pixels of a result image in one of its styles. The
// static kernels below work on views the caller has clipped and held.
#pragma once

#include "CImRowView.h"
#include "CShadowData.h"

#include "foundation/CMemBlock.h"
#include "foundation/CiRect.h"

#include <cstdint>

class CImShadow {
public:
    // B for the logical picture area: a width that is a multiple of 16 (0
    // included) grows by one column. False when B or its byte size does not
    // fit in the arithmetic of rectangles.
    static bool BufferArea(const CiRect& picture, const C2iVector& offset, unsigned long radius, CiRect& area);

    // 16-bit values the blur needs beside a buffer of that size.
    static unsigned long ScratchUnits(unsigned long width, unsigned long height);
    // The rows, then the columns, each through [1 2 1]/4 passes at strides
    // from the radius down to 1 (r, (r + 1) / 2, ..., 1), a line's end
    // values standing beyond its ends. The radius is first limited to half
    // the smaller side less 1.
    static void Blur(
        uint16_t* values, unsigned long width, unsigned long height, unsigned long radius, uint16_t* scratch);
    // The same filter on one line of values step apart, element by element:
    // the plain form that the blur's result is measured against.
    static void BlurLine(uint16_t* line, unsigned long count, unsigned long step, unsigned long radius);

    // The smallest part of the buffer outside which every value is below
    // 255, in the buffer's logical coordinates; empty when there is none.
    static CiRect Trim(const uint16_t* values, const CiRect& area);
    // Clips the trimmed part to the bounds (when they cut it) and scales the
    // values inside by the opacity, from a floor that normalising takes on
    // the clipped border. Gives the part as clipped.
    static CiRect Scale(uint16_t* values, const CiRect& area, const CiRect& trimmed, const CiRect& bounds,
        unsigned char normalize, float opacity);

    // Style 0: the black shadow beneath the pixels. values: the shadow value
    // of the view's first pixel, valuesPerRow apart.
    static void Composite(const CImRowView& pixels, const uint16_t* values, unsigned long valuesPerRow);
    // Styles 1 and 2: the shadow into the alpha, 0 under opaque pixels
    // unless noAlphaOpt.
    static void IntoAlpha(
        const CImRowView& pixels, const uint16_t* values, unsigned long valuesPerRow, unsigned char noAlphaOpt);
    // Four alphas into each pixel of to: alpha, red, green, blue bytes; the
    // bytes of a last partial group that no column fills are left.
    static void Pack(const CImRowView& from, const CImRowView& to);

    // Application onto d. The strength t of a source value s is
    // ((s * level) >> 8) & 0xFF; level 256 is s itself.
    // Shadow: colour (c * (255 - t) + 255) >> 8, alpha 0, where s is not 0.
    static void ApplyInAlphaShadow(unsigned long level, const CImRowView& d, const CImRowView& s);
    // Glow: where s is not 0 and t is not 0, t = 255 writes the colour,
    // otherwise the colour channels move toward it by t with alpha 0.
    static void ApplyInAlphaGlow(
        unsigned long level, const CImRowView& d, const CImRowView& s, const CImVector& colour);
    // The packed forms: d covers the unpacked columns; packed holds the
    // packed pixels from the one that carries d's first column, whose byte
    // within it is phase (0 alpha ... 3 blue). A whole group of four whose
    // packed pixel is 0 is skipped; the shadow darkens every other pixel,
    // also by 0.
    static void ApplyCompressedShadow(
        unsigned long level, const CImRowView& d, const CImRowView& packed, unsigned long phase);
    static void ApplyCompressedGlow(unsigned long level, const CImRowView& d, const CImRowView& packed,
        unsigned long phase, const CImVector& colour);
};

// The shadow of one picture, from its alpha to the values laid into a result.
class CImShadowBuffer {
public:
    // B for the picture's logical area; the buffer comes zero-filled from the
    // data pool. Not valid when it cannot be had.
    CImShadowBuffer(const CiRect& picture, const C2iVector& offset, unsigned long radius);
    CImShadowBuffer(const CImShadowBuffer&) = delete;
    CImShadowBuffer& operator=(const CImShadowBuffer&) = delete;

    bool IsValid() const { return valid; }
    const CiRect& Area() const { return area; }
    uint16_t* Values() const { return reinterpret_cast<uint16_t*>(buffer.Get()); }

    // The picture's alphas, as a * 257, at its place moved by the offset.
    void Fill(const CImRowView& picture);
    // Blur, trim, bounds and opacity. False when the blur's scratch cannot
    // be had.
    bool Finish(const CShadowData& data);
    // The shadow's part as clipped (logical); empty when there is none.
    const CiRect& Shadow() const { return shadow; }
    // The result's logical area: the picture's and the shadow's.
    const CiRect& Result() const { return result; }

    // pixels covers Shadow() in the result image.
    void Composite(const CImRowView& pixels) const;
    void IntoAlpha(const CImRowView& pixels, unsigned char noAlphaOpt) const;

private:
    const uint16_t* At(const C2iVector& logical) const;

    CiRect picture;
    unsigned long radius;
    CiRect area;
    bool fits;
    unsigned long cells;
    CMemBlock buffer;
    bool valid;
    CiRect shadow;
    CiRect result;
};
