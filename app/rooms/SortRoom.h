// The sort room ("seq room", index 1), where pebbles are sorted, selected
// and put into the show: the shared pebble container, the size buttons, the
// left panel of sort criteria and memory dots, the right panel of selection
// commands and pointer modes, the big film strip with its projector, the
// pebble name tip, and the loader, a button that follows the selected
// pebbles and puts them into the show. Built on its first entry (or when
// its state is loaded) and kept until the room system goes down.
//
// Its saved state is the atom "sort room" of type "CStack": the left
// panel's 88-byte record, then the 64-byte version text "version 0.19".
#pragma once

#include "rooms/ArrowStepping.h"

#include <elements/CRoomElement.h>

#include <foundation/CVector.h>

class CCFEntryParms;
class CElement;
class CImElement;
class CPlatformData;
class CPopUpName;
class CReceiverData;
class CResourceEnv;
class CSortRoomLeftPanel;
class CStack;

inline constexpr const char* kSortRoomStateAtom = "sort room";
inline constexpr const char* kSortRoomStateVersion = "version 0.19";
// Where the shared pebble container joins the room.
inline constexpr long kSortRoomPebblePriority = 0x500053;
// The loader moves to the selection at most this often.
inline constexpr unsigned long kLoaderIntervalMs = 250;
inline constexpr float kSortRoomTipSeconds = 0.25f;
inline constexpr float kSortRoomGrow = 1.25f, kSortRoomShrink = 0.8f;

// Holding an arrow key: the first repeat after 250 ms, then 100 ms apart,
// the gap halving at each step that ends more than a second after the
// repeat began or last sped up, down to 10 ms.
inline constexpr SArrowRepeat kSortRoomArrowRepeat{250, 100, 1000, 10, false};

// 6 without an element system, 14 for a missing element, 9 for an object
// that cannot be made or is not valid; nothing once built.
long BuildSortRoom();
void TakeDownSortRoom();
bool SortRoomBuilt();
long SaveSortRoomState(CResourceEnv* env);
// Builds the room first when it is not built.
long LoadSortRoomState(CResourceEnv* env);
// The saved record on a stack, and off it: the version first (another
// version: matched false, nothing more read), then the panel's record. The
// stack's or the panel's error.
long WriteSortRoomState(CStack& stack, const CSortRoomLeftPanel& panel);
long ReadSortRoomState(CStack& stack, CSortRoomLeftPanel& panel, bool& matched);

// The show played from the room (the P key), posted on the application's
// queue: only a show that holds a picture slide plays. 0.
long PlaySortRoomShow(CCFEntryParms& parms);

// Fills the sort room's slots of RoomServices().
void InstallSortRoom();

// The left panel forgets its chosen dot: the pebbles were moved.
void ResetSortChoice();

// Restarted when the room data is made.
void RestartLoaderTimer();

// The room's parts; null while it is down.
CElement* GetSortRoomElement();
CSortRoomLeftPanel* GetSortRoomLeftPanel();
CPopUpName* GetSortRoomNameTip();
CImElement* GetLoader();
// The pointer shapes of the delete and sequence modes.
CImElement* GetDropPointer();
CImElement* GetDeletePointer();
// The pointer mode the room keeps while it is not shown (the holder's copy
// is standard then).
long RememberedPointerMode();

// Holding an arrow key: RepeatWhileArrowHeld on the room's schedule.
long RepeatWhileHeld(unsigned long virtualKey, void (*step)(void* context), void* context);

// The room's procedures, for the map room and the element layer.
long SortRoomEnter(CRoomElement* map, CElement* room, CCFEntryParms& parms);
long SortRoomLeave(CRoomElement* map, CElement* room, CCFEntryParms& parms);
long SortRoomButtonProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long SortRoomPointerProc(CElement* element, const C2iVector& point);
long SortRoomHeartbeat(CElement* element, const C2iVector& point);
long SortRoomKeyProc(CElement* element, CElement** hit, CReceiverData* data);
long SortRoomCustomProc(CElement* element, CElement** hit, const C2iVector& point, CCFEntryParms* parms);
long LoaderButtonProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long LoaderPointerProc(CElement* element, const C2iVector& point);
