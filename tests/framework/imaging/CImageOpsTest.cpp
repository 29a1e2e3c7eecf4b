/*
 * Checks CImage's pixel operations by running them on small images and comparing the pixels read
 * back with values worked out by hand or by formula. Many tests fill an image from Where, which
 * derives a value from the pixel's coordinates, so a misplaced pixel shows. Rectangles are written
 * top, left, bottom, right with the last two exclusive, while vectors are x, then y. Fills keep to
 * the active area, copies and swaps to the overlap in logical coordinates, and quarter turns take
 * the whole image. The gamma table is static and outlives a test, so the test that alters it has
 * to rebuild it.
 */
#include "imaging/CImage.h"

#include "ImageTestSupport.h"
#include "foundation/UlvraErrors.h"

#include <gtest/gtest.h>

using namespace orvane::test;

namespace {

// Alpha goes into the top byte and blue into the lowest, so ARGB(255, 1, 2, 3) is 0xFF010203.
uint32_t ARGB(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return CImVector::MakeARGB(a, r, g, b); }

} // namespace

TEST_F(ImageTest, OperationsTouchTheActiveAreaOnly)
{
    auto image = Plain(6, 4);
    // Rows 1 and 2, columns 2 to 4: six of the 24 pixels.
    image->SetActiveArea(CiRect(1, 2, 3, 5));
    ASSERT_TRUE(image->SetIVs(0x11223344ul));
    // Pixels returns the whole image whatever the active area is, which lets the loop check the
    // untouched pixels too.
    const std::vector<uint32_t> px = Pixels(*image);
    for (unsigned long y = 0; y < 4; ++y)
        for (unsigned long x = 0; x < 6; ++x)
            EXPECT_EQ(px[y * 6 + x], (y >= 1 && y < 3 && x >= 2 && x < 5) ? 0x11223344u : 0u) << x << "," << y;

    // An empty active area succeeds without holding the image.
    image->SetActiveArea(CiRect(2, 2, 2, 5));
    // The access stamp serves as the trace of a hold: if it has not moved, the calls returned
    // before holding anything.
    const unsigned long stamp = image->MostRecentAccess();
    EXPECT_TRUE(image->NegateIVsRGB());
    EXPECT_TRUE(image->ScaleIVs(256ul));
    EXPECT_EQ(image->MostRecentAccess(), stamp);
}

TEST_F(ImageTest, WholeImageFillCoversPaddedRows)
{
    CImage image(CImCreation(Env(), 2, 2));
    // Twelve bytes are three words for two pixels, so the two rows take six words, two of them
    // padding.
    ASSERT_TRUE(image.Resize(2, 2, 12, 0, 0));
    ASSERT_TRUE(image.SetIVs(0xAABBCCDDul));
    ASSERT_TRUE(image.Hold());
    // The raw buffer is read because Pixels leaves the padding out. The pointer is used only
    // between Hold and Release.
    const uint32_t* words = reinterpret_cast<const uint32_t*>(image.Get());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(words[i], 0xAABBCCDDu) << i;
    image.Release(0, 0);
    ASSERT_TRUE(image.ZeroIVs());
    EXPECT_EQ(Pixels(image), std::vector<uint32_t>(4, 0));
}

TEST_F(ImageTest, ScalingShortcutsAndPixelRules)
{
    auto image = Plain(1, 1);
    const uint32_t p = ARGB(255, 128, 64, 32);
    // Level 128 halves the colours: 128 * 128 / 256 = 64. At 128 and at 0 ScaleIVs also clears
    // alpha, while ScaleIVsRGB leaves it at 255. The grey 79 is a weighted sum, as equal weights
    // would give (128 + 64 + 32) / 3 = 74.
    struct Case {
        const char* name;
        unsigned char (*op)(CImage&);
        uint32_t out;
    } cases[] = {
        { "scale 128", [](CImage& i) { return i.ScaleIVs(128ul); }, ARGB(0, 64, 32, 16) },
        { "scale RGB 128", [](CImage& i) { return i.ScaleIVsRGB(128ul); }, ARGB(255, 64, 32, 16) },
        { "scale 256 keeps alpha", [](CImage& i) { return i.ScaleIVs(256ul); }, p },
        { "scale 0", [](CImage& i) { return i.ScaleIVs(0ul); }, 0 },
        { "scale RGB 0 keeps alpha", [](CImage& i) { return i.ScaleIVsRGB(0ul); }, ARGB(255, 0, 0, 0) },
        { "desaturate", [](CImage& i) { return i.DesaturateIVs(); }, ARGB(255, 79, 79, 79) },
        { "negate alpha", [](CImage& i) { return i.NegateIVsA(); }, ARGB(0, 128, 64, 32) },
        { "set blue", [](CImage& i) { return i.SetIVsB(7); }, ARGB(255, 128, 64, 7) },
        { "set colour from a pixel",
            [](CImage& i) {
                // The alpha here is 0 but 255 is expected, so only the colour bytes may be taken.
                const CImVector v(0x00010203u);
                return i.SetIVsRGB(&v);
            },
            ARGB(255, 1, 2, 3) },
    };
    for (auto& c : cases) {
        // The operations change the image in place, so each case has to start from p again.
        ASSERT_TRUE(image->SetIVs(static_cast<unsigned long>(p)));
        EXPECT_TRUE(c.op(*image)) << c.name;
        EXPECT_EQ(Pixels(*image)[0], c.out) << c.name;
    }
}

TEST_F(ImageTest, SourceOperationsWorkOnTheLogicalOverlap)
{
    auto d = Plain(4, 4), s = Plain(4, 4);
    Fill(*s, Where);
    // The source lies two pixels right and one down: its (0, 0) is our (2, 1).
    s->SetLogicalOrigin(C2iVector(2, 1));
    // d covers logical columns 0 to 3 and s covers 2 to 5, so they share columns 2 and 3 and rows
    // 1 to 3. Pixel (3, 2) of d takes Where(1, 1).
    ASSERT_TRUE(d->CopyIVs(s.get()));
    const std::vector<uint32_t> px = Pixels(*d);
    for (unsigned long y = 0; y < 4; ++y)
        for (unsigned long x = 0; x < 4; ++x)
            EXPECT_EQ(px[y * 4 + x], (x >= 2 && y >= 1) ? Where(x - 2, y - 1) : 0u) << x << "," << y;

    // Touching at an edge only: nothing to do, and nothing changes.
    auto e = Plain(4, 4);
    // s now starts at column 4, just where e ends. Edges are exclusive, so the overlap is empty
    // and the calls still report success.
    s->SetLogicalOrigin(C2iVector(4, 0));
    EXPECT_TRUE(e->CopyIVs(s.get()));
    EXPECT_TRUE(e->SwapIVs(s.get()));
    EXPECT_EQ(Pixels(*e), std::vector<uint32_t>(16, 0));

    // Swaps change both images.
    s->SetLogicalOrigin(C2iVector(0, 0));
    Fill(*e, [](unsigned long, unsigned long) { return ARGB(9, 1, 1, 1); });
    ASSERT_TRUE(e->SwapIVsRGB(s.get()));
    // Index 5 is pixel (1, 1). Each image keeps its own alpha, 9 in e and 0 in s, and takes the
    // colour of the other.
    EXPECT_EQ(Pixels(*e)[5], ARGB(9, 0, 0, Where(1, 1)));
    EXPECT_EQ(Pixels(*s)[5], ARGB(0, 1, 1, 1));

    // The image forms of the unary rules, not the level forms.
    Fill(*s, [](unsigned long, unsigned long) { return ARGB(64, 1, 2, 255); });
    // The factors come from the matching pixel of s instead of one level for the whole image. The
    // alpha of 9 that e kept through the swap ends as 0.
    ASSERT_TRUE(e->ScaleIVs(s.get()));
    EXPECT_EQ(Pixels(*e)[5], ARGB(0, 0, 0, 17));
}

TEST_F(ImageTest, CopyOfPaddedImagesGoesRowByRow)
{
    // Equal logical areas but different row lengths: no block copy.
    CImage d(CImCreation(Env(), 3, 2)), s(CImCreation(Env(), 3, 2));
    // Twenty bytes are five words for three pixels. One block copy would carry the two padding
    // words of the first row into the second row of d.
    ASSERT_TRUE(s.Resize(3, 2, 20, 0, 0));
    Fill(s, Where);
    ASSERT_TRUE(d.CopyIVs(&s));
    EXPECT_EQ(Pixels(d), Pixels(s));
}

TEST_F(ImageTest, ResampleScalesActiveAreaIntoActiveArea)
{
    auto s = Plain(8, 8), d = Plain(6, 6);
    Fill(*s, Where);
    s->SetActiveArea(CiRect(4, 4, 8, 8)); // the 4 x 4 lower right
    d->SetActiveArea(CiRect(1, 1, 3, 3)); // 2 x 2
    // Four source pixels map onto two, a step of 2: destination column 1 reads source column 4 and
    // column 2 reads 4 + 2 = 6. Rows go the same way.
    ASSERT_TRUE(d->Resample(s.get(), CImage::kNearest));
    const std::vector<uint32_t> px = Pixels(*d);
    EXPECT_EQ(px[1 * 6 + 1], Where(4, 4));
    EXPECT_EQ(px[1 * 6 + 2], Where(6, 4));
    EXPECT_EQ(px[2 * 6 + 1], Where(4, 6));
    EXPECT_EQ(px[2 * 6 + 2], Where(6, 6));
    EXPECT_EQ(px[0], 0u);

    // Taken after the good resample, so it shows that the two refused filters write nothing. The
    // hold checks at the end cover the successful call as well.
    auto before = Pixels(*d);
    EXPECT_FALSE(d->Resample(s.get(), CImage::kBicubic));
    EXPECT_FALSE(d->Resample(s.get(), static_cast<CImage::EFilter>(3)));
    EXPECT_EQ(Pixels(*d), before);
    EXPECT_FALSE(s->IsHeld());
    EXPECT_FALSE(d->IsHeld());
}

TEST_F(ImageTest, ProcessAlphaChannelMakesEmptyAlphaOpaque)
{
    auto image = Plain(8, 8);
    Fill(*image, [](unsigned long x, unsigned long y) { return ARGB(0, x, y, 1); });
    // Alpha is 0 in the whole image, but the area covers columns 0 to 3 only. Those become 255 and
    // the others stay at 0.
    image->SetActiveArea(CiRect(0, 0, 8, 4));
    ASSERT_TRUE(image->ProcessAlphaChannel());
    const std::vector<uint32_t> px = Pixels(*image);
    for (unsigned long i = 0; i < 64; ++i)
        ASSERT_EQ(px[i], ARGB(i % 8 < 4 ? 255 : 0, i % 8, i / 8, 1)) << i;

    // Opaque pictures keep their alpha.
    Fill(*image, [](unsigned long x, unsigned long) { return ARGB(x == 0 ? 0 : 200, 1, 1, 1); });
    image->ResetActiveArea();
    ASSERT_TRUE(image->ProcessAlphaChannel());
    // Seven columns have alpha 200, so the channel counts as used and the zeros in column 0 are
    // left alone too.
    EXPECT_EQ(Pixels(*image)[0] >> 24, 0u);
    EXPECT_EQ(Pixels(*image)[1] >> 24, 200u);
}

TEST_F(ImageTest, CropKeepsEveryPixelAtItsLogicalPosition)
{
    // Rows of 48 bytes hold 12 words for 10 pixels. A full-width crop keeps that row length, while
    // an area five columns wide is packed to 5 * 4 = 20 bytes. The new origin is the left and top
    // of the area.
    struct Case {
        const char* name;
        CiRect active;
        unsigned long width, height, bytesPerRow;
        C2iVector origin;
    } cases[] = {
        { "inner area packs its rows", CiRect(2, 3, 5, 8), 5, 3, 20, C2iVector(3, 2) },
        { "full-width band moves up", CiRect(4, 0, 6, 10), 10, 2, 48, C2iVector(0, 4) },
        { "full-width band at the top", CiRect(0, 0, 3, 10), 10, 3, 48, C2iVector(0, 0) },
        { "whole image", CiRect(0, 0, 10, 10), 10, 10, 48, C2iVector(0, 0) },
    };
    for (auto& c : cases) {
        CImage image(CImCreation(Env(), 10, 10));
        ASSERT_TRUE(image.Resize(10, 10, 48, 0, 0)); // padded rows
        Fill(image, Where);
        image.SetActiveArea(c.active);
        ASSERT_TRUE(image.Crop()) << c.name;
        EXPECT_EQ(image.UnitsPerRow(), c.width) << c.name;
        EXPECT_EQ(image.TotalRows(), c.height) << c.name;
        EXPECT_EQ(image.BytesPerRow(), c.bytesPerRow) << c.name;
        EXPECT_EQ(image.LogicalOrigin(), c.origin) << c.name;
        EXPECT_EQ(image.ActiveArea(), image.TotalArea()) << c.name;
        const std::vector<uint32_t> px = Pixels(image);
        // The image began at origin (0, 0), so a logical position is also where Fill wrote the
        // pixel. In the first case pixel (0, 0) must hold Where(3, 2).
        for (unsigned long y = 0; y < c.height; ++y)
            for (unsigned long x = 0; x < c.width; ++x)
                ASSERT_EQ(px[y * c.width + x], Where(x + c.origin.x, y + c.origin.y)) << c.name;
    }
    auto empty = Plain(4, 4);
    // No rows but two columns: the crop gives 0 by 0, not 2 by 0.
    empty->SetActiveArea(CiRect(2, 2, 2, 4));
    ASSERT_TRUE(empty->Crop());
    EXPECT_EQ(empty->UnitsPerRow(), 0ul);
    EXPECT_EQ(empty->TotalRows(), 0ul);
}

TEST_F(ImageTest, TransposeAndQuarterTurns)
{
    auto image = Spooled(3, 2);
    Fill(*image, Where);
    image->SetLogicalOrigin(C2iVector(5, 6));
    // A single pixel, to show that the transpose takes the whole image regardless and then resets
    // the area to the new total.
    image->SetActiveArea(CiRect(0, 1, 1, 2));
    ASSERT_TRUE(image->FlipDiagonal());
    EXPECT_EQ(image->UnitsPerRow(), 2ul);
    EXPECT_EQ(image->TotalRows(), 3ul);
    EXPECT_EQ(image->BytesPerRow(), 8ul);
    EXPECT_EQ(image->ActiveArea(), image->TotalArea());
    EXPECT_EQ(image->LogicalOrigin(), C2iVector(5, 6));
    // Pixel (x, y) now holds Where(y, x).
    EXPECT_EQ(Pixels(*image),
        (std::vector<uint32_t> { Where(0, 0), Where(0, 1), Where(1, 0), Where(1, 1), Where(2, 0), Where(2, 1) }));

    // A 3 x 2 picture turned: the top-left pixel goes to the top-right
    // clockwise, to the bottom-left counter-clockwise.
    auto cw = Plain(3, 2), ccw = Plain(3, 2);
    Fill(*cw, Where);
    Fill(*ccw, Where);
    ASSERT_TRUE(cw->RotateCW());
    ASSERT_TRUE(ccw->RotateCCW());
    // Clockwise, pixel (x, y) comes from (y, 1 - x), so the first row is the old left column read
    // upwards.
    EXPECT_EQ(Pixels(*cw),
        (std::vector<uint32_t> { Where(0, 1), Where(0, 0), Where(1, 1), Where(1, 0), Where(2, 1), Where(2, 0) }));
    // Counter-clockwise, pixel (x, y) comes from (2 - y, x), so the first row is the old right
    // column read downwards.
    EXPECT_EQ(Pixels(*ccw),
        (std::vector<uint32_t> { Where(2, 0), Where(2, 1), Where(1, 0), Where(1, 1), Where(0, 0), Where(0, 1) }));
}

TEST_F(ImageTest, MirrorsMoveTheActiveAreaWithTheImage)
{
    // Mirroring the whole image moves the area with it: columns 2 to 6 of 10 become 10 - 6 = 4 to
    // 10 - 2 = 8. With areaOnly set, pixels move inside the area and the area itself stays.
    struct Case {
        const char* name;
        unsigned char (CImage::*op)(unsigned char);
        unsigned char areaOnly;
        CiRect after;
        bool mirrorX, mirrorY;
    } cases[] = {
        { "FlipH whole", &CImage::FlipH, 0, CiRect(0, 4, 5, 8), true, false },
        { "FlipV whole", &CImage::FlipV, 0, CiRect(1, 2, 6, 6), false, true },
        { "Rotate180 whole", &CImage::Rotate180, 0, CiRect(1, 4, 6, 8), true, true },
        { "FlipH area", &CImage::FlipH, 1, CiRect(0, 2, 5, 6), true, false },
        { "FlipV area", &CImage::FlipV, 1, CiRect(0, 2, 5, 6), false, true },
        { "Rotate180 area", &CImage::Rotate180, 1, CiRect(0, 2, 5, 6), true, true },
    };
    const CiRect a(0, 2, 5, 6);
    for (auto& c : cases) {
        auto image = Plain(10, 6);
        Fill(*image, Where);
        image->SetActiveArea(a);
        ASSERT_TRUE(((*image).*c.op)(c.areaOnly)) << c.name;
        EXPECT_EQ(image->ActiveArea(), c.after) << c.name;
        const std::vector<uint32_t> px = Pixels(*image);
        for (unsigned long y = 0; y < 6; ++y)
            for (unsigned long x = 0; x < 10; ++x) {
                unsigned long sx = x, sy = y;
                const bool inside = y >= 0u + a.top && y < 0u + a.bottom && x >= 0u + a.left && x < 0u + a.right;
                if (!c.areaOnly || inside) {
                    // Mirroring within l to r sends x to l + r - 1 - x: column 2 reads 5 inside
                    // the area, and column 0 reads 9 in the whole image.
                    const long l = c.areaOnly ? a.left : 0, r = c.areaOnly ? a.right : 10;
                    const long t = c.areaOnly ? a.top : 0, b = c.areaOnly ? a.bottom : 6;
                    if (c.mirrorX)
                        sx = static_cast<unsigned long>(l + r - 1 - long(x));
                    if (c.mirrorY)
                        sy = static_cast<unsigned long>(t + b - 1 - long(y));
                }
                ASSERT_EQ(px[y * 10 + x], Where(sx, sy)) << c.name << " at " << x << "," << y;
            }
    }
    auto whole = Plain(3, 3);
    Fill(*whole, Where);
    ASSERT_TRUE(whole->FlipH(0));
    EXPECT_EQ(whole->ActiveArea(), whole->TotalArea());
}

TEST_F(ImageTest, GammaCorrectsColourAndReusesItsTable)
{
    auto image = Plain(2, 1);
    Fill(*image, [](unsigned long x, unsigned long) { return x ? ARGB(7, 1, 64, 128) : ARGB(9, 192, 255, 0); });
    // A colour c becomes 255 * (c / 255) ^ (1 / gamma), rounded, so 64 gives 136 and 255 stays
    // 255. Alpha is not corrected.
    ASSERT_TRUE(image->GammaCorrect(2.2f));
    EXPECT_EQ(Pixels(*image), (std::vector<uint32_t> { ARGB(9, 224, 255, 0), ARGB(7, 21, 136, 186) }));

    CImVector one(ARGB(5, 64, 128, 1));
    // Gamma 0.5 means an exponent of 2: 64 * 64 / 255 = 16. The call also leaves the static table
    // built for 0.5.
    CImage::GammaCorrect(0.5f, one);
    EXPECT_EQ(one.Get(), ARGB(5, 16, 64, 0));

    // The same gamma again uses the table as it stands.
    CImage::gtable[64] = 99;
    // Entry 64 was 16 before the 99 went in, so a rebuilt table would give 16 here.
    CImVector again(ARGB(0, 64, 64, 64));
    CImage::GammaCorrect(0.5f, again);
    EXPECT_EQ(again.Get(), ARGB(0, 99, 99, 99));

    // Gamma 1.0 changes nothing and holds nothing.
    const unsigned long stamp = image->MostRecentAccess();
    ASSERT_TRUE(image->GammaCorrect(1.0f));
    EXPECT_EQ(image->MostRecentAccess(), stamp);
    // A different gamma forces a rebuild, which removes the planted 99.
    CImage::GammaCorrect(2.2f, again); // leaves a sound table for later tests
}

TEST_F(ImageTest, OperationsOnAnImageThatCannotBeHeldFailWithOutOfMemory)
{
    // The pool has 64 KiB and the big image needs 512 * 512 * 4 bytes, or 1 MiB. Pool, environment
    // and image are declared in this order so that they are destroyed in reverse.
    CMemPool small(64ul << 10);
    CSpoolEnv tight(nullptr, &small, CDynParms(4, 4), CSpoolSys::kSortByAccess, 0);
    ASSERT_TRUE(tight.IsValid());
    CImage big(CImCreation(&tight, 512, 512));
    auto source = Plain(4, 4);
    // The arguments must lead to a hold. Gamma 1.0, for one, would succeed without it, so 1.8 is
    // used.
    struct Case {
        const char* name;
        unsigned char (*op)(CImage&, CImage&);
    } cases[] = {
        { "fill", [](CImage& i, CImage&) { return i.SetIVs(5ul); } },
        { "fill colour", [](CImage& i, CImage&) { return i.SetIVsRGB(5ul); } },
        { "scale", [](CImage& i, CImage&) { return i.ScaleIVs(3ul); } },
        { "desaturate", [](CImage& i, CImage&) { return i.DesaturateIVs(); } },
        { "copy", [](CImage& i, CImage& s) { return i.CopyIVs(&s); } },
        { "copied into", [](CImage& i, CImage& s) { return s.CopyIVs(&i); } },
        { "resample", [](CImage& i, CImage& s) { return i.Resample(&s, CImage::kBilinear); } },
        { "alpha", [](CImage& i, CImage&) { return i.ProcessAlphaChannel(); } },
        { "crop",
            [](CImage& i, CImage&) {
                // This area outlasts the case, so the loop resets it before each call.
                i.SetActiveArea(CiRect(1, 1, 5, 5));
                return i.Crop();
            } },
        { "mirror", [](CImage& i, CImage&) { return i.FlipH(0); } },
        { "gamma", [](CImage& i, CImage&) { return i.GammaCorrect(1.8f); } },
    };
    for (auto& c : cases) {
        big.ResetActiveArea();
        EXPECT_EQ(c.op(big, *source), 0) << c.name;
        EXPECT_TRUE(big.SmResult() == kUlvraErrOutOfMemory || source->SmResult() == kUlvraErrOutOfMemory) << c.name;
        EXPECT_FALSE(big.IsHeld()) << c.name;
        EXPECT_FALSE(source->IsHeld()) << c.name;
    }
    // A mirror that cannot hold leaves the active area as it was.
    big.SetActiveArea(CiRect(1, 2, 3, 4));
    // Had the area moved with the mirror, its rows 1 to 3 would now be 509 to 511.
    EXPECT_FALSE(big.FlipV(0));
    EXPECT_EQ(big.ActiveArea(), CiRect(1, 2, 3, 4));
}

TEST_F(ImageTest, TransposeWithoutASpoolEnvironmentChangesNothing)
{
    auto image = Plain(3, 2);
    Fill(*image, Where);
    image->SetActiveArea(CiRect(0, 1, 2, 3));
    const std::vector<uint32_t> before = Pixels(*image);
    // The image has an environment of its own, yet the transposes need the one in appl. The checks
    // before it is put back are EXPECT, because a failing ASSERT would return and leave it null.
    appl->SetSpoolEnvForTest(nullptr);
    EXPECT_FALSE(image->FlipDiagonal());
    EXPECT_FALSE(image->RotateCW());
    appl->SetSpoolEnvForTest(appl->env);
    EXPECT_EQ(image->UnitsPerRow(), 3ul);
    EXPECT_EQ(image->ActiveArea(), CiRect(0, 1, 2, 3));
    EXPECT_EQ(Pixels(*image), before);
}

TEST_F(ImageTest, FourQuarterTurnsAndTwoHalfTurnsGiveThePictureBack)
{
    // Only the first element names std::pair, which fixes the type of the list. The sizes cover
    // one pixel, one column, one row, an oblong and a square.
    for (auto [w, h] : { std::pair { 1ul, 1ul }, { 1ul, 5ul }, { 5ul, 1ul }, { 4ul, 3ul }, { 6ul, 6ul } }) {
        auto image = Spooled(w, h);
        Fill(*image, Where);
        const std::vector<uint32_t> before = Pixels(*image);
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(image->RotateCW()) << w << "x" << h;
        EXPECT_EQ(Pixels(*image), before) << w << "x" << h;
        ASSERT_TRUE(image->RotateCCW());
        ASSERT_TRUE(image->RotateCW());
        ASSERT_TRUE(image->Rotate180(0));
        ASSERT_TRUE(image->Rotate180(0));
        EXPECT_EQ(Pixels(*image), before) << w << "x" << h;
        EXPECT_EQ(image->UnitsPerRow(), w);
    }
    // An image without pixels is valid input, and the calls succeed.
    auto none = Spooled(0, 0);
    EXPECT_TRUE(none->FlipDiagonal());
    EXPECT_TRUE(none->FlipH(0));
    EXPECT_TRUE(none->Crop());
}
