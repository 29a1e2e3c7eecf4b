/*
 * Animates a change on screen: it copies an area before and after the change and lets a named
 * transition from the manager turn one picture into the other, sending the updated rectangles to
 * the window frame by frame. GrabArea must come first, as it makes the three images; TakeBefore,
 * the change itself, TakeAfter and Run follow in that order. Without a host canvas there is no
 * screen image, and these calls then do nothing. The area is kept in desktop coordinates and
 * converted to the window's for each copy or blit. The benchmark at the end drives the same path
 * to time it.
 */
#include "playback/CUITrans.h"

#include "playback/CImTransMgr.h"
#include "shell/AskTablet.h"
#include "shell/CHostUlvraApp.h"

#include <elements/CElement.h>
#include <elements/CHoCanvas.h>

#include <foundation/CAppl.h>
#include <foundation/CMemPool.h>
#include <foundation/CSpoolSys.h>
#include <foundation/CTimer.h>

#include <imaging/CImage.h>

#include <win32/Win32.h>

#include <cstdio>

namespace {

bool gTransitionsOn = true;
sUITransitionDurations gDurations;

constexpr const char* kDissolve = "Dissolve";
constexpr const char* kRipple = "Ripple";

CHoCanvas* HostCanvas()
{
    auto* host = dynamic_cast<CHostUlvraApp*>(CAppl::Appl());
    return host ? host->MainCanvas() : nullptr;
}

float Elapsed(const CTimer& watch) { return float(double(watch.DeltaMicroSeconds()) * 0.000001); }

// Plug-ins fill their update tables from the Data pool, as in playback.
void SetProgress(CBaseTransition* transition, float t)
{
    CSelector data(CMemPool::Data());
    transition->SetProgress(t);
}

long ChangeWithTransition(CElement* element, const char* name, float seconds, bool show)
{
    if (!element)
        return 16;
    const auto change = [element, show] { return show ? element->Show(1) : element->Hide(1); };
    // An element of another tree is not on the screen the transition grabs.
    CHoCanvas* canvas = HostCanvas();
    if (!gTransitionsOn || !canvas || element->Root() != canvas->Root())
        return change();
    // The hold on the screen lasts until trans goes out of scope, so it covers the change and the
    // whole run.
    CUITrans trans(true, name);
    CElement* parent = element->Parent();
    // An element's location is relative to its parent, so the parent converts it; one without a
    // parent is used as it stands.
    const CiRect at = parent ? parent->LocalToUlvraDesktop(element->PhLocation()) : element->PhLocation();
    // For an empty area this gives 0 with no images: the copies and Run then do nothing, but the
    // element still changes.
    if (long err = trans.GrabArea(at.top, at.left, at.bottom, at.right))
        return err;
    trans.TakeBefore();
    change();
    trans.TakeAfter();
    return trans.Run(seconds);
}

}  // namespace

bool UITransitionsOn() { return gTransitionsOn; }
void SetUITransitionsOn(bool on) { gTransitionsOn = on; }
sUITransitionDurations& UITransitionDurations() { return gDurations; }

long ShowElementWithTransition(CElement* element, const char* name, float seconds)
{
    return ChangeWithTransition(element, name, seconds, true);
}

long HideElementWithTransition(CElement* element, const char* name, float seconds)
{
    return ChangeWithTransition(element, name, seconds, false);
}

void InitUpdateRecord(STransUpdateRec& record, long kind, long top, long left, long bottom, long right,
                      unsigned long colour)
{
    const CiRect r{top, left, bottom, right};
    record.Set(int32_t(kind), r, r, uint32_t(colour));
}

CUITrans::CUITrans(bool holdScreen, const char* transitionName) : name(transitionName ? transitionName : "")
{
    if (CHoCanvas* canvas = HostCanvas())
        root = canvas->Root();
    screen = root ? root->BlitImage() : nullptr;
    // held records that this object asked for the hold, so the destructor lifts only a hold of its
    // own.
    if (root && holdScreen) {
        root->SetHoldScreen(1);
        held = true;
    }
}

CUITrans::~CUITrans()
{
    if (root && held)
        root->SetHoldScreen(0);
    DropImages_();
}

void CUITrans::DropImages_()
{
    delete before;
    delete after;
    delete work;
    before = after = work = nullptr;
    grabbed = 0;
}

CImage* CUITrans::NewAreaImage_() const
{
    CAppl* appl = CAppl::Appl();
    CSpoolSys* system = appl ? static_cast<CSpoolSys*>(appl->DiscardEnv()) : nullptr;
    if (!system && appl)
        system = appl->SpoolEnv();
    if (!system || area.Width() <= 0 || area.Height() <= 0)
        return nullptr;
    auto* image = new CImage(CImCreation(system, (unsigned long)area.Width(), (unsigned long)area.Height()),
                             CImParms(0, CImResRef(0L, 1), CSmRef(0xFFFFFFFFul, 0xFFFFFFFFul), CImage::StorageP,
                                      CSpoolSys::SSCFProc, 0x3FFFFFFF));
    if (!image->IsValid()) {
        delete image;
        return nullptr;
    }
    return image;
}

long CUITrans::GrabArea(long top, long left, long bottom, long right)
{
    if (!screen)
        return 0;
    area = CiRect(top, left, bottom, right);
    DropImages_();
    if (area.Empty())
        return 0;
    before = NewAreaImage_();
    after = NewAreaImage_();
    work = NewAreaImage_();
    // It is all three images or none: a partial set is dropped, so grabbed = 1 means that every
    // pointer is set.
    if (!before || !after || !work) {
        DropImages_();
        return 9;
    }
    grabbed = 1;
    return 0;
}

CiRect CUITrans::WindowArea_() const { return root ? root->UlvraDesktopToLocal(area) : area; }

void CUITrans::CopyScreenTo_(CImage* image)
{
    if (!screen || !image)
        return;
    const CiRect at = WindowArea_();
    // The offset moves the area's corner to the image's origin: with the area at left 200, top
    // 100, screen pixel (200, 100) lands on (0, 0).
    CImStSaver keep(screen, C2iVector(-at.left, -at.top), 1);
    CImStSaver whole(image, C2iVector(0, 0), 1);
    image->CopyIVs(screen);
}

void CUITrans::TakeBefore() { CopyScreenTo_(before); }
void CUITrans::TakeAfter() { CopyScreenTo_(after); }

bool CUITrans::MayBlit_() const
{
    CAppl* appl = CAppl::Appl();
    // While the application is modal nothing is blitted, but a transition still runs its full time
    // in the work image.
    return !(appl && appl->Modality() != 0);
}

void CUITrans::BlitWhole_(CImage* image)
{
    CHoCanvas* canvas = HostCanvas();
    if (!image || !canvas || !MayBlit_())
        return;
    image->ResetActiveArea();
    image->Blit(canvas->DrawingDest(), image->TotalArea(), WindowArea_());
}

long CUITrans::Run(float seconds)
{
    if (!screen || !grabbed)
        return 0;
    work->ResetActiveArea();
    {
        CImStSaver whole(work, C2iVector(0, 0), 1);
        work->CopyIVs(before);
    }
    CImTransMgr* manager = GetTransMgr();
    if (!manager)
        return 6;
    CBaseTransition* transition = nullptr;
    if (long err = manager->CreateTransition(transition, work, before, after, name.empty() ? kDissolve : name.c_str()))
        return err;
    Play(seconds, transition);
    return CImTransMgr::DeleteTransition(transition);
}

void CUITrans::Play(float seconds, CBaseTransition* transition)
{
    if (!screen || !grabbed || !transition)
        return;
    CTimer watch;
    watch.RememberMicroSeconds();
    SetProgress(transition, 0.0f);
    BlitUpdates(work, transition);
    for (;;) {
        // BlitUpdates may leave work limited to the last record's rectangle, so the whole image is
        // made active again before the next frame is drawn.
        work->ResetActiveArea();
        // Progress follows the clock and not a frame count, so a slow machine shows fewer frames
        // in the same time: 0.3 s into a 1.5 s run gives 0.2. A duration of 0 or less goes
        // straight to 1 and avoids the division.
        SetProgress(transition, seconds > 0.0f ? Elapsed(watch) / seconds : 1.0f);
        BlitUpdates(work, transition);
        if (Elapsed(watch) >= seconds)
            break;
    }
    work->ResetActiveArea();
    SetProgress(transition, 1.0f);
    BlitUpdates(work, transition);
    work->ResetActiveArea();
    // The final copy makes the result exactly the picture after the change, whatever the last
    // updates covered.
    work->CopyIVs(after);
    BlitWhole_(work);
}

void CUITrans::BlitUpdates(CImage* target, CBaseTransition* transition)
{
    const CTransUpdateTable* table = transition ? transition->updateTable : nullptr;
    if (!table)
        return;
    CHoCanvas* canvas = HostCanvas();
    const CiRect at = WindowArea_();
    for (unsigned long i = 0; i < table->Count(); ++i) {
        const STransUpdateRec& record = (*table)[i];
        const int32_t kind = record.Kind();
        if (kind < STransUpdateRec::kDestination || kind > STransUpdateRec::kFill)
            return;
        CImage* source = kind == STransUpdateRec::kDestination ? target
                         : kind == STransUpdateRec::kFrom      ? before
                         : kind == STransUpdateRec::kTo        ? after
                                                               : nullptr;
        if (!source) {
            DrawFillRecord(record, area.left, area.top);
            continue;
        }
        source->SetActiveArea(record.First());
        if (canvas && MayBlit_()) {
            CiRect to = record.Second();
            // Records count from the area's corner: with the area at left 200 in the window, a
            // record from 10 to 20 goes to 210 to 220.
            to.Offset(C2iVector(at.left, at.top));
            source->Blit(canvas->DrawingDest(), record.First(), to);
        }
    }
}

void DrawFillRecord(const STransUpdateRec& record, long x, long y)
{
    const CiRect first = record.First();
    if (!(first.top < first.bottom && first.left < first.right))
        return;
    CHoCanvas* canvas = HostCanvas();
    CAppl* appl = CAppl::Appl();
    if (!canvas || (appl && appl->Modality() != 0))
        return;
    // x and y are desktop coordinates; the window may lie elsewhere.
    CElement* root = canvas->Root();
    const C2iVector to = root ? root->UlvraDesktopToLocal(C2iVector(int32_t(x), int32_t(y)))
                              : C2iVector(int32_t(x), int32_t(y));
    const uint32_t c = record.Colour();
    // The record's colour has red in bits 16 to 23 while COLORREF has it in the lowest byte, so
    // the parts are taken out and put together anew: 0xFF8000 gives red 255, green 128, blue 0.
    HBRUSH brush = CreateSolidBrush(RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
    RECT r{LONG(to.x + first.left), LONG(to.y + first.top), LONG(to.x + first.right), LONG(to.y + first.bottom)};
    FillRect(canvas->DrawingDest(), &r, brush);
    DeleteObject(brush);
}

long CUITrans::RateOf_(const char* transitionName, double& rate, CBaseTransition** keep)
{
    rate = 0;
    CImTransMgr* manager = GetTransMgr();
    if (!manager)
        return 6;
    CBaseTransition* transition = nullptr;
    if (long err = manager->CreateTransition(transition, work, before, after, transitionName))
        return err;
    CTimer watch;
    watch.RememberMicroSeconds();
    SetProgress(transition, 0.0f);
    unsigned long frames = 0;
    while (Elapsed(watch) < 1.0f) {
        SetProgress(transition, Elapsed(watch));
        BlitUpdates(work, transition);
        ++frames;
    }
    const double elapsed = Elapsed(watch);
    rate = elapsed > 0 ? double(frames) / elapsed : 0;
    // With keep given, the transition passes to the caller, who must delete it.
    if (keep) {
        *keep = transition;
        return 0;
    }
    return CImTransMgr::DeleteTransition(transition);
}

long CUITrans::RunBenchmark(std::string* text)
{
    if (!screen)
        return 0;
    CAppl* appl = CAppl::Appl();
    if (!appl)
        return 0;
    const CiRect desk = appl->UlvraDesktop();
    const long cy = (long(desk.top) + long(desk.bottom)) / 2;
    const long cx = (long(desk.left) + long(desk.right)) / 2;
    // A 640 x 480 area round the desktop's centre: on a desktop from 0 to 1080, cy is 540 and the
    // area runs from 300 to 780.
    if (long err = GrabArea(cy - 240, cx - 320, cy + 240, cx + 320))
        return err;
    TakeBefore();
    before->ResetActiveArea();
    // Both copies come from the same screen, and the blur is what makes them differ. Both must be
    // taken before the black fill below.
    before->BlurIVsRGB(12, 12, 0);
    TakeAfter();
    STransUpdateRec black;
    InitUpdateRecord(black, STransUpdateRec::kFill, desk.top, desk.left, desk.bottom, desk.right, 0);
    DrawFillRecord(black, 0, 0);

    double dissolve = 0;
    double ripple = 0;
    if (long err = RateOf_(kDissolve, dissolve, nullptr))
        return err;
    CBaseTransition* rippleTransition = nullptr;
    if (long err = RateOf_(kRipple, ripple, &rippleTransition))
        return err;

    work->ResetActiveArea();
    work->CopyIVs(before);
    CTimer watch;
    watch.RememberMicroSeconds();
    unsigned long blits = 0;
    while (Elapsed(watch) < 1.0f) {
        // No SetProgress here: the table of the last frame is blitted again and again, which times
        // the blits without the work of making frames.
        BlitUpdates(work, rippleTransition);
        ++blits;
    }
    const double elapsed = Elapsed(watch);
    const double video = elapsed > 0 ? double(blits) / elapsed : 0;
    if (long err = CImTransMgr::DeleteTransition(rippleTransition))
        return err;

    work->ResetActiveArea();
    work->CopyIVs(after);
    BlitWhole_(work);
    root->SetHoldScreen(0);
    held = false;

    // A rate of 0 leaves a figure undefined, and so does a blit time that
    // is not below the whole load's: those figures show 0.
    const double load = dissolve > 0 && ripple > 0 ? 1.0 / ripple + 2.0 / dissolve : 0;
    // load is the time for three frames, one of ripple and two of dissolve. With ripple at 50 and
    // dissolve at 100 it is 0.02 + 0.02 = 0.04 s, so mark is 75; with video at 150, three blits
    // take 0.02 s and compute is 3 / 0.02 = 150.
    const double mark = load > 0 ? 3.0 / load : 0;
    const double compute = load > 0 && video > 0 && load - 3.0 / video > 0 ? 3.0 / (load - 3.0 / video) : 0;
    char report[256];
    std::snprintf(report, sizeof report, "Video: %4.1f fps.\rCPU/mem: %4.1f fps.\r----------\rORVANEmark: %4.1f.",
                  video, compute, mark);
    if (text)
        *text = report;
    root->Invalidated(1);
    AskTablet(report, false);
    return 0;
}
