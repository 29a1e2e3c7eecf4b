/*
 * Checks a growable table of items kept in a pool, and a guard that deletes an object when it goes
 * out of scope. The table tests drive growth, refusal, insertion, removal, search and copying, and
 * mostly compare the whole contents through Items. The guard test counts destructor calls instead.
 */
#include "foundation/CDeleter.h"
#include "foundation/CDynTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Takes Count() items, not Capacity(), so spare room stays out of the comparisons.
std::vector<long> Items(const CDynTable<long>& t) { return {t.Items(), t.Items() + t.Count()}; }

struct Fixture : ::testing::Test {
    CMemPool pool{1 << 20};
};

using CDynTableTest = Fixture;

// The table starts with room for 4 and a step of 2. Adding 3 fits; 5 is short by 1 and grows by
// the step to 6; 7 is short by 3, more than the step, and grows to just 7.
TEST_F(CDynTableTest, GrowsByTheLargerOfStepAndShortfall)
{
    struct Case {
        unsigned long add;
        unsigned long capacity;
    };
    for (Case c : {Case{3, 4}, Case{5, 6}, Case{7, 7}, Case{12, 12}}) {
        CDynTable<long> t(CDynParms(4, 2), &pool);
        ASSERT_TRUE(t.IsValid());
        long v = 9;
        // The one value is repeated c.add times, so the pointer need not address an array.
        ASSERT_TRUE(t.AddItems(&v, c.add));
        EXPECT_EQ(t.Capacity(), c.capacity) << "adding " << c.add;
        EXPECT_EQ(t.Count(), c.add);
        EXPECT_EQ(Items(t), std::vector<long>(c.add, 9));
    }
}

TEST_F(CDynTableTest, GrowthFactorScalesTheStep)
{
    // The first item is short by 1 and grows the room by the step, 2, which then doubles to 4.
    // Three items are short by 1 again, so the room goes from 2 to 6.
    CDynTable<long> t(CDynParms(0, 2, 2.0f), &pool);
    ASSERT_TRUE(t.AddItems(nullptr, 1));
    EXPECT_EQ(t.Capacity(), 2u);
    EXPECT_EQ(t.ExpandStep(), 4u);
    ASSERT_TRUE(t.AddItems(nullptr, 2));
    EXPECT_EQ(t.Capacity(), 6u);
    EXPECT_EQ(Items(t), std::vector<long>(3, 0)) << "grown items read as zero";
}

TEST_F(CDynTableTest, RefusalsLeaveTheTableAlone)
{
    // A step of 0 forbids growth: once two items fill the table, inserting is refused just as
    // appending is.
    CDynTable<long> fixed(CDynParms(2, 0), &pool);
    long v = 1;
    ASSERT_TRUE(fixed.AddItems(&v, 2));
    EXPECT_TRUE(fixed.AddItems(&v, 0)) << "adding nothing always works";
    EXPECT_FALSE(fixed.AddItems(&v, 1));
    EXPECT_FALSE(fixed.InsertItems(0, &v, 1));
    EXPECT_EQ(fixed.Count(), 2u);

    CMemPool small(256);
    CDynTable<long> starved(CDynParms(4, 4), &small);
    ASSERT_TRUE(starved.IsValid());
    ASSERT_TRUE(starved.AddItems(&v, 4));
    // The refused growth must leave count, capacity and contents as they were, so a caller can go
    // on using the table.
    EXPECT_FALSE(starved.AddItems(&v, 100)) << "the pool cannot give the room";
    EXPECT_EQ(starved.Count(), 4u);
    EXPECT_EQ(starved.Capacity(), 4u);
    EXPECT_EQ(Items(starved), std::vector<long>(4, 1));
}

TEST_F(CDynTableTest, InsertRemoveFill)
{
    CDynTable<long> t(CDynParms(0, 4), &pool);
    for (long v : {0L, 1L, 2L, 3L, 4L})
        ASSERT_TRUE(t.AddItems(&v, 1));
    long seven = 7;
    // Two copies go in before index 1, and the items 1 to 4 move up two places.
    ASSERT_TRUE(t.InsertItems(1, &seven, 2));
    EXPECT_EQ(Items(t), (std::vector<long>{0, 7, 7, 1, 2, 3, 4}));
    ASSERT_TRUE(t.InsertItems(99, &seven, 1)) << "past the end appends";
    EXPECT_EQ(t.Count(), 8u);
    EXPECT_EQ(t[7], 7);

    // Six of the eight items lie at index 2 or beyond, so 10 is cut to 6.
    ASSERT_TRUE(t.RemoveItems(2, 10)) << "n is cut to what is there";
    EXPECT_EQ(Items(t), (std::vector<long>{0, 7}));
    // Index 2 now equals the count; with nothing there to remove, the answer is false.
    EXPECT_FALSE(t.RemoveItems(2, 1));
    EXPECT_EQ(t.Count(), 2u);

    long five = 5;
    // Filling does not extend the table: of the 50 asked for, only index 1 exists.
    t.FillItems(1, five, 50);
    EXPECT_EQ(Items(t), (std::vector<long>{0, 5}));
    unsigned long capacity = t.Capacity();
    EXPECT_TRUE(t.RemoveAll());
    EXPECT_EQ(t.Count(), 0u);
    EXPECT_EQ(t.Capacity(), capacity) << "storage never shrinks";
}

TEST_F(CDynTableTest, RemoveFromTheMiddle)
{
    CDynTable<long> t(CDynParms(8, 8), &pool);
    for (long v = 0; v < 5; ++v)
        t.AddItems(&v, 1);
    ASSERT_TRUE(t.RemoveItems(2, 10));
    EXPECT_EQ(Items(t), (std::vector<long>{0, 1}));
    for (long v = 2; v < 6; ++v)
        t.AddItems(&v, 1);
    // Removes 1 and 2 from 0 to 5, so the tail 3, 4, 5 has to close the gap.
    ASSERT_TRUE(t.RemoveItems(1, 2));
    EXPECT_EQ(Items(t), (std::vector<long>{0, 3, 4, 5}));
}

// Zero means a match.
long Differs(const long& item, const long& key) { return item - key; }

// The search includes the iterator's own index, moves the iterator to a hit and leaves it in place
// on a miss. In 4, 6, 4, 8 a start at 1 ends at 2, while a start at 3 finds nothing and stays.
TEST_F(CDynTableTest, FindFromStartsAtTheIterator)
{
    CDynTable<long> t(CDynParms(8, 8), &pool);
    for (long v : {4L, 6L, 4L, 8L})
        t.AddItems(&v, 1);
    CIterator it;
    ASSERT_TRUE(t.FindFrom(4L, it, &Differs));
    EXPECT_EQ(it.Index(), 0u);
    it.SetIndex(1);
    ASSERT_TRUE(t.FindFrom(4L, it, &Differs));
    EXPECT_EQ(it.Index(), 2u);
    it.SetIndex(3);
    EXPECT_FALSE(t.FindFrom(4L, it, &Differs));
    EXPECT_EQ(it.Index(), 3u);
}

TEST_F(CDynTableTest, CopiesOwnTheirStorage)
{
    CDynTable<long> t(CDynParms(2, 2), &pool);
    long v = 3;
    t.AddItems(&v, 3);
    CDynTable<long> copy(t);
    v = 4;
    copy.FillItems(0, v, 3);
    EXPECT_EQ(Items(t), std::vector<long>(3, 3));
    EXPECT_EQ(Items(copy), std::vector<long>(3, 4));
    // Three items in a table of 2 with step 2 give a capacity of 4; the copy keeps that, not just
    // room for its 3 items.
    EXPECT_EQ(copy.Capacity(), t.Capacity());
}

struct Tracked : CBaseObject {
    explicit Tracked(int* deaths) : deaths(deaths) {}
    ~Tracked() override { ++*deaths; }
    int* deaths;
};

// The guards hold the address of the pointer, so they can null it after deleting. Disarm leaves
// object and pointer alone, which is why kept can go to a second guard.
TEST(CDeleter, DeletesOnlyWhileArmed)
{
    int deaths = 0;
    Tracked* kept = new Tracked(&deaths);
    Tracked* dropped = new Tracked(&deaths);
    {
        CDeleter<Tracked*> keep(&kept);
        CDeleter<Tracked*> drop(&dropped);
        keep.Disarm();
    }
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(dropped, nullptr);
    ASSERT_NE(kept, nullptr);

    CDeleter<Tracked*> now(&kept);
    now.DeleteNow();
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(kept, nullptr);
}

}  // namespace
