// ARLE compression and expansion of a 1920 x 1080 frame, in bytes of pixels
// per second, for a photo-like frame (gradients with grain), a flat one and
// noise (the worst case: all literals).
#include "imaging/CImArle.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Times CImArle::Compress and CImArle::Expand on synthetic full-HD frames of three kinds. Frame
// makes the pixels and View wraps them in the row description both calls take. The expansion run
// first compresses its frame once, outside the timing, to have a stream to read.
constexpr unsigned long kW = 1920, kH = 1080, kN = kW * kH;

std::vector<uint32_t> Frame(int kind)
{
    std::vector<uint32_t> px(kN);
    uint32_t s = 12345;
    for (unsigned long y = 0; y < kH; ++y)
        for (unsigned long x = 0; x < kW; ++x) {
            s = s * 1664525u + 1013904223u;
            uint32_t& p = px[y * kW + x];
            // Red carries one random bit of grain: at x = 80, y = 40 the pixel has red 10 or 11,
            // green 15 and blue 8. Only green passes 255 and wraps, as its sum reaches 239 + 134.
            if (kind == 0)
                p = CImVector::MakeARGB(255, (x / 8 + ((s >> 28) & 1)) & 0xFF, (x / 8 + y / 8) & 0xFF, (y / 5) & 0xFF);
            else if (kind == 1)
                p = 0xFF336699u;
            else
                p = s;
        }
    return px;
}

CImRowView View(std::vector<uint32_t>& px)
{
    return CImRowView(reinterpret_cast<CImVector*>(px.data()), kW * 4, kW, kH);
}

void BM_ArleCompress(benchmark::State& state)
{
    std::vector<uint32_t> px = Frame(int(state.range(0)));
    std::vector<unsigned char> out(CImArle::MaxBytes(kN));
    const CImRowView v = View(px);
    unsigned long length = 0;
    for (auto _ : state) {
        length = CImArle::Compress(v.first, kN, v, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kN * 4));
    // Compressed over raw bytes, so below 1 means the frame shrank.
    state.counters["ratio"] = double(length) / double(kN * 4);
}
BENCHMARK(BM_ArleCompress)->ArgName("photo0_flat1_noise2")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ArleExpand(benchmark::State& state)
{
    std::vector<uint32_t> px = Frame(int(state.range(0)));
    std::vector<unsigned char> stream(CImArle::MaxBytes(kN));
    const CImRowView v = View(px);
    // Compress runs while the buffer still has its full MaxBytes size; resize then cuts it to the
    // bytes written, so Expand gets the exact length.
    stream.resize(CImArle::Compress(v.first, kN, v, stream.data()));
    for (auto _ : state) {
        if (CImArle::Expand(v.first, kN, v, stream.data(), static_cast<unsigned long>(stream.size())) != 0)
            state.SkipWithError("expand failed");
        benchmark::DoNotOptimize(px.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kN * 4));
}
BENCHMARK(BM_ArleExpand)->ArgName("photo0_flat1_noise2")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
