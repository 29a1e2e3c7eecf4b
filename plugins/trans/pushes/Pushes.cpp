// Pushes and slides: pictures that move. A push moves both pictures, the
// incoming one pushing the outgoing one off; a slide moves the incoming one
// in over the outgoing one, which stays. Every frame reports the moved
// parts of the pictures themselves, so nothing is drawn.
#include "TransKit.h"

#include <iterator>

using namespace transkit;

namespace {

enum class EDirection { kLeft, kRight, kUp, kDown };

// Where a picture that has moved by `shift` pixels in the direction lies:
// the part of it still on screen, and where that part goes.
void Moved(EDirection direction, long w, long h, long shift, CiRect& part, C2iVector& at)
{
    switch (direction) {
    case EDirection::kLeft:
        part = CiRect(0, shift, h, w);
        at = C2iVector(0, 0);
        break;
    case EDirection::kRight:
        part = CiRect(0, 0, h, w - shift);
        at = C2iVector(shift, 0);
        break;
    case EDirection::kUp:
        part = CiRect(shift, 0, h, w);
        at = C2iVector(0, 0);
        break;
    case EDirection::kDown:
        part = CiRect(0, 0, h - shift, w);
        at = C2iVector(0, shift);
        break;
    }
}

// The incoming picture, `shown` pixels of it on screen, entering from the
// side the direction comes from.
void Entering(EDirection direction, long w, long h, long shown, CiRect& part, C2iVector& at)
{
    switch (direction) {
    case EDirection::kLeft:
        part = CiRect(0, 0, h, shown);
        at = C2iVector(w - shown, 0);
        break;
    case EDirection::kRight:
        part = CiRect(0, w - shown, h, w);
        at = C2iVector(0, 0);
        break;
    case EDirection::kUp:
        part = CiRect(0, 0, shown, w);
        at = C2iVector(0, h - shown);
        break;
    case EDirection::kDown:
        part = CiRect(h - shown, 0, h, w);
        at = C2iVector(0, 0);
        break;
    }
}

bool Horizontal(EDirection d) { return d == EDirection::kLeft || d == EDirection::kRight; }

template <EDirection direction, bool push> class CMove final : public CKitTransition {
public:
    CMove(CImage* d, CImage* f, CImage* t) : CKitTransition(d, f, t, 1.0f) {}

private:
    void Draw(int32_t p) override
    {
        const long w = Width(), h = Height();
        const long shift = long(Mix(0, Horizontal(direction) ? w : h, p));
        if (shift == 0)
            return;
        CiRect part;
        C2iVector at;
        if (push) {
            Moved(direction, w, h, shift, part, at);
            if (part.NotEmpty())
                AddFrom(part, at);
        }
        Entering(direction, w, h, shift, part, at);
        if (part.NotEmpty())
            AddTo(part, at);
    }
};

const STransEntry kEntries[] = {
    {"Push Left", &Make<CMove<EDirection::kLeft, true>>},
    {"Push Right", &Make<CMove<EDirection::kRight, true>>},
    {"Push Up", &Make<CMove<EDirection::kUp, true>>},
    {"Push Down", &Make<CMove<EDirection::kDown, true>>},
    {"Slide Left", &Make<CMove<EDirection::kLeft, false>>},
    {"Slide Right", &Make<CMove<EDirection::kRight, false>>},
};

}  // namespace

ORVANE_TRANS_LIBRARY(kEntries)
