/*
 * Lights and fades the buttons of a room's strip from their heartbeats. Setup finds the elements,
 * fills in label texts and hooks the static procs, which get back to the object through the
 * elements' user data. The large button's picture opacity is the state they share: 1 is lit, a
 * value between is fading, 0 is out. A short label under the pointer lights its large button, and
 * the large button's own heartbeat keeps it lit or fades it. The outRoom flag chooses the element
 * names and whether ZUB opens a panel or the print preview.
 */
#include "rooms/CInOutRoomButtons.h"

#include "arrange/CPebbleNet.h"
#include "arrange/PebbleCreation.h"
#include "dialogs/CPrintPreview.h"
#include "dialogs/CWWWDialog.h"
#include "menus/GlobalMenus.h"
#include "rooms/CRoomData.h"
#include "rooms/CZUBWidget.h"
#include "rooms/QuickShow.h"
#include "shell/DataResourceEnv.h"
#include "shell/EditDialogState.h"
#include "shell/ElementHelpers.h"

#include <elements/CIxText.h>
#include <elements/CImElement.h>
#include <elements/CPositioner.h>
#include <elements/CResourceEnv.h>
#include <elements/CTxElement.h>

#include <foundation/CAppl.h>
#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>
#include <win32/Win32.h>

#include <algorithm>
#include <cstdio>

namespace {

// The names of one room's strip elements.
struct SNames {
    const char* large;        // "button%din": the large button's child
    const char* verbose;      // "button%dVerboseIn"
    const char* small;        // "button%dinMin": the small button
    const char* shortLabel;   // "button%dminLabelIn"
    const char* zubSmall;
    const char* zubSmallLabel;
    const char* zubChild;
    const char* zubLabel;
    const char* dataFile;
};
constexpr SNames kIn = {"button%din", "button%dVerboseIn", "button%dinMin", "button%dminLabelIn",
                        "zubButtonMinIn", "zubButtonMinInLabel", "zubButtonIn", "zubButtonLabelIn", "zubin.dat"};
constexpr SNames kOut = {"button%dout", "button%dVerboseOut", "button%doutMin", "button%dminLabelOut",
                         "zubButtonMinOut", "zubButtonMinOutLabel", "zubButtonOut", "zubButtonLabelOut", "zubout.dat"};

// The labels' texts, when the room's data file has them: entries 0..5 the
// six buttons, 6 the ZUB button.
constexpr const char* kShortLabels = "Short Labels";
constexpr const char* kVerboseLabels = "Verbose Labels";

// User data 0 holds the address of the object, set in Setup. Unhook sets it to 0, and the null
// from here makes the heartbeats do nothing.
CInOutRoomButtons* Owner(const CElement* element)
{
    return element ? reinterpret_cast<CInOutRoomButtons*>(element->UserData(0)) : nullptr;
}

long Index(const CElement* element) { return element ? long(element->UserData(1)) : -1; }

std::string Named(const char* format, long n)
{
    char name[64] = {};
    std::snprintf(name, sizeof name, format, int(n));
    return name;
}

// A child found below parent, its lazy children made, and the named one
// below that.
template <class T> long FindBuilt(CElement* parent, const std::string& child, const std::string& inner, T*& out)
{
    CElement* middle = nullptr;
    if (long err = FindElementByPath(parent, child.c_str(), &middle))
        return err;
    middle->ConstructDescendents(1, 1);
    return FindElementOfType(middle, inner.c_str(), out);
}

// Leaves the label's own text in place when the list is invalid or has no such entry: with only 6
// entries, entry 6 keeps its text.
void TakeText(CImElement* label, CResourceEnv* env, const char* list, long entry)
{
    auto* text = dynamic_cast<CTxElement*>(label);
    if (!text || !env)
        return;
    CIxText texts(env, list, -1);
    if (!texts.IsValid())
        return;
    CIxTxHolder hold(&texts);
    if (!hold.IsValid() || entry >= texts.entries_() || !texts.Text(entry))
        return;
    text->SetTxLocalString(texts.Text(entry), 0, 1, 1, 1, 0);
}

bool CanAct()
{
    CAppl* appl = CAppl::Appl();
    return appl && appl->CanActivate(0);
}

bool InsideLocal(const CElement* element, const C2iVector& p)
{
    const CiRect r = element->LocalLocation();
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool StrictlyInside(const CiRect& r, const C2iVector& p)
{
    // All four edges are outside, so a corner that only touches an edge does not count in Covered.
    return p.x > r.left && p.x < r.right && p.y > r.top && p.y < r.bottom;
}

}  // namespace

void SetLabelOpacity(CImElement* label, float opacity, unsigned char redraw)
{
    if (!label)
        return;
    // A text label has two opacities, its text's and its picture's, so both are set; redraw goes
    // to the second call, when both have their new value.
    if (auto* text = dynamic_cast<CTxElement*>(label))
        text->SetTxOpacity(opacity, 0);
    label->SetImOpacity(opacity, redraw);
}

CInOutRoomButtons::CInOutRoomButtons() = default;

void CInOutRoomButtons::Unhook()
{
    // Needs the elements alive, and the destructor does not do it. An element whose user data
    // names another object by now is left as it is.
    for (long i = 0; i <= kZUB; ++i)
        for (CElement* e : {static_cast<CElement*>(large[i]), static_cast<CElement*>(shortLabels[i]),
                            static_cast<CElement*>(verbose[i])}) {
            if (!e || Owner(e) != this)
                continue;
            e->SetUserData(0, 0);
            e->SetHeartbeatProc(nullptr);
        }
    if (large[kZUB] && large[kZUB]->ButtonProc() == &ZUBButtonProc)
        large[kZUB]->SetButtonProc(nullptr);
}

CInOutRoomButtons::~CInOutRoomButtons()
{
    valid = 0;
    CTxElement* shared = SharedPebbleContainer();
    // The pebble container is shared, so it is taken out only if it is below this strip.
    if (shared && shared->IsValid() && container && shared->Parent() == container)
        container->DestroyDescendent(shared, 0, 0);
    pebbles = nullptr;
    // The panel was built on env, so it goes first.
    delete zub;
    zub = nullptr;
    delete env;
    env = nullptr;
}

// The product wraps about every 71.6 minutes: 5,000,000 ms gives 5,000,000,000, which is kept as
// 705,032,704, or about 705.03 s. Fade uses only the difference of two readings.
float CInOutRoomButtons::Now()
{
    // Microseconds in 32 bits, as the fades have always counted them.
    const uint32_t micro = uint32_t(timeGetTime()) * 1000u;
    return float(double(micro) * 0.000001);
}

CImElement* CInOutRoomButtons::Button(long i) const { return i >= 0 && i <= kZUB ? large[i] : nullptr; }
CImElement* CInOutRoomButtons::VerboseLabel(long i) const { return i >= 0 && i <= kZUB ? verbose[i] : nullptr; }
CImElement* CInOutRoomButtons::ShortLabel(long i) const { return i >= 0 && i <= kZUB ? shortLabels[i] : nullptr; }

// Each error return comes before the hooks are set, so a failed Setup puts no proc of this object
// on the strip.
long CInOutRoomButtons::Setup(CElement* strip, long out, long show)
{
    if (!strip)
        return kUlvraErrOutOfMemory;
    CResourceEnv* stripEnv = nullptr;
    if (long err = strip->LastSetupResEnv(stripEnv))
        return err;
    container = strip;
    if (strip->DescendentCount() == 0)
        return kUlvraErrNotFound;
    outRoom = out ? 1 : 0;
    const SNames& n = outRoom ? kOut : kIn;

    if (long err = FindElementByPath(strip, "smallButtons", &smallButtons))
        return err;
    if (long err = FindElementByPath(strip, "bigButtons", &bigButtons))
        return err;
    // Names count from 1 and the arrays from 0: large[0] is button1. The ZUB button shares the
    // arrays at kZUB.
    for (long i = 0; i < kButtons; ++i)
        if (long err = FindElementOfType(bigButtons, Named("button%d", i + 1).c_str(), large[i]))
            return err;
    if (long err = FindElementOfType(bigButtons, "zubButton", large[kZUB]))
        return err;
    if (long err = FindElementByPath(strip, "zubContainer", &zubContainer))
        return err;

    // The large buttons must be found by now, since each verbose label lies below its own.
    for (long i = 0; i < kButtons; ++i)
        if (long err = FindBuilt(large[i], Named(n.large, i + 1), Named(n.verbose, i + 1), verbose[i]))
            return err;
    for (long i = 0; i < kButtons; ++i)
        if (long err = FindBuilt(smallButtons, Named(n.small, i + 1), Named(n.shortLabel, i + 1), shortLabels[i]))
            return err;
    if (long err = FindBuilt(smallButtons, n.zubSmall, n.zubSmallLabel, shortLabels[kZUB]))
        return err;
    if (long err = FindBuilt(large[kZUB], n.zubChild, n.zubLabel, verbose[kZUB]))
        return err;

    CResourceEnv* data = nullptr;
    if (long err = LoadDataResourceEnv(kDataFolder, n.dataFile, &data)) {
        delete data;
        return err;
    }
    env = data;
    for (long i = 0; i <= kZUB; ++i) {
        TakeText(shortLabels[i], env, kShortLabels, i);
        TakeText(verbose[i], env, kVerboseLabels, i);
    }

    if (!outRoom) {
        zub = new CZUBWidget(env, zubContainer);
        if (zub && zub->IsValid()) {
            zub->SetMenuPlacement(kMenuX, kMenuY);
            for (long row = 1; row <= 6; ++row)
                zub->AddOptionRow(Named("ZUB Inroom Line%d", row).c_str());
            zub->SetDoitProc(&BuildQuickShow);
        } else {
            // A panel that could not be made is not used.
            delete zub;
            zub = nullptr;
        }
    }

    const float offset = strip->Location().Width() > kWideFrom ? float(kWideOffset) : 0.0f;
    for (CElement* s : {smallButtons, bigButtons}) {
        if (!s->Positioner())
            continue;
        CPositioner p = *s->Positioner();
        p.SetOffset(C2Vector(offset, p.Offset().y));
        s->SetPositioner(p);
        s->SetLocation(s->Location().TopLeft(), 0);
    }

    // Hooks come last because the heartbeats use large[i] without testing it, so the arrays must
    // be full.
    const auto self = intptr_t(this);
    for (long i = 0; i < kButtons; ++i) {
        for (CElement* e : {static_cast<CElement*>(large[i]), static_cast<CElement*>(shortLabels[i]),
                            static_cast<CElement*>(verbose[i])}) {
            e->SetUserData(0, self);
            e->SetUserData(1, i);
        }
        shortLabels[i]->SetHeartbeatProc(&ShortLabelHeartbeat);
        large[i]->SetHeartbeatProc(&LargeButtonHeartbeat);
    }
    // No index is set on the ZUB elements; their procs use kZUB itself.
    large[kZUB]->SetUserData(0, self);
    shortLabels[kZUB]->SetUserData(0, self);
    shortLabels[kZUB]->SetHeartbeatProc(&ZUBShortLabelHeartbeat);
    large[kZUB]->SetHeartbeatProc(&ZUBHeartbeat);
    large[kZUB]->SetButtonProc(&ZUBButtonProc);
    std::fill(std::begin(fadeStart), std::end(fadeStart), 0.0f);
    // A label's text is as light as its button.
    for (long i = 0; i <= kZUB; ++i)
        SetLabelOpacity(verbose[i], large[i]->ImOpacity(), 0);

    if (show == 1)
        strip->Show(1);
    return 0;
}

void CInOutRoomButtons::SetLook(long i, float opacity, unsigned char redraw)
{
    SetLabelOpacity(verbose[i], opacity, 0);
    if (large[i])
        large[i]->SetImOpacity(opacity, redraw);
}

// Puts the buttons out at once, with no fade, but for the one at index. An index outside the
// range, such as -1, spares none of them.
long CInOutRoomButtons::ClearHighlights(long index)
{
    for (long i = 0; i <= kZUB; ++i) {
        if (i == index || (i == kZUB && index == kZUB) || !large[i])
            continue;
        SetLabelOpacity(verbose[i], 0, 0);
        large[i]->SetImOpacity(0, 1);
    }
    return 0;
}

void CInOutRoomButtons::CloseZUBPanel()
{
    if (!outRoom) {
        if (zub && zub->IsShowing())
            zub->Show(false);
        return;
    }
    CPrintPreview* preview = GetPrintPreview();
    if (preview && preview->IsShown() && preview->PreviewElement())
        preview->PreviewElement()->Hide(1);
}

void CInOutRoomButtons::AttachPebbles(CElement* given)
{
    pebbles = given;
    CTxElement* shared = SharedPebbleContainer();
    if (!shared || !shared->IsValid() || !container || shared->Parent() == container)
        return;
    // The container has one parent at a time, so it leaves the old one first. This call only takes
    // it out: the same pointer is added below.
    if (shared->Parent())
        shared->Parent()->DestroyDescendent(shared, 0, 0);
    container->AddDescendent(shared, kPebblePriority, 0, nullptr, PebbleSysCreation());
}

CElement* CInOutRoomButtons::DetachPebbles()
{
    CTxElement* shared = SharedPebbleContainer();
    if (shared && shared->IsValid() && container && shared->Parent() == container)
        container->DestroyDescendent(shared, 0, 0);
    pebbles = nullptr;
    return shared;
}

// Blocked buttons do not light, but a lit one is not put out for it: LargeHeartbeat asks this only
// before lighting.
bool CInOutRoomButtons::Blocked() const
{
    if (!outRoom)
        return zub && zub->IsShowing();
    if (WebDialogIsOpen)
        return true;
    CPrintPreview* preview = GetPrintPreview();
    return preview && preview->IsShown();
}

// Two tests tell whether a pebble covers a short label. A pebble from (80, 10) to (140, 50) over a
// label from (0, 0) to (100, 20) has its corner (80, 10) inside. One that reaches past the label
// on all sides has no corner in it, and counts only while the pointer is on the pebble.
bool CInOutRoomButtons::Covered(long i) const
{
    if (outRoom || !pebbles || i < 0 || i > kZUB || !shortLabels[i])
        return false;
    CTxElement* shared = SharedPebbleContainer();
    if (!shared || shared->Parent() != container)
        return false;
    // Labels and pebbles have different parents, so both rectangles are brought to desktop
    // coordinates before they are compared.
    const CiRect label = shortLabels[i]->LocalToUlvraDesktop(shortLabels[i]->LocalLocation());
    CAppl* appl = CAppl::Appl();
    const C2iVector pointer = appl ? appl->PointerLoc() : C2iVector(-1, -1);
    for (long k = 0; k < shared->DescendentCount(); ++k) {
        CElement* pebble = shared->Descendent(k);
        if (!pebble || !pebble->Visible() || pebble->State0() != 1)
            continue;
        const CiRect r = pebble->LocalToUlvraDesktop(pebble->LocalLocation());
        const C2iVector corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.left, r.bottom}, {r.right, r.bottom}};
        for (const C2iVector& c : corners)
            if (StrictlyInside(label, c))
                return true;
        if (StrictlyInside(r, pointer))
            return true;
    }
    return false;
}

// Fade starts at 0.999, so a fading button does not count as lit and another may light while it
// goes out.
bool CInOutRoomButtons::AnyLit() const
{
    for (CImElement* b : large)
        if (b && b->ImOpacity() == 1.0f)
            return true;
    return false;
}

bool CInOutRoomButtons::Inside(const CElement* element, const C2iVector& point) const
{
    return InsideLocal(element, point) && CanAct() && !IsMainMenuShowing();
}

void CInOutRoomButtons::Light(long i)
{
    SetLook(i, 1.0f, 0);
    large[i]->Invalidated(1);
}

void CInOutRoomButtons::Fade(long i, float opacity)
{
    // The opacity given is the value before this beat. A fully lit button starts the clock here
    // and gets 0.999, so the next beat does not restart it.
    if (opacity == 1.0f)
        fadeStart[i] = Now();
    // After 0.25 s the level is 0.999 - 0.5 = 0.499, and after 0.4995 s it is 0.
    const float level = std::clamp(0.999f - 2.0f * (Now() - fadeStart[i]), 0.0f, 1.0f);
    SetLook(i, level, 0);
    large[i]->Invalidated(1);
}

// The large buttons' heartbeat, the ZUB button's too.
static long LargeHeartbeat(CInOutRoomButtons* self, long i, CImElement* button, const C2iVector& point)
{
    // Read before the lighting below, so a button that was out and is lit in this beat returns 0
    // and is not faded at once. The answer 1 tells the caller to fade.
    const float o = button->ImOpacity();
    // The rectangle is not enough: a clear part of the picture at the point does not count.
    const bool opaque = button->TestOpacity(point, CInOutRoomButtons::kOpaqueEnough);
    bool anyLit = false;
    for (long k = 0; k <= CInOutRoomButtons::kZUB; ++k)
        anyLit = anyLit || (self->Button(k) && self->Button(k)->ImOpacity() == 1.0f);
    const bool inside = InsideLocal(button, point) && CanAct() && !IsMainMenuShowing();
    if (inside && !self->Covered(i) && opaque && !self->Blocked() && !anyLit) {
        SetLabelOpacity(self->VerboseLabel(i), 1.0f, 0);
        button->SetImOpacity(1.0f, 0);
        button->Show(0);
        button->Invalidated(1);
    }
    if (o <= 0)
        return 0;
    // A lit or fading button is not faded further while the pointer is on its picture with no menu
    // or pebble in the way.
    if (!IsMainMenuShowing() && CanAct() && opaque && !self->Covered(i))
        return 0;
    return 1;
}

long CInOutRoomButtons::LargeButtonHeartbeat(CElement* element, const C2iVector& point)
{
    CInOutRoomButtons* self = Owner(element);
    const long i = Index(element);
    auto* button = dynamic_cast<CImElement*>(element);
    if (!self || !self->IsValid() || !button || i < 0 || i >= kButtons)
        return 0;
    const float o = button->ImOpacity();
    if (LargeHeartbeat(self, i, button, point))
        self->Fade(i, o);
    return 0;
}

long CInOutRoomButtons::ZUBHeartbeat(CElement* element, const C2iVector& point)
{
    CInOutRoomButtons* self = Owner(element);
    auto* button = dynamic_cast<CImElement*>(element);
    if (!self || !self->IsValid() || !button)
        return 0;
    const float o = button->ImOpacity();
    if (LargeHeartbeat(self, kZUB, button, point))
        self->Fade(kZUB, o);
    return 0;
}

long CInOutRoomButtons::ShortLabelHeartbeat(CElement* element, const C2iVector& point)
{
    CInOutRoomButtons* self = Owner(element);
    const long i = Index(element);
    if (!self || !self->IsValid() || i < 0 || i >= kButtons)
        return 0;
    CImElement* button = self->large[i];
    const float o = button->ImOpacity();
    if (!self->Inside(element, point))
        return 0;
    const bool blocked = self->Blocked();
    // ZUBButtonProc hides the large buttons when it opens the panel or the preview. Pointing at a
    // short label brings its button back once nothing blocks it.
    if (!button->Shown() && !blocked)
        button->Show(0);
    if (!blocked && o != 1.0f && !self->Covered(i) && !self->AnyLit())
        self->Light(i);
    if (o > 0 && o < 1.0f && !blocked && !self->Covered(i) && !self->AnyLit())
        self->Light(i);
    return 0;
}

long CInOutRoomButtons::ZUBShortLabelHeartbeat(CElement* element, const C2iVector& point)
{
    CInOutRoomButtons* self = Owner(element);
    if (!self || !self->IsValid() || !self->large[kZUB])
        return 0;
    const float o = self->large[kZUB]->ImOpacity();
    // AnyLit looks at the ZUB button too, so past this line it is out or fading. Under a pebble,
    // 0.4 is lit again and 0 is not.
    if (!self->Inside(element, point) || self->Blocked() || self->AnyLit())
        return 0;
    // A fading ZUB button is lit again even under a pebble.
    if ((o != 1.0f && !self->Covered(kZUB)) || (o > 0 && o < 1.0f))
        self->Light(kZUB);
    return 0;
}

long CInOutRoomButtons::ZUBButtonProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    CInOutRoomButtons* self = Owner(element);
    // In the out room a press counts only on the lit button's picture.
    if (self && self->IsValid() && self->outRoom) {
        // A fading button takes a press down to 0.5, about a quarter of a second into the fade. A
        // press refused here leaves hit as it was.
        auto* button = dynamic_cast<CImElement*>(element);
        if (!button || button->ImOpacity() < 0.5f || !button->TestOpacity(point, kOpaqueEnough))
            return 0;
    }
    if (hit)
        *hit = element;
    if (!self || !self->IsValid())
        return 0;
    // Tested before anything is hidden, so a refused press beeps and the strip keeps its look.
    if (self->outRoom) {
        CPrintPreview* preview = GetPrintPreview();
        if (EditDialogState != kEditDialogNone || !preview || !preview->IsValid()) {
            UlvraBeep_();
            return 0;
        }
    }
    // The six buttons are hidden, but the ZUB button is only made clear.
    for (long i = 0; i < kButtons; ++i)
        self->large[i]->Hide(0);
    self->SetLook(kZUB, 0, 0);
    self->zubContainer->Show(0);
    self->bigButtons->Invalidated(1);
    self->smallButtons->Show(1);
    if (!self->outRoom) {
        if (self->zub)
            self->zub->Show(true);
        return 0;
    }
    if (CanAct())
        if (CPrintPreview* preview = GetPrintPreview(); preview && preview->IsValid())
            preview->Show(1.0f, 0);
    return 0;
}
