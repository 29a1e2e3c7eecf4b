// The framework's pointer policy over the system cursor.
#include "CAppl.h"

#include "CTimer.h"
#include "CiRect.h"

void CAppl::ResetPointer()
{
    reset_p();
    pointerHidden = 0;
}

void CAppl::RestartPointer()
{
    ResetPointer();
    pointerSystem = 0;
    pointerMasked = 0;
    pointerBusy = 0;
}

void CAppl::ShowPointer()
{
    pointerHidden = 0;
    PointerHeart(0);
    if (!pointerMasked)
        show_p();
}

void CAppl::HidePointer()
{
    pointerHidden = 1;
    PointerHeart(0);
    hide_p();
}

void CAppl::MaskPointer()
{
    pointerMasked = 1;
    hide_p();
    PointerHeart(0);
}

void CAppl::UnmaskPointer()
{
    pointerMasked = 0;
    PointerHeart(0);
    if (!pointerHidden)
        show_p();
}

void CAppl::SetPointerBusy()
{
    pointerBusy = 1;
    PointerHeart(0);
    setbusy_p();
}

void CAppl::SetPointerReady()
{
    pointerBusy = 0;
    PointerHeart(0);
    setready_p();
}

void CAppl::BeginPointerSys()
{
    pointerSystem = 1;
    PointerHeart(0);
}

void CAppl::EndPointerSys()
{
    pointerSystem = 0;
    PointerHeart(0);
}

bool CAppl::PointerHidden() { return pointerHidden; }
bool CAppl::PointerBusy() { return pointerBusy; }
bool CAppl::PointerMasked() { return pointerMasked; }
bool CAppl::PointerSystem() { return pointerSystem; }
unsigned long CAppl::PointerTicks() { return pointerTicks; }
bool CAppl::PointerPulse() { return pointerPulse; }

bool CAppl::PointerUlvra(unsigned long level)
{
    if (pointerSystem || level < Modality() || OsModality() != 0 || Minimized() || !IsFrontProcess())
        return false;
    if (MenuBarHidden())
        return true;
    return !MenuBarRect().InOpenR(PointerLoc());
}

void CAppl::PointerHeart(unsigned char throttle)
{
    unsigned long now = CTimer::Ticks();
    if ((throttle && now == pointerTicks) || pointerPulse)
        return;
    pointerTicks = now;
    pointerPulse = 1;
    if (heart_p() != 0) {
        if (pointerHidden || pointerMasked)
            hide_p();
        else
            show_p();
    } else {
        pointerMasked = 0;
        if (pointerHidden) {
            hide_p();
        } else {
            if (pointerBusy)
                setbusy_p();
            else
                setready_p();
            show_p();
        }
    }
    pointerPulse = 0;
}
