// The out room's slide preview: one slide of the show at a time, in full,
// with a label of a text and the slide number. The two arrows and the arrow
// keys step through the slides; a horizontal drag on the preview runs
// through quick views (three quarters of the thumbnail) and shows the slide
// it ends on in full. Slide numbers count the slides that hold a picture;
// without any the arrows are not shown, as there is nothing to step to.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CDynTable.h>
#include <foundation/CVector.h>

class CElement;
class CImElement;
class CImage;
class CPlatformData;
class CReceiverData;
class CSeqElement;
class CTxElement;

class CMiniTv : public CBaseObject {
public:
    // Pointer travel per slide of a drag, in pixels.
    static constexpr long kDragStep = 15;
    // The pause between steps while an arrow is held.
    static constexpr unsigned long kRepeatMs = 500;
    // The key codes of the arrows.
    static constexpr unsigned long kLeftKey = 37, kRightKey = 39;

    CMiniTv() { valid = 1; }
    CMiniTv(const CMiniTv&) = delete;
    CMiniTv& operator=(const CMiniTv&) = delete;
    ~CMiniTv() override { valid = 0; }

    bool IsValid() const { return valid != 0; }

    // Finds the preview's elements below tv, installs the procedures and
    // writes the label: 9 for no element, the environment's error, 6 for
    // an element without children, 14 for one that is missing or of the
    // wrong kind, 1 without a show document.
    long Setup(CElement* tv);
    // Slide index (held to the last slide) in full, and its label: 9 when
    // its link or picture is unusable, or the turn's error; the preview
    // then keeps its picture.
    long ShowSlide(unsigned long index);
    // The quick view of slide index, from its thumbnail.
    long ShowFast(unsigned long index);
    // The background in both views and text 0 as the label.
    long ShowEmpty();

    // What the press and key procedures do.
    long ScrubPreview();
    long StepBack(CImElement* arrow);
    long StepForward(CImElement* arrow);
    // True when the key was one of the arrows and was taken.
    bool HandleKey(CReceiverData* data);

    long CurrentIndex() const { return current; }
    bool IsShown() const { return shown != 0; }
    CElement* Preview() const { return preview; }
    CImElement* Background() const { return background; }
    CImElement* SlideImage() const { return slideImage; }
    CImElement* FastImage() const { return fastImage; }
    CImElement* LeftArrow() const { return leftArrow; }
    CImElement* RightArrow() const { return rightArrow; }
    CTxElement* Label() const { return label; }

private:
    long Step(CImElement* arrow, bool forward);
    void SetLabel(long entry, long number);
    void ShowArrows(bool on);
    unsigned long Count() const;

    unsigned char valid = 0;
    CElement* tvElement = nullptr;
    CElement* preview = nullptr;
    CImElement* background = nullptr;
    CImElement* slideImage = nullptr;
    CImElement* fastImage = nullptr;
    CImElement* leftArrow = nullptr;
    CImElement* rightArrow = nullptr;
    CTxElement* label = nullptr;
    CDynTable<CSeqElement*>* slides = nullptr;
    unsigned char shown = 0;
    long current = 0;
    long travel = 0;
    CTxElement* strings = nullptr;
};

// The element procedures; each finds its mini TV in the element's user
// data 0.
long MiniTvPreviewButtonProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long MiniTvLeftProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long MiniTvRightProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long MiniTvKeyProc(CElement* element, CElement** hit, CReceiverData* data);
