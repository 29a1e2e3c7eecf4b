/*
 * Checks the steps of drop shadows and glows on 16-bit shadow values: blur, buffer area, trimming,
 * scaling by opacity, and merging into pixels or alpha. The step tests call static functions on
 * small arrays with worked results; the pack and apply tests cover shadows kept in alpha,
 * including four alphas to a pixel. The buffer tests run the whole sequence: construct a
 * CImShadowBuffer, Fill it from the picture, Finish it with the shadow data, then read Shadow and
 * Result or composite. They need the memory pool that their fixture sets up.
 */
#include "imaging/CImShadow.h"

#include "ImTestRaster.h"

#include "foundation/CMemPool.h"

#include <gtest/gtest.h>

#include <vector>

using orvane::test::Raster;

namespace {

std::vector<uint16_t> Noise(size_t n, uint32_t seed)
{
    std::vector<uint16_t> v(n);
    for (auto& x : v) {
        // A linear congruential step; the upper half is taken because the low bits of such a
        // generator repeat after short periods. Unsigned overflow wraps, so a seed gives the same
        // values on each run.
        seed = seed * 1664525u + 1013904223u;
        x = uint16_t(seed >> 16);
    }
    return v;
}

// Views the words without copying, so they must outlive the view; rows follow without padding.
CImRowView Packed(std::vector<uint32_t>& words, unsigned long width, unsigned long height)
{
    return CImRowView(reinterpret_cast<CImVector*>(words.data()), width * 4, width, height);
}

} // namespace

TEST(CImShadowLine, PassesAtHalvingStridesWithEndValuesBeyondTheEnds)
{
    // A pass replaces a value by (left + 2 * own + right + 2) >> 2 with neighbours one stride
    // away. Radius 1 around 4000 gives (0 + 0 + 4000 + 2) >> 2 = 1000 beside it and 2000 in place.
    // For radius 2 the second pass makes the first value (1000 + 2 * 1000 + 0 + 2) >> 2 = 750,
    // with the end value standing in for the missing left one.
    struct Case {
        unsigned long radius;
        std::vector<uint16_t> in, out;
    } cases[] = {
        { 0, { 0, 0, 4000, 0, 0 }, { 0, 0, 4000, 0, 0 } },
        { 1, { 0, 0, 4000, 0, 0 }, { 0, 1000, 2000, 1000, 0 } },
        // Stride 2 gives 1000 0 2000 0 1000; stride 1 then smooths that.
        { 2, { 0, 0, 4000, 0, 0 }, { 750, 750, 1000, 750, 750 } },
        // Ends stand in beyond the line: a constant line stays.
        { 7, { 500, 500, 500 }, { 500, 500, 500 } },
        // Rounding half up: (1 + 2 * 0 + 1 + 2) >> 2 = 1.
        { 1, { 1, 0, 1 }, { 1, 1, 1 } },
    };
    for (auto& c : cases) {
        std::vector<uint16_t> v = c.in;
        CImShadow::BlurLine(v.data(), (unsigned long)v.size(), 1, c.radius);
        EXPECT_EQ(v, c.out) << "radius " << c.radius;
    }
}

TEST(CImShadowBlur, EqualsTheLineFilterOverRowsThenColumns)
{
    struct Size {
        unsigned long w, h;
    } sizes[] = { { 1, 1 }, { 2, 2 }, { 5, 3 }, { 17, 9 }, { 33, 40 }, { 70, 20 }, { 3, 70 }, { 65, 65 } };
    const unsigned long radii[] = { 0, 1, 2, 3, 5, 8, 13, 40, 1000 };
    bool changedAny = false;
    for (auto s : sizes)
        for (unsigned long r : radii) {
            std::vector<uint16_t> fast = Noise(size_t(s.w) * s.h, uint32_t(s.w * 131 + s.h * 7 + r));
            std::vector<uint16_t> plain = fast;
            // The limit is in unsigned arithmetic: a side below 2 sets none.
            unsigned long limited = std::min({ r, (s.w >> 1) - 1, (s.h >> 1) - 1 });
            // Rows go first, as the passes round and the other order could end in different
            // values.
            for (unsigned long y = 0; y < s.h; ++y)
                CImShadow::BlurLine(plain.data() + y * s.w, s.w, 1, limited);
            for (unsigned long x = 0; x < s.w; ++x)
                CImShadow::BlurLine(plain.data() + x, s.h, s.w, limited);
            std::vector<uint16_t> scratch(CImShadow::ScratchUnits(s.w, s.h));
            const std::vector<uint16_t> before = fast;
            CImShadow::Blur(fast.data(), s.w, s.h, r, scratch.data());
            EXPECT_EQ(fast, plain) << s.w << "x" << s.h << " radius " << r;
            changedAny |= fast != before;
        }
    EXPECT_TRUE(changedAny);
}

TEST(CImShadowArea, GrowsByTwiceTheRadiusAndAvoidsWidthsThatAreMultiplesOf16)
{
    struct Case {
        // CiRect takes top, left, bottom, right, while C2iVector takes x before y: the offset (5,
        // -3) moves 0, 0, 10, 10 to -3, 5, 7, 15.
        CiRect picture;
        C2iVector offset;
        unsigned long radius;
        // Each side moves out by 2 * radius: radius 3 and offset 1 turn 0..3 into 1 - 6 = -5 to 4
        // + 6 = 10. A width of 0 counts as a multiple of 16, so the empty picture gets one column.
        CiRect area;
    } cases[] = {
        // 12 + 4 = 16 columns: one more.
        { CiRect(0, 0, 10, 12), C2iVector(0, 0), 1, CiRect(-2, -2, 12, 15) },
        { CiRect(0, 0, 10, 10), C2iVector(5, -3), 0, CiRect(-3, 5, 7, 15) },
        { CiRect(4, 4, 4, 4), C2iVector(0, 0), 0, CiRect(4, 4, 4, 5) },
        { CiRect(0, 0, 3, 3), C2iVector(1, 1), 3, CiRect(-5, -5, 10, 10) },
    };
    for (auto& c : cases) {
        CiRect area;
        ASSERT_TRUE(CImShadow::BufferArea(c.picture, c.offset, c.radius, area));
        EXPECT_EQ(area, c.area);
    }
    CiRect area;
    // Twice this radius is 2^31, more than a signed 32-bit coordinate holds; below, the offset
    // alone pushes the right edge out of range. Both are refused instead of wrapping.
    EXPECT_FALSE(CImShadow::BufferArea(CiRect(0, 0, 10, 10), C2iVector(0, 0), 0x40000000ul, area));
    EXPECT_FALSE(CImShadow::BufferArea(CiRect(0, 0, 10, 10), C2iVector(INT32_MAX, 0), 1, area));
}

TEST(CImShadowTrim, FindsTheSmallestPartHoldingValuesOf255OrMore)
{
    const CiRect area(10, 20, 15, 28);
    std::vector<uint16_t> v(5 * 8, 254);
    EXPECT_TRUE(CImShadow::Trim(v.data(), area).Empty());
    v[1 * 8 + 2] = 255;
    v[3 * 8 + 6] = 300;
    // Indices are relative to the area: row 1, column 2 is (11, 22), and row 3, column 6 is (13,
    // 26). The bottom and right edges are exclusive, hence 14 and 27.
    EXPECT_EQ(CImShadow::Trim(v.data(), area), CiRect(11, 22, 14, 27));
    v[4 * 8 + 7] = 65535;
    EXPECT_EQ(CImShadow::Trim(v.data(), area), CiRect(11, 22, 15, 28));
}

TEST(CImShadowScale, OpacityScalesFromTheFloorThatNormalisingTakesOnTheClippedBorder)
{
    const CiRect area(0, 0, 4, 6);
    const CiRect whole = area;
    // Opacity 0.5: o = 32767, k = 2047, so 65535 becomes 65535 * 2047 >> 12.
    {
        std::vector<uint16_t> v(24, 65535);
        v[7] = 4096;
        EXPECT_EQ(CImShadow::Scale(v.data(), area, whole, CiRect(), 1, 0.5f), whole);
        EXPECT_EQ(v[0], 32751);
        EXPECT_EQ(v[7], 2047);
    }
    // Bounds that enclose the shadow clip nothing and take no floor.
    {
        std::vector<uint16_t> v = Noise(24, 5);
        const std::vector<uint16_t> before = v;
        EXPECT_EQ(CImShadow::Scale(v.data(), area, whole, CiRect(-1, -1, 9, 9), 1, 1.0f), whole);
        EXPECT_EQ(v, before);
    }
    // Bounds that cut the right column: the floor is the largest value on the
    // clipped border, which then reaches 0.
    {
        // 1000 lies below the later floor of 3000, so these border values have to stop at 0 rather
        // than wrap.
        std::vector<uint16_t> v(24, 1000);
        for (int y = 1; y < 3; ++y)
            for (int x = 1; x < 4; ++x)
                v[y * 6 + x] = 40000;
        v[0 * 6 + 2] = 3000; // the floor
        v[1 * 6 + 5] = 65535; // outside the bounds: neither floor nor scaled
        const CiRect cut = CImShadow::Scale(v.data(), area, whole, CiRect(0, 0, 4, 5), 1, 1.0f);
        EXPECT_EQ(cut, CiRect(0, 0, 4, 5));
        // Stretches what lies above the floor back to the full range: k = 4292, so 40000 becomes
        // 37000 * 4292 >> 12 = 38770.
        const int64_t k = 65535LL * 4096 / (65535 - 3000);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                const bool border = y == 0 || y == 3 || x == 0 || x == 4;
                EXPECT_EQ(v[y * 6 + x], border ? 0 : uint16_t(((40000 - 3000) * k) >> 12)) << x << "," << y;
            }
        EXPECT_EQ(v[1 * 6 + 5], 65535);
    }
    // A floor of 65535 scales nothing; without normalising the cut is kept
    // at full strength.
    {
        // The border of the cut holds 65535, which would make the divisor 65535 - floor zero.
        std::vector<uint16_t> v(24, 65535);
        v[1 * 6 + 1] = 9;
        CImShadow::Scale(v.data(), area, whole, CiRect(0, 0, 4, 5), 1, 0.5f);
        EXPECT_EQ(v[1 * 6 + 1], 9);
        v.assign(24, 20000);
        CImShadow::Scale(v.data(), area, whole, CiRect(0, 0, 4, 5), 0, 1.0f);
        EXPECT_EQ(v[0], 20000);
    }
    // Opacities beyond the 16-bit range clamp each value, without overflow.
    for (float o : { -3.0f, 1e30f, 2.0f }) {
        std::vector<uint16_t> v(24, 30000);
        // Opacity 2 gives k = 8192, which doubles 30000 to 60000; 1e30 saturates and -3 ends at 0.
        CImShadow::Scale(v.data(), area, whole, CiRect(), 0, o);
        EXPECT_EQ(v[5], o < 0 ? 0 : (o == 2.0f ? 60000 : 65535)) << o;
    }
}

TEST(CImShadowStyles, CompositeAndAlphaRulesPerPixel)
{
    struct Case {
        uint32_t pixel;
        uint16_t value;
        // Apart from the opaque case, the alpha styles store value >> 8 and keep the colour. A
        // zero pixel takes that same byte in the composite: 0x8000 gives 0x80, where the blend 255
        // * 0x8000 >> 16 would give 127.
        uint32_t composite, inAlpha, inAlphaKept;
    } cases[] = {
        // Below 256 the composite leaves the pixel; the alpha styles take 0.
        { 0x80FF0000, 255, 0x80FF0000, 0x00FF0000, 0x00FF0000 },
        { 0x00000000, 0xFFFF, 0xFF000000, 0xFF000000, 0xFF000000 },
        { 0x00000000, 0x8000, 0x80000000, 0x80000000, 0x80000000 },
        // Opaque picture pixels cover the shadow, and hide it in alpha
        // unless the optimisation is off.
        { 0xFF123456, 0xFFFF, 0xFF123456, 0x00123456, 0xFF123456 },
        // A = 128 + (127 * 65535 >> 16) = 254, c = 32768 / 254 = 129.
        { 0x80FF8040, 0xFFFF, 0xFE804020, 0xFFFF8040, 0xFFFF8040 },
        // Colour with alpha 0 and a faint shadow: A is 0, taken as 1.
        { 0x00FFFFFF, 256, 0x01000000, 0x01FFFFFF, 0x01FFFFFF },
    };
    for (auto& c : cases) {
        Raster p(1, 1, 0, c.pixel), q(1, 1, 0, c.pixel), k(1, 1, 0, c.pixel);
        CImShadow::Composite(p.View(), &c.value, 1);
        CImShadow::IntoAlpha(q.View(), &c.value, 1, 0);
        CImShadow::IntoAlpha(k.View(), &c.value, 1, 1);
        EXPECT_EQ(p.at(0, 0), c.composite) << std::hex << c.pixel << " " << c.value;
        EXPECT_EQ(q.at(0, 0), c.inAlpha) << std::hex << c.pixel << " " << c.value;
        EXPECT_EQ(k.at(0, 0), c.inAlphaKept) << std::hex << c.pixel << " " << c.value;
    }
}

TEST(CImShadowPack, FourAlphasAPixelWithTheUnfilledBytesOfALastGroupLeft)
{
    Raster from(10, 2, 3);
    from.Fill([](unsigned long x, unsigned long y) { return uint32_t((x + 1 + 16 * y) << 24) | 0x00ABCDEF; });
    // Ten alphas need three words a row. The first goes into the top byte, and the last word's two
    // low bytes keep the 0 set here.
    std::vector<uint32_t> to(3 * 2, 0);
    CImShadow::Pack(from.View(), Packed(to, 3, 2));
    EXPECT_EQ(to, (std::vector<uint32_t> { 0x01020304, 0x05060708, 0x090A0000, 0x11121314, 0x15161718, 0x191A0000 }));
}

TEST(CImShadowApply, InAlphaShadowAndGlowByLevel)
{
    const CImVector glow(0x12FF0000u);
    struct Case {
        uint32_t d, s;
        // 256 is full strength. The level becomes level * 255 >> 8 before it weights the shadow's
        // alpha: 256 gives 255 and 128 gives 127.
        unsigned long level;
        uint32_t shadow, glowed;
    } cases[] = {
        { 0xFF80C0FF, 0xFF000000, 256, 0x00000000, 0x12FF0000 },
        { 0xFF80C0FF, 0x00FFFFFF, 256, 0xFF80C0FF, 0xFF80C0FF },
        // t = 128: (c * 127 + 255) >> 8; the glow moves halfway, alpha 0.
        { 0xFF80C0FF, 0x80000000, 256, 0x0040607F, 0x00BF607F },
        // Level 128 of 255 is 127.
        { 0xFF000000, 0xFF000000, 128, 0x00000000, 0x007E0000 },
        // Level 0: the shadow still clears alpha, the glow leaves the pixel.
        { 0xFF80C0FF, 0xC8000000, 0, 0x0080C0FF, 0xFF80C0FF },
        // Level 512: 510, kept to its low 8 bits, is 254.
        { 0xFFFFFFFF, 0xFF000000, 512, 0x00010101, 0x00FF0101 },
    };
    for (auto& c : cases) {
        Raster d(1, 1, 0, c.d), g(1, 1, 0, c.d), s(1, 1, 0, c.s);
        CImShadow::ApplyInAlphaShadow(c.level, d.View(), s.View());
        CImShadow::ApplyInAlphaGlow(c.level, g.View(), s.View(), glow);
        EXPECT_EQ(d.at(0, 0), c.shadow) << std::hex << c.d << " " << c.s << " " << c.level;
        EXPECT_EQ(g.at(0, 0), c.glowed) << std::hex << c.d << " " << c.s << " " << c.level;
    }
}

TEST(CImShadowApply, CompressedWalksLeadingColumnsGroupsAndTrailingColumns)
{
    const uint32_t d0 = 0xFF808080;
    const CImVector glow(0xFF00FF00u);
    // Columns 1..7 of a packed row: 255, 0, 0 lead in, then an empty group.
    {
        // Counting starts at column 1, so the top byte of the first word is skipped, and the third
        // word lies past the seven columns. A shadow of 0 in a leading column still clears alpha,
        // while an empty group is passed over whole and keeps it.
        std::vector<uint32_t> packed { 0x00FF0000, 0x00000000, 0x80000000 };
        Raster d(7, 1, 0, d0), g(7, 1, 0, d0);
        CImShadow::ApplyCompressedShadow(256, d.View(), Packed(packed, 3, 1), 1);
        CImShadow::ApplyCompressedGlow(256, g.View(), Packed(packed, 3, 1), 1, glow);
        EXPECT_EQ(d.words, (std::vector<uint32_t> { 0, 0x808080, 0x808080, d0, d0, d0, d0 }));
        EXPECT_EQ(g.words, (std::vector<uint32_t> { 0xFF00FF00, d0, d0, d0, d0, d0, d0 }));
    }
    // A whole group, then two trailing columns; two rows apart in memory.
    {
        // Rows are 12 bytes apart but use 8, so words 2 and 5 are gaps and the second row is words
        // 3 and 4.
        std::vector<uint32_t> packed { 0x01FF0000, 0xFF800000, 0, 0, 0x00000000, 0x00000000 };
        CImRowView view(reinterpret_cast<CImVector*>(packed.data()), 12, 2, 2);
        Raster d(6, 2, 1, d0);
        CImShadow::ApplyCompressedShadow(256, d.View(), view, 0);
        const uint32_t dark1 = 0x7F7F7F, dark128 = 0x404040;
        EXPECT_EQ(d.at(0, 0), dark1);
        EXPECT_EQ(d.at(1, 0), 0u);
        EXPECT_EQ(d.at(2, 0), 0x808080u);
        EXPECT_EQ(d.at(4, 0), 0u);
        EXPECT_EQ(d.at(5, 0), dark128);
        // The second row's group is empty and skipped; its trailing columns
        // are darkened by 0.
        EXPECT_EQ(d.at(0, 1), d0);
        EXPECT_EQ(d.at(3, 1), d0);
        EXPECT_EQ(d.at(4, 1), 0x808080u);
        EXPECT_EQ(d.at(6, 1), d0) << "the padding past the row";
    }
}

struct ShadowBufferTest : ::testing::Test {
    // The pool comes up before a test body runs and goes down after the body's buffers are
    // destroyed.
    void SetUp() override { ASSERT_TRUE(CMemPool::Initialize(1 << 20, 1 << 20, 16 << 20)); }
    void TearDown() override { CMemPool::Terminate(); }
};

TEST_F(ShadowBufferTest, OffsetSquareLeavesAnLShapedShadowAndAUnionArea)
{
    Raster picture(10, 10, 0, 0xFF336699);
    CImShadowBuffer b(CiRect(0, 0, 10, 10), C2iVector(5, 5), 0);
    ASSERT_TRUE(b.IsValid());
    b.Fill(picture.View());
    ASSERT_TRUE(b.Finish(CShadowData(C2iVector(5, 5), 0, 1.0f, CiRect(), 0, CShadowData::kComposite, 0)));
    EXPECT_EQ(b.Shadow(), CiRect(5, 5, 15, 15));
    EXPECT_EQ(b.Result(), CiRect(0, 0, 15, 15));
    // The result image as MakeShadow builds it: the picture at its place.
    Raster result(15, 15);
    for (unsigned long y = 0; y < 10; ++y)
        for (unsigned long x = 0; x < 10; ++x)
            result.at(x, y) = 0xFF336699;
    // Composite expects pixels that start at the shadow's own corner, here (5, 5) in the result.
    CImRowView overShadow(reinterpret_cast<CImVector*>(&result.at(5, 5)), 15 * 4, 10, 10);
    b.Composite(overShadow);
    for (unsigned long y = 0; y < 15; ++y)
        for (unsigned long x = 0; x < 15; ++x) {
            const uint32_t want = x < 10 && y < 10 ? 0xFF336699 : (x >= 5 && y >= 5 ? 0xFF000000 : 0);
            EXPECT_EQ(result.at(x, y), want) << x << "," << y;
        }
}

TEST_F(ShadowBufferTest, SinglePixelSpreadsSymmetricallyAndTransparencyTrimsToNothing)
{
    Raster dot(1, 1, 0, 0xFF000000);
    CImShadowBuffer b(CiRect(3, 3, 4, 4), C2iVector(0, 0), 2);
    ASSERT_TRUE(b.IsValid());
    EXPECT_EQ(b.Area(), CiRect(-1, -1, 8, 8));
    b.Fill(dot.View());
    ASSERT_TRUE(b.Finish(CShadowData(C2iVector(0, 0), 2, 1.0f, CiRect(), 0, CShadowData::kInAlpha, 0)));
    // Strides 2 and 1 spread the dot evenly around its place.
    const CiRect k = b.Shadow();
    EXPECT_EQ(k.Center(), C2iVector(3, 3));
    EXPECT_EQ(k.Width(), k.Height());
    EXPECT_TRUE(k.Width() > 1 && k.Width() < 9) << k.Width();
    // In alpha style the result is the shadow's area alone; the composite style adds the picture's
    // area.
    EXPECT_EQ(b.Result(), k);

    // White with alpha 0 casts no shadow: coverage comes from alpha, not from colour.
    Raster clear(4, 4, 0, 0x00FFFFFF);
    CImShadowBuffer none(CiRect(0, 0, 4, 4), C2iVector(2, 2), 1);
    none.Fill(clear.View());
    ASSERT_TRUE(none.Finish(CShadowData(C2iVector(2, 2), 1, 1.0f, CiRect(), 0, CShadowData::kComposite, 0)));
    EXPECT_TRUE(none.Shadow().Empty());
    EXPECT_EQ(none.Result(), CiRect(0, 0, 4, 4));
}
