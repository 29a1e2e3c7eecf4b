// What the edit room does with its input: the room's keys (stepping
// through the slides with the arrows, Home and End, playing, the room
// keys, copy, paste and undo), presses on the room and its previews, the
// small strip's indicator while the room is shown, and the favourite dots
// pressed while their dialog is closed.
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
#include "menus/CEditMenu.h"
#include "menus/GlobalMenus.h"
#include "playback/CPlaybackShortcuts.h"
#include "playback/CSoundMgr.h"
#include "playback/PlayShow.h"
#include "rooms/EditRoomParts.h"
#include "rooms/EditRoomTextFx.h"
#include "rooms/MapRoom.h"
#include "shell/CUndoData.h"
#include "shell/CZavideza.h"
#include "shell/EditDialogState.h"
#include "widgets/EditRoomPreviews.h"

#include <elements/CImElement.h>

#include <foundation/CAppl.h>
#include <foundation/CPlatformData.h>
#include <foundation/CReceiverData.h>
#include <foundation/CTimer.h>
#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>

#include <win32/Win32Input.h>

#include <algorithm>

namespace {

CCFEntryParms gPlayParms;

void Claim(CElement* element, CElement** hit)
{
    if (hit)
        *hit = element;
}

bool DialogOpen() { return EditDialogState != kEditDialogNone; }

CSequence* Slides()
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    return show ? show->Sequence() : nullptr;
}

// The strip whose picture slides count; both strips share the sequence.
CFilmstrip* CountingStrip()
{
    if (CFilmstrip* big = GetFilmstrip())
        return big;
    return GetNanoFilmstrip();
}

// A favourite written into slides changes the show, whatever its length:
// a show of one picture counts too, or its change would go unsaved.
void MarkChanged(bool changed)
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    CFilmstrip* strip = CountingStrip();
    if (changed && show && strip && strip->LastSlideIndex() >= 0)
        show->modified = true;
}

// Arrow calls this after RepeatWhileKeyHeld has returned, so the syncing of the strips and the
// redrawing of the previews are done once for a whole hold of the key and not for each slide
// passed.
void RefreshAfterStep()
{
    if (CAppl* appl = CAppl::Appl())
        appl->FlushQueue();
    if (CNanoFilmstrip* show = GetNanoFilmstrip())
        show->SyncFilmstrip();
    FollowCurrentSlide();
    RefreshEditRoomPreviews(true);
}

void StepBack(void*)
{
    if (CNanoFilmstrip* show = GetNanoFilmstrip())
        show->StepCurrent(false, false);
}

void StepOn(void*)
{
    if (CNanoFilmstrip* show = GetNanoFilmstrip())
        show->StepCurrent(true, true);
}

// Left or Right: Shift goes to the first or the last picture slide, else
// one step and the repeat while the key is held.
void Arrow(bool forward)
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (!show)
        return;
    CAppl* appl = CAppl::Appl();
    if (appl && appl->ShiftDown()) {
        if (forward)
            show->GoToLast();
        else
            show->GoToFirst();
        FollowCurrentSlide();
        RefreshEditRoomPreviews(true);
        return;
    }
    RepeatWhileKeyHeld(forward ? VK_RIGHT : VK_LEFT, forward ? &StepOn : &StepBack, nullptr);
    RefreshAfterStep();
}

// The upper-case letter of a character message; a key-down's own code as
// it is (its letters are upper case, and the numeric pad's codes must not
// pass for letters).
unsigned long KeyCharacter(CReceiverData* data)
{
    unsigned long c = data->CharCode();
    // The fold is for character messages, whose KeyCode is 0. A key-down of the numeric pad's 3
    // has the code 0x63, which is also 'c': folded to 0x43 it would pass for C, and with Control
    // held it would copy the slide.
    if (data->KeyCode() == 0 && c >= 'a' && c <= 'z')
        c -= 'a' - 'A';
    return c;
}

// A key-down the room took: the character message after it is not read
// a second time.
void DropCharacterAfter(CReceiverData* data)
{
    // Without this, the P of one press would arrive twice, as a key-down and again as a character,
    // and post the show twice. Data that is not a platform key message is left alone.
    if (auto* message = dynamic_cast<CPlatformData*>(data); message && message->IsKeyMsg())
        message->SetRemoveWmChar(1);
}

long PlayPreviewOf(CImElement* panel, CSeqElement* slide)
{
    if (!panel || !slide || !slide->IsValid() || slide->IsBlank())
        return 0;
    return PlayTransitionPreview(panel, slide->TransitionName(), slide->speed);
}

// The slide at the small strip's indicator, whatever its state.
long CurrentIndex()
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    return show ? show->CurrentIndex() : -1;
}

// The transition dialog of a lower corner made (not opened) and its
// favourite n made the current one.
void MakeCurrentFavourite(long corner, long n)
{
    // A nonzero result means the dialog could not be made. The favourite is then not marked in its
    // panel, but the callers go on and write it into the slides all the same.
    if (MakeCornerDialog(corner))
        return;
    if (CFiveFavs* panel = GetEditRoomFavourites(corner))
        panel->current = n;
}

long FavouriteNumber(CElement* dot)
{
    // The dot carries its number in user data slot 0. A missing dot, or a number from kDotCount
    // upwards, gives -1, which the four favourite procedures take as nothing to do.
    const long n = dot ? long(dot->UserData(0)) : -1;
    return n >= 0 && n < CFiveFavs::kDotCount ? n : -1;
}

}  // namespace

// ---- the arrows' repeat -------------------------------------------------------------------------

long RepeatWhileKeyHeld(unsigned long virtualKey, void (*step)(void*), void* context)
{
    if (!step)
        return 0;
    step(context);
    long steps = 1;
    CAppl* appl = CAppl::Appl();
    if (!appl)
        return steps;
    // Waits out the gap while the key stays down: false once it is up.
    const auto wait = [&](unsigned long ms) {
        CTimer timer;
        timer.RememberMilliSeconds();
        while (timer.DeltaMilliSeconds() < ms)
            if (!appl->IsKeyDown(virtualKey))
                return false;
        return appl->IsKeyDown(virtualKey);
    };
    if (!wait(kEditArrowFirstRepeatMs))
        return steps;
    unsigned long gap = kEditArrowRepeatMs;
    CTimer sinceChange;
    sinceChange.RememberMilliSeconds();
    while (wait(gap)) {
        step(context);
        ++steps;
        // The gap halves after each kEditArrowSpeedUpAfterMs of holding, down to
        // kEditArrowFastestMs. The timer restarts at each halving: otherwise, once the first
        // interval had passed, every step would halve the gap. A gap of 120 ms, say, would go to
        // 60 and then to 30, if the floor lies no higher.
        if (sinceChange.DeltaMilliSeconds() >= kEditArrowSpeedUpAfterMs) {
            gap = std::max(kEditArrowFastestMs, gap / 2);
            sinceChange.RememberMilliSeconds();
        }
    }
    return steps;
}

// ---- the room's keys ---------------------------------------------------------------------------

long EditRoomKeyProc(CElement* element, CElement** hit, CReceiverData* data)
{
    if (!data)
        return 0;
    const unsigned long key = data->KeyCode();
    const unsigned long c = KeyCharacter(data);
    if (key == VK_DELETE || key == VK_BACK)
        Claim(element, hit);
    if (data->ControlWasDown() || data->CommandWasDown()) {
        CZavideza* app = CZavideza::Appl();
        switch (c) {
        case 'C':
            if (CEditMenu* menu = GetEditMenu())
                menu->CopySelectedSlide();
            return 0;
        case 'V':
            if (CEditMenu* menu = GetEditMenu())
                menu->PostPaste();
            return 0;
        case 'H':
            if (!DialogOpen())
                if (CPlaybackShortcuts* keys = GetPlaybackShortcuts())
                    keys->Show();
            return 0;
        case 'Z':
            if (app)
                UndoAction(app->UndoData());
            return 0;
        case 'Y':
            if (app)
                RedoAction(app->UndoData());
            return 0;
        case 'A':
        case 'D':
            Claim(element, hit);
            break;
        default:
            break;
        }
    }
    CNanoFilmstrip* show = GetNanoFilmstrip();
    // These keys are told by KeyCode and not by the character, because the codes overlap: a typed
    // '%' is 0x25, the same as VK_LEFT, and '$' is 0x24, the same as VK_HOME. A character message
    // has KeyCode 0 and passes by.
    switch (key) {
    case VK_HOME:
    case VK_END:
        Claim(element, hit);
        if (DialogOpen()) {
            UlvraBeep_();
            return 0;
        }
        if (show) {
            if (key == VK_HOME)
                show->GoToFirst();
            else
                show->GoToLast();
        }
        FollowCurrentSlide();
        RefreshEditRoomPreviews(true);
        return 0;
    case VK_LEFT:
    case VK_RIGHT:
        Claim(element, hit);
        if (DialogOpen()) {
            UlvraBeep_();
            return 0;
        }
        Arrow(key == VK_RIGHT);
        return 0;
    default:
        break;
    }
    // With a dialog open the remaining keys are claimed and dropped, so a P or a digit can neither
    // start the show nor leave the room under it.
    if (DialogOpen()) {
        Claim(element, hit);
        return 0;
    }
    const bool modified = data->ControlWasDown() || data->CommandWasDown();
    switch (c) {
    case 'P':
        if (modified)
            return 0;
        Claim(element, hit);
        DropCharacterAfter(data);
        if (CAppl* appl = CAppl::Appl())
            appl->PostToASQ(&PlayEditRoomShow, gPlayParms);
        return 0;
    case '1':
    case '2':
    case '4':
        Claim(element, hit);
        DropCharacterAfter(data);
        // The digits 1, 2 and 4 lead to the in, sort and out rooms. There is no case for 3 because
        // it stands for this room, as the in room's keys show.
        return SwitchToRoom(c == '1' ? kRoomIn : c == '2' ? kRoomSort : kRoomOut);
    default:
        return 0;
    }
}

long PlayEditRoomShow(CCFEntryParms&)
{
    CFilmstrip* strip = CountingStrip();
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (!strip || !show || strip->SlideCount() == 0)
        return 0;
    CAppl* appl = CAppl::Appl();
    // The automatic menu bar is off only while the show plays. The result is kept until the bar is
    // back on, so a show that ends in an error restores it too.
    if (appl)
        appl->SetAutoMenuBar(0);
    const long result = PlayCurrentShow(show->loop != 0, false);
    if (appl)
        appl->SetAutoMenuBar(1);
    return result;
}

// ---- presses on the room ----------------------------------------------------------------------

long EditRoomHeartbeatProc(CElement*, const C2iVector&)
{
    CAppl* appl = CAppl::Appl();
    if (appl && !appl->CanActivate(0) && (IsMainMenuShowing() || IsEditMenuShowing()))
        CloseMainMenus();
    return 0;
}

long EditRoomButtonProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data)
{
    C2iVector at = point;
    if (MainMenuClick(element, &at, data)) {
        Claim(element, hit);
        return 0;
    }
    CElement* border = GetTopBorder();
    if (!border)
        return 0;
    // The room and the border each count from their own origin, so both are turned into desktop
    // coordinates before the heights are compared. A press from the border's bottom edge downwards
    // drops the big strip's selection and puts that strip on the small strip's slide; a press
    // higher up changes nothing.
    const C2iVector desktop = element->LocalToUlvraDesktop(point);
    const CiRect top = border->LocalToUlvraDesktop(border->LocalLocation());
    if (desktop.y < top.bottom)
        return 0;
    CFilmstrip* big = GetFilmstrip();
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (big && show) {
        big->ClearSelection(true);
        big->SetCurrentSlide(show->CurrentIndex());
    }
    return 0;
}

long PrevPreviewButtonProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    Claim(element, hit);
    CNanoFilmstrip* show = GetNanoFilmstrip();
    // A transition is stored on the slide it leads away from, so this preview plays the previous
    // slide's and NextPreviewButtonProc the current slide's.
    return PlayPreviewOf(dynamic_cast<CImElement*>(element), show ? show->PreviousSlide() : nullptr);
}

long NextPreviewButtonProc(CElement* element, CElement**, const C2iVector&, CPlatformData*)
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    return PlayPreviewOf(dynamic_cast<CImElement*>(element), show ? show->CurrentSlide() : nullptr);
}

long CentralPreviewButtonProc(CElement*, CElement**, const C2iVector&, CPlatformData*) { return 0; }

// ---- the small strip while the room is shown ------------------------------------------------------

long SmallStripCellsProc(CElement*, CElement**, const C2iVector&, CPlatformData*) { return 0; }

long SmallStripIndicatorProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data)
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (!show || !show->IsValid())
        return 0;
    // While the text dialog is open the indicator has to stay: the press beeps and ends before the
    // strip's own procedure can run.
    if (EditDialogState == kEditDialogTextFx) {
        UlvraBeep_();
        return 0;
    }
    // The strip's own procedure goes first, so that an open transition or sound dialog then loads
    // the slide that is current after the press. An error from it ends the press, and the dialog
    // is not reloaded.
    if (CElButtonProc own = EditRoomParts().savedIndicatorProc)
        if (long err = own(element, hit, point, data))
            return err;
    SEditRoom& r = EditRoomParts();
    if ((EditDialogState == kEditDialogInTransition) && r.inDlg)
        r.inDlg->ShowSlideTransition();
    else if (EditDialogState == kEditDialogOutTransition && r.outDlg)
        r.outDlg->ShowSlideTransition();
    else if (EditDialogState == kEditDialogSound && r.soundDlg)
        r.soundDlg->LoadFromCurrentSlide();
    return 0;
}

// ---- favourites applied while their dialog is closed ---------------------------------------------

long ApplyTextFavouriteToSlides(long n)
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    CSequence* slides = Slides();
    CSeqElement* current = show ? show->CurrentSlide() : nullptr;
    if (!slides || !current || !current->IsValid())
        return 0;
    SEditRoom& r = EditRoomParts();
    // Applying a page needs the dialog's object, not its set-up.
    if (!r.textDlg)
        r.textDlg = new CTextFxDlg();
    CAppl* appl = CAppl::Appl();
    long first = 0;
    bool changed = false;
    // The slides are taken first: a page given to a blank slide adds one.
    std::vector<CSeqElement*> marked;
    for (unsigned long i = 0; i < slides->Count(); ++i)
        if (CSeqElement* slide = (*slides)[i]; slide && slide->state != CSeqElement::kPlain)
            marked.push_back(slide);
    for (CSeqElement* slide : marked) {
        if (appl)
            appl->PointerHeart(1);
        const long err = ApplyTextFxFavourite(r.textDlg, slide, n);
        if (err && !first)
            first = err;
        changed = changed || !err;
    }
    MarkChanged(changed);
    RefreshEditRoomPreviews(true);
    return first;
}

long ApplySoundFavouriteToSlides(long n)
{
    CSoundFxData* fav = GetSoundFav(n);
    CSequence* slides = Slides();
    if (!fav || !slides)
        return 0;
    if (MakeCornerDialog(kCornerSound) == 0)
        if (CFiveFavs* panel = GetEditRoomFavourites(kCornerSound))
            panel->current = n;
    const long current = CurrentIndex();
    bool changed = false;
    for (unsigned long i = 0; i < slides->Count(); ++i) {
        CSeqElement* slide = (*slides)[i];
        // The slide at the indicator gets the sound even when its state is not kCurrent, so the
        // favourite has a target with no slide marked.
        if (slide && (slide->state == CSeqElement::kCurrent || long(i) == current)) {
            slide->SetSoundFx(*fav);
            changed = true;
        }
    }
    MarkChanged(changed);
    // The slides are written and the show is marked before the preview starts, so an interruption
    // that cuts it short loses nothing. Without an application object the wait runs for the full
    // kSoundFavouriteMs.
    PreviewSoundFav(fav);
    CAppl* appl = CAppl::Appl();
    CTimer playing;
    playing.RememberMilliSeconds();
    // The preview plays on while the room waits, asleep between looks at
    // the queue.
    while (playing.DeltaMilliSeconds() < kSoundFavouriteMs && !(appl && appl->InterruptionInQueue()))
        CTimer().DelayMilliSeconds(kSoundFavouritePollMs);
    if (CSoundMgr* sounds = GetSoundMgr())
        sounds->FadeOutAll(kSoundFavouriteFadeSeconds);
    return 0;
}

long ApplyInTransFavouriteToSlides(long n)
{
    CSequence* slides = Slides();
    if (!slides)
        return 0;
    MakeCurrentFavourite(kCornerInTransition, n);
    const CTransFav& fav = GetInTransFav(n);
    bool changed = false;
    // A slide's in transition is kept on the slide before it: with the slide at index 3 marked,
    // the one at index 2 gets the name and speed. Starting at 1 skips the first slide, which has
    // none before it, and keeps the unsigned i - 1 from wrapping.
    for (unsigned long i = 1; i < slides->Count(); ++i) {
        CSeqElement* slide = (*slides)[i];
        CSeqElement* before = (*slides)[i - 1];
        if (slide && before && slide->state == CSeqElement::kCurrent) {
            before->SetTransitionName(fav.name);
            before->speed = fav.speed;
            changed = true;
        }
    }
    MarkChanged(changed);
    return PlayTransitionPreview(EditRoomParts().prev, fav.name, fav.speed);
}

long ApplyOutTransFavouriteToSlides(long n)
{
    CSequence* slides = Slides();
    if (!slides)
        return 0;
    MakeCurrentFavourite(kCornerOutTransition, n);
    const CTransFav& fav = GetInTransFav(n);
    bool changed = false;
    // The out transition is kept on the marked slide itself, so here the first slide can take one
    // too.
    for (unsigned long i = 0; i < slides->Count(); ++i) {
        CSeqElement* slide = (*slides)[i];
        if (slide && slide->state == CSeqElement::kCurrent) {
            slide->SetTransitionName(fav.name);
            slide->speed = fav.speed;
            changed = true;
        }
    }
    MarkChanged(changed);
    return PlayTransitionPreview(EditRoomParts().next, fav.name, fav.speed);
}

long TextFavouriteProc(CElement* element, CElement**, const C2iVector&, CPlatformData*)
{
    CAppl* appl = CAppl::Appl();
    const long n = FavouriteNumber(element);
    if (n < 0 || (appl && appl->OptionDown()))
        return 0;
    return ApplyTextFavouriteToSlides(n);
}

long SoundFavouriteProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    Claim(element, hit);
    const long n = FavouriteNumber(element);
    return n < 0 ? 0 : ApplySoundFavouriteToSlides(n);
}

long InTransFavouriteProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    Claim(element, hit);
    const long n = FavouriteNumber(element);
    return n < 0 ? 0 : ApplyInTransFavouriteToSlides(n);
}

long OutTransFavouriteProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    Claim(element, hit);
    const long n = FavouriteNumber(element);
    return n < 0 ? 0 : ApplyOutTransFavouriteToSlides(n);
}
