// Effects for shows: bubbles that open onto the incoming picture, the
// outgoing picture drawn into a hole at the centre, and a burst of light
// between the two.
#include "TransKit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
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

    // In doubled coordinates every pixel's centre is whole.
    struct SBubble {
        int64_t x, y, radius2;
    };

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
        // Each thread marks its rows' insides in its own line.
        std::vector<std::vector<unsigned char>> lines(BandSlots(), std::vector<unsigned char>(size_t(w), 0));
        Bands(h, [&](long first, long last, unsigned slot) { Rows(first, last, lines[slot], bubbles, o, va, vb); });
    }

    static void Rows(long first, long last, std::vector<unsigned char>& inside, const std::vector<SBubble>& bubbles,
                     const CImRowView& o, const CImRowView& va, const CImRowView& vb)
    {
        const long w = long(o.width);
        for (long y = first; y < last; ++y) {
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
        // What is left of the outgoing picture shrinks ever faster.
        const int32_t left = int32_t(int64_t(kOne - p) * (kOne - p) / kOne);
        const long pw = long(Mix(0, w, left)), ph = long(Mix(0, h, left));
        const long top = (h - ph) / 2, leftEdge = (w - pw) / 2;
        const CiRect hole(top, leftEdge, top + ph, leftEdge + pw);
        const long fw = long(from->Width()), fh = long(from->Height());
        // The image's nearest-neighbour resampling takes pixel
        // (x fw / pw, y fh / ph) whenever it does not enlarge both ways;
        // those frames are drawn here band by band, the rest as it draws them.
        if (pw > 0 && ph > 0 && fw > 0 && fh > 0 && (pw < fw || ph < fh || (pw == fw && ph == fh)))
            Banded(hole, fw, fh);
        else
            Unbanded(hole);
        AddDestination(Whole());
    }

    void Unbanded(const CiRect& hole)
    {
        CopyWhole(to);
        if (!hole.NotEmpty())
            return;
        CWholeImage keepDestination(destination);
        CWholeImage keepFrom(from);
        destination->SetActiveArea(hole);
        destination->Resample(from, CImage::kNearest);
    }

    // The incoming picture copied around the hole, the outgoing one
    // shrunk into it.
    void Banded(const CiRect& hole, long fw, long fh)
    {
        CWholeImage keepDestination(destination);
        CWholeImage keepFrom(from);
        CWholeImage keepTo(to);
        const CiRect whole = Whole(), all = from->TotalArea();
        const CiRect shared = CiRect::Intersection(whole, to->TotalArea());
        CImNavigator out(destination, &whole, 1);
        CImNavigator in(from, &all, 0);
        if (!out.IsValid() || !in.IsValid())
            return;
        std::optional<CImNavigator> around;
        CImRowView t;
        if (shared.NotEmpty()) {
            around.emplace(to, &shared, 0);
            if (!around->IsValid())
                return;
            t = around->View();
        }
        const CImRowView o = out.View(), f = in.View();
        const long pw = hole.Width(), ph = hole.Height();
        std::vector<long> column(static_cast<size_t>(pw));
        for (long x = 0; x < pw; ++x)
            column[size_t(x)] = long(int64_t(x) * fw / pw);
        Bands(long(o.height), [&](long first, long last, unsigned) {
            for (long y = first; y < last; ++y) {
                uint32_t* row = o.Words(static_cast<unsigned long>(y));
                const bool inHole = y >= hole.top && y < hole.bottom;
                if (y < long(t.height)) {
                    const uint32_t* source = t.Words(static_cast<unsigned long>(y));
                    const long tw = long(t.width);
                    if (!inHole) {
                        std::memmove(row, source, size_t(tw) * 4);
                    } else {
                        std::memmove(row, source, size_t(std::min(tw, long(hole.left))) * 4);
                        if (tw > hole.right)
                            std::memmove(row + hole.right, source + hole.right, size_t(tw - hole.right) * 4);
                    }
                }
                if (!inHole)
                    continue;
                const uint32_t* source = f.Words(static_cast<unsigned long>(int64_t(y - hole.top) * fh / ph));
                uint32_t* into = row + hole.left;
                for (long x = 0; x < pw; ++x)
                    into[x] = source[column[size_t(x)]];
            }
        });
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
