// A memory-recovery list: the recovery procedure of one pool. When an
// allocation there does not fit, the subscribers are asked, lowest priority
// value first, to free memory until the missing amount is covered.
#pragma once

#include "CCmFunction.h"

// Messages to the subscribers: Class 0, Value one of these, Par0 the address
// of an unsigned long counter, Par1 to Par3 0.
enum : long {
    // Free memory, lowering the counter by the bytes freed but not below 0;
    // answer nonzero once it is 0.
    kMRCFRecover = 0,
    // Add to the counter the bytes that could be freed now; answer 0.
    kMRCFRecoverable = 1,
    // Add the bytes in use; answer 0.
    kMRCFUsed = 2,
    // Add the bytes stood for, in memory or not; answer 0.
    kMRCFUsedLogical = 3,
};

class CMemRecover : public CCmFunction {
public:
    CMemRecover(CMemPool* target, const CDynParms& parms, CMemPool* listPool = nullptr, unsigned long prologue = 0);
    // The pool keeps this list's address: a copy would leave it pointing at
    // the wrong one.
    CMemRecover(const CMemRecover&) = delete;
    CMemRecover& operator=(const CMemRecover&) = delete;
    ~CMemRecover() override;

    CMemPool* TargetPool() const { return target; }
    bool IsValid() const;

    // The procedure the pool calls; userData is the list.
    static void MemPoolRecv(unsigned long& needed, char* reserved, intptr_t userData);

    bool SubscribeToMRCF(intptr_t identity, CCFProcedure procedure, long priority);
    bool RemoveFromMRCF(intptr_t identity);
    bool IsMRCFSubscriber(intptr_t identity) const { return MRCFIdToEntry(identity) != nullptr; }
    bool GetMRCFSubscriberPriority(intptr_t identity, long& priority) const;
    bool SetMRCFSubscriberPriority(intptr_t identity, long priority);
    void SetMRCFSorted() { resortPending = true; }
    void SetMRCFUnsorted() { resortPending = false; }
    bool MRCFUnsorted() const { return resortPending; }

    // needed: in, the bytes wanted; out, what is still missing.
    bool RecoverMem(unsigned long& needed);
    // Everything the subscribers can give back; freed is what they did.
    bool RecoverAllMem(unsigned long& freed);
    bool RecoverableMem(unsigned long& total);
    bool UsedMem(unsigned long& total);
    bool UsedLogicalMem(unsigned long& total);

protected:
    CCFEntry* MRCFIdToEntry(intptr_t identity) const { return IdToEntry(identity); }

private:
    bool Ask_(long message, unsigned long& total);

    CMemPool* target = nullptr;
    unsigned char resortPending = 0;
};
