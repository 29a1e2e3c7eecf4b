// The press procedure every pebble gets, in both pebble rooms: what a click
// on a pebble does by the sort room's pointer mode (the pebble holder's
// user data 0, standard while the sort room is not shown). In standard mode
// a plain press is left to the pebble container (selection and dragging,
// PebbleGrab.h); Alt deletes, Command in the sort room puts the pebble into
// the show. A right press is always left to the room's menu.
#pragma once

#include <foundation/CVector.h>

class CElement;
class CPlatformData;

long OnPebblePress(CElement* pebble, CElement** hit, const C2iVector& point, CPlatformData* data);
