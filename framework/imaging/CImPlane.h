// A strided block of pixel rows, as an image cursor hands it out: the first
// pixel of the top row and the distance in bytes from one row to the next.
// The pixel kernels work on blocks of this kind with a width and a height
// that the caller has clipped; they never read or write outside them.
#pragma once

#include "foundation/CImVector.h"

#include <cstdint>

struct CImPlane {
    CImVector* first = nullptr;
    intptr_t bytesPerRow = 0;

    CImVector* Row(unsigned long y) const
    {
        return reinterpret_cast<CImVector*>(reinterpret_cast<char*>(first) + intptr_t(y) * bytesPerRow);
    }
};
