// The show settings dialog: how long each slide stays (a value of one's
// own on a spring-loaded jog slider, as fast as possible, short, medium,
// long or random delays, or a click to go on), whether the show loops, one
// transition speed for every slide, and for a stand-alone show whether the
// players are copied next to it. The out room opens it modally before it
// saves a show and saves only after OK.
//
// Its controls are image elements whose image index is their state (0
// off, 1 on): seven radio buttons and four check boxes. What OK takes over
// lands in the show document; Cancel puts every control back as it was
// when the dialog opened and leaves the document alone.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CVector.h>

class CElement;
class CImElement;
class CNanoFilmstrip;
class CPlatformData;
class CReceiverData;
class CTxElement;

class CSettingsDialog2 : public CBaseObject {
public:
    // The eleven controls with a state, in the order their states are kept.
    enum EControl : long {
        kDelayPerSlide,
        kAsFastAsPossible,
        kWithLongDelays,
        kWithShortDelays,
        kRandomDelays,
        kWithMediumDelays,
        kClickToAdvance,
        kIgnoreSpeed,
        kLoopShow,
        kIncludeMac,
        kIncludeWin,
        kControls
    };
    // The five delay choices with a value of their own.
    static constexpr long kShortDelay = 5, kMediumDelay = 12, kLongDelay = 20;
    static constexpr long kMaxDelay = 3600;
    // Both knobs run along 71 pixels from their track's left end.
    static constexpr long kTrackLength = 71;
    // The delay knob changes the number at most this often, by at most 5.
    static constexpr float kJogPause = 0.25f;
    static constexpr long kJogStep = 10;
    // The unit after the number is entry 2 of "_strings".
    static constexpr long kUnitText = 2;

    CSettingsDialog2();
    CSettingsDialog2(const CSettingsDialog2&) = delete;
    CSettingsDialog2& operator=(const CSettingsDialog2&) = delete;
    // The elements belong to the resource tree.
    ~CSettingsDialog2() override;

    bool IsValid() const { return valid != 0; }
    // Every element was found: only such a dialog may be opened.
    bool IsSetUp() const { return setUp != 0; }

    // Finds the elements below the dialog and installs the procedures: 0;
    // 9 without element; the environment's error; 6 for an element without
    // children; 14 (or the lookup's error) for a missing element.
    long Setup(CElement* dialog);
    // The document to work on; the number shown is its delay in whole
    // seconds. 0.
    long Prepare(CNanoFilmstrip* show);
    // Shows the dialog in the document's state and marks it open.
    void Open();

    // What the press procedures do.
    void Select(long control);
    void Toggle(long control);
    void DragDelayKnob();
    void DragSpeedKnob();
    // OK and Cancel once the press ended on the button.
    void Ok();
    void Cancel();

    bool Cancelled() const { return cancelled != 0; }
    bool IncludeMac() const { return includeMac != 0; }
    bool IncludeWin() const { return includeWin != 0; }
    bool IsVisible() const;
    long DelayValue() const { return delayValue; }
    float Jog() const { return jog; }
    float Speed() const { return speed; }
    CElement* Element() const { return dialog; }
    CImElement* Control(long control) const;
    CTxElement* TimeDisplay() const { return timeDisplay; }
    CImElement* DelayKnob() const { return pini; }
    CImElement* SpeedKnob() const { return pini2; }
    CImElement* DelayTrack() const { return slider; }
    CImElement* SpeedTrack() const { return slider2; }
    CImElement* LeftArrow() const { return leftArrow; }
    CImElement* RightArrow() const { return rightArrow; }
    CImElement* Turtle() const { return turtle; }
    CImElement* Rabbit() const { return rabbit; }
    CImElement* OkButton() const { return ok; }
    CImElement* CancelButton() const { return cancel; }
    // A knob's place: its positioner's horizontal offset (truncated), and
    // its track's left end.
    static long KnobX(const CElement* knob);

    // The element procedures: each finds the dialog in user data 0.
    static long ClaimProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
    static long RadioProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
    static long CheckProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
    static long DelayKnobProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
    static long SpeedKnobProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
    static long OkProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
    static long CancelProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
    // Enter is OK and Escape Cancel while the dialog is up.
    static long KeyProc(CElement* element, CElement** hit, CReceiverData* data);

private:
    long Find(CElement* parent, const char* name, CImElement*& out);
    void SetState(long control, long state);
    long State(long control) const;
    void ShowDelay();
    // The look of the delay part: the number, the arrows and the jog slider
    // bright while a value of one's own is chosen, dim otherwise.
    void DelayPartLit(bool lit);
    void MoveKnob(CImElement* knob, long x);
    void EndModal();

    unsigned char valid = 1;
    unsigned char setUp = 0;
    CElement* dialog = nullptr;
    CElement* frame = nullptr;
    CTxElement* strings = nullptr;
    CImElement* controls[kControls] = {};
    CTxElement* timeDisplay = nullptr;
    CImElement* leftArrow = nullptr;
    CImElement* rightArrow = nullptr;
    CImElement* pini = nullptr;
    CImElement* pini2 = nullptr;
    CImElement* slider = nullptr;
    CImElement* slider2 = nullptr;
    CImElement* turtle = nullptr;
    CImElement* rabbit = nullptr;
    CImElement* cancel = nullptr;
    CImElement* ok = nullptr;
    unsigned char savedStates[kControls] = {};
    float jog = 0.5f;
    float speed = 0.5f;
    float jogTimer = 0;
    long delayValue = 2;
    unsigned char cancelled = 0;
    long savedDelay = 2;
    C2Vector savedKnob;
    C2Vector savedKnob2;
    float savedJog = 0.5f;
    float savedSpeed = 0.5f;
    unsigned char includeMac = 0;
    unsigned char includeWin = 0;
    CNanoFilmstrip* show = nullptr;
};
