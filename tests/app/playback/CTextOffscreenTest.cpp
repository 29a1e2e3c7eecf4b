// The glyph offscreen: characters measured and drawn at four times the
// size into a one-bit bitmap, each 4 x 4 block turned into one pixel's
// alpha; the font list it draws from; the shared text bitmap.
#include "playback/CTextOffscreen.h"

#include "ShowPageTestSupport.h"

#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>

namespace orvane::test {
namespace {

using TextOffscreenTest = ShowPageTest;

// An offscreen on an image of the size, its pixels preset.
struct SOffscreen {
    std::unique_ptr<CImage> image;
    std::unique_ptr<CTextOffscreen> screen;
    SOffscreen(CFontScanner* fonts, unsigned long w, unsigned long h, uint32_t preset)
    {
        image = ShowPageTest::Picture(w, h, [preset](unsigned long, unsigned long) { return preset; });
        screen = std::make_unique<CTextOffscreen>(fonts);
        screen->SetImage(image.get());
    }
    // Sets bit (x, y) of the bitmap, y counted from the top of the picture.
    void Set(unsigned long x, unsigned long y)
    {
        auto* bits = const_cast<unsigned char*>(screen->Bits());
        const unsigned long row = screen->Rows() - 1 - y;
        bits[row * screen->Stride() + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    }
    // Sets n of the 16 bits of image pixel (px, py).
    void Cover(unsigned long px, unsigned long py, int n)
    {
        for (int i = 0; i < n; ++i)
            Set(px * 4 + unsigned(i % 4), py * 4 + unsigned(i / 4));
    }
};

TEST_F(TextOffscreenTest, TheBitmapIsFourTimesTheImageOneBitBottomUp)
{
    SOffscreen o(fonts.get(), 5, 3, 0);
    EXPECT_EQ(err_, 0);
    EXPECT_EQ(o.screen->Image(), o.image.get());
    EXPECT_EQ(o.screen->Rows(), 12u);
    EXPECT_EQ(o.screen->Stride(), 4u) << "20 bits in a row of 32";
    CTextOffscreen none(fonts.get());
    none.SetImage(nullptr);
    EXPECT_EQ(err_, kUlvraErrOutOfMemory);
    EXPECT_EQ(none.Image(), nullptr);
}

TEST_F(TextOffscreenTest, EachBlockOfSixteenBitsIsOnePixelsAlpha)
{
    const struct {
        int bits;
        float opacity;
        uint32_t alpha;  // of a pixel whose alpha was 0x40
    } cases[] = {
        {16, 1.0f, 255},  // full coverage
        {8, 1.0f, 127},   // 8 x 65280 >> 12
        {8, 0.5f, 63},    // 8 x 32640 >> 12
        {1, 1.0f, 15},
        {4, 0.25f, 15},   // 4 x 16320 >> 12
        {0, 1.0f, 0x40},  // no coverage: the pixel keeps its alpha
    };
    for (const auto& c : cases) {
        SOffscreen o(fonts.get(), 4, 2, 0x40123456u);
        o.Cover(1, 0, c.bits);
        ASSERT_EQ(o.screen->Downsample(c.opacity), 0);
        const std::vector<uint32_t> p = Pixels(o.image.get());
        EXPECT_EQ(p[1] >> 24, c.alpha) << c.bits << " bits at " << c.opacity;
        EXPECT_EQ(p[1] & 0xFFFFFFu, 0x123456u) << "the colour stays";
        EXPECT_EQ(p[0], 0x40123456u);
        EXPECT_EQ(p[4 + 1], 0x40123456u) << "the row below is another block";
    }
}

TEST_F(TextOffscreenTest, TheBottomRowOfMemoryIsTheImagesLastRowAndOddWidthsLeaveTheirLastColumn)
{
    SOffscreen o(fonts.get(), 3, 2, 0);
    o.Cover(0, 1, 16);  // bottom-left pixel: the first bytes in memory
    o.Cover(2, 0, 16);  // the last column of an odd width
    EXPECT_EQ(o.screen->Bits()[0], 0xF0) << "memory starts with the bottom row";
    ASSERT_EQ(o.screen->Downsample(1.0f), 0);
    const std::vector<uint32_t> p = Pixels(o.image.get());
    EXPECT_EQ(p[3] >> 24, 255u);
    EXPECT_EQ(p[2], 0u) << "only pixel pairs are visited";
}

TEST_F(TextOffscreenTest, CharactersMeasureAQuarterOfTheirFourTimesSize)
{
    CTextOffscreen screen(fonts.get());
    long width = -1;
    unsigned long height = 99;
    ASSERT_EQ(screen.Measure(&width, &height, "", Style(10)), 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0u);
    // Liberation Sans at size 10 draws with an em of 40 bitmap pixels; its
    // cell is (1854 + 434) / 2048 em: 36 + 8 = 44 pixels, 11 image pixels.
    // Advances in font units of 2048 per em: W 1933, i 455, m 1706,
    // space 569, A 1366; at 40 pixels 38, 9, 33, 11 and 27, each counted
    // as (n + 2) / 4.
    const struct {
        const char* text;
        long width;
    } cases[] = {
        {"W", 10}, {"i", 2}, {"m", 8}, {" ", 3}, {"A", 7}, {"Wim A", 10 + 2 + 8 + 3 + 7},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(screen.Measure(&width, &height, c.text, Style(10)), 0);
        EXPECT_EQ(width, c.width) << c.text;
        EXPECT_EQ(height, 11u) << c.text;
    }
    // Size 18: em 72, cell 65 + 15 = 80 pixels, 20 image pixels; W 68 -> 17.
    ASSERT_EQ(screen.Measure(&width, &height, "W", Style(18)), 0);
    EXPECT_EQ(width, 17);
    EXPECT_EQ(height, 20u);
}

TEST_F(TextOffscreenTest, AGlyphIsDrawnOnItsCellBottomWithItsWidthsInImagePixels)
{
    // A work image as tall as the cell: the glyph's cell fills it.
    SOffscreen o(fonts.get(), 40, 11, 0);
    float a = 0, b = 0, c = 0, total = 0;
    const char glyph[4] = {'H', 0, 0, 0};
    const CTextInfo style = Style(10);
    ASSERT_EQ(o.screen->DrawGlyph(&a, &b, &c, &total, glyph, 0, 11, &style, false, true), 0);
    // H: 1479 units, 28.9 -> 29 pixels at 40: a quarter of A + B + C.
    EXPECT_FLOAT_EQ(total, 29.0f / 4);
    EXPECT_FLOAT_EQ(a + b + c, total);
    EXPECT_GT(b, 4.0f) << "the black box";
    EXPECT_GT(a, 0.0f) << "H has a side bearing";
    ASSERT_EQ(o.screen->Downsample(1.0f), 0);
    const std::vector<uint32_t> p = Pixels(o.image.get());
    // At an em of 40 bitmap pixels the H's cap height is 1409 / 2048 em, 27.5
    // pixels: image rows 2 to 8 above a baseline 8 pixels (two rows) over
    // the cell's bottom. Each stem is 4 bitmap pixels wide, one image
    // pixel's worth of coverage split over two columns (4 + 12 bits: 63 and
    // 191, or 8 + 8: 127 and 127), so a row through both stems sums to
    // about 2 x 255; the crossbar row holds more.
    std::vector<unsigned long> rowSums(11, 0);
    unsigned long beyond = 0;
    for (unsigned long y = 0; y < 11; ++y)
        for (unsigned long x = 0; x < 40; ++x) {
            const uint32_t alpha = p[y * 40 + x] >> 24;
            rowSums[y] += alpha;
            beyond += x >= 8 && alpha != 0;
        }
    for (unsigned long y : {0ul, 1ul, 9ul, 10ul})
        EXPECT_EQ(rowSums[y], 0u) << "row " << y;
    unsigned long crossbars = 0;
    for (unsigned long y = 2; y <= 8; ++y) {
        EXPECT_GE(rowSums[y], 2u * 250) << "row " << y;
        crossbars += rowSums[y] > 3u * 255;
    }
    EXPECT_EQ(crossbars, 1u);
    EXPECT_EQ(beyond, 0u) << "nothing lies past the advance";
    // Cleared first: a second glyph replaces the first.
    const char dot[4] = {'.', 0, 0, 0};
    ASSERT_EQ(o.screen->DrawGlyph(&a, &b, &c, &total, dot, 0, 11, &style, false, true), 0);
    unsigned long set = 0;
    for (unsigned long i = 0; i < o.screen->Stride() * o.screen->Rows(); ++i)
        set += o.screen->Bits()[i] != 0;
    EXPECT_GT(set, 0u);
    EXPECT_LT(set, 20u) << "only the dot is left";
}

TEST_F(TextOffscreenTest, TheFontComesFromTheListAtFourTimesTheSize)
{
    CTextOffscreen screen(fonts.get());
    CTextInfo style = Style(12);
    style.bold = 1;
    style.italic = 1;
    style.underline = 1;
    LOGFONTA font = screen.FontFor(style);
    EXPECT_STREQ(font.lfFaceName, "Liberation Sans");
    EXPECT_EQ(font.lfHeight, -48);
    EXPECT_EQ(font.lfWidth, 0);
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfItalic, 1);
    EXPECT_EQ(font.lfUnderline, 1);
    style.bold = 0;
    EXPECT_EQ(screen.FontFor(style).lfWeight, 400);
    // An index outside the list draws with the style's face name; a size
    // from a damaged file is held to the largest one drawn.
    style.fontIndex = 100000;
    std::strcpy(style.faceName, "DejaVu Sans");
    style.size = 0x7FFFFFFF;
    font = screen.FontFor(style);
    EXPECT_STREQ(font.lfFaceName, "DejaVu Sans");
    EXPECT_EQ(font.lfHeight, -4 * CTextOffscreen::kMaxSize);
}

TEST_F(TextOffscreenTest, TheFontListHoldsTheOutlineFamiliesOnceEach)
{
    ASSERT_TRUE(fonts->IsValid());
    ASSERT_GT(fonts->Count(), 2u);
    EXPECT_GE(fonts->FindFace("Liberation Sans"), 0);
    EXPECT_GE(fonts->FindFace("Helvetica"), 0) << "its metric twin is installed";
    EXPECT_EQ(fonts->FindFace("liberation sans"), -1) << "names match exactly";
    EXPECT_EQ(fonts->FindFace("No Such Family 42"), -1);
    LOGFONTA font{};
    ASSERT_TRUE(fonts->Font(fonts->FindFace("DejaVu Sans"), font));
    EXPECT_STREQ(font.lfFaceName, "DejaVu Sans");
    EXPECT_FALSE(fonts->Font(-1, font));
    EXPECT_FALSE(fonts->Font(long(fonts->Count()), font));
    // An offscreen without a list makes its own.
    CTextOffscreen own(nullptr);
    ASSERT_NE(own.Fonts(), nullptr);
    EXPECT_EQ(own.Fonts()->Count(), fonts->Count());
}

TEST_F(TextOffscreenTest, TheSharedTextBitmapIsOneBitTopDown)
{
    ASSERT_EQ(CreateMonoTextBitmap(), 0);
    BITMAP bitmap{};
    ASSERT_EQ(GetObjectA(MonoTextBitmap(), sizeof bitmap, &bitmap), int(sizeof bitmap));
    EXPECT_EQ(bitmap.bmWidth, 2560);
    EXPECT_EQ(bitmap.bmHeight, 1920);
    EXPECT_EQ(bitmap.bmBitsPixel, 1);
    DestroyMonoTextBitmap();
    EXPECT_EQ(MonoTextBitmap(), nullptr);
    DestroyMonoTextBitmap();
}

}  // namespace
}  // namespace orvane::test
