// The notification list: subscribers by identity and priority, told a
// notification with a selector text ("errors_", "strings_", ...) in rising
// priority order until one takes it by answering nonzero.
#pragma once

#include "CCmFunction.h"

// The notification's own Par2 and Par3 stand in for the base's, which stay 0.
class CNotificationParms : public CCFEntryParms {
public:
    CNotificationParms() = default;
    CNotificationParms(const char* selector, intptr_t cls, intptr_t value, intptr_t par0 = 0, intptr_t par1 = 0,
                       intptr_t par2 = 0, intptr_t par3 = 0)
        : CCFEntryParms(cls, value, par0, par1, 0, 0), selector(selector), par2(par2), par3(par3)
    {
    }
    CNotificationParms(const CNotificationParms&) = default;
    CNotificationParms& operator=(const CNotificationParms&) = default;
    ~CNotificationParms() override = default;

    // Not owned.
    const char* Selector() const { return selector; }
    // Compared by text; a null selector matches nothing.
    bool IsSelector(const char* text) const;

    intptr_t Par2() const { return par2; }
    void SetPar2(intptr_t v) { par2 = v; }
    intptr_t Par3() const { return par3; }
    void SetPar3(intptr_t v) { par3 = v; }

private:
    const char* selector = nullptr;
    intptr_t par2 = 0;
    intptr_t par3 = 0;
};

class CNotification : public CCmFunction {
public:
    // Room for 4, step 8, in the Objects pool.
    CNotification();
    CNotification(const CDynParms& sizing, CMemPool* tablePool, unsigned long prologue = 0);
    CNotification(const CNotification&) = default;
    CNotification& operator=(const CNotification&) = default;
    ~CNotification() override = default;

    bool SubscribeTo(intptr_t identity, CCFProcedure procedure, long priority);
    bool IsSubscriber(intptr_t identity) const { return IdToEntry(identity) != nullptr; }
    bool RemoveFrom(intptr_t identity);
    bool GetSubscriberPriority(intptr_t identity, long& priority) const;
    bool SetSubscriberPriority(intptr_t identity, long priority);
    void SetSorted() { resortPending = true; }
    void SetUnsorted() { resortPending = false; }
    bool Unsorted() const { return resortPending; }

    // The subscribers get the parameters as CCFEntryParms and read the
    // selector through the CNotificationParms they really are.
    void Tell(const CNotificationParms& parms);
    void Tell(const char* selector, intptr_t value, intptr_t par0);

protected:
    CCFEntry* IdToEntry(intptr_t identity) const { return CCmFunction::IdToEntry(identity); }
    static int PrioritySortP(const void* a, const void* b) { return CCmFunction::PrioritySortP(a, b); }

private:
    unsigned char resortPending = 0;
};
