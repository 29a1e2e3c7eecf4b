// Wipes: the incoming picture is uncovered where it stands, by an edge that
// moves over the outgoing one. Straight wipes report the uncovered part of
// the incoming picture itself; the iris draws its circle into the
// destination.
#include "TransKit.h"

#include <algorithm>
#include <iterator>

using namespace transkit;

namespace {

enum class EEdge { kLeft, kRight, kUp, kDown };

// The incoming picture comes in from the side opposite the direction the
// edge moves in ("Wipe Left" uncovers it from the right).
template <EEdge edge> class CWipe final : public CKitTransition {
public:
    CWipe(CImage* d, CImage* f, CImage* t) : CKitTransition(d, f, t, 1.0f) {}

private:
    void Draw(int32_t p) override
    {
        const long w = Width(), h = Height();
        const long across = long(Mix(0, w, p));
        const long down = long(Mix(0, h, p));
        CiRect shown;
        switch (edge) {
        case EEdge::kLeft: shown = CiRect(0, w - across, h, w); break;
        case EEdge::kRight: shown = CiRect(0, 0, h, across); break;
        case EEdge::kUp: shown = CiRect(h - down, 0, h, w); break;
        case EEdge::kDown: shown = CiRect(0, 0, down, w); break;
        }
        if (shown.NotEmpty())
            AddTo(shown, shown.TopLeft());
    }
};

// Two doors open from the middle outward.
class CBarnDoors final : public CKitTransition {
public:
    CBarnDoors(CImage* d, CImage* f, CImage* t) : CKitTransition(d, f, t, 1.0f) {}

private:
    void Draw(int32_t p) override
    {
        const long w = Width(), h = Height();
        const long half = w / 2;
        const long left = long(Mix(half, 0, p));
        const long right = long(Mix(half, w, p));
        CiRect shown(0, left, h, right);
        if (shown.NotEmpty())
            AddTo(shown, shown.TopLeft());
    }
};

// Ten slats, each uncovered from its top down.
class CBlinds final : public CKitTransition {
public:
    CBlinds(CImage* d, CImage* f, CImage* t) : CKitTransition(d, f, t, 1.0f) {}

private:
    static constexpr long kSlats = 10;

    void Draw(int32_t p) override
    {
        const long w = Width(), h = Height();
        const long slat = std::max(1L, (h + kSlats - 1) / kSlats);
        const long open = long(Mix(0, slat, p));
        if (open == 0)
            return;
        for (long top = 0; top < h; top += slat) {
            CiRect shown(top, 0, std::min(top + open, h), w);
            AddTo(shown, shown.TopLeft());
        }
    }
};

// A circle from the centre that grows until it holds the whole picture.
class CIris final : public CKitTransition {
public:
    CIris(CImage* d, CImage* f, CImage* t) : CKitTransition(d, f, t, 1.0f) {}

private:
    void Draw(int32_t p) override
    {
        const long w = Width(), h = Height();
        if (p == 0 || w == 0 || h == 0)
            return;
        if (p == kOne) {
            AddTo(to->TotalArea(), C2iVector(0, 0));
            return;
        }
        // In doubled coordinates the centre of the picture and of every
        // pixel are whole numbers.
        const int64_t reach = int64_t(w) * w + int64_t(h) * h;
        // The radius squared grows from 0 to the corner's.
        const int64_t radius2 = Mix(0, reach, p);
        DrawShared([&](const CImRowView& o, const CImRowView& va, const CImRowView& vb) {
            Circle(radius2, w, h, o, va, vb);
        });
    }

    // Each row on its own: bands of rows on the library's threads.
    static void Circle(int64_t radius2, long w, long h, const CImRowView& o, const CImRowView& va,
                       const CImRowView& vb)
    {
        Bands(long(o.height), [&](long first, long last, unsigned) { Rows(radius2, w, h, first, last, o, va, vb); });
    }

    static void Rows(int64_t radius2, long w, long h, long first, long last, const CImRowView& o,
                     const CImRowView& va, const CImRowView& vb)
    {
        const long width = long(o.width);
        for (long y = first; y < last; ++y) {
            const int64_t dy = 2 * y + 1 - h;
            const int64_t rest = radius2 - dy * dy;
            long x0 = 0, x1 = 0;
            if (rest >= 0) {
                // The pixels whose doubled offset dx has dx * dx <= rest.
                const int64_t span = ISqrt(rest);
                x0 = long(std::clamp<int64_t>(-((span + 1 - w) >> 1), 0, width));
                x1 = long(std::clamp<int64_t>(((w - 1 + span) >> 1) + 1, x0, width));
            }
            uint32_t* row = o.Words(y);
            const uint32_t* fromRow = va.Words(y);
            const uint32_t* toRow = vb.Words(y);
            std::copy(fromRow, fromRow + x0, row);
            std::copy(toRow + x0, toRow + x1, row + x0);
            std::copy(fromRow + x1, fromRow + width, row + x1);
        }
    }
};

const STransEntry kEntries[] = {
    {"Wipe Left", &Make<CWipe<EEdge::kLeft>>},
    {"Wipe Right", &Make<CWipe<EEdge::kRight>>},
    {"Wipe Up", &Make<CWipe<EEdge::kUp>>},
    {"Wipe Down", &Make<CWipe<EEdge::kDown>>},
    {"Barn Doors", &Make<CBarnDoors>},
    {"Blinds", &Make<CBlinds>},
    {"Iris", &Make<CIris>},
};

}  // namespace

ORVANE_TRANS_LIBRARY(kEntries)
