// Spoolable memory that belongs to a spool system, with what it is made and
// subscribed with.
#pragma once

#include "CCmFunction.h"
#include "CSpoolMem.h"

class CSpoolSys;

// A reference to a resource: a type text, and an identity or a name.
class CResRef : public CBaseObject {
public:
    static constexpr unsigned long kTypeSize = 16;
    static constexpr unsigned long kNameSize = 32;

    CResRef() = default;
    CResRef(const char* type, long identity, unsigned char canBeGlobal);
    CResRef(const char* type, const char* name, unsigned char canBeGlobal);
    CResRef(const CResRef&) = default;
    CResRef& operator=(const CResRef&) = default;
    ~CResRef() override = default;

    const char* Type() const { return type; }
    long Identity() const { return identity; }
    const char* Name() const { return name; }
    bool ByName() const { return byName; }
    bool CanBeGlobal() const { return canBeGlobal; }
    // Longer texts are cut to what the fields hold (15 and 31 characters).
    void SetType(const char* text);
    void SetIdentity(long value) { identity = value; }
    void SetName(const char* text);
    void SetByName(unsigned char on) { byName = on; }
    void SetCanBeGlobal(unsigned char on) { canBeGlobal = on; }

private:
    char type[kTypeSize] = {};
    long identity = 0;
    char name[kNameSize] = {};
    unsigned char byName = 0;
    unsigned char canBeGlobal = 0;
};

class CSuCreation : public CBaseObject {
public:
    CSuCreation(CSpoolSys* system = nullptr, unsigned long size = 0, unsigned long prologue = 0)
        : system(system), size(size), prologue(prologue)
    {
    }
    CSuCreation(const CSuCreation&) = default;
    CSuCreation& operator=(const CSuCreation&) = default;
    ~CSuCreation() override = default;

    CSpoolSys* System() const { return system; }
    void SetSystem(CSpoolSys* s) { system = s; }
    unsigned long Size() const { return size; }
    void SetSize(unsigned long n) { size = n; }
    unsigned long Prologue() const { return prologue; }
    void SetPrologue(unsigned long n) { prologue = n; }

private:
    CSpoolSys* system;
    unsigned long size;
    unsigned long prologue;
};

class CSuParms : public CBaseObject {
public:
    static constexpr long kDefaultPriority = 0x3fffffff;

    CSuParms(unsigned char restore = 0, const CResRef& reference = CResRef(), const CSmRef& smReference = CSmRef(),
             CSpStorageProc storage = &CSpoolMem::StorageP, CCFProcedure sscf = nullptr,
             long priority = kDefaultPriority);
    CSuParms(const CSuParms&) = default;
    CSuParms& operator=(const CSuParms&) = default;
    ~CSuParms() override = default;

    bool Restore() const { return restore; }
    void SetRestore(unsigned char on) { restore = on; }
    const CResRef& Reference() const { return reference; }
    void SetReference(const CResRef& r) { reference = r; }
    const CSmRef& SmReference() const { return smReference; }
    void SetSmReference(const CSmRef& r) { smReference = r; }
    CSpStorageProc StorageP() const { return storage; }
    void SetStorageP(CSpStorageProc p) { storage = p; }
    CCFProcedure SSCFProc() const { return sscf; }
    void SetSSCFProc(CCFProcedure p) { sscf = p; }
    long Priority() const { return priority; }
    void SetPriority(long p) { priority = p; }

private:
    unsigned char restore;
    CResRef reference;
    CSmRef smReference;
    CSpStorageProc storage;
    CCFProcedure sscf;
    long priority;
};

class CSubscriber : public CSpoolMem {
public:
    // Made in the system's pool, not subscribed.
    explicit CSubscriber(const CSuCreation& creation);
    // Subscribed with the parameters; not valid when that fails.
    CSubscriber(const CSuCreation& creation, const CSuParms& parms);
    CSubscriber(const CSubscriber&);
    CSubscriber& operator=(const CSubscriber&);
    ~CSubscriber() override;

    // Moves to another system, keeping the contents; the caller subscribes
    // it there.
    virtual unsigned char MoveToSystem(CSpoolSys* newSystem);
    virtual unsigned char Subscribe(const CSuParms& parms);
    virtual unsigned char Unsubscribe();

    unsigned char Swap(CSubscriber& other);
    [[noreturn]] unsigned char Swap(CSpoolMem& other);

    void LinkResourceRef(const CResRef& reference);
    void UnlinkResourceRef();

    CSpoolSys* System() const { return system; }
    bool HasResourceLink() const { return hasResourceLink; }
    const CResRef& ResourceRef() const { return resourceRef; }
    bool DoesSubscribe() const { return subscribed; }
    bool IsValid() const;

private:
    CSpoolSys* system = nullptr;
    unsigned char hasResourceLink = 0;
    CResRef resourceRef;
    unsigned char subscribed = 0;
    unsigned char valid = 0;
};
