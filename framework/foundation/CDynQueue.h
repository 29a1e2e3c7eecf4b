// A first-in, first-out queue of plain values on a growing table.
#pragma once

#include "CDynTable.h"

template <typename T>
class CDynQueue : public CDynTable<T> {
public:
    explicit CDynQueue(const CDynParms& parms = CDynParms(8, 8), CMemPool* pool = nullptr, unsigned long prologue = 0)
        : CDynTable<T>(parms, pool, prologue)
    {
    }

    bool Empty() const { return this->Count() == 0; }
    bool Push(const T& value) { return this->AddItems(&value, 1); }
    // Takes the oldest value; false when the queue is empty.
    bool Pop(T& value)
    {
        if (Empty())
            return false;
        value = this->Item(0);
        return this->RemoveItems(0, 1);
    }
};
