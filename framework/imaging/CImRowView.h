// A block of pixel rows as an image cursor hands it out: the first pixel of
// the block, the distance in bytes from one row to the next, and the block's
// width and height. The raster kernels work on views the caller has clipped
// and held; they never touch memory outside them.
#pragma once

#include "foundation/CImVector.h"

#include <cstdint>

struct CImRowView {
    CImVector* first = nullptr;
    unsigned long bytesPerRow = 0;
    unsigned long width = 0;
    unsigned long height = 0;

    CImRowView() = default;
    CImRowView(CImVector* first, unsigned long bytesPerRow, unsigned long width, unsigned long height)
        : first(first)
        , bytesPerRow(bytesPerRow)
        , width(width)
        , height(height)
    {
    }

    bool Empty() const { return width == 0 || height == 0; }
    CImVector* Row(unsigned long y) const
    {
        return reinterpret_cast<CImVector*>(reinterpret_cast<char*>(first) + y * bytesPerRow);
    }
    uint32_t* Words(unsigned long y) const { return reinterpret_cast<uint32_t*>(Row(y)); }
};
