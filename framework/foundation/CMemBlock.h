// A resizable block of memory from one pool, with an optional header area
// (the prologue) in front of the data. Names ending in an underscore work on
// the whole storage, prologue included; the others on the data only.
#pragma once

#include "CBaseObject.h"
#include "CMemPool.h"

class CMemBlock : public CBaseObject {
public:
    CMemBlock();
    CMemBlock(unsigned long size, CMemPool* pool, unsigned long prologue = 0, unsigned char noStorage = 0);
    CMemBlock(const CMemBlock& other);
    CMemBlock& operator=(const CMemBlock& other);
    ~CMemBlock() override;

    CMemPool* Pool() const { return pool; }
    char* Get_() const { return raw; }
    unsigned long Size_() const { return total; }
    char* Get() const { return data; }
    unsigned long Size() const { return size; }
    unsigned long Prologue_() const { return total - size; }
    unsigned long Navigators() const { return navigators; }
    bool IsValid() const { return valid && pool && pool->IsValid(); }

    void Set(unsigned char value);
    void Set32(uint32_t value);
    void Zero();
    void Set_(unsigned char value);
    void Set32_(uint32_t value);
    void Zero_();

    unsigned long Copy(const CMemBlock& other);
    unsigned long Copy_(const CMemBlock& other);
    int Compare(const CMemBlock& other) const;
    int Compare_(const CMemBlock& other) const;

    bool Swap(CMemBlock& other);
    bool Resize(unsigned long newSize, bool keep);

    // Hands the storage to the caller, who returns it with the pool's
    // Dispose; the block is left empty.
    void Detach(char*& rawStart, unsigned long& wholeSize, CMemPool*& fromPool);
    void Detach_(char*& dataStart, unsigned long& dataSize, char*& rawStart, unsigned long& wholeSize,
                 CMemPool*& fromPool);
    // Adopts storage. Only for an empty block: storage already held is not
    // released.
    void Attach(char* address, unsigned long n, CMemPool* fromPool);
    void Attach_(char* dataStart, unsigned long dataSize, char* rawStart, unsigned long wholeSize, CMemPool* fromPool);

    void RegisterNavigator() { ++navigators; }
    void UnregisterNavigator()
    {
        if (navigators)
            --navigators;
    }

protected:
    void Constructor_(unsigned long size, CMemPool* pool, unsigned long prologue, unsigned char noStorage);
    void Destructor_();

private:
    // Resize when the pool cannot give a second copy: the contents wait in a
    // temporary file while the old storage is released.
    bool SpillResize_(unsigned long newTotal, unsigned long newSize, bool keep);
    void Record_(char* newRaw, unsigned long newTotal, unsigned long newSize);

    CMemPool* pool = nullptr;
    char* raw = nullptr;
    unsigned long total = 0;
    char* data = nullptr;
    unsigned long size = 0;
    unsigned long navigators = 0;
    bool valid = false;
};

// A block typed as an array of T.
template <typename T>
class CMemBlockT : public CMemBlock {
public:
    CMemBlockT() = default;
    CMemBlockT(unsigned long count, CMemPool* pool, unsigned long prologue = 0, unsigned char noStorage = 0)
        : CMemBlock(count * sizeof(T), pool, prologue, noStorage)
    {
    }

    T* GetT() const { return reinterpret_cast<T*>(Get()); }
    unsigned long Units() const { return Size() / sizeof(T); }
};
