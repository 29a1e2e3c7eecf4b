/*
 * Shows one slide of the current show in a preview and moves through the show by arrow presses,
 * arrow keys and dragging. Setup must succeed first: it finds the elements and stores the object's
 * pointer in their user data, from which the free procedures at the end get back to it. Arrows and
 * keys end in ShowSlide, which draws the full picture and settles current; a drag draws thumbnails
 * with ShowFast and calls ShowSlide once on release. The show and its slide table are fetched
 * again for each drawing, and the member shown remembers whether the views may hold a slide that
 * ShowEmpty has to replace.
 */
#include "widgets/CMiniTv.h"

#include "document/CImLinkMgr.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSeqElement.h"
#include "shell/ElementHelpers.h"
#include "shell/LabelFitting.h"

#include <elements/CImElement.h>
#include <elements/CResourceEnv.h>
#include <elements/CTxElement.h>
#include <services/CImFlip.h>

#include <foundation/CAppl.h>
#include <foundation/CHolder.h>
#include <foundation/CPlatformData.h>
#include <foundation/CTimer.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

const CImVector kWhite(255, 255, 255, 255);

// User data 0 holds the pointer that Setup stored. A zero there gives null, and the procedures
// then do nothing.
CMiniTv* MiniTvOf(CElement* element)
{
    return element ? reinterpret_cast<CMiniTv*>(element->UserData(0)) : nullptr;
}

// The element's own picture made or resized to w x h (at least 1 x 1).
CImage* SizedImage(CImElement* element, unsigned long w, unsigned long h)
{
    // Scaling can round a side down to nothing: a thumbnail 1 pixel wide gives 1 * 3 / 4 = 0,
    // which becomes 1 here.
    w = std::max(w, 1ul);
    h = std::max(h, 1ul);
    if (CImage* image = element->Image()) {
        image->ResetLogicalOrigin();
        return image->Resize(w, h, 0, 0, 0) ? image : nullptr;
    }
    CImage* image = NewAppImage(w, h);
    if (image)
        element->SetImage(image, 0, 1, 0, 0, 0);
    return image;
}

void FitAround(CImElement* element)
{
    element->ResizeAroundIm(1, 0, 1, C2iVector(0, 0), C2iVector(0, 0));
}

void InvalidateParent(CElement* element)
{
    // Drawn now: the drag and the held arrows never reach a heartbeat.
    if (CElement* parent = element->Parent())
        parent->Invalidated(1);
}

// Count must be at least 1, since std::clamp needs its lower bound not to exceed the upper;
// callers return early on an empty show. With 5 slides, -1 becomes 0 and 7 becomes 4.
long Clamped(long index, unsigned long count) { return std::clamp(index, 0L, long(count) - 1); }

}  // namespace

unsigned long CMiniTv::Count() const
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    return show ? show->SlideCount() : 0;
}

// Only entry 1 carries the number; for other entries it is ignored. A text longer than the buffer
// is cut, not overrun.
void CMiniTv::SetLabel(long entry, long number)
{
    if (!label)
        return;
    const std::string text = ElementListText(strings, entry);
    char line[kLabelBufferSize];
    if (entry == 1)
        std::snprintf(line, sizeof line, "%s %ld", text.c_str(), number);
    else
        std::snprintf(line, sizeof line, "%s", text.c_str());
    label->SetTxLocalString(line, 0, 1, 0, 0, 0);
    label->TxChanged(1, 1, 1);
}

void CMiniTv::ShowArrows(bool on)
{
    for (CImElement* arrow : {leftArrow, rightArrow}) {
        if (!arrow || arrow->Shown() == on)
            continue;
        if (on)
            arrow->Show(1);
        else
            arrow->Hide(1);
    }
}

// Stops at the first lookup that fails, keeping the fields found so far. The order matters, as the
// later searches start from background and preview.
long CMiniTv::Setup(CElement* tv)
{
    if (!tv)
        return kUlvraErrOutOfMemory;
    CResourceEnv* env = nullptr;
    if (long err = tv->LastSetupResEnv(env))
        return err;
    tvElement = tv;
    if (!tv->Descendency())
        return kUlvraErrNotFound;
    if (long err = FindElementOfType(tv, "mtv|slideBackground", background))
        return err;
    if (long err = FindElementOfType(tv, "_strings", strings))
        return err;
    if (long err = FindElementOfType(background, "slideImage", slideImage))
        return err;
    if (long err = FindElementOfType(background, "slideImageFast", fastImage))
        return err;
    if (long err = FindElementByPath(tv, "mtv|slidePreview", &preview))
        return err;
    if (long err = FindElementOfType(preview, "leftArrow", leftArrow))
        return err;
    if (long err = FindElementOfType(preview, "rightArrow", rightArrow))
        return err;
    if (long err = FindElementOfType(preview, "frame", label))
        return err;
    // Installed only after every lookup has succeeded, so a failed search leaves no element
    // calling this object. From here on it must outlive any call those elements can make.
    preview->SetButtonProc(&MiniTvPreviewButtonProc);
    preview->SetKeyProc(&MiniTvKeyProc);
    leftArrow->SetButtonProc(&MiniTvLeftProc);
    rightArrow->SetButtonProc(&MiniTvRightProc);
    for (CElement* element : {preview, static_cast<CElement*>(leftArrow), static_cast<CElement*>(rightArrow)})
        element->SetUserData(0, reinterpret_cast<intptr_t>(this));
    CNanoFilmstrip* show = GetNanoFilmstrip();
    // The procedures are already in place at this point, so the preview starts to work once a show
    // exists, although this call reports an error.
    if (!show)
        return kUlvraErrGeneric;
    slides = show->Sequence();
    if (show->SlideCount() > 0)
        SetLabel(1, current + 1);
    else
        SetLabel(0, 0);
    ShowArrows(show->SlideCount() > 0);
    return kUlvraNoError;
}

long CMiniTv::ShowSlide(unsigned long index)
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    slides = show ? show->Sequence() : nullptr;
    const unsigned long count = Count();
    if (!slides || slides->Count() == 0 || count == 0) {
        // The backdrop is drawn only on the first call after a slide was shown: ShowEmpty clears
        // the flag, and later calls just keep the arrows hidden.
        if (shown)
            return ShowEmpty();
        ShowArrows(false);
        return kUlvraNoError;
    }
    if (!slideImage || !fastImage)
        return kUlvraErrNotFound;
    const long at = long(std::min(index, count - 1));
    if (fastImage->Visible())
        fastImage->Hide(1);
    // The table may be shorter than the count. Without a slide or a thumbnail the old picture
    // stays, but the label and current still move to the new index.
    CSeqElement* slide = at < long(slides->Count()) ? (*slides)[at] : nullptr;
    if (slide && slide->Thumbnail()) {
        CImLink* link = slide->ImLink();
        if (!link)
            return kUlvraErrOutOfMemory;
        CImage* loaded = nullptr;
        // The result of the load is judged by the picture itself: null or invalid counts as
        // failure. The unique_ptr frees it on every way out.
        LoadLinkImage(loaded, link);
        std::unique_ptr<CImage> picture(loaded);
        if (!picture || !picture->IsValid())
            return kUlvraErrOutOfMemory;
        CImFlip flip;
        // Turned before it is measured, so the fit below works with the sides as they will be
        // seen.
        if (long err = flip.TransformInto(picture.get(), picture.get(), kWhite, &slide->Orientation(), nullptr))
            return err;
        picture->ResetActiveArea();
        picture->ResetLogicalOrigin();
        const CElement* area = slideImage->Parent();
        const double areaW = area ? area->Location().Width() : slideImage->Location().Width();
        const double areaH = area ? area->Location().Height() : slideImage->Location().Height();
        const double w = double(picture->Width()), h = double(picture->Height());
        if (w < 1 || h < 1 || areaW < 1 || areaH < 1)
            return kUlvraErrOutOfMemory;
        double fitW = areaW, fitH = areaH;
        // The largest size that fits the area with the proportions kept. In an area of 400 x 300,
        // a picture of 800 x 400 would need a width of 600 at full height, so it becomes 400 x
        // 200; one of 300 x 600 becomes 150 x 300.
        if (w / h * areaH >= areaW)
            fitH = areaW * h / w;
        else
            fitW = w / h * areaH;
        // The corner comes from the quick view, so the full picture appears at the same place when
        // a drag ends.
        const C2iVector place = fastImage->Location().TopLeft();
        CImage* image = SizedImage(slideImage, static_cast<unsigned long>(std::lround(fitW)),
                                   static_cast<unsigned long>(std::lround(fitH)));
        if (!image)
            return kUlvraErrOutOfMemory;
        FitAround(slideImage);
        if (!image->Resample(picture.get(), CImage::kBilinear))
            return kUlvraErrOutOfMemory;
        image->SetIVsA(255);
        slideImage->ImChanged(1, 0);
        slideImage->SetLocation(place, 0);
        InvalidateParent(slideImage);
    }
    SetLabel(1, at + 1);
    ShowArrows(true);
    shown = 1;
    // Written only on success; the error returns above leave current and the label as they were on
    // entry.
    current = at;
    return kUlvraNoError;
}

// Leaves current, the label and the arrows alone, so during a drag the label keeps its old number
// until ShowSlide runs. Without slides it does nothing and reports success.
long CMiniTv::ShowFast(unsigned long index)
{
    // The show document may have been replaced since the table was taken.
    CNanoFilmstrip* show = GetNanoFilmstrip();
    slides = show ? show->Sequence() : nullptr;
    const unsigned long count = Count();
    if (!slides || slides->Count() == 0 || count == 0)
        return kUlvraNoError;
    if (!fastImage)
        return kUlvraErrNotFound;
    const long at = long(std::min(index, count - 1));
    CSeqElement* slide = at < long(slides->Count()) ? (*slides)[at] : nullptr;
    CImage* thumbnail = slide ? slide->Thumbnail() : nullptr;
    if (thumbnail) {
        CHolder holdThumbnail(thumbnail);
        if (!holdThumbnail.IsValid())
            return kUlvraErrOutOfMemory;
        const C2iVector place = fastImage->Location().TopLeft();
        // Multiplying before dividing loses less: 99 gives 74, where 99 / 4 * 3 would give 72.
        CImage* image = SizedImage(fastImage, thumbnail->Width() * 3 / 4, thumbnail->Height() * 3 / 4);
        if (!image)
            return kUlvraErrOutOfMemory;
        FitAround(fastImage);
        if (!image->Resample(thumbnail, CImage::kBilinear))
            return kUlvraErrOutOfMemory;
        CImFlip flip;
        // Here the turn follows the scaling and works on the small picture. It can change the
        // sides, which is why the element is fitted around it a second time.
        if (long err = flip.TransformInto(image, image, kWhite, &slide->Orientation(), nullptr))
            return err;
        fastImage->ImChanged(1, 0);
        FitAround(fastImage);
        fastImage->ResetImShadow(0);
        fastImage->SetLocation(place, 0);
        InvalidateParent(fastImage);
    }
    shown = 1;
    return kUlvraNoError;
}

long CMiniTv::ShowEmpty()
{
    CImage* backdrop = background ? background->Image() : nullptr;
    if (backdrop) {
        CHolder holdBackdrop(backdrop);
        // Both views get the backdrop, so no old slide is left in the one that is hidden now. Each
        // keeps its own top left corner.
        for (CImElement* view : {fastImage, slideImage}) {
            if (!view || !holdBackdrop.IsValid())
                continue;
            const C2iVector place = view->Location().TopLeft();
            CImage* image = SizedImage(view, backdrop->Width(), backdrop->Height());
            if (!image)
                return kUlvraErrOutOfMemory;
            image->ZeroIVs();
            image->CopyIVs(backdrop);
            FitAround(view);
            view->SetLocation(place, 0);
            view->ImChanged(1, 0);
            InvalidateParent(view);
        }
    }
    SetLabel(0, 0);
    ShowArrows(false);
    shown = 0;
    return kUlvraNoError;
}

// Runs its own loop until the button is released, polling the pointer instead of waiting for
// events. The slide count is read once, before the loop.
long CMiniTv::ScrubPreview()
{
    CAppl* appl = CAppl::Appl();
    travel = 0;
    if (!appl)
        return kUlvraNoError;
    C2iVector last = appl->PointerLoc();
    const unsigned long count = Count();
    if (count == 0)
        return kUlvraNoError;
    // Filled before it is shown, so the quick view does not come up with the picture of an earlier
    // drag.
    ShowFast(static_cast<unsigned long>(std::max(current, 0L)));
    if (fastImage)
        fastImage->Show(1);
    while (appl->ButtonDown()) {
        const C2iVector now = appl->PointerLoc();
        travel += long(now.x) - long(last.x);
        last = now;
        if (current < 0 || current >= long(count))
            continue;
        // The division drops the fraction, so up to 14 pixels either way change nothing. A jump of
        // 31 pixels moves two slides, and the odd pixel is dropped when travel returns to 0. At
        // the first or last slide travel keeps adding up, so dragging back has to use that up
        // first.
        const long next = Clamped(current + travel / kDragStep, count);
        if (next != current) {
            current = next;
            ShowFast(static_cast<unsigned long>(current));
            travel = 0;
        }
    }
    if (fastImage)
        fastImage->Hide(0);
    // The slide the drag reached.
    ShowSlide(static_cast<unsigned long>(std::max(current, 0L)));
    travel = 0;
    return kUlvraNoError;
}

long CMiniTv::Step(CImElement* arrow, bool forward)
{
    if (Count() == 0)
        return kUlvraNoError;
    // The arrow is invisible while the button is held and comes back after the last step.
    if (arrow)
        arrow->SetImOpacity(0.0f, 1);
    CAppl* appl = CAppl::Appl();
    CTimer timer;
    // A click steps once; a held button goes on stepping.
    do {
        // Stepping forward has no limit here; ShowSlide holds the index to the last slide and
        // writes it back. With 5 slides and current at 4, current becomes 5, slide 4 is drawn and
        // current is 4 again.
        if (!forward && current > 0)
            --current;
        else if (forward)
            ++current;
        ShowSlide(static_cast<unsigned long>(std::max(current, 0L)));
        // The button is tested only after the pause, so a quick click steps once. Held for 1.2
        // seconds it steps at about 0, 0.5 and 1 second, drawing time aside.
        timer.DelayMilliSeconds(kRepeatMs);
    } while (appl && appl->ButtonDown());
    if (arrow)
        arrow->SetImOpacity(1.0f, 1);
    return kUlvraNoError;
}

long CMiniTv::StepBack(CImElement* arrow) { return Step(arrow, false); }

long CMiniTv::StepForward(CImElement* arrow) { return Step(arrow, true); }

bool CMiniTv::HandleKey(CReceiverData* data)
{
    const unsigned long count = Count();
    if (!data || count == 0)
        return false;
    long next = current;
    if (data->Message0() == kRightKey)
        next = current + 1;
    else if (data->Message0() == kLeftKey)
        next = current - 1;
    else
        return false;
    // Unlike Step, this leaves current to ShowSlide, so a slide that fails to load does not move
    // it. At either end the same slide is drawn again and the key still counts as taken.
    ShowSlide(static_cast<unsigned long>(Clamped(next, count)));
    return true;
}

long MiniTvPreviewButtonProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    if (hit)
        *hit = element;
    CMiniTv* tv = MiniTvOf(element);
    return tv ? tv->ScrubPreview() : kUlvraNoError;
}

long MiniTvLeftProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    if (hit)
        *hit = element;
    CMiniTv* tv = MiniTvOf(element);
    // An element of another kind gives a null arrow, which Step accepts: it still steps, only
    // without hiding the arrow.
    return tv ? tv->StepBack(dynamic_cast<CImElement*>(element)) : kUlvraNoError;
}

long MiniTvRightProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    if (hit)
        *hit = element;
    CMiniTv* tv = MiniTvOf(element);
    return tv ? tv->StepForward(dynamic_cast<CImElement*>(element)) : kUlvraNoError;
}

long MiniTvKeyProc(CElement* element, CElement** hit, CReceiverData* data)
{
    CMiniTv* tv = MiniTvOf(element);
    // hit is set only for a key that was taken; for any other key it keeps the caller's value.
    if (tv && tv->HandleKey(data) && hit)
        *hit = element;
    return kUlvraNoError;
}
