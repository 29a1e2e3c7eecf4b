// Pool allocation and free by size class: one block at a time, and a batch
// of live blocks freed in allocation order (the pattern of a table rebuild).
#include "foundation/CMemPool.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr unsigned long kBudget = 1ul << 30;

void SizeClasses(benchmark::internal::Benchmark* b)
{
    for (long size : {0, 8, 64, 256, 1024, 4096, 65536, 1 << 20})
        b->Arg(size);
}

void BM_AllocateFree(benchmark::State& state)
{
    CMemPool pool(kBudget);
    const unsigned long size = static_cast<unsigned long>(state.range(0));
    for (auto _ : state) {
        char* p = pool.Allocate(size);
        benchmark::DoNotOptimize(p);
        pool.Dispose(p);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AllocateFree)->Apply(SizeClasses);

void BM_AllocateBatchThenFree(benchmark::State& state)
{
    CMemPool pool(kBudget);
    const unsigned long size = static_cast<unsigned long>(state.range(0));
    const size_t batch = size >= 65536 ? 64 : 1024;
    std::vector<char*> blocks(batch);
    for (auto _ : state) {
        for (auto& p : blocks)
            p = pool.Allocate(size);
        benchmark::DoNotOptimize(blocks.data());
        for (char* p : blocks)
            pool.Dispose(p);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(batch));
}
BENCHMARK(BM_AllocateBatchThenFree)->Apply(SizeClasses);

// Budget bookkeeping when the pool has little room left, so every request
// is checked against a nearly full budget.
void BM_AllocateNearBudget(benchmark::State& state)
{
    const unsigned long size = static_cast<unsigned long>(state.range(0));
    CMemPool pool(size * 2 + 4096);
    char* ballast = pool.Allocate(size);
    for (auto _ : state) {
        char* p = pool.Allocate(size);
        benchmark::DoNotOptimize(p);
        if (p)
            pool.Dispose(p);
    }
    pool.Dispose(ballast);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AllocateNearBudget)->Arg(64)->Arg(4096)->Arg(65536);

}  // namespace
