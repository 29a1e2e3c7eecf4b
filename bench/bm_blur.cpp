// The blur of a 2560 x 1600 block at radius 1, 10 and 30, both passes, in
// pixels per second: the block form beside the one-line-at-a-time form of the
// line routines. The passes grow with log2 of the radius.
#include "imaging/CImBlur.h"
#include "imaging/CImSimd.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr unsigned long kWidth = 2560;
constexpr unsigned long kHeight = 1600;

void RunBlur(benchmark::State& state, CImBlur::EChannels channels, bool block)
{
    std::vector<uint32_t> px(size_t(kWidth) * kHeight);
    uint32_t x = 1;
    for (auto& p : px) {
        x = x * 1664525u + 1013904223u;
        p = x;
    }
    std::vector<unsigned char> buffer(CImBlur::BufferBytes(kWidth, kHeight));
    const CImPlane plane{reinterpret_cast<CImVector*>(px.data()), intptr_t(kWidth * 4)};
    const unsigned long radius = (unsigned long)state.range(0);
    CImSimd::Enable(block);
    for (auto _ : state) {
        CImBlur::BlurIVs(channels, plane, kWidth, kHeight, radius, radius, 0, buffer.data());
        benchmark::ClobberMemory();
    }
    CImSimd::Enable(true);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(px.size()));
}

void BM_BlurIVs(benchmark::State& state) { RunBlur(state, CImBlur::kAll, true); }
void BM_BlurIVsLineRoutines(benchmark::State& state) { RunBlur(state, CImBlur::kAll, false); }
void BM_BlurIVsA(benchmark::State& state) { RunBlur(state, CImBlur::kA, true); }

BENCHMARK(BM_BlurIVs)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurIVsLineRoutines)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurIVsA)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);

}  // namespace
