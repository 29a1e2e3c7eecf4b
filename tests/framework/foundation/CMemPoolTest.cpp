/*
 * Checks a memory pool that charges blocks to a fixed budget, puts guard words before aligned,
 * zeroed data, and calls a recovery procedure when a request does not fit. Alloc_ makes a single
 * attempt, while Allocate adds recovery around it; blocks from either go back through Dispose.
 * Several tests fill a pool with Alloc_ first and install the procedure afterwards, so that the
 * next Allocate has to recover. Later tests cover threads sharing a pool, the raw memory helpers,
 * the selected pool and objects created with and without the global pools.
 */
#include "foundation/CMemPool.h"
#include "foundation/CWindowsEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Exposes the protected steps that the public calls are made of.
class TestPool : public CMemPool {
public:
    using CMemPool::Alloc_;
    using CMemPool::BlockOfData_;
    using CMemPool::CMemPool;
    using CMemPool::Free_;
    using CMemPool::PlaceGuards_;
    // Sets the charge without any block behind it, so a test can reach states that depend on the
    // system allocator.
    void ChargeForTest(unsigned long bytes) { used = bytes; }
};

// Copies the bytes out, so the address needs no particular alignment.
uint32_t Word(const char* p)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

TEST(CMemPool, EmptyRequestIsAMarker)
{
    TestPool pool(1000);
    // A request for nothing gets a shared non-null marker that costs no budget, and Dispose must
    // recognise it instead of freeing it.
    char* p = pool.Allocate(0);
    EXPECT_EQ(p, CMemPool::EmptyBlock());
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(pool.Used(), 0u);
    pool.Dispose(p);
    EXPECT_EQ(pool.Used(), 0u);
}

TEST(CMemPool, BudgetTestComesFirst)
{
    TestPool pool(1000);
    // Each block carries 8 bytes of overhead: 993 + 8 is one over the budget, while 992 + 8 meets
    // it exactly.
    EXPECT_EQ(pool.Alloc_(993), nullptr);
    EXPECT_EQ(pool.Used(), 0u);
    char* p = pool.Alloc_(992);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(pool.Used(), 1000u) << "charged the system's size of the block";
    EXPECT_EQ(pool.Alloc_(1), nullptr);
    pool.Free_(p);
    EXPECT_EQ(pool.Used(), 0u);
}

TEST(CMemPool, HugeRequestDoesNotWrap)
{
    TestPool pool(1000);
    // Adding the 8 bytes of overhead in unsigned arithmetic would wrap this size round to 3, which
    // would seem to fit.
    EXPECT_EQ(pool.Alloc_(~0UL - 4), nullptr);
    EXPECT_EQ(pool.Allocate(~0UL), nullptr);
}

TEST(CMemPool, GuardWordsByAlignment)
{
    // The buffer is aligned to 8 so that offset 4 and offset 8 stand for the two alignments a raw
    // block may have.
    alignas(8) char buffer[32] = {};
    // A block at 4 modulo 8 gets a four-byte guard, which brings the data up to a multiple of 8.
    char* data4 = TestPool::PlaceGuards_(buffer + 4);
    EXPECT_EQ(data4, buffer + 8);
    EXPECT_EQ(Word(buffer + 4), CMemPool::kGuard4);
    EXPECT_EQ(std::memcmp(buffer + 4, "_4__", 4), 0);
    EXPECT_EQ(TestPool::BlockOfData_(data4), buffer + 4);

    alignas(8) char other[32] = {};
    // A block already on a multiple of 8 needs an eight-byte guard to keep the data aligned.
    char* data8 = TestPool::PlaceGuards_(other + 8);
    EXPECT_EQ(data8, other + 16);
    EXPECT_EQ(std::memcmp(other + 8, "_____8__", 8), 0);
    // Both data addresses are multiples of 8, so the address alone cannot tell how far back the
    // block starts; the guard must.
    EXPECT_EQ(TestPool::BlockOfData_(data8), other + 8);
}

TEST(CMemPool, DataIsAlignedAndZeroed)
{
    TestPool pool(1 << 20);
    std::vector<char*> blocks;
    for (unsigned long n : {1UL, 3UL, 8UL, 13UL, 100UL, 4096UL}) {
        char* p = pool.Allocate(n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
        for (unsigned long i = 0; i < n; ++i)
            ASSERT_EQ(p[i], 0);
        // Uses the full requested length before the block is freed; Dispose must still find the
        // guard in front of it.
        std::memset(p, 0xAB, n);
        blocks.push_back(p);
    }
    for (char* p : blocks)
        pool.Dispose(p);
    EXPECT_EQ(pool.Used(), 0u);
}

TEST(CMemPool, AllocationMethods)
{
    // The method is shared by the whole process, so it is remembered here and put back after the
    // loop.
    CWindowsEnv::EAllocMethod saved = CWindowsEnv::AllocMethod();
    for (auto method : {CWindowsEnv::kAllocGlobal, CWindowsEnv::kAllocGlobalLocked, CWindowsEnv::kAllocHeap}) {
        // Set before the pool exists and left alone until its block is freed, so one method serves
        // both ends of the block's life.
        CWindowsEnv::SetAllocMethod(method);
        TestPool pool(1 << 16);
        char* p = pool.Allocate(100);
        ASSERT_NE(p, nullptr) << method;
        EXPECT_GE(pool.Used(), 108u);
        pool.Dispose(p);
        EXPECT_EQ(pool.Used(), 0u) << method;
    }
    CWindowsEnv::SetAllocMethod(saved);
}

TEST(CMemPool, FreeTotalOverBudget)
{
    // The system may hand out more than was asked; charge a pool past its
    // budget the way such a block would.
    TestPool pool(1000);
    pool.ChargeForTest(1200);
    // In unsigned arithmetic 1000 - 1200 would wrap to a huge amount of free memory, so the result
    // has to stop at 0.
    EXPECT_EQ(pool.FreeTotal(), 0u);
    EXPECT_EQ(pool.FreeContiguous(), 0u);
    EXPECT_FALSE(pool.MakeMinimumFree(0)) << "over budget nothing fits";
    EXPECT_FALSE(pool.MakeMinimumFree(1));
    EXPECT_EQ(pool.Alloc_(1), nullptr);
    pool.ChargeForTest(0);
    EXPECT_EQ(pool.FreeTotal(), 1000u);
    // The full budget counts as free here, without the overhead that an allocation would add.
    EXPECT_TRUE(pool.MakeMinimumFree(1000));
    EXPECT_FALSE(pool.MakeMinimumFree(1001));
}

TEST(CMemPool, NoRecoveryProcedure)
{
    TestPool pool(100);
    EXPECT_FALSE(pool.MakeMinimumFree(101));
    EXPECT_FALSE(pool.Recover(1));
    // Asking for nothing succeeds even without a procedure, while asking for one byte cannot.
    EXPECT_TRUE(pool.Recover(0));
    EXPECT_FALSE(pool.RecoverContiguous(200));
}

// A recovery procedure over a list of blocks it may free.
struct Reserve {
    TestPool* pool;
    std::vector<char*> blocks;
    int calls = 0;
    // Starts as a non-null value that is never used as memory, so a null afterwards proves that
    // the nested request ran and failed.
    char* nested = reinterpret_cast<char*>(1);
    bool allocateInside = false;
    // Makes the first two calls claim success without freeing anything.
    bool lie = false;
};

// Receives the shortfall by reference and lowers it as blocks go back; 0 tells the pool that
// enough was freed. The user data carries the address of the Reserve.
void FreeBlocks(unsigned long& needed, char*, intptr_t userData)
{
    auto* r = reinterpret_cast<Reserve*>(userData);
    ++r->calls;
    if (r->allocateInside)
        r->nested = r->pool->Allocate(64);
    // The counter has already been raised, so calls 1 and 2 lie and call 3 really frees.
    if (r->lie && r->calls < 3) {
        needed = 0;
        return;
    }
    while (needed > 0 && !r->blocks.empty()) {
        unsigned long before = r->pool->Used();
        r->pool->Dispose(r->blocks.back());
        r->blocks.pop_back();
        // Measures the change in the charge, since the system's size of a block can exceed what
        // was asked for.
        unsigned long freed = before - r->pool->Used();
        // Stops at 0 because the subtraction is unsigned: with 100 needed and 208 freed it would
        // wrap.
        needed = freed >= needed ? 0 : needed - freed;
    }
}

TEST(CMemPool, RecoveryLoopFreesUntilItFits)
{
    TestPool pool(4096);
    Reserve reserve{&pool, {}};
    // Fills the pool until a single attempt fails. No procedure is installed yet, so nothing is
    // freed meanwhile.
    while (char* p = pool.Alloc_(200))
        reserve.blocks.push_back(p);
    size_t held = reserve.blocks.size();
    // The request below takes 608 bytes with its overhead, and a block gives back at least 208, so
    // three cover it and some should be left over.
    ASSERT_GT(held, 4u);
    pool.SetRecoveryProc(&FreeBlocks);
    pool.SetRecoveryProcUserData(reinterpret_cast<intptr_t>(&reserve));

    char* p = pool.Allocate(600);
    ASSERT_NE(p, nullptr);
    EXPECT_LT(reserve.blocks.size(), held);
    EXPECT_GE(reserve.calls, 1);
    EXPECT_FALSE(pool.Recovering());

    // Nothing left to free: recovery falls short and the request fails.
    EXPECT_EQ(pool.Allocate(1 << 20), nullptr);
    // The request is larger than the whole budget, so the procedure gives up its entire list
    // before the pool admits failure.
    EXPECT_TRUE(reserve.blocks.empty());
    pool.Dispose(p);
}

TEST(CMemPool, RecoveryThatClaimsSuccessIsAskedAgain)
{
    TestPool pool(2048);
    Reserve reserve{&pool, {}};
    while (char* p = pool.Alloc_(100))
        reserve.blocks.push_back(p);
    reserve.lie = true;
    pool.SetRecoveryProc(&FreeBlocks);
    pool.SetRecoveryProcUserData(reinterpret_cast<intptr_t>(&reserve));
    char* p = pool.Allocate(300);
    ASSERT_NE(p, nullptr);
    // Two false claims and one real release: the pool tries the request again after a claim
    // instead of relying on the reported shortfall.
    EXPECT_EQ(reserve.calls, 3);
    pool.Dispose(p);
    for (char* b : reserve.blocks)
        pool.Dispose(b);
}

TEST(CMemPool, AllocationInsideRecoveryGetsNoRecovery)
{
    TestPool pool(1024);
    Reserve reserve{&pool, {}};
    while (char* p = pool.Alloc_(64))
        reserve.blocks.push_back(p);
    reserve.allocateInside = true;
    pool.SetRecoveryProc(&FreeBlocks);
    pool.SetRecoveryProcUserData(reinterpret_cast<intptr_t>(&reserve));
    // The procedure runs once, its own Allocate fails on the full pool, and then it frees a block
    // that lets this outer request through.
    char* p = pool.Allocate(64);
    EXPECT_EQ(reserve.nested, nullptr) << "the nested request fails after one attempt";
    // A second call would mean that the nested request had started a recovery of its own.
    EXPECT_EQ(reserve.calls, 1);
    ASSERT_NE(p, nullptr);
    pool.Dispose(p);
    for (char* b : reserve.blocks)
        pool.Dispose(b);
}

// Threads allocating and freeing at once from one pool never take it past
// its budget together, and the charge comes back to 0.
TEST(CMemPool, ThreadsShareTheBudget)
{
    TestPool pool(8 * 1024);
    // The test keeps its own tally beside the pool's: bytes now held, the highest value seen, and
    // the number of refusals.
    std::atomic<long> charged{0}, most{0}, refused{0};
    // Each thread holds about half the budget by its 200th block; all wait
    // there for each other, so that they hold at once however fast one runs
    // alone (an optimised build ran each thread to its end before the next
    // had started, and none was ever refused).
    constexpr int kTogether = 200;
    // The count must equal the number of threads started below, or the threads would wait here for
    // ever.
    std::barrier together(4);
    auto work = [&](int seed) {
        std::vector<std::pair<char*, unsigned long>> held;
        for (int i = 0; i < 20000; ++i) {
            if (i == kTogether)
                together.arrive_and_wait();
            // The remainder runs from 0 to 56, so sizes lie between 8 and 64, and the seed shifts
            // the sequence per thread.
            const unsigned long n = 8 + (unsigned long)((i * 7 + seed) % 57);
            if (char* p = pool.Allocate(n)) {
                // Added after the pool has granted the block, and taken off before Dispose. In the
                // other order the tally could pass the budget while the pool itself kept to it.
                const long now = charged += long(n + CMemPool::kHeaderBytes);
                long seen = most.load();
                // A failed exchange reloads seen, so the loop ends once this thread's value is
                // stored or another thread has stored one at least as high.
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                held.emplace_back(p, n);
            } else {
                ++refused;
            }
            // Frees the newest block above 90 held and on each 13th pass, so allocation and
            // release keep mixing across the threads.
            if (held.size() > 90 || (i % 13 == 0 && !held.empty())) {
                charged -= long(held.back().second + CMemPool::kHeaderBytes);
                pool.Dispose(held.back().first);
                held.pop_back();
            }
        }
        for (auto& [p, n] : held) {
            charged -= long(n + CMemPool::kHeaderBytes);
            pool.Dispose(p);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(work, t);
    for (auto& t : threads)
        t.join();
    EXPECT_LE(most.load(), 8 * 1024) << "the budget held";
    EXPECT_GT(refused.load(), 0) << "the threads wanted more than the budget";
    EXPECT_EQ(pool.Used(), 0u);
}

// A recovery that is running is not entered again from another thread: the
// other thread's request gets no recovery of its own, as a nested one.
TEST(CMemPool, OneRecoveryAtATime)
{
    TestPool pool(1024);
    // Static, because a lambda without captures is needed to convert to a plain function pointer,
    // and it can still reach these.
    static std::atomic<int> inside{0}, deepest{0}, calls{0};
    // Static values outlast the test body, so a repeated run has to start from 0 again.
    inside = deepest = calls = 0;
    // Leaves the shortfall unchanged, so recovery reports failure and the request returns null.
    pool.SetRecoveryProc([](unsigned long&, char*, intptr_t) {
        const int now = ++inside;
        deepest = std::max(deepest.load(), now);
        ++calls;
        // Holds the recovery open long enough for requests from other threads to arrive while it
        // runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        --inside;
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i)
                EXPECT_EQ(pool.Allocate(4096), nullptr);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(deepest.load(), 1);
    EXPECT_GE(calls.load(), 20);
    EXPECT_FALSE(pool.Recovering());
}

TEST(CMemPool, Fills)
{
    struct Case {
        unsigned long n;
        size_t offset;
    } cases[] = {{0, 0}, {1, 1}, {15, 3}, {16, 0}, {16, 1}, {17, 2}, {63, 3}, {100, 1}};
    for (const Case& c : cases) {
        // The 16 spare bytes keep 0xEE around the filled range, so a write before or after it is
        // noticed.
        std::vector<unsigned char> buffer(c.n + 16, 0xEE);
        CMemPool::MemSet(reinterpret_cast<char*>(buffer.data() + c.offset), 0x5A, c.n);
        for (size_t i = 0; i < buffer.size(); ++i) {
            bool inside = i >= c.offset && i < c.offset + c.n;
            ASSERT_EQ(buffer[i], inside ? 0x5A : 0xEE) << "n " << c.n << " offset " << c.offset << " at " << i;
        }
    }
    struct WordCase {
        unsigned long n;
        // The count is in bytes and a partial word is left alone, so 31 bytes give 7 words.
        size_t words;
    } words[] = {{0, 0}, {3, 0}, {4, 1}, {7, 1}, {16, 4}, {17, 4}, {31, 7}};
    // Off a word boundary too, as a block with an odd prologue hands it in.
    unsigned char odd[40];
    std::fill(std::begin(odd), std::end(odd), 0xEE);
    const uint32_t value = 0x01020304u;
    unsigned char pattern[4];
    std::memcpy(pattern, &value, 4);
    // 18 bytes hold four whole words, so offsets 1 to 16 are written and the two bytes left over
    // stay as they were.
    CMemPool::MemSet(reinterpret_cast<uint32_t*>(odd + 1), value, 18);
    for (size_t i = 0; i < sizeof odd; ++i)
        ASSERT_EQ(odd[i], i >= 1 && i < 17 ? pattern[(i - 1) % 4] : 0xEE) << i;
    for (const WordCase& c : words) {
        uint32_t buffer[12];
        std::fill(std::begin(buffer), std::end(buffer), 0xEEEEEEEEu);
        CMemPool::MemSet(buffer, 0x12345678u, c.n);
        for (size_t i = 0; i < 12; ++i)
            ASSERT_EQ(buffer[i], i < c.words ? 0x12345678u : 0xEEEEEEEEu) << c.n;
    }
}

TEST(CMemPool, CompareAndCopy)
{
    const unsigned char a[] = {1, 2, 0x80};
    const unsigned char b[] = {1, 2, 0x01};
    // Bytes compare as unsigned: 0x80 is 128 and beats 1, where a signed comparison would see
    // -128.
    EXPECT_EQ(CMemPool::MemCompare(a, b, 3), 1);
    EXPECT_EQ(CMemPool::MemCompare(b, a, 3), -1);
    EXPECT_EQ(CMemPool::MemCompare(a, b, 2), 0);
    EXPECT_EQ(CMemPool::MemCompare(a, b, 0), 0);
    char overlap[] = "abcdef";
    // The ranges overlap with the target ahead of the source. A plain forward byte copy would
    // smear the first letter and give "aaaaaf".
    CMemPool::MemCopy(overlap + 1, overlap, 4);
    EXPECT_STREQ(overlap, "aabcdf");
}

TEST(CMemPool, SelectorsNest)
{
    TestPool a(10), b(10);
    CMemPool* before = CMemPool::Selected();
    {
        CSelector sa(&a);
        EXPECT_TRUE(a.IsSelected());
        {
            CSelector sb(&b);
            EXPECT_TRUE(b.IsSelected());
            // The copy refers to the same pool. When both leave the scope, a must be selected
            // again and not b.
            CSelector copy(sb);
            EXPECT_EQ(copy.Pool(), &b);
        }
        EXPECT_TRUE(a.IsSelected());
    }
    EXPECT_EQ(CMemPool::Selected(), before);
}

// Has no constructor that sets the values, so zeros found after new must come from the storage
// itself.
struct Sample : CBaseObject {
    int values[64];
};

TEST(CBaseObject, NewIsZeroFilledBeforeAndAfterPools)
{
    // The test needs to start before the global pools exist, so that the first object is made
    // without them.
    ASSERT_EQ(CMemPool::Objects(), nullptr);
    uint32_t live = CBaseObject::ObjectCount();
    Sample* early = new Sample;
    ASSERT_NE(early, nullptr);
    for (int v : early->values)
        ASSERT_EQ(v, 0);
    EXPECT_EQ(CBaseObject::ObjectCount(), live + 1);

    ASSERT_TRUE(CMemPool::Initialize(1 << 20, 1 << 20, 1 << 20));
    EXPECT_NE(CMemPool::Data(), nullptr);
    for (int round = 0; round < 4; ++round) {
        Sample* late = new Sample;
        ASSERT_NE(late, nullptr);
        for (int v : late->values)
            ASSERT_EQ(v, 0);
        // Dirties the object before it is deleted, so a later round that reuses the storage
        // without clearing it would read 7.
        std::fill(std::begin(late->values), std::end(late->values), 7);
        delete late;
    }
    EXPECT_TRUE(CMemPool::Terminate());
    EXPECT_EQ(CMemPool::Objects(), nullptr);
    EXPECT_EQ(CMemPool::Data(), nullptr);

    // Created before the pools and deleted after they are gone, so its release must not depend on
    // them.
    delete early;
    EXPECT_EQ(CBaseObject::ObjectCount(), live);
}

TEST(CMemPoolDeathTest, CopyIsFatal)
{
    TestPool pool(10);
    // The statement runs in a child process, so the exit with code 3 does not end the test run;
    // the text is matched against its error output.
    EXPECT_EXIT({ CMemPool copy(pool); }, testing::ExitedWithCode(3), "CMemPool: illegal copy constructor");
}

}  // namespace
