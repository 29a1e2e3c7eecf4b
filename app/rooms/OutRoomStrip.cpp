/*
 * Finds seven button sets by element path, keeps them in one file-wide record, and shows which one
 * the pointer is over through opacity: the lit large button and its long label stand at 1, the
 * others at 0. SetUpOutRoomStrip fills the record that the other functions read, and
 * TakeDownOutRoomStrip empties it. LightOutRoomStrip takes pointer positions and changes only the
 * button that goes dark and the one that lights up. The ZUB button's procedure later reads that
 * same opacity to decide whether a press counts.
 */
#include "rooms/OutRoomStrip.h"

#include "dialogs/CPrintPreview.h"
#include "rooms/CRoomData.h"
#include "shell/DataResourceEnv.h"
#include "shell/EditDialogState.h"
#include "shell/ElementHelpers.h"

#include <elements/CImElement.h>
#include <elements/CIxText.h>
#include <elements/CResourceEnv.h>
#include <elements/CTxElement.h>

#include <foundation/CAppl.h>
#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>

#include <cstdio>
#include <string>

namespace {

constexpr long kSlots = 7;
constexpr long kZUB = 6;
// A large button's picture counts where its alpha is above this.
constexpr long kOpaqueEnough = 191;

struct SStrip {
    CElement* small[kSlots] = {};
    CImElement* shortLabel[kSlots] = {};
    CImElement* large[kSlots] = {};
    CImElement* verbose[kSlots] = {};
    // Index of the lit slot, or -1 for none; it must agree with the opacities SetLook gave,
    // because LightOutRoomStrip trusts it to skip work.
    long lit = -1;
};
SStrip gStrip;

// Passes n three times because a pattern holds up to three %ld; surplus arguments are ignored, so
// the ZUB names without any pass unchanged. With n = 1,
// "bigButtons|button%ld|button%ldout|button%ldVerboseOut" becomes
// "bigButtons|button1|button1out|button1VerboseOut".
std::string Numbered(const char* pattern, long n)
{
    char name[80] = {};
    std::snprintf(name, sizeof name, pattern, n, n, n);
    return name;
}

// Leaves the label as it is when it is no text element, the list does not load, or the list has no
// such entry, so one missing text does not stop the set-up.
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

void SetLook(long i, float opacity)
{
    if (CImElement* button = gStrip.large[i])
        button->SetImOpacity(opacity, 1);
    if (auto* text = dynamic_cast<CTxElement*>(gStrip.verbose[i])) {
        text->SetImOpacity(opacity, 1);
        text->SetTxOpacity(opacity, 1);
    }
}

// The right and bottom edges count as outside, so two buttons that share an edge cannot both claim
// the same point.
bool Inside(CElement* element, const C2iVector& desktop)
{
    if (!element || !element->Visible())
        return false;
    const C2iVector p = element->UlvraDesktopToLocal(desktop);
    const CiRect r = element->LocalLocation();
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool OverLarge(long i, const C2iVector& desktop)
{
    CImElement* button = gStrip.large[i];
    // Inside must come first: it rejects a null or hidden button before TestOpacity is called on
    // it.
    return Inside(button, desktop) && button->TestOpacity(button->UlvraDesktopToLocal(desktop), kOpaqueEnough);
}

}  // namespace

long SetUpOutRoomStrip(CElement* container)
{
    gStrip = SStrip();
    if (!container)
        return kUlvraErrInvalidParameter;
    struct SNames {
        const char *small, *shortLabel, *large, *verbose;
    };
    const SNames buttons = {"smallButtons|button%ldoutMin", "smallButtons|button%ldoutMin|button%ldminLabelOut",
                            "bigButtons|button%ld", "bigButtons|button%ld|button%ldout|button%ldVerboseOut"};
    const SNames zub = {"smallButtons|zubButtonMinOut", "smallButtons|zubButtonMinOut|zubButtonMinOutLabel",
                        "bigButtons|zubButton", "bigButtons|zubButton|zubButtonOut|zubButtonLabelOut"};
    for (long i = 0; i < kSlots; ++i) {
        // Names count from 1 and slots from 0, so slot 0 is button1; slot 6 takes the ZUB names
        // instead.
        const SNames& n = i == kZUB ? zub : buttons;
        if (long err = FindElementByPath(container, Numbered(n.small, i + 1).c_str(), &gStrip.small[i]))
            return err;
        if (long err = FindElementOfType(container, Numbered(n.shortLabel, i + 1).c_str(), gStrip.shortLabel[i]))
            return err;
        if (long err = FindElementOfType(container, Numbered(n.large, i + 1).c_str(), gStrip.large[i]))
            return err;
        if (long err = FindElementOfType(container, Numbered(n.verbose, i + 1).c_str(), gStrip.verbose[i]))
            return err;
    }
    CResourceEnv* env = nullptr;
    if (LoadDataResourceEnv(kDataFolder, kOutRoomDataFile, &env) == 0)
        for (long i = 0; i < kSlots; ++i) {
            TakeText(gStrip.shortLabel[i], env, "Short Labels", i);
            TakeText(gStrip.verbose[i], env, "Verbose Labels", i);
        }
    // env starts as null, so this is harmless when the load failed, and the labels no longer need
    // it once their texts are set.
    delete env;
    gStrip.large[kZUB]->SetButtonProc(&OutRoomZUBButton);
    ClearOutRoomStrip();
    return 0;
}

void TakeDownOutRoomStrip()
{
    // The procedure is taken off before the record is emptied, because the pointer to the button
    // is lost after that.
    if (gStrip.large[kZUB])
        gStrip.large[kZUB]->SetButtonProc(nullptr);
    gStrip = SStrip();
}

long LightOutRoomStrip(const C2iVector& point)
{
    long over = -1;
    // The search stops at the first match, so the lower slot wins where two overlap.
    for (long i = 0; i < kSlots && over < 0; ++i)
        if (Inside(gStrip.small[i], point) || OverLarge(i, point))
            over = i;
    // Pointer moves within the same button end here without touching any opacity.
    if (over == gStrip.lit)
        return over;
    if (gStrip.lit >= 0)
        SetLook(gStrip.lit, 0.0f);
    if (over >= 0)
        SetLook(over, 1.0f);
    gStrip.lit = over;
    return over;
}

void ClearOutRoomStrip()
{
    for (long i = 0; i < kSlots; ++i)
        SetLook(i, 0.0f);
    gStrip.lit = -1;
}

long LitOutRoomButton() { return gStrip.lit; }

CImElement* OutRoomLargeButton(long i) { return i >= 0 && i < kSlots ? gStrip.large[i] : nullptr; }
CImElement* OutRoomVerboseLabel(long i) { return i >= 0 && i < kSlots ? gStrip.verbose[i] : nullptr; }
CImElement* OutRoomShortLabel(long i) { return i >= 0 && i < kSlots ? gStrip.shortLabel[i] : nullptr; }

long OutRoomZUBButton(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    auto* button = dynamic_cast<CImElement*>(element);
    // SetLook gives only 0 or 1, so 0.5 tells clear from lit. The point is used as local to the
    // element, unlike the desktop point LightOutRoomStrip takes. A press that does not count
    // leaves hit alone.
    if (!button || button->ImOpacity() < 0.5f || !button->TestOpacity(point, kOpaqueEnough))
        return 0;
    if (hit)
        *hit = element;
    CPrintPreview* preview = GetPrintPreview();
    if (EditDialogState != kEditDialogNone || !preview || !preview->IsValid()) {
        UlvraBeep_();
        return 0;
    }
    // The strip is cleared before the preview opens, so no button stays lit behind it.
    ClearOutRoomStrip();
    return preview->Show(1.0f, 0);
}
