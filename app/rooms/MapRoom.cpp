/*
 * Finds the screen elements of the room system, wires their button, pointer and key procedures,
 * and moves the user between the four rooms. A request for a room goes through SwitchToRoom, which
 * only records the target and posts; SwitchRoomNow later does the change from the queue, with the
 * enter and leave procedures registered in RoomServices. The elements found by name are shared
 * through gMap, which is empty before the build and after the take-down. Rooms have to register
 * before BuildRoomSystem, which passes their procedures to the map element, and TakeDownRoomSystem
 * saves the state that the next build reads.
 */
#include "rooms/MapRoom.h"

#include "arrange/CPebbleNet.h"
#include "document/CImLinkMgr.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSavedFile.h"
#include "document/ShowCommands.h"
#include "dialogs/CPrintPreview.h"
#include "playback/CAnimMgr.h"
#include "playback/CExTeCanvas.h"
#include "playback/CFontScanner.h"
#include "playback/CImTransMgr.h"
#include "playback/CSoundMgr.h"
#include "playback/CTextOffscreen.h"
#include "playback/CUITrans.h"
#include "menus/CMainMenu.h"
#include "playback/CPlaybackShortcuts.h"
#include "rooms/CRoomData.h"
#include "shell/CurrentRoom.h"
#include "shell/CZavideza.h"
#include "shell/DataResourceEnv.h"
#include "shell/EditDialogState.h"
#include "shell/ElementHelpers.h"
#include "menus/GlobalMenus.h"

#include <elements/CElSystem.h>
#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>
#include <elements/CPositioner.h>
#include <elements/CResourceEnv.h>

#include <foundation/CHolder.h>
#include <foundation/CModality.h>
#include <foundation/CReceiverData.h>
#include <foundation/CSpoolTable.h>
#include <foundation/CStack.h>
#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>

#include <cstring>

namespace {

// Indexed by room index, like the rooms and labels arrays in gMap. The same text finds the room's
// element under the map at build time and names it to EnterByName, so a changed name or order must
// match the element layout and the room constants.
constexpr const char* kRoomNames[kRoomCount] = {"in room", "seq room", "animate room", "out room"};

// Holds plain pointers that are never deleted through this record. All are set by the build except
// basicCrew, which is valid only while the credits panel has its descendents.
struct SMapRoom {
    CRoomElement* map = nullptr;
    CElement* logo = nullptr;
    CElement* topBorder = nullptr;
    CElement* applicationName = nullptr;
    CElement* sigBackDrop = nullptr;
    CElement* significantOthers = nullptr;
    CElement* basicCrew = nullptr;
    CElement* rooms[kRoomCount] = {};
    CImElement* labels[kRoomCount] = {};
    bool built = false;
};
SMapRoom gMap;

// The one pending switch: its target rides in this record.
CCFEntryParms gSwitchParms;
// True from the posting of a switch until SwitchRoomNow starts on it; meanwhile gSwitchParms holds
// the target asked for last.
bool gSwitchPending = false;

bool CanAct()
{
    CAppl* appl = CAppl::Appl();
    return appl && appl->CanActivate(0);
}

bool EditDialogOpen() { return EditDialogState != kEditDialogNone; }

// Returns 0 so that a procedure can claim the event and finish in one statement; a null hit is
// allowed.
long Claim(CElement* element, CElement** hit)
{
    if (hit)
        *hit = element;
    return 0;
}

// Ignores the parameters it is handed and lets SwitchRoomNow read gSwitchParms, so a target
// changed after the posting still counts.
long RunPendingSwitch(CCFEntryParms&) { return SwitchRoomNow(); }

// The descendents are destroyed, not just hidden, so the next OpenCreditsPanel finds a count of 0
// and constructs them anew. basicCrew was one of them and must be cleared here, or the C key would
// show a dead element.
long CloseCreditsNow(CCFEntryParms&)
{
    if (gMap.significantOthers) {
        gMap.significantOthers->Hide(1);
        gMap.significantOthers->DestroyDescendents(0);
    }
    gMap.basicCrew = nullptr;
    if (gMap.sigBackDrop)
        gMap.sigBackDrop->Hide(1);
    return 0;
}

// Closing goes through the queue because the callers are the panel's own button and key
// procedures, and its descendents should not be destroyed while one of those is still running.
void PostCreditsClosing()
{
    if (CAppl* appl = CAppl::Appl())
        appl->PostToASQ(&CloseCreditsNow, CCFEntryParms());
}

// On failure out is null as well, so a gMap field passed here never keeps an old pointer.
long FindNamed(const char* name, CElement*& out)
{
    out = CElSystem::Get().FindByName(name);
    return out ? 0L : long(kUlvraErrUnexpectedType);
}

// Without any filmstrip the answer is true, so only an existing show with no slides makes the
// print and save keys beep.
bool ShowHasPictures()
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    return !show || show->SlideCount() > 0;
}

// Does nothing when the image is already the right one, so pointer procedures can call it
// repeatedly without showing the same look again.
void ShowLabelImage(CImElement* label, long index)
{
    if (label && label->ImageIndex() != index)
        ShowLook(label, index, 0);
}

}  // namespace

// The static is made on the first call, so a room can register its procedures whatever the order
// in which static objects are initialised.
CRoomServices& RoomServices()
{
    static CRoomServices services;
    return services;
}

const char* RoomElementName(long index) { return index >= 0 && index < kRoomCount ? kRoomNames[index] : nullptr; }

CElement* GetMapRoom() { return gMap.map; }

// Returns false only when there is no map. With a map but no current child the index is kRoomNone;
// a current child that is none of the known rooms counts as the in room.
bool MapRoomShows(long& index)
{
    if (!gMap.map)
        return false;
    CElement* current = gMap.map->CurrentChild();
    index = current ? long(kRoomIn) : long(kRoomNone);
    for (long i = 0; current && i < kRoomCount; ++i)
        if (GetRoomElement(i) == current) {
            index = i;
            break;
        }
    return true;
}

CElement* GetRoomElement(long index) { return index >= 0 && index < kRoomCount ? gMap.rooms[index] : nullptr; }
// Labels count from 1 while rooms count from 0: GetRoomLabel(1) gives labels[0], the label of the
// in room.
CElement* GetRoomLabel(long n) { return n >= 1 && n <= kRoomCount ? gMap.labels[n - 1] : nullptr; }
CElement* GetTopBorder() { return gMap.topBorder; }

long PendingRoomSwitch() { return gSwitchPending ? long(gSwitchParms.Par0()) : long(kRoomNone); }

// The last request wins. If a switch to room 1 is waiting and room 3 is asked for, only the record
// changes, nothing more is posted, and the one queued call goes to room 3.
long SwitchToRoom(long index)
{
    if (index == CurrentRoomIndex())
        return 0;
    gSwitchParms.SetPar0(index);
    if (gSwitchPending)
        return 0;
    CAppl* appl = CAppl::Appl();
    if (!appl)
        return 0;
    // Set before posting, so that the clearing in SwitchRoomNow cannot come first and be
    // overwritten.
    gSwitchPending = true;
    // A nonzero result means nothing was queued. The flag has to drop again, or every later
    // request would merely rewrite the record and no switch would ever run.
    if (appl->PostToASQ(&RunPendingSwitch, gSwitchParms))
        gSwitchPending = false;
    return 0;
}

// n counts from 1, so 3 lights labels[2] with image 1 and gives the others image 0; an n that fits
// no label puts all of them out.
void HighlightRoomLabel(long n)
{
    for (long i = 0; i < kRoomCount; ++i)
        ShowLabelImage(gMap.labels[i], i + 1 == n ? 1 : 0);
}

long SwitchRoomNow()
{
    const long target = long(gSwitchParms.Par0());
    // Cleared before any return below, so a refused switch does not block later ones, and a switch
    // asked for while this one runs is posted afresh.
    gSwitchPending = false;
    // A queued switch can also run after the take-down has emptied gMap, in which case the null
    // map ends it here.
    if (target < 0 || target >= kRoomCount || !gMap.map)
        return kUlvraErrInvalidParameter;
    const long previous = CurrentRoomIndex();
    // Tested again although SwitchToRoom did so, since the record or the current room can have
    // changed while the call was queued.
    if (target == previous)
        return 0;
    // A room that is not built cannot be entered: the map room stays as it is.
    if (!RoomServices().rooms[target].enter)
        return kRoomNotBuilt;

    CloseMainMenus();
    if (CAppl* appl = CAppl::Appl(); appl && appl->Nesting() > 0)
        appl->StopNested();
    CPointerBusy busy;
    CNanoFilmstrip* show = GetNanoFilmstrip();
    // The filmstrip moves up to the map room first, so it is not inside a room when all the rooms
    // are hidden below. The sort and edit cases move it on into the room entered; in the in and
    // out rooms it stays under the map.
    if (show)
        show->MoveToRoom(gMap.map);
    for (CElement* room : gMap.rooms)
        if (room)
            room->Hide(1);
    if (CZavideza* app = CZavideza::Appl())
        DropUndoAction(app->UndoData(), CUndoData::kRoomSwitch);

    // In each case the second argument tells whether the strip's state differs from the room left.
    // In and out rooms both hide it, sort and edit rooms both show it, so going from sort to edit
    // passes false, and going from sort to the in room passes true.
    CCFEntryParms leave, enter;
    long err = 0;
    switch (target) {
    case kRoomIn:
        HighlightRoomLabel(1);
        if (show)
            show->HideAnimated(true, previous != kRoomOut);
        err = gMap.map->EnterByName(kRoomNames[kRoomIn], leave, enter);
        break;
    case kRoomSort:
        HighlightRoomLabel(2);
        err = gMap.map->EnterByName(kRoomNames[kRoomSort], leave, enter);
        // Only a successful entry moves the strip into the room; after an error it stays under the
        // map room.
        if (!err && show) {
            show->MoveToRoom(gMap.rooms[kRoomSort]);
            show->ShowAnimated(true, previous != kRoomEdit);
        }
        break;
    case kRoomEdit:
        HighlightRoomLabel(3);
        err = gMap.map->EnterByName(kRoomNames[kRoomEdit], leave, enter);
        if (!err && show) {
            show->MoveToRoom(gMap.rooms[kRoomEdit]);
            show->ShowAnimated(true, previous != kRoomSort);
        }
        break;
    // Only the out room gets here, as the range was checked above and the other rooms have their
    // own cases.
    default:
        HighlightRoomLabel(4);
        if (show)
            show->HideAnimated(true, previous != kRoomIn);
        err = gMap.map->EnterByName(kRoomNames[kRoomOut], leave, enter);
        break;
    }
    return err;
}

// ---- the map room's procedures ----------------------------------------------

long RoomLabelButtonProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    // Claimed before the tests, so a click that is refused with a beep still counts as handled by
    // the label.
    Claim(element, hit);
    // The room index that BuildRoomSystem stored in the label, counted from 0.
    const long target = long(element->UserData(0));
    // The same test as in SwitchRoomNow, made here so that the user hears a beep at once instead
    // of a queued switch failing silently.
    const bool built = target >= 0 && target < kRoomCount && RoomServices().rooms[target].enter;
    if (!CanAct() || EditDialogOpen() || !built) {
        UlvraBeep_();
        return 0;
    }
    if (CPlaybackShortcuts* keys = GetPlaybackShortcuts())
        if (keys->Panel() && keys->Panel()->Visible())
            keys->Hide();
    return SwitchToRoom(target);
}

long RoomLabelPointerProc(CElement* element, const C2iVector& point)
{
    auto* label = dynamic_cast<CImElement*>(element);
    if (!label)
        return 0;
    const bool inside = label->LocalLocation().Contains(point);
    // Image 0 is the plain label, 1 the current room's and 2 the one under the pointer. A label
    // showing 1 passes through both branches unchanged, so hovering never disturbs the mark of the
    // current room. The second branch also puts out a hovered label when a dialog opens with the
    // pointer still on it.
    if (inside && CanAct() && !EditDialogOpen()) {
        if (label->ImageIndex() == 0)
            ShowLabelImage(label, 2);
    } else if (label->ImageIndex() == 2) {
        ShowLabelImage(label, 0);
    }
    return 0;
}

long ApplicationNamePointerProc(CElement* element, const C2iVector& point)
{
    auto* name = dynamic_cast<CImElement*>(element);
    if (!name)
        return 0;
    if (name->LocalLocation().Contains(point) && CanAct()) {
        // This element has two images only: 1 is lit. It stays lit after the pointer leaves for as
        // long as the main menu is showing, since the menu opens from it.
        if (name->ImageIndex() == 0)
            ShowLabelImage(name, 1);
    } else if (name->ImageIndex() == 1 && !IsMainMenuShowing()) {
        ShowLabelImage(name, 0);
    }
    return 0;
}

long ApplicationNameButtonProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    Claim(element, hit);
    CMainMenu* menu = GetMainMenu();
    if (!menu)
        return 0;
    const CiRect at = element->LocalToUlvraDesktop(element->LocalLocation());
    // The menu goes at the name's left edge and 6 above its bottom: with a bottom of 40 in desktop
    // coordinates, it is placed at 34.
    menu->PlaceAt(at.left, at.bottom - 6, 1, 1);
    menu->openedFromAppNameMenu = 1;
    menu->Show(1, 0);
    return 0;
}

long OpenCreditsPanel()
{
    CElement* panel = gMap.significantOthers;
    if (!panel || !gMap.sigBackDrop)
        return kUlvraErrUnexpectedType;
    // Descendents are constructed on opening, the first time and after each closing; when the
    // panel is already open this part is skipped and its contents are kept.
    if (panel->DescendentCount() == 0) {
        panel->ConstructDescendents(1, 1);
        gMap.basicCrew = panel->FindByPathName("basicCrew");
        if (!gMap.basicCrew)
            return kUlvraErrUnexpectedType;
        // A large screen gets the panel laid out for 800 x 600.
        CElement* parent = panel->Parent();
        // A parent exactly 640 wide keeps the panel's own layout. The positioner is copied,
        // changed and set back, and the panel keeps its top left corner.
        if (parent && parent->Location().Width() > 640 && panel->Positioner()) {
            CPositioner p = *panel->Positioner();
            p.SetReference(C2Vector(800, 600));
            panel->SetPositioner(p);
            panel->SetLocation(panel->Location().TopLeft(), 0);
        }
    }
    gMap.sigBackDrop->Show(1);
    panel->Show(1);
    return 0;
}

long LogoButtonProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    Claim(element, hit);
    if (!CanAct() || EditDialogOpen()) {
        UlvraBeep_();
        return 0;
    }
    return OpenCreditsPanel();
}

long CreditsButtonProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    // A hidden panel returns without claiming, so the click is left to other elements; the key
    // procedure does the same.
    if (!element->Visible())
        return 0;
    Claim(element, hit);
    PostCreditsClosing();
    return 0;
}

long CreditsKeyProc(CElement* element, CElement** hit, CReceiverData* data)
{
    if (!element->Visible() || !data)
        return 0;
    Claim(element, hit);
    const unsigned long c = data->CharCode();
    // C, in either case, shows the crew and keeps the panel open, even when there is no crew
    // element to show. Any other character closes the panel.
    if ((c == 'c' || c == 'C') && gMap.basicCrew)
        gMap.basicCrew->Show(1);
    else if (c != 'c' && c != 'C')
        PostCreditsClosing();
    return 0;
}

long MapRoomKeyProc(CElement* element, CElement** hit, CReceiverData* data)
{
    // Plain typing is not claimed here; only keys held with Control or Command are shortcuts.
    if (!data || !(data->ControlWasDown() || data->CommandWasDown()))
        return 0;
    unsigned long c = data->CharCode();
    // Lower case is folded so that one case label serves both: 's' is 115, less 32 gives 83, which
    // is 'S'.
    if (c >= 'a' && c <= 'z')
        c -= 'a' - 'A';
    // The key-down carries the letter; the character that follows with
    // Control held is a control code, which is not read a second time.
    const bool shift = data->ShiftWasDown();
    switch (c) {
    case 'P':
        Claim(element, hit);
        if (!ShowHasPictures()) {
            UlvraBeep_();
            return 0;
        }
        if (CPrintPreview* preview = GetPrintPreview(); preview && preview->IsValid()) {
            if (shift)
                preview->PrintSetup();
            else
                preview->Print(-1, 0);
        }
        return 0;
    case 'O': {
        if (EditDialogOpen())
            return Claim(element, hit);
        // Only a show opened successfully from the in room leads to the sort room; from any other
        // room the user stays put.
        if (OpenShow(nullptr, GetNanoFilmstrip()) == 0 && CurrentRoomIndex() == kRoomIn)
            SwitchToRoom(kRoomSort);
        return 0;
    }
    case 'S':
        Claim(element, hit);
        if (!ShowHasPictures()) {
            UlvraBeep_();
            return 0;
        }
        SaveShow(shift);
        return 0;
    case 'N':
        if (EditDialogOpen())
            return Claim(element, hit);
        // The counterpart for a new show: after success in the out room the user returns to the in
        // room to gather pictures.
        if (NewShow(true) == 0 && CurrentRoomIndex() == kRoomOut)
            SwitchToRoom(kRoomIn);
        return 0;
    case 'M':
        Claim(element, hit);
        OpenCreditsPanel();
        return 0;
    case 'B':
        if (shift) {
            CUITrans benchmark(false);
            benchmark.RunBenchmark();
        }
        return 0;
    default:
        return 0;
    }
}

// ---- the saved state ----------------------------------------------------------

long PushStateVersion(CStack& stack, const char* version)
{
    // The field has a fixed size and is zero-filled, so the reader can pop the same number of
    // bytes whatever the text. Copying one byte less than the size keeps a final zero; a longer
    // text is cut.
    char field[kStateVersionBytes] = {};
    std::strncpy(field, version, sizeof field - 1);
    return stack.Push(field, sizeof field);
}

long PopStateVersion(CStack& stack, const char* version, bool& same)
{
    same = false;
    char field[kStateVersionBytes] = {};
    if (long err = stack.Pop(field, sizeof field))
        return err;
    // The bytes come from saved data and may lack a terminator, which strcmp needs.
    field[sizeof field - 1] = 0;
    same = std::strcmp(field, version) == 0;
    return 0;
}

// The stack gives back last what was pushed first, so the version goes on last and the reader can
// check it before touching anything else. ReadMapRoomState must pop in exactly the reverse order:
// version, desktop, room.
long WriteMapRoomState(CStack& stack, CDesktop* desktop, long room)
{
    // Written high byte first by hand, so the saved bytes do not depend on the machine: room 2
    // becomes 0, 0, 0, 2.
    unsigned char word[4] = {uint8_t(uint32_t(room) >> 24), uint8_t(uint32_t(room) >> 16),
                             uint8_t(uint32_t(room) >> 8), uint8_t(room)};
    if (long err = stack.Push(word, sizeof word))
        return err;
    if (desktop)
        if (long err = desktop->Flatten(stack))
            return err;
    return PushStateVersion(stack, kMapRoomStateVersion);
}

long ReadMapRoomState(CStack& stack, CDesktop* desktop, long& room, bool& matched)
{
    room = kRoomIn;
    matched = false;
    bool same = false;
    if (long err = PopStateVersion(stack, kMapRoomStateVersion, same))
        return err;
    // Another version is not an error: matched stays false, the rest is left unread and the caller
    // goes on with its defaults.
    if (!same)
        return 0;
    if (!desktop || !desktop->IsValid())
        return kUlvraErrOutOfMemory;
    if (long err = desktop->Expand(stack))
        return err;
    unsigned char word[4] = {};
    // The value is dropped, but popping it still proves that the record is complete; a missing
    // word returns an error and leaves matched false.
    if (long err = stack.Pop(word, sizeof word))
        return err;
    // The program always starts in the in room, whatever room was saved.
    matched = true;
    return 0;
}

long SaveMapRoomState(CResourceEnv* env)
{
    // Nothing to save is reported as success, so a take-down after an incomplete build passes
    // through here quietly.
    if (!gMap.map || !gMap.map->IsValid())
        return 0;
    auto* table = GetImLinkTable();
    if (!table || !table->IsValid())
        return 0;
    CHolder holder(table, 1);
    if (!holder.IsHeld())
        return kUlvraErrOutOfMemory;
    CStack stack;
    if (!stack.IsValid())
        return kUlvraErrOutOfMemory;
    if (long err = WriteMapRoomState(stack, GetDesktop(), CurrentRoomIndex()))
        return err;
    return stack.SaveToAtom(env, kMapRoomStateAtom, kMapRoomStateType);
}

long LoadMapRoomState(long& room, CResourceEnv* env)
{
    room = kRoomIn;
    auto* table = GetImLinkTable();
    if (!table || !table->IsValid())
        return 0;
    CHolder holder(table, 1);
    if (!holder.IsHeld())
        return kUlvraErrOutOfMemory;
    CStack stack;
    if (!stack.IsValid())
        return kUlvraErrOutOfMemory;
    long err = stack.LoadFromAtom(env, kMapRoomStateAtom, kMapRoomStateType);
    // No saved atom, as on a first start, is normal: the room stays the in room and the build goes
    // on.
    if (err == kUlvraErrNotFound)
        return 0;
    if (err)
        return err;
    // Needed only as the reader's output; room itself keeps kRoomIn on every path.
    long saved = kRoomIn;
    bool matched = false;
    if ((err = ReadMapRoomState(stack, GetDesktop(), saved, matched)))
        return err;
    if (!matched)
        return 0;
    // Reached only when a matching state was read; the show's file is reset before the new show is
    // made.
    if (CNanoFilmstrip* show = GetNanoFilmstrip()) {
        show->ResetShowFile();
        NewShow(true);
    }
    return 0;
}

// ---- building and taking down -------------------------------------------------

long BuildRoomSystem()
{
    CZavideza* app = CZavideza::Appl();
    if (!app || !app->MainCanvas() || !app->MainCanvas()->ElSystem())
        return kUlvraErrNotFound;
    if (gMap.built)
        return kUlvraErrUnexpectedStatus;
    // Set before anything can fail, so TakeDownRoomSystem also clears up after a build that
    // stopped halfway, and a second build is refused until it has run.
    gMap.built = true;

    CElement* map = nullptr;
    CElement* labelShadows = nullptr;
    const struct {
        const char* name;
        CElement** out;
    } named[] = {
        {"map room", &map}, {"kelo logo", &gMap.logo}, {"top border", &gMap.topBorder},
        {"applicationName", &gMap.applicationName}, {"roomLabelShadows", &labelShadows},
        {"sigBackDrop", &gMap.sigBackDrop}, {"significantOthers", &gMap.significantOthers},
    };
    // Every one of these elements is required; the first one missing ends the build with its
    // error, which is why they are used below without null tests.
    for (const auto& n : named)
        if (long err = FindNamed(n.name, *n.out))
            return err;
    gMap.map = dynamic_cast<CRoomElement*>(map);
    if (!gMap.map)
        return kUlvraErrUnexpectedType;

    gMap.logo->SetButtonProc(&LogoButtonProc);
    gMap.applicationName->SetButtonProc(&ApplicationNameButtonProc);
    gMap.applicationName->SetPointerProc(&ApplicationNamePointerProc);
    for (long i = 0; i < kRoomCount; ++i) {
        if (long err = FindElementByPath(map, kRoomNames[i], &gMap.rooms[i]))
            return err;
        // The procedures are handed over at this moment, and one registered later is not passed on
        // by this loop. A room without an enter procedure is accepted here but refused by
        // SwitchRoomNow.
        const CRoomProcs& procs = RoomServices().rooms[i];
        gMap.map->SetEnterProc(gMap.rooms[i], procs.enter);
        gMap.map->SetLeaveProc(gMap.rooms[i], procs.leave);
    }
    gMap.significantOthers->SetButtonProc(&CreditsButtonProc);
    gMap.significantOthers->SetKeyProc(&CreditsKeyProc);
    for (long i = 0; i < kRoomCount; ++i) {
        char name[16] = {};
        std::snprintf(name, sizeof name, "roomLabel%ld", i + 1);
        if (long err = FindElementOfType(labelShadows, name, gMap.labels[i]))
            return err;
    }
    gMap.map->SetKeyProc(&MapRoomKeyProc);
    gSwitchPending = false;
    for (long i = 0; i < kRoomCount; ++i) {
        gMap.labels[i]->SetButtonProc(&RoomLabelButtonProc);
        gMap.labels[i]->SetPointerProc(&RoomLabelPointerProc);
        // Ties the two ways of counting together: the element roomLabel3 is labels[2] and carries
        // 2, so a click on it asks for room 2, and HighlightRoomLabel(3) lights it.
        gMap.labels[i]->SetUserData(0, i);
    }

    auto* scanner = new CFontScanner();
    if (!scanner)
        return kUlvraErrOutOfMemory;
    // Handed to the global before scanning, so that if a later step fails the take-down still
    // finds and deletes it. The transition manager, animation manager and room data below follow
    // the same pattern.
    SetFontScanner(scanner);
    if (long err = scanner->Scan())
        return err;
    if (!scanner->IsValid())
        return kUlvraErrFailedCreation;

    // An existing canvas is kept; otherwise one is made from the resource environment the map was
    // last set up with.
    if (!GetTextEditorCanvas()) {
        CResourceEnv* env = nullptr;
        map->LastSetupResEnv(env);
        if (long err = MakeTextEditorCanvas(env))
            return err;
    }
    if (long err = CreateMonoTextBitmap())
        return err;

    auto* transitions = new CImTransMgr();
    if (!transitions)
        return kUlvraErrOutOfMemory;
    SetTransMgr(transitions);
    if (!transitions->IsValid())
        return kUlvraErrOutOfMemory;
    if (long err = transitions->LoadPlugIns())
        return err;
    auto* animations = new CAnimMgr();
    if (!animations)
        return kUlvraErrOutOfMemory;
    SetAnimMgr(animations);
    if (!animations->IsValid())
        return kUlvraErrOutOfMemory;
    if (long err = animations->LoadPlugIns())
        return err;

    if (long err = CreateNanoFilmstrip(gMap.rooms[kRoomIn]))
        return err;
    long err = OpenPopUpMenuEnv();
    if (err)
        return err;

    auto* data = new CRoomData(map);
    if (!data)
        return kUlvraErrOutOfMemory;
    SetRoomData(data);
    if (!data->IsValid())
        return kUlvraErrOutOfMemory;
    if ((err = CreateSoundMgr()))
        return err;
    const CRoomProcs& in = RoomServices().rooms[kRoomIn];
    // Of the rooms, only the in room is built here, and building is optional. It comes before the
    // saved state is loaded and before any room is entered.
    if (in.build)
        if ((err = in.build(gMap.rooms[kRoomIn])))
            return err;

    long room = kRoomIn;
    if ((err = LoadMapRoomState(room, nullptr)))
        return err;
    // The first room takes the same queued path as later ones, so it is not entered inside the
    // build. SwitchToRoom returns 0 even when it could not post.
    return SwitchToRoom(room);
}

void TakeDownRoomSystem()
{
    if (!gMap.built)
        return;
    if (gMap.map)
        gMap.map->SetCustomProc(nullptr);
    // The map's state goes first, while its element, the desktop and the current room can still be
    // read. All rooms then save before the first is taken down, so no room saves after another has
    // already gone.
    SaveMapRoomState(nullptr);
    for (long i : {kRoomIn, kRoomSort, kRoomEdit, kRoomOut})
        if (auto save = RoomServices().rooms[i].saveState)
            save(nullptr);
    for (long i : {kRoomIn, kRoomSort, kRoomOut, kRoomEdit})
        if (auto takeDown = RoomServices().rooms[i].takeDown)
            takeDown();

    CRoomData* data = GetRoomData();
    // The global is cleared before the object is deleted, so code reached from the destructor
    // finds null and not a half-destroyed object. The managers below are handled alike.
    SetRoomData(nullptr);
    delete data;
    DestroyMonoTextBitmap();
    DeleteTextEditorCanvas();
    CFontScanner* scanner = GetFontScanner();
    SetFontScanner(nullptr);
    delete scanner;
    CImTransMgr* transitions = GetTransMgr();
    SetTransMgr(nullptr);
    delete transitions;
    CAnimMgr* animations = GetAnimMgr();
    SetAnimMgr(nullptr);
    delete animations;
    CloseSavedFile();
    if (GetFilmstrip())
        DeleteFilmstrip();
    DestroyNanoFilmstrip();
    DestroySoundMgr();
    // Menus a room left behind would outlive the environment they are from.
    DestroyMainMenus();
    ClosePopUpMenuEnv();
    // Forgets the elements without deleting them and clears the built mark, so the system can be
    // built again; a switch still in the queue will find no map.
    gMap = SMapRoom();
    gSwitchPending = false;
}
