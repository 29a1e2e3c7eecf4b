#include "CMemRecover.h"

CMemRecover::CMemRecover(CMemPool* target, const CDynParms& parms, CMemPool* listPool, unsigned long prologue)
    : CCmFunction(parms, listPool, prologue), target(target)
{
    if (!CCmFunction::IsValid() || !target)
        return;
    target->SetRecoveryProc(&CMemRecover::MemPoolRecv);
    target->SetRecoveryProcUserData(reinterpret_cast<intptr_t>(this));
}

CMemRecover::~CMemRecover()
{
    if (!CCmFunction::IsValid() || !target || !target->IsValid())
        return;
    target->SetRecoveryProc(nullptr);
    target->SetRecoveryProcUserData(0);
}

bool CMemRecover::IsValid() const { return CCmFunction::IsValid() && target && target->IsValid(); }

void CMemRecover::MemPoolRecv(unsigned long& needed, char*, intptr_t userData)
{
    if (auto* list = reinterpret_cast<CMemRecover*>(userData))
        list->RecoverMem(needed);
}

bool CMemRecover::SubscribeToMRCF(intptr_t identity, CCFProcedure procedure, long priority)
{
    return SubscribeByPriority(identity, procedure, priority, resortPending);
}

bool CMemRecover::RemoveFromMRCF(intptr_t identity) { return Unsubscribe(identity); }

bool CMemRecover::GetMRCFSubscriberPriority(intptr_t identity, long& priority) const
{
    return SubscriberPriority(identity, priority);
}

bool CMemRecover::SetMRCFSubscriberPriority(intptr_t identity, long priority)
{
    return ChangeSubscriberPriority(identity, priority, resortPending);
}

bool CMemRecover::RecoverMem(unsigned long& needed)
{
    if (needed == 0)
        return true;
    if (resortPending) {
        SortByPriority();
        resortPending = false;
    }
    Execute(CCFEntryParms(0, kMRCFRecover, reinterpret_cast<intptr_t>(&needed)));
    return true;
}

bool CMemRecover::RecoverAllMem(unsigned long& freed)
{
    // The subscribers count a 32-bit "everything" down by what they free.
    unsigned long counter = 0xFFFFFFFFul;
    Execute(CCFEntryParms(0, kMRCFRecover, reinterpret_cast<intptr_t>(&counter)));
    freed = 0xFFFFFFFFul - counter;
    return true;
}

bool CMemRecover::Ask_(long message, unsigned long& total)
{
    total = 0;
    Execute(CCFEntryParms(0, message, reinterpret_cast<intptr_t>(&total)));
    return true;
}

bool CMemRecover::RecoverableMem(unsigned long& total) { return Ask_(kMRCFRecoverable, total); }
bool CMemRecover::UsedMem(unsigned long& total) { return Ask_(kMRCFUsed, total); }
bool CMemRecover::UsedLogicalMem(unsigned long& total) { return Ask_(kMRCFUsedLogical, total); }
