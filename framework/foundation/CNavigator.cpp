#include "CNavigator.h"

#include "CiRect.h"

CNavigator::CNavigator(CMemBlock* block, unsigned long bytesPerUnit, unsigned long unitsPerRow, const CiRect* area,
                       unsigned long bytesPerRow)
{
    if (area) {
        // The fields in their order: top, left, bottom, right.
        const int32_t* a = area->Access();
        Construct_(block, bytesPerUnit, unitsPerRow, true, a[0], a[1], a[2], a[3], bytesPerRow);
    } else {
        Construct_(block, bytesPerUnit, unitsPerRow, false, 0, 0, 0, 0, bytesPerRow);
    }
}

CNavigator::CNavigator(const CNavigator& other)
    : CBaseObject(other), block(other.block), base(other.base), bytesPerUnit(other.bytesPerUnit),
      unitsPerRow(other.unitsPerRow), bytesPerRow(other.bytesPerRow), totalX(other.totalX), totalY(other.totalY),
      limitX(other.limitX), limitY(other.limitY), posX(other.posX), posY(other.posY), valid(other.valid)
{
    if (valid)
        block->RegisterNavigator();
}

CNavigator& CNavigator::operator=(const CNavigator& other)
{
    if (this == &other)
        return *this;
    if (valid)
        block->UnregisterNavigator();
    block = other.block;
    base = other.base;
    bytesPerUnit = other.bytesPerUnit;
    unitsPerRow = other.unitsPerRow;
    bytesPerRow = other.bytesPerRow;
    totalX = other.totalX;
    totalY = other.totalY;
    limitX = other.limitX;
    limitY = other.limitY;
    posX = other.posX;
    posY = other.posY;
    valid = other.valid;
    if (valid)
        block->RegisterNavigator();
    return *this;
}

CNavigator::~CNavigator()
{
    if (valid)
        block->UnregisterNavigator();
}

void CNavigator::Construct_(CMemBlock* newBlock, unsigned long unitBytes, unsigned long rowUnits, bool hasArea,
                            long top, long left, long bottom, long right, unsigned long rowBytes)
{
    if (!newBlock)
        return;
    block = newBlock;
    bytesPerUnit = unitBytes;
    unitsPerRow = rowUnits;
    bytesPerRow = rowBytes ? rowBytes : unitBytes * rowUnits;
    if (hasArea) {
        totalX = right > left ? static_cast<unsigned long>(right - left) : 0;
        totalY = bottom > top ? static_cast<unsigned long>(bottom - top) : 0;
        base = block->Get() + top * static_cast<long>(bytesPerRow) + left * static_cast<long>(unitBytes);
    } else {
        totalX = rowUnits;
        // Rows of 0 bytes have no count; the cursor then has no rows.
        totalY = bytesPerRow ? block->Size() / bytesPerRow : 0;
        base = block->Get();
    }
    limitX = totalX - 1;
    limitY = totalY - 1;
    posX = posY = 0;
    block->RegisterNavigator();
    valid = true;
}

bool CNavigator::Back_(unsigned long& p, unsigned long limit)
{
    if (p > 0) {
        --p;
        return true;
    }
    p = limit;
    return false;
}

bool CNavigator::Forward_(unsigned long& p, unsigned long limit)
{
    if (p < limit) {
        ++p;
        return true;
    }
    p = 0;
    return false;
}

bool CNavigator::BackStop_(unsigned long& p)
{
    if (p == 0)
        return false;
    --p;
    return true;
}

bool CNavigator::ForwardStop_(unsigned long& p, unsigned long limit)
{
    if (p >= limit)
        return false;
    ++p;
    return true;
}
