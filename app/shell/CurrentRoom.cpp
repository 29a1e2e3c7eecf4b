#include "shell/CurrentRoom.h"

namespace {

long gRoom = kInRoomIndex;

}  // namespace

long CurrentRoomIndex() { return gRoom; }

void SetCurrentRoomIndex(long index) { gRoom = index; }
