// Ripple: rings of waves run out from the centre over the picture while it
// cross-fades into the incoming one. The waves rise from nothing and settle
// again, so that the first and last frames are the pictures themselves.
#include "TransKit.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

using namespace transkit;

namespace {

constexpr int kSineSteps = 1024;
constexpr double kPi = 3.14159265358979323846;
// Rings that pass a point while the transition runs.
constexpr double kCycles = 4.0;

// One period of the sine in steps of 1/1024, scaled by 1 << 14.
const int32_t* SineTable()
{
    static const auto table = [] {
        auto t = std::make_unique<int32_t[]>(kSineSteps);
        for (int i = 0; i < kSineSteps; ++i)
            t[i] = int32_t(std::lround(std::sin(2.0 * kPi * i / kSineSteps) * 16384.0));
        return t;
    }();
    return table.get();
}

// floor and round without branches or the library's calls: the signs
// change from pixel to pixel, and mispredicted branches cost more than the
// rest of a pixel. The values are small.
inline int32_t Floor(float v)
{
    const auto i = int32_t(v);
    return i - int32_t(v < float(i));
}
inline long Round(float v) { return long(v + std::copysign(0.5f, v)); }

// The largest move of a pixel, for a picture whose shorter side is this.
double Amplitude(double shorter) { return std::max(1.0, shorter / 48.0); }

class CRipple final : public CKitTransition {
public:
    CRipple(CImage* d, CImage* f, CImage* t) : CKitTransition(d, f, t, 2.0f)
    {
        if (!valid)
            return;
        // The cross-fade of a band of rows and of its mirror below the
        // centre, with the rows their moves reach: a band stays in the cache
        // while its rows are moved, which a whole cross-faded picture does
        // not (a fifth faster at 1920x1080 and 3840x2160 than that).
        margin = long(std::ceil(Amplitude(double(std::min(d->Width(), d->Height()))))) + 1;
        const unsigned long rows = static_cast<unsigned long>(kBand + 2 * margin);
        for (auto& band : bands) {
            band = std::unique_ptr<CImage>(new CImage(CImCreation(d->System(), d->Width(), rows)));
            if (!band || !band->IsValid())
                valid = 0;
        }
    }

private:
    static constexpr long kBand = 32;

    void Draw(int32_t p) override
    {
        const long w = Width(), h = Height();
        if (w == 0 || h == 0)
            return;
        const double shorter = double(std::min(w, h));
        const double amplitude = Amplitude(shorter) * std::sin(kPi * p / kOne);
        const unsigned long level = BlendLevel(p);
        // Below half a pixel the waves move nothing.
        if (amplitude < 0.5) {
            {
                CWholeImage keepDestination(destination);
                CWholeImage keepFrom(from);
                CWholeImage keepTo(to);
                destination->BlendIVs(level, from, to);
            }
            AddDestination(Whole());
            return;
        }
        Waves(level, amplitude, double(p) / kOne, std::max(6.0, shorter / 10.0));
        AddDestination(Whole());
    }

    // The cross-fade of the rows from `top` on into a band.
    void Mix(CImage* band, unsigned long level, long top)
    {
        CImStSaver keepBand(band, C2iVector(0, top), 1);
        CWholeImage keepFrom(from);
        CWholeImage keepTo(to);
        band->BlendIVs(level, from, to);
    }

    // Every pixel takes the cross-faded pixel moved along the line from the
    // centre by the wave there. The move is the same, mirrored, at the four
    // pixels placed alike around the centre, so it is worked out once for
    // each of them.
    void Waves(unsigned long level, double amplitude, double t, double wavelength)
    {
        CWholeImage keepDestination(destination);
        CiRect area = CiRect::Intersection(Whole(), from->TotalArea(), to->TotalArea());
        if (!area.NotEmpty())
            return;
        CImNavigator out(destination, &area, 1);
        if (!out.IsValid())
            return;
        const CImRowView o = out.View();
        const long w = long(o.width), h = long(o.height);
        const int32_t* sine = SineTable();
        // Doubled coordinates: the centre and every pixel's centre are whole.
        const float steps = float(kSineSteps / (2.0 * wavelength));
        const float shift = float(kCycles * t * kSineSteps);
        // The wave's move in pixels at each step of its period.
        float wave[kSineSteps];
        for (int i = 0; i < kSineSteps; ++i)
            wave[i] = float(amplitude * sine[i] / 16384.0);
        const long halfW = (w + 1) / 2, halfH = (h + 1) / 2;
        std::vector<int32_t> moveX(static_cast<size_t>(kBand * halfW)), moveY(moveX.size());
        for (long y0 = 0; y0 < halfH; y0 += kBand) {
            const long y1 = std::min(y0 + kBand, halfH);
            for (long y = y0; y < y1; ++y) {
                const int64_t dy = 2 * y + 1 - h;
                int32_t* mx = &moveX[size_t((y - y0) * halfW)];
                int32_t* my = &moveY[size_t((y - y0) * halfW)];
                for (long x = 0; x < halfW; ++x) {
                    const int64_t dx = 2 * x + 1 - w;
                    const int64_t d2 = dx * dx + dy * dy;
                    long ox = 0, oy = 0;
                    if (d2 > 0) {
                        // Single precision is ample for these sizes.
                        const float d = std::sqrt(float(d2));
                        const auto index = Floor(d * steps - shift) & (kSineSteps - 1);
                        const float k = wave[index] / d;
                        ox = Round(k * float(dx));
                        oy = Round(k * float(dy));
                    }
                    mx[x] = int32_t(ox);
                    my[x] = int32_t(oy);
                }
            }
            // The band, then its mirror below the centre (rows that are
            // their own mirror are written once).
            for (int half = 0; half < 2; ++half) {
                const long first = half ? h - y1 : y0;
                const long last = half ? std::max(h - y0, halfH) : y1;  // past the end
                if (first >= last)
                    continue;
                CImage* band = bands[half].get();
                const long top = first - margin;
                Mix(band, level, top);
                CiRect bandArea = band->TotalArea();
                CImNavigator in(band, &bandArea, 0);
                if (!in.IsValid())
                    return;
                const CImRowView m = in.View();
                const long lowest = std::max(0L, top), highest = std::min(h - 1, top + long(m.height) - 1);
                for (long row = std::max(first, half ? halfH : 0L); row < last; ++row) {
                    const long y = half ? h - 1 - row : row;
                    const int32_t* mx = &moveX[size_t((y - y0) * halfW)];
                    const int32_t* my = &moveY[size_t((y - y0) * halfW)];
                    const long sign = half ? -1 : 1;
                    uint32_t* line = o.Words(row);
                    for (long x = 0; x < w; ++x) {
                        const bool left = x < halfW;
                        const size_t i = size_t(left ? x : w - 1 - x);
                        const long sx = std::clamp(x + (left ? mx[i] : -mx[i]), 0L, w - 1);
                        const long sy = std::clamp(row + sign * my[i], lowest, highest);
                        line[x] = m.Words(sy - top)[sx];
                    }
                }
            }
        }
    }

    long margin = 1;
    std::unique_ptr<CImage> bands[2];
};

const STransEntry kEntries[] = {
    {"Ripple", &Make<CRipple>},
};

}  // namespace

ORVANE_TRANS_LIBRARY(kEntries)
