// Taking a room's procedures off the elements that outlive the room: only
// a procedure that is still the room's goes, one another part has put there
// since stays.
#pragma once

#include <elements/CElement.h>

#include <span>

// The procedures a room gives elements, by slot.
struct SRoomProcedures {
    std::span<const CElButtonProc> button;
    std::span<const CElPointerProc> pointer;
    std::span<const CElHeartbeatProc> heartbeat;
    std::span<const CElKeyProc> key;
    std::span<const CElCustomProc> custom;
};

// Each slot of the element holding one of ours is emptied.
void TakeProceduresOff(CElement* element, const SRoomProcedures& ours);

// The same for the element and everything below it.
void TakeProceduresOffTree(CElement* root, const SRoomProcedures& ours);
