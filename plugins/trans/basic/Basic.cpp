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
// at display size every frame, so it is one pass of the framework's
// three-image blend.
class CDissolve final : public CKitTransition {
public:
    CDissolve(CImage* d, CImage* f, CImage* t) : CKitTransition(d, f, t, 1.0f) {}

private:
    void Draw(int32_t p) override
    {
        {
            CWholeImage keepDestination(destination);
            CWholeImage keepFrom(from);
            CWholeImage keepTo(to);
            destination->BlendIVs(BlendLevel(p), from, to);
        }
        AddDestination(Whole());
    }
};

// The outgoing picture darkens to black, then the incoming one comes up.
class CFadeThroughBlack final : public CKitTransition {
public:
    CFadeThroughBlack(CImage* d, CImage* f, CImage* t) : CKitTransition(d, f, t, 1.5f) {}

private:
    void Draw(int32_t p) override
    {
        const bool second = p >= kOne / 2;
        CopyWhole(second ? to : from);
        // Black at the middle, each picture whole at its end.
        const int32_t half = second ? (kOne - p) * 2 : p * 2;
        {
            CWholeImage keep(destination);
            destination->BlendIVsRGB(BlendLevel(half), CImVector(0u));
        }
        AddDestination(Whole());
    }
};

const STransEntry kEntries[] = {
    {"Cut", &Make<CCut>},
    {"Dissolve", &Make<CDissolve>},
    {"Fade Through Black", &Make<CFadeThroughBlack>},
};

}  // namespace

ORVANE_TRANS_EXPORT const char* TransList_()
{
    static const std::string names = JoinNames(kEntries, std::size(kEntries));
    return names.c_str();
}

ORVANE_TRANS_EXPORT CBaseTransition* Constructor_(char* name, CImage* destination, CImage* from, CImage* to)
{
    return Construct(kEntries, std::size(kEntries), name, destination, from, to);
}
