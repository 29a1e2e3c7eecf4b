/*
 * Checks the shadows that CImage makes from a picture, and the calls that darken or tint another
 * image with such a shadow. Make runs MakeShadow and copies out the geometry and pixels for
 * comparison. Composite draws the picture over its shadow, in-alpha keeps the shadow strength in
 * the alpha byte, and compressed keeps the strengths alone, four to a word. The apply tests build
 * their sources by hand and lay them over a destination by logical origin. Failures are provoked
 * with a spool on a small pool, and must give null or 0.
 */
#include "ImageTestSupport.h"

#include "foundation/CMemPool.h"

#include <gtest/gtest.h>

using namespace orvane::test;

namespace {

// The empty rectangle and the 0 after it are the same in each test; the tests vary the other
// arguments.
CShadowData Shadow(C2iVector offset, unsigned long radius, CShadowData::EShadowStyle style, unsigned char keep = 0,
    float opacity = 1.0f)
{
    return CShadowData(offset, radius, opacity, CiRect(), 0, style, keep);
}

// Result of one MakeShadow call. The image is owned here and the other members are copies taken
// from it. After a null result they stay empty or 0, so a test has to check image first.
struct Made {
    std::unique_ptr<CImage> image;
    C2iVector origin;
    std::vector<uint32_t> pixels;
    unsigned long width = 0, height = 0;
};

Made Make(CImage& picture, CSpoolSys* system, const CShadowData& data)
{
    // The size 1 by 1 is only a start: MakeShadow writes the size of the result back into
    // creation, as checked below.
    CImCreation creation(system, 1, 1);
    Made m;
    m.image.reset(picture.MakeShadow(creation, CImParms(), data));
    if (!m.image)
        return m;
    m.origin = m.image->LogicalOrigin();
    m.width = m.image->Width();
    m.height = m.image->Height();
    m.pixels = Pixels(*m.image);
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(creation.Width(), m.width);
    EXPECT_EQ(creation.Height(), m.height);
    return m;
}

} // namespace

TEST_F(ImageTest, ShadowOfASinglePixelInEachStyle)
{
    auto dot = Plain(1, 1);
    Fill(*dot, [](unsigned long, unsigned long) { return 0xFF102030u; });
    dot->SetLogicalOrigin(C2iVector(4, 4));
    // Radius 1 spreads 65535 to 4096 8192 4096 / 8192 16384 8192 / ..., so
    // the shadow's alpha bytes are 0x10 at the corners and 0x20 at the edges.
    const uint32_t c = 0x10000000, e = 0x20000000;
    // Radius 1 adds a pixel on each side, so the dot at (4, 4) becomes 3 x 3 at (3, 3). Under the
    // opaque dot the shadow strength is 0 in the last two styles. Compressed puts the leftmost
    // pixel in the top byte: 10, 20, 10 and a zero filler make 0x10201000.
    struct Case {
        CShadowData::EShadowStyle style;
        unsigned long width;
        std::vector<uint32_t> pixels;
    } cases[] = {
        { CShadowData::kComposite, 3, { c, e, c, e, 0xFF102030, e, c, e, c } },
        { CShadowData::kInAlpha, 3, { c, e, c, e, 0x00102030, e, c, e, c } },
        { CShadowData::kCompressed, 1, { 0x10201000, 0x20002000, 0x10201000 } },
    };
    for (auto& k : cases) {
        Made m = Make(*dot, Env(), Shadow(C2iVector(0, 0), 1, k.style));
        ASSERT_TRUE(m.image) << k.style;
        EXPECT_EQ(m.origin, C2iVector(3, 3)) << k.style;
        EXPECT_EQ(m.width, k.width) << k.style;
        EXPECT_EQ(m.height, 3u) << k.style;
        EXPECT_EQ(m.pixels, k.pixels) << k.style;
    }
    EXPECT_EQ(Pixels(*dot), std::vector<uint32_t> { 0xFF102030u }) << "the picture is not changed";
}

TEST_F(ImageTest, OffsetSquareCastsAnLShapedShadow)
{
    auto square = Plain(10, 10);
    Fill(*square, [](unsigned long x, unsigned long y) { return 0xFF000000u | Where(x, y); });
    const uint32_t black = 0xFF000000;
    auto inPicture = [](unsigned long x, unsigned long y) { return x < 10 && y < 10; };
    // The offset of 5 puts the shadow on columns and rows 5 to 14, so picture and shadow together
    // take 15 x 15. The loops end there, so no upper bound is tested.
    auto inShadow = [](unsigned long x, unsigned long y) { return x >= 5 && y >= 5; };

    Made composite = Make(*square, Env(), Shadow(C2iVector(5, 5), 0, CShadowData::kComposite));
    Made inAlpha = Make(*square, Env(), Shadow(C2iVector(5, 5), 0, CShadowData::kInAlpha));
    Made kept = Make(*square, Env(), Shadow(C2iVector(5, 5), 0, CShadowData::kInAlpha, 1));
    ASSERT_TRUE(composite.image && inAlpha.image && kept.image);
    for (Made* m : { &composite, &inAlpha, &kept }) {
        EXPECT_EQ(m->origin, C2iVector(0, 0));
        ASSERT_EQ(m->width, 15u);
        ASSERT_EQ(m->height, 15u);
    }
    for (unsigned long y = 0; y < 15; ++y)
        for (unsigned long x = 0; x < 15; ++x) {
            const uint32_t picture = 0xFF000000u | Where(x, y);
            const uint32_t empty = inShadow(x, y) ? black : 0u;
            const size_t i = y * 15 + x;
            EXPECT_EQ(composite.pixels[i], inPicture(x, y) ? picture : empty) << x << "," << y;
            // The in-alpha shadow is hidden under opaque picture pixels.
            const uint32_t hidden = inShadow(x, y) ? picture & 0x00FFFFFF : picture;
            // At (7, 7) the alpha is 0 in inAlpha but 255 in kept, which was made with keep set.
            // At (2, 2), outside the shadow, it is 255 in both.
            EXPECT_EQ(inAlpha.pixels[i], inPicture(x, y) ? hidden : empty) << x << "," << y;
            EXPECT_EQ(kept.pixels[i], inPicture(x, y) ? picture : empty) << x << "," << y;
        }

    Made packed = Make(*square, Env(), Shadow(C2iVector(5, 5), 0, CShadowData::kCompressed));
    ASSERT_TRUE(packed.image);
    // Fifteen strengths need four words, and the sixteenth byte stays 0.
    EXPECT_EQ(packed.width, 4u);
    ASSERT_EQ(packed.height, 15u);
    const std::vector<uint32_t> top { 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFF0000, 0x00000000 };
    // Rows 5 to 9 hold five bytes FF from the picture, five bytes 00 where it hides the shadow,
    // five bytes FF of bare shadow and the filler. The second word covers columns 4 to 7, hence FF
    // 00 00 00.
    const std::vector<uint32_t> middle { 0xFFFFFFFF, 0xFF000000, 0x0000FFFF, 0xFFFFFF00 };
    const std::vector<uint32_t> bottom { 0x00000000, 0x00FFFFFF, 0xFFFFFFFF, 0xFFFFFF00 };
    for (unsigned long y = 0; y < 15; ++y) {
        const std::vector<uint32_t> row(packed.pixels.begin() + y * 4, packed.pixels.begin() + y * 4 + 4);
        EXPECT_EQ(row, y < 5 ? top : y < 10 ? middle : bottom) << y;
    }
}

TEST_F(ImageTest, ShadowWithoutOffsetOrBlurGivesThePictureAndATransparentOneGivesNoShadow)
{
    auto opaque = Plain(6, 4);
    Fill(*opaque, [](unsigned long x, unsigned long y) { return 0xFF000000u | Where(x, y); });
    opaque->SetLogicalOrigin(C2iVector(-3, 2));
    Made same = Make(*opaque, Env(), Shadow(C2iVector(0, 0), 0, CShadowData::kComposite));
    ASSERT_TRUE(same.image);
    EXPECT_EQ(same.origin, C2iVector(-3, 2));
    EXPECT_EQ(same.pixels, Pixels(*opaque));

    // Only the active area is the picture.
    opaque->SetActiveArea(CiRect(1, 2, 3, 5));
    Made part = Make(*opaque, Env(), Shadow(C2iVector(0, 0), 0, CShadowData::kComposite));
    ASSERT_TRUE(part.image);
    // The area starts at column 2 and row 1, so the origin is (-3 + 2, 2 + 1).
    EXPECT_EQ(part.origin, C2iVector(-1, 3));
    EXPECT_EQ(part.width, 3u);
    EXPECT_EQ(part.pixels[0], 0xFF000000u | Where(2, 1));

    auto clear = Plain(10, 3);
    Fill(*clear, [](unsigned long x, unsigned long) { return uint32_t(x) << 8; });
    clear->SetLogicalOrigin(C2iVector(7, 7));
    // Alpha is 0 in the whole picture, so nothing casts a shadow. Offset and radius then add no
    // border, and size and origin stay those of the picture.
    Made copy = Make(*clear, Env(), Shadow(C2iVector(3, 3), 2, CShadowData::kComposite));
    ASSERT_TRUE(copy.image);
    EXPECT_EQ(copy.origin, C2iVector(7, 7));
    EXPECT_EQ(copy.pixels, Pixels(*clear));
    Made none = Make(*clear, Env(), Shadow(C2iVector(3, 3), 2, CShadowData::kCompressed));
    ASSERT_TRUE(none.image);
    EXPECT_EQ(none.origin, C2iVector(7, 7));
    // Ten columns at four to a word take three words.
    EXPECT_EQ(none.width, 3u);
    EXPECT_EQ(none.pixels, std::vector<uint32_t>(9, 0));
}

TEST_F(ImageTest, ShadowFailsWithoutLeavingAnythingWhenAHoldFails)
{
    CMemPool small(64ul << 10);
    CSpoolEnv tight(nullptr, &small, CDynParms(4, 4), CSpoolSys::kSortByAccess, 0);
    ASSERT_TRUE(tight.IsValid());
    // A picture that cannot be held.
    CImage big(CImCreation(&tight, 512, 512));
    CImCreation creation(Env(), 1, 1);
    EXPECT_EQ(big.MakeShadow(creation, CImParms(), Shadow(C2iVector(1, 1), 1, CShadowData::kComposite)), nullptr);
    // A result that cannot be held, in every style.
    auto picture = Plain(200, 200);
    Fill(*picture, [](unsigned long, unsigned long) { return 0xFF000000u; });
    for (auto style : { CShadowData::kComposite, CShadowData::kInAlpha, CShadowData::kCompressed }) {
        // The picture itself can be held; it is the result that goes to the tight spool. A
        // composite of 202 x 202 pixels needs 163216 bytes against 65536 in the pool.
        CImCreation into(&tight, 1, 1);
        EXPECT_EQ(picture->MakeShadow(into, CImParms(), Shadow(C2iVector(2, 2), 0, style)), nullptr) << style;
    }
    // A radius whose buffer cannot exist.
    EXPECT_EQ(picture->MakeShadow(creation, CImParms(), Shadow(C2iVector(0, 0), 0x7FFFFFFFul, CShadowData::kInAlpha)),
        nullptr);
}

TEST_F(ImageTest, InAlphaShadowAndGlowApplyOverTheOverlap)
{
    const uint32_t d0 = 0xFF80C0FF;
    auto source = Plain(3, 2);
    // Only the alpha matters: full strength in column 0, about half in column 1, none in column 2.
    // The colour 0x123456 must not show up in the result.
    Fill(*source, [](unsigned long x, unsigned long) { return x == 0 ? 0xFF000000u : x == 1 ? 0x80123456u : 0u; });
    source->SetLogicalOrigin(C2iVector(1, 1));
    const CImVector glow(0x12FF0000u);
    // Half a shadow turns 80, C0, FF into 40, 60, 7F. A full glow stores the glow pixel with its
    // alpha of 0x12; half a glow moves red from 80 half way to FF, which is BF. Half strength
    // leaves alpha at 0. Level 256 equals the form without a level.
    struct Case {
        const char* name;
        unsigned char (*apply)(CImage&, CImage*, const CImVector&);
        uint32_t full, half;
    } cases[] = {
        { "shadow", [](CImage& d, CImage* s, const CImVector&) { return d.ApplyInAlphaShadowIVs(s); }, 0x00000000,
            0x0040607F },
        { "shadow 256", [](CImage& d, CImage* s, const CImVector&) { return d.ApplyInAlphaShadowIVs(256, s); },
            0x00000000, 0x0040607F },
        { "glow", [](CImage& d, CImage* s, const CImVector& g) { return d.ApplyInAlphaGlowIVs(s, g); }, 0x12FF0000,
            0x00BF607F },
        { "glow 256", [](CImage& d, CImage* s, const CImVector& g) { return d.ApplyInAlphaGlowIVs(256, s, g); },
            0x12FF0000, 0x00BF607F },
    };
    for (auto& c : cases) {
        auto d = Plain(4, 3);
        Fill(*d, [&](unsigned long, unsigned long) { return d0; });
        ASSERT_EQ(c.apply(*d, source.get(), glow), 1) << c.name;
        std::vector<uint32_t> want(12, d0);
        // Source columns 0 and 1 fall on columns 1 and 2 here. Column 3 meets strength 0 and keeps
        // d0, alpha included.
        for (unsigned long y = 1; y < 3; ++y) {
            want[y * 4 + 1] = c.full;
            want[y * 4 + 2] = c.half;
        }
        EXPECT_EQ(Pixels(*d), want) << c.name;
    }
}

TEST_F(ImageTest, CompressedShadowAndGlowUnpackTheSourceAtItsOrigin)
{
    const uint32_t d0 = 0xFF808080;
    auto packed = Plain(2, 2);
    // Unpacked columns 0..7; only 3 (blue of the first pixel) and 4 (alpha of
    // the second) carry a value in the first row, nothing in the second.
    Fill(*packed, [](unsigned long x, unsigned long y) { return y ? 0u : x == 0 ? 0x000000FFu : 0x80000000u; });
    // Unpacked column u lands on logical column u - 2, so the two values at 3 and 4 go to columns
    // 1 and 2.
    packed->SetLogicalOrigin(C2iVector(-2, 0));
    const CImVector glow(0xFF00FF00u);
    for (int isGlow = 0; isGlow < 2; ++isGlow) {
        auto d = Plain(8, 3);
        Fill(*d, [&](unsigned long, unsigned long) { return d0; });
        // Column 0 lies outside the area and must stay, although the source reaches it.
        d->SetActiveArea(CiRect(0, 1, 3, 8));
        ASSERT_EQ(
            isGlow ? d->ApplyCompressedGlowIVs(packed.get(), glow) : d->ApplyCompressedShadowIVs(packed.get()), 1);
        // Logical columns 1..5 are unpacked columns 3..7: one leading column,
        // then one group of four.
        const std::vector<uint32_t> shadowRow0 { d0, 0, 0x404040, 0x808080, 0x808080, 0x808080, d0, d0 };
        // Here the word for columns 2 to 5 is 0 and the group is skipped, but the leading column
        // is still written and loses its alpha.
        const std::vector<uint32_t> shadowRow1 { d0, 0x808080, d0, d0, d0, d0, d0, d0 };
        // A glow of strength 0 leaves the pixel alone, alpha included. Half strength takes green
        // from 80 to BF, and red and blue from 80 to 40.
        const std::vector<uint32_t> glowRow0 { d0, 0xFF00FF00, 0x0040BF40, d0, d0, d0, d0, d0 };
        const std::vector<uint32_t> untouched(8, d0);
        const std::vector<uint32_t> all = Pixels(*d);
        EXPECT_EQ(std::vector<uint32_t>(all.begin(), all.begin() + 8), isGlow ? glowRow0 : shadowRow0);
        EXPECT_EQ(std::vector<uint32_t>(all.begin() + 8, all.begin() + 16), isGlow ? untouched : shadowRow1);
        EXPECT_EQ(std::vector<uint32_t>(all.begin() + 16, all.end()), untouched) << "below the source";
    }
}

TEST_F(ImageTest, ApplyingFailsOnlyWhenAHoldIsNeededAndFails)
{
    CMemPool small(64ul << 10);
    CSpoolEnv tight(nullptr, &small, CDynParms(4, 4), CSpoolSys::kSortByAccess, 0);
    CImage big(CImCreation(&tight, 512, 512));
    auto source = Plain(4, 4);
    const CImVector g(0xFFFFFFFFu);
    using Apply = unsigned char (*)(CImage&, CImage*, const CImVector&);
    // One signature for the four calls lets the loop swap the roles of the two images.
    const Apply applies[] = {
        [](CImage& d, CImage* s, const CImVector&) { return d.ApplyInAlphaShadowIVs(s); },
        [](CImage& d, CImage* s, const CImVector&) { return d.ApplyCompressedShadowIVs(7, s); },
        [](CImage& d, CImage* s, const CImVector& c) { return d.ApplyInAlphaGlowIVs(9, s, c); },
        [](CImage& d, CImage* s, const CImVector& c) { return d.ApplyCompressedGlowIVs(s, c); },
    };
    for (Apply apply : applies) {
        // The previous round left the source at (5000, 0), so the overlap has to be restored.
        source->SetLogicalOrigin(C2iVector(0, 0));
        EXPECT_EQ(apply(big, source.get(), g), 0);
        EXPECT_EQ(big.SmResult(), kUlvraErrOutOfMemory);
        EXPECT_EQ(apply(*source, &big, g), 0);
        // Apart, nothing is held and nothing fails.
        source->SetLogicalOrigin(C2iVector(5000, 0));
        // The big image ends at column 512, so there is no overlap and the call returns 1 without
        // needing a hold. A null source counts as nothing to do in the same way.
        EXPECT_EQ(apply(big, source.get(), g), 1);
        EXPECT_EQ(apply(*source, &big, g), 1);
        EXPECT_EQ(apply(big, nullptr, g), 1);
    }
}
