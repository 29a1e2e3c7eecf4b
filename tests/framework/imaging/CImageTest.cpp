/*
 * Checks what an image promises while it stays in memory: its defaults, its geometry after a
 * resize or swap, the calls it refuses, and the helper objects that change it for a scope. Pixels
 * are set with Fill and read back with Pixels, both of which cover the whole image whatever the
 * active area is. The scope helpers are tested by looking at the image while they live and again
 * after their destruction, so the inner braces are part of the checks.
 */
#include "imaging/CImage.h"

#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace orvane::test;

TEST_F(ImageTest, CreationGivesPackedZeroedPixels)
{
    CImCreation c(Env(), 10, 5);
    // 10 * 5 * 4 = 200 bytes. The size follows later changes of width and height, giving 3 * 2 * 4
    // = 24 below.
    EXPECT_EQ(c.Size(), 200ul);
    EXPECT_EQ(c.BytesPerRow(), 0ul);
    c.SetWidth(3);
    c.SetHeight(2);
    EXPECT_EQ(c.Size(), 24ul);

    CImage image(CImCreation(Env(), 10, 5), CImParms());
    ASSERT_TRUE(image.IsValid());
    // The creation data left the row bytes at 0, which yields packed rows of 10 * 4 bytes.
    EXPECT_EQ(image.BytesPerRow(), 40ul);
    EXPECT_EQ(image.PixelDepth(), 32ul);
    EXPECT_EQ(image.DIBPixelDepth(), 32ul);
    EXPECT_EQ(Pixels(image), std::vector<uint32_t>(50, 0));
}

TEST_F(ImageTest, ReferencesAndParametersHaveTheImageDefaults)
{
    CImResRef ref;
    EXPECT_STREQ(ref.Type(), "ImageIV32ARGB");
    EXPECT_STREQ(kCImageResType, "ImageIV32ARGB");
    EXPECT_EQ(ref.Identity(), 0);
    EXPECT_FALSE(ref.ByName());
    EXPECT_TRUE(ref.CanBeGlobal());
    CImResRef named("slide", 0);
    EXPECT_TRUE(named.ByName());
    EXPECT_STREQ(named.Name(), "slide");

    CImParms parms;
    EXPECT_FALSE(parms.Restore());
    EXPECT_EQ(parms.SmReference().DataR(), 0xFFFFFFFFul);
    EXPECT_EQ(parms.SmReference().PersR(), 0xFFFFFFFFul);
    EXPECT_EQ(parms.Priority(), 0x3fffffff);
    // By default the spool system reaches an image through the image's own storage procedure,
    // while the other callback stays the spool system's.
    EXPECT_EQ(parms.StorageP(), &CImage::StorageP);
    EXPECT_EQ(parms.SSCFProc(), &CSpoolSys::SSCFProc);
}

TEST_F(ImageTest, ResizeKeepsBytesInPlaceAndActivatesTheWholeImage)
{
    auto image = Plain(10, 10);
    Fill(*image, Where);
    image->SetLogicalOrigin(C2iVector(3, 4));
    image->SetActiveArea(CiRect(1, 1, 2, 2));
    ASSERT_TRUE(image->Resize(20, 10, 0, 1, 0));
    // Rectangles are given as top, left, bottom, right, so this is 10 rows of 20 columns.
    EXPECT_EQ(image->ActiveArea(), CiRect(0, 0, 10, 20));
    EXPECT_EQ(image->LogicalOrigin(), C2iVector(3, 4));
    // The first 400 bytes keep their byte positions: rows are not laid out again.
    const std::vector<uint32_t> px = Pixels(*image);
    // Old row 1 began at word 10. In the new rows of 20 that word is pixel (10, 0), and it still
    // holds Where(0, 1) = 16.
    for (unsigned long i = 0; i < 100; ++i)
        ASSERT_EQ(px[i], Where(i % 10, i / 10)) << i;
}

TEST_F(ImageTest, SwapExchangesPixelsAndGeometry)
{
    auto a = Plain(3, 2), b = Plain(5, 4);
    Fill(*a, [](unsigned long, unsigned long) { return 1u; });
    b->SetLogicalOrigin(C2iVector(7, 8));
    b->SetActiveArea(CiRect(1, 1, 3, 3));
    ASSERT_TRUE(a->Swap(*b));
    EXPECT_EQ(a->UnitsPerRow(), 5ul);
    EXPECT_EQ(a->LogicalOrigin(), C2iVector(7, 8));
    EXPECT_EQ(a->ActiveArea(), CiRect(1, 1, 3, 3));
    // The second image now has the 3 x 2 pixels of the first, hence six ones.
    EXPECT_EQ(Pixels(*b), std::vector<uint32_t>(6, 1u));
}

TEST_F(ImageTest, RefusedOverloadsEndTheProgram)
{
    auto image = Plain(2, 2);
    // The base class reference selects the Swap overload for grids, although the object behind it
    // is an image.
    CSpoolGrid& grid = *image;
    // Each death test runs its statement in a child process, so the image here survives for the
    // next one.
    EXPECT_DEATH(image->Resize(4ul, 2ul, 2ul, 0ul, 0, 0), "CImage::Resize\\(\\): illegal call to overloaded method");
    EXPECT_DEATH(image->Swap(grid), "CImage::Swap\\(\\): illegal call to overloaded method");
    EXPECT_DEATH({ CImage copy(*image); }, "CSpoolMem: illegal copy constructor");
    EXPECT_DEATH(*image = *image, "CSpoolMem: illegal operator=\\(\\)");
}

TEST_F(ImageTest, PlatformDataDescribesATopDownBitmap)
{
    auto image = Plain(7, 3);
    CImPlatformData data(image.get());
    ASSERT_TRUE(data.IsValid());
    const BITMAPINFOHEADER& h = data.ImageMap().bmiHeader;
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 7);
    // A negative height marks a bitmap whose first row in memory is the top one.
    EXPECT_EQ(h.biHeight, -3);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 32);
    EXPECT_EQ(h.biCompression, BI_RGB);
    EXPECT_EQ(h.biSizeImage, 0u);
    EXPECT_TRUE(image->IsHeld());
}

TEST_F(ImageTest, SwapperTurnsRowsForItsLife)
{
    auto image = Plain(2, 7);
    Fill(*image, Where);
    const std::vector<uint32_t> before = Pixels(*image);
    // The bottom edge 6 is exclusive, and within the area row r trades places with row 6 - r. A
    // row has two pixels, so row 1 starts at index 2.
    const CiRect rows(1, 0, 6, 2); // five rows: 1..5
    {
        CImSwapper swapper(image.get(), &rows);
        ASSERT_TRUE(swapper.IsValid());
        const std::vector<uint32_t> px = Pixels(*image);
        EXPECT_EQ(px[2], Where(0, 5)); // row 1 <-> row 5
        EXPECT_EQ(px[4], Where(0, 4)); // row 2 <-> row 4
        EXPECT_EQ(px[6], Where(0, 3)); // row 3 stays
        EXPECT_EQ(px[0], Where(0, 0)); // outside the area
    }
    EXPECT_EQ(Pixels(*image), before);
    {
        CImSwapper swapper(image.get(), &rows);
        // Aborting cancels the turn back at destruction, so the rows remain reversed after the
        // scope.
        swapper.SetAbort(1);
    }
    EXPECT_EQ(Pixels(*image)[2], Where(0, 5));
    CImSwapper none(nullptr);
    EXPECT_FALSE(none.IsValid());
}

TEST_F(ImageTest, SaversRestoreOriginAndArea)
{
    auto image = Plain(10, 10);
    image->SetActiveArea(CiRect(1, 2, 3, 4));
    {
        CImStSaver st(image.get(), C2iVector(5, 5), 1);
        EXPECT_EQ(image->ActiveArea(), image->TotalArea());
        // This area is in logical coordinates. Taking off the origin (5, 5) turns (6, 6, 8, 9)
        // into (1, 1, 3, 4). At the closing brace ac is undone before st, which brings back the
        // area that was set first.
        CImAcSaver ac(image.get(), CiRect(6, 6, 8, 9));
        EXPECT_EQ(image->ActiveArea(), CiRect(1, 1, 3, 4));
        EXPECT_EQ(ac.Image(), image.get());
    }
    EXPECT_EQ(image->ActiveArea(), CiRect(1, 2, 3, 4));
    EXPECT_EQ(image->LogicalOrigin(), C2iVector(0, 0));
    CImStSaver nothing(nullptr, C2iVector(1, 1), 1);
}
