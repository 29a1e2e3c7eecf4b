// Which room is on screen: the map room's current child among the four
// rooms (0 in room, 1 sort room, 2 edit room, 3 out room, 4 none; a child
// that is none of them counts as the in room), which the map room above
// answers through ProgramServices(). Without a map room, the value last
// set stands in.
#pragma once

inline constexpr long kInRoomIndex = 0;

long CurrentRoomIndex();
void SetCurrentRoomIndex(long index);
