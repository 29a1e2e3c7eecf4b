// Animations letter by letter, in reading order (option A non-zero: from
// the last letter back): letters fading and dropping into place, typed one
// at a time, or rising on a wave.
#include "AnimKit.h"

#include <iterator>

namespace {

using namespace animkit;

class CLetters final : public CKitAnimator {
public:
    using CKitAnimator::CKitAnimator;

protected:
    void Pose(unsigned long order, unsigned long count, float t, const SStage& stage, SPose& pose) const override
    {
        const float own = Staggered(t, order, count, 0.7f);
        pose.opacity = own;
        pose.dy = -(1.0f - EaseOut(own)) * float(stage.lineHeight) * 0.5f;
    }
};

class CTypewriter final : public CKitAnimator {
public:
    using CKitAnimator::CKitAnimator;

protected:
    void Pose(unsigned long order, unsigned long count, float t, const SStage&, SPose& pose) const override
    {
        pose.opacity = t * float(count) >= float(order + 1) ? 1.0f : 0.0f;
    }
};

// Each letter comes up from a line below, overshoots and settles.
class CWave final : public CKitAnimator {
public:
    using CKitAnimator::CKitAnimator;

protected:
    void Pose(unsigned long order, unsigned long count, float t, const SStage& stage, SPose& pose) const override
    {
        const float own = Staggered(t, order, count, 0.6f);
        const float h = float(stage.lineHeight);
        pose.dy = (1.0f - own) * h - 4.0f * own * (1.0f - own) * h * 0.8f;
        pose.opacity = Clamp01(own * 3.0f);
    }
};

const SKitEntry kEntries[] = {
    {"LettersIn", true, false, false, &Make<CLetters>, false},
    {"LettersOut", false, true, false, &Make<CLetters>, true},
    {"TypewriterIn", true, false, false, &Make<CTypewriter>, false},
    {"TypewriterOut", false, true, false, &Make<CTypewriter>, true},
    {"WaveIn", true, false, false, &Make<CWave>, false},
    {"WaveOut", false, true, false, &Make<CWave>, true},
};

}  // namespace

ORVANE_ANIM_LIBRARY(kEntries)
