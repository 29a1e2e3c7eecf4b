// The program's own interface changes through the slides' transitions: an
// element shown or hidden changes on screen through a named transition
// between the area before and after, instead of at once. While a CUITrans
// lives the main canvas is held (composed, not put on the window), so that
// the only drawing on screen is the transition's frames.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CiRect.h>

class CBaseTransition;
class CElement;
class CImage;
struct STransUpdateRec;

class CUITrans : public CBaseObject {
public:
    // The main canvas's root and its screen image; with holdScreen the
    // root's screen is held until the object goes. name null: "Dissolve".
    explicit CUITrans(bool holdScreen, const char* name = nullptr);
    CUITrans(const CUITrans&) = delete;
    CUITrans& operator=(const CUITrans&) = delete;
    ~CUITrans() override;

    // The three images of the area (root coordinates): 9 when one cannot
    // be made (none is left then); 0 and nothing without a screen image.
    long GrabArea(long top, long left, long bottom, long right);
    // The area of the screen image now into the before or the after image.
    void TakeBefore();
    void TakeAfter();
    // The transition over that many seconds, its last frame the after
    // image: the transition's error, else 0.
    long Run(float seconds);
    // The transition's update records of its present progress put on the
    // window, up to the first record of an unknown kind.
    void BlitUpdates(CImage* work, CBaseTransition* transition);

    bool HasScreen() const { return screen != nullptr; }
    bool Grabbed() const { return grabbed != 0; }
    const CiRect& Area() const { return area; }
    CImage* BeforeImage() const { return before; }
    CImage* AfterImage() const { return after; }
    CImage* WorkImage() const { return work; }

private:
    void FreeImages();
    void TakeInto(CImage* image);

    CiRect area;
    unsigned char grabbed = 0;
    CImage* before = nullptr;
    CImage* after = nullptr;
    CImage* work = nullptr;
    CImage* screen = nullptr;
    CElement* root = nullptr;
    const char* name = nullptr;
    bool held = false;
};

// A fill record painted on the main canvas's window at (left, top) plus
// its rectangle; an empty rectangle paints nothing.
void DrawFillRecord(const STransUpdateRec& record, long left, long top);

// The element shown or hidden through the transition over the seconds
// given; with the interface transitions off, or the element off the main
// canvas, at once. 9 when the area's images cannot be made (the element is
// not changed then), else the transition's error.
long ShowElementWithTransition(CElement* element, const char* name, float seconds);
long HideElementWithTransition(CElement* element, const char* name, float seconds);

// On by default; set once at start-up.
bool UITransitionsOn();
void SetUITransitionsOn(bool on);

// The times every caller reads: shown in 0.2 s, hidden in 0.4 s.
struct sUITransitionDurations {
    float show = 0.2f;
    float hide = 0.4f;
};
sUITransitionDurations& UITransitionDurations();
