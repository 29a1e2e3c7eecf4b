/*
 * Checks Resample pixel by pixel against slow reference versions of its rules. Filter 0 picks
 * nearest pixels, with different rules for shrinking and enlarging; filter 1 averages boxes when
 * both directions shrink by at least 2, and interpolates otherwise. ExpectMatches runs a source
 * and a target size through the resampler and compares with the reference the test names, so a
 * size list must go with the reference for its case. Small hand-made images pin exact results and
 * failures.
 */
#include "imaging/CImResample.h"

#include "ImTestRaster.h"

#include <gtest/gtest.h>

#include <string>

using orvane::test::Raster;

namespace {

// Straightforward forms of the rules, one pixel at a time.
uint32_t RefNearestDown(const Raster& s, unsigned long dW, unsigned long dH, unsigned long x, unsigned long y)
{
    // Multiplying before dividing keeps the fraction: 7 columns to 3 take 0, 2 and 4. The rule
    // also holds where one side shrinks and the other grows, as in 5x9 to 12x4.
    return s.at(x * s.width / dW, y * s.height / dH);
}

uint32_t RefNearestUp(const Raster& s, unsigned long dW, unsigned long dH, unsigned long x, unsigned long y)
{
    // Exact factors 2 and 4 replicate blocks.
    for (unsigned long k : { 2ul, 4ul })
        if (dW == s.width * k && dH == s.height * k)
            return s.at(x / k, y / k);
    unsigned long sx = 0;
    // Source column sx covers targets up to (sx + 1) * dW / width. For 2 to 5 the first border is
    // 5 / 2 = 2, giving columns 0 0 1 1 1. The search ends at the last column at the latest, whose
    // border is dW, above any valid x.
    while ((sx + 1) * dW / s.width <= x)
        ++sx;
    // Rows map end to end instead: 2 rows to 3 give 0, 0, 1. The test of dH avoids a division by
    // zero.
    const unsigned long sy = dH > 1 ? y * (s.height - 1) / (dH - 1) : 0;
    return s.at(sx, sy);
}

uint32_t Channel(uint32_t v, int shift) { return (v >> shift) & 0xFF; }

uint32_t RefLerp(uint32_t a, uint32_t b, uint32_t f)
{
    uint32_t out = 0;
    for (int shift : { 0, 8, 16, 24 }) {
        const int ca = int(Channel(a, shift)), cb = int(Channel(b, shift));
        // floor, toward minus infinity
        const int delta = (cb - ca) * int(f);
        // Integer division truncates toward zero, so a negative delta is rounded away from it by
        // hand: from 1 to 0 with f = 1 the delta is -1 and q is -1, where plain division would
        // give 0.
        const int q = delta >= 0 ? delta / 256 : -((-delta + 255) / 256);
        out |= uint32_t(ca + q) << shift;
    }
    return out;
}

uint32_t RefBilinear(const Raster& s, unsigned long dW, unsigned long dH, unsigned long x, unsigned long y)
{
    auto step = [](unsigned long src, unsigned long dst) -> uint64_t {
        // 16.16 steps, made one unit short so that the last position stays below the last source
        // pixel: 3 to 11 gives 131071 / 10 = 13107, and 10 steps reach 131070, pixel 1 with
        // fraction 255. A side of 1 yields step 0 and avoids dividing by zero.
        return (src > 1 && dst > 1) ? ((uint64_t(src) * 65536) - 65537) / (dst - 1) : 0;
    };
    const uint64_t X = x * step(s.width, dW), Y = y * step(s.height, dH);
    const unsigned long x0 = X >> 16, y0 = Y >> 16;
    // The clamp matters for a source side of 1, which has no next pixel.
    const unsigned long x1 = std::min(x0 + 1, s.width - 1), y1 = std::min(y0 + 1, s.height - 1);
    const uint32_t fx = (X >> 8) & 0xFF, fy = (Y >> 8) & 0xFF;
    return RefLerp(RefLerp(s.at(x0, y0), s.at(x1, y0), fx), RefLerp(s.at(x0, y1), s.at(x1, y1), fx), fy);
}

uint32_t RefBox(const Raster& s, unsigned long dW, unsigned long dH, unsigned long x, unsigned long y)
{
    const unsigned long f = s.width / dW, e = s.height / dH;
    // Spreads the boxes so that the last one ends at or just before the edge: 17 columns to 3 have
    // boxes of 5 that start at 0, 6 and 12. Columns 5 and 11 fall into no box.
    const uint64_t stepX = dW > 1 ? (uint64_t(s.width - f) * 65536) / (dW - 1) : 0;
    const uint64_t stepY = dH > 1 ? (uint64_t(s.height - e) * 65536) / (dH - 1) : 0;
    const unsigned long left = (x * stepX) >> 16, top = (y * stepY) >> 16;
    // Fixed-point 1 / n with 24 fraction bits. The product sum * g stays within 32 bits, as 255 *
    // n * (0x01010101 / n) is at most 0xFFFFFFFF; 16 pixels of 255 give 4080 * 0x101010 =
    // 0xFFFFFF00, so 255.
    const uint32_t g = 0x01010101u / uint32_t(f * e);
    uint32_t out = 0;
    for (int shift : { 0, 8, 16, 24 }) {
        uint32_t sum = 0;
        for (unsigned long j = 0; j < e; ++j)
            for (unsigned long i = 0; i < f; ++i)
                sum += Channel(s.at(left + i, top + j), shift);
        out |= ((sum * g) >> 24) << shift;
    }
    return out;
}

// Runs the resampler into a padded destination and checks every pixel, and
// that the padding stayed untouched.
template <class Ref>
void ExpectMatches(const Raster& src, unsigned long dW, unsigned long dH, long filter, Ref ref, const std::string& what)
{
    Raster s = src;
    Raster d(dW, dH, 3, 0xDEADBEEFu);
    ASSERT_EQ(CImResample::Resample(s.View(), d.View(), filter), 1) << what;
    for (unsigned long y = 0; y < dH; ++y) {
        for (unsigned long x = 0; x < dW; ++x)
            ASSERT_EQ(d.at(x, y), ref(s, dW, dH, x, y)) << what << " at " << x << "," << y;
        for (unsigned long x = dW; x < d.stride; ++x)
            ASSERT_EQ(d.words[y * d.stride + x], 0xDEADBEEFu) << what << ": wrote past the row";
    }
}

struct Size {
    unsigned long w, h;
};

std::string Name(Size s, Size d)
{
    return std::to_string(s.w) + "x" + std::to_string(s.h) + "->" + std::to_string(d.w) + "x" + std::to_string(d.h);
}

} // namespace

TEST(CImResample, NearestMatchesTheReferenceOnEveryPath)
{
    const std::pair<Size, Size> shrink[] = {
        { { 8, 6 }, { 4, 3 } },
        { { 16, 8 }, { 4, 2 } },
        { { 7, 5 }, { 3, 2 } },
        { { 10, 10 }, { 10, 3 } },
        { { 5, 9 }, { 12, 4 } },
        { { 9, 9 }, { 1, 1 } },
        { { 1, 9 }, { 1, 2 } },
        { { 9, 1 }, { 2, 1 } },
        { { 100, 3 }, { 7, 3 } },
    };
    for (auto [s, d] : shrink)
        ExpectMatches(Raster(s.w, s.h, 2).Noise(s.w * 31 + s.h), d.w, d.h, 0, RefNearestDown, Name(s, d));

    const std::pair<Size, Size> grow[] = {
        { { 3, 2 }, { 6, 4 } },
        { { 3, 2 }, { 12, 8 } },
        { { 2, 2 }, { 5, 3 } },
        { { 3, 4 }, { 7, 11 } },
        { { 1, 1 }, { 5, 5 } },
        { { 1, 3 }, { 4, 7 } },
        { { 4, 1 }, { 9, 1 } },
        { { 5, 5 }, { 6, 5 } },
        { { 2, 3 }, { 2, 9 } },
    };
    for (auto [s, d] : grow)
        ExpectMatches(Raster(s.w, s.h, 1).Noise(s.w * 17 + s.h), d.w, d.h, 0, RefNearestUp, Name(s, d));
}

TEST(CImResample, NearestExactFactorsAndTheGeneralPathOnSmallImages)
{
    Raster four = Raster(4, 4).Fill([](unsigned long x, unsigned long y) { return uint32_t(y * 16 + x); });
    Raster half(2, 2);
    ASSERT_EQ(CImResample::Resample(four.View(), half.View(), 0), 1);
    // Each 2 x 2 block gives its top-left pixel, not an average.
    EXPECT_EQ(half.words, (std::vector<uint32_t> { 0x00, 0x02, 0x20, 0x22 }));

    Raster two = Raster(2, 2).Fill([](unsigned long x, unsigned long y) { return uint32_t(y * 2 + x + 1); });
    Raster doubled(4, 4);
    ASSERT_EQ(CImResample::Resample(two.View(), doubled.View(), 0), 1);
    EXPECT_EQ(doubled.words, (std::vector<uint32_t> { 1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4 }));

    // First pixel twice, second three times; rows 0, 0, 1.
    Raster odd(5, 3);
    ASSERT_EQ(CImResample::Resample(two.View(), odd.View(), 0), 1);
    EXPECT_EQ(odd.words, (std::vector<uint32_t> { 1, 1, 2, 2, 2, 1, 1, 2, 2, 2, 3, 3, 4, 4, 4 }));
}

TEST(CImResample, BilinearAveragesBoxesAndInterpolatesOtherwise)
{
    const std::pair<Size, Size> boxes[] = {
        { { 100, 100 }, { 25, 25 } },
        { { 8, 6 }, { 4, 3 } },
        { { 40, 40 }, { 1, 1 } },
        { { 17, 9 }, { 3, 4 } },
        { { 12, 30 }, { 1, 2 } },
        { { 6, 6 }, { 1, 1 } },
        { { 400, 300 }, { 100, 75 } }, // a thumbnail from its box
        { { 64, 48 }, { 4, 3 } }, // 256 pixels a box: the largest summed in 16-bit lanes
        { { 68, 51 }, { 4, 3 } }, // 289: summed channel by channel
    };
    for (auto [s, d] : boxes)
        ExpectMatches(Raster(s.w, s.h, 2).Noise(s.w + s.h), d.w, d.h, 1, RefBox, Name(s, d));
    // 256 white pixels fill a 16-bit lane to the top without a carry.
    ExpectMatches(Raster(64, 48, 0, 0xFFFFFFFFu), 4, 3, 1, RefBox, "white 64x48 to 4x3");

    // Boxes no larger than 1 in one direction interpolate, as does enlarging.
    const std::pair<Size, Size> lerps[] = {
        { { 100, 100 }, { 60, 60 } },
        { { 9, 9 }, { 5, 5 } },
        { { 8, 8 }, { 4, 7 } },
        { { 3, 2 }, { 10, 7 } },
        { { 4, 4 }, { 9, 4 } },
        { { 1, 1 }, { 6, 4 } },
        { { 1, 5 }, { 3, 9 } },
        { { 5, 1 }, { 8, 3 } },
        { { 7, 3 }, { 1, 5 } },
        { { 2, 2 }, { 1, 9 } },
    };
    for (auto [s, d] : lerps)
        ExpectMatches(Raster(s.w, s.h, 1).Noise(s.w * 3 + s.h), d.w, d.h, 1, RefBilinear, Name(s, d));
}

TEST(CImResample, BoxLeftEdgesStepByTheBoxWidth)
{
    // Column x of the source holds x: each average shows where its box starts.
    Raster s = Raster(100, 100).Fill([](unsigned long x, unsigned long) { return uint32_t(x); });
    Raster d(25, 25);
    ASSERT_EQ(CImResample::Resample(s.View(), d.View(), 1), 1);
    // The box from 4x averages 4x + 1.5, which the reciprocal truncates.
    for (unsigned long x = 0; x < 25; ++x)
        EXPECT_EQ(d.at(x, 0), 4 * x + 1) << x;
}

TEST(CImResample, InterpolationKeepsFlatImagesFlatAndEndsOnTheCorners)
{
    Raster flat(13, 7, 0, 0x80FF4020u);
    Raster big(40, 21);
    ASSERT_EQ(CImResample::Resample(flat.View(), big.View(), 1), 1);
    for (uint32_t w : big.words)
        ASSERT_EQ(w, 0x80FF4020u);

    Raster corners = Raster(3, 3).Noise(5);
    Raster up(11, 9);
    ASSERT_EQ(CImResample::Resample(corners.View(), up.View(), 1), 1);
    EXPECT_EQ(up.at(0, 0), corners.at(0, 0));
}

TEST(CImResample, SameSizeCopiesAndUnknownFiltersFail)
{
    Raster s = Raster(5, 4, 2).Noise(9);
    // Equal sizes are copied whatever the filter, so 2 succeeds here and fails below, where the
    // sizes differ.
    for (long filter : { 0L, 1L, 2L, 7L }) {
        Raster d(5, 4, 1);
        ASSERT_EQ(CImResample::Resample(s.View(), d.View(), filter), 1) << filter;
        for (unsigned long y = 0; y < 4; ++y)
            for (unsigned long x = 0; x < 5; ++x)
                ASSERT_EQ(d.at(x, y), s.at(x, y));
    }
    for (long filter : { 2L, 3L, -1L }) {
        // The fill value shows that a refused call writes nothing.
        Raster d(3, 3, 0, 0x12345678u);
        EXPECT_EQ(CImResample::Resample(s.View(), d.View(), filter), 0) << filter;
        for (uint32_t w : d.words)
            ASSERT_EQ(w, 0x12345678u);
    }
}

TEST(CImResample, BoxesTooLargeForTheReciprocalStillAverage)
{
    // A row stride of 0 repeats one row: a 4200 x 4200 source in 16 KB, whose
    // single box of 17.6 million pixels is beyond the 0x01010101 reciprocal.
    Raster row(4200, 1, 0, 0xFF808080u);
    // 4200 * 4200 = 17640000 exceeds 0x01010101 = 16843009, so the integer reciprocal would be 0.
    // The alpha sum, 255 times that count, passes 32 bits as well.
    const CImRowView s(reinterpret_cast<CImVector*>(row.words.data()), 0, 4200, 4200);
    Raster d(1, 1);
    ASSERT_EQ(CImResample::Resample(s, d.View(), 1), 1);
    EXPECT_EQ(d.at(0, 0), 0xFF808080u);
}
