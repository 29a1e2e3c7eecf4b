// The mixer panel inside the sound dialog: three sliders (the speakers'
// master volume, the CD line, the wave line) that set the mixer at once,
// and "mix done", which closes the panel and keeps the three positions, as
// levels 0..255, in the sound setting of the slide it was opened for.
//
// A slider's position is its button's left edge in the slider element,
// from 0 to the travel (track width less button width); level L lies at
// L x pxPerLevel, measured on the volume slider and used for all three.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CVector.h>

class CElement;
class CImElement;
class CPlatformData;
class CResourceEnv;
class CSeqElement;

class CMixerDialog : public CBaseObject {
public:
    enum ESlider : long { kVolume = 0, kCD = 1, kWave = 2, kSliderCount = 3 };

    // The panel from "mixer body" of env, hidden, under parent; valid only
    // when the body and every slider and "mix done" are there.
    CMixerDialog(CElement* parent, CResourceEnv* env);
    CMixerDialog(const CMixerDialog&) = delete;
    CMixerDialog& operator=(const CMixerDialog&) = delete;
    ~CMixerDialog() override;

    bool IsValid() const { return valid != 0; }
    // The sliders at the mixer's present levels, then the panel shown: 0,
    // 9 without a sound manager or mixer (nothing shown then).
    long Show();
    long Hide();
    bool IsVisible() const;
    void SetSlide(CSeqElement* slide) { targetSlide = slide; }

    // A press on a slider's button: Ctrl puts it in the middle, otherwise
    // it follows the pointer while the mouse button is held; the mixer line
    // follows the button. 9 without a sound manager or mixer.
    long OnSliderPress(long slider);
    // "mix done": the panel hidden, the target slide's levels set.
    long OnDone();

    // Places slider s's button for position x (clamped to 0..travel) and
    // gives the mixer line the level x / travel: 0, or 9 as above.
    long MoveSlider(long s, long x);
    long Travel(long s) const;
    long Position(long s) const;

    unsigned char valid = 0;
    float pxPerLevel = 1.0f;
    float savedVolume = 0.0f;
    float savedCD = 0.0f;
    float savedWave = 0.0f;
    CSeqElement* targetSlide = nullptr;
    CImElement* body = nullptr;
    CElement* buttons[kSliderCount] = {};
    CElement* tracks[kSliderCount] = {};
    CImElement* doneButton = nullptr;
};

long MixerBodyProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long MixerDoneProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long MixerSliderProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
