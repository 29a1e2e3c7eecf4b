/*
 * Drives three sliders that act on the sound mixer as they move, and writes the levels they end at
 * into a slide's sound setting. The constructor finds the elements and stores the panel's address
 * in their user data, which the free procs at the end read to get back to the object. Show places
 * the buttons from the mixer's levels, presses move button and mixer line together, and OnDone
 * turns the button positions back into levels. The positions themselves are the state, so nothing
 * else records a drag.
 */
#include "dialogs/CMixerDialog.h"

#include "document/CNanoFilmstrip.h"
#include "document/CSeqElement.h"
#include "playback/CMixer.h"
#include "document/CSoundFxData.h"
#include "playback/CSoundMgr.h"
#include "playback/CUITrans.h"
#include "shell/ElementHelpers.h"

#include <elements/CImElement.h>

#include <foundation/CAppl.h>
#include <foundation/UlvraErrors.h>

#include <algorithm>
#include <string>

namespace {

constexpr long kBodyPriority = 0x50000;
// This is 1/255, so a travel of 100 pixels gives 0.392 pixels per level.
constexpr float kPerLevel = 0.003921569f;
constexpr long kMiddleLevel = 127;
constexpr const char* kDissolve = "Dissolve";
const char* const kSliderNames[CMixerDialog::kSliderCount] = {"volume slider", "cd slider", "wave slider"};

// Null covers a missing sound manager, a missing mixer and one that is not open, so callers need a
// single test.
CMixer* TheMixer()
{
    CSoundMgr* mgr = GetSoundMgr();
    CMixer* mixer = mgr ? mgr->Mixer() : nullptr;
    return mixer && mixer->IsOpen() ? mixer : nullptr;
}

long SetLine(CMixer& mixer, long slider, float v)
{
    if (slider == CMixerDialog::kVolume)
        return mixer.SetMasterVolume(v, v);
    if (slider == CMixerDialog::kCD)
        return mixer.SetCDVolume(v, v);
    // Any index other than volume or CD lands on the wave line, so callers check the range first.
    return mixer.SetWaveVolume(v, v);
}


void Take(CElement* element, CElement** hit)
{
    if (hit)
        *hit = element;
}

}  // namespace

CMixerDialog::CMixerDialog(CElement* parent, CResourceEnv* env)
{
    if (!parent)
        return;
    body = new CImElement(CiRect(0, 0, 10, 10));
    // Until AddDescendent succeeds the body belongs to this object and must be deleted here on
    // failure.
    if (body->SetupFromRes(env, "mixer body") != 0 || !body->IsValid()) {
        delete body;
        body = nullptr;
        return;
    }
    body->Hide(1);
    if (parent->AddDescendent(body, kBodyPriority) != 0) {
        delete body;
        body = nullptr;
        return;
    }
    body->SetButtonProc(&MixerBodyProc);
    const auto self = reinterpret_cast<intptr_t>(this);
    // From here on a failed search leaves the hidden body in the parent with valid still 0; the
    // destructor removes it.
    if (FindElementOfType(body, "mix done", doneButton) != 0)
        return;
    doneButton->SetUserData(0, 1);
    doneButton->SetUserData(1, self);
    doneButton->SetButtonProc(&MixerDoneProc);
    for (long s = 0; s < kSliderCount; ++s) {
        const std::string slider = kSliderNames[s];
        if (FindElementByPath(body, (slider + "|mixer button").c_str(), &buttons[s]) != 0
            || FindElementByPath(body, (slider + "|mixer slider").c_str(), &tracks[s]) != 0)
            return;
        buttons[s]->SetUserData(0, 1);
        // MixerSliderProc depends on these slots: 2 holds the panel and 3 the slider's index. The
        // done button keeps its panel in slot 1.
        buttons[s]->SetUserData(1, reinterpret_cast<intptr_t>(tracks[s]));
        buttons[s]->SetUserData(2, self);
        buttons[s]->SetUserData(3, s);
        buttons[s]->SetButtonProc(&MixerSliderProc);
        if (s == kVolume)
            pxPerLevel = float(Travel(kVolume)) * kPerLevel;
    }
    body->SetLocation(C2iVector(205, 50), 0);
    valid = 1;
}

CMixerDialog::~CMixerDialog()
{
    if (body) {
        // An attached body has to go through its parent, so that the parent does not keep a dead
        // child.
        if (CElement* parent = body->Parent())
            parent->DestroyDescendent(body, 1, 0);
        else
            delete body;
    }
    body = nullptr;
    valid = 0;
}

long CMixerDialog::Travel(long s) const
{
    if (s < 0 || s >= kSliderCount || !buttons[s] || !tracks[s])
        return 0;
    // A button wider than its track gives 0 rather than a negative travel.
    return std::max(0L, long(tracks[s]->Location().Width()) - long(buttons[s]->Location().Width()));
}

long CMixerDialog::Position(long s) const
{
    return s >= 0 && s < kSliderCount && buttons[s] ? long(buttons[s]->Location().left) : 0;
}

bool CMixerDialog::IsVisible() const { return body && body->Visible(); }

long CMixerDialog::Show()
{
    CMixer* mixer = TheMixer();
    if (!mixer)
        return kUlvraErrOutOfMemory;
    // Valid guarantees that all three buttons exist, which is why the loop below uses them without
    // a test.
    if (!valid)
        return kUlvraErrUnexpectedType;
    savedVolume = mixer->SpeakerLevels().left;
    savedCD = mixer->SourceLevels(CMixer::kCD).left;
    savedWave = mixer->SourceLevels(CMixer::kWaveOut).left;
    const float saved[kSliderCount] = {savedVolume, savedCD, savedWave};
    for (long s = 0; s < kSliderCount; ++s) {
        // Only the left channel is read. With a travel of 100, a level of 0.5 becomes 127 and the
        // button goes to 49, both cut to whole numbers.
        const long level = std::clamp(long(saved[s] * 255.0f), 0L, 255L);
        buttons[s]->SetLocation(C2iVector(long(float(level) * pxPerLevel), buttons[s]->Location().top), 0);
    }
    ShowElementWithTransition(body, kDissolve, UITransitionDurations().show);
    return kUlvraNoError;
}

long CMixerDialog::Hide()
{
    if (body)
        HideElementWithTransition(body, kDissolve, UITransitionDurations().hide);
    return kUlvraNoError;
}

long CMixerDialog::MoveSlider(long s, long x)
{
    CMixer* mixer = TheMixer();
    if (!mixer)
        return kUlvraErrOutOfMemory;
    if (s < 0 || s >= kSliderCount || !buttons[s])
        return kUlvraErrInvalidParameter;
    x = std::clamp(x, 0L, Travel(s));
    // The button moves before the line is set, and x is already clamped: with a travel of 100, x =
    // 50 gives 0.5 and x = 130 gives 1.
    buttons[s]->SetLocation(C2iVector(x, buttons[s]->Location().top), 1);
    // A slider without travel stands for nothing but silence.
    const float v = pxPerLevel > 0.0f ? float(x) / pxPerLevel * (1.0f / 255.0f) : 0.0f;
    SetLine(*mixer, s, v);
    return kUlvraNoError;
}

long CMixerDialog::OnSliderPress(long s)
{
    CMixer* mixer = TheMixer();
    CAppl* appl = CAppl::Appl();
    if (!mixer || !appl)
        return kUlvraErrOutOfMemory;
    if (s < 0 || s >= kSliderCount || !buttons[s] || !tracks[s])
        return kUlvraErrInvalidParameter;
    if (appl->CommandDown()) {
        buttons[s]->SetLocation(C2iVector(long(pxPerLevel * float(kMiddleLevel)), buttons[s]->Location().top), 1);
        SetLine(*mixer, s, 0.5f);
        return kUlvraNoError;
    }
    // Runs until both mouse buttons are up. Half the button's width is taken off so its centre
    // follows the pointer: pointer at 60, button 20 wide, x = 50.
    while (appl->EitherButtonDown()) {
        const C2iVector p = tracks[s]->UlvraDesktopToLocal(appl->PointerLoc());
        MoveSlider(s, long(float(p.x) - float(buttons[s]->Location().Width()) * 0.5f));
    }
    return kUlvraNoError;
}

long CMixerDialog::OnDone()
{
    if (!doneButton || !TrackButtonPress(doneButton))
        return kUlvraNoError;
    ShowLook(doneButton, 0, 1);
    Hide();
    // The slide may have left the show while the panel was open, so it is looked up before it is
    // used.
    if (!targetSlide || !SlideInShow(targetSlide))
        return kUlvraNoError;
    CSoundFxData setting;
    // The present setting is read first so that only its three levels change.
    targetSlide->GetSoundFx(setting);
    // Whole pixels lose a little: level 127 placed at 49 comes back as 124 for a travel of 100.
    auto level = [this](long s) { return pxPerLevel > 0.0f ? long(float(Position(s)) / pxPerLevel) : 0L; };
    setting.masterLevel = level(kVolume);
    setting.cdLevel = level(kCD);
    setting.waveLevel = level(kWave);
    targetSlide->SetSoundFx(setting);
    return kUlvraNoError;
}

long MixerBodyProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    Take(element, hit);
    return kUlvraNoError;
}

long MixerDoneProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    Take(element, hit);
    auto* panel = reinterpret_cast<CMixerDialog*>(element->UserData(1));
    return panel ? panel->OnDone() : kUlvraNoError;
}

long MixerSliderProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    Take(element, hit);
    auto* panel = reinterpret_cast<CMixerDialog*>(element->UserData(2));
    return panel ? panel->OnSliderPress(long(element->UserData(3))) : kUlvraErrOutOfMemory;
}
