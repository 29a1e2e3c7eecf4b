// The level blend of transitions at level 128 over whole frames, in pixels per
// second (items_per_second), beside a plain loop of the same formula over the
// bytes: the compiler vectorises that loop at -O3, so it marks what the
// memory bus allows on this machine in the same run.
#include "imaging/CImBlend.h"
#include "imaging/CImSimd.h"
#include "imaging/CImageMMX.h"
#include "imaging/mmx64.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

struct Frame {
    unsigned long width, height;
    std::vector<uint32_t> px;
    Frame(unsigned long w, unsigned long h, uint32_t seed) : width(w), height(h), px(size_t(w) * h)
    {
        uint32_t x = seed;
        for (auto& p : px) {
            x = x * 1664525u + 1013904223u;
            p = x;
        }
    }
    CImPlane Plane() { return CImPlane{reinterpret_cast<CImVector*>(px.data()), intptr_t(width * 4)}; }
};

constexpr unsigned long kLevel = 128;

void Report(benchmark::State& state, const Frame& f)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.px.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.px.size()) * 12);
}

// Two sources and a destination: the cross-fade of a transition.
void BM_BlendIVs3(benchmark::State& state, bool mmx)
{
    Frame out(state.range(0), state.range(1), 1), a(state.range(0), state.range(1), 2), b(state.range(0), state.range(1), 3);
    mmx ? mmx64::EnableMMX() : mmx64::DisableMMX();
    for (auto _ : state) {
        CImBlend::BlendIVs(kLevel, out.Plane(), a.Plane(), b.Plane(), out.width, out.height);
        benchmark::ClobberMemory();
    }
    mmx64::EnableMMX();
    Report(state, out);
}

// The destination blended in place with one source.
void BM_BlendIVs2(benchmark::State& state, bool mmx)
{
    Frame d(state.range(0), state.range(1), 1), s(state.range(0), state.range(1), 2);
    mmx ? mmx64::EnableMMX() : mmx64::DisableMMX();
    for (auto _ : state) {
        CImBlend::BlendIVs(kLevel, d.Plane(), s.Plane(), d.width, d.height);
        benchmark::ClobberMemory();
    }
    mmx64::EnableMMX();
    Report(state, d);
}

void BM_BlendIVsByAlpha(benchmark::State& state)
{
    Frame d(state.range(0), state.range(1), 1), s(state.range(0), state.range(1), 2);
    for (auto _ : state) {
        CImBlend::BlendIVs(d.Plane(), s.Plane(), d.width, d.height);
        benchmark::ClobberMemory();
    }
    Report(state, d);
}

void BM_BlendIVs2Scalar(benchmark::State& state)
{
    CImSimd::Enable(false);
    BM_BlendIVs2(state, true);
    CImSimd::Enable(true);
}

// The ceiling: out = (b * L + a * (256 - L)) >> 8 on every byte.
void BM_CeilingLoop3(benchmark::State& state)
{
    Frame out(state.range(0), state.range(1), 1), a(state.range(0), state.range(1), 2), b(state.range(0), state.range(1), 3);
    const size_t n = out.px.size() * 4;
    for (auto _ : state) {
        uint8_t* o = reinterpret_cast<uint8_t*>(out.px.data());
        const uint8_t* pa = reinterpret_cast<const uint8_t*>(a.px.data());
        const uint8_t* pb = reinterpret_cast<const uint8_t*>(b.px.data());
        const uint16_t l = kLevel, m = 256 - kLevel;
        for (size_t i = 0; i < n; ++i)
            o[i] = uint8_t((pb[i] * l + pa[i] * m) >> 8);
        benchmark::ClobberMemory();
    }
    Report(state, out);
}

void BM_CeilingLoop2(benchmark::State& state)
{
    Frame d(state.range(0), state.range(1), 1), s(state.range(0), state.range(1), 2);
    const size_t n = d.px.size() * 4;
    for (auto _ : state) {
        uint8_t* pd = reinterpret_cast<uint8_t*>(d.px.data());
        const uint8_t* ps = reinterpret_cast<const uint8_t*>(s.px.data());
        const uint16_t l = kLevel, m = 256 - kLevel;
        for (size_t i = 0; i < n; ++i)
            pd[i] = uint8_t((ps[i] * l + pd[i] * m) >> 8);
        benchmark::ClobberMemory();
    }
    Report(state, d);
}

#define FRAMES ->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)
BENCHMARK_CAPTURE(BM_BlendIVs3, mmx, true) FRAMES;
BENCHMARK_CAPTURE(BM_BlendIVs3, plain, false) FRAMES;
BENCHMARK(BM_CeilingLoop3) FRAMES;
BENCHMARK_CAPTURE(BM_BlendIVs2, mmx, true) FRAMES;
BENCHMARK_CAPTURE(BM_BlendIVs2, plain, false) FRAMES;
BENCHMARK(BM_BlendIVs2Scalar) FRAMES;
BENCHMARK(BM_CeilingLoop2) FRAMES;
BENCHMARK(BM_BlendIVsByAlpha) FRAMES;

}  // namespace
