/*
 * Runs one playback from start to finish on the calling thread. It finds the cover and its image
 * element, gives that element a picture of the play size, builds the show and then the player, and
 * only then changes what is on the screen. While the player runs, key and button procedures on the
 * cover reach it through the element's user data. Scoped objects undo the bindings and the hiding,
 * and the stop code is read from the shared playback state.
 */
#include "playback/PlayShow.h"

#include "document/CNanoFilmstrip.h"
#include "playback/CImTransMgr.h"
#include "playback/CPlayer.h"
#include "playback/CShow.h"
#include "playback/PreRenderThread.h"
#include "shell/CurrentRoom.h"
#include "shell/CZavideza.h"
#include "shell/ElementHelpers.h"

#include <frame/OmbrixFrame.h>

#include <elements/CElHider.h>
#include <elements/CElSystem.h>
#include <elements/CElement.h>
#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>
#include <elements/CRoomElement.h>

#include <foundation/CAppl.h>
#include <foundation/CModality.h>
#include <foundation/CSpoolSys.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <memory>

namespace {

// Null outside a playback, since the binding below clears the slot when it ends.
CPlayer* PlayerOf(const CElement* element)
{
    return element ? reinterpret_cast<CPlayer*>(element->UserData(0)) : nullptr;
}

// "blackout" and "player imel" below it.
long FindPlayElements(CElement*& blackout, CImElement*& screen)
{
    blackout = nullptr;
    screen = nullptr;
    CZavideza* appl = CZavideza::Appl();
    CHoCanvas* cover = appl ? appl->MainCanvas() : nullptr;
    CElement* root = cover ? cover->Root() : nullptr;
    if (!root || !root->Descendency())
        return kUlvraErrNotFound;
    if (long err = CElSystem::Get().FindByName("blackout", blackout))
        return err;
    if (!blackout)
        return kUlvraErrUnexpectedType;
    CElement* found = nullptr;
    if (long err = FindElementByPath(blackout, "player imel", &found))
        return err;
    // An element of the right name but another type leaves screen null and gives the type error.
    screen = dynamic_cast<CImElement*>(found);
    return screen ? 0L : long(kUlvraErrUnexpectedType);
}

// The playback's procedures come off "blackout" with the player.
class PlayerBinding {
public:
    // The player is borrowed and must outlive the binding.
    PlayerBinding(CElement* b, CPlayer* player) : blackout(b)
    {
        blackout->SetButtonProc(&PlayerButtonProc);
        blackout->SetKeyProc(&PlayerKeyProc);
        blackout->SetUserData(0, reinterpret_cast<intptr_t>(player));
    }
    PlayerBinding(const PlayerBinding&) = delete;
    PlayerBinding& operator=(const PlayerBinding&) = delete;
    ~PlayerBinding()
    {
        // Cleared first, so a procedure called from here on finds no player.
        blackout->SetUserData(0, 0);
        blackout->SetButtonProc(nullptr);
        blackout->SetKeyProc(nullptr);
    }

private:
    CElement* blackout;
};

}  // namespace

void PlayScreenSize(long size[2])
{
    size[0] = kPlayWidth;
    size[1] = kPlayHeight;
}

long PlayerKeyProc(CElement* element, CElement** hit, CReceiverData* data)
{
    CPlayer* player = PlayerOf(element);
    // The element is reported as hit only for a key the player used; other keys leave hit alone.
    if (player && player->HandleKey(data) && hit)
        *hit = element;
    return 0;
}

long PlayerButtonProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    if (CPlayer* player = PlayerOf(element)) {
        player->RequestAdvance();
        if (hit)
            *hit = element;
    }
    return 0;
}

long PlayCurrentShow(bool loop, bool waitForKeyAfter)
{
    CZavideza* appl = CZavideza::Appl();
    CNanoFilmstrip* document = GetNanoFilmstrip();
    if (!appl || !document)
        return kUlvraErrOutOfMemory;
    auto busy = std::make_unique<CPointerBusy>();
    CElement* blackout = nullptr;
    CImElement* screen = nullptr;
    if (long err = FindPlayElements(blackout, screen))
        return err;
    CImage* image = screen->Image();
    // The picture from an earlier playback is used again when it has the right size; only a
    // missing or different one is replaced.
    if (!image || long(image->Width()) != kPlayWidth || long(image->Height()) != kPlayHeight) {
        // A screen's pixels: the spool environment, on the Data pool.
        auto* made = new CImage(CImCreation(appl->SpoolEnv(), static_cast<unsigned long>(kPlayWidth),
                                             static_cast<unsigned long>(kPlayHeight)));
        if (!made || !made->IsValid()) {
            delete made;
            return kUlvraErrOutOfMemory;
        }
        // The element takes the picture over only on success; after an error it is still ours to
        // delete.
        if (long err = screen->SetImage(made, 0, 1, 1, 1, 0)) {
            delete made;
            return err;
        }
        if (long err = screen->ResizeAroundIm(1, 0, 1, C2iVector(0, 0), C2iVector(0, 0)))
            return err;
    }
    if (long err = FindPlayElements(blackout, screen))
        return err;
    image = screen->Image();
    // A button still held from the click that started the playback must come up first, or it could
    // run on into the show.
    while (appl->EitherButtonDown()) {
    }

    CImTransMgr* transitions = GetTransMgr();
    const char* transition = CPlayer::kCut;
    // The default transition is used only if the manager lists it, otherwise its fallback; without
    // a manager the plain cut remains.
    if (transitions)
        transition = transitions->IndexOfTransition(transitions->DefaultName()) != -1 ? transitions->DefaultName()
                                                                                        : transitions->FallbackName();
    const long size[2] = {long(image->Width()), long(image->Height())};
    std::unique_ptr<CShow> show(new CShow(document, transition, size));
    if (!show)
        return kUlvraErrOutOfMemory;
    if (!show->IsValid())
        return 0;
    CHoCanvas* cover = appl->MainCanvas();
    // The image element's top left corner in canvas coordinates, which tells the player where on
    // the drawing destination its picture lies.
    const C2iVector at = screen->Translate(C2iVector(0, 0), static_cast<CCanvas*>(cover));
    std::unique_ptr<CPlayer> player(
        new CPlayer(show.get(), cover->DrawingDest(), at.x, at.y, loop, document->clickToAdvance != 0));
    if (!player || !player->IsValid())
        return kUlvraErrOutOfMemory;
    busy.reset();

    CElement* mapRoom = nullptr;
    // Every lookup that can fail comes before the block below, so an early return leaves the rooms
    // showing and the cover without procedures.
    if (long err = CElSystem::Get().FindByName("map room", mapRoom))
        return err;
    CElement* pebbles = nullptr;
    CElement* floater = nullptr;
    if (long err = FindElementByPath(mapRoom, "pebbles", &pebbles))
        return err;
    if (long err = FindElementByPath(mapRoom, "floater", &floater))
        return err;
    long result = 0;
    {
        // Locals go in reverse order: the binding is taken off first, then the hider ends, and the
        // player, declared outside the block, is deleted after both.
        CElHider hider;
        auto* rooms = dynamic_cast<CRoomElement*>(mapRoom);
        hider.Add(rooms ? rooms->CurrentChild() : nullptr);
        hider.Add(pebbles);
        hider.Add(floater);

        PlayerBinding binding(blackout, player.get());
        screen->SetHighestPriority(1);
        image->ResetActiveArea();
        image->SetIVs(0xFF000000ul);
        screen->Show(0);
        blackout->Show(1);
        // Drops input queued before this point, so that an old key or click does not act on the
        // first slide.
        appl->FlushQueue();
        // Switched back after the playback; a return added in between would leave progress display
        // disabled.
        GlobalProgressDisable(1);

        long start = 0;
        // Starts at the current slide, given as the number of pictures before it. In the room
        // excluded here, or with the current index past the last slide, the show starts at picture
        // 0.
        if (CurrentRoomIndex() != kInRoomIndex && document->CurrentIndex() <= document->LastSlideIndex())
            start = document->CountPicturesBefore();
        player->Play(transitions, image, screen, start);

        result = GetPlaybackState().stopCode;
        GlobalProgressDisable(0);
        {
            CPointerBusy waiting;
            // Waits before the cover is hidden, which is what keeps the last picture up. The key
            // is only looked for, not taken from the queue here.
            if (waitForKeyAfter)
                while (!appl->KeyDownsInQueue()) {
                }
            screen->Hide(0);
            blackout->Hide(1);
        }
    }
    return result;
}
