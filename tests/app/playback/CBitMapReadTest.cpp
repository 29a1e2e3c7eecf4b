/*
 * Small packed bitmaps are built in memory, read through CBitMapRead and compared with pixels
 * worked out by hand. PackedDib and Table lay out the header, colours and rows, the reader checks
 * and converts them, and ImagePixels flattens the result. The reader's pixel pointer goes into the
 * caller's buffer, so that buffer must outlive it. The second case covers blocks and headers that
 * are refused, and a depth that has no converter.
 */
#include "playback/CBitMapRead.h"

#include "../document/DocumentTestSupport.h"

#include <imaging/CImage.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace orvane::test {
namespace {

using Bytes = std::vector<uint8_t>;
using Pixels = std::vector<uint32_t>;

// A packed DIB: the header, the colour table as given and the rows as given,
// bottom row first.
Bytes PackedDib(int depth, long width, long height, DWORD clrUsed, const Bytes& table, const Bytes& rows)
{
    // The fields not set below stay 0, the compression among them, which means plain uncompressed
    // rows.
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = WORD(depth);
    h.biClrUsed = clrUsed;
    // Copied in place into a block of its final size (optimised GCC
    // misreads inserts behind the header).
    Bytes out(sizeof h + table.size() + rows.size());
    std::memcpy(out.data(), &h, sizeof h);
    if (!table.empty())
        std::memcpy(out.data() + sizeof h, table.data(), table.size());
    if (!rows.empty())
        std::memcpy(out.data() + sizeof h + table.size(), rows.data(), rows.size());
    return out;
}

// Four-byte entries blue, green, red, spare.
Bytes Table(std::initializer_list<uint32_t> rgb, size_t entries)
{
    Bytes out;
    // The spare byte is set to 0xEE, not 0 or 0xFF, so a reader that took it for alpha would give
    // visibly wrong pixels. Red 0xFF0000 becomes the bytes 00 00 FF EE. Entries not given are
    // filled with 0x11.
    for (uint32_t c : rgb)
        out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0xEE});
    out.resize(entries * 4, 0x11);
    return out;
}

// An image that cannot be opened gives an empty list, so the comparison fails and no pixel is
// touched.
Pixels ImagePixels(CImage* image)
{
    Pixels out;
    CImNavigator nav(image, nullptr, 0, 0, nullptr);
    if (!nav.IsValid())
        return out;
    const CImRowView v = nav.View();
    for (unsigned long y = 0; y < v.height; ++y)
        for (unsigned long x = 0; x < v.width; ++x)
            out.push_back(v.Words(y)[x]);
    return out;
}

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;
constexpr uint32_t A = 0xFF000000;

class CBitMapReadTest : public DocumentTest {};

TEST_F(CBitMapReadTest, EveryDepthBecomesOpaqueArgbTopRowFirst)
{
    // In the short-table case index 5 lies beyond the two entries and becomes opaque black. In
    // 5-5-5 a full channel of 31 shifted up by 3 is 0xF8, not 0xFF, as the low bits stay 0.
    const struct {
        const char* what;
        int depth;
        long width, height;
        DWORD clrUsed;
        Bytes table;
        size_t pixelOffset;  // after the header
        Bytes rows;          // bottom row first
        Pixels expected;     // top row first
    } cases[] = {
        {"1 bit, ten wide: both rows whole, bits past the width ignored", 1, 10, 2, 0, Table({kBlue, kWhite}, 2), 8,
         {0b10110000, 0b01111111, 0, 0, 0b01000000, 0b10000000, 0, 0},
         {A | kBlue, A | kWhite, A | kBlue, A | kBlue, A | kBlue, A | kBlue, A | kBlue, A | kBlue, A | kWhite, A | kBlue,
          A | kWhite, A | kBlue, A | kWhite, A | kWhite, A | kBlue, A | kBlue, A | kBlue, A | kBlue, A | kBlue, A | kWhite}},
        {"4 bits, sixteen colours whatever biClrUsed says", 4, 3, 1, 0, Table({kRed, kGreen, kBlue}, 16), 64,
         {0x12, 0x00, 0, 0}, {A | kGreen, A | kBlue, A | kRed}},
        {"8 bits, a short table", 8, 3, 1, 2, Table({kGreen, kWhite}, 2), 8, {1, 0, 5, 0},
         {A | kWhite, A | kGreen, A}},
        {"8 bits, biClrUsed 0 is a full table", 8, 2, 1, 0, Table({kRed, kBlue}, 256), 1024, {1, 0, 0, 0},
         {A | kBlue, A | kRed}},
        {"16 bits, 5-5-5 shifted up", 16, 3, 1, 0, {}, 0, {0xFF, 0x7F, 0x00, 0x7C, 0x1F, 0x00, 0, 0},
         {0xFFF8F8F8, 0xFFF80000, 0xFF0000F8}},
        {"24 bits, three wide: rows of twelve bytes, the first at the bottom", 24, 3, 2, 0, {}, 0,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xAA, 0xAA, 0xAA, 10, 20, 30, 40, 50, 60, 70, 80, 90, 0xAA, 0xAA, 0xAA},
         {0xFF1E140A, 0xFF3C3228, 0xFF5A5046, 0xFF030201, 0xFF060504, 0xFF090807}},
        {"32 bits, the spare byte is no alpha", 32, 2, 1, 0, {}, 0, {1, 2, 3, 0, 4, 5, 6, 0x80},
         {0xFF030201, 0xFF060504}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes dib = PackedDib(c.depth, c.width, c.height, c.clrUsed, c.table, c.rows);
        const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
        CBitMapRead reader(header, dib.size());
        ASSERT_TRUE(reader.IsValid());
        // The pixels start behind the 40-byte header and the colour table: two entries of 4 bytes
        // put them at 48.
        EXPECT_EQ(reader.PixelData() - dib.data(), ptrdiff_t(40 + c.pixelOffset));
        // Rows are padded to 4 bytes: three pixels of 24 bits need 9 bytes and take 12, so two
        // rows are 24.
        EXPECT_EQ(CBitMapRead::RowBytes(c.width, unsigned(c.depth)) * unsigned(c.height), c.rows.size());
        CImage* image = nullptr;
        ASSERT_EQ(reader.Convert(&image), 0);
        // The image from Convert belongs to the caller.
        std::unique_ptr<CImage> owned(image);
        EXPECT_EQ(image->Width(), unsigned(c.width));
        EXPECT_EQ(image->Height(), unsigned(c.height));
        EXPECT_EQ(ImagePixels(image), c.expected);
    }
}

TEST_F(CBitMapReadTest, ABlockTooShortOrABadHeaderIsRefused)
{
    const Bytes whole = PackedDib(24, 3, 2, 0, {}, Bytes(24, 7));
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(whole.data());
    EXPECT_TRUE(CBitMapRead(header, whole.size()).IsValid());
    // The block needs 40 + 24 = 64 bytes, and 63 are already too few.
    EXPECT_FALSE(CBitMapRead(header, whole.size() - 1).IsValid());
    // The block is long enough for the 300 entries it claims, so the refusal comes from the count
    // itself: 8 bits can address no more than 256.
    Bytes table = PackedDib(8, 2, 1, 300, Bytes(1200), Bytes(4));
    EXPECT_FALSE(CBitMapRead(reinterpret_cast<const BITMAPINFOHEADER*>(table.data()), table.size()).IsValid());
    for (long h : {0L, -2L}) {
        Bytes bad = PackedDib(24, 3, h, 0, {}, Bytes(24));
        CBitMapRead reader(reinterpret_cast<const BITMAPINFOHEADER*>(bad.data()), bad.size());
        EXPECT_FALSE(reader.IsValid()) << h;
        // The pointer starts as something other than null, which shows that a refused Convert
        // clears it and does not just leave it alone.
        CImage* image = reinterpret_cast<CImage*>(1);
        EXPECT_EQ(reader.Convert(&image), 2);
        EXPECT_EQ(image, nullptr);
    }
    // A depth without a converter gives the image as it was made.
    Bytes two = PackedDib(2, 4, 1, 0, Bytes(16), Bytes(4));
    // An unsupported depth is no error: the call returns 0 and an image that still has to be
    // deleted, so success does not prove that pixels were converted.
    CBitMapRead reader(reinterpret_cast<const BITMAPINFOHEADER*>(two.data()));
    CImage* image = nullptr;
    ASSERT_EQ(reader.Convert(&image), 0);
    delete image;
}

}  // namespace
}  // namespace orvane::test
