// Call-function lists: ordered callback entries that a sender executes with
// one parameter record, stopping at the first procedure that answers nonzero.
#pragma once

#include "CDynTable.h"

#include <cstdint>

class CCFEntryParms;
class CCFEntryData;

// A procedure gets its entry's identity, the sender's parameters and the
// entry's own data, in which it may keep state.
using CCFProcedure = long (*)(intptr_t identity, const CCFEntryParms* parms, CCFEntryData* data);

// The message handed to every procedure; each list's owner says what the
// fields mean. Fields that carry an address are pointer-wide.
class CCFEntryParms : public CBaseObject {
public:
    CCFEntryParms(intptr_t cls = 0, intptr_t value = 0, intptr_t par0 = 0, intptr_t par1 = 0, intptr_t par2 = 0,
                  intptr_t par3 = 0)
        : cls(cls), value(value), par0(par0), par1(par1), par2(par2), par3(par3)
    {
    }
    CCFEntryParms(const CCFEntryParms&) = default;
    CCFEntryParms& operator=(const CCFEntryParms&) = default;
    ~CCFEntryParms() override = default;

    intptr_t Class() const { return cls; }
    void SetClass(intptr_t v) { cls = v; }
    intptr_t Value() const { return value; }
    void SetValue(intptr_t v) { value = v; }
    intptr_t Par0() const { return par0; }
    void SetPar0(intptr_t v) { par0 = v; }
    intptr_t Par1() const { return par1; }
    void SetPar1(intptr_t v) { par1 = v; }
    intptr_t Par2() const { return par2; }
    void SetPar2(intptr_t v) { par2 = v; }
    intptr_t Par3() const { return par3; }
    void SetPar3(intptr_t v) { par3 = v; }

private:
    intptr_t cls;
    intptr_t value;
    intptr_t par0;
    intptr_t par1;
    intptr_t par2;
    intptr_t par3;
};

// An entry's private data.
class CCFEntryData : public CBaseObject {
public:
    CCFEntryData(intptr_t data0 = 0, intptr_t data1 = 0, intptr_t data2 = 0, intptr_t data3 = 0)
        : data0(data0), data1(data1), data2(data2), data3(data3)
    {
    }
    CCFEntryData(const CCFEntryData&) = default;
    CCFEntryData& operator=(const CCFEntryData&) = default;
    ~CCFEntryData() override = default;

    intptr_t Data0() const { return data0; }
    void SetData0(intptr_t v) { data0 = v; }
    intptr_t Data1() const { return data1; }
    void SetData1(intptr_t v) { data1 = v; }
    intptr_t Data2() const { return data2; }
    void SetData2(intptr_t v) { data2 = v; }
    intptr_t Data3() const { return data3; }
    void SetData3(intptr_t v) { data3 = v; }

private:
    intptr_t data0;
    intptr_t data1;
    intptr_t data2;
    intptr_t data3;
};

// One subscription: an identity chosen by the subscriber (as a rule its own
// address), the procedure, two free longs of which the first is the priority
// in priority lists, and the private data.
class CCFEntry : public CBaseObject {
public:
    CCFEntry(intptr_t identity = 0, CCFProcedure procedure = nullptr, long cmFunc0 = 0, long cmFunc1 = 0)
        : identity(identity), procedure(procedure), cmFunc0(cmFunc0), cmFunc1(cmFunc1)
    {
    }
    CCFEntry(const CCFEntry&) = default;
    CCFEntry& operator=(const CCFEntry&) = default;
    ~CCFEntry() override = default;

    intptr_t Identity() const { return identity; }
    void SetIdentity(intptr_t v) { identity = v; }
    CCFProcedure Procedure() const { return procedure; }
    void SetProcedure(CCFProcedure p) { procedure = p; }
    long CmFunc0() const { return cmFunc0; }
    void SetCmFunc0(long v) { cmFunc0 = v; }
    long CmFunc1() const { return cmFunc1; }
    void SetCmFunc1(long v) { cmFunc1 = v; }
    CCFEntryData& Data() { return data; }
    const CCFEntryData& Data() const { return data; }

private:
    intptr_t identity;
    CCFProcedure procedure;
    long cmFunc0;
    long cmFunc1;
    CCFEntryData data;
};

// The list. Walks take each entry's address anew from the current storage and
// re-read the count, so a procedure may add or remove entries while the list
// that called it runs.
class CCmFunction : public CDynTable<CCFEntry> {
public:
    // Step 8 in the Objects pool.
    CCmFunction();
    // A null pool means the Objects pool. A list that did not get its storage
    // is not valid and must not be used.
    CCmFunction(const CDynParms& parms, CMemPool* pool, unsigned long prologue = 0);
    CCmFunction(const CCmFunction& other);
    CCmFunction& operator=(const CCmFunction& other);
    ~CCmFunction() override;

    // Whether the walk running now goes from the last entry to the first.
    bool Backwards() const { return backwards; }
    void SetBackwards(bool on) { backwards = on; }

    // Appends a copy of the entry (an empty one for null); duplicates of an
    // identity are allowed.
    bool AddMember(const CCFEntry* entry);
    bool AddMember(const CCFEntry& entry) { return AddMember(&entry); }
    // Removes the first entry with the given entry's identity.
    bool RemoveMember(const CCFEntry* entry);
    bool RemoveAllMembers();

    // The first entry with that identity, or null. The address is good until
    // the list changes.
    CCFEntry* IdToEntry(intptr_t identity, unsigned long& index) const;
    CCFEntry* IdToEntry(intptr_t identity) const;

    long Execute(const CCFEntryParms& parms);
    long ExecuteBackwards(const CCFEntryParms& parms);
    static long Execute(CCFEntry* entry, const CCFEntryParms& parms);

    // 0 when the identities are equal.
    static long IdentitySortP(const CCFEntry& a, const CCFEntry& b);
    // qsort order of priority lists: rising CmFunc0. The priorities are
    // compared as signed 32-bit values, a total order, so that the sort stays
    // sound for any values (a wrapping difference is not transitive).
    static int PrioritySortP(const void* a, const void* b);
    // Sorts the entries by rising priority in place; not stable.
    void SortByPriority();

    // Subscriber lists kept in rising priority (an entry's CmFunc0). A new
    // subscriber or a changed priority raises the owner's re-sort flag; the
    // owner sorts before its next walk.
    bool SubscribeByPriority(intptr_t identity, CCFProcedure procedure, long priority, unsigned char& resortPending);
    bool Unsubscribe(intptr_t identity);
    bool SubscriberPriority(intptr_t identity, long& priority) const;
    bool ChangeSubscriberPriority(intptr_t identity, long priority, unsigned char& resortPending);

protected:
    // Execute that also tells the index of the last entry it called.
    long ExecuteFrom_(const CCFEntryParms& parms, unsigned long& lastCalled);
    // Calls the entry at index i from inside a walk. A procedure may grow the
    // list and so move the storage that holds its own data: it works on a
    // copy, and the fields it changed go back into its entry afterwards. A
    // nested walk that reaches an entry whose call is still running shares
    // that call's copy, as it would share the entry.
    long CallAt_(unsigned long i, const CCFEntryParms& parms);

private:
    struct ActiveCall {
        intptr_t identity;
        CCFProcedure procedure;
        CCFEntryData* data;
        ActiveCall* outer;
    };

    bool backwards = false;
    ActiveCall* activeCalls = nullptr;
};
