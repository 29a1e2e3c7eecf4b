/*
 * Binds a cursor to a memory block, or to a range of its units, and steps it one unit at a time.
 * While valid is set, the cursor holds one navigator registration on its block. Construction and
 * copying take it, destruction returns it, and assignment trades the old one for a new one.
 */
#include "CScanner.h"

#include "CiRect.h"

CScanner::CScanner(CMemBlock* block, unsigned long bytesPerUnit, const CiRange* range)
{
    if (range)
        Construct_(block, bytesPerUnit, true, range->Low(), range->High());
    else
        Construct_(block, bytesPerUnit, false, 0, 0);
}

CScanner::CScanner(const CScanner& other)
    : CBaseObject(other), block(other.block), base(other.base), bytesPerUnit(other.bytesPerUnit),
      total(other.total), limit(other.limit), pos(other.pos), valid(other.valid)
{
    if (valid)
        block->RegisterNavigator();
}

CScanner& CScanner::operator=(const CScanner& other)
{
    if (this == &other)
        return *this;
    // Must run while block and valid still describe the old binding.
    if (valid)
        block->UnregisterNavigator();
    block = other.block;
    base = other.base;
    bytesPerUnit = other.bytesPerUnit;
    total = other.total;
    limit = other.limit;
    pos = other.pos;
    valid = other.valid;
    if (valid)
        block->RegisterNavigator();
    return *this;
}

CScanner::~CScanner()
{
    if (valid)
        block->UnregisterNavigator();
}

void CScanner::Construct_(CMemBlock* newBlock, unsigned long unitBytes, bool hasRange, long low, long high)
{
    // A unit of 0 bytes has no count; such a cursor stays empty.
    if (!newBlock || unitBytes == 0)
        return;
    block = newBlock;
    bytesPerUnit = unitBytes;
    if (hasRange) {
        // high is exclusive: 2 to 5 with 4-byte units gives 3 units starting 8 bytes in.
        total = high > low ? static_cast<unsigned long>(high - low) : 0;
        base = block->Get() + low * static_cast<long>(unitBytes);
    } else {
        // A partial last unit is dropped: 10 bytes of 4-byte units count as 2.
        total = block->Size() / unitBytes;
        base = block->Get();
    }
    limit = total - 1;
    pos = 0;
    block->RegisterNavigator();
    valid = true;
}

bool CScanner::Left()
{
    if (pos > 0) {
        --pos;
        return true;
    }
    pos = limit;
    return false;
}

bool CScanner::Right()
{
    if (pos < limit) {
        ++pos;
        return true;
    }
    // Wraps to the first unit; the false tells a loop that the pass is complete.
    pos = 0;
    return false;
}

bool CScanner::Left_()
{
    if (pos == 0)
        return false;
    --pos;
    return true;
}

bool CScanner::Right_()
{
    if (pos >= limit)
        return false;
    ++pos;
    return true;
}
