// The in room, where pictures are gathered: the shared pebble container
// with every picture as a pebble, the action strip (open a show, add
// pictures, add a folder, scan, take from a camera, add a show's pebble)
// with the ZUB button and its quick show-setup panel, the information panel
// about the pebble under the pointer, the preferences panel and the pebble
// name tip. Built once at room-system start, which also hands the command
// line's files to drag and drop; its index is 0.
//
// Its saved state is the atom "in room" of type "CStack": the ZUB panel's
// 288-byte record, then the 64-byte version text "version 0.20".
#pragma once

#include <elements/CRoomElement.h>

#include <foundation/CVector.h>

class CElement;
class CInOutRoomButtons;
class CPlatformData;
class CPopUpName;
class CReceiverData;
class CResourceEnv;
class CStack;
struct CZUBRecord;

inline constexpr const char* kInRoomStateAtom = "in room";
inline constexpr const char* kInRoomStateVersion = "version 0.20";
// New pebbles land in this area, inset by this much on every side.
inline constexpr long kScatterInset = 50;
// The keys that scale the selected pebbles.
inline constexpr float kGrowFactor = 1.25f, kShrinkFactor = 0.8f;
inline constexpr float kTipSeconds = 0.25f;

// Called once by the room system's build, and at its end.
long BuildInRoom(CElement* room);
void TakeDownInRoom();
long SaveInRoomState(CResourceEnv* env);
long LoadInRoomState(CResourceEnv* env);
// The saved record off a stack, the version first: matched is false (and
// nothing read) for another version. The stack's error.
long ReadInRoomState(CStack& stack, CZUBRecord& record, bool& matched);
long WriteInRoomState(CStack& stack, const CZUBRecord& record);

// The in room's button strip, null until the room is built.
CInOutRoomButtons* GetInRoomButtons();
// A shown pebble name tip of a pebble room fades out.
void RestartPebbleNameTip();
// The name tips of the pebble rooms (the sort room registers its own).
void SetRoomNameTip(long room, CPopUpName* tip);
CPopUpName* GetRoomNameTip(long room);
// The in room's elements; null while the room is down.
CElement* GetInRoomElement();
CElement* GetInfoPanel();

// What the in room asks of the sort room, which fills it when it is made:
// its left panel forgets the sort item chosen (the pebbles were changed).
struct CPebbleRoomServices {
    void (*resetSortChoice)() = nullptr;
};
CPebbleRoomServices& PebbleRoomServices();

// Clears the ZUB panel's changed mark; true when it was set (the show is
// then to be marked modified by the caller).
bool TakeZUBChange();

// The room's procedures, for the map room and the element layer.
long InRoomEnter(CRoomElement* map, CElement* room, CCFEntryParms& parms);
long InRoomLeave(CRoomElement* map, CElement* room, CCFEntryParms& parms);
long InRoomButtonProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long InRoomPointerProc(CElement* element, const C2iVector& point);
long InRoomHeartbeat(CElement* element, const C2iVector& point);
long InRoomKeyProc(CElement* element, CElement** hit, CReceiverData* data);
// The six large buttons' actions, left to right.
long OpenShowButton(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long AddPictureButton(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long AddFolderButton(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long AcquireButton(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long AddShowPebbleButton(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long PanelDragProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long InfoCloseProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long HelpButtonProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);

// The pebble kind of a picture file by its extension (lower-cased): ".avi"
// a movie, ".shp" a Show Page, ".ppt" a presentation, else a picture.
long PebbleKindOfFile(const char* path);
inline constexpr long kPresentationPebble = 6;
