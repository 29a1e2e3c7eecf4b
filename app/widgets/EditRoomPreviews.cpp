/*
 * Draws the current, previous and next slides into three named preview elements, and plays a
 * transition inside a side panel, there and back. RefreshEditRoomPreviews pairs slides with
 * elements and has RenderSlidePreview load and draw each slide's picture, or clear the image.
 * PlayTransitionPreview copies the neighbour's, the centre's and the panel's own pictures, then
 * calls RunTransitionInElement twice over them; for each frame that uses ApplyTransitionUpdates to
 * carry the changed areas into the visible image. Active areas and logical origins are state of
 * the images themselves, so they are reset around the copies that need whole pictures.
 */
#include "widgets/EditRoomPreviews.h"

#include "document/CFilmstrip.h"
#include "document/CImLinkMgr.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSeqElement.h"
#include "playback/CImTransMgr.h"
#include "shell/ElementHelpers.h"

#include <elements/CImElement.h>

#include <foundation/CAppl.h>
#include <foundation/CCmFunction.h>
#include <foundation/CImVector.h>
#include <foundation/CModality.h>
#include <foundation/CSpoolGrid.h>
#include <foundation/CSpoolSys.h>
#include <foundation/CTimer.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>
#include <services/CImFlip.h>
#include <services/OmbrixFitting.h>

#include <memory>
#include <string_view>

namespace {

// Pictures smaller than this screen are previewed at the size they would
// have on it.
constexpr unsigned long kScreenWidth = 640;
constexpr unsigned long kScreenHeight = 480;

// Borrowed from whoever set it, so it must be replaced or cleared before that tile is destroyed.
CImage* gBackgroundTile = nullptr;

// The picture of a preview element fitted into a new image of the panel's size.
long FitPreview(CImage* into, CElement* room, const char* path)
{
    CImElement* preview = nullptr;
    if (long err = FindElementOfType(room, path, preview))
        return err;
    // A preview without a picture counts as a blank one, not as an error.
    if (!preview->Image())
        return into->ZeroIVs() ? 0L : long(kUlvraErrOutOfMemory);
    long err = 0;
    if (gBackgroundTile && gBackgroundTile->IsValid()) {
        err = ResampleToFitTiled(into, preview->Image(), gBackgroundTile, CImage::kBilinear);
    } else {
        const CImVector black(0xFF000000u);
        err = ResampleToFit(into, preview->Image(), 1, &black, CImage::kBilinear);
    }
    into->ResetActiveArea();
    return err;
}

void Redraw(CImElement* element) { element->ImChanged(1, 1); }

// A picture image in the application's discard environment: its content
// is never worth writing out.
CImage* NewPreviewImage(unsigned long width, unsigned long height)
{
    CAppl* appl = CAppl::Appl();
    CSpoolSys* discard = appl ? appl->DiscardEnv() : nullptr;
    return NewScratchImage(width, height, discard);
}

long DrawPicture(CImage* into, CSeqElement* slide)
{
    CImage* loaded = nullptr;
    // An image left behind by a failed load is deleted here, before anything owns it.
    if (long err = LoadLinkImage(loaded, slide->ImLink())) {
        delete loaded;
        return err;
    }
    std::unique_ptr<CImage> picture(loaded);
    if (!picture || !picture->IsValid())
        return kUlvraErrOutOfMemory;
    // Readers leave the alpha clear; the picture shows opaque on the clear
    // borders around it.
    if (!picture->SetIVsA(255))
        return kUlvraErrOutOfMemory;
    const C22Matrix* orientation = &slide->Orientation();
    const CImVector clear(0u);
    CImFlip flip;
    // One side reaching the screen's size is enough for the direct path: 640 x 100 takes it, 639 x
    // 479 does not.
    if (picture->Width() >= kScreenWidth || picture->Height() >= kScreenHeight)
        return flip.TransformInto(into, picture.get(), clear, orientation, nullptr);
    CImage* made = nullptr;
    if (long err = flip.CreateTransformed(made, picture.get(), orientation))
        return err;
    std::unique_ptr<CImage> turned(made);
    if (!turned)
        return kUlvraErrOutOfMemory;
    // A preview 320 wide gives 0.5, so an unturned 400 x 300 picture is drawn 200 x 150.
    const float scale = float(into->Width()) / float(kScreenWidth);
    return FitScaledCentred(into, turned.get(), clear, scale);
}

long RefreshPreview(CElement* room, const char* name, CSeqElement* slide, bool redraw)
{
    CImElement* preview = nullptr;
    if (long err = FindElementOfType(room, name, preview))
        return err;
    if (long err = RenderSlidePreview(preview, slide))
        return err;
    preview->ImChanged(1, 0);
    if (redraw)
        preview->Invalidated(1);
    return 0;
}

}  // namespace

void SetPreviewBackgroundTile(CImage* tile) { gBackgroundTile = tile; }

CImage* PreviewBackgroundTile() { return gBackgroundTile; }

long RenderSlidePreview(CImElement* preview, CSeqElement* slide)
{
    CImage* image = preview ? preview->Image() : nullptr;
    if (!image)
        return kUlvraErrInvalidParameter;
    const CSgStSaver keep(image, image->LogicalOrigin(), 0);
    if (!slide || !slide->IsValid() || !slide->ImLink()) {
        // The whole image must be active, or just a part of it would be cleared.
        image->ResetActiveArea();
        return image->ZeroIVs() ? 0L : long(kUlvraErrOutOfMemory);
    }
    return DrawPicture(image, slide);
}

long RefreshEditRoomPreviews(bool redraw)
{
    // Comes before the search for the room, so the strips are brought in step even when no room is
    // showing.
    FollowSmallStripCurrent();
    const CPointerBusy busy;
    CElement* room = nullptr;
    if (FindAnimateRoom(&room) || !room || !room->Visible())
        return 0;
    CNanoFilmstrip* strip = GetNanoFilmstrip();
    // Slides and names are paired by position. With no strip or no neighbour the slide is null,
    // and its preview is cleared.
    CSeqElement* const slides[] = {strip ? strip->CurrentSlide() : nullptr, strip ? strip->PreviousSlide() : nullptr,
                                   strip ? strip->NextSlide() : nullptr};
    const char* const names[] = {"central imel", "prev imel", "next imel"};
    for (size_t i = 0; i < 3; ++i) {
        if (long err = RefreshPreview(room, names[i], slides[i], redraw))
            return err;
    }
    return 0;
}

long EditRoomRefreshProc(CCFEntryParms&) { return RefreshEditRoomPreviews(true); }

void InstallEditRoomPreviews(bool on)
{
    CFilmstripServices& strips = FilmstripServices();
    if (on) {
        strips.refreshEditRoomPreviews = &RefreshEditRoomPreviews;
        return;
    }
    // Takes out our own procedure and leaves one that somebody else has installed since.
    if (strips.refreshEditRoomPreviews == &RefreshEditRoomPreviews)
        strips.refreshEditRoomPreviews = nullptr;
}

void ApplyTransitionUpdates(CImage* image, CImage* a, CImage* b, const CBaseTransition* transition)
{
    const CTransUpdateTable* table = transition ? transition->updateTable : nullptr;
    if (!image || !table)
        return;
    for (unsigned long i = 0; i < table->Count(); ++i) {
        const STransUpdateRec& record = (*table)[i];
        const int32_t kind = record.Kind();
        if (kind < STransUpdateRec::kDestination || kind > STransUpdateRec::kFill)
            return;
        if (kind == STransUpdateRec::kDestination)
            continue;
        CImage* source = kind == STransUpdateRec::kFrom ? a : kind == STransUpdateRec::kTo ? b : nullptr;
        const CiRect first = record.First();
        const CiRect second = record.Second();
        // A fill record has no source; a copy record whose picture is null is filled with its
        // colour as well.
        if (!source) {
            image->SetActiveArea(second);
            image->SetIVs(static_cast<unsigned long>(record.Colour()));
            image->ResetActiveArea();
            continue;
        }
        source->SetActiveArea(first);
        // The origin shifts the source's area onto its target: from left 10 to left 50 at the same
        // top, the offset is (40, 0).
        source->SetLogicalOrigin(C2iVector(second.left - first.left, second.top - first.top));
        image->CopyIVs(source);
        // The same pictures serve the following records and the final copy, which must not inherit
        // this record's area or offset.
        source->ResetLogicalOrigin();
        source->ResetActiveArea();
    }
}

long RunTransitionInElement(CImElement* element, const char* name, float speed, CImage* a, CImage* b)
{
    CImage* image = element ? element->Image() : nullptr;
    if (!image || !a || !b)
        return kUlvraErrInvalidParameter;
    image->ResetActiveArea();
    image->CopyIVs(a);
    Redraw(element);
    // Without transitions the start picture stays, as for one that cannot
    // be made.
    CImTransMgr* manager = GetTransMgr();
    if (!manager)
        return kUlvraErrNotFound;
    CBaseTransition* transition = nullptr;
    if (long err = manager->CreateTransition(transition, image, a, b, name))
        return err;
    // Made after the transition, so the time spent on creating it does not count towards the
    // duration.
    CTimer watch;
    const float duration = CImTransMgr::TransitionDuration(transition->baseDuration, speed);
    transition->SetProgress(0.0f);
    ApplyTransitionUpdates(image, a, b, transition);
    Redraw(element);
    CAppl* appl = CAppl::Appl();
    const auto interrupted = [appl] { return appl && appl->InterruptionInQueue(); };
    // A duration of 0 would divide by zero below; it goes straight to the end picture instead.
    if (!interrupted() && duration > 0.0f) {
        do {
            image->ResetActiveArea();
            // Progress follows the clock, not a frame count: 0.5 s into a 2 s transition gives
            // 0.25, and slow drawing means fewer frames, not a longer run.
            const float seconds = float(watch.DeltaMicroSeconds()) * 1e-6f;
            transition->SetProgress(seconds / duration);
            ApplyTransitionUpdates(image, a, b, transition);
            Redraw(element);
            if (seconds >= duration)
                break;
        } while (!interrupted());
    }
    // Reached after a full run and after an interruption alike. The whole of b is copied, so the
    // updates for progress 1 need not be applied.
    image->ResetActiveArea();
    transition->SetProgress(1.0f);
    image->CopyIVs(b);
    Redraw(element);
    return CImTransMgr::DeleteTransition(transition);
}

long PlayTransitionPreview(CImElement* panel, const char* name, float speed)
{
    CImage* own = panel ? panel->Image() : nullptr;
    if (!own)
        return 0;
    CElement* room = nullptr;
    if (long err = FindAnimateRoom(&room))
        return err;
    const unsigned long width = own->Width();
    const unsigned long height = own->Height();
    // The three pictures take the panel's size because they are copied into its image unscaled.
    std::unique_ptr<CImage> a(NewPreviewImage(width, height));
    std::unique_ptr<CImage> b(NewPreviewImage(width, height));
    std::unique_ptr<CImage> c(NewPreviewImage(width, height));
    if (!a || !b || !c)
        return 0;
    // Any name other than "prev imel" is treated as the next panel.
    const bool previous = std::string_view(panel->Name()) == "prev imel";
    if (long err = FitPreview(a.get(), room, previous ? "prev imel" : "next imel"))
        return err;
    if (long err = FitPreview(b.get(), room, "central imel"))
        return err;
    // The panel's own picture is saved before the first run overwrites it; the second run ends on
    // this copy.
    own->ResetActiveArea();
    c->CopyIVs(own);
    // Both halves run even when the first fails, so that the panel never
    // stays on the neighbour's picture.
    const long first = RunTransitionInElement(panel, name, speed, a.get(), b.get());
    const long second = RunTransitionInElement(panel, name, speed, b.get(), c.get());
    return first ? first : second;
}
