/*
 * Converts a bitmap block held in memory into a new opaque image. The constructor checks the
 * header and works out where the colour table and the rows start; Convert then makes the image and
 * picks a row converter by depth. The converters share EachRow, which walks the rows and turns
 * them the right way up, so each supplies only the unpacking of one row. Nothing is copied from
 * the block before conversion, so it has to stay in place until then.
 */
#include "playback/CBitMapRead.h"

#include <formats/CImImageFile.h>

#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <cstdint>

namespace {
constexpr uint32_t kOpaque = 0xFF000000u;
}

// The converter stays invalid until every check has passed. A height of zero or less is refused,
// which rules out top-down bitmaps, whose height is negative.
CBitMapRead::CBitMapRead(const BITMAPINFOHEADER* dib, unsigned long blockSize)
{
    if (!dib || dib->biSize < sizeof(BITMAPINFOHEADER) || dib->biWidth <= 0 || dib->biHeight <= 0)
        return;
    const auto* block = reinterpret_cast<const unsigned char*>(dib);
    width = dib->biWidth;
    height = dib->biHeight;
    depth = dib->biBitCount;
    tableEntries = TableEntries(*dib);
    const uint64_t tableStart = dib->biSize;
    // Computed in 64 bits so that a huge entry count cannot wrap round to a small offset.
    const uint64_t pixelStart = tableStart + uint64_t(tableEntries) * 4;
    if (blockSize) {
        // With a 40-byte header, 10 x 2 pixels at 24 bits and no table, the block must hold 40 + 0
        // + 2 x 32 = 104 bytes.
        const uint64_t rows = uint64_t(RowBytes(width, depth)) * uint64_t(height);
        if (tableEntries > 256 || pixelStart + rows > blockSize)
            return;
    }
    colours = block + tableStart;
    pixels = block + pixelStart;
    valid = 1;
}

CBitMapRead::~CBitMapRead() = default;

unsigned long CBitMapRead::RowBytes(long width, unsigned depth)
{
    if (depth == 32)
        return static_cast<unsigned long>(width) * 4;
    // Rows are padded to whole 32-bit words: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 =
    // 8 words, so 32 bytes for 30 bytes of pixels.
    return static_cast<unsigned long>(((uint64_t(width) * depth + 31) / 32) * 4);
}

unsigned long CBitMapRead::TableEntries(const BITMAPINFOHEADER& header)
{
    if (header.biBitCount < 8)
        return 1ul << header.biBitCount;
    // A palette of 0 entries means all of them: the pixels of an 8-bit
    // bitmap must not be read as its colours.
    if (header.biBitCount == 8 && header.biClrUsed == 0)
        return 256;
    // Depths above 8 may carry a table too. Their pixels do not use it, but its entries must still
    // be skipped to reach the rows.
    return header.biClrUsed;
}

unsigned long CBitMapRead::Colour(unsigned index) const
{
    // An index past a short table stays inside the table: black.
    if (index >= tableEntries)
        return kOpaque;
    // Entries are stored blue, green, red and an unused byte: 10 20 30 00 in hex gives FF302010.
    const unsigned char* entry = colours + size_t(index) * 4;
    return kOpaque | uint32_t(entry[2]) << 16 | uint32_t(entry[1]) << 8 | entry[0];
}

long CBitMapRead::Convert(CImage** out)
{
    if (!out)
        return kUlvraErrInvalidParameter;
    *out = nullptr;
    if (!valid)
        return kUlvraErrInvalidFormat;
    CImage* image = NewOmbrixDiscardImage(width, height);
    if (!image)
        return kUlvraErrOutOfMemory;
    long err = 0;
    switch (depth) {
    case 1: err = Convert1(image); break;
    case 4: err = Convert4(image); break;
    case 8: err = Convert8(image); break;
    case 16: err = Convert16(image); break;
    case 24: err = Convert24(image); break;
    case 32: err = Convert32(image); break;
    default: break;
    }
    if (err) {
        // The caller's pointer is still null here, so a failed conversion hands out no half-filled
        // image.
        delete image;
        return err;
    }
    *out = image;
    return kUlvraNoError;
}

template <class RowOp> long CBitMapRead::EachRow(CImage* image, RowOp op)
{
    if (!image)
        return kUlvraErrInvalidParameter;
    CImNavigator to(image, nullptr, 1, 0, nullptr);
    if (!to.IsValid())
        return kUlvraErrOutOfMemory;
    const CImRowView view = to.View();
    // The step between rows follows from the bitmap's own width, not from the clipped width w;
    // otherwise a narrower view would shift every row after the first.
    const unsigned long rowBytes = RowBytes(width, depth);
    const long w = long(view.width) < width ? long(view.width) : width;
    const long h = long(view.height) < height ? long(view.height) : height;
    for (long i = 0; i < h; ++i)
        op(pixels + size_t(i) * rowBytes, view.Words(static_cast<unsigned long>(height - 1 - i)), w);
    return kUlvraNoError;
}

long CBitMapRead::Convert1(CImage* image)
{
    return EachRow(image, [this](const unsigned char* row, uint32_t* out, long w) {
        // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 7 - 2 = 5.
        for (long x = 0; x < w; ++x)
            out[x] = Colour((row[x >> 3] >> (7 - (x & 7))) & 1);
    });
}

long CBitMapRead::Convert4(CImage* image)
{
    return EachRow(image, [this](const unsigned char* row, uint32_t* out, long w) {
        // Even pixels sit in the high half of the byte, odd pixels in the low half.
        for (long x = 0; x < w; ++x)
            out[x] = Colour((x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4);
    });
}

long CBitMapRead::Convert8(CImage* image)
{
    return EachRow(image, [this](const unsigned char* row, uint32_t* out, long w) {
        for (long x = 0; x < w; ++x)
            out[x] = Colour(row[x]);
    });
}

long CBitMapRead::Convert16(CImage* image)
{
    return EachRow(image, [](const unsigned char* row, uint32_t* out, long w) {
        for (long x = 0; x < w; ++x) {
            const uint32_t word = uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8;
            // Each 5-bit field lands in the top of its byte with the low three bits zero, so the
            // brightest word, 7FFF, becomes F8F8F8 and not FFFFFF.
            const uint32_t r = (word >> 7) & 0xF8, g = (word >> 2) & 0xF8, b = (word << 3) & 0xFF;
            out[x] = kOpaque | r << 16 | g << 8 | b;
        }
    });
}

long CBitMapRead::Convert24(CImage* image)
{
    return EachRow(image, [](const unsigned char* row, uint32_t* out, long w) {
        for (long x = 0; x < w; ++x) {
            const unsigned char* p = row + 3 * x;
            out[x] = kOpaque | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    });
}

long CBitMapRead::Convert32(CImage* image)
{
    return EachRow(image, [](const unsigned char* row, uint32_t* out, long w) {
        for (long x = 0; x < w; ++x) {
            const unsigned char* p = row + 4 * x;
            // The fourth byte of the pixel is ignored; alpha is set to opaque whatever it holds.
            out[x] = kOpaque | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    });
}
