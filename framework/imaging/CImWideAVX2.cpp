// The AVX2 forms of the wide row kernels: eight pixels a vector. This file
// is built for AVX2 and runs only where CImSimd found it.
#include "CImWideKernels.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace {

struct W {
    using V = __m256i;
    static constexpr size_t kPixels = 8;
    static constexpr size_t kLanes16 = 16;
    static V Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    static void Store(uint32_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
    static V Load16(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    static void Store16(uint16_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
    static V Splat16(uint32_t v) { return _mm256_set1_epi16(short(v)); }
    static V Splat32(uint32_t v) { return _mm256_set1_epi32(int(v)); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
    static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V Mul16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V Avg16(V a, V b) { return _mm256_avg_epu16(a, b); }
    template <int N> static V Srl16(V a) { return _mm256_srli_epi16(a, N); }
    template <int N> static V ShuffleLo16(V a) { return _mm256_shufflelo_epi16(a, N); }
    template <int N> static V ShuffleHi16(V a) { return _mm256_shufflehi_epi16(a, N); }
    static V Lo16(V v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
    static V Hi16(V v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
    static V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }
    static V Splat64(uint64_t v) { return _mm256_set1_epi64x((long long)v); }
    static void Widen(const uint32_t* p, V& lo, V& hi)
    {
        lo = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        hi = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4)));
    }
    static V Narrow(V lo, V hi) { return _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8); }
    template <class Step>
    static size_t Walk(uint32_t* out, const uint32_t* a, const uint32_t* b, size_t n, Step step);
    static V Pack(V lo, V hi) { return _mm256_packus_epi16(lo, hi); }
};

#include "CImWideKernels.inc"

template <class Step>
size_t W::Walk(uint32_t* out, const uint32_t* a, const uint32_t* b, size_t n, Step step)
{
    return WalkWhole<W>(out, a, b, n, step);
}

// Two pixels' lanes (eight 16-bit values) divided out, as 32-bit lanes.
inline __m256i DivideTwo(const uint16_t* lanes, const uint32_t* reciprocal)
{
    const __m256i v = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes)));
    const int q0 = int(reciprocal[lanes[3]]), q1 = int(reciprocal[lanes[7]]);
    const __m256i q = _mm256_set_epi32(q1, q1, q1, q1, q0, q0, q0, q0);
    const __m256i colour = _mm256_and_si256(
        _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(v, q), _mm256_set1_epi32(0x700000)), 23),
        _mm256_set1_epi32(0xFF));
    return _mm256_blend_epi32(colour, _mm256_srli_epi32(v, 8), 0x88);
}

size_t DivideOutRow(const uint16_t* lanes, uint32_t* out, size_t n, const uint32_t* reciprocal)
{
    size_t i = 0;
    for (; i + 4 <= n; i += 4, lanes += 16) {
        const __m256i p01 = DivideTwo(lanes, reciprocal), p23 = DivideTwo(lanes + 8, reciprocal);
        // Per 128 bits: pixel 0 and 2 in the low half, 1 and 3 in the high.
        const __m256i words = _mm256_packs_epi32(p01, p23);
        const __m256i bytes = _mm256_packus_epi16(words, words);
        const __m256i order = _mm256_permutevar8x32_epi32(bytes, _mm256_set_epi32(0, 0, 0, 0, 5, 1, 4, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(order));
    }
    return i;
}

}  // namespace

const CImWideKernels kCImWideAVX2 = {
    W::kPixels,      LerpRow<W>,       LerpColourRow<W>, ByAlphaRow<W>, ScaledByAlphaRow<W>,
    ScaledAlphaRow<W>, DivideOutRow, ToLanes<W>, FromLanesHigh<W>, QuarterRun<W>, AndOrRun<W>,
};
#else
const CImWideKernels kCImWideAVX2 = {};
#endif
