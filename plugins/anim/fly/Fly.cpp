// The whole text flying in from beyond one side of the page, and out past
// it, slowing as it comes to rest.
#include "AnimKit.h"

#include <iterator>

namespace {

using namespace animkit;

enum ESide { kLeft, kRight, kTop, kBottom };

template <ESide side>
class CFly final : public CKitAnimator {
public:
    using CKitAnimator::CKitAnimator;

protected:
    void Pose(unsigned long, unsigned long, float t, const SStage& stage, SPose& pose) const override
    {
        // At 0 the text lies just beyond the page's edge.
        const float away = 1.0f - EaseOut(t);
        switch (side) {
        case kLeft: pose.dx = -float(stage.box.right) * away; break;
        case kRight: pose.dx = float(stage.imageWidth - stage.box.left) * away; break;
        case kTop: pose.dy = -float(stage.box.bottom) * away; break;
        case kBottom: pose.dy = float(stage.imageHeight - stage.box.top) * away; break;
        }
    }
};

const SKitEntry kEntries[] = {
    {"FlyInLeft", true, false, false, &Make<CFly<kLeft>>, false},
    {"FlyInRight", true, false, false, &Make<CFly<kRight>>, false},
    {"FlyInTop", true, false, false, &Make<CFly<kTop>>, false},
    {"FlyInBottom", true, false, false, &Make<CFly<kBottom>>, false},
    {"FlyOutLeft", false, true, false, &Make<CFly<kLeft>>, true},
    {"FlyOutRight", false, true, false, &Make<CFly<kRight>>, true},
    {"FlyOutTop", false, true, false, &Make<CFly<kTop>>, true},
    {"FlyOutBottom", false, true, false, &Make<CFly<kBottom>>, true},
};

}  // namespace

ORVANE_ANIM_LIBRARY(kEntries)
