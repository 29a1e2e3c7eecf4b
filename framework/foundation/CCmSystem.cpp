#include "CCmSystem.h"

#include "UlvraSys.h"

namespace {
CCFEntryParms DeleteMessage() { return CCFEntryParms(0, kCmSysDelete); }

bool Asks(CCFEntry* entry, long question, const char* text)
{
    CCFEntryParms parms(0, question, reinterpret_cast<intptr_t>(text));
    return (CCmSystem::Message(entry, parms) & 0xFF) != 0;
}
}

CCmSystem::CCmSystem() : CCmFunction(CDynParms(0, 16), nullptr, 0) {}

CCmSystem::CCmSystem(const CDynParms& parms, CMemPool* pool, unsigned long prologue)
    : CCmFunction(parms, pool, prologue)
{
}

CCmSystem::CCmSystem(const CCmSystem& other) : CCmFunction(other), lastIdentity(other.lastIdentity) {}

CCmSystem& CCmSystem::operator=(const CCmSystem& other)
{
    if (this == &other)
        return *this;
    CCmFunction::operator=(other);
    lastIdentity = other.lastIdentity;
    return *this;
}

CCmSystem::~CCmSystem()
{
    // An entry that answers its delete message stops DeleteAll for the ones
    // behind it; going away, the registry still tells every object.
    for (unsigned long before = Count(); before; before = Count()) {
        DeleteAll();
        if (Count() >= before)
            break;
    }
}

long CCmSystem::New(intptr_t identity, CCFProcedure procedure, intptr_t par0, intptr_t par1)
{
    if (Contains(identity))
        return 1;
    CCFEntry entry(identity, procedure, 0, 0);
    long answer = Message(&entry, CCFEntryParms(0, kCmSysCreate, par0, par1));
    if (answer != 0)
        return answer;
    if (!AddMember(&entry)) {
        Message(&entry, DeleteMessage());
        return 1;
    }
    return 0;
}

long CCmSystem::New(intptr_t* identity, CCFProcedure procedure, intptr_t par0, intptr_t par1)
{
    if (!identity)
        return kUlvraErrInvalidParameter;
    do
        ++lastIdentity;
    while (Contains(lastIdentity));
    *identity = lastIdentity;
    return New(lastIdentity, procedure, par0, par1);
}

void CCmSystem::Delete(intptr_t identity)
{
    unsigned long index = 0;
    if (!IdToEntry(identity, index))
        return;
    CallAt_(index, DeleteMessage());
    // The delete procedure may have changed the list: find the entry again.
    if (IdToEntry(identity, index))
        RemoveItems(index, 1);
}

void CCmSystem::DeleteAll()
{
    unsigned long lastTold = 0;
    ExecuteFrom_(DeleteMessage(), lastTold);
    if (lastTold + 1 >= Count())
        RemoveAllMembers();
    else
        RemoveItems(0, lastTold + 1);
}

long CCmSystem::MessageTo(intptr_t identity, const CCFEntryParms& parms)
{
    unsigned long index = 0;
    return IdToEntry(identity, index) ? CallAt_(index, parms) : 0;
}

bool CCmSystem::Resize(unsigned long, bool)
{
    Fatality_(__FILE__, __LINE__, "CCmSystem::Resize(): illegal call to overloaded method");
}

bool CCmSystem::Swap(CMemBlock&)
{
    Fatality_(__FILE__, __LINE__, "CCmSystem::Swap(): illegal call to overloaded method");
}

bool CCmSystem::OfEProc(const CCFEntry* entry, CCFProcedure procedure)
{
    return entry && entry->Procedure() == procedure;
}

bool CCmSystem::OfObject(CCFEntry* entry, const char* text) { return Asks(entry, kCmSysIsObject, text); }
bool CCmSystem::OfClass(CCFEntry* entry, const char* text) { return Asks(entry, kCmSysIsClass, text); }
bool CCmSystem::OfGroup(CCFEntry* entry, const char* text) { return Asks(entry, kCmSysIsGroup, text); }
bool CCmSystem::OfName(CCFEntry* entry, const char* text) { return Asks(entry, kCmSysIsName, text); }

void CCmSystem::DeleteThese(const CDynTable<unsigned long>& indices)
{
    for (unsigned long k = indices.Count(); k-- > 0;) {
        unsigned long i = indices[k];
        // A delete procedure may have removed entries meanwhile.
        if (i >= Count())
            continue;
        CallAt_(i, DeleteMessage());
        if (i < Count())
            RemoveItems(i, 1);
    }
}

bool CCmSystem::Selects_(unsigned long i, const Selection& selection)
{
    if (selection.procedure)
        return OfEProc(&Item(i), selection.procedure);
    CCFEntryParms question(0, selection.question, reinterpret_cast<intptr_t>(selection.text));
    // The question may change the list; an entry it removed is not selected.
    return (CallAt_(i, question) & 0xFF) != 0 && i < Count();
}

unsigned long CCmSystem::CountWhere_(const Selection& selection)
{
    unsigned long n = 0;
    EnterWalk();
    for (unsigned long i = 0; i < Count(); ++i) {
        if (Selects_(i, selection))
            ++n;
    }
    LeaveWalk();
    return n;
}

bool CCmSystem::DeleteWhere_(const Selection& selection)
{
    CDynTable<unsigned long> indices(CDynParms(Count(), 0), CMemPool::Objects());
    if (!indices.IsValid())
        return false;
    EnterWalk();
    for (unsigned long i = 0; i < Count(); ++i) {
        // A question may make an entry subscribe more: matches past the room
        // taken at the start are left alone.
        if (Selects_(i, selection))
            indices.AddItems(&i, 1);
    }
    LeaveWalk();
    DeleteThese(indices);
    return true;
}

long CCmSystem::MessageWhere_(const Selection& selection, const CCFEntryParms& parms)
{
    long result = 0;
    EnterWalk();
    for (unsigned long i = 0; i < Count(); ++i) {
        if (!Selects_(i, selection))
            continue;
        result = CallAt_(i, parms);
        if (result != 0)
            break;
    }
    LeaveWalk();
    return result;
}

long CCmSystem::MessageWhereBackwards_(const Selection& selection, const CCFEntryParms& parms)
{
    long result = 0;
    bool wasBackwards = Backwards();
    SetBackwards(true);
    EnterWalk();
    for (unsigned long i = Count(); i-- > 0;) {
        if (i >= Count() || !Selects_(i, selection))
            continue;
        result = CallAt_(i, parms);
        if (result != 0)
            break;
    }
    LeaveWalk();
    SetBackwards(wasBackwards);
    return result;
}

unsigned long CCmSystem::CountByProc(CCFProcedure procedure) { return CountWhere_(ByProc_(procedure)); }
unsigned long CCmSystem::CountByClass(const char* text) { return CountWhere_(ByQuestion_(kCmSysIsClass, text)); }
unsigned long CCmSystem::CountByGroup(const char* text) { return CountWhere_(ByQuestion_(kCmSysIsGroup, text)); }
unsigned long CCmSystem::CountByName(const char* text) { return CountWhere_(ByQuestion_(kCmSysIsName, text)); }
unsigned long CCmSystem::CountByObject(const char* text) { return CountWhere_(ByQuestion_(kCmSysIsObject, text)); }

bool CCmSystem::DeleteByProc(CCFProcedure procedure) { return DeleteWhere_(ByProc_(procedure)); }
bool CCmSystem::DeleteByClass(const char* text) { return DeleteWhere_(ByQuestion_(kCmSysIsClass, text)); }
bool CCmSystem::DeleteByGroup(const char* text) { return DeleteWhere_(ByQuestion_(kCmSysIsGroup, text)); }
bool CCmSystem::DeleteByName(const char* text) { return DeleteWhere_(ByQuestion_(kCmSysIsName, text)); }
bool CCmSystem::DeleteByObject(const char* text) { return DeleteWhere_(ByQuestion_(kCmSysIsObject, text)); }

long CCmSystem::MessageToProc(CCFProcedure procedure, const CCFEntryParms& parms)
{
    return MessageWhere_(ByProc_(procedure), parms);
}
long CCmSystem::MessageToClass(const char* text, const CCFEntryParms& parms)
{
    return MessageWhere_(ByQuestion_(kCmSysIsClass, text), parms);
}
long CCmSystem::MessageToGroup(const char* text, const CCFEntryParms& parms)
{
    return MessageWhere_(ByQuestion_(kCmSysIsGroup, text), parms);
}
long CCmSystem::MessageToName(const char* text, const CCFEntryParms& parms)
{
    return MessageWhere_(ByQuestion_(kCmSysIsName, text), parms);
}
long CCmSystem::MessageToObject(const char* text, const CCFEntryParms& parms)
{
    return MessageWhere_(ByQuestion_(kCmSysIsObject, text), parms);
}
long CCmSystem::MessageToProcBackwards(CCFProcedure procedure, const CCFEntryParms& parms)
{
    return MessageWhereBackwards_(ByProc_(procedure), parms);
}
long CCmSystem::MessageToClassBackwards(const char* text, const CCFEntryParms& parms)
{
    return MessageWhereBackwards_(ByQuestion_(kCmSysIsClass, text), parms);
}
long CCmSystem::MessageToGroupBackwards(const char* text, const CCFEntryParms& parms)
{
    return MessageWhereBackwards_(ByQuestion_(kCmSysIsGroup, text), parms);
}
long CCmSystem::MessageToNameBackwards(const char* text, const CCFEntryParms& parms)
{
    return MessageWhereBackwards_(ByQuestion_(kCmSysIsName, text), parms);
}
long CCmSystem::MessageToObjectBackwards(const char* text, const CCFEntryParms& parms)
{
    return MessageWhereBackwards_(ByQuestion_(kCmSysIsObject, text), parms);
}
