// Spoolable one-dimensional arrays of fixed-size units, their typed forms, a
// growing form, and the cursor that holds a table while it walks it.
#pragma once

#include "CDynTable.h"
#include "CHolder.h"
#include "CSubscriber.h"
#include "UlvraByteOrder.h"
#include "UlvraErrors.h"

class CStCreation : public CSuCreation {
public:
    CStCreation(CSpoolSys* system, unsigned long bytesPerUnit, unsigned long totalUnits)
        : CSuCreation(system, 0, 0), bytesPerUnit(bytesPerUnit), totalUnits(totalUnits)
    {
        UpdateSize();
    }
    CStCreation(const CStCreation&) = default;
    CStCreation& operator=(const CStCreation&) = default;
    ~CStCreation() override = default;

    unsigned long BytesPerUnit() const { return bytesPerUnit; }
    void SetBytesPerUnit(unsigned long n)
    {
        bytesPerUnit = n;
        UpdateSize();
    }
    unsigned long TotalUnits() const { return totalUnits; }
    void SetTotalUnits(unsigned long n)
    {
        totalUnits = n;
        UpdateSize();
    }

protected:
    void UpdateSize()
    {
        SetSize(bytesPerUnit * totalUnits);
        SetPrologue(0);
    }

private:
    unsigned long bytesPerUnit;
    unsigned long totalUnits;
};

class CSpoolTable : public CSubscriber {
public:
    // Not subscribed: it stays in memory once it has some.
    explicit CSpoolTable(const CStCreation& creation);
    CSpoolTable(const CStCreation& creation, const CSuParms& parms);
    CSpoolTable(const CSpoolTable&);
    CSpoolTable& operator=(const CSpoolTable&);
    ~CSpoolTable() override;

    unsigned long BytesPerUnit() const { return bytesPerUnit; }
    unsigned long TotalUnits() const { return totalUnits; }

    unsigned char Resize(unsigned long newBytesPerUnit, unsigned long newTotalUnits, unsigned char keep,
                         unsigned char noLoad);
    [[noreturn]] unsigned char Resize(unsigned long size, unsigned char keep, unsigned char noLoad);
    unsigned char Swap(CSpoolTable& other);

private:
    unsigned long bytesPerUnit;
    unsigned long totalUnits;
};

template <typename T>
class CStCreationT : public CStCreation {
public:
    CStCreationT(CSpoolSys* system, unsigned long totalUnits) : CStCreation(system, sizeof(T), totalUnits) {}
};

template <typename T>
class CSpoolTableT : public CSpoolTable {
public:
    explicit CSpoolTableT(const CStCreationT<T>& creation) : CSpoolTable(creation) {}
    CSpoolTableT(const CStCreationT<T>& creation, const CSuParms& parms) : CSpoolTable(creation, parms) {}

    // Only while held.
    T* GetT() const { return reinterpret_cast<T*>(Get()); }
    T& operator[](unsigned long i) const { return GetT()[i]; }
};

template <typename T>
class CSpoolDynTable;

// A growing table starts with the parameters' initial size as its capacity.
template <typename T>
class CSdtCreation : public CStCreationT<T> {
public:
    CSdtCreation(CSpoolSys* system, const CDynParms& parms) : CStCreationT<T>(system, parms.Prealloc()), parms(parms)
    {
    }
    const CDynParms& DynParms() const { return parms; }

private:
    CDynParms parms;
};

// Subscribes a growing table with the storage procedure that keeps its
// count and step in the preserved state.
template <typename T>
class CSdtParms : public CSuParms {
public:
    explicit CSdtParms(long priority = kDefaultPriority)
        : CSuParms(0, CResRef(), CSmRef(), &CSpoolDynTable<T>::DynTableP, nullptr, priority)
    {
    }
};

template <typename T>
class CSpoolDynTable : public CSpoolTableT<T> {
public:
    // The preserved state: unit size, capacity, step and count as big-endian
    // 32-bit words, in a record of 32 bytes.
    static constexpr unsigned long kStateSize = 32;

    CSpoolDynTable(const CSdtCreation<T>& creation, const CSdtParms<T>& parms)
        : CSpoolTableT<T>(creation, parms), step(creation.DynParms().ExpandF())
    {
    }

    unsigned long Step() const { return step; }
    unsigned long Count() const { return count; }
    unsigned long Capacity() const { return this->TotalUnits(); }

    // Adds n units at the end, each a copy of the value when one is given;
    // grows by the larger of the step and the shortfall. A failed append
    // changes nothing: the hold that the copies need is taken first.
    bool Append(const T* value, unsigned long n)
    {
        if (n == 0)
            return true;
        CHolder holder(value ? this : nullptr);
        if (value && !holder.IsHeld())
            return false;
        unsigned long capacity = Capacity();
        if (n > capacity || count > capacity - n) {
            if (step == 0)
                return false;
            unsigned long shortfall = count + n - capacity;
            unsigned long grow = step > shortfall ? step : shortfall;
            if (grow > ~0ul / sizeof(T) - capacity)
                return false;
            if (!this->CSpoolTable::Resize(sizeof(T), capacity + grow, 1, 0))
                return false;
        }
        if (value) {
            for (unsigned long i = 0; i < n; ++i)
                std::memcpy(static_cast<void*>(this->GetT() + count + i), static_cast<const void*>(value), sizeof(T));
            holder.SetChanged();
        }
        count += n;
        return true;
    }

    // Forgets every unit; the storage stays for the next appends.
    void RemoveAll() { count = 0; }

    static unsigned char DynTableP(CSpoolMem* object, EStorageMsg message, void* argument)
    {
        auto* table = static_cast<CSpoolDynTable*>(object);
        switch (message) {
        case kSpPreserveTo: {
            auto* block = static_cast<CMemBlock*>(argument);
            if (!block || block->Size() < 16)
                return 0;
            auto* p = reinterpret_cast<unsigned char*>(block->Get());
            UlvraPutBE32_(p, uint32_t(table->BytesPerUnit()));
            UlvraPutBE32_(p + 4, uint32_t(table->Capacity()));
            UlvraPutBE32_(p + 8, uint32_t(table->step));
            UlvraPutBE32_(p + 12, uint32_t(table->count));
            return 1;
        }
        case kSpRestoreFrom: {
            auto* block = static_cast<CMemBlock*>(argument);
            if (!block || block->Size() < 16) {
                table->SetSmResult(kUlvraErrInvalidParameter);
                return 0;
            }
            auto* p = reinterpret_cast<const unsigned char*>(block->Get());
            unsigned long unit = UlvraGetBE32_(p);
            unsigned long capacity = UlvraGetBE32_(p + 4);
            unsigned long newStep = UlvraGetBE32_(p + 8);
            unsigned long newCount = UlvraGetBE32_(p + 12);
            if (unit != sizeof(T) || capacity < newCount) {
                table->SetSmResult(kUlvraErrInvalidParameter);
                return 0;
            }
            table->step = newStep;
            table->count = newCount;
            return table->CSpoolTable::Resize(sizeof(T), capacity, 0, 1);
        }
        case kSpPersistency:
            if (argument)
                *static_cast<unsigned long*>(argument) = kStateSize;
            return 1;
        default: return CSpoolMem::StorageP(object, message, argument);
        }
    }

private:
    unsigned long step;
    unsigned long count = 0;
};

// A 1-D cursor that holds its table.
class CStScanner : public CSmScanner {
public:
    CStScanner(CSpoolTable* table, const CiRange* range = nullptr, unsigned char changed = 0, unsigned char write = 0,
               CHolderErrorProc error = nullptr)
        : CSmScanner(table, table ? table->BytesPerUnit() : 0, range, changed, write, error)
    {
    }
    CSpoolTable* SpoolTable() const { return static_cast<CSpoolTable*>(SpoolMem()); }
};
