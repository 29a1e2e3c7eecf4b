/*
 * Runs the show settings dialog on the elements of a resource tree. Setup binds the elements and
 * stores the object's address in their user data, which is how the static procedures get back to
 * it. Prepare hands over the document and has to come before Open, which fills the controls from
 * it and keeps a copy of their state. Presses and drags then change the dialog's own fields and
 * looks; Ok writes them to the document, while Cancel restores the copy.
 */
#include "rooms/CSettingsDialog2.h"

#include "document/CNanoFilmstrip.h"
#include "document/CSeqElement.h"
#include "playback/CRandSeed.h"
#include "shell/EditDialogState.h"
#include "shell/ElementHelpers.h"

#include <elements/CImElement.h>
#include <elements/CPositioner.h>
#include <elements/CResourceEnv.h>
#include <elements/CTxElement.h>

#include <foundation/CAppl.h>
#include <foundation/CModality.h>
#include <foundation/CPlatformData.h>
#include <foundation/UlvraErrors.h>
#include <win32/Win32.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Indexed by EControl, so the names must stay in the order of that enum; Setup stores each element
// under the same index.
constexpr const char* kControlNames[CSettingsDialog2::kControls] = {
    "delayPerSlide", "asFastAsPossible", "withLongDelays", "withShortDelays", "randomDelays", "withMediumDelays",
    "clickToAdvance", "ignoreSpeed", "loopShow", "includeMac", "includeWin",
};

// The seven controls of the delay group.
constexpr long kRadios[] = {
    CSettingsDialog2::kDelayPerSlide,    CSettingsDialog2::kAsFastAsPossible, CSettingsDialog2::kWithShortDelays,
    CSettingsDialog2::kWithMediumDelays, CSettingsDialog2::kWithLongDelays,   CSettingsDialog2::kRandomDelays,
    CSettingsDialog2::kClickToAdvance,
};

// The cast is the exact reverse of the one in Setup. An element whose user data 0 is zero gives
// null, which the procedures check for.
CSettingsDialog2* Owner(const CElement* element)
{
    return element ? reinterpret_cast<CSettingsDialog2*>(element->UserData(0)) : nullptr;
}

long Claim(CElement* element, CElement** hit)
{
    if (hit)
        *hit = element;
    return 0;
}

// Windows' millisecond clock in seconds; the jog slider uses just the difference between two
// readings.
float Seconds() { return float(double(timeGetTime()) / 1000.0); }

// An image element's level, and its text's for a text element.
void SetOpacity(CImElement* element, float opacity)
{
    if (!element)
        return;
    if (auto* text = dynamic_cast<CTxElement*>(element))
        text->SetTxOpacity(opacity, 0);
    element->SetImOpacity(opacity, 1);
}

// An element with a positioner is placed by its offset, one without by its location. SetOffset
// makes the same choice, so a place read here can be written back there.
C2Vector OffsetOf(const CElement* element)
{
    if (const CPositioner* p = element ? element->Positioner() : nullptr)
        return p->Offset();
    return element ? C2Vector(float(element->Location().left), float(element->Location().top)) : C2Vector();
}

void SetOffset(CImElement* element, const C2Vector& offset)
{
    if (!element)
        return;
    if (const CPositioner* p = element->Positioner()) {
        // The positioner is readable only, so a copy is changed and handed back.
        CPositioner moved = *p;
        moved.SetOffset(offset);
        element->SetPositioner(moved);
        element->SetLocation(element->Location().TopLeft(), 1);
        return;
    }
    // A location holds whole pixels, so fractions are cut off: 12.9 becomes 12.
    element->SetLocation(C2iVector(int32_t(offset.x), int32_t(offset.y)), 1);
}

}  // namespace

CSettingsDialog2::CSettingsDialog2() = default;

CSettingsDialog2::~CSettingsDialog2() { valid = 0; }

long CSettingsDialog2::KnobX(const CElement* knob) { return long(std::trunc(OffsetOf(knob).x)); }

// An index out of range gives null, which makes State answer 0 and SetState do nothing.
CImElement* CSettingsDialog2::Control(long control) const
{
    return control >= 0 && control < kControls ? controls[control] : nullptr;
}

bool CSettingsDialog2::IsVisible() const { return dialog && dialog->Visible(); }

long CSettingsDialog2::Find(CElement* parent, const char* name, CImElement*& out)
{
    return FindElementOfType(parent, name, out);
}

// The flag is cleared first and set again at the very end, so a set-up that stops halfway leaves a
// dialog that Open refuses to show.
long CSettingsDialog2::Setup(CElement* element)
{
    setUp = 0;
    if (!element)
        return kUlvraErrOutOfMemory;
    CResourceEnv* env = nullptr;
    // The environment itself is not used afterwards; the call is there for its error.
    if (long err = element->LastSetupResEnv(env))
        return err;
    dialog = element;
    if (!dialog->Descendency())
        return kUlvraErrNotFound;
    if (long err = FindElementByPath(dialog, "frame", &frame))
        return err;
    if (long err = FindElementOfType(dialog, "_strings", strings))
        return err;
    for (long i = 0; i < kControls; ++i)
        if (long err = Find(frame, kControlNames[i], controls[i]))
            return err;
    if (long err = FindElementOfType(frame, "timeDisplay", timeDisplay))
        return err;
    const struct {
        const char* name;
        CImElement** out;
    } parts[] = {
        {"leftArrow", &leftArrow}, {"rightArrow", &rightArrow}, {"pini", &pini},     {"pini2", &pini2},
        {"slider", &slider},       {"slider2", &slider2},       {"turtle", &turtle}, {"rabbit", &rabbit},
        {"cancel", &cancel},       {"ok", &ok},
    };
    for (const auto& part : parts)
        if (long err = Find(frame, part.name, *part.out))
            return err;
    // The base dialog's own two buttons are hidden, and "ok" and "cancel" in the frame take the
    // presses. A missing base button still fails the set-up.
    for (const char* base : {"dialog base|ok button", "dialog base|cancel button"}) {
        CElement* button = nullptr;
        if (long err = FindElementByPath(dialog, base, &button))
            return err;
        button->Hide(0);
    }

    const auto self = reinterpret_cast<intptr_t>(this);
    dialog->SetUserData(0, self);
    // A press on the dialog's own surface is claimed and has no further effect.
    dialog->SetButtonProc(&ClaimProc);
    dialog->SetKeyProc(&KeyProc);
    for (long i = 0; i < kControls; ++i) {
        controls[i]->SetUserData(0, self);
        controls[i]->SetUserData(1, i);
        // This relies on the enum's order: 0 to 6 are the radio buttons, 7 to 10 the check boxes.
        // A new radio button must come before kIgnoreSpeed and also be listed in kRadios.
        controls[i]->SetButtonProc(i < kIgnoreSpeed ? &RadioProc : &CheckProc);
    }
    for (CImElement* part : {leftArrow, rightArrow, pini, pini2, slider, slider2, turtle, rabbit, cancel, ok})
        part->SetUserData(0, self);
    timeDisplay->SetUserData(0, self);
    pini->SetButtonProc(&DelayKnobProc);
    pini2->SetButtonProc(&SpeedKnobProc);
    cancel->SetButtonProc(&CancelProc);
    ok->SetButtonProc(&OkProc);
    setUp = 1;
    return 0;
}

void CSettingsDialog2::SetState(long control, long state)
{
    if (CImElement* c = Control(control))
        ShowLook(c, state, 1);
}

long CSettingsDialog2::State(long control) const
{
    const CImElement* c = Control(control);
    return c ? CurrentLook(c) : 0;
}

void CSettingsDialog2::ShowDelay()
{
    if (!timeDisplay)
        return;
    const std::string unit = ElementListText(strings, kUnitText);
    char text[64] = {};
    std::snprintf(text, sizeof text, "%ld %s", delayValue, unit.c_str());
    timeDisplay->SetTxLocalString(text, 0, 1, 1, 1, 1);
}

void CSettingsDialog2::DelayPartLit(bool lit)
{
    for (CImElement* e : {static_cast<CImElement*>(timeDisplay), leftArrow, rightArrow})
        SetOpacity(e, lit ? 0.6f : 0.3f);
    for (CImElement* e : {slider, pini})
        SetOpacity(e, lit ? 1.0f : 0.5f);
}

// Moves a knob sideways only; its vertical offset is kept, cut to whole pixels.
void CSettingsDialog2::MoveKnob(CImElement* knob, long x)
{
    const C2Vector at = OffsetOf(knob);
    SetOffset(knob, C2Vector(float(x), std::trunc(at.y)));
}

long CSettingsDialog2::Prepare(CNanoFilmstrip* document)
{
    show = document;
    // Fractions are dropped, so a delay of 4.8 is shown as 4, and without a document the number is
    // 0. The document is kept by pointer and must live until the dialog has closed.
    delayValue = show ? long(show->delay) : 0;
    ShowDelay();
    return 0;
}

void CSettingsDialog2::Open()
{
    if (!setUp)
        return;
    // Set before any control changes; Ok and Cancel both set it back to kEditDialogNone.
    EditDialogState = kEditDialogInTransition;
    const bool click = show && show->clickToAdvance == 1;
    SetState(kClickToAdvance, click ? 1 : 0);
    SetState(kDelayPerSlide, click ? 0 : 1);
    DelayPartLit(!click);
    SetState(kLoopShow, show && show->loop == 1 ? 1 : 0);
    // The fixed choices start off even when the delay matches one of them: a document with a delay
    // of 5 opens as a value of one's own, not as short delays.
    for (long c : {kAsFastAsPossible, kWithShortDelays, kWithMediumDelays, kWithLongDelays, kRandomDelays})
        SetState(c, 0);

    // The copy is taken after the controls show the document but before the speed is read from the
    // first slide. Cancel therefore brings back the speed and knob from before the dialog opened.
    for (long i = 0; i < kControls; ++i)
        savedStates[i] = static_cast<unsigned char>(State(i));
    savedDelay = delayValue;
    savedKnob = OffsetOf(pini);
    savedJog = jog;
    savedKnob2 = OffsetOf(pini2);
    savedSpeed = speed;

    // The knob shows the first slide's speed, and OK gives what it shows.
    CSeqElement* first = show && show->Sequence() && show->Sequence()->Count() ? (*show->Sequence())[0] : nullptr;
    // The track covers 0 to 1, so a speed outside that range is shown at the nearer end. Without a
    // first slide the last speed stays.
    if (first)
        speed = std::clamp(first->speed, 0.0f, 1.0f);
    // A speed of 0.5 puts the knob 35 pixels from the track's left end, as 35.5 is truncated.
    MoveKnob(pini2, KnobX(slider2) + long(std::trunc(float(kTrackLength) * speed)));
    // The two pictures trade brightness and add up to 1.2: at speed 0 the turtle has 0.8 and the
    // rabbit 0.4, at speed 1 it is the other way round.
    SetOpacity(turtle, 1.2f - (speed + 1.0f) * 0.4f);
    SetOpacity(rabbit, (speed + 1.0f) * 0.4f);
    cancelled = 0;
    if (dialog)
        dialog->Show(1);
}

void CSettingsDialog2::Select(long control)
{
    // Stays at -1 for a value of one's own and for the click, so that these two keep the number
    // already shown.
    long value = -1;
    switch (control) {
    case kAsFastAsPossible:
        value = 0;
        break;
    case kWithShortDelays:
        value = kShortDelay;
        break;
    case kWithMediumDelays:
        value = kMediumDelay;
        break;
    case kWithLongDelays:
        value = kLongDelay;
        break;
    case kRandomDelays:
        // Drawn once per press and used for the whole show, not for each slide: a fraction of 0.37
        // gives 1 + 3 = 4. Pressing the button again draws a new number.
        value = 1 + long(std::floor(10.0f * ProgramRandSeed().NextFraction()));
        break;
    default:
        break;
    }
    if (value >= 0) {
        delayValue = value;
        ShowDelay();
    }
    // Only the buttons that are on get switched off, and the pressed one is set on regardless, so
    // a second press on it cannot leave the group empty.
    for (long radio : kRadios)
        if (radio != control && State(radio) == 1)
            SetState(radio, 0);
    SetState(control, 1);
    DelayPartLit(control == kDelayPerSlide);
}

void CSettingsDialog2::Toggle(long control) { SetState(control, State(control) == 1 ? 0 : 1); }

// Polls the pointer until the button is released. The knob's distance from the middle sets how
// fast the number changes, not the number itself, so holding it still off-centre keeps counting.
void CSettingsDialog2::DragDelayKnob()
{
    CAppl* appl = CAppl::Appl();
    if (!appl || !pini || State(kDelayPerSlide) != 1)
        return;
    const long x0 = KnobX(slider);
    C2iVector last = appl->PointerLoc();
    // Started at the press, so the first change comes once more than a quarter of a second has
    // passed.
    jogTimer = Seconds();
    long x = KnobX(pini);
    {
        CPointerHider hidden;
        while (appl->ButtonDown()) {
            const C2iVector now = appl->PointerLoc();
            // Moves by the pointer's travel since the last pass, so the knob does not jump to the
            // pointer when it is grabbed off-centre.
            x = std::clamp(KnobX(pini) + long(now.x) - long(last.x), x0, x0 + kTrackLength);
            // Runs from -0.5 at the left end to 0.5 at the right end.
            jog = float(x - x0) / float(kTrackLength) - 0.5f;
            const float at = Seconds();
            if (at - jogTimer > kJogPause) {
                // The step is truncated towards zero: at the right end 0.5 * 10 adds 5, while from
                // 29 to 42 pixels along the track it is 0 and the number rests. The sum stays
                // within 0 and kMaxDelay, so 3598 + 5 gives 3600.
                delayValue = std::clamp(delayValue + long(jog * float(kJogStep)), 0L, kMaxDelay);
                ShowDelay();
                jogTimer = at;
            }
            MoveKnob(pini, x);
            last = now;
        }
    }
    // The spring takes the knob back to the middle.
    MoveKnob(pini, x0 + long(std::trunc(float(kTrackLength) / 2.0f)));
}

// Works like the delay knob's drag but without a timer or spring: the position is the speed, 0 to
// 1, and the knob stays where it is released. The slides are not touched before Ok.
void CSettingsDialog2::DragSpeedKnob()
{
    CAppl* appl = CAppl::Appl();
    if (!appl || !pini2)
        return;
    const long x0 = KnobX(slider2);
    C2iVector last = appl->PointerLoc();
    CPointerHider hidden;
    while (appl->ButtonDown()) {
        const C2iVector now = appl->PointerLoc();
        const long x = std::clamp(KnobX(pini2) + long(now.x) - long(last.x), x0, x0 + kTrackLength);
        speed = float(x - x0) / float(kTrackLength);
        MoveKnob(pini2, x);
        SetOpacity(turtle, 1.2f - (speed + 1.0f) * 0.4f);
        SetOpacity(rabbit, (speed + 1.0f) * 0.4f);
        last = now;
    }
}

void CSettingsDialog2::EndModal()
{
    CAppl* appl = CAppl::Appl();
    // The nested loop is stopped only if one is running, so Ok and Cancel also work on a dialog
    // opened without it.
    if (appl && appl->Nesting() > 0)
        appl->StopNested();
}

void CSettingsDialog2::Ok()
{
    EndModal();
    if (ok)
        ShowLook(ok, 0, 1);
    if (show) {
        show->delay = float(delayValue);
        show->clickToAdvance = State(kClickToAdvance) == 1 ? 1 : 0;
        // The speed reaches the slides only with this box on; otherwise each slide keeps its own,
        // however the knob was moved. Empty entries are skipped.
        if (State(kIgnoreSpeed) == 1 && show->Sequence()) {
            CSequence& slides = *show->Sequence();
            for (unsigned long i = 0; i < slides.Count(); ++i)
                if (slides[i])
                    slides[i]->speed = speed;
        }
        show->loop = State(kLoopShow) == 1 ? 1 : 0;
        // Both marks are set on every Ok, even when no value has changed.
        show->settingsConfirmed = 1;
        show->modified = true;
    }
    // These two stay in the dialog and not in the document. They change on Ok alone, so after a
    // Cancel they still hold the previous answer.
    includeMac = State(kIncludeMac) == 1 ? 1 : 0;
    includeWin = State(kIncludeWin) == 1 ? 1 : 0;
    EditDialogState = kEditDialogNone;
    if (dialog)
        dialog->Hide(1);
    cancelled = 0;
}

void CSettingsDialog2::Cancel()
{
    if (cancel)
        ShowLook(cancel, 0, 1);
    EndModal();
    EditDialogState = kEditDialogNone;
    if (dialog)
        dialog->Hide(1);
    // Put back directly through SetState and not Select, which would change the delay and might
    // draw a new random number.
    for (long i = 0; i < kControls; ++i)
        SetState(i, savedStates[i]);
    delayValue = savedDelay;
    ShowDelay();
    SetOffset(pini, savedKnob);
    jog = savedJog;
    SetOffset(pini2, savedKnob2);
    speed = savedSpeed;
    SetOpacity(turtle, 1.0f - (speed * 0.4f + 0.3f));
    SetOpacity(rabbit, speed * 0.4f + 0.3f);
    cancelled = 1;
}

// ---- the element procedures ---------------------------------------------------------

long CSettingsDialog2::ClaimProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    return Claim(element, hit);
}

// A radio button acts as soon as it is pressed, whereas Ok and Cancel wait for TrackButtonPress to
// confirm the press.
long CSettingsDialog2::RadioProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    Claim(element, hit);
    if (CSettingsDialog2* self = Owner(element))
        self->Select(long(element->UserData(1)));
    return 0;
}

long CSettingsDialog2::CheckProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    Claim(element, hit);
    if (CSettingsDialog2* self = Owner(element))
        self->Toggle(long(element->UserData(1)));
    return 0;
}

long CSettingsDialog2::DelayKnobProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    Claim(element, hit);
    if (CSettingsDialog2* self = Owner(element))
        self->DragDelayKnob();
    return 0;
}

long CSettingsDialog2::SpeedKnobProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    Claim(element, hit);
    if (CSettingsDialog2* self = Owner(element))
        self->DragSpeedKnob();
    return 0;
}

long CSettingsDialog2::OkProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    Claim(element, hit);
    CSettingsDialog2* self = Owner(element);
    auto* button = dynamic_cast<CImElement*>(element);
    if (self && button && TrackButtonPress(button))
        self->Ok();
    return 0;
}

long CSettingsDialog2::CancelProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    Claim(element, hit);
    CSettingsDialog2* self = Owner(element);
    auto* button = dynamic_cast<CImElement*>(element);
    if (self && button && TrackButtonPress(button))
        self->Cancel();
    return 0;
}

long CSettingsDialog2::KeyProc(CElement* element, CElement** hit, CReceiverData* data)
{
    CSettingsDialog2* self = Owner(element);
    auto* message = dynamic_cast<CPlatformData*>(data);
    // While the dialog is hidden, keys pass through unclaimed. Data that is not a CPlatformData
    // skips the message check and is judged by its key alone.
    if (!self || !data || !self->IsVisible() || (message && !message->IsKeyMsg()))
        return 0;
    const unsigned long key = data->Message1();
    if (key != VK_RETURN && key != VK_ESCAPE)
        return 0;
    // Claimed only after the key is known to be Enter or Escape, so other keys remain free for
    // other elements.
    Claim(element, hit);
    CImElement* button = key == VK_RETURN ? self->ok : self->cancel;
    if (button)
        FlashButton(button);
    if (key == VK_RETURN)
        self->Ok();
    else
        self->Cancel();
    return 0;
}
