// Resampling a 4000 x 3000 picture to 1920 x 1080 and to a 100 x 75
// thumbnail with each filter, in destination pixels per second.
#include "imaging/CImResample.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr unsigned long kSW = 4000, kSH = 3000;

const std::vector<uint32_t>& Source()
{
    static const std::vector<uint32_t> px = [] {
        std::vector<uint32_t> p(kSW * kSH);
        uint32_t s = 1;
        for (auto& v : p) {
            s = s * 1664525u + 1013904223u;
            v = s;
        }
        return p;
    }();
    return px;
}

void BM_Resample(benchmark::State& state)
{
    const long filter = long(state.range(0));
    const unsigned long dW = static_cast<unsigned long>(state.range(1));
    const unsigned long dH = static_cast<unsigned long>(state.range(2));
    const CImRowView s(reinterpret_cast<CImVector*>(const_cast<uint32_t*>(Source().data())), kSW * 4, kSW, kSH);
    std::vector<uint32_t> out(dW * dH);
    const CImRowView d(reinterpret_cast<CImVector*>(out.data()), dW * 4, dW, dH);
    for (auto _ : state) {
        CImResample::Resample(s, d, filter);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(dW * dH));
}
BENCHMARK(BM_Resample)
    ->ArgNames({ "filter", "w", "h" })
    ->Args({ 0, 1920, 1080 })
    ->Args({ 1, 1920, 1080 })
    ->Args({ 0, 100, 75 })
    ->Args({ 1, 100, 75 })
    ->Unit(benchmark::kMillisecond);

} // namespace
