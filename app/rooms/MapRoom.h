// The room system: the main canvas's "map room" holds the four rooms ("in
// room", "seq room", "animate room", "out room") and shows one at a time,
// with the four room labels, the logo (the credits panel), the program's
// name (the main menu) and the top border around them. It is built once
// the main canvas stands and taken down before it goes; it makes and ends
// the global managers the rooms share. Every room switch goes through
// SwitchToRoom, which defers the switch to the run loop.
//
// The rooms are parts of their own: they reach the map room through the
// service table below, which they fill in when they are made. A room whose
// procedures are not there cannot be entered.
#pragma once

#include <elements/CRoomElement.h>

#include <foundation/CVector.h>

#include <cstdint>

class CElement;
class CFontScanner;
class CPlatformData;
class CReceiverData;
class CResourceEnv;
class CStack;
class CDesktop;

enum : long {
    kRoomIn = 0,
    kRoomSort = 1,
    kRoomEdit = 2,
    kRoomOut = 3,
    kRoomNone = 4,
    kRoomCount = 4,
};

// What one room gives the map room. build runs at room-system start (the
// in room's only: the others are built by the room data and the rooms
// themselves), takeDown at its end; save and load its state in the
// environment (null: the application's persistent one).
struct CRoomProcs {
    CElRoomProc enter = nullptr;
    CElRoomProc leave = nullptr;
    long (*build)(CElement* room) = nullptr;
    void (*takeDown)() = nullptr;
    long (*saveState)(CResourceEnv* env) = nullptr;
    long (*loadState)(CResourceEnv* env) = nullptr;
    // Once the room data stands (the sort room restarts its loader's timer).
    void (*roomDataMade)() = nullptr;
};
struct CRoomServices {
    // By room index.
    CRoomProcs rooms[kRoomCount];
};
CRoomServices& RoomServices();


// The room elements' names by index.
const char* RoomElementName(long index);
inline constexpr const char* kMapRoomStateAtom = "map room";
inline constexpr const char* kMapRoomStateType = "CStack";
inline constexpr const char* kMapRoomStateVersion = "version 0.19";
inline constexpr unsigned long kStateVersionBytes = 64;
// Every room's saved state ends with its version text in a field of
// kStateVersionBytes; a state of another version is left alone.
long PushStateVersion(CStack& stack, const char* version);
// Pops that field; same tells whether it names version.
long PopStateVersion(CStack& stack, const char* version, bool& same);
// A refused switch to a room that is not there.
inline constexpr long kRoomNotBuilt = 27;

// 0 when it was posted or nothing needed posting. A switch asked for while
// one is pending replaces its target.
long SwitchToRoom(long index);
// The deferred switch to the pending target: closes the menus, hides the
// rooms, drops the undo record, moves the small film strip and enters the
// room. A room without an enter procedure is refused (27) with nothing
// changed. The enter's error.
long SwitchRoomNow();
// The target of the switch waiting in the queue; kRoomNone when none.
long PendingRoomSwitch();
// Label n (1 to 4) shows the current room; any other value none.
void HighlightRoomLabel(long n);

// 0 or the first error (6 without the main canvas's element system, 14 for
// a missing element, 9 for a manager that cannot be made). Whatever was
// made stays for TakeDownRoomSystem.
long BuildRoomSystem();
// Saves the rooms' states and ends what BuildRoomSystem made.
void TakeDownRoomSystem();

long SaveMapRoomState(CResourceEnv* env);
// room is always the in room; the saved pebbles come back.
long LoadMapRoomState(long& room, CResourceEnv* env);
// The saved record off the stack: the version first (another version: 0
// and nothing read), then the desktop's pebbles and the room word. The
// first error.
long ReadMapRoomState(CStack& stack, CDesktop* desktop, long& room, bool& matched);
long WriteMapRoomState(CStack& stack, CDesktop* desktop, long room);

// The room the map room shows, for CurrentRoomIndex: its current child's
// index (kRoomNone without one, the in room for a child that is none of
// the four); false while there is no map room.
bool MapRoomShows(long& index);

// The elements and managers of the room system; null while it is down.
CElement* GetMapRoom();
CElement* GetRoomElement(long index);
CElement* GetRoomLabel(long n);
CElement* GetTopBorder();

// The element procedures of the map room.
long RoomLabelButtonProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long RoomLabelPointerProc(CElement* element, const C2iVector& point);
long ApplicationNamePointerProc(CElement* element, const C2iVector& point);
long ApplicationNameButtonProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long LogoButtonProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long CreditsButtonProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long CreditsKeyProc(CElement* element, CElement** hit, CReceiverData* data);
long MapRoomKeyProc(CElement* element, CElement** hit, CReceiverData* data);
// Builds the credits panel when it is not built and shows it: 0 or 14.
long OpenCreditsPanel();
