#include "mmx64.h"

#include "CImPixelMath.h"
#include "foundation/CImVector.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <mmintrin.h>
#define ORVANE_X86 1
#endif

// Detection runs during static initialisation, before the switch takes its value.
unsigned char mmx64::hasmmx_ = mmx64::HasMMX_();
unsigned char mmx64::hasmmx = mmx64::hasmmx_;
uint32_t* mmx64::regmem = nullptr;
mmx64* mmx64::mmx = reinterpret_cast<mmx64*>(&mmx64::regmem);
thread_local unsigned long mmx64::emmsCount = 0;
thread_local long CMMXContext::refcount = 0;

unsigned char mmx64::HasMMXFrom_(bool cpuidBitToggles, uint32_t edx)
{
    if (!cpuidBitToggles)
        return 0;
    return (edx & 0x800000) ? 1 : 0;
}

unsigned char mmx64::HasMMX_()
{
#ifdef ORVANE_X86
    uintptr_t before = 0;
    uintptr_t after = 0;
    // Flip the ID bit (21) of EFLAGS and see whether it sticks, then put the
    // flags back. The stack is moved past the red zone first, because this
    // code pushes below the compiler's locals.
#ifdef __x86_64__
    asm volatile(
        "sub $128, %%rsp\n\t"
        "pushfq\n\t"
        "pop %0\n\t"
        "mov %0, %1\n\t"
        "xor $0x200000, %1\n\t"
        "push %1\n\t"
        "popfq\n\t"
        "pushfq\n\t"
        "pop %1\n\t"
        "push %0\n\t"
        "popfq\n\t"
        "add $128, %%rsp\n\t"
        : "=&r"(before), "=&r"(after)
        :
        : "cc", "memory");
#else
    asm volatile(
        "pushfl\n\t"
        "pop %0\n\t"
        "mov %0, %1\n\t"
        "xor $0x200000, %1\n\t"
        "push %1\n\t"
        "popfl\n\t"
        "pushfl\n\t"
        "pop %1\n\t"
        "push %0\n\t"
        "popfl\n\t"
        : "=&r"(before), "=&r"(after)
        :
        : "cc", "memory");
#endif
    const bool toggles = ((before ^ after) & 0x200000) != 0;
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (toggles && !__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        edx = 0;
    return HasMMXFrom_(toggles, edx);
#else
    return HasMMXFrom_(false, 0);
#endif
}

void mmx64::EMMS()
{
    if (!hasmmx)
        return;
#ifdef ORVANE_X86
    _mm_empty();
#endif
    ++emmsCount;
}

CMMXContext::~CMMXContext()
{
    if (--refcount == 0 && mmx64::hasmmx)
        mmx64::EMMS();
}

namespace {

using pixelmath::Lerp4;

// Bilinear sample at a 20.12 position; the right neighbour is the next pixel
// and the lower one rowBytes further.
uint32_t Sample(const char* data, uint32_t rowBytes, uint32_t x, uint32_t y)
{
    const char* p = data + uintptr_t(rowBytes) * (y >> 12) + 4 * uintptr_t(x >> 12);
    uint32_t px[4];
    std::memcpy(&px[0], p, 8);
    std::memcpy(&px[2], p + rowBytes, 8);
    const uint32_t fx = (x >> 4) & 0xFF;
    const uint32_t fy = (y >> 4) & 0xFF;
    return Lerp4(Lerp4(px[0], px[1], fx), Lerp4(px[2], px[3], fx), fy);
}

int32_t Clamp(int32_t v, int32_t limit)
{
    if (v < 0)
        return 0;
    return v > limit ? limit : v;
}

}  // namespace

void mmx64::BiLine(uint32_t* row0, uint32_t* row1, uint32_t fy, uint32_t x, uint32_t dx, uint32_t* out, uint32_t count)
{
    if (hasmmx)
        BiLineMMX_(row0, row1, fy, x, dx, out, count);
    else
        BiLineCPP_(row0, row1, fy, x, dx, out, count);
}

void mmx64::BiLineCPP_(uint32_t* row0, uint32_t* row1, uint32_t fy, uint32_t x, uint32_t dx, uint32_t* out,
                       uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, x += dx) {
        const uint32_t k = x >> 16;
        const uint32_t f = (x >> 8) & 0xFF;
        out[i] = Lerp4(Lerp4(row0[k], row0[k + 1], f), Lerp4(row1[k], row1[k + 1], f), fy);
    }
}

// The packed-word lerp is exact for every weight up to 256, so the MMX
// form's results are the plain ones.
void mmx64::BiLineMMX_(uint32_t* row0, uint32_t* row1, uint32_t fy, uint32_t x, uint32_t dx, uint32_t* out,
                       uint32_t count)
{
    BiLineCPP_(row0, row1, fy, x, dx, out, count);
}

void mmx64::TransLine(uint32_t* out, char* const data, uint32_t rowBytes, uint32_t x, uint32_t y, int32_t dx,
                      int32_t dy, uint32_t n)
{
    if (hasmmx)
        TransLineMMX_(out, data, rowBytes, x, y, dx, dy, n);
    else
        TransLineCPP_(out, data, rowBytes, x, y, dx, dy, n);
}

void mmx64::TransLineCPP_(uint32_t* out, char* const data, uint32_t rowBytes, uint32_t x, uint32_t y, int32_t dx,
                          int32_t dy, uint32_t n)
{
    for (uint32_t i = 0; i <= n; ++i) {
        out[i] = Sample(data, rowBytes, x, y);
        x += uint32_t(dx);
        y += uint32_t(dy);
    }
}

void mmx64::TransLineMMX_(uint32_t* out, char* const data, uint32_t rowBytes, uint32_t x, uint32_t y, int32_t dx,
                          int32_t dy, uint32_t n)
{
    TransLineCPP_(out, data, rowBytes, x, y, dx, dy, n);
    EMMS();
}

void mmx64::TransLineBlend(uint32_t* out, char* const data, uint32_t rowBytes, uint32_t x, uint32_t y, int32_t dx,
                           int32_t dy, uint32_t n)
{
    if (hasmmx)
        TransLineBlendMMX_(out, data, rowBytes, x, y, dx, dy, n);
    else
        TransLineBlendCPP_(out, data, rowBytes, x, y, dx, dy, n);
}

void mmx64::TransLineBlendCPP_(uint32_t* out, char* const data, uint32_t rowBytes, uint32_t x, uint32_t y, int32_t dx,
                               int32_t dy, uint32_t n)
{
    for (uint32_t i = 0; i <= n; ++i) {
        CImVector o(out[i]);
        o.Blend(Sample(data, rowBytes, x, y));
        out[i] = o.Get();
        x += uint32_t(dx);
        y += uint32_t(dy);
    }
}

void mmx64::TransLineBlendMMX_(uint32_t* out, char* const data, uint32_t rowBytes, uint32_t x, uint32_t y, int32_t dx,
                               int32_t dy, uint32_t n)
{
    TransLineBlendCPP_(out, data, rowBytes, x, y, dx, dy, n);
}

void mmx64::LiquidTileAAI(uint32_t width, uint32_t* out, uint32_t* src, uint32_t tileRow, uint32_t tileCol,
                          uint32_t height, int32_t* grid, uint32_t gridPitch)
{
    if (hasmmx)
        LiquidTileMMX_(width, out, src, tileRow, tileCol, height, grid, gridPitch);
    else
        LiquidTileCPP_(width, out, src, tileRow, tileCol, height, grid, gridPitch);
}

void mmx64::LiquidTileCPP_(uint32_t width, uint32_t* out, uint32_t* src, uint32_t tileRow, uint32_t tileCol,
                           uint32_t height, int32_t* grid, uint32_t gridPitch)
{
    // A sample needs a 2 x 2 neighbourhood inside src; a source narrower or
    // lower than 2 pixels has none.
    if (width < 2 || height < 2)
        return;
    const int32_t X = int32_t(tileCol * 1024);
    const int32_t Y = int32_t(tileRow * 1024);
    const int32_t limitX = int32_t(width * 256 - 257);
    const int32_t limitY = int32_t(height * 256 - 257);
    const int32_t* next = grid + gridPitch;
    const int32_t p0x = Clamp(grid[0] + X, limitX), p0y = Clamp(grid[1] + Y, limitY);
    const int32_t p1x = Clamp(grid[2] + X + 1024, limitX), p1y = Clamp(grid[3] + Y, limitY);
    const int32_t p2x = Clamp(next[0] + X, limitX), p2y = Clamp(next[1] + Y + 1024, limitY);
    const int32_t p3x = Clamp(next[2] + X + 1024, limitX), p3y = Clamp(next[3] + Y + 1024, limitY);

    // 20.12 from here on: the corners times 16, a quarter of an edge a step.
    int32_t sx = p0x * 16, sy = p0y * 16;
    int32_t ax = (p1x - p0x) * 4, ay = (p1y - p0y) * 4;
    const int32_t rowX = (p2x - p0x) * 4, rowY = (p2y - p0y) * 4;
    const int32_t bendX = p0x + p3x - p1x - p2x, bendY = p0y + p3y - p1y - p2y;
    const char* data = reinterpret_cast<const char*>(src);
    for (int row = 0; row < 4; ++row, out += width) {
        for (int k = 0; k < 4; ++k)
            out[k] = Sample(data, width * 4, uint32_t(sx + k * ax), uint32_t(sy + k * ay));
        sx += rowX;
        sy += rowY;
        ax += bendX;
        ay += bendY;
    }
}

// Positions never exceed 32 bits here, so the wider MMX scale gives the
// plain results over its whole range.
void mmx64::LiquidTileMMX_(uint32_t width, uint32_t* out, uint32_t* src, uint32_t tileRow, uint32_t tileCol,
                           uint32_t height, int32_t* grid, uint32_t gridPitch)
{
    LiquidTileCPP_(width, out, src, tileRow, tileCol, height, grid, gridPitch);
}

void mmx64::LiquidBlend(C2iVector* p0, C2iVector* p1, C2iVector* p2, C2iVector* p3, C2iVector* out, int32_t w0,
                        int32_t w1, int32_t w2, int32_t w3, uint32_t count)
{
    if (hasmmx)
        LiquidBlendMMX_(p0, p1, p2, p3, out, w0, w1, w2, w3, count);
    else
        LiquidBlendCPP_(p0, p1, p2, p3, out, w0, w1, w2, w3, count);
}

namespace {

// Signed 32-bit sums that wrap like the processor's.
int32_t WeightedSum(int32_t a, int32_t b, int32_t c, int32_t d, int32_t wa, int32_t wb, int32_t wc, int32_t wd)
{
    const uint32_t sum = uint32_t(a) * uint32_t(wa) + uint32_t(b) * uint32_t(wb) + uint32_t(c) * uint32_t(wc) +
                         uint32_t(d) * uint32_t(wd);
    return int32_t(sum);
}

int32_t Narrow(int32_t coordinate) { return int16_t(uint16_t(uint32_t(coordinate >> 6))); }

}  // namespace

void mmx64::LiquidBlendCPP_(C2iVector* p0, C2iVector* p1, C2iVector* p2, C2iVector* p3, C2iVector* out, int32_t w0,
                            int32_t w1, int32_t w2, int32_t w3, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t x = WeightedSum(p0[i].x, p1[i].x, p2[i].x, p3[i].x, w0, w1, w2, w3) >> 8;
        const int32_t y = WeightedSum(p0[i].y, p1[i].y, p2[i].y, p3[i].y, w0, w1, w2, w3) >> 8;
        out[i].Set(x, y);
    }
}

// 16-bit lanes: each coordinate loses its 6 low bits before the weighting.
void mmx64::LiquidBlendMMX_(C2iVector* p0, C2iVector* p1, C2iVector* p2, C2iVector* p3, C2iVector* out, int32_t w0,
                            int32_t w1, int32_t w2, int32_t w3, uint32_t count)
{
    const int32_t v0 = int16_t(uint16_t(w0)), v1 = int16_t(uint16_t(w1));
    const int32_t v2 = int16_t(uint16_t(w2)), v3 = int16_t(uint16_t(w3));
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t x =
            WeightedSum(Narrow(p0[i].x), Narrow(p1[i].x), Narrow(p2[i].x), Narrow(p3[i].x), v0, v1, v2, v3) >> 2;
        const int32_t y =
            WeightedSum(Narrow(p0[i].y), Narrow(p1[i].y), Narrow(p2[i].y), Narrow(p3[i].y), v0, v1, v2, v3) >> 2;
        out[i].Set(x, y);
    }
}
