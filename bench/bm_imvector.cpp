// Per-pixel blend and scale over one full-HD frame, reported in pixels per
// second (items_per_second).
#include "foundation/CImVector.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Times the per-pixel arithmetic of CImVector, one operation for each pixel of a full-HD frame.
// The benchmarks hand RunOverFrame a small lambda, which it applies to a destination and a source
// frame of pseudo-random pixels. The template makes a separate loop for each lambda type, so the
// compiler can inline the operation.
constexpr size_t kWidth = 1920;
constexpr size_t kHeight = 1080;
constexpr size_t kPixels = kWidth * kHeight;

std::vector<CImVector> Frame(uint32_t seed)
{
    std::vector<CImVector> pixels(kPixels);
    uint32_t x = seed;
    for (auto& p : pixels) {
        x = x * 1664525u + 1013904223u;
        // All 32 bits come from the generator, alpha included: seed 1 starts with 0x3C88596C, so
        // its alpha byte is 0x3C.
        p = x;
    }
    return pixels;
}

template <class Op>
void RunOverFrame(benchmark::State& state, Op op)
{
    // The destination is not refilled between iterations, so each pass works on the result of the
    // one before.
    std::vector<CImVector> dst = Frame(1);
    const std::vector<CImVector> src = Frame(2);
    for (auto _ : state) {
        for (size_t i = 0; i < kPixels; ++i)
            op(dst[i], src[i]);
        // Done once a pass, not once a pixel: the results must be stored, yet the inner loop stays
        // open to optimisation.
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPixels));
}

void BM_BlendLevel(benchmark::State& state)
{
    const uint32_t level = uint32_t(state.range(0));
    // The level arrives at run time here, while BM_BlendRGBLevel passes a constant that the
    // compiler can fold in.
    RunOverFrame(state, [level](CImVector& d, const CImVector& s) { d.Blend(level, &s); });
}
BENCHMARK(BM_BlendLevel)->Arg(1)->Arg(128)->Arg(255);

void BM_BlendRGBLevel(benchmark::State& state)
{
    RunOverFrame(state, [](CImVector& d, const CImVector& s) { d.BlendRGB(128, &s); });
}
BENCHMARK(BM_BlendRGBLevel);

void BM_BlendARGBLevel(benchmark::State& state)
{
    RunOverFrame(state, [](CImVector& d, const CImVector& s) { d.BlendARGB(128, &s); });
}
BENCHMARK(BM_BlendARGBLevel);

void BM_BlendBySourceAlpha(benchmark::State& state)
{
    RunOverFrame(state, [](CImVector& d, const CImVector& s) { d.Blend(&s); });
}
BENCHMARK(BM_BlendBySourceAlpha);

void BM_Blend255(benchmark::State& state)
{
    RunOverFrame(state, [](CImVector& d, const CImVector& s) { d.Blend255(200, &s); });
}
BENCHMARK(BM_Blend255);

void BM_Blend50(benchmark::State& state)
{
    RunOverFrame(state, [](CImVector& d, const CImVector& s) { d.Blend50(s); });
}
BENCHMARK(BM_Blend50);

void BM_Blend37(benchmark::State& state)
{
    RunOverFrame(state, [](CImVector& d, const CImVector& s) { d.Blend37(s); });
}
BENCHMARK(BM_Blend37);

void BM_Scale(benchmark::State& state)
{
    // Only the destination takes part; the source frame is built but the operation ignores it.
    RunOverFrame(state, [](CImVector& d, const CImVector&) { d.Scale(200); });
}
BENCHMARK(BM_Scale);

void BM_ScaleRGB(benchmark::State& state)
{
    RunOverFrame(state, [](CImVector& d, const CImVector&) { d.ScaleRGB(200); });
}
BENCHMARK(BM_ScaleRGB);

void BM_Scale255(benchmark::State& state)
{
    RunOverFrame(state, [](CImVector& d, const CImVector&) { d.Scale255(200); });
}
BENCHMARK(BM_Scale255);

void BM_Multiply(benchmark::State& state)
{
    RunOverFrame(state, [](CImVector& d, const CImVector& s) { d.Multiply(&s); });
}
BENCHMARK(BM_Multiply);

}  // namespace
