// Growing tables of plain values on a memory block, their sizing parameters
// and the index cursor that table walks keep.
#pragma once

#include "CMemBlock.h"

#include <cstring>

class CDynParms : public CBaseObject {
public:
    CDynParms() = default;
    CDynParms(unsigned long prealloc, unsigned long expandF, float growth = 1.0f)
        : prealloc(prealloc), expandF(expandF), growth(growth)
    {
    }
    CDynParms(const CDynParms&) = default;
    CDynParms& operator=(const CDynParms&) = default;

    unsigned long Prealloc() const { return prealloc; }
    void SetPrealloc(unsigned long n) { prealloc = n; }
    unsigned long ExpandF() const { return expandF; }
    void SetExpandF(unsigned long n) { expandF = n; }
    float Growth() const { return growth; }
    void SetGrowth(float factor) { growth = factor; }

private:
    unsigned long prealloc = 0;
    unsigned long expandF = 0;
    float growth = 1.0f;
};

class CIterator : public CBaseObject {
public:
    CIterator() = default;
    explicit CIterator(unsigned long index) : index(index) {}
    unsigned long Index() const { return index; }
    void SetIndex(unsigned long i) { index = i; }

private:
    unsigned long index = 0;
};

// Items are plain values: they are copied bytewise into storage the pool
// delivered zero-filled, and never constructed or destroyed in place.
template <typename T>
class CDynTable : public CMemBlockT<T> {
public:
    // The predicate of FindFrom: 0 when the item matches the key.
    template <typename K>
    using Predicate = long (*)(const T& item, const K& key);

    // A null pool means the Objects pool, where the framework keeps its tables.
    explicit CDynTable(const CDynParms& parms = CDynParms(), CMemPool* pool = nullptr, unsigned long prologue = 0)
        : CMemBlockT<T>(parms.Prealloc(), pool ? pool : CMemPool::Objects(), prologue),
          step(parms.ExpandF()), capacity(this->IsValid() ? parms.Prealloc() : 0), growth(parms.Growth())
    {
    }

    // A copy whose storage could not be had is an empty, invalid table.
    CDynTable(const CDynTable& other)
        : CMemBlockT<T>(other), step(other.step), capacity(other.capacity), count(other.count), depth(0),
          growth(other.growth)
    {
        if (!this->IsValid())
            capacity = count = 0;
    }
    CDynTable& operator=(const CDynTable& other)
    {
        if (this == &other)
            return *this;
        CMemBlockT<T>::operator=(other);
        step = other.step;
        capacity = this->IsValid() ? other.capacity : 0;
        count = this->IsValid() ? other.count : 0;
        growth = other.growth;
        return *this;
    }

    unsigned long Count() const { return count; }
    unsigned long Capacity() const { return capacity; }
    unsigned long ExpandStep() const { return step; }
    float Growth() const { return growth; }
    T* Items() const { return this->GetT(); }
    T& operator[](unsigned long i) const { return Items()[i]; }
    T& Item(unsigned long i) const { return Items()[i]; }

    // The depth of walks over the table in progress; kept for the walks only.
    unsigned long Depth() const { return depth; }
    void EnterWalk() { ++depth; }
    void LeaveWalk()
    {
        if (depth)
            --depth;
    }

    bool AddItems(const T* value, unsigned long n)
    {
        if (n == 0)
            return true;
        if (!Grow_(n))
            return false;
        unsigned long first = count;
        count += n;
        if (value)
            Assign_(first, *value, n);
        return true;
    }

    bool InsertItems(unsigned long index, const T* value, unsigned long n)
    {
        if (index >= count)
            return AddItems(value, n);
        if (n == 0)
            return true;
        if (!Grow_(n))
            return false;
        unsigned long oldCount = count;
        count += n;
        T* items = Items();
        std::memmove(static_cast<void*>(items + index + n), static_cast<const void*>(items + index),
                     (oldCount - index) * sizeof(T));
        if (value)
            FillItems(index, *value, n);
        return true;
    }

    bool RemoveItems(unsigned long index, unsigned long n)
    {
        if (index >= count)
            return false;
        if (n > count - index)
            n = count - index;
        T* items = Items();
        std::memmove(static_cast<void*>(items + index), static_cast<const void*>(items + index + n),
                     (count - index - n) * sizeof(T));
        count -= n;
        return true;
    }

    void FillItems(unsigned long start, const T& value, unsigned long n)
    {
        if (start >= count)
            return;
        if (n > count - start)
            n = count - start;
        Assign_(start, value, n);
    }

    bool RemoveAll()
    {
        count = 0;
        return true;
    }

    template <typename K>
    bool FindFrom(const K& key, CIterator& it, Predicate<K> predicate) const
    {
        T* items = Items();
        for (unsigned long i = it.Index(); i < count; ++i) {
            if (predicate(items[i], key) == 0) {
                it.SetIndex(i);
                return true;
            }
        }
        return false;
    }

protected:
    // Sets the count directly, within the capacity; for tables whose every
    // allocated item is in use.
    void SetCount_(unsigned long n) { count = n <= capacity ? n : capacity; }

    // Makes room for n more items; the count is left to the caller.
    bool Grow_(unsigned long n)
    {
        if (n <= capacity - count)
            return true;
        if (step == 0)
            return false;
        unsigned long shortfall = count + n - capacity;
        unsigned long grow = step > shortfall ? step : shortfall;
        unsigned long newCapacity = capacity + grow;
        if (newCapacity < capacity || newCapacity > ~0UL / sizeof(T))
            return false;
        if (!this->IsValid() || !this->Resize(newCapacity * sizeof(T), true))
            return false;
        capacity = newCapacity;
        if (growth != 1.0f)
            step = static_cast<unsigned long>(double(step) * growth);
        return true;
    }

private:
    void Assign_(unsigned long first, const T& value, unsigned long n)
    {
        T* items = Items();
        for (unsigned long i = 0; i < n; ++i)
            std::memcpy(static_cast<void*>(items + first + i), static_cast<const void*>(&value), sizeof(T));
    }

    unsigned long step = 0;
    unsigned long capacity = 0;
    unsigned long count = 0;
    unsigned long depth = 0;
    float growth = 1.0f;
};
