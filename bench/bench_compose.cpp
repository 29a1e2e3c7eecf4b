// Composing an element tree: a full 1024x768 room of twenty overlapping
// pictures with alpha, drawn into the screen image, and the redraw of a
// 100x100 marked area (drawn and put on the canvas's window), beside the
// blend ceiling kernel: a plain loop doing the same blends over the same
// areas. Rounds alternate between ours and the kernel, pinned to one core;
// figures are medians in milliseconds, ratios last.
//
//   bench_compose [rounds, default 15]
#include "TestPlatform.h"

#include "elements/CCoElement.h"
#include "elements/CElScreen.h"
#include "elements/CHoCanvas.h"
#include "elements/CImElement.h"

#include "foundation/CSpoolSys.h"
#include "foundation/UlvraSys.h"
#include "imaging/CImage.h"

#include <win32/Win32.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sched.h>
#include <vector>

namespace {

constexpr long kW = 1024, kH = 768, kLayers = 20, kPicW = 400, kPicH = 300;
constexpr float kOpacity = 0.8f;
// The two round differently by a step here and there (1 measured, with every
// vector form); a wrong blend or a missing layer differs by far more.
constexpr int kTolerance = 2;

class BenchPlatform : public orvane::test::TestPlatform {
public:
    BenchPlatform()
        : TestPlatform(CPlatformParms("bench", 64ul << 20, 128ul << 20, 128ul << 20, GetModuleHandleA(nullptr),
                                      nullptr, 0, 0))
    {
        // The element layer keeps the screen's image and the pictures' looks
        // in the application's data environment, as the program does.
        data = std::make_unique<CSpoolEnv>(nullptr, nullptr, CDynParms(64, 64), CSpoolSys::kSortByAccess, 0);
        spoolEnv = data.get();
    }
    ~BenchPlatform() override { spoolEnv = nullptr; }
    std::unique_ptr<CSpoolEnv> data;
};

uint32_t Pixel(long layer, long x, long y)
{
    uint32_t a = uint32_t((x * 255) / kPicW) | 0x20;  // a ramp of alpha across
    uint32_t r = uint32_t((layer * 37 + x) & 0xFF), g = uint32_t((layer * 11 + y) & 0xFF), b = uint32_t(layer * 13);
    return (a << 24) | (r << 16) | (g << 8) | (b & 0xFF);
}

C2iVector Place(long layer) { return C2iVector((layer * 31) % (kW - kPicW), (layer * 23) % (kH - kPicH)); }

double Ms(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The plain loop: the background, then every layer laid on by alpha x level.
struct Ceiling {
    std::vector<uint32_t> screen = std::vector<uint32_t>(size_t(kW * kH));
    std::vector<std::vector<uint32_t>> layers;
    Ceiling()
    {
        for (long l = 0; l < kLayers; ++l) {
            std::vector<uint32_t> p(size_t(kPicW * kPicH));
            for (long y = 0; y < kPicH; ++y)
                for (long x = 0; x < kPicW; ++x)
                    p[size_t(y * kPicW + x)] = Pixel(l, x, y);
            layers.push_back(std::move(p));
        }
    }
    __attribute__((noinline)) void Compose(long x0, long y0, long x1, long y1)
    {
        for (long y = y0; y < y1; ++y)
            std::fill(&screen[size_t(y * kW + x0)], &screen[size_t(y * kW + x1)], 0xFF202020u);
        const uint32_t level = uint32_t(kOpacity * 256 + 0.5f);
        for (long l = 0; l < kLayers; ++l) {
            C2iVector at = Place(l);
            long left = std::max(x0, long(at.x)), right = std::min(x1, long(at.x) + kPicW);
            long top = std::max(y0, long(at.y)), bottom = std::min(y1, long(at.y) + kPicH);
            for (long y = top; y < bottom; ++y) {
                uint32_t* d = &screen[size_t(y * kW)];
                const uint32_t* s = &layers[size_t(l)][size_t((y - at.y) * kPicW - at.x)];
                for (long x = left; x < right; ++x) {
                    uint32_t sp = s[x], dp = d[x];
                    uint32_t a = ((sp >> 24) * level) >> 8;
                    a += a >> 7;
                    uint32_t rb = dp & 0xFF00FF, g = dp & 0xFF00;
                    rb = (rb + ((((sp & 0xFF00FF) - rb) * a) >> 8)) & 0xFF00FF;
                    g = (g + ((((sp & 0xFF00) - g) * a) >> 8)) & 0xFF00;
                    d[x] = (dp & 0xFF000000u) | rb | g;
                }
            }
        }
    }
};

// The largest difference of a channel between the screen image and the
// kernel's, -1 when the image cannot be read.
int LargestDifference(CImage* image, const std::vector<uint32_t>& kernel)
{
    CImNavigator nav(image, nullptr, 1);
    if (!nav.IsValid())
        return -1;
    const CImRowView v = nav.View();
    if (v.width != static_cast<unsigned long>(kW) || v.height != static_cast<unsigned long>(kH))
        return -1;
    int largest = 0;
    for (long y = 0; y < kH; ++y)
        for (long x = 0; x < kW; ++x) {
            const uint32_t a = v.Words(static_cast<unsigned long>(y))[x], b = kernel[size_t(y * kW + x)];
            for (int shift = 0; shift < 24; shift += 8)
                largest = std::max(largest, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
        }
    return largest;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    sched_setaffinity(0, sizeof one, &one);
    Win32SelectPresenter(kWin32PresenterHeadless);
    Win32SetDesktopSize(kW, kH);
    UlvraSysInitialize_(0, 1);
    {
        BenchPlatform app;
        CImVector black(0xFF202020u);
        CHoCanvas canvas(CiRect(0, 0, kH, kW), 1, WS_POPUP, &black, 0);
        auto* root = new CCoElement(CiRect(0, 0, kH, kW), 1, 1, 0, "room");
        root->SetFillColor(black, 0);
        if (canvas.SetRoot(root)) {
            std::fprintf(stderr, "no screen\n");
            return 1;
        }
        for (long l = 0; l < kLayers; ++l) {
            auto* picture = new CImage(CImCreation(app.SpoolEnv(), kPicW, kPicH));
            if (!picture->IsValid()) {
                std::fprintf(stderr, "no picture\n");
                return 1;
            }
            {
                CImNavigator nav(picture, nullptr, 1);
                if (!nav.IsValid()) {
                    std::fprintf(stderr, "picture not held\n");
                    return 1;
                }
                for (long y = 0; y < kPicH; ++y)
                    for (long x = 0; x < kPicW; ++x)
                        nav.View().Words(static_cast<unsigned long>(y))[x] = Pixel(l, x, y);
            }
            C2iVector at = Place(l);
            auto* e = new CImElement(CiRect(at.y, at.x, at.y + kPicH, at.x + kPicW), 1, 1, 0);
            e->SetImage(picture, 0, 1, 1, 1, 0);
            e->SetImOpacity(kOpacity, 0);
            root->AddDescendent(e, l);
        }
        CElScreen* screen = canvas.Screen();
        Ceiling ceiling;
        const CiRect full(0, 0, kH, kW);
        const CiRect small(334, 462, 434, 562);
        std::vector<double> ours, kernel, redraw, kernelSmall;
        for (int r = 0; r < rounds; ++r) {
            auto t = std::chrono::steady_clock::now();
            screen->Compose(full);
            ours.push_back(Ms(t));
            t = std::chrono::steady_clock::now();
            ceiling.Compose(0, 0, kW, kH);
            kernel.push_back(Ms(t));
            t = std::chrono::steady_clock::now();
            screen->Mark(small);
            screen->Flush();
            redraw.push_back(Ms(t));
            t = std::chrono::steady_clock::now();
            ceiling.Compose(small.left, small.top, small.right, small.bottom);
            kernelSmall.push_back(Ms(t));
        }
        // Both sides must have drawn the same room, or the race means nothing.
        ceiling.Compose(0, 0, kW, kH);
        screen->Compose(full);
        const int off = LargestDifference(screen->Image(), ceiling.screen);
        if (off < 0 || off > kTolerance) {
            std::fprintf(stderr, "the composed room differs from the kernel's by %d\n", off);
            return 1;
        }
        double o = Median(ours), k = Median(kernel), d = Median(redraw), ks = Median(kernelSmall);
        std::printf("%ldx%ld, %ld pictures of %ldx%ld with alpha at opacity %.1f, medians of %d rounds\n", kW, kH,
                    kLayers, kPicW, kPicH, double(kOpacity), rounds);
        std::printf("largest channel difference from the kernel's room: %d\n", off);
        std::printf("full compose         ours %8.3f ms   ceiling kernel %8.3f ms\n", o, k);
        std::printf("100x100 redraw       ours %8.3f ms   ceiling kernel %8.3f ms (drawn only)\n", d, ks);
        std::printf("full compose / ceiling kernel: %.2f\n", o / k);
        std::printf("100x100 redraw / ceiling kernel: %.2f\n", d / ks);
        std::printf("full compose / 60 Hz frame: %.2f\n", o / (1000.0 / 60.0));
    }
    UlvraSysTerminate_(0);
    return 0;
}
