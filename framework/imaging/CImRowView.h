// A strided block of pixel rows with its width and height. The raster
// kernels work on views the caller has clipped and held; they never touch
// memory outside them.
#pragma once

#include "CImPlane.h"

#include <cstdint>

struct CImRowView : CImPlane {
    unsigned long width = 0;
    unsigned long height = 0;

    CImRowView() = default;
    CImRowView(CImVector* first, unsigned long bytesPerRow, unsigned long width, unsigned long height)
        : CImPlane{first, intptr_t(bytesPerRow)}
        , width(width)
        , height(height)
    {
    }

    bool Empty() const { return width == 0 || height == 0; }
    uint32_t* Words(unsigned long y) const { return reinterpret_cast<uint32_t*>(Row(y)); }
};
