// Composite-file throughput: whole-entry writes and reads from 1 KB to
// 16 MB, and a random churn of allocations, frees and resizes.
#include "foundation/CCmFile.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

bool Pools()
{
    static bool ready = CMemPool::Initialize(16 << 20, 1 << 20, 256 << 20);
    return ready;
}

// A fresh composite file under a temporary name, deleted at the end.
struct ScratchCmFile {
    ScratchCmFile() : spec(Name()), file(spec)
    {
        ok = Pools() && file.Create(CDynParms(64, 64)) == 0 && file.Open(CFile::kReadWrite) == 0;
    }
    ~ScratchCmFile()
    {
        file.Close();
        file.CFile::Delete();
    }
    static CFileSp Name()
    {
        CFileSp name;
        CFile::MakeTemporarySpec(name);
        return name;
    }
    CFileSp spec;
    CCmFile file;
    bool ok = false;
};

void BM_WriteEntry(benchmark::State& state)
{
    unsigned long size = state.range(0);
    ScratchCmFile scratch;
    if (!scratch.ok || scratch.file.UseEntry(0) || scratch.file.AllocateEntry(0, size)) {
        state.SkipWithError("no composite file");
        return;
    }
    std::vector<unsigned char> data(size, 0x5A);
    for (auto _ : state)
        benchmark::DoNotOptimize(scratch.file.WriteEntry(0, data.data()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

void BM_ReadEntry(benchmark::State& state)
{
    unsigned long size = state.range(0);
    ScratchCmFile scratch;
    std::vector<unsigned char> data(size, 0x5A);
    if (!scratch.ok || scratch.file.UseEntry(0) || scratch.file.AllocateEntry(0, size) ||
        scratch.file.WriteEntry(0, data.data())) {
        state.SkipWithError("no composite file");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(scratch.file.ReadEntry(0, data.data()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

// One operation per iteration on 64 slots: allocate or resize to a random
// size up to 64 KB, or free; the free list fragments and merges as it goes.
void BM_Churn(benchmark::State& state)
{
    ScratchCmFile scratch;
    if (!scratch.ok) {
        state.SkipWithError("no composite file");
        return;
    }
    std::mt19937 random(42);
    std::vector<unsigned char> data(64 << 10, 0x33);
    for (auto _ : state) {
        unsigned long slot = random() % 64;
        CCmFile& f = scratch.file;
        if (f.EntryIsUsed(slot) && random() % 3 == 0) {
            f.FreeEntry(slot);
            continue;
        }
        if (!f.EntryIsUsed(slot))
            f.UseEntry(slot);
        unsigned long size = 16 + random() % (64 << 10);
        if (f.AllocateEntry(slot, size) == 0)
            f.WriteEntryPartial(slot, data.data(), 0, size < 512 ? size : 512);
    }
}

}  // namespace

BENCHMARK(BM_WriteEntry)->RangeMultiplier(8)->Range(1 << 10, 16 << 20);
BENCHMARK(BM_ReadEntry)->RangeMultiplier(8)->Range(1 << 10, 16 << 20);
BENCHMARK(BM_Churn);
