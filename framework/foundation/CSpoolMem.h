// Spoolable memory: a block whose contents can leave memory for a composite
// file and come back. Nobody may touch the bytes without holding the object:
// any allocation anywhere may purge an object that is not held, so a data
// pointer is good only until the matching release.
#pragma once

#include "CMemBlock.h"

#include <cstdint>

class CCmFile;
class CSpoolMem;

// The messages of a storage procedure. The third argument of the procedure
// depends on the message: null, the object, a CMemBlock* or an unsigned
// long* out.
enum EStorageMsg : long {
    kSpRead = 0,         // read the contents back
    kSpWrite = 1,        // write the contents
    kSpRestore = 2,      // restore from the preserved state
    kSpPreserve = 3,     // preserve the state
    kSpReadPre = 4,      // before a read; the object
    kSpReadPost = 5,     // after a read; the object
    kSpWritePre = 6,     // before a write; the object
    kSpWritePost = 7,    // after a write; the object
    kSpRestoreFrom = 8,  // take the state from a CMemBlock*
    kSpPreserveTo = 9,   // put the state into a CMemBlock*
    kSpPersistency = 10  // size of the preserved state into an unsigned long*
};

using CSpStorageProc = unsigned char (*)(CSpoolMem* object, EStorageMsg message, void* argument);
using CSpRecreatedProc = unsigned char (*)(CSpoolMem* object);

// The two entries of a composite file that hold an object: its data and its
// preserved state.
class CSmRef : public CBaseObject {
public:
    static constexpr unsigned long kNoEntry = 0xFFFFFFFFul;

    CSmRef() = default;
    CSmRef(unsigned long dataR, unsigned long persR) : dataR(dataR), persR(persR) {}
    CSmRef(const CSmRef&) = default;
    CSmRef& operator=(const CSmRef&) = default;
    ~CSmRef() override = default;

    unsigned long DataR() const { return dataR; }
    void SetDataR(unsigned long r) { dataR = r; }
    unsigned long PersR() const { return persR; }
    void SetPersR(unsigned long r) { persR = r; }

private:
    unsigned long dataR = kNoEntry;
    unsigned long persR = kNoEntry;
};

// Keeps a variable's value across a call that may change it.
template <typename T>
class CMaintainer : public CBaseObject {
public:
    explicit CMaintainer(T& variable) : saved(variable), variable(&variable) {}
    CMaintainer(const CMaintainer&) = delete;
    CMaintainer& operator=(const CMaintainer&) = delete;
    ~CMaintainer() override { *variable = saved; }

private:
    T saved;
    T* variable;
};

class CSpoolMem : public CMemBlock {
public:
    enum EUserData : long { kUserData0 = 0, kUserData1 = 1, kUserData2 = 2, kUserData3 = 3 };

    // No memory yet; a null pool means the Data pool.
    explicit CSpoolMem(unsigned long size = 0, CMemPool* pool = nullptr, unsigned long prologue = 0);
    CSpoolMem(const CSpoolMem&);
    CSpoolMem& operator=(const CSpoolMem&);
    ~CSpoolMem() override;

    // The pin. A hold brings the memory back, reading the stored contents or
    // letting Recreated rebuild them; every successful Hold needs one Release.
    unsigned char Hold();
    // changed marks the contents dirty; write sends them to the file now.
    unsigned char Release(unsigned char changed = 0, unsigned char write = 0);
    void Touch();

    unsigned char CanBePurged() const { return holds == 0 && allocated && !purgeDisabled; }
    unsigned char Purge();
    unsigned char Write();
    unsigned char Revert();
    unsigned char Discard();
    unsigned char Restore();
    unsigned char Preserve();
    unsigned char Update();

    // Links to two fresh entries of an open file.
    unsigned char Link(CCmFile* file, CSpStorageProc procedure);
    // Links to two entries already in use; with restore, the preserved state
    // is read at once.
    unsigned char Link(CCmFile* file, const CSmRef& ref, unsigned char restore, CSpStorageProc procedure);
    // With free, both entries go back to the file unwritten; without, the
    // contents are written and the entries stay in use.
    unsigned char Unlink(unsigned char free);

    unsigned char Resize(unsigned long newSize, unsigned char keep, unsigned char noLoad);

    unsigned char Set(unsigned char value);
    unsigned char Set32(unsigned long value);
    unsigned char Zero();
    unsigned char Set_(unsigned char value);
    unsigned char Set32_(unsigned long value);
    unsigned char Zero_();

    unsigned char Copy(const CMemBlock& source, unsigned long* copied);
    unsigned char Copy(CSpoolMem& source, unsigned long* copied);
    unsigned char Copy_(const CMemBlock& source, unsigned long* copied);
    unsigned char Copy_(CSpoolMem& source, unsigned long* copied);
    unsigned char Compare(const CMemBlock& other, long& result);
    unsigned char Compare(CSpoolMem& other, long& result);
    unsigned char Compare_(const CMemBlock& other, long& result);
    unsigned char Compare_(CSpoolMem& other, long& result);
    // The block forms would touch the bytes without a hold.
    [[noreturn]] int Compare(const CMemBlock& other) const;
    [[noreturn]] int Compare_(const CMemBlock& other) const;

    unsigned char Swap(CSpoolMem& other);
    [[noreturn]] bool Swap(CMemBlock& other);

    long UserData(long index) const { return userData[index & 3]; }
    long SetUserData(long index, long value);

    virtual unsigned char Recreated();
    void RecomputeChecksum() {}

    bool IsValid() const;
    bool IsLinked() const { return spoolF != nullptr; }
    bool IsHeld() const { return holds != 0; }
    bool IsAllocated() const { return allocated; }
    bool IsDirty() const { return dirty; }
    void SetChanged() { dirty = 1; }
    bool IsReadOnly() const { return readOnly; }
    void SetReadOnly(unsigned char on) { readOnly = on; }
    bool AutoFree() const { return autoFree; }
    void SetAutoFree(unsigned char on) { autoFree = on; }
    bool PurgeDisabled() const { return purgeDisabled; }
    void SetPurgeDisabled(unsigned char on) { purgeDisabled = on; }
    bool AutoPreserve() const { return autoPreserve; }
    void SetAutoPreserve(unsigned char on) { autoPreserve = on; }

    CCmFile* SpoolF() const { return spoolF; }
    const CSmRef& SpoolFRef() const { return ref; }
    long SmResult() const { return result; }
    void SetSmResult(long code) { result = code; }
    CSpStorageProc StorageProc() const { return storageProc; }
    CSpRecreatedProc RecreatedProc() const { return recreatedProc; }
    void SetRecreatedProc(CSpRecreatedProc procedure) { recreatedProc = procedure; }
    // The data bytes, kept while the memory is absent.
    unsigned long Size() const { return size; }
    unsigned long Prologue_() const { return prologue; }
    unsigned long Size_() const { return prologue + size; }
    CMemPool* Pool() const { return pool; }
    long Holds() const { return holds; }
    unsigned long MostRecentAccess() const { return access; }

    static unsigned long Accesses() { return accesses; }
    static unsigned long NextAccess() { return accesses + 1; }

    // The default storage procedure and the steps it is made of, for
    // procedures of derived classes that hand messages on.
    static unsigned char StorageP(CSpoolMem* object, EStorageMsg message, void* argument);
    unsigned char SpRead();
    unsigned char SpWrite();
    unsigned char SpRestore();
    unsigned char SpPreserve();
    unsigned char SpReadPre_() { return 1; }
    unsigned char SpReadPost_() { return 1; }
    unsigned char SpWritePre_() { return 1; }
    unsigned char SpWritePost_() { return 1; }
    unsigned char SpRestore_(CMemBlock* state);
    unsigned char SpPreserve_(CMemBlock*) { return 1; }
    unsigned char SpPersistency_(unsigned long* bytes);

    // Sends a message to this object's storage procedure.
    unsigned char Storage(EStorageMsg message, void* argument);

protected:
    bool HasMemory() const { return holds != 0 && CMemBlock::IsValid(); }
    unsigned char Allocate();
    void Dispose();
    void ResetMMP(unsigned long newSize, CMemPool* newPool, unsigned long newPrologue);
    void SetupLink(CCmFile* file, const CSmRef& entries, CSpStorageProc procedure);
    void ClearLink();
    // Gives the memory of this object to a fresh block of another pool,
    // keeping the bytes; false when that pool has no room.
    bool MoveMemoryTo_(CMemPool* newPool);

private:
    void Stamp_() { access = ++accesses; }

    CCmFile* spoolF = nullptr;
    CSmRef ref;
    long result = 0;
    CSpStorageProc storageProc = nullptr;
    unsigned long size = 0;
    unsigned long prologue = 0;
    CMemPool* pool = nullptr;
    unsigned long access = 0;
    long holds = 0;
    CSpRecreatedProc recreatedProc = nullptr;
    long userData[4] = {};
    unsigned char allocated = 0;
    unsigned char dirty = 0;
    unsigned char readOnly = 0;
    unsigned char autoFree = 0;
    unsigned char purgeDisabled = 0;
    unsigned char autoPreserve = 0;
    unsigned char valid = 0;

    static unsigned long accesses;
};
