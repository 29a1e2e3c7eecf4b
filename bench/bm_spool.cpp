// Spool throughput: objects purged to the scratch file and read back, by
// hand and under pool pressure, with 100 and 10,000 subscribers; and the
// cost of entering and leaving a system as its subscriber count grows.
#include "foundation/CMemRecover.h"
#include "foundation/CSpoolSys.h"
#include "foundation/CSubscriber.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr unsigned long kObject = 4096;

bool Pools()
{
    static bool ready = CMemPool::Initialize(64 << 20, 16 << 20, 64 << 20);
    return ready;
}

// An environment on a pool of its own, whose shortage purges it.
struct Bench {
    explicit Bench(unsigned long budget, unsigned long subscribers)
        : pool(budget), list(&pool, CDynParms(4, 4)),
          env(nullptr, &pool, CDynParms(subscribers + 16, 1024), CSpoolSys::kSortByAccess, 0)
    {
        list.SubscribeToMRCF(reinterpret_cast<intptr_t>(&env), &CSpoolSys::MRCFProc, 0);
        for (unsigned long i = 0; i < subscribers; ++i) {
            objects.push_back(std::make_unique<CSubscriber>(CSuCreation(&env, kObject, 0), CSuParms()));
            CSubscriber& m = *objects.back();
            m.Hold();
            std::memset(m.Get(), int(i), kObject);
            m.Release(1, 0);
        }
    }
    ~Bench() { objects.clear(); }
    CMemPool pool;
    CMemRecover list;
    CSpoolEnv env;
    std::vector<std::unique_ptr<CSubscriber>> objects;
};

// Every object changed, purged (written) and held again (read).
void BM_PurgeAndReadBack(benchmark::State& state)
{
    if (!Pools())
        return state.SkipWithError("no pools");
    unsigned long n = static_cast<unsigned long>(state.range(0));
    Bench b(n * (kObject + 64) + (1 << 20), n);
    for (auto _ : state) {
        for (auto& m : b.objects) {
            m->Hold();
            m->Get()[0] ^= 1;
            m->Release(1, 0);
            m->Purge();
        }
        for (auto& m : b.objects) {
            m->Hold();
            benchmark::DoNotOptimize(m->Get()[kObject - 1]);
            m->Release(0, 0);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n) * int64_t(kObject) * 2);
}
BENCHMARK(BM_PurgeAndReadBack)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

// A pool that holds half the objects, walked in order: every hold misses,
// so every allocation runs recovery, which sorts the whole list by access
// and purges the least recently used object.
void BM_RecoveryUnderPressure(benchmark::State& state)
{
    if (!Pools())
        return state.SkipWithError("no pools");
    unsigned long n = static_cast<unsigned long>(state.range(0));
    Bench b((n / 2) * (kObject + 64), n);
    for (auto _ : state) {
        for (auto& m : b.objects) {
            m->Hold();
            m->Get()[0] ^= 1;
            m->Release(1, 0);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n) * int64_t(kObject) * 2);
}
BENCHMARK(BM_RecoveryUnderPressure)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

// One object subscribing and leaving beside n others. Leaving searches the
// list from its first entry, so the cost grows with n, and building up a
// system of n objects this way costs n squared.
void BM_SubscribeUnsubscribe(benchmark::State& state)
{
    if (!Pools())
        return state.SkipWithError("no pools");
    unsigned long n = static_cast<unsigned long>(state.range(0));
    Bench b(64 << 20, n);
    CSubscriber extra(CSuCreation(&b.env, kObject, 0));
    CSuParms parms;
    for (auto _ : state) {
        extra.Subscribe(parms);
        extra.Unsubscribe();
    }
    state.SetComplexityN(int64_t(n));
}
BENCHMARK(BM_SubscribeUnsubscribe)->RangeMultiplier(10)->Range(10, 10000)->Complexity(benchmark::oN);

}  // namespace
