// Finding an element below another with the program's error convention, and
// the pressed look of an image button (image 0 normal, image 1 pressed).
#pragma once

#include <elements/CElement.h>

#include <foundation/UlvraErrors.h>

#include <string>

class CImage;
class CImElement;
class CTxElement;

// out is null unless the path ('|'-joined names) is found below parent: the
// lookup's own error, 14 when nothing is found, else 0.
long FindElementByPath(CElement* parent, const char* path, CElement** out);
// The same, and the element must be a T: 14 when it is not (out null).
template <class T> long FindElementOfType(CElement* parent, const char* path, T*& out)
{
    out = nullptr;
    CElement* found = nullptr;
    if (long err = FindElementByPath(parent, path, &found))
        return err;
    out = dynamic_cast<T*>(found);
    return out ? 0L : long(kUlvraErrUnexpectedType);
}
// A new image of the application's spool environment for an element to
// show, at least 1 x 1; null when it cannot be made.
CImage* NewAppImage(unsigned long width, unsigned long height);
// Entry n of a text element's list (a panel's "_strings"), or empty.
std::string ElementListText(CTxElement* texts, long n);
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
// An image button's look: the picture of the index shown and the list's
// index set with it (the index is what a press reads back).
void ShowLook(CImElement* button, long index, unsigned char update);
long CurrentLook(const CImElement* button);
