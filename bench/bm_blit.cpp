// A 1920 x 1080 blit into a window's framebuffer, and drop shadows of a
// 640 x 480 picture whose alpha looks like lines of text, in each style.
#include "imaging/CImage.h"

#include "foundation/CMemPool.h"
#include "foundation/CSpoolSys.h"

#include <benchmark/benchmark.h>

#include <win32/Win32.h>

#include <cstdint>
#include <memory>

namespace {

// Times two jobs on CImage pixels: a blit of a noise image to a visible window, and the making of
// drop shadows from a picture with a text-like alpha. Each benchmark declares a Pools first, so
// the memory pools are up before its images exist and go down after they are destroyed. Pixels are
// written between Hold and Release, and setup stays outside the timed loops.
struct Pools {
    Pools() { CMemPool::Initialize(16ul << 20, 16ul << 20, 256ul << 20); }
    ~Pools() { CMemPool::Terminate(); }
};

void BM_BlitToWindow(benchmark::State& state)
{
    constexpr unsigned long kW = 1920, kH = 1080;
    Pools pools;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "bench blit";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "bench blit", "", WS_POPUP | WS_VISIBLE, 0, 0, int(kW), int(kH), nullptr,
                                  nullptr, nullptr, nullptr);
    HDC dc = window ? GetDC(window) : nullptr;
    {
        CImage image(CImCreation(nullptr, kW, kH));
        if (!dc || !image.Hold()) {
            state.SkipWithError("no window or no memory for the image");
            return;
        }
        uint32_t s = 7;
        uint32_t* px = reinterpret_cast<uint32_t*>(image.Get());
        for (unsigned long i = 0; i < kW * kH; ++i) {
            s = s * 1664525u + 1013904223u;
            px[i] = s;
        }
        for (auto _ : state) {
            if (!image.Blit(dc, C2iVector(0, 0)))
                state.SkipWithError("blit failed");
        }
        image.Release(0, 0);
        state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kW * kH));
    }
    // The DC goes back before its window is destroyed, and the class is unregistered last because
    // that fails while a window of the class exists.
    ReleaseDC(window, dc);
    DestroyWindow(window);
    UnregisterClassA("bench blit", nullptr);
}
BENCHMARK(BM_BlitToWindow)->Unit(benchmark::kMillisecond);

// Lines of "glyphs": short opaque strokes with soft edges, 24 pixels a line.
void TextLikeAlpha(CImage& picture)
{
    uint32_t* px = reinterpret_cast<uint32_t*>(picture.Get());
    const unsigned long w = picture.Width(), h = picture.Height();
    uint32_t s = 3;
    for (unsigned long y = 0; y < h; ++y)
        for (unsigned long x = 0; x < w; ++x) {
            const unsigned long line = y % 24, column = x % 11;
            s = s * 1664525u + 1013904223u;
            const bool ink = line >= 4 && line < 18 && column < 7 && ((x / 11 + y / 24) % 5 != 0)
                && (column == 0 || column == 6 || line == 4 || line == 11 || (s >> 28) < 3);
            const uint32_t alpha = ink ? 255 : ((s >> 24) & 0x3F) < 2 ? 128 : 0;
            px[y * w + x] = (alpha << 24) | 0x202020;
        }
}

void BM_MakeShadow(benchmark::State& state)
{
    Pools pools;
    {
        // Declared before picture, so the environment outlives it and the shadows created with it.
        CSpoolEnv env(nullptr, nullptr, CDynParms(16, 16), CSpoolSys::kSortByAccess, 0);
        CImage picture(CImCreation(&env, 640, 480));
        if (!env.IsValid() || !picture.Hold()) {
            state.SkipWithError("no spool environment or no memory for the picture");
            return;
        }
        TextLikeAlpha(picture);
        picture.Release(1, 0);
        const auto style = static_cast<CShadowData::EShadowStyle>(state.range(0));
        const CShadowData data(C2iVector(4, 4), static_cast<unsigned long>(state.range(1)), 0.75f, CiRect(), 0, style,
                               0);
        for (auto _ : state) {
            CImCreation creation(&env, 1, 1);
            // The unique_ptr frees each shadow inside the loop, so the time covers its destruction
            // too.
            std::unique_ptr<CImage> shadow(picture.MakeShadow(creation, CImParms(), data));
            if (!shadow)
                state.SkipWithError("no shadow");
            benchmark::DoNotOptimize(shadow.get());
        }
        // Counts pixels of the source picture, whatever size the shadow has.
        state.SetItemsProcessed(int64_t(state.iterations()) * 640 * 480);
    }
}
// Three styles are compared at radius 8; style 0 alone also runs at radius 2 and 32.
BENCHMARK(BM_MakeShadow)
    ->ArgNames({"style", "radius"})
    ->Args({0, 2})
    ->Args({0, 8})
    ->Args({1, 8})
    ->Args({2, 8})
    ->Args({0, 32})
    ->Unit(benchmark::kMillisecond);

} // namespace
