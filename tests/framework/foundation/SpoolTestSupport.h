// Shared pieces of the spool tests: process pools, a small pool whose
// recovery list holds the environments under test, a storage procedure that
// counts and fails on request, and byte patterns.
#pragma once

#include "foundation/CCmFile.h"
#include "foundation/CMemRecover.h"
#include "foundation/CSpoolSys.h"
#include "foundation/CSubscriber.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace orvane::test {

struct SpoolPoolsTest : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(CMemPool::Initialize(8ul << 20, 8ul << 20, 8ul << 20)); }
    void TearDown() override { CMemPool::Terminate(); }
};

// A pool of a few hundred KB whose shortage runs the spool systems added to
// its recovery list, as the application's lists do for its pools.
struct SmallPool {
    CMemPool pool;
    CMemRecover list;
    explicit SmallPool(unsigned long budget) : pool(budget), list(&pool, CDynParms(4, 4)) {}
    void Add(CSpoolSys& system, long priority = 0)
    {
        EXPECT_TRUE(list.SubscribeToMRCF(reinterpret_cast<intptr_t>(&system), &CSpoolSys::MRCFProc, priority));
    }
};

// What the storage procedure saw, and the failures it is told to give.
struct StorageLog {
    int reads = 0;
    int writes = 0;
    long failWrite = 0;
    long failRead = 0;
};
inline StorageLog gStorage;

inline unsigned char LoggingStorageP(CSpoolMem* object, EStorageMsg message, void* argument)
{
    if (message == kSpWrite) {
        ++gStorage.writes;
        if (gStorage.failWrite) {
            object->SetSmResult(gStorage.failWrite);
            return 0;
        }
    }
    if (message == kSpRead) {
        ++gStorage.reads;
        if (gStorage.failRead) {
            object->SetSmResult(gStorage.failRead);
            return 0;
        }
    }
    return CSpoolMem::StorageP(object, message, argument);
}

inline CSuParms LoggingParms(long priority = CSuParms::kDefaultPriority)
{
    return CSuParms(0, CResRef(), CSmRef(), &LoggingStorageP, nullptr, priority);
}

inline uint32_t PatternWord(uint32_t seed, unsigned long i) { return seed * 0x9E3779B9u + uint32_t(i) * 2654435761u; }

// Fills the whole storage (prologue included) with words of the seed.
inline bool FillPattern(CSpoolMem& object, uint32_t seed)
{
    if (!object.Hold())
        return false;
    unsigned long words = object.Size_() / 4;
    for (unsigned long i = 0; i < words; ++i) {
        uint32_t w = PatternWord(seed, i);
        std::memcpy(object.Get_() + i * 4, &w, 4);
    }
    object.Release(1, 0);
    return true;
}

inline bool HasPattern(CSpoolMem& object, uint32_t seed)
{
    if (!object.Hold())
        return false;
    bool same = true;
    unsigned long words = object.Size_() / 4;
    for (unsigned long i = 0; i < words && same; ++i) {
        uint32_t w = 0;
        std::memcpy(&w, object.Get_() + i * 4, 4);
        same = w == PatternWord(seed, i);
    }
    object.Release(0, 0);
    return same;
}

}  // namespace orvane::test
