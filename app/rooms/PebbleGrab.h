// How the shared pebble container takes a press that no pebble's own
// procedure took: a press on a pebble selects it (alone, or with Shift or
// Control held added to or taken out of the selection) and, when the
// pointer moves with the button held, drags every selected pebble. A drag
// is told to the elements as the drag of kind 'pebb': one that something
// takes (the big film strip) puts the pebbles back where they were; one
// that nothing takes leaves them where they were dropped, inside the
// container. A press beside every pebble, and a right press, is left to
// the room.
#pragma once

#include <foundation/CVector.h>

class CElement;
class CPlatformData;
class CTxElement;

// The pointer must travel this far before a press becomes a drag.
inline constexpr long kDragThreshold = 3;
// A pebble's picture counts where its alpha is above this.
inline constexpr long kPebbleOpaque = 127;

void InstallPebbleGrab(CTxElement* container);
long PebbleGrabProc(CElement* container, CElement** hit, const C2iVector& point, CPlatformData* data);
// The topmost visible pebble whose picture is under a point of the
// container, or null.
CElement* PebbleAt(CElement* container, const C2iVector& point);
// Moves the pebble so that its top-left corner lies at the point of its
// container, without redrawing.
long PlacePebbleAt(CElement* pebble, const C2iVector& topLeft);
