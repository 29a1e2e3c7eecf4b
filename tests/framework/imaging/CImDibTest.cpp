/*
 * Checks how device-independent bitmaps are read, copied and drawn. A helper builds header, colour
 * entries and bottom-up rows in memory; Layout turns such a block into sizes and an end pointer or
 * returns an error code, and CopyRows moves the pixels into a raster. Transfer runs first against
 * a fake that logs its calls in shared globals, which must be reset before each run, then against
 * real GDI. The last test feeds malformed files to Layout.
 */
#include "imaging/CImDib.h"

#include "ImTestRaster.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <win32/Win32.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

using orvane::test::Raster;

namespace {

// A bitmap in memory: header, colour entries, then bottom-up rows, with
// room for the pixel bytes the header asks for.
struct Dib {
    std::vector<uint32_t> words; // keeps the header aligned
    // Exact byte count, which can be up to 3 less than the storage, since words holds whole 4-byte
    // units.
    size_t length = 0;

    Dib(long width, long height, int bits, unsigned long colours = 0)
    {
        // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, so 3 words or 12 bytes, of
        // which 9 hold pixels.
        const size_t row = ((size_t(bits) * size_t(width) + 31) / 32) * 4;
        length = 40 + colours * 4 + row * size_t(height);
        words.assign((length + 3) / 4, 0);
        *Header() = { 40, LONG(width), LONG(height), 1, WORD(bits), BI_RGB, 0, 0, 0, DWORD(colours), 0 };
    }
    BITMAPINFOHEADER* Header() { return reinterpret_cast<BITMAPINFOHEADER*>(words.data()); }
    unsigned char* Bytes() { return reinterpret_cast<unsigned char*>(words.data()); }
    // Pixel (x, y) counted from the picture's top row.
    unsigned char* At(long x, long y)
    {
        const BITMAPINFOHEADER& h = *Header();
        const size_t row = ((size_t(h.biBitCount) * size_t(h.biWidth) + 31) / 32) * 4;
        // Height - 1 - y turns the top-down y into the stored bottom-up row. In a 3x2 picture of
        // 24 bits, (1, 0) lies at 40 + 12 * 1 + 3 = byte 55. The division by 8 needs a depth of
        // whole bytes.
        return Bytes() + 40 + h.biClrUsed * 4 + row * size_t(h.biHeight - 1 - y) + size_t(x) * (h.biBitCount / 8);
    }
};

} // namespace

TEST(CImDibLayout, RefusesHeadersThatAreNotSupportedOrDoNotFitTheBlock)
{
    struct Case {
        const char* fault;
        std::function<void(BITMAPINFOHEADER&)> change;
        // Added to the real 64 bytes, so -(64 - 39) announces 39, one less than a header.
        long lengthDelta;
        // Expected result: 0 accepts, 2 rejects the form of the header, 8 rejects sizes that do
        // not add up or do not fit.
        long code;
    } cases[] = {
        { "none", [](BITMAPINFOHEADER&) {}, 0, 0 },
        { "block shorter than a header", [](BITMAPINFOHEADER&) {}, -(64 - 39), 8 },
        { "header size 39", [](BITMAPINFOHEADER& h) { h.biSize = 39; }, 0, 2 },
        { "8 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 8; }, 0, 2 },
        { "16 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 16; }, 0, 2 },
        { "run-length coded", [](BITMAPINFOHEADER& h) { h.biCompression = BI_RLE8; }, 0, 2 },
        { "bit fields", [](BITMAPINFOHEADER& h) { h.biCompression = BI_BITFIELDS; }, 0, 2 },
        { "width 0", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }, 0, 2 },
        { "negative width", [](BITMAPINFOHEADER& h) { h.biWidth = -3; }, 0, 2 },
        { "top-down", [](BITMAPINFOHEADER& h) { h.biHeight = -2; }, 0, 2 },
        { "image size below the rows", [](BITMAPINFOHEADER& h) { h.biSizeImage = 23; }, 0, 8 },
        { "image size past the block", [](BITMAPINFOHEADER& h) { h.biSizeImage = 0xFFFFFFFF; }, 0, 8 },
        { "colour table past the block", [](BITMAPINFOHEADER& h) { h.biClrUsed = 0x40000000; }, 0, 8 },
        { "header size past the block", [](BITMAPINFOHEADER& h) { h.biSize = 0xFFFFFFF0; }, 0, 8 },
        { "rows past the block", [](BITMAPINFOHEADER& h) { h.biHeight = 3; }, 0, 8 },
        { "last byte missing", [](BITMAPINFOHEADER&) {}, -1, 8 },
        { "rows whose size wraps 64 bits",
            [](BITMAPINFOHEADER& h) {
                h.biBitCount = 32;
                h.biWidth = 0x7FFFFFFF;
                h.biHeight = 0x7FFFFFFF;
            },
            0, 8 },
        { "image size exact", [](BITMAPINFOHEADER& h) { h.biSizeImage = 24; }, 0, 0 },
    };
    for (auto& c : cases) {
        // A fresh bitmap for each case keeps one case's header edits out of the next. Its 40 + 2 *
        // 12 = 64 bytes are the base of the table: an image size of 23 is one short of the rows,
        // 24 is exact, and a height of 3 needs 36.
        Dib dib(3, 2, 24);
        ASSERT_EQ(dib.length, 64u);
        c.change(*dib.Header());
        CImDibLayout layout;
        EXPECT_EQ(CImDib::Layout(dib.Header(), uint64_t(long(dib.length) + c.lengthDelta), layout), c.code) << c.fault;
    }
    CImDibLayout layout;
    EXPECT_EQ(CImDib::Layout(nullptr, 64, layout), 2);
}

TEST(CImDibLayout, RowsEndAfterTheColourTableAndTheImageSize)
{
    Dib dib(3, 2, 24, 2);
    CImDibLayout layout;
    ASSERT_EQ(CImDib::Layout(dib.Header(), dib.length, layout), 0);
    EXPECT_EQ(layout.width, 3u);
    EXPECT_EQ(layout.height, 2u);
    EXPECT_EQ(layout.rowBytes, 12u);
    EXPECT_EQ(layout.end, dib.Bytes() + 40 + 8 + 24);
    // Without a known length only the header's own sums are checked.
    dib.Header()->biSizeImage = 4000;
    // 4000 bytes reach far beyond the real block; end is computed from them but must not be read
    // through here.
    EXPECT_EQ(CImDib::Layout(dib.Header(), CImDib::kUnknownLength, layout), 0);
    EXPECT_EQ(layout.end, dib.Bytes() + 40 + 8 + 4000);
    dib.Header()->biSizeImage = 8;
    // 8 is below the 24 bytes of the rows, which the header alone reveals, so it is refused even
    // without a length.
    EXPECT_EQ(CImDib::Layout(dib.Header(), CImDib::kUnknownLength, layout), 8);
}

TEST(CImDibRows, TopStoredRowLastAlphaFromTheFourthByteOrZero)
{
    Dib rgb(3, 2, 24);
    for (long y = 0; y < 2; ++y)
        for (long x = 0; x < 3; ++x) {
            unsigned char* p = rgb.At(x, y);
            p[0] = uint8_t(0x10 + x); // blue
            p[1] = uint8_t(0x20 + y); // green
            p[2] = 0x30; // red
        }
    Dib argb(3, 2, 32);
    for (long y = 0; y < 2; ++y)
        for (long x = 0; x < 3; ++x) {
            const uint32_t v = 0x80000000u + uint32_t(x + 16 * y);
            std::memcpy(argb.At(x, y), &v, 4);
        }
    CImDibLayout a, b;
    ASSERT_EQ(CImDib::Layout(rgb.Header(), rgb.length, a), 0);
    ASSERT_EQ(CImDib::Layout(argb.Header(), argb.length, b), 0);

    Raster t(3, 2, 1, 0xDEADBEEF);
    CImDib::CopyRows(a, t.View());
    EXPECT_EQ(t.at(0, 0), 0x00302010u);
    EXPECT_EQ(t.at(2, 1), 0x00302112u);
    EXPECT_EQ(t.at(3, 0), 0xDEADBEEFu) << "padding";

    // A bigger target is filled at its top-left; a smaller one takes the
    // picture's top-left.
    Raster big(4, 3, 0, 0x11111111);
    CImDib::CopyRows(b, big.View());
    EXPECT_EQ(big.at(0, 0), 0x80000000u);
    EXPECT_EQ(big.at(2, 1), 0x80000012u);
    EXPECT_EQ(big.at(3, 0), 0x11111111u);
    EXPECT_EQ(big.at(0, 2), 0x11111111u);
    Raster small(2, 1);
    CImDib::CopyRows(b, small.View());
    EXPECT_EQ(small.words, (std::vector<uint32_t> { 0x80000000u, 0x80000001u }));
}

namespace {

struct Call {
    int x, y, w, h;
    const void* bits;
    LONG biWidth, biHeight;
};
// Global because the fake has the signature of StretchDIBits, which leaves no place for a context
// argument.
std::vector<Call> calls;
int answer = 0; // what the first call gives; 0 = all lines

int FakeStretch(
    HDC, int x, int y, int w, int h, int, int, int, int, const void* bits, const BITMAPINFO* info, UINT, DWORD)
{
    calls.push_back({ x, y, w, h, bits, info->bmiHeader.biWidth, info->bmiHeader.biHeight });
    // The new call is already in the list, so a size of 1 means the first one. Later calls report
    // full success, whatever answer holds.
    if (calls.size() == 1 && answer != 0)
        return answer;
    return h;
}

} // namespace

TEST(CImDibTransfer, WholeBlockFirstThenTheRowsTheDeviceDidNotTake)
{
    Raster r(5, 4, 3);
    // Three columns from column 1 of a raster with stride 5 + 3 = 8: the rows of the view lie 32
    // bytes apart.
    CImRowView block(reinterpret_cast<CImVector*>(&r.at(1, 0)), r.stride * 4, 3, 4);
    struct Case {
        int first;
        int rowFrom; // -1: no row calls
    } cases[] = { { 0, -1 }, { int(GDI_ERROR), 0 }, { 2, 2 }, { 4, -1 } };
    for (auto c : cases) {
        calls.clear();
        answer = c.first;
        CImDib::Transfer(FakeStretch, nullptr, 10, 20, block);
        ASSERT_FALSE(calls.empty());
        const Call& whole = calls[0];
        EXPECT_EQ(whole.x, 10);
        EXPECT_EQ(whole.y, 20);
        EXPECT_EQ(whole.w, 3);
        EXPECT_EQ(whole.h, 4);
        EXPECT_EQ(whole.biWidth, 8) << "rows are 8 pixels apart";
        EXPECT_EQ(whole.biHeight, -4);
        EXPECT_EQ(whole.bits, block.first);
        // An answer of 2 means rows 0 and 1 are done, so 4 - 2 = 2 row calls follow, at y 22 and
        // 23.
        const size_t rows = c.rowFrom < 0 ? 0 : size_t(4 - c.rowFrom);
        ASSERT_EQ(calls.size(), 1 + rows) << c.first;
        for (size_t i = 0; i < rows; ++i) {
            const Call& row = calls[1 + i];
            EXPECT_EQ(row.y, 20 + c.rowFrom + int(i));
            EXPECT_EQ(row.h, 1);
            EXPECT_EQ(row.biWidth, 3);
            EXPECT_EQ(row.biHeight, 1);
            EXPECT_EQ(row.bits, block.Row(static_cast<unsigned long>(c.rowFrom + int(i))));
        }
    }
    // Rows that are not whole pixels apart go row by row at once.
    calls.clear();
    answer = 0;
    // 34 bytes are 8.5 pixels, a distance biWidth cannot express. Two calls for two rows show that
    // no whole-block call came first.
    CImRowView odd(block.first, 4 * 8 + 2, 3, 2);
    CImDib::Transfer(FakeStretch, nullptr, 0, 0, odd);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].bits, odd.Row(1));
}

TEST(CImDibTransfer, DrawsIntoAMemoryBitmapReadBackInBothRowOrders)
{
    Raster r(4, 3, 2);
    r.Fill([](unsigned long x, unsigned long y) { return 0xFF000000u | uint32_t(x << 16 | y << 8 | (x + y)); });
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 8, 6);
    ASSERT_NE(bitmap, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    CImDib::Transfer(StretchDIBits, dc, 2, 1, r.View());
    // GetDIBits requires that the bitmap is not selected into a device context.
    SelectObject(dc, old);
    for (LONG order : { 6L, -6L }) {
        BITMAPINFO info {};
        info.bmiHeader = { 40, 8, order, 1, 32, BI_RGB, 0, 0, 0, 0, 0 };
        std::vector<uint32_t> back(8 * 6, 0x12345678);
        ASSERT_EQ(GetDIBits(dc, bitmap, 0, 6, back.data(), &info, DIB_RGB_COLORS), 6);
        for (unsigned long y = 0; y < 3; ++y)
            for (unsigned long x = 0; x < 4; ++x) {
                // Drawing at (2, 1) moves picture row y to bitmap row y + 1, which bottom-up is 5
                // - (y + 1): row 0 is found at 4.
                const size_t row = order > 0 ? 6 - 1 - (y + 1) : y + 1;
                // The top byte of a 32-bit BI_RGB pixel carries no colour, so it is masked out.
                EXPECT_EQ(back[row * 8 + x + 2] & 0xFFFFFF, r.at(x, y) & 0xFFFFFF) << x << "," << y << " " << order;
            }
    }
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST(CImDibLayout, RefusesEveryMalformedInput)
{
    size_t seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(orvane::test::InputDir("dib") / "malformed")) {
        std::vector<unsigned char> bytes = orvane::test::ReadBytes(entry.path());
        // Rounded up and extended by 40 bytes, so that a header can be read even from an empty or
        // cut-off file. Layout is still told the file's own size.
        std::vector<uint32_t> block((bytes.size() + 3) / 4 + 10);
        std::memcpy(block.data(), bytes.data(), bytes.size());
        CImDibLayout layout;
        EXPECT_NE(CImDib::Layout(reinterpret_cast<BITMAPINFOHEADER*>(block.data()), bytes.size(), layout), 0)
            << entry.path().filename();
        ++seen;
    }
    EXPECT_GT(seen, 0u);
}
