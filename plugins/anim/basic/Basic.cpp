// The first library the program loads: its first record, "No Animation",
// is the program's no-animation entry. Fades and zooms of the whole text.
#include "AnimKit.h"

#include <iterator>

namespace {

using namespace animkit;

class CFade final : public CKitAnimator {
public:
    using CKitAnimator::CKitAnimator;

protected:
    void Pose(unsigned long, unsigned long, float t, const SStage&, SPose& pose) const override { pose.opacity = t; }
};

// From a point at the text's middle to its full size, fading in over the
// first half.
class CZoom final : public CKitAnimator {
public:
    using CKitAnimator::CKitAnimator;

protected:
    void Pose(unsigned long, unsigned long, float t, const SStage&, SPose& pose) const override
    {
        pose.scale = EaseOut(t);
        pose.opacity = Clamp01(t * 2.0f);
    }
};

const SKitEntry kEntries[] = {
    {kNoAnimationName, true, true, true, nullptr, false},
    {"FadeIn", true, false, false, &Make<CFade>, false},
    {"FadeOut", false, true, false, &Make<CFade>, true},
    {"ZoomIn", true, false, false, &Make<CZoom>, false},
    {"ZoomOut", false, true, false, &Make<CZoom>, true},
};

}  // namespace

ORVANE_ANIM_LIBRARY(kEntries)
