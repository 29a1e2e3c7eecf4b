// Page Curl: the outgoing picture is a sheet lifted at its bottom right
// corner and rolled over itself toward the top left, round a cylinder whose
// axis lies across the diagonal. Under the sheet the incoming picture
// appears, shaded where the roll hangs over it; on the roll and on the flap
// beyond it the back of the sheet shows, the picture seen through paper.
#include "TransKit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

using namespace transkit;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A pixel of the picture seen from the back of the paper, at a brightness
// of 0..256.
uint32_t Back(uint32_t c, uint32_t brightness)
{
    auto channel = [&](int shift) {
        uint32_t v = (((c >> shift) & 0xFF) + 255) / 2;
        return (v * brightness >> 8) << shift;
    };
    return (c & 0xFF000000u) | channel(16) | channel(8) | channel(0);
}

// Back() at one brightness, looked up a channel at a time: the flap's
// brightness is the same all over it.
struct SBackTable {
    uint8_t level[256];
    explicit constexpr SBackTable(uint32_t brightness) : level{}
    {
        for (uint32_t v = 0; v < 256; ++v)
            level[v] = uint8_t((v + 255) / 2 * brightness >> 8);
    }
    uint32_t operator()(uint32_t c) const
    {
        return (c & 0xFF000000u) | uint32_t(level[c >> 16 & 0xFF]) << 16 | uint32_t(level[c >> 8 & 0xFF]) << 8 |
               level[c & 0xFF];
    }
};
constexpr SBackTable kFlapBack(236);

uint32_t Shade(uint32_t c, uint32_t brightness)
{
    auto channel = [&](int shift) { return ((((c >> shift) & 0xFF) * brightness) >> 8) << shift; };
    return (c & 0xFF000000u) | channel(16) | channel(8) | channel(0);
}

class CPageCurl final : public CKitTransition {
public:
    CPageCurl(CImage* d, CImage* f, CImage* t) : CKitTransition(d, f, t, 1.5f) {}

private:
    void Draw(int32_t p) override
    {
        if (!CiRect::Intersection(Whole(), from->TotalArea(), to->TotalArea()).NotEmpty())
            return;
        if (p == 0 || p == kOne) {
            CopyWhole(p == 0 ? from : to);
            AddDestination(Whole());
            return;
        }
        DrawShared([&](const CImRowView& o, const CImRowView& a, const CImRowView& b) {
            Curl(o, a, b, double(p) / kOne);
        });
    }

    void Curl(const CImRowView& o, const CImRowView& sheet, const CImRowView& under, double t)
    {
        const long w = long(o.width), h = long(o.height);
        const double length = std::sqrt(double(w) * w + double(h) * h);
        // From the lifted corner toward the opposite one.
        const double ux = -double(w) / length, uy = -double(h) / length;
        const double radius = std::max(3.0, std::min(w, h) / 10.0);
        const double shadow = radius * 0.6;
        // Far enough at the end that nothing of the sheet is left.
        const double fold = t * (length + radius + shadow + 2.0);
        // Hoisted, they are the very values the per-pixel expressions had.
        const double bareBelow = -radius - shadow;
        const double halfTurn = kPi * radius;
        // The sheet's pixel k back along the sheet from (px, py), null when
        // that lies off the sheet. Flooring gives a column below 0 or at w or
        // more exactly when the place itself does, and at 0 or more
        // truncating is flooring: the place is tested and cut to whole
        // pixels at once.
        auto place = [&, w = double(w), h = double(h), ux, uy](double px, double py, double k) -> const uint32_t* {
            const double sx = px - k * ux, sy = py - k * uy;
            if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                return nullptr;
            return sheet.Words(static_cast<unsigned long>(sy)) + long(sx);
        };
        // Rows depend on nothing drawn: the threads take bands of them.
        Bands(h, [&, w, ux, uy, radius, shadow, fold, halfTurn](long first, long last, unsigned) {
            for (long y = first; y < last; ++y) {
                uint32_t* row = o.Words(y);
                const uint32_t* sheetRow = sheet.Words(y);
                const uint32_t* underRow = under.Words(y);
                const double py = y + 0.5;
                const double across = (py - h) * uy;
                // How far past the roll's axis a pixel lies along the sheet.
                auto deltaAt = [&](double px) { return (px - w) * ux + across - fold; };
                // delta falls from left to right (every step of it rounds the
                // same way), so the row is, from left to right: the flap over
                // the sheet, the roll, its shadow and the bare incoming
                // picture, each found by halving.
                const long rollFrom = FirstColumn(w, [&](long x) { return deltaAt(x + 0.5) <= 0; });
                const long shadowFrom = FirstColumn(w, [&](long x) { return deltaAt(x + 0.5) < -radius; });
                const long bare = FirstColumn(w, [&](long x) { return deltaAt(x + 0.5) < bareBelow; });
                // The flap over columns [x0, x1), in pieces: first where each
                // pixel comes from, asked of the memory at once, then the
                // pixels. The flap reads the sheet across its rows, where
                // the cache cannot guess what comes next. px steps by whole
                // pixels exactly.
                auto flap = [&](long x0, long x1) {
                    const uint32_t* from[kPiece];
                    for (long start = x0; start < x1; start += kPiece) {
                        const long n = std::min(kPiece, x1 - start);
                        double px = start + 0.5;
                        for (long i = 0; i < n; ++i, px += 1.0) {
                            from[i] = place(px, py, 2.0 * deltaAt(px) + halfTurn);
                            if (from[i])
                                __builtin_prefetch(from[i]);
                        }
                        for (long i = 0; i < n; ++i)
                            row[start + i] = from[i] ? kFlapBack(*from[i]) : sheetRow[start + i];
                    }
                };
                // On the roll its top half hides its bottom half. In pieces
                // as the flap, for the same reason.
                auto roll = [&](long x0, long x1) {
                    const uint32_t* from[kPiece];
                    uint32_t brightness[kPiece];
                    for (long start = x0; start < x1; start += kPiece) {
                        const long n = std::min(kPiece, x1 - start);
                        double px = start + 0.5;
                        for (long i = 0; i < n; ++i, px += 1.0) {
                            const double delta = deltaAt(px);
                            const double turn = std::asin(std::min(1.0, -delta / radius));
                            const double upper = radius * (kPi - turn), lower = radius * turn;
                            const uint32_t* top = place(px, py, delta + upper);
                            from[i] = top ? top : place(px, py, delta + lower);
                            brightness[i] = top ? uint32_t(180.0 + 56.0 * (1.0 - turn / (kPi / 2)))
                                                : uint32_t(150.0 + 50.0 * turn / (kPi / 2));
                            if (from[i])
                                __builtin_prefetch(from[i]);
                        }
                        for (long i = 0; i < n; ++i)
                            row[start + i] = from[i] ? Back(*from[i], brightness[i]) : Shade(underRow[start + i], 146);
                    }
                };
                // Where the sheet lies flat and its flap would come from
                // beyond the picture the pixel is the sheet's own: copied at
                // once, the rest worked out pixel by pixel.
                SRun runs[2];
                SheetRuns(w, h, py, ux, uy, fold, radius, runs);
                long x = 0;
                for (const SRun& run : runs) {
                    const long a = std::clamp(run.first, x, rollFrom), b = std::clamp(run.last, a, rollFrom);
                    flap(x, a);
                    std::memcpy(row + a, sheetRow + a, size_t(b - a) * 4);
                    x = b;
                }
                flap(x, rollFrom);
                roll(rollFrom, shadowFrom);
                for (x = shadowFrom; x < bare; ++x) {
                    // The roll's shadow on the incoming picture.
                    const double depth = 1.0 - (-radius - deltaAt(x + 0.5)) / shadow;
                    row[x] = Shade(underRow[x], uint32_t(256.0 - 110.0 * depth));
                }
                std::memcpy(row + bare, underRow + bare, size_t(w - bare) * 4);
            }
        });
    }

    struct SRun {
        long first = 0, last = 0;
    };

    // Columns of the flap or the roll placed at a time.
    static constexpr long kPiece = 64;

    // The first of the columns 0..w-1 where `is` holds (w when none), `is`
    // holding from some column on.
    template <class Is> static long FirstColumn(long w, Is&& is)
    {
        long found = w;
        for (long low = 0, high = w; low < high;) {
            const long mid = low + (high - low) / 2;
            if (is(mid))
                high = found = mid;
            else
                low = mid + 1;
        }
        return found;
    }


    // The columns of the row at py where the sheet certainly shows: delta
    // at least 1 and the flap's pixel a pixel or more past the bottom or the
    // right edge. Each bound is linear in the column and is taken a pixel
    // further in than it lies, far more than the rounding of the pixel's own
    // arithmetic. Two runs in order, empty ones as 0, 0.
    static void SheetRuns(long w, long h, double py, double ux, double uy, double fold, double radius, SRun runs[2])
    {
        const double a = -ux, b = -uy;
        if (a < 1e-3 || b < 1e-3)
            return;
        // delta at column centre px is (w - px) a + c.
        const double c = (h - py) * b - fold;
        const double most = double(w) + 2;
        // The columns whose centres lie a pixel or more below px.
        auto upTo = [&](double px) { return long(std::clamp(std::floor(px - 1.5), -1.0, most)) + 1; };
        // delta >= 1.
        const long flat = upTo(w + (c - 1) / a);
        // The flap's row py + (2 delta + pi r) b >= h + 1.
        const double low = ((h + 1 - py) / b - kPi * radius) / 2;
        const long belowBottom = std::min(flat, upTo(w + (c - low) / a));
        // The flap's column px + (2 delta + pi r) a >= w + 1, that is
        // px q >= e with q = 1 - 2 a a.
        const double q = 1 - 2 * a * a;
        const double e = w + 1 - 2 * a * a * w - 2 * a * c - kPi * radius * a;
        SRun right;
        if (q > 1e-3)
            right = {long(std::clamp(std::ceil(e / q + 1.5), 0.0, most)), flat};
        else if (q < -1e-3)
            right = {0, std::min(flat, upTo(e / q))};
        if (right.first >= right.last || right.first <= belowBottom) {
            runs[0] = {0, std::max(belowBottom, right.first < right.last ? right.last : 0L)};
            return;
        }
        runs[0] = {0, belowBottom};
        runs[1] = right;
    }
};

const STransEntry kEntries[] = {
    {"Page Curl", &Make<CPageCurl>},
};

}  // namespace

ORVANE_TRANS_LIBRARY(kEntries)
