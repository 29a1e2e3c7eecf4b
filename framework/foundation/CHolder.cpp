#include "CHolder.h"

#include "CSpoolSys.h"
#include "CiRect.h"

CHolder::CHolder(CSpoolMem* object, unsigned char changed, unsigned char write, CHolderErrorProc error,
                 unsigned char holdNow)
    : object(object), errorProc(error ? error : &CHolder::DefaultErrorP), condition(holdNow), changed(changed),
      write(write)
{
    if (holdNow && object)
        held = object->Hold();
}

CHolder::~CHolder()
{
    if (!held)
        return;
    held = 0;
    if (!object->Release(changed, write))
        errorProc(this, 0);
}

void CHolder::DefaultErrorP(CHolder* holder, unsigned long)
{
    if (holder && holder->SpoolMem())
        CSpoolSys::TellFailure(holder->SpoolMem()->SmResult());
}

CSmScanner::CSmScanner(CSpoolMem* object, unsigned long bytesPerUnit, const CiRange* range, unsigned char changed,
                       unsigned char write, CHolderErrorProc error)
    : holder(object, changed, write, error, 1)
{
    if (!holder.IsHeld())
        return;
    if (range)
        Construct_(object, bytesPerUnit, true, range->Low(), range->High());
    else
        Construct_(object, bytesPerUnit, false, 0, 0);
}

CSmScanner::~CSmScanner() = default;

CSmNavigator::CSmNavigator(CSpoolMem* object, unsigned long bytesPerUnit, unsigned long unitsPerRow, const CiRect* area,
                           unsigned long bytesPerRow, unsigned char changed, unsigned char write,
                           CHolderErrorProc error)
    : holder(object, changed, write, error, 1)
{
    if (!holder.IsHeld())
        return;
    if (area)
        Construct_(object, bytesPerUnit, unitsPerRow, true, area->top, area->left, area->bottom, area->right,
                   bytesPerRow);
    else
        Construct_(object, bytesPerUnit, unitsPerRow, false, 0, 0, 0, 0, bytesPerRow);
}

CSmNavigator::~CSmNavigator() = default;
