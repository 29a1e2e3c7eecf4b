// The edit room's previews: the current slide in the central panel, its
// neighbours in the side panels, and a slide's transition played inside a
// side panel, from the neighbouring slide's picture to the current one and
// back to what the panel showed. The transition dialogs use the transition
// previews too. A key or a click ends a transition preview at once.
//
// The previews are found by name under the edit room ("central imel",
// "prev imel", "next imel"); the room gives its background tile with
// SetPreviewBackgroundTile and installs the film strips' refresh with
// InstallEditRoomPreviews when it is built (and removes it when it goes).
#pragma once

#include <trans/TransPlugIn.h>

class CCFEntryParms;
class CImElement;
class CImage;
class CSeqElement;

// Puts the big strip's current-slide mark on the small strip's current
// slide, then, with the edit room there and visible, draws the current,
// previous and next slides into their previews, in that order; with redraw
// each preview is redrawn after it is drawn. The first error stops the
// refresh (the previews not reached keep their pictures) and is returned.
long RefreshEditRoomPreviews(bool redraw);
// The refresh with redraw, as a procedure for the application's queue.
long EditRoomRefreshProc(CCFEntryParms& parms);
// The slide's whole picture drawn into the preview's image under its
// orientation: a picture smaller than 640 x 480 at the size it would have
// on such a screen, centred, a larger one fitted; the borders transparent
// black. A slide that is null, not valid or without a picture clears the
// image. 16 without a preview image, the loading's or drawing's error.
long RenderSlidePreview(CImElement* preview, CSeqElement* slide);
// The room's tile for the borders of the transition previews' pictures;
// not owned. Without one the borders are black.
void SetPreviewBackgroundTile(CImage* tile);
CImage* PreviewBackgroundTile();
// The film strips' refresh of the previews installed (on) or removed.
void InstallEditRoomPreviews(bool on);

// Plays the transition in "prev imel" or "next imel" (the panel given):
// from that preview's picture to "central imel"'s and back to the panel's
// own picture. 0 with nothing played when the pictures cannot be made; the
// lookup's error when a preview is missing; else the first transition's
// error (the second half runs all the same, so the panel ends on its own
// picture, or on the current slide's when the transition cannot be made).
long PlayTransitionPreview(CImElement* panel, const char* name, float speed);
// The transition from a to b inside the element's image (which must have
// their size); b is shown last. The transition's error, else the result of
// deleting it.
long RunTransitionInElement(CImElement* element, const char* name, float speed, CImage* a, CImage* b);
// The transition's present update records copied into the image; a record
// of an unknown kind ends the table.
void ApplyTransitionUpdates(CImage* image, CImage* a, CImage* b, const CBaseTransition* transition);
