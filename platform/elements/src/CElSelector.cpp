/*
 * Selects and drags the children of one container, with a non-zero State0 as the mark of a
 * selected child. Press finds the front child under the point, updates the selection, then polls
 * the button and hands over to DragSelected once the pointer has moved far enough. State
 * procedures run inside these calls and may destroy children, so Press and DeselectAll ask
 * CElSystem whether a child is alive before using it again.
 */
#include "elements/CElSelector.h"

#include "elements/CElDragRecord.h"
#include "elements/CElSystem.h"
#include "elements/CElement.h"

#include <foundation/CAppl.h>
#include <foundation/UlvraErrors.h>

#include <cstdlib>
#include <vector>

CElement* CElSelector::ChildAt(const CElement* container, const C2iVector& point)
{
    if (!container)
        return nullptr;
    // Index 0 lies at the back.
    for (long i = container->DescendentCount() - 1; i >= 0; --i) {
        CElement* child = container->Descendent(i);
        if (child && child->Shown() && child->Location().InOpenR(point))
            return child;
    }
    return nullptr;
}

void CElSelector::DeselectAll(CElement* container, const CElement* keep)
{
    if (!container)
        return;
    // A state procedure may take children away: walk a copy.
    std::vector<CElement*> children;
    for (long i = 0; i < container->DescendentCount(); ++i)
        children.push_back(container->Descendent(i));
    // Alive must come before the calls on the child, since an earlier SetState0 in this loop may
    // have deleted it.
    for (CElement* child : children)
        if (child != keep && CElSystem::Get().Alive(child) && child->Shown() && child->State0() != 0)
            child->SetState0(0, 1);
}

CElement* CElSelector::DragSelected(CElement* container, const C2iVector& start, unsigned long dragKind,
                                    CElement* source)
{
    CAppl* appl = CAppl::Appl();
    CElement* root = container ? container->Root() : nullptr;
    if (!appl || !root)
        return nullptr;
    CElDragRecord drag(dragKind, source, container);
    for (long i = 0; i < container->DescendentCount(); ++i) {
        CElement* child = container->Descendent(i);
        if (child->Shown() && child->State0() != 0)
            drag.AddItem(child, container);
    }
    if (!drag.IsValid())
        return nullptr;
    auto pointer = [&] { return root->UlvraDesktopToLocal(appl->PointerLoc()); };
    drag.Start(root);
    // Starting from the press point makes the first follow() cover the distance already gone:
    // pressed at x 100 with the pointer now at 106, the items first move by 6.
    C2iVector last = root->UlvraDesktopToLocal(start);
    auto follow = [&] {
        const C2iVector now = pointer();
        if (now.x != last.x || now.y != last.y) {
            drag.MoveBy(C2iVector(now.x - last.x, now.y - last.y));
            last = now;
        }
    };
    // The program's drag loops poll the button and pump nothing.
    do
        follow();
    while (appl->EitherButtonStillDown());
    // Where the button went up.
    follow();
    return drag.Drop(root, last);
}

long CElSelector::Press(CElement* container, const C2iVector& point, unsigned long dragKind, CElement** hit)
{
    CAppl* appl = CAppl::Appl();
    if (!container)
        return kUlvraErrInvalidParameter;
    CElement* child = ChildAt(container, point);
    const bool extend = appl && appl->ShiftDown();
    if (!child) {
        if (!extend)
            DeselectAll(container, nullptr);
        return kUlvraNoError;
    }
    if (hit)
        *hit = container;
    if (extend) {
        child->SetState0(child->State0() ? 0 : 1, 1);
        return kUlvraNoError;
    }
    // Pressing a child that is already selected keeps the whole selection, so that several
    // children can be dragged together.
    if (child->State0() == 0) {
        DeselectAll(container, child);
        if (!CElSystem::Get().Alive(child))
            return kUlvraNoError;
        child->SetState0(1, 1);
    }
    if (!appl || !CElSystem::Get().Alive(child))
        return kUlvraNoError;
    // From where the press was, not from where the pointer is by now.
    const C2iVector start = container->LocalToUlvraDesktop(point);
    while (appl->EitherButtonStillDown()) {
        const C2iVector now = appl->PointerLoc();
        // Either axis alone is enough to start the drag. Widening to long keeps the subtraction
        // out of the narrower coordinate type.
        if (std::labs(long(now.x) - start.x) >= kDragSlop || std::labs(long(now.y) - start.y) >= kDragSlop) {
            DragSelected(container, start, dragKind, child);
            break;
        }
    }
    return kUlvraNoError;
}
