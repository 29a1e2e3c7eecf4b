#include "shell/EditRoomPreviews.h"

#include "playback/CImTransMgr.h"
#include "shell/ElementHelpers.h"

#include <elements/CImElement.h>

#include <foundation/CAppl.h>
#include <foundation/CTimer.h>
#include <foundation/UlvraErrors.h>
#include <foundation/CImVector.h>
#include <imaging/CImage.h>
#include <services/OmbrixFitting.h>

#include <memory>
#include <string_view>

namespace {

// The picture of a preview element fitted into a new image of the panel's size.
long FitPreview(CImage* into, CElement* room, const char* path)
{
    CImElement* preview = nullptr;
    if (long err = FindElementOfType(room, path, preview))
        return err;
    if (!preview->Image())
        return into->ZeroIVs() ? 0L : long(kUlvraErrOutOfMemory);
    // The room's background tile is the room's own; the borders are black.
    const CImVector black(0xFF000000u);
    const long err = ResampleToFit(into, preview->Image(), 1, &black, 1);
    into->ResetActiveArea();
    return err;
}

void Redraw(CImElement* element) { element->ImChanged(1, 1); }

}  // namespace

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
        if (!source) {
            image->SetActiveArea(second);
            image->SetIVs(static_cast<unsigned long>(record.Colour()));
            image->ResetActiveArea();
            continue;
        }
        source->SetActiveArea(first);
        source->SetLogicalOrigin(C2iVector(second.left - first.left, second.top - first.top));
        image->CopyIVs(source);
        source->ResetLogicalOrigin();
        source->ResetActiveArea();
    }
}

long RunTransitionInElement(CImElement* element, const char* name, float speed, CImage* a, CImage* b)
{
    CImage* image = element ? element->Image() : nullptr;
    CImTransMgr* manager = GetTransMgr();
    if (!image || !a || !b || !manager)
        return kUlvraErrInvalidParameter;
    image->ResetActiveArea();
    image->CopyIVs(a);
    Redraw(element);
    CBaseTransition* transition = nullptr;
    if (long err = manager->CreateTransition(transition, image, a, b, name))
        return err;
    CTimer watch;
    const float duration = CImTransMgr::TransitionDuration(transition->baseDuration, speed);
    transition->SetProgress(0.0f);
    ApplyTransitionUpdates(image, a, b, transition);
    Redraw(element);
    CAppl* appl = CAppl::Appl();
    const auto interrupted = [appl] { return appl && appl->InterruptionInQueue(); };
    if (!interrupted() && duration > 0.0f) {
        do {
            image->ResetActiveArea();
            const float seconds = float(watch.DeltaMicroSeconds()) * 1e-6f;
            transition->SetProgress(seconds / duration);
            ApplyTransitionUpdates(image, a, b, transition);
            Redraw(element);
            if (seconds >= duration)
                break;
        } while (!interrupted());
    }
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
    std::unique_ptr<CImage> a(NewScratchImage(width, height));
    std::unique_ptr<CImage> b(NewScratchImage(width, height));
    std::unique_ptr<CImage> c(NewScratchImage(width, height));
    if (!a || !b || !c)
        return 0;
    const bool previous = std::string_view(panel->Name()) == "prev imel";
    if (long err = FitPreview(a.get(), room, previous ? "prev imel" : "next imel"))
        return err;
    if (long err = FitPreview(b.get(), room, "central imel"))
        return err;
    own->ResetActiveArea();
    c->CopyIVs(own);
    if (long err = RunTransitionInElement(panel, name, speed, a.get(), b.get()))
        return err;
    return RunTransitionInElement(panel, name, speed, b.get(), c.get());
}
