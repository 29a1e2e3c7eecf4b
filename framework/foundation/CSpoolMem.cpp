/*
 * Brings a block's bytes into memory on demand, pins them while in use and lets them go again,
 * with an optional pair of file entries behind them. Hold allocates and fills the block, Release
 * drops the pin and may write, and Purge writes dirty bytes before it frees them. File traffic
 * passes as messages through Storage to the object's procedure, whose default splits a read,
 * write, restore or preserve into smaller messages that go through Storage again. The hold count
 * and the allocated and dirty flags steer this: Link and Unlink refuse a held object, and the size
 * outlives the memory.
 */
#include "CSpoolMem.h"

#include "CCmFile.h"
#include "CHolder.h"
#include "UlvraSys.h"

#include <utility>

// One counter for all objects. Construction, Hold and Touch each take the next number, so a larger
// stamp means a more recent use.
unsigned long CSpoolMem::accesses = 0;

CSpoolMem::CSpoolMem(unsigned long size, CMemPool* pool, unsigned long prologue)
    : size(size), prologue(prologue), pool(pool ? pool : CMemPool::Data())
{
    Stamp_();
    // This is about the object, not its memory, which is still absent here; it fails only when
    // there is no pool to allocate from.
    valid = this->pool != nullptr;
}

CSpoolMem::CSpoolMem(const CSpoolMem& other) : CMemBlock()
{
    (void)other;
    // Contents are copied with Copy, which takes the holds it needs; an object's identity, link
    // and hold count are not copied.
    Fatality_(__FILE__, __LINE__, "CSpoolMem: illegal copy constructor");
}

CSpoolMem& CSpoolMem::operator=(const CSpoolMem&)
{
    Fatality_(__FILE__, __LINE__, "CSpoolMem: illegal operator=()");
}

CSpoolMem::~CSpoolMem()
{
    if (!valid)
        return;
    // Must come before Dispose, since it may still have to write the bytes. autoFree decides
    // whether the entries are given back unwritten or the contents are written and the entries
    // kept.
    Unlink(autoFree);
    valid = 0;
    Dispose();
}

// ---------------------------------------------------------------- memory

unsigned char CSpoolMem::Allocate()
{
    if (allocated)
        return 1;
    CMemBlock::Constructor_(size, pool, prologue, 0);
    // The base test asks whether the block got its memory. CSpoolMem::IsValid would not do, as it
    // is true for an object whose memory is absent.
    allocated = CMemBlock::IsValid() ? 1 : 0;
    return allocated;
}

// Size, pool and prologue stay, so the next Allocate makes an equal block. Dirty bytes are lost
// here; Purge writes them first.
void CSpoolMem::Dispose()
{
    CMemBlock::Destructor_();
    allocated = 0;
}

// Changes only the figures that the next Allocate uses; a block already in memory keeps its
// storage and pool.
void CSpoolMem::ResetMMP(unsigned long newSize, CMemPool* newPool, unsigned long newPrologue)
{
    size = newSize;
    pool = newPool ? newPool : CMemPool::Data();
    prologue = newPrologue;
}

// With no memory present only the pool is noted for the next Allocate. Otherwise old and new
// storage exist side by side until the swap, and data pointers taken earlier become stale.
bool CSpoolMem::MoveMemoryTo_(CMemPool* newPool)
{
    if (!allocated) {
        pool = newPool;
        return true;
    }
    CMemBlock fresh(size, newPool, prologue);
    if (!fresh.CMemBlock::IsValid())
        return false;
    fresh.Copy_(*this);
    // The old storage leaves with the temporary block.
    CMemBlock::Swap(fresh);
    pool = newPool;
    return true;
}

// ---------------------------------------------------------------- holds

unsigned char CSpoolMem::Hold()
{
    result = 0;
    Stamp_();
    // Memory already present is neither read nor recreated again; nested holds only count.
    if (allocated) {
        ++holds;
        return 1;
    }
    if (!Allocate()) {
        result = kUlvraErrOutOfMemory;
        return 0;
    }
    // Counted before the contents are fetched, because CanBePurged refuses a held object:
    // allocations made during the read cannot take this memory away.
    ++holds;
    unsigned char ok = IsLinked() ? Storage(kSpRead, nullptr) : 1;
    // Runs for linked objects too, after the read, and only when the memory was absent.
    if (ok)
        ok = Recreated();
    // A block that could not be filled is dropped, so the next hold starts afresh instead of
    // finding it allocated.
    if (!ok) {
        --holds;
        Dispose();
        return 0;
    }
    return 1;
}

unsigned char CSpoolMem::Release(unsigned char changed, unsigned char write)
{
    result = 0;
    if (holds <= 0) {
        // A release without its hold would let the next hold leave the object
        // purgeable while it is in use.
#ifndef NDEBUG
        AssertR_(__FILE__, __LINE__, "CSpoolMem::Release(): release without a hold");
#endif
        holds = 0;
        result = kUlvraErrUnexpectedStatus;
        return 0;
    }
    // Changes to a read-only object stay in memory and are not marked, so a later purge drops
    // them.
    if (changed && !readOnly)
        dirty = 1;
    unsigned char ok = 1;
    if (write && dirty) {
        if (IsLinked()) {
            ok = Storage(kSpWrite, nullptr);
            // The contents are clean once the data reached the file, even
            // when the preserve after it fails.
            if (ok)
                dirty = 0;
            if (ok && autoPreserve)
                ok = Storage(kSpPreserve, nullptr);
        } else {
            // Without a file there is nowhere to write, so the contents count as clean. After a
            // purge only Recreated can rebuild them.
            dirty = 0;
        }
    }
    // The pin lasts through the write and goes even when the write fails. A 0 from here can
    // therefore mean a failed write with the hold gone; dirty stays set, so a later Write tries
    // again.
    --holds;
    return ok;
}

void CSpoolMem::Touch() { Stamp_(); }

unsigned char CSpoolMem::Recreated() { return recreatedProc ? recreatedProc(this) : 1; }

// ---------------------------------------------------------------- purge and write

unsigned char CSpoolMem::Purge()
{
    result = 0;
    if (!CanBePurged())
        return 0;
    // A failed write keeps the memory, so unsaved changes survive.
    if (!Write())
        return 0;
    Dispose();
    return 1;
}

unsigned char CSpoolMem::Write()
{
    result = 0;
    if (!allocated || !dirty)
        return 1;
    // Cannot fail, as the memory is present. It gives Release a hold to drop, which also lets
    // Write work while others hold the object.
    Hold();
    return Release(1, 1);
}

unsigned char CSpoolMem::Revert()
{
    result = 0;
    if (holds) {
        result = kUlvraErrUnexpectedStatus;
        return 0;
    }
    // The changed bytes stay in memory; clearing the flag only stops them from being written. The
    // stored contents return at the first hold after a purge.
    dirty = 0;
    return 1;
}

unsigned char CSpoolMem::Discard()
{
    if (!Revert())
        return 0;
    // Revert has cleared dirty, so this purge frees without writing. It still refuses when purging
    // is disabled.
    if (allocated && !Purge())
        return 0;
    size = 0;
    return 1;
}

unsigned char CSpoolMem::Restore()
{
    result = 0;
    if (!IsLinked()) {
        result = kUlvraErrUnexpectedStatus;
        return 0;
    }
    if (!Discard())
        return 0;
    return Storage(kSpRestore, nullptr);
}

// Saves the state entry only; the data entry is left to Write.
unsigned char CSpoolMem::Preserve()
{
    result = 0;
    if (!IsLinked() || readOnly) {
        result = kUlvraErrUnexpectedStatus;
        return 0;
    }
    return Storage(kSpPreserve, nullptr);
}

unsigned char CSpoolMem::Update()
{
    result = 0;
    if (!IsLinked()) {
        result = kUlvraErrUnexpectedStatus;
        return 0;
    }
    // Data goes first, and the state is not saved when the data could not be written.
    return Write() && Preserve();
}

// ---------------------------------------------------------------- links

void CSpoolMem::SetupLink(CCmFile* file, const CSmRef& entries, CSpStorageProc procedure)
{
    spoolF = file;
    ref = entries;
    storageProc = procedure ? procedure : &CSpoolMem::StorageP;
}

void CSpoolMem::ClearLink()
{
    spoolF = nullptr;
    ref = CSmRef();
    storageProc = nullptr;
}

// Takes two entries and hands them to the other Link without a restore. Each failure gives back
// the entries taken so far. The file must be writable, since fresh entries hold nothing until a
// write.
unsigned char CSpoolMem::Link(CCmFile* file, CSpStorageProc procedure)
{
    result = 0;
    if (!file) {
        result = kUlvraErrInvalidParameter;
        return 0;
    }
    if (IsLinked() || holds || !file->IsOpen()) {
        result = kUlvraErrUnexpectedStatus;
        return 0;
    }
    bool fileReadOnly = false;
    if (long err = file->IsReadOnly(fileReadOnly)) {
        result = err;
        return 0;
    }
    if (fileReadOnly || readOnly) {
        result = kUlvraErrPermission;
        return 0;
    }
    unsigned long dataR = 0, persR = 0;
    if (long err = file->UseFreeEntry(dataR)) {
        result = err;
        return 0;
    }
    if (long err = file->UseFreeEntry(persR)) {
        file->FreeEntry(dataR);
        result = err;
        return 0;
    }
    if (!Link(file, CSmRef(dataR, persR), 0, procedure)) {
        // Puts the link's error code back after the entries are freed, so the caller learns why
        // the link failed.
        CMaintainer<long> keep(result);
        file->FreeEntry(dataR);
        file->FreeEntry(persR);
        return 0;
    }
    return 1;
}

unsigned char CSpoolMem::Link(CCmFile* file, const CSmRef& entries, unsigned char restore, CSpStorageProc procedure)
{
    result = 0;
    if (!file) {
        result = kUlvraErrInvalidParameter;
        return 0;
    }
    if (IsLinked() || holds || !file->IsOpen() || !file->EntryIsUsed(entries.DataR()) ||
        !file->EntryIsUsed(entries.PersR())) {
        result = kUlvraErrUnexpectedStatus;
        return 0;
    }
    // Set up before the restore, which refuses an unlinked object and reads through these fields;
    // the failures below undo it.
    SetupLink(file, entries, procedure);
    if (restore && !Restore()) {
        ClearLink();
        return 0;
    }
    bool fileReadOnly = false;
    if (long err = file->IsReadOnly(fileReadOnly)) {
        result = err;
        ClearLink();
        return 0;
    }
    readOnly = fileReadOnly ? 1 : 0;
    return 1;
}

// The link is cleared even when freeing or writing fails, so a 0 with no holds still leaves the
// object unlinked.
unsigned char CSpoolMem::Unlink(unsigned char free)
{
    result = 0;
    if (holds) {
        result = kUlvraErrUnexpectedStatus;
        return 0;
    }
    if (!IsLinked())
        return 1;
    unsigned char ok = 1;
    if (free) {
        long first = spoolF->FreeEntry(ref.DataR());
        // Both entries are freed even if the first attempt fails; the first error is the one
        // reported.
        long second = spoolF->FreeEntry(ref.PersR());
        dirty = 0;
        result = first ? first : second;
        ok = result == 0;
    } else {
        ok = Write();
    }
    CMaintainer<long> keep(result);
    ClearLink();
    return ok;
}

// ---------------------------------------------------------------- size and contents

unsigned char CSpoolMem::Resize(unsigned long newSize, unsigned char keep, unsigned char noLoad)
{
    result = 0;
    if (newSize == size)
        return 1;
    // Without memory the new size is just noted. A linked object is loaded first unless noLoad is
    // set; with noLoad, the next hold reads whatever fits.
    if (!allocated && (!IsLinked() || noLoad)) {
        size = newSize;
        return 1;
    }
    CHolder holder(this, 1, 0, &CHolder::DefaultErrorP, 1);
    if (!holder.IsHeld())
        return 0;
    if (!CMemBlock::Resize(newSize, keep)) {
        result = kUlvraErrOutOfMemory;
        return 0;
    }
    // Follows only after the block itself has changed, so a failed resize leaves size matching the
    // memory.
    size = newSize;
    return 1;
}

// The pattern of all the fills: hold, change through the base class, release as dirty without
// writing. The hold reads stored contents even though they are about to be overwritten.
unsigned char CSpoolMem::Set(unsigned char value)
{
    if (!Hold())
        return 0;
    CMemBlock::Set(value);
    Release(1, 0);
    return 1;
}

unsigned char CSpoolMem::Set32(unsigned long value)
{
    if (!Hold())
        return 0;
    // Where unsigned long has 64 bits only the low 32 count: 0x100000005 fills with 5.
    CMemBlock::Set32(uint32_t(value));
    Release(1, 0);
    return 1;
}

unsigned char CSpoolMem::Zero()
{
    if (!Hold())
        return 0;
    CMemBlock::Zero();
    Release(1, 0);
    return 1;
}

unsigned char CSpoolMem::Set_(unsigned char value)
{
    if (!Hold())
        return 0;
    CMemBlock::Set_(value);
    Release(1, 0);
    return 1;
}

unsigned char CSpoolMem::Set32_(unsigned long value)
{
    if (!Hold())
        return 0;
    CMemBlock::Set32_(uint32_t(value));
    Release(1, 0);
    return 1;
}

unsigned char CSpoolMem::Zero_()
{
    if (!Hold())
        return 0;
    CMemBlock::Zero_();
    Release(1, 0);
    return 1;
}

unsigned char CSpoolMem::Copy(const CMemBlock& source, unsigned long* copied)
{
    // Cleared first, so the count is 0 when the hold fails.
    if (copied)
        *copied = 0;
    if (!Hold())
        return 0;
    unsigned long n = CMemBlock::Copy(source);
    if (copied)
        *copied = n;
    return Release(1, 0);
}

unsigned char CSpoolMem::Copy_(const CMemBlock& source, unsigned long* copied)
{
    if (copied)
        *copied = 0;
    if (!Hold())
        return 0;
    unsigned long n = CMemBlock::Copy_(source);
    if (copied)
        *copied = n;
    return Release(1, 0);
}

unsigned char CSpoolMem::Copy(CSpoolMem& source, unsigned long* copied)
{
    if (copied)
        *copied = 0;
    // Pins the source while this object's own hold allocates, which might otherwise purge it.
    CHolder from(&source, 0, 0, &CHolder::DefaultErrorP, 1);
    if (!from.IsHeld())
        return 0;
    // The cast picks the block overload; without it this call would choose itself and recurse
    // without end.
    return Copy(static_cast<const CMemBlock&>(source), copied);
}

unsigned char CSpoolMem::Copy_(CSpoolMem& source, unsigned long* copied)
{
    if (copied)
        *copied = 0;
    CHolder from(&source, 0, 0, &CHolder::DefaultErrorP, 1);
    if (!from.IsHeld())
        return 0;
    return Copy_(static_cast<const CMemBlock&>(source), copied);
}

// The outcome is left untouched when the hold fails, so the return value must be checked before it
// is used.
unsigned char CSpoolMem::Compare(const CMemBlock& other, long& outcome)
{
    if (!Hold())
        return 0;
    // The qualifier matters: a plain one-argument Compare would reach the overload below that ends
    // in Fatality_.
    outcome = CMemBlock::Compare(other);
    return Release(0, 0);
}

unsigned char CSpoolMem::Compare_(const CMemBlock& other, long& outcome)
{
    if (!Hold())
        return 0;
    outcome = CMemBlock::Compare_(other);
    return Release(0, 0);
}

unsigned char CSpoolMem::Compare(CSpoolMem& other, long& outcome)
{
    CHolder with(&other, 0, 0, &CHolder::DefaultErrorP, 1);
    if (!with.IsHeld())
        return 0;
    return Compare(static_cast<const CMemBlock&>(other), outcome);
}

unsigned char CSpoolMem::Compare_(CSpoolMem& other, long& outcome)
{
    CHolder with(&other, 0, 0, &CHolder::DefaultErrorP, 1);
    if (!with.IsHeld())
        return 0;
    return Compare_(static_cast<const CMemBlock&>(other), outcome);
}

int CSpoolMem::Compare(const CMemBlock&) const
{
    Fatality_(__FILE__, __LINE__, "CSpoolMem::Compare(): illegal call to overloaded method");
}

int CSpoolMem::Compare_(const CMemBlock&) const
{
    Fatality_(__FILE__, __LINE__, "CSpoolMem::Compare_(): illegal call to overloaded method");
}

bool CSpoolMem::Swap(CMemBlock&)
{
    Fatality_(__FILE__, __LINE__, "CSpoolMem::Swap(): illegal call to overloaded method");
}

// Exchanges memory, link and settings; user data stays with each object. Both are held first, so
// both blocks are present and neither can be purged while the other loads.
unsigned char CSpoolMem::Swap(CSpoolMem& other)
{
    result = 0;
    if (&other == this)
        return 1;
    if (!Hold())
        return 0;
    if (!other.Hold()) {
        Release(0, 0);
        return 0;
    }
    CMemBlock::Swap(other);
    std::swap(spoolF, other.spoolF);
    std::swap(ref, other.ref);
    std::swap(result, other.result);
    std::swap(storageProc, other.storageProc);
    std::swap(size, other.size);
    std::swap(prologue, other.prologue);
    std::swap(pool, other.pool);
    std::swap(access, other.access);
    // Each count includes the hold taken above, so the releases below balance. Outer holds follow
    // the memory: counts of 2 and 0 become 3 and 1, swap to 1 and 3, and end as 0 and 2.
    std::swap(holds, other.holds);
    std::swap(recreatedProc, other.recreatedProc);
    std::swap(allocated, other.allocated);
    std::swap(dirty, other.dirty);
    std::swap(readOnly, other.readOnly);
    std::swap(autoFree, other.autoFree);
    std::swap(purgeDisabled, other.purgeDisabled);
    std::swap(autoPreserve, other.autoPreserve);
    Release(0, 0);
    other.Release(0, 0);
    return 1;
}

long CSpoolMem::SetUserData(long index, long value)
{
    // The mask wraps the index into the four slots: 5 means slot 1.
    long old = userData[index & 3];
    userData[index & 3] = value;
    return old;
}

// Absent memory does not make an object invalid, but a linked one needs its file open.
bool CSpoolMem::IsValid() const { return valid && (!spoolF || spoolF->IsOpen()); }

// ---------------------------------------------------------------- storage procedure

unsigned char CSpoolMem::Storage(EStorageMsg message, void* argument)
{
    CSpStorageProc procedure = storageProc ? storageProc : &CSpoolMem::StorageP;
    return procedure(this, message, argument);
}

// Each step below sends its parts back through Storage, so a derived procedure can handle one
// message and pass the rest here.
unsigned char CSpoolMem::StorageP(CSpoolMem* object, EStorageMsg message, void* argument)
{
    switch (message) {
    case kSpRead: return object->SpRead();
    case kSpWrite: return object->SpWrite();
    case kSpRestore: return object->SpRestore();
    case kSpPreserve: return object->SpPreserve();
    case kSpReadPre: return object->SpReadPre_();
    case kSpReadPost: return object->SpReadPost_();
    case kSpWritePre: return object->SpWritePre_();
    case kSpWritePost: return object->SpWritePost_();
    case kSpRestoreFrom: return object->SpRestore_(static_cast<CMemBlock*>(argument));
    case kSpPreserveTo: return object->SpPreserve_(static_cast<CMemBlock*>(argument));
    case kSpPersistency: return object->SpPersistency_(static_cast<unsigned long*>(argument));
    }
    // Unknown messages count as done.
    return 1;
}

unsigned char CSpoolMem::SpRead()
{
    result = 0;
    unsigned long stored = spoolF->EntrySize(ref.DataR());
    // An empty entry has not been written yet, as after a link to fresh entries; the hold succeeds
    // with the bytes as allocated.
    if (stored == 0)
        return 1;
    if (!Storage(kSpReadPre, this))
        return 0;
    // The entry is longer when the object shrank with no-load since it was
    // written: only the part that fits comes back.
    long err = stored > Size_() ? spoolF->ReadEntryPartial_(ref.DataR(), *this, 0, Size_())
                                : spoolF->ReadEntry_(ref.DataR(), *this);
    result = err;
    if (!err)
        return Storage(kSpReadPost, this);
    CMaintainer<long> keep(result);
    // The post step runs after a failed read too, so it always follows a successful pre step; its
    // own outcome is ignored.
    Storage(kSpReadPost, this);
    return 0;
}

unsigned char CSpoolMem::SpWrite()
{
    result = 0;
    if (!Storage(kSpWritePre, this))
        return 0;
    // Prologue and data go out as they lie in memory, in the machine's order.
    long err = spoolF->AllocateEntry(ref.DataR(), Size_());
    if (!err)
        err = spoolF->WriteEntry_(ref.DataR(), *this);
    result = err;
    if (!err)
        return Storage(kSpWritePost, this);
    // As in SpRead, the post step still runs, and the write's error is what the caller sees.
    CMaintainer<long> keep(result);
    Storage(kSpWritePost, this);
    return 0;
}

unsigned char CSpoolMem::SpPreserve()
{
    result = 0;
    unsigned long n = 0;
    // The return value is ignored because the default answers 0 after storing a size of 0; only n
    // counts.
    Storage(kSpPersistency, &n);
    CMemBlock state(n, CMemPool::Objects());
    if (!state.IsValid()) {
        result = kUlvraErrOutOfMemory;
        return 0;
    }
    if (!Storage(kSpPreserveTo, &state))
        return 0;
    long err = spoolF->AllocateEntry(ref.PersR(), n);
    if (!err)
        err = spoolF->WriteEntry(ref.PersR(), state);
    result = err;
    return err == 0;
}

unsigned char CSpoolMem::SpRestore()
{
    result = 0;
    unsigned long stored = spoolF->EntrySize(ref.PersR());
    unsigned long n = 0;
    Storage(kSpPersistency, &n);
    // The sizes must match exactly: a stored state of 20 bytes is refused by a procedure that
    // expects 24.
    if (stored != n) {
        result = kUlvraErrInvalidFormat;
        return 0;
    }
    CMemBlock state(stored, CMemPool::Objects());
    if (!state.IsValid()) {
        result = kUlvraErrOutOfMemory;
        return 0;
    }
    if (long err = spoolF->ReadEntry(ref.PersR(), state)) {
        result = err;
        return 0;
    }
    return Storage(kSpRestoreFrom, &state);
}

unsigned char CSpoolMem::SpRestore_(CMemBlock*)
{
    // The data entry holds prologue and data; the data comes at the next hold.
    unsigned long stored = spoolF->EntrySize(ref.DataR());
    // An entry of 108 bytes with prologue 8 gives size 100. The test keeps a shorter entry from
    // wrapping the unsigned subtraction. After Restore's discard no memory is present, so this
    // only sets the size.
    return Resize(stored > prologue ? stored - prologue : 0, 0, 1);
}

unsigned char CSpoolMem::SpPersistency_(unsigned long* bytes)
{
    if (bytes)
        *bytes = 0;
    return 0;
}
