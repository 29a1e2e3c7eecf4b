/*
 * Stamps each new event record; without a valid application, pulse and pointer keep defaults.
 */
#include "CReceiverData.h"

#include "CAppl.h"
#include "CTimer.h"

CReceiverData::CReceiverData() : time(CTimer::Ticks())
{
    if (CAppl* appl = CAppl::Appl(); appl && appl->IsValid()) {
        pulse = appl->HBCurrentPulse();
        pointerLoc = appl->PointerLoc();
    }
}
