// The edit room, where the slides of the show get their effects: the slide
// before the current one, the current slide and the slide after it side by
// side, the two film strips below, and in each corner a button that opens
// one of the four edit dialogs with a panel of five favourite dots beside
// it (low left: the in transition; up left: the slide's text page; low
// right: the out transition; up right: the slide's sound). A dot pressed
// while its dialog is closed applies its favourite to the marked slides.
// The room's element is "animate room" of the map room (index 2); it is
// built on its first entry and stays built until the room system goes.
//
// Its saved state is the atom "edit room" of type "CStack": the five
// transition favourites twice (the in and out dots share one set), the five
// sound favourites, then the 64-byte version text "version 0.01".
#pragma once

#include <elements/CRoomElement.h>

#include <foundation/CVector.h>

class CElement;
class CFiveFavs;
class CImage;
class CInTransDlg;
class COutTransDlg;
class CPlatformData;
class CReceiverData;
class CResourceEnv;
class CSoundFxDlg;
class CStack;
class CTextFxDlg;

inline constexpr const char* kEditRoomStateAtom = "edit room";
inline constexpr const char* kEditRoomStateType = "CStack";
inline constexpr const char* kEditRoomStateVersion = "version 0.01";
// The resource picture the transition previews fill their borders with.
inline constexpr long kEditRoomTileResource = 9030;
// The corner containers go back to this priority before one comes forward.
inline constexpr long kCornerPriority = 4096;
// The arrows' repeat while held: the first after this long, then steps this
// far apart, the gap halving after every second of holding down to the last.
inline constexpr unsigned long kEditArrowFirstRepeatMs = 250;
inline constexpr unsigned long kEditArrowRepeatMs = 100;
inline constexpr unsigned long kEditArrowSpeedUpAfterMs = 1000;
inline constexpr unsigned long kEditArrowFastestMs = 10;
// A favourite sound plays this long at most before it fades over a second.
inline constexpr unsigned long kSoundFavouriteMs = 3000;
inline constexpr float kSoundFavouriteFadeSeconds = 1.0f;
inline constexpr unsigned long kSoundFavouritePollMs = 10;
// The corner buttons' opacity with the pointer over them and without.
inline constexpr float kCornerLitOpacity = 0.6f;
inline constexpr float kCornerRestOpacity = 0.4f;

// The four corners, in the order their dialogs' states rise.
enum EEditCorner : long {
    kCornerInTransition = 0,
    kCornerOutTransition = 1,
    kCornerSound = 2,
    kCornerTextFx = 3,
    kCornerCount = 4,
};

// The room's procedures go into the map room's table and the previews'
// refresh into the film strips'; the program's start calls this.
void InstallEditRoom();

// Builds the room once: its elements found, their procedures installed,
// the big film strip made, the background tile, the saved state and the
// favourite panels. 0 or the first error (6 without an element system, 14
// for a missing element, the tile's and the state's errors); the room
// stays unbuilt on failure and the next entry tries again.
long BuildEditRoom();
// The room's enter and leave procedures.
long EnterEditRoom(CRoomElement* map, CElement* room, CCFEntryParms& parms);
long LeaveEditRoom(CRoomElement* map, CElement* room, CCFEntryParms& parms);
// The favourite panels, the tile and the dialogs go. 0.
long DestroyEditRoom();
bool IsEditRoomBuilt();
// The slide the previews show is the one the dialogs and the dots edit: the
// strip marks it current as it follows the arrows.
void FollowCurrentSlide();

// Nothing is saved before the room was built; env null is the application's
// persistent environment. The first error.
long SaveEditRoomState(CResourceEnv* env);
// Read once a run (by the room's build or the quick show-setup panel): an
// atom that is not there or of another version keeps the built-in
// favourites. The first error.
long LoadEditRoomState(CResourceEnv* env);
bool IsEditRoomStateLoaded();
// The record on a stack and back, the version last on the stack and first
// off it; matched is false (nothing read) for another version.
long WriteEditRoomState(CStack& stack);
long ReadEditRoomState(CStack& stack, bool& matched);

// The room's objects; null before they are made.
CElement* GetEditRoomElement();
CInTransDlg* GetEditRoomInTransDlg();
COutTransDlg* GetEditRoomOutTransDlg();
CSoundFxDlg* GetEditRoomSoundFxDlg();
CTextFxDlg* GetEditRoomTextFxDlg();
CFiveFavs* GetEditRoomFavourites(long corner);
CImage* GetEditRoomTile();
CElement* GetCornerButton(long corner);
CElement* GetCornerContainer(long corner);

// The corner's dialog made and set up when it is not yet: 0, 9, or the
// set-up's error (the dialog then stays unmade).
long MakeCornerDialog(long corner);
// What a corner button's press posts: the open dialog closed (twice as
// fast) and the corner's dialog opened. The dialog's error.
long OpenCornerDialogNow(CCFEntryParms& parms);

// The arrows' stepping: one step, then, while the key stays down, the
// repeat above. The number of steps.
long RepeatWhileKeyHeld(unsigned long virtualKey, void (*step)(void* context), void* context);

// ---- element procedures ----------------------------------------------------------
long CornerButtonProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long CornerHeartbeatProc(CElement* element, const C2iVector& point);
long EditRoomKeyProc(CElement* element, CElement** hit, CReceiverData* data);
long EditRoomHeartbeatProc(CElement* element, const C2iVector& point);
long EditRoomButtonProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long PrevPreviewButtonProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long NextPreviewButtonProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long CentralPreviewButtonProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long TextFavouriteProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long SoundFavouriteProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long InTransFavouriteProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long OutTransFavouriteProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
// While the room is shown: the small strip's container takes no press, and
// a press on its indicator moves the open dialog to the new current slide.
long SmallStripCellsProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long SmallStripIndicatorProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);

// The favourites applied straight to the slides, as the dots do while
// their dialog is closed: n is the favourite (0..4). 0 or the first error.
long ApplyTextFavouriteToSlides(long n);
long ApplySoundFavouriteToSlides(long n);
long ApplyInTransFavouriteToSlides(long n);
long ApplyOutTransFavouriteToSlides(long n);
// The play procedure the P key posts.
long PlayEditRoomShow(CCFEntryParms& parms);
