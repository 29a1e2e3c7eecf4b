#include "shell/CurrentRoom.h"

#include "rooms/MapRoom.h"

namespace {

long gRoom = kInRoomIndex;

}  // namespace

long CurrentRoomIndex()
{
    auto* map = dynamic_cast<CRoomElement*>(GetMapRoom());
    if (!map)
        return gRoom;
    CElement* current = map->CurrentChild();
    if (!current)
        return kRoomNone;
    for (long i = 0; i < kRoomCount; ++i)
        if (GetRoomElement(i) == current)
            return i;
    return kRoomIn;
}

void SetCurrentRoomIndex(long index) { gRoom = index; }
