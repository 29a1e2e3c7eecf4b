/*
 * Checks a 32-bit ARGB pixel type by comparing each packed result with channel arithmetic done
 * separately in the test. The scale and blend tests run a shared table of pixel pairs through
 * tables of levels or source pixels, apply one operation to a fresh copy of the destination, and
 * take the result apart with Channel. RefBlend or an inline formula supplies the expected channel.
 * The operations come in families that treat colour alike and differ in alpha: plain forms clear
 * it, RGB forms keep the destination's, ARGB forms blend it. Literal expectations beside the loops
 * pin single rounding results.
 */
#include "foundation/CImVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Pixel pairs (destination, source) chosen for extremes in both directions,
// neighbouring values and mixed channels.
const uint32_t kPairs[][2] = {
    {0x00000000, 0xFFFFFFFF}, {0xFFFFFFFF, 0x00000000}, {0x80102030, 0x7FEFDFCF}, {0x12345678, 0x9ABCDEF0},
    {0xFF00FF00, 0x00FF00FF}, {0x01010101, 0xFEFEFEFE}, {0x7F7F7F7F, 0x80808080}, {0xC0FFEE11, 0xC0FFEE11},
};
// A level is a fraction of 256, so 256 is the whole and 255 still falls just short of it: 255 *
// 255 / 256 gives 254.
const uint32_t kLevels[] = {0, 1, 128, 255, 256};

// Shift 24 selects alpha, 16 red, 8 green and 0 blue. A CImVector can be passed as well, because
// it converts to its packed value.
uint32_t Channel(uint32_t v, int shift) { return (v >> shift) & 0xFF; }

// The channel rule written with real division and floor.
uint32_t RefBlend(uint32_t d, uint32_t s, uint32_t level)
{
    // Doubles are needed because s - d can be negative: unsigned subtraction would wrap, and
    // integer division would cut toward zero. For d = 255, s = 0 and level = 128 the step is
    // floor(-127.5) = -128, which gives 127; cutting toward zero would give 128.
    return uint32_t(double(d) + std::floor((double(s) - double(d)) * level / 256.0));
}

std::string Hex(uint32_t v)
{
    // Eight digits and the terminator fit easily. The leading zeros stay, so alpha is always the
    // first two digits of a failure message.
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

TEST(CImVector, LayoutIsBlueGreenRedAlphaInMemory)
{
    // The constructor takes alpha first, while the lowest byte of the packed value is blue. On a
    // little-endian machine that byte is also first in memory, so the bytes read 44 33 22 11.
    CImVector p(0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ(p.Get(), 0x11223344u);
    unsigned char bytes[4];
    std::memcpy(bytes, &p, 4);
    EXPECT_EQ(bytes[0], 0x44);
    EXPECT_EQ(bytes[1], 0x33);
    EXPECT_EQ(bytes[2], 0x22);
    EXPECT_EQ(bytes[3], 0x11);
    EXPECT_EQ(p.A_(), 0x11u);
    EXPECT_EQ(p.R_(), 0x22u);
    EXPECT_EQ(p.G_(), 0x33u);
    EXPECT_EQ(p.B_(), 0x44u);
    EXPECT_EQ(CImVector().Get(), 0u);
}

TEST(CImVector, ConstructionAndConversion)
{
    // Three arguments leave alpha at 0; four put it first.
    EXPECT_EQ(CImVector(10, 20, 30).Get(), 0x000A141Eu);
    EXPECT_EQ(CImVector(255, 10, 20, 30).Get(), 0xFF0A141Eu);
    // A literal zero is also a null pointer constant, and there is a constructor from a pointer,
    // so this call must compile without ambiguity and choose the value.
    EXPECT_EQ(CImVector(0u).Get(), 0u) << "a literal zero is a pixel value";
    CImVector source(0xDEADBEEF);
    EXPECT_EQ(CImVector(&source).Get(), 0xDEADBEEFu);

    // COLORREF 0x00BBGGRR with red 17, green 34, blue 51.
    EXPECT_EQ(CImVector::From(3351057).Get(), CImVector(0, 17, 34, 51).Get());
    // The conversion drops alpha 255 and puts red lowest: 17 + 34 * 256 + 51 * 65536 = 3351057.
    EXPECT_EQ(CImVector(255, 17, 34, 51).To(), 3351057u);

    // The setters run on one pixel in turn, so each expectation also shows which channels the
    // previous calls left alone.
    CImVector p(0x80102030);
    p.SetRGB(0x00AABBCCu);
    EXPECT_EQ(p.Get(), 0x80AABBCCu);
    p.SetRGB(1, 2, 3);
    EXPECT_EQ(p.Get(), 0x80010203u);
    p.SetA(0x7F);
    p.SetG(0xEE);
    EXPECT_EQ(p.Get(), 0x7F01EE03u);
    // Unlike SetRGB, which kept 0x80 above, Set with three channels resets alpha to 0.
    p.Set(4, 5, 6);
    EXPECT_EQ(p.Get(), 0x00040506u);
    EXPECT_EQ(CImVector(0xFF123456).GetRGB(), 0x00123456u);

    uint32_t a, r, g, b;
    CImVector::Get_(0x01020304, a, r, g, b);
    // Each channel gets a decimal place of its own, so two swapped outputs would change the sum.
    EXPECT_EQ(a * 1000 + r * 100 + g * 10 + b, 1234u);
}

TEST(CImVector, InversionAndGray)
{
    const CImVector p(128, 16, 32, 48);
    // The operators differ in which channels they turn into 255 - c: ~ takes the colours and
    // leaves alpha 128, Neg takes all four, NegA and NegB one each. Blue 48 becomes 207.
    EXPECT_EQ((~p).Get(), CImVector(128, 239, 223, 207).Get());
    EXPECT_EQ(CImVector::Neg(p), CImVector(127, 239, 223, 207).Get());
    EXPECT_EQ(CImVector::NegA(p), CImVector(127, 16, 32, 48).Get());
    EXPECT_EQ(CImVector::NegB(p), CImVector(128, 16, 32, 207).Get());

    // The pure colours give 76, 150 and 27, which add up to 253, yet white gives 255. The weighted
    // channels therefore can't be cut to whole numbers one by one before they are added.
    const struct {
        uint32_t pixel, gray;
    } grays[] = {{0xFFFFFFFF, 255}, {0x00FF0000, 76}, {0x0000FF00, 150}, {0x000000FF, 27}, {0x00000000, 0}};
    for (const auto& c : grays)
        EXPECT_EQ(CImVector::Gray(c.pixel), c.gray) << Hex(c.pixel);

    // Pure red has gray 76, which is 0x4C.
    CImVector q(0x40FF0000);
    q.Desaturate();
    EXPECT_EQ(q.Get(), 0x404C4C4Cu) << "gray in every colour channel, alpha kept";
}

TEST(CImVector, ScaleAndMultiplyFamilies)
{
    // round255 picks the rounding rule. Without it a channel becomes c * level / 256; with it 255
    // is added before the division, so level 255 keeps c: 128 * 255 + 255 = 32895, and 32895 / 256
    // is 128.
    const struct {
        const char* name;
        std::function<void(CImVector&, uint32_t)> apply;
        bool round255;
        bool keepAlpha;
    } families[] = {
        {"Scale", [](CImVector& p, uint32_t l) { p.Scale(l); }, false, false},
        {"ScaleRGB", [](CImVector& p, uint32_t l) { p.ScaleRGB(l); }, false, true},
        {"Scale255", [](CImVector& p, uint32_t l) { p.Scale255(l); }, true, false},
        {"Scale255RGB", [](CImVector& p, uint32_t l) { p.Scale255RGB(l); }, true, true},
    };
    for (const auto& f : families) {
        for (const auto& pair : kPairs) {
            for (uint32_t level : kLevels) {
                // For the 255 forms full strength is 255, so 256 is not a level to try on them.
                if (f.round255 && level > 255)
                    continue;
                CImVector p(pair[0]);
                f.apply(p, level);
                // Alpha is left out here because it follows keepAlpha and not the channel rule; it
                // is checked after the loop.
                for (int shift : {16, 8, 0}) {
                    const uint32_t c = Channel(pair[0], shift);
                    const uint32_t want = f.round255 ? (c * level + 255) / 256 : c * level / 256;
                    EXPECT_EQ(Channel(p, shift), want) << f.name << " " << Hex(pair[0]) << " level " << level;
                }
                EXPECT_EQ(p.A_(), f.keepAlpha ? pair[0] >> 24 : 0u) << f.name;
            }
        }
    }
    // 255 * 128 / 256 is 127.5 and drops to 127. The two forms differ only in alpha, 255 kept
    // against 0.
    EXPECT_EQ(CImVector(0xFFFFFFFF).ScaleRGB(128).Get(), CImVector(255, 127, 127, 127).Get());
    EXPECT_EQ(CImVector(0xFFFFFFFF).Scale(128).Get(), CImVector(0, 127, 127, 127).Get());
    EXPECT_EQ(CImVector(128, 255, 128, 1).Scale255(255).Get(), CImVector(0, 255, 128, 1).Get());
    EXPECT_EQ(CImVector(0x80123456).Scale(256).GetRGB(), 0x123456u);

    for (const auto& pair : kPairs) {
        const CImVector other(pair[1]);
        // Both calls change their pixel in place, so each needs its own copy of the destination.
        CImVector plain(pair[0]), rgb(pair[0]);
        plain.Multiply(&other);
        rgb.MultiplyRGB(&other);
        for (int shift : {16, 8, 0}) {
            // The other pixel's channel serves as the level of the 255 rule: 0x7F times 0x80 is
            // 16256, plus 255 is 16511, and over 256 gives 64.
            const uint32_t want = (Channel(pair[0], shift) * Channel(pair[1], shift) + 255) / 256;
            EXPECT_EQ(Channel(plain, shift), want) << Hex(pair[0]) << " x " << Hex(pair[1]);
            EXPECT_EQ(Channel(rgb, shift), want);
        }
        EXPECT_EQ(plain.A_(), 0u);
        EXPECT_EQ(rgb.A_(), pair[0] >> 24);
    }
    // A factor of 255 acts as one: 0x12 is 18, and (18 * 255 + 255) / 256 is 18 again.
    const CImVector white(0x00FFFFFF);
    EXPECT_EQ(CImVector(0x00123456).Multiply(&white).Get(), 0x00123456u) << "white leaves a channel unchanged";
}

TEST(CImVector, LevelBlendsFollowTheFloorRule)
{
    // Where the result's alpha comes from: cleared, taken from the destination, or blended by the
    // same rule as the colours.
    enum AlphaRule { kZero, kKept, kBlended };
    // Names with a star call the overload that takes a pointer to the source, the others pass its
    // packed value. Both must give the same pixel.
    const struct {
        const char* name;
        std::function<void(CImVector&, uint32_t, uint32_t)> apply;
        AlphaRule alpha;
    } families[] = {
        {"Blend", [](CImVector& p, uint32_t l, uint32_t s) { p.Blend(l, s); }, kZero},
        {"Blend*", [](CImVector& p, uint32_t l, uint32_t s) { const CImVector v(s); p.Blend(l, &v); }, kZero},
        {"BlendRGB", [](CImVector& p, uint32_t l, uint32_t s) { p.BlendRGB(l, s); }, kKept},
        {"BlendRGB*", [](CImVector& p, uint32_t l, uint32_t s) { const CImVector v(s); p.BlendRGB(l, &v); }, kKept},
        {"BlendARGB", [](CImVector& p, uint32_t l, uint32_t s) { p.BlendARGB(l, s); }, kBlended},
        {"BlendARGB*", [](CImVector& p, uint32_t l, uint32_t s) { const CImVector v(s); p.BlendARGB(l, &v); },
         kBlended},
    };
    for (const auto& f : families) {
        for (const auto& pair : kPairs) {
            for (uint32_t level : kLevels) {
                CImVector p(pair[0]);
                f.apply(p, level, pair[1]);
                const std::string what = std::string(f.name) + " " + Hex(pair[0]) + " -> " + Hex(pair[1]) +
                                         " level " + std::to_string(level);
                for (int shift : {16, 8, 0}) {
                    EXPECT_EQ(Channel(p, shift), RefBlend(Channel(pair[0], shift), Channel(pair[1], shift), level))
                        << what;
                }
                // In the blended case 0x80 toward 0x7F at level 128 is 128 + floor(-0.5) = 127.
                const uint32_t alpha = f.alpha == kZero   ? 0
                                       : f.alpha == kKept ? pair[0] >> 24
                                                          : RefBlend(pair[0] >> 24, pair[1] >> 24, level);
                EXPECT_EQ(p.A_(), alpha) << what;
            }
        }
    }
    // Rounding toward minus infinity makes both directions land on 127.
    EXPECT_EQ(CImVector(0x00FFFFFF).Blend(128, 0x00000000u).GetRGB(), 0x7F7F7Fu);
    EXPECT_EQ(CImVector(0x00000000).Blend(128, 0x00FFFFFFu).GetRGB(), 0x7F7F7Fu);
    // At 255 red would stop one short: 16 + floor(144 * 255 / 256) = 159, not 160.
    EXPECT_EQ(CImVector(0x00102030).Blend(256, 0x00A0B0C0u).GetRGB(), 0xA0B0C0u) << "256 is the full source";
}

TEST(CImVector, BlendByTheSourceAlpha)
{
    // The alphas are 0, 1, 128, 254 and 255: both ends, which have rules of their own, and their
    // neighbours, which follow the general blend.
    const uint32_t sources[] = {0x00FFFFFF, 0x01FFFFFF, 0x80804020, 0xFE102030, 0xFFA0B0C0};
    for (const auto& pair : kPairs) {
        for (uint32_t src : sources) {
            const uint32_t alpha = src >> 24;
            CImVector plain(pair[0]), rgb(pair[0]);
            const CImVector source(src);
            // Here the source's own alpha is the level. One call takes the source by pointer and
            // the other by value.
            plain.Blend(&source);
            rgb.BlendRGB(src);
            const std::string what = Hex(pair[0]) + " <- " + Hex(src);
            // A fully transparent source leaves the whole pixel as it was, alpha included. At
            // alpha 1 the plain form already clears the destination's alpha.
            if (alpha == 0) {
                EXPECT_EQ(plain.Get(), pair[0]) << what;
                EXPECT_EQ(rgb.Get(), pair[0]) << what;
                continue;
            }
            // An alpha of 255 counts as a full copy, though the general rule would stop at 254 for
            // a channel going from 0 to 255. The plain form takes the source's alpha too; the RGB
            // form keeps its own.
            if (alpha == 255) {
                EXPECT_EQ(plain.Get(), src) << what;
                EXPECT_EQ(rgb.Get(), (pair[0] & 0xFF000000) | (src & 0x00FFFFFF)) << what;
                continue;
            }
            for (int shift : {16, 8, 0}) {
                const uint32_t want = RefBlend(Channel(pair[0], shift), Channel(src, shift), alpha);
                EXPECT_EQ(Channel(plain, shift), want) << what;
                EXPECT_EQ(Channel(rgb, shift), want) << what;
            }
            EXPECT_EQ(plain.A_(), 0u) << what;
            EXPECT_EQ(rgb.A_(), pair[0] >> 24) << what;
        }
    }
}

TEST(CImVector, Blend255Families)
{
    for (const auto& pair : kPairs) {
        // The level is now an argument, so the source's alpha has no say in the weight. Levels 0
        // and 255 are exact ends, 1 and 254 the nearest blended ones.
        for (uint32_t level : {0u, 1u, 128u, 254u, 255u}) {
            CImVector plain(pair[0]), rgb(pair[0]);
            const CImVector source(pair[1]);
            plain.Blend255(level, &source);
            rgb.Blend255RGB(level, pair[1]);
            const std::string what = Hex(pair[0]) + " -> " + Hex(pair[1]) + " level " + std::to_string(level);
            if (level == 0) {
                EXPECT_EQ(plain.Get(), pair[0]) << what;
                EXPECT_EQ(rgb.Get(), pair[0]) << what;
                continue;
            }
            if (level == 255) {
                // Only at this end does the plain form carry the source's alpha over; the levels
                // between give alpha 0.
                EXPECT_EQ(plain.Get(), pair[1]) << what;
                EXPECT_EQ(rgb.Get(), (pair[0] & 0xFF000000) | (pair[1] & 0x00FFFFFF)) << what;
                continue;
            }
            for (int shift : {16, 8, 0}) {
                const uint32_t want = RefBlend(Channel(pair[0], shift), Channel(pair[1], shift), level);
                EXPECT_EQ(Channel(plain, shift), want) << what;
                EXPECT_EQ(Channel(rgb, shift), want) << what;
            }
            EXPECT_EQ(plain.A_(), 0u) << what;
            EXPECT_EQ(rgb.A_(), pair[0] >> 24) << what;
        }
    }
}

TEST(CImVector, FixedRatioBlendsStayInsideTheirChannels)
{
    // Per channel: sums of t / 2^i and o / 2^j, each floored, as the word
    // forms compute them; a carry across channels would break these.
    const struct {
        // channel is the exact integer result for one channel, with t from the destination and o
        // from the source. share is the source's ideal weight, used for the looser check.
        const char* name;
        std::function<void(CImVector&, uint32_t)> apply;
        std::function<uint32_t(uint32_t, uint32_t)> channel;
        double share;
    } ratios[] = {
        {"Blend12", [](CImVector& p, uint32_t o) { p.Blend12(o); },
         [](uint32_t t, uint32_t o) { return t - t / 8 + o / 8; }, 1.0 / 8},
        {"Blend25", [](CImVector& p, uint32_t o) { p.Blend25(o); },
         [](uint32_t t, uint32_t o) { return t / 4 + t / 2 + o / 4; }, 2.0 / 8},
        {"Blend37", [](CImVector& p, uint32_t o) { p.Blend37(o); },
         [](uint32_t t, uint32_t o) { return t / 8 + t / 2 + o / 8 + o / 4; }, 3.0 / 8},
        {"Blend50", [](CImVector& p, uint32_t o) { p.Blend50(o); },
         [](uint32_t t, uint32_t o) { return t / 2 + o / 2; }, 4.0 / 8},
        {"Blend62", [](CImVector& p, uint32_t o) { p.Blend62(o); },
         [](uint32_t t, uint32_t o) { return t / 8 + t / 4 + o / 8 + o / 2; }, 5.0 / 8},
        {"Blend75", [](CImVector& p, uint32_t o) { p.Blend75(o); },
         [](uint32_t t, uint32_t o) { return t / 4 + o / 4 + o / 2; }, 6.0 / 8},
        {"Blend87", [](CImVector& p, uint32_t o) { p.Blend87(o); },
         [](uint32_t t, uint32_t o) { return o - o / 8 + t / 8; }, 7.0 / 8},
    };
    for (const auto& r : ratios) {
        for (const auto& pair : kPairs) {
            CImVector p(pair[0]);
            r.apply(p, pair[1]);
            // These blends treat alpha like any colour channel, so shift 24 is included.
            for (int shift : {24, 16, 8, 0}) {
                const uint32_t t = Channel(pair[0], shift), o = Channel(pair[1], shift);
                const uint32_t got = Channel(p, shift);
                EXPECT_EQ(got, r.channel(t, o)) << r.name << " " << Hex(pair[0]) << " " << Hex(pair[1]);
                // Each floored term loses less than 1.
                EXPECT_NEAR(double(got), t + (double(o) - t) * r.share, 3.0) << r.name;
            }
        }
    }
    // Averaging the packed words as plain numbers would give 0x7FFFFFFF, with alpha's odd bit
    // pushed into red. Each channel must halve by itself.
    EXPECT_EQ(CImVector(255, 0, 0, 0).Blend50(CImVector(0, 255, 255, 255)).Get(), CImVector(127, 127, 127, 127).Get());
}

TEST(CImVector, Compose)
{
    // Alpha follows blue alone. In the last case green goes from 1 to 254 and gives 255 / 2 = 127,
    // while blue goes from 0 to 5 and sets alpha to 250. The first case would divide by 255 - 255
    // = 0, so it has a fixed result of 127.
    const struct {
        uint32_t a, b, want;
    } cases[] = {
        {0x00000000, 0x00FFFFFF, 0x007F7F7F},  // x = 0, y = 255: 127; alpha 255 - 255
        {0x00808080, 0x00808080, 0xFF808080},  // equal: the mean, alpha 255
        {0x00C8C864, 0x00646464, 0xFF969664},  // x >= y: the mean; equal blues give alpha 255
        {0x00000064, 0x00000032, 0xFF00004B},  // b's blue below a's: alpha 255
        {0x00C86432, 0x00FEFF50, 0xE1FDFF38},  // x < y: x * 255 / (255 - (y - x)); alpha 255 - (80 - 50)
        {0x00000100, 0x0000FE05, 0xFA007F00},
    };
    for (const auto& c : cases) {
        const CImVector a(c.a), b(c.b);
        CImVector out;
        out.Compose(&a, &b);
        EXPECT_EQ(Hex(out.Get()), Hex(c.want)) << Hex(c.a) << " with " << Hex(c.b);
    }
}

TEST(CImVector, AlphaFade)
{
    const uint32_t p = CImVector(0, 0, 255, 100);
    // The cases fit d = level + q's alpha - 256. In the last, d is 200 + 200 - 256 = 144, and q's
    // colours scaled by 200 / 256 give s. Blending p toward s at level 144 takes red from 0 to 111
    // and green from 255 down to 111, and d becomes the alpha.
    const struct {
        uint32_t level, q, want;
    } cases[] = {
        {256, 0xFF123456, 0xFF123456},                                  // d = 255: q itself
        {100, CImVector(100, 1, 2, 3), p},                              // d = -56: p
        {256, CImVector(0, 1, 2, 3), CImVector(0, 0, 255, 100)},        // d = 0: p's colour, alpha 0
        {200, CImVector(200, 255, 0, 128), CImVector(144, 111, 111, 100)},  // s = (144, 199, 0, 100)
    };
    for (const auto& c : cases) {
        // The output starts with an unrelated value, so a channel that is never written shows up.
        CImVector out(0xDEADBEEF);
        out.AlphaFade(c.level, p, c.q);
        EXPECT_EQ(Hex(out.Get()), Hex(c.want)) << "level " << c.level << " q " << Hex(c.q);
    }
}

}  // namespace
