// Numeric helpers for the inner loops of the imaging code: bit tricks,
// divisions by small constants without a divide, branch-free clamps, order
// statistics, square roots from a bit-pattern estimate, and the framework's
// random seed. Integer forms work on 32-bit values, as the imaging code
// computes; the long overloads take their low 32 bits.
#pragma once

#include "CBaseObject.h"

#include <bit>
#include <cmath>
#include <cstdint>

class C44Matrix;

// A seed of the framework's random draws; see CMath::randomu_.
class CRndSeed : public CBaseObject {
public:
    CRndSeed(unsigned long s = 0) : seed(uint32_t(s)) {}
    CRndSeed(const CRndSeed& other)
        : CBaseObject(other), seed(other.seed), counter(other.counter), accumulator(other.accumulator)
    {
    }
    CRndSeed& operator=(const CRndSeed& other)
    {
        seed = other.seed;
        counter = other.counter;
        accumulator = other.accumulator;
        return *this;
    }
    ~CRndSeed() override = default;

    void SetSeed(unsigned long s)
    {
        seed = uint32_t(s);
        counter = 1;
        accumulator = 1;
    }
    uint32_t Seed() const { return seed; }

    uint32_t seed = 0;
    uint32_t counter = 1;
    uint32_t accumulator = 1;
};

class CMath {
public:
    static constexpr double pi_ = 3.141592653589793;
    static constexpr float pir_ = 3.1415927f;
    static constexpr double _2pi_ = 6.283185307179586;
    static constexpr float _2pir_ = 6.2831855f;

    // Bits and products.
    static uint32_t cntlzw_(uint32_t x);
    static int32_t mulhw_(int32_t a, int32_t b) { return int32_t((int64_t(a) * int64_t(b)) >> 32); }
    static uint32_t mulhwu_(uint32_t a, uint32_t b) { return uint32_t((uint64_t(a) * uint64_t(b)) >> 32); }

    // x / 3 rounded down for every unsigned x.
    static uint32_t div3_(uint32_t x) { return mulhwu_(x, 0xAAAAAAABu) >> 1; }
    // x / 3 rounded down, except that negative multiples of 3 give one less
    // (-3 gives -2): callers rely on the multiply being exact elsewhere.
    static int32_t div3_(int32_t x) { return mulhw_(x, 0x55555556); }
    // x / 5 rounded down for x below 2^24.
    static uint32_t div5_(uint32_t x)
    {
        uint32_t t = 3 * x;
        t += t >> 4;
        t += t >> 8;
        return (t + (t >> 16) + 2) >> 4;
    }
    // x / 5 rounded up for abs(x) below 2^24.
    static int32_t div5_(int32_t x)
    {
        int32_t t = Wrap(3 * int64_t(x));
        t = Wrap(int64_t(t) + (t >> 4));
        t = Wrap(int64_t(t) + (t >> 8));
        return Wrap(int64_t(t) + (t >> 16) + 15) >> 4;
    }
    // x / 9 rounded down for x below 2^24.
    static uint32_t div9_(uint32_t x)
    {
        uint32_t t = 7 * x;
        t += t >> 6;
        t += t >> 12;
        return (t + (t >> 24) + 2) >> 6;
    }
    // x / 9 rounded up for abs(x) below 2^24.
    static int32_t div9_(int32_t x)
    {
        int32_t t = Wrap(7 * int64_t(x));
        t = Wrap(int64_t(t) + (t >> 6));
        t = Wrap(int64_t(t) + (t >> 12));
        return Wrap(int64_t(t) + (t >> 24) + 62) >> 6;
    }
    static unsigned long div3_(unsigned long x) { return div3_(uint32_t(x)); }
    static long div3_(long x) { return div3_(int32_t(x)); }
    static unsigned long div5_(unsigned long x) { return div5_(uint32_t(x)); }
    static long div5_(long x) { return div5_(int32_t(x)); }
    static unsigned long div9_(unsigned long x) { return div9_(uint32_t(x)); }
    static long div9_(long x) { return div9_(int32_t(x)); }

    // The integer part of the square root of x. With useCache, a caller that
    // walks through nearby values is answered from the last root.
    static uint32_t isqrt_(uint32_t x, unsigned char useCache);

    // Clamps in one unsigned comparison: a value below the range wraps to a
    // large unsigned number.
    static long iclamp_(long x, unsigned long hi)
    {
        if (static_cast<unsigned long>(x) <= hi)
            return x;
        return x < 0 ? 0 : static_cast<long>(hi);
    }
    static long iclamp_(long x, long lo, long hi)
    {
        const unsigned long offset = static_cast<unsigned long>(x) - static_cast<unsigned long>(lo);
        if (offset <= static_cast<unsigned long>(hi) - static_cast<unsigned long>(lo))
            return x;
        return static_cast<long>(offset) < 0 ? lo : hi;
    }
    static void iclamp_x(long& x, unsigned long hi) { x = iclamp_(x, hi); }
    static void iclamp_x(long& x, long lo, long hi) { x = iclamp_(x, lo, hi); }
    static void iclamp_x(unsigned long& x, unsigned long hi) { x = static_cast<unsigned long>(iclamp_(static_cast<long>(x), hi)); }
    static void iclamp_x(unsigned long& x, long lo, long hi)
    {
        x = static_cast<unsigned long>(iclamp_(static_cast<long>(x), lo, hi));
    }
    static float clamp_(float x, float lo, float hi) { return !(x >= lo) ? lo : x > hi ? hi : x; }
    static double clamp_(double x, double lo, double hi) { return !(x >= lo) ? lo : x > hi ? hi : x; }
    static void clamp_x(float& x, float lo, float hi) { x = clamp_(x, lo, hi); }
    static void clamp_x(double& x, double lo, double hi) { x = clamp_(x, lo, hi); }

    // Order statistics of signed 32-bit values.
    static long min_(long a, long b, long c) { return Min2(Min2(a, b), c); }
    static long min_(long a, long b, long c, long d, long e) { return Min2(min_(a, b, c), Min2(d, e)); }
    static long min_(long a, long b, long c, long d, long e, long f, long g, long h, long i)
    {
        return Min2(min_(a, b, c, d, e), min_(f, g, h, i, i));
    }
    static long max_(long a, long b, long c) { return Max2(Max2(a, b), c); }
    static long max_(long a, long b, long c, long d, long e) { return Max2(max_(a, b, c), Max2(d, e)); }
    static long max_(long a, long b, long c, long d, long e, long f, long g, long h, long i)
    {
        return Max2(max_(a, b, c, d, e), max_(f, g, h, i, i));
    }
    static long med_(long a, long b, long c);
    static long med_(long a, long b, long c, long d, long e);
    static long med_(long a, long b, long c, long d, long e, long f, long g, long h, long i);
    static long span_(long a, long b, long c) { return max_(a, b, c) - min_(a, b, c); }
    static long span_(long a, long b, long c, long d, long e) { return max_(a, b, c, d, e) - min_(a, b, c, d, e); }
    static long span_(long a, long b, long c, long d, long e, long f, long g, long h, long i)
    {
        return max_(a, b, c, d, e, f, g, h, i) - min_(a, b, c, d, e, f, g, h, i);
    }
    static long mean_(long a, long b, long c) { return div3_(Wrap(int64_t(a) + b + c)); }
    static long mean_(long a, long b, long c, long d, long e) { return div5_(Wrap(int64_t(a) + b + c + d + e)); }
    static long mean_(long a, long b, long c, long d, long e, long f, long g, long h, long i)
    {
        return div9_(Wrap(int64_t(a) + b + c + d + e + f + g + h + i));
    }

    // Reciprocal square root estimates from the bit pattern.
    static float __frsqrte(float x) { return frsqrte_(x, 0x5F3997BBu); }
    static double __frsqrte(double x) { return frsqrte_(x, 0x5FE732F7u); }
    static float frsqrte_(float x, unsigned long magic)
    {
        const uint32_t bits = std::bit_cast<uint32_t>(x);
        return std::bit_cast<float>(uint32_t(magic) - ((bits >> 1) & 0x3FFFFFFFu));
    }
    static double frsqrte_(double x, unsigned long magic)
    {
        const uint64_t bits = std::bit_cast<uint64_t>(x);
        const uint32_t high = uint32_t(bits >> 32);
        const uint64_t estimate = uint64_t(uint32_t(magic) - ((high >> 1) & 0x3FFFFFFFu)) << 32;
        return std::bit_cast<double>(estimate | (bits & 0xFFFFFFFFu));
    }
    static float frsqrte_(float* x, unsigned long magic) { return *x = frsqrte_(*x, magic); }
    static double frsqrte_(double* x, unsigned long magic) { return *x = frsqrte_(*x, magic); }

    // Zero for zero, negative, tiny or NaN arguments.
    static float sqrt_(float x)
    {
        if (!(x > 1e-18f))
            return 0.0f;
        const float h = 0.5f * x;
        const float y = RefineF(h, __frsqrte(x));
        return (1.5f - h * y * y) * (x * y);
    }
    static double sqrt_(double x)
    {
        if (!(x > 1e-150))
            return 0.0;
        const double h = 0.5 * x;
        const double y = RefineD(h, __frsqrte(x));
        return (1.5 - h * y * y) * (x * y);
    }
    static float sqrtinv_(float x)
    {
        if (!(x > 1e-18f))
            return 4.0635933e-29f;
        const float h = 0.5f * x;
        const float y = RefineF(h, __frsqrte(x));
        return y * (1.5f - h * y * y);
    }
    static double sqrtinv_(double x)
    {
        if (!(x > 1e-150))
            return 1.7976931348623157e308;
        const double h = 0.5 * x;
        const double y = RefineD(h, __frsqrte(x));
        return y * (1.5 - h * y * y);
    }
    static float hypot_(float a, float b) { return sqrt_(a * a + b * b); }
    static float hypot_(float a, float b, float c) { return sqrt_(a * a + b * b + c * c); }
    static double hypot_(double a, double b) { return sqrt_(a * a + b * b); }
    static double hypot_(double a, double b, double c) { return sqrt_(a * a + b * b + c * c); }
    static float hypotinv_(float a, float b) { return sqrtinv_(a * a + b * b); }
    static float hypotinv_(float a, float b, float c) { return sqrtinv_(a * a + b * b + c * c); }
    static double hypotinv_(double a, double b) { return sqrtinv_(a * a + b * b); }
    static double hypotinv_(double a, double b, double c) { return sqrtinv_(a * a + b * b + c * c); }
    static void normalize_(float& a, float& b)
    {
        const float f = hypotinv_(a, b);
        a *= f;
        b *= f;
    }
    static void normalize_(float& a, float& b, float& c)
    {
        const float f = hypotinv_(a, b, c);
        a *= f;
        b *= f;
        c *= f;
    }
    static void normalize_(double& a, double& b)
    {
        const double f = hypotinv_(a, b);
        a *= f;
        b *= f;
    }
    static void normalize_(double& a, double& b, double& c)
    {
        const double f = hypotinv_(a, b, c);
        a *= f;
        b *= f;
        c *= f;
    }

    // Trigonometry and the rest; angles in radians.
    static float fabs_(float x) { return std::fabs(x); }
    static double fabs_(double x) { return std::fabs(x); }
    static float fnabs_(float x) { return -std::fabs(x); }
    static double fnabs_(double x) { return -std::fabs(x); }
    static float cos_(float x) { return std::cos(x); }
    static double cos_(double x) { return std::cos(x); }
    static float sin_(float x) { return std::sin(x); }
    static double sin_(double x) { return std::sin(x); }
    static float tan_(float x) { return std::tan(x); }
    static double tan_(double x) { return std::tan(x); }
    static float atan_(float x) { return std::atan(x); }
    static double atan_(double x) { return std::atan(x); }
    static float atan2_(float y, float x) { return std::atan2(y, x); }
    static double atan2_(double y, double x) { return std::atan2(y, x); }
    static float acos_(float x) { return std::acos(x); }
    static double acos_(double x) { return std::acos(x); }
    static float asin_(float x) { return std::asin(x); }
    static double asin_(double x) { return std::asin(x); }
    static float pow_(float x, float y) { return std::pow(x, y); }
    static double pow_(double x, double y) { return std::pow(x, y); }
    // sinc(0) is its limit 1 rather than 0 / 0.
    static float sinc_(float x)
    {
        const float a = pir_ * x;
        return a == 0.0f ? 1.0f : std::sin(a) / a;
    }
    static double sinc_(double x)
    {
        const double a = pi_ * x;
        return a == 0.0 ? 1.0 : std::sin(a) / a;
    }
    static float sinc_(float x, float y) { return sinc_(x * y); }
    static double sinc_(double x, double y) { return sinc_(x * y); }
    static double log2_(double x) { return std::log2(x); }

    // whole is x truncated, minus 1 for any negative x (so -2.0 gives -3 and
    // a fraction of 1.0); frac = x - whole lies in 0..1.
    static void split1_(double x, double& frac, long& whole)
    {
        whole = static_cast<long>(x) - (x < 0 ? 1 : 0);
        frac = x - static_cast<double>(whole);
    }
    static void split1_(double x, float& frac, long& whole)
    {
        double f;
        split1_(x, f, whole);
        frac = static_cast<float>(f);
    }
    static void split2_(double a, double b, double& fracA, double& fracB, long& wholeA, long& wholeB)
    {
        split1_(a, fracA, wholeA);
        split1_(b, fracB, wholeB);
    }
    static void split2_(double a, double b, float& fracA, float& fracB, long& wholeA, long& wholeB)
    {
        split1_(a, fracA, wholeA);
        split1_(b, fracB, wholeB);
    }

    // Random draws. One step of a seed:
    //   seed ^= noise[counter & 31] ^ noise[32 + (accumulator & 31)];
    //   counter += 1; accumulator += seed;
    // the new seed is the drawn value.
    static uint32_t randomu_(CRndSeed& s)
    {
        const uint32_t* noise = noise32();
        s.seed ^= noise[s.counter & 31] ^ noise[32 + (s.accumulator & 31)];
        s.counter += 1;
        s.accumulator += s.seed;
        return s.seed;
    }
    // A float in [0, 1) from 23 random mantissa bits.
    static float randomf_(CRndSeed& s) { return std::bit_cast<float>((randomu_(s) & 0x007FFFFFu) | 0x3F800000u) - 1.0f; }
    static float randomf_() { return randomf_(gs()); }
    // A double in [0, 1): 20 mantissa bits from one step, 32 from the next.
    static double randomd_(CRndSeed& s)
    {
        const uint64_t high = (randomu_(s) & 0x000FFFFFu) | 0x3FF00000u;
        const uint64_t low = randomu_(s);
        return std::bit_cast<double>((high << 32) | low) - 1.0;
    }
    static double randomd_() { return randomd_(gs()); }

    // The framework-wide seed and the noise words of the seed step; the
    // program's animation manager draws from them itself.
    static CRndSeed& gs();
    static const uint32_t* noise32();

    // The Catmull-Rom curve through p[1] (at x = 0) to p[count - 2] (at
    // x = 1); p[0] and p[count - 1] only shape the ends. x is clamped to 0..1.
    static double spline_(double x, const double* p, unsigned long count);

protected:
    static constexpr float rscale_ = 2.3283064e-10f;  // 2^-32
    static float rscale() { return rscale_; }
    static const C44Matrix& splineb();

    // The bit length of x; 0 for 0.
    static uint32_t left1_(uint32_t x);

private:
    static CRndSeed gs_;
    static const C44Matrix splineb_;

    static int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
    static long Min2(long a, long b) { return b < a ? b : a; }
    static long Max2(long a, long b) { return b > a ? b : a; }
    static float RefineF(float h, float y)
    {
        y = y * (1.5f - h * y * y);
        return y * (1.5f - h * y * y);
    }
    static double RefineD(double h, double y)
    {
        y = y * (1.5 - h * y * y);
        y = y * (1.5 - h * y * y);
        return y * (1.5 - h * y * y);
    }
};

// Global min and max for the built-in types; plain char compares signed.
#define ORVANE_MINMAX(T)                                                            \
    inline T min(T a, T b) { return b < a ? b : a; }                                \
    inline T max(T a, T b) { return b > a ? b : a; }                                \
    inline T min(T a, T b, T c) { return min(min(a, b), c); }                      \
    inline T max(T a, T b, T c) { return max(max(a, b), c); }
ORVANE_MINMAX(signed char)
ORVANE_MINMAX(unsigned char)
ORVANE_MINMAX(short)
ORVANE_MINMAX(unsigned short)
ORVANE_MINMAX(int)
ORVANE_MINMAX(unsigned int)
ORVANE_MINMAX(long)
ORVANE_MINMAX(unsigned long)
ORVANE_MINMAX(float)
ORVANE_MINMAX(double)
#undef ORVANE_MINMAX
inline char min(char a, char b) { return static_cast<signed char>(b) < static_cast<signed char>(a) ? b : a; }
inline char max(char a, char b) { return static_cast<signed char>(b) > static_cast<signed char>(a) ? b : a; }
inline char min(char a, char b, char c) { return min(min(a, b), c); }
inline char max(char a, char b, char c) { return max(max(a, b), c); }
