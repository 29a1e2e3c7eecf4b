// Transitions of the program's own interface: an element shown or hidden
// changes on screen through a transition plug-in instead of at once. The
// area it covers is grabbed from the main canvas's screen image before and
// after the change (the screen is held meanwhile, so the window still shows
// the old state), and the transition's frames are blitted straight to the
// window. The same class runs the speed benchmark.
#pragma once

#include <trans/TransPlugIn.h>

#include <foundation/CBaseObject.h>
#include <foundation/CiRect.h>

#include <string>

class CElement;
class CImage;

// On by default; set once at start-up. Off: elements are shown and hidden
// at once.
bool UITransitionsOn();
void SetUITransitionsOn(bool on);

// The times every caller reads at each call: shown in 0.2 s, hidden in
// 0.4 s. Only the edit room changes the hide time, for one close.
struct sUITransitionDurations {
    float show = 0.2f;
    float hide = 0.4f;
};
sUITransitionDurations& UITransitionDurations();

// Show(1) or Hide(1) of the element through the named transition (null:
// "Dissolve") over the seconds. With UI transitions off, or for an element
// off the main canvas, at once with the element's own result; 9 when the
// pictures cannot be made (nothing shown or hidden then); otherwise the
// transition's error, after the element changed.
long ShowElementWithTransition(CElement* element, const char* name, float seconds);
long HideElementWithTransition(CElement* element, const char* name, float seconds);

// A record with one rectangle as both its first and its second.
void InitUpdateRecord(STransUpdateRec& record, long kind, long top, long left, long bottom, long right,
                      unsigned long colour);
// A fill record painted on the main canvas's window at the desktop point
// (left, top) plus its rectangle; an empty rectangle paints nothing, and
// nothing is painted while the program is modal.
void DrawFillRecord(const STransUpdateRec& record, long left, long top);

class CUITrans : public CBaseObject {
public:
    // Takes the main canvas's root and its screen image; holdScreen keeps
    // the layer from putting its drawing on the window while this lives.
    explicit CUITrans(bool holdScreen, const char* transitionName = nullptr);
    CUITrans(const CUITrans&) = delete;
    CUITrans& operator=(const CUITrans&) = delete;
    // Lets the layer put the screen image on the window again.
    ~CUITrans() override;

    // An area in desktop coordinates: the three pictures of its size. 0
    // (nothing made) without a screen image or for an empty area; 9 when a
    // picture cannot be made.
    long GrabArea(long top, long left, long bottom, long right);
    // Copies the grabbed area of the screen image as it is now into the
    // before or the after picture.
    void TakeBefore();
    void TakeAfter();
    // Plays the transition over the seconds, the after picture last.
    long Run(float seconds);
    // The frames of a transition made on the work, before and after
    // pictures (it stays the caller's): progress 0, then the elapsed part of
    // the seconds (not clamped) until they have passed, then 1, and the
    // after picture on the window.
    void Play(float seconds, CBaseTransition* transition);
    // The transition's current update records onto the window.
    void BlitUpdates(CImage* work, CBaseTransition* transition);
    // How many transition frames and plain blits a second the machine
    // manages, shown in the ask tablet. text, when given, receives the
    // report.
    long RunBenchmark(std::string* text = nullptr);

    bool HasScreen() const { return screen != nullptr; }
    bool Grabbed() const { return grabbed != 0; }
    const CiRect& Area() const { return area; }
    CImage* BeforeImage() const { return before; }
    CImage* AfterImage() const { return after; }
    CImage* WorkImage() const { return work; }
    CImage* ScreenImage() const { return screen; }
    CElement* RootElement() const { return root; }

private:
    void DropImages_();
    CImage* NewAreaImage_() const;
    void CopyScreenTo_(CImage* image);
    // The area in the window's (the root's) coordinates.
    CiRect WindowArea_() const;
    bool MayBlit_() const;
    void BlitWhole_(CImage* image);
    long RateOf_(const char* name, double& rate, CBaseTransition** keep);

    CiRect area;
    unsigned char grabbed = 0;
    CImage* before = nullptr;
    CImage* after = nullptr;
    CImage* work = nullptr;
    CImage* screen = nullptr;
    CElement* root = nullptr;
    std::string name;
    bool held = false;
};
