/*
 * Exercises memory objects that take their memory from a pool when held and can be pushed out to a
 * scratch file when the pool runs short. Each fixture test has its own environment over a pool
 * with room for four full objects, so that a fifth forces a purge at a known moment. Contents are
 * written as a numbered word pattern, purged, and compared after the next hold has read them back.
 * gStorage counts the reads and writes asked of the logging storage procedure and can inject an
 * error into either. Objects have to go before their environment, and the environment before its
 * pool.
 */
#include "SpoolTestSupport.h"

#include "foundation/CHolder.h"
#include "foundation/CiRect.h"
#include "foundation/UlvraSys.h"

#include "TestSupport.h"

#include <memory>
#include <vector>

using namespace orvane::test;

namespace {

constexpr unsigned long kObject = 64 * 1024;
constexpr unsigned long kBudget = 300 * 1024;  // four objects fit, five do not

int gRecreated = 0;
// The counter is a global because the object calls this through a plain function pointer.
unsigned char CountRecreated(CSpoolMem*)
{
    ++gRecreated;
    return 1;
}

struct SpoolMemTest : SpoolPoolsTest {
    void SetUp() override
    {
        SpoolPoolsTest::SetUp();
        // The log and the counter are global and outlive a test; without the reset, the exact
        // counts expected below would include earlier tests.
        gStorage = StorageLog();
        gRecreated = 0;
        small = std::make_unique<SmallPool>(kBudget);
        env = std::make_unique<CSpoolEnv>(nullptr, &small->pool, CDynParms(16, 16), CSpoolSys::kSortByAccess, 0);
        ASSERT_TRUE(env->IsValid());
        small->Add(*env);
    }
    void TearDown() override
    {
        // Released here and not left to the member destructors, because the base TearDown runs
        // next and those would come after it. The order goes from user to used: objects,
        // environment, pool.
        objects.clear();
        env.reset();
        small.reset();
        SpoolPoolsTest::TearDown();
    }
    // Creates a subscribed object, in the fixture's environment unless another is given. The
    // vector owns it through a pointer, so the returned reference stays good when the vector
    // grows. Tests also reach objects by index, which makes the order of the Make calls matter.
    CSubscriber& Make(unsigned long size = kObject, unsigned long prologue = 0, CSpoolSys* system = nullptr,
                      const CSuParms& parms = LoggingParms())
    {
        objects.push_back(
            std::make_unique<CSubscriber>(CSuCreation(system ? system : env.get(), size, prologue), parms));
        // EXPECT, since ASSERT would need a function that returns void.
        EXPECT_TRUE(objects.back()->IsValid());
        return *objects.back();
    }

    std::unique_ptr<SmallPool> small;
    std::unique_ptr<CSpoolEnv> env;
    std::vector<std::unique_ptr<CSubscriber>> objects;
};

TEST_F(SpoolMemTest, FirstHoldGivesMemoryWithoutReadingAndRecreates)
{
    CSubscriber& linked = Make(1000, 24);
    linked.SetRecreatedProc(&CountRecreated);
    CSpoolMem loose(500, &small->pool, 8);
    loose.SetRecreatedProc(&CountRecreated);

    // One object has a scratch entry and the other has none; apart from the storage call, the
    // first hold must treat them alike.
    for (CSpoolMem* m : {static_cast<CSpoolMem*>(&linked), &loose}) {
        EXPECT_FALSE(m->IsAllocated());
        ASSERT_TRUE(m->Hold());
        // The qualified call asks the block for the size really allocated, the plain one asks for
        // the size on record. The underscore forms include the prologue, which lies in front of
        // the data.
        EXPECT_EQ(m->CMemBlock::Size(), m->Size());
        EXPECT_EQ(m->CMemBlock::Size_(), m->Size_());
        EXPECT_EQ(m->Get(), m->Get_() + m->Prologue_());
        EXPECT_TRUE(m->Release(0, 0));
    }
    EXPECT_EQ(gStorage.reads, 1);  // the linked one asked; its empty entry gave nothing to read
    EXPECT_EQ(gRecreated, 2);
    EXPECT_TRUE(linked.IsLinked());
    EXPECT_FALSE(loose.IsLinked());
}

TEST_F(SpoolMemTest, PurgedObjectReadsBackByteExactInMachineOrder)
{
    // 36 is a multiple of four, so prologue and data together are whole pattern words: 65572 / 4 =
    // 16393, the last with index 16392.
    CSubscriber& m = Make(kObject, 36);
    ASSERT_TRUE(FillPattern(m, 7));
    EXPECT_TRUE(m.IsDirty());
    ASSERT_TRUE(m.Purge());
    EXPECT_FALSE(m.IsAllocated());
    EXPECT_FALSE(m.IsDirty());
    EXPECT_EQ(gStorage.writes, 1);

    // The scratch entry holds prologue and data as they lay in memory.
    CCmFile& file = *env->Storage();
    ASSERT_EQ(file.EntrySize(m.SpoolFRef().DataR()), kObject + 36);
    std::vector<unsigned char> raw(kObject + 36);
    ASSERT_EQ(file.ReadEntry(m.SpoolFRef().DataR(), raw.data()), 0);
    uint32_t first = 0, last = 0;
    std::memcpy(&first, raw.data(), 4);
    std::memcpy(&last, raw.data() + raw.size() - 4, 4);
    EXPECT_EQ(first, PatternWord(7, 0));
    EXPECT_EQ(last, PatternWord(7, (kObject + 36) / 4 - 1));

    // The comparison holds the object, and that hold reads the entry back.
    EXPECT_TRUE(HasPattern(m, 7));
    EXPECT_EQ(gStorage.reads, 2);  // the first hold asked as well, and found nothing
}

TEST_F(SpoolMemTest, PoolShortagePurgesLeastRecentlyUsedFirst)
{
    CSubscriber& a = Make();
    CSubscriber& b = Make();
    CSubscriber& c = Make();
    CSubscriber& d = Make();
    for (uint32_t i = 0; i < 4; ++i)
        ASSERT_TRUE(FillPattern(*objects[i], i + 1));
    a.Touch();  // a is now the most recent; b the oldest

    CSubscriber& e = Make();
    // Four objects take 256 KB of the 300; a fifth would need 320, so one has to go, and b is the
    // one used longest ago.
    ASSERT_TRUE(FillPattern(e, 5));
    EXPECT_FALSE(b.IsAllocated());
    EXPECT_TRUE(a.IsAllocated() && c.IsAllocated() && d.IsAllocated());

    // Reading b back pushes out the next oldest, c.
    EXPECT_TRUE(HasPattern(b, 2));
    EXPECT_FALSE(c.IsAllocated());
    EXPECT_TRUE(a.IsAllocated() && d.IsAllocated() && e.IsAllocated());
    // Five contents in room for four: at least c has to come from the file, and loading it pushes
    // another one out.
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_TRUE(HasPattern(*objects[i], i + 1)) << i;
}

TEST_F(SpoolMemTest, HeldAndPurgeDisabledObjectsAreNeverPurged)
{
    CSubscriber& held = Make();
    CSubscriber& pinned = Make();
    CSubscriber& free1 = Make();
    for (uint32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(FillPattern(*objects[i], i + 10));
    // Two separate protections are tested side by side: a hold, and the flag that disables purging
    // without any hold.
    ASSERT_TRUE(held.Hold());
    pinned.SetPurgeDisabled(1);

    // The fourth object fits, the fifth takes free1's room, and for the
    // sixth nothing can give any.
    CSubscriber& x = Make();
    CSubscriber& y = Make();
    CSubscriber& z = Make();
    // x and y stay held, so that neither can give up its memory for z.
    ASSERT_TRUE(x.Hold());
    EXPECT_TRUE(free1.IsAllocated());
    ASSERT_TRUE(y.Hold());
    EXPECT_FALSE(free1.IsAllocated());
    EXPECT_FALSE(z.Hold());
    // Hold only returns failure; the reason is kept in the object.
    EXPECT_EQ(z.SmResult(), kUlvraErrOutOfMemory);
    EXPECT_TRUE(held.IsAllocated());
    EXPECT_TRUE(pinned.IsAllocated());
    // Once these are released their memory can be purged, which makes room to read free1 back. Its
    // pattern is index 2 plus 10.
    x.Release(0, 0);
    y.Release(0, 0);
    held.Release(0, 0);
    EXPECT_TRUE(HasPattern(free1, 12));
}

TEST_F(SpoolMemTest, CleanPurgeWritesNothingAndDirtyPurgeWritesOnce)
{
    CSubscriber& m = Make();
    ASSERT_TRUE(FillPattern(m, 3));
    ASSERT_TRUE(m.Purge());
    ASSERT_TRUE(HasPattern(m, 3));  // read back, unchanged
    // The comparison released the object without a change, so memory still matches the file and
    // can be dropped unwritten.
    ASSERT_TRUE(m.Purge());
    EXPECT_EQ(gStorage.writes, 1);

    ASSERT_TRUE(FillPattern(m, 4));
    ASSERT_TRUE(m.Purge());
    EXPECT_EQ(gStorage.writes, 2);
    EXPECT_TRUE(HasPattern(m, 4));
}

TEST_F(SpoolMemTest, ReleaseRules)
{
    CSubscriber& m = Make(256);
    ASSERT_TRUE(m.Hold());
    m.SetReadOnly(1);
    // The first argument reports a change, the second asks for a write at once.
    EXPECT_TRUE(m.Release(1, 0));
    EXPECT_FALSE(m.IsDirty()) << "a read-only object records no change";
    m.SetReadOnly(0);

    ASSERT_TRUE(m.Hold());
    EXPECT_TRUE(m.Release(1, 1));
    EXPECT_FALSE(m.IsDirty());
    EXPECT_EQ(gStorage.writes, 1) << "write on release goes to the file at once";

    // Holds nest: after two holds one release leaves a count of 1, and the object must still stay
    // in memory.
    ASSERT_TRUE(m.Hold());
    ASSERT_TRUE(m.Hold());
    EXPECT_EQ(m.Holds(), 2);
    EXPECT_TRUE(m.Release(0, 0));
    EXPECT_FALSE(m.CanBePurged());
    EXPECT_TRUE(m.Release(0, 0));
    EXPECT_TRUE(m.CanBePurged());
}

TEST_F(SpoolMemTest, UnmatchedReleaseKeepsTheNextHoldEffective)
{
    CSubscriber& m = Make();
    ASSERT_TRUE(FillPattern(m, 21));
    // Collects the debug text, which is checked only in builds without NDEBUG; the result and the
    // count are checked in all builds.
    DebugCapture debug;
    EXPECT_FALSE(m.Release(0, 0));
    EXPECT_EQ(m.Holds(), 0);
#ifndef NDEBUG
    EXPECT_NE(debug.Text().find("release without a hold"), std::string::npos);
#endif

    // Were the count at -1, this hold would bring it to 0 and leave the
    // object purgeable while it is used.
    ASSERT_TRUE(m.Hold());
    EXPECT_TRUE(m.IsHeld());
    unsigned long freed = 0;
    // Asks the environment for all the memory it can get back. The only object with memory is
    // held, so nothing may be freed.
    env->RecoverAllMem(freed);
    EXPECT_EQ(freed, 0u);
    EXPECT_TRUE(m.IsAllocated());
    m.Release(0, 0);
    EXPECT_TRUE(m.CanBePurged());
}

TEST_F(SpoolMemTest, FailedWriteKeepsTheObjectDirtyAndItsData)
{
    CSubscriber& m = Make();
    ASSERT_TRUE(FillPattern(m, 9));

    // An injected error from the storage procedure (a full disk).
    gStorage.failWrite = kUlvraErrDiskFull;
    // Memory holds the only copy of the new contents; freeing it after a failed write would lose
    // them.
    EXPECT_FALSE(m.Purge());
    EXPECT_EQ(m.SmResult(), kUlvraErrDiskFull);
    EXPECT_TRUE(m.IsAllocated());
    EXPECT_TRUE(m.IsDirty());
    ASSERT_TRUE(m.Hold());
    // No change is reported here, but the object is still dirty from before, so the write is
    // attempted and fails.
    EXPECT_FALSE(m.Release(0, 1));
    EXPECT_TRUE(m.IsDirty()) << "a failed write on release must not pass as clean";
    gStorage.failWrite = 0;

    // The scratch file itself refusing: closed under the environment.
    CCmFile& file = *env->Storage();
    ASSERT_EQ(file.Close(), 0);
    EXPECT_FALSE(m.Purge());
    EXPECT_NE(m.SmResult(), 0);
    EXPECT_TRUE(m.IsAllocated() && m.IsDirty());
    // The file has to be open again for the purge below to succeed.
    ASSERT_EQ(file.Open(CFile::kReadWrite), 0);

    // After two kinds of failure the same purge works, and the pattern shows that the failures
    // damaged nothing.
    ASSERT_TRUE(m.Purge());
    EXPECT_TRUE(HasPattern(m, 9));
}

TEST_F(SpoolMemTest, FailedReadGivesTheMemoryBack)
{
    CSubscriber& m = Make();
    ASSERT_TRUE(FillPattern(m, 5));
    ASSERT_TRUE(m.Purge());
    // Taken while the object is out of memory, as the level the pool must return to after the
    // failed hold.
    unsigned long used = small->pool.Used();
    gStorage.failRead = kUlvraErrIO;
    // Memory is needed before the read can start, so a failed read has to undo both the allocation
    // and the hold; otherwise the pool would shrink with each failure.
    EXPECT_FALSE(m.Hold());
    EXPECT_EQ(m.SmResult(), kUlvraErrIO);
    EXPECT_FALSE(m.IsHeld());
    EXPECT_FALSE(m.IsAllocated());
    EXPECT_EQ(small->pool.Used(), used);
    gStorage.failRead = 0;
    // The entry was not touched by the failure, so the next hold succeeds.
    EXPECT_TRUE(HasPattern(m, 5));
}

TEST_F(SpoolMemTest, ResizeKeepsBytesAndAvoidsNeedlessLoads)
{
    CSubscriber& m = Make(1024);
    ASSERT_TRUE(FillPattern(m, 2));
    ASSERT_TRUE(m.Purge());
    int reads = gStorage.reads;
    EXPECT_TRUE(m.Resize(1024, 1, 0));
    EXPECT_FALSE(m.IsAllocated()) << "the same size is a no-op";

    // A linked, absent object is loaded to keep its bytes.
    ASSERT_TRUE(m.Resize(2048, 1, 0));
    EXPECT_EQ(gStorage.reads, reads + 1);
    EXPECT_TRUE(m.IsAllocated() && m.IsDirty());
    EXPECT_EQ(m.Size(), 2048u);
    ASSERT_TRUE(m.Hold());
    uint32_t w = 0;
    // Byte 1020 starts word 255, the last one of the old 1024 bytes.
    std::memcpy(&w, m.Get() + 1020, 4);
    EXPECT_EQ(w, PatternWord(2, 255));
    m.Release(0, 0);

    // With no-load an absent object only records the size; reading back
    // the longer entry then takes only its first part.
    ASSERT_TRUE(m.Purge());
    ASSERT_TRUE(m.Resize(512, 0, 1));
    EXPECT_FALSE(m.IsAllocated());
    ASSERT_TRUE(m.Hold());
    EXPECT_EQ(m.CMemBlock::Size(), 512u);
    // Byte 508 starts word 127, the last one inside the new 512 bytes.
    std::memcpy(&w, m.Get() + 508, 4);
    EXPECT_EQ(w, PatternWord(2, 127));
    m.Release(0, 0);

    CSpoolMem loose(4096, &small->pool);
    unsigned long before = small->pool.Used();
    // An object with neither memory nor entry has nothing to keep, so only its size changes and
    // the pool is not asked.
    EXPECT_TRUE(loose.Resize(8192, 1, 0));
    EXPECT_FALSE(loose.IsAllocated());
    EXPECT_EQ(small->pool.Used(), before);
}

TEST_F(SpoolMemTest, SwapExchangesContentsLinksAndSizes)
{
    // The two differ in size, prologue and place: a stays in memory while b exists only in the
    // file, so the swap has to carry over both kinds of state.
    CSubscriber& a = Make(1000);
    CSubscriber& b = Make(3000, 8);
    ASSERT_TRUE(FillPattern(a, 1));
    ASSERT_TRUE(FillPattern(b, 2));
    ASSERT_TRUE(b.Purge());
    // Copied before the swap, because afterwards each object reports the other's entries.
    CSmRef refA = a.SpoolFRef(), refB = b.SpoolFRef();
    a.SetUserData(0, 111);
    b.SetUserData(0, 222);

    ASSERT_TRUE(a.Swap(b));
    EXPECT_EQ(a.Size(), 3000u);
    EXPECT_EQ(a.Prologue_(), 8u);
    EXPECT_EQ(b.Size(), 1000u);
    EXPECT_EQ(a.SpoolFRef().DataR(), refB.DataR());
    EXPECT_EQ(b.SpoolFRef().DataR(), refA.DataR());
    EXPECT_EQ(a.UserData(0), 111) << "user data stays with each object";
    EXPECT_EQ(a.Holds(), 0);
    EXPECT_EQ(b.Holds(), 0);
    EXPECT_TRUE(HasPattern(a, 2));
    EXPECT_TRUE(HasPattern(b, 1));

    // Both purged and read back through the swapped entries.
    ASSERT_TRUE(a.Purge());
    ASSERT_TRUE(b.Purge());
    EXPECT_TRUE(HasPattern(a, 2));
    EXPECT_TRUE(HasPattern(b, 1));
}

TEST_F(SpoolMemTest, LinkAndUnlink)
{
    CCmFile& file = *env->Storage();
    CSpoolMem m(2000, &small->pool);
    // Linking by hand, without a subscriber, allocates two separate entries, one for the data and
    // one for the state that Preserve and Restore use.
    ASSERT_TRUE(m.Link(&file, &LoggingStorageP));
    CSmRef ref = m.SpoolFRef();
    EXPECT_TRUE(file.EntryIsUsed(ref.DataR()) && file.EntryIsUsed(ref.PersR()));
    EXPECT_NE(ref.DataR(), ref.PersR());
    EXPECT_FALSE(m.Link(&file, nullptr)) << "already linked";

    ASSERT_TRUE(FillPattern(m, 4));
    ASSERT_TRUE(m.Hold());
    EXPECT_FALSE(m.Unlink(0)) << "held";
    EXPECT_TRUE(m.IsLinked());
    m.Release(0, 0);

    // Unlink without free writes and leaves the entries in use.
    ASSERT_TRUE(m.Unlink(0));
    EXPECT_FALSE(m.IsLinked());
    EXPECT_EQ(file.EntrySize(ref.DataR()), 2000u);
    EXPECT_FALSE(m.IsDirty());

    // Linking to those entries again; purge and read back.
    ASSERT_TRUE(m.Link(&file, ref, 0, nullptr));
    // The purge drops the memory, so the comparison can only succeed with bytes from the entry
    // linked again.
    ASSERT_TRUE(m.Purge());
    EXPECT_TRUE(HasPattern(m, 4));

    // Unlink with free gives both entries back unwritten.
    ASSERT_TRUE(FillPattern(m, 5));
    int writes = gStorage.writes;
    // The entries are given up, so writing the new pattern to them first would be wasted work.
    ASSERT_TRUE(m.Unlink(1));
    EXPECT_EQ(gStorage.writes, writes);
    EXPECT_FALSE(file.EntryIsUsed(ref.DataR()) || file.EntryIsUsed(ref.PersR()));
    // The reference still holds the old numbers, but they no longer name entries in use.
    EXPECT_FALSE(m.Link(&file, ref, 0, nullptr)) << "entries not in use";

    CSpoolMem readOnly(100, &small->pool);
    readOnly.SetReadOnly(1);
    EXPECT_FALSE(readOnly.Link(&file, nullptr));
    EXPECT_EQ(readOnly.SmResult(), kUlvraErrPermission);
}

TEST_F(SpoolMemTest, RevertDiscardRestoreAndPreserve)
{
    CSubscriber& m = Make(4096);
    ASSERT_TRUE(FillPattern(m, 6));
    ASSERT_TRUE(m.Hold());
    // Both would change or drop contents that the holder may be using, so a hold blocks them.
    EXPECT_FALSE(m.Revert());
    EXPECT_FALSE(m.Discard());
    m.Release(0, 0);

    // Revert clears the dirty state, so the purge after it frees the memory without a write, and
    // the pattern is lost.
    ASSERT_TRUE(m.Revert());
    ASSERT_TRUE(m.Purge());
    EXPECT_EQ(gStorage.writes, 0) << "reverted changes are not written";

    ASSERT_TRUE(FillPattern(m, 6));
    ASSERT_TRUE(m.Update());  // written and preserved
    ASSERT_TRUE(m.Discard());
    EXPECT_EQ(m.Size(), 0u);
    EXPECT_FALSE(m.IsAllocated());

    // The default state is empty; restoring takes the size from the data
    // entry and reads the data at the next hold.
    ASSERT_TRUE(m.Restore());
    EXPECT_EQ(m.Size(), 4096u);
    EXPECT_FALSE(m.IsAllocated());
    EXPECT_TRUE(HasPattern(m, 6));

    // A state of the wrong size is refused.
    CCmFile& file = *env->Storage();
    // Replaces the saved state with an entry of 12 bytes, a length Restore does not accept.
    ASSERT_EQ(file.AllocateEntry(m.SpoolFRef().PersR(), 12), 0);
    EXPECT_FALSE(m.Restore());
    EXPECT_EQ(m.SmResult(), kUlvraErrInvalidFormat);

    // Without a link there is no entry to restore from or to preserve to.
    CSpoolMem loose(10, &small->pool);
    EXPECT_FALSE(loose.Restore());
    EXPECT_FALSE(loose.Preserve());
}

TEST_F(SpoolMemTest, FillCopyAndCompareHoldTheirObjects)
{
    CSubscriber& a = Make(64, 8);
    CSubscriber& b = Make(64, 8);
    // The underscore forms work on prologue and data, the plain ones on the data alone.
    ASSERT_TRUE(a.Set32_(0x11223344));
    ASSERT_TRUE(a.Set(0xAB));
    // With a out of memory, the copy has to hold and load its source itself and release it
    // afterwards.
    ASSERT_TRUE(a.Purge());
    unsigned long copied = 0;
    ASSERT_TRUE(b.Copy_(a, &copied));
    // 8 bytes of prologue plus 64 of data.
    EXPECT_EQ(copied, 72u);
    EXPECT_EQ(a.Holds(), 0);
    EXPECT_EQ(b.Holds(), 0);
    EXPECT_TRUE(b.IsDirty());
    // Starts at a value other than 0, so that an equal result must have come from the call.
    long order = 99;
    ASSERT_TRUE(b.Compare_(a, order));
    EXPECT_EQ(order, 0);
    ASSERT_TRUE(b.Zero());
    // The sign is seen from the object called: bytes of 0xAB against zeros give a positive order,
    // and the reversed call below a negative one.
    ASSERT_TRUE(a.Compare(b, order));
    EXPECT_GT(order, 0);
    ASSERT_TRUE(b.Compare_(a, order));
    EXPECT_LT(order, 0);
}

TEST_F(SpoolMemTest, HolderAndCursorsHoldForTheirLifetime)
{
    CSubscriber& m = Make(400);
    {
        // The last argument puts off the hold. The holder reports a change on release, but with no
        // hold taken there is no release, and the object stays clean.
        CHolder idle(&m, 1, 0, nullptr, 0);
        EXPECT_TRUE(idle.IsValid());
        EXPECT_FALSE(idle.IsHeld());
    }
    EXPECT_EQ(m.Holds(), 0);
    EXPECT_FALSE(m.IsDirty());
    {
        CHolder holder(&m, 1);
        EXPECT_TRUE(holder.IsHeld() && holder.IsValid());
        EXPECT_FALSE(m.CanBePurged());
    }
    EXPECT_EQ(m.Holds(), 0);
    // The destructor made the release and passed on the change given to the constructor.
    EXPECT_TRUE(m.IsDirty());
    {
        // Units 10 to 19 of 4 bytes: ten units, starting at byte 40.
        CiRange units(10, 20);
        CSmScanner scan(&m, 4, &units, 1);
        ASSERT_TRUE(scan.IsValid());
        EXPECT_EQ(scan.TotalUnits(), 10u);
        EXPECT_EQ(scan.At(), m.Get() + 40);
        // Row 1 of 10 units is 40 bytes in, and unit 2 adds 8. The right edge is excluded, which
        // leaves three units a row.
        CiRect area(1, 2, 3, 5);
        CSmNavigator nav(&m, 4, 10, &area);
        ASSERT_TRUE(nav.IsValid());
        // Scanner and navigator each keep a hold of their own on the same object.
        EXPECT_EQ(m.Holds(), 2);
        EXPECT_EQ(nav.At(), m.Get() + 40 + 8);
        EXPECT_EQ(nav.TotalX(), 3u);
    }
    EXPECT_EQ(m.Holds(), 0);

    // A cursor whose hold fails stays empty and invalid.
    CSubscriber& big = Make(kBudget * 2);
    CSmScanner none(&big, 4);
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(none.Holder().IsHeld());
}

unsigned long gErrors = 0;
// A destructor cannot return a failure, so the holder reports it through this procedure.
void CountErrors(CHolder*, unsigned long) { ++gErrors; }

TEST_F(SpoolMemTest, HolderReportsAFailedRelease)
{
    CSubscriber& m = Make(400);
    gErrors = 0;
    gStorage.failWrite = kUlvraErrIO;
    {
        // Asks for a change and a write at once; the injected error therefore strikes when the
        // scope ends.
        CHolder holder(&m, 1, 1, &CountErrors);
    }
    EXPECT_EQ(gErrors, 1u);
    EXPECT_TRUE(m.IsDirty());
    gStorage.failWrite = 0;
}

TEST_F(SpoolMemTest, MovingBetweenEnvironmentsKeepsTheContents)
{
    SmallPool otherPool(kBudget);
    CSpoolEnv other(nullptr, &otherPool.pool, CDynParms(16, 16), CSpoolSys::kSortByAccess, 0);
    ASSERT_TRUE(other.IsValid());
    otherPool.Add(other);
    // A different environment over the same pool as the fixture's, for the case where memory need
    // not move.
    CSpoolEnv samePool(nullptr, &small->pool, CDynParms(16, 16), CSpoolSys::kSortByAccess, 0);

    // Contents only in the old scratch file, contents only in memory, and
    // contents in memory that were written before.
    CSubscriber& stored = Make(5000, 12);
    CSubscriber& fresh = Make(6000);
    CSubscriber& clean = Make(7000);
    ASSERT_TRUE(FillPattern(stored, 1));
    ASSERT_TRUE(stored.Purge());
    ASSERT_TRUE(FillPattern(fresh, 2));
    ASSERT_TRUE(FillPattern(clean, 3));
    ASSERT_TRUE(clean.Write());
    unsigned long usedBefore = small->pool.Used();

    for (CSubscriber* m : {&stored, &fresh, &clean}) {
        // A move leaves the object unsubscribed and unlinked, with its contents kept; it needs a
        // new subscription before it can be purged to the new scratch file.
        ASSERT_TRUE(m->MoveToSystem(&other));
        EXPECT_EQ(m->System(), &other);
        EXPECT_FALSE(m->DoesSubscribe());
        EXPECT_FALSE(m->IsLinked());
        EXPECT_EQ(m->Pool(), &otherPool.pool);
        EXPECT_FALSE(m->PurgeDisabled());
        ASSERT_TRUE(m->Subscribe(LoggingParms()));
    }
    EXPECT_LT(small->pool.Used(), usedBefore) << "the memory left the old pool";
    for (uint32_t i = 0; i < 3; ++i) {
        CSubscriber& m = *objects[i];
        // Purging first forces the contents through the new environment's file; comparing straight
        // away would only show that memory had survived.
        ASSERT_TRUE(m.Purge());
        EXPECT_TRUE(HasPattern(m, i + 1)) << i;
    }

    // The same pool: the memory stays where it is.
    ASSERT_TRUE(fresh.Unsubscribe());
    ASSERT_TRUE(FillPattern(fresh, 4));
    // First back to the fixture's pool, which this object had left; only the next move stays
    // within one pool.
    ASSERT_TRUE(fresh.MoveToSystem(env.get()));
    // The address is noted to show that the second move neither copies nor allocates again.
    char* where = fresh.Get_();
    ASSERT_TRUE(fresh.MoveToSystem(&samePool));
    EXPECT_EQ(fresh.Get_(), where);
    ASSERT_TRUE(fresh.Subscribe(LoggingParms()));
    ASSERT_TRUE(fresh.Purge());
    EXPECT_TRUE(HasPattern(fresh, 4));

    // A held object does not move.
    ASSERT_TRUE(clean.Hold());
    EXPECT_FALSE(clean.MoveToSystem(env.get()));
    EXPECT_EQ(clean.System(), &other);
    clean.Release(0, 0);

    // The two environments made above are locals and end with this function, before TearDown would
    // clear the list.
    objects.clear();  // before the environments they live in
}

TEST_F(SpoolMemTest, ResourceReferencesAreBounded)
{
    CResRef byId("ImageIV32ARGB", 128, 1);
    EXPECT_STREQ(byId.Type(), "ImageIV32ARGB");
    EXPECT_EQ(byId.Identity(), 128);
    EXPECT_FALSE(byId.ByName());
    EXPECT_TRUE(byId.CanBeGlobal());
    // Both texts are longer than their fields and are cut, to 15 characters for the type and 31
    // for the name. The string is a temporary that ends with this statement, yet Name() is read
    // later, so the reference must keep its own copy.
    CResRef byName("a type text far longer than fifteen", std::string(40, 'n').c_str(), 0);
    EXPECT_EQ(std::strlen(byName.Type()), 15u);
    EXPECT_EQ(std::strlen(byName.Name()), 31u);
    EXPECT_TRUE(byName.ByName());
}

TEST_F(SpoolMemTest, SubscribeRules)
{
    CSubscriber& m = Make(100);
    // Make has already subscribed the object, and a second subscription is an error of status, not
    // of parameters.
    EXPECT_FALSE(m.Subscribe(LoggingParms()));
    EXPECT_EQ(m.SmResult(), kUlvraErrUnexpectedStatus);
    ASSERT_TRUE(m.Unsubscribe());
    EXPECT_FALSE(m.Unsubscribe());
    CSuParms restoring = LoggingParms();
    restoring.SetRestore(1);
    // Now the object is free to subscribe, so the refusal comes from the restore request and
    // carries a different code.
    EXPECT_FALSE(m.Subscribe(restoring));
    EXPECT_EQ(m.SmResult(), kUlvraErrInvalidParameter);

    // Created without subscription parameters, the object is usable, but the environment does not
    // list it.
    CSubscriber unsubscribed(CSuCreation(env.get(), 100, 0));
    EXPECT_TRUE(unsubscribed.IsValid());
    EXPECT_FALSE(unsubscribed.DoesSubscribe());
    EXPECT_FALSE(env->IsSSCFSubscriber(&unsubscribed));
}

TEST(SpoolMemDeathTest, CopiesAndBlockFormsAreRefused)
{
    // This style runs the test binary again for each death test, so the child does not inherit the
    // state of other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No pool is needed, because the object is never held.
    CSpoolMem m(16, nullptr);
    CMemBlock block;
    // The calls end the process, so each one runs in a child whose exit code and message are
    // checked.
    EXPECT_EXIT({ CSpoolMem copy(m); }, ::testing::ExitedWithCode(kUlvraFatalityExitCode),
                "CSpoolMem: illegal copy constructor");
    EXPECT_EXIT(m.Swap(block), ::testing::ExitedWithCode(kUlvraFatalityExitCode),
                "CSpoolMem::Swap\\(\\): illegal call");
    // Calls the comparison on a constant object; the cast drops the result, which is never
    // produced.
    const CSpoolMem& constant = m;
    EXPECT_EXIT((void)constant.Compare(block), ::testing::ExitedWithCode(kUlvraFatalityExitCode),
                "CSpoolMem::Compare\\(\\): illegal call");
}

}  // namespace
