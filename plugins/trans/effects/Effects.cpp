// Effects for shows: bubbles that open onto the incoming picture, the
// outgoing picture drawn into a hole at the centre, and a burst of light
// between the two.
#include "TransKit.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

using namespace transkit;

namespace {

// Circles at fixed places, one after another, each growing until it holds
// the whole picture; inside them the incoming picture shows.
class CBubbles final : public CKitTransition {
public:
    CBubbles(CImage* d, CImage* f, CImage* t) : CKitTransition(d, f, t, 2.0f) {}

private:
    static constexpr int kBubbles = 24;

    void Draw(int32_t p) override
    {
        if (!CiRect::Intersection(Whole(), from->TotalArea(), to->TotalArea()).NotEmpty())
            return;
        if (p == 0 || p == kOne) {
            CopyWhole(p == 0 ? from : to);
            AddDestination(Whole());
            return;
        }
        DrawShared([&](const CImRowView& o, const CImRowView& va, const CImRowView& vb) { Bubbles(p, o, va, vb); });
    }

    void Bubbles(int32_t p, const CImRowView& o, const CImRowView& va, const CImRowView& vb)
    {
        const long w = long(o.width), h = long(o.height);
        // In doubled coordinates every pixel's centre is whole.
        struct SBubble {
            int64_t x, y, radius2;
        };
        std::vector<SBubble> bubbles;
        const double corner = 2.0 * std::sqrt(double(w) * w + double(h) * h) + 2.0;
        // About the distance between neighbouring bubbles.
        const double spacing = 2.0 * std::sqrt(double(w) * h / kBubbles);
        uint32_t seed = 0x2545F491u;
        for (int i = 0; i < kBubbles; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const int64_t bx = int64_t(seed >> 8) % (2 * w);
            seed = seed * 1664525u + 1013904223u;
            const int64_t by = int64_t(seed >> 8) % (2 * h);
            // Each starts a little later than the one before, all by half way.
            const int32_t start = int32_t(int64_t(kOne / 2) * i / kBubbles);
            if (p <= start)
                continue;
            const double g = double(p - start) / double(kOne - start);
            // Each grows steadily to about the space between them, and at the
            // end fast enough to hold the whole picture.
            const double g4 = g * g * g * g;
            const auto radius = int64_t(0.8 * spacing * g + corner * g4 * g4 * g4);
            bubbles.push_back({bx, by, radius * radius});
        }
        std::vector<unsigned char> inside(size_t(w), 0);
        for (long y = 0; y < h; ++y) {
            std::fill(inside.begin(), inside.end(), 0);
            const int64_t py = 2 * y + 1;
            for (const SBubble& bubble : bubbles) {
                const int64_t dy = py - bubble.y;
                const int64_t rest = bubble.radius2 - dy * dy;
                if (rest < 0)
                    continue;
                const int64_t span = ISqrt(rest);
                // Pixels whose doubled centre 2x + 1 lies within the span.
                const long x0 = long(std::clamp<int64_t>(-((span + 1 - bubble.x) >> 1), 0, w));
                const long x1 = long(std::clamp<int64_t>(((bubble.x + span - 1) >> 1) + 1, x0, w));
                std::fill(inside.begin() + x0, inside.begin() + x1, 1);
            }
            uint32_t* row = o.Words(y);
            const uint32_t* fromRow = va.Words(y);
            const uint32_t* toRow = vb.Words(y);
            for (long x = 0; x < w; ++x)
                row[x] = inside[size_t(x)] ? toRow[x] : fromRow[x];
        }
    }
};

// The outgoing picture shrinks into the centre of the incoming one.
class CWormHole final : public CKitTransition {
public:
    CWormHole(CImage* d, CImage* f, CImage* t) : CKitTransition(d, f, t, 1.5f) {}

private:
    void Draw(int32_t p) override
    {
        const long w = Width(), h = Height();
        CopyWhole(to);
        // What is left of the outgoing picture shrinks ever faster.
        const int32_t left = int32_t(int64_t(kOne - p) * (kOne - p) / kOne);
        const long pw = long(Mix(0, w, left)), ph = long(Mix(0, h, left));
        if (pw > 0 && ph > 0) {
            CWholeImage keepDestination(destination);
            CWholeImage keepFrom(from);
            const long top = (h - ph) / 2, leftEdge = (w - pw) / 2;
            destination->SetActiveArea(CiRect(top, leftEdge, top + ph, leftEdge + pw));
            destination->Resample(from, CImage::kNearest);
        }
        AddDestination(Whole());
    }
};

// The outgoing picture brightens to white, out of which the incoming one
// comes.
class CLightburst final : public CFadeThroughColour {
public:
    CLightburst(CImage* d, CImage* f, CImage* t) : CFadeThroughColour(d, f, t, 0x00FFFFFFu) {}
};

const STransEntry kEntries[] = {
    {"Bubbles", &Make<CBubbles>},
    {"WormHole", &Make<CWormHole>},
    {"Lightburst", &Make<CLightburst>},
};

}  // namespace

ORVANE_TRANS_LIBRARY(kEntries)
