/*
 * Holds the vector kernels to the plain per-pixel rules at each SIMD level the processor offers.
 * EachWidth selects a level through the global CImSimd switch, hands its kernel table to the test
 * body and turns the switch back on afterwards. A kernel may stop before the end of a row and
 * returns how many pixels it did, so each check has two halves: the pixels claimed must equal the
 * scalar formula, and those after them must be as they were. The inputs mix chosen edge values
 * with repeatable noise.
 */
#include "imaging/CImPixelMath.h"
#include "imaging/CImSimd.h"
#include "imaging/CImWideKernels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using pixelmath::Alpha;
using pixelmath::Lerp4;
using pixelmath::Scale4;

// 71 leaves 3 pixels over at a width of 4, and 7 over at widths of 8 and 16, so a tail remains at
// each level.
constexpr size_t kN = 71;  // whole vectors of every width and a tail
// Fills output buffers beforehand, so that a write past the pixels a kernel claims is noticed.
constexpr uint32_t kGuard = 0xDEADBEEF;

// Pixels with the channel values the rules single out, then noise.
std::vector<uint32_t> Pixels(uint32_t seed)
{
    std::vector<uint32_t> v = {0x00000000, 0xFFFFFFFF, 0xFF000000, 0x00FFFFFF, 0x80FF0080, 0x7F00FF7F,
                               0x01808001, 0xFE7F807E, 0x12345678, 0xC0FFEE11, 0x64646464, 0x33333333};
    // The list is 16 pixels longer than the rows under test. The chosen values come first, so they
    // fall into the first vectors.
    while (v.size() < kN + 16) {
        seed = seed * 1664525u + 1013904223u;
        v.push_back(seed);
    }
    return v;
}

std::vector<uint16_t> Lanes(uint32_t seed)
{
    // Four lanes make a pixel, with alpha in the last. The groups cover alpha 0, alpha 255 just
    // below the first usable reciprocal, alpha 256 just on it, and colours far above their alpha,
    // such as 60000 over 300.
    std::vector<uint16_t> v = {0, 0, 0, 0, 65535, 65535, 65535, 65535, 65535, 0, 65535, 255,
                               1, 2, 3, 256, 65025, 65025, 65025, 65535, 40000, 50000, 60000, 300};
    while (v.size() < 4 * (kN + 16)) {
        seed = seed * 1664525u + 1013904223u;
        // The high half is taken because the low bits of such a generator repeat after a short
        // run.
        v.push_back(uint16_t(seed >> 16));
    }
    return v;
}

// Runs body once for every vector form this processor has.
template <class Body>
void EachWidth(Body body)
{
    // The loop starts above the plain level, which has no kernel table. On a processor without
    // vector forms the body does not run at all.
    for (int level = CImSimd::kSSE2; level <= CImSimd::Best(); ++level) {
        ASSERT_TRUE(CImSimd::SetLevel(CImSimd::ELevel(level)));
        const CImWideKernels* k = CImSimd::Kernels();
        ASSERT_NE(k, nullptr);
        body(*k, std::string(CImSimd::Name(CImSimd::ELevel(level))));
    }
    // The level is shared by the whole process, so it goes back to the best one before other tests
    // run.
    CImSimd::Enable(true);
}

// A kernel does every whole vector of the row, then stops, or does the whole
// row (a width with masks does the ends too).
void ExpectDone(size_t done, size_t n, size_t width, const std::string& what)
{
    EXPECT_LE(done, n) << what;
    if (done == n)
        return;
    // For 71 pixels at width 8, a result of 64 passes: it is a multiple of 8 and 64 + 8 is past
    // the end. 56 fails, since another whole vector would have fitted.
    EXPECT_EQ(done % width, 0u) << what;
    EXPECT_GT(done + width, n) << what;
}

// out[i] for i < done against the rule, the rest untouched.
void ExpectPixels(const std::vector<uint32_t>& out, size_t done, const std::function<uint32_t(size_t)>& want,
                  const std::string& what)
{
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], i < done ? want(i) : kGuard) << what << " at " << i;
}

// The switch: off gives the plain forms, on the best there is, nothing
// above what the processor (and ORVANE_SIMD, which the suite is also run
// with to stand in for a machine without AVX2) allows.
TEST(CImSimd, TheChoiceStaysWithinWhatIsThere)
{
    const CImSimd::ELevel best = CImSimd::Best();
    const char* cap = std::getenv("ORVANE_SIMD");
    if (!cap) {
        EXPECT_GE(best, CImSimd::kSSE2) << "x86-64 has SSE2";
    }
    if (cap) {
        for (int l = CImSimd::kPlain; l <= CImSimd::kAVX512; ++l) {
            // The variable holds a level name. A value that matches none of the names puts no
            // bound on the result here.
            if (!std::strcmp(cap, CImSimd::Name(CImSimd::ELevel(l)))) {
                EXPECT_LE(best, l) << "capped by ORVANE_SIMD=" << cap;
            }
        }
    }
    CImSimd::Enable(false);
    EXPECT_FALSE(CImSimd::Enabled());
    EXPECT_EQ(CImSimd::Kernels(), nullptr);
    // With AVX-512 as the best level the test has no higher one to ask for. The switch is still
    // off at this point, so after the refusal the level must read as plain.
    if (best < CImSimd::kAVX512) {
        EXPECT_FALSE(CImSimd::SetLevel(CImSimd::ELevel(best + 1)));
    }
    EXPECT_EQ(CImSimd::Level(), CImSimd::kPlain) << "a refused level changes nothing";
    CImSimd::Enable(true);
    EXPECT_EQ(CImSimd::Level(), best);
    if (best == CImSimd::kPlain)
        return;
    ASSERT_NE(CImSimd::Kernels(), nullptr);
    // A pixel takes 32 bits, so registers of 128, 256 and 512 bits hold 4, 8 and 16 of them.
    EXPECT_EQ(CImSimd::Kernels()->pixels, size_t(best == CImSimd::kAVX512 ? 16 : best == CImSimd::kAVX2 ? 8 : 4));
}

TEST(CImWideKernels, PixelRulesMatchThePlainOnes)
{
    const std::vector<uint32_t> a = Pixels(1), b = Pixels(2);
    EachWidth([&](const CImWideKernels& k, const std::string& form) {
        // A level counts in 256ths, so 256 is full weight and 255 is just short of it. 127 and 128
        // lie on either side of the top bit of a byte.
        for (uint32_t level : {0u, 1u, 127u, 128u, 200u, 255u, 256u}) {
            const std::string at = form + " level " + std::to_string(level);
            for (uint32_t mask : {~0u, 0x00FFFFFFu})
                for (uint32_t keep : {0u, 0xFF000000u}) {
                    std::vector<uint32_t> out(kN, kGuard);
                    // The mask says which bits of the mix survive, and keep says which bits of the
                    // first input are put in with OR. Mask 0x00FFFFFF with keep 0xFF000000 retains
                    // the old alpha, and the same mask with keep 0 clears it.
                    const size_t done = k.lerp(out.data(), a.data(), b.data(), kN, level, mask, keep);
                    ExpectDone(done, kN, k.pixels, "lerp " + at);
                    ExpectPixels(out, done, [&](size_t i) { return (Lerp4(a[i], b[i], level) & mask) | (a[i] & keep); },
                                 "lerp " + at);
                    // lerpColour works in place, so the row starts as a copy of a and the pixels
                    // it leaves undone must still equal a.
                    std::vector<uint32_t> d(a.begin(), a.begin() + kN);
                    const size_t c = k.lerpColour(d.data(), kN, b[8], level, mask, keep);
                    ExpectDone(c, kN, k.pixels, "lerpColour " + at);
                    for (size_t i = 0; i < kN; ++i)
                        ASSERT_EQ(d[i], i < c ? (Lerp4(a[i], b[8], level) & mask) | (a[i] & keep) : a[i])
                            << "lerpColour " << at << " at " << i;
                }
            std::vector<uint32_t> d(a.begin(), a.begin() + kN);
            d.resize(kN + 16, kGuard);
            size_t done = k.scaledByAlpha(d.data(), b.data(), kN, level);
            ExpectDone(done, kN, k.pixels, "scaledByAlpha " + at);
            for (size_t i = 0; i < kN; ++i)
                ASSERT_EQ(d[i], i < done ? Lerp4(a[i], Scale4(b[i], level), Alpha(b[i])) : a[i]) << "scaledByAlpha " << at;
            d.assign(a.begin(), a.begin() + kN);
            // The weight here is the source alpha cut down by the level: alpha 255 at level 200
            // gives 51000 >> 8 = 199.
            done = k.scaledAlpha(d.data(), b.data(), kN, level);
            ExpectDone(done, kN, k.pixels, "scaledAlpha " + at);
            for (size_t i = 0; i < kN; ++i)
                ASSERT_EQ(d[i], i < done ? Lerp4(a[i], b[i], (Alpha(b[i]) * level) >> 8) : a[i]) << "scaledAlpha " << at;
        }
        for (int spread : {0, 1}) {
            std::vector<uint32_t> d(a.begin(), a.begin() + kN);
            const size_t done = k.byAlpha(d.data(), b.data(), kN, spread);
            ExpectDone(done, kN, k.pixels, form + " byAlpha");
            for (size_t i = 0; i < kN; ++i) {
                // Spreading adds the top bit of alpha to itself, so 255 becomes 256 and counts as
                // full weight, while 127 stays 127 and 0 stays 0.
                const uint32_t w = Alpha(b[i]) + (spread ? Alpha(b[i]) >> 7 : 0);
                ASSERT_EQ(d[i], i < done ? Lerp4(a[i], b[i], w) : a[i]) << form << " byAlpha spread " << spread;
            }
        }
    });
}

// The blur's conversions, the division by alpha and the filter run.
TEST(CImWideKernels, BlurRulesMatchThePlainOnes)
{
    std::vector<uint32_t> reciprocal(65536, 0);
    // Entry a is 2^31 / a, and entries below 256 stay 0. Such an alpha has a high byte of 0, so
    // the whole pixel comes out as 0 and nothing is divided by zero.
    for (uint32_t a = 256; a < 65536; ++a)
        reciprocal[a] = 0x80000000u / a;
    const std::vector<uint32_t> pixels = Pixels(3);
    const std::vector<uint16_t> lanes = Lanes(4);
    EachWidth([&](const CImWideKernels& k, const std::string& form) {
        // Colour above alpha makes the 32-bit product wrap; the rule keeps it.
        std::vector<uint32_t> out(kN, kGuard);
        size_t done = k.divideOut(lanes.data(), out.data(), kN, reciprocal.data());
        // divideOut is held to steps of four pixels at each level, not to the width of the level.
        ExpectDone(done, kN, 4, form + " divideOut");
        ExpectPixels(out, done, [&](size_t i) {
            const uint16_t* l = &lanes[4 * i];
            const uint32_t q = reciprocal[l[3]];
            // Worked through: alpha 32768 has the reciprocal 65536, and a colour lane of 16384
            // gives 2^30, which shifts down to 128, half of the range. The added 0x700000 is seven
            // eighths of a unit, so fractions from one eighth upwards round up.
            auto c = [q](uint32_t v) { return ((q * v + 0x700000u) >> 23) & 0xFF; };
            return (uint32_t(l[3] >> 8) << 24) | (c(l[2]) << 16) | (c(l[1]) << 8) | c(l[0]);
        }, form + " divideOut");

        // Encoding 0 multiplies colour by alpha, 1 widens the four channels as they are, 2 does
        // the same with alpha set to 0, and 3 keeps alpha alone. For alpha 128 and colour 255,
        // encoding 0 gives 128 x 255 = 32640 in the colour lane and 128 x 257 = 32896 in the alpha
        // lane.
        for (int encoding = 0; encoding < 4; ++encoding) {
            std::vector<uint16_t> wide(4 * kN + 8, 0xBEEF);
            done = k.toLanes(pixels.data(), wide.data(), kN, encoding);
            ExpectDone(done, kN, k.pixels, form + " toLanes");
            for (size_t i = 0; i < kN; ++i) {
                const uint32_t p = pixels[i], a = p >> 24;
                for (unsigned c = 0; c < 4; ++c) {
                    const uint32_t v = (p >> (8 * c)) & 0xFF;
                    uint32_t want = v * 257;
                    if (encoding == 0)
                        want = c == 3 ? a * 257 : v * a;
                    else if ((encoding == 2 && c == 3) || (encoding == 3 && c != 3))
                        want = 0;
                    ASSERT_EQ(wide[4 * i + c], i < done ? want : 0xBEEF) << form << " encoding " << encoding << " at " << i;
                }
            }
        }

        // Bits set in keep stay as they were in the target pixel, and the others come from the
        // high byte of each lane.
        for (uint32_t keep : {0u, 0xFF000000u, 0x00FFFFFFu}) {
            std::vector<uint32_t> p(pixels.begin(), pixels.begin() + kN);
            done = k.fromLanesHigh(lanes.data(), p.data(), kN, keep);
            ExpectDone(done, kN, k.pixels, form + " fromLanesHigh");
            for (size_t i = 0; i < kN; ++i) {
                const uint16_t* l = &lanes[4 * i];
                const uint32_t high = (uint32_t(l[3] >> 8) << 24) | (uint32_t(l[2] >> 8) << 16) |
                                      (uint32_t(l[1] >> 8) << 8) | uint32_t(l[0] >> 8);
                ASSERT_EQ(p[i], i < done ? (pixels[i] & keep) | (high & ~keep) : pixels[i]) << form << " keep " << keep;
            }
        }

        // The stride is the distance in lanes to both neighbours. The run starts at e and ends by
        // n - e so that both exist, and the return value is the lane index where it stopped, not a
        // count.
        for (size_t e : {1u, 4u, 64u}) {
            const size_t n = lanes.size();
            std::vector<uint16_t> nw(n, 0xBEEF);
            const size_t end = k.quarter(lanes.data(), nw.data(), e, n - e, e);
            EXPECT_LE(end, n - e);
            EXPECT_GT(end + 64, n - e) << form << " stops only where a vector no longer fits";
            for (size_t m = 0; m < n; ++m) {
                // The weights are 1, 2, 1 with rounding: lanes 1, 2, 3 give (1 + 4 + 3 + 2) >> 2 =
                // 2. The two index conditions keep this line inside the array at the ends, where
                // its result is not used.
                const uint32_t want = (uint32_t(lanes[m - (m >= e ? e : 0)]) + 2u * lanes[m] + lanes[m + (m + e < n ? e : 0)] + 2) >> 2;
                ASSERT_EQ(nw[m], m >= e && m < end ? uint16_t(want) : 0xBEEF) << form << " stride " << e << " at " << m;
            }
        }
    });
}

// The and/or scan folds every pixel it claims into both words, whatever
// lane or chain the pixel falls in, and starts from what it is given.
TEST(CImWideKernels, AndOrScanMatchesThePlainFold)
{
    const std::vector<uint32_t> noise = Pixels(5);
    EachWidth([&](const CImWideKernels& k, const std::string& form) {
        // The scan moves in steps of four vectors, so the lengths lie one below a step, exactly on
        // it, and well past it with a remainder.
        for (size_t n : {size_t(0), size_t(3), 4 * k.pixels - 1, 4 * k.pixels, kN, size_t(257)}) {
            std::vector<uint32_t> rows[2] = {std::vector<uint32_t>(n, 0xFF00FF00u), noise};
            rows[1].resize(n, 0x5A5A5A5Au);
            for (const std::vector<uint32_t>& p : rows)
                for (size_t odd = 0; odd <= n; ++odd) {
                    std::vector<uint32_t> q = p;
                    if (odd < n)
                        q[odd] ^= 0x81000081u;  // one pixel unlike the rest
                    for (uint32_t start : {~0u, 0x7FFFFFFFu}) {
                        // The OR starts with bit 0 set, which the even row does not have, and one
                        // of the AND starts lacks the top bit, which that row does have. A scan
                        // that ignored its starting values would give itself away.
                        uint32_t all = start, any = start & 1;
                        const size_t done = k.andOr(q.data(), n, &all, &any);
                        ExpectDone(done, n, 4 * k.pixels, form + " andOr");
                        uint32_t wantAll = start, wantAny = start & 1;
                        for (size_t i = 0; i < done; ++i)
                            wantAll &= q[i], wantAny |= q[i];
                        ASSERT_EQ(all, wantAll) << form << " n " << n << " odd " << odd;
                        ASSERT_EQ(any, wantAny) << form << " n " << n << " odd " << odd;
                    }
                }
        }
    });
}

}  // namespace
