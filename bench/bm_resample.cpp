// Resampling a 4000 x 3000 picture to 1920 x 1080 and to a 100 x 75
// thumbnail with each filter, through the image (holds included), in
// destination pixels per second.
#include "imaging/CImage.h"

#include "foundation/CMemPool.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

constexpr unsigned long kSW = 4000, kSH = 3000;

struct Pools {
    Pools() { CMemPool::Initialize(16ul << 20, 16ul << 20, 256ul << 20); }
    ~Pools() { CMemPool::Terminate(); }
};

void BM_Resample(benchmark::State& state)
{
    Pools pools;
    {
        const auto filter = static_cast<CImage::EFilter>(state.range(0));
        const unsigned long dW = static_cast<unsigned long>(state.range(1));
        const unsigned long dH = static_cast<unsigned long>(state.range(2));
        // Plain images: the data pool is theirs, with no spool system.
        CImage source(CImCreation(nullptr, kSW, kSH));
        CImage dest(CImCreation(nullptr, dW, dH));
        if (!source.Hold() || !dest.Hold()) {
            state.SkipWithError("no memory for the images");
            return;
        }
        uint32_t s = 1;
        uint32_t* px = reinterpret_cast<uint32_t*>(source.Get());
        for (unsigned long i = 0; i < kSW * kSH; ++i) {
            s = s * 1664525u + 1013904223u;
            px[i] = s;
        }
        for (auto _ : state) {
            if (!dest.Resample(&source, filter))
                state.SkipWithError("resample failed");
            benchmark::DoNotOptimize(dest.Get());
        }
        dest.Release(0, 0);
        source.Release(0, 0);
        state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(dW * dH));
    }
}
BENCHMARK(BM_Resample)
    ->ArgNames({ "filter", "w", "h" })
    ->Args({ 0, 1920, 1080 })
    ->Args({ 1, 1920, 1080 })
    ->Args({ 0, 100, 75 })
    ->Args({ 1, 100, 75 })
    ->Unit(benchmark::kMillisecond);

} // namespace
