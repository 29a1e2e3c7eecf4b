/*
 * Builds, runs and takes down the room where pebbles are sorted and added to the show.
 * InstallSortRoom hands the entry points to the room table; entering builds the room if need be,
 * restores its saved state and hangs the shared pebble container in it, and leaving parks the
 * container again. The element procedures share gSort, which holds the room's elements and the
 * panels, sizer and tip made for it. Pointer moves drive the rest: they carry a changed mode to
 * the pebble holder, place the pointer shape and bring up the loader. Taking down empties the
 * procedures before deleting the objects they lead to.
 */
#include "rooms/SortRoom.h"

#include "arrange/CPebbleNet.h"
#include "arrange/CPebbleSizer.h"
#include "arrange/CPebbleSysOps.h"
#include "arrange/CSortRoomLeftPanel.h"
#include "arrange/CSortRoomRightPanel.h"
#include "arrange/PebbleCreation.h"
#include "document/CFilmstrip.h"
#include "document/CNanoFilmstrip.h"
#include "menus/CEditMenu.h"
#include "menus/GlobalMenus.h"
#include "playback/CPlaybackShortcuts.h"
#include "playback/PlayShow.h"
#include "rooms/CRoomData.h"
#include "rooms/InRoom.h"
#include "rooms/MapRoom.h"
#include "rooms/PebblePress.h"
#include "rooms/RoomProcedures.h"
#include "shell/CZavideza.h"
#include "shell/CurrentRoom.h"
#include "shell/ElementHelpers.h"
#include "widgets/CPopUpName.h"
#include "widgets/EditRoomPreviews.h"

#include <elements/CElDragRecord.h>
#include <elements/CElSystem.h>
#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>
#include <elements/CPositioner.h>
#include <elements/CTxElement.h>

#include <foundation/CAppl.h>
#include <foundation/CPlatformData.h>
#include <foundation/CReceiverData.h>
#include <foundation/CStack.h>
#include <foundation/CTimer.h>
#include <foundation/UlvraErrors.h>
#include <win32/Win32.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Element names from the room downwards, parted by '|'.
constexpr const char* kLoaderPath = "loaderLayer|loaderContainer|loader";
constexpr const char* kKeysPath = "seq room keys";

// The elements belong to the element tree and are only pointed at. The sizer, the two panels and
// the tip are made by the build and deleted by TakeDownSortRoom.
struct SSortRoom {
    CElement* map = nullptr;
    CElement* room = nullptr;
    CImElement* loader = nullptr;
    CImElement* dropPointer = nullptr;
    CImElement* deletePointer = nullptr;
    CElement* keys = nullptr;
    CPebbleSizer* sizer = nullptr;
    CSortRoomLeftPanel* left = nullptr;
    CSortRoomRightPanel* right = nullptr;
    CPopUpName* tip = nullptr;
    bool built = false;
};
SSortRoom gSort;

// Kept while the room is not shown and across its building.
long gRememberedMode = kPointerStandard;
// Where the loader was last placed; while the anchor stays the same, a shown loader is not placed
// again.
C2iVector gLastAnchor{0, 0};
// Spaces out the loader's placing; each placing pass starts it anew.
CTimer gLoaderTimer;
// Static, so it outlives the key procedure that posts it with PlaySortRoomShow.
CCFEntryParms gPlayParms;

// Having no application counts as being unable to act.
bool CanAct()
{
    CAppl* appl = CAppl::Appl();
    return appl && appl->CanActivate(0);
}

// Names the element that takes the event. A caller may pass a null hit, and then nothing is
// written.
void Claim(CElement* element, CElement** hit)
{
    if (hit)
        *hit = element;
}

CElement* SecondTop()
{
    CZavideza* app = CZavideza::Appl();
    return app && app->MainCanvas() ? app->MainCanvas()->SecondTop() : nullptr;
}

// The press mode is kept in slot 0 of the pebble holder's user data, where HolderMode reads it
// back. With no holder the write is dropped and the read gives kPointerStandard.
void SetHolderMode(long mode)
{
    if (CTxElement* holder = GetPebbleHolder())
        holder->SetUserData(0, mode);
}

long HolderMode()
{
    CTxElement* holder = GetPebbleHolder();
    return holder ? long(holder->UserData(0)) : long(kPointerStandard);
}

// The room index alone is not enough: the element must exist and be visible too.
bool SortRoomShown() { return CurrentRoomIndex() == kRoomSort && gSort.room && gSort.room->Visible(); }

// The pointer shape that follows the pointer in the delete and sequence
// modes, placed beside the arrow, inside the room.
void TrackPointerShape(const C2iVector& desktop)
{
    const long mode = SortPointerMode();
    // At most one shape is wanted. Null means neither, and the loop below then hides both.
    CImElement* wanted = nullptr;
    if (SortRoomShown() && CanAct() && !IsMainMenuShowing())
        wanted = mode == kPointerDelete ? gSort.deletePointer : mode == kPointerSequence ? gSort.dropPointer : nullptr;
    for (CImElement* shape : {gSort.deletePointer, gSort.dropPointer}) {
        // The wanted shape is passed over, so that it is not hidden and shown again on each move.
        if (!shape || shape == wanted)
            continue;
        if (shape->Shown())
            shape->Hide(1);
    }
    if (!wanted || !gSort.room)
        return;
    const CiRect inside = gSort.room->LocalLocation();
    const C2iVector at = gSort.room->UlvraDesktopToLocal(desktop);
    if (!inside.Contains(at)) {
        if (wanted->Shown())
            wanted->Hide(1);
        return;
    }
    // With the pointer at 100, 50 in the room the shape's corner goes to 114, 64. The location is
    // set only when it differs from the present one.
    const C2iVector beside(at.x + 14, at.y + 14);
    const CiRect now = wanted->Location();
    if (now.left != beside.x || now.top != beside.y)
        wanted->SetLocation(beside, 1);
    if (!wanted->Shown())
        wanted->Show(1);
}

// The mode the right panel switched to reaches the pebbles' press.
void ApplyPointerMode()
{
    if (!SortPointerModeChanged())
        return;
    // The change is used up even when the room is not shown. The holder then keeps its mode, and
    // SortRoomEnter later sets it from gRememberedMode.
    ClearSortPointerModeChanged();
    if (SortRoomShown())
        SetHolderMode(SortPointerMode());
}

// Hides both shapes whatever the mode, for leaving and taking down, where no pointer move can be
// counted on to do it.
void ForgetShape()
{
    for (CImElement* shape : {gSort.deletePointer, gSort.dropPointer})
        if (shape && shape->Shown())
            shape->Hide(1);
}

void HideLoader()
{
    if (gSort.loader && gSort.loader->Shown())
        gSort.loader->Hide(1);
}

}  // namespace

void ResetSortChoice()
{
    // The panel is missing before the build and after the take-down, while PebbleRoomServices may
    // still lead here; the call then does nothing.
    if (gSort.left)
        gSort.left->ResetChoice();
}

namespace {

void BigStripFollows()
{
    CFilmstrip* big = GetFilmstrip();
    CNanoFilmstrip* show = GetNanoFilmstrip();
    // The small strip leads and the big one takes over its current index. When both names give the
    // same object there is nothing to follow.
    if (big && big->IsValid() && show && static_cast<CFilmstrip*>(show) != big)
        big->SetCurrentSlide(show->CurrentIndex());
}

// Left or Right held: the steps, then the strips and the edit room's
// previews brought to the slide it ended on.
void HoldArrow(bool forward)
{
    StepShowWhileArrowHeld(forward, kSortRoomArrowRepeat);
    RefreshEditRoomPreviews(true);
}

long SortWithKey(long kind)
{
    CPebbleSysOps* ops = GetPebbleSysOps();
    if (!ops)
        return 0;
    CAppl* appl = CAppl::Appl();
    // Option held with the letter turns the order round: S gives Sort(4, 0), Option with S gives
    // Sort(4, 1).
    const unsigned char reverse = appl && appl->OptionDown() ? 1 : 0;
    // Captured before Sort has a chance to move the pebbles.
    ops->CaptureGeometry();
    ResetSortChoice();
    return ops->Sort(kind, reverse);
}

// 0 means the letter is no sort key, and CharacterKey then tries its other keys. The kinds run
// from 1 to 6, so none is mistaken for it.
long SortKindOfLetter(unsigned long c)
{
    switch (c) {
    case 'h': case 'H': return 1;
    case 'w': case 'W': return 2;
    case 't': case 'T': return 3;
    case 's': case 'S': return 4;
    case 'n': case 'N': return 5;
    case 'd': case 'D': return 6;
    default: return 0;
    }
}

// The keys with Control (or Command) held; the key-down carries the letter.
long ControlKey(CElement* element, CElement** hit, unsigned long c)
{
    // Small letters become capitals so that one case serves both: 'a' is 97, less 32 gives 65,
    // which is 'A'.
    if (c >= 'a' && c <= 'z')
        c -= 'a' - 'A';
    CPebbleSysOps* ops = GetPebbleSysOps();
    CZavideza* app = CZavideza::Appl();
    switch (c) {
    case 'A':
        Claim(element, hit);
        return ops ? ops->SelectAll(1) : 0;
    case 'I':
        Claim(element, hit);
        return ops ? ops->InvertSelection() : 0;
    case 'C':
        if (CEditMenu* menu = GetEditMenu())
            menu->CopySelectedSlide();
        return 0;
    case 'V':
        if (CEditMenu* menu = GetEditMenu())
            menu->PostPaste();
        return 0;
    case 'H':
        if (CPlaybackShortcuts* keys = GetPlaybackShortcuts())
            return keys->Show();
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

// The keys told by their virtual key code, from key-down messages.
bool VirtualKey(CElement* element, CElement** hit, unsigned long key, bool shift)
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    switch (key) {
    case VK_TAB:
        Claim(element, hit);
        CycleSelectionMode();
        // Passes the new mode to the holder at once; otherwise a press before the next pointer
        // move would still follow the old one.
        ApplyPointerMode();
        return true;
    case VK_HOME:
        Claim(element, hit);
        if (show)
            show->GoToFirst();
        return true;
    case VK_END:
        Claim(element, hit);
        if (show)
            show->GoToLast();
        return true;
    case VK_DELETE:
    case VK_BACK:
        // With no pebble selected the key is the film strips' (their
        // selected slides).
        if (SharedSelectedCount() <= 0)
            return false;
        Claim(element, hit);
        // The tip goes first, as it may be naming a pebble that is about to be deleted.
        if (gSort.tip)
            gSort.tip->Dismiss();
        if (CPebbleSysOps* ops = GetPebbleSysOps())
            ops->DeleteSelected();
        ResetSortChoice();
        return true;
    case VK_LEFT:
        Claim(element, hit);
        // Shift makes the arrow jump straight to the first slide; without it HoldArrow steps for
        // as long as the key is held.
        if (shift) {
            if (show)
                show->GoToFirst();
            RefreshEditRoomPreviews(true);
        } else {
            HoldArrow(false);
        }
        return true;
    case VK_RIGHT:
        Claim(element, hit);
        if (shift) {
            if (show)
                show->GoToLast();
        } else {
            HoldArrow(true);
        }
        return true;
    default:
        return false;
    }
}

// The keys told by their character, from character messages only.
long CharacterKey(CElement* element, CElement** hit, unsigned long c)
{
    // The sort letters are tried first, so h, w, t, s, n and d cannot be given another meaning in
    // the switch below.
    if (const long kind = SortKindOfLetter(c)) {
        Claim(element, hit);
        return SortWithKey(kind);
    }
    CPebbleSysOps* ops = GetPebbleSysOps();
    switch (c) {
    case 'p':
    case 'P':
        Claim(element, hit);
        // Playing is posted to the run loop, so this key procedure returns before the show starts.
        if (CAppl* appl = CAppl::Appl())
            appl->PostToASQ(&PlaySortRoomShow, gPlayParms);
        return 0;
    case ' ':
        Claim(element, hit);
        ToggleSelectionMode();
        ApplyPointerMode();
        return 0;
    case 'g':
    case 'G':
        Claim(element, hit);
        return ops ? ops->GatherSpiral(1, 1) : 0;
    // On many keyboards '=' shares a key with '+', and '_' with '-', so the pebbles can be scaled
    // with or without Shift.
    case '+':
    case '=':
        Claim(element, hit);
        return ScalePebbles(SharedPebbleContainer(), kSortRoomGrow, 1);
    case '-':
    case '_':
        Claim(element, hit);
        return ScalePebbles(SharedPebbleContainer(), kSortRoomShrink, 1);
    case '1':
        Claim(element, hit);
        return SwitchToRoom(kRoomIn);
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

// Fits BuildSortRoom to the room table's build slot, whose element this room does not need.
long BuildRoom(CElement*) { return BuildSortRoom(); }

// Sorted pebbles are laid out in the room's "sortArea" (above the film
// strips, where they would hide slides and take the strips' presses), as
// fractions of the container, which fills the room.
void KeepSortsClearOfTheStrips(CPebbleSysOps* ops, CElement* container)
{
    // The caller has tested ops; here it is used as it comes. A room without a "sortArea" leaves
    // the layout area as it is.
    CElement* area = gSort.room ? gSort.room->FindByPathName("sortArea") : nullptr;
    if (!area || !container)
        return;
    // Both boxes are taken to desktop coordinates, as the area and the container each have their
    // own local ones.
    const CiRect box = container->LocalToUlvraDesktop(container->LocalLocation());
    const CiRect at = area->LocalToUlvraDesktop(area->LocalLocation());
    const float w = float(box.Width()), h = float(box.Height());
    // An empty container would mean dividing by zero, and an empty area would leave the sorts no
    // space.
    if (w <= 0 || h <= 0 || at.Width() <= 0 || at.Height() <= 0)
        return;
    // The order is top, left, bottom, right. For a container of 1000 by 800 at 0, 0 and an area
    // from 100, 160 to 900, 480 the fractions are 0.2, 0.1, 0.6 and 0.9.
    ops->SetLayoutArea(float(at.top - box.top) / h, float(at.left - box.left) / w, float(at.bottom - box.top) / h,
                       float(at.right - box.left) / w);
}

long MakeNameTip(CElement* room)
{
    if (gSort.tip)
        return 0;
    CResourceEnv* env = room->DescendencyRes();
    // Without a resource environment among its ancestors the room falls back on the one it was
    // last set up with.
    if (!env)
        room->LastSetupResEnv(env);
    auto* tip = new CPopUpName(SharedPebbleContainer(), room, env);
    if (!tip)
        return kUlvraErrOutOfMemory;
    // Stored before BuildTip runs, so that TakeDownSortRoom also deletes a tip whose building
    // failed.
    gSort.tip = tip;
    SetRoomNameTip(kRoomSort, tip);
    if (long err = tip->BuildTip(1))
        return err;
    tip->SetDelaySeconds(kSortRoomTipSeconds);
    tip->SetFadeSeconds(kSortRoomTipSeconds);
    return 0;
}

}  // namespace

CElement* GetSortRoomElement() { return gSort.room; }
CSortRoomLeftPanel* GetSortRoomLeftPanel() { return gSort.left; }
CPopUpName* GetSortRoomNameTip() { return gSort.tip; }
CImElement* GetLoader() { return gSort.loader; }
CImElement* GetDropPointer() { return gSort.dropPointer; }
CImElement* GetDeletePointer() { return gSort.deletePointer; }
long RememberedPointerMode() { return gRememberedMode; }
bool SortRoomBuilt() { return gSort.built; }

// Installed as the room's roomDataMade procedure: once the data is made, the loader waits a full
// kLoaderIntervalMs before it can appear.
void RestartLoaderTimer() { gLoaderTimer.RememberMilliSeconds(); }

// ---- building and taking down -------------------------------------------------------

long BuildSortRoom()
{
    // A built room is left alone. After a failed build the flag is still false, so the next call
    // goes through the steps again, looking up the elements anew and keeping the sizer and panels
    // it finds in gSort.
    if (gSort.built)
        return 0;
    CZavideza* app = CZavideza::Appl();
    if (!app || !app->MainCanvas() || !app->MainCanvas()->ElSystem())
        return kUlvraErrNotFound;
    // The search for the sort room starts here, and the paths further down start from the sort
    // room.
    gSort.map = CElSystem::Get().FindByName("map room");
    if (!gSort.map)
        return kUlvraErrUnexpectedType;
    if (long err = FindElementByPath(gSort.map, "seq room", &gSort.room))
        return err;

    CElement* loader = nullptr;
    if (FindElementByPath(gSort.room, kLoaderPath, &loader) != 0)
        return kUlvraErrOutOfMemory;
    // The lookup gives a plain element. One that is not an image element casts to null and ends
    // the build.
    gSort.loader = dynamic_cast<CImElement*>(loader);
    if (!gSort.loader || !gSort.loader->IsValid())
        return kUlvraErrOutOfMemory;
    gSort.loader->SetPointerProc(&LoaderPointerProc);
    gSort.loader->SetButtonProc(&LoaderButtonProc);
    // Starts hidden; LoaderPointerProc shows it once pebbles are selected.
    gSort.loader->Hide(0);

    CElement* second = SecondTop();
    if (!second)
        return kUlvraErrNotFound;
    // A build before this one has put the shapes in the room already.
    for (auto [name, shape] : {std::pair{"drop pointer", &gSort.dropPointer}, {"delete pointer", &gSort.deletePointer}})
        if (FindElementOfType(gSort.room, name, *shape) != 0)
            if (long err = FindElementOfType(second, name, *shape))
                return err;
    // The shapes are drawn in the room, above everything in it.
    for (CImElement* shape : {gSort.dropPointer, gSort.deletePointer}) {
        // Both shapes start hidden, and TrackPointerShape shows the one its mode needs.
        shape->Hide(0);
        // A shape still elsewhere is taken out of its parent first, so that it never hangs in two
        // places. DestroyDescendent must leave the shape alive here, because the same pointer is
        // added to the room on the next line. The priority is only 15 below the largest signed
        // 32-bit number.
        if (shape->Parent() != gSort.room) {
            shape->Parent()->DestroyDescendent(shape, 0, 0);
            gSort.room->AddDescendent(shape, 0x7FFFFFF0);
        }
    }

    // The room's keys come before the film strips' (whose Delete would
    // take the highlighted current slide while pebbles are selected).
    if (long err = FindElementByPath(gSort.room, kKeysPath, &gSort.keys))
        return err;
    // The procedure sits on this separate element, but SortRoomKeyProc claims keys in the name of
    // the room.
    gSort.keys->SetKeyProc(&SortRoomKeyProc);

    CElement* part = nullptr;
    if (long err = FindElementByPath(gSort.room, "pebbleSizer", &part))
        return err;
    if (!gSort.sizer) {
        gSort.sizer = new CPebbleSizer();
        if (!gSort.sizer || !gSort.sizer->IsValid())
            return kUlvraErrOutOfMemory;
        // Made known to the rest of the program before its Setup; TakeDownSortRoom withdraws it
        // before the delete.
        SetPebbleSizer(gSort.sizer);
        if (long err = gSort.sizer->Setup(part, 0))
            return err;
    }
    if (long err = FindElementByPath(gSort.room, "leftPanelContainer", &part))
        return err;
    if (!gSort.left) {
        gSort.left = new CSortRoomLeftPanel();
        if (!gSort.left || !gSort.left->IsValid())
            return kUlvraErrOutOfMemory;
        if (long err = gSort.left->Setup(part, 1))
            return err;
    }
    if (long err = FindElementByPath(gSort.room, "rightPanelContainer", &part))
        return err;
    if (!gSort.right) {
        gSort.right = new CSortRoomRightPanel();
        if (!gSort.right || !gSort.right->IsValid())
            return kUlvraErrOutOfMemory;
        if (long err = gSort.right->Setup(part, 1))
            return err;
        // The plate's text comes up with the plate, not before it.
        if (CTxElement* plate = gSort.right->Plate(); plate && plate->ImOpacity() <= 0.0f)
            plate->SetTxOpacity(0.0f, 0);
    }

    gSort.room->SetCustomProc(&SortRoomCustomProc);
    // The big strip is made from the small strip's sequence and undo copy, so the small one must
    // exist by now. A big strip that is already there is kept.
    if (!GetFilmstrip()) {
        CNanoFilmstrip* show = GetNanoFilmstrip();
        if (!show)
            return kUlvraErrOutOfMemory;
        if (long err = CreateFilmstrip(gSort.room, show->Sequence(), show->UndoCopy()))
            return err;
    }
    gSort.room->SetPointerProc(&SortRoomPointerProc);
    gSort.room->SetButtonProc(&SortRoomButtonProc);
    gSort.room->SetHeartbeatProc(&SortRoomHeartbeat);
    // Set only when the required elements, the panels and the big strip are there. An earlier
    // return leaves it false, and the next entry tries the build again.
    gSort.built = true;
    return MakeNameTip(gSort.room);
}

namespace {

// What the build gives the room's elements, its panels' and the size
// buttons' included: all of it lives in the room's tree.
constexpr CElButtonProc kSortRoomButtonProcs[] = {
    &SortRoomButtonProc,
    &LoaderButtonProc,
    &CPebbleSizer::OnButtonPress,
    &CSortRoomLeftPanel::OnExpand,
    &CSortRoomLeftPanel::OnDotPress,
    &CSortRoomLeftPanel::OnMirroredDotPress,
    &CSortRoomLeftPanel::OnCriterionPress,
    &CSortRoomRightPanel::OnPlatePress,
    &CSortRoomRightPanel::OnItemPress,
};
constexpr CElPointerProc kSortRoomPointerProcs[] = {
    &SortRoomPointerProc,
    &LoaderPointerProc,
    &CPebbleSizer::OnButtonPointer,
    &CPebbleSizer::OnPanelPointer,
};
constexpr CElHeartbeatProc kSortRoomHeartbeatProcs[] = {
    &SortRoomHeartbeat,
    &CSortRoomLeftPanel::OnMenuWatch,
    &CSortRoomLeftPanel::OnAppear,
    &CSortRoomLeftPanel::OnFade,
    &CSortRoomLeftPanel::OnItemFade,
    &CSortRoomRightPanel::OnAppear,
    &CSortRoomRightPanel::OnFade,
    &CSortRoomRightPanel::OnPanelHeartbeat,
    &CSortRoomRightPanel::OnItemFade,
};
constexpr CElKeyProc kSortRoomKeyProcs[] = {&SortRoomKeyProc, &CSortRoomLeftPanel::OnDotKey};
constexpr CElCustomProc kSortRoomCustomProcs[] = {&SortRoomCustomProc};
// A procedure newly given to an element of this room must also be entered in the list for its
// slot. Otherwise TakeDownSortRoom leaves it in place, and a later event would lead into a deleted
// panel or sizer.
constexpr SRoomProcedures kSortRoomProcedures{kSortRoomButtonProcs, kSortRoomPointerProcs, kSortRoomHeartbeatProcs,
                                              kSortRoomKeyProcs, kSortRoomCustomProcs};

}  // namespace

void TakeDownSortRoom()
{
    // The room's elements stay after it: none may lead into the room, its
    // panels or its size buttons once they are gone.
    TakeProceduresOffTree(gSort.room, kSortRoomProcedures);
    // The loader and the shapes are hidden while gSort still points at them; after the reset below
    // this code could no longer reach them.
    HideLoader();
    if (gSort.sizer)
        gSort.sizer->Hide();
    ForgetShape();
    // The tip is withdrawn before it is deleted, so that the room's entry does not point at freed
    // memory.
    SetRoomNameTip(kRoomSort, nullptr);
    delete gSort.tip;
    delete gSort.left;
    delete gSort.right;
    // Another sizer may have been registered since, and that one stays. Ours is withdrawn before
    // the delete.
    if (GetPebbleSizer() == gSort.sizer)
        SetPebbleSizer(nullptr);
    delete gSort.sizer;
    // Clears the built flag along with the pointers, so the next entry builds afresh. After a
    // partly failed build some of the deleted pointers were null, which delete allows.
    gSort = SSortRoom();
    gRememberedMode = kPointerStandard;
    gLastAnchor = C2iVector(0, 0);
}

// ---- the saved state ------------------------------------------------------------------

long WriteSortRoomState(CStack& stack, const CSortRoomLeftPanel& panel)
{
    // The panel's part goes on first and the version last, because a stack gives back the last
    // thing first: ReadSortRoomState must know the version before it reads the panel.
    if (long err = panel.SaveState(&stack))
        return err;
    return PushStateVersion(stack, kSortRoomStateVersion);
}

long ReadSortRoomState(CStack& stack, CSortRoomLeftPanel& panel, bool& matched)
{
    matched = false;
    bool same = false;
    if (long err = PopStateVersion(stack, kSortRoomStateVersion, same))
        return err;
    // A state of another version is not an error: the result is 0, matched stays false and the
    // panel is not touched.
    if (!same)
        return 0;
    matched = true;
    return panel.LoadState(&stack);
}

long SaveSortRoomState(CResourceEnv* env)
{
    CStack stack;
    if (!stack.IsValid())
        return kUlvraErrOutOfMemory;
    // Without the panel there is nothing to write, and a state saved earlier is left as it was.
    if (!gSort.left)
        return 0;
    if (long err = WriteSortRoomState(stack, *gSort.left))
        return err;
    return stack.SaveToAtom(env, kSortRoomStateAtom, kMapRoomStateType);
}

long LoadSortRoomState(CResourceEnv* env)
{
    // The state is read into the left panel, which exists only once the room is built.
    if (!gSort.built)
        if (long err = BuildSortRoom())
            return err;
    CStack stack;
    if (!stack.IsValid())
        return kUlvraErrOutOfMemory;
    const long err = stack.LoadFromAtom(env, kSortRoomStateAtom, kMapRoomStateType);
    // No saved state is the normal case for a first run: the panel stays as the build set it up.
    if (err == kUlvraErrNotFound)
        return 0;
    if (err)
        return err;
    // Not passed on: a state of another version is dropped quietly and the load still returns 0.
    bool matched = false;
    return gSort.left ? ReadSortRoomState(stack, *gSort.left, matched) : 0L;
}

// ---- playing ----------------------------------------------------------------------------

long PlaySortRoomShow(CCFEntryParms&)
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    // P may be pressed with an empty show; then nothing plays and the menu bar is not touched.
    if (!show || show->SlideCount() == 0)
        return 0;
    CAppl* appl = CAppl::Appl();
    // The automatic menu bar is off while PlayCurrentShow runs. Afterwards it is switched on
    // outright, not put back to what it was before.
    if (appl)
        appl->SetAutoMenuBar(0);
    PlayCurrentShow(show->loop != 0, false);
    if (appl)
        appl->SetAutoMenuBar(1);
    return 0;
}

// ---- the arrows' repeat -------------------------------------------------------------------

long RepeatWhileHeld(unsigned long virtualKey, void (*step)(void*), void* context)
{
    return RepeatWhileArrowHeld(virtualKey, kSortRoomArrowRepeat, step, context);
}

// ---- entering and leaving -----------------------------------------------------------------

long SortRoomEnter(CRoomElement*, CElement* room, CCFEntryParms&)
{
    if (!gSort.built) {
        if (long err = BuildSortRoom())
            return err;
        // The result is dropped on purpose of this call alone: a state that cannot be read does
        // not keep the room from opening.
        LoadSortRoomState(nullptr);
    }
    // The mode from the last visit goes back to the holder. A change still pending from the panel
    // is then cleared, or the next pointer move would write over it.
    SetHolderMode(gRememberedMode);
    ClearSortPointerModeChanged();
    if (CTxElement* container = UnparkPebbleContainer(); container && container->IsValid() && gSort.room) {
        // The container is shared between rooms and may still hang under another parent. It is
        // taken out there before it is added here, and a container already in this room is not
        // added twice.
        if (container->Parent() != gSort.room) {
            if (CElement* parent = container->Parent())
                parent->DestroyDescendent(container, 0, 0);
            gSort.room->AddDescendent(container, kSortRoomPebblePriority, 0, nullptr, PebbleSysCreation());
        }
        if (!container->Shown())
            container->Show(0);
    }
    // Done after the container has been hung in the room, since its box is measured against the
    // "sortArea".
    if (CPebbleSysOps* ops = GetPebbleSysOps()) {
        ops->ScanPriorities();
        KeepSortsClearOfTheStrips(ops, SharedPebbleContainer());
    }
    ResetSortChoice();
    UpdateSelectedCount(-1);
    BigStripFollows();
    // Shown last, when the pebbles, the layout area and the strips are already in place.
    if (room)
        room->Show(1);
    return 0;
}

long SortRoomLeave(CRoomElement*, CElement*, CCFEntryParms&)
{
    // Read before the next line resets the holder. In the other order the room would reopen in the
    // standard mode each time.
    gRememberedMode = HolderMode();
    SetHolderMode(kPointerStandard);
    CTxElement* container = SharedPebbleContainer();
    // Taken out only if it is still in this room, and before it is parked.
    if (container && gSort.room && container->Parent() == gSort.room)
        gSort.room->DestroyDescendent(container, 0, 0);
    ParkPebbleContainer();
    if (CPebbleSysOps* ops = GetPebbleSysOps()) {
        ops->SetPebbleMarks(0, 0);
        // The fractions 0, 0, 1, 1 are the whole container, which lifts the "sortArea" limit that
        // entering set.
        ops->SetLayoutArea(0, 0, 1, 1);
    }
    HideLoader();
    ForgetShape();
    return 0;
}

// ---- the room's procedures ------------------------------------------------------------------

long SortRoomPointerProc(CElement*, const C2iVector& point)
{
    TrackNameTip(gSort.tip);
    if (!CanAct())
        CloseMainMenus();
    // Comes before the loader is told, because LoaderPointerProc reads the mode from the holder.
    ApplyPointerMode();
    if (!gSort.room)
        return 0;
    // The point is local to the room. Desktop coordinates are the common ground from which the
    // loader's and the size panel's own points are worked out below.
    const C2iVector desktop = gSort.room->LocalToUlvraDesktop(point);
    TrackPointerShape(desktop);
    // Hidden elements hear of no pointer moves: the loader and the size
    // buttons, which show themselves, are told from here while hidden.
    if (gSort.loader && !gSort.loader->Shown())
        LoaderPointerProc(gSort.loader, gSort.loader->UlvraDesktopToLocal(desktop));
    if (CElement* panel = gSort.sizer ? gSort.sizer->Panel() : nullptr; panel && !panel->Shown())
        CPebbleSizer::OnPanelPointer(panel, panel->UlvraDesktopToLocal(desktop));
    return 0;
}

long SortRoomHeartbeat(CElement*, const C2iVector&)
{
    // The tip shows once the pointer has rested, with no move to tell it.
    TrackNameTip(gSort.tip);
    return 0;
}

long SortRoomButtonProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data)
{
    // A copy, because MainMenuClick may write to the point it is given; the steps below use the
    // point as it came.
    C2iVector at = point;
    if (MainMenuClick(element, &at, data) == 1) {
        Claim(element, hit);
        return 0;
    }
    if (gSort.tip)
        gSort.tip->Dismiss();
    const C2iVector desktop = element->LocalToUlvraDesktop(point);
    CElement* border = GetTopBorder();
    // Presses over the top border stop here. With a border ending at 40, a press at y 39 returns
    // and one at y 40 goes on; without a border the limit is 0.
    const long below = border ? border->LocalToUlvraDesktop(border->LocalLocation()).bottom : 0;
    if (desktop.y < below)
        return 0;
    if (CFilmstrip* big = GetFilmstrip(); big && big->IsValid()) {
        big->ClearSelection(true);
        BigStripFollows();
    }
    // A plain press beside every pebble lets go of the selection.
    CAppl* appl = CAppl::Appl();
    const bool modifiers = appl && (appl->ShiftDown() || appl->CommandDown() || appl->OptionDown());
    // Shift, Command or Option keep the selection, and so does a message other than the left
    // button going down. A press that comes without data counts as a plain one.
    if (!modifiers && (!data || data->Message() == WM_LBUTTONDOWN))
        if (CPebbleSysOps* ops = GetPebbleSysOps())
            ops->SelectAll(0);
    return 0;
}

long SortRoomCustomProc(CElement* element, CElement** hit, const C2iVector& point, CCFEntryParms* parms)
{
    CDesktop* desktop = GetDesktop();
    auto* drag = dynamic_cast<CElDragRecord*>(parms);
    // The cast gives null for a null parms and for parameters that are no drag record. Those, and
    // drags of anything but pebbles, return 0 with hit unchanged.
    if (!desktop || !desktop->IsValid() || !drag || !element->Visible() || drag->Kind() != CElDragRecord::kPebbles)
        return 0;
    return OnDesktopDrop(desktop, element, hit, point, drag);
}

long SortRoomKeyProc(CElement* element, CElement** hit, CReceiverData* data)
{
    if (!data || !SortRoomShown())
        return 0;
    // The room takes the key, not the element it sits on.
    CElement* room = gSort.room ? gSort.room : element;
    // With Control or Command held only a message with a key code is acted on. The character
    // message for the same press has none and is dropped, so a shortcut does not run twice.
    if (data->ControlWasDown() || data->CommandWasDown())
        return data->KeyCode() != 0 ? ControlKey(room, hit, data->CharCode()) : 0L;
    // A key code marks a key-down, which ends here even if VirtualKey had no use for it. Letters
    // and digits act in the character message that follows; handling them in both would sort or
    // switch twice.
    if (const unsigned long key = data->KeyCode()) {
        VirtualKey(room, hit, key, data->ShiftWasDown());
        return 0;
    }
    return CharacterKey(room, hit, data->CharCode());
}

// ---- the loader -----------------------------------------------------------------------------

long LoaderPointerProc(CElement*, const C2iVector&)
{
    // Decides whether the loader shows and where. It is hidden outside this room, in the sequence
    // mode and with nothing selected; otherwise it goes to the anchor of the selected pebbles.
    // While hidden it hears of moves through SortRoomPointerProc.
    CImElement* loader = gSort.loader;
    if (!loader)
        return 0;
    const long mode = HolderMode();
    if (CurrentRoomIndex() != kRoomSort || mode == kPointerSequence) {
        HideLoader();
        return 0;
    }
    CPebbleSysOps* ops = GetPebbleSysOps();
    if (SharedSelectedCount() == 0) {
        if (ops && ops->SortKind() != 0)
            ops->ForgetSortedOrder();
        HideLoader();
        return 0;
    }
    // The tests that hide the loader come before this wait, so it vanishes at once; only placing
    // and showing are held back.
    if (gLoaderTimer.DeltaMilliSeconds() < kLoaderIntervalMs)
        return 0;
    gLoaderTimer.RememberMilliSeconds();
    if (SharedSelectedCount() == 0) {
        HideLoader();
        return 0;
    }
    C2iVector anchor(0, 0);
    if (ops)
        ops->DiagonalAnchor(anchor);
    // A hidden loader is placed even at an unchanged anchor, so that it is in position before it
    // shows.
    if (anchor.x != gLastAnchor.x || anchor.y != gLastAnchor.y || !loader->Shown()) {
        // With a positioner the anchor becomes its offset and the loader's own corner is handed
        // back to SetLocation. Without one the anchor is the location itself.
        if (CPositioner* positioner = loader->Positioner()) {
            positioner->SetOffset(C2Vector(float(anchor.x), float(anchor.y)));
            loader->SetLocation(loader->Location().TopLeft(), 1);
        } else {
            loader->SetLocation(anchor, 1);
        }
        gLastAnchor = anchor;
    }
    if (!loader->Shown() && mode != kPointerSequence) {
        // The selected slides are let go as the loader comes up, once for each appearance and not
        // on every pass.
        if (CFilmstrip* big = GetFilmstrip(); big && big->IsValid())
            big->ClearSelection(true);
        loader->Show(1);
    }
    return 0;
}

long LoaderButtonProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    Claim(element, hit);
    // If pebbles are still selected afterwards, LoaderPointerProc brings the loader back.
    HideLoader();
    if (CPebbleSysOps* ops = GetPebbleSysOps())
        ops->AddSelectedToShow();
    // The small strip is synced after the show has its new slides, and the big strip then takes
    // over its current index.
    if (CNanoFilmstrip* show = GetNanoFilmstrip())
        show->SyncFilmstrip();
    BigStripFollows();
    return 0;
}

// ---- installing ---------------------------------------------------------------------------------

void InstallSortRoom()
{
    // Only fills in the table; no element is touched until the shell calls build, enter or
    // loadState.
    CRoomProcs& sort = RoomServices().rooms[kRoomSort];
    sort.enter = &SortRoomEnter;
    sort.leave = &SortRoomLeave;
    sort.build = &BuildRoom;
    sort.takeDown = &TakeDownSortRoom;
    sort.saveState = &SaveSortRoomState;
    sort.loadState = &LoadSortRoomState;
    sort.roomDataMade = &RestartLoaderTimer;
    PebbleRoomServices().resetSortChoice = &ResetSortChoice;
}
