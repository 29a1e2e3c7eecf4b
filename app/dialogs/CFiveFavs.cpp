#include "dialogs/CFiveFavs.h"

#include "shell/EditDialogState.h"
#include "shell/ElementHelpers.h"

#include <elements/CElSystem.h>
#include <elements/CImElement.h>
#include <elements/CIxImage.h>

#include <foundation/CTimer.h>
#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>

#include <cstdio>
#include <cstring>

namespace {

struct SKind {
    const char* name;
    long kind;
    const char* panel;
    const char* dots[CFiveFavs::kDotCount];
};

constexpr SKind kKinds[] = {
    {"text fx", kEditDialogTextFx, "up left container|up left dot panel",
     {"red dot top", "red dot 2", "red dot 3", "red dot 4", "red dot bot"}},
    {"sound fx", kEditDialogSound, "up right container|up right dot panel",
     {"green dot top", "green dot 2", "green dot 3", "green dot 4", "green dot bot"}},
    {"in trans", kEditDialogInTransition, "low left container|low left dot panel",
     {"blue dot top", "blue dot 2", "blue dot 3", "blue dot 4", "blue dot bot"}},
    {"out trans", kEditDialogOutTransition, "low right container|low right dot panel",
     {"left blue dot top", "left blue dot 2", "left blue dot 3", "left blue dot 4", "left blue dot bot"}},
};

constexpr unsigned long kBlinks = 3;
constexpr unsigned long kLitMilliseconds = 200;
constexpr unsigned long kDarkMilliseconds = 50;

void ShowImage(CImElement* dot, long image) { dot->SetImage(image, 0, 1, 1, 1); }

}  // namespace

CFiveFavs::CFiveFavs() { valid = 1; }

CFiveFavs::~CFiveFavs()
{
    // The room's tree may be gone already: only dots still alive are touched.
    for (CImElement* dot : dots)
        if (dot && CElSystem::Get().Alive(dot) && dot->UserData(1) == reinterpret_cast<intptr_t>(this))
            dot->SetUserData(1, 0);
    valid = 0;
}

long CFiveFavs::Setup(const char* name)
{
    std::snprintf(kindName, sizeof kindName, "%s", name ? name : "");
    const SKind* found = nullptr;
    for (const SKind& k : kKinds)
        if (std::strcmp(kindName, k.name) == 0)
            found = &k;
    if (!found)
        return kUlvraErrInvalidParameter;
    kind = found->kind;
    CElement* room = nullptr;
    if (long err = FindAnimateRoom(&room))
        return err;
    CElement* panel = nullptr;
    if (long err = FindElementByPath(room, found->panel, &panel))
        return err;
    CImElement* made[kDotCount] = {};
    for (long i = 0; i < kDotCount; ++i)
        if (long err = FindElementOfType(panel, found->dots[i], made[i]))
            return err;
    for (long i = 0; i < kDotCount; ++i) {
        dots[i] = made[i];
        dots[i]->SetUserData(0, i);
        dots[i]->SetUserData(1, reinterpret_cast<intptr_t>(this));
        dots[i]->SetButtonProc(&FiveFavsDotProc);
    }
    return kUlvraNoError;
}

void CFiveFavs::ClearHighlight()
{
    if (CImElement* dot = Dot(current))
        ShowImage(dot, kStoredImage);
}

void CFiveFavs::Highlight(long n)
{
    CImElement* lit = Dot(n);
    if (!lit)
        return;
    if (CImElement* dot = Dot(current))
        ShowImage(dot, kStoredImage);
    ShowImage(lit, kHighlightedImage);
    current = n;
}

long CFiveFavs::OnDotPress(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data)
{
    if (EditDialogState > kEditDialogNone && EditDialogState != kind) {
        UlvraBeep_();
        if (hit)
            *hit = element;
        return kUlvraNoError;
    }
    if (dialogProc)
        return dialogProc(element, hit, point, data);
    auto* pressed = dynamic_cast<CImElement*>(element);
    if (!pressed)
        return kUlvraNoError;
    const CIxImage* list = pressed->IxImage();
    if ((list ? list->Index() : pressed->ImageIndex()) == kEmptyImage)
        return kUlvraNoError;
    if (CImElement* dot = Dot(current)) {
        ShowImage(dot, kStoredImage);
        if (CIxImage* its = dot->IxImage())
            its->SetIndex(kStoredImage);
    }
    // A busy blink: nothing else of the interface runs meanwhile.
    CTimer timer;
    for (unsigned long i = 0; i < kBlinks; ++i) {
        ShowImage(pressed, kHighlightedImage);
        timer.DelayMilliSeconds(kLitMilliseconds);
        ShowImage(pressed, kStoredImage);
        timer.DelayMilliSeconds(kDarkMilliseconds);
    }
    if (favouriteProc)
        favouriteProc(element, hit, point, data);
    return kUlvraNoError;
}

long FiveFavsDotProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data)
{
    if (!element)
        return kUlvraNoError;
    auto* panel = reinterpret_cast<CFiveFavs*>(element->UserData(1));
    if (!panel || !panel->valid)
        return kUlvraNoError;
    return panel->OnDotPress(element, hit, point, data);
}
