#include "CNotification.h"

#include <cstring>

bool CNotificationParms::IsSelector(const char* text) const
{
    return selector && text && std::strcmp(selector, text) == 0;
}

CNotification::CNotification() : CCmFunction(CDynParms(4, 8), nullptr, 0) {}

CNotification::CNotification(const CDynParms& sizing, CMemPool* tablePool, unsigned long prologue)
    : CCmFunction(sizing, tablePool, prologue)
{
}

bool CNotification::SubscribeTo(intptr_t identity, CCFProcedure procedure, long priority)
{
    resortPending = true;
    const CCFEntry entry(identity, procedure, priority, 0);
    return AddMember(&entry);
}

bool CNotification::RemoveFrom(intptr_t identity)
{
    CCFEntry* entry = IdToEntry(identity);
    return entry && RemoveMember(entry);
}

bool CNotification::GetSubscriberPriority(intptr_t identity, long& priority) const
{
    CCFEntry* entry = IdToEntry(identity);
    if (!entry)
        return false;
    priority = entry->CmFunc0();
    return true;
}

bool CNotification::SetSubscriberPriority(intptr_t identity, long priority)
{
    CCFEntry* entry = IdToEntry(identity);
    if (!entry)
        return false;
    if (entry->CmFunc0() != priority) {
        entry->SetCmFunc0(priority);
        resortPending = true;
    }
    return true;
}

void CNotification::Tell(const CNotificationParms& parms)
{
    if (resortPending) {
        SortByPriority();
        resortPending = false;
    }
    Execute(parms);
}

void CNotification::Tell(const char* selector, intptr_t value, intptr_t par0)
{
    Tell(CNotificationParms(selector, 0, value, par0));
}
