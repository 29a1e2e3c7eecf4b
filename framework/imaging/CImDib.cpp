#include "CImDib.h"

#include "foundation/CWindowsEnv.h"

#include <cstring>

bool CImDib::Supported(const BITMAPINFOHEADER* header)
{
    return header && header->biSize >= 40 && (header->biBitCount == 24 || header->biBitCount == 32)
        && header->biCompression == BI_RGB && header->biWidth > 0 && header->biHeight > 0;
}

long CImDib::Layout(const BITMAPINFOHEADER* header, uint64_t length, CImDibLayout& out)
{
    if (!header)
        return 2;
    if (length < sizeof(BITMAPINFOHEADER))
        return 8;
    if (!Supported(header))
        return 2;
    // In 64 bits: the 32-bit row size of the bitmap rule wraps for widths
    // near 2^27 and would let a tiny block claim a huge picture.
    const uint64_t rowBytes = ((uint64_t(header->biBitCount) * uint64_t(uint32_t(header->biWidth)) + 31) / 32) * 4;
    const uint64_t height = uint64_t(header->biHeight);
    if (height > ~uint64_t(0) / rowBytes)
        return 8;
    const uint64_t rows = rowBytes * height;
    const uint64_t data = header->biSizeImage ? uint64_t(header->biSizeImage) : rows;
    // Stepping back one row a line from the end must stay inside the data.
    if (data < rows)
        return 8;
    // The sum can pass 2^64 with a huge picture and colour count.
    const unsigned __int128 wide = (unsigned __int128)header->biSize + (unsigned __int128)header->biClrUsed * 4 + data;
    if (wide > ~uint64_t(0) || (length != kUnknownLength && wide > length))
        return 8;
    const uint64_t end = uint64_t(wide);
    out.width = static_cast<unsigned long>(header->biWidth);
    out.height = static_cast<unsigned long>(height);
    out.bitCount = header->biBitCount;
    out.rowBytes = static_cast<unsigned long>(rowBytes);
    out.end = reinterpret_cast<const unsigned char*>(header) + end;
    return 0;
}

void CImDib::CopyRows(const CImDibLayout& layout, const CImRowView& target)
{
    const unsigned long width = target.width < layout.width ? target.width : layout.width;
    const unsigned long height = target.height < layout.height ? target.height : layout.height;
    const unsigned char* row = layout.end;
    for (unsigned long y = 0; y < height; ++y) {
        row -= layout.rowBytes;
        uint32_t* out = target.Words(y);
        if (layout.bitCount == 32) {
            std::memcpy(out, row, size_t(width) * 4);
            continue;
        }
        const unsigned char* p = row;
        for (unsigned long x = 0; x < width; ++x, p += 3)
            out[x] = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    }
}

void CImDib::Transfer(StretchProc stretch, HDC dc, int x, int y, const CImRowView& block)
{
    if (block.Empty())
        return;
    const int w = int(block.width), h = int(block.height);
    BITMAPINFO info {};
    info.bmiHeader = { 40, 0, 0, 1, 32, BI_RGB, 0, 0, 0, 0, 0 };
    int done = 0;
    // A top-down DIB as wide as the rows are apart, so that GDI steps from
    // row to row as the image does; the drawn width is the block's.
    if (block.bytesPerRow > 0 && block.bytesPerRow % 4 == 0 && block.bytesPerRow / 4 <= 0x7FFFFFFF) {
        info.bmiHeader.biWidth = LONG(block.bytesPerRow / 4);
        info.bmiHeader.biHeight = -h;
        const int lines = stretch(dc, x, y, w, h, 0, 0, w, h, block.first, &info, DIB_RGB_COLORS, SRCCOPY);
        if (lines == h)
            return;
        done = lines < 0 ? 0 : lines;
    }
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = 1;
    for (int i = done; i < h; ++i)
        stretch(
            dc, x, y + i, w, 1, 0, 0, w, 1, block.Row(static_cast<unsigned long>(i)), &info, DIB_RGB_COLORS, SRCCOPY);
}
