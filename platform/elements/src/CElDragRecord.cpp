#include "elements/CElDragRecord.h"

#include "elements/CElScreen.h"
#include "elements/CElSystem.h"
#include "elements/CElement.h"
#include "elements/CPositioner.h"

#include <foundation/CAppl.h>
#include <foundation/CCanvas.h>

CElDragRecord::CElDragRecord(unsigned long kind, CElement* source, CElement* sourceContainer)
    : CCFEntryParms(intptr_t(kind), kPhaseStart), source(source), sourceContainer(sourceContainer)
{
}

namespace {

bool PositionerPlaces(const CElement* element, int flag)
{
    const CPositioner* placing = element->Positioner();
    return placing && placing->Flag(flag);
}

}  // namespace

void CElDragRecord::AddItem(CElement* element, CElement* container)
{
    if (!element)
        return;
    CElDragItem item;
    item.element = element;
    item.container = container;
    item.home = element->Location().TopLeft();
    item.homeOffset = element->Positioner() ? element->Positioner()->Offset() : C2Vector(0, 0);
    item.priority = element->Priority();
    items.push_back(item);
}

void CElDragRecord::MoveItem(CElDragItem& item, const C2iVector& delta)
{
    CElement* element = item.element;
    // A positioner that places the element would put it back where it was.
    if (CPositioner* placing = element->Positioner()) {
        C2Vector offset = placing->Offset();
        if (placing->Flag(2))
            offset.x += float(delta.x);
        if (placing->Flag(3))
            offset.y += float(delta.y);
        placing->SetOffset(offset);
    }
    const C2iVector at = element->Location().TopLeft();
    element->SetLocation(C2iVector(at.x + delta.x, at.y + delta.y), 0);
}

void CElDragRecord::FloatItem(CElDragItem& item)
{
    CElement* container = item.container;
    CElement* link = container ? container->Link() : nullptr;
    CElSystem& system = CElSystem::Get();
    if (!link || !system.Alive(link) || link == container || item.element->Parent() != container ||
        link->IsDescendentOf(item.element))
        return;
    const C2iVector shift = container->Translate(C2iVector(0, 0), link);
    if (container->DestroyDescendent(item.element, 0, 0))
        return;
    if (link->AddDescendent(item.element, 0x7FFFFFFF)) {
        // No room in the link: it is dragged in its own container.
        container->AddDescendent(item.element, item.priority);
        return;
    }
    item.floatingIn = link;
    MoveItem(item, shift);
}

void CElDragRecord::LandItem(CElDragItem& item)
{
    CElement* link = item.floatingIn;
    item.floatingIn = nullptr;
    CElSystem& system = CElSystem::Get();
    if (!link || item.element->Parent() != link)
        return;
    if (!system.Alive(item.container)) {
        link->DestroyDescendent(item.element, 1, 0);
        item.element = nullptr;
        return;
    }
    const C2iVector shift = item.container->Translate(C2iVector(0, 0), link);
    link->DestroyDescendent(item.element, 0, 0);
    if (item.container->AddDescendent(item.element, item.priority)) {
        // No room in its container: it stays where it floats.
        link->AddDescendent(item.element, 0x7FFFFFFF);
        return;
    }
    MoveItem(item, C2iVector(-shift.x, -shift.y));
}

void CElDragRecord::Start(CElement* root)
{
    SetPhase(kPhaseStart);
    CElSystem::Get().Broadcast(root, *this);
    for (CElDragItem& item : items)
        if (CElSystem::Get().Alive(item.element))
            FloatItem(item);
    CElSystem::Get().FlushAll();
}

void CElDragRecord::MoveBy(const C2iVector& delta)
{
    SetPhase(kPhaseMove);
    for (CElDragItem& item : items) {
        if (!CElSystem::Get().Alive(item.element))
            continue;
        MoveItem(item, delta);
    }
    CElSystem::Get().FlushAll();
}

CElement* CElDragRecord::Drop(CElement* root, const C2iVector& point)
{
    for (CElDragItem& item : items)
        if (item.element && CElSystem::Get().Alive(item.element))
            LandItem(item);
    SetPhase(kPhaseDrop);
    CElement* hit = CElSystem::Get().Custom(root, point, *this);
    for (CElDragItem& item : items) {
        if (item.accepted || !item.element || !CElSystem::Get().Alive(item.element) ||
            item.element->Parent() != item.container)
            continue;
        if (CPositioner* placing = item.element->Positioner()) {
            C2Vector offset = placing->Offset();
            if (PositionerPlaces(item.element, 2))
                offset.x = item.homeOffset.x;
            if (PositionerPlaces(item.element, 3))
                offset.y = item.homeOffset.y;
            placing->SetOffset(offset);
        }
        item.element->SetLocation(item.home, 0);
    }
    CElSystem::Get().FlushAll();
    return hit;
}

CElement* CElDragRecord::Run(CElement* root)
{
    CAppl* appl = CAppl::Appl();
    if (!root || !appl)
        return nullptr;
    auto pointer = [&] { return root->UlvraDesktopToLocal(appl->PointerLoc()); };
    Start(root);
    C2iVector last = pointer();
    // The program's drag loops poll the button and pump nothing.
    while (appl->EitherButtonStillDown()) {
        C2iVector now = pointer();
        if (now.x != last.x || now.y != last.y) {
            MoveBy(C2iVector(now.x - last.x, now.y - last.y));
            last = now;
        }
    }
    return Drop(root, pointer());
}
