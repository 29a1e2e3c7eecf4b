// The blur of a 2560 x 1600 picture, both passes, at radius 1, 10 and 30,
// beside libvips's gaussblur at the sigma that our filter measures (the
// spread of its impulse response). Both run in this process on one core, in
// turns round after round: VIPS_CONCURRENCY=1, the operation cache off, the
// picture handed to vips from memory and its result written into memory
// that was made ready before the round, so that both sides do the blur and
// nothing else. Ours blurs a fresh copy of the picture in place (the copy is
// made outside the timing) and takes its line buffer anew each time, as the
// image member does.
//
//   bench_blur [rounds, default 15]
#include "imaging/CImBlur.h"
#include "imaging/CImSimd.h"

#include "BenchRounds.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifdef ORVANE_BENCH_VIPS
#include <vips/vips.h>
#endif

namespace {

constexpr unsigned long kWidth = 2560;
constexpr unsigned long kHeight = 1600;
// How far apart the two blurs may lie, as a share of how far vips's moved the
// picture: the filters' shapes differ most at radius 1 (0.28 measured, 0.02
// from radius 10); skipping a pass or a wrong radius moves far more.
constexpr double kTolerance = 0.35;

// The standard deviation of the line filter's impulse response.
double MeasuredSigma(unsigned long radius)
{
    const unsigned long n = 16 * radius + 65, centre = n / 2;
    std::vector<CImVector64> line(n, CImVector64(0, 0, 0, 0));
    line[centre].Set(65535, 0, 0, 0);
    CImBlur::Blur64ScanA(line.data(), n, radius, 0);
    double sum = 0, moment = 0, spread = 0;
    for (unsigned long i = 0; i < n; ++i) {
        const double w = line[i].A_(), x = double(i) - double(centre);
        sum += w;
        moment += w * x;
        spread += w * x * x;
    }
    const double mean = moment / sum;
    return std::sqrt(spread / sum - mean * mean);
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const int cpu = benchrounds::PinToOneCore();
#ifdef ORVANE_BENCH_VIPS
    setenv("VIPS_CONCURRENCY", "1", 1);
    if (VIPS_INIT(argv[0]))
        return 1;
    vips_concurrency_set(1);
    vips_cache_set_max(0);
#endif
    std::vector<uint32_t> picture(size_t(kWidth) * kHeight), work(picture.size()), result(picture.size());
    uint32_t x = 1;
    for (auto& p : picture) {
        x = x * 1664525u + 1013904223u;
        p = x;
    }
    const size_t bytes = picture.size() * 4;
    const CImPlane plane{reinterpret_cast<CImVector*>(work.data()), intptr_t(kWidth * 4)};

    std::printf("blur of %lux%lu, both passes, on core %d, %d rounds, vector form %s\n", kWidth, kHeight, cpu, rounds,
                CImSimd::Name(CImSimd::Level()));
    benchrounds::Ratios ratios;
    for (unsigned long radius : {1ul, 10ul, 30ul}) {
        const double sigma = MeasuredSigma(radius);
        benchrounds::Side ours{"BlurIVs", [&] {
                                   std::unique_ptr<unsigned char[]> buffer(
                                       new unsigned char[CImBlur::BufferBytes(kWidth, kHeight)]);
                                   CImBlur::BlurIVs(CImBlur::kAll, plane, kWidth, kHeight, radius, radius, 0, buffer.get());
                               },
                               [&] { std::memcpy(work.data(), picture.data(), bytes); }};
#ifdef ORVANE_BENCH_VIPS
        benchrounds::Side vips{"vips gaussblur", [&] {
                                   VipsImage* in = vips_image_new_from_memory(picture.data(), bytes, int(kWidth),
                                                                              int(kHeight), 4, VIPS_FORMAT_UCHAR);
                                   VipsImage* blurred = nullptr;
                                   VipsImage* out = vips_image_new_from_memory(result.data(), bytes, int(kWidth),
                                                                               int(kHeight), 4, VIPS_FORMAT_UCHAR);
                                   if (!in || !out || vips_gaussblur(in, &blurred, sigma, nullptr) ||
                                       vips_image_write(blurred, out)) {
                                       std::fprintf(stderr, "vips: %s\n", vips_error_buffer());
                                       std::exit(1);
                                   }
                                   g_object_unref(blurred);
                                   g_object_unref(out);
                                   g_object_unref(in);
                               }};
        benchrounds::Alternate({&ours, &vips}, rounds, 1);
        // Both blurs of the same picture must agree, or the race means nothing.
        ours.prepare();
        ours.run();
        vips.run();
        double apart = 0, moved = 0;
        const auto* p = reinterpret_cast<const uint8_t*>(work.data());
        const auto* q = reinterpret_cast<const uint8_t*>(result.data());
        const auto* o = reinterpret_cast<const uint8_t*>(picture.data());
        for (size_t i = 0; i < bytes; ++i) {
            apart += std::abs(int(p[i]) - int(q[i]));
            moved += std::abs(int(o[i]) - int(q[i]));
        }
        const double share = apart / std::max(1.0, moved);
        std::printf("radius %lu: the two blurs differ by %.2f of what vips's changed (allowed %.2f)\n", radius, share,
                    kTolerance);
        if (share > kTolerance) {
            std::fprintf(stderr, "the blurs differ too much\n");
            return 1;
        }
        char title[128];
        std::snprintf(title, sizeof title, "radius %lu, sigma %.2f:", radius, sigma);
        benchrounds::PrintSides(title, {&ours, &vips}, double(kWidth * kHeight), "Mpx/s");
        char what[160];
        std::snprintf(what, sizeof what, "blur %lux%lu radius %lu vs vips gaussblur at the same measured sigma (%.2f)",
                      kWidth, kHeight, radius, sigma);
        ratios.Add(what, ours, vips);
#else
        benchrounds::Alternate({&ours}, rounds, 1);
        char title[128];
        std::snprintf(title, sizeof title, "radius %lu, sigma %.2f (built without libvips: no peer):", radius, sigma);
        benchrounds::PrintSides(title, {&ours}, double(kWidth * kHeight), "Mpx/s");
#endif
    }
    ratios.Print();
    return 0;
}
