#include "foundation/CMemRecover.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<intptr_t> gAsked;

// A subscriber that holds blocks of one pool and gives them back when asked.
struct Cache {
    CMemPool* pool;
    unsigned long reported = 0;  // what it claims to use, for the questions
    std::vector<char*> blocks;

    Cache(CMemPool* pool, int n, unsigned long bytes) : pool(pool)
    {
        for (int i = 0; i < n; ++i) {
            char* p = pool->Allocate(bytes);
            EXPECT_NE(p, nullptr);
            blocks.push_back(p);
        }
    }
    ~Cache()
    {
        for (char* p : blocks)
            pool->Dispose(p);
    }
    intptr_t Id() const { return reinterpret_cast<intptr_t>(this); }

    static long Proc(intptr_t identity, const CCFEntryParms* parms, CCFEntryData*)
    {
        auto* self = reinterpret_cast<Cache*>(identity);
        auto* counter = reinterpret_cast<unsigned long*>(parms->Par0());
        gAsked.push_back(identity);
        switch (parms->Value()) {
        case kMRCFRecover:
            while (*counter > 0 && !self->blocks.empty()) {
                unsigned long before = self->pool->Used();
                self->pool->Dispose(self->blocks.back());
                self->blocks.pop_back();
                unsigned long freed = before - self->pool->Used();
                *counter -= freed < *counter ? freed : *counter;
            }
            return *counter == 0;
        case kMRCFRecoverable:
        case kMRCFUsed:
        case kMRCFUsedLogical: *counter += self->reported; return 0;
        }
        return 0;
    }
};

long Silent(intptr_t identity, const CCFEntryParms*, CCFEntryData*)
{
    gAsked.push_back(identity);
    return 0;
}

struct CMemRecoverTest : ::testing::Test {
    CMemPool listPool{1 << 16};
    CMemPool data{4096};
    CMemRecoverTest() { gAsked.clear(); }
};

TEST_F(CMemRecoverTest, BindsItselfToThePool)
{
    {
        CMemRecover list(&data, CDynParms(4, 4), &listPool);
        ASSERT_TRUE(list.IsValid());
        EXPECT_EQ(list.TargetPool(), &data);
        EXPECT_EQ(data.GetRecoveryProc(), &CMemRecover::MemPoolRecv);
        EXPECT_EQ(data.RecoveryProcUserData(), reinterpret_cast<intptr_t>(&list));
    }
    EXPECT_EQ(data.GetRecoveryProc(), nullptr);
    EXPECT_EQ(data.RecoveryProcUserData(), 0);

    CMemPool noRoom(0);
    CMemRecover starved(&data, CDynParms(4, 4), &noRoom);
    EXPECT_FALSE(starved.IsValid());
    EXPECT_EQ(data.GetRecoveryProc(), nullptr) << "a list without storage does not bind";
    CMemRecover orphan(nullptr, CDynParms(4, 4), &listPool);
    EXPECT_FALSE(orphan.IsValid());
}

TEST_F(CMemRecoverTest, ShortPoolAsksSubscribersByPriority)
{
    CMemRecover list(&data, CDynParms(4, 4), &listPool);
    Cache late(&data, 4, 400);
    Cache early(&data, 4, 400);
    ASSERT_TRUE(list.SubscribeToMRCF(late.Id(), Cache::Proc, 0x400003FF));
    ASSERT_TRUE(list.SubscribeToMRCF(early.Id(), Cache::Proc, 0x3FFFFFFF));
    ASSERT_LT(data.FreeTotal(), 1208u);

    // The pool is nearly full: this request only fits once the early cache
    // gave blocks back, and that is enough, so the late one is never asked.
    char* big = data.Allocate(1200);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(gAsked, (std::vector<intptr_t>{early.Id()}));
    EXPECT_LT(early.blocks.size(), 4u);
    EXPECT_EQ(late.blocks.size(), 4u);
    EXPECT_FALSE(list.MRCFUnsorted());

    // More than everything can give: both are asked and the request fails.
    gAsked.clear();
    EXPECT_EQ(data.Allocate(8000), nullptr);
    EXPECT_EQ(gAsked, (std::vector<intptr_t>{early.Id(), late.Id()}));
    EXPECT_TRUE(early.blocks.empty());
    EXPECT_TRUE(late.blocks.empty());
    data.Dispose(big);
}

TEST_F(CMemRecoverTest, DestroyedListLeavesThePoolWithoutRecovery)
{
    Cache cache(&data, 8, 400);
    {
        CMemRecover list(&data, CDynParms(4, 4), &listPool);
        ASSERT_TRUE(list.SubscribeToMRCF(cache.Id(), Cache::Proc, 0));
    }
    EXPECT_EQ(data.Allocate(1200), nullptr);
    EXPECT_TRUE(gAsked.empty());
    EXPECT_EQ(cache.blocks.size(), 8u);
}

TEST_F(CMemRecoverTest, RecoverMemDirectly)
{
    CMemRecover list(&data, CDynParms(4, 4), &listPool);
    Cache cache(&data, 3, 100);
    ASSERT_TRUE(list.SubscribeToMRCF(cache.Id(), Cache::Proc, 0));
    unsigned long needed = 0;
    EXPECT_TRUE(list.RecoverMem(needed));
    EXPECT_TRUE(gAsked.empty()) << "nothing needed, nobody asked";
    EXPECT_TRUE(list.MRCFUnsorted()) << "and no sort either";

    needed = 150;
    EXPECT_TRUE(list.RecoverMem(needed));
    EXPECT_EQ(needed, 0u);
    EXPECT_EQ(cache.blocks.size(), 1u) << "two blocks of about 108 bytes cover 150";

    needed = 10000;
    EXPECT_TRUE(list.RecoverMem(needed));
    EXPECT_GT(needed, 9000u) << "what is still missing comes back";
    EXPECT_TRUE(cache.blocks.empty());
}

TEST_F(CMemRecoverTest, RecoverAllAndTheQuestions)
{
    CMemRecover list(&data, CDynParms(4, 4), &listPool);
    unsigned long total = 99;
    EXPECT_TRUE(list.RecoverAllMem(total));
    EXPECT_EQ(total, 0u) << "no subscribers, nothing freed";

    Cache a(&data, 2, 100), b(&data, 1, 100);
    a.reported = 100;
    b.reported = 250;
    list.SubscribeToMRCF(a.Id(), Cache::Proc, 1);
    list.SubscribeToMRCF(b.Id(), Cache::Proc, 2);
    for (auto ask : {&CMemRecover::UsedMem, &CMemRecover::RecoverableMem, &CMemRecover::UsedLogicalMem}) {
        total = 7;
        EXPECT_TRUE((list.*ask)(total));
        EXPECT_EQ(total, 350u);
    }

    unsigned long usedBefore = data.Used();
    EXPECT_TRUE(list.RecoverAllMem(total));
    EXPECT_EQ(total, usedBefore - data.Used());
    EXPECT_EQ(data.Used(), 0u);
    EXPECT_TRUE(a.blocks.empty());
    EXPECT_TRUE(b.blocks.empty());
}

TEST_F(CMemRecoverTest, ReSortRules)
{
    CMemRecover list(&data, CDynParms(4, 4), &listPool);
    auto order = [&](auto&& deliver) {
        gAsked.clear();
        deliver();
        return gAsked;
    };
    auto recover = [&] {
        unsigned long needed = 1;
        list.RecoverMem(needed);
    };
    auto recoverAll = [&] {
        unsigned long freed;
        list.RecoverAllMem(freed);
    };
    list.SubscribeToMRCF(5, Silent, 5);
    list.SubscribeToMRCF(1, Silent, 1);
    list.SubscribeToMRCF(3, Silent, 3);
    list.SetMRCFUnsorted();
    EXPECT_EQ(order(recover), (std::vector<intptr_t>{5, 1, 3})) << "unsorted: subscription order";

    list.SetMRCFSorted();
    EXPECT_EQ(order(recoverAll), (std::vector<intptr_t>{5, 1, 3})) << "RecoverAllMem does not sort";
    EXPECT_EQ(order(recover), (std::vector<intptr_t>{1, 3, 5}));
    EXPECT_FALSE(list.MRCFUnsorted());

    EXPECT_TRUE(list.SetMRCFSubscriberPriority(3, 3));
    EXPECT_FALSE(list.MRCFUnsorted()) << "the same priority schedules nothing";
    EXPECT_TRUE(list.SetMRCFSubscriberPriority(3, 0));
    EXPECT_TRUE(list.MRCFUnsorted());
    long priority = 0;
    EXPECT_TRUE(list.GetMRCFSubscriberPriority(3, priority));
    EXPECT_EQ(priority, 0);
    EXPECT_EQ(order(recover), (std::vector<intptr_t>{3, 1, 5}));

    EXPECT_FALSE(list.GetMRCFSubscriberPriority(4, priority));
    EXPECT_FALSE(list.SetMRCFSubscriberPriority(4, 1));
    EXPECT_FALSE(list.RemoveFromMRCF(4));
}

TEST_F(CMemRecoverTest, OneIdentityTwice)
{
    CMemRecover list(&data, CDynParms(4, 4), &listPool);
    list.SubscribeToMRCF(8, Silent, 1);
    list.SubscribeToMRCF(8, Silent, 2);
    EXPECT_EQ([&] {
        unsigned long n = 0;
        list.UsedMem(n);
        return gAsked.size();
    }(), 2u) << "both are called";
    EXPECT_TRUE(list.RemoveFromMRCF(8));
    EXPECT_TRUE(list.IsMRCFSubscriber(8));
    long priority = 0;
    list.GetMRCFSubscriberPriority(8, priority);
    EXPECT_EQ(priority, 2) << "the first one went";
    EXPECT_TRUE(list.RemoveFromMRCF(8));
    EXPECT_FALSE(list.IsMRCFSubscriber(8));
}

}  // namespace
