#include "rooms/EditRoom.h"

#include "dialogs/CFiveFavs.h"
#include "dialogs/CInTransDlg.h"
#include "dialogs/COutTransDlg.h"
#include "dialogs/CSoundFxDlg.h"
#include "dialogs/CTextFxDlg.h"
#include "dialogs/CTransFav.h"
#include "dialogs/SoundFavourites.h"
#include "document/CFilmstrip.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSeqElement.h"
#include "document/CSoundFxData.h"
#include "document/FileKinds.h"
#include "menus/CEditMenu.h"
#include "menus/GlobalMenus.h"
#include "playback/CPlaybackShortcuts.h"
#include "playback/CUITrans.h"
#include "rooms/CRoomData.h"
#include "rooms/CSettingsDialog2.h"
#include "rooms/EditRoomParts.h"
#include "rooms/EditRoomTextFx.h"
#include "rooms/MapRoom.h"
#include "rooms/RoomProcedures.h"
#include "shell/AppSpoolImage.h"
#include "shell/AppString.h"
#include "shell/CUndoData.h"
#include "shell/CZavideza.h"
#include "shell/EditDialogState.h"
#include "shell/ElementHelpers.h"
#include "shell/ProgramServices.h"
#include "widgets/EditRoomPreviews.h"

#include <elements/CElSystem.h>
#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>
#include <elements/CIxImage.h>
#include <elements/CResourceEnv.h>

#include <foundation/CAppl.h>
#include <foundation/CModality.h>
#include <foundation/CSpoolSys.h>
#include <foundation/CStack.h>
#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>
#include <imaging/CImage.h>

#include <algorithm>
#include <cstring>
#include <memory>

const SEditCornerKind kEditCorners[kCornerCount] = {
    {"low left container", "in transition", "low left dot panel", "in trans dialog", "in trans", "prev trans panel",
        kEditDialogInTransition},
    {"low right container", "out transition", "low right dot panel", "out trans dialog", "out trans",
        "next trans panel", kEditDialogOutTransition},
    {"up right container", "sound fx", "up right dot panel", "sound fx dialog", "sound fx", nullptr,
        kEditDialogSound},
    {"up left container", "realtime text", "up left dot panel", "text fx dialog", "text fx", "central panel",
        kEditDialogTextFx},
};

namespace {

SEditRoom gRoom;
// Read once a run, by the room or by the quick show-setup panel before it.
bool gStateLoaded = false;
// The one pending open; its parameters name the corner's container, dialog
// object and dialog element, and the corner itself.
CCFEntryParms gPendingOpen;
// The record is whole only at this size (after its version field).
constexpr unsigned long kFavouriteBlocksSize =
    2 * CTransFav::kCount * CTransFav::kRecordSize + kSoundFavCount * CSoundFxData::kRecordSize;
// The dialog elements come from top-level templates of the room's
// resource file; the room puts them in front of its previews.
constexpr long kDialogPriority = 3000;

CZavideza* App() { return CZavideza::Appl(); }

template <class T> long Find(CElement* parent, const char* path, T*& out)
{
    return FindElementOfType(parent, path, out);
}

// A dialog's element tree placed under the room from its template, unless
// the room has one already. A template the file lacks leaves the corner
// without its dialog: its press is refused then (14).
void PlaceDialog(CElement* room, const char* name)
{
    if (room->FindByPathName(name))
        return;
    CResourceEnv* env = nullptr;
    if (room->LastSetupResEnv(env) || !env)
        env = CResourceEnv::ApplicationEnv();
    CElement* made = nullptr;
    if (!env || CElement::CreateFromRes(made, env, name) || !made)
        return;
    made->Hide(0);
    if (room->AddDescendent(made, kDialogPriority))
        delete made;
}

long FindRoomElements()
{
    CZavideza* app = App();
    if (!app || !app->MainCanvas() || !app->MainCanvas()->ElSystem())
        return kUlvraErrNotFound;
    CElement* map = nullptr;
    if (long err = app->MainCanvas()->ElSystem()->FindByName("map room", map))
        return err;
    if (!map)
        return kUlvraErrUnexpectedType;
    SEditRoom& r = gRoom;
    if (long err = FindElementByPath(map, "animate room", &r.room))
        return err;
    const struct {
        const char* path;
        CElement** out;
    } panels[] = {{"central panel", &r.centralPanel}, {"prev trans panel", &r.prevPanel},
        {"next trans panel", &r.nextPanel}};
    for (const auto& p : panels)
        if (long err = FindElementByPath(r.room, p.path, p.out))
            return err;
    for (long c = 0; c < kCornerCount; ++c) {
        const SEditCornerKind& k = kEditCorners[c];
        if (long err = FindElementByPath(r.room, k.container, &r.containers[c]))
            return err;
    }
    if (long err = Find(r.centralPanel, "central imel", r.central))
        return err;
    if (long err = Find(r.prevPanel, "prev imel", r.prev))
        return err;
    if (long err = Find(r.nextPanel, "next imel", r.next))
        return err;
    for (long c = 0; c < kCornerCount; ++c) {
        const SEditCornerKind& k = kEditCorners[c];
        if (long err = Find(r.containers[c], k.button, r.buttons[c]))
            return err;
        CElement* dots = nullptr;
        if (long err = FindElementByPath(r.containers[c], k.dotPanel, &dots))
            return err;
    }
    return 0;
}

// Each preview draws into an image of its own size: the resources give
// the places, the pictures are the slides'.
long GivePreviewImages()
{
    for (CImElement* preview : {gRoom.central, gRoom.prev, gRoom.next}) {
        const CiRect r = preview->Location();
        CImage* image = preview->Image();
        if (image && long(image->Width()) == r.Width() && long(image->Height()) == r.Height())
            continue;
        CImage* made = NewAppImage(std::max(1L, long(r.Width())), std::max(1L, long(r.Height())));
        if (!made || !made->ZeroIVs()) {
            delete made;
            return kUlvraErrOutOfMemory;
        }
        if (long err = preview->SetImage(made, 0, 1, 1, 1, 0)) {
            delete made;
            return err;
        }
    }
    return 0;
}

void InstallProcedures()
{
    SEditRoom& r = gRoom;
    for (long c = 0; c < kCornerCount; ++c) {
        r.buttons[c]->SetButtonProc(&CornerButtonProc);
        r.buttons[c]->SetHeartbeatProc(&CornerHeartbeatProc);
        r.buttons[c]->SetUserData(0, kEditCorners[c].state);
        r.buttons[c]->SetImOpacity(kCornerRestOpacity, 0);
    }
    r.room->SetKeyProc(&EditRoomKeyProc);
    r.room->SetHeartbeatProc(&EditRoomHeartbeatProc);
    r.room->SetButtonProc(&EditRoomButtonProc);
    r.prev->SetButtonProc(&PrevPreviewButtonProc);
    r.next->SetButtonProc(&NextPreviewButtonProc);
    r.central->SetButtonProc(&CentralPreviewButtonProc);
}

// The tile: resource picture 9030 of the environment that made the
// previews, moved into the discard environment so that it outlives it.
long MakeTile()
{
    if (gRoom.tile)
        return 0;
    CResourceEnv* env = nullptr;
    if (long err = gRoom.next->LastSetupResEnv(env))
        return err;
    CImage* tile = nullptr;
    if (long err = MakeDiscardEnvImage(tile, CImCreation(env, 0, 0), CImParms(1, CImResRef(kEditRoomTileResource, 1))))
        return err;
    gRoom.tile = tile;
    return 0;
}

// Dots stand for what their favourites hold: transition favourites always
// hold one, a sound favourite only once it has a sound, a text page
// favourite once its page file is there.
void ShowStoredDots()
{
    for (long c = 0; c < kCornerCount; ++c) {
        CFiveFavs* panel = gRoom.favourites[c];
        if (!panel)
            continue;
        for (long n = 0; n < CFiveFavs::kDotCount; ++n) {
            CImElement* dot = panel->Dot(n);
            if (!dot)
                continue;
            bool stored = true;
            if (c == kCornerSound) {
                const CSoundFxData* fav = GetSoundFav(n);
                stored = fav && fav->category != CSoundFxData::kNoSound;
            } else if (c == kCornerTextFx) {
                stored = TextFxFavouriteStored(n);
            }
            ShowLook(dot, stored ? CFiveFavs::kStoredImage : CFiveFavs::kEmptyImage, 0);
        }
    }
}

long MakeFavouritePanels()
{
    // Made in this order, each with the room's procedure for its dots.
    const struct {
        long corner;
        CElButtonProc proc;
    } order[] = {{kCornerTextFx, &TextFavouriteProc}, {kCornerSound, &SoundFavouriteProc},
        {kCornerInTransition, &InTransFavouriteProc}, {kCornerOutTransition, &OutTransFavouriteProc}};
    for (const auto& o : order) {
        if (gRoom.favourites[o.corner])
            continue;
        auto panel = std::make_unique<CFiveFavs>();
        if (long err = panel->Setup(kEditCorners[o.corner].favourites))
            return err;
        panel->favouriteProc = o.proc;
        gRoom.favourites[o.corner] = panel.release();
    }
    ShowStoredDots();
    return 0;
}

void DeleteFavouritePanels()
{
    for (CFiveFavs*& panel : gRoom.favourites) {
        delete panel;
        panel = nullptr;
    }
}

template <class T> void DeleteDialog(T*& dialog)
{
    delete dialog;
    dialog = nullptr;
}

void TakeStripProcs()
{
    CNanoFilmstrip* strip = GetNanoFilmstrip();
    if (gRoom.stripProcsTaken || !strip || !strip->IsValid() || !strip->Container() || !strip->Indicator())
        return;
    gRoom.savedCellsProc = strip->Container()->ButtonProc();
    gRoom.savedIndicatorProc = strip->Indicator()->ButtonProc();
    strip->Container()->SetButtonProc(&SmallStripCellsProc);
    strip->Indicator()->SetButtonProc(&SmallStripIndicatorProc);
    gRoom.stripProcsTaken = true;
}

void GiveBackStripProcs()
{
    if (!gRoom.stripProcsTaken)
        return;
    gRoom.stripProcsTaken = false;
    CNanoFilmstrip* strip = GetNanoFilmstrip();
    if (!strip || !strip->IsValid())
        return;
    if (strip->Container() && strip->Container()->ButtonProc() == &SmallStripCellsProc)
        strip->Container()->SetButtonProc(gRoom.savedCellsProc);
    if (strip->Indicator() && strip->Indicator()->ButtonProc() == &SmallStripIndicatorProc)
        strip->Indicator()->SetButtonProc(gRoom.savedIndicatorProc);
}

// The big strip shares the small strip's sequence and lives among its
// elements: until the strips' room has put those elements in, the room
// goes without it and tries again on its next entry.
long MakeBigStrip()
{
    if (GetFilmstrip())
        return 0;
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (!show)
        return kUlvraErrOutOfMemory;
    CElement* strips = show->StripsElement();
    if (!strips || !strips->FindByPathName("filmstrip container"))
        return 0;
    return CreateFilmstrip(gRoom.room, show->Sequence(), show->UndoCopy());
}

// The strips' refresh of the previews: the slide they show is the one the
// room marks, also when a show was opened while the room is shown.
long RefreshRoomPreviews(bool redraw)
{
    FollowCurrentSlide();
    return RefreshEditRoomPreviews(redraw);
}

long TakeDownEditRoom() { return DestroyEditRoom(); }
void TakeDownProc() { TakeDownEditRoom(); }

}  // namespace

SEditRoom& EditRoomParts() { return gRoom; }

long CornerOfState(long state)
{
    for (long c = 0; c < kCornerCount; ++c)
        if (kEditCorners[c].state == state)
            return c;
    return -1;
}

void InstallEditRoom()
{
    CRoomProcs& edit = RoomServices().rooms[kRoomEdit];
    edit.enter = &EnterEditRoom;
    edit.leave = &LeaveEditRoom;
    edit.takeDown = &TakeDownProc;
    edit.saveState = &SaveEditRoomState;
    edit.loadState = &LoadEditRoomState;
    ProgramServices().closeEditDialog = &CloseEditDialogToQuit;
}

// ---- building, entering, leaving ------------------------------------------------------

long BuildEditRoom()
{
    if (gRoom.built)
        return 0;
    if (long err = FindRoomElements())
        return err;
    if (long err = GivePreviewImages())
        return err;
    InstallProcedures();
    if (long err = MakeBigStrip())
        return err;
    if (long err = MakeTile())
        return err;
    SetPreviewBackgroundTile(gRoom.tile);
    if (long err = LoadEditRoomState(nullptr))
        return err;
    for (const SEditCornerKind& k : kEditCorners)
        PlaceDialog(gRoom.room, k.dialog);
    if (long err = MakeFavouritePanels())
        return err;
    InstallEditRoomPreviews(true);
    FilmstripServices().refreshEditRoomPreviews = &RefreshRoomPreviews;
    gRoom.built = true;
    return 0;
}

bool IsEditRoomBuilt() { return gRoom.built; }

void FollowCurrentSlide()
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (!show)
        return;
    CFilmstrip* big = GetFilmstrip();
    // Both strips share the slides: the small one marks them while the big
    // one is not there.
    CFilmstrip* strip = big ? static_cast<CFilmstrip*>(big) : show;
    strip->SetCurrentSlide(show->CurrentIndex());
}

long EnterEditRoom(CRoomElement*, CElement* room, CCFEntryParms&)
{
    if (!gRoom.built) {
        if (long err = BuildEditRoom()) {
            // Nothing half-built is shown.
            if (room)
                room->Hide(1);
            return err;
        }
    }
    MakeBigStrip();
    gRoom.room->Show(1);
    RefreshEditRoomPreviews(true);
    if (CNanoFilmstrip* show = GetNanoFilmstrip())
        show->SyncFilmstrip();
    FollowCurrentSlide();
    TakeStripProcs();
    return 0;
}

long LeaveEditRoom(CRoomElement*, CElement*, CCFEntryParms&)
{
    GiveBackStripProcs();
    return 0;
}

namespace {

// What the build gives the room's elements, the favourites' dots included:
// all of it lives in the room's tree.
constexpr CElButtonProc kEditRoomButtonProcs[] = {
    &EditRoomButtonProc,    &CornerButtonProc,         &PrevPreviewButtonProc,
    &NextPreviewButtonProc, &CentralPreviewButtonProc, &FiveFavsDotProc,
};
constexpr CElHeartbeatProc kEditRoomHeartbeatProcs[] = {&EditRoomHeartbeatProc, &CornerHeartbeatProc};
constexpr CElKeyProc kEditRoomKeyProcs[] = {&EditRoomKeyProc};
constexpr SRoomProcedures kEditRoomProcedures{kEditRoomButtonProcs, {}, kEditRoomHeartbeatProcs, kEditRoomKeyProcs,
                                              {}};

}  // namespace

long DestroyEditRoom()
{
    GiveBackStripProcs();
    // The room's elements stay after it: none may lead into the room or its
    // favourites once they are gone.
    TakeProceduresOffTree(gRoom.room, kEditRoomProcedures);
    if (FilmstripServices().refreshEditRoomPreviews == &RefreshRoomPreviews)
        FilmstripServices().refreshEditRoomPreviews = nullptr;
    InstallEditRoomPreviews(false);
    if (PreviewBackgroundTile() == gRoom.tile)
        SetPreviewBackgroundTile(nullptr);
    DeleteFavouritePanels();
    delete gRoom.tile;
    gRoom.tile = nullptr;
    DeleteDialog(gRoom.soundDlg);
    DeleteDialog(gRoom.textDlg);
    DeleteDialog(gRoom.inDlg);
    DeleteDialog(gRoom.outDlg);
    gRoom = SEditRoom();
    gStateLoaded = false;
    gPendingOpen = CCFEntryParms();
    return 0;
}

CElement* GetEditRoomElement() { return gRoom.room; }
CInTransDlg* GetEditRoomInTransDlg() { return gRoom.inDlg; }
COutTransDlg* GetEditRoomOutTransDlg() { return gRoom.outDlg; }
CSoundFxDlg* GetEditRoomSoundFxDlg() { return gRoom.soundDlg; }
CTextFxDlg* GetEditRoomTextFxDlg() { return gRoom.textDlg; }
CImage* GetEditRoomTile() { return gRoom.tile; }

CFiveFavs* GetEditRoomFavourites(long corner)
{
    return corner >= 0 && corner < kCornerCount ? gRoom.favourites[corner] : nullptr;
}

CElement* GetCornerButton(long corner) { return corner >= 0 && corner < kCornerCount ? gRoom.buttons[corner] : nullptr; }

CElement* GetCornerContainer(long corner)
{
    return corner >= 0 && corner < kCornerCount ? gRoom.containers[corner] : nullptr;
}

// ---- the saved state --------------------------------------------------------------------------

long WriteEditRoomState(CStack& stack)
{
    // The in and out dots share one set, written twice so that stored
    // states keep their two blocks.
    SaveInTransFavs(&stack);
    SaveInTransFavs(&stack);
    SaveSoundFavs(&stack);
    return PushStateVersion(stack, kEditRoomStateVersion);
}

long ReadEditRoomState(CStack& stack, bool& matched)
{
    matched = false;
    bool same = false;
    if (long err = PopStateVersion(stack, kEditRoomStateVersion, same))
        return err;
    if (!same)
        return 0;
    // A record cut short would feed the favourites each other's bytes.
    if (stack.Size() != kFavouriteBlocksSize)
        return kUlvraErrDamaged;
    LoadSoundFavs(&stack);
    LoadInTransFavs(&stack);
    LoadInTransFavs(&stack);
    matched = true;
    return 0;
}

long SaveEditRoomState(CResourceEnv* env)
{
    if (!gRoom.built)
        return 0;
    CStack stack;
    if (!stack.IsValid())
        return kUlvraErrOutOfMemory;
    if (long err = WriteEditRoomState(stack))
        return err;
    return stack.SaveToAtom(env, kEditRoomStateAtom, kEditRoomStateType);
}

long LoadEditRoomState(CResourceEnv* env)
{
    if (gStateLoaded)
        return 0;
    CStack stack;
    if (!stack.IsValid())
        return kUlvraErrOutOfMemory;
    long err = stack.LoadFromAtom(env, kEditRoomStateAtom, kEditRoomStateType);
    if (err == kUlvraErrNotFound)
        return 0;
    if (err)
        return err;
    bool matched = false;
    err = ReadEditRoomState(stack, matched);
    // A damaged state is ignored as one of another version is: the built-in
    // favourites stay, and the room still builds.
    if (err == kUlvraErrDamaged)
        return 0;
    if (err)
        return err;
    if (matched)
        gStateLoaded = true;
    return 0;
}

bool IsEditRoomStateLoaded() { return gStateLoaded; }

// ---- the dialogs ------------------------------------------------------------------------------

long MakeCornerDialog(long corner)
{
    if (corner < 0 || corner >= kCornerCount)
        return kUlvraErrInvalidParameter;
    CFiveFavs* panel = gRoom.favourites[corner];
    const CPointerBusy busy;
    switch (corner) {
    case kCornerInTransition: {
        if (gRoom.inDlg)
            return 0;
        auto dialog = std::make_unique<CInTransDlg>();
        if (!dialog->valid)
            return kUlvraErrOutOfMemory;
        if (long err = dialog->Setup(panel))
            return err;
        gRoom.inDlg = dialog.release();
        return 0;
    }
    case kCornerOutTransition: {
        if (gRoom.outDlg)
            return 0;
        auto dialog = std::make_unique<COutTransDlg>();
        if (!dialog->valid)
            return kUlvraErrOutOfMemory;
        if (long err = dialog->Setup(panel))
            return err;
        gRoom.outDlg = dialog.release();
        return 0;
    }
    case kCornerSound: {
        if (gRoom.soundDlg)
            return 0;
        auto dialog = std::make_unique<CSoundFxDlg>();
        if (!dialog->valid)
            return kUlvraErrOutOfMemory;
        if (long err = dialog->Setup(panel))
            return err;
        gRoom.soundDlg = dialog.release();
        return 0;
    }
    default: {
        if (gRoom.textDlg && gRoom.textSetUp)
            return 0;
        if (!gRoom.textDlg)
            gRoom.textDlg = new CTextFxDlg();
        if (long err = gRoom.textDlg->Setup(gRoom.tile, panel)) {
            DeleteDialog(gRoom.textDlg);
            return err;
        }
        gRoom.textSetUp = true;
        return 0;
    }
    }
}

namespace {

// The corner's dialog object, null when it is not made.
void* DialogObject(long corner)
{
    switch (corner) {
    case kCornerInTransition: return gRoom.inDlg;
    case kCornerOutTransition: return gRoom.outDlg;
    case kCornerSound: return gRoom.soundDlg;
    case kCornerTextFx: return gRoom.textSetUp ? gRoom.textDlg : nullptr;
    default: return nullptr;
    }
}

long OpenDialogOf(long corner)
{
    switch (corner) {
    case kCornerInTransition: return gRoom.inDlg ? gRoom.inDlg->Open() : 0;
    case kCornerOutTransition: return gRoom.outDlg ? gRoom.outDlg->Open() : 0;
    case kCornerSound: return gRoom.soundDlg ? gRoom.soundDlg->Open() : 0;
    case kCornerTextFx: return gRoom.textDlg ? OpenTextFxDialog(gRoom.textDlg) : 0;
    default: return 0;
    }
}

// The open dialog closed, twice as fast as usual. False when it is the
// text fx dialog, which only its own buttons close.
bool CloseOpenDialog()
{
    const long state = EditDialogState;
    if (state == kEditDialogNone)
        return true;
    if (state == kEditDialogTextFx) {
        UlvraBeep_();
        return false;
    }
    sUITransitionDurations& fade = UITransitionDurations();
    fade.hide *= 0.5f;
    if (state == kEditDialogInTransition && gRoom.inDlg)
        gRoom.inDlg->Dismiss();
    else if (state == kEditDialogOutTransition && gRoom.outDlg)
        gRoom.outDlg->Dismiss();
    else if (state == kEditDialogSound && gRoom.soundDlg)
        gRoom.soundDlg->Close();
    fade.hide *= 2.0f;
    return true;
}

}  // namespace

bool CloseEditDialogToQuit()
{
    const long state = EditDialogState;
    if (state == kEditDialogNone)
        return true;
    // The show settings dialog shares the in-transition dialog's number.
    if (CSettingsDialog2* settings = GetSettingsDialog(); settings && settings->IsVisible()) {
        settings->Cancel();
        return EditDialogState == kEditDialogNone;
    }
    if (state == kEditDialogTextFx) {
        if (gRoom.textDlg)
            gRoom.textDlg->OnCancel();
        return EditDialogState == kEditDialogNone;
    }
    CloseOpenDialog();
    return EditDialogState == kEditDialogNone;
}

long OpenCornerDialogNow(CCFEntryParms& parms)
{
    const long corner = long(parms.Par3());
    // A press made before the room went, or for a dialog made again since,
    // opens nothing.
    if (!gRoom.built || corner < 0 || corner >= kCornerCount || parms.Par1() == 0 ||
        DialogObject(corner) != reinterpret_cast<void*>(parms.Par1()))
        return 0;
    auto* container = reinterpret_cast<CElement*>(parms.Par0());
    auto* dialog = reinterpret_cast<CElement*>(parms.Par2());
    if (IsEditMenuShowing())
        if (CEditMenu* menu = GetEditMenu())
            menu->Show(0, 1);
    if (!CloseOpenDialog())
        return 0;
    for (CElement* c : gRoom.containers)
        if (c)
            c->SetPriority(kCornerPriority, 0);
    if (dialog)
        dialog->SetHighestPriority(0);
    if (container)
        container->SetHighestPriority(0);
    if (const char* panel = kEditCorners[corner].previewPanel)
        if (CElement* p = gRoom.room->FindByPathName(panel))
            p->SetHighestPriority(0);
    if (CPlaybackShortcuts* keys = GetPlaybackShortcuts())
        keys->Hide();
    if (CZavideza* app = App())
        DropUndoAction(app->UndoData(), CUndoData::kRoomSwitch);
    return OpenDialogOf(corner);
}

long CornerButtonProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    auto* button = dynamic_cast<CImElement*>(element);
    if (!button)
        return 0;
    // Only the button's picture takes a press; its clear corners let it through.
    if (button->Image() && !button->TestOpacity(point, 191))
        return 0;
    if (hit)
        *hit = element;
    const long state = long(element->UserData(0));
    const long corner = CornerOfState(state);
    if (corner < 0 || !gRoom.built || EditDialogState == state)
        return 0;
    if (corner == kCornerTextFx) {
        CNanoFilmstrip* show = GetNanoFilmstrip();
        CSeqElement* slide = show ? show->CurrentSlide() : nullptr;
        if (slide && IsMovieLink(slide->ImLink())) {
            if (CZavideza* app = App())
                app->NotifyError(AppString(73));
            return 0;
        }
    }
    if (long err = MakeCornerDialog(corner))
        return err;
    CElement* dialog = nullptr;
    if (long err = FindElementByPath(gRoom.room, kEditCorners[corner].dialog, &dialog))
        return err;
    gPendingOpen = CCFEntryParms(0, 0, reinterpret_cast<intptr_t>(gRoom.containers[corner]),
        reinterpret_cast<intptr_t>(DialogObject(corner)), reinterpret_cast<intptr_t>(dialog), corner);
    if (CAppl* appl = CAppl::Appl())
        appl->PostToASQ(&OpenCornerDialogNow, gPendingOpen);
    return 0;
}

long CornerHeartbeatProc(CElement* element, const C2iVector& point)
{
    auto* button = dynamic_cast<CImElement*>(element);
    if (!button)
        return 0;
    CAppl* appl = CAppl::Appl();
    const bool lit = button->LocalLocation().Contains(point) && appl && appl->CanActivate(0) &&
                     EditDialogState != kEditDialogTextFx && long(button->UserData(0)) != EditDialogState;
    const float opacity = button->ImOpacity();
    if (lit && opacity < 0.5f)
        button->SetImOpacity(kCornerLitOpacity, 1);
    else if (!lit && opacity > 0.5f)
        button->SetImOpacity(kCornerRestOpacity, 1);
    return 0;
}
