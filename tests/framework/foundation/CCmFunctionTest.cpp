#include "foundation/CCmFunction.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// What a test procedure does besides answering: the entry's Data0 is its
// answer, Data1 one of these, Data2 an argument.
enum Action : intptr_t { kNothing, kRemoveSelf, kRemoveFirst, kAppend, kAppendMany, kCheckBackwards, kNested };

std::vector<intptr_t> gCalls;
CCmFunction* gList = nullptr;
std::vector<bool> gSawBackwards;

long Recorder(intptr_t identity, const CCFEntryParms* parms, CCFEntryData* data)
{
    gCalls.push_back(identity);
    EXPECT_EQ(parms->Value(), 42) << "the sender's parameters arrive";
    intptr_t answer = data->Data0();
    switch (data->Data1()) {
    case kRemoveSelf: {
        CCFEntry self(identity);
        gList->RemoveMember(&self);
        break;
    }
    case kRemoveFirst: gList->RemoveItems(0, data->Data2() ? data->Data2() : 1); break;
    case kAppend: gList->AddMember(CCFEntry(data->Data2(), Recorder)); break;
    case kAppendMany:
        // Enough to move the storage while the walk stands on this entry.
        for (intptr_t k = 0; k < 20; ++k)
            gList->AddMember(CCFEntry(1000 + k, nullptr));
        break;
    case kCheckBackwards: gSawBackwards.push_back(gList->Backwards()); break;
    case kNested:
        if (gList->Depth() == 1)
            gList->Execute(CCFEntryParms(0, 42));
        break;
    }
    data->SetData3(data->Data3() + 1);  // the entry's own state survives the call
    return long(answer);
}

CCFEntry Entry(intptr_t identity, long answer = 0, Action action = kNothing, intptr_t argument = 0)
{
    CCFEntry e(identity, Recorder);
    e.Data() = CCFEntryData(answer, action, argument);
    return e;
}

struct CCmFunctionTest : ::testing::Test {
    CMemPool pool{1 << 20};
    // Room for one entry and a step of one: every append during a walk moves
    // the storage.
    CCmFunction list{CDynParms(1, 1), &pool};
    const CCFEntryParms parms{0, 42};

    CCmFunctionTest()
    {
        gCalls.clear();
        gSawBackwards.clear();
        gList = &list;
    }
    ~CCmFunctionTest() override { gList = nullptr; }

    void Fill(const std::vector<CCFEntry>& entries)
    {
        for (const CCFEntry& e : entries)
            ASSERT_TRUE(list.AddMember(e));
    }
};

TEST_F(CCmFunctionTest, WalksStopAtTheFirstAnswer)
{
    struct Case {
        std::vector<long> answers;
        bool backwards;
        std::vector<intptr_t> calls;
        long result;
    };
    const Case cases[] = {
        {{}, false, {}, 0},
        {{}, true, {}, 0},
        {{0, 0, 0}, false, {1, 2, 3}, 0},
        {{0, 0, 0}, true, {3, 2, 1}, 0},
        {{0, 7, 9}, false, {1, 2}, 7},
        {{0, 7, 9}, true, {3}, 9},
        {{-1, 0, 0}, false, {1}, -1},
        {{5, 0, 0}, true, {3, 2, 1}, 5},
    };
    for (const Case& c : cases) {
        list.RemoveAllMembers();
        gCalls.clear();
        for (size_t i = 0; i < c.answers.size(); ++i)
            ASSERT_TRUE(list.AddMember(Entry(intptr_t(i + 1), c.answers[i])));
        long result = c.backwards ? list.ExecuteBackwards(parms) : list.Execute(parms);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(gCalls, c.calls);
    }
}

TEST_F(CCmFunctionTest, ChangesDuringAWalk)
{
    struct Case {
        const char* what;
        std::vector<CCFEntry> entries;
        bool backwards;
        std::vector<intptr_t> calls;
        std::vector<intptr_t> left;
    };
    const Case cases[] = {
        {"removing itself skips the follower", {Entry(1), Entry(2, 0, kRemoveSelf), Entry(3), Entry(4)}, false,
         {1, 2, 4}, {1, 3, 4}},
        {"removing an earlier one skips the follower", {Entry(1), Entry(2, 0, kRemoveFirst), Entry(3), Entry(4)},
         false, {1, 2, 4}, {2, 3, 4}},
        {"an append is called in a forward walk", {Entry(1, 0, kAppend, 9), Entry(2)}, false, {1, 2, 9},
         {1, 2, 9}},
        {"an append is not called backwards", {Entry(1), Entry(2, 0, kAppend, 9)}, true, {2, 1}, {1, 2, 9}},
        // The walk goes by index: what moves down into index 0 is called again.
        {"indices a backward walk lost are skipped", {Entry(1), Entry(2), Entry(3), Entry(4, 0, kRemoveFirst, 3)},
         true, {4, 4}, {}},
        {"the storage moves under the walk", {Entry(1, 0, kAppendMany), Entry(2)}, false, {1, 2},
         {1, 2, 1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014, 1015,
          1016, 1017, 1018, 1019}},
    };
    for (const Case& c : cases) {
        list.RemoveAllMembers();
        gCalls.clear();
        Fill(c.entries);
        EXPECT_EQ(c.backwards ? list.ExecuteBackwards(parms) : list.Execute(parms), 0) << c.what;
        EXPECT_EQ(gCalls, c.calls) << c.what;
        std::vector<intptr_t> left;
        for (unsigned long i = 0; i < list.Count(); ++i)
            left.push_back(list[i].Identity());
        EXPECT_EQ(left, c.left) << c.what;
        EXPECT_EQ(list.Depth(), 0u) << c.what;
    }
}

// Every procedure counts its calls in its own data (Data3), also when its
// call moved the storage, shifted its entry, or ran the list again.
TEST_F(CCmFunctionTest, EntriesKeepTheirDataAcrossCalls)
{
    struct Case {
        const char* what;
        std::vector<CCFEntry> entries;
        std::vector<std::pair<intptr_t, intptr_t>> counts;
    };
    const Case cases[] = {
        {"plain", {Entry(1), Entry(2)}, {{1, 1}, {2, 1}}},
        {"storage moved during the call", {Entry(1, 0, kAppendMany), Entry(2)}, {{1, 1}, {2, 1}}},
        {"entry moved down during the call", {Entry(1), Entry(2, 0, kRemoveFirst), Entry(3)}, {{2, 1}, {3, 0}}},
        {"a nested walk shares the running call's data", {Entry(1, 0, kNested), Entry(2)}, {{1, 2}, {2, 2}}},
    };
    for (const Case& c : cases) {
        list.RemoveAllMembers();
        Fill(c.entries);
        list.Execute(parms);
        for (auto [identity, count] : c.counts) {
            CCFEntry* e = list.IdToEntry(identity);
            ASSERT_NE(e, nullptr) << c.what;
            EXPECT_EQ(e->Data().Data3(), count) << c.what << ", entry " << identity;
        }
    }
}

TEST_F(CCmFunctionTest, BackwardsFlagTellsTheDirection)
{
    Fill({Entry(1, 0, kCheckBackwards)});
    list.SetBackwards(true);
    list.Execute(parms);
    EXPECT_TRUE(list.Backwards()) << "restored after the walk";
    list.SetBackwards(false);
    list.ExecuteBackwards(parms);
    EXPECT_FALSE(list.Backwards());
    EXPECT_EQ(gSawBackwards, (std::vector<bool>{false, true}));
}

TEST_F(CCmFunctionTest, Membership)
{
    ASSERT_TRUE(list.AddMember(nullptr));
    EXPECT_EQ(list[0].Identity(), 0);
    EXPECT_EQ(list[0].Procedure(), nullptr);
    EXPECT_EQ(list[0].Data().Data0(), 0);

    CCFEntry twin = Entry(7, 1);
    Fill({Entry(5), twin, Entry(7, 2)});
    unsigned long index = 99;
    CCFEntry* found = list.IdToEntry(7, index);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(found->Data().Data0(), 1) << "the first of two with one identity";
    EXPECT_EQ(list.IdToEntry(8), nullptr);

    ASSERT_TRUE(list.RemoveMember(&twin));
    EXPECT_EQ(list.IdToEntry(7)->Data().Data0(), 2);
    ASSERT_TRUE(list.RemoveMember(&twin));
    EXPECT_FALSE(list.RemoveMember(&twin));
    EXPECT_FALSE(list.RemoveMember(nullptr));
    EXPECT_EQ(list.Count(), 2u);

    CCmFunction copy(list);
    ASSERT_TRUE(copy.IsValid());
    EXPECT_EQ(copy.Count(), 2u);
    EXPECT_EQ(copy[1].Identity(), 5);
    EXPECT_NE(copy.Items(), list.Items());

    EXPECT_TRUE(list.RemoveAllMembers());
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.Execute(parms), 0);
    EXPECT_EQ(copy.Count(), 2u);
}

TEST_F(CCmFunctionTest, FullListRefusesAndStaysAsItWas)
{
    CCmFunction fixed(CDynParms(2, 0), &pool);
    ASSERT_TRUE(fixed.AddMember(Entry(1)));
    ASSERT_TRUE(fixed.AddMember(Entry(2)));
    EXPECT_FALSE(fixed.AddMember(Entry(3)));
    EXPECT_EQ(fixed.Count(), 2u);
    EXPECT_EQ(fixed.IdToEntry(3), nullptr);

    CMemPool empty(0);
    CCmFunction starved(CDynParms(4, 4), &empty);
    EXPECT_FALSE(starved.IsValid());
    EXPECT_FALSE(starved.AddMember(Entry(1)));
    EXPECT_EQ(starved.Execute(parms), 0);
}

TEST_F(CCmFunctionTest, EntryWithoutProcedureAnswersZero)
{
    CCFEntry bare(3, nullptr);
    EXPECT_EQ(CCmFunction::Execute(&bare, parms), 0);
    CCFEntry live = Entry(4, 11);
    EXPECT_EQ(CCmFunction::Execute(&live, parms), 11);
    EXPECT_EQ(live.Data().Data3(), 1);
}

TEST_F(CCmFunctionTest, PrioritySortRisesAndIsATotalOrder)
{
    const long priorities[] = {5, 1, 0x7FFFFFEE, -3, 3, long(int32_t(0x80000000u)), 1};
    for (long p : priorities)
        ASSERT_TRUE(list.AddMember(CCFEntry(p, nullptr, p)));
    list.SortByPriority();
    std::vector<long> order;
    for (unsigned long i = 0; i < list.Count(); ++i)
        order.push_back(list[i].CmFunc0());
    EXPECT_EQ(order, (std::vector<long>{long(int32_t(0x80000000u)), -3, 1, 1, 3, 5, 0x7FFFFFEE}));
}

}  // namespace
