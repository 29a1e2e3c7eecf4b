// The plain transitions: a cut, the cross-fade, and a fade through black.
#include "TransKit.h"

#include <iterator>

using namespace transkit;

namespace {

// The incoming picture at once, at any progress above 0.
class CCut final : public CKitTransition {
public:
    CCut(CImage* d, CImage* f, CImage* t) : CKitTransition(d, f, t, 0.1f) {}

private:
    void Draw(int32_t p) override
    {
        if (p > 0)
            AddTo(to->TotalArea(), C2iVector(0, 0));
    }
};

// Every pixel of the destination is the blend of the two pictures; it runs
// at display size every frame, so it is the framework's three-image blend,
// band by band over the threads (CrossFade).
class CDissolve final : public CKitTransition {
public:
    CDissolve(CImage* d, CImage* f, CImage* t) : CKitTransition(d, f, t, 1.0f) {}

private:
    void Draw(int32_t p) override
    {
        CrossFade(BlendLevel(p));
        AddDestination(Whole());
    }
};

// The outgoing picture darkens to black, then the incoming one comes up.
class CFadeThroughBlack final : public CFadeThroughColour {
public:
    CFadeThroughBlack(CImage* d, CImage* f, CImage* t) : CFadeThroughColour(d, f, t, 0u) {}
};

const STransEntry kEntries[] = {
    {"Cut", &Make<CCut>},
    {"Dissolve", &Make<CDissolve>},
    {"Fade Through Black", &Make<CFadeThroughBlack>},
};

}  // namespace

ORVANE_TRANS_LIBRARY(kEntries)
