// Bitmaps in memory: a BITMAPINFOHEADER, its colour entries and bottom-up
// rows. Lay it out against the bytes there are, then copy every row.
#include "imaging/CImDib.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The header is read in place, so the block starts aligned.
    std::vector<uint32_t> block((size + 3) / 4);
    if (size)
        std::memcpy(block.data(), data, size);
    CImDibLayout layout;
    if (CImDib::Layout(reinterpret_cast<const BITMAPINFOHEADER*>(block.data()), size, layout) != 0)
        return 0;
    // Bounded by the block: every row holds at least three bytes a pixel.
    std::vector<uint32_t> pixels(size_t(layout.width) * layout.height);
    CImDib::CopyRows(
        layout, CImRowView(reinterpret_cast<CImVector*>(pixels.data()), layout.width * 4, layout.width, layout.height));
    return 0;
}
