#include "JpegTestHelpers.h"
#include "PictureTestSupport.h"

#include "formats/CImMrImageFile.h"

#include <imaging/CImage.h>
#include <tresk/CMrImage.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace orvane::test;

// The full-size pixels of a multi-resolution image.
std::vector<uint32_t> FullSize(CMrImage& image)
{
    CSpoolGrid out(CSgCreation(image.System(), 4, image.Width(), image.Height()));
    EXPECT_TRUE(out.IsValid());
    EXPECT_TRUE(image.CopyIVsTo(&out));
    return GridPixels(out);
}

std::vector<uint32_t> ImagePixels(CImage& image) { return GridPixels(image); }

using MrImageFile = PictureTest;

TEST_F(MrImageFile, ReadsBandByBandIntoTilesOfTheBandHeight)
{
    Tst().width = 1000;
    Tst().height = 700;
    CImMrImageFile file;
    ASSERT_EQ(file.Open(CFileSp(tstFile.c_str()), 0, 0), 0);
    CMrImage* image = nullptr;
    ASSERT_EQ(file.ReadMrImage(image), 0);
    ASSERT_NE(image, nullptr);
    std::unique_ptr<CMrImage> owned(image);

    // 22 bands of 32 rows, the last of 28, and tiles of 32 x 32.
    EXPECT_EQ(Tst().readCalls, 22);
    EXPECT_EQ(Tst().bandRows.back(), 28);
    EXPECT_EQ(image->TileSize(), C2iVector(32, 32));
    EXPECT_EQ(image->Width(), 1000u);
    EXPECT_EQ(image->Height(), 700u);
    EXPECT_EQ(image->ActiveArea(), image->TotalArea());

    std::vector<uint32_t> got = FullSize(*image);
    ASSERT_EQ(got.size(), 700u * 1000u);
    for (long y = 0; y < 700; y += 7)
        for (long x = 0; x < 1000; x += 3)
            ASSERT_EQ(got[size_t(y * 1000 + x)], TstPixel(x, y)) << x << "," << y;
    EXPECT_EQ(got.back(), TstPixel(999, 699));
}

TEST_F(MrImageFile, GivenImagesMustMatchAndFailuresLeaveNothingBehind)
{
    Tst().width = 1000;
    Tst().height = 700;
    // A given image of another size is refused before any row is read.
    {
        CMrImage wrong(CImCreation(appl->spool, 1000, 699), 32);
        ASSERT_TRUE(wrong.IsValid());
        CImMrImageFile file;
        ASSERT_EQ(file.Open(CFileSp(tstFile.c_str()), 0, 0), 0);
        CMrImage* image = &wrong;
        EXPECT_EQ(file.ReadMrImage(image), kUlvraErrUnexpectedStatus);
        EXPECT_EQ(image, &wrong);
        EXPECT_EQ(Tst().readCalls, 0);
    }
    // A given image of the right size is filled in place.
    {
        CMrImage given(CImCreation(appl->spool, 1000, 700), 64);
        ASSERT_TRUE(given.IsValid());
        CImMrImageFile file;
        ASSERT_EQ(file.Open(CFileSp(tstFile.c_str()), 0, 0), 0);
        CMrImage* image = &given;
        ASSERT_EQ(file.ReadMrImage(image), 0);
        EXPECT_EQ(image, &given);
        EXPECT_EQ(FullSize(given)[size_t(650 * 1000 + 10)], TstPixel(10, 650));
    }
    // A reader's error and the user's cancel end the read; a new image is
    // deleted (the leak checker would tell) and the pointer stays null.
    struct Case {
        long failAt;
        bool cancel;
        long result;
        int calls;
    } const cases[] = {
        {3, false, kUlvraErrIO, 4},
        {-1, true, kUlvraErrCancelled, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        Tst() = TstPicture();
        Tst().width = 100;
        Tst().height = 300;
        Tst().failAtCall = c.failAt;
        CTestOmbrixHost::Cancel() = c.cancel;
        CImMrImageFile file;
        ASSERT_EQ(file.Open(CFileSp(tstFile.c_str()), 0, 0), 0);
        CMrImage* image = nullptr;
        EXPECT_EQ(file.ReadMrImage(image), c.result);
        EXPECT_EQ(image, nullptr);
        EXPECT_EQ(Tst().readCalls, c.calls);
        CTestOmbrixHost::Cancel() = false;
    }
    // Before a successful Open there is nothing to read.
    CImMrImageFile unopened;
    CMrImage* image = nullptr;
    EXPECT_EQ(unopened.ReadMrImage(image), kUlvraErrUnexpectedStatus);
}

// A JPEG read in bands of 64 rows gives the reader's own pixels at full size,
// and every lower level is the channel-by-channel 2 x 2 average of the one
// above: a whole-word sum would carry each channel's bits into the next.
TEST_F(MrImageFile, JpegBandsAndLowerLevelsAgainstAPerChannelReference)
{
    Picture pattern = MakePattern(300, 200);
    for (long y = 0; y < 64; ++y)
        for (long x = 0; x < 96; ++x)
            pattern.At(x, y) = 0xFFFFFFFFu;
    const std::string path = (host->Root() / "bands.jpg").string();
    ASSERT_EQ(WriteJpeg(path, pattern, 3), 0);
    CImJpegFile direct(CFileSp(path.c_str()), 0);
    Picture decoded;
    ASSERT_EQ(ReadJpeg(direct, decoded), 0);

    CImMrImageFile file;
    ASSERT_EQ(file.Open(CFileSp(path.c_str()), 0, 0, 0, 0, 64), 0);
    CMrImage* image = nullptr;
    ASSERT_EQ(file.ReadMrImage(image), 0);
    std::unique_ptr<CMrImage> owned(image);
    EXPECT_EQ(image->TileSize(), C2iVector(64, 64));

    std::vector<uint32_t> level = FullSize(*image);
    EXPECT_EQ(level, decoded.pixels);
    EXPECT_EQ(level[0] & 0xFFFFFF, 0xFFFFFFu);

    long w = 300, h = 200;
    ASSERT_GE(image->Levels()->LevelCount(), 2u);
    for (unsigned long k = 1; k <= image->Levels()->LevelCount(); ++k) {
        SCOPED_TRACE(k);
        long hw = 0, hh = 0;
        std::vector<uint32_t> expected = HalvePerChannel(level, w, h, hw, hh);
        CSpoolGrid* grid = image->Levels()->Level(k);
        ASSERT_EQ(long(grid->UnitsPerRow()), hw);
        ASSERT_EQ(long(grid->TotalRows()), hh);
        level = GridPixels(*grid);
        EXPECT_EQ(level, expected);
        w = hw;
        h = hh;
    }

    // Opaque white, whose four words overflow 32 bits when summed whole,
    // stays opaque white at every level.
    Tst().width = 90;
    Tst().height = 70;
    Tst().white = true;
    CImMrImageFile white;
    ASSERT_EQ(white.Open(CFileSp(tstFile.c_str()), 0, 0, 0, 0, 16), 0);
    CMrImage* whiteImage = nullptr;
    ASSERT_EQ(white.ReadMrImage(whiteImage), 0);
    std::unique_ptr<CMrImage> ownedWhite(whiteImage);
    for (unsigned long k = 1; k <= whiteImage->Levels()->LevelCount(); ++k)
        for (uint32_t px : GridPixels(*whiteImage->Levels()->Level(k)))
            ASSERT_EQ(px, 0xFFFFFFFFu) << k;
}

TEST_F(MrImageFile, ReducedReadFitsTheBox)
{
    struct Case {
        const char* what;
        long width, height, box, rows;
        bool ownScaled;
        long outW, outH;
        int readCalls;
    } const cases[] = {
        // Sampled: one source row every 16, each shrunk across.
        {"sampled", 1600, 1200, 100, 1, false, 100, 75, 75},
        // Too small on one side for sampling: read whole and resampled.
        {"enlarged", 50, 40, 100, 32, false, 100, 80, 2},
        {"wide", 1600, 50, 100, 32, false, 100, 3, 2},
        // The box already has the picture's size: read straight in.
        {"same size", 100, 80, 100, 32, false, 100, 80, 3},
        // A reader that renders itself renders at the fitted size, once.
        {"renders", 400, 300, 64, 32, true, 64, 48, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tst() = TstPicture();
        Tst().width = c.width;
        Tst().height = c.height;
        Tst().ownScaled = c.ownScaled;
        CImTileImageFile file(c.box);
        ASSERT_EQ(file.Open(CFileSp(tstFile.c_str()), 0, 0, 0, 0, c.rows), 0);
        EXPECT_EQ(Tst().lastMode, c.box);  // the box reaches the reader's factory
        CImage* image = nullptr;
        ASSERT_EQ(file.ReadReducedImage(image), 0);
        ASSERT_NE(image, nullptr);
        std::unique_ptr<CImage> owned(image);
        EXPECT_EQ(long(image->Width()), c.outW);
        EXPECT_EQ(long(image->Height()), c.outH);
        EXPECT_EQ(Tst().readCalls, c.readCalls);
        std::vector<uint32_t> px = ImagePixels(*image);
        if (c.ownScaled) {
            EXPECT_EQ(Tst().scaledWidth, c.outW);
            EXPECT_EQ(Tst().scaledHeight, c.outH);
            EXPECT_EQ(px[0], 0xFF123456u);
        } else if (std::string(c.what) == "sampled") {
            // Output row k is source row 16 k: the row shows in the blue
            // channel, which the across-shrink averages over equal values.
            for (long k = 0; k < 75; ++k) {
                ASSERT_EQ(Tst().firstRows[size_t(k)], 16 * k) << k;
                ASSERT_EQ(px[size_t(k * 100)] & 0xFF, uint32_t((16 * k) & 0xFF)) << k;
            }
        } else if (std::string(c.what) == "same size") {
            EXPECT_EQ(px[size_t(79 * 100 + 99)], TstPixel(99, 79));
        }
    }
}

TEST_F(MrImageFile, ReducedReadOfAJpegAndItsFailures)
{
    Picture pattern = MakePattern(640, 480);
    const std::string path = (host->Root() / "large.jpg").string();
    ASSERT_EQ(WriteJpeg(path, pattern, 3), 0);
    {
        CImTileImageFile file(80);
        ASSERT_EQ(file.Open(CFileSp(path.c_str()), 0, 0, 0, 0, 1), 0);
        CImage* image = nullptr;
        ASSERT_EQ(file.ReadReducedImage(image), 0);
        std::unique_ptr<CImage> owned(image);
        ASSERT_EQ(image->Width(), 80u);
        ASSERT_EQ(image->Height(), 60u);
        std::vector<uint32_t> px = ImagePixels(*image);
        // The smooth pattern survives sampling every 8th row and averaging 8
        // pixels across, within JPEG's few levels.
        for (long y = 0; y < 60; y += 9)
            for (long x = 0; x < 80; x += 11) {
                uint32_t want = pattern.At(8 * x + 3, 8 * y);
                uint32_t have = px[size_t(y * 80 + x)];
                for (int s : {8, 16})
                    EXPECT_NEAR(Channel(have, s), Channel(want, s), 12) << x << "," << y;
            }
    }
    // A reader's error and a cancel leave no image.
    for (bool cancel : {false, true}) {
        Tst() = TstPicture();
        Tst().width = 1600;
        Tst().height = 1200;
        Tst().failAtCall = cancel ? -1 : 5;
        CTestOmbrixHost::Cancel() = cancel;
        CImTileImageFile file(100);
        ASSERT_EQ(file.Open(CFileSp(tstFile.c_str()), 0, 0, 0, 0, 1), 0);
        CImage* image = nullptr;
        EXPECT_EQ(file.ReadReducedImage(image), cancel ? long(kUlvraErrCancelled) : long(kUlvraErrIO));
        EXPECT_EQ(image, nullptr);
        CTestOmbrixHost::Cancel() = false;
    }
}

}  // namespace
