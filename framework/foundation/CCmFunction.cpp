#include "CCmFunction.h"

#include <cstdlib>

CCmFunction::CCmFunction() : CCmFunction(CDynParms(0, 8), nullptr, 0) {}

CCmFunction::CCmFunction(const CDynParms& parms, CMemPool* pool, unsigned long prologue)
    : CDynTable<CCFEntry>(parms, pool, prologue)
{
}

CCmFunction::CCmFunction(const CCmFunction& other) : CDynTable<CCFEntry>(other), backwards(other.backwards) {}


CCmFunction& CCmFunction::operator=(const CCmFunction& other)
{
    if (this == &other)
        return *this;
    CDynTable<CCFEntry>::operator=(other);
    backwards = other.backwards;
    return *this;
}

CCmFunction::~CCmFunction() = default;

bool CCmFunction::AddMember(const CCFEntry* entry)
{
    const CCFEntry empty;
    return AddItems(entry ? entry : &empty, 1);
}

bool CCmFunction::RemoveMember(const CCFEntry* entry)
{
    if (!entry)
        return false;
    unsigned long index = 0;
    if (!IdToEntry(entry->Identity(), index))
        return false;
    return RemoveItems(index, 1);
}

bool CCmFunction::RemoveAllMembers() { return RemoveAll(); }

CCFEntry* CCmFunction::IdToEntry(intptr_t identity, unsigned long& index) const
{
    CIterator it;
    const CCFEntry key(identity);
    if (!FindFrom<CCFEntry>(key, it, &CCmFunction::IdentitySortP))
        return nullptr;
    index = it.Index();
    return &Item(index);
}

CCFEntry* CCmFunction::IdToEntry(intptr_t identity) const
{
    unsigned long index = 0;
    return IdToEntry(identity, index);
}

long CCmFunction::ExecuteFrom_(const CCFEntryParms& parms, unsigned long& lastCalled)
{
    lastCalled = 0;
    if (Count() == 0)
        return 0;
    EnterWalk();
    bool wasBackwards = backwards;
    backwards = false;
    long result = 0;
    for (unsigned long i = 0;; ++i) {
        lastCalled = i;
        result = CallAt_(i, parms);
        if (result != 0 || i + 1 >= Count())
            break;
    }
    backwards = wasBackwards;
    LeaveWalk();
    return result;
}

long CCmFunction::Execute(const CCFEntryParms& parms)
{
    unsigned long lastCalled;
    return ExecuteFrom_(parms, lastCalled);
}

long CCmFunction::ExecuteBackwards(const CCFEntryParms& parms)
{
    unsigned long n = Count();
    if (n == 0)
        return 0;
    EnterWalk();
    bool wasBackwards = backwards;
    backwards = true;
    long result = 0;
    for (unsigned long i = n; i-- > 0;) {
        // Entries removed during the walk leave indices past the end.
        if (i >= Count())
            continue;
        result = CallAt_(i, parms);
        if (result != 0)
            break;
    }
    backwards = wasBackwards;
    LeaveWalk();
    return result;
}

long CCmFunction::Execute(CCFEntry* entry, const CCFEntryParms& parms)
{
    if (!entry || !entry->Procedure())
        return 0;
    return entry->Procedure()(entry->Identity(), &parms, &entry->Data());
}

long CCmFunction::CallAt_(unsigned long i, const CCFEntryParms& parms)
{
    const CCFEntry called = Item(i);
    if (!called.Procedure())
        return 0;
    for (ActiveCall* a = activeCalls; a; a = a->outer) {
        if (a->identity == called.Identity() && a->procedure == called.Procedure())
            return called.Procedure()(called.Identity(), &parms, a->data);
    }
    CCFEntryData data = called.Data();
    ActiveCall frame{called.Identity(), called.Procedure(), &data, activeCalls};
    activeCalls = &frame;
    long result = called.Procedure()(called.Identity(), &parms, &data);
    activeCalls = frame.outer;

    const CCFEntryData& before = called.Data();
    bool changed[4] = {data.Data0() != before.Data0(), data.Data1() != before.Data1(),
                       data.Data2() != before.Data2(), data.Data3() != before.Data3()};
    if (!changed[0] && !changed[1] && !changed[2] && !changed[3])
        return result;
    // The entry stays at i unless the procedure removed or inserted entries
    // ahead of it; a removed entry takes its data with it.
    auto same = [&](const CCFEntry& e) {
        return e.Identity() == called.Identity() && e.Procedure() == called.Procedure();
    };
    CCFEntry* home = i < Count() && same(Item(i)) ? &Item(i) : nullptr;
    for (unsigned long k = 0; !home && k < Count(); ++k) {
        if (same(Item(k)))
            home = &Item(k);
    }
    if (!home)
        return result;
    // Field by field, so that what was written into the entry's other fields
    // through the list meanwhile is kept.
    CCFEntryData& target = home->Data();
    if (changed[0])
        target.SetData0(data.Data0());
    if (changed[1])
        target.SetData1(data.Data1());
    if (changed[2])
        target.SetData2(data.Data2());
    if (changed[3])
        target.SetData3(data.Data3());
    return result;
}

long CCmFunction::IdentitySortP(const CCFEntry& a, const CCFEntry& b)
{
    if (a.Identity() == b.Identity())
        return 0;
    return a.Identity() < b.Identity() ? -1 : 1;
}

int CCmFunction::PrioritySortP(const void* a, const void* b)
{
    auto x = int32_t(static_cast<const CCFEntry*>(a)->CmFunc0());
    auto y = int32_t(static_cast<const CCFEntry*>(b)->CmFunc0());
    return x < y ? -1 : x > y ? 1 : 0;
}

void CCmFunction::SortByPriority()
{
    if (Count() < 2)
        return;
    std::qsort(static_cast<void*>(Items()), Count(), sizeof(CCFEntry), &CCmFunction::PrioritySortP);
}

bool CCmFunction::SubscribeByPriority(intptr_t identity, CCFProcedure procedure, long priority,
                                      unsigned char& resortPending)
{
    resortPending = 1;
    const CCFEntry entry(identity, procedure, priority, 0);
    return AddMember(&entry);
}

bool CCmFunction::Unsubscribe(intptr_t identity)
{
    CCFEntry* entry = IdToEntry(identity);
    return entry && RemoveMember(entry);
}

bool CCmFunction::SubscriberPriority(intptr_t identity, long& priority) const
{
    CCFEntry* entry = IdToEntry(identity);
    if (!entry)
        return false;
    priority = entry->CmFunc0();
    return true;
}

bool CCmFunction::ChangeSubscriberPriority(intptr_t identity, long priority, unsigned char& resortPending)
{
    CCFEntry* entry = IdToEntry(identity);
    if (!entry)
        return false;
    if (entry->CmFunc0() != priority) {
        entry->SetCmFunc0(priority);
        resortPending = 1;
    }
    return true;
}
