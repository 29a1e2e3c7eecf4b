#include "CMemBlock.h"

#include "CTmpFile.h"
#include "UlvraSys.h"

#include <utility>

CMemBlock::CMemBlock() { Constructor_(0, nullptr, 0, 1); }

CMemBlock::CMemBlock(unsigned long size, CMemPool* pool, unsigned long prologue, unsigned char noStorage)
{
    Constructor_(size, pool, prologue, noStorage);
}

CMemBlock::CMemBlock(const CMemBlock& other) : CBaseObject(other)
{
    Constructor_(other.size, other.pool, other.Prologue_(), 0);
    if (valid)
        Copy_(other);
}

CMemBlock& CMemBlock::operator=(const CMemBlock& other)
{
    if (this == &other)
        return *this;
    Destructor_();
    Constructor_(other.size, other.pool, other.Prologue_(), 0);
    if (valid)
        Copy_(other);
    return *this;
}

CMemBlock::~CMemBlock() { Destructor_(); }

void CMemBlock::Constructor_(unsigned long newSize, CMemPool* fromPool, unsigned long prologue, unsigned char noStorage)
{
    pool = nullptr;
    raw = nullptr;
    total = 0;
    data = nullptr;
    size = 0;
    valid = false;
    if (noStorage || !fromPool)
        return;
    unsigned long wanted = newSize + prologue;
    if (wanted < newSize)
        return;
    char* p = fromPool->Allocate(wanted);
    if (!p)
        return;
    pool = fromPool;
    Record_(p, wanted, newSize);
    valid = true;
}

void CMemBlock::Destructor_()
{
    if (valid && pool)
        pool->Dispose(raw);
    pool = nullptr;
    raw = nullptr;
    total = 0;
    data = nullptr;
    size = 0;
    valid = false;
}

void CMemBlock::Record_(char* newRaw, unsigned long newTotal, unsigned long newSize)
{
    raw = newRaw;
    total = newTotal;
    size = newSize;
    data = raw + (newTotal - newSize);
}

void CMemBlock::Set(unsigned char value) { CMemPool::MemSet(data, value, size); }
void CMemBlock::Set32(uint32_t value) { CMemPool::MemSet(reinterpret_cast<uint32_t*>(data), value, size); }
void CMemBlock::Zero() { CMemPool::MemZero(data, size); }
void CMemBlock::Set_(unsigned char value) { CMemPool::MemSet(raw, value, total); }
void CMemBlock::Set32_(uint32_t value) { CMemPool::MemSet(reinterpret_cast<uint32_t*>(raw), value, total); }
void CMemBlock::Zero_() { CMemPool::MemZero(raw, total); }

unsigned long CMemBlock::Copy(const CMemBlock& other)
{
    unsigned long n = size < other.size ? size : other.size;
    CMemPool::MemCopy(data, other.data, n);
    return n;
}

unsigned long CMemBlock::Copy_(const CMemBlock& other)
{
    unsigned long n = total < other.total ? total : other.total;
    CMemPool::MemCopy(raw, other.raw, n);
    return n;
}

int CMemBlock::Compare(const CMemBlock& other) const
{
    return CMemPool::MemCompare(data, other.data, size < other.size ? size : other.size);
}

int CMemBlock::Compare_(const CMemBlock& other) const
{
    return CMemPool::MemCompare(raw, other.raw, total < other.total ? total : other.total);
}

bool CMemBlock::Swap(CMemBlock& other)
{
    std::swap(pool, other.pool);
    std::swap(raw, other.raw);
    std::swap(total, other.total);
    std::swap(data, other.data);
    std::swap(size, other.size);
    return true;
}

bool CMemBlock::Resize(unsigned long newSize, bool keep)
{
    if (newSize == size) {
        if (!keep)
            Zero();
        return true;
    }
    if (!pool)
        return false;
    unsigned long prologue = Prologue_();
    unsigned long newTotal = prologue + newSize;
    if (newTotal < newSize)
        return false;
    char* p = pool->Allocate(newTotal);
    if (!p)
        return SpillResize_(newTotal, newSize, keep);
    unsigned long kept = keep ? (total < newTotal ? total : newTotal) : prologue;
    CMemPool::MemCopy(p, raw, kept);
    pool->Dispose(raw);
    Record_(p, newTotal, newSize);
    return true;
}

void CMemBlock::Detach(char*& rawStart, unsigned long& wholeSize, CMemPool*& fromPool)
{
    rawStart = raw;
    wholeSize = total;
    fromPool = pool;
    pool = nullptr;
    raw = data = nullptr;
    total = size = 0;
    valid = false;
}

void CMemBlock::Detach_(char*& dataStart, unsigned long& dataSize, char*& rawStart, unsigned long& wholeSize,
                        CMemPool*& fromPool)
{
    dataStart = data;
    dataSize = size;
    Detach(rawStart, wholeSize, fromPool);
}

void CMemBlock::Attach(char* address, unsigned long n, CMemPool* fromPool)
{
    pool = fromPool;
    raw = data = address;
    total = size = n;
    valid = true;
}

void CMemBlock::Attach_(char* dataStart, unsigned long dataSize, char* rawStart, unsigned long wholeSize,
                        CMemPool* fromPool)
{
    pool = fromPool;
    raw = rawStart;
    data = dataStart;
    total = wholeSize;
    size = dataSize;
    valid = true;
}

bool CMemBlock::SpillResize_(unsigned long newTotal, unsigned long newSize, bool keep)
{
    CTmpFile spill;
    if (!spill.IsValid() || spill.SetSize(total) || spill.SetFilePos(CFile::kFromStart, 0))
        return false;
    unsigned long written = total;
    if (spill.Write(written, raw) || written != total)
        return false;

    pool->Dispose(raw);
    raw = data = nullptr;
    if (char* p = pool->Allocate(newTotal)) {
        unsigned long kept = keep ? (total < newTotal ? total : newTotal) : Prologue_();
        unsigned long got = kept;
        if (spill.SetFilePos(CFile::kFromStart, 0) || spill.Read(got, p) || got != kept)
            Fatality_(__FILE__, __LINE__, "Fatal cache block failure.");
        Record_(p, newTotal, newSize);
        return true;
    }
    // Not even the new size fits: the old contents go back, perhaps at a new
    // address.
    char* p = pool->Allocate(total);
    if (!p)
        Fatality_(__FILE__, __LINE__, "Cache block reallocation failure. Very rare, but fatal.");
    unsigned long got = total;
    if (spill.SetFilePos(CFile::kFromStart, 0) || spill.Read(got, p) || got != total)
        Fatality_(__FILE__, __LINE__, "Fatal cache block failure.");
    Record_(p, total, size);
    return false;
}
