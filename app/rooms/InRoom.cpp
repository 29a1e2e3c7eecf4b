/*
 * Runs the room where pictures, folders, acquired images and shows are brought in as pebbles.
 * BuildInRoom finds the room's elements, hangs the procedures on them and makes the button strip,
 * the scatter area and the name tip; TakeDownInRoom undoes this. A press on a strip button passes
 * PressCounts and TakeButtonPress and goes on to a dialog and, except when a show is opened, to
 * new pebbles. The pebble container is shared with other rooms, so entering takes it from its
 * parking place and leaving puts it back. The room's elements and objects are kept in the one
 * state gIn.
 */
#include "rooms/InRoom.h"

#include "arrange/CPebbleNet.h"
#include "arrange/CPebbleScatter.h"
#include "arrange/CPebbleSizer.h"
#include "arrange/CPebbleSysOps.h"
#include "arrange/PebbleCreation.h"
#include "document/CImLinkMgr.h"
#include "document/CNanoFilmstrip.h"
#include "document/CPebbleInfo.h"
#include "document/ShowCommands.h"
#include "menus/CMainMenu.h"
#include "menus/GlobalMenus.h"
#include "rooms/CInOutRoomButtons.h"
#include "rooms/CRoomData.h"
#include "rooms/CZUBWidget.h"
#include "rooms/DroppedFiles.h"
#include "rooms/MapRoom.h"
#include "rooms/PebbleGrab.h"
#include "shell/CGetPutFile.h"
#include "shell/CZavideza.h"
#include "shell/ElementHelpers.h"
#include "widgets/CPopUpName.h"

#include <elements/CElSystem.h>
#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>
#include <elements/CPositioner.h>
#include <elements/CTxElement.h>

#include <links/CImLink.h>
#include <services/CDragNDrop.h>

#include <foundation/CAppl.h>
#include <foundation/CModality.h>
#include <foundation/CPlatformData.h>
#include <foundation/CReceiverData.h>
#include <foundation/CStack.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>
#include <win32/Win32.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The elements belong to the element tree and are only pointed at. The buttons, the scatter and
// the tip are made in BuildInRoom and deleted in TakeDownInRoom, which then sets the whole state
// back to null, so a null here means not built.
struct SInRoom {
    CElement* map = nullptr;
    CElement* room = nullptr;
    CTxElement* pebbles = nullptr;
    CElement* floater = nullptr;
    CElement* help = nullptr;
    CElement* strip = nullptr;
    CInOutRoomButtons* buttons = nullptr;
    CElement* infoPanel = nullptr;
    CElement* prefsPanel = nullptr;
    CTxElement* infoTexts[4] = {};
    CImElement* infoClose = nullptr;
    CPebbleScatter* scatter = nullptr;
    CPopUpName* tip = nullptr;
};
SInRoom gIn;

// The tips are not owned here. Whoever deletes one has to clear its entry first, as TakeDownInRoom
// does, because RestartPebbleNameTip calls every entry that is not null.
CPopUpName* gTips[kRoomCount] = {};

// The show file the show-pebble button's dialog starts from.
CFileSp gShowPebbleSpec;
// Set at the first use of the dialog, when the spec is taken from OpenShowSpec. Later dialogs
// start from the spec the last one left, and since it lies outside gIn it survives a take-down.
bool gShowPebbleSpecSet = false;

constexpr const char* kInfoTextNames[4] = {"filename text", "filesize text", "filechannels text", "filemode text"};
constexpr const char* kShowPebbleFilter = "Show Sequence (*.SHW *.SAS)";

bool CanAct()
{
    CAppl* appl = CAppl::Appl();
    return appl && appl->CanActivate(0);
}

bool Claim(CElement* element, CElement** hit)
{
    if (hit)
        *hit = element;
    return true;
}

bool ZUBShowing()
{
    CZUBWidget* zub = gIn.buttons ? gIn.buttons->ZUBWidget() : nullptr;
    return zub && zub->IsShowing();
}

// A large button acts on a press that lands on its picture, while it is lit.
bool PressCounts(CElement* element, const C2iVector& point)
{
    auto* button = dynamic_cast<CImElement*>(element);
    // An opacity of exactly 0.5 still counts as lit. The second test looks at the picture under
    // the point, so a press on a transparent part of the button's box is not taken.
    return button && button->ImOpacity() >= 0.5f && button->TestOpacity(point, CInOutRoomButtons::kOpaqueEnough);
}

// The pressed button takes the press and is the only one lit.
void TakeButtonPress(CElement* element, CElement** hit)
{
    Claim(element, hit);
    if (gIn.buttons)
        gIn.buttons->ClearHighlights(long(element->UserData(1)));
}

// The tip follows the pointer while it may: the panel closed, tips wanted,
// the program taking input and the main menu closed.
void TrackTip()
{
    // Both the pointer procedure and the heartbeat come here, so the tip keeps running while the
    // pointer rests, and it also goes away when the panel or the menu opens under a still pointer.
    // With no main menu, tips count as wanted.
    CPopUpName* tip = gIn.tip;
    if (!tip)
        return;
    CMainMenu* menu = GetMainMenu();
    const bool wanted = !menu || menu->FileNameTipsOn();
    if (!ZUBShowing() && wanted && CanAct() && !IsMainMenuShowing()) {
        if (!tip->IsTipVisible())
            tip->ShowTipElement(1);
        tip->Tick();
        return;
    }
    if (tip->IsTipVisible())
        tip->ShowTipElement(0);
}

// A new group's pebbles come in at a fresh spot.
long MakePebble(CElement*& out, CImLink* link, long kind)
{
    SetPebbleNewGroup(true);
    return CreatePebble(out, gIn.pebbles, link, kNewPebbleSize, kind, 1);
}

void SelectOnly(CElement* pebble)
{
    CPebbleSysOps* ops = GetPebbleSysOps();
    if (!ops || !pebble)
        return;
    ops->SelectAll(0);
    ops->SetSelected(pebble, 1);
}

long FindInfoPanel(CElement* room)
{
    // The panel has to be found before its texts, since they are looked up beneath it. The lookups
    // all come before the first procedure is hung, so a missing element ends the call with none of
    // these elements hooked.
    if (long err = FindElementByPath(room, "info panel", &gIn.infoPanel))
        return err;
    if (long err = FindElementByPath(room, "prefs panel", &gIn.prefsPanel))
        return err;
    for (int i = 0; i < 4; ++i)
        if (long err = FindElementOfType(gIn.infoPanel, kInfoTextNames[i], gIn.infoTexts[i]))
            return err;
    if (long err = FindElementOfType(gIn.infoPanel, "info button 0", gIn.infoClose))
        return err;
    gIn.infoPanel->SetButtonProc(&PanelDragProc);
    gIn.prefsPanel->SetButtonProc(&PanelDragProc);
    gIn.infoClose->SetButtonProc(&InfoCloseProc);
    SetPebbleInfoPanel(gIn.infoPanel);
    return 0;
}

// The area new pebbles land in: the positioning container inset, as
// fractions of the pebble container.
void PlaceScatter()
{
    CElement* area = nullptr;
    if (!gIn.scatter || !gIn.map || FindElementByPath(gIn.map, "loaderLayer|positioningContainer", &area) != 0)
        return;
    CiRect r = area->LocalToUlvraDesktop(area->LocalLocation());
    const CiRect box = gIn.pebbles->LocalToUlvraDesktop(gIn.pebbles->LocalLocation());
    const float w = float(box.Width()), h = float(box.Height());
    // An empty container would mean a division by zero further down, and an area no wider than
    // twice the inset would turn inside out. In both cases the scatter keeps the area it had.
    if (w <= 0 || h <= 0)
        return;
    r = CiRect(r.top + int32_t(kScatterInset), r.left + int32_t(kScatterInset), r.bottom - int32_t(kScatterInset),
               r.right - int32_t(kScatterInset));
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    // The fractions count from the container's top left corner, in the order top, left, bottom,
    // right. With a container 400 wide that starts at 100, an area whose left edge is at 150 after
    // the inset gives (150 - 100) / 400 = 0.125.
    gIn.scatter->SetArea(float(r.top - box.top) / h, float(r.left - box.left) / w, float(r.bottom - box.top) / h,
                         float(r.right - box.left) / w);
}

}  // namespace

CPebbleRoomServices& PebbleRoomServices()
{
    static CPebbleRoomServices services;
    return services;
}

CInOutRoomButtons* GetInRoomButtons() { return gIn.buttons; }
CElement* GetInRoomElement() { return gIn.room; }
CElement* GetInfoPanel() { return gIn.infoPanel; }
CZUBWidget* GetInRoomZUBWidget() { return gIn.buttons ? gIn.buttons->ZUBWidget() : nullptr; }

void SetRoomNameTip(long room, CPopUpName* tip)
{
    if (room >= 0 && room < kRoomCount)
        gTips[room] = tip;
}

CPopUpName* GetRoomNameTip(long room) { return room >= 0 && room < kRoomCount ? gTips[room] : nullptr; }

void RestartPebbleNameTip()
{
    for (CPopUpName* tip : gTips)
        if (tip)
            tip->Dismiss();
}

bool TakeZUBChange()
{
    CZUBWidget* zub = GetInRoomZUBWidget();
    if (!zub || !zub->showBuilt)
        return false;
    zub->showBuilt = 0;
    return true;
}

long PebbleKindOfFile(const char* path)
{
    std::string name = path ? path : "";
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.find_last_of('.');
    // A dot before the last slash belongs to a folder: in C:\pics.avi\frame the dot is at 7 and
    // the slash at 11, so the file has no extension and counts as a picture. A null path, taken as
    // an empty name, ends here too.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return long(CPebbleInfo::kPicture);
    std::string ext = name.substr(dot);
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".avi")
        return long(CPebbleInfo::kMovie);
    if (ext == ".shp")
        return long(CPebbleInfo::kShowPage);
    if (ext == ".ppt")
        return kPresentationPebble;
    return long(CPebbleInfo::kPicture);
}

// ---- building and taking down ---------------------------------------------------

long BuildInRoom(CElement*)
{
    CElSystem& system = CElSystem::Get();
    CZavideza* app = CZavideza::Appl();
    if (!app || !app->MainCanvas() || !app->MainCanvas()->ElSystem())
        return kUlvraErrNotFound;
    // Shows opened from now on look for their missing pictures and sounds.
    SetMissingMediaFinder(ShowMediaFinder());
    gIn.map = system.FindByName("map room");
    if (!gIn.map)
        return kUlvraErrUnexpectedType;
    if (long err = FindElementByPath(gIn.map, "in room", &gIn.room))
        return err;
    if (long err = FindElementOfType(gIn.map, kSharedPebbleContainerPath, gIn.pebbles))
        return err;
    if (long err = FindElementByPath(gIn.map, "floater", &gIn.floater))
        return err;
    // The container carries its own pebbles while they are dragged.
    InstallPebbleGrab(gIn.pebbles);

    if (long err = FindElementByPath(gIn.room, "help", &gIn.help))
        return err;
    if (long err = FindElementByPath(gIn.room, "inButtonsContainer", &gIn.strip))
        return err;
    gIn.strip->Show(0);
    gIn.help->SetButtonProc(&HelpButtonProc);

    if (!gIn.buttons) {
        auto* buttons = new CInOutRoomButtons();
        if (!buttons)
            return kUlvraErrOutOfMemory;
        gIn.buttons = buttons;
        if (long err = buttons->Setup(gIn.strip, 0, 1))
            return err;
        // The order follows the button numbers. Buttons 3 and 4 share AcquireButton, which tells
        // them apart by the number in their user data.
        const CElButtonProc actions[CInOutRoomButtons::kButtons] = {
            &OpenShowButton, &AddPictureButton, &AddFolderButton, &AcquireButton, &AcquireButton, &AddShowPebbleButton,
        };
        for (long i = 0; i < CInOutRoomButtons::kButtons; ++i)
            buttons->Button(i)->SetButtonProc(actions[i]);
    }

    gIn.room->SetButtonProc(&InRoomButtonProc);
    gIn.room->SetPointerProc(&InRoomPointerProc);
    gIn.room->SetHeartbeatProc(&InRoomHeartbeat);
    gIn.room->SetKeyProc(&InRoomKeyProc);

    if (long err = FindInfoPanel(gIn.room))
        return err;

    // Comes after the buttons, because the saved record is applied to their ZUBWidget. The result
    // is dropped: a saved state that cannot be read does not keep the room from being built.
    LoadInRoomState(nullptr);

    if (long err = CreateMainMenus(gIn.map))
        return err;

    if (!gIn.scatter) {
        auto* scatter = new CPebbleScatter();
        if (!scatter)
            return kUlvraErrOutOfMemory;
        gIn.scatter = scatter->Init(gIn.pebbles);
        SetPebbleScatter(gIn.scatter);
    }
    PlaceScatter();

    app->HandCommandLine();

    if (!gIn.tip) {
        CResourceEnv* env = gIn.room->DescendencyRes();
        if (!env)
            gIn.room->LastSetupResEnv(env);
        auto* tip = new CPopUpName(gIn.pebbles, gIn.room, env);
        if (!tip)
            return kUlvraErrOutOfMemory;
        gIn.tip = tip;
        SetRoomNameTip(kRoomIn, tip);
        if (long err = tip->BuildTip(1))
            return err;
        tip->SetDelaySeconds(kTipSeconds);
        tip->SetFadeSeconds(kTipSeconds);
    }
    return 0;
}

namespace {

// Takes off an element the procedures the room gave it; one another part
// has put there since stays.
void TakeProceduresOff(CElement* element)
{
    if (!element)
        return;
    // A button procedure newly given to one of the room's elements has to be listed here too, or
    // it stays on the element after the take-down. PebbleGrabProc is in the list for the pebble
    // container, which gets its grab from InstallPebbleGrab.
    static const CElButtonProc buttonProcs[] = {
        &InRoomButtonProc, &HelpButtonProc, &PanelDragProc,  &InfoCloseProc,       &OpenShowButton,
        &AddPictureButton, &AddFolderButton, &AcquireButton, &AddShowPebbleButton, &PebbleGrabProc,
    };
    for (CElButtonProc proc : buttonProcs)
        if (element->ButtonProc() == proc)
            element->SetButtonProc(nullptr);
    if (element->PointerProc() == &InRoomPointerProc)
        element->SetPointerProc(nullptr);
    if (element->HeartbeatProc() == &InRoomHeartbeat)
        element->SetHeartbeatProc(nullptr);
    if (element->KeyProc() == &InRoomKeyProc)
        element->SetKeyProc(nullptr);
}

}  // namespace

void TakeDownInRoom()
{
    // The finder and, further down, the scatter are global. Each is cleared only if it is still
    // this room's, so one that was set elsewhere in the meantime stays.
    if (GetMissingMediaFinder() == ShowMediaFinder())
        SetMissingMediaFinder(nullptr);
    // The room's elements stay after it: nothing on them may lead into the
    // room's code or its strip once they are gone, and a build afterwards
    // starts from elements as the resources made them.
    for (CElement* e : {gIn.room, gIn.help, gIn.infoPanel, gIn.prefsPanel, static_cast<CElement*>(gIn.infoClose),
                        static_cast<CElement*>(gIn.pebbles)})
        TakeProceduresOff(e);
    for (long i = 0; gIn.buttons && i < CInOutRoomButtons::kButtons; ++i)
        TakeProceduresOff(gIn.buttons->Button(i));
    // The shared pebbles go back where the rooms keep them between rooms,
    // not out of every tree with the strip.
    ParkPebbleContainer();
    if (gIn.buttons)
        gIn.buttons->Unhook();
    delete gIn.buttons;
    gIn.buttons = nullptr;
    // The table entry goes before the tip it points to, or RestartPebbleNameTip could call a
    // deleted object.
    SetRoomNameTip(kRoomIn, nullptr);
    delete gIn.tip;
    gIn.tip = nullptr;
    DestroyMainMenus();
    SetPebbleInfoPanel(nullptr);
    if (GetPebbleScatter() == gIn.scatter)
        SetPebbleScatter(nullptr);
    delete gIn.scatter;
    // Forgets the elements as well, so the getters give null and the next build makes its objects
    // afresh.
    gIn = SInRoom();
}

// ---- the saved state ----------------------------------------------------------------

long WriteInRoomState(CStack& stack, const CZUBRecord& record)
{
    // The version is pushed after the record because a stack gives it back first: ReadInRoomState
    // can then judge the record before it pops the bytes. A change to the record's layout needs a
    // new kInRoomStateVersion.
    unsigned char bytes[CZUBRecord::kBytes];
    record.Encode(bytes);
    if (long err = stack.Push(bytes, sizeof bytes))
        return err;
    return PushStateVersion(stack, kInRoomStateVersion);
}

long ReadInRoomState(CStack& stack, CZUBRecord& record, bool& matched)
{
    // A record of another version is no error: the call returns 0 with matched false and leaves
    // the record untouched. matched turns true only after Decode has accepted the bytes, so a
    // caller has to test both, as LoadInRoomState does.
    matched = false;
    bool same = false;
    if (long err = PopStateVersion(stack, kInRoomStateVersion, same))
        return err;
    if (!same)
        return 0;
    unsigned char bytes[CZUBRecord::kBytes];
    if (long err = stack.Pop(bytes, sizeof bytes))
        return err;
    if (long err = record.Decode(bytes))
        return err;
    matched = true;
    return 0;
}

long SaveInRoomState(CResourceEnv* env)
{
    CStack stack;
    if (!stack.IsValid())
        return kUlvraErrOutOfMemory;
    CZUBWidget* zub = GetInRoomZUBWidget();
    if (!zub)
        return 0;
    CZUBRecord record;
    zub->TakeRecord(record);
    if (long err = WriteInRoomState(stack, record))
        return err;
    return stack.SaveToAtom(env, kInRoomStateAtom, "CStack");
}

long LoadInRoomState(CResourceEnv* env)
{
    CStack stack;
    if (!stack.IsValid())
        return kUlvraErrOutOfMemory;
    // Having no saved state, as on a first run, is not an error; the widget keeps the settings it
    // has.
    if (stack.LoadFromAtom(env, kInRoomStateAtom, "CStack") != 0)
        return 0;
    CZUBRecord record;
    bool matched = false;
    if (long err = ReadInRoomState(stack, record, matched))
        return err;
    CZUBWidget* zub = GetInRoomZUBWidget();
    if (!matched || !zub)
        return 0;
    return zub->ApplyRecord(record);
}

// ---- entering and leaving -------------------------------------------------------------

long InRoomEnter(CRoomElement*, CElement* room, CCFEntryParms&)
{
    // The container comes out of its parking place first, since AttachPebbles is given it.
    // InRoomLeave goes the other way and detaches before it parks.
    CElement* container = UnparkPebbleContainer();
    if (gIn.buttons)
        gIn.buttons->AttachPebbles(container);
    if (container && !container->Shown())
        container->Show(0);
    if (CPebbleSysOps* ops = GetPebbleSysOps())
        ops->ScanPriorities();
    if (room)
        room->Show(1);
    return 0;
}

long InRoomLeave(CRoomElement*, CElement*, CCFEntryParms&)
{
    if (gIn.buttons)
        gIn.buttons->DetachPebbles();
    ParkPebbleContainer();
    if (CZUBWidget* zub = GetInRoomZUBWidget())
        zub->Show(false);
    if (TakeZUBChange())
        if (CNanoFilmstrip* show = GetNanoFilmstrip())
            show->modified = true;
    return 0;
}

// ---- the room's procedures --------------------------------------------------------------

long InRoomButtonProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data)
{
    // The press is offered in turn: to the menu, then to an open ZUBWidget, which it closes
    // without touching the selection, and only then to the room. Shift, Command or Option leaves
    // the selection alone, as does any message but a left button down; a press without data counts
    // as a plain one.
    C2iVector at = point;
    if (MainMenuClick(element, &at, data)) {
        Claim(element, hit);
        return 0;
    }
    if (ZUBShowing()) {
        GetInRoomZUBWidget()->Show(false);
        return 0;
    }
    // A plain press on the room itself lets go of the selection.
    CAppl* appl = CAppl::Appl();
    const bool modifiers = appl && (appl->ShiftDown() || appl->CommandDown() || appl->OptionDown());
    if (!modifiers && (!data || data->Message() == WM_LBUTTONDOWN))
        if (CPebbleSysOps* ops = GetPebbleSysOps())
            ops->SelectAll(0);
    return 0;
}

long InRoomPointerProc(CElement*, const C2iVector&)
{
    SetPebbleDetailsShown(false);
    TrackTip();
    if (!CanAct())
        CloseMainMenus();
    return 0;
}

long InRoomHeartbeat(CElement*, const C2iVector&)
{
    TrackTip();
    return 0;
}

long InRoomKeyProc(CElement* element, CElement** hit, CReceiverData* data)
{
    if (!data)
        return 0;
    const unsigned long key = data->KeyCode();
    // Each chord returns from this block, known or not, so Control with 2 does not get to the room
    // keys below.
    if (data->ControlWasDown() || data->CommandWasDown()) {
        unsigned long c = data->CharCode();
        if (c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
        CPebbleSysOps* ops = GetPebbleSysOps();
        CZavideza* app = CZavideza::Appl();
        switch (c) {
        case 'A':
            Claim(element, hit);
            if (ops)
                ops->SelectAll(1);
            return 0;
        case 'I':
            Claim(element, hit);
            if (ops)
                ops->InvertSelection();
            return 0;
        case 'Z':
            if (app)
                UndoAction(app->UndoData());
            return 0;
        case 'Y':
            if (app)
                RedoAction(app->UndoData());
            return 0;
        default:
            return 0;
        }
    }
    // Escape puts away a menu that is up (the menus take no keys of their own).
    if (key == VK_ESCAPE && (IsMainMenuShowing() || IsEditMenuShowing())) {
        Claim(element, hit);
        CloseMainMenus();
        return 0;
    }
    if (key == VK_DELETE || key == VK_BACK) {
        Claim(element, hit);
        // The tip goes first, as the pebble it names may be among those deleted.
        if (gIn.tip)
            gIn.tip->Dismiss();
        if (CPebbleSysOps* ops = GetPebbleSysOps())
            ops->DeleteSelected();
        if (auto reset = PebbleRoomServices().resetSortChoice)
            reset();
        return 0;
    }
    // The rest are characters: a key-down of the same code is not one.
    if (key != 0)
        return 0;
    // The codes overlap here: VK_INSERT is 0x2D, the same as '-', so a key-down let through would
    // shrink the pebbles. A digit typed once acts once, at its character message. There is no case
    // for 1, which stands for this room.
    switch (data->CharCode()) {
    case '+':
    case '=':
        Claim(element, hit);
        return ScalePebbles(gIn.pebbles, kGrowFactor, 1);
    case '-':
    case '_':
        Claim(element, hit);
        return ScalePebbles(gIn.pebbles, kShrinkFactor, 1);
    case '2':
        Claim(element, hit);
        return SwitchToRoom(kRoomSort);
    case '3':
        Claim(element, hit);
        return SwitchToRoom(kRoomEdit);
    case '4':
        Claim(element, hit);
        return SwitchToRoom(kRoomOut);
    default:
        return 0;
    }
}

// ---- the strip's buttons ----------------------------------------------------------------

long OpenShowButton(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    if (!PressCounts(element, point))
        return 0;
    TakeButtonPress(element, hit);
    // A cancelled dialog returns 0 and a failed opening returns its error, and both leave the user
    // in this room. Only a show that was opened redraws the strips and goes on to the sort room.
    const long err = OpenShow(nullptr, GetNanoFilmstrip());
    if (err == kUlvraErrCancelled)
        return 0;
    if (err)
        return err;
    RedrawFilmstrips();
    return SwitchToRoom(kRoomSort);
}

long AddPictureButton(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    if (!PressCounts(element, point))
        return 0;
    TakeButtonPress(element, hit);
    CPointerBusy busy;
    CImLinkMgr* links = GetImLinkMgr();
    if (!links)
        return kUlvraErrOutOfMemory;
    CImLink* link = nullptr;
    if (long err = links->AcquireByDialog(link))
        return err == kUlvraErrCancelled ? 0 : err;
    if (!link)
        return 0;
    CElement* pebble = nullptr;
    const long err = MakePebble(pebble, link, PebbleKindOfFile(link->FileSpec().Path()));
    // A file whose format is not accepted adds no pebble and is passed over without an error;
    // other failures are returned.
    if (err == kUlvraErrInvalidFormat)
        return 0;
    if (err)
        return err;
    SelectOnly(pebble);
    return 0;
}

long AddFolderButton(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    if (!PressCounts(element, point))
        return 0;
    TakeButtonPress(element, hit);
    CPointerBusy busy;
    CImLinkMgr* links = GetImLinkMgr();
    if (!links)
        return kUlvraErrOutOfMemory;
    MarkLinkCount();
    if (long err = links->AcquireFolderByDialog())
        return err;
    return GatherNewPebbles();
}

long AcquireButton(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    if (!PressCounts(element, point))
        return 0;
    TakeButtonPress(element, hit);
    CPointerBusy busy;
    CZavideza* app = CZavideza::Appl();
    // User data slot 1 holds the button's number: 4 takes the plugin, 3 the Twain source.
    const long which = long(element->UserData(1));
    const EAcquireType type = which == 4 ? kAcquirePlugin : kAcquireTwain;
    CImLink* link = nullptr;
    long err = 0;
    {
        COsModality modal;
        HWND owner = app && app->MainCanvas() ? app->MainCanvas()->DestWindow() : nullptr;
        err = CImLink::Acquire(link, owner, type, nullptr, 0);
    }
    if (err || !link) {
        delete link;
        return 0;
    }
    std::unique_ptr<CImLink> owned(link);
    if (app)
        app->Heartbeat(1, 1, 0);
    CImage* image = nullptr;
    // The image is loaded only to see that it can be, and is deleted at once. If it cannot, no
    // pebble is made and owned deletes the link on return.
    if (long loaded = link->LoadImage(image)) {
        delete image;
        return loaded;
    }
    delete image;
    CElement* pebble = nullptr;
    err = MakePebble(pebble, link, long(CPebbleInfo::kPicture));
    if (err || !pebble)
        return err;
    CImLinkMgr* links = GetImLinkMgr();
    if (!links)
        return kUlvraErrOutOfMemory;
    // The table owns the link from now on.
    if (long added = links->AddLink(owned.get()))
        return added;
    owned.release();
    return 0;
}

long AddShowPebbleButton(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    if (!PressCounts(element, point))
        return 0;
    TakeButtonPress(element, hit);
    CGetPutFile dialog;
    if (!dialog.IsValid())
        return kUlvraErrOutOfMemory;
    if (!gShowPebbleSpecSet) {
        gShowPebbleSpec = OpenShowSpec();
        gShowPebbleSpecSet = true;
    }
    // Each type spec has 8 bytes to itself, hence the offset of 8 for the second, the 16 in all
    // and the count of 2 given to GetFile. A third type needs all of these adjusted.
    char types[16] = {};
    CGetPutFile::MakeTypeSpec(types, CNanoFilmstrip::kSequenceType, "shw");
    CGetPutFile::MakeTypeSpec(types + 8, CNanoFilmstrip::kStandAloneType, "sas");
    bool cancelled = false;
    if (long err = dialog.GetFile(gShowPebbleSpec, &cancelled, 2, types, kShowPebbleFilter))
        return err;
    if (cancelled)
        return 0;
    CPointerBusy busy;
    SetPebbleNewGroup(true);
    CElement* pebble = nullptr;
    return CreateShowPebble(pebble, gIn.pebbles, gShowPebbleSpec, kNewPebbleSize, long(CPebbleInfo::kShowFile), 1);
}

// ---- the panels -----------------------------------------------------------------------

long PanelDragProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    Claim(element, hit);
    CAppl* appl = CAppl::Appl();
    if (!appl)
        return 0;
    // Every location is worked out from the start of the drag and not from the last one, so
    // nothing adds up: with the pointer first at x 100 and now at 130, the panel lies 30 to the
    // right of where it began, however often the loop has run.
    const C2iVector start = appl->PointerLoc();
    const CiRect from = element->Location();
    const CPositioner* held = element->Positioner();
    // This is a copy because SetPositioner may replace the object that held points to; for the
    // same reason held is fetched again after each move.
    const CPositioner before = held ? *held : CPositioner();
    while (appl->EitherButtonStillDown()) {
        const C2iVector now = appl->PointerLoc();
        const C2iVector travel(now.x - start.x, now.y - start.y);
        if (held) {
            CPositioner moved = before;
            moved.SetOffset(C2Vector(before.Offset().x + float(travel.x), before.Offset().y + float(travel.y)));
            element->SetPositioner(moved);
            held = element->Positioner();
        }
        CiRect to = from;
        to.Offset(travel.x, travel.y);
        element->SetLocation(to, 1);
    }
    return 0;
}

long InfoCloseProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    Claim(element, hit);
    if (CElement* panel = element->Parent())
        panel->Hide(1);
    if (gIn.help)
        gIn.help->Show(1);
    return 0;
}

long HelpButtonProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    // The help button and the info panel take turns: this shows the panel and hides the button,
    // and InfoCloseProc is the way back.
    Claim(element, hit);
    if (gIn.infoPanel)
        gIn.infoPanel->Show(1);
    element->Hide(1);
    return 0;
}
