// Finding an element below another with the program's error convention, and
// the pressed look of an image button (image 0 normal, image 1 pressed).
#pragma once

class CElement;
class CImElement;

// out is null unless the path ('|'-joined names) is found below parent: the
// lookup's own error, 14 when nothing is found, else 0.
long FindElementByPath(CElement* parent, const char* path, CElement** out);
// The edit room's element, "animate room" under "map room" of the main
// canvas's element system: 6 without that system, else as FindElementByPath.
long FindAnimateRoom(CElement** out);
// The pressed look while the mouse button is held, following the pointer in
// and out of the button; true when the press ends inside, with the pressed
// look still shown. Worked from the keyboard (no button down): a 50 ms
// flash, and true.
bool TrackButtonPress(CImElement* button);
// The pressed look for 50 ms.
void FlashButton(CImElement* button);
