/*
 * Compares the procedure in each slot of an element with the caller's list for that slot and
 * empties the slot on a match, for one element or, by recursion, for a whole tree.
 */
#include "rooms/RoomProcedures.h"

#include <elements/CElSystem.h>

#include <algorithm>

namespace {

// A null slot is never ours, so an empty slot is not written again.
template <class P> bool Ours(P proc, std::span<const P> ours)
{
    return proc && std::find(ours.begin(), ours.end(), proc) != ours.end();
}

}  // namespace

void TakeProceduresOff(CElement* element, const SRoomProcedures& ours)
{
    // The element layer may have taken the tree down first.
    if (!element || !CElSystem::Get().Alive(element))
        return;
    if (Ours(element->ButtonProc(), ours.button))
        element->SetButtonProc(nullptr);
    if (Ours(element->PointerProc(), ours.pointer))
        element->SetPointerProc(nullptr);
    if (Ours(element->HeartbeatProc(), ours.heartbeat))
        element->SetHeartbeatProc(nullptr);
    if (Ours(element->KeyProc(), ours.key))
        element->SetKeyProc(nullptr);
    if (Ours(element->CustomProc(), ours.custom))
        element->SetCustomProc(nullptr);
}

void TakeProceduresOffTree(CElement* root, const SRoomProcedures& ours)
{
    // Tested at each level of the recursion, before the descendents are counted.
    if (!root || !CElSystem::Get().Alive(root))
        return;
    TakeProceduresOff(root, ours);
    for (long i = 0; i < root->DescendentCount(); ++i)
        TakeProceduresOffTree(root->Descendent(i), ours);
}
