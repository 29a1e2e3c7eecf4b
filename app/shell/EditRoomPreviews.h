// The transition previews of the edit room's side panels: a slide's
// transition played inside a panel's image, from the neighbouring slide's
// picture to the current one and back to what the panel showed. The
// transition dialogs use them too. A key or a click ends a preview at once.
#pragma once

#include <trans/TransPlugIn.h>

class CImElement;
class CImage;

// Plays the transition in "prev imel" or "next imel" (the panel given):
// from that preview's picture to "central imel"'s and back to the panel's
// own picture. 0 with nothing played when the pictures cannot be made or
// the previews are not there; else the first transition's error.
long PlayTransitionPreview(CImElement* panel, const char* name, float speed);
// The transition from a to b inside the element's image (which must have
// their size); b is shown last. The transition's error, else the result of
// deleting it.
long RunTransitionInElement(CImElement* element, const char* name, float speed, CImage* a, CImage* b);
// The transition's present update records copied into the image; a record
// of an unknown kind ends the table.
void ApplyTransitionUpdates(CImage* image, CImage* a, CImage* b, const CBaseTransition* transition);
