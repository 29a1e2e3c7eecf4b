// Which room is on screen, as the room system sets it: 0 is the in room.
#pragma once

inline constexpr long kInRoomIndex = 0;

long CurrentRoomIndex();
void SetCurrentRoomIndex(long index);
