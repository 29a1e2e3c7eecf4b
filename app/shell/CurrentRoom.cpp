#include "shell/CurrentRoom.h"

#include "shell/ProgramServices.h"

namespace {

long gRoom = kInRoomIndex;

}  // namespace

long CurrentRoomIndex()
{
    long index = gRoom;
    if (auto shows = ProgramServices().mapRoomShows; shows && shows(index))
        return index;
    return gRoom;
}

void SetCurrentRoomIndex(long index) { gRoom = index; }
