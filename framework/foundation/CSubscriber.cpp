#include "CSubscriber.h"

#include "CCmFile.h"
#include "CSpoolSys.h"
#include "UlvraSys.h"

#include <cstring>
#include <utility>

namespace {

void CopyText(char* field, unsigned long room, const char* text)
{
    std::memset(field, 0, room);
    if (!text)
        return;
    size_t n = strnlen(text, room - 1);
    std::memcpy(field, text, n);
}

}  // namespace

// ---------------------------------------------------------------- references and parameters

CResRef::CResRef(const char* type, long identity, unsigned char canBeGlobal) : identity(identity), canBeGlobal(canBeGlobal)
{
    SetType(type);
}

CResRef::CResRef(const char* type, const char* name, unsigned char canBeGlobal) : byName(1), canBeGlobal(canBeGlobal)
{
    SetType(type);
    SetName(name);
}

void CResRef::SetType(const char* text) { CopyText(type, kTypeSize, text); }
void CResRef::SetName(const char* text) { CopyText(name, kNameSize, text); }

CSuParms::CSuParms(unsigned char restore, const CResRef& reference, const CSmRef& smReference, CSpStorageProc storage,
                   CCFProcedure sscf, long priority)
    : restore(restore), reference(reference), smReference(smReference),
      storage(storage ? storage : &CSpoolMem::StorageP), sscf(sscf ? sscf : &CSpoolSys::SSCFProc), priority(priority)
{
}

// ---------------------------------------------------------------- subscriber

CSubscriber::CSubscriber(const CSuCreation& creation)
    : CSpoolMem(creation.Size(), creation.System() ? creation.System()->Pool() : nullptr, creation.Prologue()),
      system(creation.System())
{
    valid = system && CSpoolMem::IsValid() ? 1 : 0;
}

CSubscriber::CSubscriber(const CSuCreation& creation, const CSuParms& parms) : CSubscriber(creation)
{
    if (valid && system->Identify() != CSpoolSys::kResourceEnvId)
        valid = Subscribe(parms);
}

CSubscriber::CSubscriber(const CSubscriber& other) : CSpoolMem(other) {}

CSubscriber& CSubscriber::operator=(const CSubscriber&)
{
    Fatality_(__FILE__, __LINE__, "CSpoolMem: illegal operator=()");
}

CSubscriber::~CSubscriber()
{
    if (valid && subscribed)
        Unsubscribe();
}

bool CSubscriber::IsValid() const { return valid && CSpoolMem::IsValid(); }

unsigned char CSubscriber::Subscribe(const CSuParms& parms)
{
    SetSmResult(0);
    if (subscribed) {
        SetSmResult(kUlvraErrUnexpectedStatus);
        return 0;
    }
    if (!system) {
        SetSmResult(kUlvraErrInvalidParameter);
        return 0;
    }
    if (parms.Restore() && system->Identify() != CSpoolSys::kResourceEnvId) {
        SetSmResult(kUlvraErrInvalidParameter);
        return 0;
    }
    subscribed = system->Subscribe(this, parms);
    return subscribed;
}

unsigned char CSubscriber::Unsubscribe()
{
    if (!subscribed)
        return 0;
    unsigned char ok = system->Unsubscribe(this);
    subscribed = 0;
    return ok;
}

unsigned char CSubscriber::MoveToSystem(CSpoolSys* newSystem)
{
    SetSmResult(0);
    if (!newSystem) {
        SetSmResult(kUlvraErrInvalidParameter);
        return 0;
    }
    // A link made by hand, outside a subscription, would stay behind.
    if (IsHeld() || (!subscribed && IsLinked())) {
        SetSmResult(kUlvraErrUnexpectedStatus);
        return 0;
    }

    // Leaving the old system frees the entries that may hold the only copy
    // of the contents, so they come into memory first, in the new system's
    // pool, and stay there until the new system stores them. Nothing may
    // purge the object meanwhile.
    struct PurgeGuard {
        CSpoolMem& object;
        bool was;
        explicit PurgeGuard(CSpoolMem& o) : object(o), was(o.PurgeDisabled()) { object.SetPurgeDisabled(1); }
        ~PurgeGuard() { object.SetPurgeDisabled(was); }
        PurgeGuard(const PurgeGuard&) = delete;
        PurgeGuard& operator=(const PurgeGuard&) = delete;
    } guard(*this);

    if (!IsAllocated() && IsLinked() && SpoolF()->EntrySize(SpoolFRef().DataR()) > 0) {
        if (!Hold())
            return 0;
        Release(0, 0);
    }
    bool carry = IsAllocated();
    if (newSystem->Pool() != Pool() && !MoveMemoryTo_(newSystem->Pool())) {
        SetSmResult(kUlvraErrOutOfMemory);
        return 0;
    }
    unsigned char ok = subscribed ? Unsubscribe() : 1;
    // The old entries are gone: what is in memory is the only copy now.
    if (carry)
        SetChanged();
    if (!ok)
        return 0;
    system = newSystem;
    return 1;
}

unsigned char CSubscriber::Swap(CSubscriber& other)
{
    SetSmResult(0);
    if (system != other.system || subscribed != other.subscribed)
        return 0;
    if (!CSpoolMem::Swap(other))
        return 0;
    std::swap(hasResourceLink, other.hasResourceLink);
    std::swap(resourceRef, other.resourceRef);
    return 1;
}

unsigned char CSubscriber::Swap(CSpoolMem&)
{
    Fatality_(__FILE__, __LINE__, "CSubscriber::Swap(): illegal call to overloaded method");
}

void CSubscriber::LinkResourceRef(const CResRef& reference)
{
    resourceRef = reference;
    hasResourceLink = 1;
}

void CSubscriber::UnlinkResourceRef()
{
    resourceRef = CResRef();
    hasResourceLink = 0;
}
