/*
 * Plays a show page by page on a device context, with a transition between pages, until it ends or
 * is stopped. Play draws the first page itself; later ones are usually taken from a ring filled by
 * a second thread, copied into the "to" image and brought on by a transition that starts from a
 * copy of the screen image. To move about the show, HandleKey just sets flags, which the wait
 * loops and the page change read later. Frames are either blitted or shown by lending the screen
 * image's pixels to the window, and TakeBackScreen has to end such a loan before the image is used
 * for anything else.
 */
#include "playback/CPlayer.h"

#include "playback/CPlaybackShortcuts.h"

#include "playback/CCDController.h"
#include "playback/CImTransMgr.h"
#include "playback/CPage.h"
#include "playback/CShow.h"
#include "playback/PlaybackMedia.h"
#include "playback/PreRenderThread.h"

#include <elements/CElement.h>

#include <foundation/CAppl.h>
#include <foundation/CPlatformData.h>
#include <foundation/CMemPool.h>
#include <foundation/CModality.h>
#include <foundation/CReceiverData.h>
#include <foundation/CSpoolSys.h>
#include <foundation/CTimer.h>
#include <foundation/UlvraErrors.h>

#include <imaging/CImage.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// A null page, a null name and an empty name all come out as the dissolve, so the result is never
// null.
const char* NameOrDissolve(CPage* page)
{
    const char* name = page ? page->TransitionName() : nullptr;
    return name && *name ? name : CPlayer::kDissolve;
}

// The caller owns the image. An image that was made but is not valid is deleted here, so null is
// the one sign of failure.
CImage* NewScreenSizeImage(CImage* screen)
{
    CAppl* appl = CAppl::Appl();
    auto* image = new CImage(CImCreation(appl ? appl->SpoolEnv() : nullptr, screen->Width(), screen->Height()));
    if (!image->IsValid()) {
        delete image;
        return nullptr;
    }
    return image;
}

// An image's pixels held for as long as the hold lives, when they lie in
// packed rows as a window's do; null otherwise.
DWORD* HoldPacked(CImage* image, std::unique_ptr<CImNavigator>& hold)
{
    const CiRect all = image->TotalArea();
    auto made = std::make_unique<CImNavigator>(image, &all, 1);
    if (!made->IsValid())
        return nullptr;
    const CImRowView v = made->View();
    // Packed means no padding between rows at four bytes a pixel: a width of 640 needs exactly
    // 2560 bytes per row. The caller's hold is filled only after this test, so a failure leaves it
    // as it was.
    if (v.Empty() || v.bytesPerRow != intptr_t(v.width) * 4)
        return nullptr;
    hold = std::move(made);
    return reinterpret_cast<DWORD*>(v.Words(0));
}

// A source's area copied into an image with its top left at `at`'s,
// clipped to both.
void CopyArea(CImage* into, const CiRect& at, CImage* source, const CiRect& area)
{
    // The offset carries the area's corner onto the target's: an area starting at (10, 20) bound
    // for (110, 70) gives (100, 50).
    CImStSaver keepSource(source, C2iVector(at.left - area.left, at.top - area.top), 1);
    CImStSaver keepInto(into, C2iVector(0, 0), 1);
    source->SetActiveArea(area);
    into->SetActiveArea(at);
    into->CopyIVs(source);
}

// What is left of the pieces with an area taken away.
std::vector<CiRect> Uncovered(const std::vector<CiRect>& pieces, const CiRect& area)
{
    // Taking a rectangle out of a piece leaves at most four parts, and Difference returns how many
    // it wrote. An empty result means the area covers all the pieces, which is how BringUpdates
    // recognises a whole frame.
    std::vector<CiRect> left;
    for (const CiRect& piece : pieces) {
        CiRect parts[4];
        left.insert(left.end(), parts, parts + CiRect::Difference(piece, area, parts));
    }
    return left;
}

// The microseconds of a stopwatch as seconds.
float Elapsed(const CTimer& watch) { return float(double(watch.DeltaMicroSeconds()) * 0.000001); }

}  // namespace

// The show and the device context are borrowed: the destructor frees neither, so both have to
// outlive the player.
CPlayer::CPlayer(CShow* playedShow, HDC screenDc, long x, long y, bool loops, bool clicks)
    : loop(loops ? 1 : 0), clickMode(clicks ? 1 : 0), dc(screenDc), position(int32_t(x), int32_t(y)),
      show(playedShow)
{
    valid = 1;
}

CPlayer::~CPlayer()
{
    // The loan ends first, because bringing the screen image up to date may still copy from the
    // second image, which the next line destroys.
    TakeBackScreen();
    DropSecond();
    delete from;
    delete to;
}

// ---- screen output ------------------------------------------------------------------

void CPlayer::CopyToScreen(CImage* image, const CiRect& rect)
{
    // The rectangle is in image coordinates and is shifted by the player's position for the device
    // context: with a position of (100, 50), an area from (0, 0) to (640, 480) lands at (100, 50)
    // to (740, 530). Nothing is drawn while the application is modal.
    CAppl* appl = CAppl::Appl();
    if (!image || !dc || (appl && appl->Modality() != 0))
        return;
    CiRect at = rect;
    at.Offset(position);
    image->Blit(dc, rect, at);
}

void CPlayer::CopyElementImage()
{
    if (screenImage)
        CopyToScreen(screenImage, screenImage->TotalArea());
}

// ---- waits --------------------------------------------------------------------------

void CPlayer::Beat()
{
    // The wait loops do nothing but beat, so the mutex has to be yielded here for the pre-render
    // thread to get on while a page is being shown.
    YieldPlayerMutex();
    if (CAppl* appl = CAppl::Appl())
        appl->Heartbeat(1, 1, 0);
}

void CPlayer::WaitButtonsUp()
{
    // Returns at once without an application object. The stop flag is not read here, so a button
    // that is held keeps the wait going even after a stop.
    CAppl* appl = CAppl::Appl();
    while (appl && appl->EitherButtonDown())
        Beat();
}

void CPlayer::WaitClick()
{
    CPlaybackState& state = GetPlaybackState();
    // Presses made before the wait do not count. Besides a press or a stop, switching click mode
    // off ends the loop too.
    advance = 0;
    back = 0;
    while (clickMode && !state.stopFlag && !advance && !back)
        Beat();
}

void CPlayer::WaitOnce(float delay)
{
    // The kind of wait is chosen once. If the mode is switched meanwhile, the running wait ends;
    // it does not turn into the other kind.
    if (clickMode)
        WaitClick();
    else
        WaitPageDelay(delay);
}

void CPlayer::WaitPageDelay(float delay)
{
    if (clickMode)
        return;
    CTimer watch;
    watch.RememberMicroSeconds();
    // The adjustment lasts from page to page but is not kept below what would bring this delay to
    // zero: with a delay of 3 and an adjustment of -5 it becomes -3 and the wait 0, and one press
    // of Down then gives a wait of 1.
    adjustment = std::max(adjustment, -delay);
    // Worked out once, so an Up or Down pressed during this wait counts from the next one on.
    const float wait = std::max(delay + adjustment, 0.0f);
    CPlaybackState& state = GetPlaybackState();
    for (;;) {
        Beat();
        if (state.stopFlag || clickMode)
            return;
        // The stopwatch runs on during a pause. With a wait of 5 seconds, a pause from second 2 to
        // second 10 ends the wait as soon as it is lifted, not 3 seconds later.
        if (paused)
            continue;
        if (Elapsed(watch) >= wait)
            return;
    }
}

// ---- sound --------------------------------------------------------------------------

void CPlayer::FadeAllAndForgetLoop()
{
    if (CPlaybackSound* sound = GetPlaybackSound()) {
        sound->FadeOutAll(1.0f);
        sound->SetCDLoop(false);
    }
}

void CPlayer::StartPage(CImage* screen, CPage* page)
{
    // A movie's sound is not started here; the movie itself is run by PlayPageAnimation, which
    // counts it as an entrance animation.
    if (!page->IsMovie())
        page->StartSound();
    if (page->PlaysItself())
        PlayPageAnimation(screen, page, true);
}

// ---- the ring -----------------------------------------------------------------------

void CPlayer::JumpTo(long page)
{
    CPlaybackState& state = GetPlaybackState();
    // Moves the show to a page out of order. What the ring holds belongs to the old order and is
    // thrown away, and the target is drawn straight into the "to" image, so the transition need
    // not wait for the thread. If the page is missing or not valid, that image stays zeroed.
    current = page;
    state.EmptyRing(current);
    CImStSaver keep(to, C2iVector(0, 0), 1);
    to->ZeroIVs();
    CPage* target = show->Page(current);
    if (target && target->IsValid()) {
        target->RenderAt(to, 0.0f, true);
        to->ResetActiveArea();
    }
}

// ---- playing ------------------------------------------------------------------------

long CPlayer::Play(CImTransMgr* transitions, CImage* screen, CElement* screenElement, long startIndex)
{
    CPlaybackState& state = GetPlaybackState();
    state.stopFlag = 0;
    state.stopCode = 0;
    state.atEnd = 0;
    // Flags of an earlier playback must not act on this one. The click mode and the delay
    // adjustment are left alone and carry over.
    back = paused = home = end = 0;
    state.screenElement = screenElement;
    screenImage = screen;
    failedTransitions.clear();
    {
        CPointerBusy busy;
        if (CMemPool* data = CMemPool::Data())
            data->MakeMinimumFreeContiguous(kFreeDataBytes);
    }
    if (!show || !screen)
        return 0;
    current = startIndex;
    const long count = long(show->PageCount());
    CPage* first = show->Page(current);
    // Having nothing to play is no error: a start index out of range or a page that is not valid
    // ends with 0, before any thread or image is made.
    if (current < 0 || current >= count || !first || !first->IsValid())
        return 0;

    // The first page.
    screen->ResetActiveArea();
    screen->ZeroIVs();
    if (first->PlaysItself())
        if (long err = first->Prepare())
            return err;
    first->RenderAt(screen, 0.0f, true);
    screen->ResetActiveArea();
    CopyElementImage();
    // The old sound is faded before StartPage, so that the fade cannot take the first page's own
    // sound with it.
    FadeAllAndForgetLoop();
    onScreen = current;
    StartPage(screen, first);
    const float delay = first->duration;
    // Name and speed are those of the page on screen, so leaving a page uses that page's
    // transition, not the one of the page to come.
    const char* name = NameOrDissolve(first);
    float speed = first->speed;
    CPage* previous = first;

    // From here on the current index is the page to come and onScreen the one being shown. JumpTo
    // calls for going back count from onScreen for that reason.
    current = current + 1;
    if (current >= count && loop)
        current = 0;

    // A longer show that is started on its last page without looping ends here as well: index 4 of
    // 5 has become 5. A looping show of one page does not, since its index has wrapped to 0.
    if (current >= count) {
        // One page only: no thread.
        WaitOnce(delay);
        WaitButtonsUp();
        if (first->PlaysItself() && !state.stopFlag)
            PlayPageAnimation(screen, first, false);
        return 0;
    }

    if (CPage* next = show->Page(current))
        next->Prepare();
    screen->ResetActiveArea();
    // The ring is emptied and given its images before the thread starts, because the thread works
    // on both from its first moment.
    state.EmptyRing(current);
    if (MakeRingImages(screen->Width(), screen->Height()))
        return kUlvraErrOutOfMemory;
    if (StartPreRenderThread(this)) {
        FreeRingImages();
        return kUlvraErrOutOfMemory;
    }
    from = NewScreenSizeImage(screen);
    to = NewScreenSizeImage(screen);
    if (!from || !to) {
        // The thread has to stop before the ring images it draws into are freed; the normal way
        // out keeps the same order. If just one of the two images was made, the destructor deletes
        // it.
        StopPreRenderThread();
        FreeRingImages();
        return kUlvraErrOutOfMemory;
    }

    // One pass of the outer loop is one run through the show; a second follows only when Home is
    // pressed at the end. One pass of the inner loop is one page change.
    restart = 1;
    bool wait = true;
    while (restart) {
        restart = 0;
        for (;;) {
            bool toEnd = false;
            // 9.1: past the last page.
            if (current >= count) {
                if (loop) {
                    current = 0;
                } else {
                    // Back to the page that is on screen, the last one, which gets its wait and
                    // its exit animation here because no next page is coming to do it.
                    current = count - 1;
                    WaitOnce(delay);
                    state.atEnd = 1;
                    WaitButtonsUp();
                    if (previous && previous->PlaysItself() && !state.stopFlag)
                        PlayPageAnimation(screen, previous, false);
                    if (back) {
                        state.atEnd = 0;
                        // The page before the last one on screen.
                        JumpTo(std::max(onScreen - 1, 0L));
                        RunTransition(transitions, screen, name, speed);
                    } else if (home) {
                        state.atEnd = 0;
                        // The jump and the transition are done in this branch. Setting back makes
                        // the page change below skip ShowNextPage, which would otherwise run a
                        // second transition; it is cleared right after.
                        back = 1;
                        FadeAllAndForgetLoop();
                        JumpTo(0);
                        home = 0;
                        RunTransition(transitions, screen, name, speed);
                    } else {
                        toEnd = true;
                    }
                }
            }
            // 9.2: the page change.
            if (!toEnd) {
                if (!back) {
                    if (ShowNextPage(transitions, screen, name, speed, delay, previous, wait))
                        toEnd = true;
                }
            }
            if (!toEnd) {
                back = 0;
                wait = true;
                // Released only now, as its exit animation and the transition away from it are
                // over, and before the next page is prepared: in a looping show of one page both
                // are the same page, and the other order would release what was just prepared.
                if (previous)
                    previous->Release();
                if (state.stopFlag)
                    break;
                CPage* page = show->Page(current);
                if (!page)
                    break;
                page->Prepare();
                screen->ResetActiveArea();
                onScreen = current;
                StartPage(screen, page);
                name = NameOrDissolve(page);
                speed = page->speed;
                previous = page;
                current = current + 1;
                if (state.stopFlag)
                    break;
                continue;
            }
            // 9.3: the end of the show.
            if (state.stopFlag)
                break;
            // Being paused keeps the last page up, as the wait cannot run out until a key lifts
            // the pause or the show is stopped. In click mode the wait returns at once, the click
            // having been waited for already.
            paused = 1;
            WaitPageDelay(delay);
            if (home) {
                current = 0;
                home = 0;
                restart = 1;
                // The last page has had its wait, so the first change of the new run goes ahead
                // without another.
                wait = false;
                state.atEnd = 0;
            }
            break;
        }
    }

    WaitButtonsUp();
    StopPreRenderThread();
    FreeRingImages();
    FadeAllAndForgetLoop();
    delete from;
    delete to;
    from = to = nullptr;
    // Left until the thread has stopped and the images are gone, so that no message comes up
    // during the show.
    ReportFailures();
    return 0;
}

// Takes the next page from the ring, waits out the page on screen, then changes over to it or to
// wherever a key has sent the show. Only a stop before the page arrived gives an error; a stop
// during the wait returns 0, and Play finds it by the stop flag.
long CPlayer::ShowNextPage(CImTransMgr* transitions, CImage* screen, const char* name, float speed, float delay,
                           CPage* previous, bool wait)
{
    CPlaybackState& state = GetPlaybackState();
    from->ResetActiveArea();
    screen->ResetActiveArea();
    to->ResetActiveArea();
    to->ResetLogicalOrigin();
    to->ZeroIVs();

    // The page from the ring.
    CImage* ringImage = nullptr;
    for (;;) {
        YieldPlayerMutex();
        const long slot = state.SlotOf(current);
        if (slot >= 0) {
            // The slot is free before its image has been copied. That works because the mutex is
            // not yielded until the copy below is done; a yield in between would let the thread
            // draw over the image.
            state.ring[slot].page = SRingSlot::kFree;
            ringImage = state.ring[slot].image;
            if (ringImage && !state.stopFlag)
                break;
        }
        if (state.stopFlag)
            return kUlvraErrCancelled;
    }
    {
        // Copied before the wait, not after it, so that the thread can use the slot for a further
        // page while this one is still being waited for.
        CImStSaver keepTo(to, C2iVector(0, 0), 1);
        CImStSaver keepRing(ringImage, C2iVector(0, 0), 1);
        to->CopyIVs(ringImage);
    }

    if (wait) {
        WaitOnce(delay);
        WaitButtonsUp();
    }
    if (state.stopFlag) {
        FadeAllAndForgetLoop();
        return 0;
    }
    // The exit animation comes before the transition, which takes its starting picture from the
    // screen image as the animation leaves it.
    if (previous && previous->PlaysItself())
        PlayPageAnimation(screen, previous, false);
    const long count = long(show->PageCount());
    if (back) {
        // The page before the one on screen: counted from that page, so that
        // the last page of a looping show goes back one (the next page has
        // wrapped to 0 by then).
        JumpTo(std::max(onScreen - 1, 0L));
    }
    // Each jump replaces the one before it, so when several keys were pressed End wins over Home
    // and Home over Back.
    if (home) {
        FadeAllAndForgetLoop();
        JumpTo(0);
        home = 0;
    }
    if (end) {
        JumpTo(std::max(count - 1, 0L));
        end = 0;
    }
    if (CPage* page = show->Page(current))
        page->FadeOutBeforeSound();
    return RunTransition(transitions, screen, name, speed);
}

long CPlayer::PlayPageAnimation(CImage* screen, CPage* page, bool in)
{
    if (!page)
        return 0;
    const bool go = in ? (page->InAnimationCount() > 0 || page->IsMovie()) : page->OutAnimationCount() > 0;
    if (!go)
        return 0;
    page->Play(screen, dc, &position, in);
    // The page is drawn again at the progress it reached, so that the screen image holds what the
    // viewer last saw, and the next transition starts from there: an animation broken off at 0.4
    // stays at 0.4.
    const float p = std::clamp(page->Progress(), 0.0f, 1.0f);
    screen->ResetActiveArea();
    page->RenderAt(screen, p, in);
    screen->ResetActiveArea();
    CopyElementImage();
    if (CElement* element = GetPlaybackState().screenElement)
        element->Invalidated(0);
    return 0;
}

long CPlayer::RunTransition(CImTransMgr* transitions, CImage* screen, const char* name, float speed)
{
    // An image still on loan may lag behind the last frame; it has to be complete before it is
    // copied as the starting picture.
    TakeBackScreen();
    CImStSaver keepFrom(from, C2iVector(0, 0), 0);
    CImStSaver keepTo(to, C2iVector(0, 0), 0);
    from->ResetActiveArea();
    to->ResetActiveArea();
    {
        CImStSaver keepScreen(screen, C2iVector(0, 0), 1);
        // A copy is needed because the frames are drawn into the screen image itself and would
        // destroy the picture they start from.
        from->CopyIVs(screen);
    }
    const bool cut = name && std::strcmp(name, kCut) == 0;
    CBaseTransition* transition = nullptr;
    bool afresh = false;
    long err = 0;
    if (!cut) {
        CSelector data(CMemPool::Data());
        err = transitions ? transitions->CreateTransition(transition, screen, from, to, name, &afresh)
                          : kUlvraErrNotFound;
    }
    if (cut || err || !transition) {
        // A transition that cannot be made is played as a cut: the show goes
        // on, and the failure is told once after the playback.
        if (!cut) {
            const std::string failed = name ? name : "";
            // Each name is noted once, however many page changes failed with it.
            if (std::find(failedTransitions.begin(), failedTransitions.end(), failed) == failedTransitions.end())
                failedTransitions.push_back(failed);
        }
        CImStSaver keepScreen(screen, C2iVector(0, 0), 1);
        screen->CopyIVs(to);
        CopyToScreen(screen, screen->ActiveArea());
        return 0;
    }
    const float duration = CImTransMgr::TransitionDuration(transition->baseDuration, speed);
    CTimer watch;
    watch.RememberMicroSeconds();
    // Progress follows the clock, not a count of frames: 0.5 seconds into a transition of 2 gives
    // 0.25, and a slow machine draws fewer frames in the same time. The loop does not read the
    // stop flag, so a transition once begun runs to its end.
    DrawTransitionFrame(screen, transition, 0.0f, afresh);
    for (;;) {
        const float elapsed = Elapsed(watch);
        // A duration of zero goes straight to the finished picture instead of dividing by zero.
        DrawTransitionFrame(screen, transition, duration > 0.0f ? elapsed / duration : 1.0f, afresh);
        if (Elapsed(watch) >= duration)
            break;
    }
    // The timed frames need not hit 1 exactly, so the last one is drawn for it.
    DrawTransitionFrame(screen, transition, 1.0f, afresh);
    TakeBackScreen();
    {
        CImStSaver keepScreen(screen, C2iVector(0, 0), 1);
        // Whatever the transition drew, the screen image ends as an exact copy of the new page,
        // just as after a cut.
        screen->CopyIVs(to);
        CopyToScreen(screen, screen->ActiveArea());
    }
    CImTransMgr::DeleteTransition(transition);
    return 0;
}

bool CPlayer::LendScreen(CImage* screen, bool toShow)
{
    // Lent pixels carry no offset, so a player placed anywhere but at (0, 0) has to blit.
    if (!dc || position.x != 0 || position.y != 0)
        return false;
    std::unique_ptr<CImNavigator> hold;
    DWORD* pixels = HoldPacked(screen, hold);
    const CiRect all = screen->TotalArea();
    if (!pixels || !(toShow ? Win32LendFrame : Win32LendPixels)(dc, pixels, int(all.Width()), int(all.Height())))
        return false;
    // The loan is recorded only once the window has accepted it. The hold is kept with it, since
    // the window reads these pixels for as long as the loan lasts.
    lentScreen = screen;
    lentPixels = pixels;
    lentHold = std::move(hold);
    lentToShow = toShow;
    return true;
}

void CPlayer::TakeBackScreen()
{
    // Without a loan this does nothing, so callers need not ask first.
    if (!lentScreen)
        return;
    // A turn that could not be lent leaves the image drawn into behind.
    CatchUp(lentScreen, nullptr, false);
    // A window that was resized or went meanwhile took its own back.
    if (dc && Win32LentPixels(dc) == lentPixels)
        Win32TakeBackPixels(dc);
    // The display keeps its own copy of a frame it holds of either image.
    Win32DisplayLetGo(static_cast<const DWORD*>(lentPixels));
    Win32DisplayLetGo(static_cast<const DWORD*>(secondPixels));
    lentScreen = nullptr;
    lentPixels = nullptr;
    // The hold goes only after the window and the display have let go of the pixels it keeps in
    // place.
    lentHold.reset();
    lentToShow = false;
    // The second image stays for the next transition, as nothing it holds.
    secondBehind = second ? second->TotalArea() : CiRect();
    catchUp = CiRect();
}

void CPlayer::DropSecond()
{
    // The display lets go first, then the hold, then the image that the hold is on.
    Win32DisplayLetGo(static_cast<const DWORD*>(secondPixels));
    secondHold.reset();
    second.reset();
    secondPixels = nullptr;
    secondBehind = catchUp = CiRect();
}

bool CPlayer::TakeTurns(CImage* screen)
{
    if (screen->DoesSubscribe())
        return false;
    // A second image of another size or image system could not change places with the screen
    // image, so it is made anew.
    if (second && (second->System() != screen->System() || second->TotalArea() != screen->TotalArea()))
        DropSecond();
    if (!second) {
        // Made as the screen image is, so that their pixels can change places;
        // all of it lags behind.
        auto made = std::make_unique<CImage>(CImCreation(screen->System(), screen->Width(), screen->Height()));
        std::unique_ptr<CImNavigator> hold;
        DWORD* pixels = made->IsValid() ? HoldPacked(made.get(), hold) : nullptr;
        if (!pixels)
            return false;
        // The members are set only when image and hold have both been made, so a failure leaves no
        // half-made second image.
        secondPixels = pixels;
        secondHold = std::move(hold);
        second = std::move(made);
        secondBehind = second->TotalArea();
    }
    if (!screen->Swap(*second))
        return false;
    // The pixels change places while the image objects stay, so drawing goes on through the same
    // screen pointer. The two pixel pointers have to follow, or the wrong buffer would be lent and
    // released.
    std::swap(lentPixels, secondPixels);
    // Frame 3 is drawn over the pixels of frame 1 and so lacks what frame 2 changed; that area is
    // what CatchUp has to fill. The second image now holds frame 2, the newest, and lags behind in
    // nothing.
    catchUp = secondBehind;
    secondBehind = CiRect();
    const CiRect all = screen->TotalArea();
    return Win32LendFrame(dc, static_cast<DWORD*>(const_cast<void*>(lentPixels)), int(all.Width()),
                          int(all.Height())) != 0;
}

void CPlayer::CatchUp(CImage* screen, const CBaseTransition* transition, bool laid)
{
    if (catchUp.Empty() || !second)
        return;
    // What this frame changed is its own, and what its records lay into the
    // image; the rest is as the held frame has it.
    std::vector<CiRect> pieces{catchUp};
    // Cleared before the copying, so a further call for the same frame, such as the one in
    // TakeBackScreen, finds nothing to do.
    catchUp = CiRect();
    const CTransUpdateTable* table = transition ? transition->updateTable : nullptr;
    for (unsigned long i = 0; table && i < table->Count(); ++i) {
        const STransUpdateRec& record = (*table)[i];
        // Destination and fill areas have been drawn into the image already, and copying the held
        // frame over them would undo the new one. Picture areas are spared only when the caller is
        // about to lay them in.
        const bool drawn = record.Kind() == STransUpdateRec::kDestination || record.Kind() == STransUpdateRec::kFill;
        if (!drawn && !laid)
            continue;
        const CiRect written = drawn ? record.First() : record.Second();
        pieces = Uncovered(pieces, written);
    }
    // With (0, 0) to (100, 100) to catch up and a frame that drew (0, 0) to (100, 60), only the
    // strip from (0, 60) to (100, 100) is copied.
    for (const CiRect& piece : pieces)
        CopyArea(screen, piece, second.get(), piece);
}

void CPlayer::DrawTransitionFrame(CImage* screen, CBaseTransition* transition, float progress, bool afresh)
{
    if (!transition)
        return;
    // Only pictures that fill the screen image make a frame write every
    // pixel it names.
    const auto fills = [screen](const CImage* picture) {
        return picture && picture->Width() >= screen->Width() && picture->Height() >= screen->Height();
    };
    // Taking turns relies on each frame being drawn in full. A transition that builds on its
    // previous frame would find an older one in the other buffer.
    const bool turns = afresh && fills(from) && fills(to);
    // The display holds the frame before where it lies: this one is drawn
    // into the other image, or, when the images cannot take turns, into the
    // same one once the display has a copy.
    if (turns && lentToShow && lentScreen == screen && Win32DisplayHolds(static_cast<const DWORD*>(lentPixels)) &&
        !TakeTurns(screen))
        TakeBackScreen();
    screen->ResetActiveArea();
    {
        CSelector data(CMemPool::Data());
        // This draws into whichever pixels the screen image has now, so the turn above has to be
        // taken before it, and the update table is read only after it.
        transition->SetProgress(progress);
    }
    BringUpdates(screen, transition, turns);
}

void CPlayer::DrawTransitionUpdates(CImage* screen, CBaseTransition* transition)
{
    // Without toShow, only frames made up of destination records alone can be lent; pictures and
    // fills are blitted.
    BringUpdates(screen, transition, false);
}

void CPlayer::BringUpdates(CImage* screen, CBaseTransition* transition, bool toShow)
{
    const CTransUpdateTable* table = transition ? transition->updateTable : nullptr;
    if (!table)
        return;
    CAppl* modalAppl = CAppl::Appl();
    // A frame whose records all bring areas of the screen image to the same
    // place on screen; whole when together they cover all of it. Shown where
    // it lies, a frame may also bring the pictures' areas (and fills, which
    // the transition drew too), all after the screen image's: those are
    // laid into the screen image, which then holds the frame.
    bool same = screen && dc && !(modalAppl && modalAppl->Modality() != 0);
    bool pictures = false;
    std::vector<CiRect> uncovered{screen ? screen->TotalArea() : CiRect()};
    for (unsigned long i = 0; same && i < table->Count(); ++i) {
        const STransUpdateRec& record = (*table)[i];
        const int32_t kind = record.Kind();
        if (kind < STransUpdateRec::kDestination || kind > STransUpdateRec::kFill) {
            same = false;
            break;
        }
        const bool picture = kind == STransUpdateRec::kFrom || kind == STransUpdateRec::kTo;
        pictures = pictures || picture;
        // Pictures are laid over what the transition has already drawn, so a destination or fill
        // record after a picture would end up beneath it. Destination then To can be shown in
        // place; To then Destination has to be blitted in order.
        same = kind == STransUpdateRec::kDestination ? record.First() == record.Second() && !pictures
                                                     : toShow && (picture || !pictures);
        if (same)
            uncovered = Uncovered(uncovered, record.Second());
    }
    // On a 640 by 480 image, records for the left and right halves leave nothing uncovered, so the
    // frame is whole.
    const bool whole = same && uncovered.empty();
    // The window keeps showing the screen image only while this frame is
    // laid into the same image, lent the same way.
    const bool keep = lentScreen == screen && same && Win32LentPixels(dc) == lentPixels && lentToShow == toShow;
    // Done before the loan may be ended, while the records can still tell which areas are new;
    // TakeBackScreen by itself would copy the held frame over all of the area.
    if (lentScreen == screen)
        CatchUp(screen, transition, keep);
    if (lentScreen && !keep)
        TakeBackScreen();
    // A new loan puts the entire image on screen, so it needs a whole frame: otherwise areas that
    // no record names would show too. A loan that is kept may bring part of a frame, as the window
    // already shows the rest.
    if (!lentScreen && same && whole)
        LendScreen(screen, toShow);
    if (lentScreen) {
        // The window shows the image itself: what the records name is told
        // to the display, and only the pictures' areas are copied.
        for (unsigned long i = 0; i < table->Count(); ++i) {
            const STransUpdateRec& record = (*table)[i];
            const CiRect a = record.Second();
            if (record.Kind() == STransUpdateRec::kFrom || record.Kind() == STransUpdateRec::kTo)
                CopyArea(screen, a, record.Kind() == STransUpdateRec::kFrom ? from : to, record.First());
            // The lag is kept as one rectangle around all the areas. It may take in more than was
            // changed, which costs some copying but loses nothing.
            if (second && a.NotEmpty())
                secondBehind = secondBehind.NotEmpty() ? CiRect::Union(secondBehind, a) : a;
            const RECT r{a.left, a.top, a.right, a.bottom};
            Win32LentPixelsDrawn(dc, &r);
        }
        return;
    }
    for (unsigned long i = 0; i < table->Count(); ++i) {
        const STransUpdateRec& record = (*table)[i];
        const int32_t kind = record.Kind();
        // A record of an unknown kind ends the drawing; the records before it are already on
        // screen.
        if (kind < STransUpdateRec::kDestination || kind > STransUpdateRec::kFill)
            return;
        CImage* source = kind == STransUpdateRec::kDestination ? screen
                         : kind == STransUpdateRec::kFrom      ? from
                         : kind == STransUpdateRec::kTo        ? to
                                                               : nullptr;
        if (source) {
            // The active area is narrowed just for this blit, and the next record may use the same
            // source with another area.
            CImStSaver keep(source, source->LogicalOrigin(), 0);
            source->SetActiveArea(record.First());
            CAppl* appl = CAppl::Appl();
            if (dc && !(appl && appl->Modality() != 0)) {
                CiRect at = record.Second();
                at.Offset(position);
                source->Blit(dc, record.First(), at);
            }
            continue;
        }
        CiRect fill = record.First();
        fill.Offset(position);
        if (!dc || fill.Empty())
            continue;
        const uint32_t c = record.Colour();
        // The colour has red in its high byte while a COLORREF has it in the low one, so the parts
        // are taken out singly: 0xFF8000 becomes RGB(255, 128, 0).
        HBRUSH brush = CreateSolidBrush(RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
        RECT r{fill.left, fill.top, fill.right, fill.bottom};
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
}

void CPlayer::ReportFailures()
{
    // Deferred prompts are brought up even when no transition has failed.
    ReportDeferredPrompts();
    if (failedTransitions.empty())
        return;
    CAppl* appl = CAppl::Appl();
    if (!appl)
        return;
    std::string text = "These transitions could not be played and were shown as cuts:";
    for (const std::string& name : failedTransitions)
        text += " \"" + name + "\"";
    appl->NotifyError(text.c_str());
}

// ---- keys ---------------------------------------------------------------------------

bool CPlayer::HandleKey(CReceiverData* data)
{
    if (!data)
        return false;
    // A key-down carries a virtual-key code and a character message a
    // character, in the same values: '&' is Up's code, '(' Down's, F2's
    // is 'q', and a digit comes as both. Each table reads its own kind;
    // a record not made from a message is read by both.
    auto* message = dynamic_cast<CPlatformData*>(data);
    const bool keyDown = !message || message->IsKeyMsg();
    const bool character = !message || message->IsCharMsg();
    CAppl* appl = CAppl::Appl();
    const bool command = appl && appl->CommandDown();
    CPlaybackState& state = GetPlaybackState();
    CPlaybackShortcuts* panel = GetPlaybackShortcuts();
    // Lifting the pause and setting advance let a wait end whichever mode it is in. The shortcuts
    // panel is hidden as well, so that it does not outlast the show.
    const auto stop = [&] {
        paused = 0;
        advance = 1;
        state.Stop(kUlvraErrCancelled);
        if (panel && panel->Panel())
            panel->Panel()->Hide(1);
        return true;
    };
    const auto showPanel = [&] {
        if (panel) {
            // A timed show is paused so that it does not run on while the keys are being read; in
            // click mode it waits anyway. The key counts as used even when there is no panel.
            if (!clickMode)
                paused = 1;
            panel->Show();
        }
        return true;
    };
    // The character of a key used here is not read again.
    const auto used = [&] {
        // Without this, the character that follows the key-down would come back here and be read
        // by the second table as a key of its own.
        if (message && keyDown)
            message->SetRemoveWmChar(1);
        return true;
    };
    if (keyDown) {
        switch (data->Message1()) {
        case kKeyUp:
            // One second less per press for the waits to come; WaitPageDelay sees to it that none
            // falls below zero.
            adjustment -= 1.0f;
            return used();
        case kKeyDown:
            adjustment += 1.0f;
            return used();
        case kKeyRight:
            paused = 0;
            advance = 1;
            return used();
        case kKeyLeft:
            paused = 0;
            back = 1;
            return used();
        case kKeyHome:
            home = 1;
            // Home and End are acted on only after the wait, and in click mode it takes advance to
            // end that wait.
            if (clickMode)
                advance = 1;
            paused = 0;
            return used();
        case kKeyEnd:
            end = 1;
            if (clickMode)
                advance = 1;
            paused = 0;
            return used();
        case kKeySpace:
            if (command) {
                if (clickMode)
                    advance = 1;
                clickMode = clickMode ? 0 : 1;
                paused = 0;
                return used();
            }
            // Plain Space pauses only a timed show. In click mode it is not used here and false is
            // returned for a key-down message.
            if (!clickMode) {
                paused = paused ? 0 : 1;
                return used();
            }
            break;
        case kKeyEscape:
            stop();
            return used();
        case kKeyH:
            // With Command held the character of H is a control code.
            if (command && message) {
                showPanel();
                return used();
            }
            break;
        default:
            break;
        }
        // A real key-down stops here, as its character arrives in a message of its own. A record
        // that was not made from a message goes on to the character table.
        if (message)
            return false;
    }
    if (!character)
        return false;
    const unsigned long c = data->Message0();
    CPlaybackSound* sound = GetPlaybackSound();
    CCDController* cd = sound ? sound->CDController() : nullptr;
    if (c >= '1' && c <= '9') {
        // The digit is the track number: '5' less '0' is 5. Digits count as used even without a
        // sound object or a CD.
        if (cd)
            cd->PlayFromTrack(long(c - '0'));
        return true;
    }
    if (c == '0') {
        if (sound)
            sound->FadeOutCD(2.0f);
        return true;
    }
    if (c == '-' || c == '_') {
        if (cd)
            cd->PreviousTrack();
        return true;
    }
    if (c == '+' || c == '=') {
        if (cd)
            cd->NextTrack();
        return true;
    }
    if ((c == 'h' || c == 'H') && command)
        return showPanel();
    if (c == kKeyEscape || c == 'q' || c == 'Q')
        return stop();
    return false;
}
