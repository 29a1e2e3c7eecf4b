// A tip that appears when the pointer rests on an element below a watched
// one and fades when the pointer moves: the timing and the hit test. A
// derived class makes the tip's element (BuildTip) and its contents
// (ShowTip). The rooms call Tick on every heartbeat while tips are on
// (TrackNameTip) and Dismiss on clicks and keys.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CTimer.h>
#include <foundation/CVector.h>

class CElement;
class CResourceEnv;

class CPopUpHelp : public CBaseObject {
public:
    static constexpr long kMargin = 10;

    // Nothing is made yet; the pointer's position is the first rest's.
    CPopUpHelp(CElement* watched, CElement* host, CResourceEnv* env);
    CPopUpHelp(const CPopUpHelp&) = delete;
    CPopUpHelp& operator=(const CPopUpHelp&) = delete;
    // The tip's element belongs to the host and stays with it.
    ~CPopUpHelp() override { valid = 0; }

    // The deepest visible element under the pointer at or below element;
    // an image element's transparent pixels let the pointer through.
    virtual CElement* HitTest(CElement* element);
    virtual void ShowTip() = 0;
    virtual long BuildTip(unsigned char enabled) = 0;

    // Valid once the tip's element is built.
    bool IsValid() const { return valid != 0; }
    // A new rest starts at the pointer; a disabled tip shows nothing new.
    void Restart(unsigned char enabled);
    void SetFadeSeconds(float seconds) { fadeMs = seconds * 1000.0f; }
    void SetDelaySeconds(float seconds) { delayMs = seconds * 1000.0f; }
    // The tip's element itself, which the rooms hide while tips are off.
    bool IsTipVisible() const;
    void ShowTipElement(unsigned char show);
    void Tick();
    void Dismiss();

    CElement* TipElement() const { return tip; }
    CElement* TippedElement() const { return tipped; }
    // The tip has been shown and has not faded out yet.
    bool IsShowing() const { return visible != 0; }
    bool IsFading() const { return fading != 0; }

protected:
    // Through the setter of the tip's kind of element, with redraw.
    void SetTipOpacity(float opacity);
    void FadeStep();
    static C2iVector Pointer();

    unsigned char valid = 0;
    CElement* watched = nullptr;
    CElement* host = nullptr;
    CElement* tip = nullptr;
    CElement* tipped = nullptr;
    C2iVector lastPointer{0, 0};
    C2iVector pointer{0, 0};
    unsigned char enabled = 0;
    unsigned char visible = 0;
    unsigned char fading = 0;
    unsigned char shownThisRest = 0;
    float fadeMs = 1000.0f;
    float delayMs = 500.0f;
    CTimer fadeTimer;
    CTimer restTimer;
    CTimer shownTimer;
    long margin = kMargin;
    CResourceEnv* env = nullptr;
};

// What the tips ask of the main menu, which owns the switch: whether the
// user wants file-name tips, and whether the menu is on screen (a tip would
// cover it). Installed when the menu is made; until then the tips are on
// and the menu is taken as closed.
struct CNameTipServices {
    bool (*tipsWanted)() = nullptr;
    bool (*mainMenuShowing)() = nullptr;
};
CNameTipServices& NameTipServices();

// A room's heartbeat for its tip: with tips wanted, the application taking
// input and the main menu closed, the tip's element is shown and ticks;
// otherwise a shown element is hidden. Nothing without a tip.
void TrackNameTip(CPopUpHelp* tip);
