/*
 * Decides, from the pointer and the clock, what is pointed at and how opaque it should be now. The
 * pointer tests build on one another: the point must lie in the element, the application must be
 * free to act and the main menu closed, and the plate also needs the pavement clear of selected
 * pebbles. No fade state is kept here: the caller holds a start time and passes the same one in
 * each time. The menu procedures sit in one shared record.
 */
#include "arrange/SortRoomPanels.h"

#include "arrange/CPebbleNet.h"
#include "arrange/CPebbleSizer.h"

#include <elements/CImElement.h>
#include <elements/CTxElement.h>

#include <foundation/CAppl.h>

#include <algorithm>
#include <cstdint>

namespace {

CSortRoomPanelServices gServices;

bool StrictlyInside(const CiRect& r, long x, long y) { return x > r.left && x < r.right && y > r.top && y < r.bottom; }

} // namespace

CSortRoomPanelServices& SortRoomPanelServices() { return gServices; }

bool SortRoomMainMenuVisible() { return gServices.mainMenuVisible && gServices.mainMenuVisible(); }

bool SortRoomMainMenuFromButton() { return gServices.mainMenuFromButton && gServices.mainMenuFromButton(); }

bool PanelPointInside(const CElement* element, const C2iVector& local)
{
    if (!element)
        return false;
    const CiRect r = element->LocalLocation();
    return local.x >= r.left && local.x < r.right && local.y >= r.top && local.y < r.bottom;
}

bool PanelHovered(const CElement* element, const C2iVector& local)
{
    CAppl* appl = CAppl::Appl();
    return PanelPointInside(element, local) && appl && appl->CanActivate(0) && !SortRoomMainMenuVisible();
}

bool SelectedPebbleUnder(const CElement* pavement)
{
    const CTxElement* container = SharedPebbleContainer();
    if (!pavement || !container)
        return false;
    const CiRect area = pavement->LocalToUlvraDesktop(pavement->LocalLocation());
    for (long i = 0; i < container->DescendentCount(); ++i) {
        const CElement* pebble = container->Descendent(i);
        if (!pebble || pebble->State0() == 0)
            continue;
        // Both rectangles are in desktop coordinates so that they can be compared. A corner
        // exactly on the pavement's edge does not count.
        const CiRect r = pebble->LocalToUlvraDesktop(pebble->LocalLocation());
        if (StrictlyInside(area, r.left, r.top) || StrictlyInside(area, r.right, r.top)
            || StrictlyInside(area, r.left, r.bottom) || StrictlyInside(area, r.right, r.bottom))
            return true;
    }
    return false;
}

bool PlateAppears(const CElement* pavement, const C2iVector& local, float opacity)
{
    return PanelHovered(pavement, local) && opacity < 1.0f && !SelectedPebbleUnder(pavement);
}

float PlateLevel(const CElement* plate, const C2iVector& local, float opacity, const CElement* pavement,
    const CElement* expanded, double& fadeStart)
{
    CAppl* appl = CAppl::Appl();
    const bool active = appl && appl->CanActivate(0);
    const bool hovered = PanelHovered(plate, local);
    const bool open = expanded && expanded->Shown();
    const bool pebbleUnder = SelectedPebbleUnder(pavement);
    // Under the pointer the plate goes straight to full. It gets -1 when it is there already or
    // the list is open, so there is nothing to set.
    if (hovered && !pebbleUnder)
        return open || opacity == 1.0f ? -1.0f : 1.0f;
    if (!SortRoomMainMenuVisible() && open && active)
        return -1.0f;
    if (opacity <= 0.0f)
        return -1.0f;
    return PanelFadeLevel(fadeStart, opacity);
}

void SetPanelOwner(CElement* element, const void* owner, long index)
{
    element->SetUserData(0, reinterpret_cast<intptr_t>(owner));
    if (index >= 0)
        element->SetUserData(1, intptr_t(index));
}

float PanelFadeLevel(double& start, float opacity)
{
    const double now = CPebbleSizer::Now();
    if (opacity == 1.0f || now < start)
        start = now;
    // The level follows from the time since start, not from the last level, so uneven heartbeats
    // do not change the speed: 0.1 s gives 0.999 - 0.4 = 0.599, and 0 is reached just before 0.25
    // s. Beginning at 0.999 instead of 1 keeps the next call from taking start anew.
    return float(std::max(0.0, 0.999 - (now - start) * kPanelFadePerSecond));
}

void FadePanelItem(CImElement* item, const C2iVector& local, double& start, bool keepLit)
{
    if (!item)
        return;
    const float opacity = item->ImOpacity();
    if (PanelHovered(item, local)) {
        if (opacity < 1.0f)
            item->SetImOpacity(1.0f, 1);
        return;
    }
    if (keepLit || !(opacity > 0.0f))
        return;
    item->SetImOpacity(PanelFadeLevel(start, opacity), 1);
}
