/*
 * Carries a press on a pebble through to its end in one call: PebbleGrabProc finds the pebble,
 * changes the selection, then polls the mouse itself until the button is released. The positioners
 * are copied before the first move, so that a drop taken elsewhere can be undone. Moves go through
 * PlacePebbleAt, which turns a pixel position into fractions of the parent's size. Pebbles are
 * checked again for being alive and still in the container before they are moved or put back.
 */
#include "rooms/PebbleGrab.h"

#include "arrange/CPebbleNet.h"
#include "arrange/CPebbleSysOps.h"
#include "document/CPebbleInfo.h"
#include "menus/GlobalMenus.h"
#include "rooms/InRoom.h"

#include <elements/CElDragRecord.h>
#include <elements/CElSystem.h>
#include <elements/CImElement.h>
#include <elements/CPositioner.h>
#include <elements/CTxElement.h>

#include <foundation/CAppl.h>
#include <foundation/CPlatformData.h>
#include <win32/Win32.h>

#include <cstdlib>
#include <vector>

namespace {

struct SDragged {
    CElement* pebble;
    // A copy, not a pointer, so it keeps the old place while the drag changes the pebble's own
    // positioner.
    CPositioner before;
};

bool IsPebble(const CElement* element)
{
    auto* image = dynamic_cast<const CImElement*>(element);
    return image && image->IsValid() && GetPebbleInfo(const_cast<CImElement*>(image)) != nullptr;
}

bool Contains(const CiRect& r, const C2iVector& p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The pebbles stay within their container, each as a whole when it fits.
void KeepInside(CElement* container, const std::vector<SDragged>& dragged)
{
    const CiRect bounds = container->LocalLocation();
    for (const SDragged& d : dragged) {
        if (!CElSystem::Get().Alive(d.pebble) || d.pebble->Parent() != container)
            continue;
        CiRect r = d.pebble->Location();
        const CiRect was = r;
        CPebbleNet::FitRectInside(r, bounds);
        // Pebbles that already fit are not placed again, so their anchors stay exactly as the drag
        // left them.
        if (r.left != was.left || r.top != was.top)
            PlacePebbleAt(d.pebble, r.TopLeft());
    }
}

}  // namespace

CElement* PebbleAt(CElement* container, const C2iVector& point)
{
    if (!container)
        return nullptr;
    // Runs from the last descendant to the first, so the topmost match wins. A transparent spot in
    // an upper pebble lets the search go on to the one below.
    for (long i = container->DescendentCount() - 1; i >= 0; --i) {
        CElement* child = container->Descendent(i);
        if (!child || !child->Shown() || !IsPebble(child) || !Contains(child->Location(), point))
            continue;
        const CiRect at = child->Location();
        // TestOpacity wants a point relative to the pebble: a pebble at (100, 40) and a point at
        // (130, 55) give (30, 15).
        const C2iVector local(point.x - at.left, point.y - at.top);
        if (static_cast<CImElement*>(child)->TestOpacity(local, kPebbleOpaque))
            return child;
    }
    return nullptr;
}

long PlacePebbleAt(CElement* pebble, const C2iVector& topLeft)
{
    const CElement* parent = pebble ? pebble->Parent() : nullptr;
    if (!parent)
        return 0;
    const float w = float(parent->Location().Width());
    const float h = float(parent->Location().Height());
    // A parent without size would mean a division by zero, so the pebble stays where it is.
    // Otherwise (200, 150) in a parent of 800 by 600 becomes the fractions 0.25 and 0.25.
    if (w <= 0 || h <= 0)
        return 0;
    const C2Vector offset = pebble->Positioner() ? pebble->Positioner()->Offset() : C2Vector(0, 0);
    return SetPebbleAnchor(pebble, float(topLeft.x) / w, float(topLeft.y) / h, -offset.x, -offset.y, 0);
}

void InstallPebbleGrab(CTxElement* container)
{
    if (container)
        container->SetButtonProc(&PebbleGrabProc);
}

long PebbleGrabProc(CElement* container, CElement** hit, const C2iVector& point, CPlatformData* data)
{
    // A call without data is treated as a left press.
    if (data && data->Message() != WM_LBUTTONDOWN && data->Message() != WM_LBUTTONDBLCLK)
        return 0;
    CElement* pebble = PebbleAt(container, point);
    if (!pebble)
        return 0;
    // Set before the selection and drag steps, so the press belongs to the pebble even when it
    // turns out to be a plain click.
    if (hit)
        *hit = pebble;
    RestartPebbleNameTip();
    CloseMainMenus();
    CPebbleSysOps* ops = GetPebbleSysOps();
    CAppl* appl = CAppl::Appl();
    if (!ops || !appl)
        return 0;
    if (appl->ShiftDown() || appl->ControlDown()) {
        ops->SetSelected(pebble, pebble->State0() ? 0 : 1);
        return 0;
    }
    // A press on a pebble that is already selected keeps the whole selection, or a group could not
    // be dragged by one of its members.
    if (!pebble->State0()) {
        ops->SelectAll(0);
        ops->SetSelected(pebble, 1);
    }

    // A press becomes a drag once the pointer has travelled a little.
    const C2iVector start = appl->PointerLoc();
    bool moved = false;
    while (appl->EitherButtonStillDown()) {
        const C2iVector now = appl->PointerLoc();
        // Each axis is tested by itself: a move of (2, 2) is still a click, while (3, 0) starts
        // the drag.
        if (std::abs(now.x - start.x) >= kDragThreshold || std::abs(now.y - start.y) >= kDragThreshold) {
            moved = true;
            break;
        }
    }
    if (!moved)
        return 0;

    CElement* root = container->Root();
    CElDragRecord drag(CElDragRecord::kPebbles, container, container);
    std::vector<SDragged> dragged;
    // Must run after the selection step, since State0 decides which pebbles come along. The same
    // pebbles go into the drag record and into the list for putting back.
    for (long i = 0; i < container->DescendentCount(); ++i) {
        CElement* child = container->Descendent(i);
        if (!child || !child->Shown() || !child->State0() || !IsPebble(child))
            continue;
        drag.AddItem(child, container);
        dragged.push_back({child, child->Positioner() ? *child->Positioner() : CPositioner()});
    }
    drag.Start(root);
    C2iVector last = start;
    // Moves each pebble by the pointer's step since the last call: with the pointer going from x
    // 100 to 107, a left edge at 40 goes to 47. An unmoved pointer returns before any placing or
    // flushing.
    auto follow = [&](const C2iVector& now) {
        if (now.x == last.x && now.y == last.y)
            return;
        for (SDragged& d : dragged)
            if (CElSystem::Get().Alive(d.pebble) && d.pebble->Parent() == container) {
                const CiRect r = d.pebble->Location();
                PlacePebbleAt(d.pebble, C2iVector(r.left + now.x - last.x, r.top + now.y - last.y));
            }
        last = now;
        CElSystem::Get().FlushAll();
    };
    // last still holds the press point, so this first call makes up the distance travelled before
    // the drag began.
    follow(appl->PointerLoc());
    while (appl->EitherButtonStillDown())
        follow(appl->PointerLoc());
    // Catches a movement between the last poll and the release of the button.
    follow(appl->PointerLoc());

    CElement* taker = drag.Drop(root, root->UlvraDesktopToLocal(appl->PointerLoc()));
    // Pebbles something took (into the show) go back where they were.
    if (taker && taker != container && !container->IsDescendentOf(taker)) {
        // A taker that is the container itself or one of its ancestors does not count as taking,
        // so those drops go to KeepInside instead.
        for (SDragged& d : dragged)
            if (CElSystem::Get().Alive(d.pebble) && d.pebble->Parent() == container) {
                d.pebble->SetPositioner(d.before);
                d.pebble->SetLocation(d.pebble->Location().TopLeft(), 0);
            }
    } else {
        KeepInside(container, dragged);
    }
    // PlacePebbleAt does not redraw, so the container is marked once here for both outcomes.
    container->Invalidated(1);
    return 0;
}
