#include "CImVector64.h"

namespace {

constexpr uint32_t kMax = 65535;

// D + floor(w * (x - D) / 65536); the product needs 33 bits with its sign.
uint32_t Lerp16(uint32_t d, uint32_t x, uint32_t w)
{
    const int64_t delta = (int64_t(x) - int64_t(d)) * int64_t(w);
    return uint32_t(int64_t(d) + (delta >> 16)) & 0xFFFF;
}

uint32_t AbsDiff(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

// Applies a colour rule to red, green and blue; alpha stays the destination's.
template <class Rule>
void PerColour(const CImVector64& s, const CImVector64& d, CImVector64& out, Rule rule)
{
    const uint32_t as = s.A_();
    const uint32_t ad = d.A_();
    const uint32_t r = rule(s.R_(), d.R_(), as);
    const uint32_t g = rule(s.G_(), d.G_(), as);
    const uint32_t b = rule(s.B_(), d.B_(), as);
    out.Set(ad, r, g, b);
}

// The modes that compute a value X and lay it on by the source's alpha.
template <class Value>
uint32_t ByAlpha(uint32_t s, uint32_t d, uint32_t as, Value value)
{
    const uint32_t x = value(s, d);
    return as == kMax ? x : Lerp16(d, x, as);
}

uint32_t Contrast(uint32_t s, uint32_t d, bool dark)
{
    if (dark)
        return (d * s) >> 15;
    return kMax - (((kMax - d) * (kMax - s)) >> 15);
}

template <void (*One)(CImVector64*, CImVector64*, CImVector64*)>
void Line(CImVector64* src, CImVector64* dst, CImVector64* out, unsigned long count)
{
    for (unsigned long i = 0; i < count; ++i)
        One(src + i, dst + i, out + i);
}

}  // namespace

void CImVector64::Blend(CImVector64* src, CImVector64* dst, CImVector64* out)
{
    out->Set((src->A_() + dst->A_()) >> 1, (src->R_() + dst->R_()) >> 1, (src->G_() + dst->G_()) >> 1,
             (src->B_() + dst->B_()) >> 1);
}

void CImVector64::Add(CImVector64* src, CImVector64* dst, CImVector64* out)
{
    PerColour(*src, *dst, *out, [](uint32_t s, uint32_t d, uint32_t as) {
        const uint32_t t = as == kMax ? s : (s * as) >> 16;
        const uint32_t sum = d + t;
        return sum > kMax ? kMax : sum;
    });
}

void CImVector64::Subtract(CImVector64* src, CImVector64* dst, CImVector64* out)
{
    PerColour(*src, *dst, *out, [](uint32_t s, uint32_t d, uint32_t as) {
        const uint32_t t = as == kMax ? s : (s * as) >> 16;
        return d > t ? d - t : 0u;
    });
}

void CImVector64::Multiply(CImVector64* src, CImVector64* dst, CImVector64* out)
{
    PerColour(*src, *dst, *out, [](uint32_t s, uint32_t d, uint32_t as) {
        // A transparent source is lightened towards white, so it hardly darkens.
        const uint32_t t = as == kMax ? s : s + (((kMax - as) * (kMax - s)) >> 16);
        return (d * t) >> 16;
    });
}

void CImVector64::Screen(CImVector64* src, CImVector64* dst, CImVector64* out)
{
    PerColour(*src, *dst, *out, [](uint32_t s, uint32_t d, uint32_t as) {
        const uint32_t t = as == kMax ? s : (as * s) >> 16;
        return kMax - (((kMax - d) * (kMax - t)) >> 16);
    });
}

void CImVector64::Lighten(CImVector64* src, CImVector64* dst, CImVector64* out)
{
    PerColour(*src, *dst, *out, [](uint32_t s, uint32_t d, uint32_t as) {
        const uint32_t inv = kMax - as;
        if (s < inv)
            return d;
        return s - inv > d ? s - inv : d;
    });
}

void CImVector64::Darken(CImVector64* src, CImVector64* dst, CImVector64* out)
{
    PerColour(*src, *dst, *out, [](uint32_t s, uint32_t d, uint32_t as) {
        const uint32_t t = s + (kMax - as);
        return t < d ? t : d;
    });
}

void CImVector64::Procedural(CImVector64* src, CImVector64* dst, CImVector64* out)
{
    PerColour(*src, *dst, *out, [](uint32_t s, uint32_t d, uint32_t as) {
        return ByAlpha(s, d, as, [](uint32_t sv, uint32_t dv) { return Contrast(sv, dv, dv < 32768); });
    });
}

void CImVector64::Reverse(CImVector64* src, CImVector64* dst, CImVector64* out)
{
    PerColour(*src, *dst, *out, [](uint32_t s, uint32_t d, uint32_t as) {
        return ByAlpha(s, d, as, [](uint32_t sv, uint32_t dv) { return Contrast(sv, dv, sv < 32768); });
    });
}

void CImVector64::Difference(CImVector64* src, CImVector64* dst, CImVector64* out)
{
    PerColour(*src, *dst, *out, [](uint32_t s, uint32_t d, uint32_t as) {
        return ByAlpha(s, d, as, [](uint32_t sv, uint32_t dv) { return AbsDiff(sv, dv); });
    });
}

void CImVector64::Similarity(CImVector64* src, CImVector64* dst, CImVector64* out)
{
    PerColour(*src, *dst, *out, [](uint32_t s, uint32_t d, uint32_t as) {
        return ByAlpha(s, d, as, [](uint32_t sv, uint32_t dv) { return kMax - AbsDiff(sv, dv); });
    });
}

void CImVector64::Difference2(CImVector64* src, CImVector64* dst, CImVector64* out)
{
    PerColour(*src, *dst, *out, [](uint32_t s, uint32_t d, uint32_t as) {
        return ByAlpha(s, d, as, [](uint32_t sv, uint32_t dv) { return AbsDiff(kMax - sv, dv); });
    });
}

void CImVector64::BlendInto(CImVector64* src, CImVector64* dst, CImVector64* out)
{
    PerColour(*src, *dst, *out, [](uint32_t s, uint32_t d, uint32_t as) {
        if (as == 0)
            return d;
        return as == kMax ? s : Lerp16(d, s, as);
    });
}

void CImVector64::Overlay(CImVector64* src, CImVector64* dst, CImVector64* out)
{
    const uint32_t as = src->A_();
    const uint32_t ad = dst->A_();
    if (as == kMax || ad == 0) {
        *out = *src;
        return;
    }
    if (as == 0) {
        *out = *dst;
        return;
    }
    uint32_t alpha = kMax;
    uint32_t weight = as;
    if (ad != kMax) {
        alpha = as + ((ad * (kMax - as)) >> 16);
        // as < 65535 here, so as * 65536 fits in 32 bits.
        weight = (as << 16) / (alpha + 1);
    }
    out->Set(alpha, Lerp16(dst->R_(), src->R_(), weight), Lerp16(dst->G_(), src->G_(), weight),
             Lerp16(dst->B_(), src->B_(), weight));
}

void CImVector64::None(CImVector64*, CImVector64*, CImVector64* out, unsigned long count)
{
    for (unsigned long i = 0; i < count; ++i)
        out[i].Black();
}

void CImVector64::Blend(CImVector64* s, CImVector64* d, CImVector64* o, unsigned long n) { Line<Blend>(s, d, o, n); }
void CImVector64::Add(CImVector64* s, CImVector64* d, CImVector64* o, unsigned long n) { Line<Add>(s, d, o, n); }
void CImVector64::Subtract(CImVector64* s, CImVector64* d, CImVector64* o, unsigned long n)
{
    Line<Subtract>(s, d, o, n);
}
void CImVector64::Multiply(CImVector64* s, CImVector64* d, CImVector64* o, unsigned long n)
{
    Line<Multiply>(s, d, o, n);
}
void CImVector64::Screen(CImVector64* s, CImVector64* d, CImVector64* o, unsigned long n) { Line<Screen>(s, d, o, n); }
void CImVector64::Lighten(CImVector64* s, CImVector64* d, CImVector64* o, unsigned long n)
{
    Line<Lighten>(s, d, o, n);
}
void CImVector64::Darken(CImVector64* s, CImVector64* d, CImVector64* o, unsigned long n) { Line<Darken>(s, d, o, n); }
void CImVector64::Procedural(CImVector64* s, CImVector64* d, CImVector64* o, unsigned long n)
{
    Line<Procedural>(s, d, o, n);
}
void CImVector64::Reverse(CImVector64* s, CImVector64* d, CImVector64* o, unsigned long n)
{
    Line<Reverse>(s, d, o, n);
}
void CImVector64::Difference(CImVector64* s, CImVector64* d, CImVector64* o, unsigned long n)
{
    Line<Difference>(s, d, o, n);
}
void CImVector64::Similarity(CImVector64* s, CImVector64* d, CImVector64* o, unsigned long n)
{
    Line<Similarity>(s, d, o, n);
}
void CImVector64::Difference2(CImVector64* s, CImVector64* d, CImVector64* o, unsigned long n)
{
    Line<Difference2>(s, d, o, n);
}
void CImVector64::Overlay(CImVector64* s, CImVector64* d, CImVector64* o, unsigned long n)
{
    Line<Overlay>(s, d, o, n);
}
void CImVector64::BlendInto(CImVector64* s, CImVector64* d, CImVector64* o, unsigned long n)
{
    Line<BlendInto>(s, d, o, n);
}

CImGlueFn CImVector64::GlueFn(unsigned long n)
{
    using Fn = CImGlueFn;
    static const Fn kFns[] = {
        nullptr,
        &CImVector64::None,
        static_cast<Fn>(&CImVector64::Blend),
        static_cast<Fn>(&CImVector64::Add),
        static_cast<Fn>(&CImVector64::Subtract),
        static_cast<Fn>(&CImVector64::Multiply),
        static_cast<Fn>(&CImVector64::Screen),
        static_cast<Fn>(&CImVector64::Lighten),
        static_cast<Fn>(&CImVector64::Darken),
        static_cast<Fn>(&CImVector64::Procedural),
        static_cast<Fn>(&CImVector64::Reverse),
        static_cast<Fn>(&CImVector64::Difference),
        static_cast<Fn>(&CImVector64::Similarity),
        static_cast<Fn>(&CImVector64::Difference2),
        static_cast<Fn>(&CImVector64::Overlay),
        static_cast<Fn>(&CImVector64::BlendInto),
    };
    static_assert(sizeof kFns / sizeof kFns[0] == 16);
    return n < NumGlueFns() ? kFns[n] : nullptr;
}

void CImVector64::CvtToCMYK()
{
    const uint32_t r = R_();
    const uint32_t g = G_();
    const uint32_t b = B_();
    const uint32_t u = (r * (kMax - g)) >> 16;
    const uint32_t v = (g * r) >> 16;
    const uint32_t f0 = ((kMax - g) * (kMax - r)) >> 16;
    const uint32_t g0 = (g * (kMax - r)) >> 16;

    // Corner weights of the trilinear interpolation in the colour cube.
    const uint32_t white = (v * b) >> 16;
    const uint32_t yellow = (v * (kMax - b)) >> 16;
    const uint32_t red = ((kMax - b) * u) >> 16;
    const uint32_t magenta = (b * u) >> 16;
    const uint32_t black = (f0 * (kMax - b)) >> 16;
    const uint32_t blue = (f0 * b) >> 16;
    const uint32_t green = (g0 * (kMax - b)) >> 16;
    const uint32_t cyan = (b * g0) >> 16;

    // Ink amounts at the corners, in 1/65536; the red ones are held in 1/256.
    const uint32_t newA = (white * 65536 + yellow * 65536 + red * 65536 + magenta * 37120 + black * 22784 +
                           blue * 2560 + green * 16896 + cyan * 33280) >>
                          16;
    const uint32_t newR =
        (white * 256 + yellow * 256 + red * 18 + magenta * 79 + black * 120 + blue * 33 + green * 256 + cyan * 256) >>
        8;
    const uint32_t newG = (white * 65536 + yellow * 3840 + magenta * 65536 + black * 32000 + blue * 65536 +
                           green * 5120 + cyan * 51456) >>
                          16;
    const uint32_t newB = kMax - black;
    Set(newA & 0xFFFF, newR & 0xFFFF, newG & 0xFFFF, newB & 0xFFFF);
}
