/*
 * Times a tip and fades it, driven by a heartbeat instead of events. TrackNameTip decides whether
 * the tip may be up at all and then calls Tick, which compares the pointer with its last position.
 * A still pointer lets restTimer run up to delayMs and ends in ShowTip; a moved one restarts the
 * rest and starts fadeTimer. FadeStep turns that timer into an opacity, and once it reaches zero
 * clears visible and fading.
 */
#include "widgets/CPopUpHelp.h"

#include "widgets/CPopUpMenu.h"

#include <elements/CImElement.h>
#include <elements/CTxElement.h>

#include <foundation/CAppl.h>

#include <algorithm>

CNameTipServices& NameTipServices()
{
    static CNameTipServices services;
    return services;
}

void TrackNameTip(CPopUpHelp* tip)
{
    if (!tip)
        return;
    const CNameTipServices& services = NameTipServices();
    const bool wanted = !services.tipsWanted || services.tipsWanted();
    const bool menuShowing = services.mainMenuShowing && services.mainMenuShowing();
    if (wanted && CPopUpMenu::AcceptsInput() && !menuShowing) {
        if (!tip->IsTipVisible())
            tip->ShowTipElement(1);
        tip->Tick();
        return;
    }
    if (tip->IsTipVisible())
        tip->ShowTipElement(0);
}

CPopUpHelp::CPopUpHelp(CElement* watchedElement, CElement* hostElement, CResourceEnv* environment)
    : watched(watchedElement), host(hostElement), env(environment)
{
    lastPointer = Pointer();
    pointer = lastPointer;
}

C2iVector CPopUpHelp::Pointer()
{
    CAppl* appl = CAppl::Appl();
    return appl ? appl->PointerLoc() : C2iVector(0, 0);
}

void CPopUpHelp::Restart(unsigned char on)
{
    lastPointer = Pointer();
    restTimer.RememberMilliSeconds();
    enabled = on;
}

bool CPopUpHelp::IsTipVisible() const { return tip && tip->Visible(); }

void CPopUpHelp::ShowTipElement(unsigned char show)
{
    if (!tip)
        return;
    if (show)
        tip->Show(1);
    else
        tip->Hide(1);
}

void CPopUpHelp::SetTipOpacity(float opacity)
{
    if (!tip)
        return;
    if (tip->TypeCode() == CTxElement::kTypeCode)
        static_cast<CTxElement*>(tip)->SetTxOpacity(opacity, 1);
    else if (tip->TypeCode() == CImElement::kTypeCode)
        static_cast<CImElement*>(tip)->SetImOpacity(opacity, 1);
}

void CPopUpHelp::FadeStep()
{
    // A fade of no length is over at once.
    float opacity = 0.0f;
    // With fadeMs 1000 and 250 ms gone the opacity is 0.75; past 1000 ms the result is negative
    // and the clamp makes it 0.
    if (fadeMs > 0.0f)
        opacity = (fadeMs - float(fadeTimer.DeltaMilliSeconds())) / fadeMs;
    opacity = std::clamp(opacity, 0.0f, 1.0f);
    SetTipOpacity(opacity);
    if (opacity <= 0.0f) {
        visible = 0;
        fading = 0;
    }
}

void CPopUpHelp::Tick()
{
    pointer = Pointer();
    if (pointer == lastPointer) {
        if (fading) {
            FadeStep();
        } else if (enabled && !shownThisRest && float(restTimer.DeltaMilliSeconds()) > delayMs) {
            // Set before ShowTip, so one rest makes one attempt even if nothing comes of it.
            shownThisRest = 1;
            ShowTip();
        }
        return;
    }
    lastPointer = pointer;
    shownThisRest = 0;
    restTimer.RememberMilliSeconds();
    if (!visible)
        return;
    // Only the first move starts the fade clock; restarting it on later moves would hold the tip
    // near full opacity while the pointer travels.
    if (!fading) {
        fading = 1;
        fadeTimer.RememberMilliSeconds();
    }
    FadeStep();
}

void CPopUpHelp::Dismiss()
{
    // The fade begins without a pointer move, and Tick's resting branch carries it on.
    if (visible) {
        fading = 1;
        fadeTimer.RememberMilliSeconds();
    }
    tipped = nullptr;
}

CElement* CPopUpHelp::HitTest(CElement* element)
{
    if (!element || !element->Visible())
        return nullptr;
    const C2iVector local = element->UlvraDesktopToLocal(Pointer());
    if (!InsideHalfOpen(element->LocalLocation(), local))
        return nullptr;
    // Only a plain image element: a text element's picture is its backdrop.
    if (element->TypeCode() == CImElement::kTypeCode &&
        !static_cast<CImElement*>(element)->TestOpacity(local, 0))
        return nullptr;
    // Later descendants are tried first, and the first hit wins over the element itself.
    for (long i = element->DescendentCount() - 1; i >= 0; --i) {
        CElement* child = element->Descendent(i);
        if (!child)
            return nullptr;
        if (CElement* hit = HitTest(child))
            return hit;
    }
    return element;
}
