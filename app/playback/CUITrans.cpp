#include "playback/CUITrans.h"

#include "playback/CImTransMgr.h"
#include "shell/CZavideza.h"

#include <trans/TransPlugIn.h>

#include <elements/CElement.h>
#include <elements/CHoCanvas.h>

#include <foundation/CAppl.h>
#include <foundation/CSpoolGrid.h>
#include <foundation/CSpoolSys.h>
#include <foundation/CTimer.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <win32/Win32.h>

namespace {

constexpr const char* kDefaultName = "Dissolve";

bool gTransitionsOn = true;
sUITransitionDurations gDurations;

CHoCanvas* HostCanvas()
{
    CZavideza* appl = CZavideza::Appl();
    return appl ? appl->MainCanvas() : nullptr;
}

HDC HostDc()
{
    CHoCanvas* canvas = HostCanvas();
    return canvas ? canvas->DrawingDest() : nullptr;
}

bool Modal()
{
    CAppl* appl = CAppl::Appl();
    return appl && appl->Modality() != 0;
}

long ChangeWithTransition(CElement* element, const char* name, float seconds, bool show)
{
    if (!element)
        return kUlvraErrInvalidParameter;
    auto change = [&] { return show ? element->Show(1) : element->Hide(1); };
    CHoCanvas* canvas = HostCanvas();
    if (!gTransitionsOn || !canvas || element->Root() != canvas->Root())
        return change();
    CUITrans trans(true, name);
    const CiRect at = element->Parent() ? element->Parent()->LocalToRoot(element->PhLocation()) : element->PhLocation();
    if (long err = trans.GrabArea(at.top, at.left, at.bottom, at.right))
        return err;
    trans.TakeBefore();
    change();
    trans.TakeAfter();
    return trans.Run(seconds);
}

}  // namespace

CUITrans::CUITrans(bool holdScreen, const char* transitionName) : name(transitionName)
{
    CHoCanvas* canvas = HostCanvas();
    root = canvas ? canvas->Root() : nullptr;
    screen = root ? root->BlitImage() : nullptr;
    if (holdScreen && root) {
        root->SetHoldScreen(1);
        held = true;
    }
}

CUITrans::~CUITrans()
{
    if (held && root)
        root->SetHoldScreen(0);
    FreeImages();
}

void CUITrans::FreeImages()
{
    delete before;
    delete after;
    delete work;
    before = after = work = nullptr;
    grabbed = 0;
}

long CUITrans::GrabArea(long top, long left, long bottom, long right)
{
    if (!screen)
        return 0;
    area = CiRect(top, left, bottom, right);
    FreeImages();
    if (area.Empty())
        return 0;
    CAppl* appl = CAppl::Appl();
    CSpoolSys* env = appl ? appl->SpoolEnv() : nullptr;
    const auto width = static_cast<unsigned long>(area.Width());
    const auto height = static_cast<unsigned long>(area.Height());
    for (CImage** image : {&before, &after, &work}) {
        *image = new CImage(CImCreation(env, width, height));
        if (!*image || !(*image)->IsValid()) {
            FreeImages();
            return kUlvraErrOutOfMemory;
        }
    }
    grabbed = 1;
    return 0;
}

void CUITrans::TakeInto(CImage* image)
{
    if (!screen || !image)
        return;
    CSgStSaver keep(screen, C2iVector(-area.left, -area.top), 1);
    image->ResetLogicalOrigin();
    image->ResetActiveArea();
    image->CopyIVs(screen);
}

void CUITrans::TakeBefore() { TakeInto(before); }

void CUITrans::TakeAfter() { TakeInto(after); }

long CUITrans::Run(float seconds)
{
    if (!screen || !grabbed)
        return 0;
    work->CopyIVs(before);
    CImTransMgr* manager = GetTransMgr();
    if (!manager)
        return kUlvraErrNotFound;
    CBaseTransition* transition = nullptr;
    if (long err = manager->CreateTransition(transition, work, before, after, name ? name : kDefaultName))
        return err;
    CTimer watch;
    watch.RememberMicroSeconds();
    transition->SetProgress(0.0f);
    BlitUpdates(work, transition);
    for (;;) {
        work->ResetActiveArea();
        const float elapsed = watch.DeltaSecondsF();
        transition->SetProgress(seconds > 0 ? elapsed / seconds : 1.0f);
        BlitUpdates(work, transition);
        if (watch.DeltaSecondsF() >= seconds)
            break;
    }
    work->ResetActiveArea();
    transition->SetProgress(1.0f);
    BlitUpdates(work, transition);
    work->ResetActiveArea();
    work->CopyIVs(after);
    if (HDC dc = HostDc(); dc && !Modal())
        work->Blit(dc, work->TotalArea(), area);
    return CImTransMgr::DeleteTransition(transition);
}

void CUITrans::BlitUpdates(CImage* image, CBaseTransition* transition)
{
    const CTransUpdateTable* table = transition ? transition->updateTable : nullptr;
    if (!table)
        return;
    HDC dc = HostDc();
    const bool modal = Modal();
    for (unsigned long i = 0; i < table->Count(); ++i) {
        const STransUpdateRec& record = (*table)[i];
        const int32_t kind = record.Kind();
        if (kind < STransUpdateRec::kDestination || kind > STransUpdateRec::kFill)
            return;
        CImage* source = kind == STransUpdateRec::kDestination ? image
                         : kind == STransUpdateRec::kFrom      ? before
                         : kind == STransUpdateRec::kTo        ? after
                                                               : nullptr;
        if (!source) {
            DrawFillRecord(record, area.left, area.top);
            continue;
        }
        CSgStSaver keep(source, source->LogicalOrigin(), 0);
        source->SetActiveArea(record.First());
        if (dc && !modal) {
            CiRect to = record.Second();
            to.Offset(C2iVector(area.left, area.top));
            source->Blit(dc, record.First(), to);
        }
    }
}

void DrawFillRecord(const STransUpdateRec& record, long left, long top)
{
    const CiRect fill = record.First();
    HDC dc = HostDc();
    if (!dc || fill.top >= fill.bottom || fill.left >= fill.right || Modal())
        return;
    const uint32_t c = record.Colour();
    HBRUSH brush = CreateSolidBrush(RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
    RECT r{LONG(fill.left + left), LONG(fill.top + top), LONG(fill.right + left), LONG(fill.bottom + top)};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

long ShowElementWithTransition(CElement* element, const char* name, float seconds)
{
    return ChangeWithTransition(element, name, seconds, true);
}

long HideElementWithTransition(CElement* element, const char* name, float seconds)
{
    return ChangeWithTransition(element, name, seconds, false);
}

bool UITransitionsOn() { return gTransitionsOn; }

void SetUITransitionsOn(bool on) { gTransitionsOn = on; }

sUITransitionDurations& UITransitionDurations() { return gDurations; }
