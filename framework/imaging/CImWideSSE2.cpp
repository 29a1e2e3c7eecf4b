// The SSE2 forms of the wide row kernels: four pixels a vector. SSE2 is part
// of x86-64, so this form is always there on it.
#include "CImWideKernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

struct W {
    using V = __m128i;
    static constexpr size_t kPixels = 4;
    static constexpr size_t kLanes16 = 8;
    static V Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    static void Store(uint32_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
    static V Load16(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    static void Store16(uint16_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
    static V Splat16(uint32_t v) { return _mm_set1_epi16(short(v)); }
    static V Splat32(uint32_t v) { return _mm_set1_epi32(int(v)); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V Xor(V a, V b) { return _mm_xor_si128(a, b); }
    static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V Mul16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V Avg16(V a, V b) { return _mm_avg_epu16(a, b); }
    template <int N> static V Srl16(V a) { return _mm_srli_epi16(a, N); }
    template <int N> static V ShuffleLo16(V a) { return _mm_shufflelo_epi16(a, N); }
    template <int N> static V ShuffleHi16(V a) { return _mm_shufflehi_epi16(a, N); }
    static V Lo16(V v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
    static V Hi16(V v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
    static V AndNot(V a, V b) { return _mm_andnot_si128(a, b); }
    static V Splat64(uint64_t v) { return _mm_set1_epi64x((long long)v); }
    static void Widen(const uint32_t* p, V& lo, V& hi)
    {
        const V v = Load(p);
        lo = Lo16(v);
        hi = Hi16(v);
    }
    static V Narrow(V lo, V hi) { return _mm_packus_epi16(lo, hi); }
    template <class Step>
    static size_t Walk(uint32_t* out, const uint32_t* a, const uint32_t* b, size_t n, Step step);
    static V Pack(V lo, V hi) { return _mm_packus_epi16(lo, hi); }
};

#include "CImWideKernels.inc"

template <class Step>
size_t W::Walk(uint32_t* out, const uint32_t* a, const uint32_t* b, size_t n, Step step)
{
    return WalkWhole<W>(out, a, b, n, step);
}

// One pixel's four lanes divided out, as 32-bit lanes (alpha in lane 3).
inline __m128i DividePixel(__m128i lanes32, uint32_t q)
{
    // The low 32 bits of each product, without SSE4's 32-bit multiply.
    const __m128i qv = _mm_set1_epi32(int(q));
    const __m128i even = _mm_mul_epu32(lanes32, qv);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(lanes32, 32), qv);
    const __m128i product = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
    const __m128i colour = _mm_and_si128(_mm_srli_epi32(_mm_add_epi32(product, _mm_set1_epi32(0x700000)), 23),
                                         _mm_set1_epi32(0xFF));
    const __m128i alphaLane = _mm_set_epi32(-1, 0, 0, 0);
    return _mm_or_si128(_mm_andnot_si128(alphaLane, colour), _mm_and_si128(alphaLane, _mm_srli_epi32(lanes32, 8)));
}

size_t DivideOutRow(const uint16_t* lanes, uint32_t* out, size_t n, const uint32_t* reciprocal)
{
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 4 <= n; i += 4, lanes += 16) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + 8));
        const __m128i p0 = DividePixel(_mm_unpacklo_epi16(lo, zero), reciprocal[lanes[3]]);
        const __m128i p1 = DividePixel(_mm_unpackhi_epi16(lo, zero), reciprocal[lanes[7]]);
        const __m128i p2 = DividePixel(_mm_unpacklo_epi16(hi, zero), reciprocal[lanes[11]]);
        const __m128i p3 = DividePixel(_mm_unpackhi_epi16(hi, zero), reciprocal[lanes[15]]);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
    }
    return i;
}

}  // namespace

const CImWideKernels kCImWideSSE2 = {
    W::kPixels,      LerpRow<W>,       LerpColourRow<W>, ByAlphaRow<W>, ScaledByAlphaRow<W>,
    ScaledAlphaRow<W>, DivideOutRow, ToLanes<W>, FromLanesHigh<W>, QuarterRun<W>, AndOrRun<W>,
};
#else
const CImWideKernels kCImWideSSE2 = {};
#endif
