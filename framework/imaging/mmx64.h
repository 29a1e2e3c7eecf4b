// The switch between the MMX and the plain forms of the hottest pixel
// loops, the guard that hands the MMX registers back (EMMS) after the
// outermost MMX work, and the resampling and warping line routines.
//
// The MMX forms are not written with MMX registers here: they are SSE2 or
// plain code that gives the MMX results. The switch therefore chooses a
// result, not an instruction set, and EMMS still runs where the guard says
// so (it is harmless without MMX state).
#pragma once

#include "foundation/CVector.h"

#include <cstdint>

class mmx64 {
public:
    mmx64() {}  // leaves both words as they are
    mmx64(uint32_t hiWord, uint32_t loWord) : lo(loWord), hi(hiWord) {}
    mmx64& operator=(const mmx64&) = default;

    // The processor has MMX (fixed at load) and the MMX forms are used.
    static unsigned char hasmmx_;
    static unsigned char hasmmx;
    static uint32_t* regmem;
    static mmx64* mmx;

    static unsigned char HasMMX() { return hasmmx; }
    static void EnableMMX() { hasmmx = hasmmx_; }
    static void DisableMMX() { hasmmx = 0; }
    static void EMMS();
    static void emms() {}
    // How many times EMMS has run on this thread.
    static unsigned long EMMSCount() { return emmsCount; }

    // Pixels are 0xAARRGGBB words; every routine treats the four channels
    // alike with lerp(d, s, f) = d + floor((s - d) * f / 256).

    // 16.16 positions: out[i] from rows row0 and row1 at x + i * dx, fy 0..256.
    static void BiLine(uint32_t* row0, uint32_t* row1, uint32_t fy, uint32_t x, uint32_t dx, uint32_t* out,
                       uint32_t count);
    // 20.12 positions; n + 1 pixels sampled from data along (x, y) + i * (dx, dy).
    static void TransLine(uint32_t* out, char* const data, uint32_t rowBytes, uint32_t x, uint32_t y, int32_t dx,
                          int32_t dy, uint32_t n);
    // As TransLine, each sample laid on out[i] by its own alpha.
    static void TransLineBlend(uint32_t* out, char* const data, uint32_t rowBytes, uint32_t x, uint32_t y, int32_t dx,
                               int32_t dy, uint32_t n);
    // One 4 x 4 tile warped by a grid of displacements in 1/256 pixel. out is
    // the tile's top-left pixel, src the source's first pixel; both have rows
    // width pixels long, src has height rows.
    static void LiquidTileAAI(uint32_t width, uint32_t* out, uint32_t* src, uint32_t tileRow, uint32_t tileCol,
                              uint32_t height, int32_t* grid, uint32_t gridPitch);
    // out[i] = weighted sum of the four points, in 1/256.
    static void LiquidBlend(C2iVector* p0, C2iVector* p1, C2iVector* p2, C2iVector* p3, C2iVector* out, int32_t w0,
                            int32_t w1, int32_t w2, int32_t w3, uint32_t count);

    uint32_t Lo() const { return lo; }
    uint32_t Hi() const { return hi; }

protected:
    static unsigned char HasMMX_();
    // The decision from what the processor reports: whether the CPUID bit of
    // EFLAGS could be changed, and EDX of CPUID leaf 1.
    static unsigned char HasMMXFrom_(bool cpuidBitToggles, uint32_t edx);

    void Set(uint32_t hiWord, uint32_t loWord)
    {
        hi = hiWord;
        lo = loWord;
    }

    static void BiLineMMX_(uint32_t* row0, uint32_t* row1, uint32_t fy, uint32_t x, uint32_t dx, uint32_t* out,
                           uint32_t count);
    static void BiLineCPP_(uint32_t* row0, uint32_t* row1, uint32_t fy, uint32_t x, uint32_t dx, uint32_t* out,
                           uint32_t count);
    static void TransLineMMX_(uint32_t* out, char* const data, uint32_t rowBytes, uint32_t x, uint32_t y, int32_t dx,
                              int32_t dy, uint32_t n);
    static void TransLineCPP_(uint32_t* out, char* const data, uint32_t rowBytes, uint32_t x, uint32_t y, int32_t dx,
                              int32_t dy, uint32_t n);
    static void TransLineBlendMMX_(uint32_t* out, char* const data, uint32_t rowBytes, uint32_t x, uint32_t y,
                                   int32_t dx, int32_t dy, uint32_t n);
    static void TransLineBlendCPP_(uint32_t* out, char* const data, uint32_t rowBytes, uint32_t x, uint32_t y,
                                   int32_t dx, int32_t dy, uint32_t n);
    static void LiquidTileMMX_(uint32_t width, uint32_t* out, uint32_t* src, uint32_t tileRow, uint32_t tileCol,
                               uint32_t height, int32_t* grid, uint32_t gridPitch);
    static void LiquidTileCPP_(uint32_t width, uint32_t* out, uint32_t* src, uint32_t tileRow, uint32_t tileCol,
                               uint32_t height, int32_t* grid, uint32_t gridPitch);
    static void LiquidBlendMMX_(C2iVector* p0, C2iVector* p1, C2iVector* p2, C2iVector* p3, C2iVector* out,
                                int32_t w0, int32_t w1, int32_t w2, int32_t w3, uint32_t count);
    static void LiquidBlendCPP_(C2iVector* p0, C2iVector* p1, C2iVector* p2, C2iVector* p3, C2iVector* out,
                                int32_t w0, int32_t w1, int32_t w2, int32_t w3, uint32_t count);

private:
    static thread_local unsigned long emmsCount;

    uint32_t lo;  // the low word comes first in memory
    uint32_t hi;
};

// Counts the MMX work open at a time; the outermost close runs EMMS.
class CMMXContext {
public:
    CMMXContext() { ++refcount; }
    ~CMMXContext();
    CMMXContext(const CMMXContext&) : CMMXContext() {}
    CMMXContext& operator=(const CMMXContext&) { return *this; }

    // Each thread's own, as the registers are: the pixel kernels run on
    // several threads at once.
    static thread_local long refcount;
};
