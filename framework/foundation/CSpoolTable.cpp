#include "CSpoolTable.h"

#include "UlvraSys.h"

#include <utility>

CSpoolTable::CSpoolTable(const CStCreation& creation)
    : CSubscriber(creation), bytesPerUnit(creation.BytesPerUnit()), totalUnits(creation.TotalUnits())
{
}

CSpoolTable::CSpoolTable(const CStCreation& creation, const CSuParms& parms)
    : CSubscriber(creation, parms), bytesPerUnit(creation.BytesPerUnit()), totalUnits(creation.TotalUnits())
{
}

CSpoolTable::CSpoolTable(const CSpoolTable& other) : CSubscriber(other) {}

CSpoolTable& CSpoolTable::operator=(const CSpoolTable&)
{
    Fatality_(__FILE__, __LINE__, "CSpoolMem: illegal operator=()");
}

CSpoolTable::~CSpoolTable() = default;

unsigned char CSpoolTable::Resize(unsigned long newBytesPerUnit, unsigned long newTotalUnits, unsigned char keep,
                                  unsigned char noLoad)
{
    if (newBytesPerUnit && newTotalUnits > ~0ul / newBytesPerUnit) {
        SetSmResult(kUlvraErrInvalidSize);
        return 0;
    }
    if (!CSpoolMem::Resize(newBytesPerUnit * newTotalUnits, keep, noLoad))
        return 0;
    bytesPerUnit = newBytesPerUnit;
    totalUnits = newTotalUnits;
    return 1;
}

unsigned char CSpoolTable::Resize(unsigned long, unsigned char, unsigned char)
{
    Fatality_(__FILE__, __LINE__, "CSpoolTable::Resize(): illegal call to overloaded method");
}

unsigned char CSpoolTable::Swap(CSpoolTable& other)
{
    if (!CSubscriber::Swap(other))
        return 0;
    std::swap(bytesPerUnit, other.bytesPerUnit);
    std::swap(totalUnits, other.totalUnits);
    return 1;
}
