/*
 * Draws and plays the pages of slides: a picture page and a movie page over a base that keeps
 * sound, transition and speed. A picture page loads its link's image anew for each render, then
 * transforms, fits or centres it. A movie page blocks in Play while a movie player runs, whereas
 * its renders grab one frame and centre it. Both take a link they do not own, and become valid
 * only when that link is. Sounds go through the shared sound manager and are skipped when there is
 * none.
 */
#include "playback/CPage.h"

#include "document/CImLinkMgr.h"
#include "document/CSavedFile.h"
#include "playback/CCDController.h"
#include "playback/PlaybackMedia.h"

#include <links/CImLink.h>
#include <services/CImFlip.h>
#include <services/OmbrixFitting.h>

#include <foundation/CAppl.h>
#include <foundation/CCanvas.h>
#include <foundation/UlvraErrors.h>

#include <imaging/CImage.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr unsigned long kHasSoundAndFade = CSoundFxData::kHasSound | CSoundFxData::kFade;

// The largest picture that is shown unscaled.
constexpr unsigned long kLargestUnscaledWidth = 639;
constexpr unsigned long kLargestUnscaledHeight = 479;

// Tells whether a picture can be drawn without a transform. The tolerance is wide: a turn by 20
// degrees has entries of about 0.94 and 0.34, which round to 1 and 0, and so counts as no turn.
bool RoundsToIdentity(const C22Matrix& m)
{
    // Halves away from zero, as std::round does.
    return std::round(m.m00) == 1.0f && std::round(m.m01) == 0.0f && std::round(m.m10) == 0.0f &&
           std::round(m.m11) == 1.0f;
}

}  // namespace

// ---- CPage --------------------------------------------------------------------------

CPage::CPage() : sound(CSoundFxData::kNoSound) { valid = 1; }

CPage::~CPage() = default;

void CPage::SetSound(const CSoundFxData& from) { sound = from; }

void CPage::SetTransitionName(const char* name)
{
    // strncpy adds no terminator to a name that fills its limit; the zeroed last byte supplies it.
    // Up to 63 characters are kept, and a null name leaves the transition empty.
    std::memset(transition, 0, sizeof transition);
    if (name)
        std::strncpy(transition, name, sizeof transition - 1);
}

void CPage::StartSound()
{
    CPlaybackSound* manager = GetPlaybackSound();
    if (!manager)
        return;
    if (sound.flags & CSoundFxData::kHasSound)
        manager->PlaySoundFx(sound, false);
    CCDController* cd = manager->CDController();
    // The CD is started only when looping is on and no track is current, so a track already
    // playing is not begun again with each page.
    if (cd && manager->CDLoop() && cd->CurrentTrack() == 0)
        cd->PlayTrack(manager->LoopTrack() & 0xFF);
}

void CPage::FadeOutBeforeSound()
{
    // Compared with the whole mask because both flags are needed; a plain test for non-zero would
    // pass with either one.
    if ((sound.flags & kHasSoundAndFade) != kHasSoundAndFade)
        return;
    if (CPlaybackSound* manager = GetPlaybackSound())
        manager->FadeOutAll(2.0f);
}

// ---- CImPage ------------------------------------------------------------------------

CImPage::CImPage(CImLink* pictureLink, const char* transitionName, float transitionSpeed)
{
    // The base constructor has already set this, so it is cleared first for the early return to
    // leave an invalid page.
    valid = 0;
    if (!pictureLink || !pictureLink->IsValid())
        return;
    // Borrowed: the page does not delete the link, which must outlive it.
    link = pictureLink;
    SetTransitionName(transitionName);
    speed = transitionSpeed;
    valid = 1;
}

long CImPage::RenderAt(CImage* image, float, bool)
{
    if (!image)
        return kUlvraErrInvalidParameter;
    image->ResetActiveArea();
    return RenderPicture(image);
}

long CImPage::RenderPicture(CImage* image)
{
    CImage* loaded = nullptr;
    if (long err = LoadLinkImage(loaded, link))
        return err;
    // The loaded picture is owned here and freed on each way out below.
    std::unique_ptr<CImage> picture(loaded);
    // A turned or mirrored picture takes this way whatever its size; the size test below is only
    // for upright ones.
    if (!RoundsToIdentity(orientation)) {
        CImFlip flip;
        return flip.TransformInto(image, picture.get(), CImVector(0u), &orientation, nullptr);
    }
    const CImVector clear(0u);
    // One side over the limit is enough: 640 x 400 and 300 x 480 are both fitted, while 639 x 479
    // is copied unscaled.
    if (picture->Width() > kLargestUnscaledWidth || picture->Height() > kLargestUnscaledHeight) {
        CImStSaver keep(image, image->LogicalOrigin(), 1);
        return ResampleToFit(image, picture.get(), 1, &clear, CImage::kBilinear);
    }
    image->ZeroIVs();
    // The sizes are made signed before subtracting, as a picture wider than the image gives a
    // negative offset: 400 in 320 gives -40, which an unsigned difference would turn into a huge
    // number.
    const long x = (long(image->Width()) - long(picture->Width())) / 2;
    const long y = (long(image->Height()) - long(picture->Height())) / 2;
    // With the image's origin at 0 and the picture's at the offset, the copy lands centred. The
    // savers are named objects so that they last until after the copy.
    CImStSaver keepImage(image, C2iVector(0, 0), 1);
    CImStSaver keepPicture(picture.get(), C2iVector(int32_t(x), int32_t(y)), 1);
    image->CopyIVs(picture.get());
    return 0;
}

// ---- CMoviePage ---------------------------------------------------------------------

CMoviePage::CMoviePage(CImLink* movieLink, const char* transitionName, float transitionSpeed)
{
    // Cleared first for the same reason as in the picture page.
    valid = 0;
    if (!movieLink || !movieLink->IsValid())
        return;
    link = movieLink;
    SetTransitionName(transitionName);
    speed = transitionSpeed;
    valid = 1;
}

CMoviePage::~CMoviePage() { delete player; }

CFileSp CMoviePage::MovieFileSpec()
{
    return link && link->IsValid() ? link->FileSpec() : fallback;
}

CFileSp CMoviePage::OpenMovie()
{
    CFileSp file = MovieFileSpec();
    if (CSavedFile* saved = GetSavedFile()) {
        // The mapped spec counts only when the mapping returns 0; otherwise the movie's own spec
        // is used.
        CFileSp mapped;
        if (saved->MapToMediaFolder(mapped, file) == 0)
            return mapped;
    }
    return file;
}

long CMoviePage::StartMoviePlayer(const CFileSp& file)
{
    delete player;
    player = nullptr;
    CPlaybackMovies* movies = GetPlaybackMovies();
    player = movies ? movies->NewMoviePlayer(file) : nullptr;
    // A player that is not valid stays in the member here; Play deletes it on the error, as would
    // the next start or the destructor.
    if (!player || !player->IsValid())
        return kUlvraErrOutOfMemory;
    const long width = player->Width(), height = player->Height();
    CiRect cover(0, 0, 0, 0);
    if (CAppl* appl = CAppl::Appl())
        if (CCanvas* canvas = appl->UlvraCover())
            cover = canvas->Destination();
    // Centres the movie on the cover: 320 wide on a cover from 0 to 800 gives 400 - 160 = 240.
    const long left = cover.left + cover.Width() / 2 - width / 2;
    const long top = cover.top + cover.Height() / 2 - height / 2;
    player->SetRect(CiRect(int32_t(top), int32_t(left), int32_t(top + height), int32_t(left + width)));
    player->Play();
    return 0;
}

long CMoviePage::Play(CImage*, HDC, const C2iVector*, bool in)
{
    if (!in)
        return 0;
    if (long err = StartMoviePlayer(OpenMovie())) {
        delete player;
        player = nullptr;
        return err;
    }
    CAppl* appl = CAppl::Appl();
    // The movie plays in its own window: the wait runs no heartbeat. A
    // progress that is not a number (a movie without length) ends it too.
    for (;;) {
        const double p = player->Progress();
        if (!(p < 0.999))
            break;
        // Without an application there is no way to ask for a cancel, so the wait ends at once.
        if (!appl || appl->UserCancelDown() || appl->ButtonDown())
            break;
    }
    // Read again before the player is deleted, since Progress reports it later: a movie stopped
    // halfway leaves about 0.5, one without a finite progress counts as played to the end.
    const double p = player->Progress();
    reached = std::isfinite(p) ? float(p) : 1.0f;
    delete player;
    player = nullptr;
    return 0;
}

long CMoviePage::GrabFrame(CImage** out, float progress)
{
    CPlaybackMovies* movies = GetPlaybackMovies();
    if (!out)
        return kUlvraErrInvalidParameter;
    *out = nullptr;
    if (!movies)
        return kUlvraErrInvalidFormat;
    CImage* frame = nullptr;
    if (long err = movies->GrabFrame(MovieFileSpec(), &frame, progress)) {
        // The call may have made an image before it failed; deleting null does no harm.
        delete frame;
        return err;
    }
    if (!frame || !frame->IsValid()) {
        delete frame;
        return kUlvraErrOutOfMemory;
    }
    frame->ResetActiveArea();
    // Gives the whole frame full alpha.
    frame->SetIVsA(255);
    *out = frame;
    return 0;
}

long CMoviePage::RenderFrame(CImage* image, float progress)
{
    // Grabbed before the image is touched, so a failed grab leaves the image as it was.
    CImage* grabbed = nullptr;
    if (long err = GrabFrame(&grabbed, progress))
        return err;
    std::unique_ptr<CImage> frame(grabbed);
    CImStSaver keepImage(image, C2iVector(0, 0), 1);
    // Cleared so that nothing drawn earlier shows around a frame smaller than the image.
    image->ZeroIVs();
    CiRect at = frame->TotalArea();
    at.CenterV(image->TotalArea());
    at.CenterH(image->TotalArea());
    CImStSaver keepFrame(frame.get(), at.TopLeft(), 1);
    image->CopyIVs(frame.get());
    return 0;
}

long CMoviePage::RenderAt(CImage* image, float progress, bool)
{
    if (!image)
        return kUlvraErrInvalidParameter;
    return RenderFrame(image, progress);
}
