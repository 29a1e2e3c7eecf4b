// Device-independent bitmaps on the image side: where the rows of a 24- or
// 32-bit bitmap lie and how they become pixels, and the transfer of a block
// of pixels to a device context as a top-down DIB.
#pragma once

#include "CImRowView.h"

#include <cstdint>

#include <win32/Win32Gdi.h>

struct CImDibLayout {
    unsigned long width = 0;
    unsigned long height = 0;
    unsigned long bitCount = 0;
    unsigned long rowBytes = 0;
    // Just past the pixel data: the picture's top row ends here, since the
    // rows are stored bottom-up.
    const unsigned char* end = nullptr;
};

class CImDib {
public:
    // The length of a bitmap whose block is not known (a resource handed
    // over as a header only).
    static constexpr uint64_t kUnknownLength = ~uint64_t(0);

    // A header of at least 40 bytes, 24 or 32 bits, BI_RGB, and a width and
    // height above 0 (bottom-up).
    static bool Supported(const BITMAPINFOHEADER* header);
    // Where the rows lie: after the header and biClrUsed colour entries,
    // biSizeImage bytes (row length x height when 0). 0, 2 for a header that
    // is not supported, 8 when the picture's rows or its data do not fit in
    // the block's length (every sum in 64 bits).
    static long Layout(const BITMAPINFOHEADER* header, uint64_t length, CImDibLayout& out);
    // The picture's top rows into the target, cut at its right and bottom:
    // 32-bit pixels as they are (the fourth byte becomes alpha), 24-bit ones
    // with alpha 0.
    static void CopyRows(const CImDibLayout& layout, const CImRowView& target);

    using StretchProc
        = int (*)(HDC, int, int, int, int, int, int, int, int, const void*, const BITMAPINFO*, UINT, DWORD);
    // Draws the block 1:1 with its top-left at (x, y). When the device gives
    // an error or fewer lines than asked, the rest goes row by row; rows that
    // are not four bytes a pixel apart go row by row from the start.
    static void Transfer(StretchProc stretch, HDC dc, int x, int y, const CImRowView& block);
};
