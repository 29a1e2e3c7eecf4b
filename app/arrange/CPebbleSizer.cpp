/*
 * Runs a panel of three size buttons through press and pointer procedures, and does the scaling
 * they ask for. Setup stores the sizer and an index in each button's user data, and the static
 * pointer procedure finds its fade state through them. A press calls ScalePebbles on the shared
 * container, which first finds the selection's common centre and then changes size, recorded scale
 * and place pebble by pebble. The panel follows the selected count kept in that container, and the
 * fades advance by a clock read at pointer calls.
 */
#include "arrange/CPebbleSizer.h"

#include "document/CFilmstrip.h"
#include "arrange/CPebbleNet.h"
#include "arrange/CPebbleSysOps.h"
#include "document/CPebbleInfo.h"

#include <elements/CImElement.h>
#include <elements/CPositioner.h>
#include <elements/CResourceEnv.h>
#include <elements/CTxElement.h>

#include <foundation/CAppl.h>
#include <foundation/CModality.h>
#include <foundation/UlvraErrors.h>
#include <win32/Win32Time.h>

#include <algorithm>
#include <cmath>

namespace {

CPebbleSizer* gSizer = nullptr;

// The order matters: the position becomes user data 1 and picks the case in OnButtonPress, grow,
// base size or shrink.
constexpr const char* kButtonNames[CPebbleSizer::kButtons] = {"pebbleBig", "pebbleMedium", "pebbleSmall"};

void HideSizerService()
{
    if (gSizer)
        gSizer->Hide();
}

bool Selected(const CElement* child) { return child->State0() == 1; }

}  // namespace

CPebbleSizer* GetPebbleSizer() { return gSizer; }

// The hook takes no argument and reads gSizer, so both change together; null takes the hook away.
void SetPebbleSizer(CPebbleSizer* sizer)
{
    gSizer = sizer;
    FilmstripServices().hidePebbleSizer = sizer ? &HideSizerService : nullptr;
}

CPebbleSizer::CPebbleSizer() { valid = 1; }

double CPebbleSizer::Now()
{
    // Whole milliseconds as seconds: the count wraps only after 49 days.
    return double(timeGetTime()) * 0.001;
}

long CPebbleSizer::Setup(CElement* panelElement, unsigned char show)
{
    if (!panelElement)
        return kUlvraErrOutOfMemory;
    CResourceEnv* env = nullptr;
    if (long err = panelElement->LastSetupResEnv(env))
        return err;
    panel = panelElement;
    if (panel->DescendentCount() == 0)
        return kUlvraErrNotFound;
    CImElement* found[kButtons] = {};
    for (unsigned long i = 0; i < kButtons; ++i) {
        CElement* element = nullptr;
        if (long err = panel->FindByPathName(kButtonNames[i], element))
            return err;
        found[i] = dynamic_cast<CImElement*>(element);
        if (!found[i])
            return kUlvraErrUnexpectedType;
    }
    // Reached only when all three buttons were found, so a missing one leaves none of them wired.
    // User data 0 is a bare pointer: the sizer has to live as long as the buttons use it.
    for (unsigned long i = 0; i < kButtons; ++i) {
        buttons[i] = found[i];
        buttons[i]->SetUserData(0, reinterpret_cast<intptr_t>(this));
        buttons[i]->SetUserData(1, intptr_t(i));
        buttons[i]->SetButtonProc(&OnButtonPress);
        buttons[i]->SetPointerProc(&OnButtonPointer);
        fadeStart[i] = 0;
    }
    panel->SetPointerProc(&OnPanelPointer);
    if (show == 1)
        panel->Show(1);
    return kUlvraNoError;
}

void CPebbleSizer::Hide()
{
    if (panel)
        panel->Hide(1);
}

long CPebbleSizer::OnButtonPress(CElement* button, CElement** hit, const C2iVector&, CPlatformData*)
{
    if (hit)
        *hit = button;
    if (!button)
        return kUlvraNoError;
    CPointerBusy busy;
    switch (button->UserData(1)) {
    case 0:
        // 1.25 and 0.8 cancel out, so a grow and a shrink bring a pebble back to its scale unless
        // a size limit stopped one of them.
        ScalePebbles(SharedPebbleContainer(), kGrow, 1);
        break;
    case 1:
        ScalePebbles(SharedPebbleContainer(), 1.0f, 0);
        break;
    case 2:
        ScalePebbles(SharedPebbleContainer(), kShrink, 1);
        break;
    default:
        break;
    }
    return kUlvraNoError;
}

long CPebbleSizer::OnButtonPointer(CElement* element, const C2iVector& point)
{
    auto* button = dynamic_cast<CImElement*>(element);
    auto* sizer = button ? reinterpret_cast<CPebbleSizer*>(button->UserData(0)) : nullptr;
    const intptr_t i = button ? button->UserData(1) : -1;
    if (!sizer || i < 0 || i >= intptr_t(kButtons))
        return kUlvraNoError;
    const float opacity = button->ImOpacity();
    const CiRect local = button->LocalLocation();
    if (point.x >= local.left && point.x < local.right && point.y >= local.top && point.y < local.bottom) {
        if (opacity != 1.0f)
            button->SetImOpacity(1.0f, 1);
        return kUlvraNoError;
    }
    if (!(opacity > 0.0f))
        return kUlvraNoError;
    const double now = Now();
    // A clock that went back (its wrap) starts the fade again.
    if (opacity == 1.0f || now < sizer->fadeStart[i])
        sizer->fadeStart[i] = now;
    // Starts at 0.999 because an opacity of exactly 1 marks a fade not yet begun and would restart
    // the clock at each call. After 0.25 seconds the value is 0.499, and it reaches 0 at about
    // half a second.
    const double faded = 0.999 - double(kFadePerSecond) * (now - sizer->fadeStart[i]);
    button->SetImOpacity(float(std::max(0.0, faded)), 1);
    return kUlvraNoError;
}

long CPebbleSizer::OnPanelPointer(CElement* panel, const C2iVector&)
{
    if (!panel)
        return kUlvraNoError;
    const long count = SharedSelectedCount();
    if (count > 0 && !panel->Shown())
        panel->Show(1);
    else if (count == 0 && panel->Shown())
        panel->Hide(1);
    return kUlvraNoError;
}

long ScalePebbles(CTxElement* container, float factor, unsigned char relative)
{
    if (!container)
        return kUlvraNoError;
    long n = 0, sumX = 0, sumY = 0;
    for (long i = 0; i < container->DescendentCount(); ++i) {
        CElement* child = container->Descendent(i);
        if (!child)
            return kUlvraErrNotFound;
        if (!Selected(child))
            continue;
        const CiRect& at = child->Location();
        sumX += (at.left + at.right) / 2;
        sumY += (at.top + at.bottom) / 2;
        ++n;
    }
    if (n == 0)
        return kUlvraNoError;
    // The mean of the selected pebbles' own centres, fixed before any pebble moves so that the
    // second pass scales them all about one point.
    const long cx = sumX / n, cy = sumY / n;
    const float parentW = float(container->Location().Width());
    const float parentH = float(container->Location().Height());
    CAppl* appl = CAppl::Appl();
    CiRect changed;
    bool any = false;
    for (long i = 0; i < container->DescendentCount(); ++i) {
        CElement* child = container->Descendent(i);
        if (!child)
            return kUlvraErrNotFound;
        // State 2 pebbles are scaled along with the selection, though they have no part in the
        // centre and cannot start a scaling by themselves.
        if (child->State0() != 1 && child->State0() != 2)
            continue;
        if (appl)
            appl->PointerHeart(1);
        CPebbleInfo* info = ValidPebbleInfo(child);
        if (!info)
            continue;
        const CiRect before = child->PhLocation();
        // A scale that cannot divide is taken as none.
        const float s0 = std::isfinite(info->scale) && info->scale > 0 ? info->scale : 1.0f;
        CPositioner p = PebblePositioner(child);
        // Takes the old scale out of the size: a fraction of 0.125 at scale 1.25 has the base 0.1.
        const C2Vector base = s0 == 1.0f ? p.Size() : C2Vector(p.Size().x / s0, p.Size().y / s0);
        float move = factor;
        if (relative) {
            const C2Vector candidate(base.x * s0 * factor, base.y * s0 * factor);
            const long w = long(std::trunc(parentW * candidate.x));
            const long h = long(std::trunc(parentH * candidate.y));
            // Each pebble is checked by itself, so one may stay while others step. A width of 300
            // pixels times 1.25 is 375, above 320, so that pebble keeps its size and place.
            if (w > CPebbleSizer::kMaxWidth || h > CPebbleSizer::kMaxHeight || w < CPebbleSizer::kMinWidth ||
                h < CPebbleSizer::kMinHeight) {
                p.SetSize(C2Vector(base.x * s0, base.y * s0));
                info->scale = s0;
                move = 1.0f;
            } else {
                p.SetSize(candidate);
                info->scale = s0 * factor;
            }
        } else {
            p.SetSize(C2Vector(base.x * factor, base.y * factor));
            info->scale = factor;
            // The distance from the centre changes by new scale over old: going from 1.25 back to
            // 1 gives 0.8.
            move = factor / s0;
        }
        child->SetPositioner(p);
        const CiRect& at = child->Location();
        // The top-left corner moves by the same factor as the size, which keeps the group's
        // arrangement. With the centre at 400, a left edge at 300 and a factor of 1.25, it becomes
        // 400 - 125 = 275.
        const long left = cx + long(std::trunc(float(at.left - cx) * move));
        const long top = cy + long(std::trunc(float(at.top - cy) * move));
        if (long err = SetPebbleAnchor(child, parentW != 0 ? float(left) / parentW : 0.0f,
                                       parentH != 0 ? float(top) / parentH : 0.0f, 0, 0, 0))
            return err;
        const CiRect after = child->PhLocation();
        // The first pebble sets the area outright, so the default rectangle never enters the
        // union. Old and new places both count, as the pebble has to vanish from one and appear in
        // the other.
        changed = any ? CiRect::Union(changed, CiRect::Union(before, after)) : CiRect::Union(before, after);
        any = true;
    }
    // Shadows reach beyond the container: the area is redrawn on the root.
    if (any)
        if (CElement* root = container->Root())
            root->Invalidated(container->Translate(changed, root), 1);
    return kUlvraNoError;
}
