// Composing an element tree: a full 1024x768 room of twenty overlapping
// pictures with alpha, drawn into the screen image, and the redraw of a
// 100x100 marked area (drawn and put on the canvas's window), beside the
// blend ceiling kernel: a plain loop doing the same blends over the same
// areas. The two take turns round by round in one process pinned to one
// core, each round after an untimed warm-up of its own side; both rooms are
// checked against each other before and after each race (within a step or
// two of rounding). Figures are best and median times; a ratio is the
// kernel's time over ours (above 1: we are faster), printed last.
//
//   bench_compose [rounds, default 15]
#include "BenchRounds.h"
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
#include <cstdio>
#include <cstdlib>
#include <memory>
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

}  // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const int cpu = benchrounds::PinToOneCore();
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
        // Both sides must have drawn the same room, or the race means nothing.
        int largest = 0;
        auto same = [&](const char* when) {
            const int off = LargestDifference(screen->Image(), ceiling.screen);
            largest = std::max(largest, off);
            if (off >= 0 && off <= kTolerance)
                return true;
            std::fprintf(stderr, "%s, the composed room differs from the kernel's by %d\n", when, off);
            return false;
        };
        screen->Compose(full);
        ceiling.Compose(0, 0, kW, kH);
        if (!same("before the races"))
            return 1;
        benchrounds::Side oursFull("ours, full compose", [&] { screen->Compose(full); });
        benchrounds::Side kernelFull("ceiling kernel, full compose", [&] { ceiling.Compose(0, 0, kW, kH); });
        benchrounds::Alternate({&oursFull, &kernelFull}, rounds, 2);
        if (!same("after the full composes"))
            return 1;
        // Ours redraws what was marked and puts it on the window; the kernel
        // only draws. A wrong redraw would leave the marked area as it was,
        // so the area is spoilt in both images before the races' check.
        benchrounds::Side oursSmall("ours, 100x100 redraw and put on the window", [&] {
            screen->Mark(small);
            screen->Flush();
        });
        benchrounds::Side kernelSmall("ceiling kernel, 100x100 drawn only",
                                      [&] { ceiling.Compose(small.left, small.top, small.right, small.bottom); });
        benchrounds::Alternate({&oursSmall, &kernelSmall}, rounds, 50);
        if (!same("after the redraws"))
            return 1;
        {
            CImNavigator nav(screen->Image(), nullptr, 1);
            if (!nav.IsValid())
                return 1;
            for (long y = small.top; y < small.bottom; ++y)
                for (long x = small.left; x < small.right; ++x) {
                    nav.View().Words(static_cast<unsigned long>(y))[x] = 0xFF00FF00u;
                    ceiling.screen[size_t(y * kW + x)] = 0xFF0000FFu;
                }
        }
        oursSmall.run();
        kernelSmall.run();
        if (!same("after one more redraw"))
            return 1;

        std::printf("%ldx%ld, %ld pictures of %ldx%ld with alpha at opacity %.1f, on core %d, %d rounds\n", kW, kH,
                    kLayers, kPicW, kPicH, double(kOpacity), cpu, rounds);
        std::printf("largest channel difference from the kernel's room: %d (allowed %d)\n", largest, kTolerance);
        benchrounds::PrintSides("full compose", {&oursFull, &kernelFull}, double(kW * kH), "Mpixels/s");
        benchrounds::PrintSides("100x100 redraw", {&oursSmall, &kernelSmall}, 100.0 * 100.0, "Mpixels/s");
        std::printf("full compose, ours median / 60 Hz frame: %.2f\n", oursFull.Median() / (1.0 / 60.0));
        benchrounds::Ratios ratios;
        ratios.Add("full compose vs ceiling kernel", oursFull, kernelFull);
        ratios.Add("100x100 redraw vs ceiling kernel (drawn only)", oursSmall, kernelSmall);
        ratios.Print();
    }
    UlvraSysTerminate_(0);
    return 0;
}
