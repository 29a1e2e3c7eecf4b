// The level blend of transitions at level 128 over whole frames, in pixels per
// second (items_per_second), beside a plain loop of the same formula over the
// bytes: the compiler vectorises that loop at -O3, so it marks what the
// processor and the memory bus allow. The loop is built twice, for the
// project's plain x86-64 and with -march=native. After Google Benchmark's
// figures, the default (MMX-form) paths and both loops run in turns, round
// after round on one core, and the ratios close the output.
//
//   bm_blend [benchmark options] [--rounds=N]
#include "imaging/CImBlend.h"
#include "imaging/CImSimd.h"
#include "imaging/CImageMMX.h"
#include "imaging/mmx64.h"

#include "BenchRounds.h"
#include "BlendCeiling.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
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
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(px.data()); }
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

// The ceilings: out = (b * L + a * (256 - L)) >> 8 on every byte, compiled
// for plain x86-64 and for this processor.
void BM_CeilingLoop3(benchmark::State& state, bool native)
{
    Frame out(state.range(0), state.range(1), 1), a(state.range(0), state.range(1), 2), b(state.range(0), state.range(1), 3);
    const size_t n = out.px.size() * 4;
    auto loop = native ? BlendCeilingLoop3Native : BlendCeilingLoop3Default;
    for (auto _ : state) {
        loop(out.Bytes(), a.Bytes(), b.Bytes(), n, kLevel);
        benchmark::ClobberMemory();
    }
    Report(state, out);
}

void BM_CeilingLoop2(benchmark::State& state, bool native)
{
    Frame d(state.range(0), state.range(1), 1), s(state.range(0), state.range(1), 2);
    const size_t n = d.px.size() * 4;
    auto loop = native ? BlendCeilingLoop2Native : BlendCeilingLoop2Default;
    for (auto _ : state) {
        loop(d.Bytes(), s.Bytes(), n, kLevel);
        benchmark::ClobberMemory();
    }
    Report(state, d);
}

#define FRAMES ->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)
BENCHMARK_CAPTURE(BM_BlendIVs3, mmx, true) FRAMES;
BENCHMARK_CAPTURE(BM_BlendIVs3, plain, false) FRAMES;
BENCHMARK_CAPTURE(BM_CeilingLoop3, x86_64, false) FRAMES;
BENCHMARK_CAPTURE(BM_CeilingLoop3, native, true) FRAMES;
BENCHMARK_CAPTURE(BM_BlendIVs2, mmx, true) FRAMES;
BENCHMARK_CAPTURE(BM_BlendIVs2, plain, false) FRAMES;
BENCHMARK(BM_BlendIVs2Scalar) FRAMES;
BENCHMARK_CAPTURE(BM_CeilingLoop2, x86_64, false) FRAMES;
BENCHMARK_CAPTURE(BM_CeilingLoop2, native, true) FRAMES;
BENCHMARK(BM_BlendIVsByAlpha) FRAMES;

// The largest difference of a byte between two frames.
int LargestDifference(const Frame& a, const Frame& b)
{
    const auto* p = reinterpret_cast<const uint8_t*>(a.px.data());
    const auto* q = reinterpret_cast<const uint8_t*>(b.px.data());
    int largest = a.px.size() == b.px.size() ? 0 : 256;
    for (size_t i = 0; largest < 256 && i < a.px.size() * 4; ++i)
        largest = std::max(largest, std::abs(int(p[i]) - int(q[i])));
    return largest;
}

// The three sides of each form must make the same frame, a step of rounding
// apart at most, or the race means nothing.
bool SameFrames(unsigned long w, unsigned long h)
{
    constexpr int kTolerance = 1;
    mmx64::EnableMMX();
    CImSimd::Enable(true);
    Frame a(w, h, 2), b(w, h, 3), ours(w, h, 1), native(w, h, 1), plain(w, h, 1);
    const size_t n = ours.px.size() * 4;
    CImBlend::BlendIVs(kLevel, ours.Plane(), a.Plane(), b.Plane(), w, h);
    BlendCeilingLoop3Native(native.Bytes(), a.Bytes(), b.Bytes(), n, kLevel);
    BlendCeilingLoop3Default(plain.Bytes(), a.Bytes(), b.Bytes(), n, kLevel);
    int off = std::max(LargestDifference(ours, native), LargestDifference(ours, plain));
    Frame ours2(w, h, 1), native2(w, h, 1), plain2(w, h, 1);
    CImBlend::BlendIVs(kLevel, ours2.Plane(), a.Plane(), w, h);
    BlendCeilingLoop2Native(native2.Bytes(), a.Bytes(), n, kLevel);
    BlendCeilingLoop2Default(plain2.Bytes(), a.Bytes(), n, kLevel);
    off = std::max({off, LargestDifference(ours2, native2), LargestDifference(ours2, plain2)});
    if (off <= kTolerance)
        return true;
    std::fprintf(stderr, "at %lux%lu the blends differ from the plain loops by %d\n", w, h, off);
    return false;
}

// The default path against both loops, in turns.
void Compare(benchrounds::Ratios& ratios, unsigned long w, unsigned long h, int rounds)
{
    using benchrounds::Side;
    Frame out(w, h, 1), a(w, h, 2), b(w, h, 3), d(w, h, 1), s(w, h, 2);
    const size_t n = out.px.size() * 4;
    mmx64::EnableMMX();
    CImSimd::Enable(true);
    Side ours3{"BlendIVs (level, a, b), default path", [&] { CImBlend::BlendIVs(kLevel, out.Plane(), a.Plane(), b.Plane(), w, h); }};
    Side native3{"plain loop, -O3 -march=native", [&] { BlendCeilingLoop3Native(out.Bytes(), a.Bytes(), b.Bytes(), n, kLevel); }};
    Side plain3{"plain loop, -O3 x86-64", [&] { BlendCeilingLoop3Default(out.Bytes(), a.Bytes(), b.Bytes(), n, kLevel); }};
    Side ours2{"BlendIVs (level, src), default path", [&] { CImBlend::BlendIVs(kLevel, d.Plane(), s.Plane(), w, h); }};
    Side native2{"plain loop in place, -O3 -march=native", [&] { BlendCeilingLoop2Native(d.Bytes(), s.Bytes(), n, kLevel); }};
    Side plain2{"plain loop in place, -O3 x86-64", [&] { BlendCeilingLoop2Default(d.Bytes(), s.Bytes(), n, kLevel); }};
    // About 50 ms a timing.
    const int reps = std::max(1, int(20000000 / (w * h)));
    // Each form with its two loops, in turns among themselves.
    benchrounds::Alternate({&ours3, &native3, &plain3}, rounds, reps);
    benchrounds::Alternate({&ours2, &native2, &plain2}, rounds, reps);
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    benchrounds::PrintSides(("level blend at " + size + ", in turns on one core (Mpixels/s):").c_str(),
                            {&ours3, &native3, &plain3, &ours2, &native2, &plain2}, double(w * h), "Mpx/s");
    ratios.Add("dissolve BlendIVs at " + size + ", default (MMX-form) path, of a plain -O3 -march=native loop", ours3, native3);
    ratios.Add("dissolve BlendIVs at " + size + ", default (MMX-form) path, of a plain -O3 x86-64 loop", ours3, plain3);
    ratios.Add("in-place BlendIVs (level, src) at " + size + ", default path, of a plain -O3 -march=native loop", ours2, native2);
    ratios.Add("in-place BlendIVs (level, src) at " + size + ", default path, of a plain -O3 x86-64 loop", ours2, plain2);
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = benchrounds::TakeRounds(argc, argv, 18);
    const int cpu = benchrounds::PinToOneCore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nin turns on core %d, %d rounds, vector form %s\n", cpu, rounds, CImSimd::Name(CImSimd::Best()));
    if (!SameFrames(3840, 2160) || !SameFrames(1920, 1080))
        return 1;
    benchrounds::Ratios ratios;
    Compare(ratios, 3840, 2160, rounds);
    Compare(ratios, 1920, 1080, rounds);
    ratios.Print();
    return 0;
}
