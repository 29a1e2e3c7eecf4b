// Ripple: rings of waves run out from the centre over the picture while it
// cross-fades into the incoming one. The waves rise from nothing and settle
// again, so that the first and last frames are the pictures themselves.
#include "TransKit.h"

#include <imaging/CImBlend.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <new>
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
        // Each thread cross-fades a band of rows, and then its mirror below
        // the centre, with the rows their moves reach: a band stays in the
        // cache while its rows are moved, which a whole cross-faded picture
        // does not (a fifth faster at 1920x1080 and 3840x2160 on one thread,
        // and still faster with eight).
        margin = long(std::ceil(Amplitude(double(std::min(d->Width(), d->Height()))))) + 1;
        stride = long(d->Width());
        const long halfW = (stride + 1) / 2;
        try {
            scratch.resize(BandSlots());
            for (SScratch& s : scratch) {
                s.band.resize(size_t((kBand + 2 * margin) * stride));
                s.moveX.resize(size_t(kBand * halfW));
                s.moveY.resize(size_t(kBand * halfW));
            }
        } catch (const std::bad_alloc&) {
            valid = 0;
        }
    }

private:
    static constexpr long kBand = 32;

    // What one thread works in.
    struct SScratch {
        std::vector<uint32_t> band;
        std::vector<int32_t> moveX, moveY;
    };

    struct SWaves {
        unsigned long level = 0;
        float steps = 0, shift = 0;
        float wave[kSineSteps];
    };

    void Draw(int32_t p) override
    {
        const long w = Width(), h = Height();
        if (w == 0 || h == 0)
            return;
        const double shorter = double(std::min(w, h));
        const double amplitude = Amplitude(shorter) * std::sin(kPi * p / kOne);
        const unsigned long level = BlendLevel(p);
        // Below half a pixel the waves move nothing.
        if (amplitude < 0.5)
            CrossFade(level);
        else
            Waves(level, amplitude, double(p) / kOne, std::max(6.0, shorter / 10.0));
        AddDestination(Whole());
    }

    // Every pixel takes the cross-faded pixel moved along the line from the
    // centre by the wave there. The move is the same, mirrored, at the four
    // pixels placed alike around the centre, so it is worked out once for
    // each of them. The threads take blocks of rows of the upper half, each
    // with its mirror.
    void Waves(unsigned long level, double amplitude, double t, double wavelength)
    {
        HoldShared([&](const CImRowView& o, const CImRowView& a, const CImRowView& b) {
            const int32_t* sine = SineTable();
            SWaves waves;
            waves.level = level;
            // Doubled coordinates: the centre and every pixel's centre are whole.
            waves.steps = float(kSineSteps / (2.0 * wavelength));
            waves.shift = float(kCycles * t * kSineSteps);
            // The wave's move in pixels at each step of its period.
            for (int i = 0; i < kSineSteps; ++i)
                waves.wave[i] = float(amplitude * sine[i] / 16384.0);
            const long halfH = (long(o.height) + 1) / 2;
            Bands((halfH + kBand - 1) / kBand, [&](long first, long last, unsigned slot) {
                for (long block = first; block < last; ++block)
                    Block(waves, block * kBand, o, a, b, scratch[slot]);
            });
        });
    }

    // Rows y0 .. y0 + kBand of the upper half and their mirror.
    void Block(const SWaves& waves, long y0, const CImRowView& o, const CImRowView& a, const CImRowView& b,
               SScratch& s) const
    {
        const long w = long(o.width), h = long(o.height);
        const long halfW = (w + 1) / 2, halfH = (h + 1) / 2;
        const long y1 = std::min(y0 + kBand, halfH);
        // The farthest any pixel of the block moves up or down, and across.
        int32_t reach = 0, across = 0;
        for (long y = y0; y < y1; ++y) {
            const int64_t dy = 2 * y + 1 - h;
            int32_t* mx = &s.moveX[size_t((y - y0) * halfW)];
            int32_t* my = &s.moveY[size_t((y - y0) * halfW)];
            for (long x = 0; x < halfW; ++x) {
                const int64_t dx = 2 * x + 1 - w;
                const int64_t d2 = dx * dx + dy * dy;
                long ox = 0, oy = 0;
                if (d2 > 0) {
                    // Single precision is ample for these sizes.
                    const float d = std::sqrt(float(d2));
                    const auto index = Floor(d * waves.steps - waves.shift) & (kSineSteps - 1);
                    const float k = waves.wave[index] / d;
                    ox = Round(k * float(dx));
                    oy = Round(k * float(dy));
                }
                mx[x] = int32_t(ox);
                my[x] = int32_t(oy);
                reach = std::max(reach, int32_t(oy < 0 ? -oy : oy));
                across = std::max(across, int32_t(ox < 0 ? -ox : ox));
            }
        }
        // The band, then its mirror below the centre (rows that are their
        // own mirror are written once).
        const long bandRows = kBand + 2 * margin;
        uint32_t* band = s.band.data();
        for (int half = 0; half < 2; ++half) {
            const long first = half ? h - y1 : y0;
            const long last = half ? std::max(h - y0, halfH) : y1;  // past the end
            if (first >= last)
                continue;
            // Band row i is picture row top + i. Rows are read within the
            // band and the picture, and only those the moves reach are
            // cross-faded.
            const long top = first - margin;
            const long lowest = std::max(0L, top), highest = std::min(h - 1, top + bandRows - 1);
            const long from = std::max(lowest, first - long(reach)), to = std::min(highest, last - 1 + long(reach));
            const long n = to - from + 1;
            const CImRowView m(reinterpret_cast<CImVector*>(band + (from - top) * stride),
                               static_cast<unsigned long>(stride * 4), o.width, static_cast<unsigned long>(n));
            CImBlend::BlendIVs(waves.level, m, RowsOf(a, from, n), RowsOf(b, from, n), o.width,
                               static_cast<unsigned long>(n));
            const long sign = half ? -1 : 1;
            for (long row = std::max(first, half ? halfH : 0L); row < last; ++row) {
                const long y = half ? h - 1 - row : row;
                const int32_t* mx = &s.moveX[size_t((y - y0) * halfW)];
                const int32_t* my = &s.moveY[size_t((y - y0) * halfW)];
                uint32_t* line = o.Words(static_cast<unsigned long>(row));
                // A pixel whose moves cannot leave the band or the picture
                // needs no clamping: most of them.
                const bool rowInside = row - reach >= lowest && row + reach <= highest;
                auto take = [&]<bool kLeft, bool kClamp>(long x0, long x1) {
                    for (long x = x0; x < x1; ++x) {
                        const size_t i = size_t(kLeft ? x : w - 1 - x);
                        long sx = x + (kLeft ? mx[i] : -mx[i]);
                        long sy = row + sign * my[i];
                        if (kClamp) {
                            sx = std::clamp(sx, 0L, w - 1);
                            sy = std::clamp(sy, lowest, highest);
                        }
                        line[x] = band[(sy - top) * stride + sx];
                    }
                };
                const long inFirst = rowInside ? std::min<long>(across, w) : w, inLast = std::max(inFirst, w - across);
                // Each half split where clamping may be needed.
                const long a0 = std::clamp(inFirst, 0L, halfW), a1 = std::clamp(inLast, a0, halfW);
                take.template operator()<true, true>(0, a0);
                take.template operator()<true, false>(a0, a1);
                take.template operator()<true, true>(a1, halfW);
                const long b0 = std::clamp(inFirst, halfW, w), b1 = std::clamp(inLast, b0, w);
                take.template operator()<false, true>(halfW, b0);
                take.template operator()<false, false>(b0, b1);
                take.template operator()<false, true>(b1, w);
            }
        }
    }

    long margin = 1;
    long stride = 0;
    std::vector<SScratch> scratch;
};

const STransEntry kEntries[] = {
    {"Ripple", &Make<CRipple>},
};

}  // namespace

ORVANE_TRANS_LIBRARY(kEntries)
