// The out room, where a show leaves the program: saved as a Show Sequence
// or a Stand-Alone Show (after the show settings dialog), the current
// slide's picture saved in any format that can be written, slides printed
// (one, all, or through the print preview in grids), mailed (the print
// button with Alt held), or written as web pages. The room shows the mini
// TV with the show's slides and the action strip of six large buttons with
// the ZUB button, which opens the print preview. Its index is 3.
//
// Its saved state is the atom "out room" of type "CStack": a 288-byte
// record (the print preview's grid, names and numbers, big-endian longs,
// the rest zero), then the 64-byte version text "version 0.19".
#pragma once

#include <elements/CRoomElement.h>

#include <foundation/CFileSp.h>
#include <foundation/CVector.h>

class CElement;
class CInOutRoomButtons;
class CMiniTv;
class CPlatformData;
class CReceiverData;
class CResourceEnv;
class CStack;
class CWWWDialog;

inline constexpr const char* kOutRoomStateAtom = "out room";
inline constexpr const char* kOutRoomStateVersion = "version 0.19";
inline constexpr unsigned long kOutRoomRecordBytes = 288;
// Where the web page dialog's elements come from.
inline constexpr const char* kWebDialogFile = "webdialog.dat";
// The "_paths" entries of the players copied beside a stand-alone show.
inline constexpr long kMacPlayerPath = 2, kWinPlayerPath = 3;
// The program's texts the room shows itself.
inline constexpr long kNoSlidesText = 4, kPageCopyFailedText = 17, kNoWebPicturesText = 64;

// What the room keeps of the print preview between runs.
struct SOutRoomRecord {
    long grid = 1;
    long namesOn = 1;
    long numbersOn = 1;
};

// The room system's procedures (RoomServices), and the main menu's.
long BuildOutRoom(CElement* room);
void TakeDownOutRoom();
long SaveOutRoomState(CResourceEnv* env);
long LoadOutRoomState(CResourceEnv* env);
// The record off a stack, the version first: matched is false (and nothing
// more read) for another version; 8 for a record whose values no preview
// has. The stack's error.
long ReadOutRoomState(CStack& stack, SOutRoomRecord& record, bool& matched);
long WriteOutRoomState(CStack& stack, const SOutRoomRecord& record);
long OutRoomEnter(CRoomElement* map, CElement* room, CCFEntryParms& parms);
long OutRoomLeave(CRoomElement* map, CElement* room, CCFEntryParms& parms);

// The room's objects; null while it is not built.
CMiniTv* GetMiniTv();
CWWWDialog* GetWebDialog();
CInOutRoomButtons* GetOutRoomButtons();
CElement* GetOutRoomElement();
bool PrintPreviewShown();
// The main menu's open command in the out room: the current slide again.
void ShowCurrentSlideInOutRoom();

// The six buttons' actions, left to right, as a press runs them once it
// counted (alt: the Alt key was down). Each returns its error.
long SaveShowAction(bool standAlone);
long SavePictureAction(bool alt);
long PrintSlideAction(bool alt);
long PrintAllAction();
long WebPagesAction();
// The file the last Show Page was saved to.
const CFileSp& SavedShowPageSpec();

// The element procedures.
long OutRoomButtonProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long OutRoomKeyProc(CElement* element, CElement** hit, CReceiverData* data);
long OutRoomPointerProc(CElement* element, const C2iVector& point);
long SaveShowButton(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long SaveStandAloneButton(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long SavePictureButton(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long PrintSlideButton(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long PrintAllButton(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long WebPagesButton(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);

// Fills the out room's slots of RoomServices, RoomDataServices and the
// main menu's services.
void InstallOutRoomServices();
