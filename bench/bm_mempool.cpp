// Pool allocation and free by size class: one block at a time, and a batch
// of live blocks freed in allocation order (the pattern of a table rebuild).
// After Google Benchmark's figures, the pool and calloc/free do the same
// small blocks (8 to 64 bytes) in turns, round after round on one core, once
// both are checked to give zero-filled blocks of their own, and the ratios
// close the output.
//
//   bm_mempool [benchmark options] [--rounds=N]
#include "foundation/CMemPool.h"

#include "BenchRounds.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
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

constexpr unsigned long kSmall[] = {8, 16, 24, 32, 40, 48, 56, 64};
constexpr int kPairs = 1 << 20;

// Both sides must give what the race assumes: 1024 live blocks of every
// size, each zero-filled (also when it comes back from a cache) and its own
// (writing one spoils no other).
bool SameBlocks()
{
    CMemPool pool(kBudget);
    std::vector<char*> ours(1024), theirs(1024);
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < ours.size(); ++i) {
            ours[i] = pool.Allocate(kSmall[i & 7]);
            theirs[i] = static_cast<char*>(std::calloc(1, kSmall[i & 7]));
            if (!ours[i] || !theirs[i])
                return false;
        }
        for (auto* side : {&ours, &theirs}) {
            for (size_t i = 0; i < side->size(); ++i)
                for (unsigned long b = 0; b < kSmall[i & 7]; ++b)
                    if ((*side)[i][b] != 0)
                        return false;
            for (size_t i = 0; i < side->size(); ++i)
                std::memset((*side)[i], int(i & 0x7F) + 1, kSmall[i & 7]);
            for (size_t i = 0; i < side->size(); ++i)
                for (unsigned long b = 0; b < kSmall[i & 7]; ++b)
                    if ((*side)[i][b] != char(int(i & 0x7F) + 1))
                        return false;
        }
        for (size_t i = 0; i < ours.size(); ++i) {
            pool.Dispose(ours[i]);
            std::free(theirs[i]);
        }
    }
    return pool.Used() == 0;
}

// The same sizes one block at a time, and in batches of 1024 live blocks.
void Compare(benchrounds::Ratios& ratios, int rounds)
{
    using benchrounds::Side;
    CMemPool pool(kBudget);
    std::vector<char*> blocks(1024);
    Side poolPairs{"CMemPool Allocate + Dispose", [&] {
                       for (int i = 0; i < kPairs; ++i) {
                           char* p = pool.Allocate(kSmall[i & 7]);
                           benchmark::DoNotOptimize(p);
                           pool.Dispose(p);
                       }
                   }};
    Side callocPairs{"calloc + free", [&] {
                         for (int i = 0; i < kPairs; ++i) {
                             void* p = std::calloc(1, kSmall[i & 7]);
                             benchmark::DoNotOptimize(p);
                             std::free(p);
                         }
                     }};
    Side poolBatch{"CMemPool, 1024 live blocks", [&] {
                       for (int r = 0; r < kPairs / 1024; ++r) {
                           for (size_t i = 0; i < blocks.size(); ++i)
                               blocks[i] = pool.Allocate(kSmall[i & 7]);
                           benchmark::DoNotOptimize(blocks.data());
                           for (char* p : blocks)
                               pool.Dispose(p);
                       }
                   }};
    Side callocBatch{"calloc, 1024 live blocks", [&] {
                         for (int r = 0; r < kPairs / 1024; ++r) {
                             for (size_t i = 0; i < blocks.size(); ++i)
                                 blocks[i] = static_cast<char*>(std::calloc(1, kSmall[i & 7]));
                             benchmark::DoNotOptimize(blocks.data());
                             for (char* p : blocks)
                                 std::free(p);
                         }
                     }};
    benchrounds::Alternate({&poolPairs, &callocPairs, &poolBatch, &callocBatch}, rounds, 1);
    benchrounds::PrintSides("8 to 64 bytes, in turns on one core (million allocations and frees a second):",
                            {&poolPairs, &callocPairs, &poolBatch, &callocBatch}, double(kPairs), "M/s");
    ratios.Add("CMemPool allocate and free of 8 to 64 bytes vs calloc", poolPairs, callocPairs);
    ratios.Add("CMemPool allocate and free of 8 to 64 bytes, 1024 live, vs calloc", poolBatch, callocBatch);

    // Once a second thread exists, the pool's charge (and glibc's arenas)
    // take their atomic paths; the thread only waits.
    std::mutex lock;
    std::condition_variable done;
    bool stop = false;
    std::thread other([&] {
        std::unique_lock<std::mutex> hold(lock);
        done.wait(hold, [&] { return stop; });
    });
    Side poolThreaded{"CMemPool Allocate + Dispose, two threads", poolPairs.run};
    Side callocThreaded{"calloc + free, two threads", callocPairs.run};
    benchrounds::Alternate({&poolThreaded, &callocThreaded}, rounds, 1);
    {
        std::lock_guard<std::mutex> hold(lock);
        stop = true;
    }
    done.notify_all();
    other.join();
    benchrounds::PrintSides("the same with a second thread in the process:", {&poolThreaded, &callocThreaded},
                            double(kPairs), "M/s");
    ratios.Add("CMemPool allocate and free of 8 to 64 bytes vs calloc, a second thread alive", poolThreaded,
               callocThreaded);
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = benchrounds::TakeRounds(argc, argv, 15);
    const int cpu = benchrounds::PinToOneCore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nin turns on core %d, %d rounds\n", cpu, rounds);
    if (!SameBlocks()) {
        std::fprintf(stderr, "the pool's blocks or calloc's are not zero-filled blocks of their own\n");
        return 1;
    }
    benchrounds::Ratios ratios;
    Compare(ratios, rounds);
    ratios.Print();
    return 0;
}
