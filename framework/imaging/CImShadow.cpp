/*
 * Turns the alpha of a picture into a soft shadow or glow held as 16-bit coverage, and blends it
 * into pixels. A CImShadowBuffer sizes its area on construction, Fill copies the picture's alpha
 * into it, and Finish blurs, trims and scales the values in place, leaving the rectangle that
 * Composite and IntoAlpha then read; they do nothing while that rectangle is empty. The static
 * kernels work on plain arrays and clipped views. A shadow can also be kept in the alpha byte of
 * ordinary pixels, or packed four to a word by Pack, and applied later as darkening or as a glow
 * colour.
 */
#include "CImShadow.h"

#include "foundation/CMemPool.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using ULong = unsigned long;

// Columns filtered side by side in the column pass: one row of the strip is
// 64 bytes, so the strip's copy stays in cache and the inner loop vectorises.
constexpr unsigned long kStrip = 32;

inline uint16_t Quarter(uint32_t previous, uint32_t centre, uint32_t next)
{
    // The weights add up to 4, so three inputs of 65535 give (262140 + 2) >> 2 = 65535 and the
    // result always fits 16 bits.
    return uint16_t((previous + 2 * centre + next + 2) >> 2);
}

// The blur's radius for a buffer: at most half the smaller side less 1, in
// unsigned arithmetic, so that a side below 2 sets no limit.
unsigned long LimitedRadius(unsigned long radius, unsigned long width, unsigned long height)
{
    // For width 20, height 9 and radius 10 this is min(10, 9, 3) = 3. A side of 2 or 3 gives 0,
    // which turns the blur off, while for a side of 0 or 1 the subtraction wraps to a huge value.
    return std::min({ radius, (width >> 1) - 1, (height >> 1) - 1 });
}

// Halves the stride, rounding up: 10, 5, 3, 2, 1, then 0 to end the loop. Rounding up maps 1 to
// itself, so without the special case the loops over strides would never finish.
unsigned long NextStride(unsigned long a) { return a == 1 ? 0 : (a + 1) >> 1; }

// One pass at stride a over a line: out[i] from old[i - a], old[i] and
// old[i + a], the indices held to the line. old and out do not overlap.
void FilterLine(const uint16_t* old, uint16_t* out, unsigned long n, unsigned long a)
{
    const uint32_t first = old[0], last = old[n - 1];
    // Splits the line so that no loop tests its indices. With n = 10 and a = 3, elements 0..2 lack
    // a left neighbour, 3..6 have both and 7..9 lack a right one. With n = 5 and a = 3 the zones
    // overlap (low 3, high 2), and element 2 takes both end values.
    const unsigned long low = std::min(a, n);
    const unsigned long high = n > a ? n - a : 0;
    unsigned long i = 0;
    for (; i < std::min(low, high); ++i)
        out[i] = Quarter(first, old[i], old[i + a]);
    if (low <= high) {
        for (; i < high; ++i)
            out[i] = Quarter(old[i - a], old[i], old[i + a]);
    } else {
        for (; i < low; ++i)
            out[i] = Quarter(first, old[i], last);
    }
    for (; i < n; ++i)
        out[i] = Quarter(old[i - a], old[i], last);
}

uint32_t Darken(uint32_t d, uint32_t t)
{
    // Adding 255 before the shift makes t = 0 return v exactly for every v in 0..255 (100 gives
    // 25755 >> 8 = 100), and t = 255 gives 0. Only the three colour channels are rebuilt, so the
    // result's top byte is 0.
    auto c = [t](uint32_t v) { return (v * (255 - t) + 255) >> 8; };
    return (c((d >> 16) & 0xFF) << 16) | (c((d >> 8) & 0xFF) << 8) | c(d & 0xFF);
}

// d + floor((g - d) * t / 256) per colour channel, alpha 0.
uint32_t Toward(uint32_t d, uint32_t g, uint32_t t)
{
    auto c = [t](uint32_t dv, uint32_t gv) {
        // The difference is signed, and the shift has to round down for negative products too:
        // from 200 towards 50 at t = 128, -19200 >> 8 = -75 gives 125.
        return uint32_t(int32_t(dv) + ((int32_t(gv) - int32_t(dv)) * int32_t(t) >> 8)) & 0xFF;
    };
    return (c((d >> 16) & 0xFF, (g >> 16) & 0xFF) << 16) | (c((d >> 8) & 0xFF, (g >> 8) & 0xFF) << 8)
        | c(d & 0xFF, g & 0xFF);
}

// A level of 256 leaves s as it is and 128 halves it. Only the low 8 bits are kept, so larger
// levels can wrap round instead of stopping at 255.
uint32_t Strength(uint32_t s, unsigned long level) { return uint32_t((uint64_t(s) * level) >> 8) & 0xFF; }

uint32_t Glow(uint32_t d, uint32_t g, uint32_t t)
{
    // Toward divides by 256 and would stop short of the target at full strength (0 towards 255
    // gives 254), so 255 takes g itself, top byte included.
    if (t == 255)
        return g;
    return Toward(d, g, t);
}

// The source byte of unpacked column u within its packed pixel.
uint32_t PackedByte(uint32_t packed, unsigned long u) { return (packed >> (24 - 8 * (u & 3))) & 0xFF; }

// Calls op(pixel, shadow byte) along each row of d. The phase is the byte within the first packed
// word that belongs to d's first column; only its low two bits count, so the caller must already
// have moved packed to the right word.
template <class Op>
void WalkPacked(const CImRowView& d, const CImRowView& packed, unsigned long phase, bool skipEmptyGroups, Op op)
{
    const unsigned long n = d.width;
    // Columns before the next word boundary. With phase 3 and 10 columns the row splits into 1
    // single, two groups of 4 and 1 single; the minimum covers rows that end before the boundary.
    const unsigned long leading = std::min((4 - (phase & 3)) & 3, n);
    for (unsigned long y = 0; y < d.height; ++y) {
        uint32_t* out = d.Words(y);
        const uint32_t* in = packed.Words(y);
        unsigned long x = 0;
        unsigned long u = phase & 3;
        for (; x < leading; ++x, ++u)
            op(out[x], PackedByte(in[u >> 2], u));
        for (; x + 4 <= n; x += 4, u += 4) {
            const uint32_t group = in[u >> 2];
            // Skips four transparent columns with one test. A zero byte in a group that is not all
            // zero, or in the single columns at either end, still reaches op.
            if (skipEmptyGroups && group == 0)
                continue;
            for (unsigned long k = 0; k < 4; ++k)
                op(out[x + k], PackedByte(group, k));
        }
        for (; x < n; ++x, ++u)
            op(out[x], PackedByte(in[u >> 2], u));
    }
}

} // namespace

bool CImShadow::BufferArea(const CiRect& picture, const C2iVector& offset, unsigned long radius, CiRect& area)
{
    // Keeps twice the radius within 31 bits. All the edges are then worked out in 64 bits and
    // checked before they are narrowed, and area is written only on success.
    if (radius > 0x3FFFFFFFul)
        return false;
    const int64_t grow = 2 * int64_t(radius);
    const int64_t top = int64_t(picture.top) + offset.y - grow;
    const int64_t left = int64_t(picture.left) + offset.x - grow;
    const int64_t bottom = int64_t(picture.bottom) + offset.y + grow;
    int64_t right = int64_t(picture.right) + offset.x + grow;
    // A width that is a multiple of 16 gets one more column on the right: a picture 100 wide with
    // radius 3 needs 100 + 12 = 112 and becomes 113. Fill must therefore not expect equal margins
    // left and right.
    if ((right - left) % 16 == 0)
        right += 1;
    auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
    if (!fits(top) || !fits(left) || !fits(bottom) || !fits(right) || bottom < top || right < left)
        return false;
    // Two bytes are needed per cell, so this limit also keeps the byte count, cells * 2, from
    // overflowing an unsigned long.
    const uint64_t cells = uint64_t(bottom - top) * uint64_t(right - left);
    if (cells > (uint64_t(~0ul) >> 2))
        return false;
    area = CiRect(long(top), long(left), long(bottom), long(right));
    return true;
}

unsigned long CImShadow::ScratchUnits(unsigned long width, unsigned long height)
{
    // Counted in 16-bit units, not bytes. Blur uses the same scratch first for one row, then for a
    // strip of up to kStrip columns over the full height, so the larger of the two is enough.
    return std::max(width, height * kStrip);
}

void CImShadow::Blur(
    uint16_t* values, unsigned long width, unsigned long height, unsigned long radius, uint16_t* scratch)
{
    const unsigned long r = LimitedRadius(radius, width, height);
    if (r == 0 || width == 0 || height == 0)
        return;
    for (unsigned long y = 0; y < height; ++y) {
        uint16_t* row = values + size_t(y) * width;
        // Each stride filters the result of the one before, from the widest down to 1. The row is
        // copied first because FilterLine needs the old values on both sides while it overwrites
        // the row.
        for (unsigned long a = r; a != 0; a = NextStride(a)) {
            std::memcpy(scratch, row, size_t(width) * 2);
            FilterLine(scratch, row, width, a);
        }
    }
    // Columns a strip at a time: the strip's old values are copied out, and
    // each new row of it is the [1 2 1] of three old rows, indices held.
    for (unsigned long x0 = 0; x0 < width; x0 += kStrip) {
        // The last strip may be narrower (width 70 gives 32, 32 and 6), and scratch rows are
        // packed s apart, not kStrip apart.
        const unsigned long s = std::min(kStrip, width - x0);
        for (unsigned long a = r; a != 0; a = NextStride(a)) {
            for (unsigned long y = 0; y < height; ++y)
                std::memcpy(scratch + size_t(y) * s, values + size_t(y) * width + x0, size_t(s) * 2);
            for (unsigned long y = 0; y < height; ++y) {
                const uint16_t* p = scratch + size_t(y >= a ? y - a : 0) * s;
                const uint16_t* c = scratch + size_t(y) * s;
                const uint16_t* n = scratch + size_t(y + a < height ? y + a : height - 1) * s;
                uint16_t* out = values + size_t(y) * width + x0;
                for (unsigned long i = 0; i < s; ++i)
                    out[i] = Quarter(p[i], c[i], n[i]);
            }
        }
    }
}

// Blurs in place without scratch memory, on elements that lie step apart, so a step equal to the
// row width walks down a column. Unlike Blur it does not limit the radius; for strides of count or
// more, both neighbours are the end values.
void CImShadow::BlurLine(uint16_t* line, unsigned long count, unsigned long step, unsigned long radius)
{
    if (count == 0)
        return;
    auto at = [&](unsigned long i) -> uint16_t& { return line[size_t(i) * step]; };
    for (unsigned long a = radius; a != 0; a = NextStride(a)) {
        // Both ends are read before the stride's pass starts, since the pass overwrites them while
        // later sequences still need the old values.
        const uint32_t first = at(0), last = at(count - 1);
        // Each of the a interleaved sequences k, k + a, k + 2a, ... in turn,
        // keeping the old value of the element before while overwriting.
        for (unsigned long k = 0; k < a && k < count; ++k) {
            uint32_t previous = first;
            for (unsigned long i = k; i < count; i += a) {
                const uint32_t centre = at(i);
                const uint32_t next = i + a < count ? at(i + a) : last;
                at(i) = Quarter(previous, centre, next);
                previous = centre;
            }
        }
    }
}

CiRect CImShadow::Trim(const uint16_t* values, const CiRect& area)
{
    const unsigned long width = ULong(area.Width()), height = ULong(area.Height());
    auto row = [&](unsigned long y) { return values + size_t(y) * width; };
    auto rowHas = [&](unsigned long y) {
        const uint16_t* r = row(y);
        // Values below 255 count as empty, so the faint rim of the blur is cut off. The test runs
        // before the opacity is applied, so the rectangle does not depend on it.
        return std::any_of(r, r + width, [](uint16_t v) { return v >= 255; });
    };
    unsigned long top = 0;
    while (top < height && !rowHas(top))
        ++top;
    if (top == height)
        return CiRect(area.top, area.left, area.top, area.left);
    unsigned long bottom = height;
    // Row top is known to pass, so this loop stops there at the latest without wrapping below 0.
    // The column scans stop for the same reason: at least one column in these rows has such a
    // value.
    while (!rowHas(bottom - 1))
        --bottom;
    auto columnHas = [&](unsigned long x) {
        for (unsigned long y = top; y < bottom; ++y)
            if (row(y)[x] >= 255)
                return true;
        return false;
    };
    unsigned long left = 0;
    while (!columnHas(left))
        ++left;
    unsigned long right = width;
    while (!columnHas(right - 1))
        --right;
    return CiRect(area.top + long(top), area.left + long(left), area.top + long(bottom), area.left + long(right));
}

CiRect CImShadow::Scale(uint16_t* values, const CiRect& area, const CiRect& trimmed, const CiRect& bounds,
    unsigned char normalize, float opacity)
{
    CiRect k = trimmed;
    if (k.Empty())
        return k;
    const size_t width = size_t(area.Width());
    auto at = [&](long x, long y) -> uint16_t& { return values[size_t(y - area.top) * width + size_t(x - area.left)]; };
    uint32_t floor = 0;
    const bool within
        = k.top >= bounds.top && k.left >= bounds.left && k.bottom <= bounds.bottom && k.right <= bounds.right;
    if (bounds.NotEmpty() && !within) {
        k = CiRect::Intersection(k, bounds);
        // Where the bounds cut through the shadow, the highest value on the border of the
        // remaining rectangle becomes the floor. Subtracting it brings the whole border to 0, so
        // the shadow fades out there instead of ending in a hard edge.
        if (normalize && k.NotEmpty()) {
            for (long x = k.left; x < k.right; ++x)
                floor = std::max({ floor, uint32_t(at(x, k.top)), uint32_t(at(x, k.bottom - 1)) });
            for (long y = k.top; y < k.bottom; ++y)
                floor = std::max({ floor, uint32_t(at(k.left, y)), uint32_t(at(k.right - 1, y)) });
        }
    }
    // A floor of 65535 would make the divisor below zero; the values then stay unscaled.
    if (floor == 65535 || k.Empty())
        return k;
    // The product is exact in double; held to 32 bits so that a wild
    // opacity cannot overflow the conversion.
    const double wide = std::clamp(double(opacity) * 65535.0, double(INT32_MIN), double(INT32_MAX));
    // std::clamp passes NaN through, and converting that to an integer is undefined, so it becomes
    // opacity 0.
    const int64_t o = std::isnan(wide) ? 0 : int64_t(wide);
    // A 12-bit fixed-point factor that stretches the range above the floor back to full. With
    // opacity 1 and floor 13107 it is 65535 * 4096 / 52428 = 5120, so 65535 stays 65535 and 39321
    // becomes 32767. Inner values below the floor turn negative and are held to 0.
    const int64_t factor = (o * 4096) / (65535 - int64_t(floor));
    for (long y = k.top; y < k.bottom; ++y) {
        uint16_t* row = &at(k.left, y);
        for (long i = 0; i < k.Width(); ++i) {
            const int64_t v = ((int64_t(row[i]) - int64_t(floor)) * factor) >> 12;
            row[i] = uint16_t(std::clamp<int64_t>(v, 0, 65535));
        }
    }
    return k;
}

void CImShadow::Composite(const CImRowView& pixels, const uint16_t* values, unsigned long valuesPerRow)
{
    for (unsigned long y = 0; y < pixels.height; ++y) {
        uint32_t* p = pixels.Words(y);
        const uint16_t* w = values + size_t(y) * valuesPerRow;
        for (unsigned long x = 0; x < pixels.width; ++x) {
            const uint32_t v = w[x];
            if (v < 256)
                continue;
            const uint32_t d = p[x];
            if (d == 0) {
                p[x] = (v >> 8) << 24;
                continue;
            }
            const uint32_t a = d >> 24;
            if (a == 255)
                continue;
            // Puts a black shadow beneath the pixel. With a = 128 and v = 32768, alpha is 128 + 63
            // = 191 and c is 171, so a channel of 200 drops to 133: black adds no colour, and the
            // pixel's own is weighted by its share of the new alpha.
            uint32_t alpha = a + (((255 - a) * v) >> 16);
            // Reached with a = 0, a nonzero colour and v of 256 or 257, where the product shifts
            // down to 0; the division below needs at least 1.
            if (alpha == 0)
                alpha = 1;
            const uint32_t c = (a * 256) / alpha;
            auto channel = [c](uint32_t ch) { return ((ch & 0xFF) * c) >> 8; };
            p[x] = (alpha << 24) | (channel(d >> 16) << 16) | (channel(d >> 8) << 8) | channel(d);
        }
    }
}

void CImShadow::IntoAlpha(
    const CImRowView& pixels, const uint16_t* values, unsigned long valuesPerRow, unsigned char noAlphaOpt)
{
    for (unsigned long y = 0; y < pixels.height; ++y) {
        uint32_t* p = pixels.Words(y);
        const uint16_t* w = values + size_t(y) * valuesPerRow;
        for (unsigned long x = 0; x < pixels.width; ++x) {
            // The shadow replaces the pixel's alpha instead of blending with it, and the colour
            // stays. Opaque pixels get 0 unless noAlphaOpt is set.
            const uint32_t alpha = (p[x] >> 24) == 255 && !noAlphaOpt ? 0 : uint32_t(w[x]) >> 8;
            p[x] = (p[x] & 0x00FFFFFF) | (alpha << 24);
        }
    }
}

void CImShadow::Pack(const CImRowView& from, const CImRowView& to)
{
    for (unsigned long y = 0; y < from.height && y < to.height; ++y) {
        const uint32_t* in = from.Words(y);
        uint32_t* out = to.Words(y);
        for (unsigned long j = 0; j < from.width; ++j) {
            // Column 0 goes to the top byte, the order PackedByte reads. The other bytes of the
            // word are kept, so a width of 5 writes one byte of the second word and leaves its
            // other three. Only the height is checked against the target, which needs a word for
            // every four columns or part of four.
            const unsigned shift = 24 - 8 * (j & 3);
            uint32_t& packed = out[j >> 2];
            packed = (packed & ~(0xFFu << shift)) | ((in[j] >> 24) << shift);
        }
    }
}

void CImShadow::ApplyInAlphaShadow(unsigned long level, const CImRowView& d, const CImRowView& s)
{
    for (unsigned long y = 0; y < d.height; ++y) {
        uint32_t* out = d.Words(y);
        const uint32_t* in = s.Words(y);
        for (unsigned long x = 0; x < d.width; ++x) {
            const uint32_t a = in[x] >> 24;
            if (a != 0)
                out[x] = Darken(out[x], Strength(a, level));
        }
    }
}

void CImShadow::ApplyInAlphaGlow(unsigned long level, const CImRowView& d, const CImRowView& s, const CImVector& colour)
{
    const uint32_t g = colour.Get();
    for (unsigned long y = 0; y < d.height; ++y) {
        uint32_t* out = d.Words(y);
        const uint32_t* in = s.Words(y);
        for (unsigned long x = 0; x < d.width; ++x) {
            const uint32_t a = in[x] >> 24;
            if (a == 0)
                continue;
            const uint32_t t = Strength(a, level);
            if (t != 0)
                out[x] = Glow(out[x], g, t);
        }
    }
}

void CImShadow::ApplyCompressedShadow(
    unsigned long level, const CImRowView& d, const CImRowView& packed, unsigned long phase)
{
    WalkPacked(d, packed, phase, true, [level](uint32_t& out, uint32_t s) { out = Darken(out, Strength(s, level)); });
}

void CImShadow::ApplyCompressedGlow(
    unsigned long level, const CImRowView& d, const CImRowView& packed, unsigned long phase, const CImVector& colour)
{
    const uint32_t g = colour.Get();
    WalkPacked(d, packed, phase, true, [level, g](uint32_t& out, uint32_t s) {
        const uint32_t t = Strength(s, level);
        if (t != 0)
            out = Glow(out, g, t);
    });
}

// BufferArea fills area as well as giving fits, and cells, buffer and valid each build on what
// precedes them. Members are initialised in the order the class declares them, not the order
// written here, so the declarations must keep this chain. An area without cells is valid although
// it has no memory.
CImShadowBuffer::CImShadowBuffer(const CiRect& picture, const C2iVector& offset, unsigned long radius)
    : picture(picture)
    , radius(radius)
    , fits(CImShadow::BufferArea(picture, offset, radius, area))
    , cells(fits ? ULong(area.Width()) * ULong(area.Height()) : 0)
    , buffer(cells * 2, cells ? CMemPool::Data() : nullptr)
    , valid(fits && (cells == 0 || buffer.IsValid()))
{
}

const uint16_t* CImShadowBuffer::At(const C2iVector& logical) const
{
    return Values() + size_t(logical.y - area.top) * size_t(area.Width()) + size_t(logical.x - area.left);
}

void CImShadowBuffer::Fill(const CImRowView& pixels)
{
    if (!valid || pixels.Empty())
        return;
    const unsigned long width = ULong(area.Width());
    // Half the surplus is the margin of twice the radius; the shift drops the extra column
    // BufferArea may add, (113 - 100) >> 1 = 6. The offset plays no part here, as it is already in
    // area's coordinates.
    const unsigned long top = (ULong(area.Height()) - ULong(picture.Height())) >> 1;
    const unsigned long left = (width - ULong(picture.Width())) >> 1;
    for (unsigned long y = 0; y < pixels.height; ++y) {
        const uint32_t* in = pixels.Words(y);
        uint16_t* out = Values() + size_t(top + y) * width + left;
        // Multiplying by 257 spreads 0..255 over the full 16 bits, 255 becoming 65535.
        for (unsigned long x = 0; x < pixels.width; ++x)
            out[x] = uint16_t((in[x] >> 24) * 257);
    }
}

bool CImShadowBuffer::Finish(const CShadowData& data)
{
    // Set before any early return, so that a failed or empty shadow leaves nothing to draw and the
    // result is the picture alone. The steps below change the values in place, so a second call
    // without a new Fill would blur them again.
    shadow = CiRect(area.top, area.left, area.top, area.left);
    result = picture;
    if (!valid)
        return false;
    const unsigned long width = ULong(area.Width()), height = ULong(area.Height());
    if (width == 0 || height == 0)
        return true;
    uint16_t* values = Values();
    if (radius != 0) {
        CMemBlock scratch(CImShadow::ScratchUnits(width, height) * 2, CMemPool::Data());
        if (!scratch.IsValid())
            return false;
        CImShadow::Blur(values, width, height, radius, reinterpret_cast<uint16_t*>(scratch.Get()));
    }
    const CiRect trimmed = CImShadow::Trim(values, area);
    if (trimmed.Empty())
        return true;
    shadow = CImShadow::Scale(values, area, trimmed, data.Bounds(), data.Normalize(), data.Opacity());
    result = CiRect(std::min(picture.top, shadow.top), std::min(picture.left, shadow.left),
        std::max(picture.bottom, shadow.bottom), std::max(picture.right, shadow.right));
    return true;
}

void CImShadowBuffer::Composite(const CImRowView& pixels) const
{
    if (shadow.Empty())
        return;
    // The first pixel of the view must lie at the shadow's top left corner, and the view must not
    // be larger than the shadow; the row distance is the width of the whole area, not of the
    // shadow.
    CImShadow::Composite(pixels, At(shadow.TopLeft()), ULong(area.Width()));
}

void CImShadowBuffer::IntoAlpha(const CImRowView& pixels, unsigned char noAlphaOpt) const
{
    if (shadow.Empty())
        return;
    CImShadow::IntoAlpha(pixels, At(shadow.TopLeft()), ULong(area.Width()), noAlphaOpt);
}
