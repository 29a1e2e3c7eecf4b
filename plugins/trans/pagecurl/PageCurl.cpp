// Page Curl: the outgoing picture is a sheet lifted at its bottom right
// corner and rolled over itself toward the top left, round a cylinder whose
// axis lies across the diagonal. Under the sheet the incoming picture
// appears, shaded where the roll hangs over it; on the roll and on the flap
// beyond it the back of the sheet shows, the picture seen through paper.
#include "TransKit.h"

#include <algorithm>
#include <cmath>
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
        auto sample = [&](double px, double py, double k, uint32_t& pixel) {
            const double sx = std::floor(px - k * ux), sy = std::floor(py - k * uy);
            if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                return false;
            pixel = sheet.Words(long(sy))[long(sx)];
            return true;
        };
        // Rows depend on nothing drawn: the threads take bands of them.
        Bands(h, [&](long first, long last, unsigned) {
            for (long y = first; y < last; ++y) {
                uint32_t* row = o.Words(y);
                const uint32_t* sheetRow = sheet.Words(y);
                const uint32_t* underRow = under.Words(y);
                const double py = y + 0.5;
                for (long x = 0; x < w; ++x) {
                    const double px = x + 0.5;
                    // How far past the roll's axis the pixel lies along the sheet.
                    const double delta = (px - w) * ux + (py - h) * uy - fold;
                    uint32_t pixel = 0;
                    if (delta < -radius - shadow) {
                        row[x] = underRow[x];
                    } else if (delta < -radius) {
                        // The roll's shadow on the incoming picture.
                        const double depth = 1.0 - (-radius - delta) / shadow;
                        row[x] = Shade(underRow[x], uint32_t(256.0 - 110.0 * depth));
                    } else if (delta <= 0) {
                        // On the roll: its top half hides its bottom half.
                        const double turn = std::asin(std::min(1.0, -delta / radius));
                        const double upper = radius * (kPi - turn), lower = radius * turn;
                        if (sample(px, py, delta + upper, pixel))
                            row[x] = Back(pixel, uint32_t(180.0 + 56.0 * (1.0 - turn / (kPi / 2))));
                        else if (sample(px, py, delta + lower, pixel))
                            row[x] = Back(pixel, uint32_t(150.0 + 50.0 * turn / (kPi / 2)));
                        else
                            row[x] = Shade(underRow[x], 146);
                    } else if (sample(px, py, 2.0 * delta + kPi * radius, pixel)) {
                        // The flap lying on the sheet beyond the roll.
                        row[x] = Back(pixel, 236);
                    } else {
                        row[x] = sheetRow[x];
                    }
                }
            }
        });
    }
};

const STransEntry kEntries[] = {
    {"Page Curl", &Make<CPageCurl>},
};

}  // namespace

ORVANE_TRANS_LIBRARY(kEntries)
