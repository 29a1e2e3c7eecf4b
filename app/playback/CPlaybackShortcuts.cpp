/*
 * Runs the shortcuts panel shown during playback: finds and prepares its parts, shows it, and
 * hides it on a click of its back button or on Enter or Escape. Setup comes first; it puts the
 * object's address into user data slot 0 of both panel and button, where the two free procedures
 * find it again. A key closes through Hide, which flashes the button, while a click hides the
 * panel directly after tracking the press.
 */
#include "playback/CPlaybackShortcuts.h"

#include "shell/ElementHelpers.h"

#include <elements/CElement.h>
#include <elements/CImElement.h>
#include <elements/CIxImage.h>
#include <elements/CResourceEnv.h>

#include <foundation/CPlatformData.h>
#include <foundation/UlvraErrors.h>
#include <win32/Win32Input.h>

namespace {


// Not owned: setting another pointer deletes nothing, and it is null until one is set.
CPlaybackShortcuts* gShortcuts = nullptr;

// Slot 0 holds a plain address, so the object must live as long as the elements can still call the
// procedures.
CPlaybackShortcuts* Owner(const CElement* element)
{
    return element ? reinterpret_cast<CPlaybackShortcuts*>(element->UserData(0)) : nullptr;
}

// A search that succeeds without giving an element also counts as an error, so callers may use the
// part whenever 0 comes back.
long FindPart(CElement* panel, const char* path, CElement*& out)
{
    out = nullptr;
    if (long err = panel->FindByPathName(path, out))
        return err;
    return out ? 0L : long(kUlvraErrUnexpectedType);
}

}  // namespace

CPlaybackShortcuts::CPlaybackShortcuts() { valid = 1; }

long CPlaybackShortcuts::Setup(CElement* element)
{
    if (!element)
        return kUlvraErrOutOfMemory;
    // Only the result matters: an element that cannot name its resource environment is refused,
    // and env is not used again.
    CResourceEnv* env = nullptr;
    if (long err = element->LastSetupResEnv(env))
        return err;
    panel = element;
    if (!panel->Descendency())
        return kUlvraErrNotFound;
    CElement* part = nullptr;
    // Each part is required; a missing one ends Setup with an error.
    for (const char* frameButton : {"dialog base|ok button", "dialog base|cancel button"}) {
        if (long err = FindPart(panel, frameButton, part))
            return err;
        part->Hide(0);
    }
    panel->SetKeyProc(&ShortcutsKeyProc);
    panel->SetUserData(0, reinterpret_cast<intptr_t>(this));
    for (const char* hidden : {"squirly", "hitAnyKey"}) {
        if (long err = FindPart(panel, hidden, part))
            return err;
        part->Hide(0);
    }
    if (long err = FindPart(panel, "back", part))
        return err;
    // A part of another class gives null, and Hide then skips the flash.
    back = dynamic_cast<CImElement*>(part);
    if (!back)
        return kUlvraErrUnexpectedType;
    back->SetUserData(0, reinterpret_cast<intptr_t>(this));
    back->SetButtonProc(&ShortcutsBackClickProc);
    return 0;
}

long CPlaybackShortcuts::Show() { return panel ? panel->Show(1) : long(kUlvraErrNotFound); }

long CPlaybackShortcuts::Hide()
{
    // Flashed before the panel goes, while the button can still be seen.
    if (back)
        FlashButton(back);
    if (panel)
        panel->Hide(1);
    return 0;
}

CPlaybackShortcuts* GetPlaybackShortcuts() { return gShortcuts; }

void SetPlaybackShortcuts(CPlaybackShortcuts* shortcuts) { gShortcuts = shortcuts; }

long ShortcutsBackClickProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    if (hit)
        *hit = element;
    auto* button = dynamic_cast<CImElement*>(element);
    CPlaybackShortcuts* owner = Owner(element);
    // When the tracked press does not count as a click, the panel stays open.
    if (!button || !TrackButtonPress(button))
        return 0;
    button->SetImage(0, 0, 1, 1, 1);
    if (CIxImage* list = button->IxImage())
        list->SetIndex(0);
    if (owner && owner->Panel())
        owner->Panel()->Hide(1);
    return 0;
}

long ShortcutsKeyProc(CElement* panel, CElement**, CReceiverData* data)
{
    // Enter and Escape are keys; their characters that follow are not a
    // second close.
    auto* message = dynamic_cast<CPlatformData*>(data);
    // Data that is not a platform message passes on to the key comparison; only a platform message
    // that is no key is dropped here.
    if (!data || (message && !message->IsKeyMsg()))
        return 0;
    const unsigned long key = data->Message1();
    // VK_RETURN is 13 and VK_ESCAPE 27, the same values as their characters, so this comparison
    // alone could not tell a key from its character.
    if (key != VK_RETURN && key != VK_ESCAPE)
        return 0;
    if (CPlaybackShortcuts* owner = Owner(panel))
        owner->Hide();
    return 0;
}
