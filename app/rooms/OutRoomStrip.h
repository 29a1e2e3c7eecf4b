// The out room's action strip as the room wires it: the short and long
// labels from the room's data file ("zubout.dat"), the large button whose
// picture or small button is under the pointer lit (one at a time, the
// others clear), and the ZUB button, which opens the print preview. A
// large button's press counts only while it is lit.
#pragma once

#include <foundation/CVector.h>

class CElement;
class CImElement;
class CPlatformData;

inline constexpr const char* kOutRoomDataFile = "zubout.dat";

// Finds the strip's buttons and labels below container (the room's
// "outButtonsContainer") and gives the labels their texts: 0, or the
// lookup's error (14 for a missing element). A data file that does not read
// leaves the labels empty.
long SetUpOutRoomStrip(CElement* container);
void TakeDownOutRoomStrip();
// Lights the large button for a pointer at point (on the desktop), or none
// (-1) when the pointer is over no button; the index lit (6 the ZUB button).
long LightOutRoomStrip(const C2iVector& point);
// Every large button clear.
void ClearOutRoomStrip();
long LitOutRoomButton();
// Large button i (0..5, 6 the ZUB button) and its long label, or null.
CImElement* OutRoomLargeButton(long i);
CImElement* OutRoomVerboseLabel(long i);
CImElement* OutRoomShortLabel(long i);

long OutRoomZUBButton(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
